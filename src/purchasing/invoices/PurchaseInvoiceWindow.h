#pragma once
#include "purchasing/invoices/InvoiceParams.h"
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "templates/DocumentWindow.h"

class QCheckBox;

namespace ly {

class WindowRegistry;

// The purchase invoice window for all six kinds (InvoiceParams.h): the
// document window with header fields 0 to 18, the 现付 box and the lines of
// the kind's layout (design "1106" ordinary, "1108" VAT). The kind comes from
// the opener and changes to that of every invoice loaded, with its rights,
// title, colour, help and numbering; an invoice whose stored flags match no
// kind, or that needs the other layout, is refused rather than shown under
// wrong columns. Grid columns 1 and 2, left of the layout's first column and
// never shown, keep the order line a line was filled from; column 3 keeps the
// charge flag. A new invoice, once saved, gives the window the design of its
// kind's bill code (caption "红字普通采购发票" for a red ordinary one).
class Cg_InvoiceBill final : public DocumentWindow, public ParameterizedWindow<InvoiceBillParams> {
    Q_OBJECT
public:
    explicit Cg_InvoiceBill(QWidget *parent = nullptr);

    using DocumentWindow::setWindowParams;
    void setWindowParams(const InvoiceBillParams &params) override;

    int InvoiceType() const { return kind_; }
    QCheckBox *Chk_Xf = nullptr;

    const PurchaseInvoiceContext &context() const { return ctx_; }
    PurchaseInvoiceDraft draft() const;
    PurchaseInvoiceLine lineOfRow(int row) const;
    void showLine(int row, const PurchaseInvoiceLine &line);

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool mayStartNew() override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool runStateAction(StateAction action) override;
    void applyOperatorRules() override;
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;
    void printDocument(const QString &key) override;
    bool heldByAnotherDocument() const override { return held_; }

private:
    void setKind(int invoiceType);
    void showTitle();
    void showDraft(const PurchaseInvoiceDraft &d, bool lines);
    void takeSavedKindDesign();

    int kind_ = 3;
    PurchaseInvoiceContext ctx_;
    bool held_ = false; // posted, or named by a settlement, as loaded
    // An invoice of an order moves the order's invoiced totals: its supplier is the order's.
    SourceFieldsShown sources_{{IvFieldOrder}, {IvFieldOrder}, IvFieldSupplier};
};

void registerPurchaseInvoiceWindows(WindowRegistry &registry);

} // namespace ly
