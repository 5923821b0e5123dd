#include "BenchSupport.h"

#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Dialect.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ly::bench {

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString pgDatabaseName(const QString &name)
{
    return QStringLiteral("lanyue_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
}

// The server's maintenance database, where databases are made and dropped.
ConnectionParams maintenance(ConnectionParams p)
{
    p.database = QStringLiteral("postgres");
    return p;
}

} // namespace

const char *engineTitle(Engine engine)
{
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

std::optional<ConnectionParams> scratchParams(Engine engine, const QString &name)
{
    ConnectionParams p;
    p.engine = engine;
    if (engine == Engine::SQLite) {
        p.server = tempDir().path();
        p.database = name;
        p.createIfMissing = true;
        return p;
    }
    p.server = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
    if (p.server.isEmpty())
        return std::nullopt;
    p.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
    p.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
    p.database = pgDatabaseName(name);
    return p;
}

void createScratchDatabase(const ConnectionParams &params)
{
    if (params.engine != Engine::PostgreSQL)
        return;
    Connection admin;
    admin.open(maintenance(params));
    admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + params.database);
    admin.executeDirect(Dialect::createDatabase(params.database));
}

void dropScratchDatabase(const ConnectionParams &params)
{
    if (params.engine != Engine::PostgreSQL)
        return;
    try {
        Connection admin;
        admin.open(maintenance(params));
        admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + params.database +
                            QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

BenchAccountSets::BenchAccountSets(QString name, std::string what, Prepare prepare)
    : name_(std::move(name)), what_(std::move(what)), prepare_(std::move(prepare))
{
}

Session *BenchAccountSets::session(Engine engine)
{
    Target &t = targets_[int(engine)];
    if (t.tried)
        return t.session.get();
    t.tried = true;
    InstallSettings &s = t.settings;
    s.engine = engine;
    if (engine == Engine::SQLite) {
        s.defaultServer = tempDir().path();
        t.database = name_;
    } else {
        s.defaultServer = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (s.defaultServer.isEmpty())
            return nullptr;
        s.ownerUser = s.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        s.ownerPassword = s.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        t.database = pgDatabaseName(name_);
    }
    try {
        Admin admin(s, s.defaultServer);
        admin.setProgress([](const QString &) {});
        if (admin.databaseExists(t.database))
            admin.dropDatabase(t.database);
        admin.createEmptyDatabase(t.database);
        admin.upgradeDatabase(t.database, Catalog::accountSet(), false);
        t.session = std::make_unique<Session>();
        t.session->DataConnect().open(admin.params(t.database, true));
        prepare_(*t.session);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s benchmark on %s skipped: %s\n", what_.c_str(), engineTitle(engine), e.what());
        t.session.reset();
    }
    return t.session.get();
}

void BenchAccountSets::close()
{
    for (auto &[engine, t] : targets_) {
        if (t.session)
            t.session->DataConnect().close();
        t.session.reset();
        if (engine == int(Engine::PostgreSQL) && !t.database.isEmpty()) {
            try {
                Admin(t.settings, t.settings.defaultServer).dropDatabase(t.database);
            } catch (...) {
            }
        }
    }
}

std::string benchName(const std::string &what, const std::string &side, const std::string &engine)
{
    std::string key = what;
    for (char &c : key)
        if (c == ' ')
            c = '-';
    return key + "/" + side + "/" + engine;
}

void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target,
                const char *engine)
{
    const auto ta = times.find(benchName(what, a, engine));
    const auto tb = times.find(benchName(what, b, engine));
    if (ta != times.end() && tb != times.end() && tb->second > 0)
        std::printf("ratio %s %s: %s/%s = %.2f (target <= %g)\n", what.c_str(), engine, a, b, ta->second / tb->second,
                    target);
}

void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target)
{
    for (const EngineName &e : kEngines)
        printRatio(times, what, a, b, target, e.name);
}

void printStatements(const Statements &counts, const char *word, int manyLines)
{
    for (const auto &[what, n] : counts)
        std::printf("statements %s %s: %llu per document (10 lines), %llu (%d lines)\n", word, what.c_str(), n.few,
                    n.many, manyLines);
}

void registerRatioPair(const std::string &what, const char *bare, PairedBench bareBench, const char *measured,
                       PairedBench measuredBench)
{
    for (const EngineName &e : kEngines) {
        const std::string b = benchName(what, bare, e.name);
        const std::string m = benchName(what, measured, e.name);
        benchmark::RegisterBenchmark(b.c_str(), bareBench, e.engine, b)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(m.c_str(), measuredBench, e.engine, m)->Unit(benchmark::kMillisecond);
    }
}

std::pair<double, double> alternate(int samples, const std::function<double()> &a, const std::function<double()> &b)
{
    std::vector<double> ta, tb;
    for (int i = 0; i < samples; ++i) {
        ta.push_back(a());
        tb.push_back(b());
    }
    auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    return {median(ta), median(tb)};
}

std::pair<double, double> alternateSameRows(int samples, const std::function<double(QString &)> &a,
                                            const std::function<double(QString &)> &b, const std::string &rowsWord)
{
    QString aRows, bRows;
    const std::pair<double, double> seconds = alternate(samples, [&] { return a(aRows); }, [&] { return b(bRows); });
    if (aRows != bRows)
        throw std::runtime_error("the sides leave different " + rowsWord + ": " + aRows.toStdString() + " / " +
                                 bRows.toStdString());
    return seconds;
}

std::pair<StepSeconds, StepSeconds> alternateSteps(int samples, const std::function<StepSeconds()> &a,
                                                   const std::function<StepSeconds()> &b)
{
    std::vector<StepSeconds> ta, tb;
    for (int i = 0; i < samples; ++i) {
        ta.push_back(a());
        tb.push_back(b());
    }
    const auto medians = [](const std::vector<StepSeconds> &rounds) {
        StepSeconds out;
        for (size_t step = 0; !rounds.empty() && step < rounds.front().size(); ++step) {
            std::vector<double> v;
            for (const StepSeconds &r : rounds)
                v.push_back(step < r.size() ? r[step] : 0.0);
            std::sort(v.begin(), v.end());
            out.push_back(v[v.size() / 2]);
        }
        return out;
    };
    return {medians(ta), medians(tb)};
}

void registerAlternated(const std::string &what, AlternatedBench bench)
{
    for (const EngineName &e : kEngines)
        benchmark::RegisterBenchmark(benchName(what, "alternated", e.name).c_str(), bench, e.engine,
                                     std::string(e.name))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

void keepPair(Times &times, const std::string &what, const char *a, const char *b, const char *engine,
              std::pair<double, double> seconds)
{
    times[benchName(what, a, engine)] = seconds.first;
    times[benchName(what, b, engine)] = seconds.second;
}

void settle(Connection &c)
{
    if (c.engine() == Engine::SQLite)
        QSqlQuery(c.rawDatabase()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

double timedTransaction(const QSqlDatabase &db, const std::function<void()> &part)
{
    QSqlDatabase d(db);
    QElapsedTimer t;
    t.start();
    d.transaction();
    try {
        part();
    } catch (...) {
        d.rollback();
        throw;
    }
    if (!d.commit())
        throw std::runtime_error(d.lastError().text().toStdString());
    return double(t.nsecsElapsed()) / 1e9;
}

void countAction(Statements &counts, Connection &c, const std::string &action, const char *engine, bool many,
                 const std::function<bool()> &run)
{
    const unsigned long long before = c.statementCount();
    if (!run())
        std::fprintf(stderr, "%s on %s failed\n", action.c_str(), engine);
    StatementCounts &n = counts[action + " " + engine];
    (many ? n.many : n.few) = c.statementCount() - before;
}

QSqlQuery &PreparedSet::run(const QString &sql, const QVariantList &args)
{
    auto it = queries_.find(sql);
    if (it == queries_.end()) {
        it = queries_.emplace(sql, bareQuery(db_)).first;
        if (!it->second.prepare(sql))
            throw std::runtime_error(it->second.lastError().text().toStdString());
    }
    QSqlQuery &q = it->second;
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q;
}

void PreparedSet::writeRows(const QString &head, const QString &row, int width, const QVariantList &values,
                            const QString &tail, const QVariantList &tailValues)
{
    const int per = (2000 - int(tailValues.size())) / width;
    for (qsizetype from = 0; from < values.size() / width; from += per) {
        const int n = int(std::min<qsizetype>(per, values.size() / width - from));
        QStringList all;
        for (int i = 0; i < n; ++i)
            all << row;
        run(head + all.join(QStringLiteral(", ")) + tail, values.mid(from * width, n * width) + tailValues);
    }
}

QString valueRows(int width, int rows)
{
    QString one = QStringLiteral("(");
    for (int i = 0; i < width; ++i)
        one += i ? QStringLiteral(", ?") : QStringLiteral("?");
    one += u')';
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << one;
    return all.join(QStringLiteral(", "));
}

QSqlQuery bareQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

long long readEveryValue(QSqlQuery &q)
{
    long long rows = 0, sink = 0;
    const int n = q.record().count();
    while (q.next()) {
        ++rows;
        for (int col = 0; col < n; ++col)
            sink += q.value(col).isValid();
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

long long bareRows(const QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery q = bareQuery(db);
    q.prepare(sql);
    for (const QVariant &a : args)
        q.addBindValue(a);
    q.exec();
    return readEveryValue(q);
}

} // namespace ly::bench
