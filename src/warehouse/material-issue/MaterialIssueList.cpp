#include "warehouse/material-issue/MaterialIssueList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QFrame>
#include <QTabWidget>

namespace ly {

namespace {

// Read when a design is built, after every constant it names.
WarehouseListNames names()
{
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

KF_FrmMateOutQuery::KF_FrmMateOutQuery(QWidget *parent) : QueryDialog(mateOutQueryDesign(), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void KF_FrmMateOutQuery::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, true);
}

ListWindowDesign KF_FrmMateOutList::mateOutListDesign()
{
    ListWindowDesign d = warehouseListDesign(names());
    d.canDelete = true;
    d.messages = {
        .vanished = kMaterialIssueVanished,
        .refresh = QStringLiteral("材料出库单发生变化,是否刷新材料出库单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前材料出库单?"),
        .deleteFailed = QStringLiteral("删除材料出库单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

KF_FrmMateOutList::KF_FrmMateOutList(QWidget *parent) : WarehouseDocumentList(mateOutListDesign(), parent) {}

// The early check, for its message: the store reads the stored state and
// checks it all again under its locks when it deletes.
std::optional<QString> KF_FrmMateOutList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = MaterialIssueStore(conn, sessionWarehouseContext()).editable(id);
    // One removed meanwhile goes on to the delete, which takes it off the list.
    if (o || o.message == kMaterialIssueVanished)
        return std::nullopt;
    return o.message;
}

// The window's own delete: the reversal reads the stored header and lines
// under the lock, never the rows of this grid.
ListDeleteOutcome KF_FrmMateOutList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = MaterialIssueStore(conn, sessionWarehouseContext()).remove(id);
    if (o)
        return {};
    // Deleted by someone else meanwhile: its rows leave the list, nothing is said.
    if (o.message == kMaterialIssueVanished || o.message == kWarehouseDocumentVanished)
        return {ListDeleteOutcome::Gone, {}, IconInformation};
    if (o.message == kWarehouseDeleteFailed)
        return {ListDeleteOutcome::Refused, mateOutListDesign().messages.deleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void registerMaterialIssueListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmMateOutListKind, [] { return new KF_FrmMateOutList; }, Placement::Workspace);
    registry.registerKind(KF_FrmMateOutQueryKind, [] { return new KF_FrmMateOutQuery; });
}

} // namespace ly
