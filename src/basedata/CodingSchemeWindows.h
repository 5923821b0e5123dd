#pragma once

namespace ly {

class WindowRegistry;

// Registers the coding-scheme window and the classification trees
// (Gy_CodeScheme, Gy_BaseSortSet, Xs_B_AreaSet).
void registerCodingSchemeWindows(WindowRegistry &registry);

} // namespace ly
