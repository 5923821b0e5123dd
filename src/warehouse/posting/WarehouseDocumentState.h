#pragma once
#include "core/BillOutcome.h"
#include "core/Conversions.h"
#include "core/DocumentSaveRules.h"
#include "core/InputFilters.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/RecordSet.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseLine.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <exception>
#include <functional>

namespace ly {

class Transaction;

class Connection;
class Dialect;
class RecordSet;

// Who works a warehouse document and the account set's stock options
// (AccountSetParams::StockOptions) its rules follow.
struct WarehouseContext {
    QString operatorCode;
    QString operatorName;
    std::array<int, 8> stockOptions{};
    // The account set's digit counts as the login loaded them, by which a
    // figure the operator typed is judged (typedFigureTaken); all 0 (none
    // loaded) takes every figure.
    NumberPrecisions digits{};
};
// The logged-in operator's, from the session.
WarehouseContext sessionWarehouseContext();
// An operator working under the stock options the account set on `conn` holds.
WarehouseContext accountSetWarehouseContext(Connection &conn, const QString &operatorCode, const QString &operatorName);

// The states of a stored warehouse document (Gy_InOutMain) that its stores
// share: what forbids editing and deleting it, and its audit stamp.
inline const QString kWarehouseDocumentVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kWarehouseDocumentAudited = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kWarehouseDocumentClosed = QStringLiteral("该单据已结帐,不能修改或删除!");
inline const QString kWarehouseDocumentCosted = QStringLiteral("该单据在物料核算系统已经记帐,不能修改或删除!");
inline const QString kWarehouseSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kWarehouseDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kWarehouseNoLines = QStringLiteral("单据分录行数不能为零!");
inline const QString kWarehousePlanPriceMode = QStringLiteral("计划价法");

// The first of audited (KFChecker), closed (CheckFlag) and posted by cost
// accounting (ChalkitupMan) that `header` (a row holding those columns)
// shows, as the refusal of an edit or delete; done when none.
BillOutcome warehouseDocumentFrozen(const RecordSet &header);
// The stored header of a document filled from a source, as its action
// locked it (StockPosting::lockStoredHeader), checked: `vanished` when gone
// (no row), then frozen; with `keys` (a save) also the row version it was
// loaded with and the fields a saved document keeps (warehouse, source,
// number), `keysChanged` when one differs.
struct SourcedHeaderKeys {
    long long rowVer = -1;
    QString warehouse;
    long long sourceId = 0;
    QString number;
};
BillOutcome judgeSourcedHeader(const RecordSet &header, const QString &vanished, const SourcedHeaderKeys *keys,
                               const QString &keysChanged);
// The same with the keys of `draft` (a save; null for none), whose source
// is its member `sourceId`.
template <class Draft>
BillOutcome judgeSourcedDraft(const RecordSet &header, const QString &vanished, const Draft *draft,
                              long long Draft::*sourceId, const QString &keysChanged)
{
    if (!draft)
        return judgeSourcedHeader(header, vanished, nullptr, keysChanged);
    const SourcedHeaderKeys keys{draft->rowVer, draft->warehouse, draft->*sourceId, draft->number};
    return judgeSourcedHeader(header, vanished, &keys, keysChanged);
}
// The same read from the stored header of document `id` (no lock: the
// window's early check), after the operator's range on its warehouse
// (kWarehouseOutOfRangeMessage, as its field tells it), in the one read;
// done when there is no such document.
BillOutcome storedWarehouseDocumentFrozen(Connection &conn, long long id, const QString &operatorCode);

// The operator's range (core/OperatorRange.h) below every action on a
// warehouse document, read in a statement the action sends anyway: a
// warehouse he may not use is refused as the warehouse field refuses it,
// as one that does not exist (kWarehouseOutOfRangeMessage). A stored
// document's booking read for him (guardStoredBooking, readDocumentBooking
// with his code) is judged once its header is locked and still shows it
// (requireSameBooking, checked here first: the document moved meanwhile
// runs again).
BillOutcome lockedRangeVerdict(const DocumentBooking &first, const DocumentBooking &locked);
BillOutcome lockedRangeVerdict(const DocumentBooking &first, const RecordSet &lockedHeader,
                               const BookingColumns &columns);
// The warehouses a save or an action names, on the rows its guards read
// for him (StockGuardRows given his code).
BillOutcome warehouseRangeVerdict(const StockGuardRows &rows, const QStringList &warehouses);

// A settlement links its receipts in its own transaction after locking
// them: read under the receipt's header lock, a link made before is seen.
bool receiptInSettlement(Connection &conn, long long id);
// Linked, or a line of it settled.
bool receiptSettled(Connection &conn, long long id);
// A stored receipt's header (bill code `billCode`, fixed by the caller)
// locked and checked: `vanished` when gone, then outside the range of the
// operator `operatorCode` (kWarehouseOutOfRangeMessage, read with the lock),
// then frozen, then in a settlement (`settled`), then changed since the
// window loaded it (`rowVer`; kVersionNotChecked: an action that holds no
// version).
BillOutcome guardStoredReceipt(Connection &conn, long long id, long long rowVer, const QString &billCode,
                               const QString &operatorCode, const QString &vanished, const QString &settled);
// The same judged on receipt `id`'s header row as its action locked it
// (holding KFChecker, CheckFlag, ChalkitupMan and RowVer; no row: gone);
// the settlement is asked here, after the lock, so that a link made while
// the lock waited is seen.
BillOutcome judgeStoredReceipt(Connection &conn, long long id, const RecordSet &header, long long rowVer,
                               const QString &vanished, const QString &settled);
// A receipt's stored lines locked (after the stock places, in the order the
// issues take them) and checked for its delete: none settled (`settled`),
// none whose batch has been issued from (`batchIssued`). A re-save judges
// them with guardReceiptResave.
BillOutcome guardReceiptLines(Connection &conn, long long id, const QString &settled, const QString &batchIssued);

// A state action (an audit, an unaudit) the operator's right `right` allows
// (asked with its usage-log row; a refusal says nothing more): `act` runs in
// one transaction and commits it, again in a new one when the document was
// moved while it waited (againWhenMovedMeanwhile); what it throws is told
// with `failed`, in the database's own words where it has them.
BillOutcome warehouseStateAction(Connection &conn, const QString &right, const QString &operatorCode,
                                 const QString &failed, const std::function<BillOutcome(Transaction &)> &act);
// The same with the action's own telling of what it throws.
BillOutcome warehouseStateAction(Connection &conn, const QString &right, const QString &operatorCode,
                                 const std::function<BillOutcome(const std::exception &)> &failed,
                                 const std::function<BillOutcome(Transaction &)> &act);

// Who may audit and what an audit or unaudit says when its transaction fails.
struct WarehouseAuditRules {
    QString billCode;
    QString right; // checked with its usage-log row; a refusal says nothing more
    QString operatorCode;
    QString operatorName;
    QString auditFailed = QStringLiteral("审核时出错，数据被恢复！");
    QString unauditFailed = QStringLiteral("弃审时出错，数据被恢复!");
};

// The audit, in its own transaction: its stock period guarded
// (guardStoredBooking), the header locked, then one conditional update of an unaudited
// document of the bill code; "该单据已审核确认,不能再审核!" when it was
// audited meanwhile.
BillOutcome auditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id);
// The unaudit: its stock period guarded, the header locked, `guard` run
// under the lock (a copy's own refusal, e.g. a settled receipt), closed and
// posted documents refused, then the period's verdict, then one conditional
// update; "该单据已经弃审,不能再弃审!"
// when not audited.
BillOutcome unauditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id,
                                     const std::function<BillOutcome()> &guard = {});

// A stock period an action books into, with the warehouse whose stock moves
// there: a stored document's (its kjYear and Period, read before its
// header's lock and held to it) or the one a save writes.
struct StockBooking {
    int year = 0;
    int period = 0;
    QString warehouse;
};
// The stored period and date of a header row (kjYear, Period, BillDate), as
// the period guards judge a stored document by them.
template <class Stored>
void readStoredPeriod(const RecordSet &header, Stored &s)
{
    s.year = header.toInt(u"kjYear");
    s.period = header.toInt(u"Period");
    s.date = header.date(u"BillDate");
}
// The period guard of a warehouse document's state action, run inside its
// transaction before the header's lock (core/PeriodGuard.h gives the
// order): the calendar rows of `bookings` share-locked in period order, then
// their warehouses in code order, as a close locks them, so that an action
// racing a close waits for it (and then reads the period closed) or the
// close waits for the action. Everything is locked before anything is
// judged. Refused, with the stop icon, for a period the calendar does not
// hold ("所选年度不正确!"), a closed one or one before the stock's start
// period (kStockPeriodClosedMessage) and a warehouse closed in its period
// (kWarehouseClosedMessage).
BillOutcome guardStockBookings(Connection &conn, QVector<StockBooking> bookings);

// Where Gy_InOutMain keeps a document's booking: kjYear, Period and WhCode;
// the dated form adds BillDate, by which a document stored without a period
// is guarded.
extern const BookingColumns kWarehouseBooking;
extern const BookingColumns kWarehouseDatedBooking;
inline StockBooking stockBookingOf(const DocumentBooking &b) { return {b.year, b.period, b.warehouse}; }

// The stock periods warehouse documents `ids` are booked in, read without a
// lock (in chunks): an action that locks warehouse documents besides its own
// (a settlement its receipts, a write-off the receipts of its lines) takes
// these periods' locks before theirs (lockPeriodsFirst). PostgreSQL only,
// as those locks are: empty on SQLite.
using StockPeriodSet = std::set<std::pair<int, int>>; // year, period
StockPeriodSet warehouseDocumentPeriods(Connection &conn, const QVariantList &ids);
// Then the headers of `ids` (ascending) locked for update in id order, each
// booked in a period of `locked`, else it was moved meanwhile
// (documentMovedMeanwhile). PostgreSQL only.
void lockWarehouseDocumentsIn(Connection &conn, const QVariantList &ids, const StockPeriodSet &locked);

// The first step of an action on stored warehouse document `id`: its
// booking read without a lock, for operator `operatorCode` (its
// inOperatorRange, judged by lockedRangeVerdict once the header is locked),
// and guarded (guardStockBookings), the verdict kept for the place where the
// action tells it, after the checks of the locked header. A document not
// found is guarded by nothing here: the lock that follows tells it.
GuardedBooking guardStoredBooking(Connection &conn, long long id, const QString &operatorCode);
// The header locked since: its row (holding kWarehouseBooking's columns)
// still shows the booking guarded (requireSameBooking), and the verdict.
BillOutcome lockedBookingVerdict(const GuardedBooking &guarded, const RecordSet &lockedHeader);

// The check a warehouse document's date gets before the transaction, as its
// guard judges it inside: CheckStockPeriod's, and a period before the
// stock's start period told as a closed one (kStockPeriodClosedMessage, stop
// icon), for the books count from the start on. Tells the operator itself.
PeriodResult checkStockDocumentPeriod(Connection &conn, const QDate &date);

// The stock period that holds `date` (the period check tells the operator
// itself, the focus going to header field `dateField`) and whether the
// warehouse has closed it ("本仓库在所选会计期间已经结帐,不能再填制单据!");
// `year` and `period` receive the period found.
BillOutcome checkWarehouseDocumentPeriod(Connection &conn, const QString &warehouse, const QDate &date, int dateField,
                                         int &year, int &period);

// Whether the warehouse keeps its stock per storage area, and whether it
// prices by plan ("计划价法").
bool warehouseKeepsAreas(Connection &conn, const QString &warehouse);
bool warehousePricedByPlan(Connection &conn, const QString &warehouse);
// The same of a price mode read already (pricemode).
bool pricedByPlan(const QString &priceMode);

// Inserts the header of a new document of `billCode` into Gy_InOutMain with
// the number (per warehouse) and the record id taken in the caller's
// transaction, in that order; returns the id and sets `number`.
// The columns of Gy_InoutSub a receipt's or an issue's quantities and
// amount stand in.
struct WarehouseLineColumns {
    QString quantity;    // what moved stock
    QString quantityDue;
    QString money;
};
// The line at the cursor of `rs` (a row of Gy_InoutSub's columns), its
// quantities and amounts as the operator typed them: positive on a red
// document too.
WarehouseLine storedWarehouseLine(const RecordSet &rs, bool red, const WarehouseLineColumns &columns);
// A stored document from `rs`, one line a row with the header on each, in
// line order: none without rows; else the header by `readHeader` (on the
// first row), and each line the stored line in its colour, completed by
// `readLine`.
template <class Draft, class ReadHeader, class ReadLine>
std::optional<Draft> readWarehouseDocument(RecordSet &rs, const WarehouseLineColumns &columns, ReadHeader readHeader,
                                           ReadLine readLine)
{
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    Draft d;
    readHeader(d);
    for (; !rs.eof(); rs.moveNext()) {
        typename decltype(d.lines)::value_type l;
        static_cast<WarehouseLine &>(l) = storedWarehouseLine(rs, d.red, columns);
        readLine(l);
        d.lines.append(l);
    }
    return d;
}

// The lines of a source document (a notice, a delivery) that a warehouse
// document's lines count against, and the running total kept there in the
// source's units.
struct SourceLineTotal {
    QString table;
    QString headerColumn; // the source document's id
    QString lineColumn;   // the line's id within it
    QString materialColumn;
    QString totalColumn;
    Decimal (*fromStockUnits)(Connection &, const Decimal &, const QString &, UnitDirection);
};
// The source line a document line counts against: its own `line`, or for a
// line typed by hand (0) the source's first line of `material`; 0 when the
// source has none.
long long sourceLineFor(Connection &conn, const SourceLineTotal &source, long long sourceId, long long line,
                        const QString &material);
// The posting's counter for such a source: what the lines moved, in the
// source's units, added to their source lines by one relative update (taken
// back by the reversal).
PostingRule::SourceCounter sourceLineCounter(const SourceLineTotal &source);
// What line `l` moves on its source line in the source's units: what it
// keeps, else its quantity converted with today's factor and rounded once to
// the quantity scale. A store that keeps it writes this with the line.
Decimal sourceLineQuantity(Connection &conn, const SourceLineTotal &source, const StockLine &l);
// A document line as the posting moves it: the quantity rounded to the
// stock scale and negated on a red document, with the stored line it shows
// (0 for a line entered).
StockLine warehouseStockLine(const WarehouseLine &line, int lineNo, bool red, long long sourceLine,
                             long long storedLine = 0);

// The header fields every stored warehouse document has, read from the
// first row of its header (or view) for document `id`: row version,
// colour, number, date, warehouse, receive/issue class, department,
// remark, maker and auditor.
template <class Draft>
void readStoredWarehouseHeader(const RecordSet &rs, long long id, Draft &d)
{
    d.id = id;
    d.rowVer = rs.toInt64(u"RowVer");
    d.red = rs.toInt(u"RedBlueFlag") != 0;
    d.number = rs.trimmed(u"BillNum");
    d.date = rs.date(u"BillDate");
    d.warehouse = rs.trimmed(u"WhCode");
    d.inOutClass = rs.trimmed(u"InOutClassCode");
    d.dept = rs.trimmed(u"DeptCode");
    d.remark = rs.trimmed(u"Remark");
    d.maker = rs.trimmed(u"Maker");
    d.checker = rs.trimmed(u"KFChecker");
}

// Those and a receipt's or delivery's transport and carrier.
template <class Draft>
void readWarehouseHeader(const RecordSet &rs, long long id, Draft &d)
{
    readStoredWarehouseHeader(rs, id, d);
    d.transferWay = rs.trimmed(u"TransferWayCode");
    d.carrier = rs.trimmed(u"TranCompanyCode");
}

// What line `n` must name before a save, told at its cell: a storage area
// in a warehouse that keeps them (while areas are managed), a batch for a
// batch-managed material (while batches are).
BillOutcome warehouseLinePlaceRequired(const std::array<int, 8> &stockOptions, bool warehouseAreas,
                                       bool batchManaged, const WarehouseLine &line, int n);
// The leaf areas of `warehouse` among the codes `areas` (folded as codes
// compare), from one read: what an area cell takes when an area is entered.
QSet<QString> warehouseLeafAreas(Connection &conn, const QString &warehouse, const QStringList &areas);
// The areas of `warehouse` among the codes `areas`, at any level, from one
// read: what a save asks of every line it writes. A leaf is the rule of an
// area entered, which the save confirms with the cells the operator entered
// since the document was loaded; a line stored before, or filled from a
// source, keeps an area that has been given areas below it since.
// Read inside the save's transaction, the rows are key-share locked in code
// order (PostgreSQL; SQLite's writing transaction holds the file) until it
// ends: the area window's delete, which locks the area before it looks for
// lines and stock in it, waits for the save and then finds its lines, or
// the save waits for the delete and then finds the area gone.
QSet<QString> warehouseAreasAmong(Connection &conn, const QString &warehouse, const QStringList &areas);
// The same for several warehouses at once (a transfer's two sides), all
// their rows locked in one code order: for each of `asked`, its areas found
// in its warehouse.
struct WarehouseAreasAsked {
    QString warehouse;
    QStringList areas;
};
QVector<QSet<QString>> warehouseAreasAmong(Connection &conn, const QVector<WarehouseAreasAsked> &asked);
// The part of a statement that reads the areas of `warehouses` among the
// codes `areas` as warehouseAreasAmong reads them, locked in code order, as
// rows of `columns` (expressions over the area row `a`), for a save that
// reads its lines' codes of every kind in one statement (UNION ALL); its
// values (the warehouses, then the codes) are appended to `args`. `areas`
// must name at least one code.
QString heldWarehouseAreasPart(const Dialect &dialect, const QString &columns, const QStringList &warehouses,
                               const QStringList &areas, QVariantList &args);
// Line `n` judged against the areas read so: one it names must be among them.
BillOutcome warehouseLineAreaValid(const QSet<QString> &areas, const WarehouseLine &line, int n);
// An issue line's place before a save: what it must name, its area one of
// the warehouse (which may have changed since the area and batch were
// typed; `areas` as warehouseAreasAmong reads them) and a batch it names
// one the warehouse holds (`batchRegistered`).
BillOutcome warehouseIssueLinePlaceValid(const std::array<int, 8> &stockOptions, bool warehouseAreas,
                                         bool batchManaged, const QSet<QString> &areas, bool batchRegistered,
                                         const WarehouseLine &line, int n);
// A number of line `n` that could not be read, told at its cell by its
// caption (`caption` of the cell's code); then a quantity at a price beyond
// the money's column (lineProductBeyondAmount: a figure its cell refused),
// told at the money cell "009" as its column's refusal.
BillOutcome warehouseLineNumbersRead(const WarehouseLine &line, int n,
                                     const std::function<QString(const QString &)> &caption);

// The lines of document `id`, then its header (inside the caller's transaction).
void deleteWarehouseDocument(Connection &conn, long long id);

// What a save that went through says: "单据存盘完毕! 单据号:" with the number.
BillOutcome warehouseDocumentSaved(const QString &number);

// Where the checks before a save send the focus, and what an empty
// warehouse is told.
struct WarehouseSaveFields {
    int warehouseField = 0;
    int dateField = 0;
    QString noWarehouse;
};
// The checks before a save's transaction, in the order the operator is told:
// a warehouse, an open period for `date` (`year` and `period` receive it),
// and at least one line. The lines' own checks run in the transaction
// (WarehouseSaveSteps::checkLines), where the areas they name are locked.
BillOutcome checkWarehouseDraft(Connection &conn, const QString &warehouse, const QDate &date, int lineCount,
                                const WarehouseSaveFields &fields, int &year, int &period);

// What a failed writing action tells: a unit conversion's or a stock
// shortage's own message, else the stores' shared mapping (storeFailure)
// with `otherwise`: a document saved by another user meanwhile is told.
BillOutcome warehouseActionFailure(const std::exception &e, const QString &otherwise);

// The row version document `id`'s header has now; a save reads it inside
// its transaction, before the commit.
long long storedWarehouseRowVersion(Connection &conn, long long id);
// A save that went through: `next` (the draft as written, its id set) takes
// the maker, an empty auditor and `version`, the row version the save left
// on the header, and replaces `draft`; says so with the number.
template <class Draft>
BillOutcome finishWarehouseSave(const QString &maker, long long version, Draft &next, Draft &draft)
{
    next.maker = maker;
    next.checker.clear();
    next.rowVer = version;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

// The Gy_InOutMain values every warehouse document's header writes: date,
// stock period, operation type, colour, warehouse, receive/issue class,
// department, remark and maker.
template <class Draft>
QVariantMap warehouseHeaderRow(const Draft &d, int year, int period, const QString &operType, const QString &maker)
{
    return {
        {QStringLiteral("BillDate"), d.date.isValid() ? QVariant(d.date) : QVariant()},
        {QStringLiteral("kjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("OperType"), operType},
        {QStringLiteral("RedBlueFlag"), d.red ? 1 : 0},
        {QStringLiteral("WhCode"), d.warehouse.trimmed()},
        {QStringLiteral("InOutClassCode"), d.inOutClass.trimmed()},
        {QStringLiteral("DeptCode"), d.dept.trimmed()},
        {QStringLiteral("Remark"), d.remark.trimmed()},
        {QStringLiteral("Maker"), maker},
    };
}

// The Gy_InoutSub values every issue writes for its line `lineNo` (from 1)
// of document `id`: material, place, price, money and quantity due signed
// by the colour, expiry, and the plan price and money only in a warehouse
// priced by plan. The issued quantity is the issue's own.
QVariantMap issueLineRow(long long id, int lineNo, const WarehouseLine &l, bool red, bool plan);

// The materials and batches of the lines that name both, each once (as
// `fold` compares codes) and trimmed, in the order first named.
template <class Line, class Fold>
void namedMaterialBatches(const QVector<Line> &lines, Fold fold, QVariantList &materials, QVariantList &batches)
{
    QSet<QString> seenMaterials, seenBatches;
    for (const Line &l : lines)
        if (!l.batch.trimmed().isEmpty() && !l.material.trimmed().isEmpty()) {
            if (!seenMaterials.contains(fold(l.material))) {
                seenMaterials.insert(fold(l.material));
                materials << l.material.trimmed();
            }
            if (!seenBatches.contains(fold(l.batch))) {
                seenBatches.insert(fold(l.batch));
                batches << l.batch.trimmed();
            }
        }
}

// The material of the current row of a document's view with its name, model
// and unit.
template <class Line>
void readLineMaterial(const RecordSet &rs, Line &l)
{
    l.material = rs.trimmed(u"MNumber");
    l.materialName = rs.trimmed(u"MName");
    l.model = rs.trimmed(u"Model");
    l.unit = rs.trimmed(u"PrimaryUnitName");
}
// Whether the row's material keeps batches (ispcgl) and a shelf life
// (isbzqgl).
template <class Line>
void readMaterialFlags(const RecordSet &rs, Line &l)
{
    l.batchManaged = rs.toInt(u"ispcgl") != 0;
    l.shelfLife = rs.toInt(u"isbzqgl") != 0;
}
// What an area cell shows for the area `code` a stored line names, whose
// name was read as `name`: the name, or the code itself once no area of the
// warehouse has it (deleted since). An area counts only while its cell
// shows a text, so the line keeps its area, and the save tells it gone in
// the area cell's own words rather than as an area missing.
inline QString storedAreaText(const QString &code, const QString &name)
{
    return name.trimmed().isEmpty() ? code.trimmed() : name.trimmed();
}

// The material (readLineMaterial) with the row's area, its name (as
// storedAreaText shows it), and its batch.
template <class Line>
void readLinePlace(const RecordSet &rs, Line &l)
{
    readLineMaterial(rs, l);
    l.area = rs.trimmed(u"MArea");
    l.areaName = storedAreaText(l.area, rs.trimmed(u"MAreaName"));
    l.batch = rs.trimmed(u"BatchNum");
}

// A code or text as a store binds it: trimmed, an empty one as NULL.
QVariant trimmedOrNull(const QString &text);

// A line the database refused as too long or out of range for its column.
BillOutcome warehouseLineOutOfRange(int lineNo);

// The figures the operator typed into a document's lines, as the window's
// layout gives their columns: the columns he types into that hold figures,
// and each line's texts of them by column code, in line order. A draft made
// without a window (a fill, a test) carries none.
struct TypedLineFigures {
    QVector<LineColumnRule> columns;
    QVector<QHash<QString, QString>> lines;
};
// Line `n` (from 1) of `typed` judged as its cells judge it (checkLineFigures
// with the account set's `digits`): a figure beyond its column's limit is
// refused at its cell as warehouseLineOutOfRange, never rounded into the
// line the store writes. A line `typed` does not hold passes.
BillOutcome warehouseLineFiguresTaken(const TypedLineFigures &typed, int n, const NumberPrecisions &digits);
// What a failed save tells: a value out of its column's range while the
// lines were written (`writingLines`) names line `lineNo`; any other failure
// is the store's own mapping `otherwise`.
BillOutcome warehouseSaveFailure(const std::exception &e, bool writingLines, int lineNo,
                                 const std::function<BillOutcome(const std::exception &)> &otherwise);

// Whether a quantity is zero as the stores write it (rounded to the quantity
// columns' scale): such a line would move nothing, so it is refused as 0.
bool warehouseQuantityZero(const Decimal &quantity);
// The texts a document is checked for before anything is read or written
// with them, so that a value its column cannot hold (too long, a NUL) is told
// where it was typed rather than as the save's unknown failure: the remark
// (column `Remark` of `table`) as "备注录入数据超出允许范围!" at header field
// `field`; the texts of line `n` (column -> value, columns of `table`) as the
// database's refusal of that line would be (warehouseLineOutOfRange).
BillOutcome warehouseRemarkFits(Connection &conn, const QString &table, const QString &remark, int field);
BillOutcome warehouseLineTextsFit(Connection &conn, const QString &table, const QVariantMap &texts, int n);
// The same for every line of `lines`, first refusal first: `texts(line)`
// gives a line's column -> value.
template <class Line, class Texts>
BillOutcome warehouseLinesTextsFit(Connection &conn, const QString &table, const QVector<Line> &lines, Texts texts)
{
    for (int i = 0; i < lines.size(); ++i)
        if (BillOutcome o = warehouseLineTextsFit(conn, table, texts(lines.at(i)), i + 1); !o)
            return o;
    return BillOutcome::done();
}

// A new document's header inserted with its number (by warehouse where the
// bill code numbers so, into `number`) and id, taken here once the header is
// found to fit its columns (else the OutOfRange error its insert would meet,
// before anything is taken); returns the id.
long long insertWarehouseDocument(Connection &conn, const QString &billCode, const QString &warehouse,
                                  QVariantMap header, QString &number);
// The same with the number and id the caller took with those of the other
// documents its transaction writes (takeNewBills).
void insertWarehouseDocument(Connection &conn, const QString &billCode, const NewBill &bill, QVariantMap header);
// The header of document `id` written: a stored one updated (checked against
// `rowVer`, the version its window loaded; kVersionNotChecked: one its save
// checked under the lock already), a new one inserted and numbered as above.
long long writeWarehouseHeader(Connection &conn, const QString &billCode, long long id, long long rowVer,
                               const QString &warehouse, const QVariantMap &header, QString &number);
// The same for a document whose stored number may be typed again: a stored
// one takes the typed number (none typed: it keeps its own) and is written
// with the row version its save's judgement checked.
long long writeRenumberedWarehouseHeader(Connection &conn, const QString &billCode, long long id,
                                         const QString &warehouse, QVariantMap header, QString &number);

// Runs `insert(rowNo)`, which writes rows numbered from 1 and leaves in
// `rowNo` the one being written: `lineNo` names the line of that row
// (`numbers`: each row's line), failed or not.
template <class Insert>
void writeNumberedRows(const QVector<int> &numbers, int &lineNo, Insert insert)
{
    int rowNo = 0;
    const auto line = [&] { return rowNo > 0 && rowNo <= numbers.size() ? numbers.at(rowNo - 1) : rowNo; };
    try {
        insert(rowNo);
    } catch (...) {
        lineNo = line();
        throw;
    }
    lineNo = line();
}

// The Gy_InoutSub rows of an issue's lines (`only`: those numbered in it
// alone), `lineNo` naming the line being written: each line's issueLineRow
// with what `own(row, i, line)` adds (the issued quantity and the issue's
// own columns).
template <class Draft, class Own>
void writeIssueLines(Connection &conn, long long id, const Draft &draft, int &lineNo,
                     const std::optional<QVector<int>> &only, Own own)
{
    if (only && only->isEmpty())
        return;
    const bool plan = warehousePricedByPlan(conn, draft.warehouse);
    QVector<QVariantMap> rows;
    QVector<int> numbers; // each row's line
    rows.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        QVariantMap row = issueLineRow(id, i + 1, draft.lines.at(i), draft.red, plan);
        own(row, i, draft.lines.at(i));
        rows.append(row);
        numbers.append(i + 1);
    }
    writeNumberedRows(numbers, lineNo, [&](int &rowNo) { insertRows(conn, QStringLiteral("Gy_InoutSub"), rows, rowNo); });
}

} // namespace ly
