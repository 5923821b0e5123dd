#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "sales/BillTexts.h"
#include "sales/deliveries/Delivery.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

// The sales return (bill code "1403"): goods taken back against an audited
// delivery. It lives in the delivery tables with BillType 1, its quantities
// and amounts stored negative; the window holds them positive, as text, in
// header fields by index and grid lines by column code "001" .. "013".

inline const QString kReturnBillCode = QStringLiteral("1403");
inline const QString kRightReturnEdit = QStringLiteral("Xs_Q_QuitWareEdit");
inline const QString kRightReturnCheck = QStringLiteral("Xs_Q_QuitWareCheck");
inline const QString kRightReturnListEdit = QStringLiteral("Xs_Q_QuitWareListEdit");

inline const QString kReturnVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kReturnAuditedNoChange = QStringLiteral("该单据已审核,不能修改或删除!");
inline const QString kReturnAlreadyAudited = QStringLiteral("该单据已审核,不能再审核!");
inline const QString kReturnNotAudited = QStringLiteral("该单据已经弃审,不能再弃审!");
inline const QString kReturnIssued = QStringLiteral("该退货单已退货,不允许弃审!");
inline const QString kReturnInvoiced = QStringLiteral("该退货单已开票,不允许弃审!");
inline const QString kReturnClosed = QStringLiteral("该退货单已结帐,不允许弃审!");
inline const QString kReturnPaid = QStringLiteral("该退货单已回款,不允许弃审!");
inline const QString kReturnNoDelivery = QStringLiteral("此发货单不存在!");
inline const QString kReturnDeliveryUnaudited = QStringLiteral("此发货单未被审核!");
inline const QString kReturnDeliveryShortOpen = QStringLiteral("此发货单赊销亏吨未回执!");
inline const QString kReturnOverReceived = QStringLiteral("退货数量必须小于等于实收数量!");
// An audit that would take more off a sales order line than was delivered on it.
inline const QString kReturnOverDelivered = QStringLiteral("退货数量必须小于等于订单的已发货数量!");
inline const QString kReturnQuantityNegative = QStringLiteral("退货数量必须大于等于0!");
inline const QString kReturnTaxRateNegative = QStringLiteral("税率不能小于零!");
inline const QString kReturnRateNotPositive = QStringLiteral("汇率必须大于零!");

// Header fields of the return window (LrText index).
enum ReturnField {
    RetDate = 0,
    RetCode = 1,     // hidden: record id
    RetSource = 2,   // source delivery number; hidden: its record id
    RetSellType = 3,
    RetCustomer = 4,
    RetDept = 5,
    RetPerson = 6,
    RetCurrency = 7,
    RetRate = 8,     // hidden: conversion flag "1" divide, "0" multiply
    RetFetchPerson = 9,
    RetWarehouse = 10,
    RetRemark = 11,
    RetMaker = 12,
    RetChecker = 13,
    ReturnFieldCount = 14
};

struct ReturnHeader : BillHeaderTexts<ReturnFieldCount> {
    bool credit = false; // 赊销 (ConsignFlag 1); 现销 otherwise
};

// Grid column codes "001" to "013" of the return's lines.
const QStringList &returnColumnCodes();

// The delivery line a return line takes back: record id and line number of
// the delivery line, 0/0 for a line typed by hand.
struct SourceLineKey {
    long long mainId = 0;
    long long subId = 0;
    bool isSet() const { return mainId != 0 && subId != 0; }
    bool operator==(const SourceLineKey &) const = default;
};

struct ReturnLine : BillLineCells<13> { // "001" .. "013"
    SourceLineKey source;
    // What may still be returned of the source line when the line was filled
    // (received less the other saved returns of it); none for a typed line.
    std::optional<Decimal> remaining;
};

// The delivery a return is filled from, and that delivery's sales order.
// Travels with the draft only: a new return, or one whose source field was
// emptied, has none.
struct ReturnSource {
    long long deliveryId = 0;
    QString deliveryCode;
    long long orderId = 0;
    QString orderCode;
    bool isSet() const { return deliveryId != 0; }
};

struct ReturnDraft {
    long long id = 0;          // 0 for a return not saved yet
    long long rowVersion = -1; // as loaded (db/RowVersion.h); -1 for none
    ReturnHeader header;
    ReturnSource source;
    QVector<ReturnLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on returns and with which digits.
using ReturnContext = DeliveryContext;

} // namespace ly
