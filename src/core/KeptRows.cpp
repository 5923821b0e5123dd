#include "core/KeptRows.h"

#include "core/FieldChecks.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QHash>
#include <QSet>

namespace ly {

namespace {

// Whether the workstations may lock the rows of `table`: a row lock asks
// for the right to update it, which the tables they only read (the
// operators, say) do not give.
bool lockable(const TableDef &table)
{
    if (table.access.isEmpty())
        return true;
    for (const TableGrant &g : table.access)
        if (g.privilege.compare(u"UPDATE", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A field's check holds the row it finds where its layout row says which
// table it reads as it is (judge_table), one of the account set's that the
// workstations may lock; a view's or a join's rows cannot be held so.
bool holdsRows(const Connection &conn, const FieldLayout &field)
{
    if (field.judgeTable.isEmpty())
        return false;
    const TableDef *table = conn.catalog().table(field.judgeTable);
    return table && lockable(*table);
}

BillOutcome confirmField(Connection &conn, const KeptFieldRow &kept, const QDate &today)
{
    FieldLayout field = kept.field;
    // The lock a line naming the row takes with its foreign key: the row can
    // be neither deleted nor given another code until the save commits,
    // while updates of its other columns (a posting's totals) go on.
    const QString lock = conn.dialect().forKeyShare();
    if (!lock.isEmpty() && holdsRows(conn, field))
        field.judgeBase = field.judgeBase.trimmed() + lock;
    const FieldCheckOutcome o = checkFieldContent(conn, field, kept.text, today, kept.atValue, kept.code);
    if (!o.passed)
        return BillOutcome::refused(o.message).atField(field.index);
    return BillOutcome::done();
}

BillOutcome confirmColumn(Connection &conn, const KeptColumnRows &kept)
{
    QVariantList codes;
    QSet<QString> asked;
    for (const auto &[line, code] : kept.cells)
        if (!asked.contains(code.trimmed().toLower())) {
            asked.insert(code.trimmed().toLower());
            codes << code.trimmed();
        }
    const KeptCellRule &rule = kept.rule;
    if (codes.isEmpty() || rule.table.isEmpty())
        return BillOutcome::done();
    const bool condition = !rule.condition.trimmed().isEmpty();
    // Told apart, a row the condition no longer takes is read with its
    // verdict; otherwise the condition leaves it out.
    const bool tellApart = condition && !rule.unadmittedMessage.isEmpty();
    const QString verdict =
        tellApart ? QStringLiteral(", CASE WHEN (%1) THEN 1 ELSE 0 END").arg(rule.condition) : QString();
    QString sql = QStringLiteral("SELECT %1%2 FROM %3 WHERE %1 IN %4")
                      .arg(rule.codeColumn, verdict, rule.table, Dialect::inList(int(codes.size())));
    if (condition && !tellApart)
        sql += QStringLiteral(" AND (%1)").arg(rule.condition);
    const TableDef *table = conn.catalog().table(rule.table);
    // Held in key order, as every other lock on these rows is taken: an
    // area's parent sorts before it, as its delete locks them.
    const bool hold = table && lockable(*table) && !conn.dialect().forKeyShare().isEmpty();
    if (hold)
        sql += QStringLiteral(" ORDER BY %1").arg(rule.codeColumn);
    const RecordSet rs = conn.query(sql + (hold ? conn.dialect().forKeyShare() : QString()),
                                    tellApart ? rule.values + codes : codes + rule.values);
    QHash<QString, bool> found; // code to whether the condition takes it
    for (int r = 0; r < rs.recordCount(); ++r)
        found.insert(rs.text(r, 0).trimmed().toLower(), !tellApart || rs.toInt64(r, 1) != 0);
    for (const auto &[line, code] : kept.cells) {
        const auto row = found.constFind(code.trimmed().toLower());
        if (row == found.constEnd())
            return BillOutcome::refused(rule.message).atCell(line, kept.column);
        if (!*row)
            return BillOutcome::refused(rule.unadmittedMessage).atCell(line, kept.column);
    }
    return BillOutcome::done();
}

} // namespace

BillOutcome confirmKeptRows(Connection &conn, const KeptRows &kept, const QDate &today)
{
    for (const KeptFieldRow &f : kept.fields)
        if (BillOutcome o = confirmField(conn, f, today); !o)
            return o;
    for (const KeptColumnRows &c : kept.columns)
        if (BillOutcome o = confirmColumn(conn, c); !o)
            return o;
    return BillOutcome::done();
}

} // namespace ly
