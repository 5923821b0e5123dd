#include "templates/CodeTableTestSupport.h"

#include "core/BusinessClock.h"
#include "core/Rights.h"
#include "db/DbError.h"
#include "templates/WorkbenchWindow.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A layout of one key column per code ("001", "002") and a row height to see.
void addLayout(Connection &conn, const QString &code, int columns)
{
    conn.insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", code}, {"ColIndex", ""}, {"ColId", 0},
                                               {"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1},
                                               {"DataRowHeight", 345}});
    for (int c = 1; c <= columns; ++c)
        conn.insertRow(QStringLiteral("Xt_Grid"),
                       {{"Grid_Code", code}, {"ColIndex", QStringLiteral("%1").arg(c, 3, 10, QChar('0'))},
                        {"ColId", c}, {"ColTitle1", QStringLiteral("列%1").arg(c)}});
}

RecordSet rows(const QStringList &names, const QVector<QVector<QVariant>> &values) { return {names, values}; }

} // namespace

// Two pages over in-memory statements; every detail notes when it was
// asked and with which key, day and prepared value.
class DbWorkbenchWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        for (const char *code : {"WbMaster", "WbOther", "WbA", "WbB", "WbC"})
            addLayout(owner(), QString::fromLatin1(code), 2);
    }

    // A detail that logs its statement and writes the key into "001".
    DetailSource detail(const QString &name, const QString &code, std::optional<int> rowsGiven = 1)
    {
        DetailSource d;
        d.name = name;
        d.gridCode = code;
        d.frameCaption = name;
        d.statement = [this, name, rowsGiven](Connection &, const DetailContext &ctx) -> std::optional<RecordSet> {
            log_.push_back(QStringLiteral("%1:%2:%3:%4")
                               .arg(name, ctx.key.text, ctx.today.toString(Qt::ISODate),
                                    ctx.prepared.value("role").toString()));
            if (!rowsGiven)
                return std::nullopt;
            QVector<QVector<QVariant>> v;
            for (int i = 0; i < *rowsGiven; ++i)
                v.push_back({ctx.key.text + QString::number(i)});
            return rows({"k"}, v);
        };
        d.writer = [](Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &) {
            setWorkbenchCell(g, l, row, u"001", rs.text(u"k"));
        };
        return d;
    }

    WorkbenchConfig config()
    {
        WorkbenchPage first;
        first.caption = QStringLiteral("库存");
        first.masterName = QStringLiteral("CxbbGrid");
        first.masterGridCode = QStringLiteral("WbMaster");
        first.toolbar = new QToolBar;
        first.toolbar->setObjectName(QStringLiteral("first_tb"));
        MasterSource m;
        m.statement = [this](Connection &, const QueryCondition &c, RowSlice) {
            conditions_.push_back(c.sql);
            return rows({"model"}, {{"M1"}, {"M2"}});
        };
        m.writer = [](Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &) {
            setWorkbenchCell(g, l, row, u"001", rs.text(u"model"));
        };
        first.masterSources = {m};
        first.details = {detail("a", "WbA"), detail("b", "WbB", 0), detail("c", "WbC", std::nullopt)};
        first.tabs = {{QStringLiteral("甲"), {0}}, {QStringLiteral("乙"), {1, 2}}};
        first.fillOrder = {2, 0, 1};
        first.prepare = [this](Connection &, DetailContext &ctx) {
            ++prepares_;
            ctx.prepared["role"] = QStringLiteral("r%1").arg(prepares_);
        };
        first.masterPopup = {{"XinJian", "新建", "Gy_CusDemand", [this] { ++actions_; }, true},
                             {"bcgs1", "保存格式", "", [this] { ++actions_; }, true}};

        WorkbenchPage second;
        second.caption = QStringLiteral("客户");
        second.masterName = QStringLiteral("CustGrid");
        second.masterGridCode = QStringLiteral("WbOther");
        second.toolbar = new QToolBar;
        second.toolbar->setObjectName(QStringLiteral("second_tb"));
        MasterSource s = m;
        s.statement = [](Connection &, const QueryCondition &, RowSlice) { return rows({"model"}, {{"C1"}}); };
        second.masterSources = {s};
        second.details = {detail("x", "WbA")};
        second.tabs = {{QStringLiteral("丙"), {0}}};

        WorkbenchConfig cfg;
        cfg.objectName = QStringLiteral("TestBench");
        cfg.caption = QStringLiteral("测试平台");
        cfg.pages = {first, second};
        cfg.poll = [this] {
            ++polls_;
            if (pollThrows_)
                throw DbError(DbError::ConnectionLost, QStringLiteral("gone"));
        };
        cfg.pollFailed = [this] { ++pollFailures_; };
        return cfg;
    }

    std::unique_ptr<WorkbenchWindow> openBench()
    {
        auto w = std::make_unique<WorkbenchWindow>(config());
        w->show();
        EXPECT_TRUE(w->layoutsLoaded());
        w->refreshMaster(0);
        w->refreshMaster(1);
        return w;
    }

    QStringList log_, conditions_;
    int prepares_ = 0, actions_ = 0, polls_ = 0, pollFailures_ = 0;
    bool pollThrows_ = false;
};

// A master row change prepares once, then refills the details in their
// fill order with the row's key and the workstation's day (not the login's
// business date): a statement that gives nothing leaves its grid as it was,
// an empty set the header alone.
TEST_F(DbWorkbenchWindow, MasterRowChangeRefillsTheDetailsInOrder)
{
    const BusinessClock::Override day(QDate(2026, 3, 9));
    session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
    auto w = openBench();
    Grid &master = *w->masterGrid(0);
    ASSERT_EQ(master.Rows(), 3);
    EXPECT_EQ(master.RowHeight(1), 345);
    EXPECT_EQ(conditions_.value(0), "1=1");
    const int keyCol = w->masterLayout(0).ColOf(u"001");
    EXPECT_EQ(master.TextMatrix(2, keyCol), "M2");

    Grid &untouched = *w->detailGrid(0, 2);
    untouched.AddItem(QStringLiteral("\tstays"));
    Grid &emptied = *w->detailGrid(0, 1);
    emptied.AddItem(QStringLiteral("\tgoes"));

    master.setRow(2);
    w->selectMasterRow(0);
    EXPECT_EQ(log_, QStringList({"c:M2:2026-03-09:r1", "a:M2:2026-03-09:r1", "b:M2:2026-03-09:r1"}));
    EXPECT_EQ(w->currentKey(0).text, "M2");
    EXPECT_EQ(w->detailGrid(0, 0)->Rows(), 2);
    EXPECT_EQ(w->detailGrid(0, 0)->TextMatrix(1, w->detailLayout(0, 0).ColOf(u"001")), "M20");
    EXPECT_EQ(w->detailGrid(0, 0)->RowHeight(1), 345);
    EXPECT_EQ(emptied.Rows(), 1);
    EXPECT_EQ(untouched.Rows(), 2);

    // The header row chooses nothing: no statement runs, the key stays.
    log_.clear();
    master.setRow(0);
    w->selectMasterRow(0);
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_EQ(w->currentKey(0).text, "M2");

    // The other page keeps a key of its own.
    w->masterGrid(1)->setRow(1);
    w->selectMasterRow(1);
    EXPECT_EQ(w->currentKey(1).text, "C1");
    EXPECT_EQ(w->currentKey(0).text, "M2");
    EXPECT_EQ(log_, QStringList({"x:C1:2026-03-09:"})); // this page prepares nothing
}

// Each page brings its toolbar and lower tabs; the page tabs show because
// there are two pages.
TEST_F(DbWorkbenchWindow, PagesSwapToolbarAndLowerTabs)
{
    auto w = openBench();
    auto *toolbars = w->findChild<QStackedWidget *>(QStringLiteral("WorkbenchToolbars"));
    auto *lower = w->findChild<QStackedWidget *>(QStringLiteral("WorkbenchDetails"));
    ASSERT_TRUE(toolbars && lower);
    EXPECT_EQ(toolbars->currentWidget()->objectName(), "first_tb");
    EXPECT_EQ(lower->currentWidget(), w->lowerTabs(0));
    EXPECT_EQ(w->lowerTabs(0)->count(), 2);
    w->setCurrentPage(1);
    EXPECT_EQ(toolbars->currentWidget()->objectName(), "second_tb");
    EXPECT_EQ(lower->currentWidget(), w->lowerTabs(1));
    EXPECT_TRUE(w->upperTabs()->tabBar()->isVisible());
}

// A popup entry with a right runs only when the right is granted (the
// refusal says so); one without a right always runs.
TEST_F(DbWorkbenchWindow, PopupEntriesCheckTheirRights)
{
    auto w = openBench();
    ui().answer(ResultOk);
    w->popupAction(0, QStringLiteral("XinJian"))->trigger();
    EXPECT_EQ(actions_, 0);
    EXPECT_EQ(newMessages(), QStringList({rightRefusedMessage()}));
    w->popupAction(0, QStringLiteral("bcgs1"))->trigger();
    EXPECT_EQ(actions_, 1);
    grant({QStringLiteral("Gy_CusDemand")});
    w->popupAction(0, QStringLiteral("XinJian"))->trigger();
    EXPECT_EQ(actions_, 2);
    EXPECT_TRUE(newMessages().isEmpty());
}

// 保存格式 of a platform grid writes each column's width under its key, so
// a dragged column keeps its own, and says so titled 系统提示; a save that
// fails is said so and keeps nothing.
TEST_F(DbWorkbenchWindow, ColumnWidthsAreSavedByKeyAndTheOutcomeIsTold)
{
    auto w = openBench();
    Grid &g = *w->masterGrid(0);
    const GridLayout &layout = w->masterLayout(0);
    int position = layout.ColOf(u"001");
    const int second = layout.ColOf(u"002");
    emit g.BeforeMoveColumn(second, position);
    g.setColPosition(second, position);
    ASSERT_EQ(layout.ColOf(u"002"), 1);
    g.setColWidth(layout.ColOf(u"001"), 1111);
    g.setColWidth(layout.ColOf(u"002"), 2222);
    const auto width = [this](const char *key) {
        return conn()
            .scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'WbMaster' AND ColIndex = ?"),
                    {QString::fromLatin1(key)})
            .toInt();
    };
    ui().answer(ResultOk);
    w->saveMasterFormat(0);
    ASSERT_EQ(newMessages(), QStringList{QStringLiteral("格式保存成功！")});
    EXPECT_EQ(ui().messages().last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(ui().messages().last().icon, IconInformation);
    EXPECT_EQ(width("001"), 1111);
    EXPECT_EQ(width("002"), 2222);

    g.setColWidth(layout.ColOf(u"001"), 3333);
    session_.env.DataConnect().close(); // every statement of the save fails
    ui().answer(ResultOk);
    w->saveMasterFormat(0);
    session_.env.DataConnect().open(params());
    ASSERT_EQ(newMessages(), QStringList{QStringLiteral("格式保存失败！")});
    EXPECT_EQ(ui().messages().last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(ui().messages().last().icon, IconStop);
    EXPECT_EQ(width("001"), 1111);
}

// A column the grid moved without its layout hearing of it (placed by code,
// not dragged) still takes its own width: the key the grid carries with the
// column decides, not the layout's record at that position.
TEST_F(DbWorkbenchWindow, ColumnWidthsFollowTheGridsKeys)
{
    auto w = openBench();
    Grid &g = *w->masterGrid(0);
    g.setColPosition(g.ColIndex(u"002"), g.ColIndex(u"001"));
    ASSERT_EQ(w->masterLayout(0).col(1).Texts.ColIndex, QStringLiteral("001")); // the layout stayed put
    ASSERT_EQ(g.ColIndex(u"002"), 1);
    g.setColWidth(g.ColIndex(u"001"), 1111);
    g.setColWidth(g.ColIndex(u"002"), 2222);
    ui().answer(ResultOk);
    w->saveMasterFormat(0);
    ASSERT_EQ(newMessages(), QStringList{QStringLiteral("格式保存成功！")});
    RecordSet rs = conn().query(
        QStringLiteral("SELECT ColIndex, ColWidth FROM Xt_Grid WHERE Grid_Code = 'WbMaster' AND ColId > 0 "
                       "ORDER BY ColIndex"));
    QStringList widths;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        widths << rs.text(u"ColIndex") + u'=' + rs.text(u"ColWidth");
    EXPECT_EQ(widths, QStringList({"001=1111", "002=2222"}));
}

// The poller starts with the first show; a failing tick is silent, tells
// the window to blank what it shows, and the next tick runs again.
TEST_F(DbWorkbenchWindow, FailedPollIsSilentAndRetried)
{
    auto w = openBench();
    ASSERT_NE(w->pollTimer(), nullptr);
    EXPECT_TRUE(w->pollTimer()->isActive());
    EXPECT_EQ(w->pollTimer()->interval(), 1000);
    pollThrows_ = true;
    w->pollNow();
    EXPECT_EQ(pollFailures_, 1);
    EXPECT_TRUE(newMessages().isEmpty());
    pollThrows_ = false;
    w->pollNow();
    EXPECT_EQ(polls_, 2);
    EXPECT_EQ(pollFailures_, 1);
    w->close();
    EXPECT_FALSE(w->pollTimer()->isActive());
}

// A master read by slices shows its first screen, reads on source after
// source, and keeps the sources a fill started with.
TEST_F(DbWorkbenchWindow, MasterReadBySlices)
{
    WorkbenchConfig cfg = config();
    WorkbenchPage &page = cfg.pages[0];
    const auto sliced = [](QStringList all) {
        return [all](Connection &, const QueryCondition &, RowSlice slice) {
            QVector<QVector<QVariant>> v;
            for (int i = slice.offset; i < all.size() && (slice.limit == 0 || i < slice.offset + slice.limit); ++i)
                v.push_back({all.at(i)});
            return rows({"model"}, v);
        };
    };
    bool virtualOn = false;
    page.masterSources[0].statement = sliced({"L1", "L2", "L3"});
    MasterSource second = page.masterSources[0];
    second.statement = sliced({"V1"});
    second.enabled = [&virtualOn] { return virtualOn; };
    page.masterSources.push_back(second);
    page.masterPageRows = 2;
    WorkbenchWindow w(cfg);
    w.show();
    const auto shown = [&w] {
        QStringList out;
        const int col = w.masterLayout(0).ColOf(u"001");
        for (int r = 1; r < w.masterGrid(0)->Rows(); ++r)
            out << w.masterGrid(0)->TextMatrix(r, col);
        return out.join(u',');
    };
    w.refreshMaster(0);
    virtualOn = true; // too late for this fill
    EXPECT_EQ(shown(), "L1,L2");
    EXPECT_TRUE(w.fetchMoreMaster(0));
    EXPECT_EQ(shown(), "L1,L2,L3");
    EXPECT_TRUE(w.masterComplete(0));
    EXPECT_FALSE(w.fetchMoreMaster(0));

    w.refreshMaster(0);
    EXPECT_EQ(shown(), "L1,L2");
    w.fetchMoreMaster(0);
    EXPECT_EQ(shown(), "L1,L2,L3,V1");
    // The slice ended with the rows asked for: only the next read can tell it was all.
    w.fetchMoreMaster(0);
    EXPECT_EQ(shown(), "L1,L2,L3,V1");
    EXPECT_TRUE(w.masterComplete(0));
}
