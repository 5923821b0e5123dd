#include "print/FontMeasurer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>

namespace ly {

namespace {

const QString &fallbackFamily()
{
    static const QString family = QStringLiteral("WenQuanYi Micro Hei");
    return family;
}

} // namespace

QString resolvedFontFamily(const QString &name)
{
    static QHash<QString, QString> resolved;
    const QString key = name.trimmed();
    auto it = resolved.constFind(key);
    if (it != resolved.constEnd())
        return *it;
    QString family = fallbackFamily();
    if (!key.isEmpty()) {
        const QStringList installed = QFontDatabase::families();
        for (const QString &f : installed) {
            if (f.compare(key, Qt::CaseInsensitive) == 0) {
                family = f;
                break;
            }
        }
    }
    resolved.insert(key, family);
    return family;
}

QFont twipsFont(const FontSpec &spec)
{
    QFont f(resolvedFontFamily(spec.family));
    f.setPixelSize(std::max(1, int(std::lround(spec.pointSize * kTwipsPerPoint))));
    f.setBold(spec.bold);
    // Outlines without hinting scale exactly, so a text measured here takes
    // the same room on a screen, a printer and in a PDF file.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

// A font's metrics and the widths it has measured. Every page of a report
// measures the same title, headers and footers again, and shaping a text
// costs far more than finding it; the widths are forgotten once there are
// many, so texts that never come back (page labels) cannot pile up.
struct QtFontMeasurer::Entry {
    explicit Entry(const QFont &f) : metrics(f), height(metrics.height()) {}
    QFontMetricsF metrics;
    qreal height;
    QHash<QString, qreal> widths;
};

namespace {
constexpr qsizetype kMaxKeptWidths = 4096;
}

QSizeF QtFontMeasurer::measure(const QString &text, const FontSpec &font) const
{
    const QString key = font.family + QLatin1Char('\x1f') + QString::number(font.pointSize)
                        + (font.bold ? QLatin1Char('b') : QLatin1Char('n'));
    auto it = cache_.find(key);
    if (it == cache_.end())
        it = cache_.insert(key, std::make_shared<Entry>(twipsFont(font)));
    Entry &e = **it;
    auto w = e.widths.constFind(text);
    if (w == e.widths.cend()) {
        if (e.widths.size() >= kMaxKeptWidths)
            e.widths.clear();
        w = e.widths.insert(text, e.metrics.horizontalAdvance(text));
    }
    return QSizeF(*w, e.height);
}

const FontMeasurer &defaultMeasurer()
{
    static QtFontMeasurer measurer;
    return measurer;
}

} // namespace ly
