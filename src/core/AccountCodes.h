#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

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

// Whose account codes a document records.
enum class AccountFamily {
    Customer,         // ArAccCode / PrAccCode
    Supplier,         // ApAccCode / PpAccCode
    MaterialSales,    // SellAccCode / SellTaxAccCode
    MaterialPurchase, // PurAccCode / PurTaxAccCode
};

// The account codes of one document's records, read once for the document
// whatever its number of lines: the records whose codes are `codes` in one
// statement (a chunk of codes at a time), both kinds together, and the
// family's two defaults in one more, the first time a record has no code of
// its own. A code or name outside `codes`, or a name, is read on its first
// use. Each answer is the one the functions above give.
class DocumentAccountCodes {
public:
    DocumentAccountCodes(Connection &conn, AccountFamily family, const QStringList &codes);

    QString account(const QString &codeOrName, AccountKind kind);

private:
    struct Own {
        bool found = false;
        QString main;
        QString tax;
    };
    const Own &record(const QString &codeOrName);
    QString defaultAccount(AccountKind kind);

    Connection &conn_;
    AccountFamily family_;
    QHash<QString, Own> byCode_;  // by case-folded code, as codes compare
    QHash<QString, Own> byText_;  // what was read on first use, by the text asked for
    std::optional<std::pair<QString, QString>> defaults_;
};

// The same on the session's DataConnect.
QString DefaultAccountCode(const QString &itemCode);
QString CustomerArAccount(const QString &codeOrName, AccountKind kind);
QString SupplierApAccount(const QString &codeOrName, AccountKind kind);
QString MaterialSalesAccount(const QString &codeOrName, AccountKind kind);
QString MaterialPurchaseAccount(const QString &codeOrName, AccountKind kind);

} // namespace ly
