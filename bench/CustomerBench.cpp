// Saving a new customer among 50,000: the save asks for the names that may be
// similar (those holding one of the pieces every similar name must hold:
// the trigram index on SQLite, the index of every name's 3-character pieces
// on PostgreSQL), then, in one transaction, takes the number under the
// numbering settings (one statement, which checks the settings last read)
// and inserts the row unless its keys refuse it. Compared, in pairs, with
// the engine's quickest way of giving the same answer and leaving the same
// rows: the same candidates asked in one prepared statement and compared,
// then the counter moved on and one prepared INSERT in a transaction.
// The second line shows the similar-name test alone against the same bare
// question.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "basedata/Customers.h"
#include "basedata/SimilarNames.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Pinyin.h"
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

// The customer row a side left, and the counter its number came from, as text.
QString rowsLeft(ly::Connection &c, const QString &code)
{
    QStringList parts;
    const ly::RecordSet row = c.query(QStringLiteral("SELECT * FROM Gy_Customer WHERE CusCode = ?"), {code});
    for (int i = 0; i < row.recordCount(); ++i)
        for (int f = 0; f < row.fieldCount(); ++f)
            parts << row.fieldName(f).toLower() + u'=' + (row.isNull(i, f) ? QStringLiteral("NULL") : row.text(i, f));
    const ly::RecordSet counter = c.query(
        QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum WHERE BillCode = ? AND KjYear = ? AND Period = ?"),
        {ly::kCustomerBillCode, QDate::currentDate().year(), QDate::currentDate().month()});
    if (!counter.eof())
        parts << counter.text(0, 0) + counter.trimmed(u"XuLie");
    return parts.join(u'|');
}

void BM_CustomerSave(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = customerSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const bool pg = e == ly::Engine::PostgreSQL;
    // Every side saves the same customer among the same 50,000 and leaves the
    // counter as it found it (untimed), so both leave the same rows and the
    // letter's series never runs out however many rounds are taken.
    const QString newName = QStringLiteral("星河微电子科技有限公司");
    const QString operatorName = QStringLiteral("基准");
    const QDate today = QDate::currentDate();
    auto cleanUp = [&](const QString &code) {
        c->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {code});
        c->execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = 1, XuLie = 'A' WHERE BillCode = ? AND KjYear = ? "
                                  "AND Period = ?"),
                   {ly::kCustomerBillCode, today.year(), today.month()});
    };
    auto save = [&](QString &rows) {
        ly::CustomerRecord rec;
        rec.CusName = newName;
        QStringList similar;
        decltype(ly::CustomerStore::insert(*c, rec, operatorName, today, today)) out;
        const double s = bench::timed([&] {
            similar = ly::CustomerStore::similarNames(*c, rec.CusName);
            out = ly::CustomerStore::insert(*c, rec, operatorName, today, today);
        });
        if (!out.saved() || !similar.isEmpty())
            state.SkipWithError("the customer was not saved as expected");
        rows = rowsLeft(*c, out.code);
        cleanUp(out.code);
        return s;
    };
    QStringList storeFound;
    auto similar = [&] {
        QElapsedTimer t;
        t.start();
        storeFound = ly::CustomerStore::similarNames(*c, newName);
        return seconds(t);
    };
    // The same question answered the quickest way the engine has: the names
    // holding one of the pieces a similar name must hold, asked of the same
    // index in one statement prepared once (SQLite's trigram table of the
    // names; on PostgreSQL the GIN index of each name's pieces), every one
    // then compared exactly at the account set's share (the default: the
    // fixture sets none).
    const ly::SimilarNameFilter filter =
        ly::similarNameFilter(newName, ly::kCustomerNamePiece, ly::kDefaultSimilarShare);
    QVariantList pieceArgs;
    QString candidates;
    if (pg) {
        QStringList marks;
        for (const QString &p : filter.pieces) {
            marks << QStringLiteral("CAST(? AS text)");
            pieceArgs << p;
        }
        // The pieces as a subquery's value: one plan kept for every name,
        // rather than the statement planned anew for each one's pieces.
        candidates = QStringLiteral("SELECT CusName FROM Gy_Customer WHERE %1(CusName) && (SELECT ARRAY[%2])")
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
    auto bareSimilarNames = [&] {
        for (int i = 0; i < pieceArgs.size(); ++i)
            candidateQuery.bindValue(i, pieceArgs.at(i));
        candidateQuery.exec();
        QStringList names;
        while (candidateQuery.next())
            names.append(candidateQuery.value(0).toString().trimmed());
        return ly::similarNames(newName, names, ly::kCustomerNamePiece, ly::kDefaultSimilarShare);
    };
    QStringList bareFound;
    auto bareSimilar = [&] {
        QElapsedTimer t;
        t.start();
        bareFound = bareSimilarNames();
        return seconds(t);
    };
    // Keeping the same customer the quickest way: the same similar-name test,
    // then in one transaction the counter of "3301" moved on by the letter's
    // rules and read back in one statement (the settings known: prefix "KH",
    // the year and month, the letter and three digits), and one prepared
    // INSERT of what the save writes: the code, the name and its initials,
    // the operator and the date (every other column its default).
    const QString pos = pg ? QStringLiteral("ascii(Gy_Maxnum.XuLie)") : QStringLiteral("unicode(Gy_Maxnum.XuLie)");
    const QString nextLetter = QStringLiteral("%1(%2 + 1)").arg(pg ? QStringLiteral("chr") : QStringLiteral("char"), pos);
    const QString rolls = QStringLiteral("Gy_Maxnum.NowNumber >= 99 AND %1 < 90").arg(pos);
    bench::PreparedSet prepared(c->rawDatabase());
    const QString counterTake =
        QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber, XuLie) "
                       "VALUES (?, ?, ?, '', 2, 'A') ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET "
                       "NowNumber = CASE WHEN %1 THEN 1 ELSE Gy_Maxnum.NowNumber + 1 END, "
                       "XuLie = CASE WHEN %1 THEN %2 ELSE Gy_Maxnum.XuLie END RETURNING NowNumber, XuLie")
            .arg(rolls, nextLetter);
    const QString customerInsert = QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName, CusNameInitials, "
                                                  "JianDangRen, JianDangRiQi) VALUES (?, ?, ?, ?, ?)");
    const QString fixed = QStringLiteral("KH") + today.toString(QStringLiteral("yyMM"));
    auto bareSave = [&](QString &rows) {
        QString code;
        QElapsedTimer t;
        t.start();
        const QStringList found = bareSimilarNames();
        bench::timedTransaction(c->rawDatabase(), [&] {
            QSqlQuery &q = prepared.run(counterTake, {ly::kCustomerBillCode, today.year(), today.month()});
            if (!q.next())
                throw std::runtime_error("the counter was not taken");
            const int serial = q.value(0).toInt();
            const QChar letter = q.value(1).toString().at(0);
            q.finish();
            code = serial > 1 ? fixed + letter + QStringLiteral("%1").arg(serial - 1, 3, 10, QLatin1Char('0'))
                              : fixed + QChar(letter.unicode() - 1) + QStringLiteral("099");
            prepared.run(customerInsert, {code, newName, ly::PinyinInitial(newName), operatorName,
                                          today.toString(Qt::ISODate)});
        });
        const double s = seconds(t);
        if (!found.isEmpty())
            state.SkipWithError("the bare side found similar names");
        rows = rowsLeft(*c, code);
        cleanUp(code);
        return s;
    };
    std::vector<Line> &lines = customerLines()[engine];
    lines.clear();
    try {
        for (auto _ : state) {
            lines.push_back({"save50k", "save", "bare", bench::takePairsSameRows(save, bareSave, "rows"), 3});
            lines.push_back({"similar-names50k", "similar", "bare", bench::takePairs(similar, bareSimilar), 3});
            if (storeFound != bareFound)
                state.SkipWithError("the similar names differ from the bare answer");
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct CustomerRegistrar {
    CustomerRegistrar()
    {
        qAddPostRoutine(printCustomerRatios);
        bench::registerAlternated("customer save50k", BM_CustomerSave);
    }
};

const CustomerRegistrar customerRegistrar;

} // namespace
