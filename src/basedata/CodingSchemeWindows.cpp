#include "basedata/CodingSchemeWindows.h"

#include "basedata/CodeSchemeWindow.h"
#include "common/WindowRegistry.h"

namespace ly {

void registerCodingSchemeWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_CodeSchemeKind, [] { return new Gy_CodeScheme; });
}

} // namespace ly
