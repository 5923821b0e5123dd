#pragma once
#include "core/lookup/KeptPages.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace ly {

class RecordSet;

namespace lookup {

class PagedQuery;
class ListLength;
class ListSort;
struct FoundRows;
class SearchSource;

// Reads the rows of a list by pages as they are asked for, each page by key
// next to the rows kept (KeptPages): the rows after the last one kept, or
// before the first, up to a few pages away. A row further off (a drag of the
// scroll bar, Ctrl+End) begins the kept rows anew with the rows before it
// counted from the top as the engine skips to it along the index, or, on the
// last page, with the list counted in the same statement: never counted on
// from rows read earlier, which others may have written around since. A row
// a search found begins them at its key, at a place counted near the top or
// near the row the search started from, else estimated; rows numbered from
// an estimate are counted before a row far from them is read. So every row
// shown stands between the rows next to it as one reading of the list has
// them, and a row reached by a jump at its own place.
//
// Every page read next to the rows kept tells, in the statement that reads
// it, whether others wrote since the rows kept were read (the reading it
// reads in) and, where they did, counts the rows from the first kept to the
// last and sums their hashes (every value shown, keyed: Dialect::rowHash):
// where others wrote among them, added, deleted or changed a value shown,
// they begin anew with the page, at its counted place (numbered from an
// estimate: where the estimate puts it). Next to counted rows it counts the
// rows before the first kept too: where others wrote before them, the rows
// kept move to their places as the list now stands (the rows-moved hook is
// told). Counting the place of rows numbered from an estimate checks them
// in the same statement, and rows others wrote among are read anew there
// rather than counted. So from the first page read after another
// workstation's commit the places shown, the texts, the length and where a
// jump later finds a row agree with one reading, however the rows were
// numbered.
//
// The row under the cursor is kept apart (setCurrent): it shows the same
// material while the rows around it are read anew. Where rows read since hold
// it elsewhere (others added or deleted rows before it), it moves there, told
// to the current-moved hook; where they no longer hold it, it keeps its place
// as it was read and the rows around it are read anew from it. Where the rows
// kept meet the top or the end of the list elsewhere than their places say,
// they move there together (the rows-moved hook is told).
class KeyedPageReader {
public:
    KeyedPageReader(PagedQuery &q, ListLength &len, ListSort &sorting, KeptPages &run, FoundRows &found, SearchSource &search)
        : q_(q), len_(len), sorting_(sorting), run_(run), found_(found), search_(search)
    {
    }

    // The text of a cell, its page read when no kept row is it.
    const QString &cell(int row, int column);

    // A row a search found, by its key (and sorted value): its place in the
    // rows kept, else the kept rows begin anew there, at the place the
    // search counted (`counted`; from the row it started from when
    // `fromBase`) or, not counted, an estimated one. `page`: the rows from
    // it on, when the search brought them. Answers its row.
    int anchor(const RowKey &at, std::optional<int> counted, bool fromBase, const RecordSet *page);

    // The row under the cursor (-1: none).
    void setCurrent(int row);
    // The grid moved its cursor to follow its row (rows moved, or the
    // cursor's row placed elsewhere).
    void followCurrent(int row);
    // Reads on until a row stands at `row` or the list is read to its end
    // before it: the length may be an estimate, or others added rows since
    // it was counted.
    void reach(int row);
    // Whether a row is held with that key: kept, or the cursor's.
    bool holds(int row, const QVariant &key) const;
    // The key held at a row (null: none).
    QVariant keyOf(int row) const;
    // Whether the rows kept (or the cursor's row, for a row of its own) are
    // numbered from an estimate.
    bool estimatedAt(int row) const;
    // The texts of the row shown at `row` as the list now holds the row of
    // its key, read by the key; nothing when no row of the list has the key
    // now (others deleted it since it was read).
    std::optional<QVector<QString>> onFile(int row);

    // Counts the place of kept rows numbered from an estimate and moves them
    // there; false when none was estimated.
    bool settle();
    // Counts the list's length (an estimate until then).
    void countLength();
    // The list's length counted elsewhere (SQLite, when idle).
    void counted(qint64 n);
    // Forgets the rows read (another order).
    void clear();

    Page pageOf(const RecordSet &rs, bool reversed, int limit = -1);
    // What a statement selects for each row to carry its hash into a page
    // (pageOf), as a page read does.
    const QString &rowHashField() const;
    // What a statement selects to tell the reading it read in: a page a
    // search brings (anchor) with it stands as that reading has it.
    const QString &markField() const;

    // Told the cursor's row moved to another place (counted).
    std::function<void(int)> currentMoved;

private:
    // The row under the cursor: its place and, once read, a copy of it.
    struct Current {
        int row = -1;
        int shown = -1; // where the grid shows it: its place until the grid follows a move
        bool read = false;
        RowKey key;
        QVector<QString> cells;
        std::optional<qint64> hash;
        bool estimated = false;
    };

    // More of a page's select list, read back from its first row by name,
    // and the values it binds.
    struct Extra {
        QString select;
        QVariantList args;
        QStringList names;
    };

    // Whether a read next to the rows kept counts the rows before them:
    // where others wrote since they were read, always, or never (numbered
    // from an estimate).
    enum class Before { IfWritten, Always, Never };

    void bring(int row);
    void fromAnchor();
    void extendForward(int row);
    void extendBackward(int row);
    Extra keptCount(Before counting) const;
    QVariantList countKept(Before counting);
    bool keptStand(const QVariantList &n) const;
    bool hashedWithKeyDrawn(const QVariant &told) const;
    // The SQL of a row's hash for the order it was worked out for: the hash,
    // their sum, what tells the key (empty: the engine tells none) and what
    // a page selects.
    struct RowHashSql {
        QString sortField;
        QString hash;
        QString sum;
        QString key;
        QString field;
    };
    const RowHashSql &rowHash() const;
    void renumber(qint64 before);
    void beginAt(int start, Page &&p, bool forward);
    void jump(int row);
    void fromTop(int row);
    void readEnd();
    void fromCurrent();
    void placeCurrent();
    bool settleCurrent();
    void moveCurrent(int row);
    void appendRead(Page &&p);
    void endsAt(int end);
    void passedEnd();
    void topReached();
    void place();
    void readAnew();
    bool apart() const;
    bool disagrees() const;
    void noteCurrent();
    void shift(int from, int delta, bool lengthMoves = true);
    // `extra`: more of the select list, its values read into `values` (null
    // each without rows).
    Page read(const QStringList &conditions, const QVariantList &args, bool descending, int limit, int skip = 0,
              const Extra &extra = {}, QVariantList *values = nullptr);
    Page pageOf(const RecordSet &rs, bool reversed, int first, int count);
    QString select(const QStringList &conditions, bool descending, int limit, int skip, const QString &extra = QString()) const;

    PagedQuery &q_;
    ListLength &len_;
    ListSort &sorting_;
    KeptPages &run_;
    FoundRows &found_;
    SearchSource &search_;
    Current current_;
    // The reading the rows kept were read or last counted in (null: not
    // known, they are counted with the next page read next to them).
    QVariant mark_;
    mutable RowHashSql hashSql_;
    mutable QString markField_;
};

} // namespace lookup
} // namespace ly
