/*
 * Exercises reading, editing and saving Excel workbooks against real templates and a small
 * hand-made package. Most tests open a workbook, edit it through a sheet pointer obtained from the
 * book, save to a temporary folder, then open the saved file again and check that second book, so
 * the expectations cover what reached the disk and not only what memory held. Rows and columns
 * count from 1, and a range is given as first row, first column, last row, last column. The last
 * test provokes failures and compares their full messages.
 */
#include "print/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

using ly::Decimal;
using ly::XlsxError;
using ly::XlsxRange;
using ly::XlsxWorkbook;

namespace {

// LANYUE_PROGRAM_DIR has to be a string literal set at build time, since QStringLiteral accepts
// nothing else. The tests need the templates in that folder.
QString programFile(const QString &name)
{
    return QDir(QStringLiteral(LANYUE_PROGRAM_DIR)).filePath(name);
}

// Runs the action and hands back the message of the XlsxError it throws. An exception of another
// type passes through and fails the test. With no exception the failure is recorded here and an
// empty string returned, so the caller's comparison still runs.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const XlsxError &e) {
        return e.message();
    }
    ADD_FAILURE() << "no XlsxError";
    return {};
}

// A package written by hand: inline strings, rows and cells without their
// references, no shared-string part.
void writeBareWorkbook(const QString &path)
{
    // The byte arrays must outlive zip_close, because the archive borrows their memory until then.
    // In the sheet, the first row leaves the positions of A1 and B1 to be counted from their
    // order. The second row has no number of its own, and its single cell says C2, so A2 and B2 do
    // not exist.
    const QList<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c t="inlineStr"><is><t xml:space="preserve"> 合计 </t></is></c><c><v>12.5</v></c></row><row><c r="C2" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c></row></sheetData></worksheet>)"},
    };
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails when it
    // opens the file.
    ASSERT_NE(za, nullptr);
    for (const auto &[name, data] : parts) {
        // The final 0 tells libzip not to free the buffer, which stays owned by the list above.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip reads the sources and writes the archive here, so a write error shows up in this
    // result and not in the calls before.
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace

TEST(XlsxWorkbook, ReadsTheTemplateWithItsLabelsAndMerges)
{
    auto book = XlsxWorkbook::open(programFile(QStringLiteral("PROFORMA INVOICE.xlsx")));
    ly::XlsxSheet *sheet = book->sheet(QStringLiteral("Sheet1"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(4, 1), QStringLiteral("PROFORMA INVOICE"));
    EXPECT_EQ(sheet->text(6, 4), QStringLiteral("Date: ")); // the blank after the label survives
    EXPECT_EQ(sheet->text(16, 10), QStringLiteral("Unit Price (USD)"));
    EXPECT_EQ(sheet->text(18, 1), QString());
    // Row 18, columns 1 to 3: a merge within a single row.
    EXPECT_TRUE(sheet->merges().contains(XlsxRange{18, 1, 18, 3}));
    EXPECT_EQ(book->sheet(QStringLiteral("Sheet2")), nullptr);
}

TEST(XlsxWorkbook, WrittenValuesReadBackFromTheSavedFileAndTheTemplateStaysAsItWas)
{
    QTemporaryDir dir;
    const QString templ = programFile(QStringLiteral("销售合同.xlsx"));
    const QString out = dir.filePath(QStringLiteral("合同 S-001.xlsx"));
    {
        // The inner scope destroys the first book before the saved file is opened, so nothing
        // below can be answered from its memory.
        auto book = XlsxWorkbook::open(templ);
        ly::XlsxSheet *s = book->sheet(0);
        s->appendText(6, 4, QStringLiteral("2024-05-01"));
        // setValue picks the cell type from the text: 1500 becomes a number, while 0805 has to
        // remain text or its zero would be lost.
        s->setValue(13, 7, QStringLiteral("1500"));
        s->setValue(13, 9, QStringLiteral("0.35"));
        s->setValue(13, 1, QStringLiteral("0805")); // a code with a leading zero stays text
        s->setText(13, 4, QStringLiteral("销 售 合 同"));   // a text the template already holds
        s->setNumber(40, 2, Decimal::fromString(u"-7.25")); // a row and cell the sheet lacks
        // Cell (3, 1) held the same text that was just written to (13, 4). Only this cell may
        // change: if the replacement altered a string entry shared by both, the check of (13, 4)
        // below would fail.
        s->replaceInText(3, 1, QStringLiteral("合 同"), QStringLiteral("订 单"));
        book->saveAs(out);
    }
    auto back = XlsxWorkbook::open(out);
    ly::XlsxSheet *s = back->sheet(0);
    EXPECT_EQ(s->text(6, 4), QStringLiteral("签订日期: 2024-05-01"));
    EXPECT_EQ(s->text(13, 7), QStringLiteral("1500"));
    EXPECT_TRUE(s->isNumber(13, 7));
    EXPECT_EQ(s->text(13, 9), QStringLiteral("0.35"));
    EXPECT_FALSE(s->isNumber(13, 1));
    EXPECT_EQ(s->text(13, 1), QStringLiteral("0805"));
    EXPECT_EQ(s->text(13, 4), QStringLiteral("销 售 合 同"));
    EXPECT_EQ(s->text(40, 2), QStringLiteral("-7.25"));
    EXPECT_EQ(s->text(3, 1), QStringLiteral("销 售 订 单"));
    // Untouched cells keep their shared strings.
    EXPECT_EQ(s->text(2, 1), QStringLiteral("泓睿電子有限公司"));
    EXPECT_EQ(s->text(11, 1), QStringLiteral("产品名称"));

    // Opening the template afresh shows that the edits went to the output only: the date label is
    // bare again and (13, 7) is empty.
    auto original = XlsxWorkbook::open(templ);
    EXPECT_EQ(original->sheet(0)->text(6, 4), QStringLiteral("签订日期: "));
    EXPECT_EQ(original->sheet(0)->text(13, 7), QString());
}

TEST(XlsxWorkbook, RowCopiesCarryStylesAndMergesAndPushTheRestDown)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("rows.xlsx"));
    {
        auto book = XlsxWorkbook::open(programFile(QStringLiteral("PROFORMA INVOICE.xlsx")));
        ly::XlsxSheet *s = book->sheet(0);
        // Marks the line row before it is copied, so that the copies can be recognised by their
        // content.
        s->setText(21, 1, QStringLiteral("TI"));
        // The copy of row 21 becomes row 22, and the former row 22 moves to 23. The next call
        // copies that copy, so merges and text must survive a second generation.
        s->insertRowCopy(21, 22);
        s->insertRowCopy(22, 23);
        book->saveAs(out);
    }
    auto back = XlsxWorkbook::open(out);
    ly::XlsxSheet *s = back->sheet(0);
    // The copies hold what the line row held, and have its merged cells.
    EXPECT_EQ(s->text(22, 1), QStringLiteral("TI"));
    EXPECT_EQ(s->text(23, 1), QStringLiteral("TI"));
    const QVector<XlsxRange> merges = s->merges();
    for (int row : {21, 22, 23}) {
        EXPECT_TRUE(merges.contains(XlsxRange{row, 1, row, 3})) << row;
        EXPECT_TRUE(merges.contains(XlsxRange{row, 10, row, 11})) << row;
    }
    // What stood below moved down two rows with its merges.
    EXPECT_EQ(s->text(24, 8), QStringLiteral("Currency: USD"));
    EXPECT_EQ(s->text(25, 8), QStringLiteral("TOTAL AMOUNT (USD):"));
    EXPECT_EQ(s->text(28, 1), QStringLiteral("Remark: "));
    EXPECT_TRUE(merges.contains(XlsxRange{28, 1, 28, 12}));
    // The remark's merge now lies on row 28, so its old place, 28 - 2 = 26, must no longer be
    // listed. A merge that was duplicated instead of moved would be caught here.
    EXPECT_FALSE(merges.contains(XlsxRange{26, 1, 26, 12}));
    EXPECT_TRUE(merges.contains(XlsxRange{16, 1, 16, 3})); // above: unchanged
    EXPECT_EQ(s->text(16, 1), QStringLiteral("Brand"));
    // Two insertions add two rows: a last row of 35 means 33 before them.
    EXPECT_EQ(s->lastRow(), 35);
}

TEST(XlsxWorkbook, ReadsInlineStringsAndAddsASharedStringPartWhenItHasNone)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx"));
    writeBareWorkbook(bare);
    const QString out = dir.filePath(QStringLiteral("bare-out.xlsx"));
    {
        auto book = XlsxWorkbook::open(bare);
        EXPECT_EQ(book->sheetNames(), QStringList{QStringLiteral("Data")});
        ly::XlsxSheet *s = book->sheet(QStringLiteral("Data"));
        EXPECT_EQ(s->text(1, 1), QStringLiteral(" 合计 "));
        EXPECT_EQ(s->text(1, 2), QStringLiteral("12.5"));
        // The cell's text is split into two formatted runs, "a" and "b", which are read as one
        // string.
        EXPECT_EQ(s->text(2, 3), QStringLiteral("ab"));
        // The appended text follows the inline string's trailing blank, so both outer blanks of
        // the label must be kept.
        s->appendText(1, 1, QStringLiteral("100.00"));
        // Row 2 holds only C2 so far; this adds a cell to the left of it, and C2 must still read
        // "ab" afterwards.
        s->setText(2, 1, QStringLiteral("新"));
        book->saveAs(out);
    }
    auto back = XlsxWorkbook::open(out);
    ly::XlsxSheet *s = back->sheet(0);
    EXPECT_EQ(s->text(1, 1), QStringLiteral(" 合计 100.00"));
    EXPECT_EQ(s->text(2, 1), QStringLiteral("新"));
    EXPECT_EQ(s->text(2, 3), QStringLiteral("ab"));
    EXPECT_EQ(s->text(1, 2), QStringLiteral("12.5"));
}

TEST(XlsxWorkbook, FailuresNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("不存在.xlsx"));
    EXPECT_EQ(errorOf([&] { XlsxWorkbook::open(missing); }), QStringLiteral("文件不存在: ") + missing);

    const QString text = dir.filePath(QStringLiteral("plain.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing flushes the text, so the next open meets a file that exists but is no zip archive.
    f.close();
    EXPECT_EQ(errorOf([&] { XlsxWorkbook::open(text); }), QStringLiteral("文件不是有效的Excel工作簿: ") + text);

    auto book = XlsxWorkbook::open(programFile(QStringLiteral("PROFORMA INVOICE.xlsx")));
    // The message names the absent folder, not the output file.
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    EXPECT_EQ(errorOf([&] { book->saveAs(noFolder); }),
              QStringLiteral("文件夹不存在: ") + dir.filePath(QStringLiteral("no/such/folder")));
    const QString templ = book->path();
    // A book refuses to save over the path it was opened from.
    EXPECT_EQ(errorOf([&] { book->saveAs(templ); }), QStringLiteral("文件无法写入: ") + templ);

    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // The folder can be listed and entered, but without the write bit no file can be created in
    // it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString inLocked = locked + QStringLiteral("/out.xlsx");
    if (QFile probe(locked + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.close(); // running as root: permissions do not stop writing
        QFile::remove(probe.fileName());
    } else {
        EXPECT_EQ(errorOf([&] { book->saveAs(inLocked); }), QStringLiteral("文件无法写入: ") + inLocked);
    }
    // Write access is restored before the temporary folder is removed at the end of the test.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
