// The session beside a connection (Connection::autonomous).
#include "Connection.h"

namespace ly {

Connection &Connection::autonomous()
{
    if (params_.engine != Engine::PostgreSQL)
        throw DbError(DbError::Other, QStringLiteral("a session beside the transaction needs a shared server"));
    if (!autonomous_) {
        ConnectionParams p = params_;
        p.createIfMissing = false;
        auto c = std::make_unique<Connection>();
        c->besideCommit_ = true;
        c->open(p);
        c->setCatalog(catalog_);
        c->setStatementTrace(trace_);
        autonomous_ = std::move(c);
    }
    return *autonomous_;
}

void Connection::closeAutonomous()
{
    if (!autonomous_)
        return;
    // What it sent stays counted as this connection's.
    statements_ += autonomous_->statementCount();
    autonomous_.reset();
}

} // namespace ly
