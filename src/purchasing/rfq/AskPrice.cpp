/*
 * Reads and writes a quotation request's header fields by index and its line cells by column code;
 * an unknown index or code reads as empty and stores nothing. Only setCell reports the refusal to
 * its caller.
 */
#include "purchasing/rfq/AskPrice.h"

#include "core/FieldChecks.h"
#include "core/Session.h"

namespace ly {

QString AskPriceHeader::fieldText(int index) const
{
    return index >= 0 && index < AskPriceFieldCount ? text[std::size_t(index)] : QString();
}

QString AskPriceHeader::fieldCode(int index) const
{
    return index >= 0 && index < AskPriceFieldCount ? code[std::size_t(index)] : QString();
}

void AskPriceHeader::setField(int index, const QString &t, const QString &c)
{
    if (index < 0 || index >= AskPriceFieldCount)
        return;
    // Text and code are replaced together: a call without a code clears the old one, so no code of
    // an earlier choice stays beside new text.
    text[std::size_t(index)] = t;
    code[std::size_t(index)] = c;
}

QDate AskPriceHeader::date() const
{
    // A new request shows the clock's date and time until its field is checked.
    const QString t = fieldText(AFieldDate).trimmed().section(u' ', 0, 0);
    return readTypedDate(t).value_or(QDate());
}

const QStringList &askPriceColumnCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= 15; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

namespace {
int cellIndex(QStringView code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    // The length test refuses "7" and "0007", which toInt would accept; "007" gives index 6.
    return ok && code.size() == 3 && n >= 1 && n <= 15 ? n - 1 : -1;
}
} // namespace

QString AskPriceLine::cell(QStringView code) const
{
    const int i = cellIndex(code);
    return i < 0 ? QString() : cells[std::size_t(i)];
}

bool AskPriceLine::setCell(QStringView code, const QString &text)
{
    const int i = cellIndex(code);
    if (i < 0)
        return false;
    cells[std::size_t(i)] = text;
    return true;
}

AskPriceContext AskPriceContext::fromSession()
{
    AskPriceContext c;
    // Only the base part is assigned, since the session call returns a DocumentContext.
    static_cast<DocumentContext &>(c) = DocumentContext::fromSession();
    return c;
}

} // namespace ly
