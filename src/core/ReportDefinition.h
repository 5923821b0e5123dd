#pragma once
#include "core/QueryCondition.h"
#include "db/Dialect.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace ly {

// An audit or closing state as a condition: every document, those whose
// state column is still '' ("not yet"), or those where it holds a name. A
// NULL state is neither open nor done.
enum class ReportState { All, Open, Done };

// The terms of one WHERE clause joined by AND, each with its bound values,
// in the order they are added. A blank condition value adds no term; a
// column is always the caller's fixed text, never a value.
class ReportTerms {
public:
    explicit ReportTerms(const Dialect &d) : dialect_(d) {}

    void add(const QString &sql, const QVariantList &args = {});
    // column = value, when the text is not blank (trimmed).
    void equal(const QString &column, const QString &value);
    // column = value for any value given (an invalid variant adds nothing).
    void equalValue(const QString &column, const QVariant &value);
    // A code kept beside a text: std::nullopt adds nothing; an empty code is
    // still compared, and so matches nothing a line stores as no code.
    void code(const QString &column, const std::optional<QString> &value);
    // As code(), but an empty code matches the lines that have none (NULL
    // or '').
    void codeOrNone(const QString &column, const std::optional<QString> &value);
    // The beginning of a code: LIKE with the text's wildcards escaped.
    void prefix(const QString &column, const QString &value);
    void state(const QString &column, ReportState s);
    void date(const QString &column, const char *op, const QDate &d);
    void from(const QString &column, const QDate &d) { date(column, ">=", d); }
    void to(const QString &column, const QDate &d) { date(column, "<=", d); }
    // A day range whose last day counts whole, whatever time the column
    // carries; a date text that was no date lists nothing rather than more
    // than was asked for.
    void days(const QString &column, const QDate &from, const QDate &to, bool unreadable = false);
    // expr op the number the text starts with, compared as a decimal; a
    // number of more digits than a stored figure keeps throws
    // std::out_of_range (outOfRangeMessage()) rather than compare another.
    void number(const QString &expr, const char *op, const QString &text);

    bool isEmpty() const { return parts_.isEmpty(); }
    // " WHERE a AND b"; empty when there is no term.
    QString sql() const;
    const QVariantList &args() const { return args_; }
    QueryCondition condition() const { return {sql(), args_}; }

private:
    const Dialect &dialect_;
    QStringList parts_;
    QVariantList args_;
};

// How a condition column is compared with its value.
enum class ReportCompare {
    Always,       // the column text is a whole term, added every time
    Flag,         // the column text is a whole term, added when the value is true
    Equal,        // = the value; a blank text or no value adds nothing
    Code,         // a code kept beside a text (ReportTerms::code)
    CodeOrNone,   // ReportTerms::codeOrNone
    Prefix,       // the beginning of a code
    State,        // a ReportState
    Range,        // >= from, <= to; either end may be open
    DayRange,     // ReportTerms::days
    DecimalRange, // >= and <= the numbers typed texts start with
};

struct ReportCondition {
    QString name{};   // the value it compares with (none for Always)
    QString column{}; // fixed text: a column, an expression or a whole term
    ReportCompare compare = ReportCompare::Equal;
    // A comparison that stands inside a fixed term: "%1" is where it goes.
    QString within{};
};

// How a column's value is worked out from its expression.
enum class ReportColumnKind {
    Plain,      // as it is
    Date,       // a 'yyyy-mm-dd' text
    Max,        // MAX(e): the one name of a group keyed by its code
    Sum,        // SUM(e), exact at a stored figure's decimals (Dialect::sum)
    Rounded,    // COALESCE(e, 0) rounded to the figure's decimals
    RoundedSum, // COALESCE(SUM(e), 0) as Sum, rounded to the figure's decimals
};

// What a figure is, for its decimals and the totals row.
enum class ReportFigure { None, Quantity, Money };

struct ReportColumn {
    // The name the rows carry it under; empty: the expression's own.
    QString field{};
    // Fixed text. Empty: no column of its own, only a further grid key
    // showing the field of an earlier column.
    QString expression{};
    ReportColumnKind kind = ReportColumnKind::Plain;
    ReportFigure figure = ReportFigure::None;
    bool blankZero = false; // 0 comes back as NULL (a blank cell)
    QString key{};          // the grid column it fills; empty: none
    QStringList binds{};    // the values bound to the expression's '?', in order
    // An amount in each row's own currency (an invoice's original amount):
    // the fixed expression of the row's currency code, NULL on a row that
    // carries no such amount. A sum of it adds rows of one currency only: a
    // group whose rows are of two is NULL (a blank cell), never a figure of
    // no currency. Empty: every row is in the standard currency.
    QString currency{};
};

struct ReportDefinition;

// A piece of fixed text, or a statement of its own built in place (a
// derived table, a branch of a union, a list of keys) with its values bound
// where it stands.
struct ReportPart {
    QString text{};
    std::shared_ptr<const ReportDefinition> statement{};
};

// A report as a value: what it reads, how it is narrowed, what it shows, how
// it groups and orders.
struct ReportDefinition {
    std::vector<ReportPart> lead{}; // before SELECT (a WITH list)
    QVector<ReportColumn> columns{};
    std::vector<ReportPart> from{}; // the view with any fixed joins
    // The date column and how its range compares (DayRange or Range); the
    // range's value is named "date". Empty: the report has none.
    QString dateColumn{};
    ReportCompare dateCompare = ReportCompare::Range;
    QVector<ReportCondition> conditions{}; // after the date, in order
    QStringList groupBy{};
    QStringList orderBy{}; // the order that makes the result stable
};

// The values of one run, by the names the conditions give.
class ReportValues {
public:
    // A value compared whole (Equal, Flag); an invalid date counts as none.
    ReportValues &set(const QString &name, const QVariant &value);
    // Several typed texts at once, each under its name.
    ReportValues &texts(std::initializer_list<std::pair<const char *, QString>> values);
    ReportValues &code(const QString &name, const std::optional<QString> &code);
    ReportValues &state(const QString &name, ReportState s);
    // The ends of a range: dates (invalid: open) or numbers; for a
    // DecimalRange the typed texts (empty: open).
    ReportValues &range(const QString &name, const QVariant &from, const QVariant &to, bool unreadable = false);
    ReportValues &dates(QDate from, QDate to, bool unreadable = false);

    struct Value {
        QVariant value{}, to{};
        bool given = false;
        bool unreadable = false;
    };
    Value value(const QString &name) const { return values_.value(name); }

private:
    QHash<QString, Value> values_;
};

// Decimals the rounded figures are rounded to.
struct ReportScales {
    int quantity = 2;
    int amount = 2;
};

// A figure the totals row sums, with the decimals it is shown at.
struct ReportTotal {
    QString field{};
    int scale = 0;
};

struct BuiltReport {
    QueryCondition query{};
    QVector<QPair<QString, QString>> cells{}; // grid key, field
    QVector<ReportTotal> totals{};
};

// A statement whose order begins with a code column that names nothing as
// NULL, the rows without a code last: `whole` is the one statement
// (`code NULLS LAST`), `pieces` the same rows as two statements, those with
// a code in the code's order, then those without. An index of the code gives
// the first piece's order on both engines and the second's after it (the
// code IS NULL): SQLite's index holds NULLs first and cannot give NULLS LAST,
// so that its first screen of the whole statement would sort every row.
struct NoneLastReport {
    BuiltReport whole{};
    QVector<QueryCondition> pieces{};
};

class ReportBuilder {
public:
    ReportBuilder(const Dialect &dialect, ReportScales scales = {}) : dialect_(dialect), scales_(scales) {}

    // The one bound statement: SELECT columns FROM view WHERE conditions
    // GROUP BY keys ORDER BY order, nested statements built in place.
    BuiltReport build(const ReportDefinition &def, const ReportValues &values) const;
    // The same under a condition where() made beforehand for `def`.
    BuiltReport build(const ReportDefinition &def, const ReportValues &values, const QueryCondition &where) const;
    // The statement of `def`, whose orderBy begins with the plain code
    // column, as a whole and as pieces (see NoneLastReport). `walkCode`: an
    // index leads with the code and gives the order, which the first piece
    // then walks, the date range checked on the way (without statistics
    // SQLite would start from the date's index and sort every row of the
    // range for the first screen; a walk costs at most the index's entries).
    NoneLastReport buildNoneLast(const ReportDefinition &def, const ReportValues &values, bool walkCode) const;
    // The conditions alone, as " WHERE ..." (empty when none applies).
    QueryCondition where(const ReportDefinition &def, const ReportValues &values) const;
    // One column as it stands in the select list (without its name).
    QString value(const ReportColumn &column) const;

private:
    void terms(const ReportDefinition &def, const ReportValues &values, ReportTerms &t) const;
    void parts(const std::vector<ReportPart> &parts, const ReportValues &values, QString &sql,
               QVariantList &args) const;
    int scale(ReportFigure f) const;

    const Dialect &dialect_;
    ReportScales scales_;
};

} // namespace ly
