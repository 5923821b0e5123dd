#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace ly {

// The four kinds of sales invoice share one set of records, one save, one
// audit and one window; what tells them apart is this value. Red invoices
// invoice sales returns: their quantities and amounts are stored negative
// (`sign` -1) while the operator types positive values.
// Where a kind's window keeps each header value (LrText index; -1: none).
struct InvoiceFieldMap {
    int date = 0;
    int number = 1;      // hidden: record id
    int customer = 2;    // hidden: code
    int address = 3;     // shown only
    int sellType = 4;
    int dept = 5;
    int person = 6;
    int bank = 7;        // shown only
    int bankAccount = 8; // shown only
    int pay = 9;
    int currency = 10;
    int rate = 11;       // hidden: conversion flag
    int remark = 12;
    int maker = 13;
    int checker = 14;
    int collection = 15;
    int specialNumber = -1; // the printed special VAT invoice number
    int taxCode = -1;       // the customer's tax number, shown only
};

// The columns of an invoice line, whatever codes a kind's grid gives them.
enum class InvoiceColumn {
    Material, Name, Model, Unit, Quantity, TaxPrice, Whole, Tax, Remark, Net, TaxRate, Price, Discount, None
};

// A kind's grid column codes ("001", ...) by column.
struct InvoiceColumnMap {
    std::array<QString, 13> codes{"001", "002", "003", "004", "005", "006", "007",
                                  "008", "009", "010", "011", "012", "013"};
    QString code(InvoiceColumn c) const { return c == InvoiceColumn::None ? QString() : codes.at(std::size_t(c)); }
    InvoiceColumn columnOf(QStringView code) const
    {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes.at(i) == code)
                return InvoiceColumn(i);
        return InvoiceColumn::None;
    }
};

struct InvoiceKind {
    QString billCode;       // numbering, window design, print layout
    int invoiceType = 0;    // 0 ordinary, 1 special VAT
    int returnFlag = 0;     // 0 blue, 1 red
    QString formName;       // the window's form name
    QString rightEdit;      // new, edit, delete
    QString rightCheck;     // audit, unaudit
    QString rightVoid;      // void
    int sign = 1;           // stored quantities and amounts = sign × typed values
    int headerFields = 16;  // header fields of the window's field group
    int enterLimit = 18;    // Enter moves on like Tab below this tab index
    bool pickReturns = false;  // the picker offers sales returns only
    QString pickerTitle;       // the picker's caption
    QString savedText;         // completion text of a save, followed by the number
    // The special windows word their refusals without the exclamation mark:
    // the cell refusals end in two blanks, the date refusal reads
    // "非法公历日期(格式:".
    bool plainTexts = false;
    bool importsIssued = false; // field 2 imports an issued VAT invoice (the special kinds)
    // The red ordinary window reads a price or amount typed with a minus
    // before anything but a number ("-", "-x") as below zero, not as no number.
    bool minusIsNegative = false;
    InvoiceFieldMap fields;
    InvoiceColumnMap columns;

    bool red() const { return returnFlag != 0; }
};

const InvoiceKind &ordinaryInvoice();    // "1404"
const InvoiceKind &redOrdinaryInvoice(); // "1405"
const InvoiceKind &specialInvoice();     // "1406"
const InvoiceKind &redSpecialInvoice();  // "1407"

// The kind of a bill code, or of a stored header's InvoiceType and ReturnFlag.
const InvoiceKind *invoiceKindOf(QStringView billCode);
const InvoiceKind &invoiceKindOf(int invoiceType, int returnFlag);

// ---------------------------------------------------------------- line arithmetic
//
// An invoice line's numbers. recalcInvoiceLine recomputes the line after
// the column `edited` changed (the price with tax, the total with tax, the
// amount without tax or the price without tax drive; the others do nothing); every step reads the value the step before it wrote,
// rounded (amounts to `amountDecimals`, prices to `priceDecimals`), so the
// tax is what is left of the total. A total or amount edited on a line
// without quantity changes nothing. A division by a zero 1 + tax rate leaves
// the price without tax as it was. An edited quantity prices the line again
// from its price with tax, or, when the line has no price at all (an
// imported line holds amounts only), from its amount without tax.
struct InvoiceLineNumbers {
    Decimal quantity;
    Decimal taxUnitPrice;
    Decimal wholeMoney;
    Decimal taxMoney;
    Decimal invoiceMoney;
    Decimal taxRate; // a fraction
    Decimal unitPrice;
};
void recalcInvoiceLine(InvoiceLineNumbers &line, InvoiceColumn edited, int priceDecimals, int amountDecimals);

// The cell check of the four driver columns: a blank text passes (it counts
// 0), a negative value is refused with the column's own message (worded as
// the kind words it), a text that is not a number with "数据格式有误!".
// With `minusIsNegative` any text that starts with a minus and is no zero
// counts as negative. Returns the refusal, or nullopt.
std::optional<QString> invoiceCellRefusal(InvoiceColumn column, const QString &text, bool plainTexts = false,
                                          bool minusIsNegative = false);

// The refusal of a header date that is no date, as the kind words it.
QString invoiceDateRefusal(const InvoiceKind &kind, const QDate &today);

// Shares of an invoice line's total among the delivery lines merged into it,
// in proportion to their quantities, rounded to `decimals`; the last share
// takes what is left, so the shares always add up to the total.
QVector<Decimal> splitByQuantity(const Decimal &total, const QVector<Decimal> &quantities, int decimals);

} // namespace ly
