#pragma once
#include "core/CodeLookup.h"
#include "core/lookup/KeptList.h"
#include "db/RecordSet.h"

// The lookup tests' lists: (code, name) rows as a lookup loads them.
namespace lookuptest {

inline const QVector<ly::LookupColumn> kColumns{{QStringLiteral("001"), QStringLiteral("code")},
                                     {QStringLiteral("002"), QStringLiteral("name")}};

// A list of (code, name) rows as a lookup loads them.
inline ly::LookupList listOf(const QVector<std::pair<const char *, const char *>> &rows,
                  const QVector<ly::LookupColumn> &columns = kColumns)
{
    QVector<QVector<QVariant>> values;
    for (const auto &[code, name] : rows)
        values << QVector<QVariant>{QString::fromUtf8(code), QString::fromUtf8(name)};
    ly::LookupList list;
    list.fill(ly::RecordSet(QStringList{QStringLiteral("code"), QStringLiteral("name")}, values), columns,
              QStringLiteral("001"), QStringLiteral("002"));
    return list;
}

} // namespace lookuptest
