/*
 * Gives a purchase order's header, lines and session context their bounds-checked access. Header
 * texts and tags are reached by field index, line cells by layout codes that cellIndex maps to
 * array positions, so a bad index or code never touches the arrays.
 */
#include "purchasing/PurchaseOrder.h"

#include "core/Session.h"

namespace ly {

namespace {

// "001" -> 0 .. "016" -> 15; -1 for anything else.
int cellIndex(QStringView code)
{
    // The length test turns down "16" and the leading zero "+12", which toInt alone would accept;
    // "017" passes both and fails the range below.
    if (code.size() != 3 || !code.startsWith(u'0'))
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= 16 ? n - 1 : -1;
}

} // namespace

// Blanks are trimmed on reading only: set stores the text as given, so code that reads the array
// directly still sees them.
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
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= 16; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

QString PurchaseOrderLine::cell(QStringView code) const
{
    const int i = cellIndex(code);
    return i < 0 ? QString() : cells[i];
}

bool PurchaseOrderLine::setCell(QStringView code, const QString &text)
{
    // An unknown code leaves the line unchanged and returns false, while cell answers it with an
    // empty string that looks like an empty cell.
    const int i = cellIndex(code);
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
