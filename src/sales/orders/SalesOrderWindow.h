#pragma once
#include "templates/DocumentWindow.h"
#include "sales/orders/SalesOrder.h"

#include <array>

class QCheckBox;

namespace ly {

class WindowRegistry;

// What the order list gives the order window besides the document: CgHdbz
// when the list works for purchasing, so that a buyer who opens an
// unanswered order lands in its edit at once.
struct SalesOrderOpen {
    DocumentOpen open{};
    bool CgHdbz = false;
};

// The dispatcher, reports and the other lists open the order with DocumentOpen;
// the order list uses the second handle when it opens an order for a reply.
inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_O_OrderBillKind{"Xs_O_OrderBill"};
inline constexpr WindowKind<SalesOrderOpen, DocumentResult> Xs_O_OrderBillReplyKind{"Xs_O_OrderBill"};

// The sales order window "订单编制" (bill code "1401"): the document window
// with the order's header fields 0 to 29, the four flags 长期, 海外, 急料 and
// Cdown, and the order's lines. What it checks, computes, stores and prints
// is the business classes' (SalesOrderStore, SalesOrderLineRules,
// SalesOrderActions, SalesOrderImport, SalesOrderPrints); the window copies
// its fields and rows into a SalesOrderDraft and back.
//
// Operators of department 2 (buyers) edit only the buyer's reply: header
// fields 1 to 27 and grid columns 1 to 19 stay read-only for them; everyone
// else leaves the reply columns 20 to 26 alone, and operators outside
// management do not see the purchase price and amount (columns 21, 22).
class Xs_O_OrderBill final : public DocumentWindow, public ParameterizedWindow<SalesOrderOpen> {
    Q_OBJECT
public:
    explicit Xs_O_OrderBill(QWidget *parent = nullptr);

    void setWindowParams(const DocumentOpen &params) override;
    void setWindowParams(const SalesOrderOpen &params) override;

    // Set by the order list for purchasing (read while the window loads).
    bool CgHdbz = false;
    std::array<QCheckBox *, 4> Check1{};

    // Where the spreadsheet prints take their templates and leave the filled
    // workbooks: the program's folder and a temporary folder unless set.
    QString printTemplateFolder;
    QString printOutputFolder;

    const SalesOrderContext &context() const { return ctx_; }
    // The order as the window shows it (header fields, flags, lines), and its
    // header alone.
    SalesOrderDraft draft() const;
    SalesOrderHeader orderHeader() const;
    SalesOrderLine lineOfRow(int row) const;
    void showLine(int row, const SalesOrderLine &line);

    // The customer's salesperson, department and delivery address for field 4;
    // for any field an emptied currency empties the exchange rate.
    void FillCustomerDefaults(int index);

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldAction(int index) override;
    void headerFieldChecked(int index) override;
    bool headerLookupText(int index, QString &initialText) override;
    bool runStateAction(StateAction action) override;
    void printDocument(const QString &key) override;
    void applyOperatorRules() override;
    // A buyer pages through every customer's documents, as he answers them.
    std::optional<QString> customerRangeOperator() const override { return ctx_.answerRange(); }
    void afterOpenMode() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    void importSource(int index);

    SalesOrderContext ctx_;
};

// The order's flags 长期, 海外, 急料 and Cdown as the check boxes Check1_0 to
// Check1_3 of `window`, in a row from (`leftTwips`, `topTwips`).
std::array<QCheckBox *, 4> makeOrderFlagBoxes(QWidget *window, int leftTwips, int topTwips);

// Registers the sales order window (called by registerAllWindows).
void registerSalesOrderWindows(WindowRegistry &registry);

} // namespace ly
