#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "core/PeriodChecks.h"
#include "settlement/SettlementRecords.h"
#include "warehouse/material-receipt/MaterialReceipt.h"

namespace ly {

class Connection;

inline const QString kCostedSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kCostedNoLines = QStringLiteral("单据分录行数不能为零!");
inline const QString kCostedWarehouseClosed = kWarehouseClosedMessage;
inline const QString kCostedPeriodClosed = kStockPeriodClosedMessage;

// A line as typed, as every "1212" receipt has it.
using CostingReceiptLine = MaterialReceiptLine;

// A costing receipt as the window holds it: codes, not names.
struct CostingReceiptDraft {
    long long id = 0;   // 0: a new receipt; set by a new save
    QString number;     // set by a new save
    // The header's RowVer as loaded (db/RowVersion.h), which an edit is held to;
    // -1: never read (the edit then only locks). A save sets what it left.
    long long rowVersion = -1;
    QDate date;
    QString warehouse, supplier, inoutClass, department, person, remark;
    bool planColumnsShown = false; // hidden: an edit keeps the stored plan values of its lines
    QVector<CostingReceiptLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Saves costing receipts ("1212") straight into Gy_InOutMain and
// Gy_InoutSub in one transaction; moves no stock, changes no material total
// and no invoice. The period (year and period of the calendar row that holds
// the date, open for the warehouse) and the warehouse's own close are
// checked inside the transaction, the latter against the calendar's last
// closed (year, period). Everything the checks judge is read first (the
// calendar and warehouse rows of both periods once, then, for an edit, the
// locked header and its lines), then checked: an edit's receipt still neither
// made by a settlement or an invoice nor audited or posted, nor stored in a
// closed period, nor saved by another user since its window loaded it (the
// version its lock read against the one loaded:
// "该单据已被其他用户修改,请重新打开!"), then the new date's period. A new receipt takes its number and id inside the
// transaction. Numbers are written with the account set's decimals; a number
// cell that cannot be read exactly ("1e15", "abc", more digits than a decimal
// holds) is refused with its column's caption + "必须为数字!" before anything
// is written.
class CostingReceiptStore {
public:
    CostingReceiptStore(Connection &conn, SettlementContext ctx);
    BillOutcome save(CostingReceiptDraft &draft);

private:
    Connection &conn_;
    SettlementContext ctx_;
};

} // namespace ly
