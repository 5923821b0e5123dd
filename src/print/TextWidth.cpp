#include "print/TextWidth.h"

#include <QTextCodec>

namespace ly {

int charDisplayWidth(char32_t ch)
{
    if (ch < 0x80)
        return 1;
    static QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        return ch >= 0x1100 ? 2 : 1;
    const QString s = QString::fromUcs4(&ch, 1);
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QByteArray bytes = gbk->fromUnicode(s.constData(), int(s.size()), &state);
    return (bytes.size() >= 2 && state.invalidChars == 0) ? 2 : 1;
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
    return copy + QString(std::max(0, width - kept), QLatin1Char(' '));
}

} // namespace ly
