/*
 * Aliases the base window's per-tab widgets under fixed names; the base constructor runs first, so
 * its arrays are readable here.
 */
#include "warehouse/closing/CloseTabsWindow.h"

namespace ly {

CloseTabsWindow::CloseTabsWindow(WarehouseBatchActionDesign design, QWidget *parent)
    : WarehouseBatchActionWindow(std::move(design), parent)
{
    Lst_Check = lists[0];
    Lst_Uncheck = lists[1];
    QdAll = selectAll[0];
    QdAllU = selectAll[1];
    QdOk = runButtons[0];
    QdOkU = runButtons[1];
}

} // namespace ly
