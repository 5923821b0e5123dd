/*
 * Drives the supplier list, its query dialog and the supplier class window by simulated typing and
 * clicks against a test database, then checks the lists, the message texts and the stored rows.
 * The fixture grants the rights and writes one class and three suppliers, whose names and balances
 * the expected lists are worked out from. A test queues its answers with ui().answer before the
 * step that raises the message boxes. Reading newMessages() gives the texts told since the last
 * reading, so each check sees just the messages of its own step.
 */
#include "BaseWindowFixture.h"

#include "basedata/BaseQueryDialogs.h"
#include "basedata/Gy_SupplierSort.h"
#include "widgets/EntryField.h"
#include "widgets/WaitWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

using namespace ly;

namespace {

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject {
public:
    // The count is kept by reference, so the caller's variable has to live as long as the counter
    // watches.
    EventCounter(QEvent::Type type, int &count) : type_(type), count_(count) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            ++count_;
        // False passes the event on to the watched object, so counting changes nothing in how it
        // behaves.
        return false;
    }

private:
    QEvent::Type type_;
    int &count_;
};

} // namespace

class DbSupplierFile : public DbBaseWindowTest {
protected:
    void SetUp() override
    {
        DbBaseWindowTest::SetUp();
        grant({QStringLiteral("Gy_Supplier_Edit"), QStringLiteral("Gy_SupplierSort_Edit")});
        // S1 below refers to class 01, so the class is written first.
        conn().insertRow(QStringLiteral("Gy_SupplierSort"), {{"SupplierSortCode", "01"}, {"SupplierSortName", "元件"},
                                                             {"CodeLevel", 1}});
        const auto add = [&](const char *code, const char *name, const char *payment, const char *sort) {
            conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", code}, {"SupplierName", name},
                                                             {"payment", payment}, {"suppliersort", sort}});
        };
        // The balances 50, 100 and 150 and the two names holding 电子 let each condition pick a
        // different set: from 100 up gives S2 and S3, the name gives S1 and S2.
        add("S1", "深圳电子", "50", "01");
        add("S2", "上海电子厂", "100", "");
        add("S3", "北京五金", "150", "");
    }
    Gy_SupplierQuery *query() { return registry_.instance<Gy_SupplierQuery>(QStringLiteral("Gy_SupplierQuery")); }
    QString nameOf(const QString &code)
    {
        return valueOf(QStringLiteral("SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?"), {code});
    }
};

// The list waits for the dialog; its OK fills it by the conditions; an empty
// upper balance bound is no bound, two bounds the wrong way round are refused.
TEST_F(DbSupplierFile, ListByTheQueryDialog)
{
    auto w = open<Gy_Supplier>();
    EXPECT_TRUE(codes(*w).isEmpty());
    Gy_SupplierQuery *q = query();
    ASSERT_NE(q, nullptr);
    q->show();
    // Field 4 is the lower balance bound and includes its own value: with 100, S2 (100) and S3
    // (150) stay and S1 (50) drops out.
    q->field(4)->setText(QStringLiteral("100"));
    QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    EXPECT_TRUE(newMessages().isEmpty());
    waitFor([&] { return !codes(*w).isEmpty(); });
    EXPECT_EQ(codes(*w), (QStringList{"S2", "S3"}));

    q->show();
    // Field 4 still holds 100 from the first query, so 60 here makes the range 100 to 60. The
    // refusal leaves the dialog open with its values.
    q->field(5)->setText(QStringLiteral("60"));
    ui().answer(ResultOk);
    QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{"应付余额范围应由小到大!"});
    EXPECT_TRUE(q->isVisible());
    // The upper bound 60 stays in force. The name 电子 fits S1 and S2, and of these just S1, with
    // 50, is within 60.
    q->field(4)->clear();
    q->field(0)->setText(QStringLiteral("电子"));
    QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    // The list still shows S2 and S3 from the first query, so waiting for a list that is not empty
    // would end at once on the old rows.
    waitFor([&] { return codes(*w) == QStringList{"S1"}; });
    EXPECT_EQ(codes(*w), QStringList{"S1"});
    // The column shows the name of the class, not the stored code 01.
    EXPECT_EQ(cell(*w, "S1", "004"), "元件");

    // This lists every supplier again, without the conditions still standing in the dialog.
    press(*w, "sx");
    EXPECT_EQ(codes(*w), (QStringList{"S1", "S2", "S3"}));
}

// A new supplier: the similar-name question, a taken code, the save that
// clears the panel for the next one (flags kept); a change keeps the class
// code; a supplier deleted meanwhile is reported.
TEST_F(DbSupplierFile, AddAndChange)
{
    auto w = open<Gy_Supplier>();
    press(*w, "sx");
    press(*w, "zj");
    ASSERT_EQ(w->EditState, CodeTableWindow::New);
    type(w->LrText[0], QStringLiteral("S1"));
    type(w->LrText[1], QStringLiteral("电子"));
    w->LrCheck[0]->setChecked(true);
    // Both characters of 电子 occur in 深圳电子 and in 上海电子厂, so the similar-name question comes first.
    // The code is refused after the Yes, which is why the answers are queued in this order.
    ui().answer(ResultYes).answer(ResultOk);
    save(*w);
    const QStringList m = newMessages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m[0].startsWith("存在相似的供应商名称:\n")) << m[0].toStdString();
    EXPECT_EQ(m[1], "供应商编码重复!");
    EXPECT_EQ(focusedField(*w), 0);

    type(w->LrText[0], QStringLiteral("S4"));
    // This name shares no character with the three on file, so no question is asked and one answer
    // is enough.
    type(w->LrText[1], QStringLiteral("杭州晶振"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(nameOf("S4"), "杭州晶振");
    // The tick was set before the refused save and not touched since, so this also shows that a
    // refusal keeps what was entered.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT isrz FROM Gy_Supplier WHERE SupplierCode = 'S4'"), {}), "1");
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_EQ(w->LrText[1]->text(), "");
    EXPECT_TRUE(w->LrCheck[0]->isChecked());
    EXPECT_EQ(codes(*w), (QStringList{"S1", "S2", "S3", "S4"}));

    // After a save the panel is still on a new card; it is left here before a row is picked for
    // the change.
    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    ASSERT_TRUE(select(*w, "S1"));
    press(*w, "xg");
    // The class field shows the name and carries the code in its tag. The save below has to write
    // the tag: storing the visible text would put 元件 into suppliersort.
    EXPECT_EQ(w->LrText[3]->text(), "元件");
    EXPECT_EQ(w->LrText[3]->tag(), "01");
    type(w->LrText[2], QStringLiteral("深电"));
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty()); // a change is saved without a message
    EXPECT_EQ(valueOf(QStringLiteral("SELECT suppliersort FROM Gy_Supplier WHERE SupplierCode = 'S1'"), {}), "01");
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    ASSERT_TRUE(select(*w, "S2"));
    press(*w, "xg");
    // The row goes after the card was loaded, so the save finds nothing to change. It must report
    // this and not write the supplier anew, as the last check shows.
    conn().execute(QStringLiteral("DELETE FROM Gy_Supplier WHERE SupplierCode = 'S2'"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"该记录已经被其他人删除,请刷新当前数据!"});
    EXPECT_EQ(nameOf("S2"), "<none>");
}

// A supplier class the first 保存 checked, that save refused for the code;
// deleted by another workstation before the next 保存, it is refused in the
// field's own words, at the field, and no supplier is written.
TEST_F(DbSupplierFile, AClassGoneBeforeTheSaveIsRefusedInItsFieldsWords)
{
    // The class has to be on file for the first save, or that save would not get as far as the
    // duplicate code.
    conn().insertRow(QStringLiteral("Gy_SupplierSort"), {{"SupplierSortCode", "02"}, {"SupplierSortName", "五金"},
                                                         {"CodeLevel", 1}});
    auto w = open<Gy_Supplier>();
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("S1"));
    type(w->LrText[1], QStringLiteral("杭州晶振"));
    type(w->LrText[3], QStringLiteral("五金"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"供应商编码重复!"});
    openSecond()->execute(QStringLiteral("DELETE FROM Gy_SupplierSort WHERE SupplierSortCode = '02'"));
    // S9 is free and the name is like no other, so the class, deleted by now, is the one reason
    // left for a refusal.
    type(w->LrText[0], QStringLiteral("S9"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"无此供应商分类!"});
    EXPECT_EQ(focusedField(*w), 3);
    EXPECT_EQ(nameOf("S9"), "<none>");
}

// A code typed on a new card that names a supplier shows that supplier (the
// card stays new); 修改 without the right says so and still shows the row.
TEST_F(DbSupplierFile, NewCodeShowsItsSupplierAndARefusedChangeIsTold)
{
    auto w = open<Gy_Supplier>();
    // Qt sends focus events to a field only in an active window. Without these two lines setFocus
    // below would not tell the code field that it was left, and the supplier would not be looked
    // up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get()); // the fields are left as the operator leaves them
    press(*w, "sx");
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("S1"));
    // Moving to another field is what makes the code field look up S1.
    w->LrText[2]->setFocus();
    EXPECT_EQ(w->LrText[1]->text(), "深圳电子");
    EXPECT_EQ(w->LrText[3]->text(), "元件");
    EXPECT_EQ(w->LrText[3]->tag(), "01");
    EXPECT_FALSE(w->LrText[1]->isChecked()) << "taken over like typed values";
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    type(w->LrText[0], QStringLiteral("S9"));
    w->LrText[2]->setFocus();
    EXPECT_EQ(w->LrText[1]->text(), "深圳电子") << "an unknown code changes nothing";
    QTest::mousePress(w->QxCommand, Qt::LeftButton);

    // The rights are taken away while the window is open, so the refusal shows that they are
    // checked when the button is pressed.
    grant({});
    ASSERT_TRUE(select(*w, "S2"));
    ui().answer(ResultOk);
    press(*w, "xg");
    EXPECT_EQ(newMessages(), QStringList{"没有权限,请与管理员联系！   "});
    // The row is loaded in the Edit state in spite of the missing right; the disabled save button
    // is what keeps it from being written.
    EXPECT_EQ(w->EditState, CodeTableWindow::Edit);
    EXPECT_EQ(w->LrText[1]->text(), "上海电子厂");
    EXPECT_FALSE(w->BcCommand->isEnabled());
}

// The query after the dialog's OK runs under the wait window.
TEST_F(DbSupplierFile, FilteredQueryShowsTheWaitWindow)
{
    auto w = open<Gy_Supplier>();
    int shown = 0;
    EventCounter counter(QEvent::Show, shown);
    // The filter is in place before the click, because the wait window is hidden again by the time
    // the list is checked. Counting its Show events proves that it appeared, and just once.
    Xt_Wait::instance().installEventFilter(&counter);
    Gy_SupplierQuery *q = query();
    ASSERT_NE(q, nullptr);
    q->show();
    q->field(0)->setText(QStringLiteral("电子"));
    QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    waitFor([&] { return !codes(*w).isEmpty(); });
    Xt_Wait::instance().removeEventFilter(&counter);
    EXPECT_EQ(codes(*w), (QStringList{"S1", "S2"}));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Xt_Wait::instance().isVisible());
}

// The supplier classes under the scheme 224: codes by level, parents and
// leaf flags, the window's own texts.
TEST_F(DbSupplierFile, SupplierClassesUnderTheirScheme)
{
    // The suppliers go before the classes, since S1 refers to class 01. The scheme is changed
    // before the window opens, so that the window works with it from the start.
    conn().execute(QStringLiteral("DELETE FROM Gy_Supplier"));
    conn().execute(QStringLiteral("DELETE FROM Gy_SupplierSort"));
    // Each digit is the length of one level: 2, 2 and 4 characters give whole codes of 2, 4 or 8.
    // So 01, 0101 and 01010001 fit levels 1 to 3, while 010 ends inside a level.
    conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '224' WHERE ItemCode = 'Gy_SupplierSort'"));
    auto w = open<Gy_SupplierSort>();
    EXPECT_EQ(w->windowTitle(), "分级设置");
    EXPECT_EQ(w->TreeView->topLevelItem(0)->text(0), "项目类别");
    // One answer is queued because each of these saves, done or refused, ends in exactly one
    // message, which is returned.
    const auto add = [&](const char *code, const char *name) {
        press(*w, "zj");
        type(w->LrText[0], QString::fromUtf8(code));
        type(w->LrText[1], QString::fromUtf8(name));
        ui().answer(ResultOk);
        save(*w);
        return newMessages();
    };
    EXPECT_EQ(add("01", "元件"), QStringList{"保存完毕!"});
    EXPECT_EQ(add("0101", "电阻"), QStringList{"保存完毕!"});
    EXPECT_EQ(add("01010001", "贴片电阻"), QStringList{"保存完毕!"});
    EXPECT_EQ(add("010", "错"), QStringList{"非法编码方式！  "});
    // The length fits level 2, but its first two characters name class 02, which does not exist.
    EXPECT_EQ(add("0201", "无父"), QStringList{"没有上级编码！  "});
    // Code and parent are in order here; the name is refused because 0101 already has it.
    EXPECT_EQ(add("0102", "电阻"), QStringList{"类别名称重复!"});
    EXPECT_EQ(add("01", "别的"), QStringList{"类别编码重复!"});
    const auto flag = [&](const char *code) {
        return valueOf(QStringLiteral("SELECT EndFlag FROM Gy_SupplierSort WHERE SupplierSortCode = ?"),
                       {QString::fromUtf8(code)});
    };
    // A class loses its leaf flag when a child is added below it: 01 through 0101, and 0101
    // through 01010001.
    EXPECT_EQ(flag("01"), "0");
    EXPECT_EQ(flag("0101"), "0");
    EXPECT_EQ(flag("01010001"), "1");
    EXPECT_EQ(valueOf(QStringLiteral("SELECT CodeLevel FROM Gy_SupplierSort WHERE SupplierSortCode = '01010001'"), {}),
              "3");

    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    ASSERT_TRUE(select(*w, "0101"));
    press(*w, "xg");
    // 元件 is the name of class 01. A duplicate name is told in other words on a change than on a
    // new class.
    type(w->LrText[1], QStringLiteral("元件"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"供应商分类名称重复!"});

    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    ASSERT_TRUE(select(*w, "01"));
    // Two boxes follow: the question whether to delete, then the refusal because 0101 is below 01.
    ui().answer(ResultOk).answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该项有下级,不能删除!"}));
    ASSERT_TRUE(select(*w, "01010001"));
    ui().answer(ResultOk);
    press(*w, "sc");
    // 01010001 was the one child of 0101, so deleting it makes the parent a leaf again.
    EXPECT_EQ(flag("0101"), "1");
}
