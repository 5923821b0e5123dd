#pragma once
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/stocktake/Stocktake.h"
#include "warehouse/posting/WarehouseDocumentState.h"

class QLabel;

namespace ly {

class WindowRegistry;

// The keys a stocktake window offers in browse state, decided by what is
// shown: nothing, or a stocktake in its state (whether its activation still
// holds included).
struct StocktakeKeys {
    bool activate = false; // 激活 jh
    bool post = false;     // 记帐 jz
    bool undo = false;     // 恢复 re
    bool countSheet = false; // 制表 zb
    bool activeMark = false; // Label1 "激活"
    bool operator==(const StocktakeKeys &) const = default;
};
StocktakeKeys stocktakeBrowseKeys(const std::optional<StocktakeDraft> &shown, const std::array<int, 8> &stockOptions);

// 盘点单 (bill code "1208"): the warehouse document window of one warehouse's
// count. Header fields 0 number, 1 warehouse, 2 date, 3 department, 4 gain
// category, 5 loss category, 6 handler, 7 remark, 8 posted by, 9 maker; grid
// columns "001" material, "002" name, "003" model, "004" unit, "005" area,
// "006" batch, "007" book quantity, "008" counted quantity, "009" difference,
// "010" plan price, "011" price, "012" plan money, "013" money, "014" cause.
// Its own keys: 盘库 pk (the whole warehouse's book stock), 选择 choice (the
// materials picked by class), 制表 zb (the count sheet), 激活 jh, 记帐 jz,
// 恢复 re and 刷新 sx (book quantities read again), the state actions through
// the stocktake store. Messages of its own carry the title "澜岳ERP-库存管理".
class KF_FrmPDD : public WarehouseDocumentWindow {
    Q_OBJECT
public:
    explicit KF_FrmPDD(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // "激活": shown while the activation holds

    StocktakeDraft draft() const;
    // The keys' own actions, as the toolbar runs them.
    void LoadBookStock();
    void PickStocktakeMaterials(const QStringList &materials);
    void RefreshBookQuantity();
    void ActivateStocktake();
    void PostStocktake();
    void UndoStocktakePost();
    // 制表: the five columns the counters must not see hidden around the
    // count sheet's preview, each shown again afterwards as it was.
    void PrintCountSheet();
    // The count sheet's heading: the stocktake's fields, three lines and a blank one.
    QStringList countSheetHeading() const;
    static const QStringList &countSheetHiddenColumns();

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void extraToolbarAction(const QString &key) override;
    void enableDocumentControls(bool editing) override;
    void applyOperatorRules() override;
    void blankDocument() override;
    QString currentStockMessage(int row) override;

private:
    StocktakeStore store() const;
    void readBookQuantity(int row);
    CellCheck checkMaterialCell(int row, const QString &t);
    CellCheck checkAreaCell(int row, const QString &t);
    CellCheck checkBatchCell(int row);
    void showLines(const QVector<StocktakeLine> &lines);
    void showLine(int row, const StocktakeLine &l);
    StocktakeLine lineOfRow(int row) const;
    void showBrowseKeys();
    // A state action's outcome told in the stocktake's title, then the
    // document on file shown, whether it went through (`what`) or was refused.
    bool stateAction(const BillOutcome &outcome, Committed what);
    bool requireWarehouse();
    void clearLines();
    bool mayAct(const QString &right);
    int tellTitled(const QString &prompt, int buttons, int icon);

    WarehouseContext ctx_;
    std::optional<StocktakeDraft> shown_;
    bool linesFollowWarehouse_ = false;
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmPDDKind{"KF_FrmPDD"};

void registerStocktakeWindow(WindowRegistry &registry);

} // namespace ly
