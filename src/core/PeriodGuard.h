#pragma once
#include "core/BillOutcome.h"
#include "db/DbError.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// The period guard of a writing action: the one place that reads the
// accounting calendar, and the rows of the state a close or an
// initialisation changes, inside the action's transaction.
//
// Every read here takes a share lock on PostgreSQL (FOR SHARE; SQLite's
// writing transaction holds the whole file already). A close locks the
// calendar for update before it checks and moves its flag, so an action
// racing it either waits and then reads the period closed, or commits first
// and the close's own pre-checks see what it wrote.
//
// One lock order holds for every close and every action on a document,
// whatever its module, so that they wait for each other and never deadlock:
//   1. the calendar rows, each once, by year and period ascending (one row
//      serves every module's flag; a sales or purchase close locks them all);
//   2. the opening marks of Gy_AccInformation (KFInit, Cg_StartAccount);
//   3. the warehouse rows, in code order;
//   4. the documents: the action's own header, then its sources' headers,
//      then the storage areas its lines name (a key-share lock, in code
//      order, as its lines are checked), then the rows its posting updates
//      (stock places, materials, source lines), each in key order; the area
//      window's delete locks an area's parent and then the area, and nothing
//      else while it holds them, so it waits for a save or a save for it,
//      never both;
//   5. the counters of the documents it numbers, all of them together once
//      it holds every row above it locks and has done its checks, so that
//      it holds them only for its inserts, its posting (of rows it holds
//      already) and its commit, never while it checks, reads or waits for
//      another lock: first the batch counter of the purchase plans' split
//      and merge (Cg_SplitUniteCounter), then the document numbers
//      (Gy_Maxnum), by bill code, each bill code's rows in key order
//      (takeBillNumbers, takeNewBills). After them an action locks nothing
//      but the rows it inserts itself.
// The record ids have no place in the order because no transaction holds
// them: on PostgreSQL an id is taken beside the transaction and committed
// at once (Numbering.h), and the take waits for nothing but another take of
// its families (each locks their rows in bill-code order), which waits for
// nothing; on SQLite the writing transaction
// holds the whole file.
// A close takes 1 (for update), then 3 and the documents it marks (the
// purchase close also 2, for share: it needs the opening closed); the
// initialisation and the opening closes begin at 2, but for the undo of the
// purchase opening close, which first reads every row of 1 for share (no
// purchase month may stand closed). An action takes every
// row of 1 it needs (for share: its stored period, the new one of a
// re-dated document, those of the other documents it locks, such as a
// settlement's receipts) in one sorted batch, then 2 and 3, before any
// document: it reads the document's booking first, without a lock
// (readDocumentBooking, or lockDocumentBooking, which locks the calendar in
// the same statement), and once the document is locked its row must still
// show that booking (requireSameBooking): a document another user moved to
// another period meanwhile is not guarded by the locks held, and the action
// rolls back and runs again (againWhenMovedMeanwhile), now reading the
// document as the other user left it. The refusal a guard finds is told
// where the action told it before, after the document's own checks, so what
// the operator reads does not change. (A settlement first takes the
// settlements' own lock, which only settlements take and always first.)

// The module whose month-end close a document's period belongs to.
enum class CloseModule {
    Stock,    // kfjzbz: the warehouse documents and the costing receipts
    Sales,    // xsjzbz
    Purchase, // cgjzbz
};

// A calendar row read under the share lock.
struct LockedPeriod {
    bool found = false; // no calendar row holds the date (or the period)
    int year = 0;
    int period = 0;
    bool closed = false; // the module's flag is set
    // Stock only: the period lies before the stock's start period (the first
    // calendar row marked BeginFlag 1, by year and period). The books count
    // from the start on, so a stock document there is refused as in a
    // closed period.
    bool beforeStart = false;
    bool isOpen() const { return found && !closed && !beforeStart; }
};

// The period that holds `date`: for Stock the one of the date's own year
// (the warehouse documents book by it), for the other modules the first by
// year and period. An invalid date finds nothing.
LockedPeriod lockPeriodOfDate(Connection &conn, CloseModule module, const QDate &date);
// The row of year/period itself (a stored document's kjYear and Period).
LockedPeriod lockPeriod(Connection &conn, CloseModule module, int year, int period);

// Where a document's header keeps its booking: the table, the id column,
// the year and period columns, and the date and warehouse columns when the
// document's guard reads them (empty: none). Fixed names of the document's
// own store, never data.
struct BookingColumns {
    QString table;
    QString idColumn;
    QString yearColumn;
    QString periodColumn;
    QString dateColumn;
    QString warehouseColumn;
    // A second warehouse (a transfer's receiving one); empty: none.
    QString otherWarehouseColumn = {};
};

// What a document is booked in: its stored year and period, and, as the
// columns name them, its date (the guard of a document stored without a
// period goes by it) and its warehouse (trimmed).
// A calendar row as lockDocumentBooking share-locked it: its key, its range
// and the sales and purchasing close flags it held once locked.
struct HeldCalendarRow {
    int year = 0;
    int period = 0;
    QDate from;
    QDate to;
    bool salesClosed = false;
    bool purchaseClosed = false;
};

struct DocumentBooking {
    bool found = false; // no such document
    int year = 0;
    int period = 0;
    QDate date;
    QString warehouse;
    bool read = false; // read at all (lockDocumentBooking reads none on SQLite)
    QString otherWarehouse = {};
    // lockDocumentBooking: the calendar rows it locked, in period order.
    QVector<HeldCalendarRow> held = {};
    // Read for an operator (readDocumentBooking, StockGuardRows::lockBooked
    // given his code): whether each warehouse it names is one of his, or it
    // names none (operatorWarehousesFlag, core/OperatorRange.h); read in the
    // booking's own statement. True when not asked.
    bool inOperatorRange = true;
};

// A period an action books into: a stored document's year and period, or,
// when `date` is valid, the period that holds the date for the module (as
// lockPeriodOfDate finds it).
struct WantedPeriod {
    int year = 0;
    int period = 0;
    QDate date;
};

// The booking of document `id`, read without a lock: an action's first
// statement on a stored document, before any lock of the order above. With
// `rangeOf` (an operator's code), also whether its warehouses are his.
DocumentBooking readDocumentBooking(Connection &conn, const BookingColumns &columns, long long id,
                                    const std::optional<QString> &rangeOf = std::nullopt);
// The same from a row holding those columns (the document's locked row).
DocumentBooking bookingOfRow(const RecordSet &row, const BookingColumns &columns);
// The booking of document `id` read, and in the same statement the calendar
// row its guard goes by share-locked: the row of its stored year and period,
// or, stored without them, every row holding its date. The first two steps
// of an action whose guard asks the calendar alone, in one round trip; the
// guard, called where it was once the document is locked, then reads a row
// held already. A save that re-dates the
// document names its new period in `also` (a key, or a date as WantedPeriod
// gives it), locked in the same statement and the same order. PostgreSQL
// only: on SQLite, whose writing transaction holds the whole file, nothing
// is read and requireSameBooking passes.
DocumentBooking lockDocumentBooking(Connection &conn, const BookingColumns &columns, long long id,
                                    const QVector<WantedPeriod> &also = {});
// Once the document is locked: its booking must be the one read first (the
// year and period, the date of one stored without a period, the
// warehouses), else another user moved it while this action waited and the
// periods guarded are not its own. That rolls the action back
// (DocumentMovedMeanwhile) to run again; nothing is told about the periods.
// A document gone meanwhile passes: its action tells it as before.
void requireSameBooking(const DocumentBooking &first, const DocumentBooking &locked);
// Once requireSameBooking has passed: the sales or purchasing period of the
// document (its `year` and `period`, or, stored without them, the first
// period by year and period holding `date`, as lockPeriod and
// lockPeriodOfDate find it) among the rows lockDocumentBooking locked with
// `first`, so that its guard reads no row again. nullopt where `first`
// locked nothing (SQLite) or for the stock module: lock it as before.
std::optional<LockedPeriod> heldPeriod(const DocumentBooking &first, CloseModule module, int year, int period,
                                       const QDate &date = {});
// That rollback itself, for an action whose first read covers more than the
// booking (what else decides which rows it locks).
[[noreturn]] void documentMovedMeanwhile();

// What that rollback throws. Its kind is Busy, so that an action that does
// not run again tells a busy document through the shared mappings.
class DocumentMovedMeanwhile : public DbError {
public:
    DocumentMovedMeanwhile();
};

// How many times an action runs in all while the documents it locks keep
// being moved under it.
constexpr int kMovedMeanwhileAttempts = 3;

// Runs `attempt`, one whole transaction of an action on stored documents
// (its first reads, its locks, checks and writes), and runs it again when it
// rolled back because a document it locked was no longer as it first read
// it (DocumentMovedMeanwhile): that attempt waited for another user's lock
// and found what the other user's commit left. The next attempt reads the
// document as that commit left it, so the action tells what it would have
// told had it come second: the state it finds (posted, audited, deleted,
// closed ...), the guard of the period the document was moved to, or its
// work done. After kMovedMeanwhileAttempts, or inside an enclosing
// transaction (whose action runs again as a whole), the rollback goes on.
// The busy message is then left to a lock still held when its wait ends.
BillOutcome againWhenMovedMeanwhile(Connection &conn, const std::function<BillOutcome()> &attempt);

// A stored document's booking with the verdict its guard gave before the
// document was locked, kept for the place where the action tells it.
struct GuardedBooking {
    DocumentBooking booking;
    BillOutcome verdict;
};

// The period a stored document's guard goes by: its year and period, or,
// stored without them, its date.
WantedPeriod wantedPeriodOf(const DocumentBooking &b);

// Before its documents, an action that books into several periods (a save
// that re-dates or re-houses a document: its stored and its new ones) takes
// the locks of all of them at once, in the order above: the calendar rows
// of `periods` by year and period ascending in one statement, then the
// warehouse rows `warehouses` in code order. The guards it calls later read
// rows it holds already and wait for nothing. PostgreSQL only: SQLite's
// writing transaction holds the whole file.
void lockPeriodsFirst(Connection &conn, CloseModule module, const QVector<WantedPeriod> &periods,
                      const QStringList &warehouses = {});

// What the guards of a stock action judge, read in one statement once the
// calendar rows they go by are share-locked (lockPeriodsFirst, or
// lockDocumentBooking with the periods it also books into): the calendar
// row of each period asked, as lockPeriod (a key) or lockPeriodOfDate (a
// date) finds it, with the stock's start; and the warehouse rows asked,
// share-locked in code order as shareLockWarehouses takes them, with their
// closing, counting and area marks and their price mode. An action that
// checks its periods and its warehouses, and guards them, reads each of
// those rows once here instead of once per check. The calendar rows are held already, so no
// close changes them between their lock and this read. Where a warehouse
// asked has its closing mark set, the first open period the mark stands for
// (firstOpenStockPeriodKey) is read in a statement of its own after these
// locks: it depends on rows no lock here holds, which a statement that
// waited for its locks would read as they were before the wait.
//
// Given an operator (`rangeOf`), the same read of the warehouse rows tells
// whether each is one of his (operatorWarehousesFlag, core/OperatorRange.h),
// so that an action keeps to his range without a statement of its own.
class StockGuardRows {
public:
    StockGuardRows() = default;
    StockGuardRows(Connection &conn, const QVector<WantedPeriod> &periods, const QStringList &warehouses,
                   const std::optional<QString> &rangeOf = std::nullopt);

    // The first two steps of a stock action on stored document `id` in one
    // statement (PostgreSQL): its booking read (into `booking`, the columns
    // `columns` names, both warehouses), the calendar rows of its period
    // and of `also` share-locked as lockDocumentBooking locks them, then the
    // warehouse rows of its warehouses and of `alsoWarehouses` in code
    // order, every value judged read from the rows locked (the first open
    // period, where a mark is set, in the statement after it). The periods are
    // its own (0, as wantedPeriodOf gives it) and then those of `also`. A
    // document not found, or a new one (`id` 0, in the same one statement),
    // locks and reads those of `also` alone. On SQLite the booking is read,
    // and then the rows, in two statements (a new document's in one).
    // With `rangeOf`, the booking's inOperatorRange is read from its rows.
    static StockGuardRows lockBooked(Connection &conn, const BookingColumns &columns, long long id,
                                     const QVector<WantedPeriod> &also, const QStringList &alsoWarehouses,
                                     DocumentBooking &booking, const std::optional<QString> &rangeOf = std::nullopt);

    // The calendar row of the i-th period asked (none found for a period
    // asked without a key or a date).
    const LockedPeriod &period(qsizetype i) const { return periods_.at(i); }
    // As WarehouseClosedInPeriod answers: the warehouse's close mark is set
    // and year/period is the first period that no closed period follows.
    bool warehouseClosed(const QString &code, int year, int period) const;
    // Being counted (freezeflag), as refuseFrozenWarehouses reads it.
    bool warehouseFrozen(const QString &code) const;
    // Keeping storage areas (ishqgl), as warehouseKeepsAreas reads it.
    bool warehouseKeepsAreas(const QString &code) const;
    // How it prices its stock (pricemode, trimmed; '' for a warehouse not found).
    QString warehousePriceMode(const QString &code) const;
    // Whether the warehouse was asked for (found or not).
    bool hasWarehouse(const QString &code) const;
    // Whether the operator the rows were read for may use the warehouse: an
    // empty code names none and passes, one asked and not found does not.
    // Throws std::logic_error for rows read without an operator, or a code
    // not asked.
    bool inOperatorRange(const QString &code) const;

    // The decide steps of the stock guards on these rows, for an action that
    // read them first: guardStockPeriod's verdict on the i-th period asked
    // (stockPeriodVerdict), then, that open, each of `warehouses` (asked
    // with the rows) that has closed it, as that guard tells them.
    BillOutcome stockVerdict(qsizetype i, const QStringList &warehouses = {}) const;
    // guardStoredStockPeriod's on the i-th period asked for stored booking
    // `b` (as wantedPeriodOf gives it): one kept with neither a period nor a
    // date belongs to none and passes.
    BillOutcome storedStockVerdict(qsizetype i, const DocumentBooking &b, const QStringList &warehouses = {}) const;

private:
    struct Warehouse {
        bool found = false;
        bool closeMark = false;
        bool frozen = false;
        bool keepsAreas = false;
        bool inRange = false;
        QString priceMode;
    };
    bool rangeRead_ = false;
    QVector<LockedPeriod> periods_;
    QHash<QString, Warehouse> warehouses_; // by lower-cased code
    // year × 100 + period of the first period that no closed period follows
    // (0: none); read only where a close mark is set, once the rows are
    // locked (readOpenKeyAfterLocks).
    long long openKey_ = 0;
    void readOpenKeyAfterLocks(Connection &conn);
};

// A stock period's refusal, as guardStockPeriod tells it: "所选年度不正确!"
// for no period, kStockPeriodClosedMessage for a closed one or one before
// the start.
BillOutcome stockPeriodVerdict(const LockedPeriod &p);
// A sales period's refusal, as guardSalesPeriod tells it: no such period
// (kSalesPeriodMissingMessage), closed (kSalesPeriodClosedMessage). A save
// judges with it the row of the period it books into, which may have been
// closed since the check before the transaction found it open.
BillOutcome salesPeriodVerdict(const LockedPeriod &p);

// Share-locks the warehouse rows `codes` (trimmed, without the empty one, in
// code order, as a close locks them), whose closing and freezing marks a
// close or an initialisation moves.
void shareLockWarehouses(Connection &conn, const QStringList &codes);
// Share-locks one option row of Gy_AccInformation (the initialisation and
// opening-close marks) before it is read.
void shareLockOption(Connection &conn, const QString &systemCode, const QString &itemCode);

// ---- the module guards: the calendar share-locked, the module's refusal --
//
// Each returns done, with the period found in `found` when given, or the
// refusal its module tells for a closed period (and for a date no period
// holds). Call each with every date the action touches: a re-dated document
// is guarded at its stored date and at its new one.

// Warehouse documents: "所选年度不正确!" (no period of the date's year),
// kStockPeriodClosedMessage (also for a period before the stock's start
// period), then, for each warehouse given (their rows
// share-locked first), kWarehouseClosedMessage when the warehouse has closed
// the period; each with the stop icon, as the window's own check shows them.
// A caller with a message of its own per warehouse (the transfer's two)
// guards the calendar here and asks WarehouseClosedInPeriod itself.
BillOutcome guardStockPeriod(Connection &conn, const QDate &date, const QStringList &warehouses = {},
                             LockedPeriod *found = nullptr);
BillOutcome guardStockPeriod(Connection &conn, int year, int period, const QStringList &warehouses = {});

// Sales documents: "当前单据日期的会计年没有设置!" and
// "当前单据日期所在的会计期间已经结帐!", both with the stop icon.
BillOutcome guardSalesPeriod(Connection &conn, const QDate &date, LockedPeriod *found = nullptr);
BillOutcome guardSalesPeriod(Connection &conn, int year, int period);

// Purchasing documents: `dateCaption` + "所在的会计期间已经结帐!" (information
// icon) for a closed period. A date no period holds is not refused here (the
// document's own check before the transaction tells it); `found` then reads
// not found.
BillOutcome guardPurchasePeriod(Connection &conn, const QDate &date, const QString &dateCaption,
                                LockedPeriod *found = nullptr);
BillOutcome guardPurchasePeriod(Connection &conn, int year, int period, const QString &dateCaption);

// A stored warehouse document's period, guarded as guardStockPeriod guards
// it: its kjYear and Period, or, for a document kept without them, the
// period its stored date lies in. A document with neither belongs to no
// period and passes (the warehouses are not asked then).
BillOutcome guardStoredStockPeriod(Connection &conn, int year, int period, const QDate &date,
                                   const QStringList &warehouses = {});

// The first step of an action on a stored stock document of any table: its
// booking read before the lock (readDocumentBooking) and guarded as
// guardStoredStockPeriod guards it, with its warehouse when the columns name
// one. A document not found is guarded by nothing: its lock tells it.
GuardedBooking guardStoredStockBooking(Connection &conn, const BookingColumns &columns, long long id);
// The same for a booking read already (a save reads it to lock its periods
// first).
GuardedBooking guardStoredStockBooking(Connection &conn, const DocumentBooking &booking);

// Whether stock period year/period lies before the stock's start period,
// read as the guards read it; the check a window makes before the
// transaction (the guards read it with the calendar row they lock).
bool stockPeriodBeforeStart(Connection &conn, int year, int period);

inline const QString kSalesPeriodMissingMessage = QStringLiteral("当前单据日期的会计年没有设置!");
inline const QString kSalesPeriodClosedMessage = QStringLiteral("当前单据日期所在的会计期间已经结帐!");
inline const QString kStockYearInvalidMessage = QStringLiteral("所选年度不正确!");
inline QString purchasePeriodClosedMessage(const QString &dateCaption)
{
    return dateCaption + QStringLiteral("所在的会计期间已经结帐!");
}

} // namespace ly
