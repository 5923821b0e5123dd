#pragma once
#include "widgets/WindowRegistry.h"

namespace ly {

// Registers the window kinds of every subsystem; called once at program start.
void registerAllWindows(WindowRegistry &registry);

} // namespace ly
