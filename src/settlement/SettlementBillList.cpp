#include "settlement/SettlementBillList.h"

#include "core/AccountOptions.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "settlement/SettlementBillActions.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

SettlementContext sessionContext()
{
    Session &s = Session::current();
    SettlementContext ctx;
    ctx.operatorCode = s.ctx.Str_OperatorCode;
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.businessDate = s.ctx.Dat_BusinessDate;
    ctx.accYear = s.ctx.Int_AccYear;
    ctx.accPeriod = s.ctx.Int_AccPeriod;
    return ctx;
}

} // namespace

QueryDialogDesign Balance_KF_BillQuery::billQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d;
    d.name = QStringLiteral("Kf_BalanceBillQuery");
    d.caption = QStringLiteral("结算单查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"), QStringLiteral("a.InvSortcode"),
                 QStringLiteral("a.Checker")};
    d.fields = {
        {.index = DateFrom, .label = QStringLiteral("结算日期:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtLeast, .kind = K::Date,
         .preset = QueryPreset::BusinessDate},
        {.index = DateTo, .label = QStringLiteral("至"), .lookupButtonInDesign = true, .besidePrevious = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtMost, .kind = K::Date,
         .preset = QueryPreset::BusinessDate},
        {.index = Number, .label = QStringLiteral("结算单号:"), .column = QStringLiteral("a.BillNum"),
         .compare = C::Contains},
        {.index = Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true},
        {.index = MaterialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.InvSortcode"), .compare = C::CodePrefix, .source = QueryValueSource::Tag},
        {.index = Material, .label = QStringLiteral("物料:"), .lookupButtonInDesign = true},
    };
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
                       .column = QStringLiteral("a.Checker"),
                       .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}}};
    d.ranges = {{.from = DateFrom, .to = DateTo, .kind = K::Date, .message = QStringLiteral("查询日期范围应由小到大!")}};
    d.limitOperatorWithoutRow = false;
    return d;
}

Balance_KF_BillQuery::Balance_KF_BillQuery(QWidget *parent) : QueryDialog(billQueryDesign(), parent)
{
    setObjectName(QStringLiteral("Balance_KF_BillQuery"));
}

void Balance_KF_BillQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    const Dialect &d = Session::current().DataConnect().dialect();
    const auto codeOrName = [&](int field, const QString &code, const QString &name) {
        const QString value = text(field);
        if (value.isEmpty())
            return;
        const QString pattern = Dialect::likeContains(value);
        builder.addRaw({QStringLiteral("(") + d.likeClause(code) + QStringLiteral(" OR ") + d.likeClause(name) +
                            QStringLiteral(")"),
                        {pattern, pattern}});
    };
    codeOrName(Supplier, QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"));
    codeOrName(Material, QStringLiteral("a.MNumber"), QStringLiteral("a.MName"));
}

ListWindowDesign Balance_KF_BillList::billListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Balance_KF_BillList");
    d.caption = QStringLiteral("结算单列表");
    d.printTitle = QStringLiteral("结算单列表");
    d.gridCode = QStringLiteral("KF_BalanceBillList");
    d.reportCode = QStringLiteral("KF_BalanceBillList");
    d.rightCode = QStringLiteral("Kf_BanlanceList");
    d.queryKind = QStringLiteral("Balance_KF_BillQuery");
    d.idField = QStringLiteral("BalanceMainId");
    d.source = QStringLiteral("KF_V_Banlance");
    d.order = QStringLiteral("a.BillDate, a.BillNum, a.BalanceSubId");
    d.mainTable = QStringLiteral("Kf_BalanceMain");
    d.auditColumn = QStringLiteral("Checker");
    d.canOpen = false; // the settlement bill window is not built yet
    d.canAdd = false;
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("OperType")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("006"), QStringLiteral("PersonName")},
        {QStringLiteral("007"), QStringLiteral("Maker")},
        {QStringLiteral("008"), QStringLiteral("Checker")},
        {QStringLiteral("009"), QStringLiteral("MNumber")},
        {QStringLiteral("010"), QStringLiteral("MName")},
        {QStringLiteral("011"), QStringLiteral("Model")},
        {QStringLiteral("012"), QStringLiteral("PrimaryUnitName")},
        {QStringLiteral("013"), QStringLiteral("Quan"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("015"), QStringLiteral("EMoney"), L::NonZero},
    };
    d.messages = {
        .vanished = kBillGone,
        .refresh = QStringLiteral("结算单发生变化,是否刷新结算单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前结算单?"),
        .audited = kBillAuditedNoDelete,
        .deleteFailed = QStringLiteral("删除结算单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Balance_KF_BillList::Balance_KF_BillList(QWidget *parent) : ListWindow(billListDesign(), parent) {}

QueryCondition Balance_KF_BillList::warehouseRestriction(const QString &operatorCode, bool costedReceipts)
{
    const QString permitted = QStringLiteral("(SELECT WhCode FROM KF_V_WhLimit WHERE czybm = ?)");
    if (costedReceipts)
        return {QStringLiteral("a.BalanceMainId IN (SELECT r.BalanceMainId FROM Kf_BalanceRelation r "
                               "WHERE r.InvoiceMainID <> 0 AND r.InvoiceMainID IN (SELECT r2.InvoiceMainID "
                               "FROM Kf_BalanceRelation r2 JOIN Gy_InOutMain m ON m.BanlanceId = r2.BalanceMainId "
                               "WHERE r2.InvoiceMainID <> 0 AND m.BillCode = '1212' AND m.WhCode IN ") +
                    permitted + QStringLiteral("))"),
                {operatorCode}};
    return {QStringLiteral("a.BalanceMainId IN (SELECT r.BalanceMainId FROM Kf_BalanceRelation r "
                           "WHERE NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation x WHERE x.BalanceMainId = r.BalanceMainId "
                           "AND x.InOutMainId <> 0) OR (r.InvoiceMainID <> 0 AND r.InvoiceMainID IN "
                           "(SELECT r2.InvoiceMainID FROM Kf_BalanceRelation r2 WHERE r2.InvoiceMainID <> 0 "
                           "AND r2.BalanceMainId IN (SELECT r3.BalanceMainId FROM Kf_BalanceRelation r3 "
                           "JOIN Gy_InOutMain m ON m.InOutMainID = r3.InOutMainId WHERE m.BillCode IN ('1201', '1211') "
                           "AND m.WhCode IN ") +
                permitted +
                QStringLiteral(" AND EXISTS (SELECT 1 FROM Gy_InoutSub s WHERE s.InOutMainID = m.InOutMainID "
                               "AND s.BalanceDate IS NOT NULL)))))"),
            {operatorCode}};
}

void Balance_KF_BillList::listLoaded(Connection &conn)
{
    costedReceipts_ = ClrkdKfscOptionAny(conn);
}

QueryCondition Balance_KF_BillList::dialogCondition()
{
    const QueryCondition base = ListWindow::dialogCondition();
    const QueryCondition r = warehouseRestriction(Session::current().ctx.Str_OperatorCode, costedReceipts_);
    return {base.sql + QStringLiteral(" AND ") + r.sql, base.args + r.args};
}

std::optional<QString> Balance_KF_BillList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = SettlementBillActions(conn, sessionContext()).checkEditable(id);
    if (!o)
        return o.message;
    return std::nullopt;
}

ListDeleteOutcome Balance_KF_BillList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = SettlementBillActions(conn, sessionContext()).remove(id);
    if (o)
        return {ListDeleteOutcome::Deleted, {}, IconInformation};
    if (o.message == kBillGone)
        return {ListDeleteOutcome::Gone, o.message, IconInformation};
    return {ListDeleteOutcome::Refused, o.message == kBillDeleteFailed ? billListDesign().messages.deleteFailed : o.message,
            o.icon};
}

void registerSettlementBillListWindows(WindowRegistry &registry)
{
    registry.registerKind(Balance_KF_BillListKind, [] { return new Balance_KF_BillList; }, Placement::Workspace);
    registry.registerKind(Balance_KF_BillQueryKind, [] { return new Balance_KF_BillQuery; });
}

} // namespace ly
