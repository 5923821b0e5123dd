/*
 * Checks the order execution reports on two levels. The first tests run the summary and detail
 * statements directly and compare the rows as text. The others open the report windows through the
 * Dispatcher, fill in the condition dialogs and read the grid. For these the window kinds must be
 * registered and a dialog answer queued before a report opens, and the run must have ended before
 * the grid is read. Both levels work on the same few orders, so the figures of one can be checked
 * against the other.
 */
#include "purchasing/reports/PurchaseReportFixture.h"

#include "purchasing/reports/OrderExecWindows.h"
#include "app/Dispatcher.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

using namespace ly;

namespace {

// A record set as "a|b|c" lines, numbers in their shortest form.
QStringList lines(const RecordSet &rs)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList cells;
        // Empty fields keep their place between the bars: a group without name and code, with 2
        // ordered for 20, comes out as "||2|20|0|0|0|0".
        for (int c = 0; c < rs.fieldCount(); ++c)
            cells << rs.text(r, c).trimmed();
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

class DbOrderExecReports : public PurchaseReportDbTest {};

TEST_F(DbOrderExecReports, TheSummaryOfEachGroupingAgreesWithTheOrdersNoticesAndInvoices)
{
    // Ordered, arrived (a return lowers it, an unaudited notice adds
    // nothing) and invoiced (a red invoice lowers it); the unaudited O4
    // never counts; an order without department or buyer forms one group
    // with an empty name.
    const struct {
        OrderExecGrouping grouping;
        QStringList rows;
    } cases[] = {
        {OrderExecGrouping::Supplier,
         {"大联大|S2|5|70|5|70|5|81.9", "艾睿电子|S1|16|160|10|100|5|58.5"}},
        {OrderExecGrouping::Material,
         {"M1|LM358|SOP8|PCS|15|170|11|130|10|140.4", "M2|NE555|DIP8|PCS|6|60|4|40|0|0"}},
        {OrderExecGrouping::Person, {"||2|20|0|0|0|0", "李采购|B2|5|70|5|70|5|81.9", "王采购|B1|14|140|10|100|5|58.5"}},
        {OrderExecGrouping::Department,
         {"||2|20|0|0|0|0", "采购一部|D1|14|140|10|100|5|58.5", "采购二部|D2|5|70|5|70|5|81.9"}},
    };
    for (const auto &c : cases) {
        // The filter is empty, so only the grouping differs between the cases. The lists are
        // compared by position, which checks the order of the groups as well.
        const QueryCondition s = orderExecSummaryStatement(conn().dialect(), {}, c.grouping);
        EXPECT_EQ(lines(conn().query(s.sql, s.args)), c.rows) << orderExecGridCode(c.grouping).toStdString();
    }
}

TEST_F(DbOrderExecReports, TheDetailListsAuditedLinesUnderEachCondition)
{
    // Reduces each detail row to "order:material", in the order the statement returns them, enough
    // to tell which lines a condition lets through.
    const auto orders = [this](const OrderExecFilter &f) {
        const QueryCondition s = orderExecDetailStatement(conn().dialect(), f);
        RecordSet rs = conn().query(s.sql, s.args);
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"OrderFormNum") + u':' + rs.trimmed(u"MNumber");
        return out;
    };
    OrderExecFilter all;
    // O4 is missing because it is not audited. The cases below pick from these four lines.
    EXPECT_EQ(orders(all), (QStringList{"O1:M1", "O1:M2", "O2:M1", "O3:M2"}));
    // Starts from an empty filter and lets the caller set one condition, so each case tests that
    // condition alone.
    const auto with = [](auto set) {
        OrderExecFilter f;
        set(f);
        return f;
    };
    // The two date cases share out the four lines: up to 03-02 gives O1 and O2, from 03-03 on
    // gives O3. An order number has to match whole, so "O" finds nothing. In a class the
    // underscore counts as a plain character; taken as a wildcard, "0_" would match "01" and bring
    // back the M1 lines.
    const struct {
        const char *what;
        OrderExecFilter filter;
        QStringList rows;
    } cases[] = {
        {"to-date only", with([](auto &f) { f.dateTo = QDate(2024, 3, 2); }), {"O1:M1", "O1:M2", "O2:M1"}},
        {"from-date only", with([](auto &f) { f.dateFrom = QDate(2024, 3, 3); }), {"O3:M2"}},
        {"supplier", with([](auto &f) { f.supplier = "S1"; }), {"O1:M1", "O1:M2", "O3:M2"}},
        {"order number, exact", with([](auto &f) { f.orderNumber = "O2"; }), {"O2:M1"}},
        {"part of an order number", with([](auto &f) { f.orderNumber = "O"; }), {}},
        {"class and its subclasses", with([](auto &f) { f.purSort = "01"; }), {"O1:M1", "O2:M1"}},
        {"a wildcard typed in a class", with([](auto &f) { f.purSort = "0_"; }), {}},
        {"material", with([](auto &f) { f.material = "M2"; }), {"O1:M2", "O3:M2"}},
        {"currency", with([](auto &f) { f.currency = "USD"; }), {"O2:M1"}},
        {"buyer", with([](auto &f) { f.person = "B1"; }), {"O1:M1", "O1:M2"}},
        {"order type", with([](auto &f) { f.orderType = "02"; }), {"O2:M1"}},
        {"the unaudited order's own number", with([](auto &f) { f.orderNumber = "O4"; }), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orders(c.filter), c.rows) << c.what;
}

// The reports from the desktop, through their condition dialogs.
class DbOrderExecWindows : public PurchaseReportDbTest {
protected:
    // The operator is stored before a window can ask for his rights, and the responder exists
    // before a dialog can open. The registry is filled first and then made current by its scope,
    // which is how the Dispatcher, given no registry of its own, finds it.
    void SetUp() override
    {
        PurchaseReportDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
        ui = std::make_unique<ScriptedResponder>();
        registerOrderExecWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Closes the windows while the responder and the database are still there. The pointers in
    // opened_ turn null when a window is deleted elsewhere, so those entries are skipped. Kinds
    // still live after that are released before the base fixture cleans up.
    void TearDown() override
    {
        for (QWidget *w : opened_)
            if (w)
                w->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui.reset();
        PurchaseReportDbTest::TearDown();
    }
    template <class W, class D> W *open(const char *code, const char *window, std::function<void(D &)> fill)
    {
        // Queued first because the dialog comes up inside the Zxxymk call, which returns only when
        // it has been answered.
        answer<D>(std::move(fill));
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        // The Dispatcher reports only an outcome, so the window is looked up by its name. It can
        // be null, which is why the tests assert the result before using it.
        W *w = registry_.existing<W>(QString::fromLatin1(window));
        if (w) {
            opened_ << w;
            // The rows come in after the window has opened; reading the grid earlier could find
            // only part of them.
            EXPECT_TRUE(waitUntilRun(*w));
        }
        return w;
    }
    template <class D> void answer(std::function<void(D &)> fill)
    {
        // The handler runs later, so it keeps its own copy of fill. The cast to a reference throws
        // if another kind of dialog opens, so a wrong dialog cannot pass unnoticed.
        ui->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<D &>(d);
            fill(q);
            q.QdCommand->click();
            return q.result();
        });
    }
    template <class D> void requery(ListWindow &w, std::function<void(D &)> fill)
    {
        // Works like open() on a window already there: the answer must be waiting when the 查询 key
        // brings up the dialog.
        answer<D>(std::move(fill));
        w.action(QStringLiteral("cx"))->trigger();
        EXPECT_TRUE(waitUntilRun(w));
    }
    static QStringList column(const ListWindow &w, const char *key)
    {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        // Starts below the heading rows. A key the current layout does not have gives "?" for each
        // row, so a wrong layout fails the comparison instead of showing another column's text.
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << (c > 0 ? g.TextMatrix(r, c) : QStringLiteral("?"));
        return out;
    }

    std::unique_ptr<ScriptedResponder> ui;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QVector<QPointer<QWidget>> opened_;
};

TEST_F(DbOrderExecWindows, EachGroupingLaysTheGridOutFromItsOwnLayoutAndSavesThatOne)
{
    using Q = Cg_OrderExecTotalQuery;
    // The dialog opens on the business date and groups by supplier.
    auto *w = open<Cg_OrderExecTotal, Q>("Cg_orderhzcx", "Cg_OrderExecTotal", [](Q &q) {
        EXPECT_EQ(q.text(Q::DateFrom), QStringLiteral("2024-03-31"));
        EXPECT_TRUE(q.Opt_Check[0]->isChecked());
        // Clearing empties the dates but leaves the grouping alone, so the first result covers all
        // audited orders by supplier.
        QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
        EXPECT_EQ(q.text(Q::DateTo), QString());
        EXPECT_TRUE(q.Opt_Check[0]->isChecked());
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("采购订单执行情况分析—汇总"));
    EXPECT_EQ(w->design().gridCode, QStringLiteral("Cg_OrderExecTotal1"));
    EXPECT_EQ(column(*w, "001"), (QStringList{"大联大", "艾睿电子"}));
    EXPECT_EQ(column(*w, "008"), (QStringList{"S2", "S1"}));
    EXPECT_EQ(column(*w, "007"), (QStringList{"81.9", "58.5"}));

    // By material: ten columns, the code in "001" and the name in "008".
    requery<Q>(*w, [](Q &q) { q.Opt_Check[1]->setChecked(true); });
    // The number in the grid code does not follow the option index: option 0 uses layout 1, option
    // 1 layout 4 and option 3 layout 2.
    EXPECT_EQ(w->design().gridCode, QStringLiteral("Cg_OrderExecTotal4"));
    EXPECT_EQ(column(*w, "001"), (QStringList{"M1", "M2"}));
    EXPECT_EQ(column(*w, "008"), (QStringList{"LM358", "NE555"}));
    EXPECT_EQ(column(*w, "010"), (QStringList{"PCS", "PCS"}));
    // The arrived quantities, the same 11 and 4 as in the statement test for M1 and M2.
    EXPECT_EQ(column(*w, "004"), (QStringList{"11", "4"}));

    // 保存格式 now saves the material layout.
    const int col = w->gridLayout().ColOf(QStringLiteral("009"));
    w->CxbbGrid->setColWidth(col, 2345);
    ui->answer(ResultOk);
    w->GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    // Reads the width under the material code. Had the format gone to the supplier layout the
    // window opened with, 2345 would not be found here.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'Cg_OrderExecTotal4' "
                                           "AND ColIndex = '009'")).toInt(),
              2345);

    // By department, with a buyer's condition; Cancel keeps the result.
    requery<Q>(*w, [](Q &q) {
        q.Opt_Check[3]->setChecked(true);
        q.LrText[Q::Person]->setValue(QStringLiteral("王采购"));
    });
    EXPECT_EQ(w->design().gridCode, QStringLiteral("Cg_OrderExecTotal2"));
    EXPECT_EQ(column(*w, "001"), (QStringList{"采购一部"}));
    // Only O1 has this buyer, and its two lines make 10 + 4 = 14. O3 has no buyer and drops out.
    EXPECT_EQ(column(*w, "002"), (QStringList{"14"}));
    ui->onDialog([](QDialog &d) {
        dynamic_cast<Q &>(d).QxCommand->click();
        return int(QDialog::Rejected);
    });
    // Triggered directly and not through requery(), since a cancelled dialog starts no run to wait
    // for. The idle timer and the unchanged rows confirm that.
    w->action(QStringLiteral("cx"))->trigger();
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(column(*w, "001"), (QStringList{"采购一部"}));
}

TEST_F(DbOrderExecWindows, TheDetailShowsEveryColumnOfAnAuditedLineAndRefusesReversedDates)
{
    using Q = Cg_OrderExecThingQuery;
    // Must be queued before open(), because the message appears while the dialog is still being
    // filled in.
    ui->answer(ResultOk); // the range message
    auto *w = open<Cg_OrderExecThing, Q>("Cg_ordermxcx", "Cg_OrderExecThing", [this](Q &q) {
        EXPECT_TRUE(q.Opt_Check.isEmpty());
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-05"));
        q.LrText[Q::DateTo]->setValue(QStringLiteral("2024-03-01"));
        // This first OK has the dates reversed, 03-05 to 03-01, so the dialog must stay open with
        // a message. The dates are then emptied, and answer() presses OK a second time to run the
        // query.
        q.QdCommand->click();
        EXPECT_TRUE(q.isVisible());
        EXPECT_EQ(ui->texts().value(0), QStringLiteral("查询订单日期范围应由小到大!"));
        q.LrText[Q::DateFrom]->setValue(QString());
        q.LrText[Q::DateTo]->setValue(QString());
        q.LrText[Q::Supplier]->setValue(QStringLiteral("S1")); // settled to its code by the check at OK
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(column(*w, "004"), (QStringList{"O1", "O1", "O3"}));
    EXPECT_EQ(column(*w, "001"), (QStringList{"艾睿电子", "艾睿电子", "艾睿电子"}));
    // O3 has neither department nor buyer. Its line is still listed, with those cells empty.
    EXPECT_EQ(column(*w, "002"), (QStringList{"采购一部", "采购一部", ""}));
    EXPECT_EQ(column(*w, "003"), (QStringList{"王采购", "王采购", ""}));
    EXPECT_EQ(column(*w, "005"), (QStringList{"M1", "M2", "M2"}));
    // Columns 009 to 014 hold quantity and money ordered, arrived and invoiced. Added up they give
    // the supplier's row in the summary: 10 + 4 + 2 = 16 ordered, 6 + 4 + 0 = 10 arrived and 5
    // invoiced for 58.5.
    for (const auto &[key, want] : {std::pair{"006", QStringList{"LM358", "NE555", "NE555"}},
                                    std::pair{"007", QStringList{"SOP8", "DIP8", "DIP8"}},
                                    std::pair{"008", QStringList{"PCS", "PCS", "PCS"}},
                                    std::pair{"009", QStringList{"10", "4", "2"}},
                                    std::pair{"010", QStringList{"100", "40", "20"}},
                                    std::pair{"011", QStringList{"6", "4", "0"}},
                                    std::pair{"012", QStringList{"60", "40", "0"}},
                                    std::pair{"013", QStringList{"5", "0", "0"}},
                                    std::pair{"014", QStringList{"58.5", "0", "0"}},
                                    std::pair{"015", QStringList{"S1", "S1", "S1"}},
                                    std::pair{"016", QStringList{"D1", "D1", ""}},
                                    std::pair{"017", QStringList{"B1", "B1", ""}}})
        EXPECT_EQ(column(*w, key), want) << key;

    // A refused query leaves the rows as they were.
    executeAsOwner(QStringLiteral("DROP VIEW Cg_V_OrderForm"));
    // With the view gone the next query fails and says so in a message, which needs an answer as
    // well.
    ui->answer(ResultOk);
    requery<Q>(*w, [](Q &) {});
    // Two in the whole test: the date range message from the opening and the one for the failed
    // query.
    EXPECT_EQ(ui->texts().size(), 2) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(column(*w, "004"), (QStringList{"O1", "O1", "O3"}));
}

// The summary and the detail show the orders of the moment their run began,
// whatever another workstation audits meanwhile, until the next query.
TEST_F(DbOrderExecWindows, SummaryAndDetailShowOneResult)
{
    int saved = 0;
    // An audited order of 03-20 from 大联大: M2 3 for 30.
    const auto save = [&] {
        // Counts up before use, so the orders are numbered 11, 12 and so on and do not collide
        // with one another or with O1 to O4.
        const int id = 10 + ++saved;
        // The Checker makes the order an audited one; without it neither report would count it,
        // and the test could not tell an old result from a new one.
        conn().insertRow(QStringLiteral("Cg_OrderFormMain"),
                         {{"OrderFormMainID", id}, {"OrderFormNum", QStringLiteral("O%1").arg(id)},
                          {"OrderFormDate", QDate(2024, 3, 20)}, {"SupplierCode", "S2"}, {"DeptCode", "D2"},
                          {"PersonCode", "B2"}, {"OrderTypeCode", "01"}, {"ForeignCurrCode", "RMB"}, {"AccRate", "1"},
                          {"Checker", QStringLiteral("张经理")}});
        conn().insertRow(QStringLiteral("Cg_OrderFormSub"), {{"OrderFormMainID", id}, {"OrderFormSubID", 1},
                                                             {"MNumber", "M2"}, {"Quantity", "3"}, {"MoneyTotalBb", "30"}});
    };
    const auto march = [](Cg_OrderExecTotalQuery &q) {
        // The dialog opens with 03-31 as its from-date, which would leave out the orders of 03-20.
        q.LrText[Cg_OrderExecTotalQuery::DateFrom]->setValue(QStringLiteral("2024-03-01"));
    };
    const struct {
        const char *name;
        // Opens the window only when its turn comes and returns it as the common base, so that one
        // loop serves both reports.
        std::function<ReportWindow *()> open;
    } cases[] = {
        {"汇总", [&] { return open<Cg_OrderExecTotal, Cg_OrderExecTotalQuery>("Cg_orderhzcx", "Cg_OrderExecTotal", march); }},
        {"明细",
         [&] {
             return open<Cg_OrderExecThing, Cg_OrderExecThingQuery>(
                 "Cg_ordermxcx", "Cg_OrderExecThing", [](Cg_OrderExecThingQuery &q) {
                     q.LrText[Cg_OrderExecTotalQuery::DateFrom]->setValue(QStringLiteral("2024-03-01"));
                 });
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ReportWindow *w = k.open();
        ASSERT_TRUE(w);
        // Set once the first run has ended, so it applies from the next one. One row to a slice
        // spreads a run over several steps and leaves room for a save to fall in between.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.name);
    }
}


// The whole result of each grouping of the summary and of the detail for
// March, as it shows.
TEST_F(DbOrderExecWindows, SummaryGoldenRows)
{
    using Q = Cg_OrderExecTotalQuery;
    auto *w = open<Cg_OrderExecTotal, Q>("Cg_orderhzcx", "Cg_OrderExecTotal",
                                         [](Q &q) { q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01")); });
    ASSERT_TRUE(w);
    // Has to follow the order of the option buttons, as the same index picks the button and the
    // file: mode 1 chooses material and compares with Cg_OrderExecTotal_material.txt.
    const char *const groupings[] = {"supplier", "material", "person", "dept"};
    for (int mode = 0; mode < 4; ++mode) {
        requery<Q>(*w, [mode](Q &q) { q.Opt_Check[mode]->setChecked(true); });
        test::expectGoldenRows(*w->CxbbGrid, QStringLiteral("purchasing/reports/golden/Cg_OrderExecTotal_%1.txt")
                                                 .arg(QString::fromLatin1(groupings[mode])));
    }
}

TEST_F(DbOrderExecWindows, DetailGoldenRows)
{
    using Q = Cg_OrderExecThingQuery;
    auto *w = open<Cg_OrderExecThing, Q>("Cg_ordermxcx", "Cg_OrderExecThing", [](Q &q) {
        q.LrText[Cg_OrderExecTotalQuery::DateFrom]->setValue(QStringLiteral("2024-03-01"));
    });
    // Stops here if the window did not open, as the next line reads its grid through the pointer.
    ASSERT_TRUE(w);
    test::expectGoldenRows(*w->CxbbGrid, QStringLiteral("purchasing/reports/golden/Cg_OrderExecThing.txt"));
}
