#pragma once
#include "widgets/GridLayout.h"

class QToolBar;
class QWidget;

namespace ly {

// The grid-format toolbar GsToolbar of list, report and settings windows:
// "保存格式" (key "bcgs"), "默认列宽" ("hfmrgs") and, unless left out,
// "显示项目" ("szxsxm"). Each action's objectName is its key. The layout and
// the grid must live as long as the toolbar.
enum class GridFormatButtons { All, WithoutColumnChoice };
QToolBar *makeGridFormatToolbar(Grid *grid, const QString &gridCode, const GridLayout *layout,
                                GridFormatButtons buttons = GridFormatButtons::All, QWidget *parent = nullptr);

} // namespace ly
