/*
 * Opens a window whole once with its statements traced, then opens it again in forked processes
 * with one traced statement failed, or one set-up row the trace read deleted, and checks that the
 * window is left inert and that the opening after that is whole. The trace is the input of both
 * families of cases: its length gives the statements to fail, and its SQL and values lead to the
 * rows to delete. What the whole opening told is kept in the fixture before the cases fork, so
 * each of them can compare its reopening with it. A case installs its own session first, notes how
 * many messages there are, and then opens the window.
 */
#include "app/WindowSetUpCases.h"

#include "app/FailingStatement.h"
#include "app/ForkedCases.h"
#include "app/SetUpFailures.h"

#include "core/SetUpRows.h"
#include "print/DocumentPrintService.h"
#include "print/DocumentPrinting.h"
#include "settlement/Balance_KF_HandBalance.h"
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
#include <QDataStream>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <set>

using namespace ly;

// Names the row in a case's name and its failure message: code "G1" with key 3 in Xt_Grid gives
// "Xt_Grid G1 ColIndex=3". The parts of a two-column code are joined by a slash.
std::string SetUpRowRead::name() const
{
    QString n = table + u' ' + code.join(u'/');
    if (!keyColumn.isEmpty())
        n += u' ' + keyColumn + u'=' + RecordSet::variantText(key).trimmed();
    return n.toStdString();
}

// Puts the code columns first and the key column last, as "Grid_Code = ? AND ColIndex = ?" for a
// grid row. conditionValues() must keep the same order, since the values are bound by position.
QString SetUpRowRead::condition() const
{
    QStringList where;
    for (const QString &c : codeColumns)
        where << c + QStringLiteral(" = ?");
    if (!keyColumn.isEmpty())
        where << keyColumn + QStringLiteral(" = ?");
    return where.join(QStringLiteral(" AND "));
}

// One value for each placeholder of condition(): this relies on `code` and `codeColumns` having
// the same length, as setUpRowsRead() fills them.
QVariantList SetUpRowRead::conditionValues() const
{
    QVariantList values;
    for (const QString &c : code)
        values << c;
    // The test is on the column's name, not on the key's value, so that the number of values
    // agrees with condition() even where the key is null.
    if (!keyColumn.isEmpty())
        values << key;
    return values;
}

namespace {

// The tables windows are built from, each as its readers name it in a
// statement (a print layout through its view) and the columns its rows are
// found by; kept here apart from the program's own list, so that a reader
// the program forgot is found all the same.
struct LayoutTable {
    // Matched without regard to case in the traced SQL; it goes into a regular expression
    // unescaped, so it must be a plain name.
    const char *readAs;
    // The table itself, from which rows are read whole, deleted and put back; it differs from
    // `readAs` where the readers go through a view.
    const char *table;
    // In the order the readers bind them: the first must directly follow WHERE in their statement,
    // and the first bound values are taken as the code.
    QStringList codeColumns;
    // Tells apart the rows of one code; null where a code has a single row.
    const char *keyColumn;
};

const QVector<LayoutTable> &layoutTables()
{
    static const QVector<LayoutTable> tables{
        {"xt_BillDesign", "xt_BillDesign", {QStringLiteral("BillCode")}, nullptr},
        {"Xt_Grid", "Xt_Grid", {QStringLiteral("Grid_Code")}, "ColIndex"},
        {"Xt_text_input", "Xt_text_input", {QStringLiteral("Text_Group_Code")}, "text_index"},
        {"xt_dybbcs", "xt_dybbcs", {QStringLiteral("bbbm")}, nullptr},
        {"Xt_ComboList", "Xt_ComboList", {QStringLiteral("combo_code")}, "item_index"},
        {"Xt_tyhelp", "Xt_tyhelp", {QStringLiteral("help_code")}, nullptr},
        {"Xt_V_BillGridPrint", "xt_billgridprint", {QStringLiteral("Grid_Code"), QStringLiteral("PrintGridCode")}, "ColId"},
        {"Xt_V_BillTextPrint", "xt_billtextprint", {QStringLiteral("Text_Group_Code"), QStringLiteral("PrintTextCode")},
         "Text_Index"},
    };
    return tables;
}

// The keys and buttons that stay on in a window left without its set-up:
// 帮助 and 退出, or a dialog's own way out.
QStringList keptKeys(const QWidget *w)
{
    // The window's type decides first, then its object name, and a window found by neither keeps
    // the bz and fh keys.
    if (dynamic_cast<const QueryDialog *>(w) || dynamic_cast<const TickPicker *>(w))
        return {QStringLiteral("QxCommand")};
    if (dynamic_cast<const PeriodCloseWindow *>(w))
        return {QStringLiteral("Cmd_Help"), QStringLiteral("Cmd_Exit")};
    if (dynamic_cast<const WarehouseBatchActionWindow *>(w))
        return {QStringLiteral("QuitCommand")};
    static const QHash<QString, QStringList> byName{
        {QStringLiteral("KF_FrmKjrlb"), {QStringLiteral("Com_Qx")}},
        {QStringLiteral("Gy_CK_Supplier"), {}},
        {QStringLiteral("Gy_DeptAllot"), {QStringLiteral("bz"), QStringLiteral("tc")}},
        {QStringLiteral("Gy_WarehousePersonPower"), {QStringLiteral("bz"), QStringLiteral("tc")}},
        {QStringLiteral("Gy_WarehousePower"), {QStringLiteral("Command1")}},
        {QStringLiteral("Gy_linkman"), {QStringLiteral("Command1_1")}},
        {QStringLiteral("KF_FrmAccInfo"), {QStringLiteral("cmdOK_1")}},
        {QStringLiteral("Xs_SSGZ"), {QStringLiteral("Command2")}},
        {QStringLiteral("KF_FrmMateChoice"), {QStringLiteral("CmdExit")}},
        {QStringLiteral("Xs_I_ChoiceConsign"), {QStringLiteral("Command2")}},
        {QStringLiteral("XT_BgxsxmszFrm"), {QStringLiteral("QxCommand")}},
        {QStringLiteral("XT_TxItem"), {QStringLiteral("Command2")}},
        {QStringLiteral("DY_Dyymsz"), {QStringLiteral("bzCommand"), QStringLiteral("QxCommand")}},
    };
    // Looked up with an iterator because an empty list is an answer of its own: Gy_CK_Supplier
    // keeps nothing, while a name not in the table falls back to the default pair.
    const auto it = byName.constFind(w->objectName());
    return it != byName.constEnd() ? *it : QStringList{QStringLiteral("bz"), QStringLiteral("fh")};
}

// The names of the keys, buttons, fields and grids `w` has on, but those it
// keeps (unnamed ones by their class).
QStringList onBesideKept(const QWidget *w)
{
    const QStringList kept = keptKeys(w);
    // A set, so that an action and a widget of the same name are reported once and the list comes
    // out sorted, the same from run to run.
    std::set<QString> on;
    for (const QAction *a : w->findChildren<QAction *>())
        if (!a->isSeparator() && a->isEnabled() && !a->objectName().isEmpty() && !kept.contains(a->objectName()))
            on.insert(a->objectName());
    // isEnabled() is also false for a child of a disabled parent, so a window disabled as a whole
    // counts as having nothing on.
    for (const QWidget *c : w->findChildren<QWidget *>())
        if (ly::WindowSetUp::takesInput(c) && c->isEnabled() && !kept.contains(c->objectName()))
            on.insert(c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName());
    return QStringList(on.begin(), on.end());
}

// Runs the toolbar key `key` of `w` as the frame and other windows run it.
void runByName(QWidget *w, const QString &key)
{
    // Goes past the QAction, whose trigger() does nothing while it is disabled: the window's own
    // handler has to refuse the key. A window of none of these types has no such way in and is
    // left alone.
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
    else if (auto *h = dynamic_cast<Balance_KF_HandBalance *>(w))
        h->toolbarAction(key);
}

QString joined(const QStringList &l) { return l.join(u'|'); }

} // namespace

void WindowSetUpTest::SetUp()
{
    InstalledDocumentWindowsTest::SetUp();
    // A forked case has another process id, by which freshStation() knows that the sessions it
    // holds are inherited.
    testProcess_ = QCoreApplication::applicationPid();
    ui_->answer(ResultOk, 100000);
    // As the program runs: a document window reads its page setup too.
    installDocumentPrintService();
}

void WindowSetUpTest::TearDown()
{
    // The session of the fixture is installed again before the fresh one is destroyed, so the
    // current session is not left pointing at a destroyed object.
    DocumentPrinting::install(nullptr);
    Session::install(&session_);
    caseOwner_.reset();
    fresh_.reset();
    InstalledDocumentWindowsTest::TearDown();
}

// Follows the session installed at the moment of the call: a reference taken before freshStation()
// is not the connection the window opened after it uses.
Connection &WindowSetUpTest::station() { return Session::current().DataConnect(); }

void WindowSetUpTest::freshStation()
{
    // In a case's process the sessions before it are the parent's: left as
    // they are, never closed.
    if (QCoreApplication::applicationPid() != testProcess_) {
        (void)fresh_.release();
        (void)caseOwner_.release();
    }
    // In the test's own process this closes the sessions of an earlier call, with the fixture's
    // session current meanwhile. In a forked case both pointers were released above, as closing a
    // connection shared with the parent would end it for the parent too, and the reset does
    // nothing.
    Session::install(&session_);
    caseOwner_.reset();
    fresh_ = std::make_unique<Session>();
    fresh_->ctx = session_.ctx;
    fresh_->params = session_.params;
    fresh_->env.DataConnect().open(params());
    Session::install(fresh_.get());
}

// Opened on first use, so that it belongs to the process that uses it; in a forked case
// freshStation() must come first, to let go of one opened before the fork. It has the rights of
// the owner, apart from the station the window reads by.
Connection &WindowSetUpTest::caseOwner()
{
    if (!caseOwner_) {
        ConnectionParams p = params();
        p.user = settings().ownerUser;
        p.password = settings().ownerPassword;
        caseOwner_ = std::make_unique<Connection>();
        caseOwner_->open(p);
    }
    return *caseOwner_;
}

// The child's memory is lost to the parent, so the result comes back as bytes: what was told,
// whether the window takes the step, the number of statements, then the SQL and values of each.
// The reading below must keep the order and types of the writing.
WindowSetUpTest::TracedOpening WindowSetUpTest::traceOpening(const WindowOpening &opening)
{
    // In a process of its own, as each case opens it: a session of its own,
    // nothing of the window in the process before.
    const std::optional<QByteArray> traced = ForkedCase::produce(opening.name.toStdString() + " whole", [&] {
        freshStation();
        QVector<TracedStatement> setUp;
        QPointer<QWidget> window;
        // What is sent before the window is there (a dialog made for the
        // opening reads as it is made) is its set-up's too; a window that
        // takes no set-up step has only its opening.
        station().setStatementTrace([&](const TracedStatement &s) {
            // `window` is null until make() returns, so statements sent while a dialog is
            // constructed are counted. For a SetUpWindow the collecting ends once setUpWhole()
            // holds; for another window it goes on through the whole opening.
            const auto *w = dynamic_cast<const SetUpWindow *>(window.data());
            if (!window || !w || !w->setUpWhole())
                setUp << s;
        });
        const qsizetype told = ui_->texts().size();
        window = opening.make();
        opening.show(window);
        // Taken off before the checks below, and before the locals it holds by reference go out of
        // scope.
        station().setStatementTrace({});
        EXPECT_TRUE(window && standsOnWholeSetUp(window)) << "a whole opening";
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << ui_->texts().mid(told) << (dynamic_cast<SetUpWindow *>(window.data()) != nullptr) << qint32(setUp.size());
        for (const TracedStatement &s : std::as_const(setUp)) {
            QStringList values;
            for (const QVariant &v : s.values)
                values << RecordSet::variantText(v);
            stream << s.sql << values;
        }
        return out;
    });
    TracedOpening t;
    if (!traced) {
        ADD_FAILURE() << "a whole opening could not be traced";
        return t;
    }
    QDataStream stream(*traced);
    qint32 count = 0;
    // Kept as qint32 on both sides, since a stream read with another width would shift all that
    // follows.
    stream >> t.told >> t.takesStep >> count;
    for (qint32 i = 0; i < count; ++i) {
        TracedStatement s;
        QStringList values;
        stream >> s.sql >> values;
        for (const QString &v : std::as_const(values))
            s.values << v;
        t.setUp << s;
    }
    return t;
}

// Finds the layouts in the traced SQL, then reads their rows from file. "FROM Xt_V_BillGridPrint
// WHERE Grid_Code = ?" with the values "G1" and "P1" leads to the rows of xt_billgridprint with
// Grid_Code G1 and PrintGridCode P1, one entry a row. A layout with no rows on file adds nothing.
QVector<SetUpRowRead> WindowSetUpTest::setUpRowsRead(const QVector<TracedStatement> &statements)
{
    QVector<SetUpRowRead> rows;
    QSet<QString> layouts;
    for (const TracedStatement &st : statements)
        for (const LayoutTable &l : layoutTables()) {
            const QRegularExpression reads(QStringLiteral("\\bFROM\\s+%1\\s+WHERE\\s+%2\\s*=\\s*\\?")
                                               .arg(QLatin1String(l.readAs), l.codeColumns.first()),
                                           QRegularExpression::CaseInsensitiveOption);
            // Just the first code column is matched in the SQL; the count of values guards the
            // reading of the others by position.
            if (!reads.match(st.sql).hasMatch() || st.values.size() < l.codeColumns.size())
                continue;
            QStringList code;
            QStringList where;
            QVariantList args;
            for (int i = 0; i < l.codeColumns.size(); ++i) {
                code << RecordSet::variantText(st.values.at(i)).trimmed();
                where << l.codeColumns.at(i) + QStringLiteral(" = ?");
                args << code.last();
            }
            // A layout read twice in an opening, or under "G1" and "g1", is taken once; otherwise
            // its rows would be deleted in cases that repeat each other.
            if (layouts.contains(QLatin1String(l.table) + u'/' + code.join(u'/').toLower()))
                continue;
            layouts.insert(QLatin1String(l.table) + u'/' + code.join(u'/').toLower());
            // Read from the table and with all its columns, because this copy is what is inserted
            // again after the row's deletion.
            const RecordSet on = owner().query(
                QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QLatin1String(l.table), where.join(QStringLiteral(" AND "))),
                args);
            for (int r = 0; r < on.recordCount(); ++r) {
                SetUpRowRead row{QLatin1String(l.table), l.codeColumns, code,
                                 l.keyColumn ? QLatin1String(l.keyColumn) : QString(), {}, {}};
                if (l.keyColumn)
                    row.key = on.at(r, QString::fromLatin1(l.keyColumn));
                for (int c = 0; c < on.fieldCount(); ++c)
                    row.row.insert(on.fieldName(c), on.at(r, c));
                rows << row;
            }
        }
    return rows;
}

// `told_` must hold the number of messages from before the failed opening, and `wholeTold_` what a
// whole one tells. The window is checked as it stands, then acted on, closed and opened once more,
// so `w` must not be used after the close.
void WindowSetUpTest::checkLeftBlank(const WindowOpening &opening, QWidget *w, const QString &told,
                                     const std::function<void()> &beforeNextOpening)
{
    EXPECT_FALSE(standsOnWholeSetUp(w));
    EXPECT_EQ(onBesideKept(w).join(u' ').toStdString(), "");
    for (const Grid *g : w->findChildren<Grid *>())
        if (g->isVisibleTo(w)) {
            // With no more rows than the fixed ones, the grid shows its headings at most and no
            // data.
            EXPECT_EQ(g->Rows(), g->FixedRows()) << g->objectName().toStdString();
        }

    // Every key clicked and as other code runs it by name, every timer as
    // it would fire, and the keys of the keyboard: nothing is sent.
    const QStringList sent = statementsOf(station(), [&] {
        const QStringList kept = keptKeys(w);
        for (const QPointer<QAction> a : w->findChildren<QAction *>())
            if (a && !a->isSeparator() && !a->objectName().isEmpty() && !kept.contains(a->objectName())) {
                // Copied before the trigger, which may delete the action; the QPointers around
                // these loops guard against the same.
                const QString key = a->objectName();
                a->trigger();
                runByName(w, key);
            }
        // The buttons of a toolbar are its keys, run above.
        for (const QPointer<QAbstractButton> b : w->findChildren<QAbstractButton *>())
            if (b && !kept.contains(b->objectName()) && !qobject_cast<QToolBar *>(b->parentWidget()))
                b->click();
        // Emits timeout at once whether or not the timer is running, so a slot connected to a
        // stopped timer is tried as well.
        for (const QPointer<QTimer> t : w->findChildren<QTimer *>())
            if (t)
                QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
        for (const int key : {int(Qt::Key_F2), int(Qt::Key_F3), int(Qt::Key_F5), int(Qt::Key_F6), int(Qt::Key_Insert),
                              int(Qt::Key_Delete), int(Qt::Key_Return)})
            QTest::keyClick(w, Qt::Key(key));
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_P, Qt::Key_D})
            QTest::keyClick(w, key, Qt::ControlModifier);
    });
    EXPECT_EQ(sent.join(u'\n').toStdString(), "");
    // Compared after the keys have run, so it also holds that none of them told anything more: the
    // one message of the opening is all there is.
    EXPECT_EQ(joined(ui_->texts().mid(told_)).toStdString(), told.toStdString());
    // Unlike the keys above, closing is held to writing nothing; a statement that reads is not
    // counted here.
    const QStringList writes = writesOf(station(), [&] {
        w->close();
        opening.closed(w);
    });
    EXPECT_EQ(writes.join(u'\n').toStdString(), "");
    // A window that goes when it closes is made afresh for the next opening.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (beforeNextOpening)
        beforeNextOpening();
    // Counted afresh, so that the failed opening's message is not taken for one of the
    // reopening's.
    const qsizetype reopened = ui_->texts().size();
    QWidget *again = opening.open();
    EXPECT_EQ(joined(ui_->texts().mid(reopened)).toStdString(), joined(wholeTold_).toStdString());
    EXPECT_TRUE(standsOnWholeSetUp(again));
    EXPECT_NE(onBesideKept(again).join(u' ').toStdString(), "") << "something to act on";
    again->close();
    opening.closed(again);
}

// The trace comes first, as both families are built from it. A window without the set-up step
// passes if its opening sent no statement at all, and fails with the first one it sent otherwise.
void WindowSetUpTest::eachSetUpFailure(const WindowOpening &w, SetUpCases cases)
{
    const TracedOpening whole = traceOpening(w);
    if (!whole.takesStep) {
        // Nothing read as it opens, nothing to fail: no step is needed.
        EXPECT_EQ(whole.setUp.isEmpty() ? std::string() : whole.setUp.first().sql.toStdString(), "")
            << "reads the database as it opens without the set-up step";
        return;
    }
    // Set before the cases fork, so that each child inherits it for its reopening.
    wholeTold_ = whole.told;
    // Each test excludes the other family, so Both passes the two of them.
    if (cases != SetUpCases::Rows)
        eachOpeningStatementFailed(w, whole);
    if (cases != SetUpCases::Statements)
        eachSetUpRowMissing(w, whole);
}

void WindowSetUpTest::eachOpeningStatementFailed(const WindowOpening &w, const TracedOpening &whole)
{
    // Statements are counted from 1 as arm() takes them, so case 3 fails the one at index 2 of the
    // trace.
    for (int n = 1; n <= whole.setUp.size(); ++n) {
        const std::string name = w.name.toStdString() + " statement " + std::to_string(n);
        const bool passed = ForkedCase::run(name, [&] {
            freshStation();
            FailingStatement failing(isPostgres(), [this] { return openSecond(); });
            // Armed after freshStation(), on the new connection and right before the opening, so
            // that the count starts where the trace's did.
            failing.arm(station(), n);
            told_ = ui_->texts().size();
            QWidget *opened = w.open();
            // If the opening sent fewer statements than n, nothing failed and the window would
            // rightly be whole; the case stops here rather than check it for blankness.
            ASSERT_TRUE(failing.fired());
            checkLeftBlank(w, opened, setUpUnreadMessage(isPostgres()));
        });
        EXPECT_TRUE(passed) << name << ": " << whole.setUp.at(n - 1).sql.toStdString();
    }
}

// Rows are deleted for good, not in a transaction held open, so each must be on file again before
// the next case. The case puts its row back before it reopens the window; the parent then counts
// the row and inserts it if the case ended too early, which avoids a duplicate.
void WindowSetUpTest::eachSetUpRowMissing(const WindowOpening &w, const TracedOpening &whole)
{
    for (const SetUpRowRead &row : setUpRowsRead(whole.setUp)) {
        const QString condition = row.condition();
        const QVariantList args = row.conditionValues();
        const std::string name = w.name.toStdString() + " without " + row.name();
        const bool passed = ForkedCase::run(name, [&] {
            freshStation();
            // Exactly one row must go: none would leave the opening whole, and several could not
            // be put back from the single row kept.
            ASSERT_EQ(caseOwner().execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(row.table, condition), args), 1);
            told_ = ui_->texts().size();
            QWidget *opened = w.open();
            // The row goes back by the owner's connection between the close and the reopening,
            // which must then read it and stand whole.
            checkLeftBlank(w, opened, kWindowSetUpIncomplete, [&] { caseOwner().insertRow(row.table, row.row); });
        });
        EXPECT_TRUE(passed) << name;
        // A case that could not put its row back leaves it to the next.
        if (owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(row.table, condition), args).toInt() == 0)
            owner().insertRow(row.table, row.row);
    }
}
