#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace ly::lookup {

class PagedQuery;

// What a connection keeps of a list it has opened: its length (counted, or
// the planner's estimate) and its first and last keys, so that the next
// opening of the same list neither counts nor asks again. By the
// connection, the database and the list's query with its values.
struct KeptList {
    qint64 rows = -1;
    bool counted = false;
    bool longer = false; // found longer than a bounded count once: not counted again
    qint64 at = 0; // when the length was taken (ms since the epoch)
    QVariant first, last;
    qint64 endsAt = 0;
    QStringList fields; // the names of the list's fields, lower-case
};

QHash<QString, KeptList> &keptLists();

// An estimate of the planner, or ends read, serve this long.
constexpr qint64 kKeptForMs = 60 * 1000;

// The length of a paged list and its ends: counted, estimated or kept by the
// connection.
class ListLength {
public:
    explicit ListLength(PagedQuery &q) : q_(q) {}

    int length = 0;                // the rows the list shows (an estimate until lengthKnown)
    bool lengthKnown = false;
    std::function<void(int, int)> moved;

    bool openLength(int wholeLimit, int knownCount);
    QStringList fields();
    // The list counted where the engine keeps counts (SQLite), for idle
    // time; nothing where it does not, or when a count stands.
    std::optional<qint64> countWhenIdle();

    QVariant countedBelow();
    int estimatedRow(const QVariant &key);

    void setLength(int n);
    // The rows from `from` on moved by `delta` places; an estimated length
    // with them unless told otherwise.
    void shift(int from, int delta, bool lengthMoves = true)
    {
        if (!lengthKnown && lengthMoves)
            length += delta;
        if (moved)
            moved(from, delta);
    }

private:
    bool ends();
    void keepLength(qint64 n, bool counted);
    qint64 estimatedLength(bool &filtered);

    PagedQuery &q_;
    QVariant first_, last_key_; // the first and the last key (code order), once asked
};

} // namespace ly::lookup
