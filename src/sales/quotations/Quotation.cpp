/*
 * Gives bounds-checked access to the fixed arrays of a quotation, header fields by index and line
 * cells by column code. A wrong index or code reads as empty text and writes nothing; setField
 * ignores it silently, while setCell answers false.
 */
#include "sales/quotations/Quotation.h"

namespace ly {

QString QuotationHeader::fieldText(int index) const
{
    return index >= 0 && index < QuotationFieldCount ? text[std::size_t(index)] : QString();
}

QString QuotationHeader::fieldCode(int index) const
{
    return index >= 0 && index < QuotationFieldCount ? code[std::size_t(index)] : QString();
}

void QuotationHeader::setField(int index, const QString &t, const QString &c)
{
    if (index < 0 || index >= QuotationFieldCount)
        return;
    text[std::size_t(index)] = t;
    code[std::size_t(index)] = c;
}

const QStringList &quotationColumnCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= 20; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

namespace {

// Turns a column code into its array slot: "001" gives 0 and "020" gives 19. "000" and "021" are
// out of range and "1" is too short, so they give -1.
int columnIndex(QStringView code)
{
    if (code.size() != 3)
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= 20 ? n - 1 : -1;
}

} // namespace

QString QuotationLine::cell(QStringView code) const
{
    const int i = columnIndex(code);
    return i < 0 ? QString() : cells[std::size_t(i)];
}

bool QuotationLine::setCell(QStringView code, const QString &text)
{
    const int i = columnIndex(code);
    if (i < 0)
        return false;
    cells[std::size_t(i)] = text;
    return true;
}

} // namespace ly
