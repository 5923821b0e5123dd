#pragma once
#include "core/QueryCondition.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The purchase analyses without their windows: each takes typed conditions,
// asks the engine one grouped statement with every value bound, and returns
// its rows with the figures the window shows already worked out in decimal.
// An empty condition value adds nothing; a class code matches the class and
// every class below it (a LIKE prefix with its wildcards escaped). Only
// audited documents count; red documents and charge lines count as stored
// (red ones negative), so they lower the sums.

// A share in percent with four decimals: part x 100 / whole, "0.0000" when
// the whole is 0.
QString sharePercent(const Decimal &part, const Decimal &whole);
// A quotient that is shown only when it means a price: empty when the
// divisor is 0, and, with `positiveOnly`, when the quotient is not above 0.
std::optional<Decimal> priceQuotient(const Decimal &money, const Decimal &quantity, bool positiveOnly);

// ---------------------------------------------------------------- integrated statistics

// The groupings of CG_SP_Integration.
enum class IntegrationGrouping { Supplier = 1, Department = 2, Person = 3, Material = 4 };

struct IntegrationFilter {
    QDate dateFrom, dateTo;
    QString supplier;    // supplier code: receipts and invoices
    QString purSort;     // purchase class code (prefix)
    QString material;    // material code
    QString department;  // department code
    QString person;      // buyer code
    QString transferWay; // transport way code
    IntegrationGrouping grouping = IntegrationGrouping::Supplier;

    // The procedure's arguments, in order: from, to (dates or NULL), the six
    // codes, the grouping number.
    QVariantList toArgs() const;
    static IntegrationFilter fromArgs(const QVariantList &args);
};

// CG_SP_Integration: audited receipt and return notice lines and audited
// invoice lines, each read from its own tables, joined by UNION ALL and
// grouped once by (group key, material) (on PostgreSQL grouping each side
// first and then again costs half as much once more); the names of the group
// and the material are joined after, and the rows come ordered by group key
// and material.
// Columns: SupplierCode/SupplierName, DeptCode/DeptName or
// PersonCode/PersonName by the grouping (none for grouping 4), MNumber,
// MName, Model, PurUnitName, SumReciptQuan, TotalReciptMoney (standard
// currency at the order's stored rate), SumInvoiceQuan, TotalInvoiceMoneyYb,
// TotalInvoiceMoneyBb. A material received but not invoiced has NULL invoice
// sums, and the other way round. The original amount adds invoices of one
// currency only: a group of invoices in two has it NULL (the standard
// amount beside it adds them all).
RecordSet CG_SP_Integration(Connection &conn, const QVariantList &args);
void registerPurchaseAnalysisProcedures();

struct IntegrationRow {
    QString groupCode, groupName; // empty for grouping 4
    QString material, materialName, model, unit;
    std::optional<Decimal> receivedQuantity, receivedMoney, invoicedQuantity, invoicedMoneyYb, invoicedMoneyBb;
};
QVector<IntegrationRow> queryIntegration(Connection &conn, const IntegrationFilter &f);
// The grid code of a grouping's layout.
QString integrationGridCode(IntegrationGrouping g);

// ---------------------------------------------------------------- money share

struct FundShareFilter {
    QDate dateFrom, dateTo;
    QString supplier, purSort, material, department, person, payment, transferWay, currency; // codes
};
struct FundShareRow {
    QString material, materialName, model, unit;
    // moneyYb adds invoices of one currency only: none for a material
    // invoiced in two.
    std::optional<Decimal> quantity, moneyYb, moneyBb;
    QString share; // of the standard-currency total of all rows
};
QVector<FundShareRow> queryFundShare(Connection &conn, const FundShareFilter &f);

// ---------------------------------------------------------------- order material

enum class OrderCloseState { All, Open, Closed };
struct OrderMaterialFilter {
    QDate dateFrom, dateTo;
    QString orderType, material; // codes
    OrderCloseState close = OrderCloseState::All;
};
struct OrderMaterialRow {
    QString supplier, supplierName, material;
    std::optional<Decimal> quantity, money;
    std::optional<Decimal> averagePrice; // empty when the quantity sum is 0
    QString share;                       // of the material's ordered amount
};
QVector<OrderMaterialRow> queryOrderMaterial(Connection &conn, const OrderMaterialFilter &f);

// ---------------------------------------------------------------- supplier prices

struct SupplierPriceFilter {
    QDate dateFrom, dateTo;
    QString supplier, material; // codes
};
struct SupplierPriceRow {
    QString supplier, supplierName, material;
    std::optional<Decimal> quantity, money;
    std::optional<Decimal> averagePrice; // empty for a quantity sum of 0 or a quotient not above 0
    QString share;                       // of the material's invoiced amount
};
QVector<SupplierPriceRow> querySupplierPrices(Connection &conn, const SupplierPriceFilter &f);

// ---------------------------------------------------------------- material prices

struct MaterialPriceFilter {
    QDate dateFrom, dateTo;
    QString supplier, purSort, material; // codes
};
struct MaterialPriceRow {
    QString material, materialName;
    Decimal consultCost, quantity;
    std::optional<Decimal> money, charges; // as summed; NULL when no line has one
    Decimal costWithCharges() const;       // money + charges
    Decimal costAtReference() const;       // reference cost x quantity
    Decimal difference() const;            // costWithCharges - costAtReference
};
QVector<MaterialPriceRow> queryMaterialPrices(Connection &conn, const MaterialPriceFilter &f);

// ---------------------------------------------------------------- quotation comparison

// The comparison modes of the mode list, by the item's trimmed text; any
// other text is the lowest-price mode.
enum class QuotationMode { All = 0, Reference = 1, Average = 2, Lowest = 3 };
QuotationMode quotationModeOf(const QString &itemText);
QString quotationModeText(QuotationMode mode);
// The figure columns ("005" to "010") a mode shows and those it hides.
QStringList quotationShownKeys(QuotationMode mode);
QStringList quotationHiddenKeys(QuotationMode mode);

struct QuotationFilter {
    QString requestNumber; // equal
    QDate dateFrom, dateTo;
    QString purSort, material; // codes
};
struct QuotationRow {
    qint64 requestId = 0;
    int lineId = 0;
    QString supplierName, material, consent, transferWayName, payName;
    std::optional<Decimal> price, quantity;
    QDate giveDate;
    Decimal consultCost;                   // 0 when the material has none
    std::optional<Decimal> average, lowest; // over the material's lines with a price not 0
    Decimal toReference() const;           // price - reference cost (no price counts 0)
    Decimal toAverage() const;             // price - average (no figure counts 0)
    Decimal toLowest() const;              // price - lowest
};
// Every request line that meets the conditions, by request id and line id,
// each set against the figures of its own material.
QVector<QuotationRow> queryQuotations(Connection &conn, const QuotationFilter &f);

// A material as the purchasing side names it (code, name, model, purchase unit).
struct PurchaseMaterial {
    QString code, name, model, unit;
};
std::optional<PurchaseMaterial> findPurchaseMaterial(Connection &conn, const QString &code);

} // namespace ly
