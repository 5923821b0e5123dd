#include "settlement/CostingReceiptStore.h"

#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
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

// The stored receipt, locked: still neither made by a settlement or an
// invoice nor audited or posted, nor out of a closed period (the new date's
// is guarded after it). Both periods, the stored one and the new date's, and
// both warehouses are locked before the receipt, in the order a close takes
// them; the guards read what is held then.
BillOutcome lockStoredReceipt(Connection &conn, const CostingReceiptDraft &draft)
{
    const long long id = draft.id;
    const DocumentBooking stored = readDocumentBooking(conn, kWarehouseDatedBooking, id);
    lockPeriodsFirst(conn, CloseModule::Stock, {wantedPeriodOf(stored), WantedPeriod{0, 0, draft.date}},
                     {stored.warehouse, draft.warehouse});
    const GuardedBooking booked = guardStoredStockBooking(conn, stored);
    const RecordSet head = conn.query(QStringLiteral("SELECT KFChecker, ChalkitupMan, BanlanceId, InvoiceID, kjYear, "
                                                     "Period, BillDate, WhCode FROM Gy_InOutMain WHERE InOutMainID = ? "
                                                     "AND BillCode = '1212'") +
                                          conn.dialect().forUpdate(),
                                      {id});
    if (head.eof())
        return BillOutcome::told(kCostedGone);
    requireSameBooking(stored, bookingOfRow(head, kWarehouseDatedBooking));
    if (head.toInt64(u"BanlanceId") != 0)
        return BillOutcome::told(kCostedFromBill);
    if (head.toInt64(u"InvoiceID") != 0)
        return BillOutcome::told(kCostedFromInvoice);
    if (!head.trimmed(u"KFChecker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kCostedAuditedOrPosted);
    return booked.verdict;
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

// An edit drops the stored lines and rewrites the header; the plan price and
// money of each dropped line, by its line number, stay for the new lines.
QHash<int, std::pair<QVariant, QVariant>> rewriteReceiptHeader(Connection &conn, const CostingReceiptDraft &draft,
                                                               const QVariantList &values)
{
    QHash<int, std::pair<QVariant, QVariant>> storedPlan;
    const RecordSet old = conn.query(QStringLiteral("SELECT InOutSubID, PlanPrice, PlanMoney FROM Gy_InoutSub "
                                                    "WHERE InOutMainID = ?"),
                                     {draft.id});
    for (int i = 0; i < old.recordCount(); ++i)
        storedPlan.insert(int(old.toInt64(i, 0)), {old.at(i, 1), old.at(i, 2)});
    conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {draft.id});
    conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET BillNum = ?, WhCode = ?, BillDate = ?, kjYear = ?, "
                                "Period = ?, DeptCode = ?, SupplierCode = ?, InOutClassCode = ?, Remark = ?, "
                                "PersonCode = ?, Maker = ?, RowVer = RowVer + 1 WHERE InOutMainID = ?"),
                 QVariantList{draft.number} + values + QVariantList{draft.id});
    return storedPlan;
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
    if (BillOutcome o = readMaterialReceiptLines(draft.lines, {ctx_.digits.quantity, ctx_.digits.price, ctx_.digits.amount}, numbers); !o)
        return o;
    int line = 0;
    const bool isNew = draft.id == 0;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            if (!isNew)
                if (BillOutcome o = lockStoredReceipt(conn_, draft); !o)
                    return o;
            int year = 0, period = 0;
            if (BillOutcome o = checkMaterialReceiptPeriod(conn_, draft.date, draft.warehouse, 0, 2, year, period); !o)
                return o;
            const QVariantList values{draft.warehouse, draft.date, year, period, draft.department, draft.supplier,
                                      draft.inoutClass, draft.remark, draft.person, ctx_.operatorName};
            QHash<int, std::pair<QVariant, QVariant>> storedPlan; // line number -> plan price, plan money
            if (isNew)
                insertReceiptHeader(conn_, draft, values);
            else
                storedPlan = rewriteReceiptHeader(conn_, draft, values);
            insertReceiptLines(conn_, draft, numbers, storedPlan, line);
            t.commit();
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
