#include "warehouse/opening/OpeningStock.h"

#include "basedata/BaseRecords.h"
#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"
#include "warehouse/posting/PostedInRange.h"
#include "warehouse/posting/StockPosting.h"

#include <QHash>
#include <QSet>


namespace ly {

namespace {

const QString kNoWarehouse = QStringLiteral("仓库不能为空!");
const QString kUnknownWarehouse = QStringLiteral("此仓库不存在!");
const QString kUnknownMaterial = QStringLiteral("此物料编码不存在!");
const QString kAreaMissing = QStringLiteral("仓库设置为货区管理,货区不能为空!");
const QString kAreaInvalid = QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!");
const QString kBatchMissing = QStringLiteral("此物料是批次管理,批号不能为空!");
const QString kExpiryMissing = QStringLiteral("此物料是保质期管理,失效日期不能为空!");
const QString kPriceNegative = QStringLiteral("期初单价不能为负数!");
const QString kMoneyNegative = QStringLiteral("期初金额不能为负数!");

QString folded(const QString &code) { return code.trimmed().toLower(); }

BillOutcome lineRefusal(int line, const QString &message, const QString &column)
{
    return BillOutcome::refused(lineMessage(line, message)).atCell(line, column);
}

// What the store itself reads of the warehouse under its lock.
struct OpeningWarehouse {
    bool exists = false;
    bool closed = false;
    bool areas = false;
    bool inRange = true; // one of the operator's, when read for him
};

// The warehouse row; `held` share-locks it in the same statement, so that
// its closing mark, which a close moves under its own lock, is judged as held.
// With `rangeOf`, whether that operator may use it is read with it.
OpeningWarehouse readWarehouse(Connection &conn, const QString &warehouse, bool held = false,
                               const std::optional<QString> &rangeOf = std::nullopt)
{
    OpeningWarehouse w;
    const QueryCondition range = rangeOf ? operatorWarehousesFlag({QStringLiteral("WhCode")}, *rangeOf)
                                         : QueryCondition{QStringLiteral("1"), {}};
    const RecordSet rs = conn.query(QStringLiteral("SELECT EndDealFlagWh, ishqgl, %1 AS InRange FROM gy_warehouse "
                                                   "WHERE WhCode = ?")
                                            .arg(range.sql) +
                                        (held ? conn.dialect().forShare() : QString()),
                                    range.args + QVariantList{warehouse.trimmed()});
    if (rs.eof())
        return w;
    w.exists = true;
    w.closed = rs.toInt64(u"EndDealFlagWh") != 0;
    w.areas = rs.toInt(u"ishqgl") != 0;
    w.inRange = rs.toInt(u"InRange") != 0;
    return w;
}

// What an opening action judges before its writes.
struct OpeningRows {
    bool initDone = false;
    OpeningWarehouse warehouse;
};

// The read step: KFInit and then the warehouse, share-locked in that order
// (saves of several workstations pass each other, a close or a completion
// waits for them) and read as they stand once held.
// With `rangeOf`, the operator's range on the warehouse is read with it.
OpeningRows readOpening(Connection &conn, const QString &warehouse,
                        const std::optional<QString> &rangeOf = std::nullopt)
{
    OpeningRows rows;
    shareLockOption(conn, QStringLiteral("KF"), QStringLiteral("KFInit"));
    rows.initDone = IsStockInitDone(conn);
    rows.warehouse = readWarehouse(conn, warehouse, true, rangeOf);
    return rows;
}

// The decide step: the initialisation not complete, the warehouse there
// (and the operator's, as its field takes it) and its opening not closed.
BillOutcome judgeOpening(const OpeningRows &rows)
{
    if (rows.initDone)
        return BillOutcome::refused(kOpeningStockInitDoneMessage);
    if (!rows.warehouse.exists)
        return BillOutcome::refused(kUnknownWarehouse).atField(OpeningWarehouseField);
    if (!rows.warehouse.inRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(OpeningWarehouseField);
    if (rows.warehouse.closed)
        return BillOutcome::refused(kOpeningStockWarehouseClosedMessage).atField(OpeningWarehouseField);
    return BillOutcome::done();
}

BillOutcome lockOpening(Connection &conn, const QString &warehouse, OpeningWarehouse &w)
{
    const OpeningRows rows = readOpening(conn, warehouse);
    w = rows.warehouse;
    return judgeOpening(rows);
}

} // namespace

bool warehouseOpeningClosed(Connection &conn, const QString &warehouse)
{
    return readWarehouse(conn, warehouse).closed;
}

BillOutcome lockOpeningWarehouse(Connection &conn, const QString &warehouse)
{
    OpeningWarehouse w;
    return lockOpening(conn, warehouse, w);
}

// ---------------------------------------------------------------- the store

struct OpeningStockStore::Stored {
    QString warehouse; // the one its warehouse lock was taken for
    RecordSet head;    // WhCode, ChalkitupMan and RowVer under the lock; none: gone
    bool issued = false;
};

OpeningStockStore::OpeningStockStore(Connection &conn, WarehouseContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

std::optional<OpeningStockDraft> OpeningStockStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_Start WHERE StartMainId = ? ORDER BY StartSubId"), {id});
    OpeningStockDraft d;
    d.id = id;
    if (rs.eof()) {
        // A header whose lines are gone still shows (and can be deleted).
        rs = conn_.query(QStringLiteral("SELECT h.*, COALESCE(w.WhName, '') AS WhName, COALESCE(w.ishqgl, 0) AS ishqgl "
                                        "FROM Kf_StartMain h LEFT JOIN gy_warehouse w ON w.WhCode = h.WhCode "
                                        "WHERE h.StartMainId = ?"),
                         {id});
        if (rs.eof())
            return std::nullopt;
    }
    d.rowVer = rs.toInt64(u"RowVer");
    d.number = rs.trimmed(u"BillNum");
    d.date = rs.date(u"BillDate");
    d.warehouse = rs.trimmed(u"WhCode");
    d.whName = rs.trimmed(u"WhName");
    d.warehouseAreas = rs.toInt(u"ishqgl") != 0;
    d.posted = rs.trimmed(u"ChalkitupMan");
    d.maker = rs.trimmed(u"Maker");
    if (rs.fieldIndex(u"StartSubId") < 0)
        return d;
    d.supplier = rs.trimmed(u"SupplierCode");
    d.supplierName = rs.trimmed(u"SupplierName");
    d.dept = rs.trimmed(u"DeptCode");
    d.deptName = rs.trimmed(u"DeptName");
    d.person = rs.trimmed(u"PersonCode");
    d.personName = rs.trimmed(u"PersonName");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        OpeningStockLine l;
        readLinePlace(rs, l);
        l.quantity = rs.dec(u"Quan");
        l.price = rs.dec(u"Price");
        l.money = rs.dec(u"EMoney");
        l.invalidDate = rs.date(u"InvalidDate");
        l.issued = rs.dec(u"IssueQuan");
        readMaterialFlags(rs, l);
        d.lines.append(l);
    }
    return d;
}

QString OpeningStockStore::previewNumber()
{
    return NextBillNumber(conn_, kOpeningStockBillCode, NumberTake::Preview).number;
}

BillOutcome OpeningStockStore::editable(long long id)
{
    return postedOrOutOfRange(conn_, ctx_.operatorCode,
                              QStringLiteral("Kf_StartMain"), QStringLiteral("StartMainId"), id,
                              kOpeningStockPostedMessage);
}

BillOutcome OpeningStockStore::checkLines(const OpeningStockDraft &draft)
{
    if (draft.warehouse.trimmed().isEmpty())
        return BillOutcome::refused(kNoWarehouse).atField(OpeningWarehouseField);
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    for (int i = 0; i < draft.lines.size(); ++i) {
        const OpeningStockLine &l = draft.lines.at(i);
        const int n = i + 1;
        if (!l.unreadNumber.isEmpty()) {
            const QString caption = l.unreadNumber == u"007"   ? QStringLiteral("数量")
                                    : l.unreadNumber == u"008" ? QStringLiteral("单价")
                                                               : QStringLiteral("金额");
            return lineRefusal(n, notANumberMessage(caption), l.unreadNumber);
        }
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (l.material.trimmed().isEmpty())
            return lineRefusal(n, kUnknownMaterial, QStringLiteral("001"));
        // The operator types what the warehouse holds: never less than nothing.
        if (l.quantity < Decimal())
            return lineRefusal(n, kOpeningStockNegativeMessage, QStringLiteral("007"));
        if (l.price < Decimal())
            return lineRefusal(n, kPriceNegative, QStringLiteral("008"));
        if (l.money < Decimal())
            return lineRefusal(n, kMoneyNegative, QStringLiteral("009"));
    }
    return BillOutcome::done();
}

// The read step of a stored bill: its header locked and read, and (when it
// is there) whether a batch line of it has been issued from, read under that
// lock.
void OpeningStockStore::readStored(long long id, Stored &stored)
{
    stored.head = conn_.query(
        QStringLiteral("SELECT WhCode, ChalkitupMan, RowVer FROM Kf_StartMain WHERE StartMainId = ?") +
            conn_.dialect().forUpdate(),
        {id});
    if (stored.head.eof())
        return;
    const QVariant issued = conn_.scalar(
        QStringLiteral("SELECT COUNT(*) FROM Kf_StartSub WHERE StartMainId = ? AND IssueQuan <> 0"), {id});
    stored.issued = RecordSet::variantInt64(issued) != 0;
}

// The decide step: still there, not posted, not saved by another user since
// it was loaded (rowVer -1: not asked), in the warehouse it was locked for,
// and no batch of it issued yet (its lines are replaced as a whole, which
// would lose what the issues drew out of them).
BillOutcome OpeningStockStore::judgeStored(const Stored &stored, long long rowVer)
{
    const RecordSet &head = stored.head;
    if (head.eof())
        return BillOutcome::told(kOpeningStockVanishedMessage).as(BillOutcome::Refusal::Gone);
    if (!head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kOpeningStockPostedMessage);
    if (!rowVersionHolds(head.toInt64(u"RowVer"), rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    if (folded(head.trimmed(u"WhCode")) != folded(stored.warehouse))
        return BillOutcome::told(kDocumentChangedMessage);
    if (stored.issued)
        return BillOutcome::told(kOpeningStockBatchIssuedMessage);
    return BillOutcome::done();
}

// The stored lines against their materials and the warehouse's areas as
// they stand now, in one statement that finds the lines at fault and those
// holding what their material does not keep, and reads the areas the lines
// name under the lock a delete of one waits for (warehouseAreasAmong): a
// material that is there, an area on every line of an area-managed
// warehouse (while areas are managed) that is one of its areas, a batch for
// a batch-managed material and an expiry date for a shelf-life one while
// those are managed. A material in use and a leaf area are what a cell asks
// of a row entered, which the save confirms with the cells kept; a line
// stored before keeps what it named. The first line at fault is refused;
// otherwise what a material does not keep is dropped, as the grid drops it
// (a statement only when a line holds such a value).
BillOutcome OpeningStockStore::recheckLines(long long id, const OpeningStockDraft &draft, bool areasManaged)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const bool batches = opt[KF_Batch] != 0, expiries = opt[KF_Quan] != 0;
    QString asked = QStringLiteral("g.MNumber IS NULL");
    if (areasManaged)
        asked += QStringLiteral(" OR s.MArea IS NULL");
    if (batches)
        asked += QStringLiteral(" OR (g.ispcgl <> 0 AND s.BatchNum = '') OR (g.ispcgl = 0 AND s.BatchNum <> '')");
    if (expiries)
        asked += QStringLiteral(" OR (g.isbzqgl <> 0 AND s.InvalidDate IS NULL) "
                                "OR (g.isbzqgl = 0 AND s.InvalidDate IS NOT NULL)");
    QString sql = QStringLiteral("SELECT 0 AS Kind, s.StartSubId, s.MArea, s.BatchNum, s.InvalidDate, "
                                 "g.MNumber AS Known, g.ispcgl, g.isbzqgl FROM Kf_StartSub s "
                                 "LEFT JOIN gy_material g ON g.MNumber = s.MNumber "
                                 "WHERE s.StartMainId = ? AND (") +
                  asked + u')';
    QVariantList args{id};
    QStringList named;
    if (areasManaged)
        for (const OpeningStockLine &l : draft.lines)
            if (!l.area.trimmed().isEmpty())
                named << l.area.trimmed();
    if (!named.isEmpty())
        sql += QStringLiteral(" UNION ALL ") +
               heldWarehouseAreasPart(conn_.dialect(),
                                      QStringLiteral("1 AS Kind, 0 AS StartSubId, a.MArea, '' AS BatchNum, "
                                                     "CAST(NULL AS date) AS InvalidDate, a.MArea AS Known, "
                                                     "0 AS ispcgl, 0 AS isbzqgl"),
                                      {draft.warehouse}, named, args);
    RecordSet rs = conn_.query(sql + QStringLiteral(" ORDER BY Kind, StartSubId"), args);
    QSet<QString> placed;
    QHash<int, int> faulty; // line number to its row
    for (int r = 0; r < rs.recordCount(); ++r) {
        if (rs.toInt64(r, 0) == 1)
            placed.insert(folded(rs.text(r, 2)));
        else
            faulty.insert(int(rs.toInt64(r, 1)), r);
    }
    bool dropBatches = false, dropExpiries = false;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const int n = i + 1;
        const QString area = folded(draft.lines.at(i).area);
        const bool areaGone = areasManaged && !area.isEmpty() && !placed.contains(area);
        const auto row = faulty.constFind(n);
        if (row == faulty.constEnd()) {
            if (areaGone)
                return lineRefusal(n, kAreaInvalid, QStringLiteral("005"));
            continue;
        }
        rs.moveTo(*row);
        const bool batch = !rs.trimmed(u"BatchNum").isEmpty(), expiry = !rs.isNull(u"InvalidDate");
        if (rs.isNull(u"Known"))
            return lineRefusal(n, kUnknownMaterial, QStringLiteral("001"));
        if (areasManaged && rs.trimmed(u"MArea").isEmpty())
            return lineRefusal(n, kAreaMissing, QStringLiteral("005"));
        if (areaGone)
            return lineRefusal(n, kAreaInvalid, QStringLiteral("005"));
        const bool batchManaged = rs.toInt(u"ispcgl") != 0, shelfLife = rs.toInt(u"isbzqgl") != 0;
        if (batches && batchManaged && !batch)
            return lineRefusal(n, kBatchMissing, QStringLiteral("006"));
        if (expiries && shelfLife && !expiry)
            return lineRefusal(n, kExpiryMissing, QStringLiteral("010"));
        dropBatches = dropBatches || (batches && !batchManaged && batch);
        dropExpiries = dropExpiries || (expiries && !shelfLife && expiry);
    }
    if (dropBatches)
        conn_.execute(QStringLiteral("UPDATE Kf_StartSub SET BatchNum = '' WHERE StartMainId = ? AND BatchNum <> '' "
                                     "AND MNumber IN (SELECT MNumber FROM gy_material WHERE ispcgl = 0)"),
                      {id});
    if (dropExpiries)
        conn_.execute(QStringLiteral("UPDATE Kf_StartSub SET InvalidDate = NULL WHERE StartMainId = ? "
                                     "AND InvalidDate IS NOT NULL "
                                     "AND MNumber IN (SELECT MNumber FROM gy_material WHERE isbzqgl = 0)"),
                      {id});
    return BillOutcome::done();
}

void OpeningStockStore::deleteLines(long long id)
{
    conn_.execute(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 0"), {id});
    conn_.execute(QStringLiteral("DELETE FROM Kf_StartSub WHERE StartMainId = ?"), {id});
}

// A new bill takes its number and id here, inside the transaction; a
// stored one keeps them and its warehouse.
void OpeningStockStore::writeHeader(OpeningStockDraft &draft)
{
    QVariantMap header{
        {QStringLiteral("SupplierCode"), trimmedOrNull(draft.supplier)},
        {QStringLiteral("DeptCode"), trimmedOrNull(draft.dept)},
        {QStringLiteral("PersonCode"), trimmedOrNull(draft.person)},
        {QStringLiteral("BillDate"), dateOrNull(draft.date)},
        {QStringLiteral("Maker"), ctx_.operatorName},
    };
    if (draft.id == 0) {
        const NewBill bill = takeNewBill(conn_, kOpeningStockBillCode);
        draft.id = bill.id;
        draft.number = bill.number;
        header.insert(QStringLiteral("StartMainId"), draft.id);
        header.insert(QStringLiteral("BillCode"), kOpeningStockBillCode);
        header.insert(QStringLiteral("BillNum"), draft.number);
        header.insert(QStringLiteral("WhCode"), draft.warehouse.trimmed());
        conn_.insertRow(QStringLiteral("Kf_StartMain"), header);
        return;
    }
    deleteLines(draft.id);
    conn_.updateRow(QStringLiteral("Kf_StartMain"), {{QStringLiteral("StartMainId"), draft.id}}, header, -1);
}

// The lines numbered from 1 in order, by multi-row inserts; an area only
// where the warehouse keeps them.
void OpeningStockStore::writeLines(const OpeningStockDraft &draft, bool areasManaged)
{
    static const QStringList lineColumns{QStringLiteral("StartMainId"), QStringLiteral("StartSubId"),
                                         QStringLiteral("MNumber"),     QStringLiteral("MArea"),
                                         QStringLiteral("BatchNum"),    QStringLiteral("Quan"),
                                         QStringLiteral("Price"),       QStringLiteral("EMoney"),
                                         QStringLiteral("InvalidDate")};
    QVector<QVariantList> lines;
    lines.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i) {
        const OpeningStockLine &l = draft.lines.at(i);
        lines.append({draft.id, i + 1, l.material.trimmed(), areasManaged ? trimmedOrNull(l.area) : QVariant(),
                      l.batch.trimmed(), l.quantity.toVariant(), l.price.toVariant(), l.money.toVariant(),
                      dateOrNull(l.invalidDate)});
    }
    lineNo_ = 0;
    insertValueRows(conn_, QStringLiteral("Kf_StartSub"), lineColumns, lines, lineNo_);
    lineNo_ = 0;
}

// The lines written under a savepoint: a material that no longer exists
// (its foreign key refuses the insert) is told at its line, found among the
// materials only then.
BillOutcome OpeningStockStore::writeLinesOfKnownMaterials(const OpeningStockDraft &draft, bool areasManaged)
{
    try {
        Transaction savepoint(conn_);
        writeLines(draft, areasManaged);
        savepoint.commit();
        return BillOutcome::done();
    } catch (const DbError &e) {
        if (e.kind() != DbError::InUse)
            throw;
    }
    QVariantList codes;
    for (const OpeningStockLine &l : draft.lines)
        codes << l.material.trimmed();
    QSet<QString> known;
    queryInChunks(conn_, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN "), codes, {},
                  [&](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          known.insert(folded(rs.trimmed(u"MNumber")));
                  },
                  300);
    for (int i = 0; i < draft.lines.size(); ++i)
        if (!known.contains(folded(draft.lines.at(i).material)))
            return lineRefusal(i + 1, kUnknownMaterial, QStringLiteral("001"));
    return BillOutcome::refused(kWarehouseSaveFailed);
}

// One opening row of the batch register for each stored line with a batch.
void OpeningStockStore::registerBatches(long long id, const QString &warehouse)
{
    conn_.execute(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, isqc, WhCode, MNumber, BatchNum) "
                                 "SELECT StartMainId, StartSubId, 0, ?, MNumber, BatchNum FROM Kf_StartSub "
                                 "WHERE StartMainId = ? AND BatchNum <> ''"),
                  {warehouse.trimmed(), id});
}

// The batches the bill's lines name, their source lines locked as every
// posting takes them, before the bill's lines are written.
void OpeningStockStore::lockBatches(StockPosting &batches, const OpeningStockDraft &draft)
{
    QVector<StockLine> lines;
    for (const OpeningStockLine &l : draft.lines)
        if (!l.batch.trimmed().isEmpty())
            lines.append(StockLine{int(lines.size()) + 1, l.material.trimmed(), QString(), l.batch.trimmed(), l.quantity});
    batches.lockBatchSources(draft.warehouse, lines);
}

// An opening line gives out first, whenever it was entered: the bill's
// batch lines as stored take their turn in their batches, which are spread
// again on what their documents draw.
void OpeningStockStore::spreadBatches(StockPosting &batches, long long id, const QString &warehouse)
{
    const RecordSet rs = conn_.query(QStringLiteral("SELECT StartSubId, MNumber, BatchNum, Quan FROM Kf_StartSub "
                                                    "WHERE StartMainId = ? AND BatchNum <> '' ORDER BY StartSubId"),
                                     {id});
    QVector<StockLine> lines;
    for (int r = 0; r < rs.recordCount(); ++r)
        lines.append(StockLine{int(rs.toInt64(r, 0)), rs.text(r, 1).trimmed(), QString(), rs.text(r, 2).trimmed(),
                               rs.dec(r, 3)});
    batches.replaceOpeningLines(id, warehouse, lines);
}

BillOutcome OpeningStockStore::save(OpeningStockDraft &draft)
{
    if (BillOutcome o = checkLines(draft); !o)
        return o;
    OpeningStockDraft next = draft;
    lineNo_ = 0;
    try {
        Transaction t(conn_);
        // One pass down: KFInit, the warehouse and a stored bill read under
        // their locks in that order, then judged in the order always told.
        const OpeningRows opening = readOpening(conn_, next.warehouse, ctx_.operatorCode);
        Stored stored{next.warehouse, {}, false};
        if (next.id != 0)
            readStored(next.id, stored);
        if (BillOutcome o = judgeOpening(opening); !o)
            return o;
        if (next.id != 0)
            if (BillOutcome o = judgeStored(stored, next.rowVer); !o)
                return o;
        if (BillOutcome o = confirmKeptRows(conn_, next.kept); !o)
            return o;
        const OpeningWarehouse &w = opening.warehouse;
        const bool areasManaged = ctx_.stockOptions[KF_Area] != 0 && w.areas;
        StockPosting batches(conn_, PostingRule{StockFlow::Receipt, {}, false, false});
        lockBatches(batches, next);
        writeHeader(next);
        if (BillOutcome o = writeLinesOfKnownMaterials(next, areasManaged); !o)
            return o;
        if (BillOutcome o = recheckLines(next.id, next, areasManaged); !o)
            return o;
        registerBatches(next.id, next.warehouse);
        spreadBatches(batches, next.id, next.warehouse);
        next.rowVer = RecordSet::variantInt64(
            conn_.scalar(QStringLiteral("SELECT RowVer FROM Kf_StartMain WHERE StartMainId = ?"), {next.id}));
        t.commit();
        next.warehouseAreas = w.areas;
    } catch (const DbError &e) {
        if (e.kind() == DbError::OutOfRange && lineNo_ > 0)
            return BillOutcome::refused(QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!").arg(lineNo_))
                .atCell(lineNo_);
        return storeFailure(e, kWarehouseSaveFailed, {});
    } catch (const std::exception &e) {
        return storeFailure(e, kWarehouseSaveFailed, {});
    }
    next.maker = ctx_.operatorName;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

BillOutcome OpeningStockStore::remove(long long id)
{
    try {
        Transaction t(conn_);
        // A bill keeps its warehouse for life: the one read here is the one
        // its header holds under the lock below.
        const QVariant warehouse =
            conn_.scalar(QStringLiteral("SELECT WhCode FROM Kf_StartMain WHERE StartMainId = ?"), {id});
        if (!warehouse.isValid())
            return BillOutcome::told(kOpeningStockVanishedMessage).as(BillOutcome::Refusal::Gone);
        const OpeningRows opening = readOpening(conn_, RecordSet::variantText(warehouse), ctx_.operatorCode);
        Stored stored{RecordSet::variantText(warehouse), {}, false};
        readStored(id, stored);
        if (BillOutcome o = judgeOpening(opening); !o)
            return o;
        if (BillOutcome o = judgeStored(stored, kVersionNotChecked); !o)
            return o;
        deleteLines(id);
        conn_.execute(QStringLiteral("DELETE FROM Kf_StartMain WHERE StartMainId = ?"), {id});
        t.commit();
    } catch (const std::exception &e) {
        return storeFailure(e, kOpeningStockDeleteFailed, {});
    }
    return BillOutcome::done();
}

} // namespace ly
