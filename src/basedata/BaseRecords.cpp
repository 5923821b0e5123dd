#include "basedata/BaseRecords.h"

#include "basedata/SimilarNames.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"

namespace ly {

QDate typedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    return readTypedDate(t).value_or(QDate());
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

bool partnerCodeExists(Connection &conn, const PartnerTable &t, const QString &code)
{
    return !conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(t.codeColumn, t.table), {code.trimmed()})
                .eof();
}

QStringList similarPartnerNames(Connection &conn, const PartnerTable &t, const QString &name,
                                const QString &exceptCode, const QString &optionCode, int pieceLength)
{
    if (name.trimmed().isEmpty())
        return {};
    const double share = similarShareOption(conn, optionCode);
    const QString all = QStringLiteral("SELECT %1 FROM %2").arg(t.nameColumn, t.table);
    const RecordSet rs = exceptCode.trimmed().isEmpty()
                             ? conn.query(all)
                             : conn.query(all + QStringLiteral(" WHERE %1 <> ?").arg(t.codeColumn), {exceptCode.trimmed()});
    QStringList names;
    names.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i)
        names.append(rs.text(i, 0));
    return similarNames(name, names, pieceLength, share);
}

PartnerDeleteOutcome removePartner(Connection &conn, const PartnerTable &t, const QString &code)
{
    const QString c = code.trimmed();
    try {
        Transaction tr(conn);
        try {
            Transaction sp(conn);
            conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.table, t.codeColumn), {c});
            sp.commit();
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost)
                throw;
            return e.kind() == DbError::InUse ? PartnerDeleteOutcome::InUse : PartnerDeleteOutcome::Failed;
        }
        // Its contacts go with it, so that a later owner of this code does
        // not inherit them.
        ContactBook::removeAllOf(conn, t.owner, c);
        tr.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return PartnerDeleteOutcome::Failed;
    }
    return PartnerDeleteOutcome::Deleted;
}

QString partnerDeleteMessage(PartnerDeleteOutcome outcome, const QString &inUse, const QString &failed)
{
    switch (outcome) {
    case PartnerDeleteOutcome::InUse: return inUse;
    case PartnerDeleteOutcome::Failed: return failed;
    case PartnerDeleteOutcome::Deleted: break;
    }
    return {};
}

} // namespace ly
