#include "print/GridReportPrinter.h"
#include "common/MessageSeam.h"
#include "common/OperStatus.h"
#include "print/FontMeasurer.h"
#include "print/PageSetupWindow.h"
#include "print/PreviewWindow.h"
#include "print/PrintGrid.h"
#include "print/PrinterAccess.h"

namespace ly {

QString chosenPrinter(const QString &settingsPrinter)
{
    PrinterAccess &printers = PrinterAccess::current();
    if (!settingsPrinter.isEmpty() && printers.printerNames().contains(settingsPrinter))
        return settingsPrinter;
    return printers.defaultPrinter();
}

void PrintGridReport(PrintGrid &grid, const DY_Dyymsz &pageSettings, const GridReportTexts &texts,
                     ReportOutput output, QWidget *parent)
{
    PrintGridReport(grid, pageSettings.settings(), texts, output, parent);
}

void PrintGridReport(PrintGrid &grid, const PageSettings &settings, const GridReportTexts &texts, ReportOutput output,
                     QWidget *parent)
{
    if (PrinterAccess::current().printerNames().isEmpty()) {
        ShowMsg(noPrinterMessage(), MsgOk, IconStop);
        return;
    }
    const QString printer = chosenPrinter(settings.setup.printer);
    GridReportLayout layout = layoutGridReport(grid, settings, printer, texts, FooterTexts::fromSession(),
                                               defaultMeasurer(), [](const QString &t) { SetOperStatus(t); });
    if (layout.refusal != GridReportLayout::Refusal::None) {
        SetOperStatus(QString());
        ShowMsg(layout.message, MsgOk, IconInformation);
        return;
    }
    DY_Tybbyldy preview(parent);
    preview.setWindowTitle(layout.caption);
    preview.setStatusTexts(layout.statusPrinter, layout.statusPaper, layout.statusOrientation);
    preview.setDocument(std::move(layout.document), printer, &grid);
    switch (output) {
    case ReportOutput::Preview: execModal(preview); break;
    case ReportOutput::PrintDialog: preview.ShowPrintDialog(false); break;
    case ReportOutput::PrintNow: preview.ShowPrintDialog(true); break;
    }
}

} // namespace ly
