/*
 * Describes the sales issue list and its query dialog as data and leaves their behaviour to the
 * shared warehouse list classes. One set of names feeds both designs, so the dialog's conditions
 * and the list's rows refer to the same view and columns. Registration makes both windows
 * available by kind.
 */
#include "warehouse/sell-out/SellOutList.h"

#include "basedata/WarehouseAccess.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "warehouse/sell-out/SellOutStore.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace ly {

namespace {

// Read when a design is built, after every constant it names.
WarehouseListNames names()
{
    // Changing a column here changes the query and the list together; each must exist in the view
    // named below.
    return {
        .document = QStringLiteral("销售出库单"),
        .form = QStringLiteral("KF_FrmSellOut"),
        .gridCode = QStringLiteral("kf_SellOutList"),
        .view = QStringLiteral("Kf_V_SellOut"),
        .rightCode = kRightSellOutEdit,
        .dateLabel = QStringLiteral("出库日期:"),
        .sourceColumn = QStringLiteral("ConsignBillID"),
        .sourceNumberColumn = QStringLiteral("ConsignBillNum"),
        .sourceLabel = QStringLiteral("发货单号:"),
        .partnerColumn = QStringLiteral("CusCode"),
        .partnerNameColumn = QStringLiteral("CusName"),
        .partnerLabel = QStringLiteral("客户:"),
        .amountColumn = QStringLiteral("IssueMoney"),
        .quantityColumn = QStringLiteral("FactIssueQuan"),
    };
}

} // namespace

// Static, because the constructor needs the design for its base class before the object itself
// exists.
QueryDialogDesign KF_FrmSellOutQuery::sellOutQueryDesign() { return warehouseQueryDesign(names()); }

// Pairing the two fields ties the area to the warehouse chosen in the same dialog.
KF_FrmSellOutQuery::KF_FrmSellOutQuery(QWidget *parent)
    : WarehouseListQuery(sellOutQueryDesign(),
                         {.pages = listQueryPages(DateFrom, Material, AmountFrom, Area),
                          .warehouses = {{Warehouse, Area}}},
                         parent)
{
}

ListWindowDesign KF_FrmSellOutList::sellOutListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    // Overrides the shared design, so it has to follow the call that builds it.
    d.canDelete = false;
    d.messages = {
        .vanished = QStringLiteral("此销售出库单已被其他用户删除!"),
        .refresh = QStringLiteral("销售出库单发生变化,是否刷新销售出库单列表?"),
    };
    return d;
}

KF_FrmSellOutList::KF_FrmSellOutList(QWidget *parent) : WarehouseDocumentList(sellOutListDesign(), parent) {}

void registerSellOutListWindows(WindowRegistry &registry)
{
    // The list opens in the workspace, while the query is registered without a placement of its
    // own.
    registry.registerKind(KF_FrmSellOutListKind, [] { return new KF_FrmSellOutList; }, Placement::Workspace);
    registry.registerKind(KF_FrmSellOutQueryKind, [] { return new KF_FrmSellOutQuery; });
}

} // namespace ly
