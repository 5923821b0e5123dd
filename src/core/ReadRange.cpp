/*
 * Builds the ranges a read is kept to, from an operator code or the current session.
 */
#include "core/ReadRange.h"

#include "core/Session.h"

namespace ly {

ReadRange ReadRange::of(const QString &operatorCode, ReadPurpose purpose)
{
    // A blank code still sets both ranges, so isEmpty() stays false.
    const QString op = operatorCode.trimmed();
    return {op, op, purpose};
}

ReadRange ReadRange::taking() const
{
    ReadRange r = *this;
    r.purpose = ReadPurpose::Take;
    return r;
}

ReadRange sessionRange(ReadPurpose purpose)
{
    if (!Session::hasCurrent())
        return ReadRange::everyRow();
    return ReadRange::of(Session::current().ctx.Str_OperatorCode, purpose);
}

} // namespace ly
