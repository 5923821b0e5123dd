// The code table window template, driven through its first copy, the
// receive/issue categories.
#include "CodeTableTestSupport.h"

#include "basedata/Gy_InOutClass.h"
#include "core/Rights.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"

#include <QRadioButton>
#include <QTabWidget>

using namespace ly;

namespace {

const QString kEdit = QStringLiteral("Gy_InOutClass_Edit");

} // namespace

// Four categories, one of them in use, and an operator who may edit them. The tests count on
// exactly these rows: a refused save must leave rowCount() at 4.
class DbCodeTable : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        // Must come first: it writes the operator T01, whom grant() below gives the right.
        DbCodeTableTest::SetUp();
        // "9" sorts after "10" only when codes are compared as text, and "A1" is the code that "
        // a1 " must collide with; the tests below use both.
        for (const auto &[code, name, flag] : {std::tuple("01", "采购入库", 1), std::tuple("02", "销售出库", 0),
                                               std::tuple("9", "其他入库", 1), std::tuple("A1", "调拨出库", 0)})
            conn().execute(QStringLiteral("INSERT INTO Gy_InOutClass (InOutClassCode, InOutClassName, inoutflag) "
                                          "VALUES (?, ?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), flag});
        // A warehouse document of category 02 keeps it from deletion.
        conn().execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, InOutClassCode) VALUES (1, '1202', '02')"));
        // Granted before any window opens, since a right granted later does not unlock the save
        // button of an open window.
        grant({kEdit});
    }

    QString nameOf(const QString &code)
    {
        return valueOf(QStringLiteral("SELECT InOutClassName FROM Gy_InOutClass WHERE InOutClassCode = ?"), {code});
    }
    int rowCount() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutClass")).toInt(); }
};

TEST_F(DbCodeTable, OpensOnTheListInBrowseState)
{
    auto w = open<Gy_InOutClass>();
    EXPECT_EQ(codes(*w), (QStringList{"01", "02", "9", "A1"}));
    // Column 003 shows the flag as a word: 1 as 收, 0 as 发.
    EXPECT_EQ(cell(*w, "01", "003"), "收");
    EXPECT_EQ(cell(*w, "02", "003"), "发");
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    EXPECT_EQ(w->StTab->currentIndex(), 0);
    EXPECT_FALSE(w->StTab->isTabEnabled(1));
    EXPECT_FALSE(w->Frame1->isEnabled());
    EXPECT_EQ(w->Str_RightEdit, kEdit);
    EXPECT_EQ(w->ReportTitle, "收 发 类 别 设 置");
    EXPECT_EQ(w->windowTitle(), "收发类别设置");
    EXPECT_TRUE(w->Option1->isChecked());
    // The pointer is tested before isEnabled(), so a missing button fails with its key as the
    // message instead of crashing the test.
    for (const char *key : {"ymsz", "dy", "yl", "zj", "xg", "sc", "sx", "bz", "fh", "bcgs", "hfmrgs", "szxsxm"})
        EXPECT_TRUE(w->toolButton(QString::fromLatin1(key)) && w->toolButton(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_EQ(w->toolButton("zj")->toolTip(), "点击或按Ctrl+A增加记录");
    EXPECT_TRUE(newMessages().isEmpty());
}

// Every refused save shows one message, puts the focus on its field, writes
// nothing and keeps the state and the panel; an edited row may keep its name.
TEST_F(DbCodeTable, SaveChecksDuplicatesAndRequiredFields)
{
    // In the edit cases `code` is null and never read, since the code field is locked there.
    // `focus` is an index into LrText and is looked at only when a message is expected.
    struct Case {
        const char *what;
        const char *editRow; // "" for a new row
        const char *code;
        const char *name;
        const char *message; // "" when the save goes through
        int focus;
    };
    const Case cases[] = {
        {"code taken", "", "01", "新类别", "收发类别编码重复!", 0},
        {"code taken, other case and blanks", "", " a1 ", "新类别", "收发类别编码重复!", 0},
        {"name taken", "", "05", "采购入库", "收发类别名称重复!", 1},
        {"name taken, with blanks", "", "05", " 采购入库 ", "收发类别名称重复!", 1},
        {"code empty", "", "", "新类别", "收发类别编码不能为空!", 0},
        {"name empty", "", "05", "", "收发类别名称不能为空!", 1},
        {"edit to another row's name", "01", nullptr, "销售出库", "收发类别名称重复!", 1},
        {"edit keeping its own name", "01", nullptr, "采购入库", "", -1},
    };
    // Each case opens a window of its own, so no typed text or state carries over. The table is
    // shared, which works because refused saves write nothing and the last case saves the name the
    // row already has.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open<Gy_InOutClass>();
        const bool editing = *c.editRow != 0;
        if (editing) {
            // Without its row the edit would open on another category, so the test stops here.
            ASSERT_TRUE(select(*w, QString::fromUtf8(c.editRow)));
            press(*w, "xg");
            EXPECT_FALSE(w->LrText[0]->isEnabled());
            EXPECT_EQ(focusedField(*w), 1);
        } else {
            press(*w, "zj");
            EXPECT_EQ(focusedField(*w), 0);
            type(w->LrText[0], QString::fromUtf8(c.code));
        }
        type(w->LrText[1], QString::fromUtf8(c.name));
        // The answer is queued before the click, because the message comes up while save() is
        // still running.
        if (*c.message)
            ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(rowCount(), 4);
        EXPECT_EQ(nameOf("01"), "采购入库");
        if (*c.message) {
            EXPECT_EQ(focusedField(*w), c.focus);
            EXPECT_EQ(w->EditState, editing ? CodeTableWindow::Edit : CodeTableWindow::New);
            // Compared with the text as typed, blanks included: a refused save does not trim what
            // the panel shows.
            EXPECT_EQ(w->LrText[1]->text(), QString::fromUtf8(c.name));
        } else {
            // A saved edit goes back to the list without a message; a saved new row, in the next
            // test, reports it and keeps the panel open.
            EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
            EXPECT_EQ(w->StTab->currentIndex(), 0);
        }
    }
}

TEST_F(DbCodeTable, NewRowIsListedInTextOrderAndThePanelStaysForTheNext)
{
    auto w = open<Gy_InOutClass>();
    press(*w, "zj");
    // The blank before the code and the one after the name must be gone in the database: the
    // queries below look for exactly '10' and "调拨入库".
    type(w->LrText[0], QStringLiteral(" 10"));
    type(w->LrText[1], QStringLiteral("调拨入库 "));
    // Option2 stands for 发, stored as flag 0.
    w->Option2->setChecked(true);
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT InOutClassName FROM Gy_InOutClass WHERE InOutClassCode = '10'"), {}), "调拨入库");
    EXPECT_EQ(valueOf(QStringLiteral("SELECT inoutflag FROM Gy_InOutClass WHERE InOutClassCode = '10'"), {}), "0");
    // Compared as text: "10" before "9".
    EXPECT_EQ(codes(*w), (QStringList{"01", "02", "10", "9", "A1"}));
    EXPECT_EQ(cell(*w, "10", "002"), "调拨入库");
    EXPECT_EQ(cell(*w, "10", "003"), "发");
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_EQ(w->StTab->currentIndex(), 1);
    EXPECT_TRUE(w->LrText[0]->text().isEmpty());
    EXPECT_TRUE(w->LrText[1]->text().isEmpty());
    EXPECT_EQ(focusedField(*w), 0);
    // The next new row starts with the flag the panel shows.
    EXPECT_TRUE(w->Option2->isChecked());
}

TEST_F(DbCodeTable, DeleteAsksAndRefusesARowInUse)
{
    // Three deletions follow: cancelled, refused by the database, carried out. The cancelled one
    // leaves "9" in place for the last.
    auto w = open<Gy_InOutClass>();
    // Cancel keeps the row.
    ASSERT_TRUE(select(*w, "9"));
    ui().answer(ResultCancel);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(ui().messages().last().buttons, MsgOkCancel);
    EXPECT_EQ(nameOf("9"), "其他入库");

    // The database refuses a category that a document uses.
    ASSERT_TRUE(select(*w, "02"));
    // Two answers, for two messages: the question, then the refusal that follows its OK.
    ui().answer(ResultOk).answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "此收发类别已经被使用,不能删除!"}));
    EXPECT_EQ(ui().messages().last().icon, IconStop);
    EXPECT_EQ(nameOf("02"), "销售出库");
    // The refused row must still be in the list as well as in the table.
    EXPECT_EQ(codes(*w), (QStringList{"01", "02", "9", "A1"}));

    ASSERT_TRUE(select(*w, "9"));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(nameOf("9"), "<none>");
    EXPECT_EQ(codes(*w), (QStringList{"01", "02", "A1"}));
}

// Rows deleted by another workstation: showing one returns to the list, and
// saving one writes nothing (it is not made again).
TEST_F(DbCodeTable, ARowDeletedByAnotherUserIsReportedAndNotWritten)
{
    auto w = open<Gy_InOutClass>();
    ASSERT_TRUE(select(*w, "9"));
    press(*w, "xg");
    ASSERT_EQ(w->EditState, CodeTableWindow::Edit);
    // Deleted behind the window's back, after the panel has opened on the row, so only the save
    // can notice it.
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutClass WHERE InOutClassCode = '9'"));
    type(w->LrText[1], QStringLiteral("改名"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"该记录已经被其他人删除,请刷新当前数据!"});
    EXPECT_EQ(nameOf("9"), "<none>");
    // Four rows less the deleted one. A save that fell back to an insert would give 4 again.
    EXPECT_EQ(rowCount(), 3);
    // Unlike a refused duplicate, which keeps the panel open, this ends the edit: there is no row
    // left to correct.
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    // Opening the stale grid row says the same and stays on the list.
    ASSERT_TRUE(select(*w, "9"));
    ui().answer(ResultOk);
    press(*w, "xg");
    EXPECT_EQ(newMessages(), QStringList{"该记录已经被其他人删除,请刷新当前数据!"});
    EXPECT_EQ(ui().messages().last().icon, IconInformation);
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    EXPECT_EQ(w->StTab->currentIndex(), 0);
    // The list has kept the deleted row until now, which is why "9" could still be selected; the
    // refresh drops it.
    press(*w, "sx");
    EXPECT_EQ(codes(*w), (QStringList{"01", "02", "A1"}));
}

namespace {
// A workstation whose duplicate tests see nothing: the row of the same code
// or name came from another workstation after them.
class RacedCategories : public Gy_InOutClass {
protected:
    bool codeExists(Connection &conn, const QString &code) override
    {
        // Says no on the first call without asking the table, since `&&` stops at the counter;
        // later calls give the real answer. The counter goes up either way.
        return tests++ > 0 && Gy_InOutClass::codeExists(conn, code);
    }
    bool nameExists(Connection &conn, const QString &name, const QString &except) override
    {
        // The limit is 1 here because the code's test counts too: with the code tested first (0)
        // and the name second (1), both say no and the save goes on to the database.
        return tests++ > 1 && Gy_InOutClass::nameExists(conn, name, except);
    }

public:
    // Calls of both tests together, counted per window.
    int tests = 0;
};
} // namespace

TEST_F(DbCodeTable, TheUniqueIndexCatchesADuplicateTheTestsMissed)
{
    // "01" is taken while its name is new; "05" is free while its name belongs to "9". Each row
    // breaks one rule only, so message and focus show which was recognised.
    for (const auto &[code, name, message, focus] :
         {std::tuple("01", "新类别", "收发类别编码重复!", 0), std::tuple("05", "其他入库", "收发类别名称重复!", 1)}) {
        // A new window for each case starts the counter at 0 again; a used one would find the
        // duplicate by its own tests and never reach the index.
        auto w = open<RacedCategories>();
        press(*w, "zj");
        type(w->LrText[0], QString::fromUtf8(code));
        type(w->LrText[1], QString::fromUtf8(name));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(focusedField(*w), focus);
        EXPECT_EQ(rowCount(), 4);
        EXPECT_EQ(w->EditState, CodeTableWindow::New);
    }
}

TEST_F(DbCodeTable, WithoutTheEditRightRowsCanBeViewedButNotChanged)
{
    // grant() sets exactly the rights listed, so the empty list takes away the one SetUp gave.
    grant({});
    auto w = open<Gy_InOutClass>();
    ui().answer(ResultOk);
    press(*w, "zj");
    EXPECT_EQ(newMessages(), QStringList{rightRefusedMessage()});
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    ASSERT_TRUE(select(*w, "01"));
    press(*w, "xg");
    // Opening a row needs no right and shows no message; only the save button is locked.
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(w->EditState, CodeTableWindow::Edit);
    EXPECT_EQ(w->LrText[1]->text(), "采购入库");
    EXPECT_FALSE(w->BcCommand->isEnabled());
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{rightRefusedMessage()});
    EXPECT_EQ(nameOf("01"), "采购入库");

    // Granted later, the save button stays locked while the window is open.
    grant({kEdit});
    press(*w, "xg");
    EXPECT_FALSE(w->BcCommand->isEnabled());
}

TEST_F(DbCodeTable, KeysOfTheWindow)
{
    auto w = open<Gy_InOutClass>();
    // Ctrl+A adds; in the new state Ctrl+D does nothing.
    QTest::keyRelease(w->CzxsGrid, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->EditState, CodeTableWindow::New);
    QTest::keyRelease(w->LrText[0], Qt::Key_D, Qt::ControlModifier);
    // No answer is queued here, and none is needed: Ctrl+D must not even ask its question.
    EXPECT_TRUE(newMessages().isEmpty());
    // The apostrophe never reaches a field; Enter moves on like Tab.
    keys(w->LrText[0], QStringLiteral("0'7"));
    EXPECT_EQ(w->LrText[0]->text(), "07");
    QTest::keyClick(w->LrText[0], Qt::Key_Return);
    EXPECT_EQ(focusedField(*w), 1);
    // A mouse press on 取消 cancels at once.
    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    // Only the press was sent, no release, so the cancel did not wait for a full click.
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    // The half-typed "07" was not written.
    EXPECT_EQ(rowCount(), 4);
    // Ctrl+D on the list deletes the current row after the question.
    ASSERT_TRUE(select(*w, "9"));
    ui().answer(ResultOk);
    QTest::keyRelease(w->CzxsGrid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(nameOf("9"), "<none>");
}

TEST_F(DbCodeTable, PrintsTheListWithItsTitleAndPageSettings)
{
    // Stands in for the printers during the whole test, so that the last check can show no job was
    // sent.
    test::RecordingPrinters printers;
    auto w = open<Gy_InOutClass>();
    QString caption, texts;
    ui().onDialog([&](QDialog &d) {
        // The cast to a reference throws if another kind of dialog opens, which fails the test.
        auto &preview = dynamic_cast<DY_Tybbyldy &>(d);
        // Title and texts are copied out here, while the preview is open, and checked after
        // press() returns.
        caption = preview.windowTitle();
        texts = preview.document().texts(0).join(u',');
        return QDialog::Rejected;
    });
    press(*w, "yl");
    EXPECT_EQ(caption, "报表预览_收发类别");
    EXPECT_TRUE(texts.contains("收 发 类 别 设 置")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("销售出库"));
    // Ctrl+P prints through the print options; not while a row is edited.
    ui().onDialog([](QDialog &) { return QDialog::Rejected; });
    QTest::keyRelease(w->CzxsGrid, Qt::Key_P, Qt::ControlModifier);
    // Checked with ASSERT because last() below needs an entry. The first dialog was the preview,
    // the second the print options.
    ASSERT_EQ(ui().dialogs().size(), 2);
    EXPECT_EQ(ui().dialogs().last().className, "ly::DY_DytsFrm");
    press(*w, "zj");
    QTest::keyRelease(w->LrText[0], Qt::Key_P, Qt::ControlModifier);
    // Still 2: with a new row open, Ctrl+P brought up nothing.
    EXPECT_EQ(ui().dialogs().size(), 2);
    // Both dialogs were rejected, so nothing may have been printed.
    EXPECT_TRUE(printers.jobs.isEmpty());
}
