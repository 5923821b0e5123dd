/*
 * Checks the comparison of the costing quantities in Chhs_Mate with the ledger quantities in
 * KF_MateLedger, first through StockReconciliation itself and then through its window and dialog.
 * The report works in two steps: keys() gives the warehouses that become pages, and section()
 * gives the differing materials of one of them. The fixture seeds both tables so that agreement,
 * difference and one-sided rows all occur, and period() builds the conditions for a single month.
 * The window tests need a registry with its scope and the registration before they ask for an
 * instance, and they delete the windows they get.
 */
#include "warehouse/books/StockReconciliation.h"
#include "warehouse/books/StockReconciliationWindows.h"

#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "templates/CodeTableTestSupport.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Period 2024.03. Warehouse 01: material A differs (closing 12 against 13,
// the ledger's rows split over two areas), B agrees on its closing though
// its opening and receipts differ. Warehouse 02: C is held by the ledger
// alone. Warehouse 03 agrees; its difference in 2024.02 is another period.
class DbStockReconciliation : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, since conn() is used right after it.
        DbCodeTableTest::SetUp();
        Connection &c = conn();
        // The operator holds a right on every one: the report keeps to his.
        for (const auto &[code, name] : {std::pair{"01", "一号库"}, std::pair{"02", "二号库"}, std::pair{"03", "三号库"}}) {
            c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", code}, {"WhName", name}});
            c.insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", code}});
        }
        for (const char *m : {"A", "B", "C", "D"})
            c.insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", QStringLiteral("料") + m}});
        // The figures are opening, receipts and issues, and the closing follows from them. For A
        // the costing gives 10 + 5 - 3 = 12, while the ledger's two areas give 6 + 4 + 5 - 2 = 13.
        // For B both sides close at 5, as 5 + 0 - 0 and as 4 + 1 - 0.
        costing("01", 3, "A", 10, 5, 3);
        costing("01", 3, "B", 5, 0, 0);
        costing("03", 3, "D", 2, 0, 0);
        // In period 2 the costing closes D at 9 and the ledger at 2; in period 3 both close at 2.
        // A report that mixed up the periods would list warehouse 03 in March.
        costing("03", 2, "D", 9, 0, 0);
        ledger("01", 3, "A", "", 6, 5, 2);
        ledger("01", 3, "A", "X", 4, 0, 0);
        ledger("01", 3, "B", "", 4, 1, 0);
        ledger("02", 3, "C", "", 0, 6, 1);
        ledger("03", 3, "D", "", 2, 0, 0);
        ledger("03", 2, "D", "", 2, 0, 0);
    }
    void costing(const char *wh, int period, const char *m, int s, int i, int o)
    {
        conn().insertRow(QStringLiteral("Chhs_Mate"), {{"WhCode", wh}, {"KjYear", 2024}, {"Period", period},
                                                       {"MNumber", m}, {"StartQuan", s}, {"InQuan", i}, {"OutQuan", o}});
    }
    void ledger(const char *wh, int period, const char *m, const char *area, int s, int i, int o)
    {
        conn().insertRow(QStringLiteral("KF_MateLedger"),
                         {{"WhCode", wh}, {"KjYear", 2024}, {"Period", period}, {"MNumber", m}, {"MArea", area},
                          {"StartQuan", s}, {"ReceiptQuan", i}, {"IssueQuan", o}});
    }
    // Start and end are the same month, as texts too. Without a warehouse the conditions cover
    // every one that differs.
    static SummaryConditions period(int p, const QString &wh = {})
    {
        SummaryConditions c;
        c.from = c.to = {2024, p};
        c.fromText = c.toText = periodItem(2024, p);
        c.whCode = wh;
        return c;
    }
    // Each row: its cells "001" .. "010" but "006", quantities as decimals.
    static QVector<QStringList> rows(const SummaryTable &t)
    {
        // Quantities are taken as values and not as display text, so the expected cells read "10"
        // whatever decimals are set. The first four are the costing's opening, receipts, issues
        // and closing, the last four the ledger's.
        QVector<QStringList> out;
        for (int r = 0; r < t.rowCount(); ++r) {
            QStringList cells{t.text(r, u"001")};
            for (const char16_t *k : {u"002", u"003", u"004", u"005", u"007", u"008", u"009", u"010"})
                cells << t.value(r, k).toString();
            out << cells;
        }
        return out;
    }
};

// Works on the report without a window, so a failure here points to the queries and not to the
// paging or the grid.
TEST_F(DbStockReconciliation, ListsTheWarehousesAndMaterialsWhoseClosingsDiffer)
{
    const StockReconciliation report;
    const QVector<SummaryKey> keys = report.keys(conn(), period(3));
    EXPECT_EQ(keys, (QVector<SummaryKey>{{"01", "一号库"}, {"02", "二号库"}}));
    EXPECT_EQ(rows(report.section(conn(), period(3), keys.at(0))),
              (QVector<QStringList>{{"A-料A", "10", "5", "3", "12", "10", "5", "2", "13"}}));
    // C has no costing row, and its costing side must come out as zeros instead of dropping the
    // material: 0 against 0 + 6 - 1 = 5.
    EXPECT_EQ(rows(report.section(conn(), period(3), keys.at(1))),
              (QVector<QStringList>{{"C-料C", "0", "0", "0", "0", "0", "6", "1", "5"}}));
    // A chosen warehouse is its one page, with or without a difference.
    EXPECT_EQ(report.keys(conn(), period(3, "03")), (QVector<SummaryKey>{{"03", "三号库"}}));
    EXPECT_EQ(report.section(conn(), period(3, "03"), {"03", "三号库"}).rowCount(), 0);
    // Warehouses 01 and 02 have no rows in period 2, which leaves 03 with its 9 against 2.
    EXPECT_EQ(report.keys(conn(), period(2)), (QVector<SummaryKey>{{"03", "三号库"}}));
}

// The warehouses and every warehouse's differences come from one snapshot: a
// ledger row another workstation writes for 二号库 while 一号库's page
// shows stays out of the run, and the next run shows it.
TEST_F(DbStockReconciliation, ARunShowsOneResultOverAllItsWarehouses)
{
    WindowRegistry registry;
    WindowRegistryScope scope(registry);
    registerStockReconciliationWindows(registry);
    auto *w = registry.instance<KF_FrmCollate>(KF_FrmCollateKind.id());
    ASSERT_TRUE(w);
    int saved = 0;
    // Each call writes a new area, "1", then "2", so the rows stay apart from the seeded one with
    // its empty area. The first raises C's ledger closing from 5 to 7, a change the next run must
    // show. The temporary byte array lives until the call ends, so the pointer into it stays
    // valid.
    const auto save = [&] { ledger("02", 3, "C", QByteArray::number(++saved).constData(), 0, 2, 0); };
    test::expectOneResult(test::driveOf(*w, period(3)), save, "库存对帐");
    EXPECT_EQ(w->pager().size(), 2);
    // Deleted here, while the scope and the registry declared above it still exist.
    delete w;
}

// One window goes through a run with two pages, an empty run and a run for a chosen warehouse in
// turn, so each also shows that nothing of the run before it remains.
TEST_F(DbStockReconciliation, AnEmptyRunClearsThePageShowsItsHeadingsAndTurnsThePageKeysOff)
{
    WindowRegistry registry;
    WindowRegistryScope scope(registry);
    registerStockReconciliationWindows(registry);
    auto *w = registry.instance<KF_FrmCollate>(KF_FrmCollateKind.id());
    ASSERT_TRUE(w);
    w->show();
    const auto keysOn = [w] {
        QStringList on;
        for (const char *k : {"first", "prev", "next", "last"})
            if (w->action(QString::fromLatin1(k))->isEnabled())
                on << QString::fromLatin1(k);
        return on.size();
    };
    const auto label = [w](const char *name) { return w->label(QString::fromLatin1(name))->text(); };

    w->runReport(period(3));
    // One differing material makes one row; no total row is added.
    EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows() + 1);
    EXPECT_EQ(label("Label1"), "仓库:   01--一号库");
    EXPECT_EQ(label("Label2"), "会计期间:2024.03");
    // A new run starts with all four keys on, although its first page has nothing before it. They
    // go off when a step finds no further page.
    EXPECT_EQ(keysOn(), 4);
    // Past either end the page stays and the keys of that direction go off;
    // the other way then shows the neighbour of the page on screen.
    const auto on = [w] {
        QStringList keys;
        for (const char *k : {"first", "prev", "next", "last"})
            if (w->action(QString::fromLatin1(k))->isEnabled())
                keys << QString::fromLatin1(k);
        return keys;
    };
    w->action(QStringLiteral("prev"))->trigger();
    EXPECT_EQ(label("Label1"), "仓库:   01--一号库");
    EXPECT_EQ(on(), (QStringList{"next", "last"}));
    // Reaching the last page by a step leaves all keys on; it takes one more next, which finds
    // nothing, to turn next and last off.
    w->action(QStringLiteral("next"))->trigger();
    EXPECT_EQ(label("Label1"), "仓库:   02--二号库");
    EXPECT_EQ(on(), (QStringList{"first", "prev", "next", "last"}));
    w->action(QStringLiteral("next"))->trigger();
    EXPECT_EQ(label("Label1"), "仓库:   02--二号库");
    EXPECT_EQ(on(), (QStringList{"first", "prev"}));
    // Unlike a step, first turns its own direction off at once.
    w->action(QStringLiteral("first"))->trigger();
    EXPECT_EQ(label("Label1"), "仓库:   01--一号库");
    EXPECT_EQ(on(), (QStringList{"next", "last"}));

    // Nothing is seeded for period 4, so there is no page: the warehouse heading loses its value,
    // while the period heading still names the month asked for.
    w->runReport(period(4));
    EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows());
    EXPECT_EQ(label("Label1"), "仓库:");
    EXPECT_EQ(label("Label2"), "会计期间:2024.04");
    EXPECT_EQ(keysOn(), 0);

    // A chosen warehouse without differences gives a page with its heading but no rows, and the
    // keys stay off.
    w->runReport(period(3, "03"));
    EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows());
    EXPECT_EQ(label("Label1"), "仓库:   03--三号库");
    EXPECT_EQ(keysOn(), 0);
    delete w;
}

TEST_F(DbStockReconciliation, TheDialogGivesItsPeriodAndWarehouseAndItsCancelTurnsPagingOff)
{
    // Set before the dialog is made, because its period list and the chosen entry follow the
    // accounting period: twelve entries with 2024.12 selected.
    session_.ctx.Int_AccYear = 2024;
    session_.ctx.Int_AccPeriod = 12;
    WindowRegistry registry;
    WindowRegistryScope scope(registry);
    registerStockReconciliationWindows(registry);
    auto *w = registry.instance<KF_FrmCollate>(KF_FrmCollateKind.id());
    auto *d = registry.instance<KF_FrmCollateCxtj>(KF_FrmCollateCxtjKind.id());
    ASSERT_TRUE(w && d);
    w->show();
    d->fieldLayout();
    ASSERT_EQ(d->Combo_Kjqj1->count(), 12);
    EXPECT_EQ(d->Combo_Kjqj1->currentText(), "2024.12");
    SummaryConditions c = d->conditions();
    EXPECT_EQ((std::pair{c.to.year, c.to.period}), (std::pair{2024, 12}));
    EXPECT_EQ(c.whCode, "");
    // The field holds the name as its text and the code beside it; the conditions must carry the
    // code.
    d->field(0)->setValue(QStringLiteral("一号库"), QStringLiteral("01"));
    // Entries start at index 0 with period 1, so index 2 is period 3.
    d->Combo_Kjqj1->setCurrentIndex(2);
    c = d->conditions();
    EXPECT_EQ((std::pair{c.to.period, c.whCode}), (std::pair{3, QStringLiteral("01")}));

    // This run turns the page keys on, so that the cancel has something to turn off. The page
    // itself must stay on screen.
    w->runReport(period(3));
    d->QxCommand->click();
    for (const char *k : {"first", "prev", "next", "last"})
        EXPECT_FALSE(w->action(QString::fromLatin1(k))->isEnabled()) << k;
    EXPECT_EQ(w->label(QStringLiteral("Label1"))->text(), "仓库:   01--一号库");
    delete d;
    delete w;
}

} // namespace

// The whole run of March over the warehouses that differ, as it shows.
TEST_F(DbStockReconciliation, GoldenRows)
{
    WindowRegistry registry;
    WindowRegistryScope scope(registry);
    registerStockReconciliationWindows(registry);
    // Declared last, so the window is destroyed before the scope and the registry.
    std::unique_ptr<KF_FrmCollate> w(registry.instance<KF_FrmCollate>(KF_FrmCollateKind.id()));
    ASSERT_TRUE(w);
    test::expectGoldenRun(test::driveOf(*w, period(3)), QStringLiteral("warehouse/books/golden/KF_FrmCollate.txt"));
}
