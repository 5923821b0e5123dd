/*
 * Checks how the options of an account set are read from the database into session parameters, and
 * how the purchase opening is closed and reopened. Most tests write or remove a row of
 * Gy_AccInformation, call a reader and compare the result with the default, the stored value or
 * the expected error. Parameters usually start out filled with foreign values, so that anything a
 * loader forgets to set shows up. The closing tests go through scripted message answers down to
 * the stored procedure and back to the flag row. Number precisions and the procedure registry
 * outlive a single test, so the tests that change them put them back.
 */
#include "app/Procedures.h"
#include "core/AccountOptions.h"
#include <QLineEdit>
#include <QTest>
#include "core/Session.h"
#include "widgets/TypedField.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "purchasing/closing/StartAccountProc.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <climits>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Lets expected texts be written as plain UTF-8 literals and has a failed comparison print
// readable text.
std::string s(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(AccountOptionsNumber, LeadingWholeNumberAsTheOptionReadersTakeIt)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Blanks in front are skipped and reading stops at the first character that cannot continue
    // the number, so "1e3" gives 1 and "abc" gives 0. Fractions round to the nearest whole number,
    // and exact halves go to the even neighbour: "2.5" gives 2, "3.5" gives 4, "2.51" gives 3.
    // Values beyond int are held at its limits, which is also why "2147483647.5" stays at INT_MAX.
    const Case cases[] = {
        {"", 0},          {"abc", 0},      {" 12abc", 12},  {" 2 ", 2},      {"2.5", 2},
        {"3.5", 4},       {"2.51", 3},     {"-2.5", -2},    {"-3.5", -4},    {".5", 0},
        {"0.49", 0},      {"+7", 7},       {"1e3", 1},      {"7.", 7},       {"-", 0},
        {"99999999999", INT_MAX},          {"-99999999999", INT_MIN},        {"2147483647.5", INT_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(leadingWholeNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// A fresh account set with its installation rows, plus a standard currency
// and a calendar.
class DbAccountOptions : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The closing tests call Cg_Sp_StartAccount by name, so the procedures must be registered
        // before a test body runs.
        registerAllProcedures();
        // The blanks around the name are deliberate input: the loader has to return "人民币" without
        // them.
        conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, StandardFlag) "
                                      "VALUES ('RMB', ' 人民币 ', 1)"));
        // One period is enough for the calendar check; without any row the load is refused.
        conn().execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq) VALUES (2024, 1, ?, ?)"),
                       {QDate(2024, 1, 1), QDate(2024, 1, 31)});
    }

    void setOption(const QString &system, const QString &item, const QString &value)
    {
        // Deleting first makes this work whether or not the installation already wrote the row,
        // and leaves a single row for the key.
        conn().execute(QStringLiteral("DELETE FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?"),
                       {system, item});
        conn().execute(QStringLiteral("INSERT INTO Gy_AccInformation (SystemCode, ItemCode, ItemValue) VALUES (?, ?, ?)"),
                       {system, item, value});
    }
    void dropOption(const QString &system, const QString &item)
    {
        conn().execute(QStringLiteral("DELETE FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?"),
                       {system, item});
    }
    QString optionValue(const QString &system, const QString &item)
    {
        return conn()
            .scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?"),
                    {system, item})
            .toString();
    }

    // Parameters as another account set left them.
    static AccountSetParams previousSet()
    {
        // None of these values is a default: widths fall back to 16 and decimals to 2 or 4, and
        // the options of a new set are off. A 30, a 7 or a set option after a load therefore means
        // the loader left that field alone.
        AccountSetParams p;
        p.Str_StdCurrencyCode = QStringLiteral("USD");
        p.Str_StdCurrencyName = QStringLiteral("美元");
        p.Int_AmountWidth = p.Int_QuantityWidth = p.Int_PriceWidth = 30;
        p.Int_AmountDecimals = p.Int_QuantityDecimals = p.Int_PriceDecimals = 7;
        p.StockOptions.fill(1);
        p.SalesOptions = {true, true};
        return p;
    }
};

TEST_F(DbAccountOptions, NewAccountSetLoadsItsInstalledOptions)
{
    AccountSetParams p = previousSet();
    const auto before = conn().statementCount();
    LoadAccountSetParams(conn(), p);
    // Caps the number of statements for the whole load, so reading each option with a query of its
    // own would fail here.
    EXPECT_LE(conn().statementCount() - before, 5u);

    EXPECT_EQ(s(p.Str_StdCurrencyCode), "RMB");
    EXPECT_EQ(s(p.Str_StdCurrencyName), "人民币");
    EXPECT_EQ(p.Int_AmountWidth, 16);
    EXPECT_EQ(p.Int_QuantityWidth, 16);
    EXPECT_EQ(p.Int_PriceWidth, 16);
    EXPECT_EQ(p.Int_AmountDecimals, 2);
    EXPECT_EQ(p.Int_QuantityDecimals, 4);
    EXPECT_EQ(p.Int_PriceDecimals, 4);
    // A value-initialized array holds eight zeros, so every stock option left on by previousSet()
    // must have been cleared.
    EXPECT_EQ(p.StockOptions, (std::array<int, 8>{}));
    EXPECT_FALSE(p.SalesOptions.Xs_IfConsign);
    EXPECT_FALSE(p.SalesOptions.Xs_IfInvoice);

    EXPECT_FALSE(IsStockInitDone(conn()));
    EXPECT_FALSE(IsPurchaseOpeningClosed(conn()));
    EXPECT_TRUE(ClrkdKfscOption(conn()));
    EXPECT_TRUE(ClrkdKfscOptionAny(conn()));
}

TEST_F(DbAccountOptions, DigitCountsMissingOrUnusableTakeDefaultsNotThePreviousSets)
{
    struct Case {
        const char *item;
        const char *value; // nullptr: the row is missing
        // A pointer to member lets one table cover all six width and decimal fields with the same
        // loop.
        int AccountSetParams::*field;
        int expected;
    };
    // A value is rounded first and then has to be in range. "18.5" becomes 18 and is kept as a
    // width, while "0" and "99" fall back to 16. Decimals may be 0, but "-1" and "19" fall back to
    // 4 for quantity and price. So 0 is a valid number of decimals but not a valid width.
    const Case cases[] = {
        {"cwjezws", nullptr, &AccountSetParams::Int_AmountWidth, 16},
        {"cwjezws", " 20 ", &AccountSetParams::Int_AmountWidth, 20},
        {"cwjezws", "0", &AccountSetParams::Int_AmountWidth, 16},
        {"cwslzws", "99", &AccountSetParams::Int_QuantityWidth, 16},
        {"cwdjzws", "18.5", &AccountSetParams::Int_PriceWidth, 18},
        {"cwjexsws", nullptr, &AccountSetParams::Int_AmountDecimals, 2},
        {"cwjexsws", "3", &AccountSetParams::Int_AmountDecimals, 3},
        // Text that is no number is no digit count: the default, not 0.
        {"cwslxsws", "abc", &AccountSetParams::Int_QuantityDecimals, 4},
        {"cwjexsws", "", &AccountSetParams::Int_AmountDecimals, 2},
        {"cwjexsws", "两位", &AccountSetParams::Int_AmountDecimals, 2},
        {"cwjexsws", "0", &AccountSetParams::Int_AmountDecimals, 0},
        {"cwslxsws", "-1", &AccountSetParams::Int_QuantityDecimals, 4},
        {"cwdjxsws", "2.5", &AccountSetParams::Int_PriceDecimals, 2},
        {"cwdjxsws", "19", &AccountSetParams::Int_PriceDecimals, 4},
    };
    for (const Case &c : cases) {
        const QString item = QString::fromUtf8(c.item);
        if (c.value)
            setOption(QStringLiteral("Cwzz"), item, QString::fromUtf8(c.value));
        else
            dropOption(QStringLiteral("Cwzz"), item);
        // Starts from foreign values in each round, so a default can only come from this load and
        // not from the case before.
        AccountSetParams p = previousSet();
        LoadSessionParams(conn(), p);
        EXPECT_EQ(p.*c.field, c.expected) << c.item << " = " << (c.value ? c.value : "(missing)");
    }
}

// An options window reloads the session's digit counts after it saved; the
// entry fields follow at once, not only after the next login.
TEST_F(DbAccountOptions, ReloadGivesTheEntryFieldsTheNewDigitCounts)
{
    // The precisions are shared by the whole process, so they are remembered here and put back at
    // the end for the tests that run later.
    const NumberPrecisions saved = numberPrecisions();
    Session session;
    // Makes this session the current one; LoadSessionParams() without arguments has no other way
    // to know which session to fill.
    SessionScope scope(session);
    session.env.DataConnect().open(params());
    QLineEdit amount;
    // Attached once, before either reload. The field must pick up the new decimals by itself,
    // without being attached again.
    attachDataType(&amount, TypeSignedAmount);
    for (const char *decimals : {"3", "1"}) {
        SCOPED_TRACE(decimals);
        setOption(QStringLiteral("Cwzz"), QStringLiteral("cwjexsws"), QString::fromLatin1(decimals));
        LoadSessionParams();
        EXPECT_EQ(numberPrecisions().amount.decimals, QString::fromLatin1(decimals).toInt());
        amount.clear();
        QTest::keyClicks(&amount, QStringLiteral("12.34567"));
        // Typed digits beyond the limit are dropped, not rounded: "12.34567" leaves "12.345" with
        // three decimals and "12.3" with one. Going from 3 to 1 also shows that the limit can
        // shrink.
        EXPECT_EQ(amount.text(), QStringLiteral("12.") + QStringLiteral("34567").left(QString::fromLatin1(decimals).toInt()));
    }
    session.env.DataConnect().close();
    setNumberPrecisions(saved);
}

TEST_F(DbAccountOptions, MissingRequiredDataIsReportedAndChangesNothing)
{
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET StandardFlag = 0"));
    AccountSetParams p = previousSet();
    try {
        LoadAccountSetParams(conn(), p);
        // Reached only if the load did not throw; without it a load that wrongly succeeds would
        // pass the test.
        ADD_FAILURE() << "no standard currency was not reported";
    } catch (const AccountSetDataMissing &e) {
        EXPECT_EQ(s(e.message()), "该帐套没有本位币,请先在币种设置中指定本位币!");
    }
    // The parameters must be exactly as before the failed load, covering currency, digits and
    // stock options alike.
    EXPECT_EQ(s(p.Str_StdCurrencyCode), "USD");
    EXPECT_EQ(p.Int_AmountDecimals, 7);
    EXPECT_EQ(p.StockOptions[KF_Area], 1);

    // The currency is made valid again so that the calendar is the only thing missing. The load
    // can now find RMB, yet USD has to stay: nothing may be handed over until all required data is
    // there.
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET StandardFlag = 1"));
    conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
    try {
        LoadAccountSetParams(conn(), p);
        ADD_FAILURE() << "no calendar was not reported";
    } catch (const AccountSetDataMissing &e) {
        EXPECT_EQ(s(e.message()), "该帐套没有会计日历,请先设置会计期间!");
    }
    EXPECT_EQ(s(p.Str_StdCurrencyCode), "USD");
}

TEST_F(DbAccountOptions, StandardCurrencyOnTwoRowsTakesTheLowestCode)
{
    // CNY sorts before RMB although it is inserted later, so the choice follows the code and not
    // the order of insertion.
    conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, StandardFlag) "
                                  "VALUES ('CNY', '元', 1)"));
    AccountSetParams p;
    LoadSessionParams(conn(), p);
    EXPECT_EQ(s(p.Str_StdCurrencyCode), "CNY");
}

TEST_F(DbAccountOptions, StockAndSalesOptions)
{
    setOption(QStringLiteral("KF"), QStringLiteral("KF_Batch"), QStringLiteral(" 2 "));
    setOption(QStringLiteral("KF"), QStringLiteral("KF_HLFlag"), QStringLiteral("2"));
    setOption(QStringLiteral("KF"), QStringLiteral("KF_Allow"), QStringLiteral("1"));
    // An item code in other letter case is not the option.
    dropOption(QStringLiteral("KF"), QStringLiteral("KF_Area"));
    // The row differs from the real item only in letter case, so a lookup that ignores case would
    // find it and give 1.
    setOption(QStringLiteral("KF"), QStringLiteral("kf_area"), QStringLiteral("1"));
    setOption(QStringLiteral("Xs"), QStringLiteral("Xs_IfConsign"), QStringLiteral("1"));
    // previousSet() has this option on, so false below means that a missing row switches it off.
    dropOption(QStringLiteral("Xs"), QStringLiteral("Xs_IfInvoice"));

    AccountSetParams p = previousSet();
    LoadStockOptions(conn(), p);
    LoadSalesOptions(conn(), p);
    EXPECT_EQ(p.StockOptions[KF_Batch], 2) << "kept as stored; readers take only 1 as on";
    EXPECT_EQ(p.StockOptions[KF_HLFlag], 2);
    EXPECT_EQ(p.StockOptions[KF_Allow], 1);
    EXPECT_EQ(p.StockOptions[KF_Area], 0) << "neither recognised nor kept from the previous set";
    EXPECT_EQ(p.StockOptions[KF_Quan], 0);
    EXPECT_TRUE(p.SalesOptions.Xs_IfConsign);
    EXPECT_FALSE(p.SalesOptions.Xs_IfInvoice);
}

TEST_F(DbAccountOptions, WarehouseInitialisationFlag)
{
    struct Case {
        const char *value;
        bool done;
    };
    // Any whole number other than 0 counts as done, as " 2 " shows, and the words True and false
    // are understood as well.
    for (const Case &c : {Case{"0", false}, Case{"1", true}, Case{" 2 ", true}, Case{"True", true},
                          Case{"false", false}}) {
        setOption(QStringLiteral("KF"), QStringLiteral("KFInit"), QString::fromUtf8(c.value));
        EXPECT_EQ(IsStockInitDone(conn()), c.done) << c.value;
    }
    // A text that is neither a number nor a truth word is an error. Reading it as "not done" would
    // hide a damaged flag.
    setOption(QStringLiteral("KF"), QStringLiteral("KFInit"), QStringLiteral("yes"));
    EXPECT_THROW(IsStockInitDone(conn()), AccountSetDataMissing);
    dropOption(QStringLiteral("KF"), QStringLiteral("KFInit"));
    try {
        IsStockInitDone(conn());
        ADD_FAILURE() << "a missing flag was not reported";
    } catch (const AccountSetDataMissing &e) {
        EXPECT_EQ(s(e.message()), "公用信息表中未有库存初始化标识!");
    }
}

TEST_F(DbAccountOptions, CostingReceiptOption)
{
    // The two readers differ. ClrkdKfscOption looks only under the system chhs and takes the value
    // as a number, so " 1.0 " is on. ClrkdKfscOptionAny accepts the item under any system but
    // compares text, so the same value is off.
    setOption(QStringLiteral("chhs"), QStringLiteral("Chhs_ClrkdKfsc"), QStringLiteral(" 1.0 "));
    EXPECT_TRUE(ClrkdKfscOption(conn()));
    EXPECT_FALSE(ClrkdKfscOptionAny(conn())) << "the item looked up under any system is compared as text";
    setOption(QStringLiteral("chhs"), QStringLiteral("Chhs_ClrkdKfsc"), QStringLiteral("0"));
    EXPECT_FALSE(ClrkdKfscOption(conn()));
    dropOption(QStringLiteral("chhs"), QStringLiteral("Chhs_ClrkdKfsc"));
    // With the item under XX only, the results swap: the reader bound to chhs finds no row and
    // answers false, the other one finds "1".
    setOption(QStringLiteral("XX"), QStringLiteral("Chhs_ClrkdKfsc"), QStringLiteral("1"));
    EXPECT_FALSE(ClrkdKfscOption(conn()));
    EXPECT_TRUE(ClrkdKfscOptionAny(conn()));
}

TEST_F(DbAccountOptions, PurchaseOpeningCheck)
{
    struct Case {
        const char *value; // nullptr: no row
        bool cancel;
        bool result;
        const char *message; // nullptr: none
    };
    // The result says whether the requested step may go on: closing needs an open opening, undoing
    // a closed one. An empty value counts as open. A missing row is refused in both directions,
    // and each refusal comes with exactly one message.
    const Case cases[] = {
        {nullptr, false, false, "公用信息表中未有发票结帐标识!"},
        {nullptr, true, false, "公用信息表中未有发票结帐标识!"},
        {"1", false, false, "期初发票已经结帐!"},
        {" 1 ", true, true, nullptr},
        {"0", false, true, nullptr},
        {"", false, true, nullptr},
        {"0", true, false, "期初尚未结帐，不能取消期初结帐!"},
    };
    for (const Case &c : cases) {
        if (c.value)
            setOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"), QString::fromUtf8(c.value));
        else
            dropOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"));
        // A fresh responder per case keeps the messages of earlier cases out of the count.
        ScriptedResponder ui;
        if (c.message)
            ui.answer(ResultOk);
        EXPECT_EQ(CheckPurchaseOpeningClose(c.cancel, conn()), c.result) << (c.value ? c.value : "(none)");
        if (c.message) {
            // Has to stop the test on a mismatch, because at(0) below needs a message to exist.
            ASSERT_EQ(ui.messages().size(), 1);
            EXPECT_EQ(s(ui.messages().at(0).text), c.message);
            EXPECT_EQ(ui.messages().at(0).buttons, MsgOk);
            EXPECT_EQ(ui.messages().at(0).icon, IconInformation);
        } else {
            EXPECT_TRUE(ui.messages().isEmpty());
        }
        // The plain question never talks.
        EXPECT_EQ(IsPurchaseOpeningClosed(conn()), c.value && QString::fromUtf8(c.value).trimmed() == u"1");
    }
}

TEST_F(DbAccountOptions, PurchaseOpeningCloseAndUndo)
{
    // One responder serves all five calls, so its list of texts records the whole sequence. In
    // ClosePurchaseOpening the first argument 1 closes and 0 undoes.
    ScriptedResponder ui;
    const QString op = QStringLiteral("张三");

    // Close, answering No: nothing changes.
    ui.answer(ResultNo);
    ClosePurchaseOpening(1, conn(), op);
    EXPECT_EQ(s(optionValue(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"))), "0");

    // Close, answering Yes.
    ui.answer(ResultYes).answer(ResultOk);
    ClosePurchaseOpening(1, conn(), op);
    EXPECT_EQ(s(optionValue(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"))), "1");
    EXPECT_TRUE(IsPurchaseOpeningClosed(conn()));

    // Closing again is refused before anything is asked.
    ui.answer(ResultOk);
    // Only one answer is queued, for the refusal. A question asked first would show up in the list
    // of texts below.
    ClosePurchaseOpening(1, conn(), op);

    // Undo.
    ui.answer(ResultYes).answer(ResultOk);
    ClosePurchaseOpening(0, conn(), op);
    EXPECT_EQ(s(optionValue(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"))), "0");

    // Undoing an open opening is refused.
    ui.answer(ResultOk);
    ClosePurchaseOpening(0, conn(), op);

    const QStringList expected{
        QStringLiteral("是否期初结账?"),
        QStringLiteral("是否期初结账?"), QStringLiteral("期初结账完成!"),
        QStringLiteral("期初发票已经结帐!"),
        QStringLiteral("是否取消期初结账?"), QStringLiteral("取消期初结账完成!"),
        QStringLiteral("期初尚未结帐，不能取消期初结帐!"),
    };
    EXPECT_EQ(ui.texts(), expected);
    const MessageRequest &question = ui.messages().at(0);
    EXPECT_EQ(question.buttons, MsgYesNo);
    EXPECT_EQ(question.icon, IconQuestion);
    EXPECT_EQ(ui.messages().at(2).buttons, MsgOk);
    EXPECT_EQ(ui.messages().at(2).icon, IconInformation);
    // Seven answers were queued for seven messages; one left over would mean that an expected
    // message never appeared.
    EXPECT_EQ(ui.pendingAnswers(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(DbAccountOptions, ProcedureRechecksTheStateInsideTheTransaction)
{
    // Another workstation closed the opening after this one checked it: the
    // procedure refuses, the change is rolled back and the operator is told.
    auto call = [&](const QVariantList &args) {
        // If callProc throws, commit() is skipped and the transaction ends with its scope, which
        // undoes whatever the procedure had written.
        Transaction t(conn());
        conn().callProc(QStringLiteral("Cg_Sp_StartAccount"), args);
        t.commit();
    };
    call({1, QStringLiteral("张三")});
    try {
        call({1, QStringLiteral("李四")});
        ADD_FAILURE() << "a second close went through";
    } catch (const DbError &e) {
        EXPECT_EQ(s(e.message()), "期初发票已经结帐!");
    }
    // An empty argument list undoes the closing. The first call takes the flag from 1 back to 0,
    // so the next one finds the opening already open and is refused.
    call({});
    EXPECT_THROW(call({}), DbError);
    // A mode other than those used above is refused, and so is a close that does not name the
    // operator. Neither may move the flag, which is still "0" afterwards.
    EXPECT_THROW(call({2, QStringLiteral("张三")}), DbError);
    EXPECT_THROW(call({1}), DbError);
    EXPECT_EQ(s(optionValue(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"))), "0");

    dropOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"));
    try {
        call({1, QStringLiteral("张三")});
        ADD_FAILURE() << "closed without the flag row";
    } catch (const DbError &e) {
        EXPECT_EQ(s(e.message()), "公用信息表中未有发票结帐标识!");
    }
    // After all these refusals no transaction may be left open on the shared connection.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(DbAccountOptions, CloseShowsAFailureInsteadOfThrowing)
{
    // The procedure fails on the server's side.
    ProcedureRegistry::instance().add(QStringLiteral("Cg_Sp_StartAccount"), [](Connection &, const QVariantList &) -> RecordSet {
        throw DbError(DbError::Other, QStringLiteral("服务器拒绝"));
    });
    ScriptedResponder ui;
    // Yes starts the closing; OK dismisses the error message that takes the place of the
    // completion notice.
    ui.answer(ResultYes).answer(ResultOk);
    ClosePurchaseOpening(1, conn(), QStringLiteral("张三"));
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("是否期初结账?"), QStringLiteral("服务器拒绝")}));
    EXPECT_EQ(s(optionValue(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"))), "0");
    // The registry is shared by the whole process, so the real procedure is put back in place of
    // the failing one.
    registerAllProcedures();
}
