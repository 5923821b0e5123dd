#pragma once
#include "db/Connection.h"
#include "db/DbError.h"
#include "support/DbTest.h"
#include "support/EndSession.h"

#include <QString>
#include <QVariant>
#include <memory>

// One statement of a workstation fails as a failing read meets it: on
// PostgreSQL the workstation's session is ended by the server just before
// the statement runs (its next action opens it again), on SQLite the
// statement is refused as the engine refuses a table it cannot read. The
// statement that fails is the `nth` from now whose text holds `fragment`
// and, when `value` is given, which binds it.
class FailingRead {
public:
    // `ender` is another workstation on PostgreSQL, nullptr on SQLite.
    FailingRead(ly::Connection &station, std::unique_ptr<ly::Connection> ender)
        : station_(station), ender_(std::move(ender))
    {
    }
    ~FailingRead() { off(); }
    FailingRead(const FailingRead &) = delete;
    FailingRead &operator=(const FailingRead &) = delete;

    void arm(const QString &fragment, const QVariant &value = {}, int nth = 1)
    {
        off();
        const long long pid = ender_ ? serverProcessOf(station_) : 0;
        fired_ = false;
        left_ = nth;
        station_.setStatementTrace([this, pid, fragment, value](const ly::TracedStatement &t) {
            if (fired_ || !t.sql.contains(fragment, Qt::CaseInsensitive) || (value.isValid() && !t.values.contains(value)))
                return;
            if (--left_ > 0)
                return;
            fired_ = true;
            if (ender_)
                endServerSession(*ender_, pid);
            else
                throw ly::DbError(ly::DbError::Other, QStringLiteral("no such table"));
        });
    }
    // Whether the statement came and failed; the trace is off again.
    bool fired()
    {
        off();
        return fired_;
    }
    void off() { station_.setStatementTrace({}); }

    // What a record window tells of the failed read.
    QString told() const
    {
        return ender_ ? QStringLiteral("帐套数据库连接失败!") : QStringLiteral("出现未知情况,请重新进入系统再试!");
    }

private:
    ly::Connection &station_;
    std::unique_ptr<ly::Connection> ender_;
    bool fired_ = false;
    int left_ = 0;
};
