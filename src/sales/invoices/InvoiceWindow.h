#pragma once
#include "sales/deliveries/DeliveryPicker.h"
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
    // The folder of the tax program's table of issued VAT invoices (read from
    // the path file when the window loads).
    const QString &vatInvoiceFolder() const { return vatFolder_; }
    void setVatInvoiceFolder(const QString &folder) { vatFolder_ = folder; }
    // Fills the invoice from the issued VAT invoice whose number the VAT
    // number field holds (that field's check).
    void importIssuedInvoice();

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void recalcRow(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool runStateAction(StateAction action) override;
    void extraToolbarAction(const QString &key) override;
    void headerFieldAction(int index) override;
    void applyOperatorRules() override;
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    // A line's material as it shows: read, then shown (a document read
    // whole shows what it read with it).
    struct MaterialNames {
        QString name, model, unit;
    };
    MaterialNames readMaterial(const QString &code);
    // The same for every line's material, in their order, in one statement
    // however many lines.
    QVector<MaterialNames> readMaterials(const QVector<InvoiceLine> &lines);
    void showLine(int row, const InvoiceLine &line, const MaterialNames &names);
    void showMaterial(int row, const QString &code);
    void showMaterial(int row, const QString &code, const MaterialNames &names);
    QString cell(int row, InvoiceColumn column) const;
    void setCell(int row, InvoiceColumn column, const QString &text);
    InvoiceLine lineOfRow(int row) const;
    void setVoidButton();
    BillOutcome unreadableNumber() const;

    const InvoiceKind &kind_;
    InvoiceContext ctx_;
    QVector<QVector<InvoiceSource>> sources_; // by the row data of a picked line (its index + 1)
    QString vatFolder_;
    bool vatFolderRead_ = false;
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_I_RedInvoiceKind{"Xs_I_RedInvoice"};
inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_I_UseInvoiceKind{"Xs_I_UseInvoice"};
inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_I_UseRedInvoiceKind{"Xs_I_UseRedInvoice"};

class Xs_I_InvoiceBill final : public SalesInvoiceWindow {
    Q_OBJECT
public:
    explicit Xs_I_InvoiceBill(QWidget *parent = nullptr);
};

// The red ordinary invoice "1405": returns picked in, values stored negative.
class Xs_I_RedInvoice final : public SalesInvoiceWindow {
    Q_OBJECT
public:
    explicit Xs_I_RedInvoice(QWidget *parent = nullptr);
};

// The special VAT invoice "1406": the printed VAT number in field 2, whose
// check imports an issued invoice from the tax program's table.
class Xs_I_UseInvoice final : public SalesInvoiceWindow {
    Q_OBJECT
public:
    explicit Xs_I_UseInvoice(QWidget *parent = nullptr);
};

// The red special VAT invoice "1407".
class Xs_I_UseRedInvoice final : public SalesInvoiceWindow {
    Q_OBJECT
public:
    explicit Xs_I_UseRedInvoice(QWidget *parent = nullptr);
};

// The invoice window of a stored invoice's kind.
SalesInvoiceWindow *newInvoiceWindow(const InvoiceKind &kind, QWidget *parent = nullptr);

// Registers the invoice windows (called by registerAllWindows).
void registerInvoiceWindows(WindowRegistry &registry);

} // namespace ly
