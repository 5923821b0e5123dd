#include "sales/reports/SalesReportFixture.h"

#include "sales/reports/PlanExecutionReports.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace ly;

// The sales of the report fixture (2024, all in March: D1 C1 P1 invoiced
// M1 55 for 550 and M2 40 for 400, the red FP003 taking 5 and 50 back; the
// unaudited FP004 of D2 C2 P2 counts nothing) against plans of the four
// kinds, each written as the plan store keeps them: a year row that the
// reports must not count (9999 everywhere) and month rows.
class DbPlanExecution : public DbSalesReports {
protected:
    void SetUp() override
    {
        DbSalesReports::SetUp();
        struct Plan {
            int kind;
            const char *dept, *person, *cus, *ware;
            int period;
            const char *money, *quota, *amount;
        };
        const Plan plans[] = {
            // Departments: D1 a March plan and an April one, D2 a quota only.
            {1, "D1", nullptr, nullptr, nullptr, 0, "9999", "9999", "0"},
            {1, "D1", nullptr, nullptr, nullptr, 3, "1000", "950", "0"},
            {1, "D1", nullptr, nullptr, nullptr, 4, "500", "400", "0"},
            {1, "D2", nullptr, nullptr, nullptr, 3, "0", "200", "0"},
            // Customers: C1 of D1 planned, C2 of D1 not sold to, C2 of D2 a
            // plan of zeros (left out).
            {2, "D1", nullptr, "C1", nullptr, 0, "9999", "9999", "0"},
            {2, "D1", nullptr, "C1", nullptr, 3, "1000", "0", "0"},
            {2, "D1", nullptr, "C2", nullptr, 3, "100", "120", "0"},
            {2, "D2", nullptr, "C2", nullptr, 3, "0", "0", "0"},
            // Goods: M1 of D1 in money and quantity, M1 of D2 a quantity
            // only; M2, sold by D1, has no plan (left out).
            {3, "D1", nullptr, nullptr, "M1", 0, "9999", "0", "9999"},
            {3, "D1", nullptr, nullptr, "M1", 3, "1000", "0", "50"},
            {3, "D2", nullptr, nullptr, "M1", 3, "0", "0", "10"},
            // Salespeople: P1 M1 money only in March, P1 M2 in February.
            {4, "D1", "P1", nullptr, "M1", 0, "9999", "0", "9999"},
            {4, "D1", "P1", nullptr, "M1", 3, "300", "0", "0"},
            {4, "D1", "P1", nullptr, "M2", 2, "500", "0", "40"},
        };
        long long id = 100;
        for (const Plan &p : plans) {
            const auto code = [](const char *c) { return c ? QVariant(QString::fromLatin1(c)) : QVariant(); };
            QStringList key;
            for (const char *c : {p.kind == 4 ? p.person : p.dept, p.cus, p.ware})
                if (c)
                    key << QString::fromLatin1(c);
            conn().execute(QStringLiteral("INSERT INTO Xs_Plan (PlanID, PlanKind, PlanKey, DeptCode, PersonCode, "
                                          "CusCode, WareCode, KjYear, Period, PlanMoney, PlanMoneyMin, PlanAmount) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, 2024, ?, ?, ?, ?)"),
                           {id++, p.kind, key.join(QChar(0x1F)), code(p.dept), code(p.person), code(p.cus),
                            code(p.ware), p.period, QString::fromLatin1(p.money), QString::fromLatin1(p.quota),
                            QString::fromLatin1(p.amount)});
        }
        registerPlanExecutionReports(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        if (report_) {
            report_->close();
            delete report_;
        }
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui_.reset();
        DbSalesReports::TearDown();
    }
    template <class W> void open()
    {
        auto *w = new W;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->loadWindow();
        report_ = w;
        dialog_ = w->salesDialog();
        ASSERT_TRUE(dialog_);
    }
    void months(int from, int to)
    {
        dialog_->CmbMonthStart()->setCurrentIndex(from);
        dialog_->CmbMonthEnd()->setCurrentIndex(to);
    }
    // Every row of the grid below the header, its cells of the given keys
    // joined ("-" for an empty one), the totals row last.
    QStringList grid(int keys)
    {
        const Grid &g = *report_->CxbbGrid;
        QStringList out;
        for (int r = g.FixedRows(); r < g.Rows(); ++r) {
            QStringList cells;
            for (int k = 1; k <= keys; ++k) {
                const int c = report_->gridLayout().ColOf(QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
                const QString t = c > 0 ? g.TextMatrix(r, c).trimmed() : QStringLiteral("?");
                cells << (t.isEmpty() ? QStringLiteral("-") : t);
            }
            out << cells.join(u' ');
        }
        return out;
    }

    // March's whole result of the open report, held against the golden file
    // of that name.
    void expectGolden(const char *file)
    {
        months(3, 3);
        report_->runQuery(0);
        report_->waitForResult();
        test::expectGoldenRows(*report_->CxbbGrid, QStringLiteral("sales/reports/golden/%1.txt").arg(QString::fromLatin1(file)));
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<ScriptedResponder> ui_;
    SalesReportWindow *report_ = nullptr;
    SalesReportQueryDialog *dialog_ = nullptr;
};

TEST_F(DbPlanExecution, DepartmentPlansAgainstInvoicedSales)
{
    open<Xs_P_DepExecute>();
    const struct {
        int from, to;
        const char *dept; // code kept by the department field
        QStringList rows;
    } cases[] = {
        // March: D1 reached 950 of 1000 and exactly its quota; D2 sold nothing.
        {3, 3, nullptr,
         {"D1 销售1部 1000 950 950 -50 - 95 100", "D2 销售2部 - 200 - - -200 - -",
          "合计 - 1000 1150 950 -50 -200 - -"}},
        // The whole year: the year rows stay out, April's plan comes in.
        {0, 0, nullptr,
         {"D1 销售1部 1500 1350 950 -550 -400 63.3333333333333 70.3703703703704", "D2 销售2部 - 200 - - -200 - -",
          "合计 - 1500 1550 950 -550 -600 - -"}},
        // From April on: nothing was sold.
        {4, 0, nullptr, {"D1 销售1部 500 400 - -500 -400 - -", "合计 - 500 400 0 -500 -400 - -"}},
        {0, 0, "D2", {"D2 销售2部 - 200 - - -200 - -", "合计 - 0 200 0 0 -200 - -"}},
    };
    for (const auto &k : cases) {
        months(k.from, k.to);
        if (k.dept)
            dialog_->field(1)->setValue(QStringLiteral("销售2部"), QString::fromLatin1(k.dept));
        report_->runQuery(0);
        EXPECT_EQ(grid(9), k.rows) << k.from << '-' << k.to;
    }
    // The title strip carries the year and months of the last query.
    EXPECT_EQ(report_->Lbl_Xslabel.at(0)->text(), QStringLiteral("2024"));
    months(2, 5);
    report_->runQuery(0);
    EXPECT_EQ(report_->Lbl_Xslabel.at(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(report_->Lbl_Xslabel.at(2)->text(), QStringLiteral("5"));
    // Another year: the totals row alone.
    dialog_->field(0)->setValue(QStringLiteral("2025"));
    report_->runQuery(0);
    EXPECT_EQ(grid(3), QStringList{QStringLiteral("合计 - 0")});
}

TEST_F(DbPlanExecution, CustomerPlansLeaveOutCustomersWithoutAPlan)
{
    open<Xs_P_CusExecute>();
    const struct {
        const char *dept, *cus;
        QStringList rows;
    } cases[] = {
        {nullptr, nullptr,
         {"D1 销售1部 C1 客户A 1000 - 950 -50 950 95 -", "D1 销售1部 C2 客户B 100 120 - -100 -120 - -",
          "合计 - - - 1100 120 950 -150 830 - -"}},
        {nullptr, "C2", {"D1 销售1部 C2 客户B 100 120 - -100 -120 - -", "合计 - - - 100 120 0 -100 -120 - -"}},
        // A field that shows text but keeps no code finds nothing.
        {"", nullptr, {"合计 - - - 0 0 0 0 0 - -"}},
    };
    for (const auto &k : cases) {
        dialog_->field(1)->clearValue();
        dialog_->field(2)->clearValue();
        if (k.dept)
            dialog_->field(1)->setValue(QStringLiteral("某部门"), QString::fromLatin1(k.dept));
        if (k.cus)
            dialog_->field(2)->setValue(QStringLiteral("客户B"), QString::fromLatin1(k.cus));
        report_->runQuery(0);
        EXPECT_EQ(grid(11), k.rows) << (k.cus ? k.cus : "");
    }
}

TEST_F(DbPlanExecution, GoodsPlansInMoneyAndQuantity)
{
    open<Xs_P_WareExecute>();
    const struct {
        const char *goods; // typed into the goods field
        QStringList rows;
    } cases[] = {
        // M2 was sold but has no plan; D2's M1 is planned in quantity only.
        {"",
         {"D1 销售1部 M1 元件A R0603 PCS 1000 50 550 55 -450 5 55 110",
          "D2 销售2部 M1 元件A R0603 PCS - 10 - - - -10 - -",
          "合计 - - - - - 1000 60 550 55 -450 -5 - -"}},
        {" M2 ", {"合计 - - - - - 0 0 0 0 0 0 - -"}},
    };
    for (const auto &k : cases) {
        dialog_->field(2)->setValue(QString::fromLatin1(k.goods), QStringLiteral("元件"));
        report_->runQuery(0);
        EXPECT_EQ(grid(14), k.rows) << k.goods;
    }
    // A line that stores its code in other letters is the same goods.
    conn().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, "
                                  "InvoiceType, ReturnFlag, kjyear, period, deptCode, cusCode, personCode, Checker) "
                                  "VALUES (35, 'FP005', '2024-03-20', 0, 0, 2024, 3, 'D1', 'C1', 'P1', '经理')"));
    conn().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, wareCode, "
                                  "quantity, capitalWhole) VALUES (35, 1, 'm1', 1, 10)"));
    dialog_->field(2)->clearValue();
    report_->runQuery(0);
    const QStringList rows = grid(14);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).section(u' ', 6), QStringLiteral("1000 50 560 56 -440 6 56 112"));
}

TEST_F(DbPlanExecution, SalespersonPlansByMaterial)
{
    open<Xs_P_PersonExecute>();
    const struct {
        int from, to;
        const char *person, *goods;
        QStringList rows;
    } cases[] = {
        {0, 0, nullptr, nullptr,
         {"P1 业务员1 M1 元件A R0603 PCS 300 - 550 55 250 55 183.333333333333 -",
          "P1 业务员1 M2 元件B C0805 PCS 500 40 400 40 -100 - 80 100",
          "合计 - - - - - 800 40 950 95 150 55 - -"}},
        // February alone: P1's M2 plan without its March sales.
        {2, 2, "P1", nullptr,
         {"P1 业务员1 M2 元件B C0805 PCS 500 40 - - -500 -40 - -", "合计 - - - - - 500 40 0 0 -500 -40 - -"}},
        {0, 0, "P1", "M1",
         {"P1 业务员1 M1 元件A R0603 PCS 300 - 550 55 250 55 183.333333333333 -",
          "合计 - - - - - 300 0 550 55 250 55 - -"}},
        {0, 0, "P2", nullptr, {"合计 - - - - - 0 0 0 0 0 0 - -"}},
    };
    for (const auto &k : cases) {
        months(k.from, k.to);
        dialog_->field(2)->clearValue();
        if (k.person)
            dialog_->field(2)->setValue(QStringLiteral("业务员"), QString::fromLatin1(k.person));
        dialog_->field(3)->setValue(k.goods ? QString::fromLatin1(k.goods) : QString());
        report_->runQuery(0);
        EXPECT_EQ(grid(14), k.rows) << k.from << ' ' << (k.person ? k.person : "");
    }
}

// A completion percentage is the plain quotient with up to 15 significant
// digits, whatever its size: P1's March plan of M1 against its 550 for 55.
TEST_F(DbPlanExecution, PercentagesKeepFifteenSignificantDigits)
{
    open<Xs_P_PersonExecute>();
    const struct {
        const char *money, *amount;
        const char *shown; // differences and percentages, "011" to "014"
    } cases[] = {
        {"825", "165", "-275 -110 66.6666666666667 33.3333333333333"},
        {"0.03", "30000", "549.97 -29945 1833333.33333333 0.183333333333333"},
        {"1650000000", "-3", "-1649999450 58 0.000033333333333333 -1833.33333333333"}, // 18 decimals at most
    };
    months(3, 3);
    dialog_->field(3)->setValue(QStringLiteral("M1"));
    for (const auto &k : cases) {
        conn().execute(QStringLiteral("UPDATE Xs_Plan SET PlanMoney = ?, PlanAmount = ? "
                                      "WHERE PlanKind = 4 AND WareCode = 'M1' AND Period = 3"),
                       {QString::fromLatin1(k.money), QString::fromLatin1(k.amount)});
        report_->runQuery(0);
        const QStringList rows = grid(14);
        ASSERT_EQ(rows.size(), 2) << k.money;
        EXPECT_EQ(rows.at(0).section(u' ', 10), QString::fromLatin1(k.shown)) << k.money;
    }
}

// Every plan dialog opens on the login's year with both month lists blank,
// refuses what the report cannot run with its message, and 全清 empties the
// year and puts both month lists back to blank.
TEST_F(DbPlanExecution, DialogsCheckTheYearAndTheMonths)
{
    const std::function<void()> opens[] = {[this] { open<Xs_P_DepExecute>(); }, [this] { open<Xs_P_CusExecute>(); },
                                           [this] { open<Xs_P_WareExecute>(); },
                                           [this] { open<Xs_P_PersonExecute>(); }};
    const char *captions[] = {"部门销售计划执行情况查询条件", "客户销售计划执行情况查询条件",
                              "货物销售计划执行情况查询条件", "销售员销售计划执行情况查询条件"};
    const struct {
        const char *year;
        int from, to;
        const char *message;
    } cases[] = {
        {"", 0, 0, "年度不能为空!"},
        {"1899", 0, 0, "非法年度!(年度不能小于1900年,不能大于9999年)"},
        {"10000", 0, 0, "非法年度!(年度不能小于1900年,不能大于9999年)"},
        {"1900", 0, 0, nullptr},
        {"9999", 0, 0, nullptr},
        {"2024", 0, 5, "起始月份不能为空!"},
        {"2024", 7, 6, "查询月份应由小到大!"},
        {"2024", 9, 10, nullptr},
        {"2024", 6, 6, nullptr},
        {"2024", 3, 0, nullptr},
    };
    for (int d = 0; d < 4; ++d) {
        opens[d]();
        SalesReportQueryDialog *q = dialog_;
        EXPECT_EQ(q->windowTitle(), QString::fromUtf8(captions[d]));
        EXPECT_EQ(q->text(0), QStringLiteral("2024"));
        EXPECT_EQ(q->CmbMonthStart()->count(), 13);
        EXPECT_EQ(q->CmbMonthStart()->currentText(), QString());
        EXPECT_EQ(q->CmbMonthEnd()->currentText(), QString());
        q->show();
        for (const auto &k : cases) {
            q->field(0)->setValue(QString::fromLatin1(k.year));
            months(k.from, k.to);
            if (k.message)
                ui_->answer(ResultOk);
            const qsizetype before = ui_->texts().size();
            EXPECT_EQ(q->CheckQueryRanges(), k.message == nullptr) << d << ' ' << k.year << ' ' << k.from;
            if (k.message) {
                EXPECT_EQ(ui_->texts().value(before), QString::fromUtf8(k.message)) << d;
            }
        }
        q->field(1)->setValue(QStringLiteral("销售1部"), QStringLiteral("D1"));
        months(3, 4);
        QTest::mousePress(q->Cmd_Clear, Qt::LeftButton);
        EXPECT_EQ(q->text(0), QString());
        EXPECT_EQ(q->text(1), QString());
        EXPECT_EQ(q->tag(1), QString());
        EXPECT_EQ(q->CmbMonthStart()->currentText(), QString());
        EXPECT_EQ(q->CmbMonthEnd()->currentText(), QString());
        q->hide();
        report_->close();
        delete report_;
        report_ = nullptr;
    }
}

// Every plan execution report: read a row a slice, it shows the result of
// the moment it began whatever is invoiced meanwhile, and its totals row
// adds its columns.
TEST_F(DbPlanExecution, EveryReportShowsOneResultThatAddsUp)
{
    int saved = 0;
    // Another workstation's audited invoice of 03-20: 7 M1 to 客户A by 业务员1.
    const auto save = [&] {
        const int id = 80 + ++saved;
        conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                         {{"InvoiceBillMainID", id}, {"InvoiceCode", QStringLiteral("FP%1").arg(id)},
                          {"InvoiceDate", QDate(2024, 3, 20)}, {"InvoiceType", 0}, {"ReturnFlag", 0}, {"kjyear", 2024},
                          {"period", 3}, {"deptCode", "D1"}, {"cusCode", "C1"}, {"personCode", "P1"},
                          {"SellTypeCode", "T1"}, {"Checker", QStringLiteral("经理")}});
        conn().insertRow(QStringLiteral("Xs_InvoiceBillSub"),
                         {{"InvoiceBillMainID", id}, {"InvoiceBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "7"},
                          {"capitalUnitPrice", "10"}, {"capitalWhole", "81.9"}, {"capitalMoney", "70"},
                          {"capitalTax", "11.9"}});
    };
    const struct {
        const char *name;
        std::function<void()> open;
    } cases[] = {
        {"部门", [this] { open<Xs_P_DepExecute>(); }},
        {"客户", [this] { open<Xs_P_CusExecute>(); }},
        {"货物", [this] { open<Xs_P_WareExecute>(); }},
        {"销售员", [this] { open<Xs_P_PersonExecute>(); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        delete std::exchange(report_, nullptr);
        k.open();
        months(0, 0);
        report_->setSliceRows(1);
        test::expectOneResult(test::driveOf(*report_), save, k.name);
        test::expectTotalsAddUp(*report_, k.name);
    }
}


TEST_F(DbPlanExecution, DepartmentGoldenRows)
{
    open<Xs_P_DepExecute>();
    expectGolden("Xs_P_DepExecute");
}

TEST_F(DbPlanExecution, CustomerGoldenRows)
{
    open<Xs_P_CusExecute>();
    expectGolden("Xs_P_CusExecute");
}

TEST_F(DbPlanExecution, GoodsGoldenRows)
{
    open<Xs_P_WareExecute>();
    expectGolden("Xs_P_WareExecute");
}

TEST_F(DbPlanExecution, SalespersonGoldenRows)
{
    open<Xs_P_PersonExecute>();
    expectGolden("Xs_P_PersonExecute");
}
