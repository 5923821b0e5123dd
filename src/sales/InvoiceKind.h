#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QStringView>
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
    InvoiceFieldMap fields;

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
// An invoice line's numbers as the grid holds them: the column codes of the
// invoice grids ("005" quantity, "006" price with tax, "007" total with tax,
// "008" tax, "010" amount without tax, "011" tax rate as a fraction, "012"
// price without tax). recalcInvoiceLine recomputes the line after the cell
// `code` changed; every step reads the value the step before it wrote,
// rounded (amounts to `amountDecimals`, prices to `priceDecimals`), so the
// tax is what is left of the total. A total or amount edited on a line
// without quantity changes nothing. A division by a zero 1 + tax rate leaves
// the price without tax as it was.
struct InvoiceLineNumbers {
    Decimal quantity;      // "005"
    Decimal taxUnitPrice;  // "006"
    Decimal wholeMoney;    // "007"
    Decimal taxMoney;      // "008"
    Decimal invoiceMoney;  // "010"
    Decimal taxRate;       // "011"
    Decimal unitPrice;     // "012"
};
void recalcInvoiceLine(InvoiceLineNumbers &line, QStringView code, int priceDecimals, int amountDecimals);

// The cell check of the four driver columns: a blank text passes (it counts
// 0), a negative value is refused with the column's own message, a text that
// is not a number with "数据格式有误!". Returns the refusal, or nullopt.
std::optional<QString> invoiceCellRefusal(QStringView code, const QString &text);

// Shares of an invoice line's total among the delivery lines merged into it,
// in proportion to their quantities, rounded to `decimals`; the last share
// takes what is left, so the shares always add up to the total.
QVector<Decimal> splitByQuantity(const Decimal &total, const QVector<Decimal> &quantities, int decimals);

} // namespace ly
