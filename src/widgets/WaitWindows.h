#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace ly {

// A small spinning mark standing in for the clips of the wait windows. It
// turns while the event loop runs and stands still while the work blocks it.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *timer_;
    int step_ = 0;
};

// "数据正在处理中,请稍侯..." shown while a list, report or long action works.
// One instance for the program run, built once and only shown and hidden
// afterwards. Use WaitScope rather than show/hide by hand, so that an error
// path cannot leave it on screen.
class Xt_Wait : public QWidget {
    Q_OBJECT
public:
    static Xt_Wait &instance();
    // Builds the window ahead of the first query (the desktop does it as it loads).
    static void preload();
    // How many times the window has been built in this run.
    static int loadCount();

    // Shows it centred on the owner (the active window when none is given) and
    // paints it before the caller's work starts.
    void showOver(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    BusyIndicator *Animation1 = nullptr;

private:
    Xt_Wait();
};

// Shows Xt_Wait for the life of the scope.
class WaitScope {
public:
    explicit WaitScope(QWidget *owner = nullptr);
    ~WaitScope();
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;
};

// The wait window of the stock rebuild, built for each use with the caller's
// text. Should the event loop ever run while it is open, it reports
// "此功能模块有待完善!" and closes itself, so that no wait window is left
// behind.
class XT_FrmWaitMess : public QWidget {
    Q_OBJECT
public:
    explicit XT_FrmWaitMess(QWidget *owner = nullptr);

    void setMessage(const QString &text);
    void showOver(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    BusyIndicator *Animation1 = nullptr;
    QTimer *Timer1 = nullptr;

private:
    void onTimer();
};

// Opens XT_FrmWaitMess with a text for the life of the scope; the work inside
// must not run the event loop.
class WaitMessageScope {
public:
    explicit WaitMessageScope(const QString &text, QWidget *owner = nullptr);
    ~WaitMessageScope();
    WaitMessageScope(const WaitMessageScope &) = delete;
    WaitMessageScope &operator=(const WaitMessageScope &) = delete;
    XT_FrmWaitMess *window() const { return window_; }

private:
    QPointer<XT_FrmWaitMess> window_;
};

// "系统正在连接数据服务器,请稍等...", the text XT_FrmWaitMess shows while a
// save whose commit lost its reply waits for the server to say what is on
// file (Connection::setSettleWait).
QString settleWaitMessage();
// Has every such wait show XT_FrmWaitMess with that text over the active
// window, on the program's own thread, and close it when the answer is in.
void installSettleWaitWindow();

} // namespace ly
