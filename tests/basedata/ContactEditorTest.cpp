/*
 * Drives the contact editor with clicks and key presses on a test database, then reads the stored
 * contacts back through ContactBook. The tests open it for owner code K1, which a customer and a
 * supplier share, so a mix-up of owner kinds shows. Answers to message boxes are queued with
 * ui().answer before the click that raises them; newMessages() then gives the texts raised since
 * it was last called, so a skipped read would spill into the next comparison.
 */
#include "BaseWindowFixture.h"

#include "widgets/EntryField.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ly;

class DbContactEditor : public DbBaseWindowTest {
protected:
    void SetUp() override
    {
        DbBaseWindowTest::SetUp();
        addCustomer("K1", "甲电子");
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET shiming = '甲' WHERE CusCode = 'K1'"));
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "K1"}, {"SupplierName", "甲供应商"},
                                                         {"shiming", "甲供"}});
    }
    // Kind 1 is the customer side, 2 the supplier side. The customer's name and alias are handed
    // over for both, so an editor of kind 2 that shows 甲供应商 must have read the supplier itself.
    // The caller owns the window, which ends with its scope.
    std::unique_ptr<Gy_linkman> openEditor(int kind, ContactEditMode mode)
    {
        auto e = std::make_unique<Gy_linkman>();
        e->setWindowParams({.MoKuaiCode = kind, .SheZhiCode = mode, .Cd_code = "K1", .ownerName = "甲电子",
                            .ownerAlias = "甲"});
        e->show();
        return e;
    }
    // Seeds a contact through ContactBook, past the editor. A failing ASSERT leaves only this
    // helper: the calling test is marked failed but runs on.
    void add(OwnerKind kind, const char *name1, const char *name2 = "")
    {
        ContactFields f;
        f.linkmanName1 = QString::fromUtf8(name1);
        f.linkmanName2 = QString::fromUtf8(name2);
        f.xingbie = QStringLiteral("男");
        ASSERT_EQ(ContactBook::add(conn(), kind, QStringLiteral("K1"), f), ContactBook::Outcome::Saved);
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
};

// Adding: the rules in their order with their titles, the duplicate across
// owner kinds, and a saved contact clears the fields for the next.
TEST_F(DbContactEditor, AddingContacts)
{
    add(OwnerKind::Customer, "张三");
    auto e = openEditor(2, ContactEditMode::Add);
    EXPECT_EQ(e->windowTitle(), "添加联系人");
    EXPECT_FALSE(e->DeleteButton->isEnabled());
    EXPECT_FALSE(e->NextButton->isEnabled());
    EXPECT_EQ(e->Combo1->currentText(), "未知");
    EXPECT_EQ(e->Text[0]->tag(), "K1");

    struct Step {
        const char *name1, *name2, *sex, *birthday, *message, *title;
    };
    // Each row but the last has one fault: 1980-02-30 is no calendar day, the blank in " 男" is not
    // trimmed away, and 张 and 三 join to 张三, which the customer K1 already has. The last row is
    // valid and must save.
    const Step steps[] = {
        {"王五", "", "男", "1980-02-30", "生日必须是日期格式,YYYY-MM-DD", "系统提示"},
        {"   ", "", "男", "", "联系人姓名不能为空!", "提示"},
        {"王五", "", " 男", "", "性别输入有误!", "提示"},
        {"张", "三", "男", "", "在同一个供应商里已有相同的名字!", "提示"},
        {"王五", "", "女", "1985/3/4", "保存成功!", "提示"},
    };
    for (const Step &s : steps) {
        // All four fields are set again in each step, so none depends on what the step before left
        // in them.
        e->Text[2]->setText(QString::fromUtf8(s.name1));
        e->Text[3]->setText(QString::fromUtf8(s.name2));
        e->Combo1->setCurrentText(QString::fromUtf8(s.sex));
        e->Text[7]->setText(QString::fromUtf8(s.birthday));
        ui().answer(ResultOk);
        click(e->SaveButton);
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(s.message)});
        EXPECT_EQ(ui().messages().last().title, QString::fromUtf8(s.title));
    }
    EXPECT_EQ(e->Text[2]->text(), "");
    EXPECT_EQ(e->Combo1->currentText(), "未知");
    const std::optional<Contact> c =
        ContactBook::findContact(conn(), OwnerKind::Supplier, QStringLiteral("K1"), QStringLiteral("王五"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fields.shengri, "1985-03-04");
    EXPECT_EQ(c->fields.xingbie, "女");
}

// The remark is typed in lines and comes back in lines; the oldest
// birthday a date takes is kept as typed, and one before it (a date no
// date column holds as one) is refused as no date, never stored as none.
TEST_F(DbContactEditor, RemarkInLinesAndAnOldBirthdayAreKept)
{
    auto e = openEditor(1, ContactEditMode::Add);
    ASSERT_NE(e->RemarkText, nullptr);
    EXPECT_TRUE(e->RemarkText->isVisible());
    EXPECT_FALSE(e->Text[18]->isVisible());
    e->Text[2]->setText(QStringLiteral("李四"));
    e->Combo1->setCurrentText(QStringLiteral("男"));
    e->Text[7]->setText(QStringLiteral("1899-12-31"));
    e->RemarkText->setFocus();
    QTest::keyClicks(e->RemarkText, QStringLiteral("first"));
    // Return has to stay in the box as a line break; if it moved the focus or saved, the stored
    // text would lack the break between the two words.
    QTest::keyClick(e->RemarkText, Qt::Key_Return);
    QTest::keyClicks(e->RemarkText, QStringLiteral("second"));
    ui().answer(ResultOk);
    click(e->SaveButton);
    EXPECT_EQ(newMessages(), QStringList{"生日必须是日期格式,YYYY-MM-DD"});
    EXPECT_FALSE(ContactBook::findContact(conn(), OwnerKind::Customer, "K1", "李四"));
    // Only the birthday is typed again. The save then succeeds with the name, sex and remark
    // entered before, so a refused save must leave the fields filled.
    e->Text[7]->setText(QStringLiteral("1901-01-01"));
    ui().answer(ResultOk);
    click(e->SaveButton);
    EXPECT_EQ(newMessages(), QStringList{"保存成功!"});
    EXPECT_TRUE(e->RemarkText->toPlainText().isEmpty()) << "cleared for the next contact";
    const std::optional<Contact> c = ContactBook::findContact(conn(), OwnerKind::Customer, "K1", "李四");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fields.beizhu, "first\nsecond");
    EXPECT_EQ(c->fields.shengri, "1901-01-01");

    auto shown = openEditor(1, ContactEditMode::View);
    EXPECT_EQ(shown->RemarkText->toPlainText(), "first\nsecond");
    EXPECT_EQ(shown->Text[7]->text(), "1901-01-01");
}

// Changing: paging with its end messages, names locked, a saved change reads
// the list again, the last delete leaves an empty, locked editor; a supplier
// contact shows the supplier as its owner.
TEST_F(DbContactEditor, PagingChangingDeleting)
{
    add(OwnerKind::Supplier, "甲");
    add(OwnerKind::Supplier, "乙");
    add(OwnerKind::Supplier, "丙");
    add(OwnerKind::Customer, "丁"); // another owner kind under the same code
    auto e = openEditor(2, ContactEditMode::Edit);
    EXPECT_EQ(e->windowTitle(), "修改联系人");
    // Three, not four: 丁 has the code K1 too but belongs to the customer.
    ASSERT_EQ(e->contacts().size(), 3);
    EXPECT_EQ(e->Text[2]->text(), "甲");
    EXPECT_EQ(e->Text[0]->text(), "甲供应商");
    EXPECT_EQ(e->Text[1]->text(), "甲供");
    // ContactBook::change finds the stored contact by its name parts, so the names shown must stay
    // those of the record.
    EXPECT_FALSE(e->Text[2]->isEnabled());

    ui().answer(ResultOk);
    click(e->PrevButton);
    EXPECT_EQ(newMessages(), QStringList{"已经是第一条记录了!"});
    EXPECT_EQ(e->Text[2]->text(), "甲");
    click(e->LastButton);
    ui().answer(ResultOk);
    click(e->NextButton);
    EXPECT_EQ(newMessages(), QStringList{"已经是最后一条记录了!"});
    EXPECT_EQ(e->Text[2]->text(), "丙");

    e->Text[10]->setText(QStringLiteral("0755-3"));
    ui().answer(ResultOk);
    click(e->SaveButton);
    EXPECT_EQ(newMessages(), QStringList{"保存成功!"});
    EXPECT_EQ(ContactBook::findContact(conn(), OwnerKind::Supplier, "K1", "丙")->fields.tel, "0755-3");
    // 丙 was the third and last; after the reading the editor stands on the first contact, 甲, so
    // one step forward gives 乙.
    click(e->NextButton); // the list was read again: the second contact follows
    EXPECT_EQ(e->Text[2]->text(), "乙");

    // Each delete raises a question and a success text; the last also raises the notice that no
    // contact is left, hence its third answer. That makes 2 + 2 + 3 = 7 texts since the last read,
    // and mid(4) drops those of the first two rounds.
    for (int i = 0; i < 3; ++i) {
        ui().answer(ResultOk).answer(ResultOk);
        if (i == 2)
            ui().answer(ResultOk);
        click(e->DeleteButton);
    }
    EXPECT_EQ(newMessages().mid(4), (QStringList{"确定删除当前联系人吗?", "此供应商没有联系人的资料!", "联系人删除成功!"}));
    EXPECT_FALSE(e->SaveButton->isEnabled());
    EXPECT_FALSE(e->DeleteButton->isEnabled());
    EXPECT_FALSE(e->FirstButton->isEnabled());
    EXPECT_TRUE(ContactBook::hasContacts(conn(), OwnerKind::Customer, "K1"));

    // Viewing only.
    auto v = openEditor(1, ContactEditMode::View);
    EXPECT_EQ(v->Text[2]->text(), "丁");
    EXPECT_FALSE(v->SaveButton->isEnabled());
    EXPECT_FALSE(v->DeleteButton->isEnabled());
}

// A contact changed after another user deleted it is reported, not made again.
TEST_F(DbContactEditor, ChangedContactDeletedMeanwhile)
{
    add(OwnerKind::Customer, "张三");
    auto e = openEditor(1, ContactEditMode::Edit);
    conn().execute(QStringLiteral("DELETE FROM Gy_linkman"));
    // One answer for the deleted-record message, one for the notice that follows because no
    // contact is left.
    ui().answer(ResultOk).answer(ResultOk);
    click(e->SaveButton);
    EXPECT_EQ(newMessages(), (QStringList{"该记录已经被其他人删除,请刷新当前数据!", "此客户没有联系人的资料!"}));
    EXPECT_FALSE(ContactBook::hasContacts(conn(), OwnerKind::Customer, "K1"));
}
