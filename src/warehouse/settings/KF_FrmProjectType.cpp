/*
 * Describes the project type table to the shared code table window; everything the window does
 * comes from that base.
 */
#include "warehouse/settings/KF_FrmProjectType.h"

#include "warehouse/settings/StockCodeTables.h"

namespace ly {

CodeTableDescription KF_FrmProjectType::description()
{
    CodeTableDescription d = CodeTableDescription::forCodeAndName(
        QStringLiteral("KF_FrmProjectType"), QStringLiteral("KF_ProjectType"), QStringLiteral("ProjectType"),
        QStringLiteral("ProjectTypeName"), QStringLiteral("工程类型"));
    d.caption = d.reportTitle = QStringLiteral("工程类型设置");
    // One code serves report, text group and grid, and here it equals the table's name, so
    // changing the table alone would leave these three behind.
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_ProjectType");
    d.rightEdit = QStringLiteral("Kf_ProjectType_Edit");
    d.messages = stockCodeMessages(QStringLiteral("工程类型"));
    d.codeKeyFilter = true;
    return d;
}

KF_FrmProjectType::KF_FrmProjectType(QWidget *parent) : CodeTableWindow(description(), parent) {}

} // namespace ly
