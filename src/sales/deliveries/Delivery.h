#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentContext.h"
#include "core/KeptRows.h"
#include "sales/BillTexts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace ly {

class Dialect;

// Whether all the customer received of a delivery (or return) line is
// invoiced, as a condition on the line of alias `line` (its Recquantity and
// InvQuantity): by quantity, at the quantities' decimals, whatever the
// money invoiced or received came to. A cash sale settles the line by it and
// the delivery execution report tells it invoiced in full; a line neither
// received nor invoiced counts as invoiced in full.
QString invoicedInFullCondition(const Dialect &d, const QString &line);
// Its negation: a line with some of what was received (or given back) still
// to invoice, by the size of its quantities, so a partly invoiced return
// counts as a delivery does. `line` empty: the columns unqualified.
QString leftToInvoiceCondition(const Dialect &d, const QString &line);
// Whether a delivery (or return) line of alias `line` (its
// ConsignBillMainID, ConsignBillSubID and settleallflag) was settled by a
// cash sale: its cash invoices' audit marked it paid once all of it was
// invoiced. Such a line counts as received in full, whatever its money
// received came to at the invoices' rates (the rest is the rate's
// difference, not money owed).
QString settledByCashCondition(const QString &line);

// The delivery (bill code "1402", shown to customers as "INVOICE") as its
// window holds it: header fields by index with a shown text and a hidden
// value, grid lines by column code, all as text. The classes of this folder
// check, compute, store and print deliveries from these values.

inline const QString kDeliveryBillCode = QStringLiteral("1402");
inline const QString kRightDeliveryEdit = QStringLiteral("Xs_C_ConsignBillEdit");
inline const QString kRightDeliveryCheck = QStringLiteral("Xs_C_ConsignBillCheck");
inline const QString kRightDeliveryListEdit = QStringLiteral("Xs_C_ConsignListEdit");

inline const QString kDeliveryVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kDeliveryAuditedNoChange = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kDeliveryNoOrder = QStringLiteral("此订单不存在!");
inline const QString kDeliveryOrderClosed = QStringLiteral("此订单已经被关闭或未被审核!");
inline const QString kDeliveryRateNotPositive = QStringLiteral("汇率必须大于零!");

// Header fields of the delivery window (LrText index).
enum DeliveryField {
    DlvDate = 0,
    DlvCode = 1,        // hidden: record id
    DlvOrder = 2,       // hidden: the order's record id
    DlvSellType = 3,
    DlvCustomer = 4,
    DlvDept = 5,
    DlvPerson = 6,
    DlvTransferWay = 7,
    DlvCarrier = 8,
    DlvPay = 9,
    DlvAddress = 10,
    DlvFetchPerson = 11,
    DlvCurrency = 12,
    DlvRate = 13,       // hidden: conversion flag "1" divide, "0" multiply
    DlvWarehouse = 14,
    DlvRemark = 15,
    DlvMaker = 16,
    DlvChecker = 17,
    DlvBillTo = 18,
    DlvShipTo = 19,
    DlvCustomerOrder = 20,
    DlvCollection = 21,
    DlvConsignee = 22,
    DeliveryFieldCount = 23
};

struct DeliveryHeader : BillHeaderTexts<DeliveryFieldCount> {
    bool credit = false; // 赊销 (ConsignFlag 1); 现销 otherwise
};

// Grid column codes "001" to "024" of the delivery's lines.
const QStringList &deliveryColumnCodes();

struct DeliveryLine : BillLineCells<24> { // "001" .. "024"
    QString consultcost;             // the hidden grid column 1
    long long orderSubId = 0;        // the source order line; 0 for a line typed by hand
};

struct DeliveryDraft {
    long long id = 0;     // 0 for a delivery not saved yet
    long long rowVersion = -1; // as loaded (db/RowVersion.h); -1 for none
    DeliveryHeader header;
    QVector<DeliveryLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on the delivery and with which digits; read once when the window opens.
struct DeliveryContext : DocumentContext {
    // The session's, the operator code trimmed.
    static DeliveryContext fromSession();
};

} // namespace ly
