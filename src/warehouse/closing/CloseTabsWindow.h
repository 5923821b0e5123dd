#pragma once
#include "templates/WarehouseBatchActionWindow.h"

namespace ly {

// A close with its two tabs, the close (0) and its undoing (1): each tab's
// list of warehouses, its select-all button and its run button, by the
// names the windows have always given them.
class CloseTabsWindow : public WarehouseBatchActionWindow {
    Q_OBJECT
public:
    explicit CloseTabsWindow(WarehouseBatchActionDesign design, QWidget *parent = nullptr);

    QListWidget *Lst_Check = nullptr;
    QListWidget *Lst_Uncheck = nullptr;
    QPushButton *QdAll = nullptr;
    QPushButton *QdAllU = nullptr;
    QPushButton *QdOk = nullptr;
    QPushButton *QdOkU = nullptr;
};

} // namespace ly
