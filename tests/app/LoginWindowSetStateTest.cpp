#include "app/AccountingCalendar.h"
#include "app/LoginWindowFixture.h"

#include "core/Rights.h"
#include "db/Catalog.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ly;

namespace {

// The workstation's process in another time zone while it lives.
class WorkstationZone {
public:
    explicit WorkstationZone(const QByteArray &zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~WorkstationZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// A session of the server that names no setting of its own: the server's
// clock in the server's zone.
class PlainSession {
public:
    explicit PlainSession(const ConnectionParams &p)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("plain-session"));
        db_.setHostName(p.server.section(u':', 0, 0));
        db_.setPort(p.server.section(u':', 1, 1).toInt());
        db_.setDatabaseName(p.database);
        EXPECT_TRUE(db_.open(p.user, p.password));
    }
    ~PlainSession()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain-session"));
    }
    QString text(const char *sql)
    {
        QSqlQuery q(db_);
        EXPECT_TRUE(q.exec(QString::fromLatin1(sql)) && q.next());
        return q.value(0).toString();
    }

private:
    QSqlDatabase db_;
};

QDateTime wallClock(const QString &text)
{
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A business date that no period holds is refused at OK in words that say
// what is missing: past the calendar's end, that the administrator must add
// the year; before it, that the calendar has no period there. Once the
// year is added, choosing the set again takes the date.
TEST_F(DbLoginWindow, ADateNoPeriodHoldsIsToldThatTheYearIsMissing)
{
    ScriptedResponder ui;
    XT_login &w = start();
    const int y = QDate::currentDate().year();
    struct Case {
        QString date, message;
    };
    const QVector<Case> cases{
        {QStringLiteral("%1-03-05").arg(y + 2),
         QStringLiteral("会计日历只排到%1-12-31,所选操作日期不在任何会计期间内,请系统管理员用 lanyue-admin add-year "
                        "加上下一会计年度!")
             .arg(y + 1)},
        {QStringLiteral("%1-01-01").arg(y + 2),
         QStringLiteral("会计日历只排到%1-12-31,所选操作日期不在任何会计期间内,请系统管理员用 lanyue-admin add-year "
                        "加上下一会计年度!")
             .arg(y + 1)},
        {QStringLiteral("%1-12-31").arg(y - 2), QStringLiteral("所选操作日期不在会计日历的任何会计期间内!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toStdString());
        ui.answer(ResultOk);
        login(w, QStringLiteral("002"), QStringLiteral("pw2"), c.date);
        EXPECT_EQ(ui.texts().last(), c.message);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_EQ(w.focusWidget(), w.CzrqText);
        EXPECT_EQ(accepted_, 0);
    }

    addNextAccountingYear(owner(), QDate::currentDate());
    w.ZtCombo_Click();
    const int told = int(ui.texts().size());
    login(w, QStringLiteral("002"), QStringLiteral("pw2"), QStringLiteral("%1-03-05").arg(y + 2));
    EXPECT_EQ(ui.texts().size(), told) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(accepted_, 1);
}

// A set of another schema version is refused as it is chosen and again at
// OK: a newer one in the words lanyue-admin refuses it with, an older one
// telling to upgrade it first. The version is read once, as the set is
// chosen; a set of the program's own version logs in.
TEST_F(DbLoginWindow, ASetOfAnotherSchemaVersionIsRefused)
{
    ScriptedResponder ui;
    const QString db = params().database;
    const int version = Catalog::accountSet().version();
    struct Case {
        int stored;
        QString message;
    };
    const QVector<Case> cases{
        {version + 1, QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 新，请使用新版程序。").arg(db).arg(version + 1).arg(version)},
        {version - 1, QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 旧，请先用 lanyue-admin upgrade %1 升级。")
                          .arg(db)
                          .arg(version - 1)
                          .arg(version)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        owner().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?"), {c.stored});
        ui.answer(ResultOk, 2);
        XT_login &w = start();
        ASSERT_FALSE(ui.texts().isEmpty());
        EXPECT_EQ(ui.texts().last(), c.message);
        EXPECT_FALSE(session_.env.PendingConnect().isOpen());
        login(w, QStringLiteral("002"), QStringLiteral("pw2"));
        EXPECT_EQ(ui.texts().mid(ui.texts().size() - 2), (QStringList{c.message, c.message}));
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_EQ(w.focusWidget(), w.ZtCombo);
        EXPECT_FALSE(w.QdCheck->isChecked());
        EXPECT_EQ(accepted_, 0);
        EXPECT_EQ(ui.pendingAnswers(), 0);
    }

    owner().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?"), {version});
    const int told = int(ui.texts().size());
    XT_login &w = start();
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_EQ(ui.texts().size(), told) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(accepted_, 1);
}

// PostgreSQL: with the workstation eleven hours or more from the server's
// zone, the program's sessions (one opened before, one after, the first on
// a new database) read the server's zone, the login proposes the server's
// day, and the usage log's times are the server's clock.
TEST_F(DbLoginWindow, TheBusinessDayAndTheLogsTimesAreTheServersInAnyWorkstationZone)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite dates by the workstation's own clock";
    ScriptedResponder ui;
    PlainSession server(admin().params(params().database, true));
    const QString zone = server.text("SELECT current_setting('TimeZone')");
    const bool east = server.text("SELECT EXTRACT(TIMEZONE FROM now())").toDouble() >= 0;
    const WorkstationZone away(east ? "Pacific/Pago_Pago" : "Pacific/Kiritimati");
    const QDateTime here = QDateTime::currentDateTime();
    const QDateTime there = wallClock(server.text("SELECT CAST(LOCALTIMESTAMP(0) AS text)"));
    ASSERT_GE(std::abs(QDateTime(here.date(), here.time()).secsTo(there)), 11 * 3600 - 60) << "the zones differ";

    const QString fresh = scratchDatabase();
    admin().createEmptyDatabase(fresh);
    for (const ConnectionParams &p : {params(), admin().params(admin().databaseName(fresh), true)}) {
        for (int i = 0; i < 2; ++i) {
            Connection c;
            c.open(p);
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT current_setting('TimeZone')")).toString(), zone);
            EXPECT_LE(std::abs(c.serverTime().secsTo(there)), 60);
        }
    }
    admin().dropDatabase(fresh);

    XT_login &w = start();
    EXPECT_EQ(w.CzrqText->text(), server.text("SELECT CAST(CURRENT_DATE AS text)"));
    const QString function = conn().scalar(QStringLiteral("SELECT gnsy FROM xt_xtgnb WHERE gnsy <> '' ORDER BY gnbm")).toString();
    CheckRight(function, QStringLiteral("002"), RightLogOnly, true, false, conn());
    const QDateTime logged =
        RecordSet::variantDateTime(owner().scalar(QStringLiteral("SELECT MAX(GeginDate) FROM System_Log WHERE userid = '002'")));
    EXPECT_LE(std::abs(logged.secsTo(wallClock(server.text("SELECT CAST(LOCALTIMESTAMP(0) AS text)")))), 60);
}

} // namespace
