#pragma once
// The period summaries of the warehouse and the daily stock report, as
// definitions on the summary engine (core/SummaryReport.h). They read the
// stock views (KF_V_InOutClass, KF_V_Ledger, kf_v_inout) and the material
// file; each section is one grouped statement, and every opening starts from
// the ledger's start rows of a period that has them.
#include "core/LedgerPage.h"
#include "core/SummaryReport.h"

#include <QDate>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// The accounting calendar as the stock reports need it, read in one statement.
class StockCalendar {
public:
    struct Period {
        YearPeriod yp{};
        QDate first{};
        QDate last{};
        bool closed = false; // the warehouse month-end close (kfjzbz)
        bool begin = false;  // the account set's starting period
    };
    static StockCalendar read(Connection &conn);
    // Only what openingBase, beginPeriod and firstOpen look at: the starting
    // period and the first open one (two rows at most, however many years
    // the calendar holds). find and holding know no other period.
    static StockCalendar readOpeningBounds(Connection &conn);
    // The same bounds as a ledger run carries them from its keys to its
    // pages, and a calendar of them again.
    LedgerOpeningBounds openingBounds() const { return {beginPeriod(), firstOpen()}; }
    static StockCalendar fromOpeningBounds(const LedgerOpeningBounds &bounds);

    const QVector<Period> &periods() const { return periods_; }
    const Period *find(YearPeriod yp) const;
    const Period *holding(const QDate &day) const;
    // The first period the warehouse has not closed; nothing when all are.
    std::optional<YearPeriod> firstOpen() const;
    std::optional<YearPeriod> beginPeriod() const;
    // The period whose ledger start rows open a range beginning at `from`:
    // `from`, but not before the starting period (nothing was in stock
    // before it, so a range that begins earlier opens with the opening
    // stock) and not after the first open period (later periods have no
    // start rows yet: the movements between make up the rest), nor, when
    // periods before the start are still open, before the starting period,
    // the only one with start rows then.
    YearPeriod openingBase(YearPeriod from) const;

private:
    static StockCalendar fromRows(const RecordSet &rs);

    QVector<Period> periods_; // in calendar order
};

// What a period summary pivots its quantities by.
enum class SummaryPivot {
    ReceiveIssueClass, // the line's receive/issue category: a column per category code and direction
    BusinessType,      // the line's business type: a column per type and side
};

// 收发存汇总表, 收发类别汇总表 and 业务类型汇总表: per warehouse (the key set,
// ordered by code) one row per material (ordered by code) with a quantity
// column per category or business type of the section, the quantities
// without one, the totals and, where the report shows them, the opening of
// the range and the closing. Columns are keyed "in:<code>" / "out:<code>"
// (a category's code, or a business type's text) with "in-none",
// "out-none", "in_total", "out_total", "opening", "closing" and the material
// columns "mnumber", "mname", "model", "unit". A category or type without a
// name never gets a column of its own: its quantities count as without one.
// The field-3 condition (category or type) restricts the rows only; the
// columns and the key set stay those of the run without it.
class PeriodSummary : public SummaryDefinition {
public:
    enum class Opening {
        Shown,  // opening and closing columns, shown
        Hidden, // laid out, never shown (the business-type summary's)
        None,   // no opening or closing
    };
    PeriodSummary(SummaryPivot pivot, Opening opening);

    QVector<SummaryKey> keys(Connection &conn, const SummaryConditions &c) const override;
    SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const override;
    // Its statements read by warehouse, year and period through the
    // documents' index of the three, the plan the same for a month or a
    // year; planning them takes about as long as running them.
    bool plansOnce() const override { return true; }

    SummaryPivot pivot() const { return pivot_; }

private:
    SummaryPivot pivot_;
    Opening opening_;
};

// The conditions of the daily report: the day, and optionally a warehouse,
// a material class and a material (SummaryConditions::date, whCode,
// invSortCode, mnumber).
//
// 库存日报: every material with a stock line dated that day, its opening of
// the day (the ledger's start rows of the base period plus the lines from
// that period's first day to the day before), the day's receipts and issues,
// and its closing. The base period is StockCalendar::openingBase of the
// period that holds the day; a day before the starting period has its own
// period, without start rows, for base. A chosen warehouse limits
// the opening as well as the day's lines. Columns "mnumber", "mname",
// "model", "unit", "opening", "in", "out", "closing" stand in the layout's
// "001" to "008"; rows by material code.
class DailyStockReport : public SummaryDefinition {
public:
    bool paged() const override { return false; }
    SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const override;
    // The base period of a day, or nothing when no period holds the day.
    static std::optional<StockCalendar::Period> basePeriod(const StockCalendar &cal, const QDate &day);
};

} // namespace ly
