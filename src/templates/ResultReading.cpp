/*
 * Drives a step function over one snapshot until it answers true. start() runs the first step
 * itself and keeps the snapshot only if more is to come; the timer or drain() then calls runStep()
 * for the rest. A non-null read_ is the one mark of a reading under way.
 */
#include "templates/ResultReading.h"

#include "widgets/ActionGuard.h"

#include <QTimer>

namespace ly {

ResultReading::ResultReading(QObject *parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("ResultReading"));
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, guarded([this] {
                if (runStep())
                    timer_->stop();
            }));
}

ResultReading::~ResultReading() = default;

void ResultReading::start(std::unique_ptr<SnapshotRead> read, Step step, std::function<void()> failed)
{
    stop();
    std::unique_ptr<SnapshotRead> first = std::move(read);
    // The first slice decides whether the run shows at all: its failure
    // reaches the caller with nothing changed.
    const bool done = step(*first);
    if (done) {
        first->finish();
        return;
    }
    read_ = std::move(first);
    step_ = std::move(step);
    failed_ = std::move(failed);
    timer_->start();
}

bool ResultReading::runStep()
{
    if (!read_)
        return true;
    bool done = false;
    try {
        done = step_(*read_);
    } catch (...) {
        read_.reset();
        step_ = {};
        timer_->stop();
        // The callback is taken out of failed_ before it runs, so one that starts or stops a
        // reading finds this one already ended.
        if (const std::function<void()> failed = std::exchange(failed_, {}))
            failed();
        throw;
    }
    if (!done)
        return false;
    // The members are emptied before finish(), so if it throws, no reading is left under way.
    std::unique_ptr<SnapshotRead> read = std::move(read_);
    step_ = {};
    failed_ = {};
    timer_->stop();
    read->finish();
    return true;
}

void ResultReading::drain()
{
    while (read_)
        runStep();
}

void ResultReading::stop()
{
    timer_->stop();
    read_.reset();
    step_ = {};
    failed_ = {};
}

} // namespace ly
