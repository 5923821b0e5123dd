#pragma once
#include "db/Connection.h"
#include "db/DbError.h"
#include "support/DbTest.h"
#include "support/EndSession.h"

#include <functional>
#include <memory>
#include <utility>

// One statement of a workstation fails as the workstation meets a read that
// fails: on PostgreSQL its session is ended by the server just before the
// statement runs (the next statement opens it again), on SQLite the
// statement is refused as the engine refuses a table it cannot read.
class FailingStatement {
public:
    // `openEnder` opens another workstation's connection, which ends the
    // session on PostgreSQL.
    FailingStatement(bool postgres, std::function<std::unique_ptr<ly::Connection>()> openEnder)
    {
        if (postgres)
            openEnder_ = std::move(openEnder);
    }
    ~FailingStatement() { stop(); }
    FailingStatement(const FailingStatement &) = delete;
    FailingStatement &operator=(const FailingStatement &) = delete;

    // The `nth` statement on `c` that `qualifies` (all when empty) fails,
    // counted from now or (`afterCommit`) from its next commit on.
    void arm(ly::Connection &c, int nth, std::function<bool(const ly::TracedStatement &)> qualifies = {},
             bool afterCommit = false)
    {
        stop();
        conn_ = &c;
        const long long pid = openEnder_ ? serverProcessOf(c) : 0;
        if (openEnder_ && !ender_)
            ender_ = openEnder_();
        fired_ = false;
        armed_ = !afterCommit;
        left_ = nth;
        c.setCommitHook([this] { armed_ = true; });
        c.setStatementTrace([this, pid, qualifies = std::move(qualifies)](const ly::TracedStatement &t) {
            if (!armed_ || fired_ || (qualifies && !qualifies(t)))
                return;
            if (--left_ > 0)
                return;
            fired_ = true;
            if (pid != 0)
                endServerSession(*ender_, pid);
            else
                throw ly::DbError(ly::DbError::Other, QStringLiteral("no such table"));
        });
    }
    void stop()
    {
        if (!conn_)
            return;
        conn_->setStatementTrace({});
        conn_->setCommitHook({});
        conn_ = nullptr;
    }
    // Whether the failure came; the trace is off again.
    bool fired()
    {
        stop();
        return fired_;
    }

private:
    std::function<std::unique_ptr<ly::Connection>()> openEnder_;
    std::unique_ptr<ly::Connection> ender_;
    ly::Connection *conn_ = nullptr;
    bool armed_ = false, fired_ = false;
    int left_ = 0;
};
