#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "db/Catalog.h"
#include "db/SchemaVersion.h"
#include "support/DbTest.h"

#include <QDateTime>
#include <gtest/gtest.h>

using ly::Catalog;
using ly::Connection;
using ly::DbError;

namespace {

class DbSchemaVersionSession : public DbTest {
protected:
    // The account set as a workstation opens it: of this program's version.
    ly::ConnectionParams station() const
    {
        ly::ConnectionParams p = params();
        p.schemaName = Catalog::accountSet().name();
        p.schemaVersion = Catalog::accountSet().version();
        return p;
    }
    // What the set records, as an upgrade by another program leaves it.
    void recordVersion(int version)
    {
        owner().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ? WHERE SchemaName = ?"),
                        {version, Catalog::accountSet().name()});
    }
    // A small save of `what` on `c`: its record id, its row, one commit;
    // what the operator is told.
    static QString save(Connection &c, const QString &what)
    {
        try {
            ly::Transaction t(c);
            ly::NextBillId(c, QStringLiteral("1401"));
            c.execute(QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, SystemName, "
                                     "NetUserName, State) VALUES (?, 'T01', 'ws', ?, 'rozidu', 'me', '进入')"),
                      {QDateTime::currentDateTime(), what});
            t.commit();
            return QStringLiteral("saved");
        } catch (const DbError &e) {
            return ly::documentFailureMessage(&e, QStringLiteral("(another failure)"));
        }
    }
    long long rowsOf(const QString &what)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log WHERE WorkList = ?"), {what}).toLongLong();
    }
};

} // namespace

// A workstation logged in before its set was raised to the program's
// version + 1 (a newer lanyue-admin upgraded it) or left at the version
// before: its next save on the same session, on its session opened again
// after the server ended it (as an upgrade's --end-idle-sessions does: the
// action that meets the loss is told the failed connection), on
// the session beside a save begun before the upgrade, and a reader opened
// after it, are all refused in the login's words, and nothing of them is on
// file. Once the set is of its version again, the same workstation saves.
TEST_F(DbSchemaVersionSession, AWorkstationLoggedInBeforeAnUpgradeWritesNothingThere)
{
    const int own = Catalog::accountSet().version();
    Connection c;
    c.open(station());
    ASSERT_EQ(save(c, QStringLiteral("before")), QStringLiteral("saved"));

    struct Case {
        const char *name;
        int version;
        bool ended; // PostgreSQL: the session ended by the server before the save
    };
    const Case cases[] = {{"newer, the same session", own + 1, false},
                          {"older, the same session", own - 1, false},
                          {"newer, the session opened again", own + 1, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.ended && !isPostgres())
            continue;
        recordVersion(k.version);
        const QString what = QStringLiteral("refused ") + QString::fromLatin1(k.name);
        if (k.ended) {
            // The action that meets the loss is told so; the next opens again.
            loseConnection(c);
            EXPECT_EQ(save(c, what), QStringLiteral("帐套数据库连接失败!"));
        }
        EXPECT_EQ(save(c, what), ly::schemaVersionRefusalText(params().database, k.version, own));
        EXPECT_EQ(rowsOf(what), 0);
        recordVersion(own);
    }

    if (isPostgres()) {
        // Its BEGIN found the set of its version; the id's session opens after.
        c.closeAutonomous();
        ly::Transaction t(c);
        recordVersion(own + 1);
        try {
            ly::NextBillId(c, QStringLiteral("1401"));
            ADD_FAILURE() << "an id was taken on a set of another version";
        } catch (const DbError &e) {
            EXPECT_EQ(ly::documentFailureMessage(&e, QString()),
                      ly::schemaVersionRefusalText(params().database, own + 1, own));
        }
        t.rollback();
        recordVersion(own);
    }
    recordVersion(own + 1);
    try {
        Connection reader;
        reader.open(station());
        ADD_FAILURE() << "a session opened on a set of another version";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isSchemaVersion()) << e.message().toStdString();
        EXPECT_EQ(ly::connectionFailureMessage(e), ly::schemaVersionRefusalText(params().database, own + 1, own));
    }
    recordVersion(own);
    EXPECT_EQ(save(c, QStringLiteral("after")), QStringLiteral("saved"));
    EXPECT_EQ(rowsOf(QStringLiteral("after")), 1);
}

// The usage-log row an action writes before its own transaction commits on
// its own, where no BEGIN checks the set: on a set upgraded under the
// workstation it is not written, the right's check (and so the action)
// is refused in the login's words, and a log-only row is dropped; on the
// set of its version the rows are written as before.
TEST_F(DbSchemaVersionSession, AUsageLogRowOutsideATransactionIsWrittenOnlyOnASetOfItsVersion)
{
    const int own = Catalog::accountSet().version();
    Connection c;
    c.open(station());
    const auto logRows = [this] {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log WHERE userid = 'T01'")).toLongLong();
    };
    const QString right = QStringLiteral("Xs_O_OrderBill");
    const long long before = logRows();
    recordVersion(own + 1);
    const QString refusal = ly::schemaVersionRefusalText(params().database, own + 1, own);
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "the right checked before an action" : "the right checked and logged");
        try {
            if (beside)
                ly::CheckRightBeforeAction(right, QStringLiteral("T01"), c);
            else
                ly::CheckRight(right, QStringLiteral("T01"), ly::RightCheckAndLog, true, false, c);
            ADD_FAILURE() << "a right was checked on a set of another version";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isSchemaVersion()) << e.message().toStdString();
            EXPECT_EQ(ly::documentFailureMessage(&e, QString()), refusal);
        }
    }
    EXPECT_FALSE(ly::CheckRight(right, QStringLiteral("T01"), ly::RightLogOnly, true, false, c));
    EXPECT_EQ(logRows(), before);

    recordVersion(own);
    EXPECT_FALSE(ly::CheckRight(right, QStringLiteral("T01"), ly::RightLogOnly, true, false, c));
    EXPECT_EQ(logRows(), before + 1);
}
