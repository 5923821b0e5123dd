/*
 * Runs the sales reports through their windows: a test opens a report, sets the fields and options
 * of its dialog, runs the query and reads the grid. The document windows a report can open are
 * replaced by fakes that record the call, and scripted responders answer the message boxes. open()
 * has to come before the other helpers, because these work on the report and dialog it stores.
 * Columns are addressed by their layout key throughout. The later tests change data while a report
 * is being read and compare whole results with golden files.
 */
#include "sales/reports/SalesReportFixture.h"

#include "print/TextWidth.h"
#include "sales/reports/SalesReports.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/ActionGuard.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ly;

namespace {

// A document window as the reports see it: it records how it was opened.
class FakeDocument : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    // The calls are kept in order and the latest is at the back; openRow empties the list after
    // reading it.
    std::vector<DocumentOpen> opens;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    DocumentResult windowResult() const override { return {}; }
};

// The kinds replaced by fakes, and also the ones openRow searches. A report that opens a further
// kind needs it added here, or the test will neither replace nor find it.
const char *const kDocuments[] = {"Xs_C_ConsignBill", "Xs_Q_QuitWare",   "Xs_I_InvoiceBill",  "Xs_I_RedInvoice",
                                  "Xs_I_UseInvoice",  "Xs_I_UseRedInvoice", "Xs_O_OrderBill"};

} // namespace

// The reports from their dialogs to the filled grid, with the document
// windows replaced.
class DbSalesReportWindows : public DbSalesReports {
protected:
    void SetUp() override
    {
        DbSalesReports::SetUp();
        // This operator is marked 管理层 in the row inserted below, so the order report does not
        // limit him and shows both orders. The record has to exist before a report is opened.
        session_.ctx.Str_OperatorCode = QStringLiteral("MG");
        session_.ctx.Str_OperatorName = QStringLiteral("经理");
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, Explain) VALUES ('MG', '经理', '管理层')"));
        registerSalesReports(registry_);
        for (const char *kind : kDocuments)
            registry_.registerKind(QString::fromLatin1(kind), [] { return new FakeDocument; });
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        // The report goes first, while the registry and the responder it may use still stand; the
        // base tears down last. open() has turned off deletion on close, so the explicit delete
        // here is the one that frees the window.
        if (report_) {
            report_->close();
            delete report_;
        }
        registryScope_.reset();
        // Releases the windows still alive in the registry, such as the fakes opened by openRow,
        // so that none outlives the test.
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui_.reset();
        DbSalesReports::TearDown();
    }
    // Overwrites report_ without deleting the one before, so a test that opens several reports has
    // to delete the old one first.
    template <class W> W *open()
    {
        auto *w = new W;
        // Without this, close() would also schedule the window for deletion, and the delete in
        // TearDown would free it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->loadWindow();
        report_ = w;
        dialog_ = w->salesDialog();
        // An EXPECT, because GoogleTest's ASSERT macros work just in functions that return
        // nothing.
        EXPECT_TRUE(dialog_);
        return w;
    }
    // Fields 0 and 1 are the date range in the reports this is used with. In the general ledger
    // field 0 is the year, so its tests do not call this.
    void noDates()
    {
        dialog_->field(0)->clearValue();
        dialog_->field(1)->clearValue();
    }
    int col(const char *key) const { return report_->gridLayout().ColOf(QString::fromLatin1(key)); }
    QString cell(int row, const char *key) const { return report_->CxbbGrid->TextMatrix(row, col(key)); }
    int first() const { return report_->CxbbGrid->FixedRows(); }
    // Counts what stands below the fixed rows, the totals row included: four lines and their
    // totals make 5.
    int rows() const { return report_->CxbbGrid->Rows() - first(); }
    // The keys of the shown columns among those given.
    QString shown(std::initializer_list<const char *> keys) const
    {
        // The result follows the order of the keys passed in, not the order of the columns in the
        // grid.
        QStringList out;
        for (const char *k : keys)
            if (!report_->CxbbGrid->ColHidden(col(k)))
                out << QString::fromLatin1(k);
        return out.join(u' ');
    }
    // The keys whose cell of `row` reads "合计".
    QString captions(int row) const
    {
        // Goes through hidden columns as well, so a label may be reported for a column the user
        // does not see.
        QStringList out;
        for (int c = 0; c < report_->CxbbGrid->Cols(); ++c)
            if (report_->CxbbGrid->TextMatrix(row, c) == u"合计")
                out << report_->gridLayout().col(c).Texts.ColIndex;
        return out.join(u' ');
    }
    // Opens the document of a data row; the fake window it reached and the id.
    QString openRow(int row, bool opens = true)
    {
        // An opened fake is a modal dialog, so its answer must be queued before the action runs.
        // Pass false where nothing should open, so that no unused answer is left behind.
        if (opens)
            ui_->onDialog([](QDialog &) { return int(QDialog::Rejected); });
        report_->CxbbGrid->setRow(first() + row);
        report_->runAction(QStringLiteral("Bill"));
        // The window with a recorded call is the one just opened. Its list is emptied after
        // reading, or a later call could take an old record of another kind for its own. With no
        // record the result is empty.
        for (const char *kind : kDocuments)
            if (auto *w = registry_.existing<FakeDocument>(QString::fromLatin1(kind)); w && !w->opens.empty()) {
                const DocumentOpen o = w->opens.back();
                w->opens.clear();
                return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kind)).arg(o.Lng_OpenBillID).arg(
                    openModeText(o.Str_CallParam));
            }
        return QString();
    }

    // Runs the open report to its end and holds its rows against the golden
    // file of that name.
    void expectGolden(const char *file)
    {
        // The query may return with slices still to be read, so the comparison has to wait for the
        // whole result.
        report_->runQuery(0);
        report_->waitForResult();
        test::expectGoldenRows(*report_->CxbbGrid, QStringLiteral("sales/reports/golden/%1.txt").arg(QString::fromLatin1(file)));
    }

    // Declared before its scope, so that should both be left to the destructor, the scope goes
    // before the registry it refers to.
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<ScriptedResponder> ui_;
    SalesReportWindow *report_ = nullptr;
    // Comes from the open report and is set anew by open(); it must not be used after that report
    // is deleted.
    SalesReportQueryDialog *dialog_ = nullptr;
};

TEST_F(DbSalesReportWindows, DeliveryDetailPlacesItsTotalsLabelAndOpensDeliveryOrReturn)
{
    open<Xs_R_consignlist>();
    EXPECT_EQ(dialog_->text(0), QStringLiteral("2024-03-15"));
    report_->runQuery(0);
    ASSERT_EQ(rows(), 2); // FH003 of the business date, then the totals
    EXPECT_EQ(cell(first(), "015"), QStringLiteral("FH003"));
    EXPECT_EQ(captions(first() + 1), QStringLiteral("001"));

    noDates();
    // Audited deliveries without a date limit: FH003 drops out and FH002 of February comes in,
    // which makes four lines and the totals.
    dialog_->Opt_Check[2]->setChecked(true); // 已审核
    // With the first column hidden the totals label has to move to the next one shown, or the row
    // would stand without a visible caption.
    report_->CxbbGrid->setColHidden(col("001"), true);
    report_->runQuery(0);
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(captions(first() + 4), QStringLiteral("002"));
    // 600 + 500 - 50 + 120 = 1170, the return counted as negative.
    EXPECT_EQ(cell(first() + 4, "012"), QStringLiteral("1170"));
    // Sorted by department: FH001/1, TH001/1, FH001/2, then FH002.
    EXPECT_EQ(openRow(1), QStringLiteral("Xs_Q_QuitWare 14 3"));
    // FH001 opens as a delivery and TH001 as a return. The id is 11 or 14, and the last figure is
    // the open mode.
    EXPECT_EQ(openRow(0), QStringLiteral("Xs_C_ConsignBill 11 3"));
    EXPECT_EQ(openRow(4, false), QString()); // the totals row

    // Deleted behind the back of the open grid, which still shows FH002 in row 3. The report has
    // to notice this on opening, give the message and open no window.
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = 12"));
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE ConsignBillMainID = 12"));
    ui_->answer(ResultOk);
    EXPECT_EQ(openRow(3, false), QString());
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("此发货单已被其他用户删除!")});
}

TEST_F(DbSalesReportWindows, InvoiceLinesOpenTheWindowOfTheirKind)
{
    open<Xs_R_SaleList>();
    noDates();
    dialog_->Opt_Check[6]->setChecked(true); // 货物
    report_->runQuery(0);
    ASSERT_EQ(rows(), 6);
    // Sorted by goods the goods name reads "合计" as well.
    EXPECT_EQ(captions(first() + 5), QStringLiteral("001 004"));
    // By goods the first three rows are the M1 lines of FP001, FP002 and FP003, one for each kind
    // of invoice in the fixture.
    const struct {
        int row;
        const char *opened;
    } cases[] = {{0, "Xs_I_InvoiceBill 31 3"}, {1, "Xs_I_UseInvoice 32 3"}, {2, "Xs_I_RedInvoice 33 3"}};
    for (const auto &k : cases)
        EXPECT_EQ(openRow(k.row), QString::fromLatin1(k.opened)) << k.row;
    // The query is not run again, yet the row now opens another window. The kind is therefore
    // looked up when the document is opened and not taken from the grid.
    conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceType = 1, ReturnFlag = 1 WHERE InvoiceBillMainID = 33"));
    EXPECT_EQ(openRow(2), QStringLiteral("Xs_I_UseRedInvoice 33 3"));
}

TEST_F(DbSalesReportWindows, LedgerShowsCostTotalsAndPrintsItsConditionLines)
{
    auto *w = open<Xs_R_SaleAccount>();
    // Small slices leave part of the result unread when runQuery returns, which is what the check
    // on readingResult needs.
    w->setSliceRows(2); // five lines in three slices, the totals with the last
    dialog_->field(0)->setValue(QStringLiteral("2024-03-01"));
    dialog_->field(1)->setValue(QStringLiteral("2024-03-31"));
    // The first text is the name shown, the second the code behind it that the query goes by.
    dialog_->field(2)->setValue(QStringLiteral("销售1部"), QStringLiteral("D1"));
    report_->runQuery(0);
    EXPECT_TRUE(report_->readingResult());
    report_->waitForResult();
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(cell(first() + 3, "009"), QStringLiteral("-30"));
    EXPECT_EQ(cell(first() + 3, "010"), QStringLiteral("-12.74"));
    EXPECT_EQ(captions(first() + 4), QStringLiteral("001"));
    // The cost equals the one of the unfiltered ledger, because the line left out by the
    // department, FP004, has no cost. The money falls by its 20.51, from 832.47 to 811.96.
    EXPECT_EQ(cell(first() + 4, "009"), QStringLiteral("615"));
    EXPECT_EQ(cell(first() + 4, "008"), QStringLiteral("811.96"));
    EXPECT_EQ(w->Lbl_Xslabel.at(0)->text(), QStringLiteral("2024-03-01 —— 2024-03-31"));
    EXPECT_EQ(w->Lbl_Xslabel.at(1)->text(), QStringLiteral("销售1部"));
    const QVector<ReportLine> heading = w->printedHeading();
    ASSERT_EQ(heading.size(), 2);
    // Each piece stands in its column: the department at 2 + 40, the sell
    // type 30 further; the second line's salesperson under the department.
    const QString line1 = heading.at(0).text, line2 = heading.at(1).text;
    EXPECT_TRUE(line1.startsWith(QStringLiteral("  日期:2024-03-01 —— 2024-03-31"))) << line1.toStdString();
    // The place is measured as the display width of the text to its left, not as a number of
    // characters, since the heading mixes Chinese and Latin text.
    EXPECT_EQ(DisplayWidth(line1.left(line1.indexOf(QStringLiteral("部门:销售1部")))), 42);
    EXPECT_EQ(DisplayWidth(line1.left(line1.indexOf(QStringLiteral("销售类型:")))), 72);
    // 72 + 30 = 102: the last piece is padded to its full width although no sell type is chosen.
    EXPECT_EQ(DisplayWidth(line1), 102);
    EXPECT_TRUE(line2.startsWith(QStringLiteral("  客户:"))) << line2.toStdString();
    EXPECT_EQ(DisplayWidth(line2.left(line2.indexOf(QStringLiteral("销售员:")))), 42);
    EXPECT_EQ(heading.at(0).kind, 0);
}

TEST_F(DbSalesReportWindows, ExecutionSwitchesItsDimensionColumnsByKey)
{
    open<Xs_R_SaleThing>();
    EXPECT_FALSE(report_->design().waitWindow);
    EXPECT_EQ(report_->GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm")), nullptr);
    EXPECT_EQ(report_->action(QStringLiteral("Bill")), nullptr);
    dialog_->field(0)->setValue(QStringLiteral("2024-03-01"));
    dialog_->field(1)->setValue(QStringLiteral("2024-03-31"));
    report_->runQuery(0);
    ASSERT_EQ(rows(), 3);
    const auto all = {"001", "002", "003", "004", "005", "006", "022", "023", "024"};
    EXPECT_EQ(shown(all), QStringLiteral("001"));
    // The label is written into the name columns whether they are shown or not; of these four just
    // 001 is visible here.
    EXPECT_EQ(captions(first() + 2), QStringLiteral("001 002 003 004"));
    // 1740 + 120 = 1860 ordered. Key 017 holds invoiced beyond issued, 95 - 90 = 5.
    EXPECT_EQ(cell(first() + 2, "008"), QStringLiteral("1860"));
    EXPECT_EQ(cell(first() + 2, "017"), QStringLiteral("5"));

    dialog_->Opt_Check[1]->setChecked(true); // 明细
    dialog_->Opt_Check[3]->setChecked(true); // 客户
    report_->runQuery(0);
    ASSERT_EQ(rows(), 4);
    // 002 comes first because shown() follows the list given; the statement itself names it last.
    EXPECT_EQ(shown(all), QStringLiteral("002 004 005 006 022 024"));
    EXPECT_EQ(captions(first() + 3), QStringLiteral("001 002 003"));
    EXPECT_EQ(cell(first(), "002"), QStringLiteral("客户A"));
    // The department now stands behind the figures in 022 and no longer in the hidden 001.
    EXPECT_EQ(cell(first(), "022"), QStringLiteral("销售1部"));

    // Going back to a summary has to hide the columns the detail run had shown, so the switch is
    // tested on the same window.
    dialog_->Opt_Check[0]->setChecked(true);
    dialog_->Opt_Check[5]->setChecked(true); // 汇总, 货物
    report_->runQuery(0);
    EXPECT_EQ(shown(all), QStringLiteral("004 005 006"));
    EXPECT_EQ(cell(first(), "004"), QStringLiteral("元件A"));
}

TEST_F(DbSalesReportWindows, LedgerDialogChecksTheYearAndTheMonthRange)
{
    open<Xs_R_GeneralAccount>();
    auto *d = dialog_;
    EXPECT_EQ(d->text(0), QStringLiteral("2024"));
    EXPECT_EQ(d->CmbMonthStart()->currentText(), QString());
    ScriptedResponder ui;
    // The months must be compared as numbers: 9 to 10 is accepted, though as text "10" sorts
    // before "9". An open end is allowed and an open start with an end is not. The year is
    // accepted from 1900 on.
    const struct {
        const char *year;
        int from, to; // combo positions: 0 the empty item, m month m
        const char *message;
    } cases[] = {
        {"", 0, 0, "年度不能为空!"},
        {"1899", 0, 0, "非法年度!(年度不能小于1900年,不能大于9999年)"},
        {"1900", 0, 0, nullptr},
        {"2024", 0, 5, "起始月份不能为空!"},
        {"2024", 7, 6, "查询月份应由小到大!"},
        {"2024", 9, 10, nullptr},
        {"2024", 6, 6, nullptr},
        {"2024", 3, 0, nullptr},
    };
    for (const auto &k : cases) {
        d->field(0)->setValue(QString::fromLatin1(k.year));
        d->CmbMonthStart()->setCurrentIndex(k.from);
        d->CmbMonthEnd()->setCurrentIndex(k.to);
        // An answer is queued just where a message is expected, so the accepted cases leave
        // nothing behind for the next one.
        if (k.message)
            ui.answer(ResultOk);
        // The responder collects the messages of all cases, so the count before the check marks
        // where this case's message will stand.
        const qsizetype before = ui.texts().size();
        EXPECT_EQ(d->CheckQueryRanges(), k.message == nullptr) << k.year << ' ' << k.from << '-' << k.to;
        if (k.message) {
            EXPECT_EQ(ui.texts().value(before), QString::fromUtf8(k.message));
        }
    }
    // 全清 empties the year and keeps the months.
    QTest::mousePress(d->Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(d->text(0), QString());
    // 3 is the start month left by the last case.
    EXPECT_EQ(d->CmbMonthStart()->currentText(), QStringLiteral("3"));

    // The year has to be entered again after the clearing; with the end set to 3 the range is
    // March alone.
    d->field(0)->setValue(QStringLiteral("2024"));
    d->CmbMonthEnd()->setCurrentIndex(3);
    report_->runQuery(0);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(first() + 1, "007"), QStringLiteral("10"));
    // The three blocks of nine columns put the same amount nine keys apart: 008 opening 120, 017
    // range 1050, 026 closing 120 + 1050 = 1170.
    EXPECT_EQ(cell(first() + 2, "008"), QStringLiteral("120"));
    EXPECT_EQ(cell(first() + 2, "017"), QStringLiteral("1050"));
    EXPECT_EQ(cell(first() + 2, "026"), QStringLiteral("1170"));
    EXPECT_EQ(captions(first() + 2), QStringLiteral("001 002 003 004"));
}

// The toolbar offers no 单据; a double click on a detail row still opens
// its order.
TEST_F(DbSalesReportWindows, OrderExecutionKeepsALimitedOperatorToHisOwnOrders)
{
    // Set before the report is opened, since the dialog fills and locks its salesperson field for
    // the operator it finds then. P2 has no operator record here, which is enough to be limited.
    session_.ctx.Str_OperatorCode = QStringLiteral("P2");
    session_.ctx.Str_OperatorName = QStringLiteral("业务员2");
    open<Xs_O_OrderExec>();
    QStringList buttons;
    for (const QAction *a : report_->SzToolbar->actions())
        if (a->isVisible() && !a->isSeparator())
            buttons << a->text();
    EXPECT_EQ(buttons.join(u' '), QStringLiteral("设置 打印 预览 查询 帮助 退出"));
    EXPECT_EQ(dialog_->text(7), QStringLiteral("业务员2"));
    EXPECT_FALSE(dialog_->LrText[7]->isEnabled());
    QTest::mousePress(dialog_->Cmd_Clear, Qt::LeftButton);
    // Clearing the dialog must put his code back or leave it, not empty it, or the limit would be
    // gone with one press.
    EXPECT_EQ(dialog_->tag(7), QStringLiteral("P2"));
    // Even with the field emptied the query keeps to his orders.
    dialog_->field(7)->clearValue();
    report_->runQuery(0);
    // XS001 belongs to P1, so just the order of P2 is left.
    ASSERT_EQ(rows(), 1); // no totals row
    EXPECT_EQ(cell(first(), "002"), QStringLiteral("销售2部"));

    dialog_->Opt_Check[4]->setChecked(true); // 明细
    report_->runQuery(0);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(shown({"001", "002", "003", "004", "005", "006", "007"}), QStringLiteral("001 002 003 004 005 006 007"));
    // Run through the action itself, which still reaches the order although the toolbar shows no
    // button for it.
    EXPECT_EQ(openRow(0), QStringLiteral("Xs_O_OrderBill 2 3"));
}

TEST_F(DbSalesReportWindows, AFieldTypedOverFindsItsCodeOnOkOrRefuses)
{
    open<Xs_R_SaleThing>();
    ScriptedResponder ui;
    // The dialog closes when its fields are accepted and stays open when one is refused, so its
    // visibility is the result.
    const auto ok = [&] {
        dialog_->show();
        dialog_->QdCommand->click();
        return !dialog_->isVisible();
    };
    // Types as a user does, over the selected text. Unlike setValue it supplies no code, so the
    // code left from the earlier value has to be replaced by a lookup.
    const auto type = [&](int field, const char *text) {
        dialog_->LrText[field]->selectAll();
        dialog_->LrText[field]->insert(QString::fromUtf8(text));
    };
    noDates();
    dialog_->field(2)->setValue(QStringLiteral("销售1部"), QStringLiteral("D1"));
    type(2, "销售2部");
    ASSERT_TRUE(ok());
    EXPECT_EQ(dialog_->tag(2), QStringLiteral("D2"));
    // The quotes are part of the name searched for and must not change the search: no such
    // department is found. The old code D2 has to go too, or the next query would run for a
    // department the field no longer shows.
    type(2, "D1' OR '1'='1");
    ui.answer(ResultOk);
    EXPECT_FALSE(ok());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("此部门不存在!")});
    EXPECT_EQ(dialog_->tag(2), QString());
}

// A statement the engine refuses: its message, and the grid keeps the rows
// of the query before (the wait window goes with the failing run).
TEST_F(DbSalesReportWindows, AFailingQueryShowsItsMessageAndKeepsTheLastResult)
{
    open<Xs_R_GeneralAccount>();
    report_->runQuery(0);
    ASSERT_EQ(rows(), 3);
    // Dropped after a good run, so that there is a result to keep when the next query fails.
    executeAsOwner(QStringLiteral("DROP VIEW Xs_V_CountAccount"));
    ui_->answer(ResultOk);
    // runGuarded gives false when the call inside it fails.
    EXPECT_FALSE(runGuarded([this] { report_->runQuery(0); }));
    EXPECT_EQ(ui_->texts().size(), 1);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(first(), "001"), QStringLiteral("销售1部"));
}

// A layout without a column the report writes: that value and its "合计"
// are left out, and column 0 keeps to the row id (empty here).
// One column's row missing is the layout missing: the report opens blank,
// told so, and runs nothing.
TEST_F(DbSalesReportWindows, AColumnMissingFromTheLayoutLeavesTheReportBlank)
{
    // Removed before the report is opened, as the check of the layout and its message come while
    // the window loads; the answer is queued first for the same reason.
    owner().execute(QStringLiteral("DELETE FROM Xt_Grid WHERE Grid_Code = 'Xs_R_SaleThing' AND ColIndex = '001'"));
    ui_->answer(ResultOk);
    open<Xs_R_SaleThing>();
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("窗口设置不完整,请与管理员联系!")});
    EXPECT_FALSE(report_->setUpWhole());
    report_->runQuery(0);
    EXPECT_EQ(rows(), 0);
}

// Another workstation's sale of 03-20: a delivery of 7 M1 to 客户A, its
// invoice, and one more line of XS001.
static void saveSale(Connection &c, int n)
{
    const QString code = QStringLiteral("%1").arg(900 + n);
    c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                {{"ConsignBillMainID", 60 + n}, {"ConsignCode", QStringLiteral("FH") + code}, {"ConsignDate", QDate(2024, 3, 20)},
                 {"kjyear", 2024}, {"period", 3}, {"BillType", 0}, {"deptCode", "D1"}, {"cusCode", "C1"},
                 {"personCode", "P1"}, {"storagecode", "W1"}, {"SellTypeCode", "T1"}, {"Checker", QStringLiteral("经理")}});
    c.insertRow(QStringLiteral("Xs_ConsignBillSub"),
                {{"ConsignBillMainID", 60 + n}, {"ConsignBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "7"},
                 {"Recquantity", "7"}, {"CapitalTaxUnitPrice", "10"}, {"capitalUnitPrice", "10"}, {"capitalWhole", "70"},
                 {"capitalMoney", "59.83"}, {"capitalTax", "10.17"}, {"consultcost", "6"},
                 {"ConsignDate", QDate(2024, 3, 20)}});
    c.insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                {{"InvoiceBillMainID", 70 + n}, {"InvoiceCode", QStringLiteral("FP") + code}, {"InvoiceDate", QDate(2024, 3, 20)},
                 {"InvoiceType", 0}, {"ReturnFlag", 0}, {"kjyear", 2024}, {"period", 3}, {"deptCode", "D1"},
                 {"cusCode", "C1"}, {"personCode", "P1"}, {"SellTypeCode", "T1"}, {"Checker", QStringLiteral("经理")}});
    c.insertRow(QStringLiteral("Xs_InvoiceBillSub"),
                {{"InvoiceBillMainID", 70 + n}, {"InvoiceBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "7"},
                 {"capitalUnitPrice", "8.55"}, {"capitalWhole", "70"}, {"capitalMoney", "59.83"}, {"capitalTax", "10.17"},
                 {"InvoiceCode", QStringLiteral("FP") + code}, {"deptCode", "D1"}, {"cusCode", "C1"},
                 {"personCode", "P1"}, {"InvoiceDate", QDate(2024, 3, 20)}});
    c.insertRow(QStringLiteral("Xs_Invoice_Consign"),
                {{"InvoiceBillMainID", 70 + n}, {"LinkNo", 1}, {"InvoiceBillSubid", 1}, {"ConsignBillMainID", 60 + n},
                 {"ConsignBillSubID", 1}, {"warecode", "M1"}, {"Quantity", "7"}});
    // The order line belongs to the existing XS001, so the order report too has a row more to
    // miss.
    c.insertRow(QStringLiteral("XS_OrderBillSub"),
                {{"OrderBillMainId", 1}, {"OrderBillSubId", 10 + n}, {"WareCode", "M1"}, {"Quantity", "5"},
                 {"capitalWholeMoney", "50"}});
}

// Every sales report: read a row a slice, it shows the result of the moment
// it began whatever is saved meanwhile, and its totals row adds its columns.
TEST_F(DbSalesReportWindows, EveryReportShowsOneResultThatAddsUp)
{
    // The windows have different types, so each case brings a function that opens its own. The
    // conditions run after that, since they work on the dialog open() has just stored.
    struct Case {
        const char *name;
        std::function<SalesReportWindow *()> open;
        std::function<void()> conditions;
    };
    const Case cases[] = {
        {"发货统计表", [this] { return open<Xs_R_consignlist>(); }, [this] { noDates(); }},
        {"合同/PI执行情况 明细", [this] { return open<Xs_O_OrderExec>(); },
         [this] {
             noDates();
             dialog_->Opt_Check[4]->setChecked(true);
         }},
        {"销售明细表", [this] { return open<Xs_R_SaleList>(); }, [this] { noDates(); }},
        {"销售明细帐", [this] { return open<Xs_R_SaleAccount>(); }, [this] { noDates(); }},
        {"销售执行情况 明细", [this] { return open<Xs_R_SaleThing>(); },
         [this] {
             noDates();
             dialog_->Opt_Check[1]->setChecked(true);
         }},
        {"销售执行情况 汇总", [this] { return open<Xs_R_SaleThing>(); }, [this] { noDates(); }},
        {"销售总帐", [this] { return open<Xs_R_GeneralAccount>(); }, [] {}},
    };
    // Counts on across the cases and is not reset, because the sales saved under one report are
    // still in the tables when the next one runs.
    int saved = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the pointer along with the delete, so that TearDown has nothing to free twice if
        // the next open() fails early. On the first turn it is null, which delete accepts.
        delete std::exchange(report_, nullptr);
        SalesReportWindow *w = k.open();
        k.conditions();
        // One row a slice gives as many pauses as the result allows for a sale to be saved in
        // between.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), [&] { saveSale(conn(), ++saved); }, k.name);
        test::expectTotalsAddUp(*w, k.name);
    }
}


// The whole result of each report for the month's documents, as it shows.
TEST_F(DbSalesReportWindows, DeliveryDetailGoldenRows)
{
    open<Xs_R_consignlist>();
    noDates();
    expectGolden("Xs_R_consignlist");
}

TEST_F(DbSalesReportWindows, OrderExecutionGoldenRows)
{
    // The operator MG is not limited, so the file holds the orders of both salespersons.
    open<Xs_O_OrderExec>();
    noDates();
    expectGolden("Xs_O_OrderExec");
    // The same window runs again with the option changed, so the second file also shows that
    // nothing of the summary is left in the detail.
    dialog_->Opt_Check[4]->setChecked(true); // 明细
    expectGolden("Xs_O_OrderExec_detail");
}

TEST_F(DbSalesReportWindows, InvoiceDetailGoldenRows)
{
    open<Xs_R_SaleList>();
    noDates();
    expectGolden("Xs_R_SaleList");
}

TEST_F(DbSalesReportWindows, SalesLedgerGoldenRows)
{
    open<Xs_R_SaleAccount>();
    noDates();
    expectGolden("Xs_R_SaleAccount");
}

TEST_F(DbSalesReportWindows, ExecutionGoldenRows)
{
    open<Xs_R_SaleThing>();
    noDates();
    expectGolden("Xs_R_SaleThing");
    // Detail by customer is the layout in which the leading column and the names behind the
    // figures change places, which makes it worth a file of its own.
    dialog_->Opt_Check[1]->setChecked(true); // 明细
    dialog_->Opt_Check[3]->setChecked(true); // 客户
    expectGolden("Xs_R_SaleThing_detail");
}

TEST_F(DbSalesReportWindows, GeneralLedgerGoldenRows)
{
    // No conditions are set: the dialog starts with the year 2024 and empty months.
    open<Xs_R_GeneralAccount>();
    expectGolden("Xs_R_GeneralAccount");
}
