/*
 * Adapts the common material class tree to the stock classes and leaves the window's behaviour to
 * the base.
 */
#include "warehouse/settings/KF_FrmwlflSet.h"

#include "basedata/MaterialClassTree.h"

namespace ly {

CodeTreeDescription KF_FrmwlflSet::description()
{
    // The helper returns a filled description, so the assignments below must follow it to replace
    // its values. The scheme item also differs from the grid code KF_wlflSet.
    CodeTreeDescription d =
        materialClassTree(QStringLiteral("KF_FrmwlflSet"), QStringLiteral("Kf_InvSort"), QStringLiteral("InvSortCode"),
                          QStringLiteral("InvSortName"), QStringLiteral("物料分类"), QStringLiteral("库存物料分类"));
    d.table.caption = d.table.reportTitle = QStringLiteral("物料分类设置");
    d.table.reportCode = d.table.textGroupCode = d.table.gridCode = QStringLiteral("KF_wlflSet");
    d.table.rightEdit = QStringLiteral("Kf_MateSort_Edit");
    d.schemeItem = QStringLiteral("KF_KfwlflSet");
    return d;
}

KF_FrmwlflSet::KF_FrmwlflSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

} // namespace ly
