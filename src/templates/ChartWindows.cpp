/*
 * Turns chosen rows and columns of a grid into chart series and draws them with Qt Charts. The
 * chooser dialog lists the grid's headings and returns the picked grid indices as a ChartChoice;
 * chartSeriesFromGrid reads names, labels and values at those indices. The chart window keeps its
 * series in series_, and rebuildChart draws the whole chart anew from that list whenever a series
 * is added, the list is cleared or the type changes. Pies are placed separately, by their position
 * in the list, after a rebuild and after a resize.
 */
#include "templates/ChartWindows.h"

#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"

#include <QAction>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScatterSeries>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace ly {

namespace {

int px(int twips) { return twipsToPixels(twips); }

// The check box text names the present mode: unchecked makes series of columns, checked makes
// series of rows.
const QString kByColumns = QStringLiteral("按横表头统计");
const QString kByRows = QStringLiteral("按竖表头统计");

// The chart-type buttons, top to bottom, with their tooltips.
const std::array<std::pair<const char *, const char *>, 14> kChartTypeButtons{{
    {"area", "面积图"},
    {"bar", "柱形图"},
    {"line", "折线图"},
    {"step", "阶梯图"},
    {"combination", "组合图"},
    {"pie", "饼图"},
    {"horzbar", "条形图"},
    {"hilo", "点图"},
    {"gantt", "快速折线图"},
    {"bubble", "气泡图"},
    {"contour", "等高线图"},
    {"xy", "XY图"},
    {"polar", "极坐标图"},
    {"radar", "雷达图"},
}};

// The chart types a flat chart cannot offer in 3D.
const QStringList kFlatOnly{QStringLiteral("bubble"), QStringLiteral("contour"), QStringLiteral("xy"),
                            QStringLiteral("polar"), QStringLiteral("radar")};

// Reads a cell text as a number. Blanks at the ends and thousands commas are dropped, then the
// whole rest must parse: "1,234.50" gives 1234.5, while "12 kg" and an empty cell give 0.
double leadingDecimal(const QString &text)
{
    bool ok = false;
    QString t = text.trimmed();
    t.remove(u',');
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// --- item chooser ----------------------------------------------------------

XT_TxItem::XT_TxItem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XT_TxItem"));
    setWindowTitle(QStringLiteral("项目"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(6495), px(3960));

    Label1 = new QLabel(QStringLiteral("横表头:"), this);
    Label2 = new QLabel(QStringLiteral("竖表头:"), this);
    // The loop variable is a reference, so the new lists land in Item itself.
    for (auto &list : Item) {
        list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    }
    Item[0]->setObjectName(QStringLiteral("Item0"));
    Item[1]->setObjectName(QStringLiteral("Item1"));
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command3 = new QPushButton(QStringLiteral("全选"), this);
    Command4 = new QPushButton(QStringLiteral("全消"), this);
    Command5 = new QPushButton(QStringLiteral("全选"), this);
    Command6 = new QPushButton(QStringLiteral("全消"), this);
    Check1 = new QCheckBox(kByColumns, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    // The buttons are named Command1 to Command6 by their order in the list below.
    int n = 0;
    for (QPushButton *b : {Command1, Command2, Command3, Command4, Command5, Command6})
        b->setObjectName(QStringLiteral("Command%1").arg(++n));
    Command1->setDefault(true);

    // Builds one half of the dialog: the label, the list, which takes the spare height, and its
    // two selection buttons underneath.
    auto column = [this](QLabel *label, QListWidget *list, QPushButton *all, QPushButton *none) {
        auto *v = new QVBoxLayout;
        v->addWidget(label);
        v->addWidget(list, 1);
        auto *h = new QHBoxLayout;
        h->addWidget(all);
        h->addWidget(none);
        v->addLayout(h);
        return v;
    };
    auto *lists = new QHBoxLayout;
    lists->addLayout(column(Label1, Item[0], Command3, Command4));
    lists->addLayout(column(Label2, Item[1], Command5, Command6));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Check1);
    bottom->addStretch(1);
    bottom->addWidget(Command1);
    bottom->addWidget(Command2);
    auto *main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(bottom);

    connect(Command3, &QPushButton::clicked, this, [this] { Item[0]->selectAll(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Item[0]->clearSelection(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Item[1]->selectAll(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Item[1]->clearSelection(); });
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) { Check1->setText(on ? kByRows : kByColumns); });
    // OK closes the dialog only when setUp_ reports whole; until then the click does nothing and
    // Cancel remains the way out.
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (setUp_.whole())
            accept();
    });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns grid indices, taken from each item's UserRole data, not positions in the lists. With one
// fixed column the first entry of Item[0] stands for grid column 1, so its selection adds 1 to
// columns.
ChartChoice XT_TxItem::choice() const
{
    ChartChoice c;
    for (int i = 0; i < Item[0]->count(); ++i)
        if (Item[0]->item(i)->isSelected())
            c.columns << Item[0]->item(i)->data(Qt::UserRole).toInt();
    for (int i = 0; i < Item[1]->count(); ++i)
        if (Item[1]->item(i)->isSelected())
            c.rows << Item[1]->item(i)->data(Qt::UserRole).toInt();
    c.byRowHeadings = Check1->isChecked();
    return c;
}

void XT_TxItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are loaded on the first show with a Grid set. Later shows leave filled lists
    // alone, which keeps the selection. The second function given to setUp_ empties both lists,
    // the state from which a later show loads them again.
    if (Grid && (Item[0]->count() == 0 || Item[1]->count() == 0))
        setUp_.run(
            objectName(), [this] { fillLists(Session::current().DataConnect()); },
            [this] {
                for (QListWidget *list : Item)
                    list->clear();
            });
}

void XT_TxItem::fillLists(Connection &conn)
{
    // The grid's own fixed counts are the fallback; a record in XT_GridChart for this chart code
    // replaces both of them.
    int fixedCols = Grid->FixedCols();
    int fixedRows = Grid->FixedRows();
    const RecordSet rs = conn.query(QStringLiteral("SELECT grid_FixedCols, grid_Fixedrows FROM XT_GridChart "
                                                   "WHERE Chart_Code = ?"),
                                    {ChartCode.trimmed()});
    if (!rs.eof()) {
        fixedCols = rs.toInt(u"grid_FixedCols");
        fixedRows = rs.toInt(u"grid_Fixedrows");
    }
    auto add = [](QListWidget *list, const QString &text, int data) {
        auto *item = new QListWidgetItem(text, list);
        item->setData(Qt::UserRole, data);
    };
    // An entry's text is the heading nearest the data, from the last fixed row. Without heading
    // rows the columns are numbered from 1: with fixedCols 2, grid column 2 reads "1" but still
    // carries 2 as its data. The max keeps a negative count from starting below column 0.
    if (Item[0]->count() == 0)
        for (int c = std::max(fixedCols, 0); c < Grid->Cols(); ++c)
            add(Item[0], fixedRows > 0 ? Grid->TextMatrix(fixedRows - 1, c) : QString::number(c - fixedCols + 1), c);
    // Rows work the same way, with the last fixed column as the source of the heading.
    if (Item[1]->count() == 0)
        for (int r = std::max(fixedRows, 0); r < Grid->Rows(); ++r)
            add(Item[1], fixedCols > 0 ? Grid->TextMatrix(r, fixedCols - 1) : QString::number(r - fixedRows + 1), r);
}

// Builds one series per outer index and one point per inner index. With one fixed row and column,
// columns {2, 3} and rows {1, 2} give two series named by row 0 at columns 2 and 3, each with two
// values labelled from column 0. With byRowHeadings the roles swap: rows 1 and 2 become the series
// and the column headings the labels.
QVector<ChartSeriesData> chartSeriesFromGrid(const Grid &grid, const ChartChoice &choice, int fixedRows,
                                             int fixedCols)
{
    const int headRow = fixedRows - 1;
    const int headCol = fixedCols - 1;
    QVector<ChartSeriesData> out;
    const QVector<int> &outer = choice.byRowHeadings ? choice.rows : choice.columns;
    const QVector<int> &inner = choice.byRowHeadings ? choice.columns : choice.rows;
    for (int o : outer) {
        ChartSeriesData s;
        s.name = choice.byRowHeadings ? grid.TextMatrix(o, headCol) : grid.TextMatrix(headRow, o);
        for (int i : inner) {
            // Whichever way the series run, the cell is addressed as row and column again here.
            const int row = choice.byRowHeadings ? o : i;
            const int col = choice.byRowHeadings ? i : o;
            s.labels << (choice.byRowHeadings ? grid.TextMatrix(headRow, col) : grid.TextMatrix(row, headCol));
            s.values << leadingDecimal(grid.TextMatrix(row, col));
        }
        out << s;
    }
    return out;
}

// --- chart window -----------------------------------------------------------

std::optional<int> chartSeriesTypeOfKey(const QString &key)
{
    if (key == u"area")
        return ChartArea;
    if (key == u"bar")
        return ChartBar;
    if (key == u"line")
        return ChartLine;
    if (key == u"pie")
        return ChartPie;
    if (key == u"horzbar")
        return ChartHorizontalBar;
    if (key == u"hilo")
        return ChartPoint;
    if (key == u"gantt")
        return ChartFastLine;
    // The other keys of the type toolbar, such as step, combination or radar, have no series type,
    // and the caller then leaves the chart as it is.
    return std::nullopt;
}

// Gives the place of a pie by its index in the series list, in pixels of the chart. At 1600 by
// 900, index 0 spans x 0 to 600 and y 0 to 450, index 1 spans x 500 to 1100, and index 4 spans x
// 900 to 1600 and y 180 to 720. Neighbouring places overlap. An index outside 0 to 4 has no place.
std::optional<QRect> pieRect(int seriesIndex, int width, int height)
{
    const double w = width;
    const double h = height;
    // For example, 2.5 becomes 2 and 3.5 becomes 4.
    auto r = [](double v) { return int(std::nearbyint(v)); }; // half to even
    double l, t, rt, b;
    switch (seriesIndex) {
    case 0: l = 0; t = 0; rt = 6 * w / 16; b = h / 2; break;
    case 1: l = 5 * w / 16; t = 0; rt = 11 * w / 16; b = h / 2; break;
    case 2: l = 0; t = h / 2; rt = 6 * w / 16; b = h; break;
    case 3: l = 5 * w / 16; t = h / 2; rt = 11 * w / 16; b = h; break;
    case 4: l = 9 * w / 16; t = h / 5; rt = w; b = 4 * h / 5; break;
    default: return std::nullopt;
    }
    // QRect built from two points includes both corners, so one pixel is taken off the far corner:
    // edges 0 and 600 give a width of 600, not 601.
    return QRect(QPoint(r(l), r(t)), QPoint(r(rt), r(b)) - QPoint(1, 1));
}

XT_TxfxFrm::XT_TxfxFrm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("XT_TxfxFrm"));
    setWindowTitle(QStringLiteral("图形分析"));
    resize(px(10875), px(7590));

    Toolbar2 = new QToolBar(this);
    Toolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Toolbar2->setFixedHeight(px(570));
    for (auto [key, caption] : {std::pair{"lt", "3D效果"}, {"dy", "打印"}, {"bz", "帮助"}, {"tc", "退出"}}) {
        QAction *a = Toolbar2->addAction(QString::fromUtf8(caption));
        // The object name holds the key; toolbar2Button finds the action by it. The lambda below
        // keeps its own copy of the key because it outlives the loop.
        a->setObjectName(QString::fromLatin1(key));
        connect(a, &QAction::triggered, this, [this, k = QString::fromLatin1(key)] { Toolbar2_ButtonClick(k); });
    }

    Txfxchart = new QChartView(this);
    Txfxchart->setObjectName(QStringLiteral("Txfxchart"));
    QChart *chart = Txfxchart->chart();
    QLinearGradient back(0, 0, 0, 1);
    // In this mode the coordinates run from 0 to 1 over the painted object, so the gradient
    // stretches with the chart.
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, QColor(207, 235, 223));
    back.setColorAt(1, Qt::white);
    chart->setBackgroundBrush(back);
    chart->setPlotAreaBackgroundVisible(false);
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    chart->setTitleFont(title);
    chart->setTitleBrush(QBrush(Qt::blue));

    // The chart control's own tools that Qt Charts offers: zoom in, zoom out
    // and back to the whole chart.
    TeeCommander1 = new QToolBar(this);
    TeeCommander1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TeeCommander1->addAction(QStringLiteral("放大"), this, [this] { Txfxchart->chart()->zoomIn(); });
    TeeCommander1->addAction(QStringLiteral("缩小"), this, [this] { Txfxchart->chart()->zoomOut(); });
    TeeCommander1->addAction(QStringLiteral("还原"), this, [this] { Txfxchart->chart()->zoomReset(); });

    Toolbar1 = new QToolBar(this);
    Toolbar1->setOrientation(Qt::Vertical);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Toolbar1->setFixedWidth(px(420) * 2);
    for (const auto &[key, tip] : kChartTypeButtons) {
        // The button shows the first two characters of the name, 面积 for 面积图, and the tooltip has
        // it in full.
        QAction *a = Toolbar1->addAction(QString::fromUtf8(tip).left(2));
        a->setObjectName(QString::fromLatin1(key));
        a->setToolTip(QString::fromUtf8(tip));
        connect(a, &QAction::triggered, this, [this, k = QString::fromLatin1(key)] { Toolbar1_ButtonClick(k); });
    }

    Command1 = new QPushButton(QStringLiteral("Command1"), Txfxchart);
    // The button is a child of the chart view and belongs to no layout, so it floats over the
    // chart at this fixed place.
    Command1->setGeometry(px(2010 - 630), px(930 - 660), px(1065), px(495));
    connect(Command1, &QPushButton::clicked, this, &XT_TxfxFrm::Command1_Click);

    StatusBar1 = new QStatusBar(this);
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);
    StatusBar1->addWidget(StatusPanel1, 1);
    StatusBar1->addWidget(StatusPanel2, 1);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(Toolbar2);
    top->addStretch(1);
    top->addWidget(TeeCommander1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(Toolbar1);
    middle->addWidget(Txfxchart, 1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(top);
    main->addLayout(middle, 1);
    main->addWidget(StatusBar1);

    // Form_Load: flat, chart type "bar" remembered.
    StatusPanel1->setText(QStringLiteral("图形类型：") + typeKey_);
    StatusPanel2->setText(QStringLiteral("二维效果"));
    // No series exist yet, so this leaves an empty chart without axes.
    rebuildChart();
}

// Finds an action by its object name among the toolbar's direct children; an unknown key gives
// null.
QAction *XT_TxfxFrm::toolbar1Button(const QString &key) const
{
    return Toolbar1->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

QAction *XT_TxfxFrm::toolbar2Button(const QString &key) const
{
    return Toolbar2->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

// A new series starts as a line, whichever type button was pressed before; a later
// SetChartSeriesType changes it along with the others.
void XT_TxfxFrm::addSeries(const ChartSeriesData &series)
{
    series_.append(Series{series, ChartLine});
    rebuildChart();
}

void XT_TxfxFrm::clearSeries()
{
    series_.clear();
    rebuildChart();
}

// Gives every series the same type. A key without a series type changes nothing and causes no
// redraw.
void XT_TxfxFrm::SetChartSeriesType(const QString &key)
{
    const std::optional<int> type = chartSeriesTypeOfKey(key);
    if (!type)
        return;
    for (Series &s : series_)
        s.type = *type;
    rebuildChart();
}

void XT_TxfxFrm::Toolbar1_ButtonClick(const QString &key)
{
    SetChartSeriesType(key);
    // The key is remembered even when it maps to no series type, so typeKey_ can differ from what
    // is drawn.
    typeKey_ = key;
}

void XT_TxfxFrm::Toolbar2_ButtonClick(const QString &key)
{
    if (key == u"lt") {
        threeD_ = !threeD_;
        // The caption names what the next press will do, while the status panel names the present
        // state.
        toolbar2Button(QStringLiteral("lt"))->setText(threeD_ ? QStringLiteral("2D效果") : QStringLiteral("3D效果"));
        StatusPanel2->setText(threeD_ ? QStringLiteral("三维效果") : QStringLiteral("二维效果"));
        // These types cannot be picked while the 3D effect is on; the series already drawn keep
        // their type.
        for (const QString &k : kFlatOnly)
            toolbar1Button(k)->setEnabled(!threeD_);
        // The effect on the drawing is the chart's drop shadow; the series themselves are not
        // rebuilt.
        Txfxchart->chart()->setDropShadowEnabled(threeD_);
    } else if (key == u"dy") {
        print();
    } else if (key == u"tc") {
        close();
    }
}

void XT_TxfxFrm::Command1_Click()
{
    // In the flat state the button has no effect, so a zoom made there stays.
    if (!threeD_)
        return;
    view_ = Chart3DView{};
    Txfxchart->chart()->zoomReset();
}

void XT_TxfxFrm::print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (execModal(dialog) != QDialog::Accepted)
        return;
    // Set after the dialog, so landscape wins over an orientation chosen there, and before the
    // painter begins, since the page layout cannot change during printing.
    printer.setPageOrientation(QPageLayout::Landscape);
    // The copies chosen are printed by the printer itself (QPrinter keeps them).
    QPainter painter;
    // begin fails when the printer cannot be opened; printing then ends without a message.
    if (!painter.begin(&printer))
        return;
    // The printable area is measured in printer pixels. The painter's origin is its upper left
    // corner, hence the target starts at 0, 0; render scales the view into it and keeps the
    // proportions.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    Txfxchart->render(&painter, QRectF(0, 0, page.width(), page.height()));
    painter.end();
}

// A pie with one of the five places answers with that place. Other series, later pies and an index
// out of range get the common plot area.
QRect XT_TxfxFrm::seriesRect(int index) const
{
    const QChart *chart = Txfxchart->chart();
    const QSize size = chart->size().toSize();
    if (index >= 0 && index < series_.size() && series_.at(index).type == ChartPie)
        if (auto r = pieRect(index, size.width(), size.height()))
            return *r;
    return chart->plotArea().toRect();
}

void XT_TxfxFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePies();
}

// Turns the pixel places of pieRect into the fractions of the chart that QPieSeries expects. At
// 1600 by 900 the first pie has its centre at 300, 225, which gives 0.1875 and 0.25.
void XT_TxfxFrm::placePies()
{
    QChart *chart = Txfxchart->chart();
    const QSizeF size = chart->size();
    // A chart without a size yet would mean dividing by zero below.
    if (size.isEmpty())
        return;
    // rebuildChart adds the series in the order of series_, so index i means the same series in
    // both lists.
    const QList<QAbstractSeries *> all = chart->series();
    for (int i = 0; i < all.size() && i < series_.size(); ++i) {
        auto *pie = qobject_cast<QPieSeries *>(all.at(i));
        if (!pie)
            continue;
        const std::optional<QRect> r = pieRect(i, int(size.width()), int(size.height()));
        // From the sixth series on a pie has no place of its own and keeps the position Qt Charts
        // gave it.
        if (!r)
            continue;
        pie->setHorizontalPosition((r->left() + r->width() / 2.0) / size.width());
        pie->setVerticalPosition((r->top() + r->height() / 2.0) / size.height());
        // The smaller fraction counts, so the pie fits both ways: a place of 600 by 450 in 1600 by
        // 900 gives 0.375 and 0.5, and 0.375 is used.
        pie->setPieSize(std::min(r->width() / size.width(), r->height() / size.height()));
    }
}

// Clears the chart and draws it again from series_. Pointers to earlier series objects must not be
// kept, because removeAllSeries deletes them.
void XT_TxfxFrm::rebuildChart()
{
    QChart *chart = Txfxchart->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);

    // The axis takes the longest label list, and the first one among equals: with 3, 5 and 5
    // labels, those of the second series.
    QStringList categories;
    for (const Series &s : series_)
        if (s.data.labels.size() > categories.size())
            categories = s.data.labels;
    auto *xCategories = new QBarCategoryAxis;
    xCategories->append(categories);
    auto *yValues = new QValueAxis;
    // Stays false when there are only pies or no series at all, and the chart then gets no axes.
    bool axesUsed = false;

    for (const Series &s : series_) {
        QAbstractSeries *made = nullptr;
        switch (s.type) {
        case ChartBar:
        case ChartHorizontalBar: {
            auto *set = new QBarSet(s.data.name);
            for (double v : s.data.values)
                *set << v;
            QAbstractBarSeries *bars = s.type == ChartBar ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                          : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
            bars->append(set);
            made = bars;
            break;
        }
        case ChartPie: {
            auto *pie = new QPieSeries;
            pie->setName(s.data.name);
            // value(i) yields an empty label where a series has fewer labels than values.
            for (int i = 0; i < s.data.values.size(); ++i)
                pie->append(s.data.labels.value(i), s.data.values.at(i));
            made = pie;
            break;
        }
        case ChartArea: {
            // The x value is the point's index, which is also where the category axis puts the
            // category of that number.
            auto *upper = new QLineSeries;
            for (int i = 0; i < s.data.values.size(); ++i)
                upper->append(i, s.data.values.at(i));
            auto *area = new QAreaSeries(upper);
            area->setName(s.data.name);
            made = area;
            break;
        }
        // Takes points, lines and fast lines. Only ChartLine gets the red colour, the visible
        // points and the value labels; a fast line stays plain.
        default: {
            QXYSeries *xy = s.type == ChartPoint ? static_cast<QXYSeries *>(new QScatterSeries)
                                                 : static_cast<QXYSeries *>(new QLineSeries);
            xy->setName(s.data.name);
            for (int i = 0; i < s.data.values.size(); ++i)
                xy->append(i, s.data.values.at(i));
            if (s.type == ChartLine) {
                xy->setColor(Qt::red);
                xy->setPointsVisible(true);
                xy->setPointLabelsVisible(true);
            }
            made = xy;
        }
        }
        // The series must be in the chart before an axis can be attached to it; the chart owns it
        // from here on.
        chart->addSeries(made);
        if (s.type != ChartPie) {
            // The first series that is not a pie decides where the axes lie, and later ones share
            // them. Types can be mixed, since an added series starts as a line beside horizontal
            // bars.
            if (!axesUsed) {
                // Horizontal bars lay the categories along the left side.
                const bool horizontal = s.type == ChartHorizontalBar;
                QAbstractAxis *categories = xCategories;
                QAbstractAxis *values = yValues;
                chart->addAxis(horizontal ? values : categories, Qt::AlignBottom);
                chart->addAxis(horizontal ? categories : values, Qt::AlignLeft);
                axesUsed = true;
            }
            made->attachAxis(xCategories);
            made->attachAxis(yValues);
        }
    }
    // Axes that were added belong to the chart. Unused ones were never handed over and have to be
    // deleted here.
    if (!axesUsed) {
        delete xCategories;
        delete yValues;
    }
    // The pies are new objects with default positions, so they have to be placed again.
    placePies();
}

} // namespace ly
