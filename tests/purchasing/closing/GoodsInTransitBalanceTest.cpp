#include "purchasing/closing/InTransitBalance.h"
#include "core/MonthCloseRules.h"
#include "db/Connection.h"
#include "purchasing/closing/GoodsInTransitFixture.h"

using ly::Decimal;
using ly::InTransitBalanceRow;
using ly::InTransitConditions;

namespace {

class DbGoodsInTransitBalance : public GoodsInTransitDbTest {
protected:
    // Each row as "supplier/material name: opening | invoiced | settled
    // (charge, wastage, wastage money) | closing", blanks where a set has no row.
    QStringList rows(const InTransitConditions &c)
    {
        QStringList out;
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
    static InTransitConditions range(int from, int to, const QString &supplier = {})
    {
        return {2024, from, 2024, to, supplier, {}};
    }
};

} // namespace

TEST_F(DbGoodsInTransitBalance, TheOpeningIsTheLatestSnapshotPlusWhatMovedSince)
{
    // No snapshot yet: the opening of period 3 is everything before it.
    const QStringList march{
        QStringLiteral("S1 华强/M1 LM358: 9/95 |  | 10/100 (0, 0, 0) | -1/-5"),
        QStringLiteral("S2 赛格/M2 NE555:  | 7/70 |  (0, 0, 0) | 7/70"),
    };
    EXPECT_EQ(rows(range(3, 3)), march);

    // Closing periods 1 and 2 writes the snapshots of periods 2 and 3.
    call(QStringLiteral("CG_SP_Account"), {2024, 1, QStringLiteral("x")});
    call(QStringLiteral("CG_SP_Account"), {2024, 2, QStringLiteral("x")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT StartWayQuan FROM Cg_Account WHERE Kjyear = 2024 AND Period = 3 "
                                           "AND SupplierCode = 'S1' AND MNumber = 'M1'"))
                  .toString()
                  .toDouble(),
              9.0);
    EXPECT_EQ(rows(range(3, 3)), march);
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
    EXPECT_EQ(rows(range(3, 3, QStringLiteral("s2"))), QStringList{march[1]});

    // The undo takes its snapshot back; the balance stays what it was.
    call(QStringLiteral("CG_SP_CancelAccount"), {2024, 2});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_Account WHERE Period = 3")).toInt(), 0);
    EXPECT_EQ(rows(range(3, 3)), march);
}
