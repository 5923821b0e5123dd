#pragma once
#include "core/lookup/ListShape.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace ly::lookup {

// The pass of a search that found its row (None: it found nothing).
enum class Pass { Code, Name, Initials, None };

// What the last search in code order found, for the text typed on after it.
struct Narrowing {
    QString text;
    LocatePasses passes = LocatePasses::CodeNameInitials;
    Pass pass = Pass::None;
    int row = -1;
    QVariant key; // of the row found
};

// What searches of a paged list found: the last search in code order, and
// while locating the row it starts from (held where it was found, so that a
// row counted from it is numbered as the rows around it). Their places move
// with the rows.
struct FoundRows {
    std::optional<Narrowing> last;                // the last search in code order
    std::optional<std::pair<int, QVariant>> base; // while locating: a row and key known before the one sought

    void shift(int from, int delta)
    {
        if (last && last->row >= from)
            last->row += delta;
        if (base && base->first >= from)
            base->first += delta;
    }
};

} // namespace ly::lookup
