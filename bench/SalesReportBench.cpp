// The sales detail ledger and the sales general ledger over one year of
// 50,000 deliveries and 50,000 invoices of four lines each (200,000 invoice
// lines, each drawn from its delivery line, 100 customers, 5 departments):
//   - the ledger with the cost of every line, from the dialog's OK to the
//     filled grid with its totals row, against one hand-written statement of
//     the invoice lines with the costs of the range's links, read to the end;
//   - the general ledger by department over the 12 periods, from the OK to
//     the grid, against one hand-written grouped statement over the
//     documents' lines;
//   - the sales detail list of the year (by department) to its first
//     screen (the rows its grid paints at once), the rest of the run left to
//     the event loop, against one statement of the same lines in the same
//     order, limited to those rows, walking the lines' index of that order.
// Taken in pairs on the same engine. SQLite runs always; PostgreSQL
// when LANYUE_TEST_PG_SERVER and the owner credentials are set.
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/reports/SalesReports.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

const int kDocuments = bench::sized(50000, 500);
constexpr int kLines = 4;
constexpr int kCustomers = 100;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Base rows, deliveries, invoices and their links made by the server itself
// from a numbers table, one statement per table.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kDocuments * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'C' || (99 + i), '客户' || i FROM bench_n "
                          "WHERE i <= %1").arg(kCustomers));
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) SELECT 'D' || i, '部门' || i FROM bench_n WHERE i <= 5"));
    run(q, QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) SELECT 'P' || i, '销售员' || i FROM bench_n WHERE i <= 10"));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) "
                          "SELECT 'M' || i, '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= 50"));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    const QString period = pg ? QStringLiteral("CAST(EXTRACT(MONTH FROM DATE '2024-01-01' + (i % 366)) AS INTEGER)")
                              : QStringLiteral("CAST(strftime('%m', date('2024-01-01', '+' || (i % 366) || ' days')) AS INTEGER)");
    const QString heads = QStringLiteral("FROM bench_n WHERE i <= %1").arg(kDocuments);
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, period, "
                          "BillType, cusCode, deptCode, personCode, storagecode, Checker) "
                          "SELECT i, 'FH' || (1000000 + i), %1, 2024, %2, 0, 'C' || (100 + i % %3), 'D' || (1 + i % 5), "
                          "'P' || (1 + i % 10), NULL, '张经理' %4")
               .arg(day, period)
               .arg(kCustomers)
               .arg(heads));
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, ConsignCode, wareCode, "
                          "quantity, Recquantity, CapitalTaxUnitPrice, capitalWhole, capitalMoney, consultcost) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'FH' || (1000000 + (i - 1) / %1 + 1), "
                          "'M' || ((i - 1) % 50 + 1), 100, 60 + i % 3, 10.5, 1050, 897.44, 6.25 + i % 7 FROM bench_n")
               .arg(kLines));
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, InvoiceType, "
                          "ReturnFlag, kjyear, period, cusCode, deptCode, personCode, Checker) "
                          "SELECT i, 'FP' || (1000000 + i), %1, i % 2, 0, 2024, %2, 'C' || (100 + i % %3), "
                          "'D' || (1 + i % 5), 'P' || (1 + i % 10), '张经理' %4")
               .arg(day, period)
               .arg(kCustomers)
               .arg(heads));
    // Each line with its invoice's codes and date, as the store writes them.
    const QString invoiceDay = pg ? QStringLiteral("DATE '2024-01-01' + (m % 366)")
                                  : QStringLiteral("date('2024-01-01', '+' || (m % 366) || ' days')");
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, InvoiceCode, wareCode, "
                          "quantity, capitalUnitPrice, capitalMoney, capitalTax, capitalWhole, deptCode, cusCode, "
                          "personCode, InvoiceDate) "
                          "SELECT m, l, 'FP' || (1000000 + m), 'M' || ((i - 1) % 50 + 1), 40 + i % 3, 8.97, 358.97, "
                          "61.03, 420, 'D' || (1 + m % 5), 'C' || (100 + m % %2), 'P' || (1 + m % 10), %3 "
                          "FROM (SELECT i, (i - 1) / %1 + 1 AS m, (i - 1) % %1 + 1 AS l FROM bench_n) n")
               .arg(kLines)
               .arg(kCustomers)
               .arg(invoiceDay));
    run(q, QStringLiteral("INSERT INTO Xs_Invoice_Consign (InvoiceBillMainID, LinkNo, InvoiceBillSubid, ConsignBillMainID, "
                          "ConsignBillSubID, warecode, Quantity) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, (i - 1) % %1 + 1, (i - 1) / %1 + 1, "
                          "(i - 1) % %1 + 1, 'M' || ((i - 1) % 50 + 1), 40 + i % 3 FROM bench_n")
               .arg(kLines));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "sales report fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &reportSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("salesreportbench"), "sales report", [](ly::Session &s) {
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

bench::Times &reportTimes()
{
    static bench::Times times;
    return times;
}

void printReportRatios()
{
    bench::printRatio(reportTimes(), "sales-report ledger-with-cost", "report", "joined", 2);
    bench::printRatio(reportTimes(), "sales-report general-ledger-by-department", "report", "grouped", 1.5);
    bench::printRatio(reportTimes(), "report-result first-screen", "report", "limited", 2);
    std::fflush(stdout);
    reportSets().close();
}

using bench::seconds;

// Every invoice line of the range with its cost, read to the end: the links'
// costs summed only for the range's invoices (their headers by the date's
// index, their links by the invoice's key), so that the cost costs no more
// when years of invoices lie before the range.
const QString kJoined = QStringLiteral(
    "SELECT m.InvoiceBillMainID, m.InvoiceDate, m.InvoiceCode, g.MName, g.model, g.saleunitname, s.quantity, "
    "s.capitalUnitPrice, s.capitalMoney, k.Cost, s.capitalMoney - k.Cost, s.capitalWhole, s.capitalTax, "
    "s.capitalDiscount "
    "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
    "LEFT JOIN gy_material g ON g.MNumber = s.wareCode "
    "LEFT JOIN (SELECT l.InvoiceBillMainID, l.InvoiceBillSubid, SUM(l.Quantity * d.consultcost) AS Cost "
    "FROM Xs_InvoiceBillMain lm JOIN Xs_Invoice_Consign l ON l.InvoiceBillMainID = lm.InvoiceBillMainID "
    "JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = l.ConsignBillMainID AND d.ConsignBillSubID = l.ConsignBillSubID "
    "WHERE lm.InvoiceDate >= ? AND lm.InvoiceDate <= ? GROUP BY l.InvoiceBillMainID, l.InvoiceBillSubid) k "
    "ON k.InvoiceBillMainID = s.InvoiceBillMainID AND k.InvoiceBillSubid = s.InvoiceBillSubID "
    "WHERE m.InvoiceDate >= ? AND m.InvoiceDate <= ? ORDER BY m.InvoiceDate, m.InvoiceCode, s.wareCode");

// The first lines of the sales detail list by department: the invoice lines
// with their names, in the list's order. Every invoice here has a
// department (those without one come after these). The lines' index of
// their department, goods and number gives the order: walked from its
// start, the range checked on each entry's date, it reads the lines the
// screen shows and their invoices by the key.
QString firstScreenStatement(const ly::Dialect &dialect)
{
    return QStringLiteral(
               "SELECT s.InvoiceBillMainID, d.DeptName, c.CusName, p.PersonName, g.MName, g.model, g.saleunitname, "
               "s.capitalUnitPrice, s.quantity, s.capitalMoney, s.capitalTax, s.capitalWhole, s.capitalDiscount, "
               "m.InvoiceDate, m.InvoiceCode, t.SellTypeName "
               "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
               "LEFT JOIN gy_material g ON g.MNumber = s.wareCode LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode "
               "LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode LEFT JOIN Gy_Person p "
               "ON p.PersonCode = m.personCode LEFT JOIN Xs_SellType t ON t.SellTypeCode = m.SellTypeCode "
               "WHERE %1 >= ? AND %1 <= ? AND s.deptCode >= '' "
               "ORDER BY s.deptCode, s.wareCode, s.InvoiceCode, s.InvoiceBillMainID, s.InvoiceBillSubID LIMIT %2")
        .arg(dialect.notIndexed(QStringLiteral("s.InvoiceDate")));
}

// The year's figures by department before, in and to the end of the range
// (all twelve periods: nothing before it): deliveries with what was signed
// for, issues, invoices and write-offs (issues and write-offs empty here);
// a share of a line at its share of the line's amount, as the ledger values it.
QString groupedStatement()
{
    const char *figures[] = {"ConCount", "ConMoney", "OutCount", "OutMoney", "RecCount",
                             "RecMoney", "InvCount", "InvMoney", "RetMoney"};
    QStringList sums;
    const char *windows[] = {"f.Period < 1", "f.Period >= 1", nullptr};
    for (const char *when : windows)
        for (const char *f : figures)
            sums << (when ? QStringLiteral("SUM(CASE WHEN %1 THEN f.%2 ELSE 0 END)").arg(QString::fromLatin1(when),
                                                                                          QString::fromLatin1(f))
                          : QStringLiteral("SUM(f.%1)").arg(QString::fromLatin1(f)));
    return QStringLiteral("SELECT d.DeptName, ") + sums.join(QStringLiteral(", ")) +
           QStringLiteral(
               " FROM ("
               "SELECT m.kjyear AS KjYear, m.period AS Period, m.deptCode AS DeptCode, s.quantity AS ConCount, "
               "s.capitalWhole AS ConMoney, 0 AS OutCount, 0 AS OutMoney, s.Recquantity AS RecCount, "
               "ROUND(s.capitalWhole * 1.0 * s.Recquantity / NULLIF(s.quantity, 0), 8) AS RecMoney, "
               "0 AS InvCount, 0 AS InvMoney, 0 AS RetMoney "
               "FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
               "WHERE m.Checker <> '' "
               "UNION ALL SELECT m.kjYear, m.Period, dm.deptCode, 0, 0, s.FactIssueQuan, "
               "ROUND(ds.capitalWhole * 1.0 * s.FactIssueQuan / NULLIF(ds.quantity, 0), 8), 0, 0, 0, 0, 0 "
               "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
               "JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = m.ConsignBillID AND "
               "ds.ConsignBillSubID = s.ConsignBillSubID "
               "JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID "
               "WHERE m.BillCode = '1205' AND m.KFChecker <> '' "
               "UNION ALL SELECT m.kjyear, m.period, m.deptCode, 0, 0, 0, 0, 0, 0, s.quantity, s.capitalWhole, 0 "
               "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
               "WHERE m.Checker <> '' "
               "UNION ALL SELECT w.kjyear, w.period, dm.deptCode, 0, 0, 0, 0, 0, 0, 0, 0, w.CapitalUsedMoney "
               "FROM Xs_MoneyWare w "
               "JOIN Xs_ConsignBillSub ds ON ds.ConsignBillMainID = w.billid AND ds.ConsignBillSubID = w.ConsignBillSubID "
               "JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = ds.ConsignBillMainID WHERE w.billtype = 1) f "
               "LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode WHERE f.KjYear = ? "
               "GROUP BY f.DeptCode, d.DeptName");
}

void BM_SalesReports(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = reportSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerSalesReports(registry);
    ly::WindowRegistryScope registryScope(registry);
    const QSqlDatabase db = s->DataConnect().rawDatabase();

    ly::Xs_R_SaleAccount ledger;
    ledger.setAttribute(Qt::WA_DeleteOnClose, false);
    ledger.loadWindow();
    ly::SalesReportQueryDialog *lq = ledger.salesDialog();
    lq->field(0)->setValue(QStringLiteral("2024-01-01"));
    lq->field(1)->setValue(QStringLiteral("2024-12-31"));

    ly::Xs_R_SaleList list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    ly::SalesReportQueryDialog *sq = list.salesDialog();
    sq->field(0)->setValue(QStringLiteral("2024-01-01"));
    sq->field(1)->setValue(QStringLiteral("2024-12-31"));

    ly::Xs_R_GeneralAccount general;
    general.setAttribute(Qt::WA_DeleteOnClose, false);
    general.loadWindow();
    ly::SalesReportQueryDialog *gq = general.salesDialog();
    gq->CmbMonthStart()->setCurrentIndex(1);
    gq->CmbMonthEnd()->setCurrentIndex(12);

    const auto ok = [&](ly::SalesReportWindow &w, ly::SalesReportQueryDialog *q, long long &rows) {
        QElapsedTimer t;
        t.start();
        if (!q->CheckQueryRanges())
            state.SkipWithError("the dialog refused its conditions");
        w.runQuery(0);
        // The whole run, as the event loop reads it after the first screen.
        w.waitForResult();
        // The grid as it shows: its first screen and its totals row read.
        const int shown = std::min(w.CxbbGrid->Rows(), w.CxbbGrid->FixedRows() + 30);
        for (int r = w.CxbbGrid->FixedRows(); r < shown; ++r)
            (void)w.CxbbGrid->TextMatrix(r, 9);
        (void)w.CxbbGrid->TextMatrix(w.CxbbGrid->Rows() - 1, 9);
        const double sec = seconds(t);
        rows = w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows();
        return sec;
    };
    bench::PreparedSet prepared(db);
    const auto bare = [&](const QString &sql, const QVariantList &args, long long &rows) {
        QElapsedTimer t;
        t.start();
        rows = prepared.rows(sql, args);
        return seconds(t);
    };
    // To the first screen only, every row of it read: the rest of the run
    // is left to the event loop (the next run drops it).
    const auto firstScreen = [&](long long &rows) {
        QElapsedTimer t;
        t.start();
        if (!sq->CheckQueryRanges())
            state.SkipWithError("the dialog refused its conditions");
        list.runQuery(0);
        for (int r = list.CxbbGrid->FixedRows(); r < list.CxbbGrid->Rows(); ++r)
            (void)list.CxbbGrid->TextMatrix(r, 9);
        const double sec = seconds(t);
        rows = list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows();
        return sec;
    };
    // What the first screen shows, on both sides: the rows a first run read
    // at once.
    long long screenRows = 0;
    firstScreen(screenRows);
    if (screenRows <= 0 || screenRows > list.firstSliceRows())
        state.SkipWithError("the list's first slice is not its first screen");
    const QString grouped = groupedStatement();
    const QString firstScreenLimited = firstScreenStatement(s->DataConnect().dialect()).arg(screenRows);
    const QVariantList dates{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};
    long long ledgerRows = 0, joinedRows = 0, generalRows = 0, groupedRows = 0, shownRows = 0, limitedRows = 0;
    for (auto _ : state) {
        bench::keepPair(reportTimes(), "sales-report ledger-with-cost", "report", "joined", engine.c_str(),
                        bench::takePairs([&] { return ok(ledger, lq, ledgerRows); },
                            [&] { return bare(kJoined, dates + dates, joinedRows); }));
        bench::keepPair(reportTimes(), "sales-report general-ledger-by-department", "report", "grouped",
                        engine.c_str(),
                        bench::takePairs([&] { return ok(general, gq, generalRows); },
                            [&] { return bare(grouped, {2024}, groupedRows); }));
        bench::keepPair(reportTimes(), "report-result first-screen", "report", "limited", engine.c_str(),
                        bench::takePairs([&] { return firstScreen(shownRows); },
                            [&] { return bare(firstScreenLimited, dates, limitedRows); }));
    }
    // Both reports close with their totals row.
    if (ledgerRows != joinedRows + 1 || generalRows != groupedRows + 1 || shownRows != screenRows ||
        limitedRows != screenRows)
        state.SkipWithError("the two sides did not find the same rows");
    list.close();
    ledger.close();
    general.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

struct ReportRegistrar {
    ReportRegistrar()
    {
        qAddPostRoutine(printReportRatios);
        bench::registerAlternated("sales report", BM_SalesReports);
    }
};

const ReportRegistrar reportRegistrar;

} // namespace
