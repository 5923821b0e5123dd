#include "core/lookup/KeyedPageReader.h"

#include "core/lookup/FoundRows.h"
#include "core/lookup/KeptList.h"
#include "core/lookup/KeptPages.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"
#include "db/Dialect.h"

#include <algorithm>
#include <limits>

namespace ly::lookup {

const QString &KeyedPageReader::cell(int row, int column)
{
    static const QString none;
    if (row < 0 || row >= len_.length || column < 0 || column >= q_.columns.size())
        return none;
    const Page *p = pages_.keptPage(row);
    if (p) {
        pages_.touch(p->start);
    } else {
        // Reading may mend estimated places: the row is looked for again.
        page(row);
        p = pages_.keptPage(row);
        if (!p)
            return none;
    }
    return p->cells.at(qsizetype(row - p->start) * q_.columns.size() + column);
}

// Reads a page for a row: after or before a kept page it adjoins, from a
// row located lately, else at its place (code order), or, sorted by
// another field, counted from the top.
void KeyedPageReader::page(int row)
{
    if ((sorting_.byKey() || sorting_.indexed()) && q_.unique && pageByKey(row))
        return;
    if (sorting_.estimates()) {
        atPlace(row);
        return;
    }
    const int start = row - row % q_.pageRows;
    Page p = read(QStringLiteral("SELECT * FROM %1%2%3").arg(search_.shownFrom(), sorting_.orderBy(), Dialect::limit(q_.pageRows)) +
                      QStringLiteral(" OFFSET ") + QString::number(start),
                  {}, false);
    p.start = start;
    p.more = p.rows == q_.pageRows;
    if (!p.more && (sorting_.byKey() || !len_.lengthKnown))
        len_.setLength(start + p.rows);
    pages_.keep(std::move(p));
}

// A page that begins right after (or ends right before) the keys of a
// kept page, or at a row whose key a search found: an index range
// instead of counting rows from the top. False when none is.
bool KeyedPageReader::pageByKey(int row)
{
    const Page *prev = pages_.prevPage(row);
    const Page *next = pages_.nextPage(row);
    if (prev && (!prev->more || prev->start + prev->rows != row))
        prev = nullptr;
    if (next && (next->rows == 0 || next->start - row > q_.pageRows))
        next = nullptr;
    if (!sorting_.indexed()) {
        for (const auto &[at, key] : std::as_const(found_.located))
            if (at == row) {
                forward(row, QStringLiteral("%1 >= ?").arg(q_.key), {key});
                return true;
            }
    }
    if (prev) {
        const auto [c, a] = sorting_.afterPage(*prev);
        forward(row, c, a);
        return true;
    }
    if (next) {
        backward(next->start);
        return true;
    }
    return false;
}

// Reads the rows from `row` on that fit the conditions given (none:
// the rows from the top, skipping `offset`), up to the next kept page,
// and keeps them. Rows left over before the next page, or none left,
// move it (and those after) to where it now begins; without a next page,
// the end is found.
void KeyedPageReader::forward(int row, const QString &condition, const QVariantList &args, int offset)
{
    QStringList conditions;
    QVariantList more;
    if (!condition.isEmpty()) {
        conditions << condition;
        more << args;
    }
    const Page *next = pages_.nextPage(row);
    const int nextStart = next ? next->start : -1;
    if (next) {
        const auto [c, a] = sorting_.beforePage(*next);
        conditions << c;
        more << a;
    }
    const QString sql = QStringLiteral("SELECT * FROM %1%2%3%4")
                            .arg(search_.shownFrom(), where(conditions), sorting_.orderBy(), Dialect::limit(q_.pageRows + 1)) +
                        (offset > 0 ? QStringLiteral(" OFFSET ") + QString::number(offset) : QString());
    Page p = pageOf(q_.rows(sql, more), false, q_.pageRows);
    const bool beyond = p.more; // a row past the page came too
    p.start = row;
    p.more = beyond || next;
    const int end = row + p.rows;
    if (p.rows > 0)
        pages_.keep(std::move(p));
    if (next) {
        if (!beyond)
            shift(nextStart, end - nextStart);
        else if (end >= nextStart)
            shift(nextStart, end + 1 - nextStart);
    } else if (!beyond) {
        endsAt(end);
    } else if (end >= len_.length && !(len_.lengthKnown && settle())) {
        // More rows than the length holds: an estimated length grows; rows
        // numbered from an estimate beyond a counted length are counted.
        len_.setLength(end + 1);
    }
}

// Reads the rows that end where a kept page begins (`end`), back to the
// page before it or the top, and keeps them; where they are all there
// are, the pages from them on move up to close the gap, and where more
// are left than room, down to make it.
void KeyedPageReader::backward(int end)
{
    const Page *next = pages_.nextPage(end - 1);
    if (!next || next->start != end)
        return;
    const Page *prev = pages_.prevPage(end - 1);
    const int floor = prev ? prev->start + prev->rows : 0;
    const int limit = std::clamp(end - floor, 1, q_.pageRows);
    QStringList conditions;
    QVariantList more;
    const auto [c, a] = sorting_.beforePage(*next);
    conditions << c;
    more << a;
    if (prev) {
        const auto [pc, pa] = sorting_.afterPage(*prev);
        conditions << pc;
        more << pa;
    }
    Page p = pageOf(q_.rows(QStringLiteral("SELECT * FROM %1%2%3%4")
                                .arg(search_.shownFrom(), where(conditions), sorting_.orderBy(true), Dialect::limit(limit + 1)),
                            more),
                    true, limit);
    const bool beyond = p.more;
    // All the rows before the page up to the top: their places count from it.
    const bool fromTop = !prev && !beyond;
    if (p.rows == 0) {
        shift(end, floor - end);
        len_.estimatedPlaces = len_.estimatedPlaces && !fromTop;
        return;
    }
    const int start = end - p.rows;
    if (start < floor) // no room at all: the page and those after move down
        shift(end, floor - start);
    const int placedAt = std::max(start, floor);
    p.start = placedAt;
    p.more = true;
    pages_.keep(std::move(p));
    if (!beyond)
        shift(placedAt, floor - placedAt);
    else if (placedAt == floor)
        shift(placedAt, q_.pageRows);
    len_.estimatedPlaces = len_.estimatedPlaces && !fromTop;
}

// A row that no kept page adjoins (code order), read at its place: the
// rows between it and the nearest place counted (the end of the kept page
// before it or the top; the start of the kept page after it or the end of
// a counted list) are skipped along the key's index, so that the page
// stands where the engine counts it. The list is counted first when the
// row lies nearer its estimated end than any place known; places
// numbered from an estimate are counted before anything else.
void KeyedPageReader::atPlace(int row)
{
    settle();
    if (!pages_.nextPage(row) && !len_.lengthKnown) {
        const Page *prev = pages_.prevPage(row);
        if (row - (prev ? prev->start + prev->rows : 0) > len_.length - row) {
            countLength();
            if (row >= len_.length)
                return;
        }
    }
    const Page *prev = pages_.prevPage(row);
    const Page *next = pages_.nextPage(row);
    const int from = prev ? prev->start + prev->rows : 0;
    const int to = next ? next->start : len_.lengthKnown ? len_.length : -1;
    QStringList conditions;
    QVariantList more;
    if (prev) {
        const auto [c, a] = sorting_.afterPage(*prev);
        conditions << c;
        more << a;
    }
    if (next) {
        const auto [c, a] = sorting_.beforePage(*next);
        conditions << c;
        more << a;
    }
    const bool down = to < 0 || row - from <= to - row;
    // The page [start, end) holding the row, `skip` rows from the place
    // counted on its side.
    const int end = down ? (to < 0 ? row + q_.pageRows : std::min(row + q_.pageRows, to)) : std::min(row + q_.pageRows, to);
    const int start = down ? row : std::max(from, end - q_.pageRows);
    const int skip = down ? row - from : to - end;
    const int n = end - start;
    Page p = pageOf(q_.rows(QStringLiteral("SELECT * FROM %1%2%3%4 OFFSET %5")
                                .arg(search_.shownFrom(), where(conditions), sorting_.orderBy(!down), Dialect::limit(n + 1))
                                .arg(skip),
                            more),
                    !down, n);
    const bool beyond = p.more;
    if (to >= 0 ? p.rows < n || beyond != (down ? to > end : start > from) : p.rows == 0) {
        // Fewer rows lie there than the places counted say (rows deleted
        // meanwhile, or a list shorter than its estimate), or more: the gap
        // is counted, and the row is asked for again.
        if (next)
            mendGap(prev, next);
        else
            countLength();
        return;
    }
    p.start = start;
    p.more = next || (down ? beyond : end < to);
    const int last = start + p.rows;
    pages_.keep(std::move(p));
    if (to < 0) {
        if (!beyond)
            endsAt(last);
        else if (last >= len_.length)
            len_.setLength(last + 1);
    }
}

// The rows read end the list at `end`: its length, or, where the places
// were numbered from an estimate and the length is counted, the number of
// rows every kept place is off by.
void KeyedPageReader::endsAt(int end)
{
    if (len_.estimatedPlaces && len_.lengthKnown) {
        len_.estimatedPlaces = false;
        if (const int at = firstPlaced().first; at < end)
            shift(at, len_.length - end, false);
        return;
    }
    // An end numbered from an estimate: the places are counted, and the
    // last kept page ends the list there.
    if (len_.estimatedPlaces && settle())
        return;
    len_.setLength(end);
    len_.lengthKnown = true;
}

// The rows between two kept pages, counted: the later page, and those
// after it, move to where they now begin.
void KeyedPageReader::mendGap(const Page *prev, const Page *next)
{
    QStringList conditions;
    QVariantList more;
    if (prev) {
        const auto [c, a] = sorting_.afterPage(*prev);
        conditions << c;
        more << a;
    }
    const auto [c, a] = sorting_.beforePage(*next);
    conditions << c;
    more << a;
    const int from = prev ? prev->start + prev->rows : 0;
    const int between = int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(q_.pageFrom, where(conditions)), more).toLongLong());
    shift(next->start, from + between - next->start);
}

// The first row kept or located and not yet read, and its key (null:
// none).
std::pair<int, QVariant> KeyedPageReader::firstPlaced() const
{
    std::pair<int, QVariant> first{std::numeric_limits<int>::max(), QVariant()};
    if (const Page *p = pages_.firstPage(); p && p->rows > 0)
        first = {p->start, p->firstKey};
    for (const auto &[row, key] : std::as_const(found_.located))
        if (row < first.first)
            first = {row, key};
    return first;
}

bool KeyedPageReader::settle()
{
    if (!len_.estimatedPlaces)
        return false;
    len_.estimatedPlaces = false;
    const auto [at, key] = firstPlaced();
    if (key.isNull())
        return false;
    // From the nearer end: the keys before it, or, in a counted list, those
    // from it on.
    const bool fromEnd = len_.lengthKnown && at > len_.length / 2;
    const qint64 counted = q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 %3 ?")
                                         .arg(q_.pageFrom, q_.key, fromEnd ? QStringLiteral(">=") : QStringLiteral("<")),
                                     {key})
                               .toLongLong();
    const int place = int(fromEnd ? len_.length - counted : counted);
    shift(at, place - at, false);
    if (const Page *last = pages_.lastPage(); last && !last->more) {
        // A kept page ends the list.
        len_.setLength(last->start + last->rows);
        len_.lengthKnown = true;
    } else if (last && last->start + last->rows >= len_.length && !len_.lengthKnown) {
        len_.setLength(last->start + last->rows + 1);
    }
    return true;
}

void KeyedPageReader::countLength()
{
    settle();
    // In code order the rows after the last kept page; sorted otherwise, all.
    const Page *last = sorting_.estimates() ? pages_.lastPage() : nullptr;
    if (!last) {
        len_.setCounted(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + q_.pageFrom, {}).toLongLong());
        return;
    }
    const auto [c, a] = sorting_.afterPage(*last);
    const qint64 after = q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q_.pageFrom, c), a).toLongLong();
    len_.setCounted(last->start + last->rows + after);
}

QString KeyedPageReader::where(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Moves the kept pages from a row on by `delta` rows, and an estimated
// length with them (`lengthMoves`): places numbered from an estimate are
// mended where the rows read meet the top, or counted (settle); rows that
// another user added or deleted meanwhile are mended where two pages meet.
void KeyedPageReader::shift(int from, int delta, bool lengthMoves)
{
    if (delta == 0)
        return;
    pages_.shift(from, delta);
    found_.shift(from, delta);
    len_.shift(from, delta, lengthMoves);
}

Page KeyedPageReader::read(const QString &sql, const QVariantList &more, bool reversed) { return pageOf(q_.rows(sql, more), reversed); }

// The rows of a result as a page, at most `limit` of them (-1: all);
// `more` tells whether the result held more. Reversed: the result came
// in the opposite order, the first rows nearest the page's end.
Page KeyedPageReader::pageOf(const RecordSet &rs, bool reversed, int limit)
{
    Page p;
    p.rows = rs.recordCount();
    if (limit >= 0 && p.rows > limit) {
        p.rows = limit;
        p.more = true;
    }
    const qsizetype width = q_.columns.size();
    QVector<int> fieldOf;
    for (const LookupColumn &c : q_.columns)
        fieldOf << (c.field.isEmpty() ? -1 : rs.fieldIndex(unqualified(c.field)));
    const int keyField = rs.fieldIndex(q_.key);
    p.cells.resize(qsizetype(p.rows) * width);
    if (keyField >= 0)
        p.keys.resize(p.rows);
    const int initialsField = search_.initials().isEmpty() ? -1 : rs.fieldIndex(search_.initials());
    if (initialsField >= 0)
        p.initials.resize(p.rows);
    for (int i = 0; i < p.rows; ++i) {
        const int r = reversed ? p.rows - 1 - i : i;
        for (qsizetype c = 0; c < width; ++c)
            p.cells[qsizetype(i) * width + c] = lookupCellText(rs, r, fieldOf.at(c), q_.columns.at(c));
        if (keyField >= 0)
            p.keys[i] = rs.at(r, keyField);
        if (initialsField >= 0)
            p.initials[i] = rs.text(r, initialsField);
    }
    if (p.rows > 0 && keyField >= 0) {
        p.firstKey = rs.at(reversed ? p.rows - 1 : 0, keyField);
        p.lastKey = rs.at(reversed ? 0 : p.rows - 1, keyField);
    }
    if (const int sortField = sorting_.field().isEmpty() ? -1 : rs.fieldIndex(sorting_.field()); p.rows > 0 && sortField >= 0) {
        p.firstSort = rs.at(reversed ? p.rows - 1 : 0, sortField);
        p.lastSort = rs.at(reversed ? 0 : p.rows - 1, sortField);
    }
    return p;
}

} // namespace ly::lookup
