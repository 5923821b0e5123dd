/*
 * Drives the delivery execution report as a user would, from the entries of its query dialog to
 * the texts in its grid. The fixture class opens the report in a window registry of its own, keeps
 * the report and its dialog at hand, and reads cells by column key, so the tests don't depend on
 * column positions. The tests set options and fields, run the query, and check shown columns, rows
 * and the totals row. Others check the dialog's own validation, results read in slices while new
 * deliveries are saved, and the stored golden rows.
 */
#include "sales/reports/DeliveryExecutionFixture.h"

#include "sales/reports/DeliveryExecutionReport.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

using namespace ly;

// The report from its dialog to the filled grid, on the fixture's deliveries.
class DbDeliveryExecutionReport : public DbDeliveryExecution {
protected:
    // The order matters: the deliveries must be in the database first, and the report kind is
    // registered and the registry made current before the window is created and loaded.
    void SetUp() override
    {
        DbDeliveryExecution::SetUp();
        registerDeliveryExecutionReport(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        report_ = new Xs_R_ConsignThing;
        // TearDown closes the window and then deletes it. With this attribute left on, closing
        // would delete it too, and the pointer would be deleted twice.
        report_->setAttribute(Qt::WA_DeleteOnClose, false);
        report_->loadWindow();
        dialog_ = qobject_cast<Xs_R_ConsignThingQuery *>(report_->queryDialog());
        // The tests use dialog_ without checking it, so a dialog of another class has to stop them
        // here.
        ASSERT_TRUE(dialog_);
    }
    void TearDown() override
    {
        // The window goes first, while its registry and the database session still exist. The
        // scope ends next, the kinds still alive are released, and the base class finishes last.
        report_->close();
        delete report_;
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        DbDeliveryExecution::TearDown();
    }
    // Runs the report with the dialog's entries after clearing both dates.
    void runWithoutDates(int mode, int dimension)
    {
        // The dialog opens with the business date, 2024-04-15, as its from date, which would shut
        // out all the fixture's deliveries.
        dialog_->field(Xs_R_ConsignThingQuery::DateFrom)->clearValue();
        dialog_->field(Xs_R_ConsignThingQuery::DateTo)->clearValue();
        // The options are picked by index: 6 is the summary and 7 the detail, and the dimension is
        // one of the later ones, such as 8 for department, 9 for customer, 12 for delivery number
        // and 13 for goods.
        dialog_->Opt_Check[mode]->setChecked(true);
        dialog_->Opt_Check[dimension]->setChecked(true);
        report_->runQuery(0);
        // A result may be read in several slices, so the rows are counted and compared only once
        // it has all arrived.
        report_->waitForResult();
    }
    int col(const char *key) const { return report_->gridLayout().ColOf(QString::fromLatin1(key)); }
    QString cell(int row, const char *key) const { return report_->CxbbGrid->TextMatrix(row, col(key)); }
    // The keys of the shown columns among those given.
    QString shown(std::initializer_list<const char *> keys) const
    {
        // The keys come back in the order they were asked for, so this tells which columns are
        // visible but not where they stand in the grid.
        QStringList out;
        for (const char *k : keys)
            if (!report_->CxbbGrid->ColHidden(col(k)))
                out << QString::fromLatin1(k);
        return out.join(u' ');
    }
    // A row's measures 009 to 016.
    QString measures(int row) const
    {
        QStringList out;
        // An empty cell becomes "-", as in the query tests, so a blank and a 0 can be told apart
        // in the expected text.
        for (const char *k : {"009", "010", "011", "012", "013", "014", "015", "016"})
            out << (cell(row, k).isEmpty() ? QStringLiteral("-") : cell(row, k));
        return out.join(u' ');
    }
    // The first row below the fixed heading rows; the tests count data rows from here.
    int first() const { return report_->CxbbGrid->FixedRows(); }

    // Declared before the scope that refers to it, so that it is destroyed after it.
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    Xs_R_ConsignThing *report_ = nullptr;
    Xs_R_ConsignThingQuery *dialog_ = nullptr;
};

TEST_F(DbDeliveryExecutionReport, NothingOnTheBusinessDateLeavesOnlyTheTotalsRow)
{
    EXPECT_EQ(dialog_->text(Xs_R_ConsignThingQuery::DateFrom), QStringLiteral("2024-04-15"));
    report_->runQuery(0);
    // One row below the headings, the totals row, even when no line was found.
    ASSERT_EQ(report_->CxbbGrid->Rows(), first() + 1);
    EXPECT_EQ(cell(first(), "001"), QStringLiteral("合计"));
    // The totals of an empty result are zeros, unlike the blanks that a data row shows for a
    // measure with nothing in it.
    EXPECT_EQ(measures(first()), QStringLiteral("0 0 0 0 0 0 0 0"));
    dialog_->Opt_Check[7]->setChecked(true); // 明细, read by pages
    report_->runQuery(0);
    ASSERT_EQ(report_->CxbbGrid->Rows(), first() + 1);
    EXPECT_EQ(cell(first(), "001"), QStringLiteral("合计"));
    EXPECT_EQ(measures(first()), QStringLiteral("0 0 0 0 0 0 0 0"));
    EXPECT_EQ(report_->GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm")), nullptr);
    EXPECT_EQ(report_->action(QStringLiteral("Bill")), nullptr);
}

TEST_F(DbDeliveryExecutionReport, SummaryShowsItsDimensionAndTotalsTheMeasures)
{
    runWithoutDates(6, 9); // 汇总, 客户
    const int f = first();
    // Three customers and the totals row.
    ASSERT_EQ(report_->CxbbGrid->Rows(), f + 4);
    EXPECT_EQ(shown({"001", "002", "003", "004", "005", "006", "007", "008", "017", "018", "019", "020", "021"}),
              QStringLiteral("002"));
    EXPECT_EQ(cell(f, "002"), QStringLiteral("华强电子"));
    EXPECT_EQ(measures(f), QStringLiteral("150 110 1500.5 800.5 700 20 90 900.5"));
    EXPECT_EQ(cell(f + 2, "002"), QStringLiteral("无地区客户"));
    EXPECT_EQ(cell(f + 2, "013"), QString()); // all paid: blank, not 0
    // Totals: outstanding is whole less paid, uninvoiced received less invoiced.
    EXPECT_EQ(cell(f + 3, "002"), QStringLiteral("合计"));
    // Quantity is 100 + 50 + 10 + 20 + 5 = 185. Outstanding is 2040.75 - 1000.5 = 1040.25, and
    // uninvoiced is 135 - 105 = 30, which equal the sums of their columns with blanks taken as
    // nothing.
    EXPECT_EQ(measures(f + 3), QStringLiteral("185 135 2040.75 1000.5 1040.25 30 105 1120.6"));

    // A code field filters on the code kept with it, not on its text.
    dialog_->field(Xs_R_ConsignThingQuery::Customer)->setValue(QStringLiteral("华强电子"), QStringLiteral("C2"));
    report_->runQuery(0);
    ASSERT_EQ(report_->CxbbGrid->Rows(), f + 2);
    EXPECT_EQ(cell(f, "002"), QStringLiteral("中兴通讯"));
}

// The same entries run again after the account's decimals changed round to
// the new decimals: what the statement was built for includes them.
TEST_F(DbDeliveryExecutionReport, ARunAgainRoundsToTheDecimalsOfItsTime)
{
    runWithoutDates(6, 9); // 汇总, 客户
    const int f = first();
    ASSERT_EQ(report_->CxbbGrid->Rows(), f + 4);
    EXPECT_EQ(measures(f), QStringLiteral("150 110 1500.5 800.5 700 20 90 900.5"));
    AccountSetParams &params = Session::current().params;
    const int amounts = params.Int_AmountDecimals;
    // Only the amounts lose their decimals: 1500.5 becomes 1501, 800.5 becomes 801 and 900.5
    // becomes 901, while the quantities stay as they were. The dialog isn't touched, so a
    // statement kept from the first run would still show 1500.5.
    params.Int_AmountDecimals = 0;
    report_->runQuery(0);
    report_->waitForResult();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    params.Int_AmountDecimals = amounts;
    ASSERT_EQ(report_->CxbbGrid->Rows(), f + 4);
    EXPECT_EQ(measures(f), QStringLiteral("150 110 1501 801 700 20 90 901"));
}

TEST_F(DbDeliveryExecutionReport, DetailShowsEveryNameWithTheDimensionInFrontAndSwitchesBack)
{
    // Two, two and one row, so the order and the totals must hold across slice borders.
    report_->setSliceRows(2); // the five lines come in three slices
    runWithoutDates(7, 8); // 明细, 部门
    const int f = first();
    ASSERT_EQ(report_->CxbbGrid->Rows(), f + 6);
    EXPECT_EQ(shown({"001", "002", "003", "004", "005", "006", "007", "008", "017", "018", "019", "020", "021", "022"}),
              QStringLiteral("001 018 019 020 021 022"));
    // 销售一部 by date, number and line, 销售二部, then the line without department.
    EXPECT_EQ(cell(f, "001"), QStringLiteral("销售一部"));
    EXPECT_EQ(cell(f, "018"), QStringLiteral("华强电子"));
    // Column 006 is not among the shown ones here, yet its cells are filled; reading a cell works
    // on hidden columns too.
    EXPECT_EQ(cell(f, "006"), QStringLiteral("电阻"));
    EXPECT_EQ(cell(f, "022"), QStringLiteral("2024-03-05"));
    EXPECT_EQ(measures(f), QStringLiteral("100 60 1000 300 700 20 40 400"));
    EXPECT_EQ(measures(f + 1), QStringLiteral("50 50 500.5 500.5 - - 50 500.5"));
    EXPECT_EQ(measures(f + 2), QStringLiteral("20 20 240.25 100 140.25 10 10 120.1"));
    // Department goes before date in the order: FH002 of 2024-03-20 comes after FH003 of
    // 2024-04-02, because its department is D2.
    EXPECT_EQ(cell(f + 3, "021"), QStringLiteral("FH002"));
    EXPECT_EQ(cell(f + 3, "001"), QStringLiteral("销售二部"));
    EXPECT_EQ(cell(f + 4, "021"), QStringLiteral("FH004"));
    EXPECT_EQ(cell(f + 4, "001"), QString());
    // The label is in all six columns, so whichever of them the chosen dimension shows carries it.
    for (const char *k : {"001", "002", "003", "004", "005", "006"})
        EXPECT_EQ(cell(f + 5, k), QStringLiteral("合计")) << k;
    EXPECT_EQ(measures(f + 5), QStringLiteral("185 135 2040.75 1000.5 1040.25 30 105 1120.6"));

    // The same window is run again without being reopened, so columns shown for the department
    // must be hidden and those for goods brought back.
    runWithoutDates(7, 13); // 明细, 货物
    EXPECT_EQ(shown({"001", "006", "007", "008", "017", "018", "019", "020", "021"}),
              QStringLiteral("006 007 008 017 018 019 020 021"));

    runWithoutDates(6, 12); // 汇总, 发货单号
    EXPECT_EQ(shown({"001", "005", "006", "017", "018", "019", "020", "021"}), QStringLiteral("005"));
    // Four deliveries and the totals row; the rows of the longer detail before must be gone.
    EXPECT_EQ(report_->CxbbGrid->Rows(), f + 5);
    EXPECT_EQ(cell(f + 2, "005"), QStringLiteral("FH003"));
    EXPECT_EQ(cell(f + 2, "017"), QString());
}

TEST_F(DbDeliveryExecutionReport, OkFindsTheCodeOfATextTypedOverSoAStaleCodeNeverFilters)
{
    using F = Xs_R_ConsignThingQuery;
    ScriptedResponder ui;
    // Presses OK and tells whether the dialog accepted the entries: it hides itself when they pass
    // and stays open when they don't.
    const auto ok = [&] {
        dialog_->show();
        dialog_->QdCommand->click();
        return !dialog_->isVisible();
    };
    // Types into the edit as a user does. Unlike setValue, this passes no code along, so the code
    // kept from before is out of date until OK looks the text up.
    const auto type = [&](int field, const char *text) {
        dialog_->LrText[field]->selectAll();
        dialog_->LrText[field]->insert(QString::fromUtf8(text));
    };
    dialog_->field(F::DateFrom)->clearValue();
    dialog_->field(F::DateTo)->clearValue();
    dialog_->Opt_Check[9]->setChecked(true); // 客户
    dialog_->field(F::Customer)->setValue(QStringLiteral("华强电子"), QStringLiteral("C1"));
    type(F::Customer, "中兴通讯");
    ASSERT_TRUE(ok());
    // The field held C1 for the text typed over; OK has replaced it with the code of the new name.
    EXPECT_EQ(dialog_->tag(F::Customer), QStringLiteral("C2"));
    report_->runQuery(0);
    ASSERT_EQ(report_->CxbbGrid->Rows(), first() + 2);
    EXPECT_EQ(cell(first(), "002"), QStringLiteral("中兴通讯"));

    type(F::Customer, "无此客户");
    // The answer is given before the click, because the message comes up while OK is being
    // handled.
    ui.answer(ResultOk);
    EXPECT_FALSE(ok());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("此客户不存在!")});
    // An unknown name leaves no code at all, so C2 from the accepted entry before can't filter a
    // later run.
    EXPECT_EQ(dialog_->tag(F::Customer), QString());

    dialog_->field(F::Customer)->clearValue();
    // There is no month 13, so this text has the right form but is no date.
    dialog_->field(F::DateFrom)->setValue(QStringLiteral("2024-13-01"));
    ui.answer(ResultOk);
    EXPECT_FALSE(ok());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("非法公历日期!(格式:%1)").arg(QDate::currentDate().toString(Qt::ISODate)));
    // Both dates are valid by themselves; what is refused is a from date later than the to date.
    dialog_->field(F::DateFrom)->setValue(QStringLiteral("2024-05-01"));
    dialog_->field(F::DateTo)->setValue(QStringLiteral("2024-04-01"));
    ui.answer(ResultOk);
    EXPECT_FALSE(ok());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("查询日期范围应由小到大!"));
    // Only a from date passes.
    dialog_->field(F::DateTo)->clearValue();
    EXPECT_TRUE(ok());
}

// Summary and detail alike: read a row a slice, the report shows the result
// of the moment it began whatever is delivered meanwhile, and its totals
// row adds its columns.
TEST_F(DbDeliveryExecutionReport, SummaryAndDetailShowOneResultThatAddsUp)
{
    int saved = 0;
    // Another workstation's delivery to 中兴通讯.
    const auto save = [&] {
        // Counts on through all three rounds, since the deliveries saved in one round remain for
        // the next. The ids start at 21, clear of the fixture's 11 to 14.
        const int id = 20 + ++saved;
        conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                         {{"ConsignBillMainID", id}, {"ConsignCode", QStringLiteral("FH0%1").arg(id)},
                          {"ConsignDate", QDate(2024, 3, 25)}, {"BillType", 0}, {"deptCode", "D2"}, {"cusCode", "C2"},
                          {"personCode", "P2"}, {"storagecode", "W1"}, {"Checker", QStringLiteral("张经理")}});
        conn().insertRow(QStringLiteral("Xs_ConsignBillSub"),
                         {{"ConsignBillMainID", id}, {"ConsignBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "3"},
                          {"Recquantity", "1"}, {"InvQuantity", "1"}, {"capitalWhole", "30.3"},
                          {"CapReturnMoney", "10"}, {"CapInvoiceMoney", "10.1"}, {"settleallflag", 0},
                          {"ConsignDate", QDate(2024, 3, 25)}});
    };
    // With one row a slice, there is a gap after each row in which a new delivery could get into
    // the result.
    report_->setSliceRows(1);
    for (const auto &[mode, dimension, name] :
         {std::tuple{6, 9, "汇总 客户"}, std::tuple{7, 8, "明细 部门"}, std::tuple{7, 13, "明细 货物"}}) {
        SCOPED_TRACE(name);
        dialog_->field(Xs_R_ConsignThingQuery::DateFrom)->clearValue();
        dialog_->field(Xs_R_ConsignThingQuery::DateTo)->clearValue();
        dialog_->Opt_Check[mode]->setChecked(true);
        dialog_->Opt_Check[dimension]->setChecked(true);
        // The save function is handed over to be called while the report is being read. The totals
        // are checked afterwards on the grid that this leaves.
        test::expectOneResult(test::driveOf(*report_), save, name);
        test::expectTotalsAddUp(*report_, name);
    }
}


// The whole result of the summary and of the detail, as each shows.
TEST_F(DbDeliveryExecutionReport, GoldenRows)
{
    // A summary and a detail, each with a golden file of its own. Their rows come from the
    // fixture's deliveries, so a change to those means new golden files.
    for (const auto &[mode, dimension, file] :
         {std::tuple{6, 9, "Xs_R_ConsignThing_customer"}, std::tuple{7, 8, "Xs_R_ConsignThing_detail_dept"}}) {
        runWithoutDates(mode, dimension);
        test::expectGoldenRows(*report_->CxbbGrid,
                               QStringLiteral("sales/reports/golden/%1.txt").arg(QString::fromLatin1(file)));
    }
}
