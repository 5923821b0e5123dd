#pragma once
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/opening/OpeningStock.h"

namespace ly {

class WindowRegistry;

// 期初数据录入 (bill code "1213"): the warehouse document window of one
// warehouse's opening stock, without colours, audit or posting. Header
// fields 0 number, 1 warehouse, 2 supplier, 3 department, 4 person, 5 posted
// by (cost accounting's mark: a posted bill is neither edited nor deleted);
// grid columns "001" material, "002" name, "003" model, "004" unit, "005"
// area, "006" batch, "007" quantity, "008" price, "009" amount, "010" expiry
// date. Open mode "1" goes through every opening bill of the account set.
// Once the initialisation is complete the window only shows and prints.
class KF_StartInput : public WarehouseDocumentWindow {
    Q_OBJECT
public:
    explicit KF_StartInput(QWidget *parent = nullptr);

    OpeningStockDraft draft() const;

    // The area, batch and expiry columns by the options alone (a blank window).
    void VisulGrid();

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    bool mayStartNew() override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void lineDeleted() override { showBatchAndExpiry(); }
    void applyOperatorRules() override;
    void warehouseFieldChecked(int index) override;
    void enableDocumentControls(bool editing) override;
    void blankDocument() override;
    QString currentStockMessage(int row) override;
    // Always the default layout: opening stock knows no plan prices.
    QString printLayoutCode() const override { return QStringLiteral("default"); }

private:
    OpeningStockStore store() const;
    void showLines(const QVector<OpeningStockLine> &lines);
    void showLine(int row, const OpeningStockLine &l);
    OpeningStockLine lineOfRow(int row) const;
    // While batches (expiry dates) are managed, their column shows when a
    // line's material keeps them.
    void showBatchAndExpiry();
    // Whether the warehouse still takes opening entries; told when not.
    bool judgeWarehouse(const QString &warehouse);

    WarehouseContext ctx_;
    QDate loadedDate_;
    // Whether the warehouse initialisation was completed, as the window's
    // set-up read it: 新增, 修改 and 删除 stay off once it is.
    bool initDone_ = false;
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_StartInputKind{"KF_StartInput"};

void registerOpeningStockWindow(WindowRegistry &registry);

} // namespace ly
