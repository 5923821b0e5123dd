#pragma once
#include "print/PageDocument.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <memory>

namespace ly {

// The family a stored font name is drawn with: the name itself when it is
// installed, otherwise the CJK font the program installs (the names of the
// Windows Chinese fonts, "宋体", "黑体", "楷体_GB2312", ..., are never
// installed here).
QString resolvedFontFamily(const QString &name);
// The font to draw a spec with on a painter whose unit is the twip: its pixel
// size is the point size in twips, so measuring and drawing never depend on
// the device's resolution.
QFont twipsFont(const FontSpec &spec);

// Measures texts in twips. Layout uses only this, so a document is laid out
// the same whatever it is shown or printed on; tests use a fake with round
// numbers.
class FontMeasurer {
public:
    virtual ~FontMeasurer() = default;
    // Width and height of the text on one line (an empty text has the height
    // of a line).
    virtual QSizeF measure(const QString &text, const FontSpec &font) const = 0;
};

// The real fonts at 1440 dpi.
class QtFontMeasurer final : public FontMeasurer {
public:
    QSizeF measure(const QString &text, const FontSpec &font) const override;

private:
    struct Entry;
    mutable QHash<QString, std::shared_ptr<Entry>> cache_;
};

// The measurer the program lays out with (the real fonts).
const FontMeasurer &defaultMeasurer();

} // namespace ly
