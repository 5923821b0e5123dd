/*
 * Moves a stored document between its audited, closed and open states. Each UPDATE repeats the
 * state test in its WHERE clause, so a row that changed after the caller read it matches nothing
 * and keeps its values. Table and column names go into the SQL text from StateActionTables, while
 * values are bound.
 */
#include "sales/orders/OrderStateActions.h"

#include "sales/settings/PriceList.h"

namespace ly {

bool auditWithCustomerPrices(Connection &conn, const StateActionTables &tables, const SalesOrderContext &ctx,
                             long long id, const QString &customer, const Decimal &rate, const QString &flag)
{
    // Marking comes before the prices: a document already audited, or an id without a row, returns
    // false with no price touched.
    if (conn.execute(QStringLiteral("UPDATE %1 SET Checker = ? WHERE %2 = ? AND COALESCE(Checker, '') = ''")
                         .arg(tables.header, tables.idColumn),
                     {ctx.operatorName, id}) == 0)
        return false;
    if (!customer.isEmpty()) {
        // Ordering by line id fixes which line comes last when a material stands on several.
        RecordSet lines =
            conn.query(QStringLiteral("SELECT WareCode, Quantity, TaxUnitPrice FROM %1 WHERE %2 = ? ORDER BY %3")
                           .arg(tables.lines, tables.idColumn, tables.lineIdColumn),
                       {id});
        replaceCustomerPrices(conn, customer, lastPricePerMaterial(lines, rate, flag, ctx.priceDecimals),
                              ctx.businessDate);
    }
    return true;
}

BillOutcome closeWithDate(Connection &conn, const StateActionTables &tables, const SalesOrderContext &ctx,
                          long long id, bool audited, bool closed)
{
    if (!audited)
        return BillOutcome::told(kStateCloseUnaudited);
    if (closed)
        return BillOutcome::told(kStateAlreadyClosed);
    // The flags only choose the message early; this WHERE decides, so a second close cannot
    // replace the first Closer and CloseDate.
    if (conn.execute(QStringLiteral("UPDATE %1 SET Closer = ?, CloseDate = ? WHERE %2 = ? "
                                    "AND COALESCE(Checker, '') <> '' AND COALESCE(Closer, '') = ''")
                         .arg(tables.header, tables.idColumn),
                     {ctx.operatorName, ctx.businessDate, id}) == 0)
        return BillOutcome::told(kStateAlreadyClosed);
    return BillOutcome::done(QStringLiteral("关闭完毕!"));
}

BillOutcome reopenWithDate(Connection &conn, const StateActionTables &tables, long long id, bool closed)
{
    if (!closed)
        return BillOutcome::told(kStateAlreadyOpen);
    // COALESCE lets a NULL Closer count as open, just like an empty one.
    if (conn.execute(QStringLiteral("UPDATE %1 SET Closer = '', CloseDate = NULL WHERE %2 = ? "
                                    "AND COALESCE(Closer, '') <> ''")
                         .arg(tables.header, tables.idColumn),
                     {id}) == 0)
        return BillOutcome::told(kStateAlreadyOpen);
    return BillOutcome::done(QStringLiteral("打开完毕!"));
}

} // namespace ly
