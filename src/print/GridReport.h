#pragma once
#include "print/PageDocument.h"
#include "print/PageSettings.h"
#include "print/PaperSizes.h"
#include "print/PreviewStatus.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

namespace ly {

class Canvas;
class FontMeasurer;
class PrintGrid;

// A line below the title or below the table: kind 0 left, 1 centred (all
// centred lines start where the widest one would), 2 right; any other kind
// leaves the line blank.
struct ReportLine {
    QString text;
    int kind = 0;
};

// What a list, report or settings window prints above and below its grid.
// A report with at least one condition line carries the page label ("第1页  ")
// on its last one; list windows pass one blank line.
struct GridReportTexts {
    QString title;
    QVector<ReportLine> conditions;
    QVector<ReportLine> footers;
};

// The fixed footer of every table.
struct FooterTexts {
    QString maker;      // "制表:" + operator name
    QString date;       // "打印日期:" + yyyy.MM.dd
    QString accountSet; // "【" + account set + "】"
    QString tag = QStringLiteral("【澜岳ERP】");

    static FooterTexts make(const QString &operatorName, const QString &accountSetName, const QDate &today);
    // From the logged-in session and today's date.
    static FooterTexts fromSession();
};

// A grid report laid out into pages, or the reason it could not be.
struct GridReportLayout {
    enum class Refusal { None, PaperTooShort, PaperTooNarrow };
    Refusal refusal = Refusal::None;
    QString message; // the refusal's message, for ShowMsg
    PageDocument document;
    QString caption;                               // "报表预览_" + report name
    PreviewStatus status;
    int rowsPerBlock = 0;
};

// Draws the binding guide line of a sheet: mode 1 a red dash-dot line across
// the sheet `position` from its top (and topBinding = position), mode 2 one
// down the sheet `position` from its left (leftBinding = position); any other
// mode draws nothing.
void DrawGuideLine(Canvas &canvas, int mode, double position, double &topBinding, double &leftBinding);

// Lays the print grid out as a paginated report with the page settings: column
// slices that fit the paper width (fixed columns repeated when asked), table
// blocks of as many rows as fit (or as the settings ask), continuous blocks,
// title, condition lines with the page label, merged headers, rules, footers.
// Printed cell texts are cleaned in the grid (CleanTableText). `progress`
// gets "正在输出打印信息...第N页" for every sheet and "" at the end.
// A column wider than the paper is printed alone, cut to the paper width.
GridReportLayout layoutGridReport(PrintGrid &grid, const PageSettings &settings, const QString &printerName,
                                  const GridReportTexts &texts, const FooterTexts &footer,
                                  const FontMeasurer &measurer,
                                  const std::function<void(const QString &)> &progress = {});

// The messages of the grid report printer.
QString paperTooShortMessage();
QString paperTooNarrowMessage();
QString noPrinterMessage();

} // namespace ly
