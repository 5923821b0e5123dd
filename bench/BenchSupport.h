#pragma once
// What the benchmarks share: the two engines they run on, throw-away
// databases (plain ones and account sets made by the admin code), timing of
// the measured part of each round, the bare Qt SQL loop they compare with, and
// the ratio lines `ratio <what> <engine>: <a>/<b> = X (target <= Y)`.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner's
// credentials (LANYUE_TEST_PG_OWNER, LANYUE_TEST_PG_OWNER_PASSWORD) are set.
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Settings.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ly::bench {

// The seconds a timer has run, as the ratio lines count them.
inline double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

struct EngineName {
    Engine engine;
    const char *name; // as benchmark names and ratio lines spell it
};
inline constexpr EngineName kEngines[] = {{Engine::SQLite, "sqlite"}, {Engine::PostgreSQL, "postgresql"}};

// "SQLite" / "PostgreSQL", for the lines that say a benchmark was skipped.
const char *engineTitle(Engine engine);

// --- throw-away databases -------------------------------------------------

// A plain database for a benchmark's own tables: SQLite file <name> in a
// temporary folder (made on open), PostgreSQL database lanyue_<name>_<pid> on
// the test server. Nothing when PostgreSQL is asked for and no server is set.
std::optional<ConnectionParams> scratchParams(Engine engine, const QString &name);
// PostgreSQL: drops any leftover of that name and creates it empty (throws on
// failure). SQLite: nothing to do.
void createScratchDatabase(const ConnectionParams &params);
// PostgreSQL: drops it, open connections and all; failures are ignored (the
// program is ending). SQLite: the temporary folder goes with the program.
void dropScratchDatabase(const ConnectionParams &params);

// Account sets made by the admin code, one per engine, each held by a session
// of its own: SQLite file <name> in a temporary folder, PostgreSQL database
// lanyue_<name>_<pid>. `prepare` runs once on the new session (connection
// open): it fills the tables and sets what the benchmark needs. A failure is
// reported on stderr as "<what> benchmark on <engine> skipped: <reason>".
class BenchAccountSets {
public:
    using Prepare = std::function<void(Session &)>;
    BenchAccountSets(QString name, std::string what, Prepare prepare);

    // Made on the first call; nullptr when the engine is not available.
    Session *session(Engine engine);
    // The same on the durable server (see registerDurable); nullptr when
    // none is set.
    Session *durableSession();
    // The session's account-set connection; nullptr likewise.
    Connection *connection(Engine engine)
    {
        Session *s = session(engine);
        return s ? &s->DataConnect() : nullptr;
    }
    // Closes the connections and drops the PostgreSQL database (not in a check
    // run, whose server goes whole). Call it while Qt's SQL drivers are still
    // loaded (a post routine of the application).
    void close();

private:
    struct Target {
        InstallSettings settings;
        QString database;
        std::unique_ptr<Session> session;
        bool tried = false;
    };
    Session *make(Target &t, const char *title);
    QString name_;
    std::string what_;
    Prepare prepare_;
    std::map<int, Target> targets_;
};

// What every action asks of operator `operatorCode` (his Gy_Czygl row made)
// besides his function rights, granted: a right on every warehouse the set
// holds now (those he holds stay) and management's standing
// (Gy_Czygl.Explain "管理层"), which takes every customer. A fixture calls it
// once its warehouses are made.
void grantOperatorRange(Connection &c, const QString &operatorCode = QStringLiteral("001"));
// The same for a fixture whose reads go through windows and reports, as a
// login's do: the session reads as operator `operatorCode` (its own if it
// names one), made with every function right when the set has no row of
// his, so that every read keeps to a range that holds every warehouse.
void readAsOperatorOfEveryWarehouse(Session &s, const QString &operatorCode = QStringLiteral("001"));

// Whether the engine's database is there; when not, the benchmark is skipped
// as "engine not available" (a fixture that failed is kept as a failure
// where it failed).
inline constexpr const char *kEngineNotAvailable = "engine not available";
inline bool engineAvailable(benchmark::State &state, bool available)
{
    if (!available)
        state.SkipWithError(kEngineNotAvailable);
    return available;
}

// --- pairs and ratios ----------------------------------------------------

// The seconds of the two sides of one ratio, taken in adjacent pairs: side a
// (the code's) and at once side b (what it is compared with), or b then a in
// every second pair, so that a passing load falls on both sides of a pair
// alike and a steady drift on neither. A figure is the median of the pairs'
// ratios, never a ratio of two medians taken apart.
//
// On SQLite a commit waits for the write-ahead log's flush, whose time on a
// shared disk varies tenfold within minutes; so that a reader sees what a
// write's figure measures, side a's pairs also keep the seconds its measured
// parts spent committing (see timed), when it measured them that way.
struct Pairs {
    std::vector<double> a, b;
    std::vector<double> aCommit; // per pair, when side a's parts were timed by timed()
    bool aWrote = false;         // side a changed rows of an SQLite database
    std::size_t size() const { return std::min(a.size(), b.size()); }
    void add(double sa, double sb)
    {
        a.push_back(sa);
        b.push_back(sb);
    }
};

// A ratio's figure: the median of the per-pair ratios a/b, their quartiles,
// the median seconds of each side, and the median share of side a's seconds
// spent committing (negative when side a was not timed so or wrote nothing
// on SQLite).
struct Figure {
    double median = 0, p25 = 0, p75 = 0;
    double aSeconds = 0, bSeconds = 0;
    double commitShare = -1;
    std::size_t pairs = 0;
};
Figure figureOf(const Pairs &p);

// How many pairs are taken: at least `minPairs`, and more until the figure
// settles (the median's likely error, judged from the quartiles, is within
// `settledWithin` of it) once they have run `seconds`; never more than
// `maxPairs` nor longer than `maxSeconds`. Sides of a millisecond or less
// thus take hundreds of pairs, slow ones the minimum. A side whose fixture
// allows only so many rounds says so by `maxPairs`. Within 5% a figure
// repeats closely enough to be held against its target (2 or 3); asking for
// 2% kept nearly every figure of a loaded machine to `maxSeconds`, and the
// suite to more than an hour.
struct PairPlan {
    int minPairs = 15;
    int maxPairs = 2000;
    double seconds = 1.0;
    double maxSeconds = 6.0;
    double settledWithin = 0.05;
};

// Takes pairs of the two sides, each function giving the seconds of its
// measured part, as the plan says.
Pairs takePairs(const std::function<double()> &a, const std::function<double()> &b, const PairPlan &plan = {});

// takePairs for two sides that must leave the same rows behind: each writes
// what it left (as text) into its argument; throws, naming `rowsWord`, when
// the last pair's two differ.
Pairs takePairsSameRows(const std::function<double(QString &)> &a, const std::function<double(QString &)> &b,
                        const std::string &rowsWord, const PairPlan &plan = {});

// Rounds that each add one pair to several figures (`round` measures both
// sides of every figure in turn), taken until every figure has settled or
// the plan's bounds are reached.
void takePairRounds(const std::function<void()> &round, const std::vector<Pairs *> &figures, const PairPlan &plan = {});

// The same for sides measured in steps (e.g. save, audit, unaudit of one
// document): each function gives the seconds of every step of one round;
// the pairs step by step. Pairs are taken until every step has settled.
using StepSeconds = std::vector<double>;
std::vector<Pairs> takeStepPairs(const std::function<StepSeconds()> &a, const std::function<StepSeconds()> &b,
                                 const PairPlan &plan = {});

// The pairs of each ratio, by what, sides and engine (see keepPair).
using Times = std::map<std::string, Pairs>;

// The name of one side of a ratio: "<what, blanks as '-'>/<side>/<engine>",
// e.g. ("order load500", "bare", "sqlite") -> "order-load500/bare/sqlite".
std::string benchName(const std::string &what, const std::string &side, const std::string &engine);

// Keeps the pairs of the ratio `what` a/b on an engine, for printRatio.
void keepPair(Times &times, const std::string &what, const char *a, const char *b, const char *engine, Pairs pairs);

// Prints "ratio <what> <engine>: <a>/<b> = X (target <= <target>) [spread]"
// when that ratio was kept on that engine (all engines when none is named);
// an SQLite write's line shows its commit share after the target
// ("... (target <= 2) commit 41% [spread]").
void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target,
                const char *engine);
void printRatio(const Times &times, const std::string &what, const char *a, const char *b, double target);

// The line itself: "ratio <label>: <sides> = X (target <= <target>)" and the
// spread " [p25 … p75, n pairs; a ms / b ms]". The label is the ratio's what
// and engine, the target as the line shows it.
void printRatioLine(const std::string &label, const std::string &sides, const std::string &target, const Pairs &pairs);
// "compare <label>: <sides> = X [spread]": a side shown beside, without a target.
void printCompareLine(const std::string &label, const std::string &sides, const Pairs &pairs);
// The spread the lines show after a figure: " [p25 … p75, n pairs; a ms / b ms]".
std::string spreadText(const Pairs &pairs);
// A target as the lines show a number: 2, 1.5.
std::string targetText(double target);

// Registers one benchmark per engine, "<what>/alternated/<engine>" (blanks
// as '-'), run once in milliseconds: it takes the pairs of its ratios itself
// (takePairs and its kin) and keeps them with keepPair. What it throws (sides
// that leave different rows among it) ends that benchmark as an error, and
// the run goes on to the next.
using AlternatedBench = void (*)(benchmark::State &, Engine, std::string engine);
void registerAlternated(const std::string &what, AlternatedBench bench);
// The same on one engine.
void registerAlternated(const std::string &what, AlternatedBench bench, const EngineName &engine);

// Runs `bench` and, when it throws, ends the benchmark with the exception's
// text as its error.
void runGuarded(benchmark::State &state, const std::function<void()> &bench);

// --- a check run and the failures ----------------------------------------
//
// A check run (LANYUE_BENCH_CHECK=1, as `scripts/bench.sh --check` runs it)
// takes one pair for every figure instead of enough to settle it, on the
// fixtures' smallest sizes: each benchmark's two sides run once and are held
// to the same answer (rows, counts) as in a full run, so that a change that
// breaks a benchmark is found in minutes. Its figures measure nothing.
bool checkRun();
// A fixture's size: `full`, or `check` in a check run. Known before main
// (the environment tells), so a size may be a constant of the file.
int sized(int full, int check);

// A benchmark that could not run though its engine was there (its fixture
// failed), kept with the runs that ended in an error.
void keepFailure(const std::string &what, const std::string &why);

// Shows the runs as the console does (in colour on a terminal only) and
// keeps each one that ended in an error, but for an engine not available
// (no server was named).
class FailureKeepingReporter : public benchmark::ConsoleReporter {
public:
    FailureKeepingReporter();
    void ReportRuns(const std::vector<Run> &reports) override;
};

// Prints "failed <benchmark>: <why>" for each failure kept and then
// "N benchmarks failed" (nothing when none did); returns N.
std::size_t printFailures();

// The seconds a function takes: a measured part. On SQLite it also keeps
// what the part spent committing (from the moment the engine begins a commit
// to the end of the statement that made it, so a COMMIT and a statement
// that commits by itself alike) and whether it changed rows; the pair
// takers hand that to side a's pairs, part by part for steps. Side a's parts
// are therefore timed with this or timedTransaction.
double timed(const std::function<void()> &run);

// Untimed, before a measured part: SQLite moves its write-ahead log into the
// database now, so that no side pays for the other's pages. Nothing on
// PostgreSQL.
void settle(Connection &c);

// Runs `part` in a transaction of the raw connection and gives its seconds,
// the commit included (a measured part, as timed). Throws when the commit
// fails.
double timedTransaction(const QSqlDatabase &db, const std::function<void()> &part);

// --- the durable server ----------------------------------------------------
//
// A PostgreSQL that keeps its commits (fsync and synchronous_commit on), as a
// company's server runs, where every commit waits for the disk:
// LANYUE_BENCH_DURABLE_PG_SERVER, the owner of LANYUE_TEST_PG_OWNER with the
// password LANYUE_BENCH_DURABLE_PG_OWNER_PASSWORD (scripts/bench.sh starts
// one). The new-document lines run there too, each against a bare side that
// does the same writes and commits once.

// Registers "<what>/alternated/durable", run once in milliseconds; the
// benchmark finds its account sets with BenchAccountSets::durableSession.
using DurableBench = void (*)(benchmark::State &);
void registerDurable(const std::string &what, DurableBench bench);

// One durable line's pairs (side a the store's, side b the bare one) and
// the log flushes each side's action made, per action (negative: not
// counted).
struct DurableFigure {
    Pairs pairs;
    double storeFlushes = -1, bareFlushes = -1;
};
// By the line's what, e.g. "sales-order save10".
using DurableFigures = std::map<std::string, DurableFigure>;

// The log flushes `run` makes on a PostgreSQL server, per run, over `runs`
// runs: pg_stat_wal's count of the log's syncs to disk, every session's
// included (each session `c` has, the id session too, hands its figures in
// before the count is read). `prepare` runs before each, uncounted. Negative
// on SQLite or when the server does not tell.
double walFlushes(Connection &c, int runs, const std::function<void()> &prepare, const std::function<void()> &run);

// The sides of a new-document line whose every run's document is taken
// back before the next: `takeBack(audited)` removes the document a side
// left, whose id the saves keep in `id` (0: none left).
struct TakenBackSides {
    std::function<void()> storeSave, bareSave, storeAudit, bareAudit;
    std::function<void(bool audited)> takeBack;
    long long *id = nullptr;
};
// Keeps such a line's figures as "<kind> save<lines>" and, when `audited`,
// "<kind> audit<lines>": the pairs of its steps (the save's, then the
// audit's) and the log flushes of each (the take-back's own, alike on both
// sides, taken off; each run's document taken back before the next is saved).
void keepTakenBackLine(Connection &c, DurableFigures &figures, const std::string &kind, int lines, bool audited,
                       const std::vector<Pairs> &steps, const TakenBackSides &sides);

// "ratio durable <what>: store/bare = X (target <= 1.5) [spread]" and, when
// counted, " log flushes a/b an action", for each figure.
void printDurable(const DurableFigures &figures);

// --- statements prepared again ---------------------------------------------

// SQLite: how many times the statements the open connections hold have had
// to be prepared again (SQLite prepares a statement afresh at its next run
// when a pragma of its connection changed, among other things), summed over
// every connection. 0 on PostgreSQL.
unsigned long long sqliteReprepares();

// --- statement counts ----------------------------------------------------

// The statements one action on a document sent, for a short and a long one.
struct StatementCounts {
    unsigned long long few = 0;  // 10 lines
    unsigned long long many = 0; // 300 lines
};
// By "<action> <engine>", e.g. "save sqlite".
using Statements = std::map<std::string, StatementCounts>;
// Prints "statements <word> <what>: N per document (10 lines), M (300 lines)"
// for each count kept.
void printStatements(const Statements &counts, const char *word, int manyLines = 300);

// Runs one action and keeps the statements it sent on the connection under
// "<action> <engine>", as the count of a 10-line (`many` false) or of a
// 300-line document. An action that answers false throws, naming it.
void countAction(Statements &counts, Connection &c, const std::string &action, const char *engine, bool many,
                 const std::function<bool()> &run);

// The engine's name as ratio and statement lines spell it.
inline const char *engineName(Engine engine) { return engine == Engine::SQLite ? "sqlite" : "postgresql"; }

// --- the bare loop --------------------------------------------------------

// A forward-only query reading numbers exactly, as the data layer does.
QSqlQuery bareQuery(const QSqlDatabase &db);
// Reads every value of every row of an executed query; returns the rows.
long long readEveryValue(QSqlQuery &q);
// Prepares, binds and runs a statement and reads every value; returns the rows.
long long bareRows(const QSqlDatabase &db, const QString &sql, const QVariantList &args);

// Statements prepared on first use and run again every round, as the data
// layer's connection keeps its statements. A failure throws.
class PreparedSet {
public:
    explicit PreparedSet(QSqlDatabase db) : db_(std::move(db)) {}
    QSqlQuery &run(const QString &sql, const QVariantList &args);
    // Runs it and reads every value; returns the rows.
    long long rows(const QString &sql, const QVariantList &args) { return readEveryValue(run(sql, args)); }
    // `head` + as many `row`s of `width` values as 2,000 values make + `tail`,
    // until `values` are all written. Returns the rows affected.
    long long writeRows(const QString &head, const QString &row, int width, const QVariantList &values,
                   const QString &tail = {}, const QVariantList &tailValues = {});

private:
    QSqlDatabase db_;
    std::map<QString, QSqlQuery> queries_;
};

// "(?, ?, ...)" of `width` marks, `rows` times, joined by commas: the VALUES
// of a multi-row insert.
QString valueRows(int width, int rows);

// The counters a new document's save moves, as its bare side moves them
// inside its one transaction: the month's number of every bill code of
// `ids` (one upsert of their rows) and `ids[i].second` ids from the family
// of each bill code (one update of every row of the families). The first id
// taken for each, in the order given.
std::vector<long long> bareTakeCounters(PreparedSet &prepared, const Connection &c,
                                        const std::vector<std::pair<QString, int>> &ids, int year, int period);

// The start of a state action's bare side, in one statement: the right
// `rightCode` checked for `operatorCode` (his own rights or a group's) and,
// when he holds it, its use logged as the usage log's row of the function
// ("进入"). Returns whether he holds it. Run it inside the action's
// transaction: the row is the only thing written when the action then finds
// nothing to do.
bool bareRightAndLog(PreparedSet &prepared, Connection &c, const QString &rightCode, const QString &operatorCode);

// A state update's condition that the document's booked period is there and
// open for `flag` (xsjzbz, cgjzbz, kfjzbz): the calendar row of `table`'s
// `yearColumn` and `periodColumn`, share-locked by the same sub-select on
// PostgreSQL, as the period guard locks it before the document. The update
// itself takes the document's row lock, so the action needs no statement of
// its own for either lock.
QString bareOpenPeriod(const Connection &c, const QString &table, const QString &yearColumn,
                       const QString &periodColumn, const QString &flag);

} // namespace ly::bench
