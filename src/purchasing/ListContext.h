#pragma once
#include "core/Session.h"

namespace ly {

// What a list's own store actions act under: the operator and the business
// date of the login, nothing of the document windows' decimals.
template <class Context>
Context listContext()
{
    Context ctx;
    const LoginContext &login = Session::current().ctx;
    ctx.operatorCode = login.Str_OperatorCode;
    ctx.operatorName = login.Str_OperatorName;
    ctx.businessDate = login.Dat_BusinessDate;
    return ctx;
}

} // namespace ly
