#pragma once
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/SellOutStore.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmSellOutKind{"KF_FrmSellOut"};

// The sales issue window "销售出库单" (bill code "1205"): the warehouse
// document template with header fields 0 delivery number (its hidden value
// the delivery's id), 1 warehouse, 2 number, 3 customer, 4 date, 5 receipt
// and issue class, 6 department, 7 transport way, 8 carrier, 9 business
// number, 10 remark, 11 maker, 12 auditor. Naming a delivery (a return on a
// red issue) copies its open lines into the grid; what it checks, stores and
// posts is SellOutStore's.
class KF_FrmSellOut final : public WarehouseDocumentWindow {
    Q_OBJECT
public:
    explicit KF_FrmSellOut(QWidget *parent = nullptr);

    // The issue as the window shows it.
    SellOutDraft draft() const;
    void showLine(int row, const SellOutLine &line);
    // Copies the delivery (or return) of field 0 into the window.
    void FillFromSource();

protected:
    bool loadDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    bool runStateAction(StateAction action) override;
    void applyOperatorRules() override;
    void enableDocumentControls(bool editing) override;
    void warehouseFieldChecked(int index) override;
    QString currentStockMessage(int row) override;
    CellCheck checkGridCell(int row, int col) override;

private:
    SellOutStore store() const;

    SellOutContext ctx_;
};

void registerSellOutWindows(WindowRegistry &registry);

} // namespace ly
