#include "app/ClientFile.h"
#include "app/LoginRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <unistd.h>

using ly::ClientFile;
using ly::ClientFileContents;

namespace {

struct ParseCase {
    const char *name;
    const char *text;
    std::optional<QString> server;
    std::optional<QString> account;
};

class LoginClientFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LoginClientFileParse, ReadsServerAndAccountFromTheFirstFiveLines)
{
    const ParseCase &c = GetParam();
    const ClientFileContents got = ClientFile::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(got.server, c.server);
    EXPECT_EQ(got.accountEntry, c.account);
}

const QString kSrv = QStringLiteral("SRV1");

INSTANTIATE_TEST_SUITE_P(
    Login, LoginClientFileParse,
    ::testing::Values(
        ParseCase{"AsWritten", "Sqlserver=SRV1\nAccount=002-Trading Co\n", kSrv, QStringLiteral("002-Trading Co")},
        ParseCase{"KeysInAnyCaseValueKeepsCase", "sqlserver=SrV1\r\naCCount=002-x\r\n", QStringLiteral("SrV1"),
                  QStringLiteral("002-x")},
        ParseCase{"KeyAnywhereInTheLine", "  # my Sqlserver=SRV1  \n", kSrv, std::nullopt},
        ParseCase{"LineSixIgnored", "a\nb\nc\nd\ne\nSqlserver=SRV1\n", std::nullopt, std::nullopt},
        ParseCase{"LineFiveRead", "a\nb\nc\nd\nSqlserver=SRV1\n", kSrv, std::nullopt},
        ParseCase{"LaterLineWins", "Sqlserver=A\nSqlserver=SRV1\n", kSrv, std::nullopt},
        ParseCase{"Empty", "", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoginClientFile, AccountEntrySelectsByNumberBeforeTheDash)
{
    const QStringList entries{QStringLiteral("001-Alpha"), QStringLiteral("002-Beta"), QStringLiteral("003-Gamma"),
                              QStringLiteral("002-Beta again")};
    // The name may have changed since; the number decides, without regard to case;
    // of two entries with one number the later one is chosen.
    EXPECT_EQ(ly::accountIndexFor(entries, QStringLiteral("002-Old name")), 3);
    EXPECT_EQ(ly::accountIndexFor(entries, QStringLiteral("001-")), 0);
    // Without a dash nothing is chosen, nor for an unknown number or an empty list.
    EXPECT_EQ(ly::accountIndexFor(entries, QStringLiteral("002")), -1);
    EXPECT_EQ(ly::accountIndexFor(entries, QStringLiteral("009-Beta")), -1);
    EXPECT_EQ(ly::accountIndexFor({}, QStringLiteral("001-Alpha")), -1);

    const QStringList lettered{QStringLiteral("ab-One")};
    EXPECT_EQ(ly::accountIndexFor(lettered, QStringLiteral("AB-x")), 0);
}

TEST(LoginClientFile, DecodesUtf8AndFallsBackToGbk)
{
    const QString text = QStringLiteral("Sqlserver=服务器\nAccount=001-演示公司\n");
    EXPECT_EQ(ClientFile::decode(text.toUtf8()), text);
    EXPECT_EQ(ClientFile::decode(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    EXPECT_EQ(ClientFile::decode(gbk->fromUnicode(text)), text);
}

TEST(LoginClientFile, WritesBesideTheProgramOrInTheConfigFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(program);
    const ClientFile file(program, config);

    // Nothing there yet: nothing known.
    EXPECT_FALSE(file.read().server);

    ASSERT_TRUE(file.write(QStringLiteral("  SRV1 "), QStringLiteral(" 001-演示公司 ")));
    EXPECT_EQ(file.writePath(), QDir(program).filePath(ClientFile::fileName()));
    QFile written(file.writePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("Sqlserver=SRV1\nAccount=001-演示公司\n"));
    written.close();
    EXPECT_EQ(file.read().server, kSrv);
    EXPECT_EQ(file.read().accountEntry, QStringLiteral("001-演示公司"));

    // No program folder to write into (here: none at all): the configuration folder.
    const ClientFile elsewhere(dir.filePath(QStringLiteral("missing")), config);
    ASSERT_TRUE(elsewhere.write(QStringLiteral("SRV3"), QStringLiteral("003-C")));
    EXPECT_EQ(elsewhere.writePath(), QDir(config).filePath(ClientFile::fileName()));
    EXPECT_EQ(elsewhere.read().server, QStringLiteral("SRV3"));
    QFile::remove(elsewhere.writePath());

    // A program folder that cannot be written (the superuser writes anywhere,
    // so this half needs an ordinary user): the file goes to the
    // configuration folder, and that copy is read from then on.
    if (geteuid() != 0) {
        QFile::setPermissions(written.fileName(), QFile::ReadOwner);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(file.read().server, kSrv);
        ASSERT_TRUE(file.write(QStringLiteral("SRV2"), QStringLiteral("002-B")));
        EXPECT_EQ(file.writePath(), QDir(config).filePath(ClientFile::fileName()));
        EXPECT_EQ(file.read().server, QStringLiteral("SRV2"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace

// The login's connections, the master database's and the account set's
// (and so its readers' and the session beside it, which copy its
// parameters), give up on a silent server at the settings' bound.
TEST(LoginConnections, TakeTheSettingsBoundOnASilentServer)
{
    ly::InstallSettings settings;
    settings.engine = ly::Engine::PostgreSQL;
    settings.serverWaitSec = 9;
    for (const ly::ConnectionParams &p :
         {ly::masterConnectionParams(settings, QStringLiteral("dbhost:5432")),
          ly::accountSetConnectionParams(settings, QStringLiteral("dbhost:5432"), QStringLiteral("lanyue_001"))}) {
        SCOPED_TRACE(p.database.toStdString());
        EXPECT_EQ(p.serverWait(), 9);
        EXPECT_TRUE(p.waitOptions().contains(QStringLiteral(";tcp_user_timeout=9000")));
    }
}
