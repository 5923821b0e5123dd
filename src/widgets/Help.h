#pragma once
#include <QString>

class QObject;
class QWidget;

namespace ly {

// Help by context number. Windows (or the dispatcher, for the window it opens)
// put their number on a widget; F1 and the help buttons open the page of the
// number found on the focus control or its nearest parent that has one.
// Pages are local HTML files: <program folder>/help/<number>.html, with
// help/index.html as the contents page for a number without page of its own.

void setHelpContext(QWidget *widget, qint64 contextNumber);
// The number of the widget or of its nearest parent that has one; 0 when none.
qint64 helpContextOf(const QWidget *widget);

// Folder of the help pages; the program folder's "help" unless set (tests).
QString helpFolder();
void setHelpFolder(const QString &folder);

// The page that shows a number: its own page, else the contents page, else
// empty (help not installed).
QString helpPagePath(qint64 contextNumber, const QString &folder = helpFolder());

// Opens the page of a number in the desktop's browser; returns whether a page
// was handed to the desktop. Without help pages installed, or without a
// program to show them, it says so in a message.
bool showHelpFor(qint64 contextNumber);
QString helpMissingMessage(const QString &folder);
QString helpNotOpenedMessage(const QString &page);
// Help for the active window, as F1 gives it (toolbar help buttons, the help
// menu).
bool ShowHelp();

// Turns F1 into ShowHelp for every window of the program; install once at start.
QObject *installHelpKey();

} // namespace ly
