/*
 * Two query dialogs, for customers and for suppliers, built on QueryDialog. Each hands the base a
 * design of its fields, gathers the entries into a search structure with search(), and turns that
 * into one raw condition for the connection's SQL dialect. Fields are read back by the index given
 * in the design, so design and search() must be changed together. The supplier dialog also checks
 * its balance range.
 */
#include "basedata/BaseQueryDialogs.h"

#include "basedata/BaseRecords.h"
#include "basedata/Suppliers.h"
#include "widgets/EntryField.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {


QueryDialogDesign Gy_CustomerQuery::customerQueryDesign()
{
    // This runs as an argument of the base constructor, before the dialog exists, so it must not
    // use the object's state.
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Gy_CustomerQuery"), QStringLiteral("客户查询条件"), 30,
                                            {QStringLiteral("CusCode"), QStringLiteral("CusName"),
                                             QStringLiteral("VendorCode"), QStringLiteral("PersonCode")});
    // The condition is the dialog's own (addConditionTerms); every field has
    // a lookup button in the design, which does nothing without a lookup row.
    d.fields = {
        {.index = 0, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true},
        {.index = 1, .label = QStringLiteral("E_Mail:"), .lookupButtonInDesign = true},
        {.index = 2, .label = QStringLiteral("电话:"), .lookupButtonInDesign = true},
        {.index = 3, .label = QStringLiteral("传真:"), .lookupButtonInDesign = true},
        {.index = 4, .label = QStringLiteral("所属业务员:"), .lookupButtonInDesign = true,
         .preset = QueryPreset::OperatorForNonManagement},
    };
    d.limitOperatorWithoutRow = true;
    d.failedExistenceKeepsFocus = true;
    return d;
}

Gy_CustomerQuery::Gy_CustomerQuery(QWidget *parent) : QueryDialog(customerQueryDesign(), parent) {}

CustomerSearch Gy_CustomerQuery::search()
{
    // The values are passed by position and must keep the order of CustomerSearch's members. Field
    // 4 gives both its shown text and its tag.
    return {text(0), text(1), text(2), text(3), text(4), tag(4)};
}

void Gy_CustomerQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // The terms depend on the database's dialect, so it is taken from the session's connection at
    // the time of the query.
    builder.addRaw(customerSearchCondition(search(), Session::current().DataConnect().dialect()));
}

// ---------------------------------------------------------------------------

QueryDialogDesign Gy_SupplierQuery::supplierQueryDesign()
{
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Gy_SupplierQuery"), QStringLiteral("供应商查询条件"), 10,
                                            {QStringLiteral("SupplierName"), QStringLiteral("suppliersort"),
                                             QStringLiteral("areacode"), QStringLiteral("tradecode"),
                                             QStringLiteral("payment"), QStringLiteral("isrz"),
                                             QStringLiteral("evalflag")});
    // Fields 4 and 5 are the two ends of one balance range, with the second placed beside the
    // first; search() and checkRanges use these numbers.
    d.fields = {
        {.index = 0, .label = QStringLiteral("供应商名称:")},
        {.index = 1, .label = QStringLiteral("所属供应分类:"), .lookupButtonInDesign = true},
        {.index = 2, .label = QStringLiteral("所属地区:"), .lookupButtonInDesign = true},
        {.index = 3, .label = QStringLiteral("所属行业:"), .lookupButtonInDesign = true},
        {.index = 4, .label = QStringLiteral("应付余额:")},
        {.index = 5, .label = QStringLiteral("-"), .besidePrevious = true},
    };
    // search() takes the chosen position and not the text, so the order of these items, with the
    // blank one first, is part of the query's meaning.
    d.combos = {
        {.label = QStringLiteral("通过质量认证:"), .items = {QString(), QStringLiteral("是"), QStringLiteral("否")}},
        {.label = QStringLiteral("评估标志:"), .items = {QString(), QStringLiteral("评估"), QStringLiteral("未评估")}},
    };
    return d;
}

Gy_SupplierQuery::Gy_SupplierQuery(QWidget *parent) : QueryDialog(supplierQueryDesign(), parent) {}

SupplierSearch Gy_SupplierQuery::search()
{
    // Conditions left blank stay unset in the structure. The text is tested before the tag is
    // taken, so a tag left behind under an emptied field adds no condition.
    SupplierSearch s;
    s.nameText = text(0);
    // A code condition applies when its field shows a text: the code in its tag.
    if (!text(1).isEmpty())
        s.sortCode = tag(1);
    if (!text(2).isEmpty())
        s.areaCode = tag(2);
    if (!text(3).isEmpty())
        s.tradeCode = tag(3);
    // An empty field leaves the bound unset, which is different from a bound of zero and is what
    // checkRanges relies on.
    if (!text(4).isEmpty())
        s.paymentFrom = leadingDecimal(text(4));
    if (!text(5).isEmpty())
        s.paymentTo = leadingDecimal(text(5));
    s.certified = comboPosition(0);
    s.evaluated = comboPosition(1);
    return s;
}

void Gy_SupplierQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    builder.addRaw(supplierSearchCondition(search(), Session::current().DataConnect().dialect()));
}

// Returns false after telling the operator when the balance range is reversed, and puts the focus
// on its lower bound.
bool Gy_SupplierQuery::checkRanges()
{
    // An empty bound is no bound: only two bounds can be the wrong way round.
    const SupplierSearch s = search();
    // From 500 to 100 is refused since 100 is less than 500; 100 to 100 passes, and so does 500
    // with no upper bound.
    if (s.paymentFrom && s.paymentTo && *s.paymentTo < *s.paymentFrom) {
        ShowMsg(SupplierText::BalanceRange, MsgOk, IconInformation);
        if (EntryField *f = field(4))
            f->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

} // namespace ly
