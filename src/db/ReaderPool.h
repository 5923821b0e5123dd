#pragma once
// The connections of snapshot reads (SnapshotRead.h): those reading now and
// the idle ones of finished reads, kept for the next read of the same account
// set (a PostgreSQL login costs more than a first screen). A workstation holds
// at most kMostReaders of them at once, reading or idle, so that the sessions
// it can hold on a shared server have a count (DataEnvironment.h); an idle
// one is closed after kIdleSeconds.
#include "db/Connection.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

class QTimer;

namespace ly {

// A read refused while a workstation's readers are all reading: its text is
// what the operator reads, and all of it (readersBusyMessage).
class ReadersBusy : public DbError {
public:
    ReadersBusy();
};

class ReaderPool {
public:
    static constexpr int kMostReaders = 2;
    static constexpr int kIdleSeconds = 60;

    ReaderPool();
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // A connection for a read that begins, counted as reading until give():
    // an idle one opened with `params` (idle connections to another account
    // set, a re-login's, are closed on the way), or a new one opened with
    // them (`reused` tells which). Throws ReadersBusy (a DbError, Other)
    // while kMostReaders connections are reading; the open's failure.
    std::unique_ptr<Connection> take(const ConnectionParams &params, bool *reused = nullptr);
    // Ends a read begun by take(): its connection kept idle for the next read
    // when it is open and out of any transaction, else closed. Without a
    // connection (one dropped after a failure) only the count goes down.
    void give(std::unique_ptr<Connection> conn);
    int idleCount() const { return int(idle_.size()); }
    int readingCount() const { return reading_; }
    // Closes every idle connection (the account set is left).
    void clear() { idle_.clear(); }
    // Closes the idle connections unused for `seconds` or longer (the timer
    // does so at kIdleSeconds).
    void closeIdle(int seconds = kIdleSeconds);

    // "已有2个查询正在读取数据,请等其中一个读完后再查询!"
    static QString readersBusyMessage();

private:
    struct Idle {
        std::unique_ptr<Connection> conn;
        QElapsedTimer since;
    };
    void scheduleClose();

    std::vector<Idle> idle_;
    int reading_ = 0;
    std::unique_ptr<QTimer> timer_;
};

} // namespace ly
