/*
 * Keeps one process-wide table of procedures under lower-cased names, so lookup ignores case, each
 * entry holding the name as registered for names() to list.
 */
#include "Procedures.h"

namespace ly {

ProcedureRegistry &ProcedureRegistry::instance()
{
    static ProcedureRegistry r;
    return r;
}

void ProcedureRegistry::add(const QString &name, ProcedureFn fn)
{
    procs_.insert(name.toLower(), {name, std::move(fn)});
}

const ProcedureFn *ProcedureRegistry::find(QStringView name) const
{
    auto it = procs_.constFind(name.trimmed().toString().toLower());
    // Points into the table itself, so a later add() may leave it dangling.
    return it == procs_.constEnd() ? nullptr : &it->second;
}

QStringList ProcedureRegistry::names() const
{
    QStringList r;
    for (const auto &p : procs_)
        r << p.first;
    r.sort(Qt::CaseInsensitive);
    return r;
}

} // namespace ly
