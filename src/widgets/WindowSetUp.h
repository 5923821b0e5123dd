#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QObject;
class QWidget;

namespace ly {

// The one set-up step every window takes as it opens that reads the
// database then, a template's or one of its own.
//
// The set-up (the window's design, layouts, code lists, the options it reads
// as it opens, the operator's department and rules) is read under the
// set-up guard (runWindowSetUp). A read that fails, a row the window needs
// that is missing (SetUpRowMissing: the loaders of layouts know their rows
// one by one) or an option that cannot be read is never taken as an answer:
// the operator is told once, in the program's words, and the window is left
// blank. `blank` empties what the window shows, and every key, button,
// field, list and grid
// the window holds goes off but the kept ones (帮助 and 退出), so that
// nothing is edited, saved, audited, printed or queried from what was not
// read whole. What went off comes back with an opening that reads the
// set-up whole.
class WindowSetUp {
public:
    // `kept`: the object names of the controls that stay on (the keys "bz"
    // and "fh"; a dialog's own close button).
    explicit WindowSetUp(QWidget *window, QStringList kept = {QStringLiteral("bz"), QStringLiteral("fh")});

    // Reads the set-up (`setUp`, which reads all of it before it builds any
    // of it); true when it is whole. Run while another window's set-up is
    // read (a dialog that window makes as it opens), a failure is thrown to
    // that step, which tells it and leaves its window blank.
    bool run(const QString &windowName, const std::function<void()> &setUp, const std::function<void()> &blank = {});
    // run, once an opening: a set-up tried already answers as it came out.
    bool ensure(const QString &windowName, const std::function<void()> &setUp, const std::function<void()> &blank = {});

    // For a window that reads its set-up where a failure is its caller's
    // (a test, an opening without a show): the reading begins, and it came
    // in whole.
    void begin();
    void markWhole();

    bool tried() const { return tried_; }
    bool whole() const { return tried_ && whole_; }
    // Whether the action of `key` may run: a kept key always, any other
    // only on a whole set-up.
    bool allows(const QString &key) const;
    // The window's next opening reads the set-up afresh.
    void forget() { tried_ = false; }
    // What an operator acts through, and so goes off on a blank window: a
    // button (but a toolbar's, which follows its action), a field, a list, a
    // grid.
    static bool takesInput(const QWidget *w);

private:
    void switchOff();
    void switchBackOn();

    QWidget *window_;
    QStringList kept_;
    QVector<QPointer<QObject>> off_;
    bool tried_ = false;
    bool whole_ = false;
};

// A window that takes the set-up step: whether the set-up of its present
// opening was read whole. An opener shows nothing more (a list's query
// dialog) over a window left blank.
class SetUpWindow {
public:
    virtual ~SetUpWindow() = default;
    virtual bool setUpWhole() const = 0;
};

// Whether `window` stands on a whole set-up: true for a window that is no
// SetUpWindow.
bool standsOnWholeSetUp(const QWidget *window);

} // namespace ly
