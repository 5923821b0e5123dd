/*
 * Implements the fixture that gives each dispatch test its own operator, window registry and
 * scripted answers on top of the database session test. The other methods write rows straight into
 * the account set, such as rights, options and the calendar, or read the usage log back.
 * startProgram() instead drops the prepared login and builds the real login window and frame.
 */
#include "DispatchTestSupport.h"

#include "app/ClientFile.h"
#include "db/Connection.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>

using namespace ly;

// The base set-up runs first because the session and databases used below come from it. T01 starts
// without any rights, so a checked function is refused until the test grants it.
void FrameDbTest::SetUp()
{
    DbSessionTest::SetUp();
    registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    session_.ctx.Str_OperatorCode = QStringLiteral("T01");
    addOperator(QStringLiteral("T01"), QStringLiteral("测试员"));
    ui_ = std::make_unique<ScriptedResponder>();
}

// Windows are released while the responder, the connections and the registry scope still exist;
// the base class tears down last.
void FrameDbTest::TearDown()
{
    for (const QString &kind : registry_.registeredKinds())
        registry_.release(kind);
    ui_.reset();
    // The databases are dropped next; nothing may still hold them.
    session_.env.BaseInfoConnect().close();
    session_.env.PendingConnect().close();
    registryScope_.reset();
    DbSessionTest::TearDown();
}

// Replaces what the operator had: an empty list takes every right away.
void FrameDbTest::grant(const QString &op, const QStringList &codes)
{
    grantRights(op, codes);
}

void FrameDbTest::addOperator(const QString &code, const QString &name, const QStringList &codes)
{
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID) VALUES (?, ?, '', '')"),
                    {code, name});
    if (!codes.isEmpty())
        grant(code, codes);
}

QStringList FrameDbTest::logStates()
{
    QStringList out;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT State FROM System_Log ORDER BY LogID")); !rs.eof();
         rs.moveNext())
        out << rs.trimmed(u"State");
    return out;
}

QStringList FrameDbTest::logWork()
{
    QStringList out;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT WorkList FROM System_Log ORDER BY LogID")); !rs.eof();
         rs.moveNext())
        out << rs.trimmed(u"WorkList");
    return out;
}

// Updates first and inserts only when no row matched, so setting an option repeatedly leaves one
// row for it.
void FrameDbTest::setOption(const QString &system, const QString &item, const QString &value)
{
    const long long n = conn().execute(
        QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = ? AND ItemCode = ?"),
        {value, system, item});
    if (n == 0)
        conn().execute(QStringLiteral("INSERT INTO Gy_AccInformation (SystemCode, ItemCode, ItemValue, DataType) "
                                      "VALUES (?, ?, ?, 0)"),
                       {system, item, value});
}

void FrameDbTest::setCalendar(int year)
{
    conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
    for (int m = 1; m <= 12; ++m) {
        // The last day is the first of the next month minus one day, which handles leap years:
        // February 2024 runs from 2024-02-01 to 2024-02-29.
        const QDate first(year, m, 1);
        conn().execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, BeginFlag, xsjzbz, kfjzbz, "
                                      "cgjzbz, ChhsJzbz, cwzzjzbz) VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"),
                       {year, m, first, first.addMonths(1).addDays(-1)});
    }
}

void FrameDbTest::setStandardCurrency()
{
    conn().execute(QStringLiteral("DELETE FROM Gy_ForeignCurrency"));
    conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, StandardFlag) "
                                  "VALUES ('RMB', '人民币', 1)"));
}

QString FrameDbTest::writeClientFile(const QTemporaryDir &dir, const QString &account)
{
    const QString programDir = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(programDir);
    QFile f(QDir(programDir).filePath(ly::ClientFile::fileName()));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((QStringLiteral("Sqlserver=") + settings().defaultServer + QStringLiteral("\nAccount=") + account +
             QStringLiteral("\n")).toUtf8());
    // The file is flushed and closed when f goes out of scope, before the caller can read it.
    return programDir;
}

// Reads the codes from the function table rather than the dispatch table, so separate edit rights
// are included.
void FrameDbTest::grantAll(const QString &op)
{
    QStringList everything;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT gnsy FROM xt_xtgnb")); !rs.eof(); rs.moveNext())
        everything << rs.trimmed(u"gnsy");
    grant(op, everything);
}

std::unique_ptr<FrameDbTest::LoginScene> FrameDbTest::startProgram()
{
    session_.env.DataConnect().close();
    // Clears the operator that SetUp put in, so the program starts with nobody logged in.
    session_.ctx = LoginContext{};
    makeMaster({AccountSetInfo{QStringLiteral("001"), QStringLiteral("Alpha"), params().database, true}});
    auto scene = std::make_unique<LoginScene>();
    // The entry is the code and name of the account set above, joined by a dash.
    const QString programDir = writeClientFile(scene->dir, QStringLiteral("001-Alpha"));
    scene->login = std::make_unique<XT_login>(settings(), ClientFile(programDir, scene->dir.filePath(QStringLiteral("config"))));
    scene->frame = std::make_unique<ProgramFrame>(*scene->login);
    scene->login->show();
    // Called directly, so the start-up run does not wait for the event loop.
    scene->login->Timer1_Timer();
    return scene;
}
