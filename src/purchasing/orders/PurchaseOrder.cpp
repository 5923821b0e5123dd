/*
 * Gives an order line access to its sixteen cells by column code; reading and writing resolve the
 * code through the same lineCellIndex call, so both agree on the cell it names.
 */
#include "purchasing/orders/PurchaseOrder.h"

#include "purchasing/DocumentParts.h"
#include "purchasing/LineCells.h"

#include "core/Session.h"

namespace ly {

const QStringList &purchaseOrderColumnCodes()
{
    static const QStringList codes = lineColumnCodes(16);
    return codes;
}

QString PurchaseOrderLine::cell(QStringView code) const
{
    return cellAt(cells, lineCellIndex(code, int(cells.size())));
}

bool PurchaseOrderLine::setCell(QStringView code, const QString &text)
{
    return setCellAt(cells, lineCellIndex(code, int(cells.size())), text);
}

PurchaseOrderContext PurchaseOrderContext::fromSession() { return contextFromSession<PurchaseOrderContext>(); }

} // namespace ly
