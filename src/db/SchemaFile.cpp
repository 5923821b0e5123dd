#include "SchemaFile.h"

#include <QFile>

#include <stdexcept>

namespace ly::schemafile {

void fail(const QString &file, int line, const QString &msg)
{
    const QString where = line > 0 ? QStringLiteral("%1:%2").arg(file).arg(line) : file;
    throw std::runtime_error((where + QStringLiteral(": ") + msg).toStdString());
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, 0, QStringLiteral("cannot be read"));
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Windows line ends become a bare newline here.
    text.remove(u'\r');
    return text;
}

} // namespace ly::schemafile
