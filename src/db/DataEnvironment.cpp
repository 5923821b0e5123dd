#include "DataEnvironment.h"

#include "ReaderPool.h"

namespace ly {

const std::shared_ptr<ReaderPool> &DataEnvironment::readers()
{
    if (!readers_)
        readers_ = std::make_shared<ReaderPool>();
    return readers_;
}

void DataEnvironment::acceptPending()
{
    // Readers of the account set left behind are of no further use.
    if (readers_)
        readers_->clear();
    std::swap(data_, pending_);
    pending_->close();
}

} // namespace ly
