/*
 * Ties the coding scheme window and two classification tree windows to their kinds; each factory
 * builds its window only when the registry calls it.
 */
#include "basedata/CodingSchemeWindows.h"

#include "basedata/Gy_BaseSortSet.h"
#include "basedata/Gy_CodeScheme.h"
#include "basedata/Xs_B_AreaSet.h"
#include "widgets/WindowRegistry.h"

namespace ly {

void registerCodingSchemeWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_CodeSchemeKind, [] { return freshWindow<Gy_CodeScheme>(); });
    registry.registerKind(Gy_BaseSortSetKind, [] { return freshWindow<Gy_BaseSortSet>(); });
    registry.registerKind(Xs_B_AreaSetKind, [] { return freshWindow<Xs_B_AreaSet>(); });
}

} // namespace ly
