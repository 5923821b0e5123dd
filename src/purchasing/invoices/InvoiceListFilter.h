#pragma once
#include "core/QueryCondition.h"

#include <QString>
#include <array>

namespace ly {

class Dialect;

// The four purchase invoice lists (the invoice query dialog's InvoiceType 1
// to 4): opening ordinary, opening VAT, ordinary and VAT invoices. Red
// invoices are listed with their blue kind.
struct PurchaseInvoiceListKind {
    int InvoiceType;             // 1 to 4, the dialog's kind
    const char16_t *name;        // window kind and object name
    const char16_t *caption;     // caption and title strip
    const char16_t *printTitle;
    const char16_t *gridCode;    // column layout (Xt_Grid)
    const char16_t *reportCode;  // page setup (xt_dybbcs)
    int PeriodStarFlag;          // base filter
    int InvoiceSort;
    const char16_t *order;       // ORDER BY of the list query
    const char16_t *editRight;   // 新增, and deleting a blue invoice
    const char16_t *redEditRight; // deleting a red invoice
    int blueInvoiceType;         // the invoice window's kind of a blue row and of 新增
    int redInvoiceType;          // ... of a red row
    bool signedRed;              // red rows shown negated (as typed) and painted red
    bool taxColumns;             // the VAT layout ("025" tax rate .. "034")
    bool runningNumber;          // hidden column 3 numbers the invoices of the result
    bool checksOpeningClose;     // 新增 asks whether the purchase opening is closed
    bool forgetsOnClose;         // closing the list forgets the dialog's conditions of its kind
};

// The row of a kind; nullptr outside 1 to 4.
const PurchaseInvoiceListKind *purchaseInvoiceListKind(int invoiceType);
// The kind whose list window has this name; nullptr for any other name.
const PurchaseInvoiceListKind *purchaseInvoiceListKindNamed(const QString &name);

// What the invoice query dialog holds: the texts and tags of its twelve
// fields and, per option group (发票性质, 审核状态, 结算状态), the position of
// the chosen option from the left (0 全部, 1 and 2 the other two; -1 none).
struct InvoiceQuerySnapshot {
    enum Field {
        Year = 0,
        Month = 1,
        DateFrom = 2,
        DateTo = 3,
        InvoiceNum = 4,
        Supplier = 5,
        PurSort = 6,
        Material = 7,
        Order = 8,
        Department = 9,
        Person = 10,
        Settlement = 11,
        FieldCount = 12
    };
    enum Group { Colour = 0, Audit = 1, Settled = 2, GroupCount = 3 };

    std::array<QString, FieldCount> texts{};
    std::array<QString, FieldCount> tags{};
    std::array<int, GroupCount> options{0, 0, 0};

    // Nothing but both invoice dates on `businessDate` (yyyy-mm-dd) and 全部
    // in every group.
    static InvoiceQuerySnapshot defaults(const QString &businessDate);
    bool operator==(const InvoiceQuerySnapshot &) const = default;
};

// The condition a list queries with and hands to the invoice window as its
// navigation set: " WHERE ..." on Cg_V_InvoiceBill under the alias a.
class InvoiceListFilter {
public:
    // The kind's base filter, then one term per filled field and chosen
    // option. Numbers are the leading number of their text (0 when none);
    // every value is bound and every LIKE escaped. A date field that holds no
    // date throws std::invalid_argument (the dialog refuses it before).
    static QueryCondition build(const PurchaseInvoiceListKind &kind, const InvoiceQuerySnapshot &s,
                                const Dialect &dialect);
    // The base filter alone: the refresh of a list that never queried.
    static QueryCondition base(const PurchaseInvoiceListKind &kind);
};

} // namespace ly
