/*
 * Writes real PDF files with real fonts and reads them back with the poppler command-line tools.
 * Layout, `writePdf` and the PDF printer are thus judged by what another program finds in the
 * file: page count, paper size and text. The last test needs no file and checks that remembered
 * text widths stay correct per font.
 */
#include "print/FontMeasurer.h"
#include "print/GridReport.h"
#include "print/PrinterAccess.h"
#include "print/PrivateFolder.h"
#include "PrintTestSupport.h"
#include "support/ScriptedResponder.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot be started, or runs longer than 60 seconds, gives an empty text. A
    // check that looks for something in the output then fails, so poppler must be installed.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The real font, the real PDF writer, read back by poppler.
TEST(PdfOutput, GridReportWithRealFontsReadsBack)
{
    // A hundred data rows are more than one landscape A4 page holds, which the page count check
    // below relies on.
    PrintGrid grid = makePrintGrid({{QStringLiteral("物料编码"), QStringLiteral("物料名称"), QStringLiteral("数量")}}, 100);
    grid.fontName = QStringLiteral("宋体");
    PageSettings s;
    s.bbmc = QStringLiteral("物料档案");
    s.setup.paper.landscape = true;
    const GridReportLayout l = layoutGridReport(grid, s, pdfPrinterName(),
                                                GridReportTexts{QStringLiteral("物料档案"), {{QStringLiteral(" "), 0}}, {}},
                                                FooterTexts::make(QStringLiteral("张丽"), QStringLiteral("演示公司"), QDate(2026, 3, 5)),
                                                defaultMeasurer());
    // The layout may refuse. Its document is of use only when it did not, so the test stops here
    // otherwise.
    ASSERT_EQ(l.refusal, GridReportLayout::Refusal::None);
    ASSERT_GE(l.document.pageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("报表.pdf"));
    ASSERT_TRUE(writePdf(l.document, pdf, 1, l.document.pageCount()));

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The line break in the pattern ends the number, so an expected 2 does not match 20 pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(l.document.pageCount())))) << info.toStdString();
    // A4 is 297 x 210 mm, or about 841.9 x 595.3 points. The wider side comes first because the
    // page is landscape, and the pattern allows for rounding to 841 or 842.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")))) << info.toStdString();

    // `-f` and `-l` limit the text to one page, and the final dash sends it to standard output,
    // which is what `run` reads.
    const QString firstPage = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    for (const QString &t : {QStringLiteral("物料档案"), QStringLiteral("物料名称"), QStringLiteral("r1c1"),
                             QStringLiteral("第1页"), QStringLiteral("制表:张丽"), QStringLiteral("打印日期:2026.03.05")})
        EXPECT_TRUE(firstPage.contains(t)) << t.toStdString() << "\n" << firstPage.toStdString();
    const QString secondPage = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(secondPage.contains(QStringLiteral("第2页")));
    // The first data row must not come again on page 2: the rows go on there instead of starting
    // over.
    EXPECT_FALSE(secondPage.contains(QStringLiteral("r1c1")));
}

// Odd or even pages and several copies make one file with just those pages.
TEST(PdfOutput, OddOrEvenPagesAndCopiesMakeOneFile)
{
    PageDocument doc;
    doc.pages.resize(5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("偶数页.pdf"));
    // Of the pages 1 to 5, 2 and 4 are even; two copies of them make the four pages expected
    // below.
    ASSERT_TRUE(writePdf(doc, pdf, 1, 5, 2, nullptr, PageParity::Even));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("偶数页.pdf")});
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    EXPECT_FALSE(writePdf(doc, pdf, 1, 1, 1, nullptr, PageParity::Even)); // no even page in range

    // Through the PDF printer: one file dialog, opened in the documents folder, one file.
    ScriptedResponder ui;
    int dialogs = 0;
    const QString chosen = dir.filePath(QStringLiteral("奇数页.pdf"));
    // The handler counts its calls, so a dialog shown again for the second copy or for each page
    // would be noticed.
    ui.onDialog([&](QDialog &d) {
        ++dialogs;
        auto &fd = dynamic_cast<QFileDialog &>(d);
        EXPECT_EQ(fd.directory().absolutePath(), QDir(documentsFolder()).absolutePath());
        fd.selectFile(chosen);
        return QDialog::Accepted;
    });
    PrintRequest odd;
    odd.printer = pdfPrinterName();
    odd.fromPage = 1;
    odd.toPage = 5;
    odd.copies = 2;
    odd.parity = PageParity::Odd;
    // The real printer access is used here, not the recording one, so the request goes through the
    // file dialog to a file on disk.
    SystemPrinterAccess printers;
    ASSERT_TRUE(printers.print(doc, odd));
    EXPECT_EQ(dialogs, 1);
    // Pages 1, 3 and 5 in two copies make six.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {chosen}).contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))));
}

// Widths the real fonts have measured are kept: a text measured again, after
// many others have pushed the kept widths out, measures as a fresh measurer
// finds it, in each font.
TEST(PdfOutput, RealFontWidthsMeasuredAgainAreTheSame)
{
    const QtFontMeasurer kept;
    const FontSpec body{QStringLiteral("宋体"), 9, false};
    const FontSpec title{QStringLiteral("宋体"), 16, true};
    const QString text = QStringLiteral("物料档案 LM358DR 1,234.50");
    const QSizeF first = kept.measure(text, body);
    EXPECT_GT(first.width(), 0);
    EXPECT_EQ(kept.measure(text, body), first);
    // Five thousand different texts, to push the first one out of the kept widths.
    for (int i = 0; i < 5000; ++i)
        kept.measure(QStringLiteral("第%1页  ").arg(i), body);
    EXPECT_EQ(kept.measure(text, body), first);
    // The same text has been measured in the body font before. Comparing with a fresh measurer
    // shows that the kept width is not handed out for another font.
    EXPECT_EQ(kept.measure(text, title), QtFontMeasurer().measure(text, title));
    EXPECT_GT(kept.measure(text, title).width(), first.width());
}
