#pragma once
#include "core/FieldChecks.h"
#include "core/QueryCondition.h"
#include "db/Dialect.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ly {

// The terms of one WHERE clause joined by AND, each with its bound values; an
// empty condition field adds no term.
class WhereTerms {
public:
    explicit WhereTerms(const Dialect &d) : dialect_(d) {}
    void add(const QString &sql, const QVariantList &args = {})
    {
        parts_ << sql;
        args_ << args;
    }
    void equal(const QString &column, const QString &value)
    {
        if (!value.trimmed().isEmpty())
            add(column + QStringLiteral(" = ?"), {value.trimmed()});
    }
    void prefix(const QString &column, const QString &value)
    {
        if (!value.trimmed().isEmpty())
            add(dialect_.likeClause(column), {Dialect::likePrefix(value.trimmed())});
    }
    void date(const QString &column, const char *op, const QDate &d)
    {
        if (d.isValid())
            add(column + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {d});
    }
    void from(const QString &column, const QDate &d) { date(column, ">=", d); }
    void to(const QString &column, const QDate &d) { date(column, "<=", d); }
    void number(const QString &expr, const char *op, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            add(expr + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + dialect_.castDecimal(QStringLiteral("?")),
                {leadingDecimal(text.trimmed()).toVariant()});
    }
    QString sql() const { return QStringLiteral(" WHERE ") + parts_.join(QStringLiteral(" AND ")); }
    const QVariantList &args() const { return args_; }
    QueryCondition condition() const { return {sql(), args_}; }

private:
    const Dialect &dialect_;
    QStringList parts_;
    QVariantList args_;
};

} // namespace ly
