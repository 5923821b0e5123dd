/*
 * Prepares a database for settlement tests, writes invoices and receipts straight into the tables,
 * and turns the resulting state into text that tests can compare. SetUp() adds its rows on top of
 * what the base fixture leaves, so the base must run first. Invoices, receipts and the context
 * agree on April 2024 and on operator 001's name. The text functions read in a fixed order, so
 * equal data gives equal strings.
 */
#include "settlement/SettlementFixture.h"

#include "db/Connection.h"

using ly::Connection;
using ly::RecordSet;

void SettlementDbTest::SetUp()
{
    PurchaseOrderDbTest::SetUp();
    Connection &c = conn();
    for (const char *wh : {"W1", "W2"}) {
        c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QString::fromLatin1(wh)},
                                                     {QStringLiteral("WhName"), QStringLiteral("仓库") + QLatin1String(wh)}});
        // Links both warehouses to operator 001, the operator that context() names.
        c.insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                                   {QStringLiteral("whcode"), QString::fromLatin1(wh)}});
    }
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("富昌电子")}});
    // A freight item, for invoice lines that carry a charge rather than goods.
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("F01")},
                                                {QStringLiteral("MName"), QStringLiteral("运费")},
                                                {QStringLiteral("model"), QStringLiteral("-")},
                                                {QStringLiteral("ispurchase"), 1}});
    // Tests start with costed receipts off, whatever the base data holds; a test that needs them
    // turns them on before it settles.
    setCostedReceipts(false);
}

// Ignores its argument and builds a new value on each call without touching the fixture's state,
// so several threads can call it at once. The business date lies inside the accounting year and
// period given here; change them together, along with the dates in invoice() and receipt().
ly::SettlementContext SettlementDbTest::context(Connection *) const
{
    ly::SettlementContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.accYear = 2024;
    ctx.accPeriod = 4;
    ctx.digits = {2, 4, 4};
    return ctx;
}

// Inserts the rows itself instead of going through the invoice's own actions, so a test gets an
// audited invoice in one call. The audited flag decides only what Checker holds. Returns the id
// that the tests pass on to a settlement.
long long SettlementDbTest::invoice(const QVector<InvoiceLine> &lines, const QString &supplier, bool audited)
{
    // The counter is shared with receipt(), so an invoice and a receipt made by one fixture never
    // have the same id. A query that mixes up the two kinds of id then finds nothing instead of
    // passing by chance.
    const long long id = ++nextId_;
    conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                                  "DeptCode, PersonCode, Maker, Checker, AccRate) VALUES (?, ?, ?, ?, '2', 'B01', ?, ?, 1)"),
                   {id, QStringLiteral("FP%1").arg(id), QDate(2024, 4, 15), supplier, QStringLiteral("张经理"),
                    audited ? QStringLiteral("张经理") : QString()});
    int sub = 0;
    // Lines are numbered from 1 in the order given, which lets tests name the first one as {id,
    // 1}.
    for (const InvoiceLine &l : lines) {
        // The rate is 1, so the Yb and Bb columns get the same amounts. Money 10 with tax 1.3
        // stores a total of 11.3 in both.
        const ly::Decimal money = ly::Decimal::fromString(QString::fromLatin1(l.money));
        const ly::Decimal tax = ly::Decimal::fromString(QString::fromLatin1(l.tax));
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, "
                                      "Quantity, MoneyYb, MoneyBb, TaxMoneyYb, TaxMoneyBb, TotalMoneyYb, TotalMoneyBb) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, ++sub, l.material, l.charge, QString::fromLatin1(l.quantity), money.toString(),
                        money.toString(), tax.toString(), tax.toString(), (money + tax).toString(),
                        (money + tax).toString()});
    }
    return id;
}

// Writes a purchase receipt dated in the period that context() works in. Here the audited flag
// fills KFChecker, the column the concurrency tests clear to unaudit a receipt.
long long SettlementDbTest::receipt(const QVector<ReceiptLine> &lines, const QString &warehouse,
                                    const QString &supplier, bool audited, const QString &billCode)
{
    const long long id = ++nextId_;
    conn().execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                  "OperType, InOutFlag, WhCode, Maker, KFChecker, SupplierCode, DeptCode, PurTypeCode) "
                                  "VALUES (?, ?, ?, ?, 2024, 4, ?, 1, ?, ?, ?, ?, '2', '01')"),
                   {id, billCode, QStringLiteral("RK%1").arg(id), QDate(2024, 4, 15), QStringLiteral("采购入库"),
                    warehouse, QStringLiteral("张经理"), audited ? QStringLiteral("张经理") : QString(), supplier});
    int sub = 0;
    // The plan price is fixed at 1, so the plan money equals the quantity, which is why the
    // quantity is bound a third time at the end. A line of 5 at price 2 with money 10 gets plan
    // money 5. The money is stored as passed, not worked out from quantity and price.
    for (const ReceiptLine &l : lines)
        conn().execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, QuanReceipt, "
                                      "FactReceiptQuan, Price, EMoney, PlanPrice, PlanMoney) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                       {id, ++sub, l.material, QString::fromLatin1(l.quantity), QString::fromLatin1(l.quantity),
                        QString::fromLatin1(l.price), QString::fromLatin1(l.money), QString::fromLatin1(l.quantity)});
    return id;
}

// Only updates, so the item's row must already be in the account set's settings; otherwise nothing
// changes.
void SettlementDbTest::setCostedReceipts(bool on)
{
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE ItemCode = 'Chhs_ClrkdKfsc'"),
                   {on ? QStringLiteral("1") : QStringLiteral("0")});
}

// Serves for any single number, such as an id or a MAX, not just a COUNT. A NULL becomes 0:
// MAX(BalanceMainId) over an empty table gives 0, which tests read as no bill.
long long SettlementDbTest::count(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args).toLongLong();
}

// Taken before and after an action, two equal snapshots show that the listed columns did not
// change. The three Kf_Balance tables are only counted, so a changed value inside one of their
// rows does not show. A column that a new test relies on has to be added to the queries here.
QString SettlementDbTest::snapshot()
{
    QString out;
    const auto dump = [&](const QString &sql) {
        const ly::RecordSet rs = conn().query(sql);
        for (int i = 0; i < rs.recordCount(); ++i) {
            // The bar after each field keeps neighbouring values apart: 1 and 23 do not read like
            // 12 and 3.
            for (int c = 0; c < rs.fieldCount(); ++c)
                out += rs.text(i, c) + u'|';
            out += u'\n';
        }
    };
    dump(QStringLiteral("SELECT InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, EMoney, BalanceDate "
                        "FROM Gy_InoutSub ORDER BY InOutMainID, InOutSubID"));
    dump(QStringLiteral("SELECT InOutMainID, BillCode, KFChecker FROM Gy_InOutMain ORDER BY InOutMainID"));
    dump(QStringLiteral("SELECT InvoiceMainID, InvoiceSubID, InreasonWasteQuan, NotinreasonWasteQuan, "
                        "NotinreasonWasteMoney, DistributeCharge FROM Cg_InvoiceSub ORDER BY InvoiceMainID, InvoiceSubID"));
    dump(QStringLiteral("SELECT InvoiceMainID, BanlanceDate, Checker FROM Cg_InvoiceMain ORDER BY InvoiceMainID"));
    dump(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain"));
    dump(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceSub"));
    dump(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation"));
    dump(QStringLiteral("SELECT WhCode, MNumber, EndQuan FROM Kf_NowQuan ORDER BY WhCode, MNumber"));
    return out;
}

// Reads the first row without checking for one, so the line must exist.
QString SettlementDbTest::line(long long receipt, int sub)
{
    const RecordSet rs = conn().query(QStringLiteral("SELECT Price, EMoney, BalanceDate FROM Gy_InoutSub "
                                                     "WHERE InOutMainID = ? AND InOutSubID = ?"),
                                      {receipt, sub});
    return rs.text(0, 0) + u' ' + rs.text(0, 1) + u' ' + rs.text(0, 2);
}
// Describes the outcome of a settlement in three parts: the lines of the 1201 receipts, the bill
// lines, and the lines of the 1212 receipts.
QString SettlementDbTest::settledState()
{
    QString out;
    const RecordSet rs = conn().query(QStringLiteral(
        "SELECT s.InOutMainID, s.InOutSubID, s.Price, s.EMoney, s.BalanceDate FROM Gy_InoutSub s JOIN Gy_InOutMain m "
        "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1201' ORDER BY s.InOutMainID, s.InOutSubID"));
    for (int i = 0; i < rs.recordCount(); ++i)
        out += QStringLiteral("%1/%2 %3 %4 %5\n").arg(rs.text(i, 0), rs.text(i, 1), rs.text(i, 2), rs.text(i, 3),
                                                     rs.text(i, 4));
    // Sorted by content and without bill ids, so the text does not depend on which bill was
    // written first.
    const RecordSet subs = conn().query(QStringLiteral("SELECT MNumber, Quan, Price, EMoney, TaxMoney, TotalMoney "
                                                       "FROM Kf_BalanceSub ORDER BY MNumber, Quan, EMoney"));
    for (int i = 0; i < subs.recordCount(); ++i)
        for (int c = 0; c < subs.fieldCount(); ++c)
            out += subs.text(i, c) + (c + 1 == subs.fieldCount() ? u'\n' : u' ');
    // The receipt's own id is left out, as it may differ between runs that otherwise end the same;
    // the warehouse and auditor stand in the text instead.
    const RecordSet costed = conn().query(QStringLiteral(
        "SELECT s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.Price, s.EMoney, m.KFChecker, m.WhCode FROM Gy_InoutSub s "
        "JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1212' ORDER BY m.WhCode, s.MNumber, "
        "s.FactReceiptQuan"));
    for (int i = 0; i < costed.recordCount(); ++i)
        for (int c = 0; c < costed.fieldCount(); ++c)
            out += costed.text(i, c) + (c + 1 == costed.fieldCount() ? u'\n' : u' ');
    return out;
}
