#pragma once
#include "sales/DeliveryPicker.h"
#include "templates/DocumentWindow.h"

class QGroupBox;
class QRadioButton;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_I_InvoiceBillKind{"Xs_I_InvoiceBill"};

// The sales invoice window of every kind: the document window with the
// kind's header fields, the cash or credit choice (现销 / 赊销) and the
// invoice lines, with two keys of its own: "hd" picks delivery (or return)
// lines into the invoice, "zf" voids it. The kind gives bill code, rights,
// field map, sign, texts and limits; the ordinary invoice "1404" is
// Xs_I_InvoiceBill. What the window checks, stores, audits and voids is the
// business classes' (InvoiceStore, InvoicePosting, DeliveryPicker).
//
// Picked lines keep their delivery lines as row data; a new pick replaces
// the lines and the header data it brings, a line typed by hand has none.
class SalesInvoiceWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SalesInvoiceWindow(const InvoiceKind &kind, QWidget *parent = nullptr);

    QGroupBox *XsFlag = nullptr;
    QRadioButton *Option1 = nullptr; // 现销
    QRadioButton *Option2 = nullptr; // 赊销

    const InvoiceKind &kind() const { return kind_; }
    // The invoice as the window shows it.
    InvoiceDraft draft() const;
    // Fills the invoice from a pick (the picker's OK).
    void applyPick(const PickResult &pick);

protected:
    bool loadDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void recalcRow(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool runStateAction(StateAction action) override;
    void extraToolbarAction(const QString &key) override;
    void applyOperatorRules() override;
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    void showLine(int row, const InvoiceLine &line);
    void showMaterial(int row, const QString &code);
    QString cell(int row, InvoiceColumn column) const;
    void setCell(int row, InvoiceColumn column, const QString &text);
    InvoiceLine lineOfRow(int row) const;
    void setVoidButton();

    const InvoiceKind &kind_;
    InvoiceContext ctx_;
    long long rowVer_ = 0;
    QVector<QVector<InvoiceSource>> sources_; // by the row data of a picked line (its index + 1)
};

class Xs_I_InvoiceBill final : public SalesInvoiceWindow {
    Q_OBJECT
public:
    explicit Xs_I_InvoiceBill(QWidget *parent = nullptr);
};

// Registers the invoice windows (called by registerAllWindows).
void registerInvoiceWindows(WindowRegistry &registry);

} // namespace ly
