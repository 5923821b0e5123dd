/*
 * Measures, cuts and pads text for fixed-width columns, with charDisplayWidth as the one measure
 * behind it all, so that a cut and the blanks added after it agree.
 */
#include "print/TextWidth.h"
#include "db/Gbk.h"

#include <QList>

namespace ly {

int charDisplayWidth(char32_t ch)
{
    const std::optional<quint16> code = gbkCode(ch);
    return code && !isSingleByteGbk(*code) ? 2 : 1;
}

int DisplayWidth(const QString &text)
{
    int w = 0;
    for (char32_t ch : text.toUcs4())
        w += charDisplayWidth(ch);
    return w;
}

int FitToWidth(QString &text, int maxWidth)
{
    int width = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t ch = text[i].unicode();
        qsizetype len = 1;
        // A surrogate pair is measured and kept as one character, so a cut never leaves half of
        // it.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        const int w = charDisplayWidth(ch);
        if (width + w > maxWidth) {
            text.truncate(i);
            return width;
        }
        width += w;
        i += len;
    }
    return width;
}

QString PadToWidth(const QString &text, int width)
{
    QString copy = text.trimmed();
    const int kept = FitToWidth(copy, width);
    // Three double-width characters at width 5: two are kept (4), and one blank fills the rest.
    return copy + QString(std::max(0, width - kept), QLatin1Char(' '));
}

QString PadWholeToWidth(const QString &text, int width)
{
    const QString t = text.trimmed();
    int used = 0;
    bool straddles = false;
    for (const char32_t ch : t.toUcs4()) {
        const int w = charDisplayWidth(ch);
        // Width 5 again: the third double-width character starts at 4 and ends at 6, so one blank
        // follows the whole text.
        if (used < width && used + w > width)
            straddles = true;
        used += w;
    }
    if (used >= width)
        return t + (straddles ? QStringLiteral(" ") : QString());
    return t + QString(width - used, u' ');
}

} // namespace ly
