#pragma once
#include "core/DocumentContext.h"
#include "core/KeptRows.h"
#include "purchasing/HeaderFields.h"
#include "purchasing/PurchaseStoreParts.h"
#include "core/BillOutcome.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>

namespace ly {

// Receipt notices (bill code "1104") and the return notices that share their
// tables ("1105") as their window holds them: 16 header fields by index, each
// with the text shown and the hidden code or id, and the lines with their
// cells by column code "001".."016" plus the order line a copied line came
// from. Everything is text, as shown; the classes of this folder check,
// compute and store notices from these values.

// What tells the two kinds of notice apart. A return notice stores its
// quantities and money negative and moves the order's arrival totals and the
// quantity on order the other way.
struct NoticeKind {
    QString billCode;
    int sign = 1;
    QString dateCaption; // how the period messages name the notice's date
    QString editRight;
    QString checkRight;
    qint64 helpContext = 0; // F1 and 帮助 of the window; 0: the dispatcher's
    QString usedByStockMessage; // unaudit, edit and delete while a warehouse document names it
    QString goneMessage;        // the notice was deleted meanwhile
    QString notAuditedMessage;  // unaudit of a notice that is not audited
    QString postedUnauditMessage;
};
const NoticeKind &receiptNoticeKind(); // "1104"
const NoticeKind &returnNoticeKind();  // "1105"

inline const QString kNoticeAuditedMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kNoticePostedMessage = QStringLiteral("该单据已记帐,不能修改或删除!");
inline const QString kNoticeChangedMessage = QStringLiteral("该单据已被其他用户修改,请重新打开!");
inline const QString kNoticeBusyMessage = QStringLiteral("其他用户正在处理该单据,请稍后再试!");
inline const QString kNoticeConnectionLost = QStringLiteral("帐套数据库连接失败!");
// How every writing action of either kind words the database's failures.
inline const StoreFailureTexts kNoticeFailureTexts{kNoticeBusyMessage, kNoticeChangedMessage, kNoticeConnectionLost};
inline const QString &kNoticeSaveFailed = kPurchaseSaveFailed;
inline const QString &kNoticeDeleteFailed = kPurchaseDeleteFailed;
inline const QString &kNoticeAuditFailed = kPurchaseAuditFailed;
inline const QString &kNoticeUnauditFailed = kPurchaseUnauditFailed;
inline const QString kNoticeUsedByStock = QStringLiteral("此收料通知单已被库存系统使用，不能弃审!");
inline const QString kNoticeInspected = QStringLiteral("此收料通知单已经被检验，不能弃审!");
inline const QString kNoticeReturned = QStringLiteral("此收料通知单已被退货通知单调用，不能弃审!");
// The save's checks of the order it names, made under the order's lock.
inline const QString kNoticeOrderRefused = QStringLiteral("此采购订单不存在或未审核!");
inline const QString kNoticeOrderClosed = QStringLiteral("此采购订单已关闭!");
inline const QString kNoticeOrderLineChanged = QStringLiteral("此分录对应的采购订单分录已被修改,请重新选择订单!");
// A return notice that would take back of an order line more than arrived on it.
inline const QString kNoticeOverArrived = QStringLiteral("退货数量不能大于采购订单的已到货数量!");

enum ReceiptNoticeField {
    RnFieldDate = 0,
    RnFieldNumber = 1,
    RnFieldPlan = 2,  // tag: the plan's record id
    RnFieldOrder = 3, // tag: the order's record id
    RnFieldSupplier = 4,
    RnFieldPurType = 5,
    RnFieldDepartment = 6,
    RnFieldPerson = 7,
    RnFieldWarehouse = 8,
    RnFieldInOutClass = 9,
    RnFieldTransferWay = 10,
    RnFieldCarrier = 11,
    RnFieldRemark = 12,
    RnFieldMaker = 13,
    RnFieldChecker = 14,
    RnFieldPosted = 15,
    ReceiptNoticeFieldCount = 16
};

// The header fields of a return notice ("1105"): one more than a receipt
// notice's, the receipt notice returned against standing before plan and order.
enum ReturnNoticeField {
    RtFieldDate = 0,
    RtFieldNumber = 1,
    RtFieldReceipt = 2, // tag: the receipt notice's record id
    RtFieldPlan = 3,    // tag: the plan's record id
    RtFieldOrder = 4,   // tag: the order's record id
    RtFieldSupplier = 5,
    RtFieldDepartment = 6,
    RtFieldPerson = 7,
    RtFieldWarehouse = 8,
    RtFieldInOutClass = 9,
    RtFieldTransferWay = 10,
    RtFieldCarrier = 11,
    RtFieldReason = 12,
    RtFieldRemark = 13,
    RtFieldMaker = 14,
    RtFieldChecker = 15,
    RtFieldPosted = 16,
    ReturnNoticeFieldCount = 17
};
inline constexpr int kNoticeHeaderSlots = 17; // the larger of the two kinds

struct ReceiptNoticeHeader : HeaderFields<kNoticeHeaderSlots> {
    bool notCheck = false; // 免检
};

struct ReceiptNoticeLine {
    std::array<QString, 16> cells; // "001" material .. "016" packing
    int orderSubId = 0;            // the order line it was copied from; 0 = typed
    // The material of the source lines it was copied from (its own when it
    // was loaded): typing another material over the line drops its links.
    QString sourceMaterial;
    // Return notices: the receipt notice line it returns (0 = none) and the
    // material's batch management flag as shown ("True", "False" or empty).
    long long receiptId = 0;
    int receiptSubId = 0;
    QString batchFlag;
    // Receipt notices: the stored line the line shows (its PurReciptSubID as
    // loaded or last saved; 0 for a line entered, typed or filled), by
    // which the save tells an expiry left as it was stored from one entered.
    long long storedSubId = 0;

    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
    QString material() const { return cells[0].trimmed(); }
};

struct ReceiptNoticeDraft {
    long long id = 0;     // 0 for a notice not saved yet
    long long rowVer = 0; // the header's row version when it was loaded
    ReceiptNoticeHeader header;
    QVector<ReceiptNoticeLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on the notice and with which digits, and the login's year; read
// once when the window opens.
struct ReceiptNoticeContext : DocumentContext {
    int accYear = 0;

    static ReceiptNoticeContext fromSession();
};

} // namespace ly
