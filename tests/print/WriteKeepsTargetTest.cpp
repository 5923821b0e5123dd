#include "crm/MailingList.h"
#include "print/GridExport.h"
#include "print/PrinterAccess.h"
#include "print/SafeFile.h"
#include "print/SpreadsheetPrint.h"
#include "print/XlsxWorkbook.h"
#include "PrintTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ly;
using namespace ly::test;

namespace {

// The user the write cases run as when the tests run as root: root may
// write a read-only file, an operator may not.
constexpr uid_t kUnprivileged = 65534;

// The program's templates where the operator the cases become can read
// them: the build may lie in a folder only root may enter (a private home,
// a folder made by mktemp), so the cases read a copy in the temporary
// folder. Made once by the test's first process, whose exit removes it; the
// death tests' processes, started again from the program, find it by the
// environment they inherit.
QString readableProgramFolder()
{
    static const char *const kHanded = "LANYUE_TEST_READABLE_PROGRAM_DIR";
    const QByteArray handed = qgetenv(kHanded);
    if (!handed.isEmpty())
        return QFile::decodeName(handed);
    static QTemporaryDir copy;
    if (!copy.isValid())
        return QStringLiteral(LANYUE_PROGRAM_DIR);
    const QDir from(QStringLiteral(LANYUE_PROGRAM_DIR));
    for (const QString &n : from.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        const QString to = QDir(copy.path()).filePath(n);
        QFile::copy(from.filePath(n), to);
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ::chmod(QFile::encodeName(copy.path()).constData(), 0755);
    qputenv(kHanded, QFile::encodeName(copy.path()));
    return copy.path();
}

QString programFile(const QString &name)
{
    return QDir(readableProgramFolder()).filePath(name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool plant(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           (f.close(), QFile::setPermissions(path, mode));
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// What the folder holds besides the names given: a temporary file left
// behind would show here.
QStringList strays(const QString &folder, const QStringList &expected)
{
    QStringList left;
    for (const QString &n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(n))
            left.append(n);
    return left;
}

struct Writer {
    const char *what;
    const char *file;
    std::function<QString(const QString &)> write; // the error told; "" when written
};

// Every writer of a file the operator names, through its own entry point.
QVector<Writer> everyWriter()
{
    static const PrintGrid grid = makePrintGrid({{QStringLiteral("物料编码"), QStringLiteral("数量")}}, 20);
    static const PageDocument pages = [] {
        PageDocument doc;
        doc.pages.resize(1);
        TextItem t;
        t.text = QStringLiteral("LM358DR 1,234.50");
        t.box = QRectF(1000, 1000, 9000, 280);
        t.font = FontSpec{QStringLiteral("宋体"), 9, false};
        doc.pages[0].items.append(t);
        return doc;
    }();
    const auto exportAs = [](ExportKind kind) {
        return [kind](const QString &path) {
            QString e;
            return exportPrintGrid(grid, path, kind, &e) ? QString() : e;
        };
    };
    return {
        {"spreadsheet export", "清单.xlsx", exportAs(ExportKind::Spreadsheet)},
        {"html export", "清单.htm", exportAs(ExportKind::Html)},
        {"text export", "清单.txt", exportAs(ExportKind::Text)},
        {"pdf", "报表.pdf",
         [](const QString &path) {
             QString e;
             return writePdf(pages, path, 1, 1, 1, &e) ? QString() : e;
         }},
        {"filled template", "合同.xlsx",
         [](const QString &path) {
             try {
                 auto book = XlsxWorkbook::open(programFile(QStringLiteral("销售合同.xlsx")));
                 book->sheet(0)->setText(40, 1, QStringLiteral("第1行的文字"));
                 book->saveAs(path);
             } catch (const XlsxError &e) {
                 return e.message();
             }
             return QString();
         }},
        {"document print", "Q001 QUOTATION.xlsx",
         [](const QString &path) {
             // The print names its file "<number> <what>.xlsx" in its folder.
             const QFileInfo target(path);
             const QString base = target.completeBaseName();
             const SpreadsheetPrint print(readableProgramFolder(), target.absolutePath());
             const PrintResult r = print.fill(base.section(u' ', 0, 0), base.section(u' ', 1), QStringLiteral("QUOTATION.xlsx"),
                                              [](XlsxSheet &sheet) { sheet.setText(1, 1, QStringLiteral("Q001")); });
             return r.ok ? QString() : r.message;
         }},
        {"mailing list", "邮件.txt",
         [](const QString &path) {
             QString e;
             return saveMailList(path, QStringLiteral("a@b.com;c@d.com"), &e) ? QString() : e;
         }},
    };
}

// Runs `cases` (which return what went wrong, nothing when all held) as an
// operator: as root, in a process of its own that has become an
// unprivileged user, in a folder of his.
void asOperator(const std::function<QStringList(const QString &folder)> &cases)
{
    readableProgramFolder();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (::geteuid() != 0) {
        EXPECT_EQ(cases(dir.path()), QStringList());
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QByteArray folder = QFile::encodeName(dir.path());
            if (::chown(folder.constData(), kUnprivileged, kUnprivileged) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0) {
                std::fprintf(stderr, "could not become an unprivileged user\n");
                std::_Exit(2);
            }
            const QStringList wrong = cases(dir.path());
            for (const QString &w : wrong)
                std::fprintf(stderr, "%s\n", w.toUtf8().constData());
            std::_Exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Another user's uid, one no test runs as.
constexpr uid_t kAnotherUser = 65533;

// As root, `prepare` leaves in the folder what other users made there (it
// is the operator's own folder by the time `cases` run as him, in a process
// of their own). Only root can make a file or a link another user's: run
// otherwise, the test is skipped, saying so.
// `meanwhile`, when given, starts (as root, in the cases' own process,
// before it becomes the operator) what other users do while the cases run.
void besideOtherUsers(const std::function<void(const QString &folder)> &prepare,
                      const std::function<QStringList(const QString &folder)> &cases,
                      const std::function<void(const QString &folder)> &meanwhile = {})
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link another user planted is made by root (the tests run as root in CI)";
    readableProgramFolder();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    prepare(dir.path());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (meanwhile)
                meanwhile(dir.path());
            const QByteArray folder = QFile::encodeName(dir.path());
            if (::chown(folder.constData(), kUnprivileged, kUnprivileged) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0) {
                std::fprintf(stderr, "could not become an unprivileged user\n");
                std::_Exit(2);
            }
            const QStringList wrong = cases(dir.path());
            for (const QString &w : wrong)
                std::fprintf(stderr, "%s\n", w.toUtf8().constData());
            std::_Exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A symbolic link made as root, then given to `uid`.
void linkOf(uid_t uid, const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), uid, uid), 0) << link.toStdString();
}

void ownedBy(uid_t uid, gid_t gid, const QString &path, QFile::Permissions mode)
{
    ASSERT_TRUE(QFile::setPermissions(path, mode)) << path.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
}

} // namespace

// A file shared with the group keeps its mode; a new file is the
// operator's alone; a file he made read-only is refused as opening it would
// be, and stays as it was; a link stays a link and its file takes the new
// contents, a link to no file yet makes that file. Every writer, nothing
// left beside.
TEST(WriteKeepsTarget, EveryWriterKeepsModeReadOnlyAndLinks)
{
    asOperator([](const QString &folder) {
        QStringList wrong;
        const auto check = [&](bool held, const QString &what) {
            if (!held)
                wrong.append(what);
        };
        const QByteArray old("old contents\n");
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ReadOther;
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        int n = 0;
        for (const Writer &w : everyWriter()) {
            const QString tag = QString::fromUtf8(w.what) + QStringLiteral(": ");
            const QString sub = QDir(folder).filePath(QString::number(++n));
            QDir().mkpath(sub);
            const QDir d(sub);
            const QString name = QString::fromUtf8(w.file);

            const QString fresh = d.filePath(QStringLiteral("新") + name);
            check(w.write(fresh).isEmpty() && modeOf(fresh) == 0600, tag + QStringLiteral("a new file is 0600"));

            const QString group = d.filePath(QStringLiteral("共享") + name);
            plant(group, old, shared);
            const QString told = w.write(group);
            check(told.isEmpty(), tag + QStringLiteral("the shared file was written: ") + told);
            check(modeOf(group) == 0664, tag + QStringLiteral("the shared file stays 0664, is %1").arg(modeOf(group), 0, 8));
            check(contents(group) != old, tag + QStringLiteral("the shared file has the new contents"));

            const QString locked = d.filePath(QStringLiteral("只读") + name);
            plant(locked, old, readOnly);
            const QString refused = w.write(locked);
            check(refused == QStringLiteral("文件无法写入: ") + locked, tag + QStringLiteral("read-only told: ") + refused);
            check(contents(locked) == old && modeOf(locked) == 0444, tag + QStringLiteral("read-only file unchanged"));

            const QString real = d.filePath(QStringLiteral("真") + name);
            const QString link = d.filePath(QStringLiteral("链") + name);
            plant(real, old, shared);
            QFile::link(QStringLiteral("真") + name, link); // relative, as ln -s writes it
            check(w.write(link).isEmpty(), tag + QStringLiteral("the link was written"));
            check(QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == real,
                  tag + QStringLiteral("the link stays a link to its file"));
            check(contents(real) != old && modeOf(real) == 0664, tag + QStringLiteral("the linked file took the write"));

            const QString dangling = d.filePath(QStringLiteral("悬") + name);
            const QString later = d.filePath(QStringLiteral("后") + name);
            QFile::link(later, dangling);
            check(w.write(dangling).isEmpty() && QFileInfo(dangling).isSymLink() && QFileInfo(later).size() > 0,
                  tag + QStringLiteral("a link to no file yet makes its file"));

            const QStringList names{QStringLiteral("新") + name, QStringLiteral("共享") + name,
                                    QStringLiteral("只读") + name, QStringLiteral("真") + name,
                                    QStringLiteral("链") + name, QStringLiteral("悬") + name,
                                    QStringLiteral("后") + name};
            const QStringList left = strays(sub, names);
            check(left.isEmpty(), tag + QStringLiteral("left beside: ") + left.join(u' '));
        }
        return wrong;
    });
}

// Another user who may write in the folder swaps the temporary name while
// the export is written: for an empty file of his, or for a link into the
// operator's own files. The export goes on into its own file, is not told
// done, the target keeps its contents, his file stays empty and the file
// his link names untouched; the copy he moved aside stays the operator's
// alone, though the target was readable to all.
TEST(WriteKeepsTarget, ASwappedTemporaryNameIsNeitherWrittenThroughNorPutInPlace)
{
    asOperator([](const QString &folder) {
        QStringList wrong;
        const QDir d(folder);
        const QString target = d.filePath(QStringLiteral("清单.txt"));
        const QString victim = d.filePath(QStringLiteral("私人.txt"));
        const QByteArray old("old contents\n");
        // A target others may read: the copy moved aside must not take that.
        plant(target, old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        plant(victim, "mine\n", QFile::ReadOwner | QFile::WriteOwner);
        for (const bool withLink : {false, true}) {
            const QString tag = withLink ? QStringLiteral("link: ") : QStringLiteral("empty file: ");
            QString error;
            const bool written = writeOpenFileReplacing(
                target,
                [&](QFile &file, QString &) {
                    const QStringList temps =
                        strays(folder, {QStringLiteral("清单.txt"), QStringLiteral("私人.txt")});
                    if (temps.size() != 1)
                        return wrong.append(tag + QStringLiteral("no one temporary file: ") + temps.join(u' ')), false;
                    const QString temp = d.filePath(temps.first());
                    QFile::rename(temp, d.filePath(QStringLiteral("移走")));
                    if (withLink)
                        QFile::link(victim, temp);
                    else
                        plant(temp, QByteArray(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
                    return file.write("business data\n") == 14;
                },
                &error);
            if (written || error != QStringLiteral("文件无法写入: ") + target)
                wrong.append(tag + QStringLiteral("told done or otherwise: ") + error);
            if (contents(target) != old)
                wrong.append(tag + QStringLiteral("the target changed"));
            if (contents(victim) != "mine\n")
                wrong.append(tag + QStringLiteral("written through the planted link"));
            for (const QString &n : strays(folder, {QStringLiteral("清单.txt"), QStringLiteral("私人.txt"),
                                                     QStringLiteral("移走")})) {
                const QString planted = d.filePath(n);
                if (!QFileInfo(planted).isSymLink() && !contents(planted).isEmpty())
                    wrong.append(tag + QStringLiteral("the planted file got the data"));
                QFile::remove(planted);
            }
            if ((modeOf(d.filePath(QStringLiteral("移走"))) & 077) != 0)
                wrong.append(tag + QStringLiteral("the copy moved aside is readable to others: %1")
                                       .arg(modeOf(d.filePath(QStringLiteral("移走"))), 0, 8));
            QFile::remove(d.filePath(QStringLiteral("移走")));
        }
        return wrong;
    });
}

// Links another user planted where the operator writes: in a shared folder
// with the sticky bit (as the system's temporary folder), and in another
// user's folder the operator's group may write, at the name he chose or as
// a folder on its way. The export is refused "文件无法写入", the operator's
// own file that the link names keeps its contents, the link stays, and
// nothing lands where it points. The operator's own link in the shared
// folder is followed, and so is another user's link in a folder only the
// operator may write (only the system's administrator could have put it
// there).
TEST(WriteKeepsTarget, ALinkAnotherUserPlantedSendsNoWriteElsewhere)
{
    besideOtherUsers(
        [](const QString &folder) {
            const QDir d(folder);
            const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            const QFile::Permissions everyone = own | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            for (const char *sub : {"mine", "shared", "group"})
                ASSERT_TRUE(d.mkdir(QString::fromLatin1(sub)));
            ownedBy(kUnprivileged, kUnprivileged, d.filePath(QStringLiteral("mine")), own);
            ownedBy(0, 0, d.filePath(QStringLiteral("shared")), everyone);
            ASSERT_EQ(::chmod(QFile::encodeName(d.filePath(QStringLiteral("shared"))).constData(), 01777), 0);
            ownedBy(kAnotherUser, kUnprivileged, d.filePath(QStringLiteral("group")),
                    own | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
            for (const char *file : {"私人.txt", "自己的.txt", "别处.txt"}) {
                const QString path = d.filePath(QStringLiteral("mine/") + QString::fromUtf8(file));
                ASSERT_TRUE(plant(path, "mine\n", QFile::ReadOwner | QFile::WriteOwner));
                ownedBy(kUnprivileged, kUnprivileged, path, QFile::ReadOwner | QFile::WriteOwner);
            }
            const QString mine = d.filePath(QStringLiteral("mine"));
            linkOf(kAnotherUser, mine + QStringLiteral("/私人.txt"), d.filePath(QStringLiteral("shared/清单.txt")));
            linkOf(kAnotherUser, mine + QStringLiteral("/私人.txt"), d.filePath(QStringLiteral("group/清单.txt")));
            linkOf(kAnotherUser, mine, d.filePath(QStringLiteral("shared/子")));
            linkOf(kUnprivileged, mine + QStringLiteral("/自己的.txt"), d.filePath(QStringLiteral("shared/自己.txt")));
            linkOf(kAnotherUser, QStringLiteral("别处.txt"), d.filePath(QStringLiteral("mine/链.txt")));
        },
        [](const QString &folder) {
            QStringList wrong;
            const QDir d(folder);
            const struct {
                const char *name;
                const char *chosen;
                const char *reaches; // in mine/; nullptr: refused
            } cases[] = {
                {"another user's link in the sticky folder", "shared/清单.txt", nullptr},
                {"another user's link in his folder the group may write", "group/清单.txt", nullptr},
                {"another user's link to a folder on the way", "shared/子/新.txt", nullptr},
                {"the operator's own link in the sticky folder", "shared/自己.txt", "自己的.txt"},
                {"a link in the operator's own folder", "mine/链.txt", "别处.txt"},
            };
            for (const auto &c : cases) {
                const QString tag = QString::fromUtf8(c.name) + QStringLiteral(": ");
                const QString chosen = d.filePath(QString::fromUtf8(c.chosen));
                QString error;
                const bool written = writeOpenFileReplacing(
                    chosen, [](QFile &file, QString &) { return file.write("business data\n") == 14; }, &error);
                if (!c.reaches) {
                    if (written || error != QStringLiteral("文件无法写入: ") + chosen)
                        wrong << tag + QStringLiteral("not refused: ") + error;
                    if (contents(d.filePath(QStringLiteral("mine/私人.txt"))) != "mine\n")
                        wrong << tag + QStringLiteral("the operator's file was written through the link");
                    if (QFileInfo::exists(d.filePath(QStringLiteral("mine/新.txt"))))
                        wrong << tag + QStringLiteral("a file landed where the link points");
                    continue;
                }
                const QString reached = d.filePath(QStringLiteral("mine/") + QString::fromUtf8(c.reaches));
                if (!written || contents(reached) != "business data\n")
                    wrong << tag + QStringLiteral("not written through: ") + error;
                if (!QFileInfo(chosen).isSymLink())
                    wrong << tag + QStringLiteral("the link is gone");
            }
            for (const char *link : {"shared/清单.txt", "group/清单.txt", "shared/子"})
                if (!QFileInfo(d.filePath(QString::fromUtf8(link))).isSymLink())
                    wrong << QStringLiteral("the link %1 is gone").arg(QString::fromUtf8(link));
            return wrong;
        });
}

// Another user's file at the name the operator chose, in a folder they
// share, or in a folder of the other user's put on the way: the export
// replaces it, but his file lends it neither its mode nor its group; it is
// the operator's alone, as a new one is. Every writer.
TEST(WriteKeepsTarget, AnotherUsersFileAtTheNameLendsTheExportNoMode)
{
    besideOtherUsers(
        [](const QString &folder) {
            const QDir d(folder);
            const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
            const QFile::Permissions folderOfAll = all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
            ASSERT_TRUE(d.mkdir(QStringLiteral("group")));
            ownedBy(kAnotherUser, kUnprivileged, d.filePath(QStringLiteral("group")),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::WriteGroup | QFile::ExeGroup);
            ASSERT_TRUE(d.mkdir(QStringLiteral("group/他的")));
            ownedBy(kAnotherUser, kAnotherUser, d.filePath(QStringLiteral("group/他的")), folderOfAll);
            for (const Writer &w : everyWriter())
                for (const char *sub : {"group/", "group/他的/"}) {
                    const QString path = d.filePath(QString::fromUtf8(sub) + QString::fromUtf8(w.file));
                    ASSERT_TRUE(plant(path, "his\n", all));
                    ownedBy(kAnotherUser, kAnotherUser, path, all);
                }
        },
        [](const QString &folder) {
            QStringList wrong;
            const QDir d(folder);
            for (const Writer &w : everyWriter())
                for (const char *sub : {"group/", "group/他的/"}) {
                    const QString path = d.filePath(QString::fromUtf8(sub) + QString::fromUtf8(w.file));
                    const QString tag = QString::fromUtf8(w.what) + u' ' + QString::fromUtf8(sub) + QStringLiteral(": ");
                    const QString told = w.write(path);
                    struct stat st {};
                    ::lstat(QFile::encodeName(path).constData(), &st);
                    // The document print writes only into the operator's own
                    // folders: it refuses, and the file stays his.
                    if (!told.isEmpty()) {
                        if (contents(path) != "his\n" || st.st_uid != kAnotherUser)
                            wrong << tag + QStringLiteral("refused, yet his file changed: ") + told;
                        continue;
                    }
                    if (contents(path) == "his\n")
                        wrong << tag + QStringLiteral("told done, not written");
                    if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600)
                        wrong << tag + QStringLiteral("the export is %1 of user %2, not the operator's alone")
                                           .arg(unsigned(st.st_mode & 07777), 0, 8)
                                           .arg(st.st_uid);
                }
            return wrong;
        });
}

// The operator's own link in a folder his group may write, exchanged by
// another user with a link of his, to his own file there open to all, as fast as
// he can while the operator exports again and again: each export lands in
// the operator's file or is refused "文件无法写入"; none reaches the other
// user's file, and no export of one is told done unless it is in the
// operator's.
TEST(WriteKeepsTarget, ALinkExchangedDuringTheWriteSendsNoExportToAnotherUser)
{
    besideOtherUsers(
        [](const QString &folder) {
            const QDir d(folder);
            const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
            for (const char *sub : {"mine", "group"})
                ASSERT_TRUE(d.mkdir(QString::fromLatin1(sub)));
            ownedBy(kUnprivileged, kUnprivileged, d.filePath(QStringLiteral("mine")), own);
            ownedBy(kAnotherUser, kUnprivileged, d.filePath(QStringLiteral("group")),
                    own | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
            const QString mineFile = d.filePath(QStringLiteral("mine/自己的.txt"));
            ASSERT_TRUE(plant(mineFile, "mine\n", QFile::ReadOwner | QFile::WriteOwner));
            ownedBy(kUnprivileged, kUnprivileged, mineFile, QFile::ReadOwner | QFile::WriteOwner);
            const QString hisFile = d.filePath(QStringLiteral("group/他的.txt"));
            ASSERT_TRUE(plant(hisFile, "his\n", all));
            ownedBy(kAnotherUser, kAnotherUser, hisFile, all);
            linkOf(kUnprivileged, mineFile, d.filePath(QStringLiteral("group/清单.txt")));
            linkOf(kAnotherUser, hisFile, d.filePath(QStringLiteral("group/换")));
        },
        [](const QString &folder) {
            QStringList wrong;
            const QDir d(folder);
            const QString chosen = d.filePath(QStringLiteral("group/清单.txt"));
            const QString mineFile = d.filePath(QStringLiteral("mine/自己的.txt"));
            // The exchange must fall between two looks at the name to
            // mislead a walk that looks twice: many tries make that sure.
            constexpr int kExports = 400;
            int landed = 0;
            for (int i = 0; i < kExports; ++i) {
                const QByteArray data = "business data " + QByteArray::number(i) + '\n';
                QString error;
                const bool written = writeOpenFileReplacing(
                    chosen, [&](QFile &file, QString &) { return file.write(data) == data.size(); }, &error);
                if (written) {
                    ++landed;
                    if (contents(mineFile) != data)
                        wrong << QStringLiteral("export %1 told done, not in the operator's file").arg(i);
                } else if (error != QStringLiteral("文件无法写入: ") + chosen) {
                    wrong << QStringLiteral("export %1 told otherwise: %2").arg(i).arg(error);
                }
            }
            if (contents(d.filePath(QStringLiteral("group/他的.txt"))) != "his\n")
                wrong << QStringLiteral("the other user's file took an export");
            std::fprintf(stderr, "%d of %d exports landed in the operator's file\n", landed, kExports);
            return wrong;
        },
        [](const QString &folder) {
            // Held open from here: the folder above is the operator's alone.
            const int group =
                ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("group"))).constData(), O_PATH | O_DIRECTORY);
            const QByteArray a = QStringLiteral("清单.txt").toUtf8();
            const QByteArray b = QStringLiteral("换").toUtf8();
            const pid_t operatorProcess = ::getpid();
            if (::fork() != 0)
                return;
            // The other user, until the operator's process ends.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0)
                std::_Exit(2);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (long n = 0; n < 50000000 && ::getppid() == operatorProcess; ++n)
                ::renameat2(group, a.constData(), group, b.constData(), RENAME_EXCHANGE);
            std::_Exit(0);
        });
}
