#include "warehouse/settings/KF_FrmCostObject.h"

#include "core/CodeLookup.h"
#include "core/Session.h"

namespace ly {

CodeTableDescription KF_FrmCostObject::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("KF_FrmCostObject");
    d.caption = QStringLiteral("成本对象设置");
    d.reportTitle = QStringLiteral("成 本 对 象 表");
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_CostObject");
    d.rightEdit = QStringLiteral("Kf_Cost_Edit");
    d.table = QStringLiteral("KF_CostObject");
    d.view = QStringLiteral("KF_V_CostObject");
    d.codeColumn = QStringLiteral("CostObjectCode");
    d.nameColumn = QStringLiteral("CostObjectName");
    d.entityWord = QStringLiteral("成本对象");
    d.messages = {QStringLiteral("成本对象编码重复!"), QStringLiteral("成本对象名称重复!"),
                  QStringLiteral("该成本对象已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {{0, QStringLiteral("成本对象编码:"), QStringLiteral("CostObjectCode")},
                {1, QStringLiteral("成本对象名称:"), QStringLiteral("CostObjectName")},
                {2, QStringLiteral("对应物料:"), QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNumber")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("CostObjectCode")},
                 {QStringLiteral("002"), QStringLiteral("CostObjectName")},
                 {QStringLiteral("003"), QStringLiteral("MName")}};
    d.codeKeyFilter = true;
    return d;
}

KF_FrmCostObject::KF_FrmCostObject(QWidget *parent) : CodeTableWindow(description(), parent) {}

void KF_FrmCostObject::LookupHeaderField(int index)
{
    EntryField *f = field(index);
    if (!f || !f->fieldLayout().hasLookup)
        return;
    FieldLookupOptions options;
    if (f->fieldLayout().lookupKind != LookupKind::Calendar)
        options.oneUseQuery = GetHelpFilter(Session::current().DataConnect(), f->fieldLayout().helpCode,
                                            QStringLiteral("whcode"), f->tag().trimmed());
    f->openLookup(options);
}

} // namespace ly
