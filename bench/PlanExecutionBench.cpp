// The goods plan execution report over one year of 10,000 goods plans (5
// departments by 2,000 materials, 130,000 plan rows with their year rows)
// and 250,000 audited invoices of four lines each (1,000,000 invoice lines),
// from the dialog's OK to the filled grid with its totals row, against one
// hand-written grouped statement on the base tables that sums the plans and
// the invoice lines by department and material apart and then names them.
// Taken in pairs on the same engine. SQLite runs always; PostgreSQL
// when LANYUE_TEST_PG_SERVER and the owner credentials are set.
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/reports/PlanExecutionReports.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

const int kInvoices = bench::sized(250000, 2500);
constexpr int kLines = 4;
constexpr int kDepartments = 5;
// A plan's 13 rows come from the invoice lines' numbers too.
const int kMaterials = bench::sized(2000, 100);
const int kPlans = kDepartments * kMaterials;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Base rows, plans and invoices made by the server itself from a numbers
// table, one statement per table.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kInvoices * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) SELECT 'D' || i, '部门' || i FROM bench_n "
                          "WHERE i <= %1").arg(kDepartments));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) "
                          "SELECT 'M' || i, '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= %1").arg(kMaterials));
    // Plan p (0 .. 9,999): department p % 5, material p / 5; its year row
    // and twelve months.
    const QString p = QStringLiteral("((i - 1) / 13)"), period = QStringLiteral("((i - 1) % 13)");
    run(q, QStringLiteral("INSERT INTO Xs_Plan (PlanID, PlanKind, PlanKey, DeptCode, WareCode, KjYear, Period, "
                          "PlanMoney, PlanAmount) "
                          "SELECT i, 3, 'D' || (1 + %1 % 5) || %3 || 'M' || (%1 / 5 + 1), 'D' || (1 + %1 % 5), "
                          "'M' || (%1 / 5 + 1), 2024, %2, CASE WHEN %2 = 0 THEN 12000 ELSE 1000 END, "
                          "CASE WHEN %2 = 0 THEN 120 ELSE 10 END FROM bench_n WHERE i <= %4")
               .arg(p, period, pg ? QStringLiteral("chr(31)") : QStringLiteral("char(31)"))
               .arg(kPlans * 13));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    const QString month = pg ? QStringLiteral("CAST(EXTRACT(MONTH FROM DATE '2024-01-01' + (i % 366)) AS INTEGER)")
                             : QStringLiteral("CAST(strftime('%m', date('2024-01-01', '+' || (i % 366) || ' days')) AS INTEGER)");
    // Every 50th invoice red, every 97th not audited.
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, InvoiceType, "
                          "ReturnFlag, kjyear, period, deptCode, Checker) "
                          "SELECT i, 'FP' || (1000000 + i), %1, 0, CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END, 2024, %2, "
                          "'D' || (1 + i % %3), CASE WHEN i % 97 = 0 THEN '' ELSE '张经理' END "
                          "FROM bench_n WHERE i <= %4")
               .arg(day, month)
               .arg(kDepartments)
               .arg(kInvoices));
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, InvoiceCode, wareCode, "
                          "quantity, capitalWhole) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'FP' || (1000000 + (i - 1) / %1 + 1), "
                          "'M' || ((i - 1) % %2 + 1), "
                          "CASE WHEN ((i - 1) / %1 + 1) % 50 = 0 THEN -1 ELSE 1 END * (1 + i % 3), "
                          "CASE WHEN ((i - 1) / %1 + 1) % 50 = 0 THEN -1 ELSE 1 END * (100 + i % 7) FROM bench_n")
               .arg(kLines)
               .arg(kMaterials));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "plan execution fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &planSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("planexecbench"), "plan execution", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        s.ctx.Int_AccYear = 2024;
        s.params.Int_AmountDecimals = 2;
        s.params.Int_QuantityDecimals = 2;
        fill(s.DataConnect());
    });
    return sets;
}

bench::Times &planTimes()
{
    static bench::Times times;
    return times;
}

void printPlanRatios()
{
    bench::printRatio(planTimes(), "sales-plan goods-execution", "report", "grouped", 2);
    std::fflush(stdout);
    planSets().close();
}

using bench::seconds;

// The plans' months and the audited invoice lines of the year, each summed
// by department and material on its own, then put together and named.
const QString kGrouped = QStringLiteral(
    "SELECT f.DeptCode, d.DeptName, f.WareCode, g.MName, g.model, g.saleunitname, "
    "SUM(f.PlanMoney), SUM(f.PlanAmount), SUM(f.CapitalWhole), SUM(f.Quantity) "
    "FROM (SELECT p.DeptCode, p.WareCode, SUM(p.PlanMoney) AS PlanMoney, SUM(p.PlanAmount) AS PlanAmount, "
    "0 AS CapitalWhole, 0 AS Quantity FROM Xs_Plan p "
    "WHERE p.PlanKind = 3 AND p.KjYear = ? AND p.Period BETWEEN 1 AND 12 GROUP BY p.DeptCode, p.WareCode "
    "UNION ALL SELECT m.deptCode, s.wareCode, 0, 0, SUM(s.capitalWhole), SUM(s.quantity) "
    "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
    "WHERE m.kjyear = ? AND m.Checker <> '' AND m.InvalideMaker = '' GROUP BY m.deptCode, s.wareCode) f "
    "LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode LEFT JOIN gy_material g ON g.MNumber = f.WareCode "
    "GROUP BY f.DeptCode, d.DeptName, f.WareCode, g.MName, g.model, g.saleunitname "
    "HAVING SUM(f.PlanMoney) <> 0 OR SUM(f.PlanAmount) <> 0 ORDER BY f.DeptCode, f.WareCode");

void BM_PlanExecution(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = planSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerPlanExecutionReports(registry);
    ly::WindowRegistryScope registryScope(registry);
    const QSqlDatabase db = s->DataConnect().rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);

    ly::Xs_P_WareExecute report;
    report.setAttribute(Qt::WA_DeleteOnClose, false);
    report.loadWindow();
    ly::SalesReportQueryDialog *q = report.salesDialog();
    q->CmbMonthStart()->setCurrentIndex(1);
    q->CmbMonthEnd()->setCurrentIndex(12);

    long long reportRows = 0, groupedRows = 0;
    const auto ok = [&] {
        QElapsedTimer t;
        t.start();
        if (!q->CheckQueryRanges())
            state.SkipWithError("the dialog refused its conditions");
        report.runQuery(0);
        // The whole run, as the event loop reads it after the first screen.
        report.waitForResult();
        // The grid as it shows: its first screen and its totals row read.
        ly::Grid &g = *report.CxbbGrid;
        const int shown = std::min(g.Rows(), g.FixedRows() + 30);
        for (int r = g.FixedRows(); r < shown; ++r)
            (void)g.TextMatrix(r, 9);
        (void)g.TextMatrix(g.Rows() - 1, 9);
        const double sec = seconds(t);
        reportRows = g.Rows() - g.FixedRows();
        return sec;
    };
    const auto bare = [&] {
        QElapsedTimer t;
        t.start();
        groupedRows = prepared.rows(kGrouped, {2024, 2024});
        return seconds(t);
    };
    for (auto _ : state)
        bench::keepPair(planTimes(), "sales-plan goods-execution", "report", "grouped", engine.c_str(),
                        bench::takePairs(ok, bare));
    // The report closes with its totals row.
    if (reportRows != groupedRows + 1 || groupedRows != kPlans)
        state.SkipWithError("the two sides did not find the same rows");
    report.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

struct PlanRegistrar {
    PlanRegistrar()
    {
        qAddPostRoutine(printPlanRatios);
        bench::registerAlternated("plan execution", BM_PlanExecution);
    }
};

const PlanRegistrar planRegistrar;

} // namespace
