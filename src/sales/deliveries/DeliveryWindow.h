#pragma once
#include "sales/deliveries/ConsignBillWindow.h"
#include "sales/deliveries/Delivery.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_C_ConsignBillKind{"Xs_C_ConsignBill"};

// The delivery window "发货单" (bill code "1402", titled "INVOICE"): the
// document window with the delivery's header fields 0 to 22, the cash or
// credit choice (现销 / 赊销) and the delivery's lines. Open mode "4" enters
// the receipt of an audited delivery ("发货单回执": only the delivered and
// received quantities and the shortfall cause are open, through the button
// 回执), mode "5" opening deliveries ("发货单期初录入"). What it checks,
// computes, stores and prints is the business classes' (DeliveryStore,
// DeliveryLineRules, DeliveryPrints); the window copies its fields and rows
// into a DeliveryDraft and back. 回执 is offered in the other open modes too:
// it enters the receipt of the delivery shown in the same way.
class Xs_C_ConsignBill final : public ConsignBillWindow {
    Q_OBJECT
public:
    explicit Xs_C_ConsignBill(QWidget *parent = nullptr);

    // Where the spreadsheet prints take their templates and leave the filled
    // workbooks: the program's folder and a temporary folder unless set.
    QString printTemplateFolder;
    QString printOutputFolder;

    bool receiptMode() const;
    // The delivery as the window shows it.
    DeliveryDraft draft() const;
    DeliveryLine lineOfRow(int row) const;
    void showLine(int row, const DeliveryLine &line);
    void showHeader(const DeliveryHeader &header, const QVector<int> &fields);

    // Fills the delivery from the order whose number field 2 holds.
    void FillFromSource();

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldAction(int index) override;
    void headerFieldChecked(int index) override;
    bool headerLookupText(int index, QString &initialText) override;
    bool runStateAction(StateAction action) override;
    void printDocument(const QString &key) override;
    void extraToolbarAction(const QString &key) override;
    void applyOperatorRules() override;
    bool applyExtraOpenMode(OpenMode mode) override;
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    void setTitles(const QString &title);
    void print(const QString &key);
    // The receipt's columns ("005", "007", "014") open and every other one
    // closed, or the layout's edit flags back.
    void setReceiptColumns(bool receipt);

    bool receiptEntry_ = false; // a receipt entered with 回执 outside open mode "4"
    QVector<bool> editFlags_;
};

// Registers the delivery window (called by registerAllWindows).
void registerDeliveryWindows(WindowRegistry &registry);

} // namespace ly
