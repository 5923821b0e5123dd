#include "print/PreviewStatus.h"

#include "print/PageDocument.h"
#include "print/PaperSizes.h"

namespace ly {

namespace {

// Shortest decimal form of a length: no exponent, no trailing zeros.
QString shortestNumber(double v)
{
    QString s = QString::number(v, 'f', 4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

PreviewStatus previewStatus(const QString &printer, const PaperSpec &paper)
{
    PreviewStatus s;
    s.printer = QStringLiteral("打印机:") + printer;
    if (paper.code >= 1 && paper.code <= 68) {
        s.paper = QStringLiteral("纸张大小:") + paperName(paper.code);
    } else {
        const QSizeF portrait = paper.portraitSize();
        s.paper = QStringLiteral("纸张大小:") + shortestNumber(portrait.height()) + QStringLiteral(" x ")
                  + shortestNumber(portrait.width());
    }
    s.orientation = QStringLiteral("输出方向:") + (paper.landscape ? QStringLiteral("横向") : QStringLiteral("纵向"));
    return s;
}

} // namespace ly
