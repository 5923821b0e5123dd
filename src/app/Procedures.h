#pragma once

namespace ly {

// Registers the stored procedures of every subsystem; the program calls it once
// at start, tests before they call a procedure. Calling it again is harmless.
void registerAllProcedures();

} // namespace ly
