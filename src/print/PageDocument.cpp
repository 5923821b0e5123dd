/*
 * Answers size and text questions about a laid-out document: table extents are summed from columns
 * and rows, and paper dimensions come from the custom size or the paper code.
 */
#include "print/PageDocument.h"
#include "print/PaperSizes.h"

namespace ly {

double TableItem::width() const
{
    double w = 0;
    for (const TableColumn &c : columns)
        w += c.width;
    return w;
}

double TableItem::height() const
{
    double h = 0;
    for (double r : rowHeights)
        h += r;
    return h;
}

QSizeF PaperSpec::portraitSize() const
{
    // Custom paper without a positive width and height falls through to the lookup by code.
    // pageSize() applies the same test, so both take the paper from the same source.
    if (code == kCustomPaper && customSize.width() > 0 && customSize.height() > 0)
        return customSize;
    return paperSizeTwips(code);
}

QSizeF PaperSpec::sheetSize() const
{
    const QSizeF p = portraitSize();
    return landscape ? QSizeF(p.height(), p.width()) : p;
}

QPageSize PaperSpec::pageSize() const
{
    // Twips become inches here, and ExactMatch keeps Qt from substituting a similar standard size.
    if (code == kCustomPaper && customSize.width() > 0 && customSize.height() > 0)
        return QPageSize(customSize / kTwipsPerInch, QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return pageSizeOfPaperCode(code);
}

QStringList PageDocument::texts(int pageIndex) const
{
    QStringList out;
    if (pageIndex < 0 || pageIndex >= pages.size())
        return out;
    for (const PageItem &item : pages[pageIndex].items) {
        if (const auto *t = std::get_if<TextItem>(&item)) {
            out << t->text;
        } else if (const auto *tb = std::get_if<TableItem>(&item)) {
            for (const QStringList &row : tb->rows)
                out << row;
        }
    }
    return out;
}

} // namespace ly
