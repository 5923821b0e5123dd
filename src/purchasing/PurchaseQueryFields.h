#pragma once
#include "templates/QueryDialog.h"
#include "templates/QueryRanges.h"

#include <initializer_list>

namespace ly {

// The fields the purchase lists' query dialogs ask again and again, each with
// its usual caption and the code column it compares.
enum class PurchaseField {
    Supplier,    // 供应商:       a.SupplierCode
    PurSort,     // 采购物料分类:  a.PurSortCode, the class with its subclasses
    Material,    // 物料编码:     a.MNumber
    Department,  // 部门:         a.DeptCode
    Person,      // 业务员:       a.PersonCode
    Buyer,       // 采购员:       a.Buyer
    Payment,     // 付款条件:     a.PayCode
    TransferWay, // 运输方式:     a.TransferWayCode
    Currency,    // 币种:         a.ForeignCurrCode
    OrderType,   // 订单类型:     a.OrderTypeCode
    Settlement,  // 结算方式:     a.SSCode
};

// One of them at a dialog's index, with the caption where the list words it
// otherwise.
struct PurchaseFieldAt {
    int index = 0;
    PurchaseField field = PurchaseField::Supplier;
    QString label{};
    bool ownTerm = false; // the copy compares it its own way: addTerms passes it over
};

// How a dialog's purchase fields stand and who compares them.
enum class PurchaseFieldStyle {
    // The caption alone; the copy compares the code the lookup or check
    // left (addTerms), a name typed without one as typed, so that an
    // unknown name finds nothing rather than everything.
    CopyTerms,
    // With the lookup button; the dialog compares the kept code in the
    // field's column.
    Lookup,
    // With the lookup button and the code kept, no column: the copy's own
    // filter reads the fields.
    Kept,
};

// A dialog's purchase fields, named by their indexes; listed in the order
// addTerms adds their terms. The design takes them one by one, as the
// dialogs place them among their other fields.
class PurchaseQueryFields {
public:
    PurchaseQueryFields(std::initializer_list<PurchaseFieldAt> fields,
                        PurchaseFieldStyle style = PurchaseFieldStyle::CopyTerms);

    // The field at `index` (which must be one of them).
    QueryFieldDesign field(int index) const;
    QVector<QueryFieldDesign> fields(std::initializer_list<int> indexes) const;
    // The terms of the CopyTerms fields that are filled.
    void addTerms(QueryDialog &dialog, QueryConditionBuilder &builder) const;

private:
    QVector<PurchaseFieldAt> fields_;
    PurchaseFieldStyle style_;
};

// A purchase field compared with its trimmed text in its column (a material
// code typed or chosen).
QueryFieldDesign purchaseTextField(int index, PurchaseField field, QueryCompare compare = QueryCompare::Equal);

// The account year and month of a dialog, compared as numbers when they have
// columns (a.KjYear, a.Period); the month beside the year where the dialog
// stands them in one row.
struct AccountPeriodFields {
    int year = 0;
    int month = 1;
    bool monthBeside = false;
    bool compared = true; // without: the copy builds their terms itself
    QVector<QueryFieldDesign> fields() const;
};



// An option group 全部 / `second` / `third`; without a column it adds no term.
QueryOptionGroupDesign queryOptionGroup(const QString &caption, const QString &second, const QString &third);
// ... whose second option asks the flag column 0 and the third 1.
QueryOptionGroupDesign flagStateGroup(const QString &caption, const QString &column, const QString &second,
                                      const QString &third);

} // namespace ly
