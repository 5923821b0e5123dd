#include "sales/settings/PriceList.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "core/KeptRows.h"
#include "core/LineArithmetic.h"
#include "core/OperatorRange.h"
#include "core/Numbering.h"
#include "sales/orders/SalesOrder.h"

#include <QStringList>
#include <map>

namespace ly {

namespace {

// Price rows take their ids from the id counter of the customer-code row,
// which no record of its own uses (the contacts share it).
const QString kPriceListIdCode = QStringLiteral("3301");

} // namespace

QVector<CustomerPrice> lastPricePerMaterial(RecordSet &lines, const Decimal &rate, const QString &flag,
                                            int priceDecimals)
{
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
    if (prices.isEmpty())
        return;
    // The ids first: taking them holds the id counter's row to the commit, so
    // every writer of the price list waits there for the one before it, and
    // then replaces the rows that one added instead of colliding with them.
    long long id = NextBillIds(conn, kPriceListIdCode, int(prices.size()));
    QVariantList rows;
    rows.reserve(prices.size() * 6);
    for (const CustomerPrice &p : prices)
        rows << id++ << cusCode << p.wareCode << p.quantity.toVariant() << p.capitalTaxPrice.toVariant() << date;
    // The table's key holds one row per customer and material: the row found
    // there is rewritten whole, new id and code included, as if it had gone
    // and the new one come, in one statement instead of a delete beside the
    // insert.
    executeRows(conn,
                QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                               "CapitalUnitTaxPrice, PriceDate) VALUES "),
                {}, Dialect::inList(6), 6, rows,
                QStringLiteral(" ON CONFLICT (CusCode, WareCode) DO UPDATE SET PriceListId = excluded.PriceListId, "
                               "CusCode = excluded.CusCode, WareCode = excluded.WareCode, "
                               "Quantity = excluded.Quantity, CapitalUnitTaxPrice = excluded.CapitalUnitTaxPrice, "
                               "PriceDate = excluded.PriceDate"));
}

void replaceCustomerPricesFromLines(Connection &conn, const QString &cusCode, const PricedLines &lines, int materials,
                                    const Decimal &rate, const QString &flag, int priceDecimals, const QDate &date)
{
    if (materials <= 0)
        return;
    // The ids first, as replaceCustomerPrices takes them.
    const long long first = NextBillIds(conn, kPriceListIdCode, materials);
    // ROUND(price * rate) or ROUND(price / rate) gives the program's
    // decimals on both engines; SQLite holds a whole price as an integer,
    // which it would divide as one.
    const bool divide = normalizedConvertFlag(flag) == u"1";
    const QString price = !divide                       ? QStringLiteral("p.TaxUnitPrice * ?")
                          : conn.dialect().isPostgres() ? QStringLiteral("p.TaxUnitPrice / ?")
                                                        : QStringLiteral("CAST(p.TaxUnitPrice AS REAL) / ?");
    // A material's last line is the first of its lines from the end; the
    // table's key holds one row per customer and material, rewritten whole
    // where it stands, as replaceCustomerPrices does.
    conn.execute(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                "CapitalUnitTaxPrice, PriceDate) "
                                "SELECT ? + ROW_NUMBER() OVER (ORDER BY p.WareCode) - 1, ?, p.WareCode, p.Quantity, "
                                "ROUND(%1, %2), ? FROM (SELECT s.WareCode, s.Quantity, s.TaxUnitPrice, "
                                "ROW_NUMBER() OVER (PARTITION BY s.WareCode ORDER BY s.%3 DESC) AS Later "
                                "FROM %4 s WHERE s.%5 = ? AND s.WareCode IS NOT NULL) p WHERE p.Later = 1 "
                                "ON CONFLICT (CusCode, WareCode) DO UPDATE SET PriceListId = excluded.PriceListId, "
                                "CusCode = excluded.CusCode, WareCode = excluded.WareCode, "
                                "Quantity = excluded.Quantity, CapitalUnitTaxPrice = excluded.CapitalUnitTaxPrice, "
                                "PriceDate = excluded.PriceDate")
                     .arg(price)
                     .arg(priceDecimals)
                     .arg(lines.lineColumn, lines.table, lines.idColumn),
                 {first, cusCode, rate.toVariant(), date, lines.id});
}

KeptCellRule priceListCustomerRule(const std::optional<QueryCondition> &range)
{
    if (range)
        return {QStringLiteral("Gy_Customer"), QStringLiteral("CusCode"),
                QStringLiteral("CusCode IN (%1)").arg(range->sql), range->args, kPriceListCustomerMissing, {}};
    return {QStringLiteral("Gy_Customer"), QStringLiteral("CusCode"), {}, {}, kPriceListCustomerMissing, {}};
}

KeptCellRule priceListMaterialRule()
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"), {}, {}, kPriceListMaterialMissing, {}};
}

namespace {

// The operator's range over the customer a row is written with: a customer
// on file that is his (operatorCustomerCondition), as a term of the write's
// own statement, its values appended to `args`; none for a row naming no
// customer.
QString enteredCustomerTerm(const QString &cusCode, const QString &rangeOf, QVariantList &args)
{
    if (cusCode.isEmpty())
        return {};
    const QueryCondition his = operatorCustomerCondition(QStringLiteral("n.CusCode"), rangeOf);
    args << cusCode;
    args += his.args;
    return QStringLiteral("EXISTS (SELECT 1 FROM Gy_Customer n WHERE n.CusCode = ? AND %1)").arg(his.sql);
}

// Whether row `id` stands: what a write or a delete its range refused tells
// apart from a row gone.
bool priceRowStands(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM Xs_PriceList WHERE PriceListId = ?"), {id}).isValid();
}

} // namespace

PriceRowSave savePriceListRow(Connection &conn, PriceListRow &row, const QDate &date,
                              const std::optional<QString> &rangeOf, BillOutcome *unkept)
{
    // Within a savepoint: a unique key that refuses the write spoils only it.
    Transaction write(conn);
    if (BillOutcome o = confirmKeptRows(conn, row.kept); !o) {
        if (unkept)
            *unkept = o;
        return PriceRowSave::Unkept;
    }
    const QVariantList values{row.cusCode, row.wareCode, row.quantity.toVariant(), row.capitalTaxPrice.toVariant(),
                              date};
    try {
        if (row.id != 0) {
            QString sql = QStringLiteral("UPDATE Xs_PriceList SET CusCode = ?, WareCode = ?, Quantity = ?, "
                                         "CapitalUnitTaxPrice = ?, PriceDate = ? WHERE PriceListId = ?");
            QVariantList args = values;
            args << row.id;
            if (rangeOf) {
                // The customer the row has as stored, and the one it takes.
                const QueryCondition stored = operatorCustomerCondition(QStringLiteral("Xs_PriceList.CusCode"), *rangeOf);
                sql += QStringLiteral(" AND ") + stored.sql;
                args += stored.args;
                if (const QString entered = enteredCustomerTerm(row.cusCode, *rangeOf, args); !entered.isEmpty())
                    sql += QStringLiteral(" AND ") + entered;
            }
            if (conn.execute(sql, args) == 0)
                return rangeOf && priceRowStands(conn, row.id) ? PriceRowSave::OutOfRange : PriceRowSave::Vanished;
        } else {
            // A typed value the row cannot hold fails before the id is taken.
            requireRowFits(conn, QStringLiteral("Xs_PriceList"),
                           {{QStringLiteral("CusCode"), row.cusCode},
                            {QStringLiteral("WareCode"), row.wareCode},
                            {QStringLiteral("Quantity"), row.quantity.toVariant()},
                            {QStringLiteral("CapitalUnitTaxPrice"), row.capitalTaxPrice.toVariant()}});
            const long long id = NextBillIds(conn, kPriceListIdCode, 1);
            const QString insert = QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                                  "CapitalUnitTaxPrice, PriceDate) ");
            QVariantList args{id};
            args += values;
            const QString entered = rangeOf ? enteredCustomerTerm(row.cusCode, *rangeOf, args) : QString();
            if (entered.isEmpty()) {
                conn.execute(insert + QStringLiteral("VALUES (?, ?, ?, ?, ?, ?)"), args);
            } else if (conn.execute(insert + QStringLiteral("SELECT ?, ?, ?, ?, ?, ? WHERE ") + entered, args) == 0) {
                // The id taken stays a gap, as after any refused save.
                return PriceRowSave::OutOfRange;
            }
            row.id = id;
        }
    } catch (const DbError &e) {
        if (e.kind() != DbError::Duplicate)
            throw;
        return PriceRowSave::Duplicate;
    }
    write.commit();
    return PriceRowSave::Saved;
}

PriceRowDelete deletePriceListRow(Connection &conn, long long id, const std::optional<QString> &rangeOf)
{
    QString sql = QStringLiteral("DELETE FROM Xs_PriceList WHERE PriceListId = ?");
    QVariantList args{id};
    if (rangeOf) {
        const QueryCondition his = operatorCustomerCondition(QStringLiteral("Xs_PriceList.CusCode"), *rangeOf);
        sql += QStringLiteral(" AND ") + his.sql;
        args += his.args;
    }
    if (conn.execute(sql, args) != 0)
        return PriceRowDelete::Deleted;
    return rangeOf && priceRowStands(conn, id) ? PriceRowDelete::OutOfRange : PriceRowDelete::Gone;
}

void replaceCustomerPrice(Connection &conn, const QString &cusCode, const QString &wareCode, const Decimal &quantity,
                          const Decimal &capitalTaxPrice, const QDate &date)
{
    replaceCustomerPrices(conn, cusCode, {{wareCode, quantity, capitalTaxPrice}}, date);
}

} // namespace ly
