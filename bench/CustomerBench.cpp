// Saving a new customer among 50,000: the save asks for the names that may be
// similar (those holding one of the pieces every similar name must hold:
// the trigram index on SQLite, the index of every name's 3-character pieces
// on PostgreSQL), then, in one transaction, reads the numbering settings,
// takes the number (one statement) and inserts the row unless its keys
// refuse it. Compared, in pairs, with the engine's quickest way of
// keeping a new customer: one prepared INSERT of the row in a transaction.
// The second line shows the similar-name test against the same index asked
// for the same candidates in one prepared statement, compared exactly.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "basedata/Customers.h"
#include "basedata/SimilarNames.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kCustomers = 50000;

struct Line {
    std::string what;
    const char *a, *b;
    bench::Pairs pairs;
    double target;
};
std::map<std::string, std::vector<Line>> &customerLines()
{
    static std::map<std::string, std::vector<Line>> lines;
    return lines;
}

// 50,000 customers whose names share little with the new ones.
void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    ly::Transaction t(c);
    c.executeDirect(pg ? QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'B' || g, '华东贸易商行' || g "
                                        "FROM generate_series(1, %1) g")
                             .arg(kCustomers)
                       : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                        "INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'B' || n, '华东贸易商行' || n "
                                        "FROM s")
                             .arg(kCustomers));
    t.commit();
    if (pg)
        c.executeDirect(QStringLiteral("ANALYZE Gy_Customer"));
}

bench::BenchAccountSets &customerSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("customerbench"), "customer",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void printCustomerRatios()
{
    for (const bench::EngineName &eng : bench::kEngines)
        for (const Line &l : customerLines()[eng.name])
            bench::printRatioLine("customer " + l.what + " " + eng.name, std::string(l.a) + "/" + l.b,
                                  bench::targetText(l.target), l.pairs);
    std::fflush(stdout);
    customerSets().close();
}

using bench::seconds;

void BM_CustomerSave(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = customerSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    static int serial = 0;
    QSqlQuery insert = bench::bareQuery(c->rawDatabase());
    insert.prepare(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES (?, ?)"));
    auto bareInsert = [&] {
        const QString code = QStringLiteral("X%1").arg(++serial);
        QElapsedTimer t;
        t.start();
        c->rawDatabase().transaction();
        insert.addBindValue(code);
        insert.addBindValue(QStringLiteral("星河微电子科技有限公司%1").arg(serial));
        const bool ok = insert.exec();
        c->rawDatabase().commit();
        const double s = seconds(t);
        if (!ok)
            state.SkipWithError("the bare insert failed");
        // Every round saves among the same 50,000.
        c->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {code});
        return s;
    };
    auto save = [&] {
        ly::CustomerRecord rec;
        rec.CusName = QStringLiteral("星河微电子科技有限公司%1").arg(++serial);
        QElapsedTimer t;
        t.start();
        const QStringList similar = ly::CustomerStore::similarNames(*c, rec.CusName);
        const auto out = ly::CustomerStore::insert(*c, rec, QStringLiteral("基准"));
        const double s = seconds(t);
        if (!out.saved() || !similar.isEmpty())
            state.SkipWithError("the customer was not saved as expected");
        c->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {out.code});
        return s;
    };
    QStringList storeFound;
    auto similar = [&] {
        QElapsedTimer t;
        t.start();
        storeFound = ly::CustomerStore::similarNames(*c, QStringLiteral("星河微电子科技有限公司"));
        return seconds(t);
    };
    // The same question answered the quickest way the engine has: the names
    // holding one of the pieces a similar name must hold, asked of the same
    // index in one statement prepared once (SQLite's trigram table of the
    // names; on PostgreSQL the GIN index of each name's pieces), every one
    // then compared exactly at the account set's share (the default: the
    // fixture sets none).
    const QString newName = QStringLiteral("星河微电子科技有限公司");
    const ly::SimilarNameFilter filter =
        ly::similarNameFilter(newName, ly::kCustomerNamePiece, ly::kDefaultSimilarShare);
    QVariantList pieceArgs;
    QString candidates;
    if (e == ly::Engine::PostgreSQL) {
        QStringList marks;
        for (const QString &p : filter.pieces) {
            marks << QStringLiteral("CAST(? AS text)");
            pieceArgs << p;
        }
        candidates = QStringLiteral("SELECT CusName FROM Gy_Customer WHERE %1(CusName) && ARRAY[%2]")
                         .arg(QLatin1String(ly::SchemaDdl::kPiecesFunction), marks.join(u','));
    } else {
        const QString fts = ly::SchemaDdl::trigramTable(*c->catalog().table(QStringLiteral("Gy_Customer")),
                                                        QStringLiteral("CusName"));
        QStringList phrases;
        for (const QString &p : filter.pieces)
            phrases << u'"' + p + u'"';
        pieceArgs << phrases.join(QStringLiteral(" OR "));
        candidates = QStringLiteral("SELECT CusName FROM Gy_Customer WHERE rowid IN "
                                    "(SELECT rowid FROM %1 WHERE %1 MATCH ?) ORDER BY rowid")
                         .arg(fts);
    }
    QSqlQuery candidateQuery = bench::bareQuery(c->rawDatabase());
    candidateQuery.prepare(candidates);
    QStringList bareFound;
    auto bareSimilar = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < pieceArgs.size(); ++i)
            candidateQuery.bindValue(i, pieceArgs.at(i));
        candidateQuery.exec();
        QStringList names;
        while (candidateQuery.next())
            names.append(candidateQuery.value(0).toString().trimmed());
        bareFound = ly::similarNames(newName, names, ly::kCustomerNamePiece, ly::kDefaultSimilarShare);
        return seconds(t);
    };
    std::vector<Line> &lines = customerLines()[engine];
    lines.clear();
    for (auto _ : state) {
        lines.push_back({"save50k", "save", "insert", bench::takePairs(save, bareInsert), 3});
        lines.push_back({"similar-names50k", "similar", "bare", bench::takePairs(similar, bareSimilar), 3});
        if (storeFound != bareFound)
            state.SkipWithError("the similar names differ from the bare answer");
    }
}

struct CustomerRegistrar {
    CustomerRegistrar()
    {
        qAddPostRoutine(printCustomerRatios);
        for (const bench::EngineName &eng : bench::kEngines)
            benchmark::RegisterBenchmark(bench::benchName("customer save50k", "alternated", eng.name).c_str(),
                                         BM_CustomerSave, eng.engine, std::string(eng.name))
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }
};

const CustomerRegistrar customerRegistrar;

} // namespace
