#include "print/PrinterAccess.h"
#include "core/MessageSeam.h"
#include "print/PageRenderer.h"
#include "print/PrivateFolder.h"
#include "print/SafeFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace ly {

namespace {

PrinterAccess *g_installed = nullptr;

// Draws the pages on a device whose painter unit is the device pixel.
// `nextPage` starts a new sheet on the device.
bool drawPages(QPainter &painter, double dpi, const PageDocument &doc, int fromPage, int toPage, int copies,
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
                return false;
            if (!first && !nextPage())
                return false;
            first = false;
            painter.save();
            painter.scale(scale, scale);
            renderPage(painter, doc.pages[p - 1]);
            painter.restore();
        }
    }
    return true;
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
            *error = QStringLiteral("no pages");
        return false;
    }
    return writeFileReplacing(
        path,
        [&](const QString &temp, QString &why) {
            QPdfWriter writer(temp);
            writer.setResolution(int(kTwipsPerInch));
            writer.setTitle(document.title);
            writer.setCreator(QStringLiteral("澜岳IC企业销售管理系统"));
            writer.setPageSize(document.paper.pageSize());
            writer.setPageOrientation(document.paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (!painter.begin(&writer)) {
                why = QStringLiteral("cannot write %1").arg(path);
                return false;
            }
            const bool ok = drawPages(painter, writer.resolution(), document, fromPage, toPage, copies, parity,
                                      [&] { return writer.newPage(); });
            painter.end();
            if (!ok)
                why = QStringLiteral("cannot write %1").arg(path);
            return ok;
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

bool SystemPrinterAccess::print(const PageDocument &document, const PrintRequest &request)
{
    int fromPage = request.fromPage;
    int toPage = request.toPage;
    if (!validRange(document, fromPage, toPage, request.parity))
        return false;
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
            return false;
        return writePdf(document, dialog.selectedFiles().constFirst(), fromPage, toPage, copies, nullptr,
                        request.parity);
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
        return false;
    const bool ok = drawPages(
        painter, printer.resolution(), document, fromPage, toPage, deviceCopies ? 1 : copies, request.parity,
        [&] { return printer.newPage(); },
        [&](int page) {
            progress.setLabelText(printerLine + QLatin1Char('\n') + QStringLiteral("正在打印第 %1 页...").arg(page));
            progress.setValue(page);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    if (!ok)
        printer.abort();
    painter.end();
    return ok;
}

} // namespace ly
