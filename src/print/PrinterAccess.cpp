#include "print/PrinterAccess.h"
#include "core/MessageSeam.h"
#include "print/PageRenderer.h"
#include "print/PrivateFolder.h"
#include "print/SafeFile.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace ly {

namespace {

PrinterAccess *g_installed = nullptr;

// How a drawing of the pages ended: the operator's cancel is no failure,
// a device that refused a new sheet is.
enum class Drawing { Done, Cancelled, DeviceFailed };

// Draws the pages on a device whose painter unit is the device pixel.
// `nextPage` starts a new sheet on the device; `progress` (when given) is
// asked before each page whether to go on.
Drawing drawPages(QPainter &painter, double dpi, const PageDocument &doc, int fromPage, int toPage, int copies,
                  PageParity parity, const std::function<bool()> &nextPage,
                  const std::function<bool(int)> &progress = {})
{
    const double scale = twipsTransformScale(dpi);
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int p = fromPage; p <= toPage; ++p) {
            if (!takesPage(parity, p))
                continue;
            if (progress && !progress(p))
                return Drawing::Cancelled;
            if (!first && !nextPage())
                return Drawing::DeviceFailed;
            first = false;
            painter.save();
            painter.scale(scale, scale);
            renderPage(painter, doc.pages[p - 1]);
            painter.restore();
        }
    }
    return Drawing::Done;
}

// Narrows the range to the document and to the first and last page the
// parity takes; false when no page is left.
bool validRange(const PageDocument &doc, int &fromPage, int &toPage, PageParity parity = PageParity::Every)
{
    fromPage = std::max(1, fromPage);
    toPage = std::min(doc.pageCount(), toPage);
    while (fromPage <= toPage && !takesPage(parity, fromPage))
        ++fromPage;
    while (toPage >= fromPage && !takesPage(parity, toPage))
        --toPage;
    return fromPage <= toPage;
}

} // namespace

PrinterAccess &PrinterAccess::current()
{
    if (g_installed)
        return *g_installed;
    static SystemPrinterAccess system;
    return system;
}

void PrinterAccess::install(PrinterAccess *access)
{
    g_installed = access;
}

PrinterAccess *PrinterAccess::installed()
{
    return g_installed;
}

QString pdfPrinterName()
{
    return QStringLiteral("PDF 文件");
}

bool writePdf(const PageDocument &document, const QString &path, int fromPage, int toPage, int copies,
              QString *error, PageParity parity)
{
    if (!validRange(document, fromPage, toPage, parity) || copies < 1) {
        if (error)
            *error = QStringLiteral("没有可打印的页");
        return false;
    }
    return writeOpenFileReplacing(
        path,
        [&](QFile &file, QString &why) {
            // The writer is given a file of ours: it does not tell when the
            // disk refuses its bytes, the file does. The end of the document
            // is written last, at the painter's end: only a file that then
            // flushes and closes whole is a PDF.
            QPdfWriter writer(&file);
            writer.setResolution(int(kTwipsPerInch));
            writer.setTitle(document.title);
            writer.setCreator(QStringLiteral("澜岳IC企业销售管理系统"));
            writer.setPageSize(document.paper.pageSize());
            writer.setPageOrientation(document.paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (!painter.begin(&writer)) {
                why = QStringLiteral("the PDF writer did not start");
                return false;
            }
            const bool drawn = drawPages(painter, writer.resolution(), document, fromPage, toPage, copies, parity,
                                         [&] { return writer.newPage(); }) == Drawing::Done;
            const bool ended = painter.end();
            if (!drawn || !ended) {
                why = QStringLiteral("the PDF writer did not finish");
                return false;
            }
            return true;
        },
        error);
}

QStringList SystemPrinterAccess::printerNames() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.append(pdfPrinterName());
    return names;
}

QString SystemPrinterAccess::defaultPrinter() const
{
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? pdfPrinterName() : name;
}

QString SystemPrinterAccess::printerPort(const QString &printer) const
{
    if (printer == pdfPrinterName())
        return QStringLiteral("PDF");
    return QPrinterInfo::printerInfo(printer).location();
}

PrintOutcome SystemPrinterAccess::print(const PageDocument &document, const PrintRequest &request)
{
    int fromPage = request.fromPage;
    int toPage = request.toPage;
    if (!validRange(document, fromPage, toPage, request.parity))
        return PrintOutcome::cancelled(); // nothing the range takes: nothing to print
    const int copies = std::max(1, request.copies);

    if (request.printer == pdfPrinterName() || QPrinterInfo::printerInfo(request.printer).isNull()) {
        QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("输出到PDF文件"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setDirectory(documentsFolder());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("PDF 文件 (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(document.title.isEmpty() ? QStringLiteral("报表.pdf") : document.title + QStringLiteral(".pdf"));
        if (execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return PrintOutcome::cancelled();
        QString why;
        if (!writePdf(document, dialog.selectedFiles().constFirst(), fromPage, toPage, copies, &why, request.parity))
            return PrintOutcome::failed(QStringLiteral("PDF文件未能生成!\n") + why);
        return {};
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(request.printer);
    printer.setDocName(document.title);
    printer.setFullPage(true);
    printer.setPageSize(document.paper.pageSize());
    printer.setPageOrientation(document.paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(copies);
    const bool deviceCopies = printer.copyCount() == copies && printer.supportsMultipleCopies();

    QProgressDialog progress(QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("正在打印..."));
    progress.setCancelButtonText(QStringLiteral("取 消"));
    progress.setRange(fromPage, toPage + 1);
    progress.setMinimumDuration(0);
    const QString printerLine = QStringLiteral("打印机: %1 通过: %2").arg(request.printer, printerPort(request.printer));

    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::failed(QStringLiteral("打印机无法打印: ") + request.printer);
    const Drawing drawn = drawPages(
        painter, printer.resolution(), document, fromPage, toPage, deviceCopies ? 1 : copies, request.parity,
        [&] { return printer.newPage(); },
        [&](int page) {
            progress.setLabelText(printerLine + QLatin1Char('\n') + QStringLiteral("正在打印第 %1 页...").arg(page));
            progress.setValue(page);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    if (drawn != Drawing::Done)
        printer.abort();
    painter.end();
    switch (drawn) {
    case Drawing::Done: return {};
    case Drawing::Cancelled: return PrintOutcome::cancelled();
    case Drawing::DeviceFailed: break;
    }
    // A printer that stops halfway has not printed what was asked: the
    // operator is told, unlike a print he cancelled himself.
    return PrintOutcome::failed(QStringLiteral("打印机无法打印: ") + request.printer);
}

} // namespace ly
