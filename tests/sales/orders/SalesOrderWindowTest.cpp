/*
 * Drives the sales order window through its fields, grid, keys and toolbar codes, then compares
 * what it shows with what the database holds. A test logs an operator into the shared session,
 * opens a window, types, queues the replies to the messages it expects and runs an action. Rows
 * are prepared and checked through the fixture's conn(), while the window works on the session's
 * connection. The operator has to be logged in before the window opens, because the window decides
 * on opening what he may edit and see. Replies are queued before the action that raises the
 * message, and ui->texts() goes on collecting messages for the whole test.
 */
#include "sales/orders/SalesOrderFixture.h"
#include "sales/platform/SupplierMasking.h"
#include "core/FieldChecks.h"
#include "sales/DocumentWindowDriving.h"
#include "support/Waiting.h"

#include "app/Dispatcher.h"
#include "basedata/Contacts.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Help.h"
#include "core/InputFilters.h"
#include "widgets/WindowRegistry.h"
#include "core/Session.h"
#include "print/XlsxOpen.h"
#include "print/XlsxWorkbook.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace ly;

// The order window on the order fixture, with a logged-in session: operator
// 001 张经理 (management), 002 李丽 (sales, department 1, no audit right) and
// 003 王采购 (a buyer of department "02"); staff and departments as the
// window reads them; a customer C002 with its salesperson, department and
// delivery address; an audited quotation BJ010 of two lines and an audited
// contract HT020 of three.
class DbSalesOrderWindow : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since params() and conn() below come from it. The session
        // then opens a connection of its own with the same parameters.
        SalesOrderDbTest::SetUp();
        session_.env.DataConnect().open(params());
        // A fixed business date: a new order shows it as its order date, and the refusal text for
        // a bad date is built from it.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        // Kept before the next line replaces them, so that TearDown can put the former precisions
        // back for the tests that follow.
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 2}, {16, 2}});
        login(QStringLiteral("001"));
        // Makes session_ the current session, the one Session::current() returns, before a test
        // opens a window.
        scope_ = std::make_unique<SessionScope>(session_);

        Connection &c = conn();
        c.execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES ('01', '销售部', 1)"));
        c.execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES ('02', '采购部', 0)"));
        // Only 002 and 003 get a staff row. Operator 001 has none, so a new order of his starts
        // without a salesperson; ANewOrdersSalespersonIsTheOperatorWhenHeIsOnTheStaff depends on
        // this gap.
        for (const auto &[code, name, dept] : {std::tuple("002", "李丽", "01"), std::tuple("003", "王采购", "02")})
            c.execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES (?, ?, ?)"),
                      {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(dept)});
        // The blanks around the address are deliberate: the window is expected to show 深圳福田
        // without them.
        c.execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '002', DeptCode = '01', DesAddress = ' 深圳福田 ' "
                                 "WHERE CusCode = 'C002'"));

        // A filled Checker is what makes this quotation an audited one. Its customer C002 differs
        // from the contract's C001, so a test can tell which document filled the order last.
        c.insertRow(QStringLiteral("XS_QuotationMain"),
                    {{QStringLiteral("QuotationMainId"), 10}, {QStringLiteral("QuotationCode"), QStringLiteral("BJ010")},
                     {QStringLiteral("QuotationDate"), QDate(2024, 4, 1)}, {QStringLiteral("CusCode"), QStringLiteral("C002")},
                     {QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")}, {QStringLiteral("exchrate"), QStringLiteral("6.9")},
                     {QStringLiteral("Maker"), QStringLiteral("李丽")}, {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        // Lines M001 and M002 with quantities 5 and 10, one line fewer than the contract has, so
        // that a contract line left behind would show.
        for (int n = 1; n <= 2; ++n)
            c.insertRow(QStringLiteral("XS_QuotationSub"),
                        {{QStringLiteral("QuotationMainId"), 10}, {QStringLiteral("QuotationSubId"), n},
                         {QStringLiteral("WareCode"), QStringLiteral("M00%1").arg(n)}, {QStringLiteral("Quantity"), n * 5},
                         {QStringLiteral("TaxUnitPrice"), QStringLiteral("1.2345")}, {QStringLiteral("changqi"), 1}});
        c.insertRow(QStringLiteral("XS_ContractMain"),
                    {{QStringLiteral("ContractMainId"), 20}, {QStringLiteral("ContractCode"), QStringLiteral("HT020")},
                     {QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")},
                     {QStringLiteral("exchrate"), 1}, {QStringLiteral("SignAddress"), QStringLiteral("深圳")},
                     {QStringLiteral("Maker"), QStringLiteral("张经理")}, {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        // Quantities 10, 20 and 30, which makes 60 in the totals row once the contract fills an
        // order.
        for (int n = 1; n <= 3; ++n)
            c.insertRow(QStringLiteral("XS_ContractSub"),
                        {{QStringLiteral("ContractMainId"), 20}, {QStringLiteral("ContractSubId"), n},
                         {QStringLiteral("WareCode"), QStringLiteral("M00%1").arg(n)}, {QStringLiteral("Quantity"), n * 10},
                         {QStringLiteral("ContractMoney"), n * 100}});
    }
    void TearDown() override
    {
        // The window goes first, while the session, its scope and its connection are still there
        // for anything it does on closing.
        window_.reset();
        setNumberPrecisions(saved_);
        // The print test installs an opener that refers to a list local to that test. It has to be
        // removed before another test could print through it.
        installSpreadsheetOpener({});
        scope_.reset();
        session_.env.DataConnect().close();
        SalesOrderDbTest::TearDown();
    }

    // Changes the operator of the session and takes his name from the fixture's context for the
    // same code. A window already open keeps the rights it was opened with, so tests log in first
    // and open afterwards.
    void login(const QString &op)
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = context(op).operatorName;
    }

    // The window lives in window_, which holds a single one. The tests therefore stop using the
    // reference from one open() as soon as they call the next.
    Xs_O_OrderBill &open(const SalesOrderOpen &how)
    {
        return showNewWindow(window_, how);
    }

    // Types into a header field and leaves it for the next one.
    void type(Xs_O_OrderBill &w, int index, const QString &text, int next)
    {
        // Selecting the old text first makes the new text replace it, so a test can type into a
        // field that was just refused. The check of the field runs when the focus moves on, hence
        // next has to be a different field that can take the focus. An empty text needs the
        // Backspace, since typing no keys would leave the selection standing. The Latin-1 and
        // UTF-8 bytes agree for ASCII text only: "C001" is typed key by key, "采购部" is inserted.
        EntryField *f = w.LrText(index);
        f->setFocus();
        f->selectAll();
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(f, text);
        else
            f->insert(text); // keys exist for ASCII only; an insert is an edit too
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }

    // Types into a grid cell (by column code) and presses Enter.
    Session session_;
    // Customer C001 made the salesperson 002's, his to type.
    void giveC001To002() { conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '002' WHERE CusCode = 'C001'")); }

    // Declared after session_, so that it would also be destroyed before the session it refers to
    // if TearDown had not reset it already.
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Xs_O_OrderBill> window_;
    NumberPrecisions saved_;
};

// One order goes through three operators: 002 enters it, 003 answers it with a purchase price and
// 001 audits and closes it. Later steps use the numbers of earlier ones, for example the margin
// compares the amount sold by 002 with the amount bought by 003, so the steps cannot be reordered.
TEST_F(DbSalesOrderWindow, AnOrderIsEnteredAnsweredAndAuditedThroughTheWindow)
{
    // The salesperson enters it.
    login(QStringLiteral("002"));
    Xs_O_OrderBill &w = open({});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("订单编制"));
    // The states used throughout these tests: "2" is a new order, "3" an order being edited and
    // "1" an order that is shown or has just been saved.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(FieldOrderCode).startsWith(u"XSD"));
    EXPECT_EQ(w.headerText(FieldOrderDate), QStringLiteral("2024-04-15"));
    // A coded field carries two values: the text is the name shown, the tag is the code behind it.
    // Both are compared, because the right name could still hide a wrong code.
    EXPECT_EQ(std::pair(w.headerText(FieldSalesperson), w.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("李丽"), QStringLiteral("002")));
    EXPECT_EQ(w.headerTag(FieldSellType), QStringLiteral("01"));
    EXPECT_EQ(std::pair(w.headerText(FieldDepartment), w.headerTag(FieldDepartment)),
              std::pair(QStringLiteral("销售部"), QStringLiteral("01")));
    EXPECT_EQ(std::pair(w.headerText(FieldCurrency), w.headerTag(FieldCurrency)),
              std::pair(QStringLiteral("美元"), QStringLiteral("USD")));
    EXPECT_EQ(std::pair(w.headerText(FieldExchangeRate), w.headerTag(FieldExchangeRate)),
              std::pair(QStringLiteral("7"), QStringLiteral("0")));
    EXPECT_FALSE(w.LrText(FieldExchangeRate)->isEnabled());
    EXPECT_EQ(w.headerText(FieldMaker), QStringLiteral("李丽"));

    // Another salesperson's customer, which his lookup does not offer, is
    // not his to type either.
    conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C009")},
                                                    {QStringLiteral("CusName"), QStringLiteral("他人客户")},
                                                    {QStringLiteral("PersonCode"), QStringLiteral("003")}});
    // The reply is queued before the field is left, since the message comes up inside that call
    // and the test could not answer it afterwards.
    ui->answer(ResultOk);
    type(w, FieldCustomer, QStringLiteral("C009"), FieldSellType);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此客户不存在!")});
    // The refused customer must leave no code behind, or the order could be saved for a customer
    // the operator may not use.
    EXPECT_TRUE(w.headerTag(FieldCustomer).isEmpty());
    giveC001To002();
    type(w, FieldCustomer, QStringLiteral("C001"), FieldSellType);
    EXPECT_EQ(std::pair(w.headerText(FieldCustomer), w.headerTag(FieldCustomer)),
              std::pair(QStringLiteral("深圳华强电子"), QStringLiteral("C001")));
    // Entering the ware code fills the rest of the line: its name, a quantity of 1 and the price
    // converted into the order's currency.
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("002")), QStringLiteral("LM358DR"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("1"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("006")), QStringLiteral("1.14")); // 8 / 7 in US dollars
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("10"));
    // The amount comes from the rounded price: 10 × 1.14 = 11.40. Multiplying the unrounded 8 / 7
    // by 10 would give 11.43.
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("11.40"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("011")), QStringLiteral("9.70"));
    // The totals row drops the trailing zero that the cell keeps: 11.4 against 11.40.
    EXPECT_EQ(w.entry->HjGrid->TextMatrix(0, w.entry->colOf(u"009")), QStringLiteral("11.4"));

    ui->answer(ResultOk);
    QTest::keyClick(w.WglrGrid, Qt::Key_F6);
    // The refused customer and the save message, with nothing in between: the accepted customer
    // and the ware were taken silently.
    ASSERT_EQ(ui->texts().size(), 2);
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕! 单据号：XSD")));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // The id is kept in a local variable because the window is replaced further down, while the
    // order itself is opened twice more by the buyer and once by the manager.
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + w.headerText(FieldOrderCode));
    // An order entered in a fresh window has only itself to step through.
    EXPECT_EQ(w.navigationSet(), QVector<qint64>{id});
    // Without the audit right.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("没有权限,请与管理员联系！   "));
    // The refused audit does not take back that the earlier save wrote something, so a list that
    // opened this window still has to refresh.
    EXPECT_TRUE(w.windowResult().changed);

    // The buyer opens it from the list for his reply and lands in its edit.
    login(QStringLiteral("003"));
    // With CgHdbz set, an order not yet answered opens straight in the edit state for the buyer.
    // Without it, an order opened from the list is only shown, as it is for the manager below.
    Xs_O_OrderBill &b = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}, .CgHdbz = true});
    EXPECT_EQ(b.operStatus(), QStringLiteral("3"));
    // The buyer's edit is a partial one: the customer stays locked while the collection field is
    // open to him.
    EXPECT_FALSE(b.LrText(FieldCustomer)->isEnabled());
    EXPECT_TRUE(b.LrText(FieldCollection)->isEnabled());
    typeCell(b, 1, QStringLiteral("018"), QStringLiteral("8"));
    // Purchase price times the quantity 002 entered: 8 × 10 = 80.00.
    EXPECT_EQ(cell(b, 1, QStringLiteral("019")), QStringLiteral("80.00"));
    ui->answer(ResultOk);
    b.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + b.headerText(FieldOrderCode));
    // The buyer's save marks the order as answered. The same opening with CgHdbz gave state "3"
    // before this save and gives "1" after it.
    EXPECT_EQ(value(QStringLiteral("SELECT caigouhuifu FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toInt(), 1);
    // Answered, it opens for him without going into its edit.
    EXPECT_EQ(open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}, .CgHdbz = true}).operStatus(),
              QStringLiteral("1"));

    // The manager audits it; the window shows the auditor and offers unaudit.
    login(QStringLiteral("001"));
    Xs_O_OrderBill &m = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    EXPECT_EQ(m.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(m.headerText(FieldMarginUsd), QStringLiteral("-68.6")); // 11.40 with tax less 80.00 bought
    // Three replies for the three messages that follow: audited, closed, and the refusal to
    // withdraw the audit of a closed order.
    ui->answer(ResultOk, 3);
    m.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(m.headerText(FieldChecker), QStringLiteral("张经理"));
    EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString(),
              QStringLiteral("张经理"));
    // Audit and its withdrawal exclude each other: once the order is audited, only the button that
    // withdraws it is left enabled.
    EXPECT_FALSE(m.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_TRUE(m.button(QStringLiteral("shqs"))->isEnabled());
    // Closing has to come before the attempt to withdraw the audit, since it is the closed state
    // that the refusal names. The auditor must still be there afterwards.
    m.runToolbarAction(QStringLiteral("gb"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("关闭完毕!"));
    EXPECT_EQ(m.headerText(FieldCloser), QStringLiteral("张经理"));
    m.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已关闭,不能再弃审!"));
    EXPECT_EQ(m.headerText(FieldChecker), QStringLiteral("张经理"));
    EXPECT_TRUE(m.windowResult().changed);
}

// The buyer's shipping date (cell 024) is a date as the planned date is: a
// text that is no date in any form a date takes ("20240501", 30 February, a
// thirteenth month) is refused at its cell in the program's words; left
// there (Esc), 保存 refuses it again and stores nothing; a date typed with
// slashes shows and is stored as that date, never as none.
TEST_F(DbSalesOrderWindow, TheBuyersShippingDateIsADateOrRefusedNeverDropped)
{
    // Operator 002 can type only customers that are his own, so C001 is made his before he logs in
    // to enter the order.
    giveC001To002();
    login(QStringLiteral("002"));
    Xs_O_OrderBill &w = open({});
    type(w, FieldCustomer, QStringLiteral("C001"), FieldSellType);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    // Everything below works on this id, so the test stops here if the save failed and prints the
    // messages collected so far as the reason.
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();

    login(QStringLiteral("003"));
    Xs_O_OrderBill &b = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}, .CgHdbz = true});
    ASSERT_EQ(b.operStatus(), QStringLiteral("3"));
    typeCell(b, 1, QStringLiteral("018"), QStringLiteral("8"));
    // The expected text is built with the session's business date, set in SetUp. Changing one of
    // the two dates alone would break the comparison.
    const QString noDate = invalidDateMessage(QDate(2024, 4, 15));
    // Queries the database anew at each call. A column without a date gives an invalid QDate,
    // which is how the loop sees that nothing was stored.
    const auto shipping = [&] {
        return value(QStringLiteral("SELECT G_chrq FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {id}).toDate();
    };
    // Digits without separators, a day missing from its month (February 2024 ends on the 29th) and
    // a month that does not exist.
    for (const char *no : {"20240501", "2024-2-30", "2024-13-01"}) {
        SCOPED_TRACE(no);
        // Messages pile up over the whole test. Remembering the count lets each round compare only
        // its own messages.
        const qsizetype told = ui->texts().size();
        // Two replies: one for the refusal at the cell, one for the refusal of the save.
        ui->answer(ResultOk, 2);
        typeCell(b, 1, QStringLiteral("024"), QString::fromLatin1(no));
        EXPECT_EQ(ui->texts().mid(told), QStringList{noDate});
        // The refusal keeps the cell's editor open. The Escape key below is sent to that editor,
        // so the round cannot go on without it.
        ASSERT_TRUE(b.entry->editorVisible());
        QTest::keyClick(b.entry->Ydtext, Qt::Key_Escape);
        // Escape closes the editor but keeps the refused text in the cell. That is what gives the
        // save a bad date to refuse; had the old content come back, the next step would prove
        // nothing.
        EXPECT_EQ(cell(b, 1, QStringLiteral("024")), QString::fromLatin1(no));
        b.runToolbarAction(QStringLiteral("bc"));
        // The same words once more, this time from the save. The order stays in edit and no date
        // reaches the table.
        EXPECT_EQ(ui->texts().mid(told), (QStringList{noDate, noDate}));
        EXPECT_EQ(b.operStatus(), QStringLiteral("3"));
        EXPECT_FALSE(shipping().isValid());
        // The refused save may put the buyer back into the cell's editor. It is closed here so
        // that the next round starts from a plain grid.
        if (b.entry->editorVisible())
            QTest::keyClick(b.entry->Ydtext, Qt::Key_Escape);
    }
    typeCell(b, 1, QStringLiteral("024"), QStringLiteral("2024/5/1"));
    EXPECT_EQ(cell(b, 1, QStringLiteral("024")), QStringLiteral("2024-05-01"));
    ui->answer(ResultOk);
    b.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + b.headerText(FieldOrderCode));
    EXPECT_EQ(shipping(), QDate(2024, 5, 1));
}

// What the order shows of the buyer's answer is what the sales platform
// shows the same operator: the supplier (20) with the purchase price and
// amount (21, 22), hidden where the platform masks them.
TEST_F(DbSalesOrderWindow, BuyersAnswerAndOnlyManagementSeesPurchasePrices)
{
    // What one operator is expected to see and edit in a new order. The three operators cover
    // management, sales and the buyers' department.
    struct Case {
        const char *op;
        bool headerEditable; // fields 1 to 27 in a new order
        bool linesEditable;  // grid columns 1 to 19
        bool replyEditable;  // grid columns 20 to 26
        bool pricesShown;    // grid columns 20 to 22
    };
    // The buyer is the exact reverse of the seller: his header and order lines are locked, his
    // reply columns open. Management edits like the seller but also sees the prices.
    for (const Case &c : {Case{"001", true, true, false, true}, Case{"002", true, true, false, false},
                          Case{"003", false, false, true, true}}) {
        login(QString::fromLatin1(c.op));
        Xs_O_OrderBill &w = open({});
        const GridLayout &g = w.entry->layout;
        EXPECT_EQ(w.LrText(FieldCustomer)->isEnabled(), c.headerEditable) << c.op;
        EXPECT_EQ(w.LrText(FieldRemark)->isEnabled(), c.headerEditable) << c.op;
        EXPECT_EQ(w.Check1[1]->isEnabled(), c.headerEditable) << c.op;
        EXPECT_EQ(g.col(1).Flags.Edit_Flag, c.linesEditable) << c.op;
        EXPECT_EQ(g.col(5).Flags.Edit_Flag, c.linesEditable) << c.op;
        EXPECT_EQ(g.col(21).Flags.Edit_Flag, c.replyEditable) << c.op;
        EXPECT_EQ(g.col(25).Flags.Edit_Flag, c.replyEditable) << c.op;
        for (const int col : {20, 21, 22})
            EXPECT_EQ(!w.WglrGrid->ColHidden(col), c.pricesShown) << c.op << " column " << col;
        // This test addresses columns by position, others by column code. The check ties position
        // 20 to code "020", so a layout that moves the supplier fails here instead of testing the
        // wrong column.
        EXPECT_EQ(g.col(20).Texts.ColIndex, QStringLiteral("020")) << "the supplier";
        // The totals row has to hide the same column as the lines, or it would give away the sum
        // of a column that is masked above.
        EXPECT_EQ(w.WglrGrid->ColHidden(21), w.entry->HjGrid->ColHidden(21)) << c.op;
        // Outside the buyers (whom each window tells as its own rules do),
        // as the platform shows the same operator.
        const QString op = QString::fromLatin1(c.op);
        // linesEditable also tells the buyers apart here: 003 is the one case without it, and the
        // comparison with the platform is left out for him.
        if (c.linesEditable) {
            EXPECT_EQ(supplierVisibility(conn(), op, readOperatorDeptCode(conn(), op)) == SupplierVisibility::Shown,
                      c.pricesShown)
                << c.op << ": as the platform shows it";
        }
    }
    // A buyer's new order is not saved, and nothing is said.
    window_->runToolbarAction(QStringLiteral("bc"));
    // window_ still holds the window opened last in the loop, which is the buyer's. The state "2"
    // shows that the order is still a new, unsaved one.
    EXPECT_EQ(window_->operStatus(), QStringLiteral("2"));
    // As messages are collected for the whole test, this also says that none of the three openings
    // raised one.
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Follows what the customer drives: his salesperson, department and address, and the contacts
// offered by the lookup. The last part does the same for the currency, which sets the exchange
// rate or clears it.
TEST_F(DbSalesOrderWindow, ACustomerBringsItsDefaultsAndACurrencyItsRate)
{
    // Two contacts for C002 and one for C001. The third must not appear when C002's contacts are
    // listed.
    for (const auto &[owner, name] : {std::pair{"C002", "黄家明"}, std::pair{"C002", "陈志强"}, std::pair{"C001", "林晓敏"}}) {
        ContactFields f;
        f.linkmanName1 = QString::fromUtf8(name);
        f.xingbie = QStringLiteral("男");
        ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QString::fromLatin1(owner), f),
                  ContactBook::Outcome::Saved);
    }
    // A contact is looked up among the customer's: none before there is one.
    Xs_O_OrderBill &w = open({});
    w.LrText(FieldContact)->setFocus();
    ui->answer(ResultOk);
    QTest::keyClick(w.LrText(FieldContact), Qt::Key_F2);
    ASSERT_EQ(ui->texts(), QStringList{QStringLiteral("请先选择客户！")});
    EXPECT_EQ(ui->messages().last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(ui->messages().last().icon, IconStop);
    // The message replaces the lookup: no dialog was opened before the customer was known.
    EXPECT_TRUE(ui->dialogs().isEmpty());

    type(w, FieldCustomer, QStringLiteral("C002"), FieldSellType);
    // The operator here is 001, who has no staff row, so this salesperson can only have come from
    // the customer.
    EXPECT_EQ(std::pair(w.headerText(FieldSalesperson), w.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("李丽"), QStringLiteral("002")));
    EXPECT_EQ(w.headerTag(FieldDepartment), QStringLiteral("01"));
    EXPECT_EQ(w.headerText(FieldConsignAddress), QStringLiteral("深圳福田"));

    // Now the lookup starts from the customer's code and lists his contacts only.
    QStringList listed;
    // The lookup is modal and blocks the key press that opens it. What the user does in it is
    // therefore registered beforehand and runs while the dialog is open.
    ui->onDialog([&listed](QDialog &d) {
        auto &lookup = static_cast<XT_TybmczFrm &>(d);
        // The rows are read once Timer1 has stopped; counting them earlier could find a list that
        // is still being filled.
        EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
        for (int r = 0; r < lookup.list().rowCount(); ++r)
            listed << lookup.list().code(r);
        // Sorted so that the comparison below does not depend on the order of the lookup's rows.
        listed.sort();
        // The first character of the name is enough: 黄 leads to 黄家明, which the confirmed lookup
        // then puts into the field.
        lookup.CodeText->setText(QStringLiteral("黄"));
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
    w.LrText(FieldContact)->setFocus();
    QTest::keyClick(w.LrText(FieldContact), Qt::Key_F2);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("陈志强"), QStringLiteral("黄家明")}));
    EXPECT_EQ(w.headerText(FieldContact), QStringLiteral("黄家明"));
    // The closed lookup leaves no active window offscreen.
    QApplication::setActiveWindow(&w);

    type(w, FieldCurrency, QStringLiteral("RMB"), FieldSellType);
    EXPECT_EQ(std::pair(w.headerText(FieldExchangeRate), w.headerTag(FieldExchangeRate)),
              std::pair(QStringLiteral("1"), QStringLiteral("0")));
    type(w, FieldCurrency, QString(), FieldSellType); // emptied: the rate goes too
    EXPECT_TRUE(w.headerTag(FieldCurrency).isEmpty());
    EXPECT_TRUE(w.headerText(FieldExchangeRate).isEmpty());
    EXPECT_TRUE(w.headerTag(FieldExchangeRate).isEmpty());
    // Still only the message about the missing customer: neither the defaults, the lookup nor the
    // emptied currency raised another one.
    EXPECT_EQ(ui->messages().size(), 1);
}

// Department, salesperson, payment terms, transport way, buyer and collection
// take the code of a row of their table, by code or by name, and refuse a text
// that names none; the order stores the codes and shows the view's names when
// it is opened again.
TEST_F(DbSalesOrderWindow, CodedHeaderFieldsKeepTheirTablesCodeAndRefuseAnUnknownOne)
{
    // One row for each table that has nothing suitable yet. The departments and staff used below
    // come from SetUp.
    Connection &c = conn();
    c.insertRow(QStringLiteral("Gy_Paycon"), {{QStringLiteral("PayCode"), QStringLiteral("02")},
                                              {QStringLiteral("PayName"), QStringLiteral("月结30天")}});
    c.insertRow(QStringLiteral("Gy_TransferWay"), {{QStringLiteral("TransferWayCode"), QStringLiteral("01")},
                                                   {QStringLiteral("TransferWayName"), QStringLiteral("快递")}});
    c.insertRow(QStringLiteral("Gy_Settlement"), {{QStringLiteral("SSCode"), QStringLiteral("02")},
                                                  {QStringLiteral("SSName"), QStringLiteral("电汇")}});
    // One coded field: what is typed, the name it then shows, the code kept in its tag, and the
    // message for a text that matches no row.
    struct Case {
        int field;
        const char *typed, *shown, *code, *refusal;
    };
    const Case cases[] = {
        {FieldDepartment, "采购部", "采购部", "02", "此部门不存在!"},
        {FieldSalesperson, "003", "王采购", "003", "此销售员不存在!"},
        {FieldPayment, "月结30天", "月结30天", "02", "此付款条件不存在!"},
        {FieldTransferWay, "01", "快递", "01", "此运输方式不存在!"},
        {FieldBuyer, "王采购", "王采购", "003", "此采购员不存在!"},
        {FieldCollection, "电汇", "电汇", "02", "此收款方式不存在!"},
    };
    Xs_O_OrderBill &w = open({});
    // The bad text comes first and the good one is typed over it, which also shows that a refusal
    // leaves the field usable.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.refusal);
        ui->answer(ResultOk);
        type(w, k.field, QStringLiteral("ZZ9"), FieldRemark);
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(k.refusal));
        // A refused field takes the focus back, although type() had already moved on to the next
        // one.
        EXPECT_EQ(QApplication::focusWidget(), w.LrText(k.field));
        type(w, k.field, QString::fromUtf8(k.typed), FieldRemark);
        EXPECT_EQ(std::pair(w.headerText(k.field), w.headerTag(k.field)),
                  std::pair(QString::fromUtf8(k.shown), QString::fromUtf8(k.code)));
    }
    // One message per field, from its refusal. The accepted texts were taken without a word.
    EXPECT_EQ(ui->messages().size(), std::size(cases));

    // The customer and one line complete the order so that it can be saved. Typing the customer
    // last also shows that he does not overwrite the department and salesperson already chosen, as
    // the stored codes prove.
    type(w, FieldCustomer, QStringLiteral("C001"), FieldSellType);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().last().toStdString();
    const qint64 id = w.billId();
    // The codes are joined in column order: 02 department, 003 salesperson, 02 payment, 01
    // transport, 02 collection, then the buyer. A single missing or swapped code changes the whole
    // string.
    EXPECT_EQ(value(QStringLiteral("SELECT DeptCode || PersonCode || PayCode || TransferWayCode || ShouKuanCode || caigou "
                                   "FROM XS_OrderBillMain WHERE OrderBillMainId = ?"),
                    {id})
                  .toString(),
              QStringLiteral("02003020102王采购"));

    // Read back from the database into a new window, so the names can no longer come from what was
    // typed.
    Xs_O_OrderBill &again = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    for (const Case &k : cases) {
        if (k.field != FieldBuyer) { // the buyer is stored by his name alone
            EXPECT_EQ(std::pair(again.headerText(k.field), again.headerTag(k.field)),
                      std::pair(QString::fromUtf8(k.shown), QString::fromUtf8(k.code)));
        }
    }
    EXPECT_EQ(again.headerText(FieldBuyer), QStringLiteral("王采购"));
}

// The window, the save and the list take the operator's department from his
// staff row alike: its code read as a whole number, so "02" and "2" make a
// buyer and a sub-department "0201" does not.
TEST_F(DbSalesOrderWindow, TheOperatorsDepartmentIsHisStaffRowsCodeReadAsANumber)
{
    // The departments "01" and "02" are there from SetUp; these two are the further codes the
    // cases need.
    for (const char *code : {"2", "0201"})
        conn().insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QString::fromLatin1(code)},
                                                           {QStringLiteral("DeptName"), QString::fromLatin1(code)}});
    struct Case {
        const char *dept; // nullptr: no staff row
        int number;
    };
    login(QStringLiteral("003"));
    // The case without a staff row has to stay last: it deletes the row that the other cases
    // update.
    for (const Case &k : {Case{"02", 2}, Case{"2", 2}, Case{"0201", 201}, Case{nullptr, 0}}) {
        SCOPED_TRACE(k.dept ? k.dept : "none");
        if (k.dept)
            conn().execute(QStringLiteral("UPDATE Gy_Person SET DeptCode = ? WHERE PersonCode = '003'"),
                           {QString::fromLatin1(k.dept)});
        else
            conn().execute(QStringLiteral("DELETE FROM Gy_Person WHERE PersonCode = '003'"));
        // Three readers must agree on the number: the function on its own, the window's member and
        // the context the window passes on. "02" and "2" both give 2, "0201" gives 201, and no
        // staff row gives 0.
        EXPECT_EQ(readOperatorDept(conn(), QStringLiteral("003")), k.number);
        Xs_O_OrderBill &w = open({});
        EXPECT_EQ(w.Int_OperatorDept, k.number);
        EXPECT_EQ(w.context().operatorDept, k.number);
        // Only the number 2 makes a buyer, for whom the customer is locked. An operator without a
        // staff row, number 0, can still enter orders.
        EXPECT_EQ(w.LrText(FieldCustomer)->isEnabled(), k.number != 2);
    }
}

// The order refers to the staff file: a new order names the operator as its
// salesperson only when he is one of the staff (a code naming nobody would
// not save).
TEST_F(DbSalesOrderWindow, ANewOrdersSalespersonIsTheOperatorWhenHeIsOnTheStaff)
{
    login(QStringLiteral("001"));
    Xs_O_OrderBill &w = open({});
    // SetUp gives 001 a name in the session but no row in Gy_Person, so both the name and the code
    // stay empty.
    EXPECT_EQ(std::pair(w.headerText(FieldSalesperson), w.headerTag(FieldSalesperson)), std::pair(QString(), QString()));
    conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('001', '张经理')"));
    // A new window is needed, because the salesperson is filled in when the new order starts.
    Xs_O_OrderBill &again = open({});
    EXPECT_EQ(std::pair(again.headerText(FieldSalesperson), again.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("张经理"), QStringLiteral("001")));
}

// Fills a new order from the contract and then from the quotation, which has to displace the
// contract completely. After that the order is saved and edited, to show that passing through the
// quotation field does not bring a deleted line back.
TEST_F(DbSalesOrderWindow, ASourceDocumentReplacesTheLinesAndAStoredOrderIsNotFilledAgain)
{
    Xs_O_OrderBill &w = open({});
    type(w, FieldContract, QStringLiteral("HT020"), FieldSellType);
    EXPECT_EQ(w.headerTag(FieldContract), QStringLiteral("20"));
    EXPECT_EQ(w.headerTag(FieldCustomer), QStringLiteral("C001"));
    EXPECT_EQ(w.headerText(FieldSignAddress), QStringLiteral("深圳"));
    // The customer belongs to the source document and cannot be changed while the order is based
    // on it.
    EXPECT_FALSE(w.LrText(FieldCustomer)->isEnabled());
    EXPECT_EQ(w.entry->lineCount(), 3);
    EXPECT_EQ(w.entry->HjGrid->TextMatrix(0, w.entry->colOf(u"005")), QStringLiteral("60"));

    type(w, FieldQuotation, QStringLiteral("BJ010"), FieldSellType);
    EXPECT_EQ(w.headerTag(FieldQuotation), QStringLiteral("10"));
    // An order has one source at a time: choosing the quotation clears both the text and the id of
    // the contract.
    EXPECT_TRUE(w.headerText(FieldContract).isEmpty());
    EXPECT_TRUE(w.headerTag(FieldContract).isEmpty());
    EXPECT_EQ(w.headerTag(FieldCustomer), QStringLiteral("C002"));
    EXPECT_EQ(w.entry->lineCount(), 2); // nothing of the contract's third line
    EXPECT_TRUE(cell(w, 3, QStringLiteral("001")).isEmpty());
    // 2 × 5 = 10 from the quotation. The contract's second line had 20, so a line that was not
    // replaced would be noticed.
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("10"));
    EXPECT_TRUE(w.Check1[0]->isChecked());
    EXPECT_GE(w.WglrGrid->Rows(), w.entry->minimumRows());

    // Saved, then edited: leaving the loaded quotation number fills nothing again.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1"));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    w.entry->selectQuietly(w.entry->rowOfLine(2), 1);
    // Turns off the question before deleting. No reply is queued for it here.
    w.entry->layout.Settings.DeleteRowAsk_Flag = false;
    w.runToolbarAction(QStringLiteral("sh"));
    ASSERT_EQ(w.entry->lineCount(), 1);
    // The field is entered and left without a change. If leaving it filled the order again, the
    // count would go back from 1 to the quotation's 2 lines.
    w.LrText(FieldQuotation)->setFocus();
    w.LrText(FieldSellType)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.entry->lineCount(), 1);

    // A number no quotation has: told, and a new order starts.
    ui->answer(ResultOk);
    type(w, FieldQuotation, QStringLiteral("BJ999"), FieldSellType);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此报价单号不存在!"));
    // The unknown number ends the edit altogether: state "2" with no quotation and no lines,
    // instead of the saved order with a wrong number in its field.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(FieldQuotation).isEmpty());
    EXPECT_EQ(w.entry->lineCount(), 0);
}

TEST_F(DbSalesOrderWindow, AVanishedOrderIsToldAndLeavesNothingOnScreen)
{
    // The order of the two saves matters: "next" from the first one leads to the second, which is
    // the one deleted.
    const long long kept = saveNew();
    const long long gone = saveNew();
    Xs_O_OrderBill &w = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = kept}});
    // The order is deleted only after the window has opened, as another user would do it. Its
    // lines go before the head they belong to.
    conn().execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {gone});
    conn().execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {gone});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("该单据可能被其他用户删除!")});
    // The order shown before is gone too: id 0 and empty fields, so nothing on screen could be
    // mistaken for the deleted order or edited as if it were.
    EXPECT_EQ(w.billId(), 0);
    EXPECT_TRUE(w.headerText(FieldOrderCode).isEmpty());
    EXPECT_TRUE(w.headerText(FieldCustomer).isEmpty());
    EXPECT_EQ(w.entry->lineCount(), 0);
}

TEST_F(DbSalesOrderWindow, AManagerIsToldWhyTheMarginsStayEmpty)
{
    // A rate of zero for RMB makes the margins impossible to calculate.
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 0 WHERE ForeignCurrCode = 'RMB'"));
    const long long id = saveNew();
    // Queued before open(), because the message already comes up while the order is being loaded.
    ui->answer(ResultOk);
    Xs_O_OrderBill &w = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("人民币汇率为零,不能计算毛利!")});
    // Only the margins are missing; the order itself is loaded normally.
    EXPECT_EQ(w.billId(), id);
    EXPECT_TRUE(w.headerText(FieldMarginUsd).isEmpty());
    EXPECT_TRUE(w.headerText(FieldMarginRmb).isEmpty());

    // A salesperson sees no margins and hears nothing of them.
    login(QStringLiteral("002"));
    open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    // Still the one message from the manager's window: the salesperson's opening added none.
    EXPECT_EQ(ui->messages().size(), 1);
}

// Another operator saves the order the window shows: the window's save is
// refused instead of replacing the other one's work; opened again it saves,
// and goes on saving its own later changes.
TEST_F(DbSalesOrderWindow, AnOrderSavedByAnotherOperatorSinceItWasOpenedIsNotOverwritten)
{
    // The window reads the order first and the other operator saves it afterwards. The conflict
    // arises only in this sequence.
    const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});
    Xs_O_OrderBill &w = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("20"));

    // A second connection stands for the other operator. He loads the whole order and saves it
    // with a new remark, leaving the quantities alone.
    auto other = openSecond();
    SalesOrderDraft theirs = SalesOrderStore(*other, context()).load(id)->draft;
    theirs.header.Remark = QStringLiteral("theirs");
    ASSERT_TRUE(SalesOrderStore(*other, context()).save(theirs, SaveMode::Edit, {}));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString(),
              QStringLiteral("theirs"));
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                        "AND OrderBillSubId = 1"),
                                         {id})),
              Decimal(10));

    w.runToolbarAction(QStringLiteral("fq")); // reads the order again
    // The first round shows that reading the order again settles the conflict. The second shows
    // that the window's own save does not count as someone else's change afterwards.
    for (const char *quantity : {"20", "30"}) {
        w.runToolbarAction(QStringLiteral("xg"));
        typeCell(w, 1, QStringLiteral("005"), QString::fromLatin1(quantity));
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕!"))) << ui->texts().last().toStdString();
        EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM XS_OrderBillSub "
                                                            "WHERE OrderBillMainId = ? AND OrderBillSubId = 1"),
                                             {id})),
                  Decimal(QString::fromLatin1(quantity).toInt()));
    }
    // The other operator's remark survives both saves, because the window had read it with the
    // order and wrote it back.
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString(),
              QStringLiteral("theirs"));
}

// Prints one stored order through both buttons and reads the first workbook back cell by cell.
// Finally the templates are taken away to see how a failed print is reported.
TEST_F(DbSalesOrderWindow, ThePrintButtonsFillTheTemplatesAndOpenTheWorkbook)
{
    // The contact's details come from the customer's contacts.
    ContactFields contact;
    contact.linkmanName1 = QStringLiteral("林晓敏");
    contact.xingbie = QStringLiteral("女");
    contact.tel = QStringLiteral("0755-83216602");
    contact.dizhi = QStringLiteral("华强北路1002号");
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("C001"), contact), ContactBook::Outcome::Saved);
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    // The order holds only the contact's name. His phone number and address on the printout are
    // found through it, so it has to match the contact added above.
    d.header.LinkmanName = QStringLiteral("林晓敏");
    const long long id = saveNew(d);
    QTemporaryDir out;
    QStringList opened;
    // Takes the place of the program that would show the workbook: the path is noted and success
    // reported. The length of the list tells how many workbooks were opened.
    installSpreadsheetOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    Xs_O_OrderBill &w = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    // Templates are read from the program's folder, while the filled workbooks go to a temporary
    // one that disappears with the test.
    w.printTemplateFolder = QStringLiteral(LANYUE_PROGRAM_DIR);
    w.printOutputFolder = out.path();

    w.runToolbarAction(QStringLiteral("yl"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.last().endsWith(u"PROFORMA INVOICE.xlsx"));
    auto book = XlsxWorkbook::open(opened.last());
    // The order's lines start at row 18, one row each: M001 in row 18, M002 in row 19.
    EXPECT_EQ(book->sheet(0)->text(18, 4), QStringLiteral("LM358DR"));
    EXPECT_EQ(book->sheet(0)->text(19, 4), QStringLiteral("NE555DR"));
    // Only the end is compared, because the template may have its own caption in the same cell
    // before the value.
    EXPECT_TRUE(book->sheet(0)->text(12, 4).endsWith(u"林晓敏"));
    EXPECT_TRUE(book->sheet(0)->text(10, 4).endsWith(u"0755-83216602"));
    EXPECT_TRUE(book->sheet(0)->text(8, 4).endsWith(u"华强北路1002号"));
    EXPECT_TRUE(book->sheet(0)->text(7, 9).endsWith(u"深圳华强电子"));

    // "dy" first asks a question, recognised below by its title. Answered with No, it produces
    // 销售合同.xlsx.
    ui->answer(ResultNo);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->messages().last().title, QStringLiteral("选择提示"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.last().endsWith(u"销售合同.xlsx"));

    // Without templates the print says which file it missed.
    w.printTemplateFolder = out.path();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_TRUE(ui->texts().last().contains(u"PROFORMA INVOICE.xlsx"));
    // The failed print opened nothing: the count is still that of the two earlier prints.
    EXPECT_EQ(opened.size(), 2);
}

// Covers the two ways in from outside: the dispatcher opening a new order by its window name, and
// a list opening a stored one and reading the result. Both run modally, so the actions inside the
// window are registered before the call.
TEST_F(DbSalesOrderWindow, TheDesktopOpensANewOrderModallyAndHearsWhetherItWrote)
{
    WindowRegistry registry;
    WindowRegistryScope registryScope(registry);
    registerSalesOrderWindows(registry);
    Dispatcher dispatcher;
    QString seen;
    ui->onDialog([&](QDialog &d) {
        // A reference cast throws if some other window was opened, so the test cannot pass on the
        // wrong one.
        auto &w = dynamic_cast<Xs_O_OrderBill &>(d);
        // Read while the window is open and compared after the call: "1" from the label followed
        // by the state "2" of a new order gives "12".
        seen = w.Lab_Djclzt->text() + w.operStatus();
        EXPECT_EQ(helpContextOf(&w), 1407001);
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("fh")); // asks: the new order is not saved
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Done);
    EXPECT_EQ(seen, QStringLiteral("12"));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("单据尚未保存,是否退出?")});

    // A list opens an order and reads the result once the window is closed.
    const long long id = saveNew();
    // Audits the order and leaves. One reply is enough, since leaving an order with nothing
    // unsaved asks no question.
    ui->onDialog([](QDialog &d) {
        auto &w = dynamic_cast<Xs_O_OrderBill &>(d);
        w.runToolbarAction(QStringLiteral("shsh"));
        w.runToolbarAction(QStringLiteral("fh"));
        return int(QDialog::Rejected);
    });
    ui->answer(ResultOk);
    // Returns only after the window is closed, and its result still says that the audit changed
    // the order.
    const DocumentResult r =
        execWindow(Xs_O_OrderBillKind, {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_TRUE(r.changed);
    registry.release(Xs_O_OrderBillKind.id());
}

// Salesperson S02 is named "Amy", and AMY (codes compare without case) is
// 王艾米: S02 picked by F2 is the one the order keeps when the field is
// left, saves and shows again; "Amy" typed by hand is AMY's code.
TEST_F(DbSalesOrderWindow, TheSalespersonPickedIsTheOneSaved)
{
    // The trap for the field: "Amy" is the name of S02 and, ignoring case, also the code AMY.
    for (const auto &[code, name] : {std::pair("S02", "Amy"), std::pair("AMY", "王艾米")})
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES (?, ?, '01')"),
                       {QString::fromUtf8(code), QString::fromUtf8(name)});
    Xs_O_OrderBill &w = open({});
    type(w, FieldCustomer, QStringLiteral("C001"), FieldSellType);
    type(w, FieldSalesperson, QStringLiteral("Amy"), FieldSellType);
    // A typed text is tried as a code before it is tried as a name, so "Amy" becomes 王艾米 and not
    // S02.
    EXPECT_EQ(std::pair(w.headerText(FieldSalesperson), w.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("王艾米"), QStringLiteral("AMY")));
    pickInLookup(*ui, w, FieldSalesperson, QStringLiteral("S02"));
    // Leaving the field is the critical step. It now shows "Amy", which would mean AMY if it were
    // looked up again, yet the picked code S02 has to stay.
    w.LrText(FieldSellType)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(std::pair(w.headerText(FieldSalesperson), w.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("Amy"), QStringLiteral("S02")));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    // Checks the code itself, since the name alone could not tell whether the right person was
    // stored.
    EXPECT_EQ(value(QStringLiteral("SELECT PersonCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id})
                  .toString()
                  .trimmed(),
              QStringLiteral("S02"));
    Xs_O_OrderBill &shown = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}});
    EXPECT_EQ(std::pair(shown.headerText(FieldSalesperson), shown.headerTag(FieldSalesperson)),
              std::pair(QStringLiteral("Amy"), QStringLiteral("S02")));
}

// The buyer's supplier cell keeps the supplier of the name it shows: one
// deleted on another workstation after the checks before the save's
// transaction (as its first statement runs) is refused by the save in the
// cell's words at that cell, the order left as it was; present, the same
// save stores it.
TEST_F(DbSalesOrderWindow, ASupplierGoneBeforeTheBuyersSaveIsRefusedInTheCellsWords)
{
    giveC001To002();
    login(QStringLiteral("002"));
    Xs_O_OrderBill &w = open({});
    type(w, FieldCustomer, QStringLiteral("C001"), FieldSellType);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();

    login(QStringLiteral("003"));
    Xs_O_OrderBill &b = open({.open = {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id}, .CgHdbz = true});
    ASSERT_EQ(b.operStatus(), QStringLiteral("3"));
    typeCell(b, 1, QStringLiteral("018"), QStringLiteral("8"));
    // The cell takes the supplier's name. At this moment supplier S001 still exists, so the cell
    // accepts it.
    pasteCell(b, 1, QStringLiteral("020"), QStringLiteral("艾睿电子"));
    // The session's connection rather than conn(): the trace has to see the window's own
    // statements, and the deletion has to run inside the window's transaction.
    Connection &c = Session::current().DataConnect();
    bool deleted = false;
    c.setStatementTrace([&](const TracedStatement &) {
        if (!deleted && c.inTransaction()) {
            // Set before the deletion runs, because the DELETE is itself a statement on the traced
            // connection and would otherwise start another one.
            deleted = true;
            c.execute(QStringLiteral("DELETE FROM Gy_Supplier WHERE SupplierCode = 'S001'"));
        }
    });
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    b.runToolbarAction(QStringLiteral("bc"));
    // Removed before the second save, and before the local variables it refers to go out of scope.
    c.setStatementTrace({});
    // Proves that the save reached its transaction and the supplier was really deleted there.
    // Without it, a refusal by an earlier check would look the same.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此供应商不存在!")});
    EXPECT_EQ(b.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(std::pair(b.WglrGrid->Row(), b.WglrGrid->Col()), std::pair(b.entry->rowOfLine(1), b.entry->colOf(u"020")));
    const QString stored = QStringLiteral("SELECT gongyingshang FROM XS_OrderBillSub WHERE OrderBillMainId = ?");
    EXPECT_EQ(value(stored, {id}).toString().trimmed(), QString());

    // Nothing is typed again and the supplier is not inserted again. The deletion ran inside the
    // refused save's transaction and was undone with it, so S001 exists once more and the same
    // entry is now stored.
    ui->answer(ResultOk);
    b.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号：") + b.headerText(FieldOrderCode));
    EXPECT_EQ(value(stored, {id}).toString().trimmed(), QStringLiteral("艾睿电子"));
}
