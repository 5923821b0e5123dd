#include "templates/ReportWindow.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/SnapshotRead.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"
#include "support/Waiting.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QToolBar>

using namespace ly;

namespace {

// The document a report opens: records how.
class FakeBill : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    std::vector<DocumentOpen> opens;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    DocumentResult windowResult() const override { return {true}; }
};

// A report over a small table: names, an amount summed, a fee summed with a
// blank zero, and a count that is not summed.
class Zz_Report : public ReportWindow {
public:
    explicit Zz_Report(bool totals = true) : ReportWindow(design(totals)) {}
    static ReportWindowDesign design(bool totals)
    {
        ReportWindowDesign r;
        ListWindowDesign &d = r.list;
        d.name = QStringLiteral("Zz_Report");
        d.caption = d.printTitle = QStringLiteral("测试明细表");
        d.gridCode = d.reportCode = QStringLiteral("Zz_Report");
        d.documentKind = QStringLiteral("Zz_Bill");
        d.source = QStringLiteral("Zz_ReportRows");
        d.mainTable = QStringLiteral("Zz_ReportRows");
        d.idField = QStringLiteral("RowId");
        d.order = QStringLiteral("a.RowId");
        d.messages.vanished = QStringLiteral("此测试单已被其他用户删除!");
        d.columns = {{QStringLiteral("001"), QStringLiteral("RowName")},
                     {QStringLiteral("002"), QStringLiteral("Amount"), ListCell::NonZero},
                     {QStringLiteral("003"), QStringLiteral("Fee"), ListCell::NonZero},
                     {QStringLiteral("004"), QStringLiteral("Pieces")}};
        r.totalsRow = totals;
        r.conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—")};
        return r;
    }
    QStringList labels{QStringLiteral(" 2024-04-01 "), QStringLiteral("2024-04-30")};
    QVector<ReportLine> heading;

protected:
    QStringList conditionLabelValues() override { return labels; }
    QVector<ReportLine> printedHeading() const override
    {
        return heading.isEmpty() ? ReportWindow::printedHeading() : heading;
    }
};

} // namespace

class DbReportWindow : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        executeAsOwner(QStringLiteral("CREATE TABLE Zz_ReportRows (RowId BIGINT PRIMARY KEY, RowName VARCHAR(20), "
                                      "Amount NUMERIC(18, 2), Fee NUMERIC(18, 2), Pieces INTEGER)"));
        owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", "Zz_Report"}, {"ColIndex", ""}, {"ColId", 0},
                                                      {"BeginCol", 1}, {"FixRows", 1}, {"DataRowHeight", 300}});
        const struct {
            const char *key;
            int sum, zeroEmpty;
        } cols[] = {{"001", 0, 0}, {"002", 1, 0}, {"003", 1, 1}, {"004", 0, 0}};
        int id = 1;
        for (const auto &c : cols)
            owner().insertRow(QStringLiteral("Xt_Grid"),
                              {{"Grid_Code", "Zz_Report"}, {"ColIndex", QString::fromLatin1(c.key)}, {"ColId", id++},
                               {"ColTitle1", QString::fromLatin1(c.key)}, {"ColSum_Flag", c.sum},
                               {"Zero_Empty_Flag", c.zeroEmpty}});
        registry_.registerKind(QStringLiteral("Zz_Bill"), [] { return new FakeBill; });
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        DbSessionTest::TearDown();
    }
    void row(long long id, const char *name, const char *amount, const char *fee, int pieces)
    {
        conn().execute(QStringLiteral("INSERT INTO Zz_ReportRows (RowId, RowName, Amount, Fee, Pieces) VALUES (?, ?, ?, ?, ?)"),
                       {id, QString::fromUtf8(name), QString::fromLatin1(amount), QString::fromLatin1(fee), pieces});
    }
    static QStringList rowTexts(const Grid &g, int r)
    {
        QStringList out;
        for (int c = 0; c < g.Cols(); ++c)
            out << g.TextMatrix(r, c);
        return out;
    }
    static void query(ReportWindow &w, const QString &where)
    {
        w.setQueryCondition({where, {}});
        w.runQuery(1);
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    ScriptedResponder ui_;
};

TEST_F(DbReportWindow, ClosesWithATotalsRowOfTheSumColumns)
{
    row(1, "甲", "0.10", "0", 3);
    row(2, "乙", "0.20", "0", 4);
    row(3, "丙", "12345678901.05", "0", 5);
    Zz_Report w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    query(w, QStringLiteral(" WHERE 1=1"));
    const Grid &g = *w.CxbbGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 4);
    ASSERT_EQ(w.totalsRow(), g.Rows() - 1);
    // Amounts sum exactly; the fee sums to 0 and its column leaves zero blank;
    // pieces carry no sum flag; column 0 holds no id, so nothing opens there.
    EXPECT_EQ(rowTexts(g, w.totalsRow()),
              (QStringList{QString(), QStringLiteral("合计"), QStringLiteral("12345678901.35"), QString(), QString()}));

    // Nothing found: only the totals row, with "0" where zero is not blank.
    query(w, QStringLiteral(" WHERE 1=2"));
    ASSERT_EQ(g.Rows() - g.FixedRows(), 1);
    EXPECT_EQ(rowTexts(g, w.totalsRow()),
              (QStringList{QString(), QStringLiteral("合计"), QStringLiteral("0"), QString(), QString()}));

    // A report without totals keeps the rows only.
    Zz_Report plain(false);
    plain.setAttribute(Qt::WA_DeleteOnClose, false);
    query(plain, QStringLiteral(" WHERE 1=1"));
    EXPECT_EQ(plain.CxbbGrid->Rows() - plain.CxbbGrid->FixedRows(), 3);
    EXPECT_EQ(plain.totalsRow(), -1);
}

TEST_F(DbReportWindow, OpensDocumentsReadOnlyAndNeverAddsOrDeletes)
{
    row(7, "甲", "5", "1", 1);
    Zz_Report w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    for (const char *key : {"xz", "sc"})
        EXPECT_EQ(w.action(QString::fromLatin1(key)), nullptr) << key;
    ASSERT_NE(w.action(QStringLiteral("Bill")), nullptr);
    query(w, QStringLiteral(" WHERE a.RowId = 7"));
    Grid &g = *w.CxbbGrid;

    // On the totals row nothing opens; on the data row the document opens in
    // view mode, and the report asks nothing afterwards although the window
    // says it changed.
    g.setRow(w.totalsRow());
    w.action(QStringLiteral("Bill"))->trigger();
    EXPECT_EQ(ui_.dialogs().size(), 0);
    g.setRow(g.FixedRows());
    ui_.onDialog([](QDialog &) { return int(QDialog::Accepted); });
    w.action(QStringLiteral("Bill"))->trigger();
    auto *bill = registry_.existing<FakeBill>(QStringLiteral("Zz_Bill"));
    ASSERT_NE(bill, nullptr);
    ASSERT_EQ(bill->opens.size(), 1u);
    EXPECT_EQ(bill->opens.back().Str_CallParam, OpenMode::View);
    EXPECT_EQ(bill->opens.back().Lng_OpenBillID, 7);
    EXPECT_TRUE(ui_.messages().isEmpty());

    // Gone meanwhile: the list's own message, nothing opened.
    conn().execute(QStringLiteral("DELETE FROM Zz_ReportRows"));
    ui_.answer(ResultOk);
    w.OpenSelectedBill();
    EXPECT_EQ(bill->opens.size(), 1u);
    EXPECT_EQ(ui_.texts(), QStringList{QStringLiteral("此测试单已被其他用户删除!")});
    w.close();
}

TEST_F(DbReportWindow, ShowsItsConditionsOnTheTitleStripAndPrintsItsHeadingLines)
{
    test::RecordingPrinters printers;
    row(1, "甲", "5", "1", 1);
    Zz_Report w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(w.Lbl_Tslabel.size(), 2);
    EXPECT_EQ(w.Lbl_Tslabel[1]->text(), QStringLiteral("—"));
    w.Sub_Query(0); // the condition of the (absent) dialog: every row
    EXPECT_EQ(w.Lbl_Xslabel[0]->text(), QStringLiteral("2024-04-01"));
    EXPECT_EQ(w.Lbl_Xslabel[1]->text(), QStringLiteral("2024-04-30"));
    EXPECT_EQ(w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows(), 2);

    w.heading = {{QString(), 0}, {QStringLiteral("    日期:2024-04-01"), 0}};
    QStringList texts;
    ui_.onDialog([&](QDialog &d) {
        texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    w.action(QStringLiteral("yl"))->trigger();
    EXPECT_TRUE(texts.contains(QStringLiteral("测试明细表"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(u"日期:2024-04-01"); }))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("合计")));
}

// One run is one result: rows read in slices keep what the database held
// when the run began, whatever another workstation saves meanwhile, and the
// totals row, which comes with the last slice, adds the cells shown.
TEST_F(DbReportWindow, ARunShowsOneResultWhateverIsSavedWhileItsSlicesAreRead)
{
    row(1, "甲", "0.10", "0", 3);
    row(2, "乙", "0.20", "1", 4);
    row(3, "丙", "5", "0", 5);
    row(4, "丁", "7", "2", 6);
    row(5, "戊", "11", "0", 7);
    Zz_Report w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setSliceRows(2);
    const auto shown = [&w] {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << rowTexts(g, r).mid(1).join(u'|');
        return out;
    };
    const QStringList whole{"甲|0.1||3", "乙|0.2|1|4", "丙|5||5", "丁|7|2|6", "戊|11||7", "合计|23.3|3|"};
    query(w, QStringLiteral(" WHERE 1=1"));
    // The first slice; no totals row before the last.
    EXPECT_TRUE(w.readingResult());
    EXPECT_EQ(shown(), (QStringList{"甲|0.1||3", "乙|0.2|1|4"}));
    EXPECT_EQ(w.totalsRow(), -1);
    conn().execute(QStringLiteral("DELETE FROM Zz_ReportRows WHERE RowId = 3"));
    conn().execute(QStringLiteral("UPDATE Zz_ReportRows SET Amount = 100 WHERE RowId = 5"));
    row(6, "己", "1000", "0", 8);
    // Printing reads the rest of the run first and prints it whole.
    QStringList printed;
    ui_.onDialog([&](QDialog &d) {
        printed = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    w.action(QStringLiteral("yl"))->trigger();
    EXPECT_FALSE(w.readingResult());
    EXPECT_EQ(shown(), whole);
    EXPECT_EQ(w.totalsRow(), w.CxbbGrid->Rows() - 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("戊"))) << printed.join(u'|').toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("己")));

    // The next query shows what was saved; its rest is read from the event loop.
    query(w, QStringLiteral(" WHERE 1=1"));
    while (w.readingResult())
        QCoreApplication::processEvents();
    EXPECT_EQ(shown(), (QStringList{"甲|0.1||3", "乙|0.2|1|4", "丁|7|2|6", "戊|100||7", "己|1000||8",
                                    "合计|1107.3|3|"}));
}

namespace {

// A report whose statement fails at its third row, after the first slice.
class Zz_FailingReport : public ReportWindow {
public:
    Zz_FailingReport() : ReportWindow(Zz_Report::design(true)) {}

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &) override
    {
        // PostgreSQL divides by zero, SQLite's abs() overflows, at row 3 alone.
        const QString failing = conn.engine() == Engine::PostgreSQL
                                    ? QStringLiteral("1 / (RowId - 3)")
                                    : QStringLiteral("abs(CASE WHEN RowId = 3 THEN -9223372036854775807 - 1 ELSE 0 END)");
        ReportStatement s;
        s.query = {QStringLiteral("SELECT RowId, RowName, Amount, %1 AS Pieces FROM Zz_ReportRows").arg(failing), {}};
        s.columns = {{QStringLiteral("001"), QStringLiteral("RowName")}, {QStringLiteral("002"), QStringLiteral("Amount")},
                     {QStringLiteral("004"), QStringLiteral("Pieces")}};
        return s;
    }
};

} // namespace

TEST_F(DbReportWindow, ASliceThatFailsLeavesNothingOfTheRunAndSaysWhy)
{
    for (int id = 1; id <= 4; ++id)
        row(id, "甲", "1", "0", id);
    Zz_FailingReport w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setSliceRows(2);
    query(w, QStringLiteral(" WHERE 1=1"));
    ASSERT_TRUE(w.readingResult());
    EXPECT_EQ(w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows(), 2);
    // The event loop reads the next slice: the message, and no rows.
    ui_.answer(ResultOk);
    while (w.readingResult())
        QCoreApplication::processEvents();
    EXPECT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(w.CxbbGrid->Rows(), w.CxbbGrid->FixedRows());
    EXPECT_EQ(w.totalsRow(), -1);
    // Read at once, the failure reaches the caller the same way.
    query(w, QStringLiteral(" WHERE 1=1"));
    EXPECT_ANY_THROW(w.waitForResult());
    EXPECT_EQ(w.CxbbGrid->Rows(), w.CxbbGrid->FixedRows());
}

// A read asked for while two others of the workstation read is refused by
// its own message alone, as the other refusals of a run are, and the window
// keeps the rows it shows.
TEST_F(DbReportWindow, AThirdReadWhileTwoReadIsToldByItsOwnMessageAlone)
{
    row(1, "甲", "1", "0", 1);
    row(2, "乙", "2", "0", 2);
    Zz_Report w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    query(w, QStringLiteral(" WHERE 1=1"));
    const Grid &g = *w.CxbbGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 3);
    const QStringList shown = rowTexts(g, g.FixedRows());
    {
        SnapshotRead first(session_.env), second(session_.env);
        ui_.answer(ResultOk);
        // 刷新's way: the window's timer, under the guard of every action.
        w.Timer2->setInterval(0);
        w.Timer2->start();
        ASSERT_TRUE(waitUntil([&] { return !ui_.messages().isEmpty(); }));
    }
    EXPECT_EQ(ui_.texts(), QStringList{QStringLiteral("已有2个查询正在读取数据,请等其中一个读完后再查询!")});
    EXPECT_EQ(g.Rows() - g.FixedRows(), 3);
    EXPECT_EQ(rowTexts(g, g.FixedRows()), shown);
}

// A copy's own toolbar key stands before 帮助 and runs the copy's action.
TEST_F(DbReportWindow, AListsOwnKeyStandsBeforeHelpAndRunsTheCopysAction)
{
    class Zz_List : public ListWindow {
    public:
        Zz_List() : ListWindow(design()) {}
        static ListWindowDesign design()
        {
            ListWindowDesign d;
            d.name = QStringLiteral("Zz_List");
            d.gridCode = d.reportCode = QStringLiteral("Zz_Report");
            d.ownKeys = {{QStringLiteral("hx"), QStringLiteral("核销")}};
            return d;
        }
        QStringList ran;

    protected:
        void ownAction(const QString &key) override { ran << key; }
    };
    Zz_List w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList keys;
    for (QAction *a : w.SzToolbar->actions())
        keys << a->objectName();
    EXPECT_EQ(keys.join(u' '), QStringLiteral("ymsz dy yl Bill xz sc hx bz fh"));
    EXPECT_EQ(w.action(QStringLiteral("hx"))->text(), QStringLiteral("核销"));
    w.runAction(QStringLiteral("hx"));
    w.runAction(QStringLiteral("zz"));
    EXPECT_EQ(w.ran, QStringList{QStringLiteral("hx")});
}

namespace {

struct ZzReportParams {
    int mode = 1;
    qint64 rowId = 0;
};
inline constexpr WindowKind<ZzReportParams> Zz_ParamReportKind{"Zz_ParamReport"};

// A report its caller opens for one row; mode 2 shows the row on a layout of
// its own with other columns.
class Zz_ParamReport : public ParameterizedReport<ZzReportParams> {
public:
    Zz_ParamReport() : ParameterizedReport(designOf(1)) {}
    static ReportWindowDesign designOf(int mode)
    {
        ReportWindowDesign r = Zz_Report::design(false);
        r.list.name = QStringLiteral("Zz_ParamReport");
        if (mode == 2) {
            r.list.gridCode = r.list.reportCode = QStringLiteral("Zz_Report2");
            r.list.columns = {{QStringLiteral("001"), QStringLiteral("Pieces")}};
        }
        return r;
    }

protected:
    std::optional<ReportWindowDesign> designFor(const ZzReportParams &p) const override { return designOf(p.mode); }
    QueryCondition paramsCondition(const ZzReportParams &p) override
    {
        return {QStringLiteral(" WHERE a.RowId = ?"), {p.rowId}};
    }
};

} // namespace

TEST_F(DbReportWindow, AParameterizedReportQueriesInPlaceAndIsMadeAfreshForAnotherDesign)
{
    row(7, "甲", "5", "1", 11);
    row(8, "乙", "6", "2", 12);
    owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", "Zz_Report2"}, {"ColIndex", ""}, {"ColId", 0},
                                                  {"BeginCol", 1}, {"FixRows", 1}});
    owner().insertRow(QStringLiteral("Xt_Grid"),
                      {{"Grid_Code", "Zz_Report2"}, {"ColIndex", "001"}, {"ColId", 1}, {"ColTitle1", "件数"}});
    registry_.registerKind(Zz_ParamReportKind, [] { return new Zz_ParamReport; });
    const auto cells = [](Zz_ParamReport *w) {
        // The query waits for the timer the parameters started.
        EXPECT_TRUE(w->Timer1->isActive());
        w->runQuery(0);
        QStringList out;
        const Grid &g = *w->CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << rowTexts(g, r).join(u'|');
        return out;
    };

    // Before any parameters nothing is listed; the window has no dialog.
    {
        Zz_ParamReport bare;
        bare.setAttribute(Qt::WA_DeleteOnClose, false);
        bare.Sub_Query(0);
        EXPECT_EQ(bare.CxbbGrid->Rows(), bare.CxbbGrid->FixedRows());
        EXPECT_EQ(bare.action(QStringLiteral("cx")), nullptr);
    }

    auto *first = openParameterizedReport<Zz_ParamReport>(Zz_ParamReportKind, {1, 7});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cells(first), QStringList{QStringLiteral("7|甲|5|1|11")});
    // The same design: the open window is queried again for the other row.
    EXPECT_EQ(openParameterizedReport<Zz_ParamReport>(Zz_ParamReportKind, {1, 8}), first);
    EXPECT_EQ(cells(first), QStringList{QStringLiteral("8|乙|6|2|12")});

    // Another design: a fresh window, on its own layout and report code.
    QPointer<Zz_ParamReport> old = first;
    auto *second = openParameterizedReport<Zz_ParamReport>(Zz_ParamReportKind, {2, 8});
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cells(second), QStringList{QStringLiteral("8|12")});
    EXPECT_EQ(second->design().gridCode, QStringLiteral("Zz_Report2"));
    EXPECT_EQ(second->pageSetup()->reportCode(), QStringLiteral("Zz_Report2"));
    EXPECT_EQ(second->CxbbGrid->TextMatrix(0, 1), QStringLiteral("件数"));
    EXPECT_EQ(second->reportParams().rowId, 8);
    EXPECT_FALSE(second->fitsDesignOf({1, 8}));
    EXPECT_TRUE(second->fitsDesignOf({2, 7}));
    // Its format buttons save the layout of its own code.
    second->CxbbGrid->setColWidth(1, 1234);
    ui_.answer(ResultOk);
    second->GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    EXPECT_EQ(ui_.texts().last(), QStringLiteral("表格格式保存完毕!"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'Zz_Report2' AND ColIndex = '001'")).toInt(),
              1234);
}

namespace {

// A summary whose query chooses its layout: by name on "Zz_Report", by
// pieces on "Zz_Report2" (one column); `broken` makes the statement fail.
class Zz_Grouped : public ReportWindow {
public:
    Zz_Grouped() : ReportWindow(Zz_Report::design(false)) {}
    bool byPieces = false;
    bool broken = false;

protected:
    std::optional<ReportStatement> chosenStatement(Connection &, const QueryCondition &) override
    {
        ReportStatement s;
        if (byPieces) {
            s.query = {QStringLiteral("SELECT SUM(Pieces) AS SumPieces FROM Zz_ReportRows"), {}};
            s.columns = {{QStringLiteral("001"), QStringLiteral("SumPieces")}};
            s.gridCode = QStringLiteral("Zz_Report2");
        } else {
            s.query = {QStringLiteral("SELECT RowName, SUM(Pieces) AS Amount FROM Zz_ReportRows GROUP BY RowName "
                                      "ORDER BY RowName"),
                       {}};
            s.columns = {{QStringLiteral("001"), QStringLiteral("RowName")}, {QStringLiteral("002"), QStringLiteral("Amount")}};
            s.gridCode = QStringLiteral("Zz_Report");
        }
        if (broken)
            s.query.sql += QStringLiteral(" FROM nowhere");
        return s;
    }
};

} // namespace

TEST_F(DbReportWindow, AQueryLaysTheGridOutFromItsOwnCodeAndAFailedOneLeavesItAsItWas)
{
    row(7, "甲", "5", "1", 11);
    row(8, "乙", "6", "2", 12);
    owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", "Zz_Report2"}, {"ColIndex", ""}, {"ColId", 0},
                                                  {"BeginCol", 1}, {"FixRows", 1}});
    owner().insertRow(QStringLiteral("Xt_Grid"),
                      {{"Grid_Code", "Zz_Report2"}, {"ColIndex", "001"}, {"ColId", 1}, {"ColTitle1", "件数"}});
    Zz_Grouped w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    const auto shown = [&w] {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        for (int r = 0; r < g.Rows(); ++r)
            out << rowTexts(g, r).mid(1).join(u'|');
        return out;
    };
    w.byPieces = true;
    query(w, QStringLiteral(" WHERE 1=1"));
    EXPECT_EQ(w.design().gridCode, QStringLiteral("Zz_Report2"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("件数"), QStringLiteral("23")}));

    // A refused statement: the layout and the rows of the last query stay.
    w.broken = true;
    w.byPieces = false;
    EXPECT_ANY_THROW(w.runQuery(1));
    EXPECT_EQ(w.design().gridCode, QStringLiteral("Zz_Report2"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("件数"), QStringLiteral("23")}));

    // 保存格式 saves the layout of the present code; back on the first one.
    w.CxbbGrid->setColWidth(1, 1111);
    ui_.answer(ResultOk);
    w.GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'Zz_Report2' AND ColIndex = '001'")).toInt(),
              1111);
    w.broken = false;
    w.runQuery(1);
    EXPECT_EQ(w.design().gridCode, QStringLiteral("Zz_Report"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("001|002|003|004"), QStringLiteral("乙|12||"), QStringLiteral("甲|11||")}));
}
