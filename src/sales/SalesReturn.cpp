/*
 * Gives bounds-checked access to the fields of a return's header and the cells of its lines.
 * Header fields go by index, each with a shown text and a hidden tag, while cells go by
 * three-digit column codes that codeIndex maps to array positions. Reads outside the range give an
 * empty string and writes change nothing.
 */
#include "sales/SalesReturn.h"

namespace ly {

QString ReturnHeader::fieldText(int index) const
{
    return index >= 0 && index < ReturnFieldCount ? text[std::size_t(index)] : QString();
}

QString ReturnHeader::fieldTag(int index) const
{
    return index >= 0 && index < ReturnFieldCount ? tag[std::size_t(index)] : QString();
}

void ReturnHeader::setField(int index, const QString &shown, const QString &hidden)
{
    if (index < 0 || index >= ReturnFieldCount)
        return;
    text[std::size_t(index)] = shown;
    tag[std::size_t(index)] = hidden;
}

const QStringList &returnColumnCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        // Gives "001" to "013", the same range codeIndex accepts; the two have to change together.
        for (int i = 1; i <= 13; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

namespace {

int codeIndex(QStringView code)
{
    // "007" gives 6, while "7", "014" and "abc" give -1.
    if (code.size() != 3)
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= 13 ? n - 1 : -1;
}

} // namespace

QString ReturnLine::cell(QStringView code) const
{
    const int i = codeIndex(code);
    return i < 0 ? QString() : cells[std::size_t(i)];
}

bool ReturnLine::setCell(QStringView code, const QString &text)
{
    const int i = codeIndex(code);
    if (i < 0)
        return false;
    cells[std::size_t(i)] = text;
    return true;
}

} // namespace ly
