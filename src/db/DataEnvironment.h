#pragma once
#include "Connection.h"
#include "ReaderPool.h"

#include <memory>

namespace ly {

// The sessions one workstation holds at most on a shared server, all under
// the workstation login: the master database, the account set, the session
// beside it in which record ids are taken (Connection::autonomous), the
// connections of snapshot reads (ReaderPool::kMostReaders), and while a
// re-login waits for OK the account set it has opened beside the one in use.
// lanyue-admin tells how many workstations the login's connection limit
// allows at that count.
inline constexpr int kWorkstationSessions = 3 + ReaderPool::kMostReaders + 1;

// The program's connections: the master connection of the login window, the
// account-set connection every window uses, and a pending one on which a
// re-login opens the newly chosen set until it is accepted.
class DataEnvironment {
public:
    Connection &BaseInfoConnect() { return *base_; }
    Connection &DataConnect() { return *data_; }
    Connection &PendingConnect() { return *pending_; }
    // Makes the pending connection the account-set connection (the old one
    // becomes the pending one and is closed).
    void acceptPending();
    // The connections of snapshot reads (ReaderPool.h), those of finished
    // reads kept a while for the next read of the account set; they go with
    // the environment.
    const std::shared_ptr<ReaderPool> &readers();

private:
    std::unique_ptr<Connection> base_ = std::make_unique<Connection>();
    std::unique_ptr<Connection> data_ = std::make_unique<Connection>();
    std::unique_ptr<Connection> pending_ = std::make_unique<Connection>();
    std::shared_ptr<ReaderPool> readers_;
};

} // namespace ly
