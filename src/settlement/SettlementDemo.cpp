/*
 * Fills the demo accounts with one worked settlement, using the ordinary numbering and stores
 * where they exist. addSettlementDemoData looks up an invoice, the manager's name and a warehouse,
 * lets receiveInvoice write an opening receipt, and commits it. Only then does the automatic
 * settlement run, since it needs that receipt to pair with the invoice. A costing receipt kept by
 * hand is added last. Missing data ends the work quietly at several points, so the steps depend on
 * their order.
 */
#include "settlement/SettlementDemo.h"

#include "core/Numbering.h"
#include "db/Connection.h"
#include "settlement/AutoSettlement.h"
#include "settlement/CostingReceiptStore.h"

namespace ly {

namespace {

// Used both to look up the maker's name and warehouse and as the operator code of the settlement,
// so the three belong to one person.
const QString kManager = QStringLiteral("004");

// The opening receipt of every line of the invoice, in stock units.
bool receiveInvoice(Connection &conn, long long invoiceId, const QString &warehouse, const QString &maker,
                    const QDate &today)
{
    // The joins repeat supplier, department and person of the invoice on each line, so a single
    // read serves the receipt's head and its lines.
    const RecordSet lines = conn.query(QStringLiteral("SELECT s.Mnumber, s.Quantity, s.MoneyBb, g.PurInvCon1, g.PurInvCon2, "
                                                      "m.SupplierCode, m.DeptCode, m.PersonCode FROM Cg_InvoiceSub s "
                                                      "JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
                                                      "JOIN gy_material g ON g.MNumber = s.Mnumber "
                                                      "WHERE s.InvoiceMainID = ? ORDER BY s.InvoiceSubID"),
                                       {invoiceId});
    if (lines.eof())
        return false;
    const auto [year, period] = periodOfDate(conn, today);
    const BillNumber number = NextBillNumber(conn, QStringLiteral("1211"), NumberTake::Take, warehouse, today);
    const long long id = NextBillId(conn, QStringLiteral("1211"));
    // The maker is bound twice, as Maker and as KFChecker, which makes the receipt audited from
    // the start.
    conn.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, OperType, "
                                "InOutFlag, WhCode, Maker, KFChecker, SupplierCode, DeptCode, PersonCode) "
                                "VALUES (?, '1211', ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                 {id, number.number, today, year, period, QStringLiteral("期初采购入库"), warehouse, maker, maker,
                  lines.trimmed(u"SupplierCode"), lines.trimmed(u"DeptCode"), lines.trimmed(u"PersonCode")});
    for (int i = 0; i < lines.recordCount(); ++i) {
        const auto qty = toStockUnits(lines.dec(i, lines.fieldIndex(u"Quantity")),
                                      lines.dec(i, lines.fieldIndex(u"PurInvCon1")),
                                      lines.dec(i, lines.fieldIndex(u"PurInvCon2")));
        // The head is already inserted at this point; returning false makes the caller leave
        // without a commit, which takes it back.
        if (!qty)
            return false;
        const Decimal money = lines.dec(i, lines.fieldIndex(u"MoneyBb"));
        // The invoice line's amount is carried over unchanged and the price is derived from it and
        // the stock quantity, not copied from the invoice. Line ids count from 1, so three lines
        // get 1, 2 and 3.
        conn.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, QuanReceipt, FactReceiptQuan, "
                                    "Price, EMoney) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, i + 1, lines.at(i, u"Mnumber"), QVariant::fromValue(*qty), QVariant::fromValue(*qty),
                      QVariant::fromValue(settledPrice(money, *qty, 4)), QVariant::fromValue(money)});
    }
    return true;
}

} // namespace

void addSettlementDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT BalanceMainId FROM Kf_BalanceMain") + Dialect::limit(1)).isValid())
        return;
    const QVariant invoice = conn.scalar(QStringLiteral("SELECT MIN(InvoiceMainID) FROM kf_V_BalanceCG"));
    const QString maker =
        conn.scalar(QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = ?"), {kManager}).toString().trimmed();
    const QString warehouse = conn.scalar(QStringLiteral("SELECT whcode FROM gy_whlimit WHERE czybm = ? ORDER BY whcode") +
                                              Dialect::limit(1),
                                          {kManager})
                                  .toString()
                                  .trimmed();
    // MIN over no rows still returns one row holding NULL, so an empty view is caught by the null
    // test and not by a missing row.
    if (invoice.isNull() || !invoice.isValid() || maker.isEmpty() || warehouse.isEmpty())
        return;
    try {
        // The transaction ends with this block, so the receipt is committed before the settlement
        // starts its own work.
        Transaction t(conn);
        if (!receiveInvoice(conn, invoice.toLongLong(), warehouse, maker, today))
            return;
        t.commit();
    } catch (const SettlementRefused &) {
        return; // no period holds today
    }
    SettlementContext ctx;
    ctx.operatorCode = kManager;
    ctx.operatorName = maker;
    ctx.businessDate = today;
    ctx.accYear = today.year();
    ctx.accPeriod = today.month();
    // Read through the connection and not from a Session, so the demo data can be made without a
    // login.
    ctx.digits = settlementDigits(conn);
    AutoSettlementConditions c;
    c.to = today;
    // Only the end date is set; the other conditions keep their defaults. This call stands outside
    // the try above, so an exception from it reaches the caller.
    AutoSettlementStore(conn, ctx).run(c);

    // A costing receipt kept by hand beside the settlement's: freight put on
    // the first material received, unaudited so that it can be edited.
    const RecordSet line = conn.query(QStringLiteral("SELECT s.MNumber FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                                     "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1211' "
                                                     "ORDER BY s.InOutMainID, s.InOutSubID") +
                                      Dialect::limit(1));
    // Receipts made by a settlement carry its bill in BanlanceId; NULL and 0 both count as kept by
    // hand. One such receipt is enough to add no other.
    if (line.eof() || conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' "
                                                 "AND COALESCE(BanlanceId, 0) = 0"))
                              .toLongLong() != 0)
        return;
    CostingReceiptDraft receipt;
    receipt.date = today;
    receipt.warehouse = warehouse;
    receipt.remark = QStringLiteral("运费分摊");
    receipt.lines = {{line.trimmed(u"MNumber"), QString(), QString(), QStringLiteral("50"), QString(), QString()}};
    CostingReceiptStore(conn, ctx).save(receipt);
}

} // namespace ly
