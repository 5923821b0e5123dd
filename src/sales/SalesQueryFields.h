#pragma once
#include "templates/QueryDialog.h"
#include "templates/QueryRanges.h"

namespace ly {

// The code columns of a sales view as its conditions name them. The
// delivery-side views (deliveries, returns, receipts) spell them in lower
// camel case; the order-side views (quotations, orders, contracts) in upper.
struct SalesCodeColumns {
    QString customer = QStringLiteral("a.cusCode");
    QString ware = QStringLiteral("a.wareCode");
    QString department = QStringLiteral("a.deptCode");
    QString salesperson = QStringLiteral("a.personCode");
    QString sellType = QStringLiteral("a.SellTypeCode");

    static SalesCodeColumns orderViews();
};

// How the coded fields of a sales dialog find their code.
enum class SalesCodeMatch {
    Terms,     // the fields carry no column; the dialog adds their terms through addTerms()
    Code,      // the code the lookup or its check on OK found, else the text as typed
    Tag,       // the code the lookup left in the tag
    TagOrText, // the tag, else the text as typed
};

// The customer, bill number, goods, department, salesperson and sell type
// fields of a sales list's query dialog, with their standard captions. Each
// dialog names the indexes it shows (-1: not shown), the captions that differ
// and how its codes are found; the fields are taken one by one, as dialogs
// place them apart.
struct SalesQueryFields {
    int customer = -1;
    int billNumber = -1; // a coded bill number; a plain one is a queryTextField
    int ware = -1;
    int department = -1;
    int salesperson = -1;
    int sellType = -1;
    SalesCodeMatch match = SalesCodeMatch::Code;
    bool lookupButtons = true;
    SalesCodeColumns columns{};
    QString customerLabel = QStringLiteral("客户名称:");
    QString billNumberLabel{};
    QString billNumberColumn{};
    // The goods field shows the goods' code and compares it as typed, never
    // through the coded match.
    bool wareShowsCode = false;
    QString wareLabel{}; // empty: "货物编码:" when it shows the code, else "货物名称:"
    QString departmentLabel = QStringLiteral("部门名称:");
    QString salespersonLabel = QStringLiteral("销售员:");
    // An operator outside management is fixed to himself, and 全清 leaves him.
    bool salespersonIsOperator = false;
    bool salespersonBesidePrevious = false;
    QString sellTypeLabel = QStringLiteral("销售类型:");

    QueryFieldDesign customerField() const;
    QueryFieldDesign billNumberField() const;
    QueryFieldDesign wareField() const;
    QueryFieldDesign departmentField() const;
    QueryFieldDesign salespersonField() const;
    QueryFieldDesign sellTypeField() const;
    // A further coded field found the same way (an area, a receipt type).
    QueryFieldDesign codedField(int index, const QString &label, const QString &column) const;

    // With Terms: the shown coded fields' terms, in the order of their
    // indexes; each compares the code its lookup or check left, else its text.
    void addTerms(QueryDialog &dialog, QueryConditionBuilder &builder) const;

    // The fields of the order-side dialogs (quotations, orders): coded fields
    // without lookups whose terms the dialog adds, the goods by code, and
    // the salesperson fixed to an operator outside management.
    static SalesQueryFields orderSideTerms(int customer, int ware, int department, int salesperson, int sellType);
};


} // namespace ly
