#pragma once
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"
#include "widgets/GridFormatToolbar.h"

#include <QPair>
#include <QStringList>
#include <QVector>

namespace ly {

// ===========================================================================
// The analysis report window and its condition dialog
// ===========================================================================
//
// A report window that shows what a widget-free analysis returned: no totals
// row, no document to open, no new or delete. The copy says what its run
// gives (runAnalysis: the rows as cell texts by column key, the layout code
// of this run and the columns it shows or hides); the window lays the grid
// out again when the layout code changes, fills it, and keeps the earlier
// rows when the analysis fails (the message comes from the timer's guard, the
// wait window and the grid's painting come back on their own). The title
// strip repeats the conditions of the last run; the printed page repeats the
// strip: an empty line (unless the design leaves it out), then each line of
// the design, led by its blanks (four unless the design says otherwise), and
// its caption-and-value pieces, each padded to its display width, never cut.
//
//   class Cg_FundAnalyseList : public AnalysisReportWindow {
//   public:
//       Cg_FundAnalyseList() : AnalysisReportWindow(design()) {}
//   protected:
//       QStringList conditionLabelValues() override;     // the strip's values
//       AnalysisResult runAnalysis(Connection &conn) override;
//   };
struct AnalysisCell {
    QString key{};
    QString text{};
};

struct AnalysisResult {
    QString gridCode{}; // the layout of this run; empty keeps the present one
    QVector<QVector<AnalysisCell>> rows{};
    QStringList shownKeys{};
    QStringList hiddenKeys{};
    QVector<AnalysisCell> headings{}; // texts this run gives the first header row
};

struct AnalysisWindowDesign {
    QString name{};
    QString caption{};    // caption, title label and printed title
    QString reportCode{}; // page setup
    QString gridCode{};   // the first layout
    QString queryKind{};  // the condition dialog
    QStringList conditionCaptions{};
    // The printed condition lines: per line, the label pairs (index into
    // the strip) with their display widths.
    QVector<QVector<QPair<int, int>>> printedLines{};
    QString chartCode{}; // the chart key "图表" and its code; empty: none
    bool waitWindow = true; // the wait window during a run
    // The printed heading: an empty line before the condition lines or not,
    // and the blanks that lead each condition line.
    bool printedEmptyFirstLine = true;
    int printedIndent = 4;
    GridFormatButtons formatButtons = GridFormatButtons::All;
};

class AnalysisReportWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit AnalysisReportWindow(const AnalysisWindowDesign &design, QWidget *parent = nullptr);
    const AnalysisWindowDesign &analysisDesign() const { return analysis_; }

    // The chart hook of "图表": called with data rows only; it draws nothing.
    virtual void ShowGridChart(const QString &chartCode);
    // Whether the last "图表" reached the hook (for the window's own checks).
    int chartCalls() const { return chartCalls_; }

protected:
    virtual AnalysisResult runAnalysis(Connection &conn) = 0;

    QueryCondition queryTerms() override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    void gridFilled() override;
    QVector<ReportLine> printedHeading() const override;
    void ownAction(const QString &key) override;

private:
    AnalysisWindowDesign analysis_;
    AnalysisResult result_;
    int chartCalls_ = 0;
};

// The condition dialog of an analysis: the query dialog with, after the
// field checks, the fields its layout requires (NotAllowEmpty_Type 1):
// text_name followed by "不能为空!" (stop icon), the focus in the field; then
// the design's ranges.
class AnalysisQueryDialog : public QueryDialog {
    Q_OBJECT
public:
    explicit AnalysisQueryDialog(QueryDialogDesign design, QWidget *parent = nullptr);

    // The date of a date field (invalid when empty; the field checks refuse
    // a text that is no date).
    QDate date(int index);

protected:
    bool checkRanges() override;
};

} // namespace ly
