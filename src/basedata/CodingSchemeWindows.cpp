#include "basedata/CodingSchemeWindows.h"

#include "basedata/Gy_BaseSortSet.h"
#include "basedata/Gy_CodeScheme.h"
#include "basedata/Xs_B_AreaSet.h"
#include "common/WindowRegistry.h"

namespace ly {

namespace {
// Every opening reads the scheme, the layouts, the table and the tree afresh:
// the window goes when it closes and the next opening makes a new one.
template <class W> W *fresh()
{
    auto *w = new W;
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}
} // namespace

void registerCodingSchemeWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_CodeSchemeKind, [] { return fresh<Gy_CodeScheme>(); });
    registry.registerKind(Gy_BaseSortSetKind, [] { return fresh<Gy_BaseSortSet>(); });
    registry.registerKind(Xs_B_AreaSetKind, [] { return fresh<Xs_B_AreaSet>(); });
}

} // namespace ly
