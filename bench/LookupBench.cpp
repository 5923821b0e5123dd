// The material lookup (F2 in a material cell) on 600,000 materials: opening
// it and locating a whole code, a name and initials that lie deep in the
// list (far below its first pages), then one further keystroke, each against
// the fastest answer the engine has for that screen of the list through Qt
// SQL: one probe of an index for the row (the key's index for the code, the
// trigram index for a name or initials) and one indexed page from it (LIMIT
// 100); for the whole code, the probe alone, which holds the row handed
// back. A further keystroke, a move within the list already open that takes
// microseconds, against the time a keystroke may take before an operator
// notices it (0.1 ms; one page alone is shown for comparison), its row
// checked against the engine's answer (the row found from the one the text
// found, the keys counted between). Each round opens the list, locates and
// types on, every step beside its bare answers of the same moment; the
// rounds give the pairs.
// Then the jumps right after the first screen (a drag of the scroll bar to
// the middle, Ctrl+End), whose rows are read at their own places, against
// the engine's statements for the same rows at the same places.
// Also the memory an open lookup allocates and holds: the list, its kept
// pages and the grid's rows, after scrolling through a few thousand rows,
// counted by the allocator (not the resident size, which a reused heap
// never shows).
//
// Printed as `ratio lookup-open <what> <engine>: <a>/<b> = X (target <= Y)`
// (a budget's line names the median time as its side a); a `compare` line
// shows a side without a target.
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/CodeLookup.h"
#include "db/Dialect.h"
#include "db/Pinyin.h"
#include "db/StoredQuery.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <QStringMatcher>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <malloc.h>
#include <map>

namespace {

namespace bench = ly::bench;

const int kMaterials = bench::sized(600000, 60000);
constexpr int kShownRows = 25; // what the lookup's grid shows at once

// The lookup of a material cell, as installed (Xs_CZ_Material).
const QString kLookupQuery =
    QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material WHERE issale = 1 ORDER BY MNumber");
const QString kPageQuery = kLookupQuery + QStringLiteral(" LIMIT 100");

const QVector<ly::LookupColumn> kColumns{{QStringLiteral("001"), QStringLiteral("MNumber")},
                                         {QStringLiteral("002"), QStringLiteral("MName")},
                                         {QStringLiteral("003"), QStringLiteral("model")},
                                         {QStringLiteral("004"), QStringLiteral("saleunitname")}};

// The bytes the allocator holds for the program now.
double allocatedMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Material n: code M0000001..; a name of one of a few kinds, most of them
// "贴片元件<n>", the ones the search texts find spread thinly through the
// second half of the codes (none in the first 300,000 rows); the stored
// initials as the data layer writes them.
void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    struct Kind {
        int modulus, rest;
        QString name;
    };
    const Kind kinds[] = {{997, 500, QStringLiteral("STM32F")},
                          {991, 300, QStringLiteral("RC0603FR-")},
                          {983, 200, QStringLiteral("电阻")}};
    const QString plain = QStringLiteral("贴片元件");
    const QString num = pg ? QStringLiteral("n::text") : QStringLiteral("n");
    QString name = QStringLiteral("CASE");
    QString initials = QStringLiteral("CASE");
    for (const Kind &k : kinds) {
        const QString when = QStringLiteral(" WHEN n > %3 AND n % %1 = %2 THEN ").arg(k.modulus).arg(k.rest).arg(kMaterials / 2);
        name += when + QStringLiteral("'%1' || %2").arg(k.name, num);
        initials += when + QStringLiteral("'%1' || %2").arg(ly::PinyinInitial(k.name), num);
    }
    name += QStringLiteral(" ELSE '%1' || %2 END").arg(plain, num);
    initials += QStringLiteral(" ELSE '%1' || %2 END").arg(ly::PinyinInitial(plain), num);
    const QString code = pg ? QStringLiteral("'M' || lpad(n::text, 7, '0')") : QStringLiteral("'M' || printf('%07d', n)");
    const QString rows = pg ? QStringLiteral("generate_series(1, %1) n").arg(kMaterials)
                            : QStringLiteral("s");
    const QString with = pg ? QString()
                            : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) ")
                                  .arg(kMaterials);
    // The load is committed durably, as a working server commits it: the
    // throw-away server's asynchronous commit would keep the vacuum below
    // from marking the fresh rows visible to all, and every walk along an
    // index would then read the rows as well.
    if (pg)
        c.executeDirect(QStringLiteral("SET synchronous_commit = on"));
    c.beginTrans();
    c.executeDirect(QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, saleunitname, issale) ") + with +
                    QStringLiteral("SELECT %1, %2, %3, 'P' || (n % 7), '个', 1 FROM %4").arg(code, name, initials, rows));
    c.commitTrans();
    c.executeDirect(pg ? QStringLiteral("VACUUM ANALYZE gy_material") : QStringLiteral("ANALYZE"));
    // A set that has been in use has long since moved its bulk load out of
    // the write-ahead log; searched straight after the load, every page read
    // would first be looked up among the logged ones.
    c.executeDirect(pg ? QStringLiteral("RESET synchronous_commit") : QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

bench::BenchAccountSets &lookupSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("lookupdeep"), "lookup-open",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

// A keystroke's budget: what it may take before an operator notices it.
constexpr double kKeystrokeBudget = 0.0001;

struct Ratio {
    std::string what;
    bench::Pairs pairs; // a measure that is not a timing: one pair, its figure and 1
    double target = 0;  // 0: shown for comparison, no target
    const char *aName, *bName;
    bool budget = false; // side b is the keystroke's budget; side a is named by its median
};
std::map<std::string, std::vector<Ratio>> &keystrokes()
{
    static std::map<std::string, std::vector<Ratio>> r;
    return r;
}
std::map<std::string, std::vector<Ratio>> &results()
{
    static std::map<std::string, std::vector<Ratio>> r;
    return r;
}

void printResults()
{
    for (const auto &[prefix, table] : {std::pair{"lookup-open", &results()}, std::pair{"lookup", &keystrokes()}}) {
        for (const bench::EngineName &eng : bench::kEngines) {
            const auto it = table->find(eng.name);
            if (it == table->end())
                continue;
            for (const Ratio &r : it->second) {
                const std::string label = std::string(prefix) + " " + r.what + " " + eng.name;
                std::string sides = std::string(r.aName) + "/" + r.bName;
                if (r.budget) {
                    char ms[32];
                    std::snprintf(ms, sizeof ms, "%.3f ms", bench::figureOf(r.pairs).aSeconds * 1e3);
                    sides = std::string(ms) + "/" + r.bName;
                }
                if (r.what == "memory-MB")
                    std::printf("ratio %s: %s = %.2f (target <= %g)\n", label.c_str(), sides.c_str(), r.pairs.a.at(0),
                                r.target);
                else if (r.target > 0)
                    bench::printRatioLine(label, sides, bench::targetText(r.target), r.pairs);
                else
                    bench::printCompareLine(label, sides, r.pairs);
            }
        }
    }
    std::fflush(stdout);
    lookupSets().close();
}

// One screen of the list, as the grid paints it from the located row on.
void readScreen(const ly::LookupList &list, int top)
{
    for (int r = std::max(0, top); r < std::min(list.rowCount(), top + kShownRows); ++r)
        for (int c = 0; c < list.columnCount(); ++c)
            benchmark::DoNotOptimize(list.cell(r, c));
}

void BM_LookupOpen(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = lookupSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &conn = s->DataConnect();
    const ly::BoundQuery bound =
        ly::bindStoredQuery(conn.dialect(), ly::StoredQuery{kLookupQuery, {}}, QString(), ly::AtPlaceholder::Prefix);
    QSqlQuery bare = bench::bareQuery(conn.rawDatabase());
    bare.prepare(kPageQuery); // prepared once, as the data layer keeps its statements
    const bool onPg = conn.dialect().isPostgres();
    // The located screen: one indexed page from the row's key.
    QSqlQuery barePageAt = bench::bareQuery(conn.rawDatabase());
    barePageAt.prepare(QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material WHERE issale = 1 "
                                      "AND MNumber >= ? ORDER BY MNumber LIMIT 100"));
    // The probe for a whole code: the row itself, by the key's index.
    QSqlQuery bareCode = bench::bareQuery(conn.rawDatabase());
    bareCode.prepare(QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material WHERE issale = 1 AND MNumber = ?"));
    // The probe for a text a name or initials hold: the least key among the
    // rows the trigram index finds.
    const auto prepareFind = [&](const QString &column) {
        QSqlQuery q = bench::bareQuery(conn.rawDatabase());
        q.prepare(onPg ? QStringLiteral("WITH h AS MATERIALIZED (SELECT MNumber FROM gy_material WHERE issale = 1 AND %1 LIKE ?) "
                                        "SELECT MIN(MNumber) FROM h")
                             .arg(column)
                       : QStringLiteral("SELECT MIN(MNumber) FROM gy_material WHERE issale = 1 AND rowid IN "
                                        "(SELECT rowid FROM tg_gy_material_%1 WHERE tg_gy_material_%1 MATCH ?)")
                             .arg(column.toLower()));
        return q;
    };
    // Answers the key found and the seconds taken.
    const auto bareFindPage = [&](QSqlQuery &find, const QString &text) {
        QElapsedTimer t;
        t.start();
        find.addBindValue(onPg ? QStringLiteral("%") + text + u'%' : u'"' + text + u'"');
        find.exec();
        const QString key = find.next() ? find.value(0).toString() : QString();
        find.finish();
        barePageAt.addBindValue(key);
        barePageAt.exec();
        if (bench::readEveryValue(barePageAt) != 100)
            state.SkipWithError("the bare page read other than 100 rows");
        return std::pair{key, double(t.nsecsElapsed()) / 1e9};
    };
    const auto bareProbe = [&](const QString &code) {
        QElapsedTimer t;
        t.start();
        bareCode.addBindValue(code);
        bareCode.exec();
        if (bench::readEveryValue(bareCode) != 1)
            state.SkipWithError("the bare probe found no row");
        return double(t.nsecsElapsed()) / 1e9;
    };
    auto barePage = [&] {
        QElapsedTimer t;
        t.start();
        bare.exec();
        if (bench::readEveryValue(bare) != 100)
            state.SkipWithError("the page query read other than 100 rows");
        return double(t.nsecsElapsed()) / 1e9;
    };

    struct Search {
        const char *what;
        QString text;
        QString further;
        QString expectedName; // what the located row's name begins with
        QString column;       // what the text was found in, and the further text is sought in
    };
    const Search searches[] = {
        {"STM32", QStringLiteral("STM32"), QStringLiteral("STM32F"), QStringLiteral("STM32F"), QStringLiteral("MName")},
        {"RC0603", QStringLiteral("RC0603"), QStringLiteral("RC0603F"), QStringLiteral("RC0603FR-"), QStringLiteral("MName")},
        {"initials-DZ3", QStringLiteral("DZ3"), QStringLiteral("DZ30"), QStringLiteral("电阻"), QStringLiteral("MNameInitials")}};

    // A further keystroke asks where the first row from the one the text
    // found lies whose column holds the longer text, and the screen there.
    // The engine's answers, given that row and its key (what the lookup
    // knows too), which the keystroke's row is checked against: the first
    // such key along the key index (the row is near), the keys counted from
    // the known row to it (none when it is the same row) and one page from
    // it, as three statements and as one.
    struct BareKeystroke {
        QSqlQuery find, count, page, atOnce;
    };
    const auto holds = [&](const QString &column) {
        return onPg ? QStringLiteral("strpos(%1, ?) > 0").arg(column) : QStringLiteral("instr(%1, ?) > 0").arg(column);
    };
    const QString shown = QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material WHERE issale = 1 ");
    const auto prepareBare = [&](BareKeystroke &b, const QString &column) {
        b.find = bench::bareQuery(conn.rawDatabase());
        b.find.prepare(QStringLiteral("SELECT MNumber FROM gy_material WHERE issale = 1 AND MNumber >= ? AND %1 "
                                      "ORDER BY MNumber LIMIT 1")
                           .arg(holds(column)));
        b.count = bench::bareQuery(conn.rawDatabase());
        b.count.prepare(QStringLiteral("SELECT COUNT(*) FROM gy_material WHERE issale = 1 AND MNumber >= ? AND MNumber < ?"));
        b.page = bench::bareQuery(conn.rawDatabase());
        b.page.prepare(shown + QStringLiteral("AND MNumber >= ? ORDER BY MNumber LIMIT 100"));
        b.atOnce = bench::bareQuery(conn.rawDatabase());
        b.atOnce.prepare(QStringLiteral("WITH ly_f AS MATERIALIZED (SELECT MNumber AS k FROM gy_material WHERE issale = 1 AND MNumber >= ? "
                                        "AND %1 ORDER BY MNumber LIMIT 1) "
                                        "SELECT MNumber, MName, model, saleunitname, (SELECT COUNT(*) FROM gy_material "
                                        "WHERE issale = 1 AND MNumber >= ? AND MNumber < (SELECT k FROM ly_f)) AS n "
                                        "FROM gy_material WHERE issale = 1 AND MNumber >= (SELECT k FROM ly_f) "
                                        "ORDER BY MNumber LIMIT 100")
                             .arg(holds(column)));
    };
    // Each answers the row number found and the seconds taken.
    const auto bareThree = [&](BareKeystroke &b, const QString &baseKey, int baseRow, const QString &text) {
        QElapsedTimer t;
        t.start();
        b.find.addBindValue(baseKey);
        b.find.addBindValue(text);
        b.find.exec();
        const QString found = b.find.next() ? b.find.value(0).toString() : QString();
        b.find.finish();
        int row = baseRow;
        if (found != baseKey) {
            b.count.addBindValue(baseKey);
            b.count.addBindValue(found);
            b.count.exec();
            row += b.count.next() ? b.count.value(0).toInt() : 0;
            b.count.finish();
        }
        b.page.addBindValue(found);
        b.page.exec();
        if (bench::readEveryValue(b.page) != 100)
            row = -1;
        return std::pair{row, double(t.nsecsElapsed()) / 1e9};
    };
    const auto bareOne = [&](BareKeystroke &b, const QString &baseKey, int baseRow, const QString &text) {
        QElapsedTimer t;
        t.start();
        b.atOnce.addBindValue(baseKey);
        b.atOnce.addBindValue(text);
        b.atOnce.addBindValue(baseKey);
        b.atOnce.exec();
        int row = -1, rows = 0;
        long long sink = 0;
        while (b.atOnce.next()) {
            if (rows++ == 0)
                row = baseRow + b.atOnce.value(4).toInt();
            for (int c = 0; c < 4; ++c)
                sink += b.atOnce.value(c).isValid();
        }
        benchmark::DoNotOptimize(sink);
        return std::pair{rows == 100 ? row : -1, double(t.nsecsElapsed()) / 1e9};
    };
    std::vector<Ratio> &out = results()[engine];
    out.clear();
    keystrokes()[engine].clear();
    for (auto _ : state) {
        for (const Search &search : searches) {
            BareKeystroke b;
            prepareBare(b, search.column);
            QSqlQuery find = prepareFind(search.column);
            // One round: the list opened and located, then the further
            // keystroke, each beside its bare answers of the same moment.
            bench::Pairs open, keyPage, key;
            const auto round = [&] {
                const double page = barePage();
                const auto [bareKey, bareSeconds] = bareFindPage(find, search.text);
                QElapsedTimer t;
                t.start();
                ly::LookupList list;
                list.open(conn, bound, kColumns, QStringLiteral("001"), QStringLiteral("002"));
                // As the window locates its start text.
                const int row = list.locateCode(search.text, true);
                readScreen(list, row);
                open.add(double(t.nsecsElapsed()) / 1e9, bareSeconds);
                if (!list.paged() || row < 0 || !list.name(row).startsWith(search.expectedName) || list.code(row) != bareKey)
                    state.SkipWithError("the lookup located another row");
                if (row < ly::LookupList::kCountedRows)
                    state.SkipWithError("the located row lies among the first rows");
                const double pageAgain = barePage();
                t.restart();
                const int next = list.locate(search.further, true);
                readScreen(list, next);
                const double keystroke = double(t.nsecsElapsed()) / 1e9;
                keyPage.add(keystroke, std::min(page, pageAgain));
                if (next < 0)
                    state.SkipWithError("the further keystroke found nothing");
                if (bareThree(b, list.code(row), row, search.further).first != next ||
                    bareOne(b, list.code(row), row, search.further).first != next)
                    state.SkipWithError("the bare keystroke found another row");
                key.add(keystroke, kKeystrokeBudget);
            };
            bench::takePairRounds(round, {&open, &keyPage, &key});
            // Opening shows the located screen; the scroll bar's length is an
            // estimate, so the engine's fastest answer is the probe that finds
            // the row and one page from it.
            out.push_back({std::string("open+locate-") + search.what, std::move(open), 3, "lookup", "probe+page"});
            out.push_back({std::string("keystroke-") + search.what, std::move(keyPage), 0, "lookup", "page"});
            out.push_back({std::string("keystroke-budget-") + search.what, std::move(key), 1, "lookup", "0.1 ms", true});
        }
        // F2 with a whole code typed, deep in the list: the row handed back
        // from one probe of the key's index.
        {
            const QString code = QStringLiteral("M%1").arg(kMaterials / 4 * 3, 7, 10, QLatin1Char('0'));
            const auto ours = [&] {
                QElapsedTimer t;
                t.start();
                ly::LookupList list;
                list.open(conn, bound, kColumns, QStringLiteral("001"), QStringLiteral("002"));
                const int row = list.locateCode(code, true);
                const ly::LookupResult chosen = list.resultAt(row);
                const double took = double(t.nsecsElapsed()) / 1e9;
                if (chosen.code != code || chosen.name.isEmpty())
                    state.SkipWithError("the lookup located another code");
                return took;
            };
            out.push_back({"open+locate-code", bench::takePairs(ours, [&] { return bareProbe(code); }), 3, "lookup", "probe"});
        }
        // Jumps right after the first screen: the scroll bar dragged to the
        // middle, and Ctrl+End, each showing its screen with the rows at
        // their own places. Against the engine's statements for the same
        // rows at the same places: the screen skipped to along the key's
        // index (OFFSET), and the count of the list with its last screen.
        {
            QSqlQuery bareJump = bench::bareQuery(conn.rawDatabase());
            const QString listed = QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material WHERE issale = 1 "
                                                  "ORDER BY MNumber");
            const auto bareRows = [&](const QString &sql) {
                bareJump.exec(sql);
                QStringList codes;
                while (bareJump.next()) {
                    codes << bareJump.value(0).toString();
                    for (int c = 1; c < 4; ++c)
                        benchmark::DoNotOptimize(bareJump.value(c));
                }
                return codes;
            };
            const auto shownCodes = [&](const ly::LookupList &list, int top) {
                QStringList codes;
                for (int r = top; r < std::min(list.rowCount(), top + kShownRows); ++r)
                    codes << list.code(r);
                return codes;
            };
            bench::Pairs middle, end;
            const auto round = [&] {
                for (const bool toEnd : {false, true}) {
                    ly::LookupList list;
                    list.open(conn, bound, kColumns, QStringLiteral("001"), QStringLiteral("002"));
                    readScreen(list, 0);
                    QElapsedTimer t;
                    t.start();
                    int top = list.rowCount() / 2;
                    if (toEnd) {
                        list.countRows();
                        top = list.rowCount() - kShownRows;
                    }
                    readScreen(list, top);
                    const double ours = double(t.nsecsElapsed()) / 1e9;
                    const QStringList shown = shownCodes(list, top);
                    t.restart();
                    QStringList bare;
                    if (toEnd) {
                        bareJump.exec(QStringLiteral("SELECT COUNT(*) FROM gy_material WHERE issale = 1"));
                        const int rows = bareJump.next() ? bareJump.value(0).toInt() : 0;
                        bare = bareRows(listed + QStringLiteral(" DESC") + ly::Dialect::limit(kShownRows));
                        std::reverse(bare.begin(), bare.end());
                        if (rows - kShownRows != top)
                            state.SkipWithError("the lookup counted another length");
                    } else {
                        bare = bareRows(listed + ly::Dialect::limit(kShownRows) + QStringLiteral(" OFFSET %1").arg(top));
                    }
                    (toEnd ? end : middle).add(ours, double(t.nsecsElapsed()) / 1e9);
                    if (shown != bare)
                        state.SkipWithError("the lookup showed other rows at the place jumped to");
                }
            };
            bench::takePairRounds(round, {&middle, &end});
            out.push_back({"drag-middle", std::move(middle), 3, "lookup", "offset"});
            out.push_back({"ctrl-end", std::move(end), 3, "lookup", "count+page"});
        }
        // A keystroke that nothing fits: every pass runs to its end. Against
        // the engine's quickest way to learn that no code begins with the
        // text and no name or initials contain it: three statements, each on
        // its own index (LIKE on the trigram indexes on PostgreSQL, a MATCH
        // of the FTS5 trigram tables on SQLite), on the 600,000 rows read by
        // pages; on the 10,000 rows of the longest list kept whole, where
        // locating runs in memory, against the quickest answer in memory: a
        // binary search of the sorted codes for the prefix and one search each
        // over all the names and all the initials held as one text.
        const QString miss = QStringLiteral("ZZ不存在");
        const bool pg = conn.dialect().isPostgres();
        const QString contains = pg ? QStringLiteral("%") + miss + u'%' : u'"' + miss + u'"';
        const QString inName = pg ? QStringLiteral(" AND MName LIKE ?")
                                  : QStringLiteral(" AND rowid IN (SELECT rowid FROM tg_gy_material_mname "
                                                   "WHERE tg_gy_material_mname MATCH ?)");
        const QString inInitials = pg ? QStringLiteral(" AND MNameInitials LIKE ?")
                                      : QStringLiteral(" AND rowid IN (SELECT rowid FROM tg_gy_material_mnameinitials "
                                                       "WHERE tg_gy_material_mnameinitials MATCH ?)");
        for (const bool whole : {false, true}) {
            const QString within = whole ? QStringLiteral(" AND MNumber < 'M0010001'") : QString();
            const QString head = QStringLiteral("SELECT MNumber FROM gy_material WHERE issale = 1") + within;
            // PostgreSQL answers "contains" from the trigram indexes, when the
            // planner is kept from walking the code index instead.
            std::vector<std::pair<QSqlQuery, QVariantList>> any;
            for (const auto &[cond, args, contained] :
                 {std::tuple{QStringLiteral(" AND MNumber >= ? AND MNumber < ?"), QVariantList{miss, miss + QChar(0xFFFF)}, false},
                  std::tuple{inName, QVariantList{contains}, true},
                  std::tuple{inInitials, QVariantList{contains}, true}}) {
                any.emplace_back(bench::bareQuery(conn.rawDatabase()), args);
                any.back().first.prepare(pg && contained ? QStringLiteral("WITH h AS MATERIALIZED (%1%2) SELECT MNumber FROM h "
                                                                          "ORDER BY MNumber LIMIT 1")
                                                               .arg(head, cond)
                                                         : head + cond + QStringLiteral(" ORDER BY MNumber LIMIT 1"));
            }
            const ly::BoundQuery listed{QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material "
                                                       "WHERE issale = 1%1 ORDER BY MNumber")
                                            .arg(within),
                                        {}};
            bench::Pairs pairs;
            const auto round = [&] {
                // A list opened anew each time: one that has already found
                // nothing for the text knows that a text typed on from it
                // finds nothing either.
                ly::LookupList list;
                list.open(conn, listed, kColumns, QStringLiteral("001"), QStringLiteral("002"));
                if (list.paged() == whole)
                    state.SkipWithError("the list was not read as expected");
                QElapsedTimer t;
                t.start();
                for (auto &[q, args] : any) {
                    if (whole)
                        break;
                    for (const QVariant &v : args)
                        q.addBindValue(v);
                    q.exec();
                    if (bench::readEveryValue(q) != 0)
                        state.SkipWithError("a bare statement found a row");
                }
                if (whole) {
                    QStringList codes;
                    QString names, initials;
                    for (int r = 0; r < list.rowCount(); ++r) {
                        codes << list.code(r);
                        names += QChar(0) + list.name(r);
                        initials += QChar(0) + list.initials(r);
                    }
                    const QStringMatcher inNames(miss), inInitials(miss.toUpper());
                    const std::u16string_view nameText(reinterpret_cast<const char16_t *>(names.utf16()), size_t(names.size()));
                    const std::u16string_view initialsText(reinterpret_cast<const char16_t *>(initials.utf16()), size_t(initials.size()));
                    const std::u16string_view missText(reinterpret_cast<const char16_t *>(miss.utf16()), size_t(miss.size()));
                    const QString upper = miss.toUpper();
                    const std::u16string_view upperText(reinterpret_cast<const char16_t *>(upper.utf16()), size_t(upper.size()));
                    const std::boyer_moore_horspool_searcher nameSearch(missText.begin(), missText.end());
                    const std::boyer_moore_horspool_searcher initialsSearch(upperText.begin(), upperText.end());
                    // The quicker of two ways to search a text in memory.
                    const auto prefixed = [&] {
                        const auto at = std::lower_bound(codes.cbegin(), codes.cend(), miss);
                        return at != codes.cend() && at->startsWith(miss);
                    };
                    double quickest = 0;
                    for (int way = 0; way < 2; ++way) {
                        t.restart();
                        const bool found =
                            prefixed() ||
                            (way == 0 ? inNames.indexIn(names) >= 0 || inInitials.indexIn(initials) >= 0
                                      : std::search(nameText.begin(), nameText.end(), nameSearch) != nameText.end() ||
                                            std::search(initialsText.begin(), initialsText.end(), initialsSearch) != initialsText.end());
                        const double took = double(t.nsecsElapsed()) / 1e9;
                        quickest = way == 0 ? took : std::min(quickest, took);
                        if (found)
                            state.SkipWithError("the bare search found a row");
                    }
                    t.restart();
                    if (list.locate(miss, true) != -1)
                        state.SkipWithError("the lookup found a row");
                    pairs.add(double(t.nsecsElapsed()) / 1e9, quickest);
                    return;
                }
                const double bare = double(t.nsecsElapsed()) / 1e9;
                t.restart();
                if (list.locate(miss, true) != -1)
                    state.SkipWithError("the lookup found a row");
                pairs.add(double(t.nsecsElapsed()) / 1e9, bare);
            };
            bench::takePairRounds(round, {&pairs});
            keystrokes()[engine].push_back({whole ? "keystroke10k-whole" : "keystroke600k-paged", std::move(pairs), 3,
                                            "locate", "bare"});
        }
        // Memory of one open lookup with its grid, after scrolling through
        // 5,000 rows from the located one and back to the top.
        const double before = allocatedMb();
        {
            ly::LookupList list;
            list.open(conn, bound, kColumns, QStringLiteral("001"), QStringLiteral("002"));
            ly::Grid grid;
            grid.setCols(list.columnCount());
            grid.setFixedRows(1);
            grid.setFixedCols(0);
            ly::GridFieldMap map;
            for (int i = 0; i < list.columnCount(); ++i)
                map.bind(i, i);
            class Rows : public ly::GridRowSource {
            public:
                explicit Rows(const ly::LookupList &l) : l_(l) {}
                QString text(int row, int field) const override { return l_.cell(row, field); }

            private:
                const ly::LookupList &l_;
            };
            grid.AppendRowSource(std::make_shared<Rows>(list), list.rowCount(), map);
            const int row = list.locate(QStringLiteral("STM32"), true);
            for (int r = row; r < row + 5000; ++r)
                benchmark::DoNotOptimize(grid.TextMatrix(1 + r, 1));
            for (int r = 5000; r >= 0; --r)
                benchmark::DoNotOptimize(grid.TextMatrix(1 + r, 0));
            bench::Pairs memory;
            memory.add(allocatedMb() - before, 1);
            out.push_back({"memory-MB", std::move(memory), 50, "held", "1MB"});
        }
    }
}

struct Registrar {
    Registrar()
    {
        qAddPostRoutine(printResults);
        bench::registerAlternated("lookup-open", BM_LookupOpen);
    }
};
const Registrar registrar;

} // namespace
