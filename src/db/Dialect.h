#pragma once
#include <QString>
#include <QStringList>

namespace ly {

enum class Engine { SQLite, PostgreSQL };
enum class ColKind; // Catalog.h

// Every difference between the engines' SQL lives here. Functions return SQL
// fragments built only from expressions and names the program itself supplies;
// values are always bound with '?'.
class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }
    bool isPostgres() const { return engine_ == Engine::PostgreSQL; }

    // " LIMIT n" (n from the program, never from input)
    static QString limit(int n);
    // "(?,?,?)" for an IN list of n bound values; n == 0 gives "(NULL)" so the list matches nothing
    static QString inList(int n);
    // a LIKE pattern from typed text with % _ and the escape character escaped;
    // use with likeClause()
    static QString escapeLike(const QString &text);
    static QString likePrefix(const QString &text) { return escapeLike(text) + u'%'; }
    static QString likeContains(const QString &text) { return u'%' + escapeLike(text) + u'%'; }
    // "<expr> LIKE ? ESCAPE '\'" , case-insensitive on both engines
    QString likeClause(const QString &expr) const;
    // A comparison that keeps few rows (the bounds of a document number's
    // prefix), marked so for the planner. SQLite plans without value
    // statistics and takes any closed range for 1/64 of its index, so beside
    // a wide date range it would walk the index that also gives the order;
    // told the comparison is narrow, it takes the number's index. PostgreSQL
    // plans from the bound values: there it stays as written.
    QString fewRows(const QString &comparison) const;
    // A text that the connection reads the same in two statements only when
    // nothing was written in between that the second could see: on SQLite
    // the count of commits by other connections and of rows this one
    // changed, on PostgreSQL the statement's snapshot (it moves with every
    // writing transaction on the server, so it tells more changes than
    // there were, never fewer; a transaction of the connection's own that
    // writes on does not move it after its first write).
    QString readingMark() const;
    // A whole number 0 <= n < 2^60 standing for a row's values (`exprs`),
    // keyed by the key the connection's session holds (Connection::
    // rowHashKey), which no other session learns: summed over rows
    // (rowHashSum) it tells whether the rows read earlier are still the
    // rows between two keys, with every value as it was, where a count
    // tells only how many there are. Two sets of rows that differ sum alike
    // by a chance of at most 2^-60, whatever values another workstation
    // chose: without the key no one can tell which values cancel. SQLite:
    // SipHash-2-4 of the values with their kinds; PostgreSQL: SHA-256 of the
    // key and the row as a record's text. The same row gives the same
    // number while the session keeps its key.
    QString rowHash(const QStringList &exprs) const;
    // The sum of rowHash over a statement's rows, modulo kRowHashModulus (a
    // prime; 0 without rows), as addRowHash sums them.
    QString rowHashSum(const QString &hashExpr) const;
    static constexpr qint64 kRowHashModulus = (qint64(1) << 61) - 1;
    static constexpr qint64 addRowHash(qint64 sum, qint64 hash) { return (sum + hash) % kRowHashModulus; }
    // What tells which key a statement's rowHash is keyed by: the same text
    // while the session keeps one key, another one (or null) otherwise.
    // Empty on SQLite, where every statement hashes with the key the
    // connection drew as it opened (Connection::rowHashKey).
    QString rowHashKey() const;
    // A statement that draws a new key for the session (SQLite: tells the
    // key the connection drew as it opened), answering its rowHashKey.
    QString drawRowHashKey() const;

    QString concat(const QStringList &exprs) const;           // a || b || c
    QString now() const;                                      // server date and time
    QString today() const;                                    // server date
    QString addDays(const QString &dateExpr, const QString &daysExpr) const;
    QString daysBetween(const QString &fromExpr, const QString &toExpr) const; // to - from, integer
    QString yearOf(const QString &dateExpr) const;            // integer
    QString monthOf(const QString &dateExpr) const;           // integer
    QString dateText(const QString &dateExpr) const;          // 'yyyy-mm-dd' text
    QString castText(const QString &expr) const;
    QString castDecimal(const QString &expr) const;           // for bound decimal parameters in expressions
    QString round(const QString &expr, int scale) const;      // ROUND(expr, scale) exact on PostgreSQL

    // Decimals of the schema's decimal kinds.
    static constexpr int kAmountScale = 4;
    static constexpr int kQuantityScale = 6;
    static constexpr int kPriceScale = 8;
    static constexpr int kRateScale = 8;
    // A sum or difference of decimals as the decimal it stands for, for a
    // condition on it or a figure shown from it. SQLite holds decimals as
    // binary floating point, where 0.1 + 0.2 is not 0.3 and 0.1 + 0.2 - 0.3
    // is not 0: there it is rounded at `scale`. PostgreSQL's numeric is
    // exact: the expression stays as it is (bracketed), so that a condition
    // keeps its plan. For terms of at most `scale` decimals; a product or
    // quotient goes through round(), a sum over rows through sum().
    QString exact(const QString &expr, int scale) const;
    // The sum over a group of `expr`, whose terms carry at most `scale`
    // decimals (stored figures of that scale or less, and sums and
    // differences of them), as the decimal it stands for, to be stored,
    // shown or compared. PostgreSQL: SUM(expr), numeric adds exactly.
    // SQLite: SUM adds binary floating point, whose error grows with the
    // count of terms past any rounding at the end (1,000 lines of 123456.78
    // add up to 123456780.000001); there the program's ly_sum adds each term
    // as whole units of the scale (DialectSum.h). A sum beyond its integers'
    // range fails (DbError::OutOfRange), never a wrong figure.
    QString sum(const QString &expr, int scale) const;
    // The sum rounded at `scale`, of terms carrying up to `termScale`
    // decimals (a product or a quotient: rounded there each, before they are
    // added; -1: `scale`). PostgreSQL: ROUND(CAST(SUM(expr) AS numeric),
    // scale); SQLite: the units of termScale added, the sum rounded once.
    QString roundedSum(const QString &expr, int scale, int termScale = -1) const;
    // "exact(lhs) op exact(rhs)" for op = <> < <= > >=; a side that is a
    // number literal stays as written.
    QString compare(const QString &lhs, QStringView op, const QString &rhs, int scale) const;
    // "col = ROUND(col + ?, scale)": a shared running total changed by a bound delta
    QString relativeUpdate(const QString &column, int scale) const;
    // INSERT INTO t (cols) VALUES (?..) ON CONFLICT (keys) DO UPDATE SET non-key cols
    QString upsert(const QString &table, const QStringList &columns, const QStringList &keys) const;
    // PostgreSQL: CREATE DATABASE for a name the caller has checked, from
    // template0, UTF-8 with C collation and ctype whatever the server's
    // default: texts count characters, and codes (citext) order and compare
    // by their bytes with ASCII case folded, as SQLite's NOCASE does.
    static QString createDatabase(const QString &name);
    // The most values one statement may bind: SQLite's limit on host
    // parameters (32,766 by default since 3.32), PostgreSQL's on a
    // statement's parameters (65,535). Many-row statements are sized by it.
    int maxBoundValues() const { return isPostgres() ? 65535 : 32766; }
    // Rows handed in as one bound text, a JSON array of rows (each an array of
    // values): the FROM item that yields one row `alias` a row, in the
    // array's order (SQLite json_each, PostgreSQL json_array_elements), and
    // the value at `index` of that row as a value of a column of `kind`.
    // However many rows, the statement binds one value.
    QString jsonRows(const QString &alias) const;
    QString jsonCell(const QString &alias, int index, ColKind kind) const;
    // FOR UPDATE suffix on PostgreSQL (SQLite holds the write lock from BEGIN IMMEDIATE)
    QString forUpdate() const;
    // FOR SHARE suffix on PostgreSQL: rows another writer may read but not
    // change until this transaction ends (SQLite: as forUpdate)
    QString forShare() const;
    // A column as a condition compared on the rows the statement finds
    // otherwise, without choosing the index the engine would pick for it:
    // SQLite "+column", a no-op on the value. With no statistics its planner
    // takes a range on an indexed column over an index that gives the
    // statement's order (and sorts every row of the range for the first
    // screen), and looks an IN list on an index's later column up once for
    // every value of the columns before it. PostgreSQL: the column, whose
    // planner weighs both.
    QString notIndexed(const QString &column) const;
    // FOR NO KEY UPDATE suffix on PostgreSQL (of `alias` when given): the
    // lock an update of non-key columns takes. Unlike FOR UPDATE it does not
    // wait for the key-share locks that inserting rows referring to the row
    // take (a document's lines naming a material, in their lines' order), so
    // it closes no cycle with them. SQLite: as forUpdate.
    QString forNoKeyUpdate(const QString &alias = {}) const;
    // FOR KEY SHARE suffix on PostgreSQL: the lock a row referring to the
    // row takes with its foreign key; it can be neither deleted nor given
    // another key until this transaction ends, while updates of its other
    // columns go on. SQLite: as forUpdate.
    QString forKeyShare() const;

    // The statement that takes a lock of the program's own, named by one
    // bound number (one of ActionLocks::kKeys) and held to the end of the
    // transaction (on PostgreSQL a transaction-level advisory lock, taken
    // through the owner's function), for a kind of action that no one row
    // stands for and whose actions must follow one another. Empty on SQLite,
    // whose writing transaction holds the whole file.
    QString actionLock() const;

    // The statement that begins a read-only snapshot (Connection::beginSnapshot).
    QString beginReadSnapshot() const;
    // The rows of an ordered statement after its first n (n from the program,
    // never from input): " OFFSET n", with SQLite's "no limit" before it.
    QString rowsAfter(int n) const;

private:
    Engine engine_;
};

} // namespace ly
