// A stocktake's save: what its guards judge read first under their locks,
// then judged, then its header and lines written.
#include "warehouse/stocktake/Stocktake.h"

#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "basedata/BaseRecords.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "warehouse/stocktake/StocktakeParts.h"

#include <algorithm>
#include <vector>

namespace ly {

using namespace stocktake;

namespace {

// The draft as it is stored: quantities at the column's scale, amounts
// worked out from them.
StocktakeDraft storedForm(const StocktakeDraft &draft)
{
    StocktakeDraft next = draft;
    for (StocktakeLine &l : next.lines) {
        l.bookQuantity = l.bookQuantity.rounded(kQuantityScale);
        l.countedQuantity = l.countedQuantity.rounded(kQuantityScale);
        computeAmounts(l);
    }
    return next;
}

QVariantMap stocktakeHeaderRow(const StocktakeDraft &next, int year, int period, const QString &maker)
{
    return QVariantMap{
        {QStringLiteral("BillDate"), dateOrNull(next.date)},
        {QStringLiteral("WhCode"), next.warehouse.trimmed()},
        {QStringLiteral("DeptCode"), trimmedOrNull(next.dept)},
        {QStringLiteral("InClass"), trimmedOrNull(next.inClass)},
        {QStringLiteral("OutClass"), trimmedOrNull(next.outClass)},
        {QStringLiteral("PersonCode"), trimmedOrNull(next.person)},
        {QStringLiteral("kjyear"), year},
        {QStringLiteral("period"), period},
        {QStringLiteral("Remark"), next.remark.trimmed()},
        {QStringLiteral("Maker"), maker},
    };
}

const QStringList kLineColumns{QStringLiteral("InventoryMainId"), QStringLiteral("InventorySubId"),
                               QStringLiteral("MNumber"),         QStringLiteral("MArea"),
                               QStringLiteral("BatchNum"),        QStringLiteral("AccQuan"),
                               QStringLiteral("QuanInve"),        QStringLiteral("PlanPrice"),
                               QStringLiteral("Price"),           QStringLiteral("PlanMoney"),
                               QStringLiteral("EMoney"),          QStringLiteral("Cause")};

// Whether a value is what the column gets when the insert leaves it out.
bool atColumnDefault(const ColumnDef &c, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return c.nullable && c.defaultSql.isEmpty();
    if (c.isText())
        return c.defaultSql == QStringLiteral("''") && v.toString().isEmpty();
    return c.isDecimal() && c.defaultSql == QStringLiteral("0") && Decimal::fromVariant(v).isZero();
}

// The lines as their insert writes them, made before the write transaction
// begins: the columns, without those every line leaves at their default (a
// count without batches or causes sends none), and their values in line
// order. The stocktake's id, the first column, is filled in under the lock,
// where a new one is taken.
struct LineRows {
    QStringList columns;
    QVariantList values;
};

LineRows lineRows(const TableDef &table, const StocktakeDraft &next)
{
    std::vector<QVariantList> all;
    all.reserve(next.lines.size());
    for (int i = 0; i < next.lines.size(); ++i) {
        const StocktakeLine &l = next.lines.at(i);
        all.push_back({QVariant(), i + 1, l.material.trimmed(), trimmedOrNull(l.area), l.batch.trimmed(),
                       l.bookQuantity.toVariant(), l.countedQuantity.toVariant(), l.planPrice.toVariant(),
                       l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(), l.cause.trimmed()});
    }
    constexpr int kKeyColumns = 3; // id, line number, material
    QVector<int> kept;
    LineRows rows;
    for (int c = 0; c < kLineColumns.size(); ++c) {
        const ColumnDef *col = table.column(kLineColumns.at(c));
        const bool defaulted = c >= kKeyColumns && col && std::all_of(all.cbegin(), all.cend(), [&](const QVariantList &v) {
                                   return atColumnDefault(*col, v.at(c));
                               });
        if (!defaulted) {
            kept << c;
            rows.columns << kLineColumns.at(c);
        }
    }
    rows.values.reserve(qsizetype(all.size()) * kept.size());
    for (const QVariantList &v : all)
        for (const int c : std::as_const(kept))
            rows.values << v.at(c);
    return rows;
}

// The first line whose values do not fit their columns (from 1); 0 when
// every one does.
int firstMisfit(const TableDef *table, const LineRows &rows)
{
    const qsizetype width = rows.columns.size();
    QVariantMap named;
    for (qsizetype at = 0; at < rows.values.size(); at += width) {
        for (qsizetype c = 1; c < width; ++c)
            named.insert(rows.columns.at(c), rows.values.at(at + c));
        if (!rowFitsColumns(table, named))
            return int(at / width) + 1;
    }
    return 0;
}

// The lines under the stocktake's id `id`, in one statement however long
// the count. A value the data layer refuses fails them all; the refusal
// then names the first line that does not fit (`lineNo`), else the last.
void writeStocktakeLines(Connection &conn, long long id, LineRows &rows, int &lineNo)
{
    const qsizetype width = rows.columns.size();
    for (qsizetype at = 0; at < rows.values.size(); at += width)
        rows.values[at] = id;
    lineNo = int(rows.values.size() / width);
    try {
        conn.insertRows(QStringLiteral("Kf_InventorySub"), rows.columns, rows.values);
    } catch (const DbError &e) {
        if (e.kind() == DbError::OutOfRange)
            if (const int n = firstMisfit(conn.catalog().table(u"Kf_InventorySub"), rows))
                lineNo = n;
        throw;
    }
}

} // namespace

namespace {

// The rows the save's checks and guards judge, read first, each once, in
// the lock order (core/PeriodGuard.h): the calendar rows of the stored
// period and of the new date's, and the warehouse rows of both (one
// statement on PostgreSQL, which also reads the stored booking), then the
// stored header under its lock. The guards once read the calendar and the
// warehouses again for each period they judged.
struct SaveRead {
    static constexpr qsizetype storedPeriod = 0; // as wantedPeriodOf gives the stored booking's
    static constexpr qsizetype savedPeriod = 1;  // the period of the date it is saved with
    DocumentBooking booked; // read before any lock
    StockGuardRows rows;
    RecordSet header; // the stored header, locked; none for a new stocktake
};

SaveRead readForSave(Connection &conn, const StocktakeDraft &next, const QString &operatorCode)
{
    SaveRead r;
    r.rows = StockGuardRows::lockBooked(conn, kStocktakeBooking, next.id, {WantedPeriod{0, 0, next.date}},
                                        {next.warehouse}, r.booked, operatorCode);
    if (next.id != 0)
        r.header = conn.query(QStringLiteral("SELECT WhCode, actstate, ChalkitupMan, RowVer, kjyear, period, "
                                             "BillDate FROM Kf_InventoryMain WHERE InventoryMainId = ?") +
                                  conn.dialect().forUpdate(),
                              {next.id});
    return r;
}

// The period of the date the stocktake is saved with, judged on the rows
// read under the share lock a close waits for: the one written into its
// header.
BillOutcome judgeSavedPeriod(const SaveRead &read, const StocktakeDraft &next, QVariantMap &header)
{
    constexpr int kDateField = 2;
    const LockedPeriod &p = read.rows.period(SaveRead::savedPeriod);
    if (BillOutcome o = read.rows.stockVerdict(SaveRead::savedPeriod, {next.warehouse}); !o)
        return p.isOpen() ? o : o.atField(kDateField);
    header.insert(QStringLiteral("kjyear"), p.year);
    header.insert(QStringLiteral("period"), p.period);
    return BillOutcome::done();
}

// The stored stocktake judged on its locked header: a posted one stays as
// it was posted, and neither leaves a closed period nor enters one. What
// another user did while this save waited for the lock is told first, as a
// save after theirs tells it.
BillOutcome judgeStored(const SaveRead &read, const StocktakeDraft &next, long long rowVer, QVariantMap &header)
{
    const RecordSet &rs = read.header;
    if (rs.eof())
        return BillOutcome::told(kStocktakeVanished);
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kStocktakePostedMessage);
    if (!rowVersionHolds(rs.toInt64(u"RowVer"), rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    if (BillOutcome o = lockedRangeVerdict(read.booked, rs, kStocktakeBooking); !o)
        return o;
    if (BillOutcome o = read.rows.storedStockVerdict(SaveRead::storedPeriod, read.booked, {read.booked.warehouse}); !o)
        return o;
    if (BillOutcome o = judgeSavedPeriod(read, next, header); !o)
        return o;
    // An activated count belongs to its warehouse.
    if (rs.toInt(u"actstate") == 1 && rs.trimmed(u"WhCode").compare(next.warehouse.trimmed(), Qt::CaseInsensitive) != 0)
        return BillOutcome::refused(QStringLiteral("已激活的盘点单不能更换仓库!")).atField(1);
    return BillOutcome::done();
}

} // namespace

// One pass down, in one transaction: what the guards judge read first
// (readForSave), then every check on it in the order the operator has
// always been told them, then the writes.
BillOutcome StocktakeStore::save(StocktakeDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;
    StocktakeDraft next = storedForm(draft);
    LineRows lines = lineRows(*conn_.catalog().table(u"Kf_InventorySub"), next);
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn_);
        QVariantMap header = stocktakeHeaderRow(next, year, period, ctx_.operatorName);
        const SaveRead read = readForSave(conn_, next, ctx_.operatorCode);
        // The operator's range first: the warehouse counted, then (an edit)
        // the one the stored count keeps.
        if (BillOutcome o = warehouseRangeVerdict(read.rows, {next.warehouse}); !o)
            return o.atField(1);
        if (BillOutcome o = next.id == 0 ? judgeSavedPeriod(read, next, header)
                                         : judgeStored(read, next, draft.rowVer, header);
            !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, next.kept); !o)
            return o;
        // The lines after the cells the operator entered (in their own
        // words), the areas they name read under the transaction's locks.
        if (BillOutcome o = checkLines(draft); !o)
            return o;
        if (next.id == 0) {
            const NewBill bill = takeNewBill(conn_, kStocktakeBillCode);
            next.id = bill.id;
            next.number = bill.number;
            header.insert(QStringLiteral("InventoryMainId"), next.id);
            header.insert(QStringLiteral("BillCode"), kStocktakeBillCode);
            header.insert(QStringLiteral("BillNum"), next.number);
            conn_.insertRow(QStringLiteral("Kf_InventoryMain"), header);
        } else {
            conn_.updateRow(QStringLiteral("Kf_InventoryMain"), {{QStringLiteral("InventoryMainId"), next.id}}, header,
                            -1);
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventorySub WHERE InventoryMainId = ?"), {next.id});
        }
        writingLines = true;
        writeStocktakeLines(conn_, next.id, lines, lineNo);
        writingLines = false;
        // A new stocktake starts at the inserted version; the update moved
        // the one read under the lock by one.
        next.rowVer = draft.id == 0 ? kInsertedRowVersion : read.header.toInt64(u"RowVer") + 1;
        t.commit();
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo, [](const std::exception &failed) {
            return storeFailure(failed, kWarehouseSaveFailed, {});
        });
    }
    next.maker = ctx_.operatorName;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

} // namespace ly
