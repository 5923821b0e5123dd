// The customer plan editor opened for all departments of a year holding
// 20,000 customer plans (260,000 rows) among 400,000 rows of other years and
// kinds: from the selector's OK (the editor's load with its parameters) to the
// filled grid with its first screen painted, against the fastest way the
// engine answers the same question: one statement over the plans' (kind,
// year, key, period) index with the names joined in, read on the bare Qt SQL
// layer into a vector of rows. The two sides are taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "sales/plans/SalesPlanWindows.h"
#include "widgets/Grid.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

constexpr int kDepartments = 20;
constexpr int kCustomers = 1000; // departments x customers = the year's customer plans
constexpr int kMaterials = 540;  // the goods plans of the year, beside last year's customer plans
constexpr int kYear = 2026;
const std::string kWhat = "sales-plan customer-editor";

QString dept(int n) { return QStringLiteral("D%1").arg(n, 2, 10, QLatin1Char('0')); }
QString customer(int n) { return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')); }
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    QSqlDatabase &db = c.rawDatabase();
    db.transaction();
    bench::PreparedSet prepared(db);
    QVariantList values;
    for (int n = 1; n <= kDepartments; ++n)
        values << dept(n) << QStringLiteral("销售%1部").arg(n) << 1;
    prepared.writeRows(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES "),
                       QStringLiteral("(?, ?, ?)"), 3, values);
    values.clear();
    for (int n = 1; n <= kCustomers; ++n)
        values << customer(n) << QStringLiteral("客户%1").arg(n);
    prepared.writeRows(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES "), QStringLiteral("(?, ?)"), 2,
                       values);
    values.clear();
    for (int n = 1; n <= kMaterials; ++n)
        values << material(n) << QStringLiteral("型号%1").arg(n) << 1;
    prepared.writeRows(QStringLiteral("INSERT INTO gy_material (MNumber, MName, issale) VALUES "),
                       QStringLiteral("(?, ?, ?)"), 3, values);
    const QString head = QStringLiteral("INSERT INTO Xs_Plan (PlanID, PlanKind, PlanKey, DeptCode, CusCode, WareCode, "
                                        "KjYear, Period, PlanMoney, PlanMoneyMin, PlanAmount) VALUES ");
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant none(QMetaType::fromType<QString>());
    long long id = 0;
    auto plan = [&](int kind, const QString &d, const QString &second, int year) {
        values.clear();
        const QString key = d + QChar(0x1F) + second;
        for (int p = 0; p <= 12; ++p) {
            const int month = 100 + p % 7;
            const int v = p == 0 ? 0 : month;
            values << ++id << kind << key << d << (kind == 2 ? QVariant(second) : none)
                   << (kind == 3 ? QVariant(second) : none) << year << p << (p == 0 ? 12 * 100 : v)
                   << (kind == 2 ? v : 0) << (kind == 3 ? v : 0);
        }
        prepared.writeRows(head, row, 11, values);
    };
    for (int d = 1; d <= kDepartments; ++d)
        for (int cu = 1; cu <= kCustomers; ++cu) {
            plan(2, dept(d), customer(cu), kYear);
            plan(2, dept(d), customer(cu), kYear - 1);
        }
    for (int d = 1; d <= kDepartments; ++d)
        for (int m = 1; m <= kMaterials; ++m)
            plan(3, dept(d), material(m), kYear);
    db.commit();
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = '1412'"), {id + 1});
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::Times &times()
{
    static bench::Times t;
    return t;
}

bench::BenchAccountSets &sets()
{
    static bench::BenchAccountSets s(QStringLiteral("salesplanbench"), "sales plans", fill);
    return s;
}

void printRatios()
{
    bench::printRatio(times(), kWhat, "editor", "bare", 2);
    std::fflush(stdout);
    sets().close();
}

struct PlanRow {
    QString key;
    long long id;
    int period;
    QVariant money, quota;
    QString deptCode, deptName, cusCode, cusName;
};

const QString kBare = QStringLiteral(
    "SELECT p.PlanKey, p.PlanID, p.Period, p.PlanMoney, p.PlanMoneyMin, p.DeptCode, d.DeptName, p.CusCode, c.CusName "
    "FROM Xs_Plan p JOIN Gy_Department d ON d.DeptCode = p.DeptCode JOIN Gy_Customer c ON c.CusCode = p.CusCode "
    "WHERE p.PlanKind = 2 AND p.KjYear = 2026 ORDER BY p.PlanKey, p.Period");

void BM_CustomerPlanEditor(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    s->ctx.Int_AccYear = kYear;
    ly::Xs_P_CusPlan window;
    window.resize(1000, 700);
    QImage canvas(window.WglrGrid->size(), QImage::Format_ARGB32_Premultiplied);
    long long windowRows = 0, bareRows = 0;
    auto windowRound = [&] {
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        window.setWindowParams({.Lng_PlanYear = kYear});
        window.loadWindow();
        window.WglrGrid->render(&canvas); // the first screen, formatted
        const double sec = bench::seconds(t);
        windowRows = 0;
        while (window.isMarkedRow(window.WglrGrid->FixedRows() + int(windowRows)))
            ++windowRows;
        return sec;
    };
    std::vector<PlanRow> rows;
    auto bare = [&] {
        rows.clear();
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        QSqlQuery q = bench::bareQuery(c.rawDatabase());
        q.exec(kBare);
        while (q.next())
            rows.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3), q.value(4),
                            q.value(5).toString(), q.value(6).toString(), q.value(7).toString(), q.value(8).toString()});
        const double sec = bench::seconds(t);
        bareRows = (long long)rows.size();
        return sec;
    };
    for (auto _ : state)
        bench::keepPair(times(), kWhat, "editor", "bare", engine.c_str(), bench::takePairs(windowRound, bare));
    if (windowRows * 13 != bareRows || windowRows != kDepartments * kCustomers)
        state.SkipWithError(("the rows differ: " + std::to_string(windowRows) + " plans against " +
                             std::to_string(bareRows) + " rows")
                                .c_str());
}

struct SalesPlanRegistrar {
    SalesPlanRegistrar()
    {
        qAddPostRoutine(printRatios);
        bench::registerAlternated(kWhat, BM_CustomerPlanEditor);
    }
};

const SalesPlanRegistrar salesPlanRegistrar;

} // namespace
