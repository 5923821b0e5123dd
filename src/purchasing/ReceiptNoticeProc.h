#pragma once
#include "db/RecordSet.h"

#include <QVariantList>

namespace ly {

class Connection;

// Cg_sp_PurReciptAssociateOrderForm(id [, 1]): posts a receipt or return
// notice to the purchase order it was made from. Without the second argument
// (audit) each stored notice line's quantity and its money in the standard
// currency (converted with the order's stored rate) are added to
// AddupArriveQuan / AddupArriveMoneyBb of the order line it was copied from;
// with 1 (unaudit) they are taken off again. A line typed by hand posts to the
// order's first line of its material, or nowhere when the order has none.
// The order header and its lines are locked first, in key order; an order
// that is gone or no longer audited refuses the call. A notice without an
// order posts nothing. Runs inside the caller's transaction.
RecordSet Cg_sp_PurReciptAssociateOrderForm(Connection &conn, const QVariantList &args);

// Registers the stored procedures of the receipt and return notices.
void registerReceiptNoticeProcedures();

} // namespace ly
