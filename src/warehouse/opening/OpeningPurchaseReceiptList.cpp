#include "warehouse/opening/OpeningPurchaseReceiptList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"
#include "warehouse/posting/WarehouseQueryFields.h"


namespace ly {

namespace {

WarehouseListNames names()
{
    return purchaseReceiptListNames(QStringLiteral("期初采购入库单"), QStringLiteral("KF_FrmStartStockIn"),
                                    QStringLiteral("Kf_StartStockInList"), QStringLiteral("KF_V_StartStockIn"),
                                    kRightOpeningReceiptEdit);
}

} // namespace

QueryDialogDesign KF_FrmStartStockInQuery::openingReceiptQueryDesign()
{
    QueryDialogDesign d = warehouseQueryDesign(names());
    d.fieldGroup = QStringLiteral("KF_StartStockInQuery");
    return d;
}

KF_FrmStartStockInQuery::KF_FrmStartStockInQuery(QWidget *parent)
    : PurchaseReceiptQuery(openingReceiptQueryDesign(), parent)
{
}

ListWindowDesign KF_FrmStartStockInList::openingReceiptListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    // The list shows the receipt's department where the purchase receipt's
    // shows its notice.
    for (ListColumn &c : d.columns)
        if (c.code == u"005")
            c.field = QStringLiteral("DeptName");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.canDelete = true;
    d.messages = documentListMessages(QStringLiteral("期初采购入库单"), kOpeningReceiptVanished, kWarehouseDocumentAudited);
    return d;
}

KF_FrmStartStockInList::KF_FrmStartStockInList(QWidget *parent)
    : WarehouseDocumentList(openingReceiptListDesign(),
                            sessionStoreRules<OpeningPurchaseReceiptStore>({.goneMessage = kOpeningReceiptVanished}),
                            parent)
{
}

void registerOpeningPurchaseReceiptListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartStockInListKind, [] { return new KF_FrmStartStockInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmStartStockInQueryKind, [] { return new KF_FrmStartStockInQuery; });
}

} // namespace ly
