/*
 * Builds the coded fields of a sales list's query dialog and, in Terms mode, the conditions that
 * go with them. The per-field methods pass an index, caption and column to codedField, which turns
 * the match mode into a value source. A field either carries its own column or gets its condition
 * from addTerms, so a dialog using Terms has to call both sides.
 */
#include "sales/SalesQueryFields.h"

#include "templates/QueryCodeTerms.h"

#include <algorithm>

namespace ly {

SalesCodeColumns SalesCodeColumns::orderViews()
{
    // The sell type is not named here and keeps its default, a.SellTypeCode.
    return {.customer = QStringLiteral("a.CusCode"), .ware = QStringLiteral("a.WareCode"),
            .department = QStringLiteral("a.DeptCode"), .salesperson = QStringLiteral("a.PersonCode")};
}

QueryFieldDesign SalesQueryFields::codedField(int index, const QString &label, const QString &column) const
{
    QueryFieldDesign f{.index = index, .label = label, .lookupButtonInDesign = lookupButtons};
    switch (match) {
    case SalesCodeMatch::Terms:
        // Returned before column and compare are set, so the field yields no condition of its own
        // and addTerms can supply it without doubling it.
        return f;
    case SalesCodeMatch::Code:
        f.source = QueryValueSource::Code;
        break;
    case SalesCodeMatch::Tag:
        f.source = QueryValueSource::Tag;
        break;
    case SalesCodeMatch::TagOrText:
        f.source = QueryValueSource::TagOrText;
        break;
    }
    f.column = column;
    f.compare = QueryCompare::Equal;
    return f;
}

QueryFieldDesign SalesQueryFields::customerField() const
{
    return codedField(customer, customerLabel, columns.customer);
}

QueryFieldDesign SalesQueryFields::billNumberField() const
{
    return codedField(billNumber, billNumberLabel, billNumberColumn);
}

QueryFieldDesign SalesQueryFields::wareField() const
{
    if (!wareShowsCode)
        return codedField(ware, wareLabel.isEmpty() ? QStringLiteral("货物名称:") : wareLabel, columns.ware);
    // Built without codedField, so the column is set even in Terms mode. That is why addTerms
    // leaves the goods out when wareShowsCode is set.
    return {.index = ware, .label = wareLabel.isEmpty() ? QStringLiteral("货物编码:") : wareLabel,
            .lookupButtonInDesign = lookupButtons, .column = columns.ware, .compare = QueryCompare::Equal};
}

QueryFieldDesign SalesQueryFields::departmentField() const
{
    return codedField(department, departmentLabel, columns.department);
}

QueryFieldDesign SalesQueryFields::salespersonField() const
{
    // The preset and keepOnClear go together: a preset operator that clearing removed would leave
    // the list open to other salespeople.
    QueryFieldDesign f = codedField(salesperson, salespersonLabel, columns.salesperson);
    f.besidePrevious = salespersonBesidePrevious;
    if (salespersonIsOperator) {
        f.preset = QueryPreset::OperatorForNonManagement;
        f.keepOnClear = true;
    }
    return f;
}

QueryFieldDesign SalesQueryFields::sellTypeField() const
{
    return codedField(sellType, sellTypeLabel, columns.sellType);
}

void SalesQueryFields::addTerms(QueryDialog &dialog, QueryConditionBuilder &builder) const
{
    struct Term {
        int index;
        // Points into this object's own strings, which outlive the call, so no column name is
        // copied.
        const QString *column;
    };
    QVector<Term> terms;
    const auto take = [&](int index, const QString &column) {
        if (index >= 0)
            terms.append({index, &column});
    };
    take(customer, columns.customer);
    take(billNumber, billNumberColumn);
    if (!wareShowsCode)
        take(ware, columns.ware);
    take(department, columns.department);
    take(salesperson, columns.salesperson);
    take(sellType, columns.sellType);
    // Terms are taken in a fixed order but added by index: with customer 3 and ware 1, the ware
    // term comes first. Fields sharing an index keep the order they were taken in.
    std::stable_sort(terms.begin(), terms.end(), [](const Term &a, const Term &b) { return a.index < b.index; });
    for (const Term &t : terms)
        addCodeTerm(dialog, builder, t.index, *t.column);
}

SalesQueryFields SalesQueryFields::orderSideTerms(int customer, int ware, int department, int salesperson,
                                                 int sellType)
{
    return {.customer = customer, .ware = ware, .department = department, .salesperson = salesperson,
            .sellType = sellType, .match = SalesCodeMatch::Terms, .lookupButtons = false,
            .columns = SalesCodeColumns::orderViews(), .wareShowsCode = true, .salespersonIsOperator = true};
}

} // namespace ly
