#pragma once
#include <QString>

namespace ly {

class Connection;

// Ledger account codes that invoices record. A customer, supplier or material
// may carry its own codes; an empty one falls back to the account set's
// default of Rp_InputCode.
enum class AccountKind {
    Main, // customer ArAccCode, supplier ApAccCode, material SellAccCode / PurAccCode
    Tax,  // customer PrAccCode, supplier PpAccCode, material SellTaxAccCode / PurTaxAccCode
};

// The default account code of an item of Rp_InputCode ("AR_ArAccCode", ...);
// empty when the item has no row.
QString DefaultAccountCode(Connection &conn, const QString &itemCode);

// The account code of the record whose code or name equals `codeOrName`
// (a record found by its code wins over one found by its name); empty when
// there is no such record.
QString CustomerArAccount(Connection &conn, const QString &codeOrName, AccountKind kind);
QString SupplierApAccount(Connection &conn, const QString &codeOrName, AccountKind kind);
QString MaterialSalesAccount(Connection &conn, const QString &codeOrName, AccountKind kind);
QString MaterialPurchaseAccount(Connection &conn, const QString &codeOrName, AccountKind kind);

// The same on the session's DataConnect.
QString DefaultAccountCode(const QString &itemCode);
QString CustomerArAccount(const QString &codeOrName, AccountKind kind);
QString SupplierApAccount(const QString &codeOrName, AccountKind kind);
QString MaterialSalesAccount(const QString &codeOrName, AccountKind kind);
QString MaterialPurchaseAccount(const QString &codeOrName, AccountKind kind);

} // namespace ly
