#pragma once
#include "print/DocumentPrinting.h"

namespace ly {

// The document windows' printing on the page setup and the document printer
// of this library: a window's own DY_Dyymsz for its report code, PrintBill for
// a document with lines, PrintBillFields for one without.
class DocumentPrintService final : public DocumentPrinting {
public:
    QDialog *loadPageSetup(const QString &reportCode, QWidget *parent) override;
    void print(const DocumentPrintRequest &request, QWidget *parent) override;
};

// Installs one service for the program's life (program start).
void installDocumentPrintService();

} // namespace ly
