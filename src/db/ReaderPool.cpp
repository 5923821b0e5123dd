#include "db/ReaderPool.h"

namespace ly {

namespace {

// Idle readers kept per environment: enough for the report windows one
// operator runs one after another.
constexpr std::size_t kIdleReaders = 3;

bool sameAccountSet(const ConnectionParams &a, const ConnectionParams &b)
{
    return a.engine == b.engine && a.server == b.server && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.lockTimeoutMs == b.lockTimeoutMs;
}

} // namespace

std::unique_ptr<Connection> ReaderPool::take(const ConnectionParams &params)
{
    std::unique_ptr<Connection> found;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (!found && sameAccountSet((*it)->params(), params)) {
            found = std::move(*it);
            it = idle_.erase(it);
        } else if (!sameAccountSet((*it)->params(), params)) {
            it = idle_.erase(it); // closed with its object
        } else {
            ++it;
        }
    }
    return found;
}

void ReaderPool::give(std::unique_ptr<Connection> conn)
{
    if (!conn || !conn->isOpen() || conn->inTransaction() || idle_.size() >= kIdleReaders)
        return;
    idle_.push_back(std::move(conn));
}

} // namespace ly
