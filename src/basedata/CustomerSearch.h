#pragma once
#include "core/QueryCondition.h"
#include "templates/QueryDialog.h"
#include "db/Decimal.h"

#include <QString>
#include <optional>

namespace ly {

class Dialect;

// The customer query dialog's five conditions, as its fields hold them.
struct CustomerSearch {
    QString nameText{};        // field 0 "客户名称:"
    QString email{};           // field 1 "E_Mail:"
    QString tel{};             // field 2 "电话:"
    QString fax{};             // field 3 "传真:"
    QString salespersonText{}; // field 4 "所属业务员:" (the name shown)
    QString salespersonCode{}; // its tag
};

// The condition on customers the dialog stands for, over columns that both
// Gy_V_Customer and Gy_V_Customer_lin carry (unqualified): each filled field
// adds one term, joined with AND; no term is every customer.
//  - field 0: CusCode begins with the text, or CusName or VendorCode contains it;
//  - fields 1 to 3: one of the customer's contacts (owner kind 1) has an
//    E_mail, tel or Model containing the text (each field on its own);
//  - field 4, when its text is not blank: PersonCode equals its tag.
// Texts are trimmed; a typed % or _ matches only itself; letters match
// without regard to case.
QueryCondition customerSearchCondition(const CustomerSearch &search, const Dialect &dialect);

// The customers of one salesperson (PersonCode = the code, trimmed).
QueryCondition ownCustomersCondition(const QString &operatorCode);
// The customers without a salesperson.
QueryCondition publicCustomersCondition();

// The supplier query dialog's conditions. A code condition applies when its
// field shows a text (its tag then compared, '' matching nothing); a balance
// bound when its field holds text.
struct SupplierSearch {
    QString nameText{};                   // contains
    std::optional<QString> sortCode{};    // suppliersort equals
    std::optional<QString> areaCode{};    // areacode equals
    std::optional<QString> tradeCode{};   // tradecode equals
    std::optional<Decimal> paymentFrom{}; // payment at least
    std::optional<Decimal> paymentTo{};   // payment at most
    int certified = 0;                  // 1 isrz = 1, 2 isrz = 0, else no condition
    int evaluated = 0;                  // 1 evalflag = 1, 2 evalflag = 0, else no condition
};
QueryCondition supplierSearchCondition(const SupplierSearch &search, const Dialect &dialect);

} // namespace ly
