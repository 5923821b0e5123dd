#include "db/Connection.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

using ly::Connection;

namespace {

// What a session reads of the settings libpq would take from the
// workstation's environment, with the business date.
QString sessionReading(Connection &c)
{
    const ly::RecordSet rs = c.query(QStringLiteral("SELECT current_setting('TimeZone') AS zone, "
                                                    "current_setting('DateStyle') AS style, current_setting('geqo') AS geqo"));
    return QStringList{rs.text(u"zone"), rs.text(u"style"), rs.text(u"geqo"), c.serverDate().toString(Qt::ISODate)}.join(u'|');
}

} // namespace

// The workstation of DbSessionEnvironment: started with PGTZ, PGDATESTYLE and
// PGGEQO in its environment, it opens two sessions as the program does (the
// first learns the server's zone, the second names it) and prints what each
// reads.
TEST(DbSessionEnvironmentChild, PrintsWhatItsSessionsRead)
{
    const QStringList target = qEnvironmentVariable("LANYUE_TEST_SESSION_TARGET").split(u'|');
    if (target.size() != 2)
        GTEST_SKIP() << "the workstation of DbSessionEnvironment.TheWorkstationsEnvironmentDecidesNoSessionSetting";
    ly::ConnectionParams p;
    p.engine = ly::Engine::PostgreSQL;
    p.server = target.at(0);
    p.database = target.at(1);
    p.user = qEnvironmentVariable("LANYUE_TEST_PG_USER", QStringLiteral("lanyue_user"));
    p.password = qEnvironmentVariable("LANYUE_TEST_PG_PASSWORD");
    for (int i = 0; i < 2; ++i) {
        Connection c;
        c.open(p);
        std::printf("session: %s\n", sessionReading(c).toUtf8().constData());
    }
}

class DbSessionEnvironment : public DbTest {};

// A workstation whose environment names another time zone (PGTZ, here one
// 14 hours ahead of UTC), other date forms and another planner setting:
// every session it opens is in the server's zone, on the server's business
// day, with the date forms the program names and the server's own planner
// setting, as a workstation without them.
TEST_F(DbSessionEnvironment, TheWorkstationsEnvironmentDecidesNoSessionSetting)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite keeps the workstation's own clock and zone";
    const QString expected = sessionReading(conn());
    const QStringList own = expected.split(u'|');
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANYUE_TEST_SESSION_TARGET"), QStringList{params().server, params().database}.join(u'|'));
    env.insert(QStringLiteral("PGTZ"), own.at(0) == u"Pacific/Kiritimati" ? QStringLiteral("Etc/GMT+12")
                                                                         : QStringLiteral("Pacific/Kiritimati"));
    env.insert(QStringLiteral("PGDATESTYLE"), QStringLiteral("SQL, DMY"));
    env.insert(QStringLiteral("PGGEQO"), own.at(2) == u"on" ? QStringLiteral("off") : QStringLiteral("on"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DbSessionEnvironmentChild.PrintsWhatItsSessionsRead")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    QStringList read;
    for (const QString &line : out.split(u'\n'))
        if (line.startsWith(QStringLiteral("session: ")))
            read << line.mid(9);
    EXPECT_EQ(read, QStringList(2, expected)) << out.toStdString();
}
