#pragma once
#include "print/PageDocument.h"

#include <QScrollArea>

namespace ly {

// The preview control: shows one page of a laid-out document (two in the
// two-page mode) at a zoom in percent of its real size, or fitted to the
// window. Zoom modes: 0 a percentage, 1 two pages, 3 whole page, 4 page width.
class PageView : public QScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { ZoomPercent = 0, ZoomTwoPages = 1, ZoomWholePage = 3, ZoomPageWidth = 4 };
    static constexpr int kZoomMax = 400;
    static constexpr int kZoomMin = 10;

    explicit PageView(QWidget *parent = nullptr);

    void setDocument(const PageDocument *document);
    const PageDocument *document() const { return doc_; }
    int pageCount() const { return doc_ ? doc_->pageCount() : 0; }

    int page() const { return page_; }
    void setPage(int page);

    int zoomMode() const { return mode_; }
    void setZoomMode(int mode);
    // The zoom in percent; in a fitted mode the one that fits the window now.
    int zoom() const;
    void setZoom(int percent);

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PageSurface;
    double pixelsPerTwip() const;
    void relayout();

    const PageDocument *doc_ = nullptr;
    int page_ = 1;
    int mode_ = ZoomWholePage;
    int percent_ = 100;
    class PageSurface *surface_ = nullptr;
};

} // namespace ly
