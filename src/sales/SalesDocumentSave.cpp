/*
 * Stores a sales document, header first and lines after, in one transaction, and works out the
 * amounts its lines carry. writeSalesDocument owns the transaction and calls the two steps it is
 * given; insertNewSalesHeader and rewriteSalesHeader do the table work of the first.
 * SalesDocumentKey carries the id, number and row version between the steps, so the header step
 * has to come first. roundedLineAmounts fixes a line's amounts together with their decimals, which
 * standardValues then reuses for the conversion.
 */
#include "sales/SalesDocumentSave.h"

#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"

namespace ly {

QVariantList SalesLineAmounts::standardValues(const Decimal &rate, const QString &flag) const
{
    const int pd = priceDecimals, ad = amountDecimals;
    const LineMoney standard = standardLineMoney({whole, net, tax}, rate, flag, ad);
    return {toStandardCurrency(taxUnitPrice, rate, flag, pd).toVariant(),
            toStandardCurrency(unitPrice, rate, flag, pd).toVariant(),
            standard.tax.toVariant(),
            standard.whole.toVariant(),
            standard.net.toVariant()};
}

void SalesLineAmounts::insertStandardValues(QVariantMap &line, const Decimal &rate, const QString &flag) const
{
    // Paired by position with the list standardValues returns: a change of order in one has to be
    // made in the other, or amounts land under the wrong column.
    static const QString columns[] = {QStringLiteral("capitalTaxUnitPrice"), QStringLiteral("capitalUnitPrice"),
                                      QStringLiteral("capitalTax"), QStringLiteral("capitalWholeMoney"),
                                      QStringLiteral("capitalMoney")};
    const QVariantList values = standardValues(rate, flag);
    for (qsizetype i = 0; i < values.size(); ++i)
        line.insert(columns[i], values.at(i));
}

SalesLineAmounts roundedLineAmounts(const Decimal &taxUnitPrice, const Decimal &unitPrice, const Decimal &whole,
                                    const Decimal &net, int priceDecimals, int amountDecimals)
{
    // The tax comes from the rounded totals, not from the raw ones. With 2 decimals, a whole of
    // 10.006 and a net of 9.004 become 10.01 and 9.00, so the tax is 1.01, although the raw
    // difference of 1.002 would round to 1.00.
    const LineMoney money = lineMoney(whole, net, amountDecimals);
    return {taxUnitPrice.rounded(priceDecimals),
            unitPrice.rounded(priceDecimals),
            money.tax,
            money.whole,
            money.net,
            priceDecimals,
            amountDecimals};
}

void insertNewSalesHeader(Connection &conn, const SalesDocumentTables &tables, const QString &billCode,
                          const QString &maker, QVariantMap &header, SalesDocumentKey &key)
{
    header.insert(QStringLiteral("Maker"), maker);
    // A typed value the header cannot hold (a long remark) fails before the
    // counters are taken: a shared server's id is not given back.
    requireRowFits(conn, tables.header, header);
    const NewBill taken = takeNewBill(conn, billCode);
    key.number = taken.number;
    key.id = taken.id;
    header.insert(tables.idColumn, key.id);
    header.insert(tables.codeColumn, key.number);
    conn.insertRow(tables.header, header);
    key.rowVersion = kInsertedRowVersion;
}

void rewriteSalesHeader(Connection &conn, const SalesDocumentTables &tables, long long id, const QVariantMap &header)
{
    conn.updateRow(tables.header, {{tables.idColumn, id}}, header);
    // The dropped lines come back after a later failure only through the rollback of the caller's
    // transaction.
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tables.lines, tables.idColumn), {id});
}

BillOutcome writeSalesDocument(Connection &conn, const SalesDocumentTables &tables, const QString &failed,
                               SalesDocumentKey &key, const std::function<BillOutcome()> &header,
                               const std::function<void(int &lineNo)> &lines)
{
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn);
        if (BillOutcome o = header(); !o)
            return o;
        writingLines = true;
        lines(lineNo);
        writingLines = false;
        // A new header's version is known: its lines leave it as inserted.
        const long long version =
            key.rowVersion >= 0 ? key.rowVersion : readRowVersion(conn, tables.header, tables.idColumn, key.id);
        t.commit();
        // An edit has to arrive with a negative version to have the new one read back; a version
        // of 0 or more is kept as it stands.
        key.rowVersion = version;
    } catch (const std::exception &e) {
        return saveFailure(e, writingLines ? lineNo : 0, failed);
    }
    return BillOutcome::done();
}

QString salesDocumentSavedMessage(const QString &number)
{
    return QStringLiteral("单据存盘完毕! 单据号：") + number;
}

} // namespace ly
