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
