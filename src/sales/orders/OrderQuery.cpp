#include "sales/orders/OrderQuery.h"

#include "core/Session.h"
#include "sales/orders/SalesOrder.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

// The coded fields add their terms in addConditionTerms.
SalesQueryFields salesFields()
{
    using Q = Xs_O_OrderQuery;
    return SalesQueryFields::orderSideTerms(Q::Customer, Q::WareCode, Q::Department, Q::Salesperson, Q::SellType);
}

} // namespace

QueryDialogDesign Xs_O_OrderQuery::orderQueryDesign()
{
    using C = QueryCompare;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_O_OrderQuery");
    d.caption = QStringLiteral("合同/PI列表查询条件");
    // The columns of the order list's view, under its alias.
    d.columns = {QStringLiteral("a.OrderDate"),    QStringLiteral("a.OrderCode"),    QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),     QStringLiteral("a.ContractCode"), QStringLiteral("a.DeptCode"),
                 QStringLiteral("a.PersonCode"),   QStringLiteral("a.SellTypeCode"), QStringLiteral("a.QuotationCode"),
                 QStringLiteral("a.Checker"),      QStringLiteral("a.Closer"),       QStringLiteral("a.caigou")};
    const QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("订单日期:"), QStringLiteral("a.OrderDate"),
                                            QStringLiteral("查询订单日期范围应由小到大!"));
    const SalesQueryFields sales = salesFields();
    QueryFieldDesign buyer = queryTextField(Buyer, QStringLiteral("采购员:"), QStringLiteral("a.caigou"));
    buyer.preset = P::OperatorForNonManagement;
    buyer.keepOnClear = true;
    d.fields = queryFields(
        dates, queryTextField(OrderCode, QStringLiteral("合同/PI:"), QStringLiteral("a.OrderCode"), C::Prefix),
        sales.customerField(), sales.wareField(),
        queryTextField(ContractCode, QStringLiteral("合同号:"), QStringLiteral("a.ContractCode")),
        sales.departmentField(), sales.salespersonField(), sales.sellTypeField(),
        queryTextField(QuotationCode, QStringLiteral("报价单号:"), QStringLiteral("a.QuotationCode")), buyer);
    d.optionGroups = {queryAuditStateGroup(), queryCloseStateGroup()};
    d.ranges = {dates.check()};
    // Operators without a row of their own are not limited.
    d.limitOperatorWithoutRow = false;
    // A salesperson lists the documents of his own customers, as their actions take them.
    return d;
}

Xs_O_OrderQuery::Xs_O_OrderQuery(QWidget *parent) : QueryDialog(orderQueryDesign(), parent) {}

void Xs_O_OrderQuery::applyOperatorLimit()
{
    // The template fixes both fields to the operator and disables them; a
    // salesperson keeps himself as salesperson, anyone else as buyer.
    QueryDialog::applyOperatorLimit();
    if (!isLimitedOperator())
        return;
    Connection &conn = Session::current().DataConnect();
    const bool sales = readOperatorDept(conn, Session::current().ctx.Str_OperatorCode) == kSalesDept;
    if (EntryField *other = LrText.value(sales ? Buyer : Salesperson))
        other->clearValue();
    // The kept field holds the operator's own name and code and cannot be
    // edited: checking it on OK would look his name up among the staff, and a
    // salesperson whose operator name is not his staff name could never query.
    if (EntryField *own = LrText.value(sales ? Salesperson : Buyer))
        own->markWritten();
}

void Xs_O_OrderQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // A code field compares the code its lookup or check left; typed without
    // either, its text is taken as the code.
    salesFields().addTerms(*this, builder);
}

std::optional<QString> Xs_O_OrderQuery::customerRangeOperator()
{
    return answerRangeOf(Session::current().DataConnect(), Session::current().ctx.Str_OperatorCode.trimmed());
}

} // namespace ly
