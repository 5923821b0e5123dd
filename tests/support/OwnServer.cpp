#include "support/OwnServer.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The server's own user, as ly_pg_start chose it (as root it runs as another).
QString asServer()
{
    return QStringLiteral("if [[ $(id -u) -eq 0 ]]; then LY_PG_AS=(runuser -u \"$(stat -c %U \"$D/data\")\" --); fi; ");
}

} // namespace

OwnServer::OwnServer()
{
    // Its own authority's certificate, not the shared server's.
    const QStringList said = run(QStringLiteral("unset LANYUE_TEST_PG_ROOTCERT; ly_pg_start >&2 && printf '%s\\n' \"$LY_PG_DIR\" \"$LY_PG_PORT\" "
                                                "\"$LY_PG_OWNER\" \"$LY_PG_OWNER_PASSWORD\" "
                                                "\"${LANYUE_TEST_PG_ROOTCERT:-}\""));
    if (said.size() >= 4) {
        dir_ = said.at(0);
        params_.engine = ly::Engine::PostgreSQL;
        params_.server = QStringLiteral("127.0.0.1:") + said.at(1);
        params_.database = QStringLiteral("postgres");
        params_.user = said.at(2);
        params_.password = said.at(3);
        rootCert_ = said.value(4);
    }
}

OwnServer::~OwnServer()
{
    if (!dir_.isEmpty())
        run(asServer() + QStringLiteral("ly_pg_stop_dir \"$D\""));
}

bool OwnServer::stopAtOnceAndStart()
{
    run(asServer() + QStringLiteral("(cd \"$D\" && \"${LY_PG_AS[@]}\" \"$LY_PG_BINDIR/pg_ctl\" -D \"$D/data\" "
                                    "-l \"$D/server.log\" -m immediate -w -t 60 -s restart) >&2 && echo restarted "
                                    "|| { tail -n 20 \"$D/server.log\" >&2; false; }"));
    return ok_;
}

QStringList OwnServer::run(const QString &script)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("D"), dir_);
    shell.setProcessEnvironment(env);
    const QString scripts = QDir(QStringLiteral(LANYUE_TESTS_DIR)).filePath(QStringLiteral("../scripts/pgserver.sh"));
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"%1\" && %2").arg(scripts, script)});
    ok_ = shell.waitForFinished(180000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    if (!ok_)
        ADD_FAILURE() << "the test's own server: " << shell.readAllStandardError().constData();
    return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
