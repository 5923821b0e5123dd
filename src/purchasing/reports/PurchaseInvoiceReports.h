#pragma once
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// What the purchase invoice reports read, without their windows: the lines
// of audited purchase invoices of every kind (Cg_V_InvoiceBill) under the
// conditions of their dialogs. Red invoices keep their amounts and
// quantities negative, so they lower every sum. An empty condition adds
// nothing; a class code matches the class and every class below it; every
// value is bound.

// ---------------------------------------------------------------- 采购发票明细表

struct InvoiceDetailFilter {
    QString number;         // invoice number, equal
    QString numberAsIssued; // the paper invoice's number, equal
    QString supplier, purSort, material, department, person; // codes
    QDate dateFrom, dateTo;
    int sort = 0;    // 0 all, 1 VAT (专用), 2 ordinary (普通)
    int kind = 0;    // 0 all, 1 blue, 2 red
    int settled = 0; // 0 all, 1 settled, 2 not settled
    // Typed range bounds: the number each text starts with (0 when none);
    // an empty text is no bound.
    QString quantityFrom, quantityTo, moneyFrom, moneyTo;
};

// " WHERE ..." on Cg_V_InvoiceBill under the alias a.
QueryCondition invoiceDetailCondition(const Dialect &dialect, const InvoiceDetailFilter &f);

// ---------------------------------------------------------------- 采购发票统计表

struct InvoiceTotalFilter {
    QDate dateFrom, dateTo;
    QString supplier, purSort, material, department, person, payment, transferWay, currency; // codes
};

struct InvoiceTotalRow {
    QString currencyName, currency;
    std::optional<Decimal> rate; // the invoices' exchange rate; none when it is missing
    QString supplier, supplierName, material, materialName, model, unit;
    Decimal quantity, money, tax, total;
    // Money over quantity: none for no quantity or a negative quotient.
    std::optional<Decimal> unitPrice() const;
};

QueryCondition invoiceTotalCondition(const Dialect &dialect, const InvoiceTotalFilter &f);
// Per currency, rate, supplier and material: one grouped statement.
QVector<InvoiceTotalRow> queryInvoiceTotals(Connection &conn, const InvoiceTotalFilter &f);

// ---------------------------------------------------------------- 采购费用分析

struct ChargeAnalysisFilter {
    QDate dateFrom, dateTo;
    QString supplier, purSort, material, department, person, transferWay; // codes
};

struct ChargeAnalysisRow {
    QString material, materialName;
    qint64 lines = 0;    // the item's selected charge lines
    Decimal chargeMoney; // their amount
    Decimal invoiceMoney; // every line of the invoices that carry them
    QString shareOfCharges; // chargeMoney x 100 / all selected charges, four decimals
    QString shareOfInvoices; // chargeMoney x 100 / the money of every charge-bearing invoice
};

struct ChargeAnalysis {
    QVector<ChargeAnalysisRow> rows;
    Decimal chargeTotal;  // all selected charge lines
    Decimal invoiceTotal; // every line of every invoice with a selected charge line
};

QueryCondition chargeAnalysisCondition(const Dialect &dialect, const ChargeAnalysisFilter &f);
ChargeAnalysis queryChargeAnalysis(Connection &conn, const ChargeAnalysisFilter &f);

} // namespace ly
