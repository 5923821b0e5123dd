#include "core/lookup/KeyedPageReader.h"

#include "core/lookup/FoundRows.h"
#include "core/lookup/KeptList.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <algorithm>

namespace ly::lookup {

namespace {

// A row is asked for at most this many reads: each brings it nearer (the
// rows kept begun anew, moved, or the length mended).
constexpr int kReadsForARow = 6;

QString where(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// The list's length, read with its last page.
const QString kCountAlias = QStringLiteral("ly_count");
// The rows before the first kept and from it to the last, read with a page
// next to them, and the reading a statement read in (Dialect::readingMark).
const QString kBeforeAlias = QStringLiteral("ly_before");
const QString kKeptAlias = QStringLiteral("ly_kept");
const QString kMarkAlias = QStringLiteral("ly_mark");
// Each row's hash and what tells the key it was hashed with, and the sum of
// the hashes of the rows from the first kept to the last as the list then
// stands, with the key that summed them.
const QString kHashAlias = QStringLiteral("ly_rowhash");
const QString kHashKeyAlias = QStringLiteral("ly_rowkey");
const QString kKeptHashAlias = QStringLiteral("ly_kepthash");
const QString kKeptKeyAlias = QStringLiteral("ly_keptkey");
// The rows of a page, read before each row's hash is worked out (PostgreSQL).
const QString kPageAlias = QStringLiteral("ly_r");

// Keys that stand at one place of the order (a key shared by several rows):
// texts as codes compare, without case.
bool samePlace(const RowKey &a, const RowKey &b)
{
    const auto same = [](const QVariant &x, const QVariant &y) {
        if (x.typeId() == QMetaType::QString && y.typeId() == QMetaType::QString)
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) == 0;
        return x == y;
    };
    return same(a.key, b.key) && same(a.sort, b.sort);
}

} // namespace

const QString &KeyedPageReader::cell(int row, int column)
{
    static const QString none;
    const int width = int(q_.columns.size());
    if (column < 0 || column >= width)
        return none;
    for (int i = 0; i < kReadsForARow && row >= 0 && row < len_.length; ++i) {
        // The cursor's row where the grid shows it, also before the grid
        // follows a move.
        if (current_.read && row == current_.shown && (current_.shown != current_.row || apart()))
            return current_.cells.at(column);
        if (current_.read && current_.row == row && apart())
            return current_.cells.at(column);
        if (run_.holds(row))
            return run_.cell(row, column, width);
        bring(row);
    }
    return none;
}

// Brings a row nearer the rows kept, one read at a time: read on from them
// when it lies near them, else anew where it stands.
void KeyedPageReader::bring(int row)
{
    // Rows numbered from an estimate are read on only page by page: a row
    // further off is read at its own place.
    const int reach = run_.estimated ? q_.pageRows : q_.headRows();
    if (run_.isEmpty() && run_.anchor && row >= run_.start - q_.pageRows && row < run_.start + q_.pageRows)
        fromAnchor();
    else if (!run_.isEmpty() && row >= run_.end() && run_.atEnd)
        endsAt(run_.end());
    else if (!run_.isEmpty() && row >= run_.end() && row - run_.end() < reach)
        extendForward(row);
    else if (!run_.isEmpty() && row < run_.start && run_.start - row <= reach)
        extendBackward(row);
    else
        jump(row);
    if (disagrees())
        placeCurrent();
    noteCurrent();
}

// The rows kept begin at a row a search found, not yet read: read from its
// key.
void KeyedPageReader::fromAnchor()
{
    const RowKey at = *run_.anchor;
    const auto [c, a] = sorting_.after(at, true);
    // Its reading is not told: the page carries its hashes, and the next
    // page read next to it checks it (and counts the place a search counted
    // in a reading of its own).
    Page p = read(QStringList{c}, a, false, q_.pageRows);
    if (p.rows == 0) {
        // Gone meanwhile, with every row after it: the rows before it end
        // the list.
        run_.anchor.reset();
        len_.setLength(std::max(0, std::min(len_.length, run_.start)));
        return;
    }
    appendRead(std::move(p));
}

// Rows after the last kept, with what others wrote since the rows kept were
// read (keptCount): counted rows are counted again with them (see renumber
// and beginAt), rows numbered from an estimate only checked; where others
// wrote among them, the rows kept begin anew with the page. Where none
// follow, the rows kept end the list.
void KeyedPageReader::extendForward(int row)
{
    const auto [c, a] = sorting_.after(run_.last());
    const int limit = row - run_.end() + q_.pageRows;
    const Before counting = run_.estimated ? Before::Never : Before::IfWritten;
    QVariantList n;
    Page p = read(QStringList{c}, a, false, limit, 0, keptCount(counting), &n);
    if (p.rows == 0)
        n = countKept(counting);
    mark_ = n.at(0);
    const qint64 before = n.at(1).toLongLong(), kept = n.at(2).toLongLong();
    if (kept >= 0 && !keptStand(n)) {
        if (p.rows > 0)
            beginAt(run_.estimated ? run_.start + int(kept) : int(before + kept), std::move(p), true);
        else
            readEnd(); // the rows kept ended the list: it is read anew from its end
        return;
    }
    if (before >= 0)
        renumber(before);
    appendRead(std::move(p));
}

// Rows before the first kept, checked and counted as forwards. Numbered
// from an estimate: where fewer are left than their places, the first kept
// row is the list's first and the rows kept move up; where more are left
// than room, they move down to make it.
void KeyedPageReader::extendBackward(int row)
{
    const int room = run_.start;
    const int limit = room == 0 ? q_.pageRows : std::min(room, room - row + q_.pageRows);
    const auto [c, a] = sorting_.before(run_.first());
    const bool estimated = run_.estimated;
    const Before counting = estimated ? Before::Never : Before::IfWritten;
    QVariantList n;
    Page p = read(QStringList{c}, a, true, limit, 0, keptCount(counting), &n);
    if (p.rows == 0)
        n = countKept(counting);
    mark_ = n.at(0);
    const qint64 before = n.at(1).toLongLong(), kept = n.at(2).toLongLong();
    if (kept >= 0 && !keptStand(n)) {
        if (p.rows == 0) {
            run_.clear(); // the rows kept began the list: it is read anew from its top
            fromTop(0);
        } else if (estimated) {
            if (p.rows > room)
                shift(run_.start, p.rows - room);
            beginAt(run_.start - p.rows, std::move(p), false);
            if (run_.estimated && run_.start == 0)
                place();
        } else {
            beginAt(std::max(0, int(before) - p.rows), std::move(p), false);
        }
        return;
    }
    if (before >= 0)
        renumber(before);
    if (p.rows == 0) {
        topReached();
        return;
    }
    const bool more = p.more;
    if (estimated && p.rows > room)
        shift(run_.start, p.rows - room);
    run_.prepend(std::move(p), q_.rowsKept());
    if (!more)
        topReached();
    else if (estimated && run_.start == 0)
        place();
}

// What a page read next to the rows kept reads besides: the reading it
// reads in and, where that is not the one the rows kept were read or last
// checked in (others may have written since), how many rows stand from the
// first kept to the last as the list then stands and the sum of their
// hashes (-1 each otherwise: nothing was written since), and the key they
// were summed with; and the rows before the first kept (`counting`: where
// others wrote, always, or never, -1: rows numbered from an estimate are
// not counted from the top as they are read on).
KeyedPageReader::Extra KeyedPageReader::keptCount(Before counting) const
{
    const QString &mark = q_.readingMark;
    const auto [bc, ba] = sorting_.before(run_.first());
    const auto [fc, fa] = sorting_.after(run_.first(), true);
    const auto [lc, la] = sorting_.through(run_.last());
    const QVariantList seen{mark_.isNull() ? QString() : mark_.toString()};
    const RowHashSql &h = rowHash();
    QString before = QStringLiteral("-1");
    QVariantList beforeArgs;
    if (counting == Before::Always) {
        before = QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2)").arg(q_.pageFrom, bc);
        beforeArgs = q_.args + ba;
    } else if (counting == Before::IfWritten) {
        before = QStringLiteral("CASE WHEN %1 = ? THEN -1 ELSE (SELECT COUNT(*) FROM %2 WHERE %3) END").arg(mark, q_.pageFrom, bc);
        beforeArgs = seen + q_.args + ba;
    }
    Extra e{QStringLiteral(", %1 AS %2, %3 AS %4, "
                           "CASE WHEN %1 = ? THEN -1 ELSE (SELECT COUNT(*) FROM %5 WHERE %6 AND %7) END AS %8, "
                           "CASE WHEN %1 = ? THEN -1 ELSE (SELECT %9 FROM %5 WHERE %6 AND %7) END AS %10")
                .arg(mark, kMarkAlias, before, kBeforeAlias, q_.pageFrom, fc, lc, kKeptAlias, h.sum, kKeptHashAlias),
            beforeArgs + seen + q_.args + fa + la + seen + q_.args + fa + la,
            {kMarkAlias, kBeforeAlias, kKeptAlias, kKeptHashAlias}};
    if (!h.key.isEmpty()) {
        e.select += QStringLiteral(", %1 AS %2").arg(h.key, kKeptKeyAlias);
        e.names << kKeptKeyAlias;
    }
    return e;
}

// The same, where no page came back to carry them.
QVariantList KeyedPageReader::countKept(Before counting)
{
    q_.conn.ensureRowHashKey();
    const Extra e = keptCount(counting);
    const RecordSet rs = q_.rowsBinding(QStringLiteral("SELECT ") + e.select.mid(2), e.args);
    QVariantList n;
    for (int i = 0; i < e.names.size(); ++i)
        n << rs.at(0, i);
    return n;
}

// Whether the rows from the first kept to the last are, as `keptCount` found
// them, the rows kept: as many, with the same hashes, summed with the key
// they were read with. A count alone misses rows others deleted there while
// they added as many; a hash of only where rows stand misses a row renamed.
// Rows a search brought carry no hashes: they are taken as written among.
bool KeyedPageReader::keptStand(const QVariantList &n) const
{
    if (n.at(2).toLongLong() != run_.rows() || !hashedWithKeyDrawn(n.value(4)))
        return false;
    const std::optional<qint64> sum = run_.hashSum();
    return sum && *sum == n.at(3).toLongLong();
}

// Whether a statement hashed with the key the connection drew, as what it
// told of its key says (nothing, where the engine keeps one key a
// connection).
bool KeyedPageReader::hashedWithKeyDrawn(const QVariant &told) const
{
    const QString &key = q_.conn.rowHashKey();
    return !key.isEmpty() && (rowHash().key.isEmpty() || told.toString() == key);
}

// A row's hash (Dialect::rowHash) of every value it shows and of its place
// in the order shown: the fields of the list's columns, the sorted one and
// its key, each once; their sum, and what tells the key. Made once a
// process for each engine, columns and order: a lookup opened on a code
// typed costs a probe and little more.
const KeyedPageReader::RowHashSql &KeyedPageReader::rowHash() const
{
    if (!hashSql_.hash.isEmpty() && hashSql_.sortField == sorting_.field())
        return hashSql_;
    QString shape;
    shape.reserve(128);
    shape += q_.pg ? u'p' : u's';
    shape += q_.key;
    shape += u'|';
    shape += sorting_.field();
    for (const LookupColumn &c : q_.columns) {
        shape += u'|';
        shape += c.field;
    }
    static thread_local QHash<QString, RowHashSql> made;
    if (const auto it = made.constFind(shape); it != made.cend()) {
        hashSql_ = *it;
        return hashSql_;
    }
    QStringList fields;
    const auto add = [&](const QString &f) {
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    };
    for (const LookupColumn &c : q_.columns)
        add(unqualified(c.field));
    add(sorting_.field());
    add(q_.key);
    const Dialect &d = q_.conn.dialect();
    hashSql_.sortField = sorting_.field();
    hashSql_.hash = d.rowHash(fields);
    hashSql_.sum = d.rowHashSum(hashSql_.hash);
    hashSql_.key = d.rowHashKey();
    hashSql_.field = QStringLiteral("%1 AS %2").arg(hashSql_.hash, kHashAlias);
    if (!hashSql_.key.isEmpty())
        hashSql_.field += QStringLiteral(", %1 AS %2").arg(hashSql_.key, kHashKeyAlias);
    if (made.size() >= 256)
        made.clear();
    made.insert(shape, hashSql_);
    return hashSql_;
}

const QString &KeyedPageReader::rowHashField() const
{
    return rowHash().field;
}

const QString &KeyedPageReader::markField() const
{
    if (markField_.isEmpty())
        markField_ = QStringLiteral("%1 AS %2").arg(q_.readingMark, kMarkAlias);
    return markField_;
}

// The rows kept are the rows the list now holds from their first to their
// last, and `before` rows stand before them: where others added or deleted
// rows there, they move to their places as the list now stands, and with
// them the cursor's row, what searches found and the rows shown from them
// on (the rows-moved hook is told); the length moves with them and is no
// longer counted.
void KeyedPageReader::renumber(qint64 before)
{
    if (before == run_.start)
        return;
    len_.lengthKnown = false;
    shift(run_.start, int(before) - run_.start);
    run_.atTop = before == 0;
}

// Others added, deleted or changed rows among the rows kept: the rows kept
// begin anew with the page read next to them, at its place counted
// (`start`; numbered from an estimate, as the rows kept were).
// What stood from the rows kept on moves as the rows next to the page did,
// and the rows shown are read again; the cursor's row, no longer among the
// rows kept, is counted to its place. The length moves with them and is no
// longer counted.
void KeyedPageReader::beginAt(int start, Page &&p, bool forward)
{
    const int from = run_.start;
    const int delta = forward ? start - run_.end() : start + p.rows - run_.start;
    const bool more = p.more;
    const bool estimated = run_.estimated;
    run_.clear();
    run_.estimated = estimated;
    len_.lengthKnown = false;
    shift(from, delta);
    run_.start = start;
    run_.atTop = start == 0 && !estimated;
    if (forward) {
        appendRead(std::move(p));
    } else {
        run_.append(std::move(p), q_.rowsKept());
        if (!more)
            topReached();
    }
    len_.shift(run_.start, 0, false);
    if (current_.read && apart())
        placeCurrent();
}

// A row far from the rows kept: they begin anew there, the rows before it
// counted from the top as the engine skips to it along the index (the last
// page read with the list counted in the same statement), so that it stands
// at its place in the list as the list now stands, whatever others wrote
// since the rows kept were read. What is numbered from an estimate (a row
// located far down) is counted first, or, for the last page, right after.
void KeyedPageReader::jump(int row)
{
    if (row >= len_.length - q_.pageRows) {
        readEnd();
        settleCurrent();
        return;
    }
    const bool settled = settle();
    if (settleCurrent() || settled)
        return; // moved: the row is asked for again
    fromTop(row);
}

void KeyedPageReader::fromTop(int row)
{
    QVariantList n;
    Page p = read(QStringList{}, {}, false, q_.pageRows, row, Extra{QStringLiteral(", ") + markField(), {}, {kMarkAlias}}, &n);
    if (p.rows == 0) {
        readEnd(); // fewer rows than places
        return;
    }
    int start = row + p.skipped;
    if (p.whole) {
        // A key's rows begun before the row: where they begin, counted.
        const auto [c, a] = sorting_.before(p.at(0));
        start = int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q_.pageFrom, c), a).toLongLong());
    }
    run_.clear();
    mark_ = n.at(0);
    run_.start = start;
    run_.atTop = run_.start == 0;
    appendRead(std::move(p));
}

// The list's last page, and its length counted by the same statement.
void KeyedPageReader::readEnd()
{
    const Extra count{QStringLiteral(", (SELECT COUNT(*) FROM %1) AS %2, %3 AS %4")
                          .arg(q_.pageFrom, kCountAlias, q_.readingMark, kMarkAlias),
                      q_.args,
                      {kCountAlias, kMarkAlias}};
    QVariantList n;
    Page p = read(QStringList{}, {}, true, q_.pageRows, 0, count, &n);
    const int length = int(std::max<qint64>(0, n.at(0).toLongLong()));
    const bool more = p.more;
    run_.clear();
    mark_ = n.at(1);
    run_.atEnd = true;
    run_.start = std::max(0, length - p.rows);
    run_.append(std::move(p), q_.rowsKept());
    if (!more)
        topReached();
    len_.setLength(run_.isEmpty() ? length : run_.end());
    len_.lengthKnown = true;
}

// The cursor's row where the rows kept, read since, show another row at its
// place, show it elsewhere, or end the list before it: it moves to its place
// among them, counted from them, as a cursor follows its row. A row they do
// not hold where it would stand (deleted meanwhile, or added since they were
// read) moves to its place counted from the top, and the rows around it are
// read anew from it, it as it was; a paint under way reads its rows again.
void KeyedPageReader::placeCurrent()
{
    const RowKey k = current_.key;
    current_.estimated = run_.estimated;
    if (const std::optional<int> held = run_.rowOfKey(k.key)) {
        moveCurrent(*held);
        return;
    }
    // Whether it is there, and how many rows lie from it to the first kept
    // (it before them) or from the last kept to it (after them).
    const auto [sc, sa] = sorting_.same(k);
    const auto [fc, fa] = sorting_.before(run_.first());
    const auto [lc, la] = sorting_.after(run_.last());
    const auto [ac, aa] = sorting_.after(k, true);
    const auto [pc, pa] = sorting_.after(k);
    const auto [bc, ba] = sorting_.before(k);
    const RecordSet rs =
        q_.rows(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE %2), (SELECT COUNT(*) FROM %1 WHERE %3 AND %4), "
                               "(SELECT COUNT(*) FROM %1 WHERE %5 AND NOT (%6)), (SELECT COUNT(*) FROM %1 WHERE %7)")
                    .arg(q_.pageFrom, sc, ac, fc, lc, pc, bc),
                sa + q_.args + aa + fa + q_.args + la + pa + q_.args + ba);
    const qint64 there = rs.toInt64(0, 0), before = rs.toInt64(0, 1), after = rs.toInt64(0, 2);
    if (there > 0 && before > 0) {
        moveCurrent(run_.start - int(before));
    } else if (there > 0 && after > 0) {
        run_.atEnd = false;
        moveCurrent(run_.end() - 1 + int(after));
        if (current_.row >= len_.length)
            len_.setLength(current_.row + 1);
    } else {
        current_.estimated = false;
        moveCurrent(int(rs.toInt64(0, 3)));
        fromCurrent();
        len_.shift(run_.start, 0);
    }
}

// Counts the place of the cursor's row, apart from the rows kept and
// numbered from an estimate, and moves it there.
bool KeyedPageReader::settleCurrent()
{
    if (!current_.read || !current_.estimated || !apart())
        return false;
    const auto [c, a] = sorting_.before(current_.key);
    current_.estimated = false;
    moveCurrent(int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q_.pageFrom, c), a).toLongLong()));
    return true;
}

void KeyedPageReader::moveCurrent(int row)
{
    if (row == current_.row)
        return;
    current_.row = row;
    if (currentMoved)
        currentMoved(row);
}

// The rows kept begin anew at the cursor's row, as it was read.
void KeyedPageReader::fromCurrent()
{
    run_.clear();
    mark_.clear();
    Page p;
    p.rows = 1;
    p.cells = current_.cells;
    p.keys = {current_.key.key};
    if (!sorting_.byKey())
        p.sorts = {current_.key.sort};
    if (current_.hash)
        p.hashes = {*current_.hash};
    run_.start = current_.row;
    run_.estimated = current_.estimated;
    run_.append(std::move(p), q_.rowsKept());
}

// The rows kept end the list at `end`: its length. A length counted while
// the kept rows are numbered from an estimate tells how far off they are.
// A page read after the rows kept: its end is the list's where nothing
// follows, and a run past the length known moves that length on.
void KeyedPageReader::appendRead(Page &&p)
{
    const bool more = p.more;
    run_.append(std::move(p), q_.rowsKept());
    if (!more)
        endsAt(run_.end());
    else if (run_.end() >= len_.length)
        passedEnd();
}

void KeyedPageReader::endsAt(int end)
{
    run_.atEnd = true;
    if (run_.estimated && len_.lengthKnown && !run_.isEmpty()) {
        run_.estimated = false;
        shift(run_.start, len_.length - end, false);
        return;
    }
    len_.setLength(end);
    if (!run_.estimated)
        len_.lengthKnown = true;
}

// More rows follow the kept ones than the length holds: an estimated length
// grows; rows numbered from an estimate beyond a counted length are counted.
void KeyedPageReader::passedEnd()
{
    if (run_.estimated && len_.lengthKnown)
        place();
    else
        len_.setLength(run_.end() + 1);
}

// The first kept row is the list's first: the rows kept move to the top.
void KeyedPageReader::topReached()
{
    run_.atTop = true;
    run_.estimated = false;
    if (run_.start != 0)
        shift(run_.start, -run_.start);
}

// Counts the rows before the first kept (or the row a search found) and
// moves the rows kept there, in the statement that checks them against what
// others wrote since they were read: where others wrote among them, they
// are read anew from the first of them, at its counted place, and never
// counted with a page of an earlier reading in view.
void KeyedPageReader::place()
{
    int at = 0;
    if (run_.isEmpty()) {
        const auto [c, a] = sorting_.before(*run_.anchor);
        at = int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q_.pageFrom, c), a).toLongLong());
        mark_.clear();
    } else {
        const QVariantList n = countKept(Before::Always);
        if (n.at(2).toLongLong() >= 0 && !keptStand(n)) {
            readAnew();
            return;
        }
        mark_ = n.at(0);
        at = int(n.at(1).toLongLong());
    }
    run_.estimated = false;
    shift(run_.start, at - run_.start, false);
    run_.atTop = at == 0 && !run_.isEmpty();
    if (run_.atEnd) {
        len_.setLength(run_.end());
        len_.lengthKnown = true;
    } else if (run_.end() >= len_.length) {
        len_.setLength(run_.end() + 1);
    }
}

// The rows kept, written among by others since they were read, begin anew
// from the first of them as the list now stands, at the place counted in
// the statement that reads them. What stood from them on moves with them,
// and the rows shown are read again.
void KeyedPageReader::readAnew()
{
    const RowKey first = run_.first();
    const auto [c, a] = sorting_.after(first, true);
    const auto [bc, ba] = sorting_.before(first);
    QVariantList n;
    Page p = read(QStringList{c}, a, false, q_.pageRows, 0,
                  Extra{QStringLiteral(", %1, (SELECT COUNT(*) FROM %2 WHERE %3) AS %4").arg(markField(), q_.pageFrom, bc, kBeforeAlias),
                        q_.args + ba,
                        {kMarkAlias, kBeforeAlias}},
                  &n);
    if (p.rows == 0) {
        readEnd(); // every row from the first kept on is gone: the list is read anew from its end
        return;
    }
    const int at = int(n.at(1).toLongLong());
    shift(run_.start, at - run_.start, false);
    run_.clear();
    mark_ = n.at(0);
    run_.start = at;
    run_.atTop = at == 0;
    len_.lengthKnown = false;
    appendRead(std::move(p));
    len_.shift(run_.start, 0, false);
    if (current_.read && apart())
        placeCurrent();
}

bool KeyedPageReader::settle()
{
    if (!run_.estimated || (run_.isEmpty() && !run_.anchor))
        return false;
    place();
    return true;
}

// The cursor's row, where the last page shows it elsewhere or another row
// at its place, moves to its place among them, as after a jump.
void KeyedPageReader::countLength()
{
    settle();
    readEnd();
    settleCurrent();
    if (disagrees())
        placeCurrent();
    noteCurrent();
}

void KeyedPageReader::counted(qint64 n)
{
    settle();
    if (run_.atEnd && !run_.isEmpty()) {
        len_.setLength(run_.end());
        len_.lengthKnown = true;
        return;
    }
    len_.setLength(int(std::max<qint64>(n, run_.end())));
    len_.lengthKnown = n >= run_.end();
}

void KeyedPageReader::clear()
{
    run_.clear();
    mark_.clear();
    current_ = Current{};
}

int KeyedPageReader::anchor(const RowKey &at, std::optional<int> counted, bool fromBase, const RecordSet *page)
{
    const bool baseEstimated = fromBase && found_.base && estimatedAt(found_.base->first);
    // Held where the search counted it, or where its count cannot tell: the
    // row held. Counted elsewhere (others wrote before it since the rows
    // kept were read), the rows kept begin anew at its place.
    const auto there = [&](int row) { return !counted || baseEstimated || run_.estimated || *counted == row; };
    if (const std::optional<int> held = run_.rowOfKey(at.key); held && there(*held))
        return *held;
    if (run_.isEmpty() && run_.anchor && run_.anchor->key == at.key && there(run_.start))
        return run_.start;
    if (current_.read && apart() && current_.key.key == at.key && (!counted || baseEstimated || current_.estimated || *counted == current_.row))
        return current_.row;
    int row = 0;
    bool estimated = true;
    if (counted) {
        row = *counted;
        estimated = baseEstimated;
    } else {
        row = len_.estimatedRow(at.key);
        if (len_.lengthKnown)
            row = std::max(0, std::min(row, len_.length - q_.pageRows));
    }
    const QVariant seen = mark_;
    run_.clear();
    mark_.clear();
    // The cursor goes to the row found (the window puts it there).
    current_ = Current{};
    run_.start = row;
    run_.estimated = estimated;
    run_.atTop = row == 0 && !estimated;
    Page p = page && q_.unique ? pageOf(*page, false) : Page{};
    if (p.rows > 0 && samePlace(p.at(0), at)) {
        // The rows the search brought stand as its reading has them, and so
        // does their place unless it was counted from a row of another.
        if (const int m = page->fieldIndex(kMarkAlias); m >= 0 && (!counted || !fromBase || page->at(0, m) == seen))
            mark_ = page->at(0, m);
        run_.append(std::move(p), q_.rowsKept());
    } else {
        run_.anchor = at;
    }
    if (!len_.lengthKnown && row + q_.pageRows >= len_.length)
        len_.setLength(row + q_.pageRows + 1);
    else if (row >= len_.length)
        len_.setLength(row + 1);
    noteCurrent();
    return row;
}

void KeyedPageReader::setCurrent(int row)
{
    if (row != current_.shown || row != current_.row) {
        current_ = Current{};
        current_.row = current_.shown = row;
    }
    noteCurrent();
}

void KeyedPageReader::followCurrent(int row)
{
    if (row == current_.row)
        current_.shown = row;
    else
        setCurrent(row);
}

// Rows kept that end the list as they were read are read on once: others
// may have added rows after them since.
void KeyedPageReader::reach(int row)
{
    if (row >= len_.length && run_.atEnd && !run_.isEmpty() && row >= run_.end()) {
        run_.atEnd = false;
        extendForward(row);
        if (disagrees())
            placeCurrent();
        noteCurrent();
    }
    for (int i = 0; i < kReadsForARow && row >= len_.length && !run_.atEnd; ++i)
        bring(row);
}

bool KeyedPageReader::holds(int row, const QVariant &key) const
{
    if (run_.holds(row))
        return run_.keyOf(row).key == key;
    if (run_.isEmpty() && run_.anchor && row == run_.start)
        return run_.anchor->key == key;
    return current_.read && current_.row == row && current_.key.key == key;
}

QVariant KeyedPageReader::keyOf(int row) const
{
    if (current_.read && current_.row == row && apart())
        return current_.key.key;
    if (run_.holds(row))
        return run_.keyOf(row).key;
    if (run_.isEmpty() && run_.anchor && row == run_.start)
        return run_.anchor->key;
    return {};
}

bool KeyedPageReader::estimatedAt(int row) const
{
    if (run_.holds(row) || (run_.isEmpty() && run_.anchor && row == run_.start))
        return run_.estimated;
    return current_.read && current_.row == row ? current_.estimated : true;
}

std::optional<QVector<QString>> KeyedPageReader::onFile(int row)
{
    QVariant key = keyOf(row);
    if (key.isNull()) {
        (void)cell(row, 0); // not read yet: the row that stands there
        key = keyOf(row);
    }
    if (key.isNull())
        return std::nullopt;
    const RecordSet rs = q_.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?%3").arg(q_.pageFrom, q_.key, Dialect::limit(1)), {key});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return pageOf(rs, false, 0, 1).cells;
}

// Whether the cursor's row, read, is not among the rows kept.
bool KeyedPageReader::apart() const
{
    return current_.read && !(run_.holds(current_.row) && run_.keyOf(current_.row).key == current_.key.key);
}

// Whether the rows kept show another row where the cursor's stands, show it
// elsewhere, or end the list before it.
bool KeyedPageReader::disagrees() const
{
    if (!current_.read || run_.isEmpty())
        return false;
    if (run_.holds(current_.row))
        return run_.keyOf(current_.row).key != current_.key.key;
    return (run_.atEnd && current_.row >= run_.end()) || run_.rowOfKey(current_.key.key).has_value();
}

// The cursor's row, once the rows kept hold it: a copy of it.
void KeyedPageReader::noteCurrent()
{
    if (current_.read || current_.row < 0 || !run_.holds(current_.row))
        return;
    const int width = int(q_.columns.size());
    current_.cells.resize(width);
    for (int c = 0; c < width; ++c)
        current_.cells[c] = run_.cell(current_.row, c, width);
    current_.key = run_.keyOf(current_.row);
    current_.hash = run_.hashOf(current_.row);
    current_.estimated = run_.estimated;
    current_.read = true;
}

// Moves the rows from a place on by `delta` places: the rows kept, the
// cursor's row, what searches found, and an estimated length with them
// unless told otherwise; the rows-moved hook is told.
void KeyedPageReader::shift(int from, int delta, bool lengthMoves)
{
    if (delta == 0)
        return;
    if (run_.start >= from)
        run_.start += delta;
    if (current_.row >= from)
        current_.row += delta;
    found_.shift(from, delta);
    len_.shift(from, delta, lengthMoves);
}

QString KeyedPageReader::select(const QStringList &conditions, bool descending, int limit, int skip, const QString &extra) const
{
    const QString tail = where(conditions) + sorting_.orderBy(descending) + (limit >= 0 ? Dialect::limit(limit) : QString()) +
                         (skip > 0 ? QStringLiteral(" OFFSET ") + QString::number(skip) : QString());
    // PostgreSQL works out a select list for every row an OFFSET skips:
    // there each row's hash is worked out over the page's rows alone. SQLite
    // skips them before it works them out where an index gives the order,
    // and a query over the page would cost more than the hash.
    if (!q_.pg)
        return QStringLiteral("SELECT *%1, %2%3 FROM %4").arg(sorting_.sortedValue(), rowHashField(), extra, search_.shownFrom()) + tail;
    // The page's order is said again outside: the server keeps a subquery's
    // order in practice but promises it only to an ORDER BY, and sorts
    // nothing where the rows come sorted so.
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    const QString order = (sorting_.byKey() ? QString() : QStringLiteral("%1.%2%3, ").arg(kPageAlias, ListSort::kSortAlias, dir)) +
                          QStringLiteral("%1.%2%3").arg(kPageAlias, q_.key, dir);
    return QStringLiteral("SELECT %1.*, %2 FROM (SELECT *%3%4 FROM %5%6) %1 ORDER BY %7")
        .arg(kPageAlias, rowHashField(), sorting_.sortedValue(), extra, search_.shownFrom(), tail, order);
}

// Reads up to `limit` rows that fit the conditions, in the order shown or
// (descending) backwards from a place, `skip` rows skipped first. A list
// whose key several rows share keeps each place's rows together: the rows
// of a place begun before the rows skipped to, or that the limit cuts, are
// left to the next read (`skipped` counts those at the near end); a place
// with more rows than the limit is read whole.
Page KeyedPageReader::read(const QStringList &conditions, const QVariantList &args, bool descending, int limit, int skip,
                           const Extra &extra, QVariantList *values)
{
    const int lead = !q_.unique && skip > 0 ? 1 : 0;
    q_.conn.ensureRowHashKey();
    const RecordSet rs =
        q_.rowsBinding(select(conditions, descending, limit + 1 + lead, skip - lead, extra.select), extra.args + q_.args + args);
    const int n = rs.recordCount();
    if (values) {
        values->clear();
        for (const QString &name : extra.names)
            *values << (n > 0 ? rs.at(0, rs.fieldIndex(name)) : QVariant());
    }
    int first = std::min(lead, n);
    int count = std::clamp(n - first, 0, limit);
    const bool more = n - first > limit;
    if (q_.unique || count == 0) {
        Page p = pageOf(rs, descending, first, count);
        p.more = more;
        return p;
    }
    const int keyField = rs.fieldIndex(q_.key);
    const int sortField = rs.fieldIndex(ListSort::kSortAlias);
    const auto keyAt = [&](int i) { return RowKey{sortField >= 0 ? rs.at(i, sortField) : QVariant(), rs.at(i, keyField)}; };
    int skipped = 0;
    if (lead > 0 && n > 1 && samePlace(keyAt(0), keyAt(1)))
        for (const RowKey k = keyAt(0); count > 0 && samePlace(keyAt(first), k); ++first, --count)
            ++skipped;
    if (more)
        for (const RowKey k = keyAt(first + count); count > 0 && samePlace(keyAt(first + count - 1), k);)
            --count;
    if (count == 0) {
        // One place holds every row read: all of its rows, and whether rows
        // follow them.
        const RowKey k = keyAt(std::min(lead, n - 1));
        const auto [c, a] = sorting_.same(k);
        const auto [b, ba] = descending ? sorting_.before(k) : sorting_.after(k);
        const QString more = QStringLiteral(", (SELECT COUNT(*) FROM (SELECT 1 FROM %1%2%3) ly_m) AS %4")
                                 .arg(q_.pageFrom, where(conditions + QStringList{b}), Dialect::limit(1), kCountAlias);
        const RecordSet group = q_.rows(select(conditions + QStringList{c}, descending, -1, 0, more), args + ba + q_.args + args + a);
        Page p = pageOf(group, descending, 0, -1);
        p.more = group.recordCount() > 0 && group.toInt64(0, group.fieldIndex(kCountAlias)) > 0;
        p.whole = true;
        return p;
    }
    Page p = pageOf(rs, descending, first, count);
    p.more = more;
    p.skipped = skipped;
    return p;
}

Page KeyedPageReader::pageOf(const RecordSet &rs, bool reversed, int limit)
{
    Page p = pageOf(rs, reversed, 0, limit < 0 ? rs.recordCount() : std::min(limit, rs.recordCount()));
    p.more = limit >= 0 && rs.recordCount() > limit;
    return p;
}

// Rows [first, first + count) of a result as a page (count -1: all from
// first). Reversed: the result came in the opposite order, its first rows
// nearest the page's end.
Page KeyedPageReader::pageOf(const RecordSet &rs, bool reversed, int first, int count)
{
    Page p;
    p.rows = count < 0 ? rs.recordCount() - first : count;
    const qsizetype width = q_.columns.size();
    QVector<int> fieldOf;
    for (const LookupColumn &c : q_.columns)
        fieldOf << (c.field.isEmpty() ? -1 : rs.fieldIndex(unqualified(c.field)));
    const int keyField = rs.fieldIndex(q_.key);
    const int sortField = sorting_.byKey() ? -1 : rs.fieldIndex(ListSort::kSortAlias);
    const int initialsField = search_.initials().isEmpty() ? -1 : rs.fieldIndex(search_.initials());
    // Hashes with a key the connection did not draw (its session opened
    // anew, say) tell nothing: none are kept, and the next read draws one.
    int hashField = rs.fieldIndex(kHashAlias);
    if (hashField >= 0 && p.rows > 0) {
        const int told = rowHash().key.isEmpty() ? -1 : rs.fieldIndex(kHashKeyAlias);
        if (!hashedWithKeyDrawn(told < 0 ? QVariant() : rs.at(first, told))) {
            q_.conn.forgetRowHashKey();
            hashField = -1;
        }
    }
    p.cells.resize(qsizetype(p.rows) * width);
    if (hashField >= 0)
        p.hashes.resize(p.rows);
    if (keyField >= 0)
        p.keys.resize(p.rows);
    if (sortField >= 0)
        p.sorts.resize(p.rows);
    if (initialsField >= 0)
        p.initials.resize(p.rows);
    for (int i = 0; i < p.rows; ++i) {
        const int r = first + (reversed ? p.rows - 1 - i : i);
        for (qsizetype c = 0; c < width; ++c)
            p.cells[qsizetype(i) * width + c] = lookupCellText(rs, r, fieldOf.at(c), q_.columns.at(c));
        if (keyField >= 0)
            p.keys[i] = rs.at(r, keyField);
        if (sortField >= 0)
            p.sorts[i] = rs.at(r, sortField);
        if (initialsField >= 0)
            p.initials[i] = rs.text(r, initialsField);
        if (hashField >= 0)
            p.hashes[i] = rs.toInt64(r, hashField);
    }
    return p;
}

} // namespace ly::lookup
