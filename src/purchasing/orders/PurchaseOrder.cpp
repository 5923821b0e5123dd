#include "purchasing/orders/PurchaseOrder.h"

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
    const int i = lineCellIndex(code, int(cells.size()));
    return i < 0 ? QString() : cells[i];
}

bool PurchaseOrderLine::setCell(QStringView code, const QString &text)
{
    const int i = lineCellIndex(code, int(cells.size()));
    if (i < 0)
        return false;
    cells[i] = text;
    return true;
}

PurchaseOrderContext PurchaseOrderContext::fromSession()
{
    const Session &s = Session::current();
    PurchaseOrderContext c;
    c.operatorCode = s.ctx.Str_OperatorCode;
    c.operatorName = s.ctx.Str_OperatorName;
    c.businessDate = s.ctx.Dat_BusinessDate;
    c.amountDecimals = s.params.Int_AmountDecimals;
    c.priceDecimals = s.params.Int_PriceDecimals;
    c.quantityDecimals = s.params.Int_QuantityDecimals;
    return c;
}

} // namespace ly
