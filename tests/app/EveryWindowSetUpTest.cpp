#include "app/DispatchTable.h"
#include "app/FailingStatement.h"
#include "app/InstalledDocumentWindows.h"
#include "app/SetUpFailures.h"

#include "core/SetUpRows.h"
#include "templates/GridEditWindow.h"
#include "templates/LedgerWindow.h"
#include "templates/ListWindow.h"
#include "templates/PeriodCloseWindow.h"
#include "templates/QueryDialog.h"
#include "templates/SummaryReportWindow.h"
#include "templates/TickPicker.h"
#include "templates/WarehouseBatchActionWindow.h"
#include "templates/WindowSetUp.h"
#include "widgets/Grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace ly;

namespace {

// Every installed window kind; those that are no template's window are
// skipped when they are met.
std::vector<std::string> installedKinds()
{
    WindowRegistry registry;
    registerAllWindows(registry);
    std::vector<std::string> kinds;
    for (const QString &kind : registry.registeredKinds())
        kinds.push_back(kind.toStdString());
    return kinds;
}

// A layout a window's set-up reads: its table, the column its code is in,
// and the code.
struct LayoutRead {
    QString table;
    QString column;
    QString code;
};

// The layout a statement reads, if it reads one.
std::optional<LayoutRead> layoutReadBy(const TracedStatement &t)
{
    static const struct {
        const char *table;
        const char *column;
    } layouts[] = {{"xt_BillDesign", "BillCode"}, {"Xt_Grid", "Grid_Code"}, {"Xt_text_input", "Text_Group_Code"}};
    for (const auto &l : layouts) {
        const QString from = QStringLiteral("FROM %1 WHERE %2 = ?").arg(QLatin1String(l.table), QLatin1String(l.column));
        if (t.sql.contains(from, Qt::CaseInsensitive) && !t.values.isEmpty())
            return LayoutRead{QLatin1String(l.table), QLatin1String(l.column), t.values.first().toString()};
    }
    return std::nullopt;
}

// What an operator acts through, as the set-up step switches it off.
bool takesInput(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w))
        return !qobject_cast<const QToolBar *>(w->parentWidget());
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const Grid *>(w);
}

// The keys and buttons that stay on in a window left without its set-up:
// 帮助 and 退出, a dialog's close button.
QStringList keptKeys(const QWidget *w)
{
    if (dynamic_cast<const QueryDialog *>(w) || dynamic_cast<const TickPicker *>(w))
        return {QStringLiteral("QxCommand")};
    if (dynamic_cast<const PeriodCloseWindow *>(w))
        return {QStringLiteral("Cmd_Help"), QStringLiteral("Cmd_Exit")};
    if (dynamic_cast<const WarehouseBatchActionWindow *>(w))
        return {QStringLiteral("QuitCommand")};
    if (w->objectName() == u"KF_FrmKjrlb")
        return {QStringLiteral("Com_Qx")};
    return {QStringLiteral("bz"), QStringLiteral("fh")};
}

// The names of the keys, buttons, fields and grids `w` has on, but those it
// keeps (unnamed ones by their class).
QStringList onBesideKept(const QWidget *w)
{
    const QStringList kept = keptKeys(w);
    std::set<QString> on;
    for (const QAction *a : w->findChildren<QAction *>())
        if (!a->isSeparator() && a->isEnabled() && !a->objectName().isEmpty() && !kept.contains(a->objectName()))
            on.insert(a->objectName());
    for (const QWidget *c : w->findChildren<QWidget *>())
        if (takesInput(c) && c->isEnabled() && !kept.contains(c->objectName()))
            on.insert(c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName());
    return QStringList(on.begin(), on.end());
}

// Runs the toolbar key `key` of `w` as the frame and other windows run it.
void runByName(QWidget *w, const QString &key)
{
    if (auto *d = dynamic_cast<DocumentWindow *>(w))
        d->runToolbarAction(key);
    else if (auto *g = dynamic_cast<GridEditWindow *>(w))
        g->runAction(key);
    else if (auto *l = dynamic_cast<ListWindow *>(w))
        l->runAction(key);
    else if (auto *s = dynamic_cast<SummaryReportWindow *>(w))
        s->runAction(key);
    else if (auto *p = dynamic_cast<LedgerWindow *>(w))
        p->runAction(key);
}

class DbWindowSetUp : public InstalledDocumentWindowsTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        ui_->answer(ResultOk, 1000);
    }
    void TearDown() override
    {
        failing_.stop();
        InstalledDocumentWindowsTest::TearDown();
    }

    QString kind() const { return QString::fromStdString(GetParam()); }
    static Connection &station() { return Session::current().DataConnect(); }

    // What the desktop hands the window as it opens it.
    WindowArgs openingArgs() const
    {
        for (const DispatchRow &row : dispatchTable()) {
            if (row.window == kind() && !row.params.isEmpty())
                return row.params;
            if (row.second == kind() && !row.queryParams.isEmpty())
                return row.queryParams;
        }
        return {};
    }
    // The window opened as the desktop opens it (a document on a new one);
    // what it is made from is read as it is made or shown.
    QWidget *open()
    {
        QWidget *w = registry_.prepare(kind(), openingArgs());
        if (auto *d = dynamic_cast<DocumentWindow *>(w))
            showWithParams(*d, DocumentOpen{});
        else
            w->show();
        return w;
    }
    // A window of a template, made and released again: skips the case for
    // any other window, and for those whose own suites fail their set-up
    // statement by statement when `ownSuites` says so.
    bool templateWindow(bool ownSuites)
    {
        QWidget *w = registry_.instance(kind());
        const bool ofTemplate = dynamic_cast<SetUpWindow *>(w) != nullptr;
        const bool covered = dynamic_cast<DocumentWindow *>(w) || dynamic_cast<GridEditWindow *>(w);
        registry_.release(kind());
        return ofTemplate && !(ownSuites && covered);
    }
    // The statements of a whole opening, the window closed again.
    QVector<TracedStatement> openingStatements()
    {
        QVector<TracedStatement> sent;
        station().setStatementTrace([&sent](const TracedStatement &t) { sent << t; });
        QWidget *w = open();
        station().setStatementTrace({});
        EXPECT_TRUE(standsOnWholeSetUp(w));
        w->close();
        registry_.release(kind());
        return sent;
    }

    // The window as an opening that could not read its set-up whole leaves
    // it, telling `told`: blank, nothing on but 帮助 and 退出, no key or
    // timer sending a statement, closing writing nothing; the next opening
    // reads it whole.
    void checkLeftBlank(QWidget *w, const QString &told, const std::function<void()> &beforeNextOpening = {})
    {
        EXPECT_FALSE(standsOnWholeSetUp(w));
        EXPECT_EQ(onBesideKept(w).join(u' ').toStdString(), "");
        for (const Grid *g : w->findChildren<Grid *>())
            if (g->isVisibleTo(w)) {
                EXPECT_EQ(g->Rows(), g->FixedRows()) << g->objectName().toStdString();
            }

        // Every key clicked and as other code runs it by name, every timer
        // as it would fire, and the keys of the keyboard.
        const QStringList sent = statementsOf(station(), [&] {
            const QStringList kept = keptKeys(w);
            for (const QPointer<QAction> a : w->findChildren<QAction *>())
                if (a && !a->isSeparator() && !a->objectName().isEmpty() && !kept.contains(a->objectName())) {
                    const QString key = a->objectName();
                    a->trigger();
                    runByName(w, key);
                }
            for (const QPointer<QTimer> t : w->findChildren<QTimer *>())
                if (t)
                    QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
            for (const int key : {int(Qt::Key_F2), int(Qt::Key_F3), int(Qt::Key_F5), int(Qt::Key_F6),
                                  int(Qt::Key_Insert), int(Qt::Key_Delete), int(Qt::Key_Return)})
                QTest::keyClick(w, Qt::Key(key));
            for (const Qt::Key key : {Qt::Key_A, Qt::Key_P, Qt::Key_D})
                QTest::keyClick(w, key, Qt::ControlModifier);
        });
        EXPECT_EQ(sent.join(u'\n').toStdString(), "");
        EXPECT_EQ(ui_->texts().mid(told_).join(u'|').toStdString(), told.toStdString());
        const QStringList writes = writesOf(station(), [&] { w->close(); });
        EXPECT_EQ(writes.join(u'\n').toStdString(), "");
        // A window that goes when it closes is made afresh for the next opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        if (beforeNextOpening)
            beforeNextOpening();
        const qsizetype reopened = ui_->texts().size();
        QWidget *again = open();
        EXPECT_EQ(ui_->texts().mid(reopened).join(u'|').toStdString(), "");
        EXPECT_TRUE(standsOnWholeSetUp(again));
        EXPECT_NE(onBesideKept(again).join(u' ').toStdString(), "") << "something to act on";
        again->close();
    }

    // Statement `n` of the opening fails.
    void openWithStatementFailing(int n)
    {
        failing_.arm(station(), n);
        told_ = ui_->texts().size();
        QWidget *w = open();
        ASSERT_TRUE(failing_.fired());
        checkLeftBlank(w, setUpUnreadMessage(isPostgres()));
    }

    // The rows of `layout` are not on file as the window opens; they are
    // back for the next opening.
    void openWithLayoutMissing(const LayoutRead &layout)
    {
        const QString rename = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(layout.table, layout.column);
        const QString hidden = u'#' + layout.code.mid(1);
        ASSERT_GT(owner().execute(rename, {hidden, layout.code}), 0);
        told_ = ui_->texts().size();
        QWidget *w = open();
        checkLeftBlank(w, kWindowSetUpIncomplete, [&] { owner().execute(rename, {layout.code, hidden}); });
    }

    qsizetype told_ = 0;
    FailingStatement failing_{isPostgres(), [this] { return openSecond(); }};
};

} // namespace

// Every window of a template (but the document and grid-edit windows, whose
// own suites do it), each statement of its opening (its page setup, layouts,
// lists, options, the operator's department and rules) failed in turn, each
// case in a process of its own so that a crash is a failure: the operator
// is told in the program's words, the window is blank with nothing on but
// 帮助 and 退出, no key or timer of it sends a statement, closing it writes
// nothing, and the next opening reads it whole.
TEST_P(DbWindowSetUp, EachOpeningStatementFailedInTurn)
{
    if (!templateWindow(true))
        GTEST_SKIP() << "no template's window, or one of a suite of its own";
    const QVector<TracedStatement> statements = openingStatements();
    ASSERT_FALSE(statements.isEmpty());
    for (int n = 1; n <= statements.size(); ++n)
        EXPECT_TRUE(inOwnProcess([&] { openWithStatementFailing(n); }))
            << "statement " << n << ": " << statements.at(n - 1).sql.toStdString();
}

// Every window of a template, the rows of each design, grid layout and field
// group its opening reads missing in turn, each case in a process of its
// own: the window is left as a set-up that could not be read leaves it, and
// the operator is told that its set-up is not whole.
TEST_P(DbWindowSetUp, EachLayoutMissingInTurn)
{
    if (!templateWindow(false))
        GTEST_SKIP() << "no template's window";
    QVector<LayoutRead> layouts;
    for (const TracedStatement &t : openingStatements())
        if (const std::optional<LayoutRead> l = layoutReadBy(t))
            if (std::none_of(layouts.begin(), layouts.end(), [&](const LayoutRead &k) {
                    return k.table == l->table && k.code == l->code;
                }))
                layouts << *l;
    if (layouts.isEmpty())
        GTEST_SKIP() << "its opening reads no layout";
    for (const LayoutRead &l : layouts)
        EXPECT_TRUE(inOwnProcess([&] { openWithLayoutMissing(l); })) << l.table.toStdString() << " " << l.code.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DbWindowSetUp, ::testing::ValuesIn(installedKinds()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
