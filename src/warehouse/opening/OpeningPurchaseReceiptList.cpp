#include "warehouse/opening/OpeningPurchaseReceiptList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QTabWidget>

namespace ly {

namespace {

const QString kDeleteFailed = QStringLiteral("删除期初采购入库单过程中出现未知错误,程序自动恢复删除前状态!");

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
    d.messages = {
        .vanished = kOpeningReceiptVanished,
        .refresh = QStringLiteral("期初采购入库单发生变化,是否刷新期初采购入库单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前期初采购入库单?"),
        .audited = kWarehouseDocumentAudited,
        .deleteFailed = kDeleteFailed,
    };
    return d;
}

KF_FrmStartStockInList::KF_FrmStartStockInList(QWidget *parent)
    : WarehouseDocumentList(openingReceiptListDesign(), parent)
{
}

std::optional<QString> KF_FrmStartStockInList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = OpeningPurchaseReceiptStore(conn, sessionWarehouseContext()).editable(id);
    if (o)
        return std::nullopt;
    return o.message;
}

ListDeleteOutcome KF_FrmStartStockInList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = OpeningPurchaseReceiptStore(conn, sessionWarehouseContext()).remove(id);
    if (o)
        return {};
    if (o.message == kOpeningReceiptVanished)
        return {ListDeleteOutcome::Gone, kOpeningReceiptVanished, IconInformation};
    if (o.message == kWarehouseDeleteFailed)
        return {ListDeleteOutcome::Refused, kDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void registerOpeningPurchaseReceiptListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartStockInListKind, [] { return new KF_FrmStartStockInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmStartStockInQueryKind, [] { return new KF_FrmStartStockInQuery; });
}

} // namespace ly
