/*
 * Runs the chart chooser and the chart window as an operator would, and checks the series and pie
 * rectangles computed for them. fillGrid gives each data cell the value row × 10 + column, so an
 * expected number tells which cell it came from. The chooser tests need the database fixture,
 * because the chooser looks up its chart code there; the series and window tests run without it. A
 * dialog's script is handed to the ScriptedResponder before the dialog opens, and runs while it is
 * open.
 */
#include "templates/ChartWindows.h"

#include "widgets/Grid.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// Joins each entry's text with the grid index kept in its UserRole data, so one comparison checks
// both: "C1=1" is the heading C1 of grid column 1.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + u'=' + list->item(i)->data(Qt::UserRole).toString();
    return out;
}

int selected(const QListWidget *list) { return int(list->selectedItems().size()); }

// A result grid with two heading rows and one heading column: 6 columns, 10
// rows; heading row 1 names the columns C1..C5, column 0 the rows R2..R9.
void fillGrid(Grid &g)
{
    g.setCols(6);
    g.setRows(10);
    g.setFixedRows(2);
    g.setFixedCols(1);
    for (int c = 1; c < 6; ++c)
        g.setTextMatrix(1, c, QStringLiteral("C%1").arg(c));
    // Row 3, column 2 gets 32. With at most nine columns the last digit is the column and the rest
    // is the row.
    for (int r = 2; r < 10; ++r) {
        g.setTextMatrix(r, 0, QStringLiteral("R%1").arg(r));
        for (int c = 1; c < 6; ++c)
            g.setTextMatrix(r, c, QString::number(r * 10 + c));
    }
}

} // namespace

class DbChartChooser : public DbSessionTest {};

TEST_F(DbChartChooser, OffersTheHeadingsAndKeepsThemWhenShownAgain)
{
    // The row states the same heading counts as fillGrid sets: one fixed column and two fixed
    // rows.
    owner().insertRow(QStringLiteral("XT_GridChart"),
                      {{"Chart_Code", "T1"}, {"grid_FixedCols", 1}, {"grid_Fixedrows", 2}});
    Grid grid;
    fillGrid(grid);
    XT_TxItem chooser;
    chooser.Grid = &grid;
    chooser.ChartCode = QStringLiteral("T1");

    ScriptedResponder ui;
    ui.onDialog([&](QDialog &) {
        chooser.Command3->click(); // 全选 under the left list
        // Entry 0 is R2, which stands for grid row 2. The choice below therefore holds 2: grid
        // indices, not positions in the list.
        chooser.Item[1]->item(0)->setSelected(true);
        chooser.Check1->click();
        chooser.Command1->click();
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(execModal(chooser), int(QDialog::Accepted));
    // Numbering starts after the headings: columns at 1, rows at 2.
    EXPECT_EQ(s(texts(chooser.Item[0]).join(u' ')), "C1=1 C2=2 C3=3 C4=4 C5=5");
    EXPECT_EQ(s(texts(chooser.Item[1]).join(u' ')), "R2=2 R3=3 R4=4 R5=5 R6=6 R7=7 R8=8 R9=9");
    EXPECT_EQ(s(chooser.Check1->text()), "按竖表头统计");
    ChartChoice c = chooser.choice();
    EXPECT_EQ(c.columns, (QVector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c.rows, (QVector<int>{2}));
    EXPECT_TRUE(c.byRowHeadings);

    // Shown again: the same entries, the same selection; 全消 clears only its list.
    ui.onDialog([&](QDialog &) {
        // The same chooser object is shown a second time, so 5 and not 10 means its lists were not
        // filled twice.
        EXPECT_EQ(chooser.Item[0]->count(), 5);
        EXPECT_EQ(selected(chooser.Item[0]), 5);
        EXPECT_EQ(selected(chooser.Item[1]), 1);
        chooser.Command6->click();
        EXPECT_EQ(selected(chooser.Item[0]), 5);
        EXPECT_EQ(selected(chooser.Item[1]), 0);
        // Clicks the box back to its first state. Its text is checked after the dialog ended as
        // Rejected, so a rejected showing does not put the box back.
        chooser.Check1->click();
        chooser.Command2->click();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(execModal(chooser), int(QDialog::Rejected));
    EXPECT_EQ(s(chooser.Check1->text()), "按横表头统计");
}

// Without a row for its chart code the grid's own fixed rows and columns
// give the headings.
TEST_F(DbChartChooser, WithoutAChartRowTheGridsHeadingsServe)
{
    Grid grid;
    fillGrid(grid);
    XT_TxItem chooser;
    chooser.Grid = &grid;
    chooser.ChartCode = QStringLiteral("none");
    ScriptedResponder ui;
    ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    execModal(chooser);
    // From fillGrid: 6 columns less 1 fixed leave 5 entries, 10 rows less 2 fixed leave 8.
    EXPECT_EQ(chooser.Item[0]->count(), 5);
    EXPECT_EQ(chooser.Item[1]->count(), 8);
}

TEST(ChartSeries, FromTheChosenColumnsOrRows)
{
    Grid grid;
    fillGrid(grid);
    ChartChoice c{{2, 4}, {3, 5, 7}, false};
    // The 2 and 1 are fillGrid's heading rows and columns. Series names come from row 1, the
    // labels from column 0.
    QVector<ChartSeriesData> series = chartSeriesFromGrid(grid, c, 2, 1);
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(s(series[0].name), "C2");
    EXPECT_EQ(series[0].labels, (QStringList{"R3", "R5", "R7"}));
    // Column 2 at rows 3, 5 and 7.
    EXPECT_EQ(series[0].values, (QVector<double>{32, 52, 72}));
    // The same choice turned round: a series for each of the three chosen rows, with the two
    // chosen columns as its points. Series 1 is row 5, so its values are 52 and 54.
    c.byRowHeadings = true;
    series = chartSeriesFromGrid(grid, c, 2, 1);
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(s(series[1].name), "R5");
    EXPECT_EQ(series[1].labels, (QStringList{"C2", "C4"}));
    EXPECT_EQ(series[1].values, (QVector<double>{52, 54}));
}

TEST(ChartWindow, PiesShareTheChart)
{
    struct Case {
        int index;
        int left, top, right, bottom;
    };
    // At 640 × 400 pie 0 is 640 × 6 / 16 = 240 wide and 400 / 2 = 200 high, and pie 1 starts at
    // 640 × 5 / 16 = 200. Neighbouring rectangles therefore overlap by 40.
    for (const Case &c : {Case{0, 0, 0, 240, 200}, Case{1, 200, 0, 440, 200}, Case{2, 0, 200, 240, 400},
                          Case{3, 200, 200, 440, 400}, Case{4, 360, 80, 640, 320}}) {
        SCOPED_TRACE(c.index);
        const std::optional<QRect> r = pieRect(c.index, 640, 400);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->x(), c.left);
        EXPECT_EQ(r->y(), c.top);
        // QRect::right() is x + width - 1, so the edge is added up here instead.
        EXPECT_EQ(r->x() + r->width(), c.right);
        EXPECT_EQ(r->y() + r->height(), c.bottom);
    }
    EXPECT_FALSE(pieRect(5, 640, 400));
    // Halves go to the even neighbour: 6 × 100 / 16 = 37.5 -> 38, 5 × 100 / 16 = 31.25 -> 31.
    EXPECT_EQ(pieRect(0, 100, 100)->width(), 38);
    EXPECT_EQ(pieRect(1, 100, 100)->x(), 31);
    EXPECT_EQ(pieRect(0, 20, 100)->width(), 8); // 7.5 -> 8
    EXPECT_EQ(pieRect(0, 36, 100)->width(), 14); // 13.5 -> 14
    // Rounding half up would also give 38, 8 and 14 above; only this case, which would then be 3,
    // tells the two rules apart.
    EXPECT_EQ(pieRect(2, 100, 5)->y(), 2);       // 2.5 -> 2
}

TEST(ChartWindow, ChartTypesAnd3DSwitch)
{
    XT_TxfxFrm w;
    EXPECT_EQ(s(w.StatusPanel1->text()), "图形类型：bar");
    EXPECT_EQ(s(w.StatusPanel2->text()), "二维效果");
    w.addSeries({QStringLiteral("A"), {"x", "y"}, {1, 2}});
    w.addSeries({QStringLiteral("B"), {"x", "y"}, {3, 4}});
    w.addSeries({QStringLiteral("C"), {"x", "y"}, {5, 6}});

    struct Case {
        const char *key;
        int type;
    };
    // Several keys share a series type, as hilo and step do, so the key is checked on its own
    // below: the type alone could not tell them apart.
    for (const Case &c : {Case{"hilo", ChartPoint}, Case{"step", ChartPoint}, Case{"gantt", ChartFastLine},
                          Case{"area", ChartArea}, Case{"horzbar", ChartHorizontalBar}, Case{"pie", ChartPie},
                          Case{"radar", ChartPie}, Case{"bar", ChartBar}, Case{"line", ChartLine}}) {
        SCOPED_TRACE(c.key);
        w.toolbar1Button(QString::fromLatin1(c.key))->trigger();
        // A button must change all three series, not just the first.
        for (int i = 0; i < w.seriesCount(); ++i)
            EXPECT_EQ(w.seriesType(i), c.type);
        EXPECT_EQ(s(w.chartTypeKey()), c.key);
    }
    EXPECT_EQ(s(w.StatusPanel1->text()), "图形类型：bar"); // the panel keeps its first text

    const QStringList flatOnly{"bubble", "contour", "xy", "polar", "radar"};
    QAction *lt = w.toolbar2Button(QStringLiteral("lt"));
    lt->trigger();
    EXPECT_TRUE(w.is3D());
    // The button names the effect its next click brings, the status panel the one shown now, so
    // the two texts are opposites.
    EXPECT_EQ(s(lt->text()), "2D效果");
    EXPECT_EQ(s(w.StatusPanel2->text()), "三维效果");
    for (const QString &k : flatOnly)
        EXPECT_FALSE(w.toolbar1Button(k)->isEnabled()) << s(k);
    EXPECT_TRUE(w.toolbar1Button(QStringLiteral("pie"))->isEnabled());
    lt->trigger();
    EXPECT_FALSE(w.is3D());
    EXPECT_EQ(s(lt->text()), "3D效果");
    EXPECT_EQ(s(w.StatusPanel2->text()), "二维效果");
    for (const QString &k : flatOnly)
        EXPECT_TRUE(w.toolbar1Button(k)->isEnabled()) << s(k);
}

TEST(ChartWindow, ResetOnlyIn3DAndPrintCancelled)
{
    XT_TxfxFrm w;
    w.view3D().rotation = 10;
    w.view3D().zoom = 250;
    w.Command1->click(); // flat: nothing
    EXPECT_EQ(w.view3D().rotation, 10);
    w.Toolbar2_ButtonClick(QStringLiteral("lt"));
    w.Command1->click();
    // Compares the whole view, so the zoom must be reset along with the rotation.
    EXPECT_EQ(w.view3D(), Chart3DView{});

    ScriptedResponder ui;
    ui.onDialog([](QDialog &d) {
        EXPECT_NE(qobject_cast<QPrintDialog *>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    w.Toolbar2_ButtonClick(QStringLiteral("dy"));
    EXPECT_EQ(ui.dialogs().size(), 1);
    // Nothing left over: the script above was used by the one dialog that opened.
    EXPECT_EQ(ui.pendingDialogs(), 0);
}
