/*
 * Sets up the list of material issues and its query dialog on top of the shared warehouse classes.
 * Both designs start from names(), so the view, columns and labels they use come from one place.
 * The constructors hand the finished design and the rules for this document to the base class, and
 * the registration makes both windows available by their kind.
 */
#include "warehouse/material-issue/MaterialIssueList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/posting/WarehouseQueryFields.h"


namespace ly {

namespace {

// Read when a design is built, after every constant it names.
WarehouseListNames names()
{
    // Designated initializers must follow the order in which WarehouseListNames declares its
    // members.
    return {
        .document = QStringLiteral("材料出库单"),
        .form = QStringLiteral("KF_FrmMateOut"),
        .gridCode = QStringLiteral("kf_MateOutList"),
        .view = QStringLiteral("KF_V_MateOut"),
        .rightCode = QStringLiteral("Kf_MateOut_edit"),
        .dateLabel = QStringLiteral("出库日期:"),
        .sourceColumn = QStringLiteral("IssueID"),
        .sourceNumberColumn = QStringLiteral("IssueNum"),
        .sourceLabel = QStringLiteral("领料申请单号:"),
        .partnerColumn = QStringLiteral("DeptCode"),
        .partnerNameColumn = QStringLiteral("DeptName"),
        .partnerLabel = QStringLiteral("领料部门:"),
        .amountColumn = QStringLiteral("IssueMoney"),
        .quantityColumn = QStringLiteral("FactIssueQuan"),
    };
}

} // namespace

QueryDialogDesign KF_FrmMateOutQuery::mateOutQueryDesign()
{
    QueryDialogDesign d = warehouseQueryDesign(names());
    d.fieldGroup = QStringLiteral("KF_MateOutQuery");
    return d;
}

// The design function is static because it runs as an argument of the base constructor, before
// this object exists. The pages are cut by enum values, 0 to 8 and 9 to 13, so a new field must
// keep each page's fields together.
KF_FrmMateOutQuery::KF_FrmMateOutQuery(QWidget *parent)
    : WarehouseListQuery(mateOutQueryDesign(),
                         {.pages = listQueryPages(DateFrom, Material, AmountFrom, Area),
                          .warehouses = {{Warehouse, Area}},
                          .narrowEveryLookup = true},
                         parent)
{
}

ListWindowDesign KF_FrmMateOutList::mateOutListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    d.canDelete = true;
    // The vanished text is the same constant that the store rules below pass on.
    d.messages = documentListMessages(QStringLiteral("材料出库单"), kMaterialIssueVanished);
    return d;
}

// The issue's store takes back what the stored lines posted: the reversal
// reads the stored header and lines under the lock, never the rows of this
// grid.
KF_FrmMateOutList::KF_FrmMateOutList(QWidget *parent)
    : WarehouseDocumentList(mateOutListDesign(),
                            sessionStoreRules<MaterialIssueStore>(
                                {.passOnCheck = {kMaterialIssueVanished}}),
                            parent)
{
}

void registerMaterialIssueListWindows(WindowRegistry &registry)
{
    // The factories create a window without a parent at each call.
    registry.registerKind(KF_FrmMateOutListKind, [] { return new KF_FrmMateOutList; }, Placement::Workspace);
    registry.registerKind(KF_FrmMateOutQueryKind, [] { return new KF_FrmMateOutQuery; });
}

} // namespace ly
