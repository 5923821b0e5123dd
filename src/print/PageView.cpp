/*
 * Shows pages of a laid-out document in a scroll area, scaled from twips to screen pixels. The
 * setters change document, page or zoom and then call relayout, which sizes the inner surface; the
 * surface paints itself from the view's current state. Both take their scale from pixelsPerTwip,
 * so the size reserved and the size drawn agree. The document is held by pointer and not copied,
 * so it must stay alive while it is set.
 */
#include "print/PageView.h"
#include "print/PageRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace ly {

namespace {
constexpr int kGap = 12; // pixels around and between pages
}

// The widget that is scrolled. It has no state but the view, whose private members it reads as a
// friend at each paint.
class PageSurface : public QWidget {
public:
    explicit PageSurface(PageView *view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const PageDocument *doc = view_->doc_;
        if (!doc || doc->pageCount() == 0)
            return;
        const double scale = view_->pixelsPerTwip();
        const QSizeF sheet = doc->sheetSize() * scale;
        const int shown = view_->mode_ == PageView::ZoomTwoPages ? 2 : 1;
        // Centres the sheets when there is room and otherwise starts one gap from the left edge.
        // For two sheets of 400 pixels in a width of 1000, x is (1000 - 800 - 12) / 2 = 94, and
        // the second sheet starts at 94 + 400 + 12 = 506.
        double x = std::max<double>(kGap, (width() - shown * sheet.width() - (shown - 1) * kGap) / 2);
        for (int i = 0; i < shown; ++i) {
            const int page = view_->page_ + i;
            // In two-page mode the last page has no successor, and its right-hand place stays
            // grey.
            if (page > doc->pageCount())
                break;
            const QRectF r(x, kGap, sheet.width(), sheet.height());
            p.fillRect(r, Qt::white);
            p.save();
            // Moving before scaling keeps the offset in pixels, while renderPage draws in twips
            // from the sheet's corner.
            p.translate(r.topLeft());
            p.scale(scale, scale);
            renderPage(p, doc->pages[page - 1]);
            p.restore();
            x += sheet.width() + kGap;
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            emit view_->clicked();
    }

private:
    PageView *view_;
};

PageView::PageView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("Tydy"));
    surface_ = new PageSurface(this);
    setWidget(surface_);
    // relayout sets the surface's size itself; a resizable widget would be fitted to the viewport
    // instead.
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
}

// Starts at page 1 again and keeps the zoom. Null is allowed and shows an empty grey area.
void PageView::setDocument(const PageDocument *document)
{
    doc_ = document;
    page_ = 1;
    relayout();
}

void PageView::setPage(int page)
{
    // The inner max keeps the upper limit at 1 without pages, since clamp needs a lower limit that
    // does not exceed the upper.
    page_ = std::clamp(page, 1, std::max(1, pageCount()));
    relayout();
}

void PageView::setZoomMode(int mode)
{
    // Other numbers leave the mode as it is, ZoomPercent among them: that mode is entered through
    // setZoom, which brings its percentage along.
    if (mode == ZoomTwoPages || mode == ZoomWholePage || mode == ZoomPageWidth)
        mode_ = mode;
    relayout();
}

void PageView::setZoom(int percent)
{
    percent_ = std::clamp(percent, kZoomMin, kZoomMax);
    mode_ = ZoomPercent;
    relayout();
}

double PageView::pixelsPerTwip() const
{
    const double real = logicalDpiX() / kTwipsPerInch; // 100%
    if (!doc_ || mode_ == ZoomPercent)
        return real * percent_ / 100.0;
    const QSizeF sheet = doc_->sheetSize() * real;
    // Measured as if no scroll bars were shown, so a bar that appears or vanishes does not change
    // the fit.
    const QSize area = maximumViewportSize() - QSize(2 * kGap, 2 * kGap);
    double f = 1;
    // With 976 by 776 pixels free and a sheet of 794 by 1123 at 100%, page width gives 1.23, whole
    // page min(1.23, 0.69) = 0.69, and two pages min(964 / 1588, 0.69) = 0.61, the 12 pixels less
    // being the gap between them.
    switch (mode_) {
    case ZoomPageWidth: f = area.width() / sheet.width(); break;
    case ZoomTwoPages: f = std::min((area.width() - kGap) / (2 * sheet.width()), area.height() / sheet.height()); break;
    default: f = std::min(area.width() / sheet.width(), area.height() / sheet.height()); break;
    }
    // A window smaller than its gaps makes the factor zero or negative; the clamp turns that into
    // the smallest zoom.
    f = std::clamp(f, kZoomMin / 100.0, kZoomMax / 100.0);
    return real * f;
}

int PageView::zoom() const
{
    return int(std::lround(pixelsPerTwip() / (logicalDpiX() / kTwipsPerInch) * 100));
}

void PageView::relayout()
{
    if (!doc_) {
        surface_->resize(viewport()->size());
        surface_->update();
        return;
    }
    const double scale = pixelsPerTwip();
    const QSizeF sheet = doc_->sheetSize() * scale;
    const int shown = mode_ == ZoomTwoPages ? 2 : 1;
    // One gap more than there are sheets: left, between and right. Rounding up keeps the last
    // fraction of a pixel inside the surface.
    const QSize need(int(std::ceil(shown * sheet.width() + (shown + 1) * kGap)), int(std::ceil(sheet.height() + 2 * kGap)));
    surface_->resize(need.expandedTo(maximumViewportSize()));
    // Turning a page often leaves the size unchanged, and then resize alone would not repaint.
    surface_->update();
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A fixed percentage does not depend on the window's size, while the fitted modes need a new
    // scale.
    if (mode_ != ZoomPercent)
        relayout();
}

} // namespace ly
