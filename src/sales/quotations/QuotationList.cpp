#include "sales/quotations/QuotationList.h"

#include "sales/quotations/Quotation.h"
#include "sales/quotations/QuotationStore.h"
#include "templates/QueryCodeTerms.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Xs_Q_QuotationList::quotationListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_Q_QuotationList");
    d.caption = QStringLiteral("报价单列表");
    d.printTitle = QStringLiteral("报价单列表");
    d.gridCode = QStringLiteral("Xs_Q_QuotationList");
    d.reportCode = QStringLiteral("Xs_Q_QuotationList");
    d.rightCode = kRightQuotationListEdit;
    d.queryKind = QStringLiteral("Xs_Q_QuotationQuery");
    d.documentKind = QStringLiteral("Xs_Q_Quotation");
    d.idField = QStringLiteral("QuotationMainId");
    d.source = QStringLiteral("Xs_V_Quotation");
    // Newest first; the lines of a quotation together, in line order.
    d.order = QStringLiteral("a.QuotationDate DESC, a.QuotationMainId, a.QuotationSubId");
    d.mainTable = QStringLiteral("XS_QuotationMain");
    d.lineTable = QStringLiteral("XS_QuotationSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("QuotationDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("QuotationCode")},
        {QStringLiteral("003"), QStringLiteral("CusName")},
        {QStringLiteral("004"), QStringLiteral("DeptName")},
        {QStringLiteral("005"), QStringLiteral("PersonName")},
        {QStringLiteral("006"), QStringLiteral("SellTypeName")},
        {QStringLiteral("007"), QStringLiteral("MName")},
        {QStringLiteral("008"), QStringLiteral("Quantity")},
        {QStringLiteral("009"), QStringLiteral("ConsultCost")},
        {QStringLiteral("010"), QStringLiteral("CapitalTaxUnitPrice")},
        {QStringLiteral("011"), QStringLiteral("CapitalWholeMoney")},
        {QStringLiteral("012"), QStringLiteral("CapitalTax")},
        {QStringLiteral("013"), QStringLiteral("PrePareDate"), L::Date},
        {QStringLiteral("014"), QStringLiteral("ContactPerson")},
        {QStringLiteral("015"), QStringLiteral("ContactType")},
        {QStringLiteral("016"), QStringLiteral("Closer")},
        {QStringLiteral("017"), QStringLiteral("CloseCause")},
        {QStringLiteral("018"), QStringLiteral("Checker")},
        {QStringLiteral("019"), QStringLiteral("pinpai")},
        {QStringLiteral("020"), QStringLiteral("fengzhuang")},
        {QStringLiteral("021"), QStringLiteral("batch")},
    };
    d.messages = {
        .vanished = QStringLiteral("此销售报价单已被其他用户删除!"),
        .refresh = QStringLiteral("销售报价单发生变化,是否刷新销售报价单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前销售报价单?"),
        .audited = QStringLiteral("该销售报价单已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除销售报价单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Xs_Q_QuotationList::Xs_Q_QuotationList(QWidget *parent) : ListWindow(quotationListDesign(), parent) {}

ListDeleteOutcome Xs_Q_QuotationList::deleteRecord(Connection &conn, qint64 id)
{
    const ListMessages &m = design().messages;
    try {
        const BillOutcome o = deleteUnauditedQuotation(conn, id);
        if (o)
            return {};
        if (o.message == kQuotationVanishedMessage)
            return {ListDeleteOutcome::Gone, m.vanished, IconInformation};
        if (o.message == kQuotationAuditedEditMessage)
            return {ListDeleteOutcome::Refused, m.audited, IconInformation};
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    } catch (const std::exception &e) {
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
}

// ---------------------------------------------------------------- query dialog

namespace {

constexpr QueryCodeField kCodeFields[] = {
    {Xs_Q_QuotationQuery::Customer, "a.CusCode"},
    {Xs_Q_QuotationQuery::Department, "a.DeptCode"},
    {Xs_Q_QuotationQuery::Salesperson, "a.PersonCode"},
    {Xs_Q_QuotationQuery::SellType, "a.SellTypeCode"},
};

} // namespace

QueryDialogDesign Xs_Q_QuotationQuery::quotationQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Q_QuotationQuery");
    d.caption = QStringLiteral("报价单列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.QuotationDate"), QStringLiteral("a.QuotationCode"), QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),      QStringLiteral("a.DeptCode"),      QStringLiteral("a.PersonCode"),
                 QStringLiteral("a.SellTypeCode"),  QStringLiteral("a.Checker"),       QStringLiteral("a.CloseCause")};
    // The code fields (3, 5, 6, 7) add their terms in addConditionTerms.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("报价日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.QuotationDate"),
                           .kind = K::Date, .preset = P::BusinessDate, .message = QStringLiteral("查询订单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = QuotationCode, .label = QStringLiteral("报价单号:"), .column = QStringLiteral("a.QuotationCode"),
         .compare = C::Prefix},
        {.index = Customer, .label = QStringLiteral("客户名称:")},
        {.index = WareCode, .label = QStringLiteral("货物编码:"), .column = QStringLiteral("a.WareCode"),
         .compare = C::Equal},
        {.index = Department, .label = QStringLiteral("部门名称:")},
        {.index = Salesperson, .label = QStringLiteral("销售员:"), .preset = P::OperatorForNonManagement,
         .keepOnClear = true},
        {.index = SellType, .label = QStringLiteral("销售类型:")},
    };
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("关闭状态"),
         .options = {QStringLiteral("全部"), kQuotationCloseCauses.at(0), kQuotationCloseCauses.at(1),
                     kQuotationCloseCauses.at(2), QStringLiteral("转订单、合同")},
         .column = QStringLiteral("a.CloseCause"),
         .rules = {{},
                   {.compare = C::Equal, .itemText = true},
                   {.compare = C::Equal, .itemText = true},
                   {.compare = C::Equal, .itemText = true}}},
    };
    d.ranges = {dates.check()};
    // An operator without a row of his own is not limited.
    d.limitOperatorWithoutRow = false;
    return d;
}

Xs_Q_QuotationQuery::Xs_Q_QuotationQuery(QWidget *parent) : QueryDialog(quotationQueryDesign(), parent) {}

void Xs_Q_QuotationQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    addCodeTerms(*this, builder, kCodeFields);
    if (optionChosen(1) == kOrderOrContractOption)
        builder.addRaw({QStringLiteral("(a.CloseCause = ? OR a.CloseCause = ?)"),
                        {kQuotationCloseCauses.at(0), kQuotationCloseCauses.at(1)}});
}

void registerQuotationListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_Q_QuotationListKind, [] { return new Xs_Q_QuotationList; }, Placement::Workspace);
    registry.registerKind(Xs_Q_QuotationQueryKind, [] { return new Xs_Q_QuotationQuery; });
}

} // namespace ly
