#pragma once
#include "sales/returns/SalesReturn.h"
#include "sales/deliveries/ConsignBillWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_Q_QuitWareKind{"Xs_Q_QuitWare"};

// The sales return window "退货单" (bill code "1403"): the document window
// with the return's header fields 0 to 13, the cash or credit choice and the
// return's lines, shown positive. Header field 2 names the source delivery:
// leaving it changed fills the return from that delivery (ReturnSourceReader),
// emptying it forgets the delivery. Once saved the source is fixed: an edit,
// by 修改 or F3, locks the number and the source, and with a source also the
// sell type, the customer and the cash/credit choice. With the option
// Xs_IfConsign on, the source is required, the material code cannot be typed,
// 增行 is hidden and a double click on a blank row opens no editor.
class Xs_Q_QuitWare final : public ConsignBillWindow {
    Q_OBJECT
public:
    explicit Xs_Q_QuitWare(QWidget *parent = nullptr);

    // The return as the window shows it.
    ReturnDraft draft() const;
    ReturnLine lineOfRow(int row) const;
    void showLine(int row, const ReturnLine &line);
    // The source delivery and order the next save of a new return writes.
    const ReturnSource &source() const { return source_; }

    // Fills the return from the delivery whose number field 2 holds.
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
    bool runStateAction(StateAction action) override;
    void applyOperatorRules() override;
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    ReturnSource source_;
};

// Registers the return window, its list and the list's query dialog.
void registerReturnWindows(WindowRegistry &registry);

} // namespace ly
