/*
 * Takes a print grid from its page settings to the screen or the printer. PrintGridReport checks
 * that a printer is installed, settles which one to use, lays the grid out and passes the result
 * to ShowReport, which fills a preview window and then runs it modally or goes to its print step.
 * A refused layout ends in a message before any preview window is built.
 */
#include "print/GridReportPrinter.h"
#include "core/MessageSeam.h"
#include "core/OperStatus.h"
#include "print/FontMeasurer.h"
#include "print/PageSetupWindow.h"
#include "print/PreviewWindow.h"
#include "print/PrintGrid.h"
#include "print/PrinterCheck.h"
#include "print/PrinterAccess.h"

namespace ly {

QString chosenPrinter(const QString &settingsPrinter)
{
    PrinterAccess &printers = PrinterAccess::current();
    // A stored name counts only while it is among the installed printers; an empty or removed one
    // falls through to the default.
    if (!settingsPrinter.isEmpty() && printers.printerNames().contains(settingsPrinter))
        return settingsPrinter;
    return printers.defaultPrinter();
}

void PrintGridReport(PrintGrid &grid, const DY_Dyymsz &pageSettings, const GridReportTexts &texts,
                     ReportOutput output, QWidget *parent)
{
    PrintGridReport(grid, pageSettings.settings(), texts, output, parent);
}

void ShowReport(PageDocument document, const QString &caption, const PreviewStatus &status, const QString &printer,
                const PrintGrid *grid, ReportOutput output, QWidget *parent)
{
    DY_Tybbyldy preview(parent);
    if (!caption.isNull())
        preview.setWindowTitle(caption);
    preview.setStatusTexts(status);
    preview.setDocument(std::move(document), printer, grid);
    switch (output) {
    case ReportOutput::Preview: execModal(preview); break;
    case ReportOutput::PrintDialog: preview.ShowPrintDialog(false); break;
    case ReportOutput::PrintNow: preview.ShowPrintDialog(true); break;
    }
}

void PrintGridReport(PrintGrid &grid, const PageSettings &settings, const GridReportTexts &texts, ReportOutput output,
                     QWidget *parent)
{
    if (!checkPrinterInstalled())
        return;
    // Resolved once, so the layout and the later output work with the same printer.
    const QString printer = chosenPrinter(settings.setup.printer);
    GridReportLayout layout = layoutGridReport(grid, settings, printer, texts, FooterTexts::fromSession(),
                                               defaultMeasurer(), [](const QString &t) { SetOperStatus(t); });
    if (layout.refusal != GridReportLayout::Refusal::None) {
        // The layout reports its progress through SetOperStatus, so the status is reset before the
        // message opens.
        SetOperStatus(QString());
        ShowMsg(layout.message, MsgOk, IconInformation);
        return;
    }
    ShowReport(std::move(layout.document), layout.caption, layout.status, printer, &grid, output, parent);
}

} // namespace ly
