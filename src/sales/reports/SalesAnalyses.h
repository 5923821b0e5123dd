#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The five sales analyses without their windows. Each takes typed
// conditions, asks the engine one grouped statement over its analysis view
// with every value bound, and returns the grid's cells by column code, the
// figures worked out in decimal: the data rows, ordered by the group's name
// and then its code, and last the totals row ("合计" in the name columns),
// whose sums are those of the data rows. Only audited documents count (the
// views say how each figure is taken).
//
// Conditions: an empty value adds nothing; department, goods, salesperson
// and sales type match exactly; trade and area (and the customer of the goods
// age and growth analyses) match the code and every code that begins with it,
// its wildcards escaped; a date range includes its last day whatever the time
// of a row.

struct SalesAnalysisCell {
    QString key{};
    QString text{};
};
using SalesAnalysisRow = QVector<SalesAnalysisCell>;

struct SalesAnalysisResult {
    QVector<SalesAnalysisRow> rows{}; // the data rows, then the totals row
    int dataRows = 0;
    QStringList shownKeys{};
    QStringList hiddenKeys{};
    QVector<SalesAnalysisCell> headings{}; // texts of the first header row
};

struct SalesAnalysisFilter {
    QDate dateFrom, dateTo; // the goods age analysis ages to dateTo
    QString department, customer, trade, ware, person, sellType, area; // codes
};

// What an analysis groups by.
enum class SalesItem { Department, Customer, Person, Goods, Area, Trade };

// A share in percent at two decimals; empty when the part or the whole is 0.
QString salesShare(const Decimal &part, const Decimal &whole);
// A figure as the analyses write it: plain decimal text, empty for 0.
QString salesFigure(const Decimal &d);
// Growth of `current` against `previous` in percent at two decimals
// (previous must not be 0).
QString salesGrowth(const Decimal &current, const Decimal &previous);

// 市场分析: delivered and invoiced money per customer, with shares and the
// difference of delivered and invoiced money with tax.
SalesAnalysisResult marketAnalysis(Connection &conn, const SalesAnalysisFilter &f);

// 货物流向分析: delivered and invoiced quantity and money per area, trade or
// customer; groups whose four sums are 0 are left out.
SalesAnalysisResult flowAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item);

// 销售结构分析: eight amounts, cost and gross profit per item.
SalesAnalysisResult frameAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item);

// 货龄分析: the money delivered up to dateTo and not invoiced, aged in days
// from each delivery to dateTo into up to four brackets: up to limit 1, up to
// limit 2, up to limit 3 (each included) and above the last limit given.
struct AgeLimits {
    long long first = 0;
    std::optional<long long> second{}, third{};
};
SalesAnalysisResult wareAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item, const AgeLimits &limits);

// 增长分析: dateFrom to dateTo against the days just before it of the same
// count, and the year to dateTo. A group is left out only when all its
// figures are 0 in all three ranges.
struct GrowthRanges {
    QDate previousFrom, previousTo, currentFrom, currentTo, yearFrom, yearTo; // each bound included
};
GrowthRanges growthRanges(const QDate &from, const QDate &to);
SalesAnalysisResult riseAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item);

} // namespace ly
