#include "Session.h"

#include <stdexcept>

namespace ly {

namespace {
Session *g_session = nullptr;
}

Session &Session::current()
{
    if (!g_session)
        throw std::logic_error("no session installed");
    return *g_session;
}

bool Session::hasCurrent()
{
    return g_session != nullptr;
}

void Session::install(Session *s)
{
    g_session = s;
}

} // namespace ly
