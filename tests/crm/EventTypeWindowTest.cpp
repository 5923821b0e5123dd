#include "templates/CodeTableTestSupport.h"

#include "crm/Gy_ShiJianLeiXing.h"

#include <QLabel>

using namespace ly;

// The event types: codes and names kept unique by the table's keys (also
// against a type another workstation added after the list was read), a
// change of a type deleted meanwhile told, a type an event names kept.
class DbEventTypes : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_ShiJianLeiXing"), kRightEventTypeEdit});
    }
    QString types() { return valueOf(QStringLiteral("SELECT COUNT(*) FROM Gy_ShiJianLeiXing"), {}); }
    void addType(const QString &code, const QString &name)
    {
        conn().insertRow(QStringLiteral("Gy_ShiJianLeiXing"),
                         {{QStringLiteral("ShiJianCode"), code}, {QStringLiteral("ShiJianName"), name}});
    }
};

TEST_F(DbEventTypes, AddsAreRefusedByTheKeysInTheirOrder)
{
    auto w = open<Gy_ShiJianLeiXing>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("事件设置"));
    EXPECT_EQ(w->TsLabel[0]->text(), QStringLiteral("事件编号:"));
    addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("客户拜访"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    // Added by another workstation after the list was read: the keys see it.
    addType(QStringLiteral("09"), QStringLiteral("电话沟通"));
    const struct {
        const char *code, *name, *message;
    } cases[] = {
        {" 01 ", "上门拜访", "事件类型编码重复!"}, // blanks trimmed; the code is looked at before the name
        {"09", "其他", "事件类型编码重复!"},
        {"02", " 客户拜访 ", "事件类型名称重复!"},
        {"02", "电话沟通", "事件类型名称重复!"},
        {"02", "客户投诉", "保存完毕!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addThroughWindow(*w, QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_EQ(focusedField(*w), 0);
    EXPECT_EQ(types(), QStringLiteral("3"));

    // Its own name with a new remark saves; another type's name is refused.
    w->CancelEdit();
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    press(*w, "xg");
    EXPECT_FALSE(w->LrText[0]->isEnabled());
    type(w->LrText[2], QStringLiteral("质量投诉"));
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(cell(*w, QStringLiteral("02"), "003"), QStringLiteral("质量投诉"));
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    press(*w, "xg");
    type(w->LrText[1], QStringLiteral("电话沟通"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("事件类型名称重复!")});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT ShiJianName FROM Gy_ShiJianLeiXing WHERE ShiJianCode = ?"), {"02"}),
              QStringLiteral("客户投诉"));
}

TEST_F(DbEventTypes, AVanishedTypeAndATypeInUseAreTold)
{
    for (const char *code : {"01", "02", "03"})
        addType(QString::fromLatin1(code), QStringLiteral("类型") + QString::fromLatin1(code));
    auto w = open<Gy_ShiJianLeiXing>();
    // Deleted by another workstation while it is being changed: nothing is written.
    ASSERT_TRUE(select(*w, QStringLiteral("03")));
    press(*w, "xg");
    type(w->LrText[1], QStringLiteral("新名"));
    conn().execute(QStringLiteral("DELETE FROM Gy_ShiJianLeiXing WHERE ShiJianCode = ?"), {"03"});
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
    EXPECT_EQ(types(), QStringLiteral("2"));
    w->CancelEdit();
    // Gone before the change starts: told when the row is read.
    conn().execute(QStringLiteral("DELETE FROM Gy_ShiJianLeiXing WHERE ShiJianCode = ?"), {"02"});
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    ui().answer(ResultOk);
    press(*w, "xg");
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    // A type an event names stays; once the event is gone it is deleted.
    addType(QStringLiteral("02"), QStringLiteral("类型02"));
    conn().execute(QStringLiteral("INSERT INTO Xs_Sjgz (ShiJianId, SJ_Date, ShiJianCode) VALUES (?, ?, ?)"),
                   {5000000000LL, QStringLiteral("2026-03-09"), QStringLiteral("01")});
    ASSERT_TRUE(select(*w, QStringLiteral("01")));
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(),
              (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("此事件类型已经被使用,不能删除!")}));
    EXPECT_EQ(types(), QStringLiteral("2"));
    conn().execute(QStringLiteral("DELETE FROM Xs_Sjgz"));
    ASSERT_TRUE(select(*w, QStringLiteral("01")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("请确认是否删除当前记录?")});
    EXPECT_EQ(types(), QStringLiteral("1"));
    EXPECT_EQ(w->findCodeRow(QStringLiteral("01")), -1);
}

TEST_F(DbEventTypes, WithoutTheRightTypesAreOnlyLookedAt)
{
    grant({QStringLiteral("Gy_ShiJianLeiXing")});
    addType(QStringLiteral("01"), QStringLiteral("客户拜访"));
    auto w = open<Gy_ShiJianLeiXing>();
    for (const char *key : {"zj", "sc"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(select(*w, QStringLiteral("01")));
        ui().answer(ResultOk);
        press(*w, key);
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    }
    press(*w, "xg");
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(w->LrText[1]->text(), QStringLiteral("客户拜访"));
    EXPECT_FALSE(w->BcCommand->isEnabled());
    EXPECT_EQ(types(), QStringLiteral("1"));
}
