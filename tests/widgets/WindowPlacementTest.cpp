#include "widgets/WindowPlacement.h"

#include <QDialog>
#include <QScreen>
#include <gtest/gtest.h>

using ly::placedInside;

// A window reaching past an edge of the screen's free area is moved in by
// as little as it needs; one larger than the area is cut to it; one inside
// keeps its place. The smallest screen the program is made for, and a
// larger one with a task bar on top.
TEST(WindowPlacement, AWindowIsPlacedInsideTheScreensFreeArea)
{
    const QRect small(0, 0, 1366, 728);
    const QRect barOnTop(0, 40, 1600, 960);
    const struct {
        const char *name;
        QRect frame, area, placed;
    } cases[] = {
        {"inside", QRect(100, 50, 800, 600), small, QRect(100, 50, 800, 600)},
        {"past the bottom", QRect(285, 335, 1034, 780), barOnTop, QRect(285, 220, 1034, 780)},
        {"past the right and the top", QRect(900, 10, 600, 400), barOnTop, QRect(900, 40, 600, 400)},
        {"larger than the area", QRect(200, 100, 1500, 900), small, QRect(0, 0, 1366, 728)},
        {"left of the area", QRect(-50, 100, 400, 300), small, QRect(0, 100, 400, 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placedInside(c.frame, c.area), c.placed);
    }
}

// A dialog made larger than its screen, and one sized past the screen's
// edge after it was shown, end up inside the screen's free area, framed.
TEST(WindowPlacement, AShownWindowKeepsInsideItsScreen)
{
    QDialog big;
    const QRect area = big.screen()->availableGeometry();
    big.resize(area.width() + 300, area.height() + 200);
    big.move(area.topLeft() + QPoint(40, 30));
    big.show();
    ly::keepInsideScreen(big);
    EXPECT_TRUE(area.contains(big.frameGeometry())) << big.frameGeometry().width() << "x" << big.frameGeometry().height();

    QDialog grown;
    grown.resize(200, 150);
    grown.move(area.center());
    grown.show();
    grown.resize(area.width() / 2 + 100, area.height() / 2 + 100);
    ly::keepInsideScreen(grown);
    EXPECT_TRUE(area.contains(grown.frameGeometry()));
    EXPECT_EQ(grown.size(), QSize(area.width() / 2 + 100, area.height() / 2 + 100)) << "moved in, not cut";
}
