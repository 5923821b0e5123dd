#pragma once
// What the purchase demo data writers look up alike: the demo buyer and
// manager, whether a row exists and a name by its code.
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace ly {

inline const QString kDemoBuyer = QStringLiteral("003");
inline const QString kDemoManager = QStringLiteral("004");

// Whether `sql` finds a row (it reads the first only).
inline bool demoRowExists(Connection &conn, const QString &sql, const QVariantList &args = {})
{
    return conn.scalar(sql + Dialect::limit(1), args).isValid();
}

// The trimmed text `sql` reads, empty when it finds none.
inline QString demoNameOf(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql, args).toString().trimmed();
}

// A document's context as the demo manager `name` works on `today`.
template <class Context>
Context demoManagerContext(const QString &name, const QDate &today)
{
    Context ctx;
    ctx.operatorCode = kDemoManager;
    ctx.operatorName = name;
    ctx.businessDate = today;
    return ctx;
}

} // namespace ly
