#pragma once
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/material-receipt/MaterialReceipt.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmMateInKind{"KF_FrmMateIn"};

// Header fields of the material receipt window, by index.
enum MaterialReceiptField {
    MrFieldInvoice = 0, // text the invoice number, tag its record id
    MrFieldDate = 1,
    MrFieldNumber = 2,
    MrFieldWarehouse = 3,
    MrFieldSupplier = 4,
    MrFieldClass = 5,
    MrFieldDepartment = 6,
    MrFieldPerson = 7,
    MrFieldRemark = 8,
    MrFieldMaker = 9,
    MrFieldChecker = 10,
    MrFieldPoster = 11,
};

// The material receipt window "材料入库单" (design and documents "1212"):
// receipts that carry a purchase invoice's cost into the warehouse books and
// move no stock. Choosing an invoice copies its lines and supplier; a copied
// receipt takes no further lines. Saving, deleting, audit and unaudit are
// MaterialReceiptStore's.
class KF_FrmMateIn final : public MaterialReceiptDocumentWindow {
    Q_OBJECT
public:
    explicit KF_FrmMateIn(QWidget *parent = nullptr);

    MaterialReceiptDraft draft() const;
    // The copy from the invoice of field 0; false with the message shown.
    bool FillFromSource();
    bool isCopied() const;

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool mayStartNew() override;
    void warehouseNewDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    bool runStateAction(StateAction action) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    void applyOperatorRules() override;
    void warehouseFieldChecked(int index) override;
    void enableDocumentControls(bool editing) override;

private:
    void setMaterialEditable(bool editable);
};

void registerMaterialReceiptWindows(WindowRegistry &registry);

} // namespace ly
