#pragma once
// What the transfer store's files share (Transfer.cpp and the Transfer*.cpp
// beside it, one class split by what it does): the rows a save reads under
// its locks, the stored transfer as locked, a code as codes compare and the
// steps of a re-save the save calls. For those files only.
#include "core/PeriodGuard.h"
#include "db/RecordSet.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/Transfer.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <map>
#include <optional>

namespace ly {

class Connection;

namespace transfer {

inline constexpr int kQuantityScale = 6;

// Neither generated document moves the company's total: the issue's
// lowering and the receipt's raising would cancel out. Each side's places
// and batches are judged on what its reversal and its new lines leave them,
// as every document's save is.
inline PostingRule issueRule() { return PostingRule{StockFlow::Issue, {}, false, true}; }
// The receipt's reversal comes before its new lines: its places are judged
// on what both leave them.
inline PostingRule receiptRule() { return PostingRule{StockFlow::Receipt, {}, false, true}; }

inline bool sameCode(const QString &a, const QString &b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// A line the operator typed into counts as changed whatever its values
// compare: "abc" over a stored 0 reads as 0 and must still be refused.
inline bool typedInto(const TransferLine &l) { return l.typed || !l.unreadNumber.isEmpty(); }

// Where a transfer keeps its booking: its period, its date and both sides.
inline const BookingColumns kTransferBooking{QStringLiteral("KF_MoveMain"), QStringLiteral("MoveMainID"),
                                      QStringLiteral("kjyear"),      QStringLiteral("period"),
                                      QStringLiteral("BillDate"),    QStringLiteral("WhCode1"),
                                      QStringLiteral("WhCode2")};

// The generated documents' line columns a save reads under its locks.
inline const QStringList kLineColumns{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"),
                               QStringLiteral("MNumber"),     QStringLiteral("MArea"),
                               QStringLiteral("BatchNum"),    QStringLiteral("FactReceiptQuan"),
                               QStringLiteral("FactIssueQuan"), QStringLiteral("AddupIssueQuan")};

// What readHeaders reads: the transfer's header, its generated documents'
// headers (in id order) and of their stored lines those asked for.
struct Headers {
    RecordSet head, docs, lines;
};

// The codes the lines' checks judge: the lines' materials with their batch
// marks (folded code -> ispcgl) and each side's areas among the lines'
// (folded codes, at any level).
struct LineCodes {
    // The first line whose texts its columns cannot hold (then nothing was
    // looked up), as readLineCodes found it.
    BillOutcome textsFit = BillOutcome::done();
    std::map<QString, bool> batchManaged;
    QSet<QString> areas1, areas2;
};

// The transfer's header, its generated documents' headers and their stored
// lines numbered in `lines` (none when empty), read (and on PostgreSQL the
// headers locked, the transfer's first) by one statement; a transfer whose
// generated documents are gone is read alone.
Headers readHeaders(Connection &conn, long long id, bool lock, const QVector<int> &lines = {});

// A warehouse being counted moves no stock, as refuseFrozenWarehouses
// judges it, from the rows the guards read; one they did not read (a
// generated document kept in another warehouse than its transfer names) is
// asked as before.
BillOutcome refuseFrozen(Connection &conn, const StockGuardRows &rows, const QStringList &warehouses);

// What needs no database, before the transaction: both sides given, and
// apart.
BillOutcome checkSides(const TransferDraft &draft);

// The lines changed from the lines as loaded (or typed into), where every
// line keeps its material, areas and batch (none when nothing changed);
// otherwise, or past half the lines (or a few hundred, when the whole
// document is written again as cheaply), every line (none given).
std::optional<QVector<int>> changedFromLoadedLines(const TransferDraft &next);

inline bool savedFromLoaded(const TransferDraft &d) { return d.id != 0 && d.rowVer >= 0 && !d.loadedLines.isEmpty(); }

// The lines the checks need to see, of those changed since the transfer
// was loaded (`loadedChange`, changedFromLoadedLines of a transfer saved
// from what was loaded): those, while its warehouses stay (the save refuses
// a transfer changed since, and the unchanged lines were checked when they
// were saved); otherwise every line (none given).
std::optional<QVector<int>> linesToCheck(const TransferDraft &d, const std::optional<QVector<int>> &loadedChange);

// What a save moves: the new lines of both sides and the stored ones they
// replace, only those numbered in `only` when it is given.
struct TransferChange {
    QVector<StockLine> outNew, inNew;
    StoredDocument issueOld, receiptOld;
};

TransferChange transferChange(const TransferDraft &next, const StoredDocument &issue, const StoredDocument &receipt,
                              const std::optional<QVector<int>> &only);

// The places of both sides, then the batches of both (what the issue draws
// on, what the receipt brings in), warehouse by warehouse in code order.
void lockTransferPlaces(Connection &conn, StockPosting &issue, StockPosting &receipt, const TransferDraft &next,
                        const TransferChange &c);

// The stored lines of the transfer and of both generated documents: all of
// them, or those numbered in `only` (none when it is empty).
void deleteStoredLines(Connection &conn, long long id, long long outId, long long inId,
                       const std::optional<QVector<int>> &only);

// The receipt's reversal takes its batch register rows away before its lines
// go; lines changed in place keep theirs (the same place, material and
// batch): id 0 names no document.
void reverseReceipt(StockPosting &receipt, long long inId, const StoredDocument &receiptOld,
                    const std::optional<QVector<int>> &only);

} // namespace transfer

// What the save and the delete read under the locks: the transfer's stored
// generated documents, never the window's.
struct TransferStore::Stored {
    int year = 0, period = 0; // the stored transfer's stock period
    QDate date;
    QString warehouse1, warehouse2;
    long long inId = 0, outId = 0;
    QString inWarehouse, outWarehouse, inNumber, outNumber;
    StoredDocument receipt, issue;
    // The three headers as locked, with every column a re-save writes.
    QVariantMap head, receiptHead, issueHead;
    long long rowVer = 0; // the transfer's, as locked
    // Of the receipt's lines read: one of them issued onward from the
    // receiving warehouse.
    bool receiptIssuedOnward = false;
};

// What an action reads before its documents, each row once: the stored
// transfer's booking (none for a new transfer), read as the calendar rows
// it goes by are share-locked, and then the rows every check and guard of
// the action judges (the calendar rows of the stored period and of the new
// date, the warehouses of both).
struct TransferStore::Guards {
    DocumentBooking booking;
    Stored first; // the stored period, date and warehouses as first read
    StockGuardRows rows;
    qsizetype storedPeriod = -1, newPeriod = -1; // in `rows`
    // The headers and the stored lines asked for (`lines`): on SQLite read
    // first (the writing transaction holds the whole file, so their locks
    // are held already), on PostgreSQL where they are locked.
    transfer::Headers headers;
    QVector<int> lines;
    bool stored() const { return booking.found; }
    // The operator's range on the stored transfer's two sides, on the rows
    // read for him (both sides of one he may not see are his or none).
    BillOutcome storedRange() const
    {
        return stored() ? warehouseRangeVerdict(rows, {first.warehouse1, first.warehouse2}) : BillOutcome::done();
    }
};

} // namespace ly
