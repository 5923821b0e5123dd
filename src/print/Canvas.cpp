#include "print/Canvas.h"

namespace ly {

Canvas::Canvas(const FontMeasurer &measurer) : measurer_(measurer) {}

void Canvas::startDoc()
{
    doc_ = PageDocument();
    doc_.pages.append(Page());
}

void Canvas::newPage()
{
    // Pages of a report look alike: the next takes about the last one's items.
    Page next;
    if (!doc_.pages.isEmpty())
        next.items.reserve(doc_.pages.last().items.size());
    doc_.pages.append(std::move(next));
}

void Canvas::reservePages(qsizetype pages)
{
    doc_.pages.reserve(pages);
}

Page &Canvas::page()
{
    if (doc_.pages.isEmpty())
        doc_.pages.append(Page());
    return doc_.pages.last();
}

void Canvas::textBox(const QString &text, double x, double y, double w, double h, bool wrap)
{
    page().items.append(TextItem{QRectF(x, y, w, h), text, font, wrap});
}

void Canvas::textAt(const QString &text, double x, double y)
{
    const QSizeF s = measure(text);
    textBox(text, x, y, s.width(), s.height(), false);
}

void Canvas::line(double x1, double y1, double x2, double y2)
{
    page().items.append(LineItem{QPointF(x1, y1), QPointF(x2, y2), lineColor, lineStyle});
}

void Canvas::numberPage(const QString &number)
{
    // A sheet that holds several blocks of a report goes by its first.
    if (page().number.isEmpty())
        page().number = number;
}

void Canvas::addTable(TableItem table)
{
    page().items.append(std::move(table));
}

PageDocument Canvas::takeDocument()
{
    PageDocument out = std::move(doc_);
    out.paper = paper;
    doc_ = PageDocument();
    return out;
}

} // namespace ly
