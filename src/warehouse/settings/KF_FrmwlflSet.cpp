#include "warehouse/settings/KF_FrmwlflSet.h"

namespace ly {

CodeTreeDescription KF_FrmwlflSet::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("KF_FrmwlflSet"), QStringLiteral("Kf_InvSort"),
                                            QStringLiteral("InvSortCode"), QStringLiteral("InvSortName"),
                                            QStringLiteral("物料分类"));
    d.table.caption = d.table.reportTitle = QStringLiteral("物料分类设置");
    d.table.reportCode = d.table.textGroupCode = d.table.gridCode = QStringLiteral("KF_wlflSet");
    d.table.rightEdit = QStringLiteral("Kf_MateSort_Edit");
    d.table.enterTabLimit = 11;
    d.table.messages = {QStringLiteral("分类编码重复!"), QStringLiteral("分类名称重复!"),
                        QStringLiteral("该库存物料分类已经被使用,不能删除!"),
                        QStringLiteral("出现未知情况,该库存物料分类不能被删除!")};
    d.schemeItem = QStringLiteral("KF_KfwlflSet");
    d.rootText = QStringLiteral("物料分类");
    d.messages.invalidCode = QStringLiteral("非法编码方式!");
    d.messages.noParent = QStringLiteral("没有上级编码!");
    d.prefillCodeOnAdd = true;
    d.openFullyExpanded = true;
    return d;
}

KF_FrmwlflSet::KF_FrmwlflSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

} // namespace ly
