/*
 * Builds the title strip and the layout of a grid window, and prints its grid by preparing it with
 * PreparePrintGrid and sending the result to the preview or the print dialog.
 */
#include "templates/GridWindowParts.h"

#include "widgets/Grid.h"
#include "print/GridReportPrinter.h"
#include "print/PreparePrintGrid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace ly {

TitleStrip makeTitleStrip(QWidget *window, const QString &caption, const QString &labelName)
{
    TitleStrip t;
    t.frame = new QFrame(window);
    t.frame->setObjectName(QStringLiteral("Pic_Title"));
    t.frame->setFrameShape(QFrame::StyledPanel);
    t.label = new QLabel(caption, t.frame);
    t.label->setObjectName(labelName);
    // The font is copied, changed and set back; a label font of 9 points becomes 15.
    QFont f = t.label->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    t.label->setFont(f);
    auto *titleLayout = new QHBoxLayout(t.frame);
    titleLayout->addWidget(t.label, 0, Qt::AlignCenter);
    return t;
}

void layOutGridWindow(QWidget *window, QToolBar *actions, QToolBar *format, QWidget *title, Grid *grid)
{
    auto *bars = new QHBoxLayout;
    bars->addWidget(actions);
    bars->addStretch();
    bars->addWidget(format);
    // Made on the window, this layout gives it the toolbars, title and grid as children; the row
    // of bars has no owner until addLayout takes it.
    auto *main = new QVBoxLayout(window);
    main->setContentsMargins(3, 3, 3, 3);
    main->addLayout(bars);
    main->addWidget(title);
    main->addWidget(grid, 1);
}

void printGridWindow(Grid &grid, DY_Dyymsz &pageSetup, const QString &title, bool preview, QWidget *parent,
                     const QVector<ReportLine> &heading)
{
    PrintGrid printed = PreparePrintGrid(grid);
    PrintGridReport(printed, pageSetup, GridReportTexts{title, heading, {}},
                    preview ? ReportOutput::Preview : ReportOutput::PrintDialog, parent);
}

} // namespace ly
