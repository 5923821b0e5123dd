/*
 * Describes the quotation list and its query dialog to the shared window templates and supplies
 * what the templates can't know: how a quotation is deleted and how the combined close state is
 * queried. The dialog's terms name columns under the alias "a", which the list's sort order uses
 * too. Field numbers from QuotationQueryFields and option positions tie the dialog's design to the
 * code that later reads the choices, so the two must change together.
 */
#include "sales/quotations/QuotationList.h"

#include "core/Session.h"

#include "sales/quotations/Quotation.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Xs_Q_QuotationList::quotationListDesign()
{
    using L = ListCell;
    // The shared sales design is taken first and the assignments below complete or replace its
    // values.
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_Q_QuotationList"), QStringLiteral("报价单列表"));
    d.rightCode = kRightQuotationListEdit;
    // The kinds are looked up by text, so this one has to equal the name in
    // Xs_Q_QuotationQueryKind.
    d.queryKind = QStringLiteral("Xs_Q_QuotationQuery");
    d.documentKind = QStringLiteral("Xs_Q_Quotation");
    d.idField = QStringLiteral("QuotationMainId");
    d.source = QStringLiteral("Xs_V_Quotation");
    // Newest first; the lines of a quotation together, in line order.
    d.order = QStringLiteral("a.QuotationDate DESC, a.QuotationMainId, a.QuotationSubId");
    d.mainTable = QStringLiteral("XS_QuotationMain");
    d.lineTable = QStringLiteral("XS_QuotationSub");
    d.columns = numberedListColumns({{"QuotationDate", L::Date}, {"QuotationCode"}, {"CusName"}, {"DeptName"},
                                     {"PersonName"}, {"SellTypeName"}, {"MName"}, {"Quantity"}, {"ConsultCost"},
                                     {"CapitalTaxUnitPrice"}, {"CapitalWholeMoney"}, {"CapitalTax"},
                                     {"PrePareDate", L::Date}, {"ContactPerson"}, {"ContactType"}, {"Closer"},
                                     {"CloseCause"}, {"Checker"}, {"pinpai"}, {"fengzhuang"}, {"batch"}});
    d.messages = billListMessages(QStringLiteral("销售报价单"));
    return d;
}

Xs_Q_QuotationList::Xs_Q_QuotationList(QWidget *parent) : ListWindow(quotationListDesign(), parent) {}

ListDeleteOutcome Xs_Q_QuotationList::deleteRecord(Connection &conn, qint64 id)
{
    const ListMessages &m = design().messages;
    try {
        // The operator's customer range goes along with the id, so that the delete is judged for
        // the operator as well as for the quotation's state.
        const BillOutcome o =
            deleteUnauditedQuotation(conn, id, answerRangeOf(conn, Session::current().ctx.Str_OperatorCode));
        if (o)
            return {};
        // The store's refusal is turned into the list's own wording: one message for a quotation
        // already gone, one for an audited one and one for other failures.
        return storeDeleteRefusal(o, {m.vanished, m.audited, m.deleteFailed});
    } catch (const std::exception &e) {
        // A standard exception, such as one from the database, ends here as a refusal with a stop
        // icon instead of travelling on into the window's event handling.
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
}

// ---------------------------------------------------------------- query dialog

namespace {

// The coded fields add their terms in addConditionTerms.
SalesQueryFields salesFields()
{
    using Q = Xs_Q_QuotationQuery;
    // Built anew on each call from the same field numbers, so the fields shown by the design and
    // the terms added from them agree.
    return SalesQueryFields::orderSideTerms(Q::Customer, Q::WareCode, Q::Department, Q::Salesperson, Q::SellType);
}

} // namespace

QueryDialogDesign Xs_Q_QuotationQuery::quotationQueryDesign()
{
    using C = QueryCompare;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Q_QuotationQuery");
    d.caption = QStringLiteral("报价单列表查询条件");
    d.columns = {QStringLiteral("a.QuotationDate"), QStringLiteral("a.QuotationCode"), QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),      QStringLiteral("a.DeptCode"),      QStringLiteral("a.PersonCode"),
                 QStringLiteral("a.SellTypeCode"),  QStringLiteral("a.Checker"),       QStringLiteral("a.CloseCause")};
    const QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("报价日期:"), QStringLiteral("a.QuotationDate"),
                                            QStringLiteral("查询订单日期范围应由小到大!"));
    const SalesQueryFields sales = salesFields();
    // The order follows the Field enum: the date range takes 0 and 1, the number 2, and the coded
    // fields 3 to 7. Inserting a field in the middle means renumbering the enum as well.
    d.fields = queryFields(
        dates, queryTextField(QuotationCode, QStringLiteral("报价单号:"), QStringLiteral("a.QuotationCode"), C::Prefix),
        sales.customerField(), sales.wareField(), sales.departmentField(), sales.salespersonField(),
        sales.sellTypeField());
    // The position of a group matters: audit state is group 0 and close state group 1, the number
    // addConditionTerms asks for. In the close group, "全部" has an empty rule and the next three
    // compare CloseCause with their own caption, so rewording a caption changes the query. The
    // fifth option has no rule because it needs two values.
    d.optionGroups = {
        queryAuditStateGroup(),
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
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.CusCode");
    return d;
}

Xs_Q_QuotationQuery::Xs_Q_QuotationQuery(QWidget *parent) : QueryDialog(quotationQueryDesign(), parent) {}

void Xs_Q_QuotationQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // The coded fields come first; they have no term of their own in the design.
    salesFields().addTerms(*this, builder);
    // Option 4 accepts either of the first two causes. The parentheses keep the OR together when
    // the term is joined to others by AND, which binds tighter in SQL.
    if (optionChosen(1) == kOrderOrContractOption)
        builder.addRaw({QStringLiteral("(a.CloseCause = ? OR a.CloseCause = ?)"),
                        {kQuotationCloseCauses.at(0), kQuotationCloseCauses.at(1)}});
}

void registerQuotationListWindows(WindowRegistry &registry)
{
    // List and dialog are registered as a pair, since the list's design refers to the dialog by
    // its kind.
    registerListWithQuery<Xs_Q_QuotationList, Xs_Q_QuotationQuery>(registry, Xs_Q_QuotationListKind, Xs_Q_QuotationQueryKind);
}

std::optional<QString> Xs_Q_QuotationQuery::customerRangeOperator()
{
    // The same function supplies the range for deleteRecord, so listing and deleting follow one
    // rule about whose customers count.
    return answerRangeOf(Session::current().DataConnect(), Session::current().ctx.Str_OperatorCode.trimmed());
}

} // namespace ly
