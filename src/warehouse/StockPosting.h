#pragma once
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>
#include <stdexcept>

namespace ly {

class Connection;

// The stock change a warehouse document cannot make: it would take the stock
// on hand of one warehouse, area, material and batch below zero (and the
// account set does not allow negative stock, or the place is a batch), or a
// batch has no source lines left to take (or give back) the quantity.
class StockShortage : public std::runtime_error {
public:
    StockShortage(const QString &material, const Decimal &available);
    QString material() const { return material_; }
    Decimal available() const { return available_; } // on hand before the change
    // "您要出库的数量大于现存量,现存量为:" and the available quantity.
    QString message() const;

private:
    QString material_;
    Decimal available_;
};

// KF_SP_ChangeQuan(warehouse, area, material, batch, quantity, direction):
// direction 0 adds the quantity to the stock on hand of that place, 1 takes
// it away; '' stands for no area and no batch. The row is created when the
// place is new and changed relatively under its row lock, so concurrent
// changes add up. A change that lowers the stock below zero throws
// StockShortage unless the account set allows negative stock (KF_Allow) and
// the place has no batch: a batch is never issued beyond what it holds.
RecordSet KF_SP_ChangeQuan(Connection &conn, const QVariantList &args);

void registerStockPostingProcedures();

// One posted line of a warehouse document, as stored: the quantity that moves
// stock with the document's sign (FactReceiptQuan of a receipt, FactIssueQuan
// of an issue), the place, and the line of the source document it counts
// against (0: none), with what it moved there in the source's units when the
// line keeps that (none: the quantity is converted when it is posted).
struct StockLine {
    int lineNo = 0;
    QString material;
    QString area;  // '' = none
    QString batch; // '' = none
    Decimal quantity;
    long long sourceLineId = 0;
    std::optional<Decimal> sourceQuantity = std::nullopt;
};

enum class StockFlow { Receipt, Issue };

// How one kind of warehouse document posts: into or out of stock, and the
// running total it keeps on its source document. `sourceCounter` is called
// once per posted line with the document's source id and the direction: +1
// posts the line, -1 takes back what its posting moved; it may be empty.
struct PostingRule {
    StockFlow flow = StockFlow::Issue;
    using SourceCounter = std::function<void(Connection &, long long sourceId, const StockLine &, int direction)>;
    SourceCounter sourceCounter;
};

// The header of a stored document as the posting reads it under its lock.
struct StoredDocument {
    bool found = false;
    QString warehouse;
    long long sourceId = 0;
    QVector<StockLine> lines;
};

// Posting of warehouse documents, inside the caller's transaction. Every
// stock change goes through KF_SP_ChangeQuan, with the material's NowStorage
// moved by the same quantity in the same place; issues spread batch lines
// over the batch's source lines, receipts register their batch lines in
// KF_Batch.
class StockPosting {
public:
    StockPosting(Connection &conn, PostingRule rule);

    // The document's header locked and read with its stored lines
    // (`sourceColumn` names the header's source id column, from a fixed list
    // of the callers).
    StoredDocument readStored(long long documentId, const QString &sourceColumn);
    // Takes the stock rows of every place of `lines` (and of the stored lines)
    // under lock in key order, creating missing ones, so that two documents
    // touching the same places queue instead of deadlocking.
    void lockPlaces(const QString &warehouse, const QVector<StockLine> &lines);
    // Takes the material rows whose NowStorage the lines move, in material
    // order, in one statement (after every warehouse's places): two documents
    // of different warehouses with the same materials in opposite line orders
    // queue there instead of deadlocking on the totals.
    void lockMaterials(const QVector<StockLine> &lines);
    // Undoes the postings of the stored lines (from `stored`, never the
    // screen): stock, NowStorage, batch register or batch sources, source
    // counter.
    void reverse(long long documentId, const StoredDocument &stored);
    // Posts lines already written to Gy_InoutSub.
    void post(long long documentId, const QString &warehouse, long long sourceId, const QVector<StockLine> &lines);

private:
    void changeStock(const QString &warehouse, const StockLine &l, const Decimal &quantity, int direction);
    void moveBatch(const QString &warehouse, const StockLine &l, const Decimal &issued);

    Connection &conn_;
    PostingRule rule_;
};

} // namespace ly
