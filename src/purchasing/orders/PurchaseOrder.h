#pragma once
#include "core/KeptRows.h"
#include "purchasing/HeaderFields.h"
#include "core/BillOutcome.h"
#include "core/DocumentContext.h"
#include "core/DocumentFailure.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace ly {

class Connection;

// The purchase order (bill code "1102") as its window holds it: 25 header
// fields by index, each with the text the operator sees and the hidden code
// of a code field, and the lines with their cells by column code plus the four
// working values the grid keeps out of sight (tax rate and the order-currency
// price, amount and tax without tax). Everything is text, as shown; the
// classes of this folder check, compute and store orders from these values.

inline const QString kPurchaseOrderBillCode = QStringLiteral("1102");
inline const QString kRightPurchaseOrderEdit = QStringLiteral("Cg_orderinput_edit");
inline const QString kRightPurchaseOrderCheck = QStringLiteral("Cg_orderinput_check");
inline const QString kRightPurchaseOrderClose = QStringLiteral("Cg_orderinput_close");
inline const QString kRightPurchaseOrderList = QStringLiteral("Cg_orderlist");

inline const QString kPurchaseOrderAuditedMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kPurchaseOrderVanishedMessage = QStringLiteral("此采购订单已被其他用户删除!");
inline const QString &kPurchaseOrderChangedMessage = kDocumentChangedMessage;
inline const QString kPurchaseOrderNoticeMessage = QStringLiteral("此订单已经被收料通知单使用，不能放弃审核!");
inline const QString kPurchaseOrderInvoiceMessage = QStringLiteral("此订单已经被发票使用，不能放弃审核!");

enum PurchaseOrderField {
    PoFieldDate = 0,
    PoFieldNumber = 1,
    PoFieldPlan = 2,         // tag: the plan's record id
    PoFieldOldNumber = 3,
    PoFieldSupplier = 4,
    PoFieldElseSupplier = 5,
    PoFieldDepartment = 6,
    PoFieldBuyer = 7,
    PoFieldOrderType = 8,
    PoFieldSettlement = 9,
    PoFieldPayment = 10,
    PoFieldTransferWay = 11,
    PoFieldArriveAddress = 12,
    PoFieldCurrency = 13,
    PoFieldRate = 14,
    PoFieldEarnest = 15,
    PoFieldFreight = 16,
    PoFieldRemark = 17,
    PoFieldMaker = 18,
    PoFieldChecker = 19,
    PoFieldCloseMan = 20,
    PoFieldContact = 21,
    PoFieldBillTo = 22,
    PoFieldShipTo = 23,
    PoFieldSalesOrder = 24,
    PurchaseOrderFieldCount = 25
};

struct PurchaseOrderHeader : HeaderFields<PurchaseOrderFieldCount> {};

// Grid column codes "001".."016" of a line, in grid order.
const QStringList &purchaseOrderColumnCodes();

struct PurchaseOrderLine {
    QString Cess;       // grid column 1: the material's tax rate in percent (13 = 13 %)
    QString PriceYb;    // column 2: unit price without tax
    QString MoneyYb;    // column 3: amount without tax
    QString TaxMoneyYb; // column 4: tax
    std::array<QString, 16> cells; // "001" material .. "016" delivery terms
    // The sales order line the line is bought for (filled from a sales
    // order); 0 for none. It travels with the row, not in a cell.
    long long salesOrderId = 0;
    int salesOrderLineId = 0;

    // The cell of a column code ("" and false for an unknown code).
    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
    QString material() const { return cells[0].trimmed(); }
};

struct PurchaseOrderDraft {
    long long id = 0;     // 0 for an order not saved yet
    long long rowVersion = -1; // as loaded (db/RowVersion.h); -1 for none
    PurchaseOrderHeader header;
    QVector<PurchaseOrderLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on the order and with which digits; read once when the window opens.
struct PurchaseOrderContext : DocumentContext {
    static PurchaseOrderContext fromSession();
};

} // namespace ly
