#pragma once
#include "print/GridReport.h"

class QWidget;

namespace ly {

class DY_Dyymsz;
class PrintGrid;

enum class ReportOutput {
    Preview,     // the preview window, modally; its 打印 leads to the print options dialog
    PrintDialog, // the print options dialog at once, without preview
    PrintNow,    // straight to the settings' printer: all pages, one copy (ledgers' continuous printing)
};

// Prints a window's grid as a report: the print grid (from PreparePrintGrid)
// laid out with the window's page settings object, then previewed or printed.
// Refusals are shown as messages: no printer ("本机未安装任何打印机!"), paper
// too short or too narrow. The main window's status shows the sheet being laid
// out and "就绪" afterwards.
void PrintGridReport(PrintGrid &grid, const DY_Dyymsz &pageSettings, const GridReportTexts &texts,
                     ReportOutput output, QWidget *parent = nullptr);
void PrintGridReport(PrintGrid &grid, const PageSettings &settings, const GridReportTexts &texts, ReportOutput output,
                     QWidget *parent = nullptr);

// The printer a print goes to: the settings' printer when it is installed,
// otherwise the default one.
QString chosenPrinter(const QString &settingsPrinter);

// A laid-out document in a preview window of its own, titled `caption` (the
// window's own title when null), then previewed or printed as `output` asks;
// `grid` (not owned, may be null) is what the print options dialog exports.
void ShowReport(PageDocument document, const QString &caption, const PreviewStatus &status, const QString &printer,
                const PrintGrid *grid, ReportOutput output, QWidget *parent);

} // namespace ly
