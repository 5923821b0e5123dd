/*
 * Drives the carrier and payment term windows through their entry panels and compares messages,
 * focus, grid cells and stored rows. The tests type into the panel's fields, queue the answers to
 * expected messages and save; newMessages() then holds what that step said. For payment terms the
 * save also checks four discount steps against each other and adds their notation to the stored
 * name, so the name typed and the name stored can differ. A second connection brings a term into
 * use between opening and saving.
 */
#include "basedata/CarrierPayconWindows.h"

#include "templates/CodeTableTestSupport.h"

#include <QCheckBox>
#include <QLabel>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Gives every carrier test the edit right and one existing carrier, C1, against which duplicates
// are judged.
class DbCarrierWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_TransferCompany_Edit")});
        conn().insertRow(QStringLiteral("Gy_TransferCompany"), {{"TranCompanyCode", "C1"}, {"TranCompanyName", u8("顺达物流")}});
    }
    QString stored(const char *column, const QString &code)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM Gy_TransferCompany WHERE TranCompanyCode = ?")
                           .arg(QString::fromLatin1(column)),
                       {code});
    }
};

TEST_F(DbCarrierWindow, NewCarriersDuplicatesAndTrimming)
{
    auto w = open<Gy_TransferCompany>();
    press(*w, "zj");
    // The first two rows clash with C1 by code and by name. The third has spaces around both texts
    // and must be stored without them, as C2 and 快捷运输.
    const struct {
        const char *code, *name, *message;
    } cases[] = {
        {"C1", "新物流", "承运单位编码重复!"},
        {"C2", "顺达物流", "承运单位名称重复!"},
        {"  C2 ", " 快捷运输 ", "保存完毕!"},
    };
    // A refused save leaves the panel open for a new row, so the next case just types over the
    // fields.
    for (const auto &c : cases) {
        type(w->LrText[0], QString::fromUtf8(c.code));
        type(w->LrText[1], QString::fromUtf8(c.name));
        type(w->LrText[5], QStringLiteral("0755-1234"));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{u8(c.message)}) << c.code;
    }
    EXPECT_EQ(stored("TranCompanyName", QStringLiteral("C2")), u8("快捷运输"));
    EXPECT_EQ(stored("model", QStringLiteral("C2")), QStringLiteral("0755-1234"));
    EXPECT_EQ(stored("address", QStringLiteral("C2")), QString()) << "an empty field is stored as an empty text";
    // A NULL read as text would be empty too, so the raw value is checked to tell an empty text
    // from NULL.
    EXPECT_FALSE(conn().scalar(QStringLiteral("SELECT address FROM Gy_TransferCompany WHERE TranCompanyCode = 'C2'")).isNull());
    EXPECT_EQ(stored("stopflag", QStringLiteral("C2")), QStringLiteral("0"));
    EXPECT_EQ(cell(*w, QStringLiteral("C2"), "007"), QStringLiteral("0755-1234"));
    // Three saves leave one new row: the two refused ones wrote nothing.
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
    EXPECT_FALSE(w->LrCheck0->isChecked());
}

TEST_F(DbCarrierWindow, StopFlagFromNull)
{
    // A NULL flag shows as a blank cell and an unchecked box, and saving the row unchanged turns
    // it into 0.
    conn().execute(QStringLiteral("UPDATE Gy_TransferCompany SET stopflag = NULL"));
    auto w = open<Gy_TransferCompany>();
    EXPECT_EQ(cell(*w, QStringLiteral("C1"), "006"), QString());
    ASSERT_TRUE(select(*w, QStringLiteral("C1")));
    press(*w, "xg");
    EXPECT_FALSE(w->LrCheck0->isChecked());
    save(*w);
    EXPECT_EQ(stored("stopflag", QStringLiteral("C1")), QStringLiteral("0"));

    ASSERT_TRUE(select(*w, QStringLiteral("C1")));
    press(*w, "xg");
    w->LrCheck0->setChecked(true);
    type(w->LrText[1], u8("顺达物流")); // its own name passes
    save(*w);
    // No answer was queued for these saves: changing an existing row gives no message, unlike the
    // 保存完毕! after a new one.
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(stored("stopflag", QStringLiteral("C1")), QStringLiteral("1"));
    EXPECT_EQ(cell(*w, QStringLiteral("C1"), "006"), QStringLiteral("1"));
    // The saved row is still the current one, so it can be opened again without selecting it.
    press(*w, "xg");
    EXPECT_TRUE(w->LrCheck0->isChecked());
}

class DbPayconWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_Paycon_Edit")});
    }
    QString stored(const char *column, const QString &code)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM Gy_Paycon WHERE PayCode = ?").arg(QString::fromLatin1(column)), {code});
    }
    // Types the credit days and the four steps (days, rate) as texts.
    static void steps(Gy_PayCon &w, const QStringList &values)
    {
        // Nine fields are the credit days and four pairs of days and rate. value(i) gives an empty
        // text past the end of the list, so a short case also clears what the case before left in
        // the later steps.
        for (int i = 0; i < 9; ++i)
            type(w.LrText[PayconField::CreditDays + i], values.value(i));
    }
};

// The step rules, in the order the save tests them.
TEST_F(DbPayconWindow, StepRules)
{
    struct Case {
        QStringList values; // credit days, days 1, rate 1, ..., days 4, rate 4
        const char *message;  // "" when saved
        int focus;            // field of the refusal
        const char *stored;   // the name stored, typed as "T"
    };
    // Days must rise from step to step and stay within the credit days, the limit included: 30 of
    // 30 passes, 40 does not. Rates must fall strictly, so 2 after 2 is refused. An empty credit
    // period counts as 0, which puts 10 days out of range, and an empty rate 2 counts as 0, so
    // rate 3 of 1 is not below it. A typed 0 is a rate, an empty one beside days is missing. Step
    // 1 may be half filled, and its notation is not added to the name.
    const Case cases[] = {
        {{"30", "10", "2", "20", "1"}, "", 0, "T,1/20"},
        {{"", "10"}, "优惠天数1不在信用天数范围内!", PayconField::days(1), ""},
        {{"30", "30", "2"}, "", 0, "T"},
        {{"30", "10", "2", "30", "1"}, "", 0, "T,1/30"},
        {{"30", "10", "2", "40", "1"}, "优惠天数2不在信用天数范围内!", PayconField::days(2), ""},
        {{"30", "10", "2", "10", "1"}, "优惠天数2应大于优惠天数1!", PayconField::days(2), ""},
        {{"30", "10", "2", "20", "2"}, "输入优惠率2应小于优惠率1!", PayconField::rate(2), ""},
        {{"30", "10", "2", "20", ""}, "请填入优惠率2!", PayconField::rate(2), ""},
        {{"30", "10", "2", "20", "0"}, "", 0, "T,0/20"},
        {{"30", "10", "2", "", "1"}, "输入优惠率必填优惠天数", PayconField::days(2), ""},
        {{"30", "", "2"}, "", 0, "T"},
        {{"30", "10", ""}, "", 0, "T"},
        {{"30", "10", "2", "", "", "20", "1"}, "输入优惠率3应小于优惠率2!", PayconField::rate(3), ""},
        {{"60", "10", "3", "20", "2", "30", "1", "40", "0.5"}, "", 0, "T,2/20,1/30,0.5/40"},
        {{"60", "10", "3", "20", "2", "30", "1", "", "0.5"}, "输入优惠率必填优惠天数", PayconField::days(4), ""},
    };
    auto w = open<Gy_PayCon>();
    press(*w, "zj");
    int n = 0;
    for (const Case &c : cases) {
        // A fresh code for each case, so no save can be refused as a duplicate of an earlier one.
        const QString code = QStringLiteral("P%1").arg(++n);
        SCOPED_TRACE(code.toStdString());
        // Names differ per case: "T" stands for the typed name.
        const QString typed = QStringLiteral("T") + QString::number(n);
        type(w->LrText[0], code);
        type(w->LrText[1], typed);
        steps(*w, c.values);
        // Accepted and refused saves both give exactly one message, so one answer is queued either
        // way.
        ui().answer(ResultOk);
        save(*w);
        if (*c.message) {
            EXPECT_EQ(newMessages(), QStringList{u8(c.message)});
            EXPECT_EQ(focusedField(*w), c.focus);
            EXPECT_EQ(w->LrText[1]->text(), typed) << "a refused save leaves the name as typed";
            EXPECT_EQ(stored("PayName", code), QStringLiteral("<none>"));
            continue;
        }
        EXPECT_EQ(newMessages(), QStringList{u8("保存完毕!")});
        // Puts the typed name in place of the leading T: the first case expects "T,1/20" and reads
        // "T1,1/20".
        EXPECT_EQ(stored("PayName", code), QString::fromLatin1(c.stored).replace(0, 1, typed));
    }
}

TEST_F(DbPayconWindow, NotationAddedOnce)
{
    auto w = open<Gy_PayCon>();
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("P1"));
    // The typed name already carries the notation of step 1, rate 2 within 10 days. The save adds
    // only step 2, giving 2/10,1/20.
    type(w->LrText[1], QStringLiteral("2/10"));
    steps(*w, {"30", "10", "2", "20", "1"});
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("保存完毕!")});
    EXPECT_EQ(stored("PayName", QStringLiteral("P1")), QStringLiteral("2/10,1/20"));
    EXPECT_EQ(cell(*w, QStringLiteral("P1"), "006"), QStringLiteral("20"));
    EXPECT_EQ(cell(*w, QStringLiteral("P1"), "008"), QString()) << "steps 3 and 4 show only with a value";
    EXPECT_EQ(cell(*w, QStringLiteral("P1"), "003"), QStringLiteral("30"));
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    // Opened again and saved unchanged: the stored notation is not added twice.
    ASSERT_TRUE(select(*w, QStringLiteral("P1")));
    press(*w, "xg");
    EXPECT_EQ(w->LrText[1]->text(), QStringLiteral("2/10,1/20"));
    EXPECT_EQ(focusedField(*w), PayconField::CreditDays);
    save(*w);
    EXPECT_EQ(stored("PayName", QStringLiteral("P1")), QStringLiteral("2/10,1/20"));

    // A changed step replaces its notation; a refused save changes nothing.
    ASSERT_TRUE(select(*w, QStringLiteral("P1")));
    press(*w, "xg");
    // Step 3 with rate 1 does not fall below rate 2, which is also 1, so this save is refused.
    type(w->LrText[PayconField::days(3)], QStringLiteral("25"));
    type(w->LrText[PayconField::rate(3)], QStringLiteral("1"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("输入优惠率3应小于优惠率2!")});
    EXPECT_EQ(w->LrText[1]->text(), QStringLiteral("2/10,1/20"));
    type(w->LrText[PayconField::rate(3)], QStringLiteral("0.5"));
    // Now the days run 10, 15, 25 within 30 and the rates 2, 1, 0.5. The old ",1/20" must go
    // before ",1/15,0.5/25" is added, or the name would carry step 2 twice.
    type(w->LrText[PayconField::days(2)], QStringLiteral("15"));
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(stored("PayName", QStringLiteral("P1")), QStringLiteral("2/10,1/15,0.5/25"));
    EXPECT_EQ(stored("PayFadays3", QStringLiteral("P1")), QStringLiteral("25"));
}

// Shown while unused, the term comes into use before the save: nothing of it
// changes, judged again in the save's transaction, and the panel locks as for
// a term in use.
TEST_F(DbPayconWindow, ATermComingIntoUseIsNotChangedAtTheSave)
{
    conn().insertRow(QStringLiteral("Gy_Paycon"), {{"PayCode", "P1"}, {"PayName", u8("月结")}, {"PayCredays", 30}});
    auto w = open<Gy_PayCon>();
    ASSERT_TRUE(select(*w, QStringLiteral("P1")));
    press(*w, "xg");
    // The panel opens unlocked, so the refusal below can come only from the check made at the
    // save.
    ASSERT_TRUE(w->BcCommand->isEnabled());
    type(w->LrText[PayconField::CreditDays], QStringLiteral("60"));
    // The order is stored over a second connection, as another workstation would do it, while the
    // panel is open with 60 typed in.
    openSecond()->insertRow(QStringLiteral("Cg_OrderFormMain"),
                            {{"OrderFormMainID", 1}, {"OrderFormDate", QDate(2024, 4, 1)}, {"PayCode", "P1"}});
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("说明：此付款条件已被使用，不能修改!")});
    EXPECT_EQ(stored("PayCredays", QStringLiteral("P1")), QStringLiteral("30"));
    EXPECT_FALSE(w->BcCommand->isEnabled());
    // isVisibleTo() asks whether the label would show with its window, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(w->lblMsg->isVisibleTo(w.get()));
}

