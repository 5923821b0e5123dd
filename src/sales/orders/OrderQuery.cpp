#include "sales/orders/OrderQuery.h"

#include "core/Session.h"
#include "sales/orders/SalesOrder.h"
#include "templates/QueryCodeTerms.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

// The code fields of the dialog: they show a name and compare its code.
constexpr QueryCodeField kCodeFields[] = {
    {Xs_O_OrderQuery::Customer, "a.CusCode"},
    {Xs_O_OrderQuery::Department, "a.DeptCode"},
    {Xs_O_OrderQuery::Salesperson, "a.PersonCode"},
    {Xs_O_OrderQuery::SellType, "a.SellTypeCode"},
};

} // namespace

QueryDialogDesign Xs_O_OrderQuery::orderQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_O_OrderQuery");
    d.caption = QStringLiteral("合同/PI列表查询条件");
    d.enterLimit = 30;
    // The columns of the order list's view, under its alias.
    d.columns = {QStringLiteral("a.OrderDate"),    QStringLiteral("a.OrderCode"),    QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),     QStringLiteral("a.ContractCode"), QStringLiteral("a.DeptCode"),
                 QStringLiteral("a.PersonCode"),   QStringLiteral("a.SellTypeCode"), QStringLiteral("a.QuotationCode"),
                 QStringLiteral("a.Checker"),      QStringLiteral("a.Closer"),       QStringLiteral("a.caigou")};
    // The code fields (3, 6, 7, 8) add their terms in addConditionTerms.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("订单日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.OrderDate"), .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("查询订单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = OrderCode, .label = QStringLiteral("合同/PI:"), .column = QStringLiteral("a.OrderCode"),
         .compare = C::Prefix},
        {.index = Customer, .label = QStringLiteral("客户名称:")},
        {.index = WareCode, .label = QStringLiteral("货物编码:"), .column = QStringLiteral("a.WareCode"),
         .compare = C::Equal},
        {.index = ContractCode, .label = QStringLiteral("合同号:"), .column = QStringLiteral("a.ContractCode"),
         .compare = C::Equal},
        {.index = Department, .label = QStringLiteral("部门名称:")},
        {.index = Salesperson, .label = QStringLiteral("销售员:"), .preset = P::OperatorForNonManagement,
         .keepOnClear = true},
        {.index = SellType, .label = QStringLiteral("销售类型:")},
        {.index = QuotationCode, .label = QStringLiteral("报价单号:"), .column = QStringLiteral("a.QuotationCode"),
         .compare = C::Equal},
        {.index = Buyer, .label = QStringLiteral("采购员:"), .column = QStringLiteral("a.caigou"), .compare = C::Equal,
         .preset = P::OperatorForNonManagement, .keepOnClear = true},
    };
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("关闭状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未关闭"), QStringLiteral("已关闭")},
         .column = QStringLiteral("a.Closer"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check()};
    // Operators without a row of their own are not limited.
    d.limitOperatorWithoutRow = false;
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
        own->setValue(own->text(), own->tag());
}

void Xs_O_OrderQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // A code field compares the code its lookup or check left; typed without
    // either, its text is taken as the code.
    addCodeTerms(*this, builder, kCodeFields);
}

} // namespace ly
