/*
 * Describes the cost object table to the shared code table window and adds one behaviour of its
 * own, the lookup of a header field, which goes through openWarehouseLookup.
 */
#include "warehouse/settings/KF_FrmCostObject.h"

#include "warehouse/settings/StockCodeTables.h"
#include "core/Session.h"

namespace ly {

CodeTableDescription KF_FrmCostObject::description()
{
    CodeTableDescription d = CodeTableDescription::forCodeAndName(
        QStringLiteral("KF_FrmCostObject"), QStringLiteral("KF_CostObject"), QStringLiteral("CostObjectCode"),
        QStringLiteral("CostObjectName"), QStringLiteral("成本对象"));
    d.caption = QStringLiteral("成本对象设置");
    d.reportTitle = QStringLiteral("成 本 对 象 表");
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_CostObject");
    d.rightEdit = QStringLiteral("Kf_Cost_Edit");
    d.view = QStringLiteral("KF_V_CostObject");
    d.messages = stockCodeMessages(QStringLiteral("成本对象"));
    // Appended, not assigned, so what forCodeAndName has already put in both lists stays in front
    // of the material.
    d.fields.append({2, QStringLiteral("对应物料:"), QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNumber")});
    d.columns.append({QStringLiteral("003"), QStringLiteral("MName")});
    d.codeKeyFilter = true;
    return d;
}

KF_FrmCostObject::KF_FrmCostObject(QWidget *parent) : CodeTableWindow(description(), parent) {}

void KF_FrmCostObject::LookupHeaderField(int index)
{
    EntryField *f = field(index);
    // A null field yields an empty string here and openWarehouseLookup then returns at once, so an
    // index without a field opens nothing.
    openWarehouseLookup(f, f ? f->tag().trimmed() : QString());
}

} // namespace ly
