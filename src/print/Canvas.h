#pragma once
#include "print/FontMeasurer.h"
#include "print/PageDocument.h"

namespace ly {

// The page canvas the printers lay out on: paper, margins, a current font and
// the pages of the document being built. Lengths are twips; nothing here
// depends on a device.
class Canvas {
public:
    explicit Canvas(const FontMeasurer &measurer = defaultMeasurer());

    PaperSpec paper;
    double marginLeft = 1440;
    double marginRight = 1440;
    double marginTop = 1440;
    double marginBottom = 1440;
    FontSpec font{QStringLiteral("宋体"), 9, false};
    QColor lineColor = Qt::black;
    Qt::PenStyle lineStyle = Qt::SolidLine;

    // The sheet in the current orientation.
    double pageWidth() const { return paper.sheetSize().width(); }
    double pageHeight() const { return paper.sheetSize().height(); }

    // Starts a document with its first page; newPage adds one.
    void startDoc();
    void newPage();
    // Room for this many pages, so a long report does not move its pages
    // again and again as they come.
    void reservePages(qsizetype pages);
    int pageCount() const { return int(doc_.pages.size()); }

    QSizeF measure(const QString &text) const { return measurer_.measure(text, font); }

    void textBox(const QString &text, double x, double y, double w, double h, bool wrap = false);
    // The text at (x, y) in a box of its measured size.
    void textAt(const QString &text, double x, double y);
    void line(double x1, double y1, double x2, double y2);
    void addTable(TableItem table);
    // The current page's number as printed on it (Page::number); a page
    // numbered already keeps its first.
    void numberPage(const QString &number);

    // The document built so far (the canvas starts empty again).
    PageDocument takeDocument();
    const PageDocument &document() const { return doc_; }

private:
    Page &page();
    const FontMeasurer &measurer_;
    PageDocument doc_;
};

} // namespace ly
