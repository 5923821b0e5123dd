#pragma once
#include "templates/TickPicker.h"
#include "warehouse/posting/WarehouseDocumentList.h"
#include "warehouse/posting/PurchaseLineWriteOff.h"

class QPushButton;
class QRadioButton;

namespace ly {

class WindowRegistry;

// 材料入库单列表查询条件: dates and numbers (ranges), warehouse, invoice,
// department, material class and code on "基本条件"; amount and quantity
// ranges on "辅助条件"; the audit state. Without a warehouse the list keeps to
// the operator's warehouses and to receipts without one; an invoice number
// filters only when a lookup chose it.
class KF_FrmMateInCxtj : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Invoice = 5, Dept = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
    };
    explicit KF_FrmMateInCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

// What the list hands its purchase receipt chooser: the action (Bln: true a
// write-off, false its undo), how the lines are matched (the list's
// Option2) and the supplier and material codes of its selected rows.
struct StockChoiceParams {
    bool Bln = true;
    WriteOffMatch match = WriteOffMatch::Material;
    QStringList strWhCode{};  // supplier codes, grid order, duplicates kept
    QStringList strMnumber{}; // material codes of the same rows
};
// The marked lines in grid order (StrTemp1 / StrTemp2 pairwise); empty after
// 退出, the close box, or OK with nothing marked.
struct StockChoiceResult {
    QVector<PurchaseLineKey> lines{};
};

// 采购入库单选择: the purchase receipt lines of the list's suppliers or
// materials that the action may take, by receipt id. A click selects or
// deselects a row, several at once; 选定 marks exactly the selected rows, a
// double click toggles a row's mark; OK hands the marked lines back.
class KF_FrmStockChoice : public TickPicker,
                          public ParameterizedWindow<StockChoiceParams>,
                          public ResultWindow<StockChoiceResult> {
    Q_OBJECT
public:
    explicit KF_FrmStockChoice(QWidget *parent = nullptr);
    static TickPickerDesign pickerDesign();

    void setWindowParams(const StockChoiceParams &params) override;
    StockChoiceResult windowResult() const override { return result_; }

    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // 选定(&C).
    void markSelected();

    QPushButton *CmdChoice = nullptr;

private:
    StockChoiceResult result_;
};

// 材料入库单列表: one row per material receipt line of KF_V_MateIn, hidden
// columns 1 to 3 the invoice id and number and the supplier code; opens a
// receipt in KF_FrmMateIn, starts one, deletes one through the material
// receipt's store (which reads the invoice from the locked header), and
// writes purchase receipt lines off against the selected rows (核销) or
// undoes that (弃销) through the chooser.
class KF_FrmMateInCxjg : public StoreDeletingList {
    Q_OBJECT
public:
    explicit KF_FrmMateInCxjg(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();

    QRadioButton *Option1 = nullptr; // 按物料核销
    QRadioButton *Option2 = nullptr; // 按供应商核销

    // Rows picked for the write-off (a click toggles one, several at once).
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // The chooser's inputs from the selected rows.
    StockChoiceParams choiceParams(bool writeOff) const;
    // 核销 and 弃销 once the chooser has handed lines back.
    void WriteOffBill(const QVector<PurchaseLineKey> &lines);
    void UndoWriteOff(const QVector<PurchaseLineKey> &lines);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    DocumentResult openDocument(const DocumentOpen &open) override;
    void ownAction(const QString &key) override;
};

inline constexpr WindowKind<ListWindowParams> KF_FrmMateInCxjgKind{"KF_FrmMateInCxjg"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmMateInCxtjKind{"KF_FrmMateInCxtj"};
inline constexpr WindowKind<StockChoiceParams, StockChoiceResult> KF_FrmStockChoiceKind{"KF_FrmStockChoice"};

void registerMaterialReceiptListWindows(WindowRegistry &registry);

} // namespace ly
