#pragma once
#include "Connection.h"
#include "Upgrade.h"

#include <QRegularExpression>
#include <QString>

namespace ly {

// SQLite keeps a table's constraints only in the text of its CREATE TABLE,
// and a longer length check or a new foreign key does not change how rows are
// stored. So the text is edited in place, the way SQLite documents for such
// changes (writable schema, a new schema version), inside the upgrade's
// transaction; a table rebuild would have to copy every row.
class SqliteTableText {
public:
    SqliteTableText(Connection &c, const QString &table, const QString &sql) : c_(c), table_(table), sql_(sql) {}

    // Raises the N of "CONSTRAINT <name> CHECK (length(<column>) <= N)" to
    // `length`; false when the check is missing or already as long.
    bool widen(const QString &constraint, const QString &column, int length)
    {
        const QRegularExpression re(
            QStringLiteral("(CONSTRAINT\\s+%1\\s+CHECK\\s*\\(\\s*length\\(\\s*%2\\s*\\)\\s*<=\\s*)(\\d+)")
                .arg(QRegularExpression::escape(constraint), QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(sql_);
        if (!m.hasMatch() || m.captured(2).toInt() >= length)
            return false;
        sql_.replace(m.capturedStart(2), m.capturedLength(2), QString::number(length));
        changed_ = true;
        return true;
    }

    // Takes "NOT NULL" and a DEFAULT '' off a column's definition.
    bool dropNotNull(const QString &column)
    {
        const QRegularExpression re(
            QStringLiteral("((?:\\(|,)\\s*%1\\s+[^,]*?)\\s+NOT\\s+NULL(?:\\s+DEFAULT\\s+'')?").arg(QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(sql_);
        if (!m.hasMatch())
            return false;
        sql_.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
        changed_ = true;
        return true;
    }

    // Adds a table constraint before the closing parenthesis.
    void addConstraint(const QString &constraintSql)
    {
        const qsizetype close = sql_.lastIndexOf(u')');
        if (close < 0)
            throw SchemaError(QStringLiteral("表 %1 的定义无法读取。").arg(table_));
        sql_.insert(close, QStringLiteral(",\n    ") + constraintSql);
        changed_ = true;
    }

    void write()
    {
        if (!changed_)
            return;
        const int version = c_.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
        c_.executeDirect(QStringLiteral("PRAGMA writable_schema = ON"));
        try {
            c_.execute(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND lower(name) = lower(?)"),
                       {sql_, table_});
            c_.executeDirect(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        } catch (...) {
            c_.executeDirect(QStringLiteral("PRAGMA writable_schema = OFF"));
            throw;
        }
        c_.executeDirect(QStringLiteral("PRAGMA writable_schema = OFF"));
        changed_ = false;
    }

private:
    Connection &c_;
    QString table_;
    QString sql_;
    bool changed_ = false;
};

} // namespace ly
