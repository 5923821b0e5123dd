#pragma once
#include "sales/platform/SalesPlatformQueries.h"
#include "templates/WorkbenchWindow.h"
#include "widgets/WindowRegistry.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ly {

class EntryGrid;

// The sales platform "销售平台": the stock on hand and the virtual stock in
// one list searched by model, the supplier quotes, transactions, virtual
// stock and own customer quotations of the chosen row below, a new
// quotation from a row, and once a second the reminders of new demands, new
// orders and orders awaiting audit, whose clicks open the counted rows.
class Gy_CusDemand : public WorkbenchWindow {
    Q_OBJECT
public:
    // The detail grids of the page, in the order of their tabs.
    enum Detail { QuotesToday, QuotesBefore, PurchaseLines, SalesLines, VirtualStock, OwnToday, OwnRecent };

    explicit Gy_CusDemand(QWidget *parent = nullptr);
    ~Gy_CusDemand() override;

    // --- state ---------------------------------------------------------------
    QueryCondition Str_ListCondi;   // the stock list's condition
    bool Bl_WithVirtual = false;    // the list also shows virtual stock
    QString Str_DeptCode;           // the operator's department code, read at load
    QString Str_CurModel;           // the model of the row chosen last
    bool ChaXun_Pd = false;         // the stock query dialog's OK
    // The reminders' conditions as the clicks hand them on (" WHERE ...");
    // empty while the reminder counts nothing.
    QueryCondition Str_DemandCondi, Str_OrderCondi, Str_AuditCondi;

    // --- controls --------------------------------------------------------------
    QLabel *TsLabelDj = nullptr;  // demands
    QLabel *TsLabelDj1 = nullptr; // new orders
    QLabel *TsLabelDj2 = nullptr; // orders awaiting audit ("000" only)
    QLabel *TsLabel4 = nullptr;   // "刷新"
    QLabel *TsLabel5 = nullptr;   // "型号查询"
    QComboBox *Combo1 = nullptr;  // similarity
    QLineEdit *Text1 = nullptr;   // model
    QPushButton *Command2 = nullptr; // "实际库存"
    Grid *CxbbGrid = nullptr;
    EntryGrid *cellEditor() const { return editor_.get(); }

    PlatformMode mode() const { return operator_.mode(); }
    const PlatformOperator &platformOperator() const { return operator_; }

    // --- actions ---------------------------------------------------------------
    void RefreshStockList();
    void SelectPlatformRow();
    void ModelSearch();
    void ActualStock();
    void StockQuery();
    void NewQuotationFromRow();
    void UploadStock();
    void PollReminders();
    void DemandPromptClicked();
    // A click on the new-order prompt (false) or the audit prompt (true).
    void OpenOrderPrompt(bool audit);
    // The contacts of the supplier of a quote row (of QuotesToday or QuotesBefore).
    void SupplierContacts(int detail);
    void QuotationQuery();

protected:
    void afterLoad() override;
    void keyChosen(int page, const WorkbenchKey &key) override;
    void beforeClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static WorkbenchConfig platformConfig(Gy_CusDemand *self);
    void blankReminders();
    QString currentModelText() const;

    PlatformOperator operator_;
    std::unique_ptr<EntryGrid> editor_;
};

inline constexpr WindowKind<> Gy_CusDemandKind{"Gy_CusDemand"};

void registerSalesPlatform(WindowRegistry &registry);

} // namespace ly
