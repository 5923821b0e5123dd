#include "core/lookup/KeyedPageReader.h"

#include "core/lookup/FoundRows.h"
#include "core/lookup/KeptList.h"
#include "core/lookup/KeptPages.h"
#include "core/lookup/KeyScale.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"
#include "db/Dialect.h"

#include <algorithm>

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
// row located lately, by an estimated key far down (code order), else the
// rows counted from the top.
void KeyedPageReader::page(int row)
{
    if ((sorting_.byKey() || sorting_.indexed()) && q_.unique && pageByKey(row))
        return;
    if (sorting_.estimates() && row >= kCountedRows) {
        jump(row);
        return;
    }
    const Page *next = pages_.nextPage(row);
    if (sorting_.estimates() && next) {
        // The rows above a page placed by estimate: from the top, up to it.
        forward(row, QString(), {}, row);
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
        len_.setLength(end);
        len_.lengthKnown = len_.lengthKnown || !len_.estimatedPlaces;
    } else if (end >= len_.length) {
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
    if (p.rows == 0) {
        shift(end, floor - end);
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
}

// A row far down that no kept page adjoins (code order): the page from a
// key estimated between the pages (or the ends) around it; near the end
// of the list its last rows, read backwards.
void KeyedPageReader::jump(int row)
{
    const Page *prev = pages_.prevPage(row);
    const Page *next = pages_.nextPage(row);
    if (!len_.ends())
        return;
    len_.estimatedPlaces = true;
    len_.lengthKnown = false;
    if (!next && row >= len_.length - q_.pageRows) {
        tail();
        return;
    }
    const QVariant lo = prev ? prev->lastKey : len_.firstKey();
    const QVariant hi = next ? next->firstKey : len_.lastKey();
    const int loRow = prev ? prev->start + prev->rows - 1 : 0;
    const int hiRow = next ? next->start : len_.length - 1;
    const double f = hiRow > loRow ? double(row - loRow) / double(hiRow - loRow) : 0.0;
    QString condition = QStringLiteral("%1 >= ?").arg(q_.key);
    QVariantList args{keyAt(lo, hi, std::clamp(f, 0.0, 1.0))};
    if (prev) {
        const auto [c, a] = sorting_.afterPage(*prev);
        condition += QStringLiteral(" AND ") + c;
        args << a;
    }
    const bool last = !next;
    forward(row, condition, args);
    if (!pages_.keptPage(row) && last)
        tail();
}

// The last rows of the list, read backwards from its end: they end the
// list as it is numbered, after the last kept page.
void KeyedPageReader::tail()
{
    const Page *prev = pages_.lastPage();
    QString condition;
    QVariantList args;
    if (prev) {
        const auto [c, a] = sorting_.afterPage(*prev);
        condition = QStringLiteral(" WHERE ") + c;
        args = a;
    }
    Page p = pageOf(q_.rows(QStringLiteral("SELECT * FROM %1%2%3%4")
                                .arg(search_.shownFrom(), condition, sorting_.orderBy(true), Dialect::limit(q_.pageRows + 1)),
                            args),
                    true, q_.pageRows);
    const bool beyond = p.more;
    const int floor = prev ? prev->start + prev->rows : 0;
    const int n = p.rows;
    if (n == 0) {
        len_.setLength(floor);
        return;
    }
    p.more = false;
    if (!beyond) {
        // These are all the rows after the last kept page.
        p.start = floor;
        pages_.keep(std::move(p));
        len_.setLength(floor + n);
        len_.lengthKnown = !len_.estimatedPlaces;
        return;
    }
    p.start = std::max(floor + 1, len_.length - n);
    const int start = p.start;
    pages_.keep(std::move(p));
    len_.setLength(start + n);
}

QString KeyedPageReader::where(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Moves the kept pages from a row on by `delta` rows, and the length
// with them: a place estimated before is mended where two runs of pages
// meet, or at the top.
void KeyedPageReader::shift(int from, int delta)
{
    if (delta == 0)
        return;
    pages_.shift(from, delta);
    found_.shift(from, delta);
    len_.shift(from, delta);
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
