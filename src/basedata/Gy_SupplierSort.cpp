/*
 * Describes the supplier classes for CodeTreeWindow, which does the work. The class itself adds
 * only a step before saving that picks the message for a taken name by the edit state.
 */
#include "basedata/Gy_SupplierSort.h"

namespace ly {

CodeTreeDescription Gy_SupplierSort::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("Gy_SupplierSort"), QStringLiteral("Gy_SupplierSort"),
                                            QStringLiteral("SupplierSortCode"), QStringLiteral("SupplierSortName"),
                                            QStringLiteral("供应商分类"));
    // The settings from here on replace what forTable filled in, so they must come after it.
    d.table.caption = QStringLiteral("分级设置");
    d.table.reportTitle = QStringLiteral("分级设置");
    d.table.rightEdit = QStringLiteral("Gy_SupplierSort_Edit");
    d.table.enterTabLimit = 10;
    d.table.messages = {QStringLiteral("类别编码重复!"), QStringLiteral("类别名称重复!"),
                        QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.schemeItem = QStringLiteral("Gy_SupplierSort");
    d.rootText = QStringLiteral("项目类别");
    d.messages.invalidCode = QStringLiteral("非法编码方式！  ");
    d.messages.noParent = QStringLiteral("没有上级编码！  ");
    d.messages.hasChildren = QStringLiteral("该项有下级,不能删除!");
    d.rebuildTreeOnRefresh = false; // 刷新 reads the list only
    d.openFullyExpanded = true;
    return d;
}

Gy_SupplierSort::Gy_SupplierSort(QWidget *parent) : CodeTreeWindow(description(), parent) {}

bool Gy_SupplierSort::SaveRecord()
{
    // A new class and a renamed one name a taken name differently.
    desc_.messages.duplicateName =
        EditState == New ? QStringLiteral("类别名称重复!") : QStringLiteral("供应商分类名称重复!");
    // The base class saves only now, with the message already in desc_; set afterwards, it would
    // come too late for this save.
    return CodeTreeWindow::SaveRecord();
}

} // namespace ly
