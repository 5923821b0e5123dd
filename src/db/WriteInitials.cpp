/*
 * Extends a write statement so that the initials a table keeps for a name are written along with
 * it, using the places and columns that the statement's analysis found. Names given as bound
 * values and names given as text literals are handled apart, and a last check throws for a name
 * still written without its initials.
 */
#include "WriteInitials.h"

#include "Catalog.h"
#include "DbError.h"
#include "Pinyin.h"

namespace ly {

ExtraInitials initialsWrite(const TableDef &td, const QString &sql, const WriteTargets &targets)
{
    for (int i = 0; i < targets.columns.size(); ++i) {
        const QString &c = targets.columns.at(i);
        // An empty entry is a '?' that is no column's whole value.
        const ColumnDef *initials = c.isEmpty() ? nullptr : td.initialsOf(c);
        if (!initials || targets.columns.contains(initials->name, Qt::CaseInsensitive))
            continue;
        // The index goes along so that the initials can be made from that argument. Only the first
        // such name is served.
        ExtraInitials out{withExtraColumn(sql, targets, initials->name), i, td.column(c)};
        if (out.sql.isEmpty())
            return {};
        return out;
    }
    return {};
}

QString withTextInitials(const TableDef &td, QString sql, WriteTargets &targets,
                         const std::function<QString(const ColumnDef &, const QString &)> &stored)
{
    // Each addition moves the offsets, so the statement is analyzed anew and the search starts
    // over. The loop ends when nothing is added, or after eight additions.
    for (int guard = 0; guard < 8; ++guard) {
        bool added = false;
        for (const auto &[column, text] : std::as_const(targets.texts)) {
            const ColumnDef *initials = td.initialsOf(column);
            const ColumnDef *source = td.column(column);
            if (!initials || !source || targets.written.contains(initials->name, Qt::CaseInsensitive))
                continue;
            QString value = PinyinInitial(stored(*source, text));
            // Doubled quotes keep the value one SQL literal.
            value.replace(u'\'', QStringLiteral("''"));
            const QString out = withExtraColumn(sql, targets, initials->name, u'\'' + value + u'\'');
            if (out.isEmpty())
                return sql;
            sql = out;
            targets = analyzeWrite(sql);
            added = true;
            break;
        }
        if (!added)
            break;
    }
    return sql;
}

void refuseStaleInitials(const TableDef &td, const WriteTargets &targets)
{
    auto check = [&](const QStringList &written) {
        for (const QString &c : written) {
            const ColumnDef *initials = td.initialsOf(c);
            if (initials && !written.contains(initials->name, Qt::CaseInsensitive))
                throw DbError(DbError::Other,
                              QStringLiteral("%1.%2 is written without its initials %3: write them in the same "
                                             "statement, or write the name by one row of bound values")
                                  .arg(td.name, c, initials->name));
        }
    };
    // The two lists are checked apart: initials in the INSERT's columns do not cover a name set by
    // the conflict's update.
    check(targets.written);
    check(targets.writtenOnConflict);
}

} // namespace ly
