#include "print/PreviewWindow.h"
#include "widgets/Help.h"
#include "print/PageView.h"
#include "print/PaperSizes.h"
#include "print/PreviewStatus.h"
#include "print/PrintOptionsDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace ly {

namespace {
const QStringList kZoomEntries{QStringLiteral("页宽"), QStringLiteral("整页"), QStringLiteral("双页"),
                               QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                               QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                               QStringLiteral("200%"), QStringLiteral("400%")};
}

DY_Tybbyldy::DY_Tybbyldy(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DY_Tybbyldy"));
    setWindowTitle(QStringLiteral("报表预览"));
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("YlToolbar"));
    auto action = [&](const QString &text, const QString &key) {
        QAction *a = bar->addAction(text);
        a->setObjectName(key);
        return a;
    };
    actPrint = action(QStringLiteral("打 印"), QStringLiteral("dy"));
    actPrevious = action(QStringLiteral("上 页"), QStringLiteral("sy"));
    actNext = action(QStringLiteral("下 页"), QStringLiteral("xy"));
    bar->addSeparator();
    actHelp = action(QStringLiteral("帮 助"), QStringLiteral("bz"));
    actClose = action(QStringLiteral("返 回"), QStringLiteral("fh"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("显示比例"), this));
    Xsbl = new QComboBox(this);
    Xsbl->setObjectName(QStringLiteral("Xsbl"));
    Xsbl->setEditable(false);
    bar->addWidget(Xsbl);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("当前页号:"), this));
    Dqyh = new QLabel(this);
    Dqyh->setObjectName(QStringLiteral("Dqyh"));
    bar->addWidget(Dqyh);
    Gjyh = new QLabel(this);
    Gjyh->setObjectName(QStringLiteral("Gjyh"));
    bar->addWidget(Gjyh);
    layout->addWidget(bar);

    Tydy = new PageView(this);
    layout->addWidget(Tydy, 1);
    PageHScroll = new QScrollBar(Qt::Horizontal, this);
    PageHScroll->setObjectName(QStringLiteral("PageHScroll"));
    PageHScroll->setRange(1, 1);
    PageHScroll->setPageStep(1);
    layout->addWidget(PageHScroll);
    DYStatus = new QStatusBar(this);
    DYStatus->setObjectName(QStringLiteral("DYStatus"));
    DYStatus->setSizeGripEnabled(false);
    for (QLabel *&panel : statusPanels) {
        panel = new QLabel(this);
        DYStatus->addWidget(panel, 1);
    }
    layout->addWidget(DYStatus);

    // Loading: the zoom list, "整页" shown, the canvas's mode remembered.
    Xsbl->addItems(kZoomEntries);
    guard_ = true;
    Xsbl->setCurrentIndex(1);
    fitMode_ = Tydy->zoomMode();
    guard_ = false;

    connect(Xsbl, &QComboBox::currentIndexChanged, this, &DY_Tybbyldy::zoomChosen);
    connect(Tydy, &PageView::clicked, this, &DY_Tybbyldy::pageClicked);
    connect(PageHScroll, &QScrollBar::valueChanged, this, &DY_Tybbyldy::scrollChanged);
    connect(actPrint, &QAction::triggered, this, [this] { ShowPrintDialog(false); });
    connect(actPrevious, &QAction::triggered, this, &DY_Tybbyldy::ShowPreviousPage);
    connect(actNext, &QAction::triggered, this, &DY_Tybbyldy::ShowNextPage);
    connect(actHelp, &QAction::triggered, this, [] { ShowHelp(); });
    connect(actClose, &QAction::triggered, this, &QDialog::reject);
}

DY_Tybbyldy::~DY_Tybbyldy() = default;

void DY_Tybbyldy::setDocument(PageDocument document, const QString &printer, const PrintGrid *grid)
{
    doc_ = std::move(document);
    printer_ = printer;
    grid_ = grid;
    Tydy->setDocument(&doc_);
    const int count = std::max(1, doc_.pageCount());
    PageHScroll->setRange(1, count);
    PageHScroll->setValue(1);
    scrollChanged(1);
    actPrevious->setEnabled(false);
    actNext->setEnabled(count > 1);
}

void DY_Tybbyldy::setStatusTexts(const PreviewStatus &status)
{
    statusPanels[0]->setText(status.printer);
    statusPanels[1]->setText(status.paper);
    statusPanels[2]->setText(status.orientation);
}

int DY_Tybbyldy::currentPage() const
{
    return Tydy->page();
}

void DY_Tybbyldy::zoomChosen(int index)
{
    if (guard_ || index < 0)
        return;
    const QString entry = Xsbl->itemText(index);
    if (index <= 2) {
        static const int modes[] = {PageView::ZoomPageWidth, PageView::ZoomWholePage, PageView::ZoomTwoPages};
        Tydy->setZoomMode(modes[index]);
        fitMode_ = Tydy->zoomMode();
    } else {
        Tydy->setZoom(entry.chopped(1).toInt());
    }
}

void DY_Tybbyldy::showZoomModeInList(int mode)
{
    const int index = mode == PageView::ZoomTwoPages    ? 2
                      : mode == PageView::ZoomWholePage ? 1
                      : mode == PageView::ZoomPageWidth ? 0
                                                        : -1;
    if (index >= 0)
        Xsbl->setCurrentIndex(index);
}

void DY_Tybbyldy::pageClicked()
{
    if (Tydy->zoom() != 100) {
        guard_ = true;
        Tydy->setZoom(100);
        Xsbl->setCurrentIndex(int(kZoomEntries.indexOf(QStringLiteral("100%"))));
        guard_ = false;
        return;
    }
    guard_ = true;
    Tydy->setZoomMode(fitMode_);
    showZoomModeInList(Tydy->zoomMode());
    guard_ = false;
}

void DY_Tybbyldy::scrollChanged(int value)
{
    const int count = std::max(1, doc_.pageCount());
    if (!guard_) {
        Tydy->setPage(value);
        actPrevious->setEnabled(value != 1);
        actNext->setEnabled(value < count);
    }
    // A page that carries its number (a report's "第1-2页") is told by it,
    // so the toolbar and the page agree.
    const int shown = Tydy->page();
    const QString number = shown >= 1 && shown <= doc_.pageCount() ? doc_.pages.at(shown - 1).number : QString();
    Dqyh->setText(number.isEmpty() ? QString::number(shown) : number);
    Gjyh->setText(QStringLiteral("(共计:") + QString::number(count) + QStringLiteral("页)"));
}

void DY_Tybbyldy::ShowPreviousPage()
{
    const int page = Tydy->page();
    if (page <= 1)
        return;
    Tydy->setPage(page - 1);
    if (page - 1 == 1)
        actPrevious->setEnabled(false);
    if (page - 1 < doc_.pageCount())
        actNext->setEnabled(true);
    guard_ = true;
    PageHScroll->setValue(page - 1);
    guard_ = false;
}

void DY_Tybbyldy::ShowNextPage()
{
    const int page = Tydy->page();
    if (page >= doc_.pageCount())
        return;
    Tydy->setPage(page + 1);
    if (page + 1 > 1)
        actPrevious->setEnabled(true);
    if (page + 1 == doc_.pageCount())
        actNext->setEnabled(false);
    guard_ = true;
    PageHScroll->setValue(page + 1);
    guard_ = false;
}

void DY_Tybbyldy::ShowPrintDialog(bool printNow)
{
    DY_DytsFrm dialog(doc_, currentPage(), printer_, grid_, isVisible() ? this : parentWidget());
    if (printNow)
        dialog.Output_Printer();
    else
        dialog.showModal();
}

} // namespace ly
