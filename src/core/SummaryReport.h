#pragma once
// The summary report engine without a window: the conditions a summary runs
// with, the key set it pages through, the columns and rows of one section and
// the closing rows. A summary is a SummaryDefinition; the report window
// (templates/SummaryReportWindow.h) shows what it returns, and tests drive it
// directly on a connection.
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

inline const QString kPeriodRangeMessage = QStringLiteral("日期范围应由小到大!");
inline const QString kChooseWarehouseMessage = QStringLiteral("请选择仓库!");

// --- periods ------------------------------------------------------------------------

// "YYYY.MM" (2005.03).
QString periodItem(int year, int period);
// The year and the period of a "YYYY.MM" item; nothing for another text.
struct YearPeriod {
    int year = 0;
    int period = 0;
    auto operator<=>(const YearPeriod &) const = default;
};
std::optional<YearPeriod> parsePeriodItem(QStringView item);

// The items of a period list and the one chosen at load.
struct PeriodChoices {
    QStringList items{};
    int selected = 0;
};
// The first-period list of the period-range dialogs: the stock periods of
// `year` closed by the month-end close, in order, and the period after the
// last of them while it is in the year; YYYY.01 alone when none is closed.
// The earliest item is chosen.
PeriodChoices firstPeriodChoices(Connection &conn, int year);
// The last-period list: the twelve periods of `year`, `loginPeriod` chosen.
PeriodChoices lastPeriodChoices(int year, int loginPeriod);
// kPeriodRangeMessage when a non-empty last item comes before the first
// (equal items pass); nothing otherwise.
std::optional<QString> periodRangeRefusal(const QString &firstItem, const QString &lastItem);

// --- conditions -----------------------------------------------------------------------

// The conditions of one run, taken from the dialog at its OK and kept by the
// window: 刷新 and the paging reuse them, so a section always shows the
// figures of the conditions its run was made with. Codes are the codes a
// lookup or a field check left behind the fields; a field typed without one
// never reaches here (the dialog refuses it).
struct SummaryConditions {
    YearPeriod from{};     // the first period of the range (its year is the range's)
    YearPeriod to{};       // the last period; its year is the year of the whole range
    QString fromText{};    // the period items as the dialog showed them (labels)
    QString toText{};
    QString whCode{};      // one warehouse, or empty for all
    QString whName{};
    QStringList whCodes{}; // ticked warehouses of a check-list dialog (empty: no such list)
    QString invSortCode{}; // a stock material class and its sub-classes
    QString mnumber{};     // one material
    QString classOrType{}; // the receive/issue class name or the business type of field 3
    QString classOrTypeCode{}; // the class's code when the dialog found one
    QDate date{};          // the day of the daily report
    QHash<QString, QVariant> own{}; // a report's own further conditions, by name

    int year() const { return to.year; }
};

// Bound terms on the common condition columns of a stock view, each " AND ..."
// (empty when nothing applies). `alias` prefixes the columns ("a." or "").
// Which terms a report takes is its choice: the range of periods, the
// warehouse (or the ticked warehouses), the material class (a prefix of
// invsortcode), the material.
struct SummaryTerms {
    bool periods = true;
    bool warehouse = true;
    bool materialClass = true;
    bool material = true;
};
QueryCondition summaryFilter(const Dialect &dialect, const SummaryConditions &c, const QString &alias = {},
                             SummaryTerms terms = {});

// --- the key set ----------------------------------------------------------------------

// One key of a paged summary (a warehouse): its code and its name.
struct SummaryKey {
    QString code{};
    QString name{};
    bool operator==(const SummaryKey &) const = default;
};

// The position on the key set of the last run that 首张, 上张, 下张 and 末张
// move: like a record set, it may stand before the first or after the last
// key. Each move returns the key to show, or nothing when the section on
// screen stays.
class SummaryPager {
public:
    void reset(QVector<SummaryKey> keys); // position on the first key
    bool isEmpty() const { return keys_.isEmpty(); }
    int size() const { return int(keys_.size()); }
    const QVector<SummaryKey> &keys() const { return keys_; }
    // -1 before the first, size() after the last.
    int position() const { return pos_; }
    std::optional<SummaryKey> current() const;

    std::optional<SummaryKey> first();
    std::optional<SummaryKey> last();
    std::optional<SummaryKey> previous();
    std::optional<SummaryKey> next();
    // 明细: a position outside the keys comes back onto the nearest one.
    std::optional<SummaryKey> settle();

private:
    QVector<SummaryKey> keys_;
    int pos_ = -1;
};

// --- columns, rows, totals ---------------------------------------------------------------

// How the summary view treats a column.
enum class SummaryView {
    Always,     // shown in both views
    DetailOnly, // a class or type column: hidden by 汇总
    Never,      // laid out but never shown (an opening the report does not print)
};

// One column of a section. The key is what the rows and the tests address:
// never the heading (two classes may read alike, a class may have no name).
// A pivot column's key names its class code and direction ("in:01",
// "out:05") or its business type and side ("in:采购入库").
struct SummaryColumn {
    QString key{};
    QString heading{};
    bool quantity = false; // a decimal cell, shown formatted and blank at 0
    bool money = false;    // a decimal cell of money: the money decimals, not the quantity ones
    SummaryView view = SummaryView::Always;
    bool wide = false;           // 6 × the layout's row height
    bool shownWhenFilled = false; // hidden until a data row holds a non-zero value in it
    QString layoutKey{};         // the stored layout column it stands in, when it is one ("001")
};

// Builds the columns of a section in order and finds them by key.
class SummaryColumns {
public:
    SummaryColumns &text(const QString &key, const QString &heading, const QString &layoutKey = {});
    SummaryColumns &quantity(const QString &key, const QString &heading, SummaryView view = SummaryView::Always,
                             bool wide = false);
    SummaryColumns &add(SummaryColumn column);

    const QVector<SummaryColumn> &columns() const { return cols_; }
    int size() const { return int(cols_.size()); }
    // -1 when no column has the key.
    int indexOf(QStringView key) const;
    const SummaryColumn &at(int i) const { return cols_.at(i); }

private:
    QVector<SummaryColumn> cols_;
    QHash<QString, int> byKey_;
};

enum class SummaryRowKind { Data, Subtotal, Total };

// One row: a text or a quantity per column (by column index).
struct SummaryRow {
    SummaryRowKind kind = SummaryRowKind::Data;
    QVector<QString> texts{};
    QVector<Decimal> values{};
};

// The columns and rows of one section (or of a report of one block).
class SummaryTable {
public:
    SummaryTable() = default;
    explicit SummaryTable(SummaryColumns columns);

    const SummaryColumns &columns() const { return cols_; }
    const QVector<SummaryRow> &rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }

    // A new data row (empty texts, zero values); its index.
    int addRow(SummaryRowKind kind = SummaryRowKind::Data);
    void setText(int row, QStringView key, const QString &text);
    // value = value + v (a column without the key is an error: std::out_of_range)
    void add(int row, QStringView key, const Decimal &v);
    void setValue(int row, QStringView key, const Decimal &v);
    QString text(int row, QStringView key) const;
    Decimal value(int row, QStringView key) const;

    // After every run of data rows whose text in `groupKey` is the same, a
    // subtotal row with `caption` in `captionKey` and the sums of every
    // quantity column; then, when `total` is set, one total row ("合计" by
    // default) over all data rows. Rows are taken in their present order.
    void addSubtotals(QStringView groupKey, QStringView captionKey, const QString &caption);
    void addTotal(QStringView captionKey, const QString &caption = QStringLiteral("合计"));

    // Whether any data row holds a non-zero value in the column.
    bool anyValue(QStringView key) const;

private:
    int col(QStringView key) const;

    SummaryColumns cols_;
    QVector<SummaryRow> rows_;
};

// "#,##0." followed by `decimals` zeros: thousands separators and exactly
// that many decimals (with 0 decimals the point stays: 4567 → "4,567."); a
// value that shows as zero gives the empty text.
QString formatSummaryQuantity(const Decimal &v, int decimals);

// --- a report -----------------------------------------------------------------------------

// One summary: its key set and how it builds a section. A report that shows
// one block of rows (the daily report) is not paged and has one section with
// an empty key.
class SummaryDefinition {
public:
    virtual ~SummaryDefinition();

    // Whether the report pages through keys (warehouses).
    virtual bool paged() const { return true; }
    // The key set of a run, in a stated order (one statement).
    virtual QVector<SummaryKey> keys(Connection &conn, const SummaryConditions &c) const;
    // The columns and rows of the section of `key`: one grouped statement for
    // the rows (the column lists come in their own statements or with it).
    virtual SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const = 0;
    // A column whose equal neighbouring cells the window merges (a block
    // column such as the warehouse of a batch summary); empty for none.
    virtual QString mergedColumnKey() const { return {}; }
    // Whether its statements keep one plan for any conditions from run to
    // run (SnapshotPlans::Once): true only where that plan reads as well as
    // one made for the values of any range.
    virtual bool plansOnce() const { return false; }
};

} // namespace ly
