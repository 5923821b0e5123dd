#include "widgets/WaitWindows.h"

#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace ly {

namespace {

int px(int twips) { return twipsToPixels(twips); }

QPointer<Xt_Wait> g_wait;
int g_waitLoads = 0;

void centreOver(QWidget *window, QWidget *owner)
{
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

QWidget *ownerOr(QWidget *owner, const QWidget *self)
{
    if (owner)
        return owner;
    QWidget *active = QApplication::activeWindow();
    return active == self ? nullptr : active;
}

// Paints a window that was just shown before the caller's work blocks the
// thread. The event loop runs only when the platform has not exposed the new
// window yet, and then without user input.
void paintNow(QWidget *window)
{
    if (window->windowHandle() && !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window->repaint();
}

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(side / 100.0, side / 100.0);
    for (int i = 0; i < 12; ++i) {
        const int age = (step_ - i + 12) % 12;
        QColor c(0, 0, 192);
        c.setAlpha(255 - age * 18);
        p.setPen(QPen(c, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, -22, 0, -40);
        p.rotate(30);
    }
}

void BusyIndicator::showEvent(QShowEvent *) { timer_->start(); }

void BusyIndicator::hideEvent(QHideEvent *) { timer_->stop(); }

Xt_Wait::Xt_Wait() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    ++g_waitLoads;
    setObjectName(QStringLiteral("Xt_Wait"));
    setFixedSize(px(3960), px(930));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(190, 190, 190));
    setPalette(pal);

    auto *shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(0, 0, px(3945), px(915));
    shape->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 1px solid rgb(128, 128, 128); }"));

    Animation1 = new BusyIndicator(this);
    Animation1->setObjectName(QStringLiteral("Animation1"));
    Animation1->setGeometry(px(210), px(120), px(795), px(705));

    Label1 = new QLabel(QStringLiteral("数据正在处理中,请稍侯..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(1110), px(420), px(2445), px(255) + 2);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Label1->setPalette(lp);
}

Xt_Wait &Xt_Wait::instance()
{
    if (!g_wait) {
        g_wait = new Xt_Wait;
        // Kept for the whole run; goes with the program's exit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_wait.data(), [] { delete g_wait.data(); });
    }
    return *g_wait;
}

void Xt_Wait::preload() { instance(); }

int Xt_Wait::loadCount() { return g_waitLoads; }

void Xt_Wait::showOver(QWidget *owner)
{
    centreOver(this, ownerOr(owner, this));
    show();
    raise();
    paintNow(this);
}

WaitScope::WaitScope(QWidget *owner) { Xt_Wait::instance().showOver(owner); }

WaitScope::~WaitScope()
{
    if (g_wait)
        g_wait->hide();
}

XT_FrmWaitMess::XT_FrmWaitMess(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("XT_FrmWaitMess"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(4095), px(885));

    Animation1 = new BusyIndicator(this);
    Animation1->setObjectName(QStringLiteral("Animation1"));
    Animation1->setGeometry(px(240), px(180), px(675), px(525));

    Label1 = new QLabel(QStringLiteral("系统正在组织数据,请稍后..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(1050), px(330), px(2805), px(285) + 2);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(lp);

    // Fires only if the event loop runs while the window is open: the work it
    // stands for never lets it, so a window still open then was left behind.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &XT_FrmWaitMess::onTimer);
    Timer1->start();
}

void XT_FrmWaitMess::setMessage(const QString &text) { Label1->setText(text); }

void XT_FrmWaitMess::showOver(QWidget *owner)
{
    centreOver(this, ownerOr(owner ? owner : parentWidget(), this));
    show();
    raise();
    // No event loop here (see Timer1): repaint only.
    repaint();
}

void XT_FrmWaitMess::onTimer()
{
    Timer1->stop();
    ShowMsg(QStringLiteral("此功能模块有待完善!"), MsgOk, IconStop);
    close();
}

WaitMessageScope::WaitMessageScope(const QString &text, QWidget *owner)
    : window_(new XT_FrmWaitMess(owner))
{
    window_->setMessage(text);
    window_->showOver(owner);
}

WaitMessageScope::~WaitMessageScope() { delete window_.data(); }

QString settleWaitMessage()
{
    return QStringLiteral("系统正在连接数据服务器,请稍等...");
}

void installSettleWaitWindow()
{
    static std::unique_ptr<WaitMessageScope> shown;
    // Only the program's own thread has windows: a connection used elsewhere
    // waits without one.
    const auto onProgramThread = [] {
        const QCoreApplication *app = QCoreApplication::instance();
        return app && app->thread() == QThread::currentThread() && qobject_cast<const QApplication *>(app);
    };
    Connection::setSettleWait(
        [onProgramThread] {
            if (onProgramThread() && !shown)
                shown = std::make_unique<WaitMessageScope>(settleWaitMessage());
        },
        [onProgramThread] {
            if (onProgramThread())
                shown.reset();
        });
}

} // namespace ly
