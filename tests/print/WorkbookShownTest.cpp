/*
 * Writes small workbooks to a temporary folder, opens them and compares what the cells show, what
 * they store and what a save leaves in the file. shownBook supplies the cells, foreignPackage
 * wraps them into a package, and written turns the bytes into a path that XlsxWorkbook::open can
 * take. The tests that save look at the raw part through partOf and then open the file again, so
 * that the writing and the reading are each checked. The escape decoder and the date formats are
 * also tested directly, without a workbook.
 */
#include "print/XlsxPackage.h"
#include "print/XlsxValues.h"
#include "print/XlsxWorkbook.h"
#include "WorkbookBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// Day numbers of the 1900 date system; a 1904 workbook holds the same days
// 1462 lower.
constexpr double kMarch1 = 45352;               // 2024-03-01
// 14:30 is 14.5 / 24 = 0.6041666667 of a day. The rounded fraction gives a hair over 52200
// seconds, so a reader has to round to reach 14:30:00.
constexpr double kMarch5At1430 = 45356.6041666667; // 2024-03-05 14:30

// Ten fixed decimals keep the time of day: 45352 becomes "43890.0000000000" for a 1904 workbook,
// and the fraction of 14:30 comes through whole.
QByteArray day(double serial, bool from1904)
{
    return QByteArray::number(from1904 ? serial - 1462 : serial, 'f', 10);
}

// One row of the cases below, in the date system asked for.
ForeignBook shownBook(bool prefixed, const QByteArray &date1904)
{
    // These two spellings switch the date system. An empty value or "0" leaves the serials in the
    // 1900 system. The test below repeats this condition, and the two must agree.
    const bool from1904 = date1904 == "1" || date1904 == "true";
    ForeignBook b;
    b.prefixed = prefixed;
    b.date1904 = date1904;
    // Cells A1 to D1 point at these by index, 0 to 3, so their order matters.
    b.strings = {"Data_x001B_[32m1", "_x000D_", "_x005F_x0000_", "a_x000d__x000A_b"};
    // Row 1 holds each kind of text: shared strings, inline text, a formula's string result, and
    // in G1 two runs that must be joined. Row 2 holds dates, booleans and numbers, where s is an
    // index into the cellXfs list of foreignPackage. I2 is the one date stored as ISO text, not as
    // a serial, so it is the same in both date systems.
    b.rows = R"(<NS:row r="1"><NS:c r="A1" t="s"><NS:v>0</NS:v></NS:c><NS:c r="B1" t="s"><NS:v>1</NS:v></NS:c>)"
             R"(<NS:c r="C1" t="s"><NS:v>2</NS:v></NS:c><NS:c r="D1" t="s"><NS:v>3</NS:v></NS:c>)"
             R"(<NS:c r="E1" t="inlineStr"><NS:is><NS:t>x_x0009_y</NS:t></NS:is></NS:c>)"
             R"(<NS:c r="F1" t="str"><NS:f>"x"</NS:f><NS:v>_x0041__x005f_x0042_</NS:v></NS:c>)"
             R"(<NS:c r="G1" t="inlineStr"><NS:is><NS:r><NS:t>_x0041_</NS:t></NS:r><NS:r><NS:t>B</NS:t></NS:r></NS:is></NS:c></NS:row>)"
             R"(<NS:row r="2"><NS:c r="A2" s="1"><NS:v>)" + day(kMarch1, from1904) + R"(</NS:v></NS:c>)"
             R"(<NS:c r="B2" s="3"><NS:v>)" + day(kMarch5At1430, from1904) + R"(</NS:v></NS:c>)"
             R"(<NS:c r="C2" s="2"><NS:v>)" + day(kMarch1, from1904) + R"(</NS:v></NS:c>)"
             R"(<NS:c r="D2" s="4"><NS:v>)" + day(kMarch5At1430, from1904) + R"(</NS:v></NS:c>)"
             R"(<NS:c r="E2" t="b"><NS:v>1</NS:v></NS:c><NS:c r="F2" t="b"><NS:v>0</NS:v></NS:c>)"
             R"(<NS:c r="G2" s="5"><NS:v>12.5</NS:v></NS:c><NS:c r="H2"><NS:v>45352</NS:v></NS:c>)"
             R"(<NS:c r="I2" s="1" t="d"><NS:v>2024-03-05T14:30:00</NS:v></NS:c></NS:row>)";
    return b;
}

// A file of the same name is overwritten, which lets a loop use one name for every round. The file
// lasts as long as dir does.
QString written(const QByteArray &bytes, QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    return path;
}

// Returns a value, so it cannot use the ASSERT macros, which need a void function. A part that is
// not found is recorded as a failure and comes back as empty bytes.
QByteArray partOf(const QString &path, const QString &part)
{
    QVector<xlsx::PackageEntry> entries;
    EXPECT_EQ(xlsx::readPackage(path, entries), xlsx::PackageRead::Whole);
    for (const xlsx::PackageEntry &e : entries)
        if (e.name == part)
            return e.data;
    ADD_FAILURE() << "no part " << part.toStdString();
    return {};
}

} // namespace

// A cell reads as the spreadsheet shows it, whichever date system the
// workbook keeps and whatever prefix its parts give their names: escapes
// decoded in every kind of text, dates as their formats show them, booleans
// as TRUE and FALSE.
TEST(XlsxShownValues, CellsReadAsTheSpreadsheetShowsThemInEitherDateSystemAndUnderAnyPrefix)
{
    // Rows and columns count from 1. A stored value of "*" is not compared, because the serial in
    // the file differs between the date systems. H2 has the serial of a day but no date style, so
    // it must stay a plain number.
    const struct {
        int row, col;
        const char *shown;
        const char *stored; // nullptr: as shown
    } cells[] = {
        {1, 1, "Data\x1b[32m1", nullptr},      {1, 2, "\r", nullptr},
        {1, 3, "_x0000_", nullptr},            {1, 4, "a\r\nb", nullptr},
        {1, 5, "x\ty", nullptr},               {1, 6, "A_x0042_", nullptr},
        {1, 7, "AB", nullptr},                 {2, 1, "2024-03-01", "*"},
        {2, 2, "2024/3/5 14:30", "*"},         {2, 3, "2024/3/1", "*"},
        {2, 4, "2024-03-05 14:30:00", "*"},    {2, 5, "TRUE", "1"},
        {2, 6, "FALSE", "0"},                  {2, 7, "12.5", nullptr}, // a number format that is no date's
        {2, 8, "45352", nullptr},              {2, 9, "2024-03-05", "2024-03-05T14:30:00"},
    };
    // The four rounds cover the attribute left out, both spellings that mean 1904, and an explicit
    // "0", each date system once with prefixes and once without.
    const struct {
        bool prefixed;
        const char *date1904;
    } books[] = {{false, ""}, {true, "1"}, {false, "true"}, {true, "0"}};
    QTemporaryDir dir;
    for (const auto &b : books) {
        SCOPED_TRACE(QStringLiteral("prefixed %1, date1904 \"%2\"").arg(b.prefixed).arg(b.date1904).toStdString());
        const bool from1904 = QByteArray(b.date1904) == "1" || QByteArray(b.date1904) == "true";
        const auto book = XlsxWorkbook::open(written(foreignPackage(shownBook(b.prefixed, b.date1904)), dir, "b.xlsx"));
        EXPECT_EQ(book->dateSystem(), from1904 ? XlsxDateSystem::From1904 : XlsxDateSystem::From1900);
        XlsxSheet *sheet = book->sheet(QStringLiteral("Sheet1"));
        // Stops the test here, as the loop below would go through a null pointer.
        ASSERT_NE(sheet, nullptr);
        for (const auto &c : cells) {
            SCOPED_TRACE(cellRef(c.row, c.col).toStdString());
            EXPECT_EQ(sheet->shownText(c.row, c.col), QString::fromUtf8(c.shown));
            if (!c.stored) {
                EXPECT_EQ(sheet->text(c.row, c.col), QString::fromUtf8(c.shown));
            } else if (QByteArray(c.stored) != "*") {
                EXPECT_EQ(sheet->text(c.row, c.col), QString::fromUtf8(c.stored));
            }
        }
        // The expected days are the same in every round, though the serials in a 1904 file are
        // 1462 lower.
        EXPECT_EQ(sheet->dateTime(2, 2), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        EXPECT_EQ(sheet->dateTime(2, 1), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        // The format of I2 shows the day alone, yet the time in its stored text must survive.
        EXPECT_EQ(sheet->dateTime(2, 9), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        EXPECT_EQ(sheet->dateTime(1, 1), std::nullopt);
        // E2 stores "1", which would be a valid serial, but a boolean is no date.
        EXPECT_EQ(sheet->dateTime(2, 5), std::nullopt);
    }
}

// What the program writes into a workbook whose names carry a prefix
// carries that prefix too: a spreadsheet reads elements by their namespace,
// and an element without the prefix would stand in none.
TEST(XlsxShownValues, AWorkbookWithPrefixedNamesIsWrittenBackWithItsPrefixes)
{
    QTemporaryDir dir;
    const auto book = XlsxWorkbook::open(written(foreignPackage(shownBook(true, "1")), dir, "in.xlsx"));
    XlsxSheet *sheet = book->sheet(0);
    // Three different edits: a cell in a row the sheet lacks, a new cell J2 at the end of an
    // existing row, and a new text for a cell that has one.
    sheet->setText(4, 2, QStringLiteral("新行"));
    sheet->setValue(2, 10, QStringLiteral("5"));
    sheet->setText(1, 1, QStringLiteral("替换"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    book->saveAs(out);

    // The raw XML is checked because reopening proves nothing about prefixes: the reader takes
    // names with and without them.
    const QByteArray sheetXml = partOf(out, QString::fromLatin1(kSheetPart));
    const QByteArray stringsXml = partOf(out, QStringLiteral("xl/sharedStrings.xml"));
    for (const char *unprefixed : {"<row", "<c ", "<v>", "<sheetData"})
        EXPECT_FALSE(sheetXml.contains(unprefixed)) << unprefixed << " in " << sheetXml.constData();
    // B4 must come first in its row, with no empty A4 written before it.
    EXPECT_TRUE(sheetXml.contains(R"(<x:row r="4"><x:c r="B4" t="s"><x:v>)")) << sheetXml.constData();
    EXPECT_FALSE(stringsXml.contains("<si>") || stringsXml.contains("<t>")) << stringsXml.constData();

    const auto again = XlsxWorkbook::open(out);
    EXPECT_EQ(again->dateSystem(), XlsxDateSystem::From1904);
    EXPECT_EQ(again->sheet(0)->text(4, 2), QStringLiteral("新行"));
    EXPECT_EQ(again->sheet(0)->text(2, 10), QStringLiteral("5"));
    EXPECT_EQ(again->sheet(0)->text(1, 1), QStringLiteral("替换"));
    // B2 was not edited, so its style and the date system must both have survived. Were date1904
    // lost, the cell would show 2020/3/4.
    EXPECT_EQ(again->sheet(0)->shownText(2, 2), QStringLiteral("2024/3/5 14:30"));
}

// Texts XML cannot carry, and texts that read like an escape, are written
// as a spreadsheet writes them and read back as they were.
TEST(XlsxShownValues, TextsXmlCannotCarryAreWrittenEscapedAndReadBackAsTheyWere)
{
    QTemporaryDir dir;
    // XML 1.0 has no way to hold \x1b, and a parser turns a bare \r into \n. "_x0000_" would be
    // decoded on reading unless its first underscore is escaped. "x_x00_y" has only two hex
    // digits, so it is no escape and stays as it is.
    const QString texts[] = {QStringLiteral("一\r二"), QStringLiteral("Data\x1b[32m1"), QStringLiteral("_x0000_"),
                             QStringLiteral("_x005F_"), QStringLiteral("tab\tline\nend"), QStringLiteral("x_x00_y")};
    {
        const auto book = XlsxWorkbook::open(written(package(), dir, "in.xlsx"));
        for (int i = 0; i < int(std::size(texts)); ++i)
            book->sheet(0)->setText(2, i + 1, texts[i]);
        book->saveAs(dir.filePath(QStringLiteral("out.xlsx")));
    }
    const QByteArray strings = partOf(dir.filePath(QStringLiteral("out.xlsx")), QStringLiteral("xl/sharedStrings.xml"));
    // The text with the tab and the line break is not listed here; only reading it back checks it.
    for (const char *escaped : {"一_x000D_二", "Data_x001B_[32m1", "_x005F_x0000_", "_x005F_x005F_", "x_x00_y"})
        EXPECT_TRUE(strings.contains(escaped)) << escaped << " not in " << strings.constData();
    const auto again = XlsxWorkbook::open(dir.filePath(QStringLiteral("out.xlsx")));
    for (int i = 0; i < int(std::size(texts)); ++i)
        EXPECT_EQ(again->sheet(0)->text(2, i + 1), texts[i]);
}

// What an escape yields is not scanned again: "_x005F_x0000_" gives "_" and then the plain
// "x0000_", not a NUL character. An escape needs a small x and exactly four hex digits in either
// case; anything else stays as written.
TEST(XlsxEscapes, EachEscapeIsTakenOnceFromLeftToRight)
{
    const struct {
        const char *written, *read;
    } cases[] = {
        {"_x000D_", "\r"},         {"_x000d_", "\r"},       {"_x005F_x0000_", "_x0000_"},
        {"_x005f_x005F_", "_x005F_"}, {"__x0041__", "_A_"}, {"_X000D_", "_X000D_"},
        {"_x00D_", "_x00D_"},      {"_x000G_", "_x000G_"}, {"_x4E2D_文", "中文"},
        {"no escape", "no escape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(decodeXlsxEscapes(QString::fromUtf8(c.written)), QString::fromUtf8(c.read));
    }
}

// A number format as a spreadsheet shows a date with it: the date and time
// parts, a month told from a minute by its neighbours, text and locales.
TEST(XlsxDateFormats, EachFormatShowsTheDayAsASpreadsheetDoes)
{
    // In "mm:ss.0" the mm is minutes because seconds follow, and in "m/d/yy h:mm" the first m is
    // the month. "[h]" counts elapsed hours, so 1.5 days shows 36. The serial 45356.9999999 is
    // under a hundredth of a second short of midnight, so rounding moves it to the next day.
    const struct {
        const char *code;
        double serial;
        const char *shown; // nullptr: no date format
    } cases[] = {
        {"yyyy-mm-dd", kMarch1, "2024-03-01"},
        {"yyyy\\-mm\\-dd", kMarch1, "2024-03-01"},
        {"m/d/yy h:mm", kMarch5At1430, "3/5/24 14:30"},
        {"h:mm:ss AM/PM", kMarch5At1430, "2:30:00 PM"},
        {"h:mm am/pm", 45356.25, "6:00 am"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"mm:ss.0", 1.5 / 86400, "00:01.5"},
        {"h:mm", 0.6041666667, "14:30"}, // a time of day without a day
        {"d-mmm-yy", kMarch1, "1-Mar-24"},
        {"dddd, mmmm d, yyyy", kMarch1, "Friday, March 1, 2024"},
        {"[$-804]yyyy\"年\"m\"月\"d\"日\" dddd", kMarch1, "2024年3月1日 星期五"},
        {"[$-zh-CN]mmm d ddd", kMarch1, "3月 1 周五"},
        {"上午/下午h\"时\"mm\"分\"", kMarch5At1430, "下午2时30分"},
        {"[$-F800]dddd, mmmm dd, yyyy", kMarch1, "2024年3月1日"},
        {"yyyy-mm-dd;@", kMarch1, "2024-03-01"},
        {"[Red]yyyy/mm/dd", kMarch1, "2024/03/01"},
        {"yyyy-mm-dd hh:mm:ss", 45356.9999999, "2024-03-06 00:00:00"}, // rounds to the second, then carries
        {"yyyy-mm-dd hh:mm", 45356 + 52180.0 / 86400, "2024-03-05 14:29"}, // 14:29:40: minutes are not rounded
        {"General", kMarch1, nullptr},
        {"0.00", kMarch1, nullptr},
        {"#,##0.00_);[Red](#,##0.00)", kMarch1, nullptr},
        {"0.00E+00", kMarch1, nullptr},
        {"@", kMarch1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const XlsxDateFormat f(QString::fromUtf8(c.code));
        EXPECT_EQ(f.isDate(), c.shown != nullptr);
        if (c.shown) {
            // value_or makes a missing result fail as a readable "(none)" against the expected
            // text.
            EXPECT_EQ(f.show(c.serial, XlsxDateSystem::From1900).value_or(QStringLiteral("(none)")),
                      QString::fromUtf8(c.shown));
        }
    }
    const XlsxDateFormat iso(QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(iso.show(kMarch1 - 1462, XlsxDateSystem::From1904), QStringLiteral("2024-03-01"));
    // Day 0 is a real day in the 1904 system, its first one.
    EXPECT_EQ(iso.show(0, XlsxDateSystem::From1904), QStringLiteral("1904-01-01"));
    // Serials outside the calendar give no text at all, neither a clamped date nor the bare
    // number.
    EXPECT_EQ(iso.show(-1, XlsxDateSystem::From1900), std::nullopt);
    EXPECT_EQ(iso.show(3e6, XlsxDateSystem::From1900), std::nullopt); // after 9999
    // The same moment from both systems, converted without a format: 45356.6041666667 and
    // 43894.6041666667.
    EXPECT_EQ(xlsxSerialDateTime(kMarch5At1430, XlsxDateSystem::From1900), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    EXPECT_EQ(xlsxSerialDateTime(kMarch5At1430 - 1462, XlsxDateSystem::From1904),
              QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
}
