#pragma once
#include "templates/DocumentWindow.h"
#include "sales/quotations/Quotation.h"

#include <array>

class QCheckBox;
class QRadioButton;
class QPushButton;

namespace ly {

class WindowRegistry;

// What the sales platform gives the quotation window besides the document:
// the material (code or name) whose material fills line 1 of the new quotation.
struct QuotationOpen {
    DocumentOpen open{};
    QString Mnumber_Str{};
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_Q_QuotationKind{"Xs_Q_Quotation"};
inline constexpr WindowKind<QuotationOpen, DocumentResult> Xs_Q_QuotationPrefillKind{"Xs_Q_Quotation"};

// The quotation window "报价单" (bill code "1410"): the document window with
// the quotation's header fields 0 to 16, the four flags 长期, 海外, 急料 and
// Cdown (which a new quotation keeps from the one shown before), and the
// quotation's lines. What it checks, computes and stores is the business
// classes' (QuotationLineRules, QuotationStore, QuotationActions,
// QuotationPrint); the window copies its fields and rows into a
// QuotationDraft and back.
class Xs_Q_Quotation final : public DocumentWindow, public ParameterizedWindow<QuotationOpen> {
    Q_OBJECT
public:
    explicit Xs_Q_Quotation(QWidget *parent = nullptr);

    void setWindowParams(const DocumentOpen &params) override;
    void setWindowParams(const QuotationOpen &params) override;

    QString Mnumber_Str; // read while the window loads
    std::array<QCheckBox *, 4> Check1{};

    // Where the print takes its template and leaves the filled workbook: the
    // program's folder and a temporary folder unless set.
    QString printTemplateFolder;
    QString printOutputFolder;

    const SalesOrderContext &context() const { return ctx_; }
    QuotationDraft draft() const;
    QuotationHeader quotationHeader() const;
    QuotationLine lineOfRow(int row) const;
    void showLine(int row, const QuotationLine &line);

    // The customer's salesperson, department and delivery address for field
    // 2; for any field an emptied currency empties the exchange rate.
    void FillCustomerDefaults(int index);

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool headerLookupText(int index, QString &initialText) override;
    bool runStateAction(StateAction action) override;
    void printDocument(const QString &key) override;
    void applyOperatorRules() override;
    // A buyer pages through every customer's documents, as he answers them.
    std::optional<QString> customerRangeOperator() const override { return ctx_.answerRange(); }
    void afterOpenMode() override;

private:

    SalesOrderContext ctx_;
};

// The close-cause dialog "报价单关闭状态": 转订单 (chosen when it opens),
// 转合同, 作废; OK gives the chosen caption, Cancel and the close box nothing.
struct QuotationCloseCause {
    QString Str_CloseCause{};
};

class Xs_Q_QuotationStatus final : public QDialog, public ParameterizedWindow<NoParams>,
                                   public ResultWindow<QuotationCloseCause> {
    Q_OBJECT
public:
    explicit Xs_Q_QuotationStatus(QWidget *parent = nullptr);

    void setWindowParams(const NoParams &) override;
    QuotationCloseCause windowResult() const override { return result_; }

    std::array<QRadioButton *, 3> Opt_Check{};
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;

private:
    QuotationCloseCause result_;
};

inline constexpr WindowKind<NoParams, QuotationCloseCause> Xs_Q_QuotationStatusKind{"Xs_Q_QuotationStatus"};

// Registers the quotation window and its close-cause dialog.
void registerQuotationWindows(WindowRegistry &registry);

} // namespace ly
