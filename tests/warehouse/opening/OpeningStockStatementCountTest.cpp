// An opening bill's save, re-save and delete send about as many statements
// for 300 lines as for 10: the rows go in multi-row writes and the checks
// read every line in one statement.
#include "warehouse/opening/OpeningStockFixture.h"

#include "db/Connection.h"

#include <functional>

using namespace ly;

// Measures each action as the difference of the connection's statement counter, so the fixture's
// own inserts do not count.
class DbOpeningStockStatementCount : public OpeningStockDbTest {
protected:
    void SetUp() override
    {
        OpeningStockDbTest::SetUp();
        Transaction t(conn());
        // Odd numbers are batch-managed and even ones plain, so a bill mixes both kinds of line.
        for (int i = 1; i <= 300; ++i)
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code(i)},
                                                             {QStringLiteral("MName"), code(i)},
                                                             {QStringLiteral("ispcgl"), i % 2}});
        t.commit();
    }
    // Pads to four digits: 7 becomes P0007.
    static QString code(int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); }
    // Each line names a different material, so a lookup per material would show in the count.
    // Batches go on odd lines only, matching the materials' flags: B1, B3 and so on.
    static OpeningStockDraft document(int lines)
    {
        OpeningStockDraft d = bill();
        for (int i = 1; i <= lines; ++i) {
            OpeningStockLine l = line("M1", "3", "A1", i % 2 ? "B" : "");
            l.material = code(i);
            if (i % 2)
                l.batch += QString::number(i);
            d.lines.append(l);
        }
        return d;
    }
    // The action must succeed, since a refused one could stop early and give a misleadingly low
    // count.
    unsigned long long counted(const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        EXPECT_TRUE(o) << o.message.toStdString();
        return conn().statementCount() - before;
    }
};

TEST_F(DbOpeningStockStatementCount, TheStatementsDoNotGrowWithTheLines)
{
    constexpr unsigned long long kSlack = 4; // the chunks of the multi-row inserts
    unsigned long long save[2], resave[2], remove[2];
    for (int k = 0; k < 2; ++k) {
        OpeningStockDraft d = document(k == 0 ? 10 : 300);
        save[k] = counted([&] { return store().save(d); });
        // Loading happens outside the counted call, so only the re-save itself is measured.
        OpeningStockDraft again = *store().load(d.id);
        resave[k] = counted([&] { return store().save(again); });
        remove[k] = counted([&] { return store().remove(d.id); });
    }
    // One extra statement per line would add 290 here, far beyond the slack of 4.
    EXPECT_LE(save[1], save[0] + kSlack) << save[0] << " / " << save[1];
    EXPECT_LE(resave[1], resave[0] + kSlack) << resave[0] << " / " << resave[1];
    // No slack for the delete, which writes no rows: its count must be the same for both sizes.
    EXPECT_EQ(remove[1], remove[0]);
}
