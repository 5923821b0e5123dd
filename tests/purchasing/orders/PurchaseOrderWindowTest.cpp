/*
 * Drives the purchase order window as a user would: typing into fields and cells, picking from
 * lookups and pressing toolbar buttons, then checking what the window shows and what the database
 * holds. The fixture installs a session with its own connection, fixed decimals and a business
 * date, and a test opens the window only after that. Message boxes are answered through the
 * fixture's ui object, whose reply is set before the action that shows the box. Toolbar buttons
 * are addressed by short keys, such as bc to save and shsh to audit.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "basedata/Contacts.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "print/XlsxOpen.h"
#include "print/XlsxWorkbook.h"
#include "purchasing/orders/PurchaseOrderPrint.h"
#include "purchasing/orders/PurchaseOrderWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace ly;

// The order window on the order fixture with a logged-in session of 001.
class DbPurchaseOrderWindow : public PurchaseOrderDbTest {
protected:
    // The base fixture comes first because it provides the connection parameters used on the next
    // line. The session is filled completely before the scope installs it, so that a window opened
    // afterwards finds the operator, date and decimals in place. The business date is what a new
    // order shows as its own date.
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        // The number precisions are shared by the whole program, so the old ones are kept here and
        // put back in TearDown; otherwise tests that run later would compute with these. The
        // scales 4, 2 and 4 agree with the three decimals set in the session.
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 4}, {16, 2}, {16, 4}});
        scope_ = std::make_unique<SessionScope>(session_);
    }
    // Takes things down in the reverse order of their making. The window goes first, while its
    // session is still installed and connected. The spreadsheet opener is cleared so that a later
    // test cannot call a lambda holding references to an earlier test's variables. The connection
    // is closed before the base fixture finishes.
    void TearDown() override
    {
        window_.reset();
        setNumberPrecisions(saved_);
        installSpreadsheetOpener({});
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }

    // The window is owned by window_, not by the caller. A test that opens a second one should go
    // on with the reference returned last.
    Cg_orderinput &open(const DocumentOpen &how)
    {
        return showNewWindow(window_, how);
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_orderinput> window_;
    NumberPrecisions saved_;
};

TEST_F(DbPurchaseOrderWindow, ABuyerEntersSavesAuditsClosesReopensAndUnauditsAnOrder)
{
    Cg_orderinput &w = open({});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("采购订单"));
    // The states seen in this test are 2 for a new order, 1 for a stored one being shown and 3 for
    // an edit. The defaults below are there before anything is typed; the rate of 7 belongs to USD
    // and is used in the amounts further down.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(PoFieldNumber).startsWith(u"CDD"));
    EXPECT_EQ(w.headerText(PoFieldDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerTag(PoFieldCurrency), QStringLiteral("USD"));
    EXPECT_EQ(w.headerText(PoFieldRate), QStringLiteral("7"));
    EXPECT_EQ(w.headerTag(PoFieldDepartment), QStringLiteral("2"));
    EXPECT_EQ(w.headerTag(PoFieldOrderType), QStringLiteral("01"));
    EXPECT_EQ(w.headerText(PoFieldMaker), QStringLiteral("张经理"));

    // The last argument is the field the focus moves to. The typed text is resolved when its field
    // is left, which is how the code S001 turns into the supplier's name.
    type(w, PoFieldSupplier, QStringLiteral("S001"), PoFieldElseSupplier);
    EXPECT_EQ(w.headerText(PoFieldSupplier), QStringLiteral("艾睿电子"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("LM358DR")); // by its exact name
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("004")), QStringLiteral("REEL"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("10"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("11.3"));
    // The amount follows from the two cells typed: 10 * 11.3 = 113.00. The part before tax is 113
    // / 1.13 = 100.00 and is kept in the line, not read from a cell.
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("113.00"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(1)).MoneyYb, QStringLiteral("100.00"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(PoFieldNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    // The stored total is in the home currency, 113 * 7 = 791. It is read from the table, so it
    // shows what was saved and not what the window displays.
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT MoneyTotalBb FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                                         {id})),
              Decimal(791));

    const auto enabled = [&w](const char *key) { return w.button(QString::fromLatin1(key))->isEnabled(); };
    EXPECT_TRUE(enabled("shsh"));
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(PoFieldChecker), QStringLiteral("张经理"));
    // Auditing puts the order into the material's quantity on order, counted in pieces: 10 reels
    // of 1000 are 10000. Taking the audit back has to bring that to zero again, as checked below.
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    // Each state offers only the steps that lead out of it: an audited order can be unaudited or
    // closed, but not audited again or reopened. Once closed, it offers dk and no longer gb.
    EXPECT_TRUE(enabled("shqs") && enabled("gb") && !enabled("dk") && !enabled("shsh"));
    w.runToolbarAction(QStringLiteral("gb"));
    EXPECT_EQ(w.headerText(PoFieldCloseMan), QStringLiteral("张经理"));
    EXPECT_TRUE(enabled("dk") && !enabled("gb"));
    EXPECT_EQ(w.button(QStringLiteral("dk"))->text(), QStringLiteral("恢复"));
    // The order of these two matters: the order is reopened first and only then unaudited, going
    // back through the states the way it came.
    w.runToolbarAction(QStringLiteral("dk"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(PoFieldChecker), QString());
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());

    // Edited again and saved: the row version the window holds follows its own actions.
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    // Auditing, closing, reopening and unauditing each wrote to the order since it was first
    // saved. If the window still held the version from that save, this one would be refused as
    // changed by someone else.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_TRUE(ui->texts().last().startsWith(u"单据存盘完毕!")) << ui->texts().last().toStdString();
    // The result tells whoever opened the window that something was stored, so that a list behind
    // it can be read again.
    EXPECT_TRUE(w.windowResult().changed);
}

TEST_F(DbPurchaseOrderWindow, ThePrintFillsACopyOfTheTemplateWithEveryLine)
{
    ContactFields contact;
    contact.linkmanName1 = QStringLiteral("陈工");
    contact.xingbie = QStringLiteral("男");
    contact.tel = QStringLiteral("0755-1234");
    contact.dizhi = QStringLiteral("深圳南山");
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("S001"), contact), ContactBook::Outcome::Saved);
    // The contact's name is read back from the view instead of being repeated from linkmanName1,
    // so the order holds exactly the name by which the contact, and with it the telephone number,
    // can be found.
    const QString name =
        value(QStringLiteral("SELECT linkmanName FROM Gy_V_Supplier_lin WHERE SupplierCode = 'S001'")).toString();

    // Six lines where the template holds four.
    for (int n = 4; n <= 7; ++n)
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("P00%1").arg(n)},
                                                         {QStringLiteral("MName"), QStringLiteral("IC%1").arg(n)},
                                                         {QStringLiteral("cess"), 13},
                                                         {QStringLiteral("ispurchase"), 1}});
    // P001 and P002 exist in the fixture and the other four were just added. Each line is worth
    // 113 like any draft line, so the printed total must be 6 * 113 = 678.
    PurchaseOrderDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002"), QStringLiteral("P004"),
                                  QStringLiteral("P005"), QStringLiteral("P006"), QStringLiteral("P007")});
    d.header.set(PoFieldContact, name);
    d.header.set(PoFieldRemark, QStringLiteral("加急"));
    const long long id = saveNew(d);

    QTemporaryDir out;
    const QString templatePath = QStringLiteral(LANYUE_PROGRAM_DIR "/") + PurchaseOrderPrint::templateName();
    const QByteArray before = [&] {
        QFile f(templatePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Without this check, a template that cannot be read would give an empty array, and the
    // comparison at the end would have nothing to compare with.
    ASSERT_FALSE(before.isEmpty());
    QStringList opened;
    // Stands in for the program that would show the file. It only notes the path and reports
    // success, so the test can open the result itself and count how often a print got that far.
    installSpreadsheetOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    Cg_orderinput &w = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    // The template is read from the program folder and the filled copy goes to a temporary one,
    // which is removed when the test ends.
    w.printTemplateFolder = QStringLiteral(LANYUE_PROGRAM_DIR);
    w.printOutputFolder = out.path();
    w.runToolbarAction(QStringLiteral("yl"));
    ASSERT_EQ(opened.size(), 1);

    auto book = XlsxWorkbook::open(opened.last());
    XlsxSheet *s = book->sheet(QStringLiteral("Sheet1"));
    ASSERT_TRUE(s);
    // Header cells are compared by their endings only, which leaves the template free to put a
    // caption in front of the value.
    EXPECT_TRUE(s->text(8, 4).endsWith(w.headerText(PoFieldNumber)));
    EXPECT_TRUE(s->text(9, 1).endsWith(u"艾睿电子"));
    EXPECT_TRUE(s->text(12, 4).endsWith(u"0755-1234"));
    const QStringList names{QStringLiteral("LM358DR"), QStringLiteral("NE555DR"), QStringLiteral("IC4"),
                            QStringLiteral("IC5"),     QStringLiteral("IC6"),     QStringLiteral("IC7")};
    // Lines start at row 21. Four would end at row 24, while six take rows 21 to 26, so the total
    // stands in row 27 and the remark in row 28.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(s->text(21 + n, 3), names[n]) << n;
    // Two rows were added: the total and the remark moved down with them.
    EXPECT_EQ(s->text(27, 10), QStringLiteral("678"));
    EXPECT_TRUE(s->text(28, 1).endsWith(u"加急"));
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes must be the same as before the print: the rows are added to the copy, and a
    // template that grew would spoil the next print.
    EXPECT_EQ(f.readAll(), before);

    // Without the template the print names it.
    w.printTemplateFolder = out.path();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_TRUE(ui->texts().last().contains(u"PO TO VENDOR1.xlsx"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(DbPurchaseOrderWindow, APlanOrASalesOrderNamedInTheHeaderFillsTheOrder)
{
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), 31},
                                                        {QStringLiteral("PurPlanNum"), QStringLiteral("JH031")},
                                                        {QStringLiteral("PurPlanDate"), QDate(2024, 4, 1)},
                                                        {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                        {QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                                        {QStringLiteral("Checker"), QStringLiteral("张经理")},
                                                        {QStringLiteral("transmitter"), QStringLiteral("王采购")}});
    for (int n = 1; n <= 2; ++n)
        conn().insertRow(QStringLiteral("Cg_PurPlanSub"), {{QStringLiteral("PurPlanMainID"), 31},
                                                           {QStringLiteral("PurPlanSubID"), n},
                                                           {QStringLiteral("MNumber"), QStringLiteral("P00%1").arg(n)},
                                                           {QStringLiteral("Quantity"), n * 100}});
    conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), 7},
                                                          {QStringLiteral("OrderCode"), QStringLiteral("XSD007")},
                                                          {QStringLiteral("OrderDate"), QDate(2024, 4, 10)},
                                                          {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")}});
    conn().insertRow(QStringLiteral("XS_OrderBillSub"), {{QStringLiteral("OrderBillMainId"), 7},
                                                         {QStringLiteral("OrderBillSubId"), 1},
                                                         {QStringLiteral("WareCode"), QStringLiteral("P001")},
                                                         {QStringLiteral("Quantity"), QStringLiteral("2000")},
                                                         {QStringLiteral("Cgdj"), QStringLiteral("0.5")}});
    // With both sales factors at 1, a sales unit is one piece, so the figures below depend on the
    // purchase factor alone. The update covers all materials, because the fill reads the factors
    // of whatever the line names.
    conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon1 = 1, SaleInvCon2 = 1"));

    Cg_orderinput &w = open({});
    type(w, PoFieldPlan, QStringLiteral("JH031"), PoFieldOldNumber);
    // The field shows the plan's number while its tag holds the id, 31, and it is the id that the
    // fill and the save go by. Supplier and buyer were not typed; they come from the plan.
    EXPECT_EQ(w.headerTag(PoFieldPlan), QStringLiteral("31"));
    EXPECT_EQ(w.headerTag(PoFieldSupplier), QStringLiteral("S001"));
    EXPECT_EQ(w.headerText(PoFieldBuyer), QStringLiteral("王采购"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("P002"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("200.0000"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(2)).Cess, QStringLiteral("13"));

    // The sales order's 2000 pieces are 2 reels of 1000; its price per piece
    // becomes 500 a reel, in the sales order's currency at its rate.
    type(w, PoFieldSalesOrder, QStringLiteral("XSD007"), PoFieldOldNumber);
    // The plan had left two lines and the sales order leaves one: a fill replaces the lines that
    // are there and does not add to them.
    ASSERT_EQ(w.entry->lineCount(), 1);
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("2.0000"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("006")), QStringLiteral("500.0000"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("1000.00"));
    EXPECT_EQ(w.headerTag(PoFieldCurrency), QStringLiteral("RMB"));
    EXPECT_EQ(w.headerText(PoFieldRate), QStringLiteral("1"));
}

// Two suppliers of one name: the one picked by F2 is the one the order keeps
// when the field is left, saves and shows again. A name typed by hand
// takes the first of the name.
TEST_F(DbPurchaseOrderWindow, TheSupplierPickedIsTheOneSaved)
{
    // The new supplier differs from S001 in its code only, so the name alone can no longer tell
    // which of the two is meant.
    conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                    {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    Cg_orderinput &w = open({});
    type(w, PoFieldSupplier, QStringLiteral("艾睿电子"), PoFieldElseSupplier);
    EXPECT_EQ(w.headerTag(PoFieldSupplier), QStringLiteral("S001"));
    // Picking changes the tag from S001 to S002 while the shown text stays the same. The returned
    // list holds what the lookup offered, and both suppliers must be in it.
    const QStringList listed = pickInLookup(*ui, w, PoFieldSupplier, QStringLiteral("S002"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("S001"), QStringLiteral("S002")}));
    // Leaving the field resolves its text, as it does for a typed name. It must not do so over a
    // pick: looking the name up again would find S001 first and silently swap the supplier.
    w.LrText(PoFieldElseSupplier)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.headerText(PoFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(w.headerTag(PoFieldSupplier), QStringLiteral("S002"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P001"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("10"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("11.3"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    // The code is read from the table and trimmed, so padding in the column does not matter.
    EXPECT_EQ(value(QStringLiteral("SELECT SupplierCode FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {id})
                  .toString()
                  .trimmed(),
              QStringLiteral("S002"));
    w.close();
    // The stored order is opened again for viewing, so the tag S002 now comes from the database
    // and not from the pick. From here on the test uses the new reference.
    Cg_orderinput &shown = open({OpenMode::View, id});
    EXPECT_EQ(shown.headerText(PoFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(shown.headerTag(PoFieldSupplier), QStringLiteral("S002"));
}

// The plan field lists, and takes, only the plans an order can be made
// from: audited, issued, neither split nor merged, not closed.
TEST_F(DbPurchaseOrderWindow, ThePlanLookupListsOnlyPlansTheOrderTakes)
{
    // Adds JH01, which an order can take, and JH02 to JH06, each of which it must refuse.
    addPlansOfEveryUse();
    Cg_orderinput &w = open({});
    EXPECT_EQ(pickInLookup(*ui, w, PoFieldPlan, QStringLiteral("JH01")), QStringList{QStringLiteral("1")});
    w.LrText(PoFieldSupplier)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.headerText(PoFieldPlan), QStringLiteral("JH01"));
    EXPECT_EQ(w.headerTag(PoFieldPlan), QStringLiteral("1"));
    for (const char *number : {"JH02", "JH03", "JH04", "JH05", "JH06"}) {
        // Notes how many texts have been shown so far, so that mid(told) holds only the new ones.
        // Comparing it with a list of one text also catches a refusal that is told twice.
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        type(w, PoFieldPlan, QString::fromUtf8(number), PoFieldSupplier);
        EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()}) << number;
    }
    w.LrText(PoFieldPlan)->clearValue();
}

// The plan JH01, taken by a new order's plan field, then closed, recalled or
// split on another workstation before 保存: the save tells it in the plan
// field's own words, at that field, and stores nothing; back as it was, the
// same save goes through.
TEST_F(DbPurchaseOrderWindow, APlanNoLongerOpenAtTheSaveIsToldInThePlanFieldsWords)
{
    addPlansOfEveryUse();
    Cg_orderinput &w = open({});
    // The plan is typed before the supplier and the line because a fill writes both; typed
    // earlier, they could be overwritten by it.
    type(w, PoFieldPlan, QStringLiteral("JH01"), PoFieldSupplier);
    type(w, PoFieldSupplier, QStringLiteral("S001"), PoFieldElseSupplier);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P001"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("10"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("11.3"));
    // Makes sure the plan was accepted while it was still open. If it had been refused here, the
    // refusals below would prove nothing about a plan that changes later.
    ASSERT_EQ(w.headerTag(PoFieldPlan), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    const QString orders = QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain");
    for (const char *change : {"FinishFlag = 1", "transmitter = ''", "SplitUniteFlag = 2"}) {
        SCOPED_TRACE(change);
        // The change is made directly in the table, behind the window's back. The window still
        // holds plan 1 from the moment it was typed, so the save can notice only by reading the
        // plan again.
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET %1 WHERE PurPlanMainID = 1").arg(QString::fromLatin1(change)));
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()});
        // The window remains a new order with its entries kept and the focus on the plan field, so
        // the user can correct it and save again. The count of 0 shows that no header was written
        // before the refusal.
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        EXPECT_TRUE(w.LrText(PoFieldPlan)->hasFocus());
        EXPECT_EQ(value(orders).toInt(), 0);
        // Puts back all three columns, whichever was changed, so that each round fails for its own
        // reason only.
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 0, transmitter = '王采购', "
                                      "SplitUniteFlag = 0 WHERE PurPlanMainID = 1"));
    }
    ui->answer(ResultOk);
    // The same window saves without anything being typed again, which shows that the three
    // refusals left its contents fit to be stored. A count of 1 also rules out an order left over
    // from an earlier attempt.
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(value(orders).toInt(), 1);
}
