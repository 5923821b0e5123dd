#pragma once
#include "db/Decimal.h"

#include <QString>

namespace ly {

class Connection;

// The order line a notice line posts to, as an SQL expression on the line
// `line` (an alias of Cg_PurReciptSub) and the order `order` (an alias's
// column, or a bound '?'): the order line it was copied from, else, for a
// line typed by hand, the order's first line of its material (NULL: none).
// What the line brings arrives there (Cg_sp_PurReciptAssociateOrderForm)
// and is taken from what that line has on order (moveNoticeQuantityOnOrder).
QString noticeLineTarget(const QString &line, const QString &order);

// What one purchase order line still holds on order, in stock units: what
// its audit put on order (`putOnOrder`, kept with the line) for the part of
// its `ordered` quantity that the audited notices copied from it have not
// brought (`noticed`, net of returns, in the order's purchase units). Never
// below nothing nor above what it put on order, rounded once at `scale`;
// a line ordered without a positive quantity keeps all it put on order.
// Every figure comes from stored rows, so the unit factors of today never
// enter it.
Decimal orderLineAwaits(const Decimal &putOnOrder, const Decimal &ordered, const Decimal &noticed, int scale);

// The audit (or unaudit) of the receipt or return notice `noticeId`, made
// from order `orderId`, moves the materials' quantity on order by what each
// order line its lines post to (noticeLineTarget: a line typed by hand too,
// on the first line of its material) awaits before and after it: a receipt
// takes at most what its order line still awaits, a return gives back at
// most what the receipts took, and the unaudit gives it back. What awaits
// counts every audited notice of the order on the line it posts to. The audit keeps with each line what it
// moved (OnOrderQuan: taken positive, given back negative); the unaudit
// clears it. So, for every material, the quantity on order stays what the
// audited orders still await, whatever the factors are by then and in
// whichever order notices are audited and unaudited.
// As before, the audit refuses a line whose material is gone or has no
// purchase factors (ConversionError). The caller holds the order's header
// lock, which every audit and unaudit of its notices takes first, so that
// the notices read here stay as read; materials are locked in code order.
// Runs inside the caller's transaction.
void moveNoticeQuantityOnOrder(Connection &conn, long long noticeId, long long orderId, bool audit);

} // namespace ly
