#pragma once
#include "print/PageDocument.h"

#include <QString>
#include <QStringList>

namespace ly {

// Which pages of a range a print takes.
enum class PageParity { Every = 0, Odd = 1, Even = 2 };

// One print: pages fromPage to toPage (1-based, inclusive) of a document,
// only the odd or even ones when asked, `copies` times, on a named printer.
// One request is one job (and, on the PDF printer, one file).
struct PrintRequest {
    QString printer;
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    PageParity parity = PageParity::Every;
};

// Whether page p (1-based) is one the parity takes.
inline bool takesPage(PageParity parity, int p)
{
    return parity == PageParity::Every || (p % 2 == 1) == (parity == PageParity::Odd);
}

// What a print came to. Failed carries what the operator is told, in the
// program's words (a PDF file the disk did not take whole among others); a
// print the operator cancelled (the file choice, the progress window) is no
// failure.
struct PrintOutcome {
    enum Kind { Printed, Cancelled, Failed };
    Kind kind = Printed;
    QString message;

    static PrintOutcome cancelled() { return {Cancelled, {}}; }
    static PrintOutcome failed(const QString &message) { return {Failed, message}; }
    explicit operator bool() const { return kind == Printed; }
};

// The printers as the printing windows see them. The program installs the
// system's printers (a PDF file is always one of them, so a machine without
// any printer still previews and writes PDF); tests install a recording fake.
class PrinterAccess {
public:
    virtual ~PrinterAccess() = default;
    // The printers in the order the print dialog lists them.
    virtual QStringList printerNames() const = 0;
    virtual QString defaultPrinter() const = 0;
    // The port a printer is reached through (for the progress window).
    virtual QString printerPort(const QString &printer) const { Q_UNUSED(printer); return {}; }
    // Sends the pages.
    virtual PrintOutcome print(const PageDocument &document, const PrintRequest &request) = 0;

    static PrinterAccess &current();
    // Installs (not owned); nullptr restores the system printers.
    static void install(PrinterAccess *access);
    static PrinterAccess *installed();
};

// The name under which a PDF file is offered as a printer.
QString pdfPrinterName();

// Writes pages fromPage..toPage (1-based), `copies` times, as a PDF file,
// through a temporary file that replaces `path` only when complete; false
// with the program's words in `error` otherwise.
bool writePdf(const PageDocument &document, const QString &path, int fromPage, int toPage, int copies = 1,
              QString *error = nullptr, PageParity parity = PageParity::Every);

// The system's printers and the PDF file.
class SystemPrinterAccess final : public PrinterAccess {
public:
    QStringList printerNames() const override;
    QString defaultPrinter() const override;
    QString printerPort(const QString &printer) const override;
    PrintOutcome print(const PageDocument &document, const PrintRequest &request) override;
};

} // namespace ly
