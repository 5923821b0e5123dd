#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// One customer's price of a material as an audit records it.
struct CustomerPrice {
    QString wareCode;
    Decimal quantity;
    Decimal capitalTaxPrice; // with tax, standard currency
};

// Replaces the customer's prices of the given materials in the price list
// Xs_PriceList: every row of a customer and material goes, one row comes,
// inside the caller's transaction (the audits of quotations, sales orders and
// contracts). New rows take their ids from the id service; writers of the
// price list take their turns there, so audits running at once never collide.
// One price per material from a document's stored lines (WareCode,
// Quantity, TaxUnitPrice, read in line order): the last line of a material
// gives it, in the standard currency by `rate` and `flag`, rounded to
// `priceDecimals`. In material code order, as the replacing wants them.
QVector<CustomerPrice> lastPricePerMaterial(RecordSet &lines, const Decimal &rate, const QString &flag,
                                            int priceDecimals);

void replaceCustomerPrices(Connection &conn, const QString &cusCode, const QVector<CustomerPrice> &prices,
                           const QDate &date);

// A document's stored lines (WareCode, Quantity, TaxUnitPrice) as an audit
// prices its customer by them: those of document `id` in `table`, found by
// `idColumn`, in the order of `lineColumn`. The names are the caller's own.
struct PricedLines {
    QString table, idColumn, lineColumn;
    long long id = 0;
};

// replaceCustomerPrices(lastPricePerMaterial(...)) of the stored lines in
// one statement, the lines never read into the program: the last line of
// each material in line order gives its row (materials compared as their
// column compares them), its price in the standard currency by `rate` and
// `flag` rounded to `priceDecimals` (as toStandardCurrency gives it), its id
// from the id service in the order of the material's code. `materials` is
// how many materials the lines hold (the ids the rows take).
void replaceCustomerPricesFromLines(Connection &conn, const QString &cusCode, const PricedLines &lines, int materials,
                                    const Decimal &rate, const QString &flag, int priceDecimals, const QDate &date);

// One row of the price list as its window edits it; id 0 for a row not
// stored yet.
struct PriceListRow {
    long long id = 0;
    QString cusCode;
    QString wareCode;
    Decimal quantity;
    Decimal capitalTaxPrice;
    // The customer and the material the row's cells keep, as their checks
    // confirmed them since the row was loaded or last saved.
    KeptRows kept{};
};

enum class PriceRowSave {
    Saved,     // updated in place, or added (the new id in the row)
    Duplicate, // another row has this customer and material
    Vanished,  // the stored row is gone (deleted elsewhere): nothing written
    Unkept,    // a kept customer or material is gone: nothing written
    // The row's customer, as stored or as written, is not one of the
    // operator's: nothing written. Told in the customer cell's words, as
    // the cell tells a customer it does not take.
    OutOfRange,
};

// What the price list's cells refuse a customer or a material with that is
// not on file, as they check it and as the save confirms it.
inline const QString kPriceListCustomerMissing = QStringLiteral("此客户编码不存在!");
inline const QString kPriceListMaterialMissing = QStringLiteral("此存货编码不存在!");

// The customer and the material as the price list's cells check them, for
// the save to confirm the codes they keep, in the checks' words; the
// customer within `range` (the operator's, operatorCodeRange) when given.
KeptCellRule priceListCustomerRule(const std::optional<QueryCondition> &range = std::nullopt);
KeptCellRule priceListMaterialRule();

// The price list window's write of one row, inside the caller's transaction:
// a stored row is updated in place (it keeps its id), a new one takes its id
// from the id service as the audits' rows do. The rows the cells keep are
// confirmed first (Unkept, with the refusal in `unkept`, at its cell). The
// table's unique key decides a duplicate, whoever was quicker; a refused
// write leaves the caller's transaction usable.
// With `rangeOf` (the operator's code) the row is kept to his customers as
// every action on a stored document of a customer is
// (operatorCustomerCondition): the stored row's customer and the one it is
// written with, each judged in the write's own statement (OutOfRange, one
// read more to tell it from a row gone); a row naming no customer is no
// one's and passes.
PriceRowSave savePriceListRow(Connection &conn, PriceListRow &row, const QDate &date,
                              const std::optional<QString> &rangeOf, BillOutcome *unkept = nullptr);

enum class PriceRowDelete {
    Deleted,
    Gone,       // no such row (deleted elsewhere): nothing to do
    OutOfRange, // its customer is not one of the operator's: nothing deleted
};
// The window's delete of row `id`, kept to the customers of `rangeOf` as
// the save keeps it, judged in the delete itself.
PriceRowDelete deletePriceListRow(Connection &conn, long long id, const std::optional<QString> &rangeOf);
void replaceCustomerPrice(Connection &conn, const QString &cusCode, const QString &wareCode, const Decimal &quantity,
                          const Decimal &capitalTaxPrice, const QDate &date);

} // namespace ly
