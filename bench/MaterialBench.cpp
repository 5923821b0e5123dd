// The material file on 600,000 generated materials in 200 stock classes (20
// classes of 9 subclasses each) and as many purchase classes:
//  - the finder by code, by exact name (three materials share each name) and
//    by name and model, against one bare indexed query of the same lookup;
//  - the material window's list of one stock class with its subclasses (the
//    class click, 30,000 rows: a first screen of a long list) against the
//    count of the class's range on its index and one indexed page of it;
//  - the list of one purchase class (the query dialog, 3,333 rows, read
//    whole) against the bare query of the same rows on its index;
//  - a code-contains query against the bare query of the same rows (no index
//    answers "contains": the table is read either way);
//  - the full list (刷新) against what a screen of it needs from the engine,
//    the count and one indexed page, with the resident memory it adds.
// A long list's side reads its first screen's texts, as a paint does.
// Each ratio's two sides are taken in pairs. The bare queries run on Qt SQL directly, are prepared once and
// read every value.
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

const int kMaterials = bench::sized(600000, 60000);
const int kNames = kMaterials / 3; // three materials a name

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
    // Material n: code M0000001.., name PN<n mod kNames> (three materials a
    // name), model P<n mod 7>, a leaf class of each tree.
    const QString cols = QStringLiteral(
        "INSERT INTO gy_material (MNumber, MName, model, caizhi, fengzhuang, baozhuang, invsortcode, pursortcode, "
        "primaryunitname, cess, consultprice, planprice, issale, ispurchase) ");
    const QString select = pg
        ? QStringLiteral("SELECT 'M' || lpad(n::text, 7, '0'), 'PN' || (n % NAMES), 'P' || (n % 7), '', "
                         "'贴片元件' || n, 'BRAND' || (n % 50), lpad((1 + n % 20)::text, 2, '0') || "
                         "lpad((1 + (n / 20) % 9)::text, 2, '0'), lpad((1 + n % 20)::text, 2, '0') || "
                         "lpad((1 + (n / 20) % 9)::text, 2, '0'), '个', 13, (n % 100) / 10.0, 0, 1, 1 "
                         "FROM generate_series(1, %1) n")
        : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                         "SELECT 'M' || printf('%07d', n), 'PN' || (n % NAMES), 'P' || (n % 7), '', "
                         "'贴片元件' || n, 'BRAND' || (n % 50), printf('%02d%02d', 1 + n % 20, 1 + (n / 20) % 9), "
                         "printf('%02d%02d', 1 + n % 20, 1 + (n / 20) % 9), '个', 13, (n % 100) / 10.0, 0, 1, 1 FROM s");
    c.beginTrans();
    c.executeDirect(cols + QString(select).replace(QStringLiteral("NAMES"), QString::number(kNames)).arg(kMaterials));
    c.commitTrans();
    // A settled database, as the engine's own maintenance leaves it: on
    // PostgreSQL the visibility map set, so that a count can read an index
    // alone.
    c.executeDirect(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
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
    bench::Pairs pairs;
    double target;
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
            bench::printRatioLine("material " + l.what + " " + eng.name, std::string(l.a) + "/" + l.b,
                                  bench::targetText(l.target), l.pairs);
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

using bench::seconds;

enum class Kind { Code, Name, NameModel };

enum class ListKind { StockClass, PurchaseClass, Full, Contains };

// The engine's quickest answer to what the list shows, each statement
// prepared once and read forward only. A list longer than a screen shows its
// first page and needs its length (the scroll bar): for those the bare side
// is the count on the table's own index (the class range on
// (invsortcode, MNumber), the whole table without the view's joins) and the
// first page of the same rows in code order. A short list is read whole,
// and so is the bare side: the purchase class by its index, every code
// containing the text (no index answers that: the table is read).
struct BareList {
    QString count; // empty: the rows are read whole
    QString rows;
    QVariantList args;
};
BareList bareList(ListKind kind, ly::Engine engine)
{
    const QString select = QStringLiteral("SELECT ") + ly::Gy_Material::listColumns() + QStringLiteral(" FROM Gy_V_material");
    const QString order = QStringLiteral(" ORDER BY MNumber");
    const QString page = QStringLiteral(" LIMIT 100");
    switch (kind) {
    case ListKind::StockClass: {
        // The page by a walk of the code order until a hundred of the class
        // are met (one in twenty rows): SQLite would read the class's whole
        // range by its index and sort it, so its term is kept off the index
        // (a unary plus); PostgreSQL walks by itself.
        const QString range = QStringLiteral(" WHERE invsortcode >= ? AND invsortcode < ?");
        const QString walk = engine == ly::Engine::SQLite ? QStringLiteral(" WHERE +invsortcode >= ? AND +invsortcode < ?")
                                                          : range;
        return {QStringLiteral("SELECT COUNT(*) FROM gy_material") + range, select + walk + order + page,
                {QStringLiteral("07"), QStringLiteral("08")}};
    }
    case ListKind::PurchaseClass:
        return {{}, select + QStringLiteral(" WHERE pursortcode = ?") + order, {QStringLiteral("0705")}};
    case ListKind::Full:
        return {QStringLiteral("SELECT COUNT(*) FROM gy_material"), select + order + page, {}};
    case ListKind::Contains:
        return {{}, select + QStringLiteral(" WHERE MNumber LIKE ?") + order, {QStringLiteral("%4321%")}};
    }
    return {};
}

// A statement prepared once; each run binds its values again and reads every
// value of every row. Gives the rows, or the first value for a count.
class Prepared {
public:
    Prepared(const QSqlDatabase &db, const QString &sql) : q_(bench::bareQuery(db)) { q_.prepare(sql); }
    long long rows(const QVariantList &args)
    {
        bind(args);
        return bench::readEveryValue(q_);
    }
    long long first(const QVariantList &args)
    {
        bind(args);
        return q_.next() ? q_.value(0).toLongLong() : -1;
    }

private:
    void bind(const QVariantList &args)
    {
        for (int i = 0; i < args.size(); ++i)
            q_.bindValue(i, args.at(i));
        q_.exec();
    }
    QSqlQuery q_;
};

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
                n = (n * 7919) % (kNames - 1) + 1;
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
                n = (n * 7919) % (kNames - 1) + 1;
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
            lines.push_back({what, "finder", "bare", bench::takePairs(layer, bare), 5});
        }

        // The material window's lists.
        ly::WindowRegistry registry;
        ly::WindowRegistryScope scope(registry);
        ly::registerMaterialWindows(registry);
        ly::Gy_Material w;
        w.FormLoad();
        auto *query = registry.instance<ly::Gy_MaterialQuery>(QStringLiteral("Gy_MaterialQuery"));
        query->fieldLayout(); // loaded before the conditions are entered, as when it is shown
        for (auto [kind, what, target] :
             {std::tuple{ListKind::StockClass, "class-list", 2.0}, std::tuple{ListKind::PurchaseClass, "purchase-class-list", 2.0},
              std::tuple{ListKind::Contains, "code-contains", 3.0}, std::tuple{ListKind::Full, "full-list600k", 3.0}}) {
            query->LrText[3]->setValue(kind == ListKind::PurchaseClass ? QStringLiteral("采购类0705") : QString(),
                                       kind == ListKind::PurchaseClass ? QStringLiteral("0705") : QString());
            query->LrText[0]->setValue(kind == ListKind::Contains ? QStringLiteral("4321") : QString());
            const BareList bareSql = bareList(kind, e);
            const bool paged = !bareSql.count.isEmpty();
            Prepared count(c.rawDatabase(), paged ? bareSql.count : QStringLiteral("SELECT 1"));
            Prepared rows(c.rawDatabase(), bareSql.rows);
            auto bare = [&] {
                QElapsedTimer t;
                t.start();
                if (paged)
                    benchmark::DoNotOptimize(count.first(bareSql.args));
                benchmark::DoNotOptimize(rows.rows(bareSql.args));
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
                case ListKind::Full:
                    w.LoadRecords();
                    break;
                default:
                    w.LoadRecords(query->condition());
                    break;
                }
                // The first screen's texts read, as a paint reads them.
                const ly::Grid &g = *w.CzxsGrid;
                for (int r = g.FixedRows(); r < std::min(g.Rows(), g.FixedRows() + 40); ++r)
                    for (int col = 0; col < g.Cols(); ++col)
                        benchmark::DoNotOptimize(g.TextMatrix(r, col));
                const double sec = seconds(t);
                listed = w.CzxsGrid->Rows() - w.CzxsGrid->FixedRows();
                return sec;
            };
            bench::Pairs pairs = bench::takePairs(list, bare);
            // The list holds as many rows as the question has.
            const long long expected =
                paged ? count.first(bareSql.args)
                      : bench::bareRows(c.rawDatabase(), bareSql.rows, bareSql.args);
            if (listed != expected)
                state.SkipWithError("the list holds another number of rows than the bare query");
            lines.push_back({what, paged ? "first-screen" : "list", paged ? "count+page" : "bare", std::move(pairs), target});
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
        bench::registerAlternated("material", BM_Material);
    }
};

const MaterialRegistrar materialRegistrar;

} // namespace
