#pragma once
#include "sales/invoices/InvoiceKind.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

class QLabel;

namespace ly {

class WindowRegistry;

// What tells the two invoice lists apart: the ordinary list shows the
// ordinary invoices (InvoiceType 0) with their quantities signed, the special
// list the special ones (InvoiceType 1) with every quantity positive and the
// customer's tax number in column "021". Both show blue and red invoices
// together, red ones in red, their amounts positive.
struct InvoiceListKind {
    QString name;      // window kind, grid code and page setup
    QString caption;   // caption, title strip and printed title
    QString rightCode; // new and delete
    QString queryKind; // the query dialog
    int invoiceType = 0;
    const InvoiceKind *blue = nullptr;
    const InvoiceKind *red = nullptr; // also the kind a new invoice of the list is
    bool signedQuantity = true;
    bool taxCode = false;
};

const InvoiceListKind &ordinaryInvoiceList(); // Xs_I_InvoiceList
const InvoiceListKind &specialInvoiceList();  // Xs_I_UseInvoicelist

// One row per invoice line of Xs_V_InvoiceBill under the dialog's conditions,
// invoices in id order and their lines in line order. A row opens the
// invoice in the window of its stored kind, navigating over the list's
// invoices of the same colour; 新增 starts a red invoice of the list's type;
// 删除 removes an unaudited invoice through the invoice store, which checks
// again under the row's lock.
class InvoiceList : public ListWindow {
    Q_OBJECT
public:
    explicit InvoiceList(const InvoiceListKind &kind, QWidget *parent = nullptr);

    static ListWindowDesign listDesign(const InvoiceListKind &kind);
    const InvoiceListKind &kind() const { return kind_; }

    // The legend of red rows on the title strip: "红票" beside a swatch of their colour.
    QLabel *Label1 = nullptr;
    QLabel *Lab_Color = nullptr;

protected:
    void listLoaded(Connection &conn) override;
    QueryCondition dialogCondition() override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    QColor rowColour(const RecordSet &rs, int record) const override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
    DocumentResult openDocument(const DocumentOpen &open) override;

private:
    const InvoiceListKind &kind_;
};

class Xs_I_InvoiceList final : public InvoiceList {
    Q_OBJECT
public:
    explicit Xs_I_InvoiceList(QWidget *parent = nullptr);
};

class Xs_I_UseInvoicelist final : public InvoiceList {
    Q_OBJECT
public:
    explicit Xs_I_UseInvoicelist(QWidget *parent = nullptr);
};

// The query dialog of both lists: invoice date range, customer, invoice
// number, goods, department, salesperson, sell type and area, the audit
// state and the colour. Both instances read the field group
// "Xs_Icx_InvoiceList" and keep their own conditions.
class InvoiceListQuery : public QueryDialog {
    Q_OBJECT
public:
    InvoiceListQuery(const QString &name, QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign(const QString &name);

    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Customer = 2,
        InvoiceCode = 3,
        WareCode = 4,
        Department = 5,
        Salesperson = 6,
        SellType = 7,
        Area = 8,
    };
};

inline constexpr WindowKind<ListWindowParams> Xs_I_InvoiceListKind{"Xs_I_InvoiceList"};
inline constexpr WindowKind<ListWindowParams> Xs_I_UseInvoicelistKind{"Xs_I_UseInvoicelist"};
inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Icx_InvoiceListKind{"Xs_Icx_InvoiceList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Icx_UseInvoicelistKind{"Xs_Icx_UseInvoicelist"};

// The two lists and their dialogs.
void registerInvoiceListWindows(WindowRegistry &registry);

} // namespace ly
