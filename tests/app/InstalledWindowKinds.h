#pragma once
#include "app/WindowRegistry.h"

#include <string>
#include <vector>

// Every window kind the program installs, as the parameters of the suites
// that go over all of them: none is left out.
inline std::vector<std::string> installedWindowKinds()
{
    ly::WindowRegistry registry;
    ly::registerAllWindows(registry);
    std::vector<std::string> kinds;
    for (const QString &kind : registry.registeredKinds())
        kinds.push_back(kind.toStdString());
    return kinds;
}
