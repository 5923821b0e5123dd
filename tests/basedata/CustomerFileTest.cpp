#include "BaseWindowFixture.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/BaseQueryDialogs.h"
#include "widgets/EntryField.h"

#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

using namespace ly;

class DbCustomerFile : public DbBaseWindowTest {
protected:
    std::unique_ptr<Gy_Customer> openFile(const CustomerFileParams &p = {})
    {
        auto w = std::make_unique<Gy_Customer>();
        w->setWindowParams(p);
        w->show();
        EXPECT_TRUE(w->isLoaded());
        return w;
    }
    // The query dialog's OK, as the dispatcher shows it after the list.
    void confirmQuery(const CustomerSearch &s = {})
    {
        auto *q = registry_.instance<Gy_CustomerQuery>(QStringLiteral("Gy_CustomerQuery"));
        ASSERT_NE(q, nullptr);
        q->show();
        q->field(0)->setText(s.nameText);
        QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    }
    QString nameOf(const QString &code)
    {
        return valueOf(QStringLiteral("SELECT CusName FROM Gy_Customer WHERE CusCode = ?"), {code});
    }
};

// Opened from the desktop the file shows its list, empty until the query
// dialog's OK fills it; an operator who is not management sees his own
// customers only, also after 刷新; management sees all.
TEST_F(DbCustomerFile, BrowseListFollowsTheDialogAndTheOperator)
{
    addCustomer("C1", "甲电子", "T01");
    addCustomer("C2", "乙电子", "P2");
    addCustomer("C3", "丙贸易", "T01");
    makeManagement(false);
    auto w = openFile();
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    EXPECT_EQ(w->StTab->currentIndex(), 0);
    EXPECT_TRUE(codes(*w).isEmpty());
    EXPECT_EQ(w->windowTitle(), "客户设置");
    ASSERT_TRUE(w->toolButton("cx"));

    confirmQuery({.nameText = "电子"});
    waitFor([&] { return !codes(*w).isEmpty(); });
    EXPECT_EQ(codes(*w), QStringList{"C1"});
    press(*w, "sx");
    EXPECT_EQ(codes(*w), (QStringList{"C1", "C3"}));

    makeManagement(true);
    press(*w, "sx");
    EXPECT_EQ(codes(*w), (QStringList{"C1", "C2", "C3"}));
    EXPECT_TRUE(newMessages().isEmpty());
}

// A salesperson who enters a customer for another salesperson saves it, but
// his list, which shows his own customers only, does not show it.
TEST_F(DbCustomerFile, ASalespersonsListNeverShowsAnothersNewCustomer)
{
    grant({QStringLiteral("Gy_Customer_Edit")});
    makeManagement(false);
    addCustomer("C1", "甲电子", "T01");
    auto w = openFile();
    press(*w, "sx");
    ASSERT_EQ(codes(*w), QStringList{"C1"});
    const auto enter = [&](const QString &name, const QString &salesperson) {
        press(*w, "zj");
        const QString code = w->LrText[0]->text();
        type(w->LrText[1], name);
        type(w->LrText[26], salesperson);
        ui().answer(ResultYes).answer(ResultOk); // yes to the similar names (甲电子)
        expectContactEditor([](Gy_linkman &) {});
        save(*w);
        EXPECT_EQ(newMessages().last(), "保存完毕!");
        EXPECT_EQ(nameOf(code), name);
        return code;
    };
    enter(QStringLiteral("乙电子"), QStringLiteral("李明"));
    EXPECT_EQ(codes(*w), QStringList{"C1"});
    const QString own = enter(QStringLiteral("丙电子"), QStringLiteral("测试员"));
    QStringList listed = codes(*w);
    listed.sort();
    QStringList expected{"C1", own};
    expected.sort();
    EXPECT_EQ(listed, expected);
}

// A salesperson the first 保存 checked, that save refused for the name;
// deleted by another workstation before the next 保存, he is refused in the
// field's own words, at the field, and no customer is written.
TEST_F(DbCustomerFile, ASalespersonGoneBeforeTheSaveIsRefusedInItsFieldsWords)
{
    grant({QStringLiteral("Gy_Customer_Edit")});
    makeManagement(true);
    addCustomer("C1", "甲电子", "T01");
    auto w = openFile();
    press(*w, "zj");
    type(w->LrText[1], QStringLiteral("甲电子"));
    type(w->LrText[26], QStringLiteral("李明"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"客户名称重复!"});
    openSecond()->execute(QStringLiteral("DELETE FROM Gy_Person WHERE PersonCode = 'P2'"));
    type(w->LrText[1], QStringLiteral("远东科技"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"无此业务员!"});
    EXPECT_EQ(focusedField(*w), 26);
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer"), {}), "1");
}

// 修改 shows the current row; the navigation buttons move through the list;
// an operator who is not management cannot change the salesperson; a saved
// change returns to the list with the row refreshed; cancel returns too.
TEST_F(DbCustomerFile, ChangeFromTheList)
{
    grant({QStringLiteral("Gy_Customer_Edit")});
    makeManagement(false);
    addCustomer("C1", "甲电子", "T01");
    addCustomer("C2", "乙电子", "T01");
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET stopflag = 1, POdingdan = 1, creditgrade = 'B', "
                                  "relationdate = ? WHERE CusCode = 'C2'"),
                   {QDate(2023, 5, 6)});
    auto w = openFile();
    press(*w, "sx");
    ASSERT_TRUE(select(*w, "C2"));
    press(*w, "xg");
    ASSERT_EQ(w->EditState, CodeTableWindow::Edit);
    EXPECT_EQ(w->LrText[1]->text(), "乙电子");
    EXPECT_EQ(w->LrText[26]->text(), "测试员");
    EXPECT_EQ(w->LrText[26]->tag(), "T01");
    EXPECT_EQ(w->LrText[27]->text(), "2023-05-06");
    EXPECT_EQ(w->Combo1->currentText(), "停用");
    EXPECT_EQ(w->Combo2->currentText(), "B");
    EXPECT_FALSE(w->LrText[26]->isEnabled());
    EXPECT_FALSE(w->LrText[0]->isEnabled());
    EXPECT_FALSE(w->navigator->Command3->isEnabled());
    EXPECT_TRUE(w->navigator->Command1->isEnabled());
    QTest::mouseClick(w->navigator->Command1, Qt::LeftButton);
    EXPECT_EQ(w->LrText[1]->text(), "甲电子");

    // An unchanged name asks nothing; status 活动 clears both flags.
    type(w->LrText[4], QStringLiteral("新地址"));
    w->Combo1->setCurrentText(QStringLiteral("活动"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    EXPECT_EQ(cell(*w, "C1", "005"), "新地址");
    EXPECT_EQ(valueOf(QStringLiteral("SELECT XiuGaiRen FROM Gy_Customer WHERE CusCode = 'C1'"), {}), "测试员");

    // A customer deleted meanwhile is reported and not made again.
    ASSERT_TRUE(select(*w, "C2"));
    press(*w, "xg");
    conn().execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = 'C2'"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"该记录已经被其他人删除,请刷新当前数据!"});
    EXPECT_EQ(nameOf("C2"), "<none>");
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
}

// The checks of a save in their order, each with its message and focus; the
// similar-name question; a new customer then gets its first contacts and the
// list its row.
TEST_F(DbCustomerFile, NewCustomerFromTheList)
{
    grant({QStringLiteral("Gy_Customer_Edit")});
    makeManagement(true);
    addCustomer("OLD", "深圳华强电子", "");
    auto w = openFile();
    const QString preview = CustomerStore::previewCode(conn());
    press(*w, "zj");
    ASSERT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_EQ(w->LrText[0]->text(), preview);
    EXPECT_EQ(w->LrText[27]->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(w->LrText[16]->text(), "A");

    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"客户名称不能为空!"});
    EXPECT_EQ(focusedField(*w), 1);

    type(w->LrText[1], QStringLiteral("深圳华强电子"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"客户名称重复!"});

    type(w->LrText[1], QStringLiteral("华强电子"));
    ui().answer(ResultNo);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"存在相似的客户名称:\n        深圳华强电子     \n要继续吗?"});
    EXPECT_EQ(focusedField(*w), 1);
    EXPECT_EQ(CustomerStore::previewCode(conn()), preview); // nothing taken

    type(w->LrText[28], QStringLiteral("华强二厂"));
    ui().answer(ResultYes).answer(ResultOk);
    expectContactEditor([&](Gy_linkman &e) {
        EXPECT_EQ(e.windowTitle(), "添加联系人");
        EXPECT_EQ(e.SheZhiCode, ContactEditMode::Add);
        EXPECT_EQ(e.Text[0]->text(), "华强电子");
        EXPECT_EQ(e.Text[0]->tag(), preview);
        EXPECT_EQ(e.Text[1]->text(), "华强二厂");
    });
    save(*w);
    EXPECT_EQ(newMessages().last(), "保存完毕!");
    EXPECT_EQ(ui().pendingDialogs(), 0);
    EXPECT_EQ(nameOf(preview), "华强电子");
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    EXPECT_EQ(codes(*w), QStringList{preview}); // the list held nothing before
    EXPECT_TRUE(w->isVisible());
}

// Handed over by an opener: a new card that closes after its save and its
// contacts, and a change card that closes after its save; the values hold
// for one opening. A code that names no customer is reported.
TEST_F(DbCustomerFile, HandedOverCards)
{
    makeManagement(false);
    addCustomer("C1", "甲电子", "P2");
    auto w = openFile({.XinZengOrXiuGai = CustomerFileOpen::New});
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_FALSE(w->StTab->isTabEnabled(0));
    EXPECT_FALSE(w->toolButton("zj")->isEnabled());
    EXPECT_TRUE(w->LrText[26]->isEnabled()); // a new customer's salesperson is free
    // The grade list stands on the card beside the grade, in the window.
    EXPECT_EQ(w->Combo2->window(), w.get());
    EXPECT_TRUE(w->Combo2->isVisible());
    type(w->LrText[1], QStringLiteral("全新客户"));
    ui().answer(ResultOk);
    expectContactEditor([](Gy_linkman &) {});
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_FALSE(w->isVisible());

    auto c = openFile({.XinZengOrXiuGai = CustomerFileOpen::Change, .CusCode_ChuanDi = " C1 "});
    EXPECT_EQ(c->EditState, CodeTableWindow::Edit);
    EXPECT_EQ(c->LrText[1]->text(), "甲电子");
    EXPECT_FALSE(c->LrText[26]->isEnabled());
    type(c->LrText[1], QStringLiteral("甲电子有限公司"));
    ui().answer(ResultOk);
    save(*c);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(nameOf("C1"), "甲电子有限公司");
    EXPECT_FALSE(c->isVisible());

    // Reopened without a hand-over: the list.
    c->show();
    EXPECT_EQ(c->EditState, CodeTableWindow::Browse);
    c->close();

    // A customer found missing is told; the window stays open until closed.
    ui().answer(ResultOk);
    auto gone = openFile({.XinZengOrXiuGai = CustomerFileOpen::Change, .CusCode_ChuanDi = "NONE"});
    EXPECT_EQ(newMessages(), QStringList{"该记录已经被其他人删除,请刷新当前数据!"});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone->isVisible());
    gone->close();

    // 取消 on a handed-over card ends its window.
    auto cancelled = openFile({.XinZengOrXiuGai = CustomerFileOpen::Change, .CusCode_ChuanDi = "C1"});
    QTest::mousePress(cancelled->QxCommand, Qt::LeftButton);
    waitFor([&] { return !cancelled->isVisible(); });
    EXPECT_FALSE(cancelled->isVisible());
    EXPECT_EQ(nameOf("C1"), "甲电子有限公司");
}

// The contacts of the list's current customer: shown under the list, the
// editor on them, and nothing for a customer another user removed.
TEST_F(DbCustomerFile, ContactsMenu)
{
    makeManagement(true);
    addCustomer("C1", "甲电子");
    addCustomer("C2", "乙电子");
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET shiming = '甲' WHERE CusCode = 'C1'"));
    ContactFields z;
    z.linkmanName1 = QStringLiteral("张三");
    z.xingbie = QStringLiteral("男");
    z.tel = QStringLiteral("0755-1");
    ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("C1"), z);
    auto w = openFile();
    press(*w, "sx");
    ContactsPanel &p = *w->contacts;

    ASSERT_TRUE(select(*w, "C2"));
    p.prepareMenu();
    EXPECT_FALSE(p.shanchu->isVisible());
    ui().answer(ResultOk);
    p.chaxun->trigger();
    EXPECT_EQ(newMessages(), QStringList{"此客户没有联系人的资料!"});
    EXPECT_EQ(ui().messages().last().title, "系统提示");
    EXPECT_FALSE(p.vsFlexGrid->isVisible());

    ASSERT_TRUE(select(*w, "C1"));
    p.prepareMenu();
    p.chaxun->trigger();
    ASSERT_TRUE(p.vsFlexGrid->isVisible());
    ASSERT_EQ(p.vsFlexGrid->Rows() - p.vsFlexGrid->FixedRows(), 1);
    const int telCol = p.contactsLayout().ColOf(u"008");
    EXPECT_EQ(p.vsFlexGrid->TextMatrix(p.vsFlexGrid->FixedRows(), telCol), "0755-1");

    expectContactEditor([](Gy_linkman &e) {
        EXPECT_EQ(e.SheZhiCode, ContactEditMode::Edit);
        EXPECT_EQ(e.Cd_code, "C1");
        EXPECT_EQ(e.Text[0]->text(), "甲电子");
        EXPECT_EQ(e.Text[1]->text(), "甲");
        EXPECT_EQ(e.contacts().size(), 1);
        EXPECT_EQ(e.Text[2]->text(), "张三");
    });
    p.xiugai->trigger();
    EXPECT_EQ(ui().pendingDialogs(), 0);

    // The owner vanished: the menu acts on nobody.
    conn().execute(QStringLiteral("DELETE FROM Gy_linkman"));
    conn().execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = 'C1'"));
    p.prepareMenu();
    EXPECT_TRUE(p.Str_MenuOwnerCode.isEmpty());
    const int dialogs = int(ui().dialogs().size());
    p.Tianjia->trigger();
    p.xiugai->trigger();
    EXPECT_EQ(int(ui().dialogs().size()), dialogs);
}

// Deleting a customer deletes its contacts; one a document names stays.
TEST_F(DbCustomerFile, DeleteWithContacts)
{
    grant({QStringLiteral("Gy_Customer_Edit")});
    makeManagement(true);
    addCustomer("C1", "甲电子");
    ContactFields z;
    z.linkmanName1 = QStringLiteral("张三");
    z.xingbie = QStringLiteral("男");
    ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("C1"), z);
    auto w = openFile();
    press(*w, "sx");
    ASSERT_TRUE(select(*w, "C1"));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(nameOf("C1"), "<none>");
    EXPECT_FALSE(ContactBook::hasContacts(conn(), OwnerKind::Customer, QStringLiteral("C1")));
    EXPECT_TRUE(codes(*w).isEmpty());
}

// The customer query dialog: a salesperson is held to himself, 全清 spares
// that field, OK hands over the structured condition, Cancel the flag.
TEST_F(DbCustomerFile, QueryDialogForASalesperson)
{
    makeManagement(false);
    auto *q = registry_.instance<Gy_CustomerQuery>(QStringLiteral("Gy_CustomerQuery"));
    ASSERT_NE(q, nullptr);
    bool flag = false;
    int flagCalls = 0;
    q->handOverToFlag([&](bool ok) {
        flag = ok;
        ++flagCalls;
    });
    q->show();
    EXPECT_EQ(q->windowTitle(), "客户查询条件");
    EXPECT_EQ(q->text(4), "测试员");
    EXPECT_EQ(q->tag(4), "T01");
    EXPECT_FALSE(q->field(4)->isEnabled());
    q->field(0)->setText(QStringLiteral("abc"));
    q->field(1)->setText(QStringLiteral("@hq"));
    QTest::mousePress(q->Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(q->text(0), "");
    EXPECT_EQ(q->text(1), "");
    EXPECT_EQ(q->text(4), "测试员");

    q->field(0)->setText(QStringLiteral("电子"));
    QTest::mouseClick(q->QdCommand, Qt::LeftButton);
    EXPECT_TRUE(flag);
    const QueryDialogResult r = q->windowResult();
    EXPECT_TRUE(r.confirmed);
    EXPECT_EQ(r.condition.args.size(), 4); // the name three times, the salesperson once
    EXPECT_EQ(r.condition.args.last().toString(), "T01");

    q->show();
    QTest::mouseClick(q->QxCommand, Qt::LeftButton);
    EXPECT_FALSE(flag);
    EXPECT_EQ(flagCalls, 2);
}
