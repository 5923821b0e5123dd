#pragma once
#include "core/lookup/ListShape.h"

#include <QList>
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

// What searches of a paged list found: the rows found lately with their keys
// (the page shown next begins there), the last search in code order, and
// while locating the row it starts from. Their places move with the pages.
struct FoundRows {
    static constexpr int kLocatedKept = 4;
    QList<std::pair<int, QVariant>> located; // rows found lately and their keys
    std::optional<Narrowing> last;           // the last search in code order
    std::optional<std::pair<int, QVariant>> base; // while locating: a row and key known before the one sought

    void shift(int from, int delta)
    {
        for (auto &[at, key] : located)
            if (at >= from)
                at += delta;
        if (last && last->row >= from)
            last->row += delta;
        if (base && base->first >= from)
            base->first += delta;
    }
};

} // namespace ly::lookup
