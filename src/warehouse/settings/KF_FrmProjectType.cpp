#include "warehouse/settings/KF_FrmProjectType.h"

namespace ly {

CodeTableDescription KF_FrmProjectType::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("KF_FrmProjectType");
    d.caption = d.reportTitle = QStringLiteral("工程类型设置");
    d.reportCode = d.textGroupCode = d.gridCode = QStringLiteral("KF_ProjectType");
    d.rightEdit = QStringLiteral("Kf_ProjectType_Edit");
    d.table = QStringLiteral("KF_ProjectType");
    d.codeColumn = QStringLiteral("ProjectType");
    d.nameColumn = QStringLiteral("ProjectTypeName");
    d.entityWord = QStringLiteral("工程类型");
    d.messages = {QStringLiteral("工程类型编码重复!"), QStringLiteral("工程类型名称重复!"),
                  QStringLiteral("该工程类型已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {{0, QStringLiteral("工程类型编码:"), QStringLiteral("ProjectType")},
                {1, QStringLiteral("工程类型名称:"), QStringLiteral("ProjectTypeName")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("ProjectType")},
                 {QStringLiteral("002"), QStringLiteral("ProjectTypeName")}};
    d.codeKeyFilter = true;
    return d;
}

KF_FrmProjectType::KF_FrmProjectType(QWidget *parent) : CodeTableWindow(description(), parent) {}

} // namespace ly
