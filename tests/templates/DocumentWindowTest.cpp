/*
 * Drives a TestBill through toolbar actions, function keys and closing, and checks what it then
 * shows: operStatus, enabled buttons, navigation set and position, header texts and grid rows. A
 * test opens the window through open(), then queues answers on ui before the step that raises a
 * message. Messages pile up in ui over a test, so later checks look at the last one, a tail of the
 * list or the total. operStatus reads "1" while browsing, "2" in a new entry and "3" while
 * editing. Rows changed through conn() play another workstation, because the window keeps the set
 * and document it loaded until it reads again.
 */
#include "templates/DocumentWindowFixture.h"
#include "app/FailingStatement.h"
#include "db/Connection.h"
#include "print/DocumentPrinting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ly;

namespace {

// The keys enabled while browsing an order with a navigation set, whatever its audit state. The
// audit and close keys depend on that state, so the tests add them through with().
const QStringList kBrowse = {QStringLiteral("dy"),    QStringLiteral("yl"),   QStringLiteral("xz"),
                             QStringLiteral("xg"),    QStringLiteral("sc"),   QStringLiteral("first"),
                             QStringLiteral("prev"),  QStringLiteral("next"), QStringLiteral("last"),
                             QStringLiteral("bz"),    QStringLiteral("fh")};

// Takes the list by value, so kBrowse itself stays unchanged. The result is sorted because
// enabledButtons() returns its keys sorted and list equality depends on order.
QStringList with(QStringList keys, const QStringList &more)
{
    keys += more;
    keys.sort();
    return keys;
}

// For states listed in full, such as a new entry or a read-only view, which lack keys that kBrowse
// holds.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

TEST_F(DbDocumentWindow, NewEntryOpensOnTheBusinessDateAndAbandonShowsTheFirstOfIt)
{
    TestBill &w = open(OpenMode::New);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("测试单"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("测 试 单"));
    // Each integer division by 2 can drop half a pixel, hence the tolerance of 1.
    EXPECT_NEAR(w.Lab_Title->x() + w.Lab_Title->width() / 2, w.width() / 2, 1);
    EXPECT_EQ(w.Lab_Djclzt->text(), QStringLiteral("1"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // The id label is empty during a new entry; a blank window after abandoning shows "0" instead.
    EXPECT_EQ(w.Lab_BillId->text(), QString());
    // The set is already built while entering, from the business date. Order 20 is dated one day
    // earlier and stays out.
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{11, 12, 13}));
    EXPECT_EQ(enabledButtons(w), sorted({QStringLiteral("zh"), QStringLiteral("sh"), QStringLiteral("bc"),
                                         QStringLiteral("fq"), QStringLiteral("bz"), QStringLiteral("fh")}));
    EXPECT_EQ(w.headerText(1), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(18), QStringLiteral("张经理"));
    EXPECT_TRUE(w.LrText(1)->isEnabled());
    // The number field stays disabled even in a new entry, so the focus starts on field 1.
    EXPECT_FALSE(w.LrText(0)->isEnabled());
    EXPECT_TRUE(w.LrText(1)->hasFocus());
    EXPECT_EQ(w.WglrGrid->Rows(), 10);
    EXPECT_TRUE(ui->messages().isEmpty());

    // Abandoning needs no answer here and goes to the first entry of the set, order 11, not back
    // to a blank window.
    w.runToolbarAction(QStringLiteral("fq"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(w.billId(), 11);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO11"));
    EXPECT_EQ(w.entry->lineCount(), 2);
    // Order 11 is not audited, so "shsh" is offered. "gb" is enabled as well, although closing an
    // unaudited order is refused with a message when it is run.
    EXPECT_EQ(enabledButtons(w), with(kBrowse, {QStringLiteral("shsh"), QStringLiteral("gb")}));
    EXPECT_FALSE(w.LrText(1)->isEnabled());
}

TEST_F(DbDocumentWindow, NewEntryOnAnEmptyDateLeavesNothingToMoveThrough)
{
    // Set before open(), because opening builds the set from this date. No order is dated
    // 2024-05-01.
    session_.ctx.Dat_BusinessDate = QDate(2024, 5, 1);
    TestBill &w = open(OpenMode::New);
    EXPECT_TRUE(w.navigationSet().isEmpty());
    for (const char *key : {"first", "prev", "next", "last"})
        w.runToolbarAction(QString::fromLatin1(key)); // disabled while entering, and the set is empty
    // Direct calls bypass the disabled buttons, so the empty set itself has to be handled: the
    // entry goes on and no message appears.
    w.MoveFirstBill();
    w.MoveLastBill();
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    w.runToolbarAction(QStringLiteral("fq"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // With no order to fall back on, abandoning leaves document 0, and the maker filled in for the
    // entry is cleared too.
    EXPECT_EQ(w.Lab_BillId->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.headerText(18).isEmpty());
    EXPECT_EQ(w.entry->lineCount(), 0);
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(DbDocumentWindow, NewEntryRefusedByTheRightLeavesABlankBrowsingWindow)
{
    session_.ctx.Str_OperatorCode = QStringLiteral("002");
    // Queued before open(), since the refusal is raised while the window is still opening.
    ui->answer(ResultOk);
    TestBill &w = open(OpenMode::New);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_TRUE(w.headerText(18).isEmpty());
    // The refusal stops the entry but not the building of the set: the three orders of the
    // business date can still be browsed.
    EXPECT_EQ(w.navigationSet().size(), 3);
}

TEST_F(DbDocumentWindow, FromAListTheNavigationFollowsTheListsCondition)
{
    // The values are bound to the placeholders in order: "SO12" excludes order 12, "M2" selects by
    // ware code.
    const QueryCondition cond{QStringLiteral(" where a.OrderCode <> ? and a.WareCode = ?"),
                              {QStringLiteral("SO12"), QStringLiteral("M2")}};
    TestBill &w = open(OpenMode::FromList, 13, cond);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(w.headerText(19), QStringLiteral("张经理"));
    // Order 20 is in the set although its date differs: the list's condition takes the place of
    // the business date.
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{11, 13, 20}));
    // Positions count from 0, so order 13 in {11, 13, 20} stands at 1.
    EXPECT_EQ(w.navigationPosition(), 1);
    // Audited: unaudit and close, no audit.
    EXPECT_EQ(enabledButtons(w), with(kBrowse, {QStringLiteral("shqs"), QStringLiteral("gb")}));

    w.runToolbarAction(QStringLiteral("last"));
    EXPECT_EQ(w.billId(), 20);
    w.runToolbarAction(QStringLiteral("next")); // beyond the end: the same order again
    EXPECT_EQ(w.billId(), 20);
    EXPECT_EQ(w.headerText(1), QStringLiteral("2024-04-14"));
    // The other end behaves alike: "prev" at position 0 stays on order 11, and the following
    // "next" moves one step to 13, which shows that no step was counted below 0.
    w.runToolbarAction(QStringLiteral("first"));
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(w.billId(), 11);
    EXPECT_EQ(w.navigationPosition(), 0);
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), 13);
}

TEST_F(DbDocumentWindow, AnOrderOutsideTheListsResultLiesPastItsEnd)
{
    // The condition excludes the very order being opened, so the window shows a document its own
    // set doesn't hold.
    const QueryCondition others{QStringLiteral(" where a.OrderBillMainId <> ?"), {12}};
    TestBill &w = open(OpenMode::FromList, 12, others);
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{11, 13, 20}));
    // Position 3 equals the size of the set, one past its last index.
    EXPECT_EQ(w.navigationPosition(), 3);
    // There is nothing after position 3, so the shown order 12 stays, although it isn't in the
    // set.
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), 12);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO12"));

    // Opened anew to start from position 3 again; one step back is index 2, order 20.
    TestBill &again = open(OpenMode::FromList, 12, others);
    again.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(again.billId(), 20);
}

TEST_F(DbDocumentWindow, ReadOnlyViewOffersNoEntryAndNoNavigation)
{
    TestBill &w = open(OpenMode::View, 12);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO12"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_TRUE(w.navigationSet().isEmpty());
    // Compared with kBrowse, the keys for new, edit, delete and the four moves are missing. The
    // state actions "shsh" and "gb" remain, so a view can still change an order's state.
    EXPECT_EQ(enabledButtons(w), sorted({QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("shsh"),
                                         QStringLiteral("gb"), QStringLiteral("bz"), QStringLiteral("fh")}));
    for (EntryField *f : w.headerFields()->fields())
        EXPECT_FALSE(f->isEnabled());
    // F5 and F3 stand for "xz" and "xg", which are disabled here, so neither key may start an
    // entry or an edit.
    keyToWindow(w, Qt::Key_F5);
    keyToWindow(w, Qt::Key_F3);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

TEST_F(DbDocumentWindow, AVanishedDocumentIsToldAndLeavesABlankWindow)
{
    TestBill &w = open(OpenMode::FromList, 12, {QStringLiteral(""), {}});
    conn().execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId = 11"));
    conn().execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId = 11"));
    ui->answer(ResultOk);
    // The set was read at opening and still names 11, so "prev" runs into the missing order.
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("该单据可能被其他用户删除!")});
    EXPECT_EQ(w.billId(), 0);
    EXPECT_TRUE(w.headerText(0).isEmpty());
    EXPECT_EQ(w.entry->lineCount(), 0);
    EXPECT_EQ(w.WglrGrid->Rows(), 10);
    // Nothing shown: nothing to edit, delete, audit or close.
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    // With document 0 these two do nothing and say nothing: the message count below stays at the
    // one notice already told.
    w.runToolbarAction(QStringLiteral("xg"));
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(ui->messages().size(), 1);
}

TEST_F(DbDocumentWindow, DeleteShowsANeighbourOrBlanksTheWindow)
{
    addOrder(14, QDate(2024, 4, 15));
    // Leaves 11, 12 and 14. The audited order 13 is kept out, as deleting an audited order is
    // refused.
    TestBill &w = open(OpenMode::FromList, 12, {QStringLiteral(" where a.OrderBillMainId <> 13 and a.OrderBillMainId < ?"), {20}});
    ASSERT_EQ(w.navigationSet(), (QVector<qint64>{11, 12, 14}));

    // The middle one: the next is shown.
    ui->answer(ResultOk);
    // Order 12 leaves index 1 and 14 moves up into it, so the position is still 1 while the
    // document changes.
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("请确认是否删除当前单据?")});
    EXPECT_EQ(ui->messages().last().buttons, MsgOkCancel);
    EXPECT_EQ(w.billId(), 14);
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{11, 14}));
    EXPECT_EQ(w.navigationPosition(), 1);
    EXPECT_EQ(lineRows(12), 0);
    EXPECT_TRUE(w.windowResult().changed);

    // Cancelled: nothing.
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(w.billId(), 14);

    // The last one: the one before it.
    ui->answer(ResultOk);
    // Order 14 was the last of {11, 14}; with nothing after it, the window steps back to 11.
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(w.billId(), 11);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO11"));

    // The only one: a blank window, browsing.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(w.billId(), 0);
    EXPECT_TRUE(w.headerText(0).isEmpty());
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_TRUE(w.navigationSet().isEmpty());
    // Four delete questions, one of them cancelled. Blanking the window after the last delete adds
    // no message about a missing document.
    EXPECT_EQ(ui->messages().size(), 4);
}

// Another workstation removed documents of the set meanwhile: the delete
// moves to one that is still there, with no message but its own.
TEST_F(DbDocumentWindow, DeleteSkipsNeighboursRemovedMeanwhile)
{
    for (qint64 id : {14, 15, 16})
        addOrder(id, QDate(2024, 4, 15));
    TestBill &w = open(OpenMode::FromList, 12, {QStringLiteral(" where a.OrderBillMainId <> 13 and a.OrderBillMainId < ?"), {20}});
    ASSERT_EQ(w.navigationSet(), (QVector<qint64>{11, 12, 14, 15, 16}));
    // Deletes behind the window's back: its navigation set goes on naming the removed ids.
    auto removeElsewhere = [this](qint64 id) {
        conn().execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {id});
        conn().execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id});
    };

    // The next one gone: the one after it.
    removeElsewhere(14);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("请确认是否删除当前单据?")});
    EXPECT_EQ(w.billId(), 15);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO15"));
    // Order 14 is dropped from the set along with the deleted 12, which puts 15 at index 1.
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{11, 15, 16}));
    EXPECT_EQ(w.navigationPosition(), 1);

    // The shown one and every later one gone: told once, then the one before.
    removeElsewhere(15);
    removeElsewhere(16);
    // Two answers for one action: the delete question, then the notice that the shown order 15 is
    // already gone.
    ui->answer(ResultOk);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    // mid(1) skips the question of the first delete. Order 16, also gone, adds no second notice.
    EXPECT_EQ(ui->texts().mid(1), (QStringList{QStringLiteral("请确认是否删除当前单据?"),
                                               QStringLiteral("该单据可能被其他用户删除!")}));
    // Nothing is left after the old position, so the search turns back to index 0.
    EXPECT_EQ(w.billId(), 11);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO11"));
    EXPECT_EQ(w.navigationPosition(), 0);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

TEST_F(DbDocumentWindow, EditAndDeleteOfAnAuditedDocumentAreRefused)
{
    TestBill &w = open(OpenMode::FromList, 12, {});
    // Audited by another workstation since it was loaded.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = 'X' WHERE OrderBillMainId = 12"));
    // The window loaded order 12 as unaudited, so the refusal can only come from reading the state
    // again when F3 is pressed.
    ui->answer(ResultOk);
    keyToWindow(w, Qt::Key_F3);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("该单据已审核确认,不能修改或删除!")});
    EXPECT_EQ(ui->messages().last().icon, IconInformation);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // Two answers: one for the delete question, one for the refusal that follows it.
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // Both lines are still there: the refusal leaves the order whole, not merely its main row.
    EXPECT_EQ(lineRows(12), 2);
    EXPECT_FALSE(w.windowResult().changed);
}

TEST_F(DbDocumentWindow, FunctionKeysWorkOnlyWhileTheirButtonsDo)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    // Hiding leaves the button enabled, so this separates the two conditions: a key needs its
    // button both shown and enabled.
    w.button(QStringLiteral("xz"))->setVisible(false);
    keyToWindow(w, Qt::Key_F5); // enabled but not shown
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    keyToWindow(w, Qt::Key_F6); // disabled while browsing
    EXPECT_EQ(w.saves, 0);

    keyToWindow(w, Qt::Key_F3);
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    w.button(QStringLiteral("xz"))->setVisible(true);
    keyToWindow(w, Qt::Key_F5); // disabled while editing
    keyToWindow(w, Qt::Key_F3);
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));

    // A cell that fails its check stops F6 before the save.
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(1, 1);
    // The first key goes to the grid and opens the editor; the remaining ones must go to Ydtext,
    // which then holds the input.
    QTest::keyClick(w.WglrGrid, 'B');
    QTest::keyClicks(w.entry->Ydtext, QStringLiteral("AD"));
    ui->answer(ResultOk);
    keyToWindow(w, Qt::Key_F6);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此存货编码不存在!")});
    EXPECT_EQ(w.saves, 0);
    EXPECT_FALSE(w.entry->Ydtext->isHidden()); // reopened on the cell
    w.entry->Ydtext->setText(QStringLiteral("M2"));
    // F6 first stores and checks the open cell, then saves. The name in column 2 below is filled
    // in by that check, without being typed.
    keyToWindow(w, Qt::Key_F6);
    EXPECT_EQ(w.saves, 1);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(w.WglrGrid->TextMatrix(1, 2), QStringLiteral("名称M2"));
}

TEST_F(DbDocumentWindow, ClosingAsksOnlyWhileEnteringAndHandsBackWhetherItWrote)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    w.runToolbarAction(QStringLiteral("fh"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ui->messages().isEmpty());
    EXPECT_FALSE(w.windowResult().changed);

    // A new opening starts afresh; an unsaved entry asks before it goes.
    open(OpenMode::New);
    // Refers to the window just opened; the earlier reference belongs to the first opening.
    TestBill &n = *bill_;
    ui->answer(ResultCancel);
    n.close();
    EXPECT_TRUE(n.isVisible());
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("单据尚未保存,是否退出?")});
    EXPECT_EQ(ui->messages().last().icon, IconQuestion);
    QTest::keyClick(&n, Qt::Key_Escape); // no way out
    EXPECT_TRUE(n.isVisible());

    // Saved, then a failed action: the result still says it wrote.
    n.runToolbarAction(QStringLiteral("bc"));
    // 100 is the starting value of TestBill::nextId. The new order is appended to the set, so it
    // stands at index 3 after 11, 12 and 13.
    EXPECT_EQ(n.billId(), 100);
    EXPECT_EQ(n.navigationSet(), (QVector<qint64>{11, 12, 13, 100}));
    EXPECT_EQ(n.navigationPosition(), 3);
    // A save that isn't accepted leaves the window editing, so "fh" below has to ask again before
    // it discards the edit.
    n.saveAccepts = false;
    n.runToolbarAction(QStringLiteral("xg"));
    n.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(n.operStatus(), QStringLiteral("3"));
    ui->answer(ResultOk);
    n.runToolbarAction(QStringLiteral("fh"));
    EXPECT_FALSE(n.isVisible());
    EXPECT_TRUE(n.windowResult().changed);

    // Reopened on the same instance: it loads again and has written nothing yet.
    n.setWindowParams({.Str_CallParam = OpenMode::View, .Lng_OpenBillID = 12});
    // Showing the window loads the document of the new parameters and clears the changed flag left
    // from the previous opening.
    n.show();
    EXPECT_EQ(n.headerText(0), QStringLiteral("SO12"));
    EXPECT_FALSE(n.windowResult().changed);
}

TEST_F(DbDocumentWindow, StateActionsWriteTheStateAndSetTheButtons)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    // One answer for each of the four actions below: close refused, audited, closed, unaudit
    // refused.
    ui->answer(ResultOk, 4);
    w.runToolbarAction(QStringLiteral("gb"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据没有审核,不能关闭!"));
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(w.headerText(19), QStringLiteral("张经理"));
    w.runToolbarAction(QStringLiteral("gb"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("关闭完毕!"));
    EXPECT_EQ(w.headerText(20), QStringLiteral("张经理"));
    // Once audited and closed, the order offers "shqs" and "dk" in place of "shsh" and "gb".
    // "shqs" is enabled even though a closed order refuses it.
    EXPECT_EQ(enabledButtons(w), with(kBrowse, {QStringLiteral("shqs"), QStringLiteral("dk")}));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已关闭,不能再弃审!"));
    // Read from the database, since the header text alone wouldn't show that the close was stored
    // and that the refused unaudit left it in place.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Closer FROM XS_OrderBillMain WHERE OrderBillMainId = 11")).toString(),
              QStringLiteral("张经理"));
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT CloseDate FROM XS_OrderBillMain WHERE OrderBillMainId = 11")).isValid());
    EXPECT_TRUE(w.windowResult().changed);
}

// Another workstation audited the order first: this window's 审核 is
// refused, and the read again after the refusal fails. The refusal is told
// and then that the order could not be shown again, never as the audit
// failing; the window keeps the order it showed.
TEST_F(DbDocumentWindow, ARefusedStateActionWhoseReadAgainFailsIsToldAsRefused)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = ? WHERE OrderBillMainId = 11"),
                   {QStringLiteral("李丽")});
    // One answer for the refusal, one for the notice that the order could not be read again.
    ui->answer(ResultOk, 2);
    FailingStatement failing(isPostgres(), [this] { return openSecond(); });
    // Armed only after open(), so that the failure meets the read after the refusal and not the
    // first load.
    failing.arm(session_.env.DataConnect(), 1,
                [](const TracedStatement &t) { return t.sql.contains(QStringLiteral("SELECT OrderCode")); });
    // Remembers how many messages came earlier, so that only those of this action are compared, in
    // their order.
    const qsizetype told = ui->texts().size();
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_TRUE(failing.fired());
    EXPECT_EQ(ui->texts().mid(told).join(u'|').toStdString(),
              (QStringLiteral("该单据已审核确认,不能再审核!|") + DocumentWindow::refusedButUnread()).toStdString());
    EXPECT_EQ(w.billId(), 11);
    EXPECT_EQ(w.headerText(0), QStringLiteral("SO11"));
    // The auditor written by the other workstation doesn't appear: the failed read leaves the
    // header as first loaded instead of half refreshed.
    EXPECT_EQ(w.headerText(19), QString());
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_FALSE(w.windowResult().changed);
}

TEST_F(DbDocumentWindow, EnterWalksTheHeaderBelowTheTabLimitAndTheApostropheNeverArrives)
{
    TestBill &w = open(OpenMode::New);
    ASSERT_TRUE(w.LrText(1)->hasFocus());
    QTest::keyClick(w.LrText(1), Qt::Key_Return);
    EXPECT_TRUE(w.LrText(2)->hasFocus());
    // Three keys are sent and two arrive: the apostrophe is dropped and the digits around it are
    // kept.
    QTest::keyClicks(w.LrText(2), QStringLiteral("1'2"));
    EXPECT_EQ(w.LrText(2)->text(), QStringLiteral("12"));
    // Field 4 stands at tab index 25: Enter is the field's own there.
    w.LrText(4)->setFocus();
    QTest::keyClick(w.LrText(4), Qt::Key_Return);
    EXPECT_TRUE(w.LrText(4)->hasFocus());
    // The apostrophe is dropped here too, so that filter isn't bound to the tab limit that governs
    // Enter.
    QTest::keyClicks(w.LrText(4), QStringLiteral("it's"));
    EXPECT_EQ(w.LrText(4)->text(), QStringLiteral("its"));
}

namespace {

// The printer of the print layouts, replaced: what it was asked to do.
class RecordingPrinting final : public DocumentPrinting {
public:
    // Installs a plain pointer to this object, so it must outlive the printing done through it;
    // the destructor withdraws the pointer.
    RecordingPrinting() { install(this); }
    ~RecordingPrinting() override { install(nullptr); }
    QDialog *loadPageSetup(const QString &, QWidget *) override { return nullptr; }
    // Records one flag per request: true for a print, false for a preview. Nothing reaches a
    // printer.
    void print(const DocumentPrintRequest &request, QWidget *) override { printed << request.printNow; }
    QVector<bool> printed;
};

} // namespace

TEST_F(DbDocumentWindow, PrintAsksFirstAndPreviewDoesNot)
{
    // Declared before the window opens and alive to the end of the test, so that every request
    // below lands in it.
    RecordingPrinting printing;
    TestBill &w = open(OpenMode::FromList, 12, {QStringLiteral(""), {}});

    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(ui->texts(), QStringList{QStringLiteral("请确认是否打印当前单据?")});
    EXPECT_EQ(ui->messages().last().buttons, MsgOkCancel);
    EXPECT_EQ(ui->messages().last().icon, IconQuestion);
    EXPECT_TRUE(printing.printed.isEmpty());

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(printing.printed, QVector<bool>{true});

    // The preview adds false without asking: the message count stays at the two print questions,
    // one cancelled and one confirmed.
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(printing.printed, (QVector<bool>{true, false}));
    EXPECT_EQ(ui->messages().size(), 2);
}
