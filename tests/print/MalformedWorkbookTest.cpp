/*
 * Builds a small workbook package, damages it in one way per case, and checks that opening it ends
 * in one known message rather than a crash. The helpers patch ZIP headers or packed data in a copy
 * of the bytes, and `openError` turns the thrown error into text. `EXPECT_IN_OWN_PROCESS` compares
 * that text inside a child process with a local variable that must be called `expected`. The same
 * scheme then covers a print template and the freeing of a very deep XML tree.
 */
#include "print/SpreadsheetPrint.h"
#include "print/XlsxWorkbook.h"
#include "print/XlsxXml.h"
#include "WorkbookBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

using ly::XlsxError;
using ly::XlsxWorkbook;
using namespace ly::test;

namespace {

// Where an entry's header of that signature (local 0x04034b50, central
// 0x02014b50) names the part.
qsizetype headerOf(const QByteArray &zip, quint32 signature, const QByteArray &name)
{
    // By the ZIP format a local header has 30 fixed bytes before the name, with the name's length
    // at offset 26. A central directory header has 46, with the length at 28.
    const int nameAt = signature == 0x04034b50 ? 30 : 46;
    const int lengthAt = signature == 0x04034b50 ? 26 : 28;
    // The search goes byte by byte because entries vary in length. The bound keeps the fixed part
    // of a header inside the data, so the length can be read; `mid` merely shortens a name that
    // would run past the end, and it then fails to match.
    for (qsizetype at = 0; at + nameAt <= zip.size(); ++at) {
        if (qFromLittleEndian<quint32>(zip.constData() + at) != signature)
            continue;
        const quint16 length = qFromLittleEndian<quint16>(zip.constData() + at + lengthAt);
        if (zip.mid(at + nameAt, length) == name)
            return at;
    }
    ADD_FAILURE() << "no header for " << name.constData();
    // The test has already failed here. Zero gives the callers an offset they can still add to.
    return 0;
}

// The sheet's unpacked size as both its headers declare it.
QByteArray declaringSheetSize(QByteArray zip, quint32 size)
{
    // The unpacked size stands at offset 22 of the local header and at 24 of the central one. Both
    // get the same value, so the two headers agree with each other and only the packed data
    // contradicts them.
    qToLittleEndian<quint32>(size, zip.data() + headerOf(zip, 0x04034b50, kSheetPart) + 22);
    qToLittleEndian<quint32>(size, zip.data() + headerOf(zip, 0x02014b50, kSheetPart) + 24);
    return zip;
}

QByteArray withEntryCount(QByteArray zip, quint16 count)
{
    // The end-of-directory record is the last one in a package, hence the search from the back. It
    // holds the entry count twice, for this disk at offset 8 and for the whole archive at 10, and
    // both are changed alike. The input must contain the record.
    const qsizetype end = zip.lastIndexOf(QByteArray::fromHex("504b0506"));
    qToLittleEndian<quint16>(count, zip.data() + end + 8);
    qToLittleEndian<quint16>(count, zip.data() + end + 10);
    return zip;
}

QByteArray withSheetBytesFlipped(QByteArray zip)
{
    const qsizetype local = headerOf(zip, 0x04034b50, kSheetPart);
    // The packed bytes follow the fixed 30, the name and the extra field, whose lengths stand at
    // offsets 26 and 28.
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(zip.constData() + local + 26) +
                           qFromLittleEndian<quint16>(zip.constData() + local + 28);
    // XOR with a non-zero value changes each of the bytes 2 to 7. Sizes and checksum in the
    // headers stay as they were, so the damage shows only when the part is unpacked.
    for (int i = 2; i < 8; ++i)
        zip[data + i] = char(zip[data + i] ^ 0x5a);
    return zip;
}

QString openError(const QString &path)
{
    try {
        XlsxWorkbook::open(path);
    } catch (const XlsxError &e) {
        return e.message();
    }
    // A file that opens gives a text that cannot equal the expected refusal, so wrongly accepting
    // a damaged workbook fails its case.
    return QStringLiteral("(opened)");
}

// Runs `check` in a process of its own and has it end well only when it
// told `expected`: a crash there is a failure of the case, not the end of the
// test program, and what it told stands in the failure.
#define EXPECT_IN_OWN_PROCESS(check)                                                                                   \
    EXPECT_EXIT(                                                                                                      \
        {                                                                                                             \
            const QString told = (check);                                                                             \
            std::fprintf(stderr, "told: %s\n", told.toUtf8().constData());                                            \
            std::_Exit(told == expected ? 0 : 1);                                                                     \
        },                                                                                                            \
        ::testing::ExitedWithCode(0), "")

} // namespace

// Damaged and hostile workbooks, each opened in a process of its own, are
// refused in the program's words, naming the file: none crashes the
// program, none keeps it busy, none has it take memory its size does not
// account for.
TEST(MalformedWorkbook, EveryDamagedOrHostileFileIsRefusedInTheProgramsWords)
{
    // In this style the child starts the test program anew and runs this test again up to the
    // checked statement. It therefore makes its own temporary folder and files, and compares paths
    // from its own run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray good = package();
    // Each entity from b to g repeats the one before it ten times, so the single reference to g
    // stands for 10^6 copies of the text of a, from a part of well under 2 KB.
    const QByteArray laughs =
        R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)"
        R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
        R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">)"
        R"(<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]>)"
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&g;</t></si></sst>)";
    // The numeric cases sit just past a limit: a sheet has 1,048,576 rows and 16,384 columns, so
    // row 1048577 and the 16,385th cell are the first ones outside. `200u << 20` declares 200 MiB,
    // and 10 declares less than the sheet really holds.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a sheet nesting 300,000 elements", package({{QString::fromLatin1(kSheetPart), nested(300000)}})},
        {"a sheet opening 300,000 elements it never closes", package({{QString::fromLatin1(kSheetPart), nested(300000, false)}})},
        {"shared strings nesting 300,000 elements",
         package({{QStringLiteral("xl/sharedStrings.xml"), "<sst>" + QByteArray("<si>").repeated(300000)}})},
        {"a workbook part nesting deeper than any workbook",
         package({{QStringLiteral("xl/workbook.xml"), "<workbook>" + QByteArray("<x>").repeated(1000) +
                                                          QByteArray("</x>").repeated(1000) + "</workbook>"}})},
        {"entities that expand a billionfold", package({{QStringLiteral("xl/sharedStrings.xml"), laughs}})},
        {"a part declared 4 GB unpacked", declaringSheetSize(good, 0xfffffff0u)},
        {"a part declared beyond what its packed bytes can hold", declaringSheetSize(good, 200u << 20)},
        {"a part declared smaller than it unpacks to", declaringSheetSize(good, 10)},
        {"a directory counting 65,535 entries", withEntryCount(good, 0xffff)},
        {"a package cut in half", good.left(good.size() / 2)},
        {"a package missing its last bytes", good.chopped(10)},
        {"a package whose packed sheet is damaged", withSheetBytesFlipped(good)},
        {"a row beyond a spreadsheet's last", package({{QString::fromLatin1(kSheetPart),
                                                        kSheetHead + R"(<row r="1048577"/>)" + kSheetTail}})},
        {"a row numbered below one", package({{QString::fromLatin1(kSheetPart), kSheetHead + R"(<row r="-5"/>)" + kSheetTail}})},
        {"cells beyond a spreadsheet's last column",
         package({{QString::fromLatin1(kSheetPart), kSheetHead + "<row>" + QByteArray("<c/>").repeated(16385) + "</row>" + kSheetTail}})},
        {"no zip at all", QByteArray("PK\x03\x04 not really", 16)},
        {"an empty file", QByteArray()},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a file of its own, and the Chinese name checks that such a
        // path comes back whole in the message.
        const QString path = dir.filePath(QStringLiteral("虚拟库存%1.xlsx").arg(++n));
        writeBytes(path, c.bytes);
        // The macro reads this variable by name. It ends with the full path, so a message that
        // names no file, or another one, does not pass.
        const QString expected = QStringLiteral("文件不是有效的Excel工作簿: ") + path;
        EXPECT_IN_OWN_PROCESS(openError(path));
    }

    // The well-made package the cases were made from opens.
    const QString path = dir.filePath(QStringLiteral("good.xlsx"));
    // Without this check a `package()` that never made a readable workbook would let the refusals
    // above pass for the wrong reason.
    writeBytes(path, good);
    EXPECT_EQ(XlsxWorkbook::open(path)->sheet(0)->text(1, 1), QStringLiteral("型号"));
}

// A print template that is such a file is told as the print's failure.
TEST(MalformedWorkbook, APrintTemplateNestedTooDeepIsToldAsThePrintsFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir templates, out;
    const QString file = templates.filePath(QStringLiteral("QUOTATION.xlsx"));
    writeBytes(file, package({{QString::fromLatin1(kSheetPart), nested(300000)}}));
    // The message must name the template file, not a file in the output folder.
    const QString expected = QStringLiteral("文件不是有效的Excel工作簿: ") + file;
    EXPECT_IN_OWN_PROCESS(ly::SpreadsheetPrint(templates.path(), out.path())
                              .fill(QStringLiteral("Q001"), QStringLiteral("QUOTATION"), QStringLiteral("QUOTATION.xlsx"),
                                    [](ly::XlsxSheet &) {})
                              .message);
}

// A tree the program builds itself, however deep, is let go of without
// running out of stack.
TEST(MalformedWorkbook, ADeepTreeIsFreedWithoutRecursion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString expected = QStringLiteral("freed");
    EXPECT_IN_OWN_PROCESS(([] {
        auto root = ly::xlsx::XmlNode::element(QStringLiteral("t"));
        ly::xlsx::XmlNode *at = root.get();
        // `append` returns the node just added, so each new element becomes the child of the
        // previous one: a single chain of 1,000,001 nodes, not a wide tree.
        for (int i = 0; i < 1000000; ++i)
            at = at->append(ly::xlsx::XmlNode::element(QStringLiteral("t")));
        // The tree is released before the word is returned. A destructor descending one call per
        // level would kill the child process here, and the expected text would never be told.
        root.reset();
        return QStringLiteral("freed");
    }()));
}
