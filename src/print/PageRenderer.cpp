/*
 * Paints the items of one page in their stored order, with all coordinates in twips. renderPage
 * picks the drawing by item type, and each kind sets the pen and font it needs, so no item relies
 * on what the previous one left in the painter. A table paints its cell texts first and its rules
 * over them.
 */
#include "print/PageRenderer.h"
#include "print/FontMeasurer.h"

#include <QPainter>
#include <QPen>

namespace ly {

namespace {

constexpr double kLineWidth = 10; // half a point

// The width is in twips and scales with the painter's transform, so a line keeps its physical
// thickness at any resolution.
QPen linePen(const QColor &color, Qt::PenStyle style)
{
    QPen pen(color);
    pen.setWidthF(kLineWidth);
    pen.setStyle(style);
    return pen;
}

void drawText(QPainter &p, const TextItem &t)
{
    if (t.text.isEmpty())
        return;
    p.setFont(twipsFont(t.font));
    p.setPen(Qt::black);
    if (t.wrap) {
        p.drawText(t.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, t.text);
    } else {
        // One line from the box's top-left corner; measured boxes fit their
        // text, so nothing is cut.
        p.drawText(t.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
}

void drawTable(QPainter &p, const TableItem &t)
{
    p.setFont(twipsFont(t.font));
    p.setPen(Qt::black);
    const double x0 = t.origin.x();
    double y = t.origin.y();
    for (int r = 0; r < t.rows.size(); ++r) {
        // A row without a height counts as 0 high and draws no text; a missing cell below counts
        // as empty, so the later columns keep their positions.
        const double h = r < t.rowHeights.size() ? t.rowHeights[r] : 0;
        const QStringList &cells = t.rows[r];
        double x = x0;
        for (int c = 0; c < t.columns.size(); ++c) {
            const TableColumn &col = t.columns[c];
            const QString text = c < cells.size() ? cells[c] : QString();
            // The column must be wider than both paddings together, 90 twips, to leave room for
            // text. A 600-twip column gives a text area of 510, starting 45 from its left edge.
            if (!text.trimmed().isEmpty() && col.width > 2 * kTableCellPadding && h > 0) {
                const QRectF cell(x + kTableCellPadding, y, col.width - 2 * kTableCellPadding, h);
                p.drawText(cell, Qt::AlignVCenter | Qt::TextSingleLine
                                     | (col.rightAligned ? Qt::AlignRight : Qt::AlignLeft),
                           text);
            }
            x += col.width;
        }
        y += h;
    }
    // The cell texts are already painted at this point; only the rules are skipped.
    if (t.border == TableBorder::None || t.columns.isEmpty())
        return;
    p.setPen(linePen(Qt::black, Qt::SolidLine));
    const double w = t.width();
    const double h = t.height();
    p.drawRect(QRectF(x0, t.origin.y(), w, h));
    double x = x0;
    // Stops before the last column, whose right edge is already part of the rectangle: three
    // columns give two inner lines.
    for (int c = 0; c + 1 < t.columns.size(); ++c) {
        x += t.columns[c].width;
        p.drawLine(QPointF(x, t.origin.y()), QPointF(x, t.origin.y() + h));
    }
    if (t.border == TableBorder::All) {
        double yy = t.origin.y();
        for (int r = 0; r + 1 < t.rowHeights.size(); ++r) {
            yy += t.rowHeights[r];
            p.drawLine(QPointF(x0, yy), QPointF(x0 + w, yy));
        }
    }
}

} // namespace

void renderPage(QPainter &painter, const Page &page)
{
    // Paired with the restore at the end, so the caller's pen, font and render hints survive the
    // page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem &item : page.items) {
        if (const auto *t = std::get_if<TextItem>(&item)) {
            drawText(painter, *t);
        } else if (const auto *l = std::get_if<LineItem>(&item)) {
            painter.setPen(linePen(l->color, l->style));
            painter.drawLine(l->from, l->to);
        } else if (const auto *tb = std::get_if<TableItem>(&item)) {
            drawTable(painter, *tb);
        }
    }
    painter.restore();
}

} // namespace ly
