#pragma once
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ly {

class Connection;

inline const QString kIvOrderNotAuditedMessage = QStringLiteral("此发票对应的采购订单尚未审核!");
inline const QString kIvOrderClosedMessage = QStringLiteral("此发票对应的采购订单已关闭!");
inline const QString kIvOrderChangedMessage = QStringLiteral("此采购订单已被其他用户修改,请重新选择采购订单!");
// An audit (a red invoice) or an unaudit (a blue one, after red invoices)
// that would take an order line's invoiced quantity below zero.
inline const QString kIvOverInvoicedMessage = QStringLiteral("红字发票数量不能大于采购订单的已开票数量!");
inline const QString kIvRedInvoicedNoUnaudit = QStringLiteral("此发票对应的采购订单已开红字发票,不允许弃审!");

// An invoice's source order that refuses what the invoice asks of it (gone,
// not audited, a linked line of another material): the action rolls back and
// tells this message.
class InvoiceSourceRefused : public std::runtime_error {
public:
    explicit InvoiceSourceRefused(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// CG_Sp_ForNewInCost(invoice id): called by every save of a purchase invoice
// inside its transaction, after its lines are written. Records the invoice's
// cost as the latest receipt cost (gy_material.newincost) of each goods
// line's material: the line's amount without tax in the standard currency
// divided by its quantity in stock units (quantity x PurInvCon1 /
// PurInvCon2). Red invoices reverse cost rather than set a new one, and
// charge lines, lines without quantity and materials without conversion
// factors carry no unit cost: all of them are left out. Each setting is kept
// in Cg_NewInCostSet with the cost it replaced. An edited invoice's earlier
// settings go first, as its delete takes them (takeBackLatestCosts), and
// its costs are then set anew as the latest: a material whose line the edit
// dropped gets back the cost it had before the invoice set it. The
// materials are locked in key order, as the delete locks them, in the
// statement that reads them. Returns no rows.
RecordSet CG_Sp_ForNewInCost(Connection &conn, const QVariantList &args);
// A goods line of an invoice about to be saved, as CG_Sp_ForNewInCost will
// read it once stored: its material, its quantity in the purchase unit and
// its amount without tax in the standard currency. An empty material stands
// for a line that sets no cost (a charge line, or any line of an invoice
// other than one of goods).
struct NewInCostLine {
    QString material;
    Decimal quantity, moneyBb;
};
// A material's conversion factors from the purchase unit to the stock unit.
struct PurchaseUnitFactors {
    Decimal con1, con2; // PurInvCon1, PurInvCon2
};
// The number (from 1) of the first of `lines` whose latest receipt cost, as
// CG_Sp_ForNewInCost would set it with its material's conversion factors
// `factors` (the purchasable materials of the lines, keyed by the code as the
// material file holds it; a material not among them sets no cost), does
// not fit the cost column (gy_material.newincost and the record of the
// setting); 0 when every one fits.
int firstLatestCostOutOfRange(const Connection &conn, const QVector<NewInCostLine> &lines,
                              const QHash<QString, PurchaseUnitFactors> &factors);

// The materials `materials` of the edit of goods invoice `invoice` (kind 0)
// that CG_Sp_ForNewInCost will lock, and those its earlier saves set, locked
// already as it locks them. PostgreSQL only (SQLite's writing transaction
// holds the whole file); nothing for another kind. A new invoice locks its
// materials by NewInvoiceCosts.
void lockNewInCostMaterials(Connection &conn, int invoiceKind, const QStringList &materials, long long invoice);

// A material of a new invoice's goods lines as the save read it under the
// lock a change of its latest cost takes (InvoiceLineMaterials): its code as
// the material file holds it, the cost it holds and its conversion factors.
struct LockedCostMaterial {
    QString code;
    Decimal cost;
    PurchaseUnitFactors factors;
};

// The latest costs of a new invoice, settled as CG_Sp_ForNewInCost settles
// them once its lines are written, without reading back what the save has
// just written: a new invoice has no earlier settings, and its lines give
// what `lines` says (NewInCostLine). Made from the materials the save read
// and locked before (`locked`, in key order) where an edit's
// lockNewInCostMaterials locks; nothing for another kind than goods (0).
class NewInvoiceCosts {
public:
    NewInvoiceCosts(const Connection &conn, int invoiceKind, const QVector<NewInCostLine> &lines,
                    const std::vector<LockedCostMaterial> &locked);
    // Inside the save's transaction after the lines of `invoice` are written:
    // each cost the lines give recorded with the cost it replaces, and set.
    void settle(Connection &conn, long long invoice) const;

private:
    struct Material {
        QString code;
        Decimal current;
        std::optional<Decimal> given;
    };
    std::vector<Material> materials_;
};

// Codes compare without regard to ASCII case, as the engines compare them.
QString latestCostCodeKey(const QString &code);

// The delete of a purchase invoice, inside its transaction after the
// invoice's row lock and before its lines go: each material whose latest
// receipt cost this invoice was the last to set, and which still holds it,
// gets back the cost it had before; one whose cost a later invoice (or the
// material window) set keeps it, and the setting that followed this
// invoice's takes over the cost it replaced. The materials are locked in
// key order first; a fixed number of statements whatever the line count.
void takeBackLatestCosts(Connection &conn, long long invoice);

// Cg_sp_InvoiceAssociateOrderFormAndSupplier(invoice id[, 1]): called by the
// audit (one argument) and the unaudit (second argument 1) of a purchase
// invoice inside their transaction, after Checker was changed. Adds (or, on
// unaudit, takes back) the invoice's stored lines to the invoiced totals of
// the lines of the purchase order the invoice names, AddupInvoiceQuan by the
// line's quantity and AddupInvoiceMoneyBb by its amount with tax in the
// standard currency, red lines with their negative sign: a line filled from
// the order posts to its stored order line; a line typed by hand posts to
// the order's first line of its material, and otherwise to nothing. The order
// header and then its lines are locked before they change, the updates are
// relative, and the audit refuses (InvoiceSourceRefused) an order no longer
// audited; an order line that is gone or holds another material than the
// invoice line linked to it stops either action. No order line's invoiced
// quantity ends below zero where the action lowers it (judged by the value
// read under the lines' lock): the audit of a red invoice is refused with
// kIvOverInvoicedMessage at its first line on such an order line, the
// unaudit of a blue one with kIvRedInvoicedNoUnaudit. The supplier's payable balance (Gy_Supplier.payment)
// moves by the invoice's standard-currency total the same way.
RecordSet Cg_sp_InvoiceAssociateOrderFormAndSupplier(Connection &conn, const QVariantList &args);

// The posting of the procedure above, given the invoice's header row as it
// stands after Checker changed (SupplierCode, OrderFormMainID, NowValue):
// for an action that has just read it.
void postPurchaseInvoice(Connection &conn, long long id, const RecordSet &head, bool undo);

void registerPurchaseInvoiceProcedures();

} // namespace ly
