#pragma once
#include "purchasing/invoices/InvoiceListFilter.h"
#include "purchasing/invoices/InvoiceParams.h"
#include "purchasing/invoices/InvoiceQueryMemory.h"
#include "purchasing/PurchaseListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The purchase invoice lists of the four kinds (Cg_InvoiceQCPT_List,
// Cg_InvoiceQCZy_List, Cg_InvoicePt_list, Cg_InvoiceZy_List): one row per
// invoice line of Cg_V_InvoiceBill under the kind's base filter and the
// shared dialog's conditions. The kind's row says what differs: layout and
// page setup, order, the rights, whether red rows show negated in red,
// whether the invoices are numbered in hidden column 3, whether 新增 asks
// for the purchase opening first. A row opens in the invoice window as the
// kind its stored flags say; 删除 asks the right of that stored kind and
// deletes through the invoice store, which re-checks under the row's lock.
class PurchaseInvoiceList : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit PurchaseInvoiceList(int invoiceType, QWidget *parent = nullptr);
    static ListWindowDesign listDesign(const PurchaseInvoiceListKind &kind);
    const PurchaseInvoiceListKind &kind() const { return kind_; }

protected:
    void listLoaded(Connection &conn) override;
    QueryCondition dialogCondition() override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    QColor rowColour(const RecordSet &rs, int record) const override;
    void gridFilled() override;
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
    QString deleteRightCode(Connection &conn, qint64 id) override;
    DocumentResult openDocument(const DocumentOpen &open) override;
    WindowArgs queryDialogArgs() const override;
    bool unloadsQueryDialogOnClose() override;

private:
    const PurchaseInvoiceListKind &kind_;
};

// The query dialog "发票查询条件" the four lists share, told the kind it
// serves through InvoiceType before it is shown. While it stays loaded it
// remembers each kind's confirmed conditions (InvoiceQueryMemory); OK starts
// the query of the open list of its kind.
class Cg_InvoiceQuery : public QueryDialog, public ParameterizedWindow<InvoiceQueryParams> {
    Q_OBJECT
public:
    explicit Cg_InvoiceQuery(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();

    int InvoiceType = 0;
    void setWindowParams(const InvoiceQueryParams &params) override { InvoiceType = params.InvoiceType; }

    // The fields and options as they stand, and written back.
    InvoiceQuerySnapshot snapshot();
    void showSnapshot(const InvoiceQuerySnapshot &s);
    InvoiceQueryMemory &memory() { return memory_; }

protected:
    bool checkRanges() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    InvoiceQueryMemory memory_;
    bool helpSet_ = false;
};

inline constexpr WindowKind<ListWindowParams> Cg_InvoiceQCPT_ListKind{"Cg_InvoiceQCPT_List"};
inline constexpr WindowKind<ListWindowParams> Cg_InvoiceQCZy_ListKind{"Cg_InvoiceQCZy_List"};
inline constexpr WindowKind<ListWindowParams> Cg_InvoicePt_listKind{"Cg_InvoicePt_list"};
inline constexpr WindowKind<ListWindowParams> Cg_InvoiceZy_ListKind{"Cg_InvoiceZy_List"};

void registerPurchaseInvoiceListWindows(WindowRegistry &registry);

} // namespace ly
