#include "warehouse/books/BatchSummary.h"

#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/closing/MonthEndClose.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// A table as lines "kind|texts|opening/in/out/closing", zeros blank.
std::string rowsOf(const SummaryTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        const SummaryRowKind k = t.rows().at(r).kind;
        QStringList texts;
        for (const char *key : {"001", "002", "003", "004", "005", "006"})
            texts << t.text(r, QString::fromLatin1(key));
        QStringList values;
        for (const char *key : {"007", "008", "009", "010"}) {
            const Decimal v = t.value(r, QString::fromLatin1(key));
            values << (v.isZero() ? QString() : v.toString());
        }
        out << QStringLiteral("%1|%2|%3")
                   .arg(QString(k == SummaryRowKind::Data ? u'D' : k == SummaryRowKind::Subtotal ? u'S' : u'T'),
                        texts.join(u'|'), values.join(u'/'));
    }
    return s(out.join(u'\n'));
}

} // namespace

// Year 2025 begins in period 1 with opening batches; period 1 is closed for
// every warehouse (its movements and period 2's start rows are in the
// ledger), period 2 is open. Lines without a batch never show.
class DbBatchSummary : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        MonthEndCloseDb::SetUp();
        for (const auto &[code, name] : {std::pair{"01", "电阻"}, std::pair{"0101", "贴片电阻"}, std::pair{"02", "电容"}})
            conn().insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", code}, {"InvSortName", name}});
        for (const auto &[m, cls] : {std::pair{"M1", "0101"}, std::pair{"M2", "02"}})
            conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = ?, model = ?, PrimaryUnitName = ? "
                                          "WHERE MNumber = ?"),
                           {cls, QStringLiteral("型") + m, QStringLiteral("个"), m});
        opening(W1, M1, QStringLiteral("10"), {}, QStringLiteral("B1"));
        opening(W1, M1, QStringLiteral("5"), QStringLiteral("A1"), QStringLiteral("B2"));
        opening(W2, M1, QStringLiteral("3"), {}, QStringLiteral("B1"));
        opening(W1, M1, QStringLiteral("50")); // no batch
        writeOpeningLedger(conn(), {2025, 1});

        line(document(QStringLiteral("1201"), W1, 2025, 1), M1, QStringLiteral("8"), {}, QStringLiteral("B1"));
        line(document(QStringLiteral("1205"), W1, 2025, 1), M1, QStringLiteral("3"), QStringLiteral("A1"),
             QStringLiteral("B2"));
        line(document(QStringLiteral("1202"), W1, 2025, 1), M2, QStringLiteral("4"), {}, QStringLiteral("B1"));
        line(document(QStringLiteral("1203"), W1, 2025, 1), M1, QStringLiteral("100")); // no batch
        closeMonth({2025, 1}, warehouses);

        line(document(QStringLiteral("1204"), W1, 2025, 2), M1, QStringLiteral("2"), {}, QStringLiteral("B1"));
        line(document(QStringLiteral("1201"), W2, 2025, 2), M2, QStringLiteral("6"), {}, QStringLiteral("B9"));
        line(document(QStringLiteral("1212"), W2, 2025, 2), M2, QStringLiteral("70"), {}, QStringLiteral("B9"));
    }
    static SummaryConditions range(int from, int to)
    {
        SummaryConditions c;
        c.from = {2025, from};
        c.to = {2025, to};
        return c;
    }
    SummaryTable run(BatchSummary::Blocks blocks, const SummaryConditions &c)
    {
        return BatchSummary(blocks).section(conn(), c, {});
    }
    const QString W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2");
    const QString M1 = QStringLiteral("M1"), M2 = QStringLiteral("M2");
};

// By material: one row per warehouse and batch in code order, a subtotal
// after each material, the total; the opening of a range from the closed
// period comes from the begin period's start rows, the opening of the open
// period from the close's start rows, and both ranges end at the same
// closing. A costed material receipt moves no stock.
TEST_F(DbBatchSummary, MaterialByBatch)
{
    const std::string closing = "D|M1|M1|型M1|个|B1|仓库W1|10/8/2/16\n"
                                "D|M1|M1|型M1|个|B2|仓库W1|5//3/2\n"
                                "D|M1|M1|型M1|个|B1|仓库W2|3///3\n"
                                "S|小计||||||18/8/5/21\n"
                                "D|M2|M2|型M2|个|B1|仓库W1|/4//4\n"
                                "D|M2|M2|型M2|个|B9|仓库W2|/6//6\n"
                                "S|小计||||||/10//10\n"
                                "T|合计||||||18/18/5/31";
    EXPECT_EQ(rowsOf(run(BatchSummary::Blocks::ByMaterial, range(1, 2))), closing);
    EXPECT_EQ(rowsOf(run(BatchSummary::Blocks::ByMaterial, range(2, 2))),
              "D|M1|M1|型M1|个|B1|仓库W1|18//2/16\n"
              "D|M1|M1|型M1|个|B2|仓库W1|2///2\n"
              "D|M1|M1|型M1|个|B1|仓库W2|3///3\n"
              "S|小计||||||23//2/21\n"
              "D|M2|M2|型M2|个|B1|仓库W1|4///4\n"
              "D|M2|M2|型M2|个|B9|仓库W2|/6//6\n"
              "S|小计||||||4/6//10\n"
              "T|合计||||||27/6/2/31");
    // Only the closed period: nothing of period 2.
    EXPECT_EQ(rowsOf(run(BatchSummary::Blocks::ByMaterial, range(1, 1))),
              "D|M1|M1|型M1|个|B1|仓库W1|10/8//18\n"
              "D|M1|M1|型M1|个|B2|仓库W1|5//3/2\n"
              "D|M1|M1|型M1|个|B1|仓库W2|3///3\n"
              "S|小计||||||18/8/3/23\n"
              "D|M2|M2|型M2|个|B1|仓库W1|/4//4\n"
              "S|小计||||||/4//4\n"
              "T|合计||||||18/12/3/27");
}

// By batch: the same keys, blocks of one batch number in batch order, the
// batch shown in "001" and the material beside it.
TEST_F(DbBatchSummary, BatchByMaterial)
{
    EXPECT_EQ(rowsOf(run(BatchSummary::Blocks::ByBatch, range(2, 2))),
              "D|B1|M1|M1|型M1|个|仓库W1|18//2/16\n"
              "D|B1|M1|M1|型M1|个|仓库W2|3///3\n"
              "D|B1|M2|M2|型M2|个|仓库W1|4///4\n"
              "S|小计||||||25//2/23\n"
              "D|B2|M1|M1|型M1|个|仓库W1|2///2\n"
              "S|小计||||||2///2\n"
              "D|B9|M2|M2|型M2|个|仓库W2|/6//6\n"
              "S|小计||||||/6//6\n"
              "T|合计||||||27/6/2/31");
}

// The conditions narrow both the ledger and the lines alike.
TEST_F(DbBatchSummary, ConditionsNarrowEveryKey)
{
    struct Case {
        const char *what;
        std::function<void(SummaryConditions &)> set;
        const char *rows;
    };
    const std::vector<Case> cases{
        {"warehouse", [](SummaryConditions &c) { c.whCode = QStringLiteral("W2"); },
         "D|M1|M1|型M1|个|B1|仓库W2|3///3\nS|小计||||||3///3\n"
         "D|M2|M2|型M2|个|B9|仓库W2|/6//6\nS|小计||||||/6//6\nT|合计||||||3/6//9"},
        {"class and its sub-classes", [](SummaryConditions &c) { c.invSortCode = QStringLiteral("01"); },
         "D|M1|M1|型M1|个|B1|仓库W1|10/8/2/16\nD|M1|M1|型M1|个|B2|仓库W1|5//3/2\n"
         "D|M1|M1|型M1|个|B1|仓库W2|3///3\nS|小计||||||18/8/5/21\nT|合计||||||18/8/5/21"},
        {"material", [](SummaryConditions &c) { c.mnumber = QStringLiteral("M2"); },
         "D|M2|M2|型M2|个|B1|仓库W1|/4//4\nD|M2|M2|型M2|个|B9|仓库W2|/6//6\nS|小计||||||/10//10\n"
         "T|合计||||||/10//10"},
        {"batch", [](SummaryConditions &c) { c.own.insert(kBatchConditionName, QStringLiteral("B2")); },
         "D|M1|M1|型M1|个|B2|仓库W1|5//3/2\nS|小计||||||5//3/2\nT|合计||||||5//3/2"},
        {"nothing found", [](SummaryConditions &c) { c.own.insert(kBatchConditionName, QStringLiteral("X")); },
         "T|合计||||||///"},
    };
    for (const Case &c : cases) {
        SummaryConditions cond = range(1, 2);
        c.set(cond);
        EXPECT_EQ(rowsOf(run(BatchSummary::Blocks::ByMaterial, cond)), c.rows) << c.what;
    }
}

// Whatever the number of keys, a run sends the same few statements.
TEST_F(DbBatchSummary, OneGroupedStatementWhateverTheKeys)
{
    const auto statements = [&] {
        const unsigned long long before = conn().statementCount();
        run(BatchSummary::Blocks::ByMaterial, range(1, 2));
        return conn().statementCount() - before;
    };
    const unsigned long long few = statements();
    for (int i = 0; i < 30; ++i)
        line(document(QStringLiteral("1201"), QStringLiteral("W3"), 2025, 2), M1, QStringLiteral("1"), {},
             QStringLiteral("K%1").arg(i));
    EXPECT_EQ(run(BatchSummary::Blocks::ByMaterial, range(1, 2)).rowCount(), 8 + 30);
    EXPECT_EQ(statements(), few);
    EXPECT_LE(few, 2u);
}
