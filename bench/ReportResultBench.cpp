// One run of an ordered report read to its last row: 100,000 delivery lines
// (20,000 deliveries of five, 200 customers) with their names, in the
// detail's order (customer, date, number, line), read as a report window
// reads its run: a snapshot, its first screen at once and the rest in slices
// of 500 until the last row; against one hand-written statement of the same
// rows in the same order, read to the end. Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/SnapshotRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kDeliveries = 20000;
constexpr int kLinesPerDelivery = 5;
constexpr int kCustomers = 200;
constexpr int kRows = kDeliveries * kLinesPerDelivery;
// As a report window reads its run: a screen's rows, then slices of 500.
constexpr int kFirstSlice = 30;
constexpr int kSlice = 500;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < kRows; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(kRows));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'C' || (99 + i), '客户' || i FROM bench_n "
                          "WHERE i <= %1")
               .arg(kCustomers));
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) SELECT 'D' || i, '部门' || i FROM bench_n WHERE i <= 5"));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) "
                          "SELECT 'M' || i, '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= 50"));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, BillType, "
                          "cusCode, deptCode, Checker) "
                          "SELECT i, 'FH' || (1000000 + i), %1, 0, 'C' || (100 + i % %2), 'D' || (1 + i % 5), '张经理' "
                          "FROM bench_n WHERE i <= %3")
               .arg(day)
               .arg(kCustomers)
               .arg(kDeliveries));
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, ConsignCode, wareCode, "
                          "quantity, Recquantity, capitalWhole) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'FH' || (1000000 + (i - 1) / %1 + 1), "
                          "'M' || ((i - 1) % 50 + 1), 100, 60 + i % 3, 1000.5 FROM bench_n")
               .arg(kLinesPerDelivery));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &resultSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("reportresultbench"), "report result",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

bench::Times &resultTimes()
{
    static bench::Times times;
    return times;
}

void printResultRatios()
{
    bench::printRatio(resultTimes(), "report-result rest", "report", "one-statement", 1.5);
    std::fflush(stdout);
    resultSets().close();
}

// The detail of the year by customer: every line with its names, ordered to
// the line's key.
const QString kDetail = QStringLiteral(
    "SELECT m.ConsignDate, m.ConsignCode, d.DeptName, c.CusName, g.MName, g.model, g.saleunitname, s.quantity, "
    "s.Recquantity, s.capitalWhole "
    "FROM Xs_ConsignBillMain m JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = m.ConsignBillMainID "
    "LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode "
    "LEFT JOIN gy_material g ON g.MNumber = s.wareCode "
    "WHERE m.ConsignDate >= ? AND m.ConsignDate <= ? "
    "ORDER BY m.cusCode, m.ConsignDate, m.ConsignCode, s.ConsignBillSubID");

void BM_ReportResult(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = resultSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    const QVariantList dates{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};
    long long reportRows = 0, bareRows = 0;
    const auto report = [&] {
        QElapsedTimer t;
        t.start();
        ly::SnapshotRead read(s->env);
        read.open(kDetail, dates, true);
        long long rows = read.next(kFirstSlice).recordCount();
        while (!read.atEnd())
            rows += read.next(kSlice).recordCount();
        read.finish();
        const double sec = bench::seconds(t);
        reportRows = rows;
        return sec;
    };
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    const auto bare = [&] {
        QElapsedTimer t;
        t.start();
        bareRows = prepared.rows(kDetail, dates);
        return bench::seconds(t);
    };
    for (auto _ : state)
        bench::keepPair(resultTimes(), "report-result rest", "report", "one-statement", engine.c_str(),
                        bench::takePairs(report, bare));
    if (reportRows != kRows || bareRows != kRows)
        state.SkipWithError("the two sides did not read the same rows");
}

struct ResultRegistrar {
    ResultRegistrar()
    {
        qAddPostRoutine(printResultRatios);
        bench::registerAlternated("report-result rest", BM_ReportResult);
    }
};

const ResultRegistrar resultRegistrar;

} // namespace
