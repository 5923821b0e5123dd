#pragma once
#include "warehouse/opening/OpeningPurchaseReceipt.h"
#include "warehouse/posting/PurchaseReceiptWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmStartStockInKind{"KF_FrmStartStockIn"};

// The opening purchase receipt window "期初采购入库单" (bill code "1211"): the
// purchase receipt's header fields (0 notice number, its hidden value the
// notice's id, 1 date, 2 number, 3 warehouse, 4 supplier, 5 receive/issue
// category, 6 department, 7 person, 8 transport way, 9 carrier, 10 remark,
// 11 maker, 12 warehouse auditor, 13 posted by) and grid without brand,
// package and packing. Any material may be received; nothing is posted, so
// there is no stock query and no stock-limit warning. A new warehouse clears
// the lines' storage areas. Once the warehouse initialisation is complete
// no receipt is started, edited or deleted any more.
class KF_FrmStartStockIn final : public PurchaseReceiptWindow<OpeningPurchaseReceiptStore> {
    Q_OBJECT
public:
    explicit KF_FrmStartStockIn(QWidget *parent = nullptr);

protected:
    void noticeLinesShown() override;
    DocumentShowing readDocument(qint64 id) override;
    bool mayStartNew() override;
    DeleteResult deleteDocument(qint64 id) override;
    void applyOperatorRules() override;

private:
    void clearAreas();
    // Plan amounts in the amount format, as the line checks write them.
    void formatPlanMoney();

    bool areasFollowWarehouse_ = false;
};

void registerOpeningPurchaseReceiptWindows(WindowRegistry &registry);

} // namespace ly
