// The material file on 600,000 generated materials in 200 stock classes (20
// classes of 9 subclasses each) and as many purchase classes:
//  - the finder by code, by exact name (three materials share each name) and
//    by name and model, against one bare indexed query of the same lookup;
//  - the material window's list of one stock class with its subclasses (the
//    class click) and of one purchase class (the query dialog), against the
//    bare query of a range on the indexed column returning the same rows;
//  - the full list (刷新) and a code-contains query, against the bare query
//    of the same rows, with the resident memory the full list adds.
// The bare queries run on Qt SQL directly and read every value.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "basedata/Gy_Material.h"
#include "basedata/Material.h"
#include "basedata/MaterialQuery.h"
#include "widgets/Grid.h"
#include "core/Session.h"
#include "widgets/WindowRegistry.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

namespace bench = ly::bench;

constexpr int kMaterials = 600000;

bench::Times &materialTimes()
{
    static bench::Times times;
    return times;
}

std::map<std::string, std::string> &materialNotes()
{
    static std::map<std::string, std::string> notes;
    return notes;
}

// Resident and peak memory of the process, in MB (Linux).
std::pair<double, double> memoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            const auto kb = [&](const char *key) { return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                rss = kb("VmRSS:");
            else if (line.startsWith("VmHWM:"))
                peak = kb("VmHWM:");
        }
    }
    return {rss, peak};
}

void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    {
        ly::Transaction t(c);
        for (int top = 1; top <= 20; ++top) {
            const QString code = QStringLiteral("%1").arg(top, 2, 10, QLatin1Char('0'));
            c.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), code},
                                                       {QStringLiteral("InvSortName"), QStringLiteral("类") + code}});
            c.insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), code},
                                                       {QStringLiteral("PurSortName"), QStringLiteral("采购类") + code},
                                                       {QStringLiteral("CodeLevel"), 1}, {QStringLiteral("EndFlag"), 0}});
            for (int sub = 1; sub <= 9; ++sub) {
                const QString child = code + QStringLiteral("%1").arg(sub, 2, 10, QLatin1Char('0'));
                c.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), child},
                                                           {QStringLiteral("InvSortName"), QStringLiteral("类") + child},
                                                           {QStringLiteral("ParentCode"), code}});
                c.insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), child},
                                                           {QStringLiteral("PurSortName"), QStringLiteral("采购类") + child},
                                                           {QStringLiteral("ParentCode"), code},
                                                           {QStringLiteral("CodeLevel"), 2}});
            }
        }
        t.commit();
    }
    // Material n: code M0000001.., name PN<n mod 200000> (three materials a
    // name), model P<n mod 7>, a leaf class of each tree.
    const QString cols = QStringLiteral(
        "INSERT INTO gy_material (MNumber, MName, model, caizhi, fengzhuang, baozhuang, invsortcode, pursortcode, "
        "primaryunitname, cess, consultprice, planprice, issale, ispurchase) ");
    const QString select = pg
        ? QStringLiteral("SELECT 'M' || lpad(n::text, 7, '0'), 'PN' || (n % 200000), 'P' || (n % 7), '', "
                         "'贴片元件' || n, 'BRAND' || (n % 50), lpad((1 + n % 20)::text, 2, '0') || "
                         "lpad((1 + (n / 20) % 9)::text, 2, '0'), lpad((1 + n % 20)::text, 2, '0') || "
                         "lpad((1 + (n / 20) % 9)::text, 2, '0'), '个', 13, (n % 100) / 10.0, 0, 1, 1 "
                         "FROM generate_series(1, %1) n")
        : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                         "SELECT 'M' || printf('%07d', n), 'PN' || (n % 200000), 'P' || (n % 7), '', "
                         "'贴片元件' || n, 'BRAND' || (n % 50), printf('%02d%02d', 1 + n % 20, 1 + (n / 20) % 9), "
                         "printf('%02d%02d', 1 + n % 20, 1 + (n / 20) % 9), '个', 13, (n % 100) / 10.0, 0, 1, 1 FROM s");
    c.beginTrans();
    c.executeDirect(cols + select.arg(kMaterials));
    c.commitTrans();
    c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &materialSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("materialbench"), "material", [](ly::Session &s) {
        s.params.Int_PriceWidth = 16;
        s.params.Int_PriceDecimals = 4;
        fill(s.DataConnect());
    });
    return sets;
}

void printMaterialRatios()
{
    const struct {
        const char *what, *a, *b;
        double target;
    } ratios[] = {
        {"finder-code", "finder", "bare", 5},       {"finder-name", "finder", "bare", 5},
        {"finder-name-model", "finder", "bare", 5}, {"class-list", "list", "bare", 2},
        {"purchase-class-list", "list", "bare", 2}, {"full-list600k", "list", "bare", 3},
        {"code-contains", "list", "bare", 3},
    };
    for (const bench::EngineName &eng : bench::kEngines) {
        for (const auto &r : ratios)
            bench::printRatio(materialTimes(), std::string("material ") + r.what, r.a, r.b, r.target, eng.name);
        if (materialNotes().count(eng.name))
            std::printf("%s\n", materialNotes()[eng.name].c_str());
    }
    std::fflush(stdout);
    materialSets().close();
}

// The engine's session, installed as the current one.
ly::Session *materialSession(ly::Engine engine)
{
    ly::Session *s = materialSets().session(engine);
    if (s)
        ly::Session::install(s);
    return s;
}

QString codeOf(long long n) { return QStringLiteral("M%1").arg(n, 7, 10, QLatin1Char('0')); }

enum class Kind { Code, Name, NameModel };

void BM_FinderBare(benchmark::State &state, ly::Engine e, Kind kind, std::string name)
{
    ly::Session *s = materialSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const QString sql = kind == Kind::Code   ? QStringLiteral("SELECT * FROM gy_material WHERE MNumber = ?")
                        : kind == Kind::Name ? QStringLiteral("SELECT * FROM gy_material WHERE MName = ?")
                                             : QStringLiteral("SELECT * FROM gy_material WHERE MName = ? AND model = ?");
    // Prepared once, as the data layer keeps its statements.
    QSqlQuery q = bench::bareQuery(c.rawDatabase());
    q.prepare(sql);
    long long n = 1;
    bench::RoundTimer timer;
    for (auto _ : state) {
        n = (n * 7919) % 199999 + 1;
        timer.start();
        q.addBindValue(kind == Kind::Code ? codeOf(n) : QStringLiteral("PN%1").arg(n));
        if (kind == Kind::NameModel)
            q.addBindValue(QStringLiteral("P%1").arg(n % 7));
        q.exec();
        bench::readEveryValue(q);
        timer.stop();
    }
    timer.keep(materialTimes(), name, state);
}

void BM_Finder(benchmark::State &state, ly::Engine e, Kind kind, std::string name)
{
    ly::Session *s = materialSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::MaterialFinder finder(s->DataConnect());
    long long n = 1;
    bench::RoundTimer timer;
    for (auto _ : state) {
        n = (n * 7919) % 199999 + 1;
        timer.start();
        std::optional<ly::MaterialRecord> m;
        if (kind == Kind::Code)
            m = finder.byCode(codeOf(n));
        else if (kind == Kind::Name)
            m = finder.byCodeOrName(QStringLiteral("PN%1").arg(n), ly::SaleableOnly);
        else
            m = finder.byNameAndModel(QStringLiteral("PN%1").arg(n), QStringLiteral("P%1").arg(n % 7));
        timer.stop();
        if (!m || (kind == Kind::Name && m->MNumber != codeOf(n)))
            state.SkipWithError("the finder missed");
    }
    timer.keep(materialTimes(), name, state);
}

enum class ListKind { StockClass, PurchaseClass, Full, Contains };

// The bare queries: the statement the list runs, with the same rows and
// columns, a range on the indexed class column for the class click.
std::pair<QString, QVariantList> bareList(ListKind kind)
{
    const QString select = QStringLiteral("SELECT ") + ly::Gy_Material::listColumns() + QStringLiteral(" FROM Gy_V_material");
    const QString order = QStringLiteral(" ORDER BY MNumber");
    switch (kind) {
    case ListKind::StockClass:
        return {select + QStringLiteral(" WHERE invsortcode >= ? AND invsortcode < ?") + order,
                {QStringLiteral("07"), QStringLiteral("08")}};
    case ListKind::PurchaseClass:
        return {select + QStringLiteral(" WHERE pursortcode = ?") + order, {QStringLiteral("0705")}};
    case ListKind::Full:
        return {select + order, {}};
    case ListKind::Contains:
        return {select + QStringLiteral(" WHERE MNumber LIKE ?") + order, {QStringLiteral("%4321%")}};
    }
    return {};
}

void BM_ListBare(benchmark::State &state, ly::Engine e, ListKind kind, std::string name)
{
    ly::Session *s = materialSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    const auto [sql, args] = bareList(kind);
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(bench::bareRows(s->DataConnect().rawDatabase(), sql, args));
        timer.stop();
    }
    timer.keep(materialTimes(), name, state);
}

void BM_List(benchmark::State &state, ly::Engine e, ListKind kind, std::string name, std::string engine)
{
    ly::Session *s = materialSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::WindowRegistry registry;
    ly::WindowRegistryScope scope(registry);
    ly::registerMaterialWindows(registry);
    ly::Gy_Material w;
    w.FormLoad();
    auto *q = registry.instance<ly::Gy_MaterialQuery>(QStringLiteral("Gy_MaterialQuery"));
    q->fieldLayout(); // loaded before the conditions are entered, as when it is shown
    if (kind == ListKind::PurchaseClass)
        q->LrText[3]->setValue(QStringLiteral("采购类0705"), QStringLiteral("0705"));
    if (kind == ListKind::Contains)
        q->LrText[0]->setValue(QStringLiteral("4321"));
    const long long expected = bench::bareRows(s->DataConnect().rawDatabase(), bareList(kind).first, bareList(kind).second);
    const auto before = memoryMb();
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        switch (kind) {
        case ListKind::StockClass:
            w.nodeClicked(w.node(QStringLiteral("T07")));
            break;
        case ListKind::Full:
            w.LoadRecords();
            break;
        default:
            w.LoadRecords(q->condition());
            break;
        }
        timer.stop();
        const long long rows = w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows();
        if (rows != expected)
            state.SkipWithError("the list holds other rows than the bare query");
    }
    if (kind == ListKind::Full) {
        const auto after = memoryMb();
        materialNotes()[engine] = QStringLiteral("memory material full-list600k %1: %2 rows listed, resident +%3 MB "
                                                 "(%4 MB), peak %5 MB")
                                      .arg(QString::fromStdString(engine))
                                      .arg(expected)
                                      .arg(after.first - before.first, 0, 'f', 0)
                                      .arg(after.first, 0, 'f', 0)
                                      .arg(after.second, 0, 'f', 0)
                                      .toStdString();
    }
    timer.keep(materialTimes(), name, state);
}

struct MaterialRegistrar {
    MaterialRegistrar()
    {
        qAddPostRoutine(printMaterialRatios);
        for (const bench::EngineName &eng : bench::kEngines) {
            const ly::Engine e = eng.engine;
            const std::string en = eng.name;
            for (auto [kind, what] : {std::pair{Kind::Code, "finder-code"}, std::pair{Kind::Name, "finder-name"},
                                      std::pair{Kind::NameModel, "finder-name-model"}}) {
                const std::string bare = bench::benchName(std::string("material ") + what, "bare", en);
                const std::string layer = bench::benchName(std::string("material ") + what, "finder", en);
                benchmark::RegisterBenchmark(bare.c_str(), BM_FinderBare, e, kind, bare)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(layer.c_str(), BM_Finder, e, kind, layer)->Unit(benchmark::kMicrosecond);
            }
            for (auto [kind, what, iterations] :
                 {std::tuple{ListKind::StockClass, "class-list", 0}, std::tuple{ListKind::PurchaseClass, "purchase-class-list", 0},
                  std::tuple{ListKind::Contains, "code-contains", 0}, std::tuple{ListKind::Full, "full-list600k", 3}}) {
                const std::string bare = bench::benchName(std::string("material ") + what, "bare", en);
                const std::string layer = bench::benchName(std::string("material ") + what, "list", en);
                auto *b = benchmark::RegisterBenchmark(bare.c_str(), BM_ListBare, e, kind, bare)->Unit(benchmark::kMillisecond);
                auto *l = benchmark::RegisterBenchmark(layer.c_str(), BM_List, e, kind, layer, en)->Unit(benchmark::kMillisecond);
                if (iterations) {
                    b->Iterations(iterations);
                    l->Iterations(iterations);
                }
            }
        }
    }
};

const MaterialRegistrar materialRegistrar;

} // namespace
