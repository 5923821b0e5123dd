#include "warehouse/requisition/RequisitionList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/requisition/Requisition.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QFrame>
#include <QTabWidget>

namespace ly {

namespace {

const QString kVanished = QStringLiteral("此领料申请单已被其他用户删除!");
const QString kListDeleteFailed = QStringLiteral("删除领料申请单过程中出现未知错误,程序自动恢复删除前状态!");

RequisitionContext sessionContext() { return RequisitionContext::fromSession(); }

// The list words the edit lock's refusals as a delete's.
QString listWording(const QString &message)
{
    if (message == kRequisitionPassedEditMessage)
        return QStringLiteral("该单据是系统传递单据,不能删除!");
    if (message == kRequisitionAuditedEditMessage)
        return QStringLiteral("领料申请单已审核或记帐,不能删除!");
    return message;
}

} // namespace

QueryDialogDesign KF_FrmIssueApplyCxtj::queryDesign()
{
    using C = QueryCompare;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmIssueApplyCxtj");
    d.fieldGroup = QStringLiteral("KF_IssueApplycxtj");
    d.caption = QStringLiteral("领料申请单列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"),     QStringLiteral("a.WhCode"),
                 QStringLiteral("a.IssueUse"), QStringLiteral("a.DeptCode"),    QStringLiteral("a.InvSortCode"),
                 QStringLiteral("a.MNumber"),  QStringLiteral("a.IssueMoney"),  QStringLiteral("a.IssueQuan"),
                 QStringLiteral("a.Checker")};
    const QueryRange dates = billDateRange(DateFrom, DateTo, QStringLiteral("单据日期:"),
                                           QStringLiteral("查询单据日期范围应由小到大!"));
    const QueryRange numbers = billNumberRange(NumberFrom, NumberTo);
    const QueryRange amounts = amountRange(AmountFrom, AmountTo, QStringLiteral("a.IssueMoney"));
    const QueryRange quantities = quantityRange(QuantityFrom, QuantityTo, QStringLiteral("a.IssueQuan"));
    // The warehouse by its code alone (addConditionTerms).
    const QueryStockFields stock{.warehouse = Warehouse, .materialClass = MaterialClass, .material = Material,
                                 .warehouseColumn = QStringLiteral("a.WhCode"), .warehouseCompare = C::None};
    d.fields = queryFields(
        dates, numbers, stock.warehouseField(),
        QueryFieldDesign{.index = Use, .label = QStringLiteral("领料用途:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.IssueUse"), .compare = C::Equal, .source = S::Tag},
        QueryFieldDesign{.index = Dept, .label = QStringLiteral("领料部门:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag},
        stock.materialClassField(), stock.materialField(), amounts, quantities);
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check(), numbers.check(), amounts.check(), quantities.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmIssueApplyCxtj::KF_FrmIssueApplyCxtj(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, QuantityTo}});
}

void KF_FrmIssueApplyCxtj::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, -1, true);
}

void KF_FrmIssueApplyCxtj::addConditionTerms(QueryConditionBuilder &b)
{
    if (const QString wh = tag(Warehouse); !text(Warehouse).isEmpty() && !wh.isEmpty()) {
        b.add(QStringLiteral("a.WhCode"), QueryCompare::Equal, wh);
        return;
    }
    b.addRaw({QStringLiteral("(a.WhCode IN (SELECT WhCode FROM KF_V_WhLimit WHERE czybm = ?) "
                             "OR a.WhCode IS NULL OR a.WhCode = '')"),
              {Session::current().ctx.Str_OperatorCode.trimmed()}});
}

ListWindowDesign KF_FrmIssueApplyCxjg::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmIssueApplyCxjg");
    d.caption = QStringLiteral("领料申请单列表");
    d.printTitle = QStringLiteral("领料申请单列表");
    d.gridCode = d.reportCode = QStringLiteral("KF_IssueApplyCxjg");
    d.rightCode = kRightRequisitionEdit;
    d.queryKind = QStringLiteral("KF_FrmIssueApplyCxtj");
    d.documentKind = QStringLiteral("KF_FrmIssueApply");
    d.source = QStringLiteral("KF_V_IssueApply");
    d.order = QStringLiteral("a.IssueMainId, a.IssueSubId");
    d.idField = QStringLiteral("IssueMainId");
    d.mainTable = QStringLiteral("Kf_IssueMain");
    d.lineTable = QStringLiteral("Kf_IssueSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("WhName")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("IssueUseName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("006"), QStringLiteral("MNumber")},
        {QStringLiteral("007"), QStringLiteral("MName")},
        {QStringLiteral("008"), QStringLiteral("Model")},
        {QStringLiteral("010"), QStringLiteral("IssueQuan"), L::NonZero},
        {QStringLiteral("011"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("012"), QStringLiteral("IssueMoney"), L::NonZero},
        {QStringLiteral("013"), QStringLiteral("Maker")},
        {QStringLiteral("014"), QStringLiteral("Checker")},
        {QStringLiteral("015"), QStringLiteral("ChalkItupMan")},
    };
    d.messages = {
        .vanished = kVanished,
        .refresh = QStringLiteral("领料申请单发生变化,是否刷新领料申请单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前领料申请单?"),
        .audited = QStringLiteral("领料申请单已审核或记帐,不能删除!"),
        .deleteFailed = kListDeleteFailed,
    };
    return d;
}

KF_FrmIssueApplyCxjg::KF_FrmIssueApplyCxjg(QWidget *parent) : ListWindow(listDesign(), parent) {}

// The early check, for its message; the store checks it all again under the
// requisition's lock when it deletes.
std::optional<QString> KF_FrmIssueApplyCxjg::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = RequisitionStore(conn, sessionContext()).checkEditable(id);
    if (o || o.message == kVanished)
        return std::nullopt;
    return listWording(o.message);
}

ListDeleteOutcome KF_FrmIssueApplyCxjg::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = RequisitionStore(conn, sessionContext()).remove(id);
    if (o)
        return {};
    if (o.message == kVanished)
        return {ListDeleteOutcome::Gone, {}, IconInformation};
    if (o.message == kRequisitionPassedEditMessage || o.message == kRequisitionAuditedEditMessage ||
        o.message == kRequisitionUsedMessage)
        return {ListDeleteOutcome::Refused, listWording(o.message), IconInformation};
    // The store's own failure text becomes the list's; a busy requisition or
    // a lost connection is told as the store words it.
    if (o.message == QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!"))
        return {ListDeleteOutcome::Refused, kListDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void registerRequisitionListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmIssueApplyCxjgKind, [] { return new KF_FrmIssueApplyCxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmIssueApplyCxtjKind, [] { return new KF_FrmIssueApplyCxtj; });
}

} // namespace ly
