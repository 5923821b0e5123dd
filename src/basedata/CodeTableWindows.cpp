#include "basedata/CodeTableWindows.h"

#include "basedata/Gy_InOutClass.h"
#include "common/WindowRegistry.h"

namespace ly {

namespace {
// Every opening reads the layouts and the table afresh: the window goes when
// it closes and the next opening makes a new one.
template <class W> W *fresh()
{
    auto *w = new W;
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}
} // namespace

void registerCodeTableWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_InOutClassKind, [] { return fresh<Gy_InOutClass>(); });
}

} // namespace ly
