#pragma once
#include "RecordSet.h"
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>

namespace ly {

class Connection;

// Stored procedures of the account set are C++ functions registered under
// their names. They run on the caller's connection, inside its transaction;
// a procedure that returns rows gives a RecordSet, others an empty one. A
// failure is thrown (DbError or std::exception) and the caller rolls back.
using ProcedureFn = std::function<RecordSet(Connection &, const QVariantList &args)>;

class ProcedureRegistry {
public:
    static ProcedureRegistry &instance();
    void add(const QString &name, ProcedureFn fn); // replaces an earlier one of the same name
    const ProcedureFn *find(QStringView name) const; // case-insensitive
    QStringList names() const;

private:
    QHash<QString, std::pair<QString, ProcedureFn>> procs_;
};

} // namespace ly
