/*
 * Reduces document lines to one price per material and writes such prices as a customer's current
 * ones. The rows from the first function have the form the second one stores, and a single price
 * takes the same path as a list of one.
 */
#include "sales/PriceList.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/SalesOrderStore.h"

#include <map>

namespace ly {

QVector<CustomerPrice> lastPricePerMaterial(RecordSet &lines, const Decimal &rate, const QString &flag,
                                            int priceDecimals)
{
    // A later line overwrites an earlier one, so the record order decides which price counts.
    // Lines "A1" with quantity 5 and then "a1" with 8 leave one row, "a1" with 8; quantities are
    // not added up.
    std::map<QString, CustomerPrice> prices; // by the code in lower case
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        const QString ware = lines.trimmed(u"WareCode");
        prices[ware.toLower()] = {ware, lines.dec(u"Quantity"),
                                  toStandardCurrency(lines.dec(u"TaxUnitPrice"), rate, flag, priceDecimals)};
    }
    QVector<CustomerPrice> rows;
    rows.reserve(qsizetype(prices.size()));
    for (const auto &[key, p] : prices)
        rows.append(p);
    return rows;
}

void replaceCustomerPrices(Connection &conn, const QString &cusCode, const QVector<CustomerPrice> &prices,
                           const QDate &date)
{
    // A row's number is one more than the highest; two audits that take the
    // same one at once collide on the key, and the later writes its rows again.
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction sp(conn); // a savepoint inside the audit's transaction
            for (const CustomerPrice &p : prices) {
                conn.execute(QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode = ?"),
                             {cusCode, p.wareCode});
                // The highest number is read anew for each row, so after 41 two rows get 42 and
                // 43; COALESCE makes an empty table start at 1.
                conn.execute(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                            "CapitalUnitTaxPrice, PriceDate) "
                                            "SELECT COALESCE(MAX(PriceListId), 0) + 1, ?, ?, ?, ?, ? FROM Xs_PriceList"),
                             {cusCode, p.wareCode, p.quantity.toVariant(), p.capitalTaxPrice.toVariant(), date});
            }
            sp.commit();
            return;
        } catch (const DbError &e) {
            // Only a duplicate key is retried. Other errors, and a duplicate on the fifth attempt,
            // go on to the caller unchanged.
            if (e.kind() != DbError::Duplicate || attempt == attempts)
                throw;
        }
    }
}

void replaceCustomerPrice(Connection &conn, const QString &cusCode, const QString &wareCode, const Decimal &quantity,
                          const Decimal &capitalTaxPrice, const QDate &date)
{
    replaceCustomerPrices(conn, cusCode, {{wareCode, quantity, capitalTaxPrice}}, date);
}

} // namespace ly
