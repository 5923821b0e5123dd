#include "basedata/Cg_CgwlflSet.h"

namespace ly {

CodeTreeDescription Cg_CgwlflSet::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("Cg_CgwlflSet"), QStringLiteral("Cg_PurSort"),
                                            QStringLiteral("PurSortCode"), QStringLiteral("PurSortName"),
                                            QStringLiteral("采购物料分类"));
    d.table.caption = QStringLiteral("采购物料分类设置");
    d.table.reportTitle = QStringLiteral("采购物料分类设置");
    d.table.reportCode = QStringLiteral("Cg_CgwlflSet");
    // The window checks no right of its own beyond the one that opened it.
    d.table.rightEdit = QStringLiteral("Cg_wlsort");
    d.table.enterTabLimit = 11;
    d.table.messages = {QStringLiteral("分类编码重复!"), QStringLiteral("分类名称重复!"),
                        QStringLiteral("该采购物料分类已经被使用,不能删除!"),
                        QStringLiteral("出现未知情况,该采购物料分类不能被删除!")};
    d.schemeItem = QStringLiteral("Cg_CgwlflSet");
    d.rootText = QStringLiteral("采购物料分类");
    d.messages.invalidCode = QStringLiteral("非法编码方式!");
    d.messages.noParent = QStringLiteral("没有上级编码!");
    d.messages.hasChildren = QStringLiteral("该项有下级,不能删除!");
    d.prefillCodeOnAdd = true;
    d.openFullyExpanded = true;
    return d;
}

Cg_CgwlflSet::Cg_CgwlflSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

} // namespace ly
