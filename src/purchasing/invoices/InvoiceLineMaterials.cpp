/*
 * Loads the purchasable materials behind an invoice's codes in the constructor and answers later
 * calls from memory, with no further query. Rows go into a vector in the order read, and a hash
 * maps each code's comparison key to its position there. The set, factor and cost getters build a
 * new container on each call, while the account lookup goes through the hash.
 */
#include "purchasing/invoices/InvoiceLineMaterials.h"

#include "core/Conversions.h"
#include "db/BulkRows.h"
#include "db/Connection.h"

namespace ly {

InvoiceLineMaterials::InvoiceLineMaterials(Connection &conn, const QStringList &codes, bool lockForCost)
{
    const QVariantList keys = distinctCodeKeys(codes);
    if (keys.isEmpty())
        return;
    // What readPurchasableMaterials, NewInvoiceCosts' read and the lines'
    // DocumentAccountCodes read apart, with the defaults the accounts fall
    // back on (the item is the key of its table: one row at most).
    const QString head = QStringLiteral(
        "SELECT g.MNumber, g.newincost, g.PurInvCon1, g.PurInvCon2, g.PurAccCode, g.PurTaxAccCode, "
        "(SELECT d.Ccode FROM Rp_InputCode d WHERE d.ItemCode = ?) AS MainDefault, "
        "(SELECT d.Ccode FROM Rp_InputCode d WHERE d.ItemCode = ?) AS TaxDefault "
        "FROM gy_material g WHERE g.ispurchase = 1 AND g.MNumber IN ");
    // Ordering by MNumber makes saves that lock the same materials take the rows in one order, so
    // they wait for each other instead of deadlocking. Elsewhere the suffix stays empty and
    // nothing is locked here.
    const QString tail = lockForCost && conn.dialect().isPostgres()
                             ? QStringLiteral(" ORDER BY g.MNumber") + conn.dialect().forNoKeyUpdate(QStringLiteral("g"))
                             : QString();
    queryInChunks(conn, head, {QStringLiteral("AP_PurAccCode"), QStringLiteral("AP_PurTaxAccCode")}, keys, tail, {},
                  [this](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r) {
                          const QString code = rs.text(r, 0).trimmed();
                          const auto own = [&](int column, int fallback) {
                              const QString o = rs.text(r, column).trimmed();
                              return o.isEmpty() ? rs.text(r, fallback).trimmed() : o;
                          };
                          // The size is read before the push, so it is the index the row is about
                          // to get: 0 for the first. Swapping the two statements would leave every
                          // entry one too high.
                          byKey_.insert(latestCostCodeKey(code), qsizetype(materials_.size()));
                          materials_.push_back(
                              {LockedCostMaterial{code, rs.dec(r, 1), PurchaseUnitFactors{rs.dec(r, 2), rs.dec(r, 3)}},
                               own(4, 6), own(5, 7)});
                      }
                  },
                  kAllKeys);
}

QSet<QString> InvoiceLineMaterials::purchasable() const
{
    QSet<QString> out;
    // Codes are lower-cased here, so a caller must lower-case its own code before testing it
    // against this set.
    for (const InvoiceLineMaterial &m : materials_)
        out.insert(m.cost.code.toLower());
    return out;
}

QHash<QString, PurchaseUnitFactors> InvoiceLineMaterials::factors() const
{
    QHash<QString, PurchaseUnitFactors> out;
    for (const InvoiceLineMaterial &m : materials_)
        out.insert(m.cost.code, m.cost.factors);
    return out;
}

std::vector<LockedCostMaterial> InvoiceLineMaterials::costs() const
{
    std::vector<LockedCostMaterial> out;
    out.reserve(materials_.size());
    for (const InvoiceLineMaterial &m : materials_)
        out.push_back(m.cost);
    return out;
}

QString InvoiceLineMaterials::account(const QString &code, bool tax) const
{
    const auto found = byKey_.constFind(latestCostCodeKey(code));
    if (found == byKey_.constEnd())
        return {};
    const InvoiceLineMaterial &m = materials_[size_t(*found)];
    return tax ? m.taxAccount : m.account;
}

} // namespace ly
