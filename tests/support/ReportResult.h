#pragma once
// The checks every report window's run passes, whatever its template:
//   - its totals row is the sum of the cells shown above it, column by
//     column (a blank cell counts nothing);
//   - a document that another workstation saves after the run's first
//     slice changes nothing the run shows, and the next query shows it.
// A report is driven through a ReportDrive: how to run it with its present
// conditions (only the first slice read), how to read the rest of the run,
// and the grid it shows.
#include "db/Decimal.h"
#include "templates/LedgerWindow.h"
#include "templates/ReportWindow.h"
#include "templates/SummaryReportWindow.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace ly::test {

// The grid as it shows: one text per row, the cells of the visible columns
// from `firstCol` on joined by '|'.
inline QStringList shownRows(const Grid &g, int firstCol = 1)
{
    QStringList out;
    for (int r = 0; r < g.Rows(); ++r) {
        QStringList cells;
        for (int c = firstCol; c < g.Cols(); ++c)
            if (!g.ColHidden(c))
                cells << g.TextMatrix(r, c).trimmed();
        out << cells.join(u'|');
    }
    return out;
}

// A cell's number as the operator reads it: thousands separators left out,
// a blank cell nothing.
inline Decimal cellNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    return t.isEmpty() ? Decimal() : Decimal::fromString(t);
}

// Expects the cells of `totalRow` in `cols` to be the sums of the same
// columns over `dataRows` (a blank total reads as 0).
inline void expectColumnSums(const Grid &g, const QVector<int> &dataRows, int totalRow, const QVector<int> &cols,
                             const char *what)
{
    for (const int c : cols) {
        Decimal sum;
        for (const int r : dataRows)
            sum += cellNumber(g.TextMatrix(r, c));
        EXPECT_EQ(cellNumber(g.TextMatrix(totalRow, c)).toString(), sum.toString())
            << what << ": column " << c << " (" << g.TextMatrix(0, c).toStdString() << ")";
    }
}

struct ReportDrive {
    std::function<void()> run;          // a query with the present conditions: its first slice
    std::function<void()> drain;        // the rest of the run
    std::function<QStringList()> shown; // every row the run shows (every page of a paged one)
};

// Runs the report, lets `save` write a document on another connection after
// the first slice, and expects the run to end as a run without it does; the
// next query then shows something else. Returns the rows of the whole run.
inline QStringList expectOneResult(const ReportDrive &report, const std::function<void()> &save, const char *what)
{
    report.run();
    report.drain();
    const QStringList before = report.shown();
    report.run();
    save();
    report.drain();
    EXPECT_EQ(report.shown(), before) << what << ": the run changed with a document saved meanwhile";
    report.run();
    report.drain();
    EXPECT_NE(report.shown(), before) << what << ": the next query does not show the document";
    return before;
}

// A report window driven by its query dialog's present conditions.
inline ReportDrive driveOf(ReportWindow &w)
{
    return {[&w] { w.runQuery(0); }, [&w] { w.waitForResult(); }, [&w] { return shownRows(*w.CxbbGrid); }};
}

// The totals row of a report window (when it has one): every column its
// layout sums, from BeginCol on, is the sum of the data rows' cells, or
// blank where those are amounts of several currencies.
inline void expectTotalsAddUp(const ReportWindow &w, const char *what)
{
    if (!w.reportDesign().totalsRow)
        return;
    const Grid &g = *w.CxbbGrid;
    const int total = w.totalsRow();
    ASSERT_GE(total, 0) << what;
    QVector<int> data, cols;
    for (int r = g.FixedRows(); r < total; ++r)
        data << r;
    for (int c = std::max(w.gridLayout().Settings.BeginCol, 0); c < g.Cols(); ++c) {
        if (!w.gridLayout().col(c).Flags.ColSum_Flag || g.TextMatrix(total, c) == u"合计")
            continue;
        if (w.totalOfOneCurrency(c))
            cols << c;
        else
            EXPECT_EQ(g.TextMatrix(total, c), QString()) << what << ": column " << c << " adds several currencies";
    }
    EXPECT_FALSE(cols.isEmpty()) << what << ": no summed column";
    expectColumnSums(g, data, total, cols, what);
}

// A summary window run with `conditions`; it shows every section of the run.
inline ReportDrive driveOf(SummaryReportWindow &w, const SummaryConditions &conditions)
{
    return {[&w, conditions] { w.runReport(conditions); }, [&w] { w.waitForResult(); },
            [&w] {
                QStringList out;
                for (int i = 0; i < w.pager().size(); ++i) {
                    w.runAction(i == 0 ? QStringLiteral("first") : QStringLiteral("next"));
                    out << w.pager().current().value_or(SummaryKey{}).code << shownRows(*w.CxbbGrid);
                }
                return out;
            }};
}

// The closing rows of the section on screen: each total the sum of the data
// rows' cells, each subtotal that of the data rows since the last one.
inline void expectSectionTotalsAddUp(const SummaryReportWindow &w, const char *what)
{
    const SummaryTable &t = w.table();
    const Grid &g = *w.CxbbGrid;
    QVector<int> cols;
    for (const SummaryColumn &c : t.columns().columns())
        if (c.quantity) {
            const int layout = c.layoutKey.isEmpty() ? -1 : w.gridLayout().ColOf(c.layoutKey);
            cols << (layout >= 0 ? layout : g.ColIndex(c.key));
        }
    QVector<int> all, group;
    bool closing = false;
    for (int i = 0; i < t.rowCount(); ++i) {
        const int r = g.FixedRows() + i;
        switch (t.rows().at(i).kind) {
        case SummaryRowKind::Data:
            all << r;
            group << r;
            break;
        case SummaryRowKind::Subtotal:
            expectColumnSums(g, group, r, cols, what);
            group.clear();
            break;
        case SummaryRowKind::Total:
            expectColumnSums(g, all, r, cols, what);
            closing = true;
            break;
        }
    }
    EXPECT_TRUE(closing || t.rowCount() == 0) << what << ": no totals row";
}

// A ledger window run with `conditions`; it shows every page of the run.
inline ReportDrive driveOf(LedgerWindow &w, const LedgerConditions &conditions)
{
    return {[&w, conditions] { w.runQuery(conditions); }, [&w] { w.waitForResult(); },
            [&w] {
                QStringList out;
                for (int i = 0; i < w.pager().size(); ++i) {
                    w.runAction(i == 0 ? QStringLiteral("first") : QStringLiteral("next"));
                    out << shownRows(*w.CxbbGrid, 0);
                }
                return out;
            }};
}

// Each month row of the page on screen adds the receipts and issues of the
// month's lines above it.
inline void expectMonthTotalsAddUp(const LedgerWindow &w, const char *what)
{
    Decimal in, out;
    bool any = false;
    for (int i = 0; i < w.page().rows.size(); ++i) {
        const int r = w.gridRowOf(i);
        const LedgerRowKind kind = w.page().rows.at(i).kind;
        if (kind == LedgerRowKind::Move) {
            in += cellNumber(w.cell(r, QStringLiteral("005")));
            out += cellNumber(w.cell(r, QStringLiteral("006")));
        } else if (kind == LedgerRowKind::MonthTotal) {
            EXPECT_EQ(cellNumber(w.cell(r, QStringLiteral("005"))).toString(), in.toString()) << what;
            EXPECT_EQ(cellNumber(w.cell(r, QStringLiteral("006"))).toString(), out.toString()) << what;
            in = out = Decimal();
            any = true;
        }
    }
    EXPECT_TRUE(any || w.page().rows.size() <= 1) << what << ": no month row";
}

} // namespace ly::test

