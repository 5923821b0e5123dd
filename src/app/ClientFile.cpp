/*
 * Finds, decodes, reads and rewrites the small text file that remembers the login window's server
 * and account set. Both paths are worked out again on each call from the two folders held, so a
 * change in write permission takes effect at once. Reading goes from path to bytes to text to two
 * optional values, while writing replaces the file as a whole. The free functions at the end pick
 * the remembered account out of a list by its number alone.
 */
#include "app/ClientFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextCodec>

namespace ly {

namespace {

constexpr int kLinesRead = 5;
const QLatin1StringView kServerKey("SQLSERVER=");
const QLatin1StringView kAccountKey("ACCOUNT=");

// The value after a key found anywhere in the line, in any letter case.
std::optional<QString> valueAfter(const QString &line, QLatin1StringView key)
{
    const qsizetype at = line.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // Blanks right after the key stay in the value: "Sqlserver= srv" gives " srv".
    return line.mid(at + key.size());
}

// An existing file is judged by its own permission, even in a folder that cannot be written; the
// folder counts only while the file is missing.
bool canWrite(const QString &file, const QString &folder)
{
    const QFileInfo f(file);
    if (f.exists())
        return f.isWritable();
    const QFileInfo d(folder);
    return d.isDir() && d.isWritable();
}

} // namespace

QString ClientFile::fileName()
{
    return QStringLiteral("澜岳erp.txt");
}

ClientFile::ClientFile()
    : ClientFile(QCoreApplication::applicationDirPath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/lanyue"))
{
}

ClientFile::ClientFile(const QString &programFolder, const QString &configFolder)
    : programFolder_(programFolder), configFolder_(configFolder)
{
}

QString ClientFile::programFile() const
{
    return QDir(programFolder_).filePath(fileName());
}

QString ClientFile::configFile() const
{
    return QDir(configFolder_).filePath(fileName());
}

QString ClientFile::writePath() const
{
    return canWrite(programFile(), programFolder_) ? programFile() : configFile();
}

QString ClientFile::readPath() const
{
    const QString target = writePath();
    if (QFileInfo::exists(target))
        return target;
    return programFile();
}

QString ClientFile::decode(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of holding it
    // for a later call. The conversion runs on assignment to the QString, so hasError is asked
    // after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

ClientFileContents ClientFile::parse(const QString &text)
{
    ClientFileContents out;
    const QStringList lines = text.split(u'\n');
    // A key on two of these lines counts by the later one.
    for (int i = 0; i < kLinesRead && i < lines.size(); ++i) {
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        const QString line = lines.at(i).trimmed();
        if (auto server = valueAfter(line, kServerKey))
            out.server = *server;
        if (auto account = valueAfter(line, kAccountKey))
            out.accountEntry = *account;
    }
    return out;
}

ClientFileContents ClientFile::read() const
{
    QFile f(readPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Five short lines are all that is read; a huge file is not taken in whole.
    return parse(decode(f.read(64 * 1024)));
}

bool ClientFile::write(const QString &server, const QString &accountEntry) const
{
    const QString path = writePath();
    // QSaveFile does not create folders, and the configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text goes to a temporary file that takes the old one's place only in commit, so a failed
    // write leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("Sqlserver=") + server.trimmed() + u'\n' + QStringLiteral("Account=") +
                         accountEntry.trimmed() + u'\n';
    f.write(text.toUtf8());
    return f.commit();
}

std::optional<QString> entryNumber(const QString &entry)
{
    // "002-A-B" gives "002", and "-A" gives an empty number, which is not the same as nothing.
    const qsizetype dash = entry.indexOf(u'-');
    if (dash < 0)
        return std::nullopt;
    return entry.left(dash).trimmed();
}

int accountIndexFor(const QStringList &entries, const QString &accountEntry)
{
    const auto wanted = entryNumber(accountEntry);
    if (!wanted)
        return -1;
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const auto number = entryNumber(entries.at(i));
        if (number && number->compare(*wanted, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

} // namespace ly
