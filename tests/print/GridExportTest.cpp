/*
 * Checks that exportPrintGrid writes one small grid correctly as a spreadsheet, as HTML and as
 * tab-separated text, and that a failed write leaves the target as it was. exportGrid() builds the
 * same four rows each time, so an expected string can be traced back to one cell there. Results
 * are read back with unzip, QTextDocument or a plain file read. The last test goes from the
 * options dialog through the file dialog to the closing message, with ScriptedResponder acting as
 * the operator.
 */
#include "print/GridExport.h"
#include "print/PrintOptionsDialog.h"
#include "print/PrivateFolder.h"
#include "print/XlsxWorkbook.h"
#include "print/SafeFile.h"
#include "PrintTestSupport.h"
#include "support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// "物料" over two header rows, "库存" over 数量 and 金额; a code column whose
// "007" must stay text, and number columns.
PrintGrid exportGrid()
{
    PrintGrid g = makePrintGrid({{QStringLiteral("物料"), QStringLiteral("库存"), QStringLiteral("库存")},
                                 {QStringLiteral("物料"), QStringLiteral("数量"), QStringLiteral("金额")}},
                                2, 1500);
    g.setText(2, 0, QStringLiteral("007"));
    g.setText(2, 1, QStringLiteral("12"));
    g.setText(2, 2, QStringLiteral("1234.5"));
    g.setText(3, 0, QStringLiteral("A<1> & 芯片"));
    g.setText(3, 1, QStringLiteral("-3.25"));
    // An empty last cell still gets its separator in the text export, so that row ends in a tab
    // and a newline.
    g.setText(3, 2, QString());
    g.column(1).alignment = 7;
    g.column(2).alignment = 6;
    // Only the HTML shows 1,234.50. The spreadsheet keeps 1234.5 and carries the format in a cell
    // style, and the text export writes 1234.5 unformatted.
    g.column(2).format = QStringLiteral("#,##0.00");
    return g;
}

QString readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty string, so comparisons with non-empty text
    // fail. Without the Text flag, line ends stay as written.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    // Needs an unzip program on the path. If it is missing, the output is empty, which the
    // isEmpty() assertion in the spreadsheet test turns into a failure.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(GridExport, SpreadsheetKeepsMergesWidthsAndNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("物料.xlsx"));
    ASSERT_TRUE(exportPrintGrid(exportGrid(), path, ExportKind::Spreadsheet));
    const QString sheet = unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // Grid rows and columns count from 0, sheet cells from A1: 物料 at (0,0) to (1,0) becomes A1:A2,
    // and 库存 at (0,1) to (0,2) becomes B1:C1.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"A1:A2\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"B1:C1\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"")));
    // Numbers as numbers (no t="s"), the code as a shared string.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"C3\" s=\"\\d+\"><v>1234.5</v></c>"))));
    // The style is optional here because column 1 has an alignment but no number format; column 2
    // has a format, so C3 above must name a style.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B4\"( s=\"\\d+\")?><v>-3.25</v></c>"))));
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A3\" t=\"s\">"))));
    const QString strings = unzipEntry(path, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(QStringLiteral("007")));
    EXPECT_TRUE(strings.contains(QStringLiteral("A&lt;1&gt; &amp; 芯片")));
    const QString styles = unzipEntry(path, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
}

TEST(GridExport, HtmlSpansAndTabSeparatedText)
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("a.htm"));
    ASSERT_TRUE(exportPrintGrid(exportGrid(), html, ExportKind::Html));
    const QString content = readAll(html);
    EXPECT_TRUE(content.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QTextDocument doc;
    doc.setHtml(content);
    QTextTable *table = nullptr;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(f)))
            break;
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 4);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 2);
    auto cellText = [&](int r, int c) {
        QTextCursor cur = table->cellAt(r, c).firstCursorPosition();
        cur.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cur.selectedText();
    };
    EXPECT_EQ(cellText(0, 1), QStringLiteral("库存"));
    EXPECT_EQ(cellText(2, 2), QStringLiteral("1,234.50"));
    EXPECT_EQ(cellText(3, 0), QStringLiteral("A<1> & 芯片"));

    // The word-processor kind is the same HTML.
    const QString word = dir.filePath(QStringLiteral("a.doc"));
    // Text is passed as the second argument, yet the result must equal the HTML, so the .doc
    // suffix has to win over it.
    ASSERT_TRUE(exportPrintGrid(exportGrid(), word, exportKindOfFile(word, ExportKind::Text)));
    EXPECT_EQ(readAll(word), content);

    const QString text = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(exportPrintGrid(exportGrid(), text, ExportKind::Text));
    // Merged headers are not collapsed: 库存 stands in both columns and 物料 in both rows, which keeps
    // three fields on each line.
    EXPECT_EQ(readAll(text), QStringLiteral("物料\t库存\t库存\n物料\t数量\t金额\n007\t12\t1234.5\nA<1> & 芯片\t-3.25\t\n"));
}

TEST(GridExport, FailureLeavesNoFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    // The test never creates the folder, so the export has nowhere to write and must return false.
    EXPECT_FALSE(exportPrintGrid(exportGrid(), dir.filePath(QStringLiteral("missing/a.xlsx")), ExportKind::Spreadsheet));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/a.xlsx"))));

    const QString path = dir.filePath(QStringLiteral("old.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString error;
    // The writer leaves a half-written file at the temporary path and returns false; the checks
    // below want that file gone and the target unchanged.
    EXPECT_FALSE(writeFileReplacing(
        path,
        [](const QString &temp, QString &why) {
            QFile f(temp);
            f.open(QIODevice::WriteOnly);
            f.write("half");
            why = QStringLiteral("Zip generic error ZIP_ERRNO while creating the xlsx file.");
            return false;
        },
        &error));
    // The writer's own words go to the log; the operator reads the program's.
    EXPECT_EQ(error, QStringLiteral("文件无法写入: ") + path);
    EXPECT_EQ(readAll(path), QStringLiteral("old"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.txt")});
}

TEST(GridExport, PrintOptionsDialogExportsThroughTheFileDialog)
{
    RecordingPrinters printers;
    QTemporaryDir dir;
    const PrintGrid grid = exportGrid();
    PageDocument doc;
    doc.pages.resize(2);
    const QString path = dir.filePath(QStringLiteral("清单"));
    {
        ScriptedResponder ui;
        // Has to be registered before the click, since the file dialog runs inside it. The preset
        // folder and filter are checked before the handler picks another filter.
        ui.onDialog([&](QDialog &d) {
            auto &fd = dynamic_cast<QFileDialog &>(d);
            EXPECT_EQ(fd.windowTitle(), QStringLiteral("报表输出到文件"));
            EXPECT_EQ(fd.directory().absolutePath(), QDir(documentsFolder()).absolutePath());
            EXPECT_EQ(fd.selectedNameFilter(), QStringLiteral("Excel 文件 (*.xlsx)"));
            fd.selectNameFilter(QStringLiteral("纯文本(*.txt)"));
            fd.selectFile(path);
            return QDialog::Accepted;
        });
        ui.answer(ResultOk);
        DY_DytsFrm dlg(doc, 1, QString(), &grid);
        dlg.OutputOption[1]->setChecked(true);
        dlg.QdCommand->click();
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("导出成功!")});
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(readAll(path + QStringLiteral(".txt")).startsWith(QStringLiteral("物料\t库存")));
        EXPECT_TRUE(printers.jobs.isEmpty());
    }
    {
        // A spreadsheet named ".xls" is written as what it is: an .xlsx
        // workbook, under that name, readable by its owner only.
        ScriptedResponder ui;
        ui.onDialog([&](QDialog &d) {
            dynamic_cast<QFileDialog &>(d).selectFile(dir.filePath(QStringLiteral("库存.xls")));
            return QDialog::Accepted;
        });
        ui.answer(ResultOk);
        DY_DytsFrm dlg(doc, 1, QString(), &grid);
        dlg.OutputOption[1]->setChecked(true);
        EXPECT_TRUE(dlg.ExportToFile());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("库存.xls"))));
        const QString xlsx = dir.filePath(QStringLiteral("库存.xlsx"));
        EXPECT_TRUE(XlsxWorkbook::open(xlsx) != nullptr);
        // Qt also reports the current user's rights in the User flags, so these are masked out;
        // what remains must be exactly the owner's, and a group or other bit fails the test.
        EXPECT_EQ(QFile::permissions(xlsx) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        // The added letter follows the case of the suffix: .XLS gives .XLSX, while .xls above gave
        // .xlsx.
        EXPECT_EQ(exportFileName(QStringLiteral("A.XLS"), ExportKind::Spreadsheet), QStringLiteral("A.XLSX"));
    }
    {
        ScriptedResponder ui;
        ui.onDialog([](QDialog &) { return QDialog::Rejected; });
        ui.answer(ResultOk);
        DY_DytsFrm dlg(doc, 1, QString(), &grid);
        dlg.OutputOption[1]->setChecked(true);
        // Cancelling the file dialog returns false, but the operator still gets a message, with
        // the information icon.
        EXPECT_FALSE(dlg.ExportToFile());
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("导出文件未完成!")});
        EXPECT_EQ(ui.messages().first().icon, IconInformation);
    }
}
