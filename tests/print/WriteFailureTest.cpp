#include "db/DbError.h"
#include "print/GridExport.h"
#include "print/PrintOptionsDialog.h"
#include "print/PrinterAccess.h"
#include "print/SafeFile.h"
#include "print/SpreadsheetPrint.h"
#include "print/XlsxWorkbook.h"
#include "PrintTestSupport.h"
#include "SmallDisk.h"
#include "support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

QString programFile(const QString &name)
{
    return QDir(QStringLiteral(LANYUE_PROGRAM_DIR)).filePath(name);
}

// Enough rows that every kind writes more than a block.
PrintGrid bigGrid()
{
    return makePrintGrid({{QStringLiteral("物料编码"), QStringLiteral("物料名称"), QStringLiteral("数量")}}, 400);
}

// Pages with text on them, so that the PDF is more than its header.
PageDocument textPages(int n)
{
    PageDocument doc;
    doc.pages.resize(n);
    for (int p = 0; p < n; ++p)
        for (int line = 0; line < 40; ++line) {
            TextItem t;
            t.text = QStringLiteral("第%1页 第%2行 LM358DR 1,234.50 深圳华强电子").arg(p + 1).arg(line + 1);
            t.box = QRectF(1000, 1000 + line * 300, 9000, 280);
            t.font = FontSpec{QStringLiteral("宋体"), 9, false};
            doc.pages[p].items.append(t);
        }
    return doc;
}

QString xlsxError(const std::function<void()> &action)
{
    try {
        action();
    } catch (const XlsxError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

const QString kFull = QStringLiteral("磁盘空间不足,文件无法写入: ");
const QString kNotWritable = QStringLiteral("文件无法写入: ");

} // namespace

// Every kind of file the program writes, onto a disk that is full, one that
// is read-only and a folder that is not there: refused in the program's
// words naming the file (the folder), and nothing left under the name, not
// even an empty file.
TEST(WriteFailure, EveryWriterTellsAFullOrReadOnlyDiskOrAMissingFolderAndLeavesNoFile)
{
    const PrintGrid grid = bigGrid();
    const PageDocument pages = textPages(3);
    struct Writer {
        const char *what;
        const char *file;
        std::function<QString(const QString &)> write; // the error told; "" when written
    };
    const QVector<Writer> writers{
        {"spreadsheet export", "清单.xlsx",
         [&](const QString &path) {
             QString e;
             return exportPrintGrid(grid, path, ExportKind::Spreadsheet, &e) ? QString() : e;
         }},
        {"html export", "清单.htm",
         [&](const QString &path) {
             QString e;
             return exportPrintGrid(grid, path, ExportKind::Html, &e) ? QString() : e;
         }},
        {"text export", "清单.txt",
         [&](const QString &path) {
             QString e;
             return exportPrintGrid(grid, path, ExportKind::Text, &e) ? QString() : e;
         }},
        {"pdf", "报表.pdf",
         [&](const QString &path) {
             QString e;
             return writePdf(pages, path, 1, 3, 1, &e) ? QString() : e;
         }},
        {"filled template", "合同.xlsx",
         [&](const QString &path) {
             auto book = XlsxWorkbook::open(programFile(QStringLiteral("销售合同.xlsx")));
             for (int r = 0; r < 300; ++r)
                 book->sheet(0)->setText(40 + r, 1, QStringLiteral("第%1行的文字").arg(r));
             const QString e = xlsxError([&] { book->saveAs(path); });
             return e == QStringLiteral("(no error)") ? QString() : e;
         }},
    };

    QTemporaryDir dir;
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        // The same write goes through where there is room.
        const QString fine = dir.filePath(QString::fromUtf8(w.file));
        EXPECT_EQ(w.write(fine), QString());
        EXPECT_GT(QFileInfo(fine).size(), 0);

        const QString nowhere = dir.filePath(QStringLiteral("无此文件夹/") + QString::fromUtf8(w.file));
        EXPECT_EQ(w.write(nowhere), QStringLiteral("文件夹不存在: ") + dir.filePath(QStringLiteral("无此文件夹")));
    }

    SmallDisk full(SmallDisk::Full);
    SmallDisk readOnly(SmallDisk::ReadOnly, {QStringLiteral("旧.txt")});
    if (!full.ok() || !readOnly.ok())
        GTEST_SKIP() << full.why().toStdString() << readOnly.why().toStdString();
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        const QString onFull = full.filePath(QString::fromUtf8(w.file));
        EXPECT_EQ(w.write(onFull), kFull + onFull);
        EXPECT_EQ(full.files(), QStringList());

        const QString onReadOnly = readOnly.filePath(QString::fromUtf8(w.file));
        EXPECT_EQ(w.write(onReadOnly), kNotWritable + onReadOnly);
        const QString old = readOnly.filePath(QStringLiteral("旧.txt"));
        EXPECT_EQ(w.write(old), kNotWritable + old);
        EXPECT_EQ(readOnly.files(), QStringList{QStringLiteral("旧.txt")});
    }
}

// Only a file is ever replaced: never a device (as root, a temporary file
// renamed over /dev/full would take its place) or a folder.
TEST(WriteFailure, OnlyAFileIsReplaced)
{
    QTemporaryDir dir;
    int called = 0;
    const auto writer = [&](const QString &, QString &) { return ++called, true; };
    QString error;
    EXPECT_FALSE(writeFileReplacing(QStringLiteral("/dev/full"), writer, &error));
    EXPECT_EQ(error, kNotWritable + QStringLiteral("/dev/full"));
    EXPECT_FALSE(writeFileReplacing(dir.path(), writer, &error));
    EXPECT_EQ(error, kNotWritable + dir.path());
    EXPECT_FALSE(writeFileReplacing(QStringLiteral(" "), writer, &error));
    EXPECT_EQ(error, QStringLiteral("未指定文件名"));
    EXPECT_EQ(called, 0);
}

// A PDF printed onto a full disk is not told done: the print dialog tells
// why and stays open for another file or printer; the export tells its
// reason below its own words.
TEST(WriteFailure, ThePrintDialogTellsAPdfOrExportTheDiskDidNotTake)
{
    SmallDisk full(SmallDisk::Full);
    if (!full.ok())
        GTEST_SKIP() << full.why().toStdString();
    const PageDocument doc = textPages(2);
    const PrintGrid grid = bigGrid();
    const QString pdf = full.filePath(QStringLiteral("报表.pdf"));
    {
        ScriptedResponder ui;
        ui.onDialog([&](QDialog &d) {
            dynamic_cast<QFileDialog &>(d).selectFile(pdf);
            return QDialog::Accepted;
        });
        ui.answer(ResultOk);
        DY_DytsFrm dlg(doc, 1, pdfPrinterName(), &grid);
        dlg.QdCommand->click();
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("PDF文件未能生成!\n") + kFull + pdf});
        EXPECT_EQ(ui.messages().value(0).icon, IconStop);
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(full.files(), QStringList());
    }
    {
        // A print the operator cancels at the file choice closes the dialog
        // as the original's cancelled prints do.
        ScriptedResponder ui;
        ui.onDialog([](QDialog &) { return QDialog::Rejected; });
        DY_DytsFrm dlg(doc, 1, pdfPrinterName(), &grid);
        EXPECT_TRUE(dlg.Output_Printer());
        EXPECT_EQ(ui.texts(), QStringList());
    }
    {
        const QString sheet = full.filePath(QStringLiteral("清单.xlsx"));
        ScriptedResponder ui;
        ui.onDialog([&](QDialog &d) {
            dynamic_cast<QFileDialog &>(d).selectFile(sheet);
            return QDialog::Accepted;
        });
        ui.answer(ResultOk);
        DY_DytsFrm dlg(doc, 1, pdfPrinterName(), &grid);
        dlg.OutputOption[1]->setChecked(true);
        EXPECT_FALSE(dlg.ExportToFile());
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("导出文件未完成!\n") + kFull + sheet});
        EXPECT_EQ(full.files(), QStringList());
    }
}

// A printer the fake makes fail: the dialog shows its words and stays.
TEST(WriteFailure, AFailedPrintKeepsThePrintDialogOpen)
{
    RecordingPrinters printers;
    printers.outcome = PrintOutcome::failed(QStringLiteral("打印机无法打印: HP LaserJet"));
    const PageDocument doc = textPages(1);
    ScriptedResponder ui;
    ui.answer(ResultOk);
    DY_DytsFrm dlg(doc, 1, QStringLiteral("HP LaserJet"), nullptr);
    dlg.QdCommand->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("打印机无法打印: HP LaserJet")});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(printers.jobs.size(), 1);
}

// A spreadsheet print whose reading fails tells it in the program's words;
// the driver's text (a table's name) stays in the log, and no file is made.
TEST(WriteFailure, ASpreadsheetPrintTellsADatabaseFailureInItsOwnWords)
{
    QTemporaryDir out;
    const SpreadsheetPrint print(QStringLiteral(LANYUE_PROGRAM_DIR), out.path());
    const struct {
        DbError::Kind kind;
        QString told;
    } cases[] = {
        {DbError::Other, QStringLiteral("读取打印数据时出现错误,文件未生成: ") + print.outputFile("Q1", "QUOTATION")},
        {DbError::ConnectionLost, QStringLiteral("帐套数据库连接失败!")},
    };
    for (const auto &c : cases) {
        const PrintResult r = print.fill(QStringLiteral("Q1"), QStringLiteral("QUOTATION"), QStringLiteral("QUOTATION.xlsx"),
                                         [&](XlsxSheet &) { throw DbError(c.kind, QStringLiteral("no such table: Xs_Quo")); });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.told);
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
