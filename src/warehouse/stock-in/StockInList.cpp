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

const QString kDeleteFailed = QStringLiteral("删除采购入库单过程中出现未知错误,程序自动恢复删除前状态!");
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

PurchaseReceiptQuery::PurchaseReceiptQuery(QueryDialogDesign design, QWidget *parent)
    : QueryDialog(std::move(design), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void PurchaseReceiptQuery::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, true);
}

QueryDialogDesign KF_FrmStockInQuery::stockInQueryDesign() { return warehouseQueryDesign(names()); }

KF_FrmStockInQuery::KF_FrmStockInQuery(QWidget *parent) : PurchaseReceiptQuery(stockInQueryDesign(), parent) {}

ListWindowDesign KF_FrmStockInList::stockInListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.canDelete = true;
    d.messages = {
        .vanished = kVanished,
        .refresh = QStringLiteral("采购入库单发生变化,是否刷新采购入库单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前采购入库单?"),
        .audited = QStringLiteral("该单据已审核确认,不能修改或删除!"),
        .deleteFailed = kDeleteFailed,
    };
    return d;
}

KF_FrmStockInList::KF_FrmStockInList(QWidget *parent) : WarehouseDocumentList(stockInListDesign(), parent) {}

std::optional<QString> KF_FrmStockInList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = StockInStore(conn, sessionWarehouseContext()).editable(id);
    if (o)
        return std::nullopt;
    return o.message;
}

// The store reads the receipt's lines from the tables under its locks and
// re-checks every guard there.
ListDeleteOutcome KF_FrmStockInList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = StockInStore(conn, sessionWarehouseContext()).remove(id);
    if (o)
        return {};
    if (o.message == kWarehouseDocumentVanished)
        return {ListDeleteOutcome::Gone, kVanished, IconInformation};
    if (o.message == kWarehouseDeleteFailed)
        return {ListDeleteOutcome::Refused, kDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void registerStockInListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStockInListKind, [] { return new KF_FrmStockInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmStockInQueryKind, [] { return new KF_FrmStockInQuery; });
}

} // namespace ly
