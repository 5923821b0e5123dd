#pragma once
// The reading of one run of a report window, the same in every report
// template: the run's statements read within one snapshot (db/SnapshotRead.h)
// slice by slice, the first slice at once and the rest from the event loop
// (a zero-interval timer in the window's thread), so that the first screen
// shows while the rest is read and the window answers meanwhile. When the
// last slice is in, the snapshot ends.
//
//   reading_.start(std::make_unique<SnapshotRead>(Session::current().env),
//                  [this](SnapshotRead &read) { return showSlice(read); },  // true: all rows are in
//                  [this] { clearRows(); });                                // a later slice failed
//
// A step that fails in start() throws to the caller before anything is
// shown; one that fails later stops the reading, lets the window take back
// what it showed of the run (never half a result shown as whole) and shows
// the failure's message. drain() reads what is left at once, for what needs
// the whole result (printing, the tests).
#include "db/SnapshotRead.h"

#include <QObject>
#include <functional>
#include <memory>

class QTimer;

namespace ly {

class ResultReading : public QObject {
    Q_OBJECT
public:
    using Step = std::function<bool(SnapshotRead &)>;

    explicit ResultReading(QObject *parent = nullptr);
    ~ResultReading() override;

    // Runs `step` once now and, while it answers false, again from the event
    // loop. A reading under way is abandoned first.
    void start(std::unique_ptr<SnapshotRead> read, Step step, std::function<void()> failed = {});
    // Runs the remaining steps now; throws what a step throws (after `failed`).
    void drain();
    // Abandons the reading under way, its snapshot with it.
    void stop();
    bool reading() const { return read_ != nullptr; }

private:
    // One step; true when the reading is over.
    bool runStep();

    QTimer *timer_ = nullptr;
    std::unique_ptr<SnapshotRead> read_;
    Step step_;
    std::function<void()> failed_;
};

} // namespace ly
