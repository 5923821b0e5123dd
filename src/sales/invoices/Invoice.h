#pragma once
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "core/BillOutcome.h"
#include "sales/deliveries/Delivery.h"
#include "sales/invoices/InvoiceKind.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace ly {

// A sales invoice as its window hands it to the store: values as the
// operator typed them (positive on every kind; the store signs red ones).
// A line filled from picked delivery lines carries them as its sources and
// is saved with one link per source; a line typed by hand has none.

// The same operator, date and decimals as the deliveries'.
using InvoiceContext = DeliveryContext;

inline const QString kInvoiceVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kInvoiceAuditedNoChange = QStringLiteral("该单据已审核,不能修改或删除!");
inline const QString kInvoiceChangedByOther = QStringLiteral("该单据已被其他用户修改,请重新打开!");
inline const QString kInvoiceAlreadyAudited = QStringLiteral("该单据已审核,不能再审核!");
inline const QString kInvoiceAuditFailed = QStringLiteral("审核时出错,数据被恢复!");
inline const QString kInvoiceUnauditFailed = QStringLiteral("弃审时出错,数据被恢复!");
inline const QString kInvoiceVoidFailed = QStringLiteral("作废时出错,数据被恢复!");
// A picked line's quantity follows the pick; a new pick changes it.
inline const QString kInvoicePickedQuantityFixed = QStringLiteral("由发货单生成的分录数量不能修改,请重新选择发货单!");

// "该发票中货物 ' X ' 的开票数量太大!"
QString invoiceTooMuchMessage(const QString &materialName);
// A picked delivery line that is gone, unaudited or holds another material now.
QString invoiceSourceGoneMessage(const QString &consignCode, const QString &materialName);

// One picked delivery line as it goes into an invoice line.
struct InvoiceSource {
    long long consignId = 0;  // Xs_ConsignBillMain.ConsignBillMainID
    int consignSubId = 0;     // its ConsignBillSubID
    QString consignCode;
    QString wareCode;
    // Invoiced from that line as typed: on a blue invoice signed as the
    // line's received quantity (a return line picked in counts negative),
    // on a red one positive (the store signs it).
    Decimal quantity;
};

struct InvoiceLine {
    QString wareCode;
    Decimal quantity;
    Decimal taxUnitPrice;
    Decimal unitPrice;
    Decimal taxRate;       // a fraction
    Decimal invoiceMoney;  // without tax
    Decimal taxMoney;
    Decimal wholeMoney;    // with tax
    Decimal discountMoney;
    QString remark;
    QVector<InvoiceSource> sources; // empty: typed by hand
};

struct InvoiceHeader {
    QDate date;
    QString customerCode;
    QString sellTypeCode;
    QString deptCode;
    QString personCode;
    QString payCode;
    QString currencyCode;  // empty: no currency
    Decimal rate;
    QString convertFlag = QStringLiteral("0"); // "1" standard = amount / rate
    QString remark;
    QString maker;
    QString collectionCode; // ShouKuanCode
    QString specialNumber;  // InvoiceCodeZy
    bool credit = true;     // 赊销; false = 现销 (cash sale)
};

struct InvoiceDraft {
    long long id = 0;       // 0 until the first save
    QString number;
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    InvoiceHeader header;
    QVector<InvoiceLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

} // namespace ly
