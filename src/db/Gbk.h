#pragma once
#include <QtGlobal>
#include <optional>

namespace ly {

// The code of a character in GBK (code page 936), as the old program saw
// characters on Chinese Windows: a one-byte code (0x00 to 0x80) as itself, a
// two-byte code as lead byte * 256 + trail byte. Nothing for a character GBK
// has no code for: characters outside the basic plane, surrogate halves, and
// those GB18030 writes in four bytes. The table comes from Qt's GBK codec and
// is built once, so a call costs one array read.
std::optional<quint16> gbkCode(char32_t ch);

// Whether a code is a one-byte one (what the old program took as a key code
// from 0 to 255).
constexpr bool isSingleByteGbk(quint16 code) { return code <= 0xFF; }

} // namespace ly
