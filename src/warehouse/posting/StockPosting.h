#pragma once
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace ly {

class Connection;

// The stock change a warehouse document cannot make: it would take the stock
// on hand of one warehouse, area, material and batch below zero (and the
// account set does not allow negative stock, or the place is a batch), or a
// batch has less than the quantity to give (a give-back is never short).
class StockShortage : public std::runtime_error {
public:
    StockShortage(const QString &material, const Decimal &available, int line = 0);
    QString material() const { return material_; }
    Decimal available() const { return available_; } // on hand before the change
    // The posted line (its lineNo) the change was refused at; 0 for none (a
    // reversal of stored lines).
    int line() const { return line_; }
    // "您要出库的数量大于现存量,现存量为:" and the available quantity.
    QString message() const;

private:
    QString material_;
    Decimal available_;
    int line_ = 0;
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
    // A stored line's expiry date, read with it for the checks of a save
    // that tell what was entered from what was stored; nothing posts it.
    QDate invalidDate = QDate();
    // Of a line a save posts: the stored line it shows (that line's lineNo,
    // as loaded or last saved; 0 for a line entered). A save's change of a
    // place is told at the line that makes it by this, whatever rows were
    // deleted or added above it since the document was loaded.
    int storedLine = 0;
};

enum class StockFlow { Receipt, Issue };

// What one line moves on the document's source: +1 posts it, -1 takes back
// what its posting moved.
struct SourceMove {
    long long sourceId = 0;
    StockLine line;
    int direction = 1;
};

// How one kind of warehouse document posts: into or out of stock, and the
// running total it keeps on its source document. `sourceCounter` is called
// once per write of the posting with every line's move (the reversal's and
// the new lines'); it may be empty.
struct PostingRule {
    StockFlow flow = StockFlow::Issue;
    using SourceCounter = std::function<void(Connection &, const QVector<SourceMove> &)>;
    SourceCounter sourceCounter;
    // Whether the materials' NowStorage follows the stock changes: a move
    // between two warehouses of the company leaves it as it is, so neither
    // of its postings takes or writes the material rows.
    bool movesMaterialTotals = true;
    // Whether a place's stock is judged once, on what the whole write leaves
    // it (a reversal and the new lines netted), rather than at each change:
    // a receipt whose reversal comes before its new lines.
    bool checksNetStock = false;
    // A counter that also moves the materials' reservations (AllocateStorage)
    // in place of `sourceCounter`: called with the same moves, before the
    // materials' totals are written, it writes its source lines and hands
    // back each material's change of reservation (its code as the source
    // keeps it), which goes into the one update of the materials' totals.
    using MaterialChanges = std::vector<std::pair<QString, Decimal>>;
    using ReservingCounter = std::function<MaterialChanges(Connection &, const QVector<SourceMove> &)>;
    ReservingCounter reservingCounter{};
};

// The header of a stored document as the posting reads it under its lock,
// with the stock period it was booked in (kjYear and Period).
struct StoredDocument {
    bool found = false;
    // The header's row version, where its locked read took it; -1 where not.
    long long rowVer = -1;
    QString warehouse;
    long long sourceId = 0;
    int year = 0;
    int period = 0;
    QVector<StockLine> lines;
    // The lines read where a save read only those it rewrites (their
    // numbers); none: every stored line.
    std::optional<QVector<int>> only = std::nullopt;
};

// A place (or a batch) a save would leave short: what it held before the
// save (a batch: what it had to give, its sources' room and what it held
// beyond them, which is what its stock shows) and the save's lines that
// lower it, by lineNo in order.
struct StockShortfall {
    QString material;
    Decimal available;
    std::vector<int> lines;
};

// Posting of warehouse documents, inside the caller's transaction (one
// posting a transaction). The stock rows, the materials' NowStorage rows and
// a batch's source lines are read under lock once, the document's changes
// worked out line by line in memory, as KF_SP_ChangeQuan would make them one
// at a time (a line the stock does not cover refused before anything is
// written), and then written by one relative update per table. Receipts
// register their blue batch lines in KF_Batch as the sources of their
// batches; what the batches' lines draw (issues and red receipt lines, less
// what red issues give back) is spread over the sources once a write is
// done, as one function of the documents on file whatever order they came
// in (spreadBatch).
class StockPosting {
public:
    StockPosting(Connection &conn, PostingRule rule);

    // The header of stored document `documentId` of bill code `billCode`
    // locked and read once, for the action's checks and for its posting
    // alike: its state (KFChecker, CheckFlag, ChalkitupMan, RowVer,
    // BillNum), its booking (WhCode, kjYear, Period), its source
    // (`sourceColumn`, from a fixed list of the callers, AS SourceId) and
    // `extraColumns` (a caller's fixed expression on the header `m`, or
    // empty). No row: no such document of the bill code.
    RecordSet lockStoredHeader(long long documentId, const QString &billCode, const QString &sourceColumn,
                               const QString &extraColumns);
    // The stored document of that header row, with its stored lines read
    // (none found for an empty row).
    StoredDocument readStored(long long documentId, const QString &sourceColumn, const RecordSet &head);
    // The same with only the stored lines numbered `lines` read (kept in
    // StoredDocument::only), for a save that rewrites only those, and any
    // other line for which `alsoWhere` holds (a fixed condition of the
    // program's on the line; empty: none).
    StoredDocument readStored(long long documentId, const QString &sourceColumn, const RecordSet &head,
                              const QVector<int> &lines, const QString &alsoWhere = {});
    // The same with the header locked and read for it alone, of whatever
    // bill code.
    StoredDocument readStored(long long documentId, const QString &sourceColumn);
    // Takes the stock rows of every place of `lines` under lock in key order
    // (the ones there, then the missing ones made in one statement), so that
    // two documents touching the same places queue instead of deadlocking.
    void lockPlaces(const QString &warehouse, const QVector<StockLine> &lines);
    // The same for the places of several warehouses (each with its lines,
    // in code order), of a few materials each in one statement.
    using WarehouseLines = std::pair<QString, QVector<StockLine>>;
    void lockPlaces(const QVector<WarehouseLines> &byWarehouse);
    // For two postings of one document on places apart (a transfer's two
    // sides), `writer` writing after this one: this posting's stock rows are
    // kept in `writer`'s (locked together by writer.lockPlaces), and their
    // changes are written by `writer`'s next write with its own, in one
    // update. Called before either takes a place.
    void keepPlacesIn(StockPosting &writer);
    // For two postings of one document whose batches may be the same (a
    // transfer's sides, an edit of which may swap its warehouses): this
    // posting's batches are kept in `writer`'s, each spread by the write
    // that moves it on what the other's earlier write left. Called before
    // either takes a batch; `writer` locks them all.
    void keepBatchesIn(StockPosting &writer) { batchesIn_ = &writer; }
    // Takes every stock row of `warehouse` under lock in the same key order,
    // in one statement: a count of (nearly) the whole warehouse, which reads
    // them all. lockPlaces then only makes the places still missing.
    void lockWarehousePlaces(const QString &warehouse);
    // Takes the material rows whose NowStorage the lines move, in material
    // order, in one statement (after every warehouse's places): two documents
    // of different warehouses with the same materials in opposite line orders
    // queue there instead of deadlocking on the totals.
    void lockMaterials(const QVector<StockLine> &lines);
    // The batch lines of `lines` (an issue's, which draw on their batch; a
    // receipt's, whose blue lines are its sources and red ones draw on it):
    // the source lines of their batches in `warehouse` read under lock
    // (receipt lines, then opening stock lines, each in key order), then
    // what each batch holds beyond them (KF_BatchUnassigned, in key order),
    // after the materials. A warehouse's before another's, in code order.
    void lockBatchSources(const QString &warehouse, const QVector<StockLine> &lines);
    // An opening stock bill's lines written anew over its stored ones (none
    // for a new bill), which gave out nothing (its store refuses a bill whose
    // batch went out of it): the batches lockBatchSources took before the
    // bill's lines were written lose the bill's stored lines from their
    // sources and take `lines` (each numbered by its StartSubId, with its
    // quantity as stored) in their turn, oldest first, and are spread again
    // on what their documents draw, their source lines written.
    void replaceOpeningLines(long long billId, const QString &warehouse, const QVector<StockLine> &lines);
    // What a place locked by lockPlaces holds now, this posting's changes
    // included; none when its place is not held.
    std::optional<Decimal> onHand(const QString &warehouse, const StockLine &place) const;

    // Now: written at once, judged as a whole on what it leaves each place
    // and batch (a delete, an undo), the refusal telling what the place held
    // before it. WithPost: written with the next post(), judged change by
    // change. Netted: written together with the next post(), and every place
    // and batch judged once on what the reversal and the new lines leave it, as
    // a save that rewrites a stored document's lines is (a line whose net
    // change is zero meets no check; a refusal names the new line that
    // lowers the place, found by the stored line it shows, with what the
    // place held before the save).
    enum class Write { Now, WithPost, Netted };
    // The next post() judged as a netted one, for a save with no stored
    // lines to reverse: a new document is judged as an edit is.
    void netNextPost() { netting_ = true; }
    // What a save of `lines` into `warehouse` over stored document
    // `storedId` (0: a new one), of `flow`, would be refused for: judged as
    // the save's netted posting judges it, on the rows as they stand, read
    // without a lock, nothing written. Only the stored and new lines of
    // `material` are read (the places and batches of one material are
    // judged apart from the others'), every place and batch the save would
    // leave short told, places first.
    static std::vector<StockShortfall> judgeSave(Connection &conn, StockFlow flow, long long storedId,
                                                 const QString &warehouse, const QVector<StockLine> &lines,
                                                 const QString &material);
    // Whether a receipt's batch lines are registered in KF_Batch by post(),
    // and their rows taken out of it by reverse(): Kept for lines changed in
    // place, whose rows (the same place, material and batch) stand.
    enum class Register { New, Kept };
    // Undoes the postings of the stored lines of document `documentId` (from
    // `stored`, never the screen): stock, NowStorage, batch register and
    // batches, source counter; written at once, or together with the next
    // post(). A receipt's batch lines leave their batches' sources: the
    // lines are deleted or written again, with nothing given out yet, by the
    // caller before the write.
    void reverse(long long documentId, const StoredDocument &stored, Write write = Write::Now,
                 Register reg = Register::New);
    // Posts lines already written to Gy_InoutSub (a receipt's batch lines
    // with nothing given out: the posting spreads its batches), and writes
    // them with whatever a reversal left to write.
    void post(long long documentId, const QString &warehouse, long long sourceId, const QVector<StockLine> &lines,
              Register reg = Register::New);

private:
    // A stock row as stored (its key's spelling) and what the document has
    // changed of it so far.
    struct Place {
        QString warehouse, area, material, batch;
        Decimal onHand, change;
        // In a netted write: the change by line (lineOf: a stored line's
        // reversal and the new line that shows it under one key).
        std::map<long long, Decimal> byLine{};
    };
    // A shortfall as the write finds it, with the line it is told at (the
    // last line lowering it; 0 for none) and the place's key, which order
    // the refusals.
    struct Found {
        StockShortfall shortfall;
        int line = 0;
        QString key;
    };
    // A batch's source line: what it brought in, what it has given out as
    // its row holds it now, and what the write moves that by.
    struct SourceLine {
        Decimal in, out, change;
    };
    using SourceKey = std::tuple<int, long long, long long>; // 0 opening / 1 receipt, header, line
    // A batch the document touches: its source lines in issue order (oldest
    // first: opening stock, then receipts by document and line) as the
    // document leaves them, what it holds beyond them as stored
    // (KF_BatchUnassigned), what the documents on file had drawn on it
    // before this write (`drawn`: the source lines' out less the
    // unassigned), what it held to give then (`held`), and what this write
    // draws on it (positive; negative gives back), in all and by line.
    struct Batch {
        QString warehouse;
        StockLine line; // its material and batch
        std::vector<SourceKey> sources;
        Decimal unassigned, drawn, held, net;
        std::map<long long, Decimal> byLine{};
        bool sourcesChanged = false;
    };

    // Whether the line draws on its batch: every batch line of an issue, a
    // red (negative) batch line of a receipt; a receipt's blue batch line is
    // a source of its batch.
    bool drawsOnBatch(const StockLine &l) const;
    // readStored with `condition` (" AND ...", its values `args`) on the
    // lines read; none: no line read.
    StoredDocument readStoredLines(long long documentId, const QString &sourceColumn, const RecordSet &head,
                                   const std::optional<QString> &condition, const QVariantList &args);
    void readPlaces(const QVector<WarehouseLines> &of);
    // The stock rows held: this posting's own, or those of the posting it
    // keeps them in.
    QHash<QString, Place> &places() { return placesIn_ ? placesIn_->places_ : places_; }
    const QHash<QString, Place> &places() const { return placesIn_ ? placesIn_->places_ : places_; }
    void know(const QString &warehouse, const QVector<StockLine> &lines);
    void keepPlace(const QString &warehouse, const QString &area, const QString &material, const QString &batch,
                   const Decimal &onHand);
    // A line's key in a netted write: a stored line's own number (`stored`),
    // the stored line a new one shows, else the new line's number negated.
    static long long lineOf(const StockLine &l, bool stored);
    void changeStock(const QString &warehouse, const StockLine &l, const Decimal &change, bool stored);
    void moveBatch(const QString &warehouse, const StockLine &l, const Decimal &issued, bool stored);
    // A receipt's blue batch line of document `documentId` leaving its
    // batch's sources (its reversal) or joining them (its posting).
    void dropSource(const QString &warehouse, long long documentId, const StockLine &l);
    void addSource(const QString &warehouse, long long documentId, const StockLine &l);
    Batch &batchOf(const QString &warehouse, const StockLine &l);
    // What the batches `reading` (of `wanted`) hold beyond their sources.
    void readUnassigned(const QString &warehouse, const QVector<StockLine> &wanted, const QSet<QString> &reading);
    QString batchCompared(const QString &alias, qsizetype count) const;
    // What a batch gives out once the write is done: the part of what its
    // documents draw above zero spread over its source lines oldest first,
    // the part below left unassigned; none when its sources cannot give it
    // all (then the batch is short).
    bool spreadsWhole(const Batch &b) const;
    void spreadBatch(Batch &b);
    bool negativeAllowed();
    bool judgesNet() const { return rule_.checksNetStock || netting_; }
    // Every place this write changed, then every batch it moves, that it
    // leaves short where that is not allowed.
    std::vector<Found> netShortfalls(bool batches);
    // The places (a netted write's) and then the batches judged.
    void judge(bool places);
    // The new lines whose change there (their key's, byLine) goes the way
    // of `sign`: a netted place's or batch's lowering lines, in order.
    std::vector<int> linesMoving(const std::map<long long, Decimal> &byLine, int sign) const;
    bool countsSource() const { return rule_.sourceCounter || rule_.reservingCounter; }
    void write();

    Connection &conn_;
    PostingRule rule_;
    // By place (warehouse, material, area, batch) and by batch (warehouse,
    // material, batch), the codes folded as they compare.
    QHash<QString, Place> places_;
    StockPosting *placesIn_ = nullptr; // keepPlacesIn
    QHash<QString, QString> materials_; // folded code -> as stored ('' for none)
    std::map<QString, Decimal> materialChanges_;
    // The batches the document touches, by batch key (each read once), and
    // their source lines: this posting's own, or those of the posting it
    // keeps them in (keepBatchesIn).
    struct Batches {
        std::map<QString, Batch> batches;
        std::map<SourceKey, SourceLine> sources;
    };
    Batches batches_;
    StockPosting *batchesIn_ = nullptr;
    Batches &book() { return batchesIn_ ? batchesIn_->batches_ : batches_; }
    const Batches &book() const { return batchesIn_ ? batchesIn_->batches_ : batches_; }
    QVariantList registered_; // KF_Batch rows to insert
    QVariantList unassigned_; // KF_BatchUnassigned changes: warehouse, material, batch, change
    QVector<SourceMove> sourceMoves_;
    std::optional<bool> negativeAllowed_;
    // A netted write under way (Write::Netted), with the places it changed
    // (their keys); the new lines of the write: number -> key (lineOf).
    bool netting_ = false;
    std::map<int, long long> newLines_;
    std::set<QString> touched_;
    // judgeSave's posting: reads without locks, writes nothing, and keeps
    // what its write would refuse.
    bool judgeOnly_ = false;
    std::vector<StockShortfall> shortfalls_;
};

} // namespace ly
