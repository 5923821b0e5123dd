#pragma once

class QObject;
class QWidget;

namespace ly {

// The tab index of a control: its place, counting from 0, among the tab stops
// of its window's focus chain (widgets that take focus by Tab and pass it to no
// proxy; hidden and disabled ones keep their place). -1 when the control is
// none of them.
int tabIndexOf(const QWidget *window, const QWidget *control);

// Enter moves on as Tab does while the focus is within a window's first
// `tabLimit` tab stops: when the window's focus control has a tab index below
// the limit, or none at all (no control has the focus, or it is no tab stop),
// the focus goes to the next enabled, visible tab stop and the result is true;
// otherwise nothing happens and the result is false.
bool EnterToTab(QWidget *window, int tabLimit);

// The window-level key handling every entry window installs once: Enter (and
// keypad Enter) goes through EnterToTab and is dropped when it moved the focus,
// so it neither reaches the field nor presses the default button; past the
// limit it does the control's own work. The apostrophe key is dropped in the
// whole window. Returns the handler, owned by the window.
QObject *installEnterToTab(QWidget *window, int tabLimit = 30);

} // namespace ly
