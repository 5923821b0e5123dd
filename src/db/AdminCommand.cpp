// The lanyue-admin command line.
#include "Admin.h"

#include "AdminFailure.h"
#include "LockWatch.h"
#include "Platform.h"
#include "RoleName.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace ly {

namespace {
// Held as UTF-8 bytes and turned into a QString when printed. The options and commands are spelled
// out again in parseArgs, wellFormed and runAdminCommand, so a change here has to be made there
// too.
const char *const kUsage =
    "用法: lanyue-admin [选项] 命令 [参数]\n"
    "\n"
    "命令:\n"
    "  init-settings          写设置文件（引擎、服务器、用户；密码从终端或 --password-stdin 读）\n"
    "  init-settings --workstation  写工作站的设置文件：引擎、服务器和工作站用户，不含数据库所有者\n"
    "  create-master          建立主数据库\n"
    "  create 编号 名称 数据库名  建立帐套（在主数据库登记并启用）\n"
    "  upgrade 数据库名        把一个数据库升级到本程序的结构\n"
    "  upgrade --all          升级主数据库和它登记的所有帐套\n"
    "                         （帐套的会计日历在一年之内到头时，升级也加上下一会计年度）\n"
    "  add-year 数据库名       给帐套的会计日历加上下一会计年度（照最后一年的期间顺延一年）\n"
    "  list                   列出帐套\n"
    "  demo                   建立或升级演示帐套 001-演示公司（数据库 lanyue_demo）\n"
    "  data-folder            显示数据所在（SQLite 的数据文件夹）\n"
    "  watch                  (PostgreSQL) 监视数据服务器的锁表，结束工作站用户持有过多事务号锁的会话，直到收到停止信号\n"
    "\n"
    "选项:\n"
    "  --settings 文件        使用这个设置文件\n"
    "  --engine sqlite|postgresql\n"
    "  --server 文本          SQLite: 数据文件夹；PostgreSQL: 主机[:端口]\n"
    "  --user 名称            (init-settings) 工作站的数据库用户，默认 lanyue_user；(watch) 要监视的数据库用户，默认设置文件中的\n"
    "  --owner 名称           (init-settings) 数据库所有者，默认 lanyue_owner\n"
    "  --master 名称          (init-settings) 主数据库名\n"
    "  --workstation          (init-settings) 只写工作站用户，不写所有者\n"
    "  --password-stdin       (init-settings) 从标准输入读密码：第一行工作站用户的，第二行所有者的\n"
    "  --sslmode 模式         (init-settings) PostgreSQL 的 TLS：disable、allow、prefer、require、verify-ca 或 verify-full\n"
    "  --sslrootcert 文件     (init-settings) 签发数据服务器证书的根证书文件；给了它，模式就是 verify-full（或 verify-ca）\n"
    "  --interval 秒数        (watch) 每隔多少秒查看一次锁表，默认 0.2\n"
    "  --max-locks 个数       (watch) 工作站用户的一个会话最多可持有的事务号锁，超过就结束它，默认 64\n"
    "  --end-idle-sessions    (upgrade，PostgreSQL) 为清除工作站用户的会话默认值而暂时取消它的登录权限时，也结束它的空闲会话\n"
    "\n"
    "不带 --settings 时用 ~/.config/lanyue/lanyue.ini；没有这个文件时按 SQLite 和默认数据文件夹工作。\n";

// The arguments as typed, before the settings are looked at. An empty text means that the option
// was not given; engine and server have flags of their own, so that an empty value can be told
// from a missing option.
struct CommandLine {
    QString settingsFile, engine, server, user, owner, master, sslMode, sslRootCert, interval, maxLocks;
    bool passwordStdin = false, all = false, help = false, workstation = false, endIdleSessions = false;
    bool engineGiven = false, serverGiven = false;
    QStringList positional;
};

// Sorts the arguments into options and positional words, in any order. It checks only spelling,
// missing values and the engine; whether an option suits the command is decided later. On false,
// error holds the message and cl may be half filled.
bool parseArgs(const QStringList &args, CommandLine &cl, QString &error)
{
    const QStringList withValue{QStringLiteral("--settings"), QStringLiteral("--engine"), QStringLiteral("--server"),
                                QStringLiteral("--user"), QStringLiteral("--owner"), QStringLiteral("--master"),
                                QStringLiteral("--sslmode"), QStringLiteral("--sslrootcert"), QStringLiteral("--interval"),
                                QStringLiteral("--max-locks")};
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        QString value;
        bool hasValue = false;
        // Accepts "--server=x" as well as "--server x". Only the first equals sign divides:
        // "--server=a=b" gives the value "a=b".
        if (a.startsWith(u"--") && a.contains(u'=')) {
            value = a.section(u'=', 1);
            a = a.section(u'=', 0, 0);
            hasValue = true;
        }
        if (withValue.contains(a)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("选项 %1 缺少值。").arg(a);
                    return false;
                }
                // The next argument is taken as it stands, even if it begins with a dash. The ++i
                // keeps the loop from reading it a second time as a word of its own.
                value = args.at(++i);
            }
            // The last else stands for --master, so a new name in withValue needs its own branch
            // before it, or its value would end up as the master's name. The settings file is kept
            // untrimmed, since a path may hold blanks at its ends.
            if (a == u"--settings")
                cl.settingsFile = value;
            else if (a == u"--engine")
                cl.engine = value.trimmed().toLower(), cl.engineGiven = true;
            else if (a == u"--server")
                cl.server = value, cl.serverGiven = true;
            else if (a == u"--user")
                cl.user = value.trimmed();
            else if (a == u"--owner")
                cl.owner = value.trimmed();
            else if (a == u"--sslmode")
                cl.sslMode = value.trimmed();
            else if (a == u"--sslrootcert")
                cl.sslRootCert = value.trimmed();
            else if (a == u"--interval")
                cl.interval = value.trimmed();
            else if (a == u"--max-locks")
                cl.maxLocks = value.trimmed();
            else
                cl.master = value.trimmed();
        } else if (a == u"--password-stdin" && !hasValue) {
            cl.passwordStdin = true;
        } else if (a == u"--all" && !hasValue) {
            cl.all = true;
        } else if (a == u"--workstation" && !hasValue) {
            cl.workstation = true;
        } else if (a == u"--end-idle-sessions" && !hasValue) {
            cl.endIdleSessions = true;
        } else if ((a == u"--help" || a == u"-h") && !hasValue) {
            cl.help = true;
        } else if (a.startsWith(u"--") || (a.startsWith(u'-') && a.size() > 1)) {
            // A flag given a value ends here too: "--all=1" is reported as unknown option --all. A
            // lone "-" is no option and goes to the positional words.
            error = QStringLiteral("不认识的选项 %1。").arg(a);
            return false;
        } else {
            cl.positional << args.at(i);
        }
    }
    // Tests the flag and not the text, so that an empty "--engine=" is refused and not taken as
    // left out.
    if (cl.engineGiven && cl.engine != u"sqlite" && cl.engine != u"postgresql") {
        error = QStringLiteral("--engine 只能是 sqlite 或 postgresql。");
        return false;
    }
    return true;
}

// Whether a database command has the arguments it takes.
bool wellFormed(const QString &command, int args, bool all)
{
    // Used only to decide whether the notice about a missing settings file is worth printing;
    // runAdminCommand checks the arguments again when it picks the command.
    if (command == u"create")
        return args == 3;
    // With --all no database may be named, without it exactly one.
    if (command == u"upgrade")
        return args == (all ? 0 : 1);
    if (command == u"add-year")
        return args == 1;
    // init-settings is not listed, because it has returned before this is asked.
    const QStringList bare{QStringLiteral("create-master"), QStringLiteral("list"), QStringLiteral("demo"),
                           QStringLiteral("data-folder"), QStringLiteral("watch")};
    return bare.contains(command) && args == 0;
}

// The watch's options as given; false with `error` set for one out of range.
bool watchOptions(const CommandLine &cl, WatchOptions &o, QString &error)
{
    // An option left out keeps the value WatchOptions starts with.
    if (!cl.interval.isEmpty()) {
        bool ok = false;
        const double sec = cl.interval.toDouble(&ok);
        if (!ok || !(sec >= 0.01 && sec <= 60)) {
            error = QStringLiteral("--interval 是查看锁表的间隔，以秒计，在 0.01 到 60 之间。");
            return false;
        }
        // The half added before the cut rounds to the nearest millisecond: 0.2 gives 200.5 and so
        // 200. The max holds the lower bound of 10 ms.
        o.intervalMs = std::max(10, int(sec * 1000 + 0.5));
    }
    if (!cl.maxLocks.isEmpty()) {
        bool ok = false;
        const int n = cl.maxLocks.toInt(&ok);
        // Zero and negative numbers are refused, and so is a number too large for an int, for
        // which toInt reports failure.
        if (!ok || n < 1) {
            error = QStringLiteral("--max-locks 是工作站用户的一个会话最多可持有的事务号锁数，须是正整数。");
            return false;
        }
        o.mostLocks = n;
    }
    return true;
}

QString narrowedNote(const QString &file)
{
    return QStringLiteral("设置文件 %1 原来别人也能读写，已改为只有所有者能读写。").arg(file);
}

// One secret: a line of `in` with --password-stdin, else typed at the terminal
// with its echo off. Never echoed, never logged.
QString readSecret(const QString &prompt, bool fromStdin, QTextStream &in, QTextStream &err)
{
    if (fromStdin) {
        // Only a missing line is an error here. A blank one is returned as an empty text, which
        // initSettings then refuses.
        if (in.atEnd())
            throw SchemaError(QStringLiteral("标准输入中缺少%1。").arg(prompt));
        return in.readLine();
    }
    // Piped input is not read as a password unless --password-stdin asks for it.
    if (!platform::stdinIsTerminal())
        throw SchemaError(QStringLiteral("没有终端可以输入密码：请用 --password-stdin 从标准输入提供。"));
    // Flushed before the read, or the prompt could stay in the buffer while the program already
    // waits. It goes to err, which keeps out free for results.
    err << prompt << QStringLiteral("：") << Qt::flush;
    QString line;
    {
        // The braces end the life of this object right after the line is read, also when reading
        // throws, so the echo is off for the password alone.
        const platform::TerminalEchoOff quiet;
        line = in.readLine();
    }
    // The Enter key was not echoed either, so the line break is written here.
    err << Qt::endl;
    return line;
}

// The administering machine's file holds the workstation login and the
// owner role with both passwords; a workstation's file (--workstation) holds
// the workstation login only, so the owner's password never reaches it.
int initSettings(const CommandLine &cl, InstallSettings s, QTextStream &in, QTextStream &out, QTextStream &err)
{
    // Works on its own copy of the loaded settings: an option replaces a value, and one left out
    // keeps what the file had. Nothing is written until s.save, so any refusal on the way leaves
    // the existing file unchanged.
    if (!cl.user.isEmpty())
        s.user = cl.user;
    if (cl.workstation && !cl.owner.isEmpty())
        throw SchemaError(QStringLiteral("工作站的设置文件不含数据库所有者：--workstation 不能和 --owner 一起用。"));
    if (!cl.owner.isEmpty())
        s.ownerUser = cl.owner;
    // The loaded file may already name an owner, for example when an administrator's file is
    // rewritten for a workstation, so both fields are emptied.
    if (cl.workstation) {
        s.ownerUser.clear();
        s.ownerPassword.clear();
    }
    if (!cl.master.isEmpty()) {
        if (!ConnectionParams::isValidDatabaseName(cl.master))
            throw SchemaError(QStringLiteral("主数据库名“%1”不合法：只能用字母、数字和下划线。").arg(cl.master));
        s.masterName = cl.master;
    }
    // Looks only at options given on this command line, not at TLS values already in the settings.
    if (s.engine != Engine::PostgreSQL && (!cl.sslMode.isEmpty() || !cl.sslRootCert.isEmpty()))
        throw SchemaError(QStringLiteral("--sslmode 和 --sslrootcert 只用于 PostgreSQL。"));
    if (!cl.sslMode.isEmpty()) {
        if (!ConnectionParams::isValidSslMode(cl.sslMode))
            throw SchemaError(QStringLiteral("--sslmode 只能是 disable、allow、prefer、require、verify-ca 或 verify-full。"));
        s.sslMode = cl.sslMode;
    }
    if (!cl.sslRootCert.isEmpty()) {
        // The program may start in any folder: the file is kept by its full name.
        const QFileInfo cert(cl.sslRootCert);
        // A relative name is looked up from the folder the command was started in, which is why
        // the check belongs here, while that folder is still known.
        if (!cert.isFile())
            throw SchemaError(QStringLiteral("根证书文件 %1 不存在。").arg(cl.sslRootCert));
        if (!ConnectionParams::isValidCertificatePath(cert.absoluteFilePath()))
            throw SchemaError(QStringLiteral("根证书文件名 %1 不能含有分号或控制字符。").arg(cl.sslRootCert));
        s.sslRootCert = cert.absoluteFilePath();
    }
    // A root certificate is given to check the server with: the certificate
    // and the name it is given for. Without that check a relay on the network
    // can read the login's exchange.
    QString tlsNote;
    // Tests the settings and not the option, so a root certificate stored earlier counts as well.
    // With one, "require" or an empty mode becomes verify-full, while verify-ca stays.
    if (!s.sslRootCert.isEmpty() && s.sslMode != u"verify-ca" && s.sslMode != u"verify-full") {
        // The note is only for someone who asked for another mode; a mode that was merely left out
        // or loaded is raised without a word.
        if (!cl.sslMode.isEmpty())
            tlsNote = QStringLiteral("给了根证书：TLS 模式写为 verify-full（核对服务器的证书和主机名），不是 %1。").arg(cl.sslMode);
        s.sslMode = QStringLiteral("verify-full");
    }
    if (s.engine == Engine::PostgreSQL) {
        // The defaults apply only if neither the option nor the loaded settings gave a name.
        if (s.user.isEmpty())
            s.user = QStringLiteral("lanyue_user");
        if (!cl.workstation && s.ownerUser.isEmpty())
            s.ownerUser = QStringLiteral("lanyue_owner");
        QStringList roles{s.user};
        if (!cl.workstation)
            roles << s.ownerUser;
        // The role names are checked before the first password is asked for, so nobody types a
        // secret only to have the name refused.
        for (const QString &role : roles)
            if (!isValidRoleName(role))
                throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
        // The order is part of the --password-stdin format: first line the workstation user,
        // second line the owner. Turned round, each role would get the other's password.
        s.password = readSecret(QStringLiteral("工作站用户 %1 的密码").arg(s.user), cl.passwordStdin, in, err);
        if (!cl.workstation)
            s.ownerPassword =
                readSecret(QStringLiteral("数据库所有者 %1 的密码").arg(s.ownerUser), cl.passwordStdin, in, err);
        // Blank passwords are refused before saving. SQLite never comes into this block, so no
        // password is asked for there.
        if (s.password.isEmpty() || (!cl.workstation && s.ownerPassword.isEmpty()))
            throw SchemaError(QStringLiteral("密码不能为空。"));
    }
    // The result tells whether the file's permissions had to be tightened, which is reported
    // below.
    const bool narrowed = s.save();
    out << QStringLiteral("设置已写入 %1。").arg(InstallSettings::path()) << Qt::endl;
    if (!tlsNote.isEmpty())
        out << tlsNote << Qt::endl;
    if (narrowed)
        out << narrowedNote(InstallSettings::path()) << Qt::endl;
    return 0;
}
} // namespace

// Reads the arguments, loads the settings, lays the options over them and runs one command. It
// returns 0 for success, 1 for a failure while working and 2 for wrong usage. The streams are
// handed in, so it does not itself depend on the process's own.
int runAdminCommand(const QStringList &args, QTextStream &in, QTextStream &out, QTextStream &err)
{
    CommandLine cl;
    QString error;
    auto usageError = [&](const QString &msg) {
        err << QStringLiteral("lanyue-admin: ") << msg << Qt::endl
            << QStringLiteral("lanyue-admin --help 显示用法。") << Qt::endl;
        return 2;
    };
    if (!parseArgs(args, cl, error))
        return usageError(error);
    // Help wins over any command on the same line, and it comes before the settings are loaded, so
    // a broken settings file cannot block it.
    if (cl.help || cl.positional.isEmpty() || cl.positional.first() == u"help") {
        out << QString::fromUtf8(kUsage) << Qt::flush;
        // Asked for, the usage text is a success; printed because no command was given, it is a
        // usage error with 2.
        return cl.help || !cl.positional.isEmpty() ? 0 : 2;
    }
    const QString command = cl.positional.first();
    const QStringList rest = cl.positional.mid(1);
    auto wantArgs = [&](int n) { return rest.size() == n; };
    WatchOptions watching;
    // Checked before the settings are read, so that a bad value counts as wrong usage and gives 2,
    // not 1.
    if (command == u"watch" && !watchOptions(cl, watching, error))
        return usageError(error);
    if (cl.endIdleSessions && command != u"upgrade")
        return usageError(QStringLiteral("--end-idle-sessions 只用于 upgrade。"));

    try {
        // Must come before load, which would otherwise read the default file. init-settings later
        // reports the path it wrote to by the same setting.
        if (!cl.settingsFile.isEmpty())
            InstallSettings::setOverridePath(QFileInfo(cl.settingsFile).absoluteFilePath());
        bool narrowed = false;
        InstallSettings s = InstallSettings::load(&narrowed);
        if (narrowed)
            out << narrowedNote(InstallSettings::path()) << Qt::endl;
        // The options change the copy in memory only; of the commands here, init-settings is the
        // one that saves it.
        if (cl.engineGiven) {
            const Engine e = cl.engine == u"postgresql" ? Engine::PostgreSQL : Engine::SQLite;
            // A server written for the other engine means nothing to this one.
            if (e != s.engine && !cl.serverGiven)
                s.defaultServer = e == Engine::SQLite ? InstallSettings::defaultDataFolder() : QStringLiteral("localhost");
            s.engine = e;
        }
        // After the engine, so that a server given by hand stands in place of the default chosen
        // above.
        if (cl.serverGiven)
            s.defaultServer = cl.server.trimmed();

        // Handled before the notice about a missing file, since this command is the one that
        // writes it, and before an Admin is made, since it needs no database.
        if (command == u"init-settings") {
            if (!wantArgs(0))
                return usageError(QStringLiteral("init-settings 不带参数。"));
            return initSettings(cl, s, in, out, err);
        }

        // Without its settings file a command works on SQLite: say so, or a
        // PostgreSQL installation would be looked for in a folder.
        if (!s.missingFile.isEmpty() && !cl.engineGiven && wellFormed(command, int(rest.size()), cl.all))
            err << QStringLiteral("lanyue-admin: 没有找到设置文件 %1，按 SQLite 工作（数据文件夹 %2）。")
                       .arg(s.missingFile, s.defaultServer)
                << Qt::endl;
        // For watch the option names the user to be watched in this run; the settings file keeps
        // its own.
        if (command == u"watch" && !cl.user.isEmpty())
            s.user = cl.user;
        if (cl.endIdleSessions && s.engine != Engine::PostgreSQL)
            throw SchemaError(QStringLiteral("--end-idle-sessions 只用于 PostgreSQL：SQLite 的数据库没有工作站用户的会话。"));
        Admin admin(s);
        admin.setEndIdleSessions(cl.endIdleSessions);
        // The callback holds out by reference, which is sound because admin ends before this
        // function returns.
        admin.setProgress([&out](const QString &line) { out << line << Qt::endl; });
        // Each branch tests the word and the number of arguments together. A known command with a
        // wrong number falls through to the last else, which words the error.
        if (command == u"data-folder" && wantArgs(0)) {
            out << admin.server() << Qt::endl;
        } else if (command == u"create-master" && wantArgs(0)) {
            admin.createMaster();
        } else if (command == u"create" && wantArgs(3)) {
            admin.create(rest.at(0), rest.at(1), rest.at(2));
        } else if (command == u"upgrade" && cl.all && wantArgs(0)) {
            int failed = 0;
            for (const UpgradeOutcome &o : admin.upgradeAll()) {
                if (!o.error.isEmpty()) {
                    ++failed;
                    // Every failed database gets its own line, and one failure is enough for an
                    // exit code of 1, even though the others were upgraded.
                    err << QStringLiteral("lanyue-admin: ") << o.error << Qt::endl;
                }
            }
            return failed ? 1 : 0;
        } else if (command == u"upgrade" && !cl.all && wantArgs(1)) {
            // A failure comes as an exception, so the returned result is not needed here.
            admin.upgrade(rest.at(0));
        } else if (command == u"add-year" && !cl.all && wantArgs(1)) {
            // Here --all is refused: "add-year --all x" ends as wrong arguments.
            admin.addYear(rest.at(0));
        } else if (command == u"list" && wantArgs(0)) {
            // The list is read in full before the heading is printed, so a failure leaves no
            // heading without rows.
            const QVector<AccountSetInfo> sets = admin.list();
            out << QStringLiteral("编号\t名称\t数据库\t启用") << Qt::endl;
            for (const AccountSetInfo &a : sets)
                out << a.number << u'\t' << a.name << u'\t' << a.database << u'\t' << (a.inUse ? 1 : 0) << Qt::endl;
        } else if (command == u"demo" && wantArgs(0)) {
            admin.demo();
        } else if (command == u"watch" && wantArgs(0)) {
            // Made before watch starts and alive until it returns, because watch is handed what
            // its requested() gives.
            const platform::StopRequests stops;
            admin.watch(watching, stops.requested());
        } else {
            // Only chooses between two messages: "create 001" is told that its arguments are
            // wrong, "creat" that the command is unknown. A new command must be added here as
            // well, or a wrong number of arguments would be reported as an unknown command.
            const QStringList known{QStringLiteral("init-settings"), QStringLiteral("create-master"), QStringLiteral("create"),
                                    QStringLiteral("upgrade"), QStringLiteral("add-year"), QStringLiteral("list"),
                                    QStringLiteral("demo"),
                                    QStringLiteral("data-folder"), QStringLiteral("watch")};
            return usageError(known.contains(command) ? QStringLiteral("%1 的参数不对。").arg(command)
                                                      : QStringLiteral("不认识的命令 %1。").arg(command));
        }
        return 0;
    } catch (const SchemaError &e) {
        // Only the first line of a message is shown, so that each failure takes one line. All
        // three handlers go on to the return of 1 below.
        err << QStringLiteral("lanyue-admin: ") << firstLine(e.message()) << Qt::endl;
    } catch (const DbError &e) {
        err << QStringLiteral("lanyue-admin: ") << firstLine(e.message()) << Qt::endl;
    } catch (const std::exception &e) {
        err << QStringLiteral("lanyue-admin: ") << firstLine(QString::fromUtf8(e.what())) << Qt::endl;
    }
    return 1;
}

} // namespace ly
