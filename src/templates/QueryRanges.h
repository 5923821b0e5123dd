#pragma once
#include "templates/QueryDialog.h"

namespace ly {

// The building blocks a list's query dialog puts together from its own
// indexes, captions, columns, presets and messages, so that the pairs and
// stock fields every list repeats are written once here.
//
//   const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("日期:"),
//                          .lookupButtons = true, .column = QStringLiteral("a.BillDate"), .kind = K::Date,
//                          .preset = P::BusinessDate, .message = QStringLiteral("查询日期范围应由小到大!")};
//   const QueryStockFields stock{.warehouse = Warehouse, .materialClass = MaterialClass, .material = Material};
//   d.fields = queryFields(dates, stock.warehouseField(), stock.materialClassField(), stock.materialField());
//   d.ranges = {dates.check()};

// A "from" field and a "to" field standing beside it on one column (at
// least, at most), and the check that keeps the two in order on OK. Without
// a column the fields add no term: the copy builds the pair's terms itself.
struct QueryRange {
    int from = 0;
    int to = 1;
    QString label{};                        // the "from" field's caption
    QString toLabel = QStringLiteral("-");  // the "to" field's caption
    bool lookupButtons = false;             // both fields' lookup buttons (a date's calendar) stand in the design
    QString column{};
    QueryValueKind kind = QueryValueKind::Text; // of the fields and of the check
    QueryPreset preset = QueryPreset::None;     // of both fields
    QString message{};                          // told by the check when the range is reversed
    QueryRangeCheck::Guard guard = QueryRangeCheck::ToNotEmpty;

    QueryFieldDesign fromField() const;
    QueryFieldDesign toField() const;
    QVector<QueryFieldDesign> fields() const { return {fromField(), toField()}; }
    QueryRangeCheck check() const;
};

// The ends of a dialog's number ranges (its range checks of kind Number),
// checked on OK before their order: an end that holds more digits than a
// stored quantity or amount keeps is refused with "录入数据超出允许范围!"
// (OK button, stop icon) and focused, rather than compared as another
// number. A copy whose ranges hold numbers calls it first in checkRanges.
bool checkRangeNumbersFit(QueryDialog &dialog);

// The stock fields of a warehouse list's query dialog: the warehouse, its
// storage area, the material class (with its subclasses) and the material,
// each with its lookup. The fields are taken one by one, as lists place
// them apart.
struct QueryStockFields {
    int warehouse = -1;
    int area = -1;
    int materialClass = -1;
    int material = -1;
    QString warehouseLabel = QStringLiteral("仓库:");
    // The warehouse's code column; without one the field is a plain text the
    // copy turns into its own term (and compare goes unused).
    QString warehouseColumn{};
    QueryCompare warehouseCompare = QueryCompare::Equal;
    QString areaLabel = QStringLiteral("货区:");
    QString areaColumn = QStringLiteral("a.MArea");
    QString materialClassColumn = QStringLiteral("a.InvSortCode");
    QString materialColumn = QStringLiteral("a.MNumber");
    bool materialLookupButton = true;

    QueryFieldDesign warehouseField() const;
    QueryFieldDesign areaField() const;        // by the code's beginning, the area and those below it
    QueryFieldDesign materialClassField() const;
    QueryFieldDesign materialField() const;    // by the code as typed or chosen
};

// The start of a query dialog's design: its name (and field group), its
// title, the tab position below which Enter moves on like Tab, and the only
// columns its condition may name.
QueryDialogDesign queryDialogDesign(const QString &name, const QString &caption, int enterLimit,
                                    const QStringList &columns = {});

// A field whose lookup finds a code (a customer, a department, a material):
// on OK it compares the code the lookup or its check found, else the text as
// typed.
QueryFieldDesign queryCodeField(int index, const QString &label, const QString &column);

// A field compared with its trimmed text (a bill number, a checker).
QueryFieldDesign queryTextField(int index, const QString &label, const QString &column,
                                QueryCompare compare = QueryCompare::Equal);

// A document date range on `column`, both fields the login's business date
// when the dialog loads; `message` told when it is reversed.
QueryRange queryBusinessDateRange(int from, int to, const QString &label, const QString &column,
                                  const QString &message, const QString &toLabel = QStringLiteral("至"));

// An option group of 全部 and two states read from whether a column is
// blank: the first option the blank one, the second the filled one.
QueryOptionGroupDesign queryBlankStateGroup(const QString &caption, const QString &blank, const QString &filled,
                                            const QString &column);

// An option group of 全部 and two states read from whether a number column
// is 0: the first option the zero one, the second any other.
QueryOptionGroupDesign queryZeroStateGroup(const QString &caption, const QString &zero, const QString &nonZero,
                                           const QString &column);

// 审核状态: 全部, 未审核 (no checker) and 已审核.
QueryOptionGroupDesign queryAuditStateGroup(const QString &column = QStringLiteral("a.Checker"));

// 关闭状态: 全部, 未关闭 (no closer) and 已关闭.
QueryOptionGroupDesign queryCloseStateGroup(const QString &column = QStringLiteral("a.Closer"));

// The fields of a report dialog that builds its own terms from them (no
// column): a business date, the "—" standing beside it, a name whose code
// its lookup or its check at OK keeps in the tag, and a plain text. Labels
// are UTF-8 texts.
QueryFieldDesign reportDateField(int index, const char *label = "日期:");
QueryFieldDesign reportDateToField(int index);
QueryFieldDesign reportTagField(int index, const char *label);
QueryFieldDesign reportTextField(int index, const char *label, bool beside = false);

namespace detail {
inline void appendQueryFields(QVector<QueryFieldDesign> &out, const QueryFieldDesign &field) { out.append(field); }
inline void appendQueryFields(QVector<QueryFieldDesign> &out, const QueryRange &range) { out += range.fields(); }
inline void appendQueryFields(QVector<QueryFieldDesign> &out, const QVector<QueryFieldDesign> &fields)
{
    out += fields;
}
} // namespace detail

// A dialog's fields in the order given: single fields, ranges (both their
// fields) and lists of fields.
template <typename... Parts>
QVector<QueryFieldDesign> queryFields(const Parts &...parts)
{
    QVector<QueryFieldDesign> out;
    (detail::appendQueryFields(out, parts), ...);
    return out;
}

} // namespace ly
