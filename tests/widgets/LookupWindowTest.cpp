/*
 * Opens the lookup windows over a seeded test database, works them with typed text, clicks and
 * keys, and compares what the grid showed with what the caller got back. A handler is queued with
 * onDialog before the call that opens the window, because that call is modal and returns after the
 * handler has finished with the dialog. Handlers therefore copy what they see into locals of the
 * test, which are compared once the call is over. Those that get an XT_TybmczFrm wait for its
 * first timer tick before they read or type anything, as the start text is not in place earlier.
 */
#include "app/Procedures.h"
#include "support/Waiting.h"
#include "widgets/AccountItemLookup.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The codes of a lookup grid's data rows, top to bottom.
QStringList gridCodes(const LookupDialogBase &w)
{
    QStringList out;
    const Grid &g = *w.CzxsGrid;
    // The column is found by its layout key, so the helper does not depend on where the code
    // column stands in the grid.
    const int col = w.gridLayout().ColOf(u"001");
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

// The code on the grid's current row, or an empty string while the cursor is above the first data
// row and so on no record.
QString currentCode(const LookupDialogBase &w)
{
    const Grid &g = *w.CzxsGrid;
    return g.Row() >= g.FixedRows() ? g.TextMatrix(g.Row(), w.gridLayout().ColOf(u"001")) : QString();
}

// Waits for the window's first tick, which puts the start text into the search box.
void firstTick(QDialog &d)
{
    // The cast holds for an XT_TybmczFrm alone, so an XT_ItemHelp dialog must not be passed in. A
    // stopped timer is the sign that the tick has run. If the wait times out the test is marked
    // failed, but the handler goes on and can still close its dialog.
    QTimer *timer = static_cast<XT_TybmczFrm &>(d).Timer1;
    EXPECT_TRUE(waitUntil([timer] { return !timer->isActive(); }));
}

} // namespace

// Seeds two operators, two salespeople and five customers that the tests below share. The expected
// lists and located rows are worked out from exactly these records, so adding or renaming a
// customer changes results in several tests.
class DbLookupWindow : public DbSessionTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the lines after it use the session and both
        // connections.
        DbSessionTest::SetUp();
        registerAllProcedures();
        // Operator 001 is not one of the salespeople and sees the customers of both. A test that
        // needs the narrower view switches to 002, who is an operator and a salesperson at once.
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        for (const auto &[code, explain] : {std::pair("001", "管理层"), std::pair("002", "业务员")})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QString::fromUtf8(code)},
                                                           {QStringLiteral("Explain"), QString::fromUtf8(explain)}});
        // The salespeople the customers name.
        for (const char *person : {"002", "003"})
            conn().insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QString::fromUtf8(person)},
                                                           {QStringLiteral("PersonName"), QString::fromUtf8(person)}});
        // C03 is the one stopped customer and must stay out of the lists, which leaves four rows.
        // Two names hold 北京, C01 at the start and A10 in the middle, so a search at the start and
        // a search anywhere give different rows. The code bj01 is in lower case to tell a match on
        // the code from one on the initials BJ.
        for (const auto &[code, name, person, stop] :
             {std::tuple("C05", "上海电子", "003", 0), std::tuple("C01", "北京电子", "002", 0),
              std::tuple("A10", "天津北京路店", "003", 0), std::tuple("C03", "深圳电子", "002", 1),
              std::tuple("bj01", "广州元件", "002", 0)})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QString::fromUtf8(code)},
                                                             {QStringLiteral("CusName"), QString::fromUtf8(name)},
                                                             {QStringLiteral("PersonCode"), QString::fromUtf8(person)},
                                                             {QStringLiteral("stopflag"), stop}});
    }
};

TEST_F(DbLookupWindow, CustomerLookupLocatesWhileTypingAndHandsBackTheChosenRow)
{
    ScriptedResponder ui;
    QStringList shown;
    QString located;
    ui.onDialog([&](QDialog &d) {
        auto &w = static_cast<XT_TybmczFrm &>(d);
        firstTick(d);
        // Taken before any typing: all four customers are listed although the window was opened
        // with 北京, so the start text moves the cursor and does not filter.
        shown = gridCodes(w);
        located = currentCode(w);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("客户参照"));
        EXPECT_TRUE(w.Chk_Blur->isChecked());
        EXPECT_FALSE(w.Bjcommand->isEnabled());
        // Code fits first, then names, then initials; codes are case-sensitive.
        // 模糊定位 finds names and initials anywhere, else at their start only.
        const std::tuple<bool, const char *, const char *> typing[] = {
            {true, "C0", "C01"},   {true, "北京", "A10"},   {true, "BJ", "A10"},  {true, "bj", "bj01"},
            {true, "gz", "bj01"},  {false, "北京", "C01"},  {false, "BJ", "C01"}, {false, "北京路", "C01"},
        };
        for (const auto &[fuzzy, typed, code] : typing) {
            w.Chk_Blur->setChecked(fuzzy);
            w.CodeText->setText(QString::fromUtf8(typed));
            EXPECT_EQ(currentCode(w), QString::fromUtf8(code)) << typed;
        }
        // The box is still unchecked from the last case, and 上海电子 is found because it starts with
        // the typed text.
        w.CodeText->setText(QStringLiteral("上海"));
        QTest::mouseClick(w.QdCommand, Qt::LeftButton);
        return d.result();
    });
    // The blanks around the lookup code are deliberate: the definition must be found all the same.
    const LookupResult r = OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral(" Xs_CZ_CustomerS "), QStringLiteral("北京"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A10"), QStringLiteral("bj01"), QStringLiteral("C01"), QStringLiteral("C05")}));
    // 北京 sits inside the name of A10, which comes before C01 in the list, so the first fit
    // anywhere wins over a later name that starts with the text.
    EXPECT_EQ(located, QStringLiteral("A10"));
    EXPECT_EQ(r.code, QStringLiteral("C05"));
    EXPECT_EQ(r.name, QStringLiteral("上海电子"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DbLookupWindow, SalespersonSeesOnlyHisCustomersAndCancelHandsBackNothing)
{
    // Set before the window opens, since the operator decides which rows are listed. Of the three
    // customers of 002, C03 is stopped, so two remain.
    session_.ctx.Str_OperatorCode = QStringLiteral("002");
    ScriptedResponder ui;
    QStringList shown;
    ui.onDialog([&](QDialog &d) {
        firstTick(d);
        shown = gridCodes(static_cast<XT_TybmczFrm &>(d));
        QTest::mouseClick(static_cast<XT_TybmczFrm &>(d).QxCommand, Qt::LeftButton);
        return d.result();
    });
    EXPECT_FALSE(OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_CustomerS"), QString()).chosen());
    // Sorting makes the comparison independent of the grid's order. It goes by character code,
    // which puts C01 before bj01, unlike the grid.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("C01"), QStringLiteral("bj01")}));

    // Esc closes as cancel does.
    ui.onDialog([&](QDialog &d) {
        firstTick(d);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    // Opened with C01 as start text, so the case covers leaving the window when a search text was
    // given; still nothing may be handed back.
    EXPECT_FALSE(OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_CustomerS"), QStringLiteral("C01")).chosen());
}

TEST_F(DbLookupWindow, TitleClickSortsAndTheSearchFollowsTheNewOrder)
{
    ScriptedResponder ui;
    QStringList before, after;
    QString located;
    ui.onDialog([&](QDialog &d) {
        auto &w = static_cast<XT_TybmczFrm &>(d);
        firstTick(d);
        before = gridCodes(w);
        Grid &g = *w.CzxsGrid;
        const int nameCol = w.gridLayout().ColOf(u"002");
        // A point in the heading row, 5 pixels right of the name column's left edge and 3 below
        // the top. CellLeftOf answers in twips while mouse events take pixels, hence the
        // conversion.
        const QPoint title(twipsToPixels(g.CellLeftOf(0, nameCol)) + 5, 3);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, title);
        after = gridCodes(w);
        // 电子 ends the names of both C01 and C05. In the opening order C01 comes first, after the
        // sort by name C05 does, so the row located tells which order the search walks.
        w.CodeText->setText(QStringLiteral("电子"));
        located = currentCode(w);
        // A click on the header chooses nothing; OK on the current row does.
        QTest::keyClick(w.CodeText, Qt::Key_Return);
        return d.result();
    });
    const LookupResult r = OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_CustomerS"), QString());
    EXPECT_EQ(before, (QStringList{QStringLiteral("A10"), QStringLiteral("bj01"), QStringLiteral("C01"), QStringLiteral("C05")}));
    // 上海电子, 北京电子, 天津北京路店, 广州元件 in code-point order.
    EXPECT_EQ(after, (QStringList{QStringLiteral("C05"), QStringLiteral("C01"), QStringLiteral("A10"), QStringLiteral("bj01")}));
    EXPECT_EQ(located, QStringLiteral("C05"));
    EXPECT_EQ(r.code, QStringLiteral("C05"));
}

TEST_F(DbLookupWindow, FieldLookupWithAOneUseQueryAndALookupThatCannotOpen)
{
    ScriptedResponder ui;
    FieldLayout layout;
    layout.hasLookup = true;
    layout.lookupKind = LookupKind::CodeLookup;
    layout.helpCode = QStringLiteral("Xs_CZ_CustomerS");
    // With the name shown, the field's text is the customer name and its tag holds the code, which
    // is what the checks after the first opening rely on.
    layout.shows = FieldShows::Name;
    EntryField field(layout);
    field.setText(QStringLiteral("上海"));

    // The window's own list for this opening: the start text is the "@".
    const StoredQuery oneUse{QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer WHERE PersonCode = ? "
                                            "AND CusName LIKE @"),
                             {QStringLiteral("003")}};
    QStringList shown;
    ui.onDialog([&](QDialog &d) {
        firstTick(d);
        shown = gridCodes(static_cast<XT_TybmczFrm &>(d));
        QTest::mouseClick(static_cast<XT_TybmczFrm &>(d).QdCommand, Qt::LeftButton);
        return d.result();
    });
    EXPECT_TRUE(field.openLookup(FieldLookupOptions{std::nullopt, oneUse}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("C05")});
    EXPECT_EQ(field.text(), QStringLiteral("上海电子"));
    EXPECT_EQ(field.tag(), QStringLiteral("C05"));
    EXPECT_FALSE(field.isChecked());

    // The next opening lists the stored query again.
    ui.onDialog([&](QDialog &d) {
        firstTick(d);
        shown = gridCodes(static_cast<XT_TybmczFrm &>(d));
        // The dialog is left open here; the responder ends it with the returned result, and
        // openLookup must treat that as a cancel.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(field.openLookup());
    // Four rows are again all customers that are not stopped, so nothing of the one-use query was
    // kept in the field.
    EXPECT_EQ(shown.size(), 4);
    EXPECT_EQ(field.text(), QStringLiteral("上海电子"));

    // No definition: the message, no window, the field unchanged.
    layout.helpCode = QStringLiteral("NoSuchLookup");
    field.applyFieldLayout(layout);
    // Text and tag get values that no lookup could produce here, so a failed opening that cleared
    // or replaced either would show.
    field.setValue(QStringLiteral("x"), QStringLiteral("y"));
    // The message needs an answer queued beforehand, or the responder reports it as unexpected.
    ui.answer(ResultOk);
    EXPECT_FALSE(field.openLookup());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("此字段编码参照调入时出现错误!")});
    EXPECT_EQ(ui.messages().last().icon, IconInformation);
    // The two dialogs are those of the earlier openings; a third would mean that a window came up
    // despite the missing definition.
    EXPECT_EQ(ui.dialogs().size(), 2);
    EXPECT_EQ(field.text(), QStringLiteral("x"));
    EXPECT_EQ(field.tag(), QStringLiteral("y"));
}

TEST_F(DbLookupWindow, AccountingItemLookupListsLeafItemsOfTheClass)
{
    // Each record is there for a rule: 1002 and 1001 are inserted out of order and must be listed
    // by code, 10 is not a leaf, and 2001 belongs to another class. Only 1002 carries the quantity
    // flag, which its row shows as √ in column 003.
    for (const auto &[cls, code, name, leaf, qty, measure] :
         {std::tuple("01", "1002", "Beta件", "1", 1, "个"), std::tuple("01", "1001", "Alpha", "1", 0, ""),
          std::tuple("01", "10", "上级", "0", 0, ""), std::tuple("02", "2001", "他类", "1", 0, "")})
        conn().insertRow(QStringLiteral("Cwzz_Item"), {{QStringLiteral("ItemClassCode"), QString::fromUtf8(cls)},
                                                       {QStringLiteral("ItemCode"), QString::fromUtf8(code)},
                                                       {QStringLiteral("ItemName"), QString::fromUtf8(name)},
                                                       {QStringLiteral("EndFlag"), QString::fromUtf8(leaf)},
                                                       {QStringLiteral("QuantityFlag"), qty},
                                                       {QStringLiteral("Measure"), QString::fromUtf8(measure)}});
    ScriptedResponder ui;
    QStringList shown;
    QString located, flag1002, flag1001, byName, lower;
    ui.onDialog([&](QDialog &d) {
        auto &w = static_cast<XT_ItemHelp &>(d);
        // This window is read at once, without a wait: its start text has already placed the
        // cursor when the handler runs.
        shown = gridCodes(w);
        located = currentCode(w);
        const Grid &g = *w.CzxsGrid;
        flag1002 = g.TextMatrix(g.FixedRows() + 1, w.gridLayout().ColOf(u"003"));
        flag1001 = g.TextMatrix(g.FixedRows(), w.gridLayout().ColOf(u"003"));
        // Moves the cursor off 1002 first. Otherwise the next search, which must find nothing,
        // could not be told from one that found Beta件.
        w.CodeText->setText(QStringLiteral("Alp"));
        byName = currentCode(w);
        w.CodeText->setText(QStringLiteral("beta"));
        lower = currentCode(w);
        w.CodeText->setText(QStringLiteral("1002"));
        QTest::mouseClick(w.QdCommand, Qt::LeftButton);
        return d.result();
    });
    const LookupResult r = OpenAccountItemLookup(QStringLiteral("01"), QStringLiteral(" 1002 "));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    EXPECT_EQ(located, QStringLiteral("1002"));
    EXPECT_EQ(flag1002, QStringLiteral("√"));
    EXPECT_EQ(flag1001, QString());
    EXPECT_EQ(byName, QStringLiteral("1001"));
    EXPECT_EQ(lower, QStringLiteral("1001")); // lower case finds no name; the row stays
    EXPECT_EQ(r.code, QStringLiteral("1002"));
    EXPECT_EQ(r.name, QStringLiteral("Beta件"));

    // A class without leaf items: OK hands back nothing.
    ui.onDialog([&](QDialog &d) {
        shown = gridCodes(static_cast<XT_ItemHelp &>(d));
        QTest::mouseClick(static_cast<XT_ItemHelp &>(d).QdCommand, Qt::LeftButton);
        return d.result();
    });
    // With no rows there is no current record, so even OK must give a result that is not chosen.
    EXPECT_FALSE(OpenAccountItemLookup(QStringLiteral("09"), QString()).chosen());
    EXPECT_TRUE(shown.isEmpty());
}

// F2 in a material cell with more materials than a list keeps whole: the
// window shows every row, reads pages as rows come into view, locates by code,
// name and initials and hands back the row located.
TEST_F(DbLookupWindow, MaterialLookupOverALongListReadsPagesAndLocates)
{
    // Taken from the limit itself, so the list stays long enough to be paged if the limit changes.
    // The codes searched for below also need at least 10000 rows, as M010000 must exist.
    const int n = LookupList::kWholeListLimit + 150;
    // Both statements build the same rows, M000001 upwards with names and initials that end in the
    // row number. The zero padding makes the order by code equal to the order by number. In the
    // SQLite text arg() fills the lowest marker, %1, and leaves %06d for printf.
    const QString sql = isPostgres()
        ? QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                         "SELECT 'M' || lpad(n::text, 6, '0'), '贴片元件' || n, 'TPYJ' || n, 'P', 1 "
                         "FROM generate_series(1, %1) n")
        : QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                         "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                         "SELECT 'M' || printf('%06d', n), '贴片元件' || n, 'TPYJ' || n, 'P', 1 FROM s");
    conn().executeDirect(sql.arg(n));
    // Written by the data layer, initials and all.
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M005000x")},
                                                     {QStringLiteral("MName"), QStringLiteral("北京电阻STM32")},
                                                     {QStringLiteral("issale"), 1}});

    ScriptedResponder ui;
    ui.onDialog([&](QDialog &d) {
        auto &w = static_cast<XT_TybmczFrm &>(d);
        firstTick(d);
        EXPECT_TRUE(w.list().paged());
        // Opening counts nothing: the length is an estimate, counted once the
        // window is idle on SQLite, the planner's on PostgreSQL.
        if (isPostgres()) {
            EXPECT_NEAR(w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows(), n + 1, (n + 1) / 5);
        } else {
            EXPECT_TRUE(waitUntil([&] { return !w.list().rowCountEstimated(); }));
            EXPECT_EQ(w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows(), n + 1);
        }
        EXPECT_EQ(currentCode(w), QStringLiteral("M005000")); // the start text, by its code
        // M01 is found as the start of a code, STM32 and 元件2015 inside a name, and BJDZ by
        // initials. The rows lie far apart, so a search has to reach beyond the pages already
        // read.
        const std::tuple<const char *, const char *> typing[] = {
            {"M01", "M010000"}, {"STM32", "M005000x"}, {"BJDZ", "M005000x"}, {"元件2015", "M002015"}};
        for (const auto &[typed, code] : typing) {
            w.CodeText->setText(QString::fromUtf8(typed));
            EXPECT_EQ(currentCode(w), QString::fromUtf8(code)) << typed;
        }
        // The last row (Ctrl+End counts an estimated length first), then the
        // first: each read as it comes into view.
        QTest::keyClick(w.CzxsGrid, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows(), n + 1);
        // The extra row stands in the middle, so the last code is still the one made from n.
        EXPECT_EQ(currentCode(w), QStringLiteral("M%1").arg(n, 6, 10, QChar(u'0')));
        EXPECT_EQ(w.CzxsGrid->TextMatrix(w.CzxsGrid->FixedRows(), w.gridLayout().ColOf(u"002")), QStringLiteral("贴片元件1"));
        // After jumps to both ends the number of pages held must stay within its bound, or a long
        // list would fill memory as it is scrolled.
        EXPECT_LE(w.list().pagesKept(), LookupList::kKeptPages);
        w.CodeText->setText(QStringLiteral("BJDZ"));
        QTest::mouseClick(w.QdCommand, Qt::LeftButton);
        return d.result();
    });
    const LookupResult r = OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_Material"), QStringLiteral("M005000"));
    EXPECT_EQ(r.code, QStringLiteral("M005000x"));
    EXPECT_EQ(r.name, QStringLiteral("北京电阻STM32"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// F2 over a long list opened at a code far down: the row located stands at an
// estimated place only until the window is idle, when the keys before it are
// counted and the cursor moves with its row to the row's own place. From
// there fifty Page_Down queued while nothing is painted, Ctrl+End then
// Page_Up, and a drag to the middle then a row clicked and Page_Down each show
// the rows at their own places, and the row handed back is the one under the
// cursor.
TEST_F(DbLookupWindow, ALongLookupShowsEveryRowAtItsPlaceAndKeepsTheRowUnderTheCursor)
{
    const int n = LookupList::kWholeListLimit + 150;
    const QString sql = isPostgres()
        ? QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                         "SELECT 'M' || lpad(n::text, 6, '0'), '贴片元件' || n, 'TPYJ' || n, 'P', 1 "
                         "FROM generate_series(1, %1) n")
        : QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                         "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                         "SELECT 'M' || printf('%06d', n), '贴片元件' || n, 'TPYJ' || n, 'P', 1 FROM s");
    conn().executeDirect(sql.arg(n));
    // The code that belongs at a data row counted from 0: row 7999 gives M008000. This holds only
    // because the numbered rows are the whole table; one extra record would shift every row after
    // it.
    const auto truth = [](int row) { return QStringLiteral("M%1").arg(row + 1, 6, 10, QChar(u'0')); };
    const int located = 8000 - 1;

    ScriptedResponder ui;
    QString chosen;
    ui.onDialog([&](QDialog &d) {
        auto &w = static_cast<XT_TybmczFrm &>(d);
        Grid &g = *w.CzxsGrid;
        const int first = g.FixedRows();
        const int col = w.gridLayout().ColOf(u"001");
        firstTick(d);
        EXPECT_EQ(currentCode(w), truth(located));
        // The code was right before this wait, but the row number may have been an estimate. Later
        // checks work out the expected code from the row number, so they need the settled
        // position.
        EXPECT_TRUE(waitUntil([&] { return g.Row() - first == located; }));
        EXPECT_EQ(currentCode(w), truth(located));
        // Repaints first, so that the rows in view are read as they would be on screen, then
        // compares each of them and the cursor's row with its computed code. ASSERT_EQ needs a
        // function that returns void; here it leaves this helper and not the dialog handler.
        const auto expectShownRight = [&](const char *what) {
            g.viewport()->repaint();
            for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
                ASSERT_EQ(g.TextMatrix(r, col), truth(r - first)) << what << ": " << r - first;
            EXPECT_EQ(currentCode(w), truth(g.Row() - first)) << what;
        };
        expectShownRight("located");
        // No repaint comes between the keys, so the cursor has to move on correctly through rows
        // that were never shown.
        for (int i = 0; i < 50; ++i)
            QTest::keyClick(&g, Qt::Key_PageDown);
        expectShownRight("fifty Page_Down queued");

        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        // Jumping to the end must leave the exact number of rows, not an estimate.
        EXPECT_EQ(g.Rows() - first, n);
        EXPECT_EQ(currentCode(w), truth(n - 1));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&g, Qt::Key_PageUp);
            expectShownRight("Ctrl+End then Page_Up");
        }

        const QString held = currentCode(w);
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
        expectShownRight("dragged to the middle");
        // Setting the row stands in for the click. It places the cursor inside the part dragged
        // to, so Page_Down starts from there and not from the row held before the drag.
        g.setRow(g.TopRow() + 1);
        QTest::keyClick(&g, Qt::Key_PageDown);
        expectShownRight("a row clicked, then Page_Down");
        // Guards the comparison after the window closes: a cursor that never left the old row
        // would otherwise pass as well.
        EXPECT_NE(currentCode(w), held);
        chosen = currentCode(w);
        QTest::mouseClick(w.QdCommand, Qt::LeftButton);
        return d.result();
    });
    const LookupResult r = OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_Material"), truth(located));
    EXPECT_EQ(r.code, chosen);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Every lookup an installed field or cell names opens on a fresh account set:
// a help row whose grid layout is missing leaves the operator with nothing but
// "此字段编码参照调入时出现错误!" on F2.
TEST_F(DbLookupWindow, EveryInstalledLookupOpens)
{
    QStringList helpCodes;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT help_code FROM Xt_tyhelp ORDER BY help_code")); !rs.eof();
         rs.moveNext())
        helpCodes << rs.trimmed(u"help_code");
    // An empty list would let the loop below pass without opening anything.
    ASSERT_FALSE(helpCodes.isEmpty());
    for (const QString &code : helpCodes) {
        // A fresh responder for each code keeps its messages apart, so a failure names the lookup
        // that caused it.
        ScriptedResponder ui;
        bool opened = false;
        ui.onDialog([&](QDialog &d) {
            // Set inside the handler, so it stays false when the lookup gives up before a window
            // appears.
            opened = true;
            firstTick(d);
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        });
        OpenFieldLookup(LookupKind::CodeLookup, code, QString());
        EXPECT_TRUE(opened) << code.toStdString();
        QStringList told;
        for (const MessageRequest &m : ui.messages())
            told << m.text;
        EXPECT_TRUE(told.isEmpty()) << code.toStdString() << ": " << told.join(u' ').toStdString();
    }
}
