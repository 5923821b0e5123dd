#pragma once
#include <QString>

#include <array>
#include <cstddef>

namespace ly {

// A purchase document's header fields as its window holds them: the shown
// text and the hidden value (a code, an id) of each field by index.
template <std::size_t N>
struct HeaderFields {
    std::array<QString, N> text;
    std::array<QString, N> tag;

    // Trimmed text and tag of a field; "" for an index out of range.
    QString t(int index) const { return inRange(index) ? text[std::size_t(index)].trimmed() : QString(); }
    QString code(int index) const { return inRange(index) ? tag[std::size_t(index)].trimmed() : QString(); }
    // An index out of range is left alone.
    void set(int index, const QString &t, const QString &g = {})
    {
        if (!inRange(index))
            return;
        text[std::size_t(index)] = t;
        tag[std::size_t(index)] = g;
    }

    static bool inRange(int index) { return index >= 0 && index < int(N); }
};

} // namespace ly
