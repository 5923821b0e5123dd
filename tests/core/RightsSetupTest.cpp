/*
 * Runs the steps that make a new account set usable against a test database, then judges the
 * result as the program itself would: by the rights check, the password check and the loading of
 * the set's parameters. The fixture replaces the function list with six known rows, so each test
 * can tell which rights must be held. Operators and demo data are written through owner(), the
 * calendar and currency through conn(), and the rights are read back through conn(). Steps are
 * also run a second time, since repeating them must neither add rows nor ask again.
 */
#include "app/AdminSteps.h"
#include "core/AccountOptions.h"
#include "core/Password.h"
#include "core/Rights.h"
#include "db/Admin.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

// The first operator of a new account set, its calendar and standard
// currency, and the demo data.
class DbRightsSetup : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        owner().execute(QStringLiteral("DELETE FROM xt_xtgnb"));
        // ID is the function's position in a rights string, counted from 1, and gnsy is the code a
        // check asks for. With ID 3, Xs_Z_MonthAccount is granted by a '1' as the third character.
        const QString fn = QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                          "VALUES (?, ?, ?, ?, 1, 1, ?, '')");
        owner().execute(fn, {QStringLiteral("14"), QStringLiteral(""), QStringLiteral("销售"), QStringLiteral("Xs_Root"), 1});
        owner().execute(fn, {QStringLiteral("1401"), QStringLiteral("14"), QStringLiteral("销售订单"),
                             QStringLiteral("Xs_O_OrderBill"), 2});
        owner().execute(fn, {QStringLiteral("1402"), QStringLiteral("14"), QStringLiteral("月末结帐"),
                             QStringLiteral("Xs_Z_MonthAccount"), 3});
        owner().execute(fn, {QStringLiteral("1101"), QStringLiteral("11"), QStringLiteral("采购订单"),
                             QStringLiteral("Cg_orderinput"), 4});
        // A right code that is no desktop entry, and a function far down the list.
        owner().execute(fn, {QStringLiteral("9001"), QStringLiteral("90"), QStringLiteral("订单编辑"),
                             QStringLiteral("Xs_O_OrderBillEdit"), 5});
        // Position 1999 is granted only by a rights string at least that long, so a string cut to
        // the number of rows (6) would fail here.
        owner().execute(fn, {QStringLiteral("9002"), QStringLiteral("90"), QStringLiteral("后加功能"),
                             QStringLiteral("Gy_Later"), 1999});
    }

    bool granted(const QString &right, const QString &op)
    {
        return CheckRightNoLog(right, op, RightCheckAndLog, true, true, conn());
    }
    // The name is joined into the SQL because a table name cannot be a bound parameter; pass only
    // fixed names.
    int count(const QString &table)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
};

TEST_F(DbRightsSetup, FirstOperatorGetsEveryRightAndTheTypedPassword)
{
    const AccountSetInfo set{QStringLiteral("002"), QStringLiteral("贸易公司"), params().database, true};
    QStringList prompts;
    createFirstOperator(owner(), set, [&](const QString &prompt) {
         prompts << prompt;
         return QStringLiteral("  s3cret  ");
    });
    // Stops the test here on failure, so that at(0) is not read from an empty list.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0).toStdString(), "帐套 002-贸易公司 的第一个操作员 001（系统管理员）的密码");

    RecordSet op = owner().query(QStringLiteral("SELECT * FROM Gy_Czygl WHERE czybm = '001'"));
    ASSERT_EQ(op.recordCount(), 1);
    EXPECT_EQ(op.text(u"czymc").toStdString(), "系统管理员");
    EXPECT_FALSE(IsLegacyPassword(op.text(u"czmm")));
    // The prompt was answered with blanks on both sides; the password verifies without them, so
    // they are taken off before it is stored.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("s3cret"), op.text(u"czmm")));
    for (const char *right : {"Xs_Root", "Xs_O_OrderBill", "Xs_Z_MonthAccount", "Cg_orderinput",
                              "Xs_O_OrderBillEdit", "Gy_Later"})
        EXPECT_TRUE(granted(QString::fromUtf8(right), QStringLiteral("001"))) << right;

    // Run again (an operator exists): nothing is asked, nothing added.
    createFirstOperator(owner(), set, [&](const QString &) -> QString {
         // The non-fatal macro is needed: gtest's ASSERT and FAIL forms return without a value and
         // do not compile in a lambda that returns a QString.
         ADD_FAILURE() << "asked again";
         return {};
    });
    EXPECT_EQ(count(QStringLiteral("Gy_Czygl")), 1);
}

TEST_F(DbRightsSetup, FirstOperatorPasswordIsCheckedAndTheDemoSetIsNotAsked)
{
    const AccountSetInfo set{QStringLiteral("002"), QStringLiteral("贸易公司"), params().database, true};
    // One answer is empty once its blanks are gone, the other is a single character over the
    // limit.
    for (const QString &bad : {QStringLiteral("   "), QString(kMaxPasswordLength + 1, u'x')})
        EXPECT_THROW(createFirstOperator(owner(), set, [&](const QString &) { return bad; }), std::runtime_error);
    // Caught by hand rather than with EXPECT_THROW, because the wording shown to the user is
    // checked too.
    try {
        createFirstOperator(owner(), set, [](const QString &) { return QString(); });
        ADD_FAILURE() << "an empty password was taken";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "操作员密码不能为空!");
    }
    EXPECT_EQ(count(QStringLiteral("Gy_Czygl")), 0);
    // A refusal must not leave a transaction open, or later statements on this connection would
    // run inside it.
    EXPECT_FALSE(owner().inTransaction());

    // The connection is still the test database's; only the account set's details differ, and they
    // alone decide that nothing is asked.
    const AccountSetInfo demo{Admin::kDemoNumber, Admin::kDemoName, Admin::kDemoDatabase, true};
    createFirstOperator(owner(), demo, [](const QString &) -> QString {
         ADD_FAILURE() << "the demo set asked for a password";
         return {};
    });
    EXPECT_EQ(count(QStringLiteral("Gy_Czygl")), 0);
}

TEST_F(DbRightsSetup, CalendarAndStandardCurrencyMakeTheSetLoadable)
{
    AccountSetParams p;
    EXPECT_THROW(LoadAccountSetParams(conn(), p), AccountSetDataMissing);

    ensureAccountingCalendar(conn(), 2024);
    ensureStandardCurrency(conn());
    // The given year and the one after it, twelve periods each: 2024 and 2025 make 24 rows.
    EXPECT_EQ(count(QStringLiteral("gy_kjrlb")), 24);
    // February of a leap year shows that a period's last day comes from the calendar, not from a
    // fixed length.
    RecordSet feb = conn().query(QStringLiteral("SELECT * FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 2"));
    ASSERT_EQ(feb.recordCount(), 1);
    EXPECT_EQ(feb.date(u"qsrq"), QDate(2024, 2, 1));
    EXPECT_EQ(feb.date(u"zzrq"), QDate(2024, 2, 29));
    RecordSet dec = conn().query(QStringLiteral("SELECT * FROM gy_kjrlb WHERE KjYear = 2025 AND Period = 12"));
    ASSERT_EQ(dec.recordCount(), 1);
    EXPECT_EQ(dec.date(u"zzrq"), QDate(2025, 12, 31));
    EXPECT_EQ(dec.toInt(u"cwzzjzbz"), 0);

    // A later year adds only the year that is missing; the set still starts once.
    ensureAccountingCalendar(conn(), 2025);
    // Asking for 2025 covers 2025 and 2026; the first is on file, so 12 rows join the 24.
    EXPECT_EQ(count(QStringLiteral("gy_kjrlb")), 36);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE BeginFlag = 1")).toInt(), 1);

    LoadAccountSetParams(conn(), p);
    EXPECT_EQ(p.Str_StdCurrencyCode.toStdString(), "RMB");
    EXPECT_EQ(p.Str_StdCurrencyName.toStdString(), "人民币");

    // A set that has its own standard currency keeps it.
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET StandardFlag = 0"));
    conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, StandardFlag) "
                                  "VALUES ('HKD', '港币', 1)"));
    ensureStandardCurrency(conn());
    // Had RMB been flagged again beside HKD, this would count 2.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_ForeignCurrency WHERE StandardFlag = 1")).toInt(), 1);
}

TEST_F(DbRightsSetup, DemoDataGivesTheSalespersonFewerRightsAndIsAddedOnce)
{
    addDemoData(owner(), QDate(2024, 6, 1));
    addDemoData(owner(), QDate(2024, 6, 1));
    // The counts are taken after both runs, so a second run that added anything would show here.
    EXPECT_EQ(count(QStringLiteral("Gy_Czygl")), 2);
    EXPECT_EQ(count(QStringLiteral("System_UserGroup")), 1);
    EXPECT_EQ(count(QStringLiteral("System_UserGroupInfo")), 1);
    EXPECT_EQ(count(QStringLiteral("gy_kjrlb")), 24);

    for (const DemoLogin &login : demoLogins()) {
        const QString stored =
            owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {login.code}).toString();
        EXPECT_TRUE(VerifyPassword(login.password, stored)) << login.code.toStdString();
    }

    // The order of demoLogins() matters: the administrator comes first, the salesperson second.
    const QString admin = demoLogins().at(0).code;
    const QString sales = demoLogins().at(1).code;
    struct Case {
        const char *right;
        bool admin;
        bool sales;
    };
    // The salesperson holds positions 1, 2 and 5, and is refused month-end closing (3), purchasing
    // (4) and the late function (1999).
    const Case cases[] = {
        {"Xs_Root", true, true},
        {"Xs_O_OrderBill", true, true},
        {"Xs_O_OrderBillEdit", true, true},
        {"Xs_Z_MonthAccount", true, false},
        {"Cg_orderinput", true, false},
        {"Gy_Later", true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(granted(QString::fromUtf8(c.right), admin), c.admin) << c.right;
        EXPECT_EQ(granted(QString::fromUtf8(c.right), sales), c.sales) << c.right;
    }
    // The salesperson's rights come from his group, not his own string.
    EXPECT_EQ(RightsSnapshot::load(conn(), sales).rightsStrings().size(), 2);
    // The operator's own string stands first even when empty, with one for each group after it;
    // hence two strings for one group.
    EXPECT_TRUE(RightsSnapshot::load(conn(), sales).rightsStrings().at(0).isEmpty());

    // No calendar or currency step is called in this test, so the demo data must bring both for
    // the load to succeed.
    AccountSetParams p;
    LoadAccountSetParams(conn(), p);
    EXPECT_EQ(p.Str_StdCurrencyCode.toStdString(), "RMB");
}
