#pragma once

namespace ly {

class Connection;

// Demo rows of the material file: stock and purchase classes, the units
// they use and a few dozen electronic components. Adds what is missing, so
// running it again changes nothing.
void addMaterialDemoData(Connection &conn);

} // namespace ly
