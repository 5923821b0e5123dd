/*
 * Describes the table of issue uses to the shared code table window, which gets no behaviour of
 * its own here.
 */
#include "warehouse/settings/KF_FrmIssueUse.h"

#include "warehouse/settings/StockCodeTables.h"

namespace ly {

CodeTableDescription KF_FrmIssueUse::description()
{
    CodeTableDescription d = CodeTableDescription::forCodeAndName(
        QStringLiteral("KF_FrmIssueUse"), QStringLiteral("KF_IssueUse"), QStringLiteral("IssueUse"),
        QStringLiteral("IssueUseName"), QStringLiteral("领料用途"));
    d.caption = QStringLiteral("领料用途设置");
    d.reportTitle = QStringLiteral("领 料 用 途 表");
    // These three codes differ from the table's name KF_IssueUse, so a search for the table name
    // does not find them.
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_GetMaterial");
    d.rightEdit = QStringLiteral("Kf_GetMaterial_Edit");
    d.messages = stockCodeMessages(QStringLiteral("领料用途"));
    d.codeKeyFilter = true;
    return d;
}

KF_FrmIssueUse::KF_FrmIssueUse(QWidget *parent) : CodeTableWindow(description(), parent) {}

} // namespace ly
