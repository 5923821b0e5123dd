/*
 * Keeps the rows of gy_whlimit, each pairing one operator with one warehouse. The reads copy a
 * query's rows into plain lists or a set of codes, so a caller holds no record set. One right is
 * added or removed by a single row, while replaceOperatorRights clears an operator's rows and
 * writes the new set in one transaction. Codes passed in are trimmed before they reach a
 * statement, so stray blanks around a code do not matter.
 */
#include "basedata/WarehouseRights.h"

#include "db/Connection.h"
#include "db/OperatorLogin.h"

namespace ly {

namespace {

// Walks the set to its end, so the list keeps the query's order and an empty result gives an empty
// list. The query must select both czybm and czymc.
QVector<OperatorRef> operatorsOf(RecordSet rs)
{
    QVector<OperatorRef> out;
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.trimmed(u"czybm"), rs.trimmed(u"czymc")});
    return out;
}

} // namespace

QVector<OperatorRef> WarehouseRights::allOperators() const
{
    return operatorsOf(conn_.query(QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl ORDER BY czybm")));
}

QVector<OperatorRef> WarehouseRights::warehouseOperators(const QString &whCode) const
{
    return operatorsOf(conn_.query(QStringLiteral("SELECT czybm, czymc FROM Gy_V_WarehousePower WHERE whcode = ? "
                                                  "ORDER BY czybm"),
                                   {whCode.trimmed()}));
}

QVector<WarehouseRef> WarehouseRights::allWarehouses() const
{
    QVector<WarehouseRef> out;
    for (RecordSet rs = conn_.query(QStringLiteral("SELECT WhCode, WhName, EndDealFlagWh FROM gy_warehouse ORDER BY WhCode"));
         !rs.eof(); rs.moveNext())
        out.append({rs.trimmed(u"WhCode"), rs.trimmed(u"WhName"), rs.toBool(u"EndDealFlagWh")});
    return out;
}

WarehouseRights::Grant WarehouseRights::grant(const QString &operatorCode, const QString &whCode)
{
    const QVariantList pair{operatorCode.trimmed(), whCode.trimmed()};
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM gy_whlimit WHERE czybm = ? AND whcode = ?"), pair).isValid())
        return Grant::AlreadyHeld;
    // The key turns a pair written meanwhile at another workstation into a
    // duplicate; the savepoint keeps a caller's transaction usable after it.
    // An operator deleted meanwhile gets no row: the test below, or the
    // reference when he goes between the test and the write.
    if (!conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_Czygl WHERE czybm = ?"), {pair.at(0)}).isValid())
        return Grant::NoOperator;
    Transaction t(conn_);
    try {
        conn_.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, ?)"), pair);
    } catch (const DbError &e) {
        // Only these two refusals are answers for the caller. Any other error leaves by the throw,
        // and t undoes its work because commit is never reached.
        if (e.kind() != DbError::Duplicate && e.kind() != DbError::InUse)
            throw;
        t.rollback();
        return e.kind() == DbError::Duplicate ? Grant::AlreadyHeld : Grant::NoOperator;
    }
    t.commit();
    return Grant::Added;
}

void WarehouseRights::revoke(const QString &operatorCode, const QString &whCode)
{
    inTransaction(conn_, [&] {
        return conn_.execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = ? AND whcode = ?"),
                             {operatorCode.trimmed(), whCode.trimmed()});
    });
}

std::optional<OperatorRef> WarehouseRights::findOperator(const QString &typed) const
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const Dialect &d = conn_.dialect();
    // Joined through the dialect, as engines differ in how they join and cast text. The result has
    // the form operatorItemText gives a list item.
    const QString whole = d.concat({d.castText(QStringLiteral("czybm")), QStringLiteral("'-'"), QStringLiteral("czymc")});
    // One query tries all three readings. ByName is 0 for a match on the code and 1 otherwise, so
    // for a typed 12 the operator with code 12 comes before operator 05 whose name is 12, and the
    // first row is the answer.
    const RecordSet rs = conn_.query(QStringLiteral("SELECT czybm, czymc, CASE WHEN czybm = ? THEN 0 ELSE 1 END AS ByName "
                                                    "FROM Gy_Czygl WHERE czybm = ? OR czymc = ? OR %1 = ? "
                                                    "ORDER BY ByName, czybm")
                                         .arg(whole),
                                     {t, t, t, t});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return OperatorRef{rs.trimmed(u"czybm"), rs.trimmed(u"czymc")};
}

QSet<QString> WarehouseRights::operatorWarehouseCodes(const QString &operatorCode) const
{
    QSet<QString> out;
    for (RecordSet rs = conn_.query(QStringLiteral("SELECT whcode FROM Gy_V_WarehousePower WHERE czybm = ?"),
                                    {operatorCode.trimmed()});
         !rs.eof(); rs.moveNext())
        out.insert(rs.trimmed(u"whcode"));
    return out;
}

void WarehouseRights::replaceOperatorRights(const QString &operatorCode, const QStringList &whCodes)
{
    const QString op = operatorCode.trimmed();
    Transaction t(conn_);
    OperatorLogin::lockOperatorRow(conn_, op);
    // All his rows go first, so the inserts below cannot meet an older row of his. An empty list
    // therefore leaves him without any right.
    conn_.execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = ?"), {op});
    // Codes differing only in case count as one, and the first spelling is written: A01, a01, a
    // blank and B02 give two rows, A01 and B02.
    QSet<QString> written;
    for (const QString &code : whCodes) {
        const QString wh = code.trimmed();
        if (wh.isEmpty() || written.contains(wh.toLower()))
            continue;
        written.insert(wh.toLower());
        conn_.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, ?)"), {op, wh});
    }
    t.commit();
}

} // namespace ly
