// The plan execution summary by association over 5,000 issued purchase plans
// of five lines each (25,000 plan lines, 2,000 materials), 4,000 audited
// orders and 4,000 audited receipt notices of five lines each made from
// those plans (20,000 lines each), against one hand-written statement on the
// base tables: the plan lines grouped by material beside the order and notice
// lines of the selected plans grouped by material, read into a vector.
// Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/reports/PlanExecReports.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kPlans = 5000;
constexpr int kLines = 5;
constexpr int kSources = 4000; // orders, and notices, of five lines each
constexpr int kMaterials = 2000;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Line j of plan p holds material ((p * 7 + j * 131) % 2000) + 1; order and
// notice i are made from plan (i % 5000) + 1 and copy its five lines.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kPlans * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname) "
                          "SELECT 'M' || (100000 + i), '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= %1")
               .arg(kMaterials));
    const QString date = pg ? QStringLiteral("DATE '2024-04-02'") : QStringLiteral("'2024-04-02'");
    run(q, QStringLiteral("INSERT INTO Cg_PurPlanMain (PurPlanMainID, PurPlanNum, PurPlanDate, KjYear, Period, Checker, "
                          "transmitter, PurPlanStyle) SELECT i, 'P' || (1000000 + i), %1, 2024, 4, '张经理', '张经理', 2 "
                          "FROM bench_n WHERE i <= %2")
               .arg(date)
               .arg(kPlans));
    const QString material = QStringLiteral("'M' || (100000 + 1 + (((i - 1) / %1 + 1) * 7 + ((i - 1) % %1) * 131) % %2)")
                                 .arg(kLines)
                                 .arg(kMaterials);
    run(q, QStringLiteral("INSERT INTO Cg_PurPlanSub (PurPlanMainID, PurPlanSubID, MNumber, Quantity) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, %2, 10 + i % 7 FROM bench_n")
               .arg(kLines)
               .arg(material));
    run(q, QStringLiteral("INSERT INTO Cg_OrderFormMain (OrderFormMainID, OrderFormNum, OrderFormDate, PurPlanMainID, "
                          "KjYear, Period, Checker) SELECT i, 'O' || (1000000 + i), %1, i % %2 + 1, 2024, 4, '张经理' "
                          "FROM bench_n WHERE i <= %3")
               .arg(date)
               .arg(kPlans)
               .arg(kSources));
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptMain (PurReciptMainID, PurReciptNum, PurReciptDate, BillCode, "
                          "PurPlanMainID, KjYear, Period, Checker) SELECT i, 'R' || (1000000 + i), %1, '1104', "
                          "i % %2 + 1, 2024, 4, '张经理' FROM bench_n WHERE i <= %3")
               .arg(date)
               .arg(kPlans)
               .arg(kSources));
    // The source's lines: those of its plan, with a part of each quantity.
    run(q, QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormMainID, OrderFormSubID, MNumber, Quantity) "
                          "SELECT m.OrderFormMainID, s.PurPlanSubID, s.MNumber, s.Quantity - 3 FROM Cg_OrderFormMain m "
                          "JOIN Cg_PurPlanSub s ON s.PurPlanMainID = m.PurPlanMainID"));
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity) "
                          "SELECT m.PurReciptMainID, s.PurPlanSubID, s.MNumber, s.Quantity - 5 FROM Cg_PurReciptMain m "
                          "JOIN Cg_PurPlanSub s ON s.PurPlanMainID = m.PurPlanMainID"));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "plan execution fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &planExecSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("planexecbench"), "plan execution", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 4, 30);
        fill(s.DataConnect());
    });
    return sets;
}

bench::Times &planExecTimes()
{
    static bench::Times times;
    return times;
}

void printPlanExecRatios()
{
    bench::printRatio(planExecTimes(), "purchase-report plan-execution", "summary", "grouped-sources", 3);
    std::fflush(stdout);
    planExecSets().close();
}

using bench::seconds;

// The summary's question on the base tables: issued plans' lines per
// material, and the audited order and notice lines of those plans per material.
const QString kGroupedSources = QStringLiteral(
    "SELECT p.MNumber, g.MName, g.model, g.purunitname, p.q, COALESCE(o.q, 0), COALESCE(r.q, 0) FROM "
    "(SELECT s.MNumber, SUM(s.Quantity) AS q FROM Cg_PurPlanSub s JOIN Cg_PurPlanMain m ON m.PurPlanMainID = s.PurPlanMainID "
    "WHERE m.PurPlanStyle > 0 AND m.transmitter <> '' GROUP BY s.MNumber) p "
    "LEFT JOIN (SELECT s.MNumber, SUM(s.Quantity) AS q FROM Cg_OrderFormSub s JOIN Cg_OrderFormMain m "
    "ON m.OrderFormMainID = s.OrderFormMainID JOIN Cg_PurPlanMain pm ON pm.PurPlanMainID = m.PurPlanMainID "
    "WHERE m.Checker <> '' AND pm.PurPlanStyle > 0 AND pm.transmitter <> '' GROUP BY s.MNumber) o ON o.MNumber = p.MNumber "
    "LEFT JOIN (SELECT s.MNumber, SUM(s.Quantity) AS q FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m "
    "ON m.PurReciptMainID = s.PurReciptMainID JOIN Cg_PurPlanMain pm ON pm.PurPlanMainID = m.PurPlanMainID "
    "WHERE m.Checker <> '' AND pm.PurPlanStyle > 0 AND pm.transmitter <> '' GROUP BY s.MNumber) r ON r.MNumber = p.MNumber "
    "LEFT JOIN gy_material g ON g.MNumber = p.MNumber ORDER BY p.MNumber");

void BM_PlanExec(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = planExecSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const QSqlDatabase db = c.rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);

    long long summaryRows = 0, groupedRows = 0;
    QString summaryFirst;
    const auto summary = [&] {
        QElapsedTimer t;
        t.start();
        const QVector<ly::PlanExecMaterialRow> rows = ly::queryPlanExecSum(c, {});
        summaryRows = rows.size();
        if (!rows.isEmpty())
            summaryFirst = rows.first().material + u' ' + rows.first().ordered.toString();
        return seconds(t);
    };
    const auto grouped = [&] {
        QElapsedTimer t;
        t.start();
        groupedRows = prepared.rows(kGroupedSources, {});
        return seconds(t);
    };
    for (auto _ : state)
        bench::keepPair(planExecTimes(), "purchase-report plan-execution", "summary", "grouped-sources", engine.c_str(),
                        bench::takePairs(summary, grouped));
    std::fprintf(stderr, "plan execution on %s: %lld material rows (first %s)\n", engine.c_str(), summaryRows,
                 qPrintable(summaryFirst));
    if (summaryRows != groupedRows)
        state.SkipWithError("the two sides did not find the same rows");
}

struct PlanExecRegistrar {
    PlanExecRegistrar()
    {
        qAddPostRoutine(printPlanExecRatios);
        bench::registerAlternated("purchase-report plan-execution", BM_PlanExec);
    }
};

const PlanExecRegistrar planExecRegistrar;

} // namespace
