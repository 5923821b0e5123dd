/*
 * Checks the balance of invoiced but not yet settled goods per supplier and material, against a
 * database seeded with four invoices. The fixture writes the invoices, the query's rows are
 * flattened into strings, and the test compares whole lists, so an extra or missing row fails as
 * well as a wrong figure. The same balance is asked for before any month is closed, after two
 * closings and after one is undone, since stored snapshots may speed up the opening but must not
 * change it.
 */
#include "purchasing/InTransitBalance.h"
#include "core/MonthCloseRules.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <tuple>

using ly::Decimal;
using ly::InTransitBalanceRow;
using ly::InTransitConditions;

namespace {

// Suppliers S1 and S2, materials M1 and M2, the purchase calendar of 2024,
// and these invoices (standard-currency money with tax):
//   1  S1 M1  10 at 100, period 1, audited, settled in period 3
//   2  S1 M1   5 at  50, period 2, audited, settled in period 2 with
//              wastage 1 (reasonable), 2 of unreasonable money, charges 3
//   3  S2 M2   7 at  70, period 3, audited; a settlement period but no
//              settlement names it
//   4  S1 M1  99 at 990, period 3, not audited
class DbGoodsInTransitBalance : public DbTest {
protected:
    // The base set-up comes first because every insert below goes through conn().
    void SetUp() override
    {
        DbTest::SetUp();
        // Each period ends one day before the next month begins: period 2 runs from 2024-02-01 to
        // 2024-02-29.
        for (int p = 1; p <= 12; ++p)
            conn().execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq) VALUES (2024, ?, ?, ?)"),
                           {p, QDate(2024, p, 1), QDate(2024, p, 1).addMonths(1).addDays(-1)});
        for (const auto &[code, name] : {std::pair{"S1", "华强"}, std::pair{"S2", "赛格"}})
            conn().execute(QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) VALUES (?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name)});
        for (const auto &[code, name, model] : {std::tuple{"M1", "LM358", "SOP8"}, std::tuple{"M2", "NE555", "DIP8"}})
            conn().execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname) "
                                          "VALUES (?, ?, ?, '只')"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(model)});
        // One settlement header serves all invoices linked to it; invoice() refers to it by the id
        // 1.
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
        invoice(1, QStringLiteral("S1"), 1, QStringLiteral("李四"), 3, true);
        line(1, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("100"));
        invoice(2, QStringLiteral("S1"), 2, QStringLiteral("李四"), 2, true);
        line(2, QStringLiteral("M1"), QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("3"),
             QStringLiteral("1"), QStringLiteral("2"));
        // Settled period 3 but no relation: the goods must stay in transit, which shows that the
        // period alone does not settle an invoice.
        invoice(3, QStringLiteral("S2"), 3, QStringLiteral("李四"), 3, false);
        line(3, QStringLiteral("M2"), QStringLiteral("7"), QStringLiteral("70"));
        // An empty checker leaves the invoice unaudited. Its 99 at 990 must appear in no row; the
        // figures are large enough to stand out if they did.
        invoice(4, QStringLiteral("S1"), 3, QString(), 0, false);
        line(4, QStringLiteral("M1"), QStringLiteral("99"), QStringLiteral("990"));
    }

    // A settledIn of 0 stores NULL for both the settlement year and period. The relation row is a
    // separate switch, so an invoice can have a settlement period without a settlement.
    void invoice(long long id, const QString &supplier, int period, const QString &checker, int settledIn,
                 bool related)
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                                      "KjYear, Period, Checker, BanlanKjYear, BanlanPeriod) "
                                      "VALUES (?, ?, ?, ?, 2024, ?, ?, ?, ?)"),
                       {id, QString::number(id), QDate(2024, period, 5), supplier, period, checker,
                        settledIn ? QVariant(2024) : QVariant(), settledIn ? QVariant(settledIn) : QVariant()});
        if (related)
            conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                          "InOutSubId) VALUES (1, ?, 0, 0)"),
                           {id});
    }
    // The line number is fixed at 1, so an invoice can take one line only. Amounts travel as text,
    // which keeps them clear of binary rounding.
    void line(long long id, const QString &material, const QString &quantity, const QString &money,
              const QString &charge = QStringLiteral("0"), const QString &wastage = QStringLiteral("0"),
              const QString &wastageMoney = QStringLiteral("0"))
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, "
                                      "TotalMoneyBb, DistributeCharge, InreasonWasteQuan, NotinreasonWasteMoney) "
                                      "VALUES (?, 1, ?, ?, ?, ?, ?, ?)"),
                       {id, material, quantity, money, charge, wastage, wastageMoney});
    }
    // The commit is reached only if the procedure returns without throwing.
    void call(const QString &proc, const QVariantList &args)
    {
        ly::Transaction tx(conn());
        conn().callProc(proc, args);
        tx.commit();
    }

    // Each row as "supplier/material name: opening | invoiced | settled
    // (charge, wastage, wastage money) | closing", blanks where a set has no row.
    QStringList rows(const InTransitConditions &c)
    {
        QStringList out;
        // The flag separates a set without a row, shown blank, from one whose sums happen to be
        // zero.
        const auto pair = [](bool has, const Decimal &q, const Decimal &m) {
            return has ? q.toString() + u'/' + m.toString() : QString();
        };
        for (const InTransitBalanceRow &r : ly::queryInTransitBalance(conn(), c))
            out << QStringLiteral("%1 %2/%3 %4: %5 | %6 | %7 (%8, %9, %10) | %11/%12")
                       .arg(r.supplierCode, r.supplierName, r.materialCode, r.materialName,
                            pair(r.hasOpening, r.openingQuantity, r.openingMoney),
                            pair(r.hasInvoiced, r.invoicedQuantity, r.invoicedMoney),
                            pair(r.hasSettled, r.settledQuantity, r.settledMoney), r.settledCharge.toString(),
                            r.settledWastageQuantity.toString(), r.settledWastageMoney.toString(),
                            r.closingQuantity().toString(), r.closingMoney().toString());
        return out;
    }
    // Both ends lie in 2024. Without a supplier the condition stays empty, and the rows of both
    // suppliers come back.
    static InTransitConditions range(int from, int to, const QString &supplier = {})
    {
        return {2024, from, 2024, to, supplier, {}};
    }
};

} // namespace

// The list for March is expected three times: worked out from the invoices, read with snapshots in
// place, and again after the undo. Any difference between the ways of finding the opening shows up
// as a changed row.
TEST_F(DbGoodsInTransitBalance, TheOpeningIsTheLatestSnapshotPlusWhatMovedSince)
{
    // No snapshot yet: the opening of period 3 is everything before it.
    const QStringList march{
        QStringLiteral("S1 华强/M1 LM358: 9/95 |  | 10/100 (0, 0, 0) | -1/-5"),
        QStringLiteral("S2 赛格/M2 NE555:  | 7/70 |  (0, 0, 0) | 7/70"),
    };
    // Before March, S1 has 10 + 5 invoiced. Invoice 2 takes away 5 plus wastage 1, leaving 9; in
    // money, 150 - (50 + charges 3 + wastage money 2) = 95. Settling invoice 1 in March takes 10
    // and 100, hence -1/-5.
    EXPECT_EQ(rows(range(3, 3)), march);

    // Closing periods 1 and 2 writes the snapshots of periods 2 and 3.
    call(QStringLiteral("CG_SP_Account"), {2024, 1, QStringLiteral("x")});
    // The closings run in order, since the snapshot of period 3 builds on the balance at the end
    // of period 2.
    call(QStringLiteral("CG_SP_Account"), {2024, 2, QStringLiteral("x")});
    // Looks at the stored figure itself, because the query would give 9 even if it ignored the
    // snapshot. Comparing as a double disregards trailing zeros in the column's decimals.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT StartWayQuan FROM Cg_Account WHERE Kjyear = 2024 AND Period = 3 "
                                           "AND SupplierCode = 'S1' AND MNumber = 'M1'"))
                  .toString()
                  .toDouble(),
              9.0);
    EXPECT_EQ(rows(range(3, 3)), march);
    // Starting at period 2 the opening is 10/100, and both settlements fall inside the range: 10 +
    // 5 = 15 and 100 + 50 = 150. The closing is 10 + 5 - 15 - 1 = -1 and 100 + 50 - 150 - 3 - 2 =
    // -5, the same as for March alone.
    EXPECT_EQ(rows(range(2, 3)), (QStringList{
                                     QStringLiteral("S1 华强/M1 LM358: 10/100 | 5/50 | 15/150 (3, 1, 2) | -1/-5"),
                                     QStringLiteral("S2 赛格/M2 NE555:  | 7/70 |  (0, 0, 0) | 7/70"),
                                 }));
    // After the last snapshot the opening carries the moves of period 3:
    // each key's closing of March is its opening of April.
    EXPECT_EQ(rows(range(4, 12)), (QStringList{
                                      QStringLiteral("S1 华强/M1 LM358: -1/-5 |  |  (0, 0, 0) | -1/-5"),
                                      QStringLiteral("S2 赛格/M2 NE555: 7/70 |  |  (0, 0, 0) | 7/70"),
                                  }));
    // The lower-case code finds S2, so the supplier condition ignores case.
    EXPECT_EQ(rows(range(3, 3, QStringLiteral("s2"))), QStringList{march[1]});

    // The undo takes its snapshot back; the balance stays what it was.
    call(QStringLiteral("CG_SP_CancelAccount"), {2024, 2});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_Account WHERE Period = 3")).toInt(), 0);
    // With the snapshot of period 3 gone, the opening has to include the moves of period 2 again:
    // 10 + 5 - 6 = 9 and 100 + 50 - 55 = 95.
    EXPECT_EQ(rows(range(3, 3)), march);
}
