#pragma once
#include "purchasing/invoices/PurchaseInvoiceProcs.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace ly {

class Connection;

// A purchasable material an invoice's lines name, as its save reads it once
// for every use it has of it: the line checks (purchasable, the latest cost
// fits), the lock and the cost a new goods invoice replaces, and the
// purchase accounts its lines store.
struct InvoiceLineMaterial {
    LockedCostMaterial cost; // its code as the material file holds it, newincost, the unit factors
    QString account;         // PurAccCode, or the account set's default when it has none
    QString taxAccount;      // PurTaxAccCode, the same
};

// The purchasable materials among the lines' codes, with the defaults of
// the purchase accounts, in one statement (on SQLite a chunk of codes at a
// time), instead of one read for the checks, one for the costs' lock and
// one for the accounts. `lockForCost` (a new invoice of goods, whose save
// sets the materials' latest cost): on PostgreSQL the rows are locked in key
// order, with the lock a change of the latest cost takes (as
// lockNewInCostMaterials takes it), so the caller reads them after every row
// it locks before the materials and before the lines of the order.
class InvoiceLineMaterials {
public:
    InvoiceLineMaterials(Connection &conn, const QStringList &codes, bool lockForCost);

    // The codes found, lower-cased, as the line checks look them up.
    QSet<QString> purchasable() const;
    // Their unit factors, keyed by the code as the material file holds it.
    QHash<QString, PurchaseUnitFactors> factors() const;
    // As a new invoice's latest costs are settled from them, in key order.
    std::vector<LockedCostMaterial> costs() const;
    // The accounts of a line's material (found, as codes compare): its own
    // or the default, '' for a material not read.
    QString account(const QString &code, bool tax) const;

private:
    std::vector<InvoiceLineMaterial> materials_;
    QHash<QString, qsizetype> byKey_; // latestCostCodeKey -> index
};

} // namespace ly
