#pragma once
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/orders/PurchaseOrder.h"
#include "templates/DocumentWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_orderinputKind{"Cg_orderinput"};

// The purchase order window "采购订单" (bill code "1102"): the document window
// with the order's header fields 0 to 24 and its lines. What it checks,
// computes, fills, stores and prints is the business classes'
// (PurchaseOrderStore, PurchaseOrderLineRules, PurchaseOrderActions,
// PurchaseOrderPrint); the window copies its fields and rows into a
// PurchaseOrderDraft and back. Grid columns 1 to 4, left of the layout's first
// column and never shown, keep the tax rate and the amounts without tax.
class Cg_orderinput final : public DocumentWindow {
    Q_OBJECT
public:
    explicit Cg_orderinput(QWidget *parent = nullptr);

    // Where the spreadsheet print finds "PO TO VENDOR1.xlsx" and leaves the
    // filled workbook: the program's folder and a temporary folder unless set.
    QString printTemplateFolder;
    QString printOutputFolder;

    const PurchaseOrderContext &context() const { return ctx_; }
    PurchaseOrderDraft draft() const;
    PurchaseOrderHeader orderHeader() const;
    PurchaseOrderLine lineOfRow(int row) const;
    void showLine(int row, const PurchaseOrderLine &line);

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool headerLookupText(int index, QString &initialText) override;
    bool runStateAction(StateAction action) override;
    void printDocument(const QString &key) override;
    void applyOperatorRules() override;
    void enableDocumentControls(bool editing) override;

private:
    void showDraft(const PurchaseOrderDraft &d, bool lines);

    PurchaseOrderContext ctx_;
    // The plan or the sales order the order is filled from; the supplier stays the operator's.
    SourceFieldsShown sources_{{PoFieldPlan, PoFieldSalesOrder}, {}, -1};
};

// Registers the purchase order window, its list and the list's query dialog.
void registerPurchaseOrderWindows(WindowRegistry &registry);

} // namespace ly
