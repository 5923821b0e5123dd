#pragma once
#include "core/BillOutcome.h"
#include "db/Decimal.h"
#include "warehouse/posting/StockPosting.h"

#include <QString>
#include <QVector>

namespace ly {

class Connection;

// A receipt line whose batch has given out goods (its AddupIssueQuan) stays
// what the issues drew on: a re-save may change its price, amounts, expiry
// and remarks, and its quantity down to what was given out, never its
// warehouse, area, material or batch, and never removes it.
inline const QString kBatchIssuedWarehouseChanged = QStringLiteral("该单据的批次已有出库,不能修改仓库!");
inline const QString kBatchIssuedLineChanged = QStringLiteral("该分录的批次已有出库,不能修改物料、货区或批号!");
inline const QString kBatchIssuedBelowIssued = QStringLiteral("不能小于该批次已出库的数量:");
// "该单据第 n 行分录的批次已有出库,不能删除!", n the stored line's number.
QString batchIssuedLineRemoved(long long storedLine);

// A receipt's draft as its re-save judges it against the stored lines.
struct ReceiptResave {
    QString warehouse;
    // The lines as posted (signed by the colour), numbered from 1.
    QVector<StockLine> lines;
    // The stored line each line shows (its InOutSubID as loaded or last
    // saved; 0 for a line entered), by line index.
    QVector<long long> storedLines;
};

// Where the receipt's window shows what a refusal names.
struct ReceiptResaveCells {
    int warehouseField = 0;
    QString quantity;        // the quantity cell's key ("011")
    QString quantityCaption; // its caption ("实收数量")
};

// The stored lines of receipt `id` (`stored`, as the save's lock read it)
// locked after the stock places, in the order the issues take them, and
// judged for the re-save `draft`: none settled (`settled`); every line whose
// batch has given out goods shown by a line of the draft (the first that
// shows it) that keeps the document's warehouse and the line's area,
// material and batch, with a quantity no lower than what was given out.
// One statement. Of a save that rewrites only some lines in place
// (StoredDocument::only), only those are locked and judged. The lines are
// written again with nothing given out: the posting spreads their batches.
BillOutcome guardReceiptResave(Connection &conn, long long id, const StoredDocument &stored,
                               const ReceiptResave &draft, const QString &settled, const ReceiptResaveCells &cells);

} // namespace ly
