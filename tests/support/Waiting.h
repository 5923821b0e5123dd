#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Runs the event loop until `done` holds and says whether it did. The bound
// only keeps a broken test from hanging: a loaded machine may take long, and
// a met condition ends the wait at once, so no test depends on how fast the
// machine is.
inline bool waitUntil(const std::function<bool()> &done, int boundMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits until a window has run what its first tick (Timer1) starts and,
// where it reads a result by slices from the event loop (readingResult: a
// report, a ledger), until the whole result is in: the tick alone leaves the
// slices after the first to come.
template <class Window>
bool waitUntilRun(const Window &w, int boundMs = 60000)
{
    return waitUntil(
        [&w] {
            if (w.Timer1->isActive())
                return false;
            if constexpr (requires { w.readingResult(); })
                return !w.readingResult();
            return true;
        },
        boundMs);
}

// Delivers what is posted now, deferred deletions included (a window closed
// with WA_DeleteOnClose goes, and what it owned): nothing waited for, nothing
// timed.
inline void deliverPosted()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
