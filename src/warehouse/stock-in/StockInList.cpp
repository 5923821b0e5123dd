/*
 * Builds the purchase receipt's list window and its query dialog from the shared warehouse designs
 * and registers both. One set of names feeds the two designs, so the dialog's condition and the
 * list's rows rest on the same view. The list adds its line table, deletion and messages, and
 * leaves the rules of a delete to StockInStore.
 */
#include "warehouse/stock-in/StockInList.h"

#include "core/CodeLookup.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "warehouse/stock-in/StockInStore.h"

#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QTabWidget>

namespace ly {

namespace {

// Used by both the list's messages and the store rules, so a vanished receipt is reported in the
// same words.
const QString kVanished = QStringLiteral("此采购入库单已被其他用户删除!");

} // namespace

namespace {

// Read when a design is built, after every constant it names.
WarehouseListNames names()
{
    return purchaseReceiptListNames(QStringLiteral("采购入库单"), QStringLiteral("KF_FrmStockIn"),
                                    QStringLiteral("kf_StockInList"), QStringLiteral("KF_V_StockIn"),
                                    kRightStockInEdit);
}

} // namespace

// Only the five arguments vary: the column names below are fixed, so a view passed here must carry
// them.
WarehouseListNames purchaseReceiptListNames(const QString &document, const QString &form, const QString &gridCode,
                                            const QString &view, const QString &rightCode)
{
    return {
        .document = document,
        .form = form,
        .gridCode = gridCode,
        .view = view,
        .rightCode = rightCode,
        .dateLabel = QStringLiteral("入库日期:"),
        .sourceColumn = QStringLiteral("ReceiptID"),
        .sourceNumberColumn = QStringLiteral("ReceiptNum"),
        .sourceLabel = QStringLiteral("收料通知单号:"),
        .partnerColumn = QStringLiteral("SupplierCode"),
        .partnerNameColumn = QStringLiteral("SupplierName"),
        .partnerLabel = QStringLiteral("供应商:"),
        .amountColumn = QStringLiteral("EMoney"),
        .quantityColumn = QStringLiteral("FactReceiptQuan"),
        .materialLookupButton = true,
        .deptField = true,
    };
}

// Pages and the warehouse pair are given as Field values, so the enum must keep the order of the
// design's fields: Material (8) ends the first page, AmountFrom (9) starts the second.
PurchaseReceiptQuery::PurchaseReceiptQuery(QueryDialogDesign design, QWidget *parent)
    : WarehouseListQuery(std::move(design),
                         {.pages = listQueryPages(DateFrom, Material, AmountFrom, Area),
                          .warehouses = {{Warehouse, Area}},
                          .narrowEveryLookup = true},
                         parent)
{
}

QueryDialogDesign KF_FrmStockInQuery::stockInQueryDesign() { return warehouseQueryDesign(names()); }

// The design comes from a static method because it is needed before the base class is constructed.
KF_FrmStockInQuery::KF_FrmStockInQuery(QWidget *parent) : PurchaseReceiptQuery(stockInQueryDesign(), parent) {}

ListWindowDesign KF_FrmStockInList::stockInListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.canDelete = true;
    d.messages =
        documentListMessages(QStringLiteral("采购入库单"), kVanished, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    return d;
}

// The store reads the receipt's lines from the tables under its locks and
// re-checks every guard there.
KF_FrmStockInList::KF_FrmStockInList(QWidget *parent)
    : WarehouseDocumentList(stockInListDesign(),
                            sessionStoreRules<StockInStore>({.goneMessage = kVanished}),
                            parent)
{
}

void registerStockInListWindows(WindowRegistry &registry)
{
    // The list is placed in the workspace; the query dialog keeps the registry's default
    // placement.
    registry.registerKind(KF_FrmStockInListKind, [] { return new KF_FrmStockInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmStockInQueryKind, [] { return new KF_FrmStockInQuery; });
}

} // namespace ly
