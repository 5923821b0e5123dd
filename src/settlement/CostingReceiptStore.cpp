#include "settlement/CostingReceiptStore.h"

#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "settlement/CostingReceiptActions.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QHash>

namespace ly {

namespace {

QVariant dec(const Decimal &d)
{
    return QVariant::fromValue(d);
}

} // namespace

namespace {

// The rows every guard of the save judges, locked and read once before the
// receipt (in one statement on PostgreSQL): the calendar rows of an edit's
// stored booking (read in the same statement) and of the new date, then the
// stored and the new warehouse in code order, as a close takes them. Read
// once here, a row both guards go by (an edit that keeps its period) serves
// them both.
struct SaveGuards {
    static constexpr qsizetype storedPeriod = 0;
    static constexpr qsizetype newPeriod = 1;
    StockGuardRows rows;
    DocumentBooking booked;
};

SaveGuards readSaveGuards(Connection &conn, const CostingReceiptDraft &draft, const QString &operatorCode)
{
    SaveGuards g;
    g.rows = StockGuardRows::lockBooked(conn, kWarehouseDatedBooking, draft.id, {WantedPeriod{0, 0, draft.date}},
                                        {draft.warehouse}, g.booked, operatorCode);
    return g;
}

// What an edit judges of the stored receipt, and the plan price and money of
// each stored line by its line number, which the new lines keep while the
// plan columns are hidden.
struct StoredReceipt {
    bool found = false;
    bool fromBill = false;
    bool fromInvoice = false;
    bool auditedOrPosted = false;
    long long rowVersion = -1; // as locked
    QHash<int, std::pair<QVariant, QVariant>> plan;
};

// The stored receipt locked, after the guards' rows, and read with its lines'
// plan values before anything of it is judged; a receipt moved meanwhile to
// another period rolls the save back to run again.
StoredReceipt readStoredReceipt(Connection &conn, long long id, const DocumentBooking &booked)
{
    StoredReceipt r;
    const RecordSet head = conn.query(QStringLiteral("SELECT KFChecker, ChalkitupMan, BanlanceId, InvoiceID, kjYear, "
                                                     "Period, BillDate, WhCode, RowVer FROM Gy_InOutMain WHERE "
                                                     "InOutMainID = ? AND BillCode = '1212'") +
                                          conn.dialect().forUpdate(),
                                      {id});
    if (head.eof())
        return r;
    r.rowVersion = head.toInt64(u"RowVer");
    requireSameBooking(booked, bookingOfRow(head, kWarehouseDatedBooking));
    r.found = true;
    r.fromBill = head.toInt64(u"BanlanceId") != 0;
    r.fromInvoice = head.toInt64(u"InvoiceID") != 0;
    r.auditedOrPosted = !head.trimmed(u"KFChecker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty();
    const RecordSet old = conn.query(QStringLiteral("SELECT InOutSubID, PlanPrice, PlanMoney FROM Gy_InoutSub "
                                                    "WHERE InOutMainID = ?"),
                                     {id});
    for (int i = 0; i < old.recordCount(); ++i)
        r.plan.insert(int(old.toInt64(i, 0)), {old.at(i, 1), old.at(i, 2)});
    return r;
}

// The stored period's guard on the rows read, as guardStoredStockBooking
// gives it: the period of its year and period (or, stored without them, of
// its date) open for stock, and its warehouse not closed in it.
BillOutcome storedPeriodVerdict(const SaveGuards &g)
{
    const DocumentBooking &b = g.booked;
    if (!b.found)
        return BillOutcome::done();
    return g.rows.storedStockVerdict(SaveGuards::storedPeriod, b, {b.warehouse});
}

// The stored receipt still neither made by a settlement or an invoice nor
// audited or posted, nor out of a closed period (the new date's is judged
// after it).
BillOutcome storedReceiptVerdict(const StoredReceipt &r, const SaveGuards &g)
{
    if (!r.found)
        return BillOutcome::told(kCostedGone);
    // The receipt's warehouse the operator's, as its booking was read for him.
    if (!g.booked.inOperatorRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (r.fromBill)
        return BillOutcome::told(kCostedFromBill);
    if (r.fromInvoice)
        return BillOutcome::told(kCostedFromInvoice);
    if (r.auditedOrPosted)
        return BillOutcome::told(kCostedAuditedOrPosted);
    return storedPeriodVerdict(g);
}

// The new date's period on the rows read, as checkMaterialReceiptPeriod
// tells it: a period not found or closed at the date (field 0), the
// warehouse's own close at the warehouse (field 2); its year and period.
BillOutcome newPeriodVerdict(const SaveGuards &g, const QString &warehouse, int &year, int &period)
{
    const LockedPeriod &p = g.rows.period(SaveGuards::newPeriod);
    if (BillOutcome o = stockPeriodVerdict(p); !o)
        return o.atField(0);
    if (!warehouse.trimmed().isEmpty() && g.rows.warehouseClosed(warehouse, p.year, p.period))
        return BillOutcome::told(kWarehouseClosedMessage).atField(2);
    year = p.year;
    period = p.period;
    return BillOutcome::done();
}

// A new receipt takes its id and number into `draft`.
void insertReceiptHeader(Connection &conn, CostingReceiptDraft &draft, const QVariantList &values)
{
    // A typed value the header cannot hold fails before the counters.
    static const QStringList kHeaderColumns{
        QStringLiteral("WhCode"),       QStringLiteral("BillDate"),       QStringLiteral("kjYear"),
        QStringLiteral("Period"),       QStringLiteral("DeptCode"),       QStringLiteral("SupplierCode"),
        QStringLiteral("InOutClassCode"), QStringLiteral("Remark"),       QStringLiteral("PersonCode"),
        QStringLiteral("Maker")};
    QVariantMap header;
    for (qsizetype c = 0; c < kHeaderColumns.size(); ++c)
        header.insert(kHeaderColumns.at(c), values.at(c));
    requireRowFits(conn, QStringLiteral("Gy_InOutMain"), header);
    // The number, held to the commit, then the id, taken beside the
    // transaction (the order of the counters: Numbering.h).
    const BillNumber number = NextBillNumber(conn, QStringLiteral("1212"), NumberTake::Take, {}, draft.date);
    const long long id = NextBillId(conn, QStringLiteral("1212"));
    conn.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, WhCode, BillDate, kjYear, "
                                "Period, DeptCode, SupplierCode, InOutClassCode, Remark, PersonCode, Maker) "
                                "VALUES (?, '1212', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 QVariantList{id, number.number} + values);
    draft.id = id;
    draft.number = number.number;
}

// An edit drops the stored lines and rewrites the header, its version moved on.
void rewriteReceiptHeader(Connection &conn, const CostingReceiptDraft &draft, const QVariantList &values)
{
    conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {draft.id});
    conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET BillNum = ?, WhCode = ?, BillDate = ?, kjYear = ?, "
                                "Period = ?, DeptCode = ?, SupplierCode = ?, InOutClassCode = ?, Remark = ?, "
                                "PersonCode = ?, Maker = ?, RowVer = RowVer + 1 WHERE InOutMainID = ?"),
                 QVariantList{draft.number} + values + QVariantList{draft.id});
}

// The lines go many to a statement; one whose values do not fit their
// columns is written alone first, so that its refusal names it. `line`
// follows the line being written.
void insertReceiptLines(Connection &conn, const CostingReceiptDraft &draft,
                        const QVector<MaterialReceiptNumbers> &numbers,
                        const QHash<int, std::pair<QVariant, QVariant>> &storedPlan, int &line)
{
    const TableDef *table = conn.catalog().table(u"Gy_InoutSub");
    const QStringList columns{QStringLiteral("InOutMainID"),     QStringLiteral("InOutSubID"),
                              QStringLiteral("MNumber"),         QStringLiteral("FactReceiptQuan"),
                              QStringLiteral("Price"),           QStringLiteral("EMoney"),
                              QStringLiteral("PlanPrice"),       QStringLiteral("PlanMoney")};
    QVariantList together;
    together.reserve(draft.lines.size() * columns.size());
    for (const CostingReceiptLine &l : draft.lines) {
        const MaterialReceiptNumbers &n = numbers[line];
        ++line;
        QVariant planPrice = dec(n.planPrice), planMoney = dec(n.planMoney);
        if (!draft.planColumnsShown) {
            const auto kept = storedPlan.value(line, {QVariant(0), QVariant(0)});
            planPrice = kept.first;
            planMoney = kept.second;
        }
        const QVariantList row{draft.id, line, l.material.trimmed(), dec(n.quantity), dec(n.price), dec(n.money),
                               planPrice, planMoney};
        QVariantMap named;
        for (qsizetype c = 0; c < columns.size(); ++c)
            named.insert(columns[c], row[c]);
        if (rowFitsColumns(table, named))
            together += row;
        else
            conn.insertRow(QStringLiteral("Gy_InoutSub"), named);
    }
    executeRows(conn, QStringLiteral("INSERT INTO Gy_InoutSub (%1) VALUES ").arg(columns.join(QStringLiteral(", "))),
                {}, Dialect::inList(int(columns.size())), int(columns.size()), together, {},
                kSettlementRowsPerStatement);
}

} // namespace

CostingReceiptStore::CostingReceiptStore(Connection &conn, SettlementContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome CostingReceiptStore::save(CostingReceiptDraft &draft)
{
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kCostedNoLines).atGrid();
    QVector<MaterialReceiptNumbers> numbers;
    const SettlementDigits &d = ctx_.digits;
    if (BillOutcome o = readMaterialReceiptLines(
            draft.lines, {d.quantity, d.price, d.amount, d.quantityWidth, d.priceWidth, d.amountWidth}, numbers);
        !o)
        return o;
    int line = 0;
    const bool isNew = draft.id == 0;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // Read first, each row once and in the lock order: the guards'
            // rows, then the stored receipt with its lines' plan values.
            const SaveGuards g = readSaveGuards(conn_, draft, ctx_.operatorCode);
            StoredReceipt stored;
            if (!isNew)
                stored = readStoredReceipt(conn_, draft.id, g.booked);
            // Then decided, in the order the refusals are told: the stored
            // receipt's own refusals first, then the version its lock read
            // against the one the window loaded, so that a receipt another
            // user saved since is refused, not overwritten.
            if (!isNew) {
                if (BillOutcome o = storedReceiptVerdict(stored, g); !o)
                    return o;
                if (!rowVersionHolds(stored.rowVersion, draft.rowVersion))
                    return BillOutcome::told(kDocumentChangedMessage);
            }
            if (BillOutcome o = warehouseRangeVerdict(g.rows, {draft.warehouse}); !o)
                return o.atField(2);
            int year = 0, period = 0;
            if (BillOutcome o = newPeriodVerdict(g, draft.warehouse, year, period); !o)
                return o;
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            const QVariantList values{draft.warehouse, draft.date, year, period, draft.department, draft.supplier,
                                      draft.inoutClass, draft.remark, draft.person, ctx_.operatorName};
            if (isNew)
                insertReceiptHeader(conn_, draft, values);
            else
                rewriteReceiptHeader(conn_, draft, values);
            insertReceiptLines(conn_, draft, numbers, stored.plan, line);
            t.commit();
            // The rewrite moved the version on from what its lock read.
            draft.rowVersion = isNew ? kInsertedRowVersion : stored.rowVersion + 1;
            return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + draft.number.trimmed());
        });
    } catch (const std::exception &e) {
        if (isNew) { // the rolled-back take gave its number and id back
            draft.id = 0;
            draft.number.clear();
        }
        return saveFailure(e, line, kCostedSaveFailed);
    }
}

} // namespace ly
