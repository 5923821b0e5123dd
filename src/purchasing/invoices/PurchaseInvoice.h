#pragma once
#include "core/KeptRows.h"
#include "purchasing/HeaderFields.h"
#include "purchasing/orders/PurchaseOrder.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

// The purchase invoice in its six kinds (InvoiceType 1 to 6): opening
// ordinary and VAT, ordinary, VAT, red ordinary and red VAT. One window enters
// them all; the kind decides rights, title, help, layout, numbering, the
// period rule and the sign of what is stored.

struct PurchaseInvoiceKind {
    int InvoiceType;
    const char16_t *editRight;
    const char16_t *auditRight;
    int helpContext;
    const char16_t *designCode;    // the window's layout: "1106" ordinary, "1108" VAT
    const char16_t *numberingCode; // numbers and ids of new invoices: "1106" to "1109"
    int PeriodStarFlag;
    int InvoiceSort;
    int InvoiceKind;
    const char16_t *kindFilter; // appended to the navigation query of a new-invoice window
};

// The row of a kind; nullptr outside 1 to 6.
const PurchaseInvoiceKind *purchaseInvoiceKind(int invoiceType);
// The kind whose stored flags these are; nullopt when no kind has them (the
// invoice is then refused rather than shown under another kind's columns).
std::optional<int> purchaseInvoiceTypeOfFlags(int periodStarFlag, int invoiceSort, int invoiceKind);

inline bool isVatInvoice(int invoiceType) { return invoiceType % 2 == 0; }
inline bool isRedInvoice(int invoiceType) { return invoiceType == 5 || invoiceType == 6; }
inline bool isOpeningInvoice(int invoiceType) { return invoiceType == 1 || invoiceType == 2; }

enum class InvoiceTitleColour { Design, Black, Red };
// "(期初)" before the design's title for the opening kinds, "(红字)" after it
// for the red ones.
QString purchaseInvoiceTitle(int invoiceType, const QString &billTitle);
InvoiceTitleColour purchaseInvoiceTitleColour(int invoiceType);

inline const QString kInvoiceUnknownKindMessage = QStringLiteral("该发票的类型标志不正确,不能显示!");
inline const QString kInvoiceAuditedMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kInvoiceSettledMessage = QStringLiteral("该单据已结算,不能修改或删除!");
inline const QString kInvoicePostedMessage = QStringLiteral("该单据已结账,不能修改或删除!");
inline const QString kInvoiceGoneMessage = QStringLiteral("该单据已不存在!");
// How the period messages name an invoice's date.
inline const QString kInvoiceDateCaption = QStringLiteral("发票日期");

enum PurchaseInvoiceField {
    IvFieldDate = 0,
    IvFieldNumber = 1,
    IvFieldNumberZs = 2,
    IvFieldInvoiceType = 3,
    IvFieldOrder = 4, // tag: the order's record id
    IvFieldSupplier = 5,
    IvFieldPurType = 6,
    IvFieldDepartment = 7,
    IvFieldPerson = 8,
    IvFieldSettlement = 9,
    IvFieldPayment = 10,
    IvFieldTransferWay = 11,
    IvFieldCurrency = 12,
    IvFieldRate = 13, // tag: the currency's conversion flag
    IvFieldChargeDept = 14,
    IvFieldRemark = 15,
    IvFieldMaker = 16,
    IvFieldChecker = 17,
    IvFieldBalanceDate = 18,
    PurchaseInvoiceFieldCount = 19
};

struct PurchaseInvoiceHeader : HeaderFields<PurchaseInvoiceFieldCount> {
    bool cashPaid = false; // 现付
};

// One invoice line as the grid shows it: cells "001" to "010" (the ordinary
// layout uses "001" to "007"), the charge flag and, for a line filled from a
// purchase order, that order line's key.
struct PurchaseInvoiceLine {
    std::array<QString, 10> cells;
    bool IsCharge = false;
    long long orderMainId = 0;
    int orderSubId = 0;

    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
    QString material() const { return cells[0].trimmed(); }
};

// The cells of quantity, price, amount, tax rate, tax and amount with tax in
// a kind's layout ("" where the layout has none).
struct InvoiceLineKeys {
    QString rate, quantity, price, amount, tax, total;
};
InvoiceLineKeys invoiceLineKeys(int invoiceType);

struct PurchaseInvoiceDraft {
    long long id = 0;
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    int InvoiceType = 3;
    PurchaseInvoiceHeader header;
    QVector<PurchaseInvoiceLine> lines;
    // Marks the header fields do not show, as the invoice was loaded: posted
    // (ChalkitupMan), or named by a settlement before its settlement date is set.
    bool posted = false;
    bool namedBySettlement = false;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on the invoice, with which digits, and the login's accounting
// year and period (an opening invoice takes them when the account set has no
// opening flag).
struct PurchaseInvoiceContext : PurchaseOrderContext {
    int accYear = 0;
    int accPeriod = 0;

    static PurchaseInvoiceContext fromSession();
};

} // namespace ly
