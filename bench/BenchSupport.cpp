/*
 * Makes the databases that benchmarks run on, times two sides of a comparison in alternating
 * pairs, and prints the figures. A benchmark gets its session from an account set copied off a
 * pristine one, then hands two functions to takePairs or takeStepPairs. Those functions time
 * themselves through timed or timedTransaction, which also note what SQLite spent committing;
 * keepCommits must collect that right after side a, before side b adds its own. The kept pairs
 * become medians and quartiles in figureOf, printed at the end of the run. The shared state lives
 * in function-local statics without locks, so benchmarks must run one at a time on one thread.
 */
#include "BenchSupport.h"

#include "core/Rights.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Dialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ly::bench {

namespace {

// Made at first use and removed with its files when the process ends. Scratch databases and
// account sets on SQLite live here, so they need no dropping of their own.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The key of the durable server's account set beside the engines' own.
constexpr int kDurableTarget = 2;

// The process id keeps two runs on one server apart: "area" in process 4711 becomes
// "lanyue_area_4711".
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

// --- what SQLite's commits take -------------------------------------------
//
// Qt's SQLite driver hands out the engine's own connection handle; the hooks
// are set on it through the library the driver has loaded (looked up there,
// so that no second copy of SQLite and no build dependency come in). The
// commit hook marks when the engine begins a commit, the profile trace when
// the statement that commits (COMMIT, or a write outside a transaction) has
// ended: the time between is the commit, the log's flush with it.

using CommitHookFn = void *(*)(void *, int (*)(void *), void *);
using TraceFn = int (*)(void *, unsigned, int (*)(unsigned, void *, void *, void *), void *);
using ChangesFn = long long (*)(void *);
constexpr unsigned kTraceProfile = 0x02; // SQLITE_TRACE_PROFILE

// Usable only when all three are found; sqliteHooks hands out null otherwise, and commit times are
// then left out.
struct SqliteHooks {
    CommitHookFn commitHook = nullptr;
    TraceFn trace = nullptr;
    ChangesFn totalChanges = nullptr;
};

// Null until the driver has loaded the library.
const SqliteHooks *sqliteHooks()
{
    static SqliteHooks hooks;
    static bool found = false;
    if (!found) {
        // RTLD_NOLOAD gives a handle only if the library is already in the process. Before that
        // nothing is remembered, so a later call looks again.
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return nullptr;
        hooks.commitHook = reinterpret_cast<CommitHookFn>(dlsym(lib, "sqlite3_commit_hook"));
        hooks.trace = reinterpret_cast<TraceFn>(dlsym(lib, "sqlite3_trace_v2"));
        hooks.totalChanges = reinterpret_cast<ChangesFn>(dlsym(lib, "sqlite3_total_changes64"));
        dlclose(lib); // the driver keeps it loaded
        // Set even if a symbol was missing: the lookup is not repeated, and the check below goes
        // on answering null.
        found = true;
    }
    return hooks.commitHook && hooks.trace && hooks.totalChanges ? &hooks : nullptr;
}

using Clock = std::chrono::steady_clock;

// One per connection handle, shared by the two callbacks. The start time means something only
// while committing is true.
struct CommitWatch {
    Clock::time_point began;
    bool committing = false;
};

// A running total over all watched connections that is never reset; a part's share is the
// difference of two readings.
double &committedSeconds()
{
    static double total = 0;
    return total;
}

// Called by SQLite as a commit starts. A result other than 0 would turn the commit into a
// rollback.
int onCommit(void *arg)
{
    auto *w = static_cast<CommitWatch *>(arg);
    w->began = Clock::now();
    w->committing = true;
    return 0; // the commit goes on
}

// Called after every statement, but adds time only if a commit began since the last one ended. A
// hook at 10.000 s and an end at 10.004 s add 0.004. Clearing the flag keeps the next plain
// statement from being counted too.
int onStatementEnd(unsigned, void *arg, void *, void *)
{
    auto *w = static_cast<CommitWatch *>(arg);
    if (w->committing) {
        committedSeconds() += std::chrono::duration<double>(Clock::now() - w->began).count();
        w->committing = false;
    }
    return 0;
}

// The open SQLite connections' handles, each watched (setting the hooks
// again is harmless: a handle the driver made anew gets them too).
std::vector<void *> watchedSqlite()
{
    std::vector<void *> handles;
    const SqliteHooks *hooks = sqliteHooks();
    if (!hooks)
        return handles;
    // SQLite keeps the raw pointer to a watch, so entries are never erased. A new connection at an
    // old address takes over the watch found there.
    static std::map<void *, std::unique_ptr<CommitWatch>> watches;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // The false keeps Qt from opening a connection that is closed at the moment; looking must
        // not change which connections exist.
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || !db.driver())
            continue;
        const QVariant h = db.driver()->handle();
        // Other drivers hand out handles of other types. The variant holds the pointer itself,
        // hence the one dereference below, which would be wrong for any type but this.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            continue;
        void *handle = *static_cast<void *const *>(h.constData());
        if (!handle)
            continue;
        std::unique_ptr<CommitWatch> &w = watches[handle];
        if (!w)
            w = std::make_unique<CommitWatch>();
        // A connection has a single commit hook and a single trace, so setting them again replaces
        // the earlier ones with the same watch.
        hooks->commitHook(handle, &onCommit, w.get());
        hooks->trace(handle, kTraceProfile, &onStatementEnd, w.get());
        handles.push_back(handle);
    }
    return handles;
}

// SQLite's count of rows changed since each connection opened, summed. Two readings over the same
// handles that differ show that something was written in between.
long long changedRows(const std::vector<void *> &handles)
{
    long long n = 0;
    if (const SqliteHooks *hooks = sqliteHooks())
        for (void *h : handles)
            n += hooks->totalChanges(h);
    return n;
}

// What each measured part of the side under way committed, in order (see
// timed).
struct PartCommit {
    double seconds = 0;
    bool wrote = false;
};
// Filled by measuredPart for either side and emptied by sideA, so it describes side a only from
// sideA's start until side b runs.
std::vector<PartCommit> &sideParts()
{
    static std::vector<PartCommit> parts;
    return parts;
}

// Runs one measured part: its seconds; its commits kept for the side.
double measuredPart(const std::function<double()> &part)
{
    // The handles are taken before the part runs and asked again after it: a connection opened
    // inside the part is not watched, and one open now must still be open at the end.
    const std::vector<void *> handles = watchedSqlite();
    const double committedBefore = committedSeconds();
    const long long changedBefore = changedRows(handles);
    const double sec = part();
    sideParts().push_back({committedSeconds() - committedBefore, changedRows(handles) != changedBefore});
    return sec;
}

// Runs side a of a pair, its measured parts' commits gathered afresh.
template <class Side>
auto sideA(Side &&side)
{
    // Side b also records parts when it is timed. Without clearing, a round that began with b
    // would charge b's commits to a.
    sideParts().clear();
    return side();
}

// Keeps what side a just committed for its pairs: the sum over its measured
// parts, or for step `step` of `steps` that step's part. Nothing when the
// side timed no part through timed() (or not one part a step).
void keepCommits(Pairs &p, std::optional<std::size_t> step = std::nullopt, std::size_t steps = 0)
{
    const std::vector<PartCommit> &parts = sideParts();
    // With steps, part i belongs to step i only if there was one part a step. When that fails
    // nothing is appended, aCommit stays shorter than a, and figureOf leaves the commit share out.
    if (parts.empty() || (step && parts.size() != steps))
        return;
    double seconds = 0;
    bool wrote = false;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!step || i == *step) {
            seconds += parts[i].seconds;
            wrote = wrote || parts[i].wrote;
        }
    p.aCommit.push_back(seconds);
    // Once true it stays true: a single writing round is enough to have the commit share shown for
    // the figure.
    p.aWrote = p.aWrote || wrote;
}

// The account set the admin code makes, made once per server of the run
// and dropped at its end: every benchmark's set is a copy of it (a file
// copied on SQLite, a database made with it as template on PostgreSQL),
// which is what a set made anew would be, in a fraction of the time.
struct PristineSet {
    // Kept with the name so that the set can still be dropped at the end, when its maker is gone.
    InstallSettings settings;
    QString database;
};

std::map<QString, PristineSet> &pristineSets()
{
    static std::map<QString, PristineSet> sets;
    return sets;
}

// Each set is dropped by itself and a failure is swallowed, so one unreachable server does not
// keep the others' sets from going.
void dropPristineSets()
{
    if (checkRun())
        pristineSets().clear(); // the server goes whole at the run's end
    for (const auto &[key, p] : pristineSets()) {
        try {
            Admin(p.settings, p.settings.defaultServer).dropDatabase(p.database);
        } catch (...) {
        }
    }
    pristineSets().clear();
}

// The reference points into the map and holds until dropPristineSets clears it. A set that fails
// while being made is not stored, so the next caller starts over.
const PristineSet &pristineSet(const InstallSettings &s)
{
    const QString key = QString::number(int(s.engine)) + u'@' + s.defaultServer;
    if (const auto it = pristineSets().find(key); it != pristineSets().end())
        return it->second;
    PristineSet p{s, s.engine == Engine::SQLite ? QStringLiteral("pristine") : pgDatabaseName(QStringLiteral("pristine"))};
    {
        Admin admin(s, s.defaultServer);
        admin.setProgress([](const QString &) {});
        // A database of this name may be left from a run that ended early, as process ids come
        // round again.
        if (admin.databaseExists(p.database))
            admin.dropDatabase(p.database);
        admin.createEmptyDatabase(p.database);
        admin.upgradeDatabase(p.database, Catalog::accountSet(), false);
    } // its connections closed: a template takes no other session
    if (pristineSets().empty())
        qAddPostRoutine(dropPristineSets);
    return pristineSets().emplace(key, std::move(p)).first->second;
}

// A fresh account set `database` on the server of `s`, as a copy of the
// pristine one.
void copyPristineSet(const InstallSettings &s, const QString &database)
{
    // Fetched before the copy is touched: the first call for a server makes the pristine set here,
    // and a failure then leaves an existing database alone.
    const PristineSet &p = pristineSet(s);
    Admin admin(s, s.defaultServer);
    if (admin.databaseExists(database))
        admin.dropDatabase(database);
    if (s.engine == Engine::SQLite) {
        const QString from = admin.params(p.database, true).sqliteFile();
        const QString to = admin.params(database, true).sqliteFile();
        // Committed pages may still sit in the write-ahead log, so the main file alone could miss
        // the last ones. A log that does not exist is passed over; a copy that fails throws.
        for (const char *suffix : {"", "-wal"}) {
            const QString part = from + QLatin1String(suffix);
            if (QFileInfo::exists(part) && !QFile::copy(part, to + QLatin1String(suffix)))
                throw std::runtime_error("the pristine account set could not be copied");
        }
        return;
    }
    Connection server;
    // Connected to the maintenance database, since a session in the template itself would make the
    // copy fail.
    server.open(maintenance(admin.params(p.database, true)));
    // A session that just left the template may still be ending on the
    // server (SQLSTATE 55006, object in use): a moment later it is gone.
    for (int attempt = 0;; ++attempt) {
        try {
            // Names of the benchmarks' own making (pgDatabaseName), not of data.
            server.executeDirect(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database, p.database));
            return;
        } catch (const DbError &e) {
            // Only "object in use" is tried again, 100 times at 50 ms, so about five seconds. Any
            // other error, or the last attempt's, goes to the caller.
            if (attempt >= 100 || e.nativeCode() != QStringLiteral("55006"))
                throw;
            QThread::msleep(50);
        }
    }
}

} // namespace

const char *engineTitle(Engine engine)
{
    return engine == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Empty when no PostgreSQL server is set, which callers take as a sign to skip. An SQLite file
// appears on opening through createIfMissing; a PostgreSQL database must be made first with
// createScratchDatabase.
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

// Drops a leftover of the same name before creating, so the caller starts with an empty database.
// SQLite needs nothing here.
void createScratchDatabase(const ConnectionParams &params)
{
    if (params.engine != Engine::PostgreSQL)
        return;
    Connection admin;
    admin.open(maintenance(params));
    admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + params.database);
    admin.executeDirect(Dialect::createDatabase(params.database));
}

// Meant for the end of a benchmark: errors are swallowed so that cleaning up cannot hide the
// result. FORCE ends sessions still connected, which would otherwise block the drop.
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

// Only keeps what it is given; no database is touched until a session is asked for, so a set may
// be a static that goes unused.
BenchAccountSets::BenchAccountSets(QString name, std::string what, Prepare prepare)
    : name_(std::move(name)), what_(std::move(what)), prepare_(std::move(prepare))
{
}

Session *BenchAccountSets::session(Engine engine)
{
    Target &t = targets_[int(engine)];
    if (t.tried)
        return t.session.get();
    // Marked before the work starts: a missing server or a failed fixture is remembered, and later
    // calls answer null at once instead of trying again.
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
    return make(t, engineTitle(engine));
}

// Works as session does but for a third target beside the engines' own, on a server with its own
// address and password and the same owner name.
Session *BenchAccountSets::durableSession()
{
    Target &t = targets_[kDurableTarget];
    if (t.tried)
        return t.session.get();
    t.tried = true;
    InstallSettings &s = t.settings;
    s.engine = Engine::PostgreSQL;
    s.defaultServer = qEnvironmentVariable("LANYUE_BENCH_DURABLE_PG_SERVER");
    if (s.defaultServer.isEmpty())
        return nullptr;
    s.ownerUser = s.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
    s.ownerPassword = s.password = qEnvironmentVariable("LANYUE_BENCH_DURABLE_PG_OWNER_PASSWORD");
    // Its own name, so that a check run may keep it on the engine's server.
    t.database = pgDatabaseName(name_ + QStringLiteral("_durable"));
    return make(t, "the durable PostgreSQL");
}

// Copies the pristine set, opens it and runs the benchmark's fixture. An exception is printed,
// kept for printFailures and answered with null, so the remaining benchmarks go on. The database
// name stays in the target, and close still drops what was made.
Session *BenchAccountSets::make(Target &t, const char *title)
{
    const InstallSettings &s = t.settings;
    try {
        copyPristineSet(s, t.database);
        t.session = std::make_unique<Session>();
        t.session->DataConnect().open(Admin(s, s.defaultServer).params(t.database, true));
        prepare_(*t.session);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s benchmark on %s skipped: %s\n", what_.c_str(), title, e.what());
        keepFailure(what_ + " benchmark on " + title, e.what());
        // The fixture may have stopped halfway. Without this the next call would hand out a
        // session over partly filled tables.
        t.session.reset();
    }
    return t.session.get();
}

// Adds only the pairs of operator and warehouse not there yet, so calling it twice does no harm.
// Warehouses inserted after the call are not covered.
void grantOperatorRange(Connection &c, const QString &operatorCode)
{
    c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) SELECT ?, w.WhCode FROM gy_warehouse w WHERE NOT "
                             "EXISTS (SELECT 1 FROM gy_whlimit l WHERE l.czybm = ? AND l.whcode = w.WhCode)"),
              {operatorCode, operatorCode});
    // Exactly one row must change. None means the operator is missing, and the benchmark stops
    // here instead of reading as somebody with no range.
    if (c.execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = ? WHERE czybm = ?"),
                  {QStringLiteral("管理层"), operatorCode}) != 1)
        throw std::runtime_error("the fixture's operator has no row");
}

// An operator already set on the session wins; the given code is used only when that one is blank.
void readAsOperatorOfEveryWarehouse(Session &s, const QString &operatorCode)
{
    if (s.ctx.Str_OperatorCode.trimmed().isEmpty())
        s.ctx.Str_OperatorCode = operatorCode;
    Connection &c = s.DataConnect();
    const QString code = s.ctx.Str_OperatorCode;
    // The row has to exist before grantOperatorRange, which throws without it. The string of 2000
    // ones grants every function with an ID from 1 to 2000, as rights are read by position.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Czygl WHERE czybm = ?"), {code}).toInt() == 0)
        c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                  {code, QStringLiteral("基准操作员"), QString(2000, u'1')});
    grantOperatorRange(c, code);
}

void BenchAccountSets::close()
{
    for (auto &[key, t] : targets_) {
        // The connection is closed before the drop below, because PostgreSQL refuses to drop a
        // database that still has sessions.
        if (t.session)
            t.session->DataConnect().close();
        t.session.reset();
        // A check run's server goes whole at its end: each drop would only
        // wait for the server to forget the set.
        if (t.settings.engine == Engine::PostgreSQL && !t.database.isEmpty() && !checkRun()) {
            try {
                Admin(t.settings, t.settings.defaultServer).dropDatabase(t.database);
            } catch (...) {
            }
        }
    }
}

// Spaces in the first part become dashes, giving one word for a command line filter: "areas
// open50x200" with side "alternated" starts "areas-open50x200/alternated/".
std::string benchName(const std::string &what, const std::string &side, const std::string &engine)
{
    std::string key = what;
    for (char &c : key)
        if (c == ' ')
            c = '-';
    return key + "/" + side + "/" + engine;
}

namespace {

// The value at a fraction of the way through sorted values (nearest rank).
double quantile(const std::vector<double> &sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    // The values must be in ascending order. Of four values, 0.25 lands on 0.75, rounded to index
    // 1, and 0.5 lands on 1.5, rounded to index 2; no value is interpolated.
    const auto at = std::size_t(std::lround(fraction * double(sorted.size() - 1)));
    return sorted[std::min(at, sorted.size() - 1)];
}

// Takes its own copy to sort. Sorting the caller's list would break the matching of a[i] with
// b[i].
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return quantile(v, 0.5);
}

// Whether a figure has settled: the median's standard error, judged from
// the quartiles as for a normal spread (1.253 * IQR / 1.349 / sqrt(n)), is
// within `within` of the median.
bool settled(const Pairs &p, double within)
{
    const Figure f = figureOf(p);
    if (f.pairs == 0 || f.median <= 0)
        return false;
    // With median 1.20, quartiles 1.10 and 1.30 and 36 pairs this gives 0.93 * 0.20 / 6 = 0.031.
    // Within 0.03 the limit is 0.036, so the figure has settled; at 16 pairs it would be 0.047 and
    // go on.
    return 0.93 * (f.p75 - f.p25) / std::sqrt(double(f.pairs)) <= within * f.median;
}

} // namespace

// The ratio is taken pair by pair and the median after that, so a slow moment that hits both
// halves of a pair cancels out. Pairs whose b took no time give no ratio but still count in the
// medians of seconds.
Figure figureOf(const Pairs &p)
{
    Figure f;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p.b[i] > 0)
            ratios.push_back(p.a[i] / p.b[i]);
    std::sort(ratios.begin(), ratios.end());
    f.pairs = ratios.size();
    f.median = quantile(ratios, 0.5);
    f.p25 = quantile(ratios, 0.25);
    f.p75 = quantile(ratios, 0.75);
    f.aSeconds = median(p.a);
    f.bSeconds = median(p.b);
    // The share needs one commit time for every pair and at least one write. Otherwise it keeps
    // its default, and printRatioLine prints nothing for a negative one.
    if (p.aWrote && p.aCommit.size() == p.a.size()) {
        std::vector<double> shares;
        // Commit and side are timed by separate clocks, so a side that is nearly all commit could
        // come out a little above one; it is cut to 1.0.
        for (std::size_t i = 0; i < p.a.size(); ++i)
            if (p.a[i] > 0)
                shares.push_back(std::min(p.aCommit[i] / p.a[i], 1.0));
        if (!shares.empty())
            f.commitShare = median(shares);
    }
    return f;
}

void takePairRounds(const std::function<void()> &round, const std::vector<Pairs *> &figures, const PairPlan &plan)
{
    const auto allSettled = [&] {
        return std::all_of(figures.begin(), figures.end(), [&](const Pairs *p) { return settled(*p, plan.settledWithin); });
    };
    // A check run only asks whether the code works, so one round does and no figure is judged.
    if (checkRun()) {
        round();
        return;
    }
    QElapsedTimer wall;
    wall.start();
    int next = plan.minPairs; // the figures are judged at growing counts, not after every pair
    for (int n = 1; n <= plan.maxPairs; ++n) {
        round();
        const double elapsed = seconds(wall);
        if (n < plan.minPairs)
            continue;
        // The time limit is looked at only once minPairs are done, so a slow benchmark may run
        // past it but never ends with too few pairs.
        if (elapsed >= plan.maxSeconds)
            break;
        // Even figures that have settled early go on until plan.seconds have passed.
        if (elapsed < plan.seconds || n < next)
            continue;
        if (allSettled())
            break;
        // The next judging comes a tenth later: after 50 pairs at 55, after 8 at 9. Testing after
        // each pair would sort all ratios every time and stop on a lucky moment more easily.
        next = n + std::max(1, n / 10);
    }
}

Pairs takePairs(const std::function<double()> &a, const std::function<double()> &b, const PairPlan &plan)
{
    Pairs p;
    bool aFirst = true;
    takePairRounds(
        [&] {
            // Each pair's order the other way round from the last one's: a
            // drift (a table growing, a cache filling) falls on both sides alike.
            double sa = 0, sb = 0;
            if (aFirst) {
                sa = sideA(a);
                // Has to stand between the two sides: b's timed parts would join a's list if it
                // ran first.
                keepCommits(p);
                sb = b();
            } else {
                sb = b();
                sa = sideA(a);
                keepCommits(p);
            }
            aFirst = !aFirst;
            // Always a then b, whichever ran first, so the ratio keeps its direction.
            p.add(sa, sb);
        },
        {&p}, plan);
    return p;
}

// Each side describes what it left in a string of its own, which is handed to it again every
// round. The strings are compared once after all rounds, and a difference throws, so no ratio is
// kept for sides that did different work.
Pairs takePairsSameRows(const std::function<double(QString &)> &a, const std::function<double(QString &)> &b,
                        const std::string &rowsWord, const PairPlan &plan)
{
    QString aRows, bRows;
    Pairs p = takePairs([&] { return a(aRows); }, [&] { return b(bRows); }, plan);
    if (aRows != bRows)
        throw std::runtime_error("the sides leave different " + rowsWord + ": " + aRows.toStdString() + " / " +
                                 bRows.toStdString());
    return p;
}

std::vector<Pairs> takeStepPairs(const std::function<StepSeconds()> &a, const std::function<StepSeconds()> &b,
                                 const PairPlan &plan)
{
    // A first round, kept out of the figures, tells how many steps there
    // are (and has every statement prepared).
    std::vector<Pairs> steps(std::max(a().size(), b().size()));
    // These point into steps, which therefore must not change its size from here on.
    std::vector<Pairs *> figures;
    for (Pairs &p : steps)
        figures.push_back(&p);
    bool aFirst = true;
    const auto runA = [&] {
        const StepSeconds sa = sideA(a);
        // Each step takes the part of the same index. A side that does not time exactly one part a
        // step leaves all its steps without commit times.
        for (std::size_t i = 0; i < steps.size(); ++i)
            keepCommits(steps[i], i, sa.size());
        return sa;
    };
    takePairRounds(
        [&] {
            StepSeconds sa, sb;
            if (aFirst) {
                sa = runA();
                sb = b();
            } else {
                sb = b();
                sa = runA();
            }
            aFirst = !aFirst;
            // A step that one side lacks is entered as 0.0. Where b lacks it, figureOf forms no
            // ratio from that pair.
            for (std::size_t i = 0; i < steps.size(); ++i)
                steps[i].add(i < sa.size() ? sa[i] : 0.0, i < sb.size() ? sb[i] : 0.0);
        },
        figures, plan);
    return steps;
}

namespace {

// keepPair stores and printRatio looks up by this key, so both must be given the same names and
// the same engine word.
std::string ratioKey(const std::string &what, const char *a, const char *b, const char *engine)
{
    return benchName(what, std::string(a) + "/" + b, engine);
}

} // namespace

std::string spreadText(const Pairs &pairs)
{
    const Figure f = figureOf(pairs);
    char text[160];
    std::snprintf(text, sizeof text, " [%.2f … %.2f, %zu pairs; %.3f ms / %.3f ms]", f.p25, f.p75, f.pairs,
                  f.aSeconds * 1e3, f.bSeconds * 1e3);
    return text;
}

// Pairs kept before under the same names are replaced, not added to.
void keepPair(Times &times, const std::string &what, const char *a, const char *b, const char *engine, Pairs pairs)
{
    times[ratioKey(what, a, b, engine)] = std::move(pairs);
}

// %g drops needless zeros: 3 prints as "3" and 1.5 as "1.5".
std::string targetText(double target)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", target);
    return text;
}

// Prints nothing for a figure without pairs, as for a benchmark that was skipped. A commit share
// of 0.42 appears as " commit 42%".
void printRatioLine(const std::string &label, const std::string &sides, const std::string &target, const Pairs &pairs)
{
    if (pairs.size() == 0)
        return;
    const Figure f = figureOf(pairs);
    char commit[32] = "";
    if (f.commitShare >= 0)
        std::snprintf(commit, sizeof commit, " commit %.0f%%", f.commitShare * 100);
    std::printf("ratio %s: %s = %.2f (target <= %s)%s%s\n", label.c_str(), sides.c_str(), f.median, target.c_str(),
                commit, spreadText(pairs).c_str());
}

void printCompareLine(const std::string &label, const std::string &sides, const Pairs &pairs)
{
    if (pairs.size() == 0)
        return;
    std::printf("compare %s: %s = %.2f%s\n", label.c_str(), sides.c_str(), figureOf(pairs).median,
                spreadText(pairs).c_str());
}

// An absent key is passed over silently: the engine was not run, or its benchmark failed and is
// listed by printFailures.
void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target,
                const char *engine)
{
    if (const auto it = times.find(ratioKey(what, a, b, engine)); it != times.end())
        printRatioLine(what + " " + engine, std::string(a) + "/" + b, targetText(target), it->second);
}

void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target)
{
    for (const EngineName &e : kEngines)
        printRatio(times, what, a, b, target, e.name);
}

// The small count is always taken at 10 lines, as the text says; manyLines must be the size the
// caller used for the large one.
void printStatements(const Statements &counts, const char *word, int manyLines)
{
    for (const auto &[what, n] : counts)
        std::printf("statements %s %s: %llu per document (10 lines), %llu (%d lines)\n", word, what.c_str(), n.few,
                    n.many, manyLines);
}

void registerAlternated(const std::string &what, AlternatedBench bench)
{
    for (const EngineName &e : kEngines)
        registerAlternated(what, bench, e);
}

// One iteration, because the benchmark takes its own many pairs inside it. The lambda copies the
// function and the engine, as it runs long after this call has returned.
void registerAlternated(const std::string &what, AlternatedBench bench, const EngineName &engine)
{
    benchmark::RegisterBenchmark(benchName(what, "alternated", engine.name).c_str(),
                                 [bench, engine](benchmark::State &state) {
                                     runGuarded(state, [&] { bench(state, engine.engine, engine.name); });
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// An exception ends only the benchmark that threw it; it is reported as that benchmark's error and
// the next one runs.
void runGuarded(benchmark::State &state, const std::function<void()> &bench)
{
    try {
        bench();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    } catch (...) {
        state.SkipWithError("an exception of no known kind");
    }
}

namespace {

// Fed from two places, fixtures that could not be made and benchmarks that ended in an error, and
// printed in the order they came.
std::vector<std::pair<std::string, std::string>> &failures()
{
    static std::vector<std::pair<std::string, std::string>> kept;
    return kept;
}

} // namespace

// The environment is read once and only the exact value "1" counts; setting the variable later in
// the run changes nothing.
bool checkRun()
{
    static const bool check = qEnvironmentVariable("LANYUE_BENCH_CHECK") == QStringLiteral("1");
    return check;
}

int sized(int full, int check) { return checkRun() ? check : full; }

void keepFailure(const std::string &what, const std::string &why) { failures().emplace_back(what, why); }

FailureKeepingReporter::FailureKeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void FailureKeepingReporter::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    // An engine that is not available is a skip and not a failure, so its message is left out;
    // every other error is kept for the end.
    for (const Run &r : reports)
        if (r.error_occurred && r.error_message != kEngineNotAvailable)
            keepFailure(r.benchmark_name(), r.error_message);
}

// Returns the number of failures, 0 when there were none, so the caller can make an exit code of
// it.
std::size_t printFailures()
{
    const auto &kept = failures();
    if (kept.empty())
        return 0;
    std::fflush(stdout);
    for (const auto &[what, why] : kept)
        std::printf("failed %s: %s\n", what.c_str(), why.c_str());
    std::printf("%zu benchmark%s failed\n", kept.size(), kept.size() == 1 ? "" : "s");
    std::fflush(stdout);
    return kept.size();
}

// The search for connections and the setting of hooks happen in measuredPart, outside this clock.
double timed(const std::function<void()> &run)
{
    return measuredPart([&] {
        QElapsedTimer t;
        t.start();
        run();
        return seconds(t);
    });
}

// Writes SQLite's log back into the database and empties it. Called just before a timed part, it
// keeps pages written by the preparation from being checkpointed at that part's cost. Its result
// is not needed.
void settle(Connection &c)
{
    if (c.engine() == Engine::SQLite)
        QSqlQuery(c.rawDatabase()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

double timedTransaction(const QSqlDatabase &db, const std::function<void()> &part)
{
    return measuredPart([&] {
        // A QSqlDatabase is a handle to a shared connection, so this copy gives non-const access
        // to the same transaction that part writes in.
        QSqlDatabase d(db);
        QElapsedTimer t;
        t.start();
        d.transaction();
        try {
            part();
        } catch (...) {
            // The transaction is closed before the exception goes on; left open, it would take in
            // the next round's statements.
            d.rollback();
            throw;
        }
        // The clock is read after the commit, so the log's flush is part of the time, as it is in
        // a store's save.
        if (!d.commit())
            throw std::runtime_error(d.lastError().text().toStdString());
        return double(t.nsecsElapsed()) / 1e9;
    });
}

// Counts what passes through the Connection's own counter: 120 before and 135 after gives 15. Each
// call sets one of the two figures of its entry and overwrites an earlier value.
void countAction(Statements &counts, Connection &c, const std::string &action, const char *engine, bool many,
                 const std::function<bool()> &run)
{
    const unsigned long long before = c.statementCount();
    if (!run())
        throw std::runtime_error(action + " on " + engine + " failed");
    StatementCounts &n = counts[action + " " + engine];
    (many ? n.many : n.few) = c.statementCount() - before;
}

// Statements are kept by their exact text, so a repeated call only binds and executes. The query
// returned is the kept one: read it before running the same text again, which would replace its
// rows.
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

long long PreparedSet::writeRows(const QString &head, const QString &row, int width, const QVariantList &values,
                                 const QString &tail, const QVariantList &tailValues)
{
    // Keeps a statement within 2000 bound values, the tail's included: width 14 and 2 tail values
    // give 1998 / 14 = 142 rows. One row and the tail together must fit, or this would be 0 and
    // the loop would not advance.
    const int per = (2000 - int(tailValues.size())) / width;
    long long affected = 0;
    // Counts whole rows only, so values must hold a multiple of width. An empty list runs no
    // statement and returns 0.
    for (qsizetype from = 0; from < values.size() / width; from += per) {
        const int n = int(std::min<qsizetype>(per, values.size() / width - from));
        QStringList all;
        for (int i = 0; i < n; ++i)
            all << row;
        // The tail and its values go with every batch, after that batch's rows; tail must be text
        // that holds for each part by itself.
        affected += run(head + all.join(QStringLiteral(", ")) + tail, values.mid(from * width, n * width) + tailValues)
                        .numRowsAffected();
    }
    return affected;
}

// Width 3 and 2 rows give "(?, ?, ?), (?, ?, ?)". No rows give an empty string, which is not a
// valid VALUES list.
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

std::vector<long long> bareTakeCounters(PreparedSet &prepared, const Connection &c,
                                        const std::vector<std::pair<QString, int>> &ids, int year, int period)
{
    // One list for each of the two statements, in the order of their placeholders. Every code may
    // appear only once in ids, as PostgreSQL refuses an upsert that meets the same row twice.
    QVariantList numbers, wanted;
    for (const auto &[code, n] : ids) {
        numbers << code << year << period;
        wanted << code << n;
    }
    const int count = int(ids.size());
    prepared.rows(QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) VALUES ") +
                      QStringList(count, QStringLiteral("(?, ?, ?, '', 2)")).join(QStringLiteral(", ")) +
                      QStringLiteral(" ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET "
                                     "NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber"),
                  numbers);
    // Each family moves by the ids all its bill codes take.
    QSqlQuery &q = prepared.run(
        QStringLiteral("WITH w(code, n) AS (VALUES ") +
            QStringList(count, QStringLiteral("(%1, CAST(? AS INTEGER))")
                                   .arg(c.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)")
                                                                 : QStringLiteral("?")))
                .join(QStringLiteral(", ")) +
            QStringLiteral("), f(BillType, n) AS (SELECT b.BillType, SUM(w.n) FROM w JOIN Gy_BillNumber b "
                           "ON b.BillCode = w.code GROUP BY b.BillType) "
                           "UPDATE Gy_BillNumber SET IDNow = Gy_BillNumber.IDNow + f.n FROM f "
                           "WHERE Gy_BillNumber.BillType = f.BillType RETURNING Gy_BillNumber.BillCode, "
                           "Gy_BillNumber.BillType, Gy_BillNumber.IDNow"),
        wanted);
    std::map<QString, QString> familyOf;
    std::map<QString, long long> last; // by family: its new IDNow
    while (q.next()) {
        // Returned codes are trimmed and put in upper case, while the lookups below only change
        // the case; the codes in ids must therefore come without blanks around them.
        familyOf[q.value(0).toString().trimmed().toUpper()] = q.value(1).toString();
        last[q.value(1).toString()] = q.value(2).toLongLong();
    }
    // The statement stays prepared in the set, so its result is released here; an unfinished one
    // could hold up the transaction's end.
    q.finish();
    std::map<QString, long long> used; // by family: the ids handed out
    std::map<QString, long long> total;
    for (const auto &[code, n] : ids)
        total[familyOf[code.toUpper()]] += n;
    std::vector<long long> first;
    // Gives each code its run of ids within the family. If two codes take 2 and 3 ids and the
    // counter stood at 100, it now reads 105: the first starts at 105 - 5 + 0 + 1 = 101, the
    // second at 105 - 5 + 2 + 1 = 103.
    for (const auto &[code, n] : ids) {
        const QString family = familyOf[code.toUpper()];
        // A code with no counter row got an empty family in the lookup above, which has no entry
        // here, so it ends in an exception instead of a wrong id.
        if (!last.count(family))
            throw std::runtime_error("the bare side found no id counter of " + code.toStdString());
        first.push_back(last[family] - total[family] + used[family] + 1);
        used[family] += n;
    }
    return first;
}

bool bareRightAndLog(PreparedSet &prepared, Connection &c, const QString &rightCode, const QString &operatorCode)
{
    // The function of the lowest code that has the right, granted by the
    // operator's own string or a group's at the function's position.
    const QString granted = QStringLiteral("SUBSTR(%1.AuthorityID, f.ID, 1) = '1'");
    // Checks the right and writes the log row in one statement: without the right the SELECT
    // yields nothing and nothing is inserted. SUBSTR counts from 1, so a function with ID 5 needs
    // '1' as the fifth character, and an ID below 1 is shut out. The arguments follow the
    // placeholders from left to right, the operator's code three times.
    QSqlQuery &q = prepared.run(
        // The engine numbers the row, as it numbers the program's: a number
        // taken here past its counter would make the program's next row
        // collide and try again.
        QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, SystemName, "
                       "NetUserName, State) "
                       "SELECT %1, ?, ?, TRIM(f.gnms), 'rozidu', "
                       "?, '进入' FROM (SELECT ID, gnms FROM xt_xtgnb WHERE gnsy = ? ORDER BY gnbm LIMIT 1) f "
                       "WHERE f.ID >= 1 AND (EXISTS (SELECT 1 FROM Gy_Czygl o WHERE o.czybm = ? AND %2) OR "
                       "EXISTS (SELECT 1 FROM System_UserGroupInfo a JOIN System_UserGroup g ON g.groupid = a.groupid "
                       "WHERE a.userid = ? AND %3))")
            .arg(c.dialect().now(), granted.arg(QStringLiteral("o")), granted.arg(QStringLiteral("g"))),
        {operatorCode, GetWorkstationName(), GetNetUserName(), rightCode, operatorCode, operatorCode});
    // One inserted row means the right was there; none means it was refused or no function carries
    // the code.
    return q.numRowsAffected() == 1;
}

// Builds a condition to put into another statement and runs nothing. The table's name or alias
// must be the one used there, as the subquery refers to its year and period columns. The dialect's
// locking clause, where it has one, falls inside the subquery.
QString bareOpenPeriod(const Connection &c, const QString &table, const QString &yearColumn,
                       const QString &periodColumn, const QString &flag)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM gy_kjrlb k WHERE k.KjYear = %1.%2 AND k.Period = %1.%3 AND k.%4 = 0%5)")
        .arg(table, yearColumn, periodColumn, flag, c.dialect().forShare());
}

// Like registerAlternated, but with "durable" in the place of the engine's name and no engine
// passed on: such a benchmark finds its session by itself.
void registerDurable(const std::string &what, DurableBench bench)
{
    benchmark::RegisterBenchmark(benchName(what, "alternated", "durable").c_str(),
                                 [bench](benchmark::State &state) { runGuarded(state, [&] { bench(state); }); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

namespace {

// Every session of `c` hands its statistics in now rather than within the
// second: PostgreSQL reports a session's figures when it next waits for a
// statement after a request to.
void flushStatistics(Connection &c)
{
    const QString force = QStringLiteral("SELECT pg_stat_force_next_flush()");
    QSqlQuery(c.rawDatabase()).exec(force);
    // The connection's second session writes too, so its figures are asked for as well. Where it
    // cannot be had, the main session's are enough.
    try {
        QSqlQuery(c.autonomous().rawDatabase()).exec(force);
    } catch (const std::exception &) {
        // no id session: nothing of it to count
    }
}

// The counter belongs to the whole server, so other work on it at the same time would be counted
// too. Gives -1 when the view cannot be read.
double walSyncs(Connection &c)
{
    flushStatistics(c);
    QSqlQuery q(c.rawDatabase());
    if (!q.exec(QStringLiteral("SELECT wal_sync FROM pg_stat_wal")) || !q.next())
        return -1;
    return q.value(0).toDouble();
}

} // namespace

double walFlushes(Connection &c, int runs, const std::function<void()> &prepare, const std::function<void()> &run)
{
    // A negative result means "not measured"; printDurable leaves such figures out.
    if (c.engine() != Engine::PostgreSQL || runs <= 0)
        return -1;
    double flushes = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        // Read after prepare, so its flushes stay out. Five runs that add 10 flushes between the
        // two readings give 2 an action.
        const double before = walSyncs(c);
        run();
        const double after = walSyncs(c);
        if (before < 0 || after < 0)
            return -1;
        flushes += after - before;
    }
    return flushes / runs;
}

void keepTakenBackLine(Connection &c, DurableFigures &figures, const std::string &kind, int lines, bool audited,
                       const std::vector<Pairs> &steps, const TakenBackSides &sides)
{
    DurableFigure &save = figures[kind + " save" + std::to_string(lines)];
    save.pairs = steps.at(0);
    // A save has to be taken back before the next one, so the two are measured together. If they
    // flush 3 times and taking back alone flushes once, the save is left with 2.
    const auto saved = [&](const std::function<void()> &side) {
        return walFlushes(c, 5, [] {}, [&] {
            side();
            sides.takeBack(false);
        });
    };
    // The store's save serves as preparation here, outside the readings, so that only the taking
    // back is counted.
    const double backFlushes = walFlushes(c, 5, sides.storeSave, [&] { sides.takeBack(false); });
    save.storeFlushes = saved(sides.storeSave) - backFlushes;
    save.bareFlushes = saved(sides.bareSave) - backFlushes;
    if (!audited)
        return;
    DurableFigure &audit = figures[kind + " audit" + std::to_string(lines)];
    audit.pairs = steps.at(1);
    // Gives every counted audit a newly saved document. The one audited in the run before is first
    // taken back, which happens while the counter is not being watched.
    const auto fresh = [&](const std::function<void()> &side) {
        return [&, side] {
            if (*sides.id)
                sides.takeBack(true);
            side();
        };
    };
    *sides.id = 0;
    audit.storeFlushes = walFlushes(c, 5, fresh(sides.storeSave), sides.storeAudit);
    audit.bareFlushes = walFlushes(c, 5, fresh(sides.bareSave), sides.bareAudit);
    // The last audited document is still there and nothing after it would remove it.
    sides.takeBack(true);
}

void printDurable(const DurableFigures &figures)
{
    for (const auto &[what, f] : figures) {
        // Kinds without pairs are left out; the flushes are added only when both sides could be
        // measured.
        if (f.pairs.size() == 0)
            continue;
        const Figure fig = figureOf(f.pairs);
        char flushes[64] = "";
        if (f.storeFlushes >= 0 && f.bareFlushes >= 0)
            std::snprintf(flushes, sizeof flushes, " log flushes %.2f/%.2f an action", f.storeFlushes, f.bareFlushes);
        std::printf("ratio durable %s: store/bare = %.2f (target <= 1.5)%s%s\n", what.c_str(), fig.median,
                    spreadText(f.pairs).c_str(), flushes);
    }
}

// Adds up how often SQLite had to prepare the live statements anew, over all open connections. The
// counters are read without being reset, and a finalized statement takes its count with it, so
// compare two readings only while the statements stay alive.
unsigned long long sqliteReprepares()
{
    using NextStmtFn = void *(*)(void *, void *);
    using StmtStatusFn = int (*)(void *, int, int);
    constexpr int kReprepare = 5; // SQLITE_STMTSTATUS_REPREPARE
    void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return 0;
    const auto nextStmt = reinterpret_cast<NextStmtFn>(dlsym(lib, "sqlite3_next_stmt"));
    const auto stmtStatus = reinterpret_cast<StmtStatusFn>(dlsym(lib, "sqlite3_stmt_status"));
    dlclose(lib); // the driver keeps it loaded
    if (!nextStmt || !stmtStatus)
        return 0;
    unsigned long long n = 0;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || !db.driver())
            continue;
        const QVariant h = db.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            continue;
        void *handle = *static_cast<void *const *>(h.constData());
        // A null statement asks for the connection's first one, and each then leads to the next
        // until null ends the walk.
        for (void *s = handle ? nextStmt(handle, nullptr) : nullptr; s; s = nextStmt(handle, s))
            n += unsigned(stmtStatus(s, kReprepare, 0));
    }
    return n;
}

// Forward-only lets the driver pass rows on without keeping them, and high precision keeps it from
// rounding numbers to doubles. Both are set before the query is prepared, as they shape how its
// result is read.
QSqlQuery bareQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

// Expects a query already executed and uses up its rows, so it works once per execution. A
// statement that returns no rows gives 0.
long long readEveryValue(QSqlQuery &q)
{
    long long rows = 0, sink = 0;
    const int n = q.record().count();
    while (q.next()) {
        ++rows;
        for (int col = 0; col < n; ++col)
            sink += q.value(col).isValid();
    }
    // Makes the sum count as used; otherwise the compiler could drop the work of reading the
    // values.
    benchmark::DoNotOptimize(sink);
    return rows;
}

// Prepares anew on every call, unlike PreparedSet, so the preparation is part of the time. A query
// that fails yields 0 rows and no exception; the caller has to compare the count, as the area
// benchmark does.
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
