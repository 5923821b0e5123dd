#include "core/FailureLog.h"
#include "db/DbError.h"
#include "support/DbTest.h"

#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>

using ly::DbError;

namespace {

QMutex g_linesLock;
QStringList g_lines;

void keepLine(QtMsgType, const QMessageLogContext &, const QString &line)
{
    const QMutexLocker locked(&g_linesLock);
    g_lines << line;
}

// What logFailure writes for `e`, caught from the diagnostic output.
QString loggedLine(const QString &where, const std::exception &e)
{
    {
        const QMutexLocker locked(&g_linesLock);
        g_lines.clear();
    }
    const QtMessageHandler before = qInstallMessageHandler(keepLine);
    ly::logFailure(where, e);
    qInstallMessageHandler(before);
    const QMutexLocker locked(&g_linesLock);
    return g_lines.join(u'\n');
}

} // namespace

using DbFailureLog = DbTest;

// A customer row refused by the database, as a save of the customer file
// would write it: the log tells where, the kind, the server's code and its
// message with the column or the constraint it names, and nothing of the
// row (its address, its code) that PostgreSQL repeats in its DETAIL lines
// or, for a value it cannot take, in its message itself.
TEST_F(DbFailureLog, AFailingRowIsLoggedWithoutItsValues)
{
    const QString address = QStringLiteral("深圳市福田区华强北路1002号");
    const QString insert = QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName, Address, creditmoney) VALUES (?, ?, ?, ?)");
    conn().execute(insert, {QStringLiteral("C9001"), QStringLiteral("华强电子"), address, 0});
    const struct Case {
        const char *name;
        QString sql;
        QVariantList args;
        DbError::Kind kind;
        const char *code;  // PostgreSQL's
        const char *named; // in the server's words, lower case
        bool postgresOnly;
    } cases[] = {
        {"a name left out", insert, {QStringLiteral("C9002"), QVariant(), address, 0}, DbError::Other, "23502", "cusname", false},
        {"a code taken", insert, {QStringLiteral("C9001"), QStringLiteral("华强电子"), address, 0}, DbError::Duplicate, "23505",
         "gy_customer", false},
        {"a code too long", insert,
         {QStringLiteral("C9001华强北路深圳市福田区华强北路1002号"), QStringLiteral("华强电子二"), address, 0}, DbError::OutOfRange,
         "23514", "len_gy_customer_cuscode", false},
        // A value the server cannot take, which its words quote.
        {"a figure that is none", QStringLiteral("SELECT CAST(? AS integer)"), {QStringLiteral("C9001华强北路")}, DbError::Other,
         "22P02", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.postgresOnly && !isPostgres())
            continue;
        try {
            conn().execute(c.sql, c.args);
            ADD_FAILURE() << "the row was taken";
            continue;
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            const QString line = loggedLine(QStringLiteral("保存客户档案"), e);
            EXPECT_TRUE(line.startsWith(QStringLiteral("保存客户档案: %1: ").arg(QLatin1String(DbError::kindName(c.kind)))))
                << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("华强北路"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("C900"))) << line.toStdString();
            EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
            if (isPostgres()) {
                EXPECT_TRUE(line.endsWith(QStringLiteral("[%1]").arg(QLatin1String(c.code)))) << line.toStdString();
                EXPECT_TRUE(line.toLower().contains(QLatin1String(c.named))) << line.toStdString();
            }
        }
    }
}
