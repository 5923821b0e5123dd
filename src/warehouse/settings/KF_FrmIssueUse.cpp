#include "warehouse/settings/KF_FrmIssueUse.h"

namespace ly {

CodeTableDescription KF_FrmIssueUse::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("KF_FrmIssueUse");
    d.caption = QStringLiteral("领料用途设置");
    d.reportTitle = QStringLiteral("领 料 用 途 表");
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_GetMaterial");
    d.rightEdit = QStringLiteral("Kf_GetMaterial_Edit");
    d.table = QStringLiteral("KF_IssueUse");
    d.codeColumn = QStringLiteral("IssueUse");
    d.nameColumn = QStringLiteral("IssueUseName");
    d.entityWord = QStringLiteral("领料用途");
    d.messages = {QStringLiteral("领料用途编码重复!"), QStringLiteral("领料用途名称重复!"),
                  QStringLiteral("该领料用途已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {{0, QStringLiteral("领料用途编码:"), QStringLiteral("IssueUse")},
                {1, QStringLiteral("领料用途名称:"), QStringLiteral("IssueUseName")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("IssueUse")}, {QStringLiteral("002"), QStringLiteral("IssueUseName")}};
    d.codeKeyFilter = true;
    return d;
}

KF_FrmIssueUse::KF_FrmIssueUse(QWidget *parent) : CodeTableWindow(description(), parent) {}

} // namespace ly
