#pragma once
#include "Connection.h"
#include "Settings.h"
#include "Upgrade.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

class QTextStream;

namespace ly {

struct WatchOptions;

// One row of KWSystem_Databases.
struct AccountSetInfo {
    QString number;
    QString name;
    QString database;
    bool inUse = false;
};

// A step run on an account set after its schema is in place, on a connection
// opened as the schema's owner inside no transaction (a step makes its own).
using AccountSetStep = std::function<void(Connection &accountSet, const AccountSetInfo &set)>;

// What an account set needs as time goes on (the accounting calendar's next
// year), on the same connection: a step gives the lines the admin says, none
// when it had nothing to do.
using AccountSetUpkeep = std::function<QStringList(Connection &accountSet, const AccountSetInfo &set)>;

struct UpgradeOutcome {
    QString database;
    UpgradeResult result;
    QString error; // empty when the upgrade went through
};

// The installation's administration: the master database, account sets, their
// upgrades and (PostgreSQL) the workstations' role. Every refusal or failure is
// a SchemaError with one line for the operator; no secret ever appears in one.
//
// SQLite: the server is a folder; each database is <folder>/<name>.db.
// PostgreSQL: the server is host[:port]; the admin works as the schema owner
// (InstallSettings::ownerUser) and gives the workstations' role
// (InstallSettings::user) the rights to read and write data only.
class Admin {
public:
    static inline const QString kDemoNumber = QStringLiteral("001");
    static inline const QString kDemoName = QStringLiteral("演示公司");
    static inline const QString kDemoDatabase = QStringLiteral("lanyue_demo");

    // server empty: the settings' default server (SQLite: the default data folder).
    explicit Admin(const InstallSettings &settings, const QString &server = {});

    const InstallSettings &settings() const { return settings_; }
    Engine engine() const { return settings_.engine; }
    QString server() const { return server_; }
    // Progress lines ("创建表 ...", notes of an upgrade).
    void setProgress(std::function<void(const QString &)> fn) { progress_ = std::move(fn); }
    // PostgreSQL (`upgrade --end-idle-sessions`): while the login's LOGIN
    // is away for the reset of its defaults, also end its sessions that are
    // idle (outside a transaction, or in one that failed), so that none
    // opened before the run can take a row of them again once LOGIN is
    // back. Sessions in a transaction (a save under way) are left alone.
    void setEndIdleSessions(bool on) { endIdleSessions_ = on; }

    // A database name as the server keeps it: checked, lower case on PostgreSQL.
    // (The names an operator gives `create` and `upgrade` must be lower case
    // already: letters, digits and '_'; only the master keeps the name the
    // settings give it.)
    QString databaseName(const QString &name) const;
    QString masterDatabase() const { return databaseName(settings_.masterName); }
    ConnectionParams params(const QString &database, bool asOwner) const;

    void createMaster();
    AccountSetInfo create(const QString &number, const QString &name, const QString &database);
    // An account set's upgrade also runs the upkeep steps, its schema
    // current or not; the master's runs none.
    UpgradeResult upgrade(const QString &database);
    // The master database first, then every account set it lists; one failure
    // does not stop the others.
    QVector<UpgradeOutcome> upgradeAll();
    QVector<AccountSetInfo> list();
    // The demo account set "001-演示公司" in lanyue_demo, made or upgraded, in use.
    AccountSetInfo demo();
    // lanyue-admin add-year: the accounting calendar's next year on an
    // account set of this program's schema version (the add-year step).
    void addYear(const QString &database);

    // PostgreSQL: lanyue-admin watch (LockWatch.h), as the owner on the
    // server's database postgres, ending the sessions of the workstation
    // login that hold too many locks, until `stop`.
    void watch(const WatchOptions &options, const std::atomic_bool &stop);

    // Building blocks, also used by the test fixture.
    bool databaseExists(const QString &database);
    void createEmptyDatabase(const QString &database);
    void dropDatabase(const QString &database);
    // announceCurrent: also say so when the database was already up to date.
    UpgradeResult upgradeDatabase(const QString &database, const Catalog &catalog, bool announceCurrent = true);
    // PostgreSQL: creates the workstations' role when missing (resetPassword:
    // also when present, giving it the settings' password).
    void ensureWorkstationRole(bool resetPassword = false);
    // Makes a database from nothing to a complete account set and runs the
    // create steps; a failure drops what was made and its message says so.
    // PostgreSQL databases are made from template0, UTF-8 with C collation and
    // ctype, whatever the server's default (codes then order and compare as on
    // SQLite); SQLite files are made readable by their owner only (0600) and
    // the default data folder 0700. An upgrade narrows older files alike.
    void buildAccountSet(const AccountSetInfo &set);

    // Steps that later parts of the program add to `create` (e.g. the first
    // operator) and to `demo` (demo data). Registered by name before the admin
    // runs (from the program's start-up code); a name registered again
    // replaces the earlier step, and an empty function removes it. Demo steps
    // run on every `demo` and must not add what is already there.
    static void addCreateStep(const QString &name, AccountSetStep step);
    static void addDemoStep(const QString &name, AccountSetStep step);
    // Steps run on an account set after each of its upgrades (upgrade,
    // upgrade --all, demo), by name as the others; and the one step of
    // add-year.
    static void addUpkeepStep(const QString &name, AccountSetUpkeep step);
    static void setAddYearStep(AccountSetUpkeep step);
    static QStringList upkeepStepNames();
    static QStringList createStepNames();
    static QStringList demoStepNames();

    // The SCRAM-SHA-256 verifier PostgreSQL stores for a password, so that the
    // password itself never travels in a statement.
    static QString scramVerifier(const QString &password);

    // PostgreSQL: the CONNECTION LIMIT of the workstation login, so that the
    // owner always finds a slot: the server's max_connections less the slots
    // kept for superusers less InstallSettings::ownerConnections; below 1 the
    // admin refuses to go on.
    static int workstationConnectionLimit(int maxConnections, int superuserReserved, int ownerConnections);
    // What the admin says when it sets that limit: how many workstations it
    // allows at kWorkstationSessions sessions each (DataEnvironment.h).
    static QString workstationLimitText(const QString &role, int limit);

    // PostgreSQL: the max_locks_per_transaction that lets every session of
    // the server (the workstation login's whole connection limit among them)
    // lock each of a database's `relations` (pg_class: its tables, indexes,
    // views and the catalog's) at once, with a margin for the few other
    // locks a session holds (its transaction's, the marks of a login try,
    // the settlements' lock, one on each role and database it names in a
    // statement); and what the admin says when the server's `setting` is
    // less.
    static constexpr int kLockTableMargin = 64;
    static int locksPerTransactionNeeded(int relations);
    static QString lockTableText(int setting, const QString &database, int relations);

private:
    void say(const QString &line) const;
    Connection &serverConnection(); // PostgreSQL: database "postgres" as owner
    void openOwner(Connection &c, const QString &database, bool create = false);
    void requireOwner() const;
    QVector<AccountSetInfo> readAccountSets(Connection &master);
    void runSteps(bool demo, const AccountSetInfo &set);
    // The upkeep steps on `c`, an owner's connection to the set; the lines they said.
    QStringList runUpkeep(Connection &c, const AccountSetInfo &set);
    UpgradeResult upgradeAccountSet(const AccountSetInfo &set);
    // upgradeDatabase, and on an account set (`upkeep`) its upkeep steps
    // before what it says.
    UpgradeResult upgradeTo(const QString &database, const Catalog &catalog, bool announceCurrent,
                            const AccountSetInfo *upkeep);
    UpgradeResult ensureMasterUpToDate(bool announceCurrent = false);
    void openMaster(Connection &c);
    void limitWorkstationConnections(Connection &server, const QString &role);
    // PostgreSQL: the settings' password for the workstation login, through
    // its verifier (exists false: the role is made with it).
    void giveWorkstationPassword(Connection &server, const QString &role, bool exists);
    // PostgreSQL, once a run: undoes what the workstation login may have
    // done to its own role, its defaults in every database and its password
    // (tried on `database`, which it may connect to by then).
    void restoreWorkstationRole(const QString &database);
    // PostgreSQL: resets the login's defaults in every database. Where a
    // session of the login holds a change to a row of them uncommitted, the
    // login's LOGIN is taken away first, so that a session ended cannot
    // come back and take the row again; the reset then runs on a session
    // of its own, while this one ends the sessions of the login that hold
    // what it waits for and those queued to change the rows, round after
    // round until nothing of the login's changes them, within
    // kDefaultsResetWithinMs; LOGIN is given back, whatever came of it.
    // What it says last stays true when said: a session of the login that
    // holds a change to the rows kLastLookAfterMs after LOGIN is back (one
    // opened before the run and left, or one opened since), or a default of
    // the login set again since the reset, fail the reset with the
    // processes, their client addresses (and those of the sessions that
    // connected once LOGIN was back, among which may be who set it) and what
    // the administrator can do. A session that connected once LOGIN was back
    // and did neither (a workstation's, opened again for its next save)
    // fails nothing: it is named in a note. Gives the notes to say after the
    // clear's line: those sessions, and sessions of the login that were
    // there when LOGIN went and are still there (they may take a row again).
    // `database` is one the login may connect to.
    QStringList resetWorkstationDefaults(Connection &server, const QString &role, const QString &database);
    struct EndedSessions;
    struct LoginTaken;
    // Gives the login's sessions that were there when LOGIN went, and those
    // of them the run ended or opened itself.
    LoginTaken resetWithLoginTaken(Connection &server, const QString &role, const QString &database);
    // The id of the reset's transaction that stood.
    QString resetPastHolders(Connection &server, Connection &ends, const QString &role, EndedSessions &ended);
    // What an earlier run left when it ended before it gave LOGIN back: its
    // mark is NOLOGIN with CONNECTION LIMIT 0, which no run sets otherwise.
    // The run that finds it gives LOGIN back (once the limit is set again)
    // and says so.
    static bool loginLeftTaken(Connection &server, const QString &role);
    void giveBackLoginLeftTaken(Connection &server, const QString &role);
    // Gives LOGIN back with the connection limit `limit`, on a session of
    // its own; a failure is said, and thrown when `orThrow`.
    void giveLoginBack(const QString &role, int limit, bool orThrow);
    // PostgreSQL: two runs at once on a server, one after the other where
    // they would do the same work: the upgrade of one database, whose rights
    // and catalog two at once would change under each other, and (with
    // `roleWork`) what a run does to the login's role (the mark of a run
    // that ended before it gave LOGIN back looked for, LOGIN taken away and
    // given back with the connection limit read before), since two at once
    // would each take what the other set for the moment (NOLOGIN with
    // CONNECTION LIMIT 0) for the role's own, and one give LOGIN back at
    // limit 0. Locks of the owner's sessions, the database's on that
    // database then the role's on the master database (where only the owner
    // may take them), each in a transaction kept while the run is at that
    // work (the sessions given: closed, they let them go, as a run killed
    // does with its sessions); a run that finds one taken and has waited
    // kTurnUnsaidMs says so, naming the session that holds it, and waits
    // on, at most kDatabaseWorkWaitMs or kRoleWorkWaitMs, then refuses,
    // having changed nothing of it.
    struct RunTurns {
        std::unique_ptr<Connection> database; // on the database itself
        std::unique_ptr<Connection> role;     // on the master database
    };
    std::unique_ptr<RunTurns> waitForOtherRuns(const QString &database, bool roleWork);
    // Lets the turn at the role go, keeping the database's, once the run is
    // past its work on the role (the database's upgrade may take long).
    void leaveRoleTurn(RunTurns *turns);
    static constexpr int kDefaultsResetWithinMs = 90000;
    // Longer than another run's work on the role can take: its rounds, its
    // waits for the sessions it ends and its last look.
    static constexpr int kRoleWorkWaitMs = kDefaultsResetWithinMs + 30000;
    // Longer than the upgrade of a large account set takes.
    static constexpr int kDatabaseWorkWaitMs = 1800000;
    static constexpr int kTurnUnsaidMs = 2000;
    static constexpr int kHolderEndWaitMs = 5000;
    // How long after LOGIN is back the reset looks a last time for a session
    // of the login holding a change to the rows, or a default set again:
    // longer than a login takes (a connection over TLS with its password
    // exchange and the workstation's look at the defaults), so that a
    // client that logs in again at once, in a loop, and takes the rows has
    // done so by then. One that takes them later no run can see.
    static constexpr int kLastLookAfterMs = 2000;
    // PostgreSQL: only the owner and the workstation login may connect, and
    // nobody but the owner make temporary tables or schemas.
    void narrowDatabaseRights(const QString &database, const QString &grantee);
    // PostgreSQL: what falls short of keeping the lock table the owner's on
    // `c` (database `database`): the advisory-lock functions, those that
    // make or remove a large object and those that hold a lock per call
    // still the workstation login's (`grantee`), large objects it owns,
    // those of the functions the owner's statements use not his, the
    // server's max_locks_per_transaction too small. A superuser owner takes
    // the functions from PUBLIC, gives himself his own and removes the
    // login's large objects (a batch to a transaction: `c` is in none) here.
    // Once a run, too: the server's roles the owner lacks for the watch
    // (LockWatch::serverRoles), which are the server's, not a database's.
    QStringList lockTableNotes(Connection &c, const QString &database, const QString &grantee);
    // PostgreSQL: a table of `c`'s database locked by another session in a
    // mode no workstation takes (LOCK TABLE) keeps the admin's work waiting
    // until its lock timeout. With --end-idle-sessions, the sessions of the
    // workstation login (`grantee`) that hold one, idle in a transaction,
    // are ended before the work, and said; and when the work met the lock
    // timeout, the text naming who holds which table (empty: none found),
    // suggesting --end-idle-sessions where `mayEnd` and it would end one.
    void endTableLockHolders(Connection &c, const QString &grantee);
    QString tableLockText(Connection &c, const QString &database, const QString &grantee, bool mayEnd);
    // A failure of the admin's work on `c`: a lock timeout with who holds
    // the table named, else as failDb says it.
    [[noreturn]] void failLocked(Connection &c, const DbError &e, const QString &database, const QString &grantee,
                                 bool mayEnd);
    // `work` on `c`, whose lock timeout, should it meet one, names the table's holder.
    QStringList namingLockHolders(Connection &c, const QString &database, bool mayEnd,
                                  const std::function<QStringList()> &work);
    bool removeHalfMade(const QString &database);
    void ensureFolder() const;

    InstallSettings settings_;
    QString server_;
    bool defaultFolder_ = false;
    std::function<void(const QString &)> progress_;
    std::unique_ptr<Connection> serverConn_;
    bool roleChecked_ = false;
    bool roleRestored_ = false;
    bool endIdleSessions_ = false;
    bool watchRolesNoted_ = false;
};

// The lanyue-admin command: parses the arguments, runs one subcommand and
// returns the exit code (0 done, 1 refused or failed with one line on err,
// 2 wrong usage). Secrets are read from `in` (with --password-stdin) or from
// the terminal without echo.
int runAdminCommand(const QStringList &args, QTextStream &in, QTextStream &out, QTextStream &err);

} // namespace ly
