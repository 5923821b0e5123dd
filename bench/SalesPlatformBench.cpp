// The sales platform over 600,000 stock rows (60,000 materials in ten
// warehouses) and 100,000 virtual stock lines: the model search at
// similarity 80 and 70 to the first screen of the list, against one
// statement of the same pattern on the stock view limited to that screen;
// and one reminder poll (the three counts of the operator "000") over
// 200,000 quotation lines and 100,000 orders, against the same three counts
// sent by the bare Qt SQL loop, each answered by its index.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/platform/Gy_CusDemand.h"
#include "sales/platform/SalesPlatformQueries.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// The products of these sizes are tied to the numbers table in fill(), which ends at 200,000:
// 50,000 quotations of 4 lines use it to the last row, so raising either size alone would silently
// leave quotations without lines. Materials and virtual lines must also stay at or below 100,000,
// where the scattered model numbers start to repeat.
constexpr int kMaterials = 60000;
constexpr int kWarehouses = 10;
constexpr int kVirtual = 100000;
constexpr int kQuotations = 50000;
constexpr int kLinesPerQuotation = 4;
constexpr int kOrders = 100000;
constexpr int kScreen = 60; // the rows the platform reads first
// The newest quotation date in fill() is written out as the same day in its SQL text, so a change
// here has to be made there too.
const QDate kToday(2024, 12, 31);

// Turns a failed statement into an exception carrying the driver's message and the SQL, so a
// half-made fixture stops here and is not measured.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral(": ") + sql).toStdString());
}

// Builds the rows inside the server from a temporary numbers table, one INSERT ... SELECT per
// table. The order matters where a statement reads an earlier one's rows: the stock rows are
// selected from the materials and warehouses.
void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    const int most = 200000;
    // Each pass copies the rows present, shifted by their count: 1 gives 1..2, then 1..4, and so
    // on. After 17 passes the table holds 1..131,072, and the 18th adds only 68,928 rows because
    // the WHERE stops at 200,000.
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    // Distinct model numbers in a scattered order (7919 is prime to 100,000).
    const QString mod = QStringLiteral("((i * 7919) % 100000)");
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('1', '销售部')"));
    run(q, QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) SELECT 'P' || i, '员工' || i, '1' "
                          "FROM bench_n WHERE i <= 50"));
    // The polling operator needs a person row of its own, since BM_Poll reads the department code
    // for "000"; the P1 to P50 above own the other documents.
    run(q, QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('000', '管理员', '1')"));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES ('C001', '深圳华强电子')"));
    run(q, QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) SELECT 'W' || i, '仓库' || i FROM bench_n "
                          "WHERE i <= %1")
               .arg(kWarehouses));
    // Row 13 shows the scatter: 13 * 7919 = 102,947, so its name is IC2947R. The virtual lines
    // below use the same digits but end in V.
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, fengzhuang, baozhuang, consultprice) "
                          "SELECT 'M' || i, 'IC' || %1 || 'R', 'SOP8', '', 'TI', 1.5 FROM bench_n WHERE i <= %2")
               .arg(mod)
               .arg(kMaterials));
    // The join has no condition on purpose: every material meets every warehouse. The CASE gives
    // zero stock where the number has five characters, M1000 to M9999, so 9,000 materials are
    // there for the positive-stock filter to pass over.
    run(q, QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan, HighQuan, LowQuan, "
                          "SafeQuan) SELECT w.WhCode, '', m.MNumber, '', CASE WHEN length(m.MNumber) % 5 = 0 THEN 0 "
                          "ELSE 25 END, 0, 0, 0 FROM gy_material m, gy_warehouse w"));
    run(q, QStringLiteral("INSERT INTO Kf_Xnikucun (ID, Mname, pinpai, whname, endquan, ztendquan) "
                          "SELECT i, 'IC' || %1 || 'V', 'ON', '香港', 100, 0 FROM bench_n WHERE i <= %2")
               .arg(mod)
               .arg(kVirtual));
    // Days are counted back from the business date by 0 to 364, giving 2024-01-02 to 2024-12-31.
    // PostgreSQL subtracts an integer from a date; SQLite needs a modifier string.
    const QString qdate = pg ? QStringLiteral("DATE '2024-12-31' - (i % 365)")
                             : QStringLiteral("date('2024-12-31', '-' || (i % 365) || ' days')");
    // Every 51st quotation belongs to "000", 980 of the 50,000; the rest are spread over P1 to
    // P50.
    run(q, QStringLiteral("INSERT INTO XS_QuotationMain (QuotationMainId, QuotationCode, QuotationDate, CusCode, "
                          "PersonCode) SELECT i, 'BJ' || i, %1, 'C001', CASE WHEN i % 51 = 0 THEN '000' ELSE "
                          "'P' || (i % 50 + 1) END FROM bench_n WHERE i <= %2")
               .arg(qdate)
               .arg(kQuotations));
    run(q, QStringLiteral("INSERT INTO XS_QuotationSub (QuotationMainId, QuotationSubId, WareCode, Quantity, "
                          "youbaojia, xs_ck, caigou) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'M1', 10, i % 2, "
                          "CASE WHEN i % 3 = 0 THEN NULL ELSE i % 2 END, '管理员' FROM bench_n WHERE i <= %2")
               .arg(kLinesPerQuotation)
               .arg(kQuotations * kLinesPerQuotation));
    const QString odate = pg ? QStringLiteral("DATE '2024-01-01' + (i % 365)")
                             : QStringLiteral("date('2024-01-01', '+' || (i % 365) || ' days')");
    // The flags overlap by their divisors: Xs_ck is 0 on every 10th order and Checker is empty on
    // every 100th, so an order without a checker also has Xs_ck 0. The operator "000" owns 1,960
    // orders, 196 of them with Xs_ck 0.
    run(q, QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, CusCode, exchrate, "
                          "PersonCode, Xs_ck, Cg_ck, caigou, Checker, caigouhuifu) SELECT i, 'XSD' || i, %1, 'C001', "
                          "7, CASE WHEN i % 51 = 0 THEN '000' ELSE 'P' || (i % 50 + 1) END, CASE WHEN i % 10 = 0 "
                          "THEN 0 ELSE 1 END, 1, '采购' || (i % 20), CASE WHEN i % 100 = 0 THEN '' ELSE '张经理' END, "
                          "i % 2 FROM bench_n WHERE i <= %2")
               .arg(odate)
               .arg(kOrders));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Run after the last insert, so the planner's statistics describe the full tables on both
    // sides of each pair.
    run(q, QStringLiteral("ANALYZE"));
}

// Built on the first call, not at program start. The callback sets the operator and business date
// in the session before it fills the tables.
bench::BenchAccountSets &sets()
{
    static bench::BenchAccountSets s(QStringLiteral("platformbench"), "sales platform", [](ly::Session &session) {
        session.ctx.Str_OperatorCode = QStringLiteral("000");
        session.ctx.Str_OperatorName = QStringLiteral("管理员");
        session.ctx.Dat_BusinessDate = kToday;
        fill(session.DataConnect());
    });
    return s;
}

// Keyed by benchmark and engine name with one space between, such as "poll " plus the engine.
// printRatios() builds the same keys, and a key spelled differently would simply drop out of the
// report.
std::map<std::string, bench::Pairs> &times()
{
    static std::map<std::string, bench::Pairs> t;
    return t;
}

// Runs as a Qt post routine, when the application object is destroyed. The lines are flushed
// before the account sets are closed.
void printRatios()
{
    for (const char *what : {"search80", "search70", "poll"})
        for (const bench::EngineName &eng : bench::kEngines) {
            // find() is used because operator[] would add an empty entry for a benchmark or engine
            // that was not run.
            const auto it = times().find(std::string(what) + " " + eng.name);
            if (it == times().end())
                continue;
            const bool poll = std::string(what) == "poll";
            bench::printRatioLine(std::string("sales-platform ") + what + " " + eng.name, poll ? "poll/counts" : "list/screen",
                                  poll ? "1.5, and below 5 ms" : "2", it->second);
        }
    std::fflush(stdout);
    sets().close();
}

using bench::seconds;

// The engine's quickest answer to the first screen: the stock view under
// the same pattern, positive stock, in list order, one screen, prepared once.
void searchBench(benchmark::State &state, ly::Engine e, const std::string &engine, const char *similarity,
                 const char *typed, const char *what)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    // Entered only after the availability check, as it dereferences the session, and declared
    // before the window so that it outlives it.
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const auto cond = ly::SalesPlatformQueries::modelCondition(c, QString::fromLatin1(typed),
                                                               QString::fromLatin1(similarity));
    // std::get throws if modelCondition returned its other alternative, so the typed text and
    // similarity must be ones that give a condition.
    const ly::QueryCondition condition = std::get<ly::QueryCondition>(cond);
    // The arg() call applies to the last literal only, not to the joined text, so percent signs in
    // the condition's SQL are left alone.
    const QString screen =
        QStringLiteral("SELECT WhCode, MNumber, MArea, MName, Model, BatchNum, WhName, EndQuan, baozhuang, fengzhuang, "
                       "consultprice, consultcost, lowprice FROM KF_V_NowQuan WHERE ") +
        condition.sql + QStringLiteral(" AND EndQuan > 0 ORDER BY MNumber, WhCode, MArea, BatchNum LIMIT %1").arg(kScreen);
    // The window and its layouts are made once, outside the timers; only the refresh is measured.
    ly::Gy_CusDemand w;
    w.loadLayouts();
    w.Bl_WithVirtual = true;
    // Prepared once, as the data layer keeps its statements: PostgreSQL then
    // plans the pattern once, as it does for the list.
    bench::PreparedSet prepared(c.rawDatabase());
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        const long long rows = prepared.rows(screen, condition.args);
        const double sec = seconds(t);
        // With fewer than 60 matches the LIMIT would never stop the scan, and the statement would
        // no longer measure a first screen.
        if (rows != kScreen)
            state.SkipWithError("the pattern does not fill a screen");
        return sec;
    };
    auto list = [&] {
        QElapsedTimer t;
        t.start();
        w.Str_ListCondi = condition;
        w.RefreshStockList();
        const double sec = seconds(t);
        // Rows() includes the heading rows, so they are taken off. More than 60 fails too: the
        // refresh must stop at one screen.
        if (w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows() != kScreen)
            state.SkipWithError("the list did not show a screen");
        return sec;
    };
    for (auto _ : state)
        times()[std::string(what) + " " + engine] = bench::takePairs(list, bare);
}

void BM_Search80(benchmark::State &state, ly::Engine e, std::string engine)
{
    searchBench(state, e, engine, "80", "358", "search80");
}
void BM_Search70(benchmark::State &state, ly::Engine e, std::string engine)
{
    searchBench(state, e, engine, "70", "358", "search70");
}

// The three counts on the base tables, sent as they stand by the bare loop.
void BM_Poll(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const ly::PlatformOperator op{QStringLiteral("000"), QStringLiteral("管理员"),
                                  ly::SalesPlatformQueries::readDeptCode(c, QStringLiteral("000"))};
    // The aliases m and s must be those of the join in the bare count below; the two order
    // conditions are used there with the orders table named a.
    const ly::QueryCondition d = ly::SalesPlatformQueries::demandCondition(op, kToday, QStringLiteral("m"),
                                                                           QStringLiteral("s"));
    const ly::QueryCondition o = ly::SalesPlatformQueries::orderCondition(op);
    const ly::QueryCondition a = ly::SalesPlatformQueries::auditCondition(op);
    bench::PreparedSet bareSet(c.rawDatabase());
    // Taken once before the timing as the reference for the bare counts, which holds because
    // nothing here changes the rows.
    ly::ReminderCounts expected = ly::SalesPlatformQueries::poll(c, op, kToday);
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        QSqlQuery &q1 = bareSet.run(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationSub s JOIN XS_QuotationMain m "
                                                   "ON m.QuotationMainId = s.QuotationMainId WHERE ") + d.sql, d.args);
        q1.next();
        const long long n1 = q1.value(0).toLongLong();
        QSqlQuery &q2 = bareSet.run(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain a WHERE ") + o.sql, o.args);
        q2.next();
        const long long n2 = q2.value(0).toLongLong();
        QSqlQuery &q3 = bareSet.run(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain a WHERE ") + a.sql, a.args);
        q3.next();
        const long long n3 = q3.value(0).toLongLong();
        const double sec = seconds(t);
        // A missing audit count becomes -1, which COUNT can never return, so it is reported as a
        // difference and not taken for zero.
        if (n1 != expected.demand || n2 != expected.orders || n3 != expected.audit.value_or(-1))
            state.SkipWithError("the counts differ");
        return sec;
    };
    auto poll = [&] {
        QElapsedTimer t;
        t.start();
        const ly::ReminderCounts n = ly::SalesPlatformQueries::poll(c, op, kToday);
        const double sec = seconds(t);
        // Uses the result so that the compiler cannot discard it.
        benchmark::DoNotOptimize(n.demand);
        return sec;
    };
    for (auto _ : state)
        times()["poll " + engine] = bench::takePairs(poll, bare);
}

struct Registrar {
    Registrar()
    {
        qAddPostRoutine(printRatios);
        const std::pair<const char *, bench::AlternatedBench> all[] = {
            {"sales-platform search80", BM_Search80}, {"sales-platform search70", BM_Search70},
            {"sales-platform poll", BM_Poll}};
        for (const auto &[name, fn] : all)
            bench::registerAlternated(name, fn);
    }
};

// Constructing this object is what registers the three benchmarks, before main() starts; nothing
// else refers to it.
const Registrar registrar;

} // namespace
