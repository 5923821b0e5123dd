#pragma once
#include <QObject>
#include <QRect>

class QWidget;

namespace ly {

// Where a top-level window of `frame` (its frame's size and place, title bar
// and borders included) goes on a screen whose free area is `area`: no larger
// than the area, moved in by as little as it reaches past an edge. A window
// inside the area keeps its place.
QRect placedInside(const QRect &frame, const QRect &area);

// Keeps `window` inside the free area of the screen it shows on: its
// description's size may be larger than a small screen, and a window sized
// by its set-up after it was first placed may reach past the screen's edge.
void keepInsideScreen(QWidget &window);

// Does it for every top-level window the program shows, as it is shown and
// whenever it grows past its screen's edge (installed on the application).
class WindowPlacement : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs WindowPlacement on the application, once.
void installWindowPlacement();

} // namespace ly
