// The master database and the account sets it lists: made, upgraded, listed,
// the demo set, and the steps later parts of the program add to them.
#include "Admin.h"

#include "AdminFailure.h"
#include "Catalog.h"

#include <QRegularExpression>

namespace ly {

namespace {
// What an operator may name a new database: the same rule on both engines
// (PostgreSQL would fold capitals to lower case behind his back).
bool isLowerCaseName(const QString &name)
{
    // The pattern is compiled once, at the first call, and then shared. An empty name fails
    // because at least one character is needed, and blanks fail too, so callers trim first:
    // "lanyue_demo" passes, "Lanyue" and "my-set" do not.
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,63}$"));
    return re.match(name).hasMatch();
}

QString lowerCaseRule(const QString &name)
{
    return QStringLiteral("数据库名“%1”不合法：只能用小写字母、数字和下划线，最长 63 个字符。").arg(name);
}

// A failure of a database being made, with what became of the half-made database.
QString withRemoval(const QString &message, const QString &database, bool removed)
{
    QString m = message.trimmed();
    // The end mark must go before a further clause is joined on: "帐套号 001 已存在。" becomes "帐套号 001
    // 已存在；未建成的数据库 x 已删除。" The loop also takes several marks in a row.
    while (m.endsWith(u'。') || m.endsWith(u'!') || m.endsWith(u'！') || m.endsWith(u'.'))
        m.chop(1);
    return m + (removed ? QStringLiteral("；未建成的数据库 %1 已删除。").arg(database)
                        : QStringLiteral("；未建成的数据库 %1 没能删除，请手工删除。").arg(database));
}

// The steps other parts of the program register, each under a name. The lists are vectors rather
// than maps because the order of entries is the order in which they run. The step for a further
// year stands alone, since there can be only one.
struct Steps {
    QVector<QPair<QString, AccountSetStep>> create;
    QVector<QPair<QString, AccountSetStep>> demo;
    QVector<QPair<QString, AccountSetUpkeep>> upkeep;
    AccountSetUpkeep addYear;
};

// One registry for the whole process, shared by all Admin objects. As a local static it is built
// at the first call, so a step may be registered even while other globals are still being
// initialised.
Steps &steps()
{
    static Steps s;
    return s;
}

template <class Step> void addStep(QVector<QPair<QString, Step>> &list, const QString &name, Step step)
{
    // A known name keeps its place in the list when its step is replaced, so the order of running
    // does not change. An empty step removes the entry, and an empty step under an unknown name
    // does nothing.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).first == name) {
            if (step)
                list[i].second = std::move(step);
            else
                list.removeAt(i);
            // The return must follow at once: after removeAt the index i no longer stands for the
            // same entry.
            return;
        }
    }
    if (step)
        list.append({name, std::move(step)});
}

// A step's failure in one line, naming the step and the database.
template <class Fn> auto runNamed(const QString &database, const QString &step, Fn &&fn)
{
    try {
        return fn();
    } catch (const SchemaError &) {
        // This handler stands first so that a message already worded for the operator passes on
        // unchanged instead of being wrapped again by those below.
        throw;
    } catch (const DbError &e) {
        // All three texts go into one call of arg, which fills the places in a single pass.
        // Chained calls would also replace a "%1" that happened to stand in a step's name.
        throw SchemaError(QStringLiteral("数据库 %1 的步骤“%2”失败：%3").arg(database, step, firstLine(e.message())));
    } catch (const std::exception &e) {
        throw SchemaError(
            QStringLiteral("数据库 %1 的步骤“%2”失败：%3").arg(database, step, firstLine(QString::fromUtf8(e.what()))));
    }
}

template <class Step> QStringList namesOf(const QVector<QPair<QString, Step>> &list)
{
    QStringList out;
    for (const auto &entry : list)
        out << entry.first;
    return out;
}
} // namespace

void Admin::runSteps(bool demo, const AccountSetInfo &set)
{
    // A copy, not a reference: a step that registers or removes steps while it runs cannot disturb
    // this loop.
    const auto list = demo ? steps().demo : steps().create;
    // Without steps no connection is opened at all.
    if (list.isEmpty())
        return;
    Connection c;
    openOwner(c, set.database);
    for (const auto &step : list) {
        try {
            // The steps share one owner connection and run in order, so a later one can build on
            // what an earlier one wrote. No transaction is begun here around the list: when a step
            // throws, the rest are skipped and cleaning up is left to the caller.
            step.second(c, set);
        } catch (const SchemaError &) {
            throw;
        } catch (const DbError &e) {
            // Worded like runNamed, but with the account set's number in place of the database
            // name.
            throw SchemaError(QStringLiteral("帐套 %1 的步骤“%2”失败：%3").arg(set.number, step.first, firstLine(e.message())));
        } catch (const std::exception &e) {
            throw SchemaError(QStringLiteral("帐套 %1 的步骤“%2”失败：%3")
                                  .arg(set.number, step.first, firstLine(QString::fromUtf8(e.what()))));
        }
    }
}

QStringList Admin::runUpkeep(Connection &c, const AccountSetInfo &set)
{
    QStringList said;
    // Runs on the caller's connection and gathers the lines each step returns, in list order. The
    // first failure leaves the loop as an exception, and the lines gathered so far are lost with
    // it. The as_const keeps the loop from detaching the shared list.
    for (const auto &step : std::as_const(steps().upkeep))
        said << runNamed(set.database, step.first,
                         [&] { return namingLockHolders(c, set.database, true, [&] { return step.second(c, set); }); });
    return said;
}

UpgradeResult Admin::upgradeAccountSet(const AccountSetInfo &set)
{
    return upgradeTo(set.database, Catalog::accountSet(), true, &set);
}

void Admin::addYear(const QString &database)
{
    const QString name = database.trimmed();
    // Compared before the naming rule is applied, because the master's name may hold capitals:
    // "Master" should get this message and not the one about lower case.
    if (name.compare(settings_.masterName.trimmed(), Qt::CaseInsensitive) == 0)
        throw SchemaError(QStringLiteral("主数据库 %1 没有会计日历：add-year 用于帐套的数据库。").arg(masterDatabase()));
    if (!isLowerCaseName(name))
        throw SchemaError(lowerCaseRule(name));
    if (!databaseExists(name))
        throw SchemaError(QStringLiteral("数据库 %1 不存在。").arg(name));
    // An unset step is refused here, before a connection is opened.
    if (!steps().addYear)
        throw SchemaError(QStringLiteral("本程序没有加会计年度的步骤。"));
    const Catalog &catalog = Catalog::accountSet();
    Connection c;
    openOwner(c, name);
    c.setCatalog(&catalog);
    // Only the database name is known here, so number and name are empty and the in-use flag is
    // false. The step must work from the database alone.
    const AccountSetInfo set{{}, {}, name, false};
    QStringList said;
    try {
        // Its calendar is this program's only on a set of its own version.
        const QString refusal = Upgrade::versionRefusal(name, Upgrade::storedVersion(c, catalog), catalog);
        // An empty text means the version fits. The check comes before the step, so a set of
        // another version is left as it was.
        if (!refusal.isEmpty())
            throw SchemaError(refusal);
        // Database errors of the step itself leave runNamed as SchemaError, so the handler below
        // is there for those raised while the stored version is read.
        said = runNamed(name, QStringLiteral("加会计年度"),
                        [&] { return namingLockHolders(c, name, false, [&] { return steps().addYear(c, set); }); });
    } catch (const DbError &e) {
        failDb(e, server_, name);
    }
    // Reported only once the step has returned without an error.
    for (const QString &line : std::as_const(said))
        say(line);
}

// Callers use this while they handle another error, so it lets no exception out: a second one
// would hide the first. The result decides which ending withRemoval puts on the message.
bool Admin::removeHalfMade(const QString &database)
{
    try {
        dropDatabase(database);
        // Looks again after the drop, so true means that the database was found to be gone.
        return !databaseExists(database);
    } catch (...) {
        // A failed check counts as not removed too, and the operator is then told to delete the
        // database by hand.
        return false;
    }
}

// Makes the database, gives it the account set structure and runs the create steps. It writes
// nothing to the master: the callers add the row afterwards, so a set that failed to build is
// never listed.
void Admin::buildAccountSet(const AccountSetInfo &set)
{
    // Kept outside the try: if this fails, for instance because the name is taken, the removal
    // below must not drop a database that this call did not make.
    createEmptyDatabase(set.database);
    try {
        upgradeDatabase(set.database, Catalog::accountSet());
        runSteps(false, set);
    } catch (const SchemaError &e) {
        // Leave nothing half made behind: a second try must find no database.
        const bool removed = removeHalfMade(set.database);
        throw SchemaError(withRemoval(e.message(), databaseName(set.database), removed));
    } catch (...) {
        // The bare throw passes the exception on with its own type; only a SchemaError gets the
        // sentence about the removal.
        removeHalfMade(set.database);
        throw;
    }
}

QVector<AccountSetInfo> Admin::readAccountSets(Connection &master)
{
    QVector<AccountSetInfo> out;
    try {
        const RecordSet rs = master.query(QStringLiteral(
            "SELECT Number, CountingRoomName, DataBasesName, YNuse FROM KWSystem_Databases ORDER BY Number"));
        // The texts are trimmed so that they compare equal to the trimmed input in create and
        // demo. Only a YNuse of 1 counts as in use; a NULL reads as 0 and so as not in use.
        for (int i = 0; i < rs.recordCount(); ++i)
            out << AccountSetInfo{RecordSet::variantText(rs.at(i, u"Number")).trimmed(),
                                  RecordSet::variantText(rs.at(i, u"CountingRoomName")).trimmed(),
                                  RecordSet::variantText(rs.at(i, u"DataBasesName")).trimmed(),
                                  rs.at(i, u"YNuse").toInt() == 1};
    } catch (const DbError &e) {
        failDb(e, server_, master.params().database);
    }
    return out;
}

UpgradeResult Admin::ensureMasterUpToDate(bool announceCurrent)
{
    const QString master = masterDatabase();
    // A missing master is an error and not a reason to make one: of the commands, only
    // create-master and demo do that.
    if (!databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 不存在，请先执行 create-master。").arg(master));
    return upgradeDatabase(master, Catalog::master(), announceCurrent);
}

void Admin::createMaster()
{
    const QString master = masterDatabase();
    if (databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 已存在。").arg(master));
    // Outside the try for the same reason as in buildAccountSet: only a database made by this call
    // may be dropped again.
    createEmptyDatabase(master);
    try {
        upgradeDatabase(master, Catalog::master());
    } catch (...) {
        // The inner try swallows a failed drop, so the throw after it still passes on the error
        // that stopped the upgrade.
        try {
            dropDatabase(master);
        } catch (...) {
        }
        throw;
    }
    say(QStringLiteral("主数据库 %1 已建立。").arg(master));
}

// Checks everything first, then builds the database, and writes the master's row last. Until that
// row is in, a failure is undone by dropping the new database alone.
AccountSetInfo Admin::create(const QString &number, const QString &name, const QString &database)
{
    // The length limits come from the catalogue's own column definitions, so they follow the
    // structure when it changes. QString::size counts UTF-16 units: a rare character outside the
    // basic plane counts as two.
    const TableDef *t = Catalog::master().table(u"KWSystem_Databases");
    if (!isLowerCaseName(database.trimmed()))
        throw SchemaError(lowerCaseRule(database.trimmed()));
    AccountSetInfo set{number.trimmed(), name.trimmed(), databaseName(database), true};
    if (set.number.isEmpty() || set.number.size() > t->column(u"Number")->length)
        throw SchemaError(QStringLiteral("帐套号“%1”不合法：不能为空，最长 %2 个字符。")
                              .arg(set.number)
                              .arg(t->column(u"Number")->length));
    if (set.name.isEmpty() || set.name.size() > t->column(u"CountingRoomName")->length)
        throw SchemaError(QStringLiteral("帐套名称“%1”不合法：不能为空，最长 %2 个字符。")
                              .arg(set.name)
                              .arg(t->column(u"CountingRoomName")->length));
    const QString master = masterDatabase();
    // Without this check the set could claim the database that holds the list of sets.
    if (set.database.compare(master, Qt::CaseInsensitive) == 0)
        throw SchemaError(QStringLiteral("数据库名 %1 是主数据库的名字。").arg(set.database));

    ensureMasterUpToDate();
    Connection m;
    openMaster(m);
    // Numbers and databases are compared without regard to case, so "A01" is refused when "a01" is
    // listed.
    for (const AccountSetInfo &other : readAccountSets(m)) {
        if (other.number.compare(set.number, Qt::CaseInsensitive) == 0)
            throw SchemaError(QStringLiteral("帐套号 %1 已存在。").arg(other.number));
        if (other.database.compare(set.database, Qt::CaseInsensitive) == 0)
            throw SchemaError(QStringLiteral("数据库 %1 已被帐套 %2 使用。").arg(set.database, other.number));
    }
    // A database can exist without being listed, so the loop above is not enough.
    if (databaseExists(set.database))
        throw SchemaError(QStringLiteral("数据库 %1 已存在。").arg(set.database));

    buildAccountSet(set);
    try {
        m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                 "VALUES (?, ?, ?, 1)"),
                  {set.number, set.name, set.database});
    } catch (const DbError &e) {
        // The set cannot be listed, so its new database goes as well; otherwise a second try would
        // stop at "已存在".
        const bool removed = removeHalfMade(set.database);
        // The loop above found the number free, but another run may have listed it while the
        // database was being built.
        if (e.kind() == DbError::Duplicate)
            throw SchemaError(withRemoval(QStringLiteral("帐套号 %1 已存在。").arg(set.number), set.database, removed));
        try {
            // failDb words the error; its SchemaError is caught at once, only to add what became
            // of the database.
            failDb(e, server_, master);
        } catch (const SchemaError &f) {
            throw SchemaError(withRemoval(f.message(), set.database, removed));
        }
    }
    say(QStringLiteral("帐套 %1-%2 已建立，数据库 %3。").arg(set.number, set.name, set.database));
    return set;
}

UpgradeResult Admin::upgrade(const QString &database)
{
    const QString name = database.trimmed();
    // The master keeps the name the settings give it ("Master").
    if (name.compare(settings_.masterName.trimmed(), Qt::CaseInsensitive) == 0)
        return upgradeDatabase(masterDatabase(), Catalog::master());
    if (!isLowerCaseName(name))
        throw SchemaError(lowerCaseRule(name));
    return upgradeAccountSet(AccountSetInfo{{}, {}, name, false});
}

QVector<UpgradeOutcome> Admin::upgradeAll()
{
    QVector<UpgradeOutcome> out;
    const QString master = masterDatabase();
    // The master comes first, since the list of sets is read from it. An error here ends the whole
    // run, while one in a set is only noted in its outcome.
    out << UpgradeOutcome{master, ensureMasterUpToDate(true), {}};
    Connection m;
    openMaster(m);
    const QVector<AccountSetInfo> sets = readAccountSets(m);
    // The list is complete in memory, so the master's connection is not held open through the
    // upgrades.
    m.close();
    QStringList done;
    for (const AccountSetInfo &set : sets) {
        // Two rows may name the same database, and it is upgraded once: "Books" and "books" count
        // as one.
        if (done.contains(set.database, Qt::CaseInsensitive))
            continue;
        done << set.database;
        UpgradeOutcome o;
        o.database = set.database;
        try {
            o.result = upgradeAccountSet(set);
        } catch (const SchemaError &e) {
            // Noted instead of passed on, so that one broken set does not keep the following ones
            // from being upgraded.
            o.error = e.message();
        }
        out << o;
    }
    return out;
}

QVector<AccountSetInfo> Admin::list()
{
    const QString master = masterDatabase();
    // Listing only reads: unlike create and upgradeAll it does not bring the master up to date
    // first.
    if (!databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 不存在，请先执行 create-master。").arg(master));
    Connection m;
    openMaster(m);
    return readAccountSets(m);
}

// Can be run again and again: whatever already exists is upgraded and the rest is made. The row in
// the master and the demo steps come after the database is ready.
AccountSetInfo Admin::demo()
{
    const QString master = masterDatabase();
    if (databaseExists(master))
        upgradeDatabase(master, Catalog::master(), false);
    else
        createMaster();

    AccountSetInfo set{kDemoNumber, kDemoName, databaseName(kDemoDatabase), true};
    Connection m;
    openMaster(m);
    bool listed = false;
    for (const AccountSetInfo &other : readAccountSets(m)) {
        const bool sameNumber = other.number.compare(set.number, Qt::CaseInsensitive) == 0;
        const bool sameDb = other.database.compare(set.database, Qt::CaseInsensitive) == 0;
        // Number and database must belong together or both be free. With 001 listed on another
        // database, or the demo database listed under 002, the run stops before any set is
        // touched.
        if (sameNumber && !sameDb)
            throw SchemaError(QStringLiteral("帐套号 %1 已被数据库 %2 使用。").arg(other.number, other.database));
        if (sameDb && !sameNumber)
            throw SchemaError(QStringLiteral("数据库 %1 已被帐套 %2 使用。").arg(set.database, other.number));
        if (sameNumber) {
            listed = true;
            // The name in the master wins over the built-in one, so a renamed demo set keeps its
            // name.
            set.name = other.name;
        }
    }
    // An existing database is upgraded even if it is not listed. That lets a run that stopped
    // before the row was written be picked up by the next one.
    if (databaseExists(set.database))
        upgradeAccountSet(set);
    else
        buildAccountSet(set);
    try {
        // A listed set is only put back in use; its number, name and database stay as they are.
        if (listed)
            m.execute(QStringLiteral("UPDATE KWSystem_Databases SET YNuse = 1 WHERE Number = ?"), {set.number});
        else
            m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                     "VALUES (?, ?, ?, 1)"),
                      {set.number, set.name, set.database});
    } catch (const DbError &e) {
        failDb(e, server_, master);
    }
    // These run every time, also on a set that was there before, so a demo step must cope with
    // finding its own data already in place.
    runSteps(true, set);
    say(QStringLiteral("演示帐套 %1-%2 已就绪，数据库 %3。").arg(set.number, set.name, set.database));
    return set;
}

void Admin::addCreateStep(const QString &name, AccountSetStep step)
{
    addStep(steps().create, name, std::move(step));
}

void Admin::addDemoStep(const QString &name, AccountSetStep step)
{
    addStep(steps().demo, name, std::move(step));
}

void Admin::addUpkeepStep(const QString &name, AccountSetUpkeep step)
{
    addStep(steps().upkeep, name, std::move(step));
}

void Admin::setAddYearStep(AccountSetUpkeep step)
{
    // Replaces the step set before; setting an empty one makes addYear refuse again.
    steps().addYear = std::move(step);
}

QStringList Admin::upkeepStepNames()
{
    // The names come in the order in which the steps run.
    return namesOf(steps().upkeep);
}

QStringList Admin::createStepNames()
{
    return namesOf(steps().create);
}

QStringList Admin::demoStepNames()
{
    return namesOf(steps().demo);
}

} // namespace ly
