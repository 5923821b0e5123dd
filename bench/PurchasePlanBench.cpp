// Filling the purchase plan list with one month of plans out of 20,000 plans
// of five lines each (ten months, 2,000 plans a month), against the fastest
// answer to the same question: one hand-written statement over the plan
// headers' date index with the lines and the names the list shows, read into
// a vector, its statement prepared once; the two taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/plans/PurchasePlanList.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

// kPlans has to divide evenly by kMonths, and kMonths must stay at 12 or below, because fill turns
// (i - 1) / kPlansInMonth + 1 straight into a month of 2024. With these values, plans 1 to 2000
// fall in January and 18001 to 20000 in October.
constexpr int kPlans = 20000;
constexpr int kLinesPerPlan = 5;
constexpr int kMonths = 10;
constexpr int kPlansInMonth = kPlans / kMonths;
// March holds plans 4001 to 6000. Their days run from 1 to 28, so the whole month lies inside
// these bounds and both sides must find 2,000 * 5 = 10,000 lines.
const QDate kFrom(2024, 3, 1);
const QDate kTo(2024, 3, 31);

bench::Times &planTimes()
{
    static bench::Times times;
    return times;
}

// Throws on failure, so a broken fixture statement ends the fill instead of leaving half-filled
// tables to be measured.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Master records go in row by row through the connection. The plans and their lines are made
// inside the database from a table of numbers, one statement per table.
void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("采购部")}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("王采购")}});
    // The codes M1 to M5 are the ones the plan lines build from their line number, so a change to
    // either side must keep them matching.
    for (int m = 1; m <= kLinesPerPlan; ++m)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(m)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(m)},
                                                    {QStringLiteral("ispurchase"), 1}});
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass adds a copy of the numbers shifted by n, doubling the table without gaps or
    // duplicates. After the pass with n = 32768 it holds 1 to 65536; the next one is cut off by
    // the WHERE at 100,000 and the loop ends.
    for (int n = 1; n < kPlans * kLinesPerPlan; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2")
                   .arg(n)
                   .arg(kPlans * kLinesPerPlan));
    // Plan i lies in month (i - 1) / 2000 + 1 of 2024, on day (i % 28) + 1.
    const QString date =
        pg ? QStringLiteral("make_date(2024, (i - 1) / %1 + 1, i % 28 + 1)").arg(kPlansInMonth)
           : QStringLiteral("'2024-' || substr('0' || ((i - 1) / %1 + 1), -2) || '-' || substr('0' || (i % 28 + 1), -2)")
                 .arg(kPlansInMonth);
    // Even plans are checked and odd ones have an empty Checker. PurPlanStyle is 2 because both
    // sides filter on a style other than 0. The space in "i % 2" matters: written as "%2" it would
    // be taken by QString::arg as a place marker.
    run(q, QStringLiteral("INSERT INTO Cg_PurPlanMain (PurPlanMainID, PurPlanNum, PurPlanDate, SupplierCode, DeptCode, "
                          "PersonCode, Maker, Checker, transmitter, KjYear, Period, PurPlanType, PurPlanStyle) "
                          "SELECT i, 'CJH' || i, %1, 'S001', '2', 'B01', '张经理', "
                          "CASE WHEN i % 2 = 0 THEN '张经理' ELSE '' END, '', 2024, (i - 1) / %2 + 1, '手工录入', 2 "
                          "FROM bench_n WHERE i <= %3")
               .arg(date)
               .arg(kPlansInMonth)
               .arg(kPlans));
    run(q, QStringLiteral("INSERT INTO Cg_PurPlanSub (PurPlanMainID, PurPlanSubID, MNumber, Quantity, ProcFactory, Buyer) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'M' || ((i - 1) % %1 + 1), 12.5, '', 'B01' "
                          "FROM bench_n")
               .arg(kLinesPerPlan));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Gives PostgreSQL's planner fresh statistics after the bulk inserts, so it does not choose
    // its plans by guesswork.
    if (pg)
        run(q, QStringLiteral("ANALYZE"));
}

// Built on first use, so registering the benchmark alone creates no account set; printPlanRatios
// closes it.
bench::BenchAccountSets &planSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("ppbench"), "purchase plan list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
    });
    return sets;
}

void printPlanRatios()
{
    bench::printRatio(planTimes(), "purchase-plan list", "fill", "indexed", 3);
    std::fflush(stdout);
    planSets().close();
}

// What the list shows of a line, as the hand-written reader keeps it.
struct PlanRow {
    // Rows are built by position, so the members must keep the order of the SELECT columns: column
    // 6, ExigenceFlag, lands in urgent. A column added in the middle shifts all that follow.
    long long id;
    int year, period;
    QString date, number, type;
    int urgent;
    QString dept, person, supplier, material, name, unit, quantity, arrival, maker, checker, sort, issuer, buyer;
};

void BM_PlanList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = planSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    // The left joins keep lines whose names are not found; fill, for one, gives the materials no
    // pursortcode. Gy_Person is joined twice, for the plan's person and for the line's buyer.
    const QString sql = QStringLiteral(
        "SELECT m.PurPlanMainID, m.KjYear, m.Period, m.PurPlanDate, m.PurPlanNum, m.PurPlanType, m.ExigenceFlag, "
        "d.DeptName, p.PersonName, sp.SupplierName, s.MNumber, g.MName, g.purunitname, s.Quantity, "
        "s.PlanArriveDate, m.Maker, m.Checker, ps.PurSortName, m.transmitter, b.PersonName "
        "FROM Cg_PurPlanMain m JOIN Cg_PurPlanSub s ON s.PurPlanMainID = m.PurPlanMainID "
        "LEFT JOIN gy_material g ON g.MNumber = s.MNumber LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode "
        "LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode "
        "LEFT JOIN Gy_Person b ON b.PersonCode = s.Buyer LEFT JOIN Cg_PurSort ps ON ps.PurSortCode = g.pursortcode "
        "WHERE m.PurPlanDate >= ? AND m.PurPlanDate <= ? AND m.PurPlanStyle <> 0 "
        "ORDER BY m.PurPlanDate DESC, m.PurPlanMainID, s.PurPlanSubID");
    const bool pg = e == ly::Engine::PostgreSQL;
    // Prepared once, as the data layer keeps its statements.
    QSqlQuery q = bench::bareQuery(s->DataConnect().rawDatabase());
    q.prepare(sql);
    const auto indexed = [&] {
        std::vector<PlanRow> rows;
        // Reserved before the clock starts, so growing the vector is not charged to the statement.
        rows.reserve(kPlansInMonth * kLinesPerPlan);
        const double took = bench::timed([&] {
            // The SQLite fixture stores dates as ISO text, which compares in date order, so the
            // bounds are bound as text there and as real dates on PostgreSQL.
            q.addBindValue(pg ? QVariant(kFrom) : QVariant(kFrom.toString(Qt::ISODate)));
            q.addBindValue(pg ? QVariant(kTo) : QVariant(kTo.toString(Qt::ISODate)));
            q.exec();
            while (q.next())
                rows.push_back({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                                q.value(4).toString(), q.value(5).toString(), q.value(6).toInt(), q.value(7).toString(),
                                q.value(8).toString(), q.value(9).toString(), q.value(10).toString(),
                                q.value(11).toString(), q.value(12).toString(), q.value(13).toString(),
                                q.value(14).toString(), q.value(15).toString(), q.value(16).toString(),
                                q.value(17).toString(), q.value(18).toString(), q.value(19).toString()});
        });
        // Also catches a failed exec, which leaves no rows to read.
        if (rows.size() != std::size_t(kPlansInMonth * kLinesPerPlan))
            throw std::runtime_error("the statement did not return every line of the month");
        return took;
    };
    // Declared before the list, so it is still in place when the list is destroyed.
    ly::SessionScope scope(*s);
    ly::Cg_planlist list;
    // The list lives on the stack; deleting itself on close would free memory it does not own.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    // Must state the same condition as the WHERE of the hand-written statement, or the pair would
    // compare different questions.
    list.setQueryCondition({QStringLiteral(" WHERE a.PurPlanDate >= ? AND a.PurPlanDate <= ? AND a.PurPlanStyle <> 0"),
                            {kFrom, kTo}});
    // Hides the fixture's fill within this function; here it times one query of the loaded window,
    // with the expected number of lines passed along.
    const auto fill = [&] {
        return bench::timeListQuery(list, kPlansInMonth * kLinesPerPlan, "the list did not show every line of the month");
    };
    try {
        // The names given here must match those printPlanRatios asks for.
        for (auto _ : state)
            bench::keepPair(planTimes(), "purchase-plan list", "fill", "indexed", engine.c_str(),
                            bench::takePairs(fill, indexed));
    } catch (const std::exception &ex) {
        // An exception from either side marks this benchmark as failed with its message instead of
        // ending the program.
        state.SkipWithError(ex.what());
    }
}

struct PlanRegistrar {
    PlanRegistrar()
    {
        // Qt calls post routines while the application object is being destroyed, so the ratio is
        // printed after the runs and the account sets are closed then.
        qAddPostRoutine(printPlanRatios);
        bench::registerAlternated("purchase-plan list", BM_PlanList);
    }
};

// Its constructor registers the benchmark during static initialization, before main starts.
const PlanRegistrar planRegistrar;

} // namespace
