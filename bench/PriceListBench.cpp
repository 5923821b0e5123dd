// The customer price list of 100,000 rows loaded through its view into the
// price list window's grid (the window's query of every row, its blank rows,
// the first screen painted), against the fastest way the engine answers the
// same question: one ordered statement over the price list's unique index
// with the names joined in, read on the bare Qt SQL layer into a vector of
// rows. The two sides are taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "sales/settings/PriceListWindow.h"
#include "widgets/Grid.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

constexpr int kCustomers = 200;
constexpr int kMaterials = 500; // customers x materials = the price list's rows
const std::string kWhat = "period-close price-list";

QString customer(int n) { return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')); }
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    QSqlDatabase &db = c.rawDatabase();
    db.transaction();
    bench::PreparedSet prepared(db);
    QVariantList values;
    for (int n = 1; n <= kCustomers; ++n)
        values << customer(n) << QStringLiteral("客户%1").arg(n);
    prepared.writeRows(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES "), QStringLiteral("(?, ?)"), 2,
                       values);
    values.clear();
    for (int n = 1; n <= kMaterials; ++n)
        values << material(n) << QStringLiteral("型号%1").arg(n) << QStringLiteral("SOP8") << QStringLiteral("个");
    prepared.writeRows(QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) VALUES "),
                       QStringLiteral("(?, ?, ?, ?)"), 4, values);
    values.clear();
    long long id = 0;
    for (int cu = 1; cu <= kCustomers; ++cu)
        for (int m = 1; m <= kMaterials; ++m)
            values << ++id << customer(cu) << material(m) << (m % 3) * 100 << QStringLiteral("1.25")
                   << QDate(2026, 1, 1 + m % 28).toString(Qt::ISODate);
    prepared.writeRows(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                      "CapitalUnitTaxPrice, PriceDate) VALUES "),
                       QStringLiteral("(?, ?, ?, ?, ?, ?)"), 6, values);
    db.commit();
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = '3301'"), {id + 1});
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
    static bench::BenchAccountSets s(QStringLiteral("pricelistbench"), "price list", fill);
    return s;
}

void printRatios()
{
    bench::printRatio(times(), kWhat, "window", "bare", 2);
    std::fflush(stdout);
    sets().close();
}

// A row as the window shows it, read by the bare side.
struct ShownRow {
    long long id;
    QString cusCode, cusName, wareCode, name, model, unit;
    QVariant quantity, price, date;
};

const QString kBare = QStringLiteral(
    "SELECT p.PriceListId, p.CusCode, c.CusName, p.WareCode, m.MName, m.model, m.saleunitname, p.Quantity, "
    "p.CapitalUnitTaxPrice, p.PriceDate FROM Xs_PriceList p "
    "LEFT JOIN Gy_Customer c ON c.CusCode = p.CusCode LEFT JOIN gy_material m ON m.MNumber = p.WareCode "
    "ORDER BY p.CusCode, p.WareCode");

void BM_PriceList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::XS_B_PriceList window;
    window.resize(1000, 700);
    window.loadWindow();
    QImage canvas(window.WglrGrid->size(), QImage::Format_ARGB32_Premultiplied);
    long long windowRows = 0, bareRows = 0;
    auto windowRound = [&] {
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        window.Sub_Query();
        window.WglrGrid->render(&canvas); // the first screen, formatted
        const double sec = bench::seconds(t);
        windowRows = 0;
        while (window.isMarkedRow(window.WglrGrid->FixedRows() + int(windowRows)))
            ++windowRows;
        return sec;
    };
    std::vector<ShownRow> rows;
    auto bare = [&] {
        rows.clear();
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        QSqlQuery q = bench::bareQuery(c.rawDatabase());
        q.exec(kBare);
        while (q.next())
            rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7), q.value(8),
                            q.value(9)});
        const double sec = bench::seconds(t);
        bareRows = (long long)rows.size();
        return sec;
    };
    for (auto _ : state)
        bench::keepPair(times(), kWhat, "window", "bare", engine.c_str(), bench::takePairs(windowRound, bare));
    if (windowRows != bareRows || bareRows != kCustomers * kMaterials)
        state.SkipWithError(("the rows differ: " + std::to_string(windowRows) + " against " + std::to_string(bareRows))
                                .c_str());
}

struct PriceListRegistrar {
    PriceListRegistrar()
    {
        qAddPostRoutine(printRatios);
        bench::registerAlternated(kWhat, BM_PriceList);
    }
};

const PriceListRegistrar priceListRegistrar;

} // namespace
