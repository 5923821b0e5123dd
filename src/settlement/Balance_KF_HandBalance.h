#pragma once
#include "settlement/ManualSettlement.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/QueryDialog.h"
#include "templates/TickPicker.h"
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QTimer;
class QToolBar;

namespace ly {


// The filter dialog of settling by hand: a date range, a supplier, a material
// class and a material; the window builds its two conditions from them.
QueryDialogDesign handBalanceQueryDesign();
// The invoice picker (whole invoices: a double click ticks every line of the
// invoice number) and the receipt picker (single lines).
TickPickerDesign invoicePickerDesign();
TickPickerDesign receiptPickerDesign();

// "手工结算": picked invoices and receipt lines in two grids, the settlement
// lines with a totals row per material (wastes typed on the goods lines) and
// the charge lines (a warehouse and material named for a charge settled on
// its own); "结算" settles them through HandSettlementStore. Its two grid
// layouts and the settlement types are its set-up, read as it is shown.
class Balance_KF_HandBalance : public QWidget, public SetUpWindow {
    Q_OBJECT
public:
    explicit Balance_KF_HandBalance(QWidget *parent = nullptr);
    ~Balance_KF_HandBalance() override;
    bool setUpWhole() const override { return setUp_.whole(); }

    // The conditions the pickers list under (values bound): the filter
    // dialog's. The receipt picker reads within the operator's range.
    QueryCondition Str_InvoiceCondi;
    QueryCondition Str_ReceiptCondi;
    // What the pickers handed over: invoices by header id, receipt lines by id pair.
    QVector<long long> pickedInvoices;
    QVector<ReceiptLineId> pickedReceiptLines;

    // The toolbar's actions by key ("gl", "rkd", "fp", "js", "fh").
    void toolbarAction(const QString &key);
    void BuildManualSettleConditions();
    void LoadSettlementLines();
    void UpdateMaterialTotals();
    // What the grids say, as the store takes it.
    HandSettlement settlement() const;
    void SettleByHand();

    // The dialog and pickers, made at first use and kept while the window lives.
    QueryDialog *queryDialog();
    TickPicker *invoicePicker();
    TickPicker *receiptPicker();

    QToolBar *SzToolbar1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *Combo1 = nullptr;
    Grid *BanlGrid1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    Grid *BanlGrid2 = nullptr;
    EntryGrid *charges = nullptr; // the charge lines grid's editing
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    GridLayout topLayout;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void readSetUp();
    void leaveWithoutSetUp();
    bool goodsLine(int row) const;
    bool wasteCol(int col) const;
    void onTopKey(KeyCode &key);
    void afterTopEdit();
    CellCheck checkChargeCell(int row, int col);

    QPointer<QueryDialog> query_;
    QPointer<TickPicker> invoices_;
    QPointer<TickPicker> receipts_;
    bool editStarted_ = false;
    WindowSetUp setUp_{this};
};

inline constexpr WindowKind<> Balance_KF_HandBalanceKind{"Balance_KF_HandBalance"};

} // namespace ly
