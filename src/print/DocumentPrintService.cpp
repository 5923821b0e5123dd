/*
 * Connects the document windows' abstract printing calls to the page setup window and the bill
 * printer: each print request is copied field by field into the bill printer's own request, then
 * printed with or without an entry grid.
 */
#include "print/DocumentPrintService.h"

#include "widgets/Grid.h"
#include "print/BillPrint.h"
#include "print/PageSetupWindow.h"

namespace ly {

QDialog *DocumentPrintService::loadPageSetup(const QString &reportCode, QWidget *parent)
{
    auto *setup = new DY_Dyymsz(reportCode, parent);
    setup->hide();
    return setup;
}

void DocumentPrintService::print(const DocumentPrintRequest &request, QWidget *parent)
{
    BillPrintRequest r;
    r.gridCode = request.gridCode;
    r.textGroupCode = request.textGroupCode;
    r.reportCode = request.reportCode;
    r.printNow = request.printNow;
    r.title = request.title;
    if (request.entryGrid)
        PrintBill(*request.entryGrid, request.fieldTexts, r, parent);
    else
        PrintBillFields(request.title, request.titleWidth, request.fieldTexts, r, parent);
}

void installDocumentPrintService()
{
    // Static, since install stores only the pointer and does not own it.
    static DocumentPrintService service;
    DocumentPrinting::install(&service);
}

} // namespace ly
