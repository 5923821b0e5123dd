/*
 * Finds the ledger account codes of customers, suppliers and materials, one at a time or for a
 * whole document. A constant row per family names its table and columns, so the same SQL text
 * serves them all. Single lookups go through accountOf(), which reads the record and turns to the
 * default item if the record's own code is blank. DocumentAccountCodes keeps what it has read and
 * must give the same answers, so a change to the matching order or the fallback belongs in both
 * places.
 */
#include "core/AccountCodes.h"

#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Connection.h"

namespace ly {

namespace {

// One member of the family: where its records live and which columns hold
// the two kinds of account and their defaults. Every name here is fixed in
// the code.
struct AccountSource {
    // Table and column names can't be bound as parameters, so they are written into the SQL text
    // itself. Keep them constants; whatever an operator typed goes in as a bound value.
    const char *table;
    const char *codeColumn;
    const char *nameColumn;
    const char *mainColumn;
    const char *mainDefault;
    const char *taxColumn;
    const char *taxDefault;
};

constexpr AccountSource kCustomer{"Gy_Customer", "CusCode", "CusName", "ArAccCode", "AR_ArAccCode", "PrAccCode",
                                  "AR_PrAccCode"};
constexpr AccountSource kSupplier{"Gy_Supplier", "SupplierCode", "SupplierName", "ApAccCode", "AP_ApAccCode",
                                  "PpAccCode", "AP_PpAccCode"};
constexpr AccountSource kMaterialSales{"gy_material", "MNumber", "MName", "SellAccCode", "AR_SellAccCode",
                                       "SellTaxAccCode", "AR_SellTaxAccCode"};
// Shares table and key columns with the sales row above; just the account columns and default
// items differ.
constexpr AccountSource kMaterialPurchase{"gy_material", "MNumber", "MName", "PurAccCode", "AP_PurAccCode",
                                          "PurTaxAccCode", "AP_PurTaxAccCode"};

const AccountSource &sourceOf(AccountFamily family)
{
    switch (family) {
    case AccountFamily::Customer:
        return kCustomer;
    case AccountFamily::Supplier:
        return kSupplier;
    case AccountFamily::MaterialSales:
        return kMaterialSales;
    // Leaves the switch for the return below, which gives the function a value on every path.
    // Without a default label, compilers can still warn when a new family is not handled here.
    case AccountFamily::MaterialPurchase:
        break;
    }
    return kMaterialPurchase;
}

QString accountOf(Connection &conn, const AccountSource &src, const QString &codeOrName, AccountKind kind)
{
    const QString column = QLatin1String(kind == AccountKind::Main ? src.mainColumn : src.taxColumn);
    // If one record has the code "100" and another the name "100", both match; the first sorts as
    // 0, the second as 1, and the limit keeps the first.
    const QString sql = QStringLiteral("SELECT %1 AS Acc FROM %2 WHERE %3 = ? OR %4 = ? "
                                       "ORDER BY CASE WHEN %3 = ? THEN 0 ELSE 1 END")
                            .arg(column, QLatin1String(src.table), QLatin1String(src.codeColumn),
                                 QLatin1String(src.nameColumn)) +
                        Dialect::limit(1);
    // Three values for three markers, in the order code, name, code: the code comparison appears
    // again in the ORDER BY.
    const RecordSet rs = conn.query(sql, {codeOrName, codeOrName, codeOrName});
    // An unknown record gives an empty string and not the default, which is meant for a record
    // that exists with a blank account.
    if (rs.eof())
        return {};
    const QString own = rs.trimmed(u"Acc");
    if (!own.isEmpty())
        return own;
    return DefaultAccountCode(conn, QLatin1String(kind == AccountKind::Main ? src.mainDefault : src.taxDefault));
}

} // namespace

QString DefaultAccountCode(Connection &conn, const QString &itemCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT Ccode FROM Rp_InputCode WHERE ItemCode = ?"), {itemCode});
    return rs.eof() ? QString() : rs.trimmed(u"Ccode");
}

QString CustomerArAccount(Connection &conn, const QString &codeOrName, AccountKind kind)
{
    return accountOf(conn, kCustomer, codeOrName, kind);
}

QString SupplierApAccount(Connection &conn, const QString &codeOrName, AccountKind kind)
{
    return accountOf(conn, kSupplier, codeOrName, kind);
}

QString MaterialSalesAccount(Connection &conn, const QString &codeOrName, AccountKind kind)
{
    return accountOf(conn, kMaterialSales, codeOrName, kind);
}

QString MaterialPurchaseAccount(Connection &conn, const QString &codeOrName, AccountKind kind)
{
    return accountOf(conn, kMaterialPurchase, codeOrName, kind);
}

DocumentAccountCodes::DocumentAccountCodes(Connection &conn, AccountFamily family, const QStringList &codes)
    : conn_(conn), family_(family)
{
    const AccountSource &src = sourceOf(family);
    QStringList distinct;
    for (const QString &c : codes) {
        // Folded, so "ab01" and "AB01" on two lines of a document count as one code and are asked
        // for once.
        const QString key = c.toCaseFolded();
        if (!byCode_.contains(key)) {
            // A placeholder with found = false; it stays that way if the query below brings no
            // record for the code.
            byCode_.insert(key, Own{});
            distinct.append(c);
        }
    }
    // The text stops after IN because queryInChunks() supplies the keys.
    const QString select = QStringLiteral("SELECT %1 AS Code, %2 AS Main, %3 AS Tax FROM %4 WHERE %1 IN ")
                               .arg(QLatin1String(src.codeColumn), QLatin1String(src.mainColumn),
                                    QLatin1String(src.taxColumn), QLatin1String(src.table));
    QVariantList keys;
    for (const QString &c : distinct)
        keys.append(c);
    // Each row replaces its placeholder. The code is folded again because the table may spell it
    // in another case than the document does.
    queryInChunks(conn_, select, keys, QString(), [this](RecordSet &rs) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            byCode_.insert(rs.text(u"Code").toCaseFolded(), Own{true, rs.trimmed(u"Main"), rs.trimmed(u"Tax")});
    }, 400);
}

// A code read with the document whose record was not found may still be a
// record's name: that one is read alone, as the single lookups read it.
const DocumentAccountCodes::Own &DocumentAccountCodes::record(const QString &codeOrName)
{
    if (const auto hit = byCode_.constFind(codeOrName.toCaseFolded()); hit != byCode_.constEnd() && hit->found)
        return *hit;
    // Keyed by the exact text, unlike byCode_: two spellings of a name are read separately, and
    // the database decides for each whether it matches.
    if (const auto hit = byText_.constFind(codeOrName); hit != byText_.constEnd())
        return *hit;
    const AccountSource &src = sourceOf(family_);
    const QString sql = QStringLiteral("SELECT %1 AS Main, %2 AS Tax FROM %3 WHERE %4 = ? OR %5 = ? "
                                       "ORDER BY CASE WHEN %4 = ? THEN 0 ELSE 1 END")
                            .arg(QLatin1String(src.mainColumn), QLatin1String(src.taxColumn),
                                 QLatin1String(src.table), QLatin1String(src.codeColumn),
                                 QLatin1String(src.nameColumn)) +
                        Dialect::limit(1);
    const RecordSet rs = conn_.query(sql, {codeOrName, codeOrName, codeOrName});
    Own own;
    if (!rs.eof())
        own = Own{true, rs.trimmed(u"Main"), rs.trimmed(u"Tax")};
    // A miss is stored too, so a text that matches nothing is queried once and not for every line.
    // The reference points into the hash and is good only until the next insert.
    return *byText_.insert(codeOrName, own);
}

QString DocumentAccountCodes::defaultAccount(AccountKind kind)
{
    // Both defaults are read together and then kept, so a later change to Rp_InputCode is not seen
    // by this object.
    if (!defaults_) {
        const AccountSource &src = sourceOf(family_);
        const QString mainItem = QLatin1String(src.mainDefault), taxItem = QLatin1String(src.taxDefault);
        RecordSet rs = conn_.query(QStringLiteral("SELECT ItemCode, Ccode FROM Rp_InputCode WHERE ItemCode IN (?, ?)"),
                                   {mainItem, taxItem});
        // Optionals tell "no row yet" from "row with a blank code", so the first row of an item
        // counts even if its code is blank.
        std::optional<QString> main, tax;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString item = rs.text(u"ItemCode");
            if (!main && item.compare(mainItem, Qt::CaseInsensitive) == 0)
                main = rs.trimmed(u"Ccode");
            else if (!tax && item.compare(taxItem, Qt::CaseInsensitive) == 0)
                tax = rs.trimmed(u"Ccode");
        }
        // An item without a row becomes an empty string here, as DefaultAccountCode() would return
        // it.
        defaults_.emplace(main.value_or(QString()), tax.value_or(QString()));
    }
    return kind == AccountKind::Main ? defaults_->first : defaults_->second;
}

QString DocumentAccountCodes::account(const QString &codeOrName, AccountKind kind)
{
    // Holding the reference across the call to defaultAccount() works because that method touches
    // neither hash.
    const Own &own = record(codeOrName);
    if (!own.found)
        return {};
    const QString &code = kind == AccountKind::Main ? own.main : own.tax;
    // The two kinds fall back separately: a record with a blank main code and a tax code "2203"
    // gives the default for Main and "2203" for Tax.
    return code.isEmpty() ? defaultAccount(kind) : code;
}

// From here on the overloads fetch the session's connection at each call and keep no state of
// their own.
QString DefaultAccountCode(const QString &itemCode)
{
    return DefaultAccountCode(Session::current().DataConnect(), itemCode);
}

QString CustomerArAccount(const QString &codeOrName, AccountKind kind)
{
    return CustomerArAccount(Session::current().DataConnect(), codeOrName, kind);
}

QString SupplierApAccount(const QString &codeOrName, AccountKind kind)
{
    return SupplierApAccount(Session::current().DataConnect(), codeOrName, kind);
}

QString MaterialSalesAccount(const QString &codeOrName, AccountKind kind)
{
    return MaterialSalesAccount(Session::current().DataConnect(), codeOrName, kind);
}

QString MaterialPurchaseAccount(const QString &codeOrName, AccountKind kind)
{
    return MaterialPurchaseAccount(Session::current().DataConnect(), codeOrName, kind);
}

} // namespace ly
