/*
 * Turns stored cell values into the text a cell shows or the moment it stands for. A cell's style
 * index leads to a number format id, and that id to a date format or to none. Numbers count days
 * from the zero day of the workbook's date system, while date cells hold ISO text that is first
 * turned into such a number for formatting. Style indexes find a format only once loadStyles has
 * filled the tables.
 */
#include "print/XlsxWorkbook.h"

#include "print/XlsxXml.h"

namespace ly {

using xlsx::XmlDocument;
using xlsx::XmlNode;

// What a cell shows beyond its stored value: the workbook's date system and
// the number formats of its styles.

namespace {

// A day and time as a day number of the date system.
double serialOf(const QDateTime &at, XlsxDateSystem system)
{
    // Whole days are the integer part and the time of day the fraction: in the 1900 system noon on
    // 1 March 1900 is 61.5, in the 1904 system noon on 2 January 1904 is 1.5.
    const QDate zero = system == XlsxDateSystem::From1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    return double(zero.daysTo(at.date())) + double(at.time().msecsSinceStartOfDay()) / 86400000.0;
}

// The value of a date cell (ISO 8601 text).
std::optional<QDateTime> isoDateTime(const QString &value)
{
    const QString v = value.trimmed();
    QDateTime at = QDateTime::fromString(v, Qt::ISODateWithMs);
    // Text that does not parse as a whole still counts by its first ten characters, as midnight of
    // that day.
    if (!at.isValid())
        at = QDateTime(QDate::fromString(v.left(10), Qt::ISODate), QTime(0, 0));
    if (!at.isValid())
        return std::nullopt;
    return QDateTime(at.date(), at.time()); // the spreadsheet's days have no zone
}

} // namespace

QString XlsxSheet::shownText(int row, int col) const
{
    const XmlNode *c = cellNode(row, col);
    if (!c)
        return {};
    const QString type = c->attribute(u"t");
    if (type == u"b") {
        const XmlNode *v = c->child(u"v");
        const QString value = v ? v->innerText().trimmed() : QString();
        if (value.isEmpty())
            return {};
        return value == u"0" || value == u"false" ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    }
    if (!type.isEmpty() && type != u"n" && type != u"d")
        return textOf(c);
    const XlsxDateSystem system = book_->dateSystem_;
    // A cell without a style attribute reads as 0 here and so takes the first style.
    const XlsxDateFormat *format = book_->dateFormatOf(c->attribute(u"s").trimmed().toInt());
    if (type == u"d") {
        const std::optional<QDateTime> at = dateTimeOf(c, system);
        if (!at)
            return textOf(c);
        if (format)
            if (const std::optional<QString> shown = format->show(serialOf(*at, system), system))
                return *shown;
        // Reached when no date format applies or it cannot show the value; midnight is shown as
        // the day alone.
        return at->time() == QTime(0, 0) ? at->date().toString(Qt::ISODate) : at->toString(Qt::ISODate);
    }
    const QString value = textOf(c);
    if (!format || value.isEmpty())
        return value;
    bool ok = false;
    const double serial = value.trimmed().toDouble(&ok);
    const std::optional<QString> shown = ok ? format->show(serial, system) : std::nullopt;
    // The stored text goes back rather than the parsed number, so its digits stay as written.
    return shown ? *shown : value;
}

// The number format is not consulted: a plain quantity converts just as a date does, so the caller
// must know that the cell is meant as a date.
std::optional<QDateTime> XlsxSheet::dateTime(int row, int col) const
{
    return dateTimeOf(cellNode(row, col), book_->dateSystem_);
}

std::optional<QDateTime> XlsxSheet::dateTimeOf(const XmlNode *c, XlsxDateSystem system)
{
    const XmlNode *v = c ? c->child(u"v") : nullptr;
    if (!v)
        return std::nullopt;
    const QString type = c->attribute(u"t");
    if (type == u"d")
        return isoDateTime(v->innerText());
    if (!type.isEmpty() && type != u"n")
        return std::nullopt;
    bool ok = false;
    const double serial = v->innerText().trimmed().toDouble(&ok);
    return ok ? xlsxSerialDateTime(serial, system) : std::nullopt;
}

// Goes by the stored type alone, so a number formatted as a date counts too, while a cell of type
// "d" does not.
bool XlsxSheet::isNumber(int row, int col) const
{
    const XmlNode *c = cellNode(row, col);
    if (!c || !c->child(u"v"))
        return false;
    const QString type = c->attribute(u"t");
    return type.isEmpty() || type == u"n";
}

bool XlsxWorkbook::loadStyles(const QByteArray &bytes)
{
    XmlDocument styles;
    if (!styles.parse(bytes, nullptr) || !xlsx::isSpreadsheetElement(styles.root.get(), u"styleSheet"))
        return false;
    if (const XmlNode *formats = styles.root->child(u"numFmts"))
        for (const XmlNode *f : formats->childElements(u"numFmt"))
            formatCodes_.insert(f->attribute(u"numFmtId").trimmed().toInt(), f->attribute(u"formatCode"));
    if (const XmlNode *xfs = styles.root->child(u"cellXfs")) {
        const QVector<XmlNode *> all = xfs->childElements(u"xf");
        styleFormats_.reserve(size_t(all.size()));
        // The position in this list is the style index that cells refer to, so an entry without a
        // format id must still take its place, as 0.
        for (const XmlNode *xf : all)
            styleFormats_.push_back(xf->attribute(u"numFmtId").trimmed().toInt());
    }
    return true;
}

const XlsxDateFormat *XlsxWorkbook::dateFormatOf(int style) const
{
    if (style < 0 || size_t(style) >= styleFormats_.size())
        return nullptr;
    const int id = styleFormats_[size_t(style)];
    // Formats are parsed once for each id and shared by the styles using it. A null entry records
    // that the id is no date format, which spares parsing it again. The cache owns the returned
    // format.
    auto it = dateFormats_.constFind(id);
    if (it == dateFormats_.constEnd()) {
        // A workbook's own code for a number wins over the built-in one.
        const QString code = formatCodes_.contains(id) ? formatCodes_.value(id) : XlsxDateFormat::builtInDateCode(id);
        auto format = std::make_shared<XlsxDateFormat>(code);
        it = dateFormats_.insert(id, format->isDate() ? format : nullptr);
    }
    return it->get();
}

} // namespace ly
