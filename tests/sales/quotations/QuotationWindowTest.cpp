/*
 * Drives the quotation window, its list and their dialogs as an operator would, by typing into
 * fields and running toolbar actions, and compares the screen with the database rows. The fixture
 * sets up a session, number precisions and a window registry around the database fixture and takes
 * them down again in a set order. Answers to messages and handlers for dialogs are queued on the
 * ui object before the action that raises them, and the texts shown are read back afterwards. A
 * second connection plays the other user. The tests cover a quotation's whole course, selection
 * and deletion in the list, conflicts with others, and the checks between lines.
 */
#include "sales/quotations/QuotationFixture.h"
#include "sales/DocumentWindowDriving.h"
#include "support/DocumentLayoutCheck.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "print/XlsxOpen.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationList.h"
#include "sales/quotations/QuotationWindow.h"
#include "templates/ListWindow.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

// Turns a list into one string, so that lists are compared whole and a failure prints readable
// text.
std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

} // namespace

// The quotation window, list and query dialog on the order fixture, with a
// logged-in session: 001 张经理 (management), 002 李丽 (sales, department 1).
class DbQuotationWindow : public QuotationDbTest {
protected:
    // The base fixture comes first because the session's connection uses its parameters. The
    // tests' expectations depend on the values set here: the business date becomes the new
    // quotation's date, and two decimals give prices such as 5.00.
    void SetUp() override
    {
        QuotationDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        // These precisions are shared outside the fixture, so the old values are kept for TearDown
        // to restore.
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 2}, {16, 2}});
        login(QStringLiteral("001"));
        scope_ = std::make_unique<SessionScope>(session_);
        conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES ('1', '销售部', 1)"));
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('002', '李丽', '1')"));
        // Ties customer C001 to salesperson 002, so that choosing the customer has a visible
        // effect: the operator's own code 001 is replaced.
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '002', DeptCode = '1' WHERE CusCode = 'C001'"));
        registerQuotationWindows(registry_);
        registerQuotationListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Undoes SetUp from the outside in. The window goes while registry, session and connection
    // still exist, then the registered windows that are still alive are released, and only then do
    // the session scope and the connection end. The base fixture is last because the database
    // belongs to it.
    void TearDown() override
    {
        window_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        setNumberPrecisions(saved_);
        installSpreadsheetOpener({});
        scope_.reset();
        session_.env.DataConnect().close();
        QuotationDbTest::TearDown();
    }
    // Changes only who is logged in, with the name looked up from the fixture's context for that
    // code.
    void login(const QString &op)
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = context(op).operatorName;
    }
    // window_ owns a single window, so a test stops using the reference from an earlier call once
    // it opens another.
    Xs_Q_Quotation &open(const QuotationOpen &how)
    {
        return showNewWindow(window_, how);
    }

    // Members are destroyed in reverse order. Each scope stands after the object it was built
    // from, and the window after both, so none of them outlives what it relies on even if TearDown
    // did not reset it.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<Xs_Q_Quotation> window_;
    NumberPrecisions saved_;
};

TEST_F(DbQuotationWindow, AQuotationIsEnteredAuditedClosedReopenedAndUnaudited)
{
    conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), 1},
                                                      {QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                      {QStringLiteral("WareCode"), QStringLiteral("M002")},
                                                      {QStringLiteral("Quantity"), 20},
                                                      {QStringLiteral("CapitalUnitTaxPrice"), 35}});
    Xs_Q_Quotation &w = open({});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报价单"));
    // The status is 2 while a new quotation is entered, 1 once it is stored and shown, and 3 while
    // it is edited.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(QFieldCode).startsWith(u"BJD"));
    EXPECT_EQ(w.headerText(QFieldDate), QStringLiteral("2024-04-15"));
    // A new quotation starts with the operator as salesperson, until a customer is chosen.
    EXPECT_EQ(w.headerTag(QFieldSalesperson), QStringLiteral("001"));
    EXPECT_EQ(w.headerTag(QFieldDepartment), QStringLiteral("1"));
    EXPECT_EQ(std::pair(w.headerText(QFieldExchangeRate), w.headerTag(QFieldExchangeRate)),
              std::pair(QStringLiteral("7"), QStringLiteral("0")));
    // The rate is shown but locked for this currency.
    EXPECT_FALSE(w.LrText(QFieldExchangeRate)->isEnabled());
    w.Check1[FlagHaiwai]->setChecked(true);

    type(w, QFieldCustomer, QStringLiteral("C001"), QFieldSellType);
    EXPECT_EQ(w.headerText(QFieldCustomer), QStringLiteral("深圳华强电子"));
    EXPECT_EQ(w.headerTag(QFieldSalesperson), QStringLiteral("002")); // the customer's salesperson
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M002"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("20"));
    // The window applies the same price list rule as the line check: 35 / 7 = 5.00, and 20 x 5.00
    // = 100.00.
    EXPECT_EQ(cell(w, 1, QStringLiteral("006")), QStringLiteral("5.00")); // 35 / 7
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("100.00"));

    // The reply is queued ahead of the action, because the message appears while the action is
    // still running.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << str(ui->texts());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + w.headerText(QFieldCode));
    const qint64 id = w.billId();
    EXPECT_EQ(header(id, QStringLiteral("PersonCode")), QStringLiteral("002"));
    // The box ticked in the header ends up on the line's row.
    EXPECT_EQ(value(QStringLiteral("SELECT haiwai FROM XS_QuotationSub WHERE QuotationMainId = ?"), {id}).toInt(), 1);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(w.headerText(QFieldChecker), QStringLiteral("张经理"));
    EXPECT_TRUE(w.button(QStringLiteral("shqs"))->isEnabled());
    // Audited: no edit.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    // Closed as 作废 through the close-cause dialog, which opens on 转订单.
    ui->onDialog([](QDialog &d) {
        // A cast to a reference throws on a mismatch, so any other dialog opening here fails the
        // test instead of being clicked blindly.
        auto &s = dynamic_cast<Xs_Q_QuotationStatus &>(d);
        EXPECT_EQ(s.windowTitle(), QStringLiteral("报价单关闭状态"));
        EXPECT_TRUE(s.Opt_Check[0]->isChecked());
        // Moves the choice away from the preset first option; the stored close cause checked below
        // must follow it.
        s.Opt_Check[2]->setChecked(true);
        s.QdCommand->click();
        return s.result();
    });
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("gb"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("关闭完毕!"));
    EXPECT_EQ(header(id, QStringLiteral("CloseCause")), QStringLiteral("作废"));
    EXPECT_EQ(w.headerText(QFieldCloser), QStringLiteral("张经理"));
    EXPECT_TRUE(w.button(QStringLiteral("dk"))->isEnabled());
    // Two replies are queued, because reopening and then withdrawing the audit each show a
    // message.
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("dk"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("打开完毕!"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("弃审完毕!"));

    // Its own actions are no other user's change: the edit saves.
    w.runToolbarAction(QStringLiteral("xg"));
    // Editing is possible again only after the quotation was reopened and the audit withdrawn.
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    // The price stays 5.00, so the new amount is 30 x 5.00 = 150.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("30"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + w.headerText(QFieldCode));
    EXPECT_EQ(conn().query(QStringLiteral("SELECT WholeMoney FROM XS_QuotationSub WHERE QuotationMainId = ?"), {id})
                  .dec(u"WholeMoney")
                  .toString(),
              QStringLiteral("150"));
    // Tells whoever opened the window that its data is out of date.
    EXPECT_TRUE(w.windowResult().changed);

    // The sales platform's new quotation shows its material on line 1, not yet a line.
    Xs_Q_Quotation &p = open({.Mnumber_Str = QStringLiteral("NE555DR")});
    EXPECT_EQ(p.entry->cell(p.WglrGrid->FixedRows(), u"001"), QStringLiteral("M002"));
    // The material is visible in the first row but is not counted, so an untouched prefilled row
    // does not make a line.
    EXPECT_EQ(p.entry->lineCount(), 0);
}

TEST_F(DbQuotationWindow, TheListSelectsByCloseCauseAndDeletesAnUnauditedQuotation)
{
    // The only quotation with two lines, and the only one neither audited nor closed, so the
    // queries and the deletion can single it out.
    const long long open1 = saveQuotation({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long toOrder = saveQuotation();
    const long long voided = saveQuotation();
    for (const long long id : {toOrder, voided})
        ASSERT_TRUE(QuotationActions(conn(), context()).audit(id));
    // The cause comes from a callback; here it returns a fixed text where the window would show
    // its dialog.
    ASSERT_TRUE(QuotationActions(conn(), context()).close(toOrder, [] { return QStringLiteral("转订单"); }));
    ASSERT_TRUE(QuotationActions(conn(), context()).close(voided, [] { return QStringLiteral("作废"); }));

    // Runs one query from the dispatcher to the filled grid and returns the list with the ids it
    // shows. The close options begin at button 3: option 0 selects everything, 3 the voided ones
    // and 4 those turned into orders. The handler is set before the dispatch, since the dialog
    // opens inside it.
    const auto query = [this](int closeOption) {
        ui->onDialog([closeOption](QDialog &d) {
            auto &q = dynamic_cast<Xs_Q_QuotationQuery &>(d);
            q.Opt_Check[3 + closeOption]->setChecked(true);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_Q_QuotationList")), DispatchOutcome::Done);
        auto *list = registry_.existing<Xs_Q_QuotationList>(QStringLiteral("Xs_Q_QuotationList"));
        // The grid is filled under a timer, so its rows are read only after the timer has stopped,
        // or the test fails when the wait runs out.
        EXPECT_TRUE(list && QTest::qWaitFor([list] { return !list->Timer1->isActive(); }));
        QStringList ids;
        for (int r = list->CxbbGrid->FixedRows(); r < list->CxbbGrid->Rows(); ++r)
            ids << list->CxbbGrid->TextMatrix(r, 0);
        return std::pair{list, ids};
    };
    auto [list, all] = query(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("报价单列表"));
    // The list has one row for each quotation line: 2 + 1 + 1 = 4, with the first id appearing
    // twice.
    EXPECT_EQ(all.size(), 4);
    EXPECT_EQ(str(query(4).second), str({QString::number(toOrder)})); // 转订单、合同
    EXPECT_EQ(str(query(3).second), str({QString::number(voided)}));  // 作废

    // Delete the unaudited one: its lines go first, then its header.
    query(0);
    const int row = list->CxbbGrid->FindRow(QString::number(open1), -1, 0);
    ASSERT_GE(row, 0);
    // The delete action works on the current row, so one row of the quotation is enough to choose
    // it whole.
    list->CxbbGrid->setRow(row);
    ui->answer(ResultOk);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain"), QStringLiteral("QuotationMainId = ?"), {open1}), 0);
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("QuotationMainId = ?"), {open1}), 0);
    // Both rows of the deleted quotation are gone: 4 - 2 = 2.
    EXPECT_EQ(list->CxbbGrid->Rows() - list->CxbbGrid->FixedRows(), 2);
    list->close();
}

TEST_F(DbQuotationWindow, WhatAnotherUserDidIsToldAndAnUnusableRateIsRefused)
{
    const long long audited = saveQuotation();
    const long long gone = saveQuotation({QStringLiteral("M002")});
    // Opened from the list, the window can step through the stored quotations, in the order in
    // which they were saved.
    Xs_Q_Quotation &w = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = gone}});
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{audited, gone}));
    ASSERT_EQ(w.billId(), gone);
    EXPECT_EQ(w.entry->lineCount(), 1);

    // Removed by another user: the delete tells it and the window moves on.
    auto second = openSecond();
    ASSERT_EQ(ly::deleteUnauditedDocument(*second, QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"),
                                          QStringLiteral("QuotationMainId"), QStringLiteral("Checker"), gone),
              ly::DocumentDelete::Deleted);
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(w.billId(), audited); // its neighbour
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{audited}));
    // This window removed nothing itself, so it reports no change although the quotation has
    // vanished.
    EXPECT_FALSE(w.windowResult().changed);

    // Audited by another user while it is shown: no edit.
    Xs_Q_Quotation &a = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = audited}});
    ASSERT_TRUE(QuotationActions(*second, context()).audit(audited));
    ui->answer(ResultOk);
    a.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // The refused edit leaves the window showing the quotation instead of entering it.
    EXPECT_EQ(a.operStatus(), QStringLiteral("1"));

    // A currency whose rate is 0 is told when chosen, and the save refuses it.
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 0 WHERE ForeignCurrCode = 'USD'"));
    Xs_Q_Quotation &n = open({});
    ui->answer(ResultOk);
    type(n, QFieldCurrency, QStringLiteral("USD"), QFieldConsignAddress);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("汇率必须大于零!"));
    type(n, QFieldCustomer, QStringLiteral("C001"), QFieldSellType);
    ui->answer(ResultOk);
    // Entering a material converts its reference price by the rate, so the zero rate is told here
    // a second time.
    typeCell(n, 1, QStringLiteral("001"), QStringLiteral("M001"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("汇率必须大于零!"));
    // The one header left is the audited quotation; the other was deleted and the new one never
    // stored.
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain")), 1);
}

TEST_F(DbQuotationWindow, TheLinesStandBelowTheHeader)
{
    // A new, empty quotation is enough, as the shared check looks at the layout and not at the
    // data.
    expectLinesBelowHeader(open({}));
}

// A cell's check sees the other lines by their material alone: a figure
// typed leaves every other line as it stands, and a material on a line far
// above still refuses the one typed.
TEST_F(DbQuotationWindow, AFigureLeavesTheOtherLinesAndAMaterialOnAnyOtherLineRefusesTheOneTyped)
{
    Xs_Q_Quotation &w = open({});
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    // The two quantities differ, so a figure copied to the wrong line would show in the cells read
    // below.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("4"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M002"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("3"));
    ASSERT_TRUE(ui->texts().isEmpty()) << str(ui->texts());
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("M001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("M002"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("3"));
    ui->answer(ResultOk);
    typeCell(w, 3, QStringLiteral("001"), QStringLiteral("M001"));
    ASSERT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("不能重复录入货物编码!"));
}
