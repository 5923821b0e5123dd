#pragma once
#include "db/RecordSet.h"

#include <QVariantList>

namespace ly {

class Connection;

// CG_Sp_ForNewInCost(invoice id): called by every save of a purchase invoice
// inside its transaction. Records the invoice's cost as the latest receipt
// cost (gy_material.newincost) of each goods line's material: the line's
// amount without tax in the standard currency divided by its quantity in
// stock units (quantity x PurInvCon1 / PurInvCon2). Red invoices reverse
// cost rather than set a new one, and charge lines, lines without quantity
// and materials without conversion factors carry no unit cost: all of them
// are left out. Returns no rows.
RecordSet CG_Sp_ForNewInCost(Connection &conn, const QVariantList &args);

// Cg_sp_InvoiceAssociateOrderFormAndSupplier(invoice id[, 1]): called by the
// audit (one argument) and the unaudit (second argument 1) of a purchase
// invoice inside their transaction, after Checker was changed. Adds (or, on
// unaudit, takes back) the invoice's stored lines to the invoiced totals of
// the purchase order lines they came from, AddupInvoiceQuan by the line's
// quantity and AddupInvoiceMoneyBb by its amount with tax in the standard
// currency, red lines with their negative sign: a line filled from an order
// posts to its stored order line; a line typed by hand on an invoice that
// names an order posts to that order's first line of its material, and
// otherwise to nothing. The order headers are locked in id order before their
// lines change, the updates are relative, and an order line that is gone
// stops the action. The supplier's payable balance (Gy_Supplier.payment)
// moves by the invoice's standard-currency total the same way.
RecordSet Cg_sp_InvoiceAssociateOrderFormAndSupplier(Connection &conn, const QVariantList &args);

void registerPurchaseInvoiceProcedures();

} // namespace ly
