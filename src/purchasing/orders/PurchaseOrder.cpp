#include "purchasing/orders/PurchaseOrder.h"

#include "purchasing/LineCells.h"

#include "core/Session.h"

namespace ly {

QString PurchaseOrderHeader::t(int index) const
{
    return index >= 0 && index < PurchaseOrderFieldCount ? text[index].trimmed() : QString();
}

QString PurchaseOrderHeader::code(int index) const
{
    return index >= 0 && index < PurchaseOrderFieldCount ? tag[index].trimmed() : QString();
}

void PurchaseOrderHeader::set(int index, const QString &t, const QString &g)
{
    if (index < 0 || index >= PurchaseOrderFieldCount)
        return;
    text[index] = t;
    tag[index] = g;
}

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
