#include "app/AdminSteps.h"
#include "purchasing/closing/InTransitBalance.h"
#include "sales/reports/DeliveryExecutionQuery.h"
#include "sales/reports/SalesAnalyses.h"
#include "sales/reports/SalesReportQuery.h"
#include "support/DbTest.h"
#include "support/PlanCheck.h"

using namespace ly;

namespace {

// The report statements of sales and purchasing with the conditions an
// operator gives them (a date or period range, mostly with a code), on an
// account set whose calendar runs from 2019: the engine's plan reaches the
// range's documents through an index, so that five years behind the range
// cost it nothing. The plans do not depend on the rows the tables hold
// (SQLite keeps no statistics here; PostgreSQL is asked with its sequential
// scans off), so the tables stay empty.
class DbReportPlans : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int year = 2019; year <= 2024; ++year)
            ensureAccountingCalendar(conn(), year);
    }
    void run(const SalesReportStatement &st)
    {
        conn().query(st.query.sql, st.query.args);
        for (const QueryCondition &p : st.pieces)
            conn().query(p.sql, p.args);
    }
    void expectIndexedPlans(const StatementRecorder &recorder)
    {
        const std::unique_ptr<Connection> explainer = openSecond();
        for (const QString &scan : planScans(*explainer, recorder.statements()))
            ADD_FAILURE() << scan.toStdString();
    }
};

} // namespace

TEST_F(DbReportPlans, SalesLedgersReadOnlyTheirRange)
{
    const SalesReportQuery q(conn().dialect(), {});
    SalesReportConditions month;
    month.dateFrom = QDate(2024, 3, 1);
    month.dateTo = QDate(2024, 3, 31);
    SalesReportConditions year = month;
    year.year = 2024;
    year.monthFrom = 2;
    year.monthTo = 3;
    SalesReportConditions customer = month;
    customer.customer = QStringLiteral("C001");

    StatementRecorder recorder(conn());
    for (const SalesReportConditions &c : {month, customer}) {
        run(q.saleAccount(c));
        run(q.saleList(c, SalesDimension::Department));
        run(q.consignList(c, SalesDimension::Customer));
    }
    for (const SalesReportMode mode : {SalesReportMode::Summary, SalesReportMode::Detail})
        for (const SalesDimension d : {SalesDimension::Department, SalesDimension::Customer}) {
            run(q.generalAccount(year, mode, d));
            run(q.saleThing(month, mode, d));
        }
    expectIndexedPlans(recorder);
}

// A detail's first screen as its window reads it, each piece with a screen's
// limit: the rows with a code of the dimension come from the deliveries'
// index of the code, date and number in their order, and so do those
// without one, so that a year of deliveries costs the screen nothing.
TEST_F(DbReportPlans, DeliveryDetailFirstScreensWalkTheCodesIndex)
{
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    DeliveryExecutionConditions c;
    c.dateFrom = QDate(2024, 1, 1);
    c.dateTo = QDate(2024, 12, 31);
    QVector<TracedStatement> screens, ordered;
    for (const DeliveryDimension d : {DeliveryDimension::Department, DeliveryDimension::Customer,
                                      DeliveryDimension::Salesperson, DeliveryDimension::Warehouse,
                                      DeliveryDimension::Delivery}) {
        const QVector<QueryCondition> pieces = query.statement(c, DeliveryReportMode::Detail, d).pieces;
        ASSERT_EQ(pieces.size(), 2);
        for (const QueryCondition &p : pieces) {
            screens.append({p.sql + Dialect::limit(30), p.args});
            // Every delivery has a number: the second piece of that order
            // holds no row.
            if (d != DeliveryDimension::Delivery || &p == &pieces.first())
                ordered.append(screens.last());
        }
    }
    const std::unique_ptr<Connection> explainer = openSecond();
    for (const QString &scan : planScans(*explainer, screens))
        ADD_FAILURE() << scan.toStdString();
    for (const QString &sort : planSorts(*explainer, ordered))
        ADD_FAILURE() << sort.toStdString();
}

// A summary of a year by any dimension reads that year's lines alone: the
// lines by their own date's index, their deliveries by theirs or by the key.
TEST_F(DbReportPlans, DeliverySummariesReadOnlyTheYearsLines)
{
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    DeliveryExecutionConditions c;
    c.dateFrom = QDate(2024, 1, 1);
    c.dateTo = QDate(2024, 12, 31);
    QVector<TracedStatement> summaries;
    for (const DeliveryDimension d : {DeliveryDimension::Department, DeliveryDimension::Customer,
                                      DeliveryDimension::Salesperson, DeliveryDimension::Warehouse,
                                      DeliveryDimension::Delivery, DeliveryDimension::Goods}) {
        const DeliveryReportStatement st = query.statement(c, DeliveryReportMode::Summary, d);
        summaries.append({st.sql, st.args});
    }
    const std::unique_ptr<Connection> explainer = openSecond();
    for (const QString &scan : planScans(*explainer, summaries))
        ADD_FAILURE() << scan.toStdString();
}

// The sales detail list's first screen, each piece with a screen's limit,
// by every order it offers, and by department with one asked for: the
// lines' own index of the order's code, goods and number gives the rows in
// their order, so that the screen reads only the lines it shows, whatever
// the range holds.
TEST_F(DbReportPlans, SalesListFirstScreensWalkTheLinesIndex)
{
    const SalesReportQuery q(conn().dialect(), {});
    SalesReportConditions year;
    year.dateFrom = QDate(2024, 1, 1);
    year.dateTo = QDate(2024, 12, 31);
    SalesReportConditions department = year;
    department.department = QStringLiteral("D1");
    QVector<std::pair<SalesReportConditions, SalesDimension>> runs{{department, SalesDimension::Department}};
    for (const SalesDimension d : {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Salesperson,
                                   SalesDimension::Goods})
        runs.append({year, d});
    QVector<TracedStatement> screens, ordered;
    for (const auto &[c, d] : runs) {
        const QVector<QueryCondition> pieces = q.saleList(c, d).pieces;
        ASSERT_EQ(pieces.size(), 2);
        for (const QueryCondition &p : pieces) {
            screens.append({p.sql + Dialect::limit(30), p.args});
            // Every invoice line has its goods: the second piece of that
            // order holds no row.
            if (d != SalesDimension::Goods || &p == &pieces.first())
                ordered.append(screens.last());
        }
    }
    const std::unique_ptr<Connection> explainer = openSecond();
    for (const QString &scan : planScans(*explainer, screens))
        ADD_FAILURE() << scan.toStdString();
    for (const QString &sort : planSorts(*explainer, ordered))
        ADD_FAILURE() << sort.toStdString();
}

TEST_F(DbReportPlans, GoodsAgeReadsOnlyTheDeliveriesItsConditionsReach)
{
    StatementRecorder recorder(conn());
    SalesAnalysisFilter f;
    f.dateTo = QDate(2024, 3, 31);
    f.customer = QStringLiteral("C0");
    wareAnalysis(conn(), f, SalesItem::Customer, AgeLimits{30, 60, 90});
    f.customer.clear();
    f.ware = QStringLiteral("M1");
    wareAnalysis(conn(), f, SalesItem::Goods, AgeLimits{30});
    expectIndexedPlans(recorder);
}

TEST_F(DbReportPlans, GoodsInTransitReadsOnlyItsPeriods)
{
    conn().execute(QStringLiteral("INSERT INTO Cg_Account (Kjyear, Period, SupplierCode, MNumber, StartWayQuan, "
                                  "StartWayMoney) VALUES (2023, 11, '', 'M1', 1, 1)"));
    StatementRecorder recorder(conn());
    InTransitConditions c;
    c.fromYear = 2024;
    c.fromPeriod = 1;
    c.toYear = 2024;
    c.toPeriod = 3;
    queryInTransitBalance(conn(), c);
    c.fromYear = 2023;
    c.fromPeriod = 12;
    c.supplierCode = QStringLiteral("S001");
    queryInTransitBalance(conn(), c);
    writeInTransitSnapshot(conn(), 2024, 3);
    expectIndexedPlans(recorder);
}

// The check itself: a read by a column no index holds is named; a flag
// update correlated with the updated table is named on SQLite, which reads
// every delivery line ever made for it (PostgreSQL makes it a join on the
// links' key); the same update keyed by the links' columns passes on both.
TEST_F(DbReportPlans, NamesTheStatementsThatReadAGrowingTableWhole)
{
    const QString unindexed = QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub WHERE settleallflag = ?");
    const QString correlated = QStringLiteral(
        "UPDATE Xs_ConsignBillSub SET settleallflag = 1 WHERE EXISTS (SELECT 1 FROM Xs_Invoice_Consign l "
        "WHERE l.InvoiceBillMainID = ? AND l.ConsignBillMainID = Xs_ConsignBillSub.ConsignBillMainID "
        "AND l.ConsignBillSubID = Xs_ConsignBillSub.ConsignBillSubID)");
    StatementRecorder recorder(conn());
    conn().scalar(unindexed, {0});
    conn().execute(correlated, {1});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 1 WHERE (ConsignBillMainID, "
                                  "ConsignBillSubID) IN (SELECT l.ConsignBillMainID, l.ConsignBillSubID "
                                  "FROM Xs_Invoice_Consign l WHERE l.InvoiceBillMainID = ?)"),
                   {1});
    {
        const UnrecordedPart own;
        conn().query(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillSub"));
    }
    ASSERT_EQ(recorder.statements().size(), 3);
    const std::unique_ptr<Connection> explainer = openSecond();
    const QStringList scans = planScans(*explainer, recorder.statements());
    QStringList expected{QStringLiteral("reads Xs_ConsignBillSub whole:\n") + unindexed};
    if (conn().engine() == Engine::SQLite)
        expected << QStringLiteral("reads Xs_ConsignBillSub whole:\n") + correlated;
    ASSERT_EQ(scans.size(), expected.size()) << scans.join(u'\n').toStdString();
    for (int i = 0; i < scans.size(); ++i)
        EXPECT_TRUE(scans.at(i).startsWith(expected.at(i))) << scans.at(i).toStdString();
}
