#pragma once
#include "print/PageDocument.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QScrollBar;
class QStatusBar;

namespace ly {

class PageView;
class PrintGrid;
struct PreviewStatus;

// The report preview window: pages through a laid-out document, zooms it,
// prints it through the print options dialog. Each report gets a window of its
// own; a report printed without preview never shows it.
class DY_Tybbyldy : public QDialog {
    Q_OBJECT
public:
    explicit DY_Tybbyldy(QWidget *parent = nullptr);
    ~DY_Tybbyldy() override;

    // Takes the document and shows its first page; `printer` is the canvas's
    // current printer; `grid` (not owned, may be null) is what the print
    // options dialog exports.
    void setDocument(PageDocument document, const QString &printer, const PrintGrid *grid = nullptr);
    const PageDocument &document() const { return doc_; }
    void setStatusTexts(const PreviewStatus &status);
    const QString &printer() const { return printer_; }

    int currentPage() const;
    void ShowPreviousPage();
    void ShowNextPage();
    // The print options dialog over this document: shown modally, or with
    // printNow the document goes at once to the current printer, all pages,
    // one copy.
    void ShowPrintDialog(bool printNow);

    PageView *Tydy = nullptr;
    QAction *actPrint = nullptr;    // "dy"
    QAction *actPrevious = nullptr; // "sy"
    QAction *actNext = nullptr;     // "xy"
    QAction *actHelp = nullptr;     // "bz"
    QAction *actClose = nullptr;    // "fh"
    QComboBox *Xsbl = nullptr;
    QLabel *Dqyh = nullptr;
    QLabel *Gjyh = nullptr;
    QScrollBar *PageHScroll = nullptr;
    QStatusBar *DYStatus = nullptr;
    QLabel *statusPanels[3] = {nullptr, nullptr, nullptr};

private:
    void zoomChosen(int index);
    void pageClicked();
    void scrollChanged(int value);
    void showZoomModeInList(int mode);

    PageDocument doc_;
    QString printer_;
    const PrintGrid *grid_ = nullptr;
    bool guard_ = false;
    int fitMode_ = 3;
};

} // namespace ly
