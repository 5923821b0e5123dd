#pragma once
#include "templates/DocumentWindow.h"
#include "sales/contracts/Contract.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_C_ContractKind{"Xs_C_Contract"};

// The sales contract window "合同编制" (bill code "1411"): the document window
// with the contract's header fields 0 to 21 and its goods lines. What it
// checks, computes and stores is the business classes' (ContractLineRules,
// ContractStore, ContractActions); the window copies its fields and rows into
// a ContractDraft and back. Its own hooks: the currency fills the rate and its
// conversion flag, the due date may not come before the contract date, a
// quotation number fills the contract from that quotation, and the
// quotation's customer brings its salesperson, department and address.
class Xs_C_Contract final : public DocumentWindow {
    Q_OBJECT
public:
    explicit Xs_C_Contract(QWidget *parent = nullptr);

    const SalesOrderContext &context() const { return ctx_; }
    ContractDraft draft() const;
    ContractHeader contractHeader() const;
    ContractLine lineOfRow(int row) const;
    void showLine(int row, const ContractLine &line);

    // Copies the audited, open quotation whose number field 2 holds: its
    // header terms and, in place of every line shown, its lines. A number
    // that names none, or one not audited or closed, is told; a new contract
    // then starts afresh, an edited one only loses the number.
    void ImportQuotation();
    // After a field passed its check or was emptied: an empty currency
    // empties the rate; the quotation's customer brings his defaults.
    void FillCustomerDefaults(int index);
    // Tells `message` for header field `index`, which is checked again when
    // left or saved (and, with `takeFocus`, takes the focus when it is open).
    void refuseHeaderField(int index, const QString &message, int icon = IconStop, bool takeFocus = true);

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldAction(int index) override;
    void headerFieldChecked(int index) override;
    bool runStateAction(StateAction action) override;
    void applyOperatorRules() override;

private:
    // Whether the due date, as the window shows it, comes before the
    // contract date (both as dates; an empty or unreadable one never does).
    bool dueBeforeContractDate() const;

    SalesOrderContext ctx_;
    bool savingFields_ = false;
};

void registerContractWindows(WindowRegistry &registry);

} // namespace ly
