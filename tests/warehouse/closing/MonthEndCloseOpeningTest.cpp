#include "warehouse/closing/OpeningFixture.h"

#include "db/Connection.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/closing/StockInitialisation.h"

using ly::RecordSet;

class DbMonthEndCloseOpening : public OpeningDbTest {};

// The initialisation's completion starts both ledgers in the account set's
// first stock period from the opening lines, summed by key (two lines of one
// batch are one row; the material ledger keeps no batches); the first
// month-end close then carries them on.
TEST_F(DbMonthEndCloseOpening, InitialisationStartsTheLedgersFromTheOpeningStock)
{
    openingBill(1, "01", {{"M1", "10", "A1"}, {"M2", "5", "A1", "B1"}, {"M2", "2", "A1", "b1"}, {"M2", "3", "A2", "B2"}});
    openingBill(2, "02", {{"M3", "7.5"}});
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    ASSERT_EQ(ly::StockInitialisation(conn()).complete().message, QStringLiteral("初始化完成设置成功!"));

    auto rows = [&](const char *table, const char *batch) {
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT WhCode, KjYear, Period, MNumber, MArea, %1, StartQuan, ReceiptQuan + IssueQuan "
                           "FROM %2 ORDER BY WhCode, MNumber, MArea")
                .arg(QLatin1String(batch), QLatin1String(table)));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("%1 %2.%3 %4 %5 %6 %7 %8")
                       .arg(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4),
                            rs.text(r, 5).toUpper(), rs.dec(r, 6).toString(), rs.dec(r, 7).toString());
        return out.join(u'|').toStdString();
    };
    EXPECT_EQ(rows("KF_Ledger", "BatchNum"),
              "01 2024.1 M1 A1  10 0|01 2024.1 M2 A1 B1 7 0|01 2024.1 M2 A2 B2 3 0|02 2024.1 M3   7.5 0");
    EXPECT_EQ(rows("KF_MateLedger", "''"), "01 2024.1 M1 A1  10 0|01 2024.1 M2 A1  7 0|01 2024.1 M2 A2  3 0|02 2024.1 M3   7.5 0");
}
