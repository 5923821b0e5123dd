#pragma once
#include "warehouse/posting/InOutDocumentWindow.h"
#include "warehouse/sell-out/SellOutStore.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmSellOutKind{"KF_FrmSellOut"};

// A row's data keeps its delivery line and the stored line it shows.
using SellOutWindowTraits =
    InOutTraits<SellOutStore, SellOutDraft, SellOutLine, &SellOutLine::consignSubId, &SellOutLine::storedSubId>;

// The sales issue window "销售出库单" (bill code "1205"): the warehouse
// document template with header fields 0 delivery number (its hidden value
// the delivery's id), 1 warehouse, 2 number, 3 customer, 4 date, 5 receipt
// and issue class, 6 department, 7 transport way, 8 carrier, 9 business
// number, 10 remark, 11 maker, 12 auditor. Naming a delivery (a return on a
// red issue) copies its open lines into the grid; what it checks, stores and
// posts is SellOutStore's.
class KF_FrmSellOut final : public InOutDocumentWindow<SellOutWindowTraits> {
    Q_OBJECT
public:
    explicit KF_FrmSellOut(QWidget *parent = nullptr);

    SellOutDraft draft() const override;
    // Copies the delivery (or return) of field 0 into the window.
    void FillFromSource() override;

protected:
    DocumentShowing readHeader(const SellOutDraft &d) override;
    void enableDocumentControls(bool editing) override;
    void applyOperatorRules() override;
    CellCheck checkGridCell(int row, int col) override;

private:
    void keepDeliveryLineOfMaterial(int row, const QString &material);
};

void registerSellOutWindows(WindowRegistry &registry);

} // namespace ly
