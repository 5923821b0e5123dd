/*
 * GoogleTest finds these overloads by argument-dependent lookup or in the global namespace, so a
 * failed comparison prints text, not a dump of the object's bytes.
 */
#pragma once
// Readable Qt values in test failure messages.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << "QVariant(" << v.typeName() << ": " << v.toString().toStdString() << ')';
}
