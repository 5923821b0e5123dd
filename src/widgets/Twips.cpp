#include "widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtMath>

namespace ly {

namespace {
constexpr int kTwipsPerInch = 1440;
constexpr int kFallbackDpi = 96;
} // namespace

int logicalDpi(const QWidget *widget)
{
    int dpi = 0;
    if (widget)
        dpi = widget->logicalDpiX();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInchX());
    return dpi > 0 ? dpi : kFallbackDpi;
}

int twipsToPixels(int twips, int dpi)
{
    return qRound(double(twips) * dpi / kTwipsPerInch);
}

int pixelsToTwips(int pixels, int dpi)
{
    return qRound(double(pixels) * kTwipsPerInch / dpi);
}

int twipsToPixels(int twips, const QWidget *widget)
{
    return twipsToPixels(twips, logicalDpi(widget));
}

int pixelsToTwips(int pixels, const QWidget *widget)
{
    return pixelsToTwips(pixels, logicalDpi(widget));
}

} // namespace ly
