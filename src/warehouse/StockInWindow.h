#pragma once
#include "warehouse/InOutDocumentWindow.h"
#include "warehouse/StockInLineRules.h"
#include "warehouse/StockInStore.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmStockInKind{"KF_FrmStockIn"};

struct StockInWindowTraits {
    using Store = StockInStore;
    using Draft = StockInDraft;
    using Line = StockInLine;
    static constexpr long long StockInLine::*sourceLine = &StockInLine::noticeSubId;
};

// The purchase receipt window "采购入库单" (bill code "1201"): the warehouse
// document template with header fields 0 notice number (its hidden value the
// notice's id), 1 date, 2 number, 3 warehouse, 4 supplier, 5 receive/issue
// category, 6 department, 7 person, 8 transport way, 9 carrier, 10 remark,
// 11 maker, 12 warehouse auditor, 13 posted by. Naming a notice (a return
// notice on a red receipt) copies its open lines into the grid; what it
// checks, stores and posts is StockInStore's.
class KF_FrmStockIn final : public InOutDocumentWindow<StockInWindowTraits> {
    Q_OBJECT
public:
    explicit KF_FrmStockIn(QWidget *parent = nullptr);

    StockInDraft draft() const override;
    void FillFromSource() override;

protected:
    void showHeader(const StockInDraft &d) override;
    void enableDocumentControls(bool editing) override;
    StoredQuery headerLookupQuery(int index) override;
    CellCheck checkGridCell(int row, int col) override;

private:
    void keepNoticeLineOfMaterial(int row, const QString &material);
};

void registerStockInWindows(WindowRegistry &registry);

} // namespace ly
