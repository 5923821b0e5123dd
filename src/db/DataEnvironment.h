#pragma once
#include "Connection.h"

#include <memory>

namespace ly {

class ReaderPool;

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
    // The idle connections of finished snapshot reads (ReaderPool.h), kept
    // for the next read of the account set; they go with the environment.
    const std::shared_ptr<ReaderPool> &readers();

private:
    std::unique_ptr<Connection> base_ = std::make_unique<Connection>();
    std::unique_ptr<Connection> data_ = std::make_unique<Connection>();
    std::unique_ptr<Connection> pending_ = std::make_unique<Connection>();
    std::shared_ptr<ReaderPool> readers_;
};

} // namespace ly
