#pragma once
// 库存台帐, 批次台帐 and 材料台帐: the paged ledger window on the three
// ledgers of StockLedger, each with its condition dialog, sharing the
// summary-field choice KF_FrmDigest.
#include "templates/LedgerWindow.h"

namespace ly {

class WindowRegistry;

LedgerWindowDesign stockLedgerDesign();
LedgerWindowDesign batchLedgerDesign();
LedgerWindowDesign materialLedgerDesign();
LedgerQueryDesign stockLedgerQueryDesign();
LedgerQueryDesign batchLedgerQueryDesign();
LedgerQueryDesign materialLedgerQueryDesign();

class KF_FrmStockAcc : public LedgerWindow {
    Q_OBJECT
public:
    KF_FrmStockAcc();
};

class KF_FrmBatchAcc : public LedgerWindow {
    Q_OBJECT
public:
    KF_FrmBatchAcc();
};

class KF_FrmMateAcc : public LedgerWindow {
    Q_OBJECT
public:
    KF_FrmMateAcc();
};

class KF_FrmStockAccCxtj : public LedgerQueryDialog {
    Q_OBJECT
public:
    explicit KF_FrmStockAccCxtj(QWidget *parent = nullptr) : LedgerQueryDialog(stockLedgerQueryDesign(), parent) {}
};

class KF_FrmBatchAccCxtj : public LedgerQueryDialog {
    Q_OBJECT
public:
    explicit KF_FrmBatchAccCxtj(QWidget *parent = nullptr) : LedgerQueryDialog(batchLedgerQueryDesign(), parent) {}
};

class KF_FrmMateAccCxtj : public LedgerQueryDialog {
    Q_OBJECT
public:
    explicit KF_FrmMateAccCxtj(QWidget *parent = nullptr) : LedgerQueryDialog(materialLedgerQueryDesign(), parent) {}
};

// Opens a ledger line's document read-only in the window of its bill code;
// true when that window changed something. Codes without a window open
// nothing.
bool openLedgerDocument(const QString &billCode, qint64 billId);

void registerStockLedgerWindows(WindowRegistry &registry);

} // namespace ly
