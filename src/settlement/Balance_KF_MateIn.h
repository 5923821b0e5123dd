#pragma once
#include "settlement/CostingReceiptActions.h"
#include "settlement/SettlementDocumentSteps.h"
#include "settlement/CostingReceiptStore.h"
#include "templates/WarehouseDocumentWindow.h"

namespace ly {

inline constexpr WindowKind<DocumentOpen, DocumentResult> Balance_KF_MateInKind{"Balance_KF_MateIn"};

// Header fields of the costing receipt window.
enum CostingReceiptField {
    CrFieldDate = 0,
    CrFieldNumber = 1,
    CrFieldWarehouse = 2,
    CrFieldSupplier = 3,
    CrFieldClass = 4,
    CrFieldDepartment = 5,
    CrFieldPerson = 6,
    CrFieldRemark = 7,
    CrFieldMaker = 8,
    CrFieldChecker = 9,
    CrFieldPoster = 10,
};

// The costing receipt window "材料入库单" (design "1214", documents "1212"):
// material receipts that carry the purchase cost, kept without moving stock.
// Saving is CostingReceiptStore's; audit, unaudit, the edit guard and
// deletion are CostingReceiptActions'. A loaded receipt shows its plan
// columns as the window last had them until its warehouse is checked.
class Balance_KF_MateIn final : public SettlementDocumentSteps<MaterialReceiptDocumentWindow, CostingReceiptActions> {
    Q_OBJECT
public:
    explicit Balance_KF_MateIn(QWidget *parent = nullptr);

    // What the window holds, as the store saves it.
    CostingReceiptDraft draft() const;

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool mayStartNew() override;
    void warehouseNewDefaults() override;
    bool saveDocument() override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    void applyOperatorRules() override;
};

} // namespace ly
