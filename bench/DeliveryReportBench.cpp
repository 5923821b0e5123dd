// The delivery execution report over one year of 200,000 deliveries of five
// lines each (200 customers): summed by customer, from the dialog's OK to the
// grid filled with its totals row, against one hand-written statement of the
// same rows on the base tables (the year's lines by their own date, their
// deliveries by theirs, grouped by the customer's code, the names joined to
// the groups); and the detail ordered by customer to its first screen (the
// rows its grid paints at once; the rest of the run follows from the event
// loop), against the statement of those rows that walks the deliveries'
// index of the customer, date and number. Taken in pairs on the same engine.
// On SQLite, beside them, how many statements a run of the detail had SQLite
// prepare again (a reader whose statements survive its snapshots has none).
//
// And the same year after four years before it made the same way (5,000,000
// lines): the summary by customer of that year as its window reads it, in a
// snapshot on a reader, against the same hand-written statement, and against
// the same summary in the account set of one year: what the years before
// cost it.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/SnapshotRead.h"
#include "sales/reports/DeliveryExecutionReport.h"
#include "sales/reports/DeliveryExecutionQuery.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

const int kDeliveries = bench::sized(200000, 2000);
constexpr int kLinesPerDelivery = 5;
constexpr int kCustomers = 200;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Base rows, deliveries and lines made by the server itself from a numbers
// table, one statement per table: `years` years up to 2024, each of
// kDeliveries deliveries made alike (delivery j of a year and its lines hold
// the same values every year but the date), so that 2024 reads the same rows
// after any number of years. A year's deliveries are dated in the order of
// their numbers, some 550 a day, as a company enters them day by day.
void fill(ly::Connection &c, int years)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = years * kDeliveries * kLinesPerDelivery;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'C' || (99 + i), '客户' || i FROM bench_n "
                          "WHERE i <= %1").arg(kCustomers));
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) SELECT 'D' || i, '部门' || i FROM bench_n WHERE i <= 5"));
    run(q, QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) SELECT 'P' || i, '销售员' || i FROM bench_n WHERE i <= 10"));
    run(q, QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) SELECT 'W' || i, '仓库' || i FROM bench_n WHERE i <= 3"));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) "
                          "SELECT 'M' || i, '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= 50"));
    // Delivery `d` (from 1): its number j within its year (from 1) and its
    // day, the year's days shared out among the year's deliveries in turn.
    const auto within = [](const QString &d) { return QStringLiteral("((%1 - 1) % %2 + 1)").arg(d).arg(kDeliveries); };
    const auto dayOf = [&](const QString &d) {
        const QString year = QStringLiteral("(%1 + (%2 - 1) / %3)").arg(2024 - years + 1).arg(d).arg(kDeliveries);
        const QString offset = QStringLiteral("((%1 - 1) * CASE WHEN %2 % 4 = 0 THEN 366 ELSE 365 END / %3)")
                                   .arg(within(d), year)
                                   .arg(kDeliveries);
        return pg ? QStringLiteral("make_date(%1, 1, 1) + %2").arg(year, offset)
                  : QStringLiteral("date(%1 || '-01-01', '+' || %2 || ' days')").arg(year, offset);
    };
    const QString j = within(QStringLiteral("i"));
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, BillType, "
                          "cusCode, deptCode, personCode, storagecode, Checker) "
                          "SELECT i, 'FH' || (1000000 + i), %1, 0, 'C' || (100 + %4 % %2), 'D' || (1 + %4 % 5), "
                          "'P' || (1 + %4 % 10), 'W' || (1 + %4 % 3), '张经理' FROM bench_n WHERE i <= %3")
               .arg(dayOf(QStringLiteral("i")))
               .arg(kCustomers)
               .arg(years * kDeliveries)
               .arg(j));
    // Line i of delivery (i - 1) / 5 + 1, the year's line l, with its delivery's date.
    const QString delivery = QStringLiteral("((i - 1) / %1 + 1)").arg(kLinesPerDelivery);
    const QString l = QStringLiteral("((i - 1) % %1 + 1)").arg(kDeliveries * kLinesPerDelivery);
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, ConsignCode, wareCode, "
                          "quantity, Recquantity, InvQuantity, capitalWhole, CapReturnMoney, CapInvoiceMoney, settleallflag, "
                          "ConsignDate) "
                          "SELECT %1, (i - 1) % %2 + 1, 'FH' || (1000000 + %1), "
                          "'M' || ((%3 - 1) % 50 + 1), 100, 60 + %3 % 3, 40, 1000.5, 300.25, 400.1, %3 % 2, %4 FROM bench_n")
               .arg(delivery)
               .arg(kLinesPerDelivery)
               .arg(l, dayOf(delivery)));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "delivery report fixture of %d years on %s made in %.1f s\n", years,
                 pg ? "postgresql" : "sqlite", double(t.nsecsElapsed()) / 1e9);
}

void prepare(ly::Session &s, int years)
{
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = QStringLiteral("张经理");
    s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
    s.params.Int_AmountDecimals = 2;
    s.params.Int_QuantityDecimals = 2;
    fill(s.DataConnect(), years);
}

bench::BenchAccountSets &reportSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("deliveryreportbench"), "delivery report",
                                        [](ly::Session &s) { prepare(s, 1); });
    return sets;
}

// The same year after four years before it.
bench::BenchAccountSets &fiveYearSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("deliveryreportfive"), "delivery report of five years",
                                        [](ly::Session &s) { prepare(s, 5); });
    return sets;
}

bench::Times &reportTimes()
{
    static bench::Times times;
    return times;
}

// SQLite: the statements a run of the detail had prepared again, a run.
double &detailReprepares()
{
    static double n = -1;
    return n;
}

const char *const kHistory = "history delivery-execution-by-customer";
const char *const kHistoryGrowth = "history delivery-execution-by-customer-growth";

// The count and the limited statement together against the limited one.
void printReportRatios()
{
    bench::printRatio(reportTimes(), "delivery-report by-customer", "report", "grouped", 1.5);
    bench::printRatio(reportTimes(), "delivery-report detail-first-screen", "report", "limited", 2);
    if (detailReprepares() >= 0)
        std::printf("prepared again delivery-report detail-first-screen sqlite: %.1f statements a run\n",
                    detailReprepares());
    bench::printRatio(reportTimes(), kHistory, "report", "key-range", 2);
    bench::printRatio(reportTimes(), kHistoryGrowth, "5 years", "1 year", 1.3);
    std::fflush(stdout);
    reportSets().close();
    fiveYearSets().close();
}

using bench::seconds;

// 2024's lines by customer, each line reached by its own date and its
// delivery by its own, the sums grouped by the customer's code and the
// names joined to the 200 groups. The dates stand in the text: PostgreSQL
// plans the statement for them, as the report's reader has its own planned
// (a plan made once for any dates would sort the year's lines on disk).
const QString kByCustomer = QStringLiteral(
    "SELECT COALESCE(c.CusName, ''), g.* FROM (SELECT m.cusCode, SUM(s.quantity), SUM(s.Recquantity), "
    "SUM(s.capitalWhole), SUM(s.CapReturnMoney), SUM(s.InvQuantity), SUM(s.CapInvoiceMoney) "
    "FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
    "WHERE s.ConsignDate >= '2024-01-01' AND s.ConsignDate <= '2024-12-31' AND m.ConsignDate >= '2024-01-01' "
    "AND m.ConsignDate <= '2024-12-31' GROUP BY m.cusCode) g LEFT JOIN Gy_Customer c ON c.CusCode = g.cusCode");

// The first screen's lines walked along the deliveries' index of the
// customer, date and number, the year's range checked on the way (SQLite
// would otherwise start from the date's index and sort the year). Every
// delivery here has a customer: those without one, which the report reads
// after these, would not reach the first screen.
QString limitedStatement(const ly::Dialect &d)
{
    return QStringLiteral(
               "SELECT m.ConsignDate, m.ConsignCode, d.DeptName, c.CusName, p.PersonName, w.WhName, g.MName, g.model, "
               "g.saleunitname, s.quantity, s.Recquantity, s.capitalWhole, s.CapReturnMoney, s.InvQuantity, "
               "s.CapInvoiceMoney FROM Xs_ConsignBillMain m JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = "
               "m.ConsignBillMainID LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode LEFT JOIN Gy_Department d "
               "ON d.DeptCode = m.deptCode LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode LEFT JOIN gy_warehouse w "
               "ON w.WhCode = m.storagecode LEFT JOIN gy_material g ON g.MNumber = s.wareCode "
               "WHERE %1 >= ? AND %1 <= ? AND m.cusCode >= '' "
               "ORDER BY m.cusCode, m.ConsignDate, m.ConsignCode, s.ConsignBillSubID LIMIT %2")
        .arg(d.notIndexed(QStringLiteral("m.ConsignDate")));
}

void BM_DeliveryReport(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = reportSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerDeliveryExecutionReport(registry);
    ly::WindowRegistryScope registryScope(registry);
    ly::Xs_R_ConsignThing report;
    report.setAttribute(Qt::WA_DeleteOnClose, false);
    report.loadWindow();
    auto *q = qobject_cast<ly::Xs_R_ConsignThingQuery *>(report.queryDialog());
    using F = ly::Xs_R_ConsignThingQuery;
    q->field(F::DateFrom)->setValue(QStringLiteral("2024-01-01"));
    q->field(F::DateTo)->setValue(QStringLiteral("2024-12-31"));
    q->Opt_Check[9]->setChecked(true); // 客户
    const QVariantList args{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};
    const QSqlDatabase db = s->DataConnect().rawDatabase();

    // The summary to its totals row; the detail to its first screen.
    const auto ok = [&](int mode, long long &rows) {
        q->Opt_Check[mode]->setChecked(true);
        QElapsedTimer t;
        t.start();
        if (!q->CheckQueryRanges())
            state.SkipWithError("the dialog refused its conditions");
        report.runQuery(0);
        if (mode == 6)
            report.waitForResult();
        const double sec = seconds(t);
        rows = report.CxbbGrid->Rows() - report.CxbbGrid->FixedRows();
        return sec;
    };
    bench::PreparedSet prepared(db);
    const auto bare = [&](const QString &sql, const QVariantList &values, long long &rows) {
        QElapsedTimer t;
        t.start();
        rows = prepared.rows(sql, values);
        return seconds(t);
    };

    long long summaryRows = 0, groupedRows = 0, detailRows = 0, limitedRows = 0;
    // What the first screen shows, on both sides: the rows a first run of
    // the detail read at once.
    ok(7, detailRows);
    const long long screenRows = detailRows;
    if (screenRows <= 0 || screenRows > report.firstSliceRows())
        state.SkipWithError("the detail's first slice is not its first screen");
    const QString limited = limitedStatement(s->DataConnect().dialect()).arg(screenRows);
    for (auto _ : state) {
        bench::keepPair(reportTimes(), "delivery-report by-customer", "report", "grouped", engine.c_str(),
                        bench::takePairs([&] { return ok(6, summaryRows); }, [&] { return bare(kByCustomer, {}, groupedRows); }));
        bench::keepPair(reportTimes(), "delivery-report detail-first-screen", "report", "limited", engine.c_str(),
                        bench::takePairs([&] { return ok(7, detailRows); }, [&] { return bare(limited, args, limitedRows); }));
    }
    if (e == ly::Engine::SQLite) {
        constexpr int kRuns = 5;
        const unsigned long long before = bench::sqliteReprepares();
        for (int i = 0; i < kRuns; ++i)
            ok(7, detailRows);
        detailReprepares() = double(bench::sqliteReprepares() - before) / kRuns;
    }
    // The summary closes with its totals row.
    if (summaryRows != groupedRows + 1 || limitedRows != screenRows || detailRows != screenRows)
        state.SkipWithError("the two sides did not find the same rows");
    report.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

void BM_DeliveryHistory(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *five = fiveYearSets().session(e);
    if (!bench::engineAvailable(state, five))
        return;
    ly::Session *one = reportSets().session(e);
    ly::DeliveryExecutionConditions year;
    year.dateFrom = QDate(2024, 1, 1);
    year.dateTo = QDate(2024, 12, 31);
    const ly::DeliveryExecutionQuery query(five->DataConnect().dialect(), {2, 2});
    const ly::DeliveryReportStatement st =
        query.statement(year, ly::DeliveryReportMode::Summary, ly::DeliveryDimension::Customer);
    // The summary as its window reads it: in a snapshot on a reader, every row.
    const auto report = [&](ly::Session &at, long long &rows) {
        const ly::SessionScope in(at);
        return bench::timed([&] {
            ly::SnapshotRead read(at.env);
            read.open(st.sql, st.args);
            rows = 0;
            while (!read.atEnd())
                rows += read.next(500).recordCount();
            read.finish();
        });
    };
    bench::PreparedSet prepared(five->DataConnect().rawDatabase());
    long long fiveRows = 0, oneRows = 0, keyRows = 0;
    try {
        for (auto _ : state) {
            bench::keepPair(reportTimes(), kHistory, "report", "key-range", engine.c_str(),
                            bench::takePairs([&] { return report(*five, fiveRows); },
                                             [&] { return bench::timed([&] { keyRows = prepared.rows(kByCustomer, {}); }); }));
            if (one)
                bench::keepPair(reportTimes(), kHistoryGrowth, "5 years", "1 year", engine.c_str(),
                                bench::takePairs([&] { return report(*five, fiveRows); },
                                                 [&] { return report(*one, oneRows); }));
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
        return;
    }
    if (fiveRows != kCustomers || keyRows != kCustomers || (one && oneRows != kCustomers))
        state.SkipWithError("the sides did not find the year's customers");
}

struct ReportRegistrar {
    ReportRegistrar()
    {
        qAddPostRoutine(printReportRatios);
        bench::registerAlternated("delivery report", BM_DeliveryReport);
        bench::registerAlternated("delivery report history", BM_DeliveryHistory);
    }
};

const ReportRegistrar reportRegistrar;

} // namespace
