/*
 * Takes the shared material class tree description for table Cg_PurSort, replaces some of its
 * texts and settings, and hands the result to the generic tree window, which does the rest.
 */
#include "basedata/Cg_CgwlflSet.h"

#include "basedata/MaterialClassTree.h"

namespace ly {

CodeTreeDescription Cg_CgwlflSet::description()
{
    CodeTreeDescription d =
        materialClassTree(QStringLiteral("Cg_CgwlflSet"), QStringLiteral("Cg_PurSort"), QStringLiteral("PurSortCode"),
                          QStringLiteral("PurSortName"), QStringLiteral("采购物料分类"), QStringLiteral("采购物料分类"));
    // Assigned after the factory call, so these values win over whatever materialClassTree put
    // there.
    d.table.caption = QStringLiteral("采购物料分类设置");
    d.table.reportTitle = QStringLiteral("采购物料分类设置");
    d.table.reportCode = QStringLiteral("Cg_CgwlflSet");
    // The window checks no right of its own beyond the one that opened it.
    d.table.rightEdit = QStringLiteral("Cg_wlsort");
    d.schemeItem = QStringLiteral("Cg_CgwlflSet");
    d.messages.hasChildren = QStringLiteral("该项有下级,不能删除!");
    return d;
}

Cg_CgwlflSet::Cg_CgwlflSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

} // namespace ly
