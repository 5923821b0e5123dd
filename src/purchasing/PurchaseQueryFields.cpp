/*
 * Turns short lists of purchase fields into query dialog designs and, for one style, into query
 * terms. A PurchaseFieldAt names a field and its dialog index; rowOf supplies the usual caption,
 * column and comparison from kRows, and the style decides how much of that goes into the design.
 * With CopyTerms the design carries the caption only, and addTerms must be called to get the
 * comparisons. The free functions build the text field, account period and option group designs
 * that stand beside them.
 */
#include "purchasing/PurchaseQueryFields.h"

#include "templates/QueryCodeTerms.h"

#include <stdexcept>

namespace ly {

namespace {

struct PurchaseFieldRow {
    PurchaseField field;
    const char16_t *label;
    const char *column;
    QueryCompare compare;
};

// A new PurchaseField value needs a row here, because rowOf throws for a value it does not find.
// The columns carry the alias "a.", so a query using them must give its source that alias.
constexpr PurchaseFieldRow kRows[] = {
    {PurchaseField::Supplier, u"供应商:", "a.SupplierCode", QueryCompare::Equal},
    {PurchaseField::PurSort, u"采购物料分类:", "a.PurSortCode", QueryCompare::CodePrefix},
    {PurchaseField::Material, u"物料编码:", "a.MNumber", QueryCompare::Equal},
    {PurchaseField::Department, u"部门:", "a.DeptCode", QueryCompare::Equal},
    {PurchaseField::Person, u"业务员:", "a.PersonCode", QueryCompare::Equal},
    {PurchaseField::Buyer, u"采购员:", "a.Buyer", QueryCompare::Equal},
    {PurchaseField::Payment, u"付款条件:", "a.PayCode", QueryCompare::Equal},
    {PurchaseField::TransferWay, u"运输方式:", "a.TransferWayCode", QueryCompare::Equal},
    {PurchaseField::Currency, u"币种:", "a.ForeignCurrCode", QueryCompare::Equal},
    {PurchaseField::OrderType, u"订单类型:", "a.OrderTypeCode", QueryCompare::Equal},
    {PurchaseField::Settlement, u"结算方式:", "a.SSCode", QueryCompare::Equal},
};

const PurchaseFieldRow &rowOf(PurchaseField field)
{
    for (const PurchaseFieldRow &r : kRows)
        if (r.field == field)
            return r;
    throw std::invalid_argument("no purchase query field " + std::to_string(int(field)));
}

QString labelOf(const PurchaseFieldAt &f)
{
    // A list's own caption wins over the usual one and changes nothing else: the column and
    // comparison still come from the field's row.
    return f.label.isEmpty() ? QStringView(rowOf(f.field).label).toString() : f.label;
}

} // namespace

PurchaseQueryFields::PurchaseQueryFields(std::initializer_list<PurchaseFieldAt> fields, PurchaseFieldStyle style)
    : fields_(fields), style_(style)
{
}

QueryFieldDesign PurchaseQueryFields::field(int index) const
{
    // A linear search in which the first entry with the index wins, so a second one listed at the
    // same index would never reach the design.
    for (const PurchaseFieldAt &f : fields_) {
        if (f.index != index)
            continue;
        const PurchaseFieldRow &row = rowOf(f.field);
        switch (style_) {
        case PurchaseFieldStyle::CopyTerms:
            // No column is set in this design; addTerms takes it from the same row when the query
            // is built.
            return {.index = index, .label = labelOf(f)};
        case PurchaseFieldStyle::Lookup:
            return {.index = index, .label = labelOf(f), .lookupButtonInDesign = true,
                    .column = QString::fromLatin1(row.column), .compare = row.compare,
                    .source = QueryValueSource::Tag};
        case PurchaseFieldStyle::Kept:
            return {.index = index, .label = labelOf(f), .lookupButtonInDesign = true,
                    .source = QueryValueSource::Tag};
        }
    }
    // Reached when the index was not listed at construction. It throws rather than returning a
    // blank design, so a wrong index shows as soon as the dialog's design is built.
    throw std::invalid_argument("no purchase query field at " + std::to_string(index));
}

QVector<QueryFieldDesign> PurchaseQueryFields::fields(std::initializer_list<int> indexes) const
{
    QVector<QueryFieldDesign> out;
    for (const int index : indexes)
        out.append(field(index));
    return out;
}

void PurchaseQueryFields::addTerms(QueryDialog &dialog, QueryConditionBuilder &builder) const
{
    // The other styles add nothing here, so a caller need not ask for the style before calling.
    if (style_ != PurchaseFieldStyle::CopyTerms)
        return;
    for (const PurchaseFieldAt &f : fields_) {
        if (f.ownTerm)
            continue;
        const PurchaseFieldRow &row = rowOf(f.field);
        addCodeTerm(dialog, builder, f.index, QString::fromLatin1(row.column), row.compare);
    }
}

QueryFieldDesign purchaseTextField(int index, PurchaseField field, QueryCompare compare)
{
    const PurchaseFieldRow &row = rowOf(field);
    return queryTextField(index, QStringView(row.label).toString(), QString::fromLatin1(row.column), compare);
}

QVector<QueryFieldDesign> AccountPeriodFields::fields() const
{
    // The year comes first in the result because the month's besidePrevious refers to the field
    // before it. With compared false both fields are left with a caption and no column.
    QueryFieldDesign y{.index = year, .label = QStringLiteral("会计年度:")};
    QueryFieldDesign m{.index = month, .label = QStringLiteral("会计月份:"), .besidePrevious = monthBeside};
    if (compared) {
        y.column = QStringLiteral("a.KjYear");
        m.column = QStringLiteral("a.Period");
        y.compare = m.compare = QueryCompare::Equal;
        y.kind = m.kind = QueryValueKind::Number;
    }
    return {y, m};
}


QueryOptionGroupDesign queryOptionGroup(const QString &caption, const QString &second, const QString &third)
{
    return {.caption = caption, .options = {QStringLiteral("全部"), second, third}};
}

QueryOptionGroupDesign flagStateGroup(const QString &caption, const QString &column, const QString &second,
                                      const QString &third)
{
    using K = QueryValueKind;
    QueryOptionGroupDesign g = queryOptionGroup(caption, second, third);
    g.column = column;
    // The rules match the options by position. The empty first rule belongs to 全部 and sets no
    // comparison; with a column a.X, choosing the third option compares a.X with the number 1.
    g.rules = {{},
               {.compare = QueryCompare::Equal, .value = 0, .kind = K::Number},
               {.compare = QueryCompare::Equal, .value = 1, .kind = K::Number}};
    return g;
}

} // namespace ly
