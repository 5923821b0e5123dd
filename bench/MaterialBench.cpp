// The material file on 600,000 generated materials in 200 stock classes (20
// classes of 9 subclasses each) and as many purchase classes:
//  - the finder by code, by exact name (three materials share each name) and
//    by name and model, against one bare indexed query of the same lookup;
//  - the material window's list of one stock class with its subclasses (the
//    class click) and of one purchase class (the query dialog), against the
//    bare query of a range on the indexed column returning the same rows;
//  - a code-contains query against the bare query of the same rows (no index
//    answers "contains": the table is read either way);
//  - the full list (刷新) against what a screen of it needs from the engine,
//    the count and one indexed page, with the resident memory it adds.
// Each pair is measured alternately, several samples a side, and compared by
// medians. The bare queries run on Qt SQL directly and read every value.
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
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

namespace bench = ly::bench;

constexpr int kMaterials = 600000;

std::map<std::string, std::string> &materialNotes()
{
    static std::map<std::string, std::string> notes;
    return notes;
}

// Resident memory of the process, in MB (Linux).
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

struct Line {
    std::string what;
    const char *a, *b;
    double ta, tb, target;
};
std::map<std::string, std::vector<Line>> &materialLines()
{
    static std::map<std::string, std::vector<Line>> lines;
    return lines;
}

void printMaterialRatios()
{
    for (const bench::EngineName &eng : bench::kEngines) {
        for (const Line &l : materialLines()[eng.name])
            std::printf("ratio material %s %s: %s/%s = %.2f (target <= %g)   [%.3f ms / %.3f ms]\n", l.what.c_str(),
                        eng.name, l.a, l.b, l.ta / l.tb, l.target, l.ta * 1e3, l.tb * 1e3);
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

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

enum class Kind { Code, Name, NameModel };

enum class ListKind { StockClass, PurchaseClass, Full, Contains };

// The engine's quickest answer to what the list shows: a range on the indexed
// class column, the purchase class by its index, every code containing the
// text (no index answers that: the table is read), and for the whole list
// what a screen of it needs: how many rows there are and the first page.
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
        return {select + order + QStringLiteral(" LIMIT 100"), {}};
    case ListKind::Contains:
        return {select + QStringLiteral(" WHERE MNumber LIKE ?") + order, {QStringLiteral("%4321%")}};
    }
    return {};
}

void BM_Material(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = materialSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    std::vector<Line> &lines = materialLines()[engine];
    lines.clear();
    for (auto _ : state) {
        // The finder against one indexed query of the same material, each
        // prepared once, as the data layer keeps its statements.
        for (auto [kind, what] : {std::pair{Kind::Code, "finder-code"}, std::pair{Kind::Name, "finder-name"},
                                  std::pair{Kind::NameModel, "finder-name-model"}}) {
            const QString sql = kind == Kind::Code   ? QStringLiteral("SELECT * FROM gy_material WHERE MNumber = ?")
                                : kind == Kind::Name ? QStringLiteral("SELECT * FROM gy_material WHERE MName = ?")
                                                     : QStringLiteral("SELECT * FROM gy_material WHERE MName = ? AND model = ?");
            QSqlQuery q = bench::bareQuery(c.rawDatabase());
            q.prepare(sql);
            ly::MaterialFinder finder(c);
            long long n = 1;
            auto bare = [&] {
                n = (n * 7919) % 199999 + 1;
                QElapsedTimer t;
                t.start();
                q.addBindValue(kind == Kind::Code ? codeOf(n) : QStringLiteral("PN%1").arg(n));
                if (kind == Kind::NameModel)
                    q.addBindValue(QStringLiteral("P%1").arg(n % 7));
                q.exec();
                bench::readEveryValue(q);
                return seconds(t);
            };
            auto layer = [&] {
                n = (n * 7919) % 199999 + 1;
                QElapsedTimer t;
                t.start();
                std::optional<ly::MaterialRecord> m;
                if (kind == Kind::Code)
                    m = finder.byCode(codeOf(n));
                else if (kind == Kind::Name)
                    m = finder.byCodeOrName(QStringLiteral("PN%1").arg(n), ly::SaleableOnly);
                else
                    m = finder.byNameAndModel(QStringLiteral("PN%1").arg(n), QStringLiteral("P%1").arg(n % 7));
                const double sec = seconds(t);
                if (!m || (kind == Kind::Name && m->MNumber != codeOf(n)))
                    state.SkipWithError("the finder missed");
                return sec;
            };
            const auto [a, b] = bench::alternate(200, layer, bare);
            lines.push_back({what, "finder", "bare", a, b, 5});
        }

        // The material window's lists.
        ly::WindowRegistry registry;
        ly::WindowRegistryScope scope(registry);
        ly::registerMaterialWindows(registry);
        ly::Gy_Material w;
        w.FormLoad();
        auto *query = registry.instance<ly::Gy_MaterialQuery>(QStringLiteral("Gy_MaterialQuery"));
        query->fieldLayout(); // loaded before the conditions are entered, as when it is shown
        for (auto [kind, what, samples, target] :
             {std::tuple{ListKind::StockClass, "class-list", 7, 2.0}, std::tuple{ListKind::PurchaseClass, "purchase-class-list", 7, 2.0},
              std::tuple{ListKind::Contains, "code-contains", 5, 3.0}, std::tuple{ListKind::Full, "full-list600k", 3, 3.0}}) {
            query->LrText[3]->setValue(kind == ListKind::PurchaseClass ? QStringLiteral("采购类0705") : QString(),
                                       kind == ListKind::PurchaseClass ? QStringLiteral("0705") : QString());
            query->LrText[0]->setValue(kind == ListKind::Contains ? QStringLiteral("4321") : QString());
            const auto [sql, args] = bareList(kind);
            QSqlQuery count = bench::bareQuery(c.rawDatabase());
            count.prepare(QStringLiteral("SELECT COUNT(*) FROM gy_material"));
            auto bare = [&, sql = sql, args = args] {
                QElapsedTimer t;
                t.start();
                if (kind == ListKind::Full) {
                    count.exec();
                    bench::readEveryValue(count);
                }
                benchmark::DoNotOptimize(bench::bareRows(c.rawDatabase(), sql, args));
                return seconds(t);
            };
            const double before = residentMb();
            long long listed = 0;
            auto list = [&] {
                QElapsedTimer t;
                t.start();
                switch (kind) {
                case ListKind::StockClass:
                    w.nodeClicked(w.node(QStringLiteral("T07")));
                    break;
                case ListKind::Full: {
                    // The first screen: the list opened and its first rows' texts read, as a paint reads them.
                    w.LoadRecords();
                    const ly::Grid &g = *w.CzxsGrid;
                    for (int r = g.FixedRows(); r < std::min(g.Rows(), g.FixedRows() + 40); ++r)
                        for (int col = 0; col < g.Cols(); ++col)
                            benchmark::DoNotOptimize(g.TextMatrix(r, col));
                    break;
                }
                default:
                    w.LoadRecords(query->condition());
                    break;
                }
                const double sec = seconds(t);
                listed = w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows();
                return sec;
            };
            const auto [a, b] = bench::alternate(samples, list, bare);
            if (kind == ListKind::Full) {
                count.exec();
                count.next();
                if (listed != count.value(0).toLongLong())
                    state.SkipWithError("the full list holds another number of rows than the table");
            } else if (listed != bench::bareRows(c.rawDatabase(), sql, args))
                state.SkipWithError("the list holds other rows than the bare query");
            lines.push_back({what, kind == ListKind::Full ? "first-screen" : "list", kind == ListKind::Full ? "count+page" : "bare", a, b, target});
            if (kind == ListKind::Full)
                materialNotes()[engine] = QStringLiteral("memory material full-list600k %1: %2 rows listed, resident +%3 MB "
                                                         "(%4 MB)")
                                              .arg(QString::fromStdString(engine))
                                              .arg(listed)
                                              .arg(residentMb() - before, 0, 'f', 0)
                                              .arg(residentMb(), 0, 'f', 0)
                                              .toStdString();
        }
    }
}

struct MaterialRegistrar {
    MaterialRegistrar()
    {
        qAddPostRoutine(printMaterialRatios);
        for (const bench::EngineName &eng : bench::kEngines)
            benchmark::RegisterBenchmark(bench::benchName("material", "alternated", eng.name).c_str(), BM_Material,
                                         eng.engine, std::string(eng.name))
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }
};

const MaterialRegistrar materialRegistrar;

} // namespace
