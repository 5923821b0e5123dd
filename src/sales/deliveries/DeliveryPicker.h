#pragma once
#include "sales/invoices/Invoice.h"

#include "core/OperatorReads.h"
#include "core/QueryCondition.h"

#include <QDate>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// The line picker of the invoices, without its window: audited delivery (or,
// for red kinds, return) lines of one customer with something left to
// invoice, in runs of one material (the window shows each run's subtotal);
// the operator selects lines and their quantities within what is left, and
// OK hands back a typed result. It writes nothing to the database; the
// customer lookup it offers is a query held in memory.
struct PickerRow {
    // The delivery line and what it shows.
    long long consignId = 0;
    int consignSubId = 0;
    QString consignCode;
    QString whName;
    QString wareCode;
    QString mName;
    QString model;
    QString unitName;
    Decimal received;  // negative on returns
    Decimal invoiced;
    Decimal price;     // with tax
    Decimal taxRate;
    QString currencyCode;
    Decimal rate;
    // The quantity picked, signed as the received quantity (nullopt: not selected).
    std::optional<Decimal> quantity;

    Decimal remaining() const { return received - invoiced; }
    bool selected() const { return quantity.has_value(); }
};

struct PickResult {
    bool cash = true;
    bool merge = false;
    // The picking kind's sign: a line's quantity as the invoice types it is
    // sign x its picked quantity (a blue invoice counts a return negative).
    int sign = 1;
    QVector<PickerRow> lines; // the selected line rows, in the picker's order
};

class DeliveryPicker {
public:
    explicit DeliveryPicker(const InvoiceKind &kind, bool cashNeedsReceivedMoney = false);

    // Customers with something left to invoice for this kind, by name: the
    // lookup of the customer field (SQL with its values), which the lookup
    // keeps to the customers the operator takes, as his typed customer and
    // his invoice's save take them.
    std::pair<QString, QVariantList> customerLookup(const Dialect &dialect) const;

    // Runs the line query within the operator's range (a customer typed by
    // hand outside it shows no line); every earlier selection is dropped.
    // An empty date matches every date.
    void load(Connection &conn, const QString &customerCode, const QDate &date, bool cash,
              const ReadRange &range = sessionRange(ReadPurpose::Take));

    const QVector<PickerRow> &rows() const { return rows_; }
    bool cash() const { return cash_; }

    // Double click: selects a line with all that is left, or deselects it.
    void toggle(int row);
    // The quantity typed on a line: signed as its received quantity, within
    // what is left; 0 deselects. Refused with the operator's message.
    BillOutcome setQuantity(int row, const QString &text);
    void selectAll();
    void clearAll();

    // OK: every material run with a selected line must total above 0 (below
    // 0 for red kinds), one line at least, one currency and rate; the result
    // on success.
    BillOutcome accept(bool merge, PickResult &result) const;

    // Whether two lines belong to one run of a material: the same material
    // code, exactly (the window's subtotal rows and a merged invoice line
    // follow the same runs).
    static bool sameMaterial(const PickerRow &a, const PickerRow &b) { return a.wareCode == b.wareCode; }

private:
    const InvoiceKind &kind_;
    bool cashNeedsReceivedMoney_ = false;
    bool cash_ = true;
    QVector<PickerRow> rows_;
};

// Fills an invoice from a pick: the header data of the first picked
// delivery, and one line per picked delivery line or, merged, one per
// material priced by the amount of its lines. Every line keeps its picked
// delivery lines as its sources. Values are as the operator types them
// (positive on red kinds; on blue ones a return line picked in is negative
// and lowers its material's merged line). A delivery or material gone since the pick
// is told, and so is one outside the operator's range (`range`); the draft
// is then unchanged.
BillOutcome fillInvoiceFromPick(Connection &conn, const PickResult &pick, const InvoiceContext &ctx,
                                InvoiceDraft &draft, const ReadRange &range = sessionRange(ReadPurpose::Take));

} // namespace ly
