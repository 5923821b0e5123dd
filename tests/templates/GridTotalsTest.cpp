#include "templates/GridTotals.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using namespace ly;

// The one step the document grid's totals strip and a grid-edit window's
// totals row keep their totals by: after each change of the grid and the
// row passed, the totals shown are those of the rows counted afresh. A
// total beyond what a decimal holds is shown as none (never a wrong one, and
// no exception out of the cell's leave) and comes back once the figures fit.
TEST(KeptGridTotals, TheTotalsShownAreTheRowsCountedAfreshAfterEveryChange)
{
    Grid g;
    g.setCols(3);
    g.setFixedCols(1);
    g.setRows(4);
    g.setFixedRows(1);
    for (int r = 1; r < 4; ++r) {
        g.setTextMatrix(r, 1, QString::number(r));
        g.setTextMatrix(r, 2, QStringLiteral("0.%1").arg(r));
    }
    std::map<int, std::optional<Decimal>> shown;
    const auto shape = [&] {
        GridTotalsShape s;
        s.cols = {1, 2};
        s.firstRow = g.FixedRows();
        s.endRow = g.Rows();
        s.figure = [&](int row, int col) { return leadingDecimal(g.TextMatrix(row, col)); };
        s.show = [&](int col, const std::optional<Decimal> &sum) { shown[col] = sum; };
        return s;
    };
    // What the totals should show: each column's figures summed, none when
    // beyond a decimal.
    const auto counted = [&] {
        std::map<int, std::optional<Decimal>> sums;
        for (const int col : {1, 2}) {
            Decimal sum;
            try {
                for (int r = g.FixedRows(); r < g.Rows(); ++r)
                    sum += leadingDecimal(g.TextMatrix(r, col));
                sums[col] = sum;
            } catch (const std::overflow_error &) {
                sums[col] = std::nullopt;
            }
        }
        return sums;
    };
    // 6e35 beside whole figures: one stays within a decimal's 36 digits,
    // two pass them.
    const QString big = QStringLiteral("6") + QString(35, u'0');
    KeptGridTotals totals;
    totals.countAll(g, shape());
    EXPECT_EQ(shown, counted());

    struct Step {
        const char *what;
        std::function<void()> change;
        int row;             // the row whose cell was passed
        bool beyond = false; // column 1 then shows no total
    };
    const Step steps[] = {
        {"a cell of the row passed", [&] { g.setTextMatrix(2, 1, QStringLiteral("1.25")); }, 2},
        {"the same row again", [&] { g.setTextMatrix(2, 2, QStringLiteral("-0.05")); }, 2},
        {"another row written before the one passed",
         [&] {
             g.setTextMatrix(1, 2, QStringLiteral("3"));
             g.setTextMatrix(3, 1, QStringLiteral("0.5"));
         },
         3},
        {"a row added", [&] { g.AddItem(QStringLiteral("\t4\t0.4")); }, 1},
        {"the row added passed", [&] { g.setTextMatrix(4, 1, QStringLiteral("7")); }, 4},
        {"the rows sorted", [&] { g.SortByColumn(1, SortNumericDescending); }, 1},
        {"a row removed", [&] { g.RemoveItem(2); }, 1},
        {"every row written",
         [&] {
             for (int r = g.FixedRows(); r < g.Rows(); ++r)
                 g.setTextMatrix(r, 1, QString::number(r));
         },
         1},
        {"one figure near the limit", [&] { g.setTextMatrix(1, 1, big); }, 1},
        {"a second one takes the total beyond", [&] { g.setTextMatrix(2, 1, big); }, 2, true},
        {"a row passed while beyond", [&] { g.setTextMatrix(3, 2, QStringLiteral("1")); }, 3, true},
        {"the figure back within", [&] { g.setTextMatrix(2, 1, QStringLiteral("2")); }, 2},
        {"a cell passed after", [&] { g.setTextMatrix(3, 1, QStringLiteral("-1")); }, 3},
    };
    for (const Step &s : steps) {
        s.change();
        totals.rowChanged(g, s.row, shape());
        EXPECT_EQ(shown, counted()) << "after " << s.what;
        EXPECT_EQ(!shown[1], s.beyond) << "after " << s.what;
    }
}
