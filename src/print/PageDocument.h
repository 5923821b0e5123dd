#pragma once
#include "print/PageUnits.h"

#include <QColor>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <variant>

namespace ly {

struct FontSpec {
    QString family;      // as stored in the page settings ("宋体"); substituted when drawn
    double pointSize = 9;
    bool bold = false;
    bool operator==(const FontSpec &o) const = default;
};

// A text drawn in a box. Without wrap the text stays on one line and may run
// past the box; with wrap it breaks anywhere inside the box's width.
struct TextItem {
    QRectF box;
    QString text;
    FontSpec font;
    bool wrap = false;
};

struct LineItem {
    QPointF from;
    QPointF to;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
};

// Which lines a table draws.
enum class TableBorder {
    All,        // box, column and row lines (the default)
    BoxColumns, // box and column lines; row rules are drawn by the caller
    None,       // no lines at all (overprint on preprinted forms)
};

struct TableColumn {
    double width = 0;
    bool rightAligned = false;
};

// A table placed with its top-left corner at `origin`; every row has its own
// height and exactly one text per column. Cell texts are drawn whole, on one
// line, clipped to their cell.
struct TableItem {
    QPointF origin;
    QVector<TableColumn> columns;
    QVector<QStringList> rows;
    QVector<double> rowHeights;
    FontSpec font;
    TableBorder border = TableBorder::All;

    double width() const;
    double height() const;
};

using PageItem = std::variant<TextItem, LineItem, TableItem>;

struct Page {
    QVector<PageItem> items;
    // The page's number as printed on it ("1-2": the first page's second
    // band of columns); empty where it carries none and its place numbers it.
    QString number;
};

// The sheet every page of a document is printed on.
struct PaperSpec {
    int code = 9;                 // Windows paper number; 256 = custom size
    QSizeF customSize;            // twips (portrait width, height), for code 256
    bool landscape = false;

    // The paper in portrait terms, twips.
    QSizeF portraitSize() const;
    // The sheet as laid out: width and height swapped for landscape.
    QSizeF sheetSize() const;
    QPageSize pageSize() const;
};

// A laid-out document: what the preview shows, the printer prints and the PDF
// writer writes, page for page.
struct PageDocument {
    PaperSpec paper;
    QString title;
    QVector<Page> pages;

    int pageCount() const { return int(pages.size()); }
    QSizeF sheetSize() const { return paper.sheetSize(); }

    // Every text of a page in drawing order: text items, then the cells of its
    // tables row by row. For checks and searches.
    QStringList texts(int pageIndex) const;
};

} // namespace ly
