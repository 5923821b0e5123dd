#pragma once
// The idle connections of finished snapshot reads (SnapshotRead.h), kept for
// the next read of the same account set: a PostgreSQL login costs more than a
// first screen.
#include "db/Connection.h"

#include <memory>
#include <vector>

namespace ly {

class ReaderPool {
public:
    ReaderPool() = default;
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // An idle connection opened with `params`, or nothing. Idle connections
    // to another account set (a re-login) are closed on the way.
    std::unique_ptr<Connection> take(const ConnectionParams &params);
    // Keeps a connection whose read has ended for the next read; beyond a
    // few idle ones it is closed.
    void give(std::unique_ptr<Connection> conn);
    int idleCount() const { return int(idle_.size()); }
    // Closes every idle connection (the account set is left).
    void clear() { idle_.clear(); }

private:
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace ly
