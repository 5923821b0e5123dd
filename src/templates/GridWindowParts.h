#pragma once
// The frame the list window and the grid edit window share: their action
// toolbar at the left and the grid format toolbar at the right end, over a
// title strip with the caption, over the grid that takes what is left.
#include "print/GridReport.h"

#include <QString>
#include <QVector>

class QFrame;
class QLabel;
class QToolBar;
class QWidget;

namespace ly {

class DY_Dyymsz;
class Grid;

struct TitleStrip {
    QFrame *frame = nullptr; // Pic_Title
    QLabel *label = nullptr; // the caption, centred, larger and bold
};
// Pic_Title with the caption in a label named `labelName`.
TitleStrip makeTitleStrip(QWidget *window, const QString &caption, const QString &labelName);
// Lays the window out: the two toolbars, the title strip, the grid.
void layOutGridWindow(QWidget *window, QToolBar *actions, QToolBar *format, QWidget *title, Grid *grid);
// The grid printed under the title and its heading lines (default: one blank
// line) with the page settings, previewed or through the print options dialog.
void printGridWindow(Grid &grid, DY_Dyymsz &pageSetup, const QString &title, bool preview, QWidget *parent,
                     const QVector<ReportLine> &heading = {ReportLine{QString(), 0}});

} // namespace ly
