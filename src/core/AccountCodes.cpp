#include "core/AccountCodes.h"

#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

namespace {

// One member of the family: where its records live and which columns hold
// the two kinds of account and their defaults. Every name here is fixed in
// the code.
struct AccountSource {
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
constexpr AccountSource kMaterialPurchase{"gy_material", "MNumber", "MName", "PurAccCode", "AP_PurAccCode",
                                          "PurTaxAccCode", "AP_PurTaxAccCode"};

QString accountOf(Connection &conn, const AccountSource &src, const QString &codeOrName, AccountKind kind)
{
    const QString column = QLatin1String(kind == AccountKind::Main ? src.mainColumn : src.taxColumn);
    const QString sql = QStringLiteral("SELECT %1 AS Acc FROM %2 WHERE %3 = ? OR %4 = ? "
                                       "ORDER BY CASE WHEN %3 = ? THEN 0 ELSE 1 END")
                            .arg(column, QLatin1String(src.table), QLatin1String(src.codeColumn),
                                 QLatin1String(src.nameColumn)) +
                        Dialect::limit(1);
    const RecordSet rs = conn.query(sql, {codeOrName, codeOrName, codeOrName});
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
