#pragma once
#include "templates/WindowSetUp.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace ly {

class Connection;
class Grid;

// What the operator chose in the item chooser: grid columns (by their
// headings) and grid rows (by theirs), and whether the opener is to chart by
// the row headings (Check1 ticked) or by the column headings.
struct ChartChoice {
    QVector<int> columns;
    QVector<int> rows;
    bool byRowHeadings = false;
};

// XT_TxItem "项目": offers the headings of a result grid's data columns and
// data rows for charting. The opener sets Grid and ChartCode and shows it
// modally (execModal); after 确定 the chooser is accepted and choice() holds
// the selection, after 取消 it is rejected. The lists are filled from the
// grid only while they are empty, so showing it again keeps the entries and
// their selection. XT_GridChart gives the grid's heading rows and columns by
// chart code; without a row for the code the grid's own fixed rows and
// columns stand in. With no heading row (or column) an entry shows its
// number from 1. Reading the chart code's row is its set-up: a read that
// fails leaves both lists empty, with only 取消.
class XT_TxItem : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit XT_TxItem(QWidget *parent = nullptr);
    bool setUpWhole() const override { return setUp_.whole(); }

    QPointer<ly::Grid> Grid;
    QString ChartCode;

    ChartChoice choice() const;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    std::array<QListWidget *, 2> Item{};
    QPushButton *Command1 = nullptr; // 确定
    QPushButton *Command2 = nullptr; // 取消
    QPushButton *Command3 = nullptr; // 全选, left list
    QPushButton *Command4 = nullptr; // 全消, left list
    QPushButton *Command5 = nullptr; // 全选, right list
    QPushButton *Command6 = nullptr; // 全消, right list
    QCheckBox *Check1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillLists(Connection &conn);
    WindowSetUp setUp_{this, {QStringLiteral("Command2")}};
};

// One series of figures for the chart window: a name and labelled values.
struct ChartSeriesData {
    QString name;
    QStringList labels;
    QVector<double> values;
};

// The series a choice makes of a grid: by column headings one series per
// chosen column over the chosen rows, by row headings one per chosen row over
// the chosen columns. Headings come from the last heading row and column;
// cells that are not numbers count 0.
QVector<ChartSeriesData> chartSeriesFromGrid(const ly::Grid &grid, const ChartChoice &choice, int fixedRows,
                                             int fixedCols);

// Series types of the chart window.
enum ChartSeriesType {
    ChartLine = 0,
    ChartBar = 1,
    ChartHorizontalBar = 2,
    ChartArea = 3,
    ChartPoint = 4,
    ChartPie = 5,
    ChartFastLine = 6,
};

// The series type a chart-type button sets; nothing for the buttons that
// change no series ("step", "combination", "bubble", "contour", "xy", "polar",
// "radar") and for unknown keys.
std::optional<int> chartSeriesTypeOfKey(const QString &key);

// Where the n-th pie (0 to 4) is drawn on a chart surface W by H pixels, so
// that up to five pies share it (two rows of two at the left, the fifth at the
// right); values rounded half to even. Nothing for other indexes.
std::optional<QRect> pieRect(int seriesIndex, int width, int height);

// The 3D view settings the reset button (Command1) puts back.
struct Chart3DView {
    int zoom = 100;
    int rotation = 345;
    int elevation = 345;
    int horizontalOffset = 0;
    int verticalOffset = 0;
    int perspective = 15;
    int depth = 15;
    bool orthogonal = true;
    bool operator==(const Chart3DView &) const = default;
};

// XT_TxfxFrm "图形分析": draws the series its opener adds (as lines, the
// design's series, until a chart-type button changes them); the left toolbar
// changes the type of every series, the top one switches 2D/3D, prints
// (landscape, the copies chosen) and closes. The window adds no data itself.
// Qt Charts draws flat: the 3D switch keeps the window's 3D state and view
// settings and shows the chart with depth shading.
class XT_TxfxFrm : public QWidget {
    Q_OBJECT
public:
    explicit XT_TxfxFrm(QWidget *parent = nullptr);

    void addSeries(const ChartSeriesData &series);
    void clearSeries();
    int seriesCount() const { return int(series_.size()); }
    int seriesType(int index) const { return series_.at(index).type; }

    // Sets every series to the type of the key (Toolbar1's buttons).
    void SetChartSeriesType(const QString &key);
    // The buttons of the two toolbars by key.
    void Toolbar1_ButtonClick(const QString &key);
    void Toolbar2_ButtonClick(const QString &key);
    void Command1_Click();

    bool is3D() const { return threeD_; }
    QString chartTypeKey() const { return typeKey_; }
    const Chart3DView &view3D() const { return view_; }
    // The chart control's 3D view, changed by the commander's tools.
    Chart3DView &view3D() { return view_; }
    // Where each series is drawn (pies 0 to 4 in their own place; others fill
    // the plot area), in chart pixels.
    QRect seriesRect(int index) const;

    QToolBar *Toolbar1 = nullptr;
    QToolBar *Toolbar2 = nullptr;
    QToolBar *TeeCommander1 = nullptr;
    QChartView *Txfxchart = nullptr;
    QPushButton *Command1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;

    QAction *toolbar1Button(const QString &key) const;
    QAction *toolbar2Button(const QString &key) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Series {
        ChartSeriesData data;
        int type = ChartLine;
    };
    void rebuildChart();
    void placePies();
    void print();

    QVector<Series> series_;
    bool threeD_ = false;
    QString typeKey_ = QStringLiteral("bar");
    Chart3DView view_;
};

} // namespace ly
