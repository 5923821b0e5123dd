/*
 * Holds a delivery as text, header fields by index and line cells by three-digit column code, and
 * collects the session settings used with it. Reads outside the range give an empty string and
 * writes there change nothing, so callers need not check first.
 */
#include "sales/Delivery.h"

#include "core/Session.h"

namespace ly {

QString DeliveryHeader::fieldText(int index) const
{
    return index >= 0 && index < DeliveryFieldCount ? text[std::size_t(index)] : QString();
}

QString DeliveryHeader::fieldTag(int index) const
{
    return index >= 0 && index < DeliveryFieldCount ? tag[std::size_t(index)] : QString();
}

void DeliveryHeader::setField(int index, const QString &shown, const QString &hidden)
{
    if (index < 0 || index >= DeliveryFieldCount)
        return;
    // Text and hidden value are replaced together, so an old code cannot stay behind a new text.
    text[std::size_t(index)] = shown;
    tag[std::size_t(index)] = hidden;
}

const QStringList &deliveryColumnCodes()
{
    // Built on the first call and kept. The last code must match the limit in codeIndex, or a
    // listed code would have no cell.
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= 24; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

namespace {

int codeIndex(QStringView code)
{
    if (code.size() != 3)
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= 24 ? n - 1 : -1;
}

} // namespace

QString DeliveryLine::cell(QStringView code) const
{
    const int i = codeIndex(code);
    return i < 0 ? QString() : cells[std::size_t(i)];
}

bool DeliveryLine::setCell(QStringView code, const QString &text)
{
    const int i = codeIndex(code);
    if (i < 0)
        return false;
    cells[std::size_t(i)] = text;
    return true;
}

DeliveryContext DeliveryContext::fromSession()
{
    const Session &s = Session::current();
    DeliveryContext ctx;
    // The values are copied, so later session changes do not reach a context already made.
    ctx.operatorCode = s.ctx.Str_OperatorCode.trimmed();
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.businessDate = s.ctx.Dat_BusinessDate;
    ctx.amountDecimals = s.params.Int_AmountDecimals;
    ctx.priceDecimals = s.params.Int_PriceDecimals;
    ctx.quantityDecimals = s.params.Int_QuantityDecimals;
    return ctx;
}

} // namespace ly
