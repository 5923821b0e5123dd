#pragma once
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

namespace ly::test {

// A workbook's parts written by hand: one sheet (its name given) holding
// "型号" in A1 through the shared strings; any part may be replaced, to make
// the damaged and hostile files the readers must refuse.
inline const QByteArray kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>)";
inline const QByteArray kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
inline const QByteArray kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
inline const QByteArray kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
inline const QByteArray kSheetHead = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
inline const QByteArray kSheetTail = "</sheetData></worksheet>";
inline const QByteArray kSheet = kSheetHead + R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)" + kSheetTail;
inline const QByteArray kStrings =
    R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>型号</t></si></sst>)";
inline const char *const kSheetPart = "xl/worksheets/sheet1.xml";

// The bytes of the package, any of its parts replaced (by package path); a
// part the package does not have is added after its own.
inline QByteArray package(const QHash<QString, QByteArray> &replaced = {}, const QByteArray &sheetName = "Sheet1")
{
    QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), kTypes},
        {QStringLiteral("_rels/.rels"), kRootRels},
        {QStringLiteral("xl/workbook.xml"), QByteArray(kWorkbook).replace("Sheet1", sheetName)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
        {QString::fromLatin1(kSheetPart), kSheet},
        {QStringLiteral("xl/sharedStrings.xml"), kStrings},
    };
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
        if (std::none_of(parts.cbegin(), parts.cend(), [&](const auto &p) { return p.first == it.key(); }))
            parts.append({it.key(), it.value()});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QList<QByteArray> kept; // the sources read them at the close
    for (const auto &[name, data] : parts) {
        kept.append(replaced.value(name, data));
        zip_source_t *src = zip_source_buffer(za, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        const zip_int64_t i = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 9);
    }
    EXPECT_EQ(zip_close(za), 0);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A workbook as other spreadsheet programs write it: number formats in its
// styles, its date system named in its workbook part and, where `prefixed`,
// every element of every part written with a prefix for its namespace
// ("x:row", "pr:Relationship"), the relationship attribute with another
// than the usual one. Cells name their style by index:
//   0 General, 1 "yyyy\-mm\-dd", 2 built-in 14, 3 built-in 22,
//   4 "yyyy-mm-dd hh:mm:ss", 5 built-in 2 ("0.00").
// `strings` and `rows` are XML as the parts hold it, elements written with
// the mark "NS:" where the prefix goes ("<NS:row r=\"1\">").
struct ForeignBook {
    QByteArray sheetName = "Sheet1";
    QByteArray date1904; // the attribute's value; empty: the attribute is left out
    bool prefixed = false;
    QList<QByteArray> strings;
    QByteArray rows;
};

inline QByteArray foreignPackage(const ForeignBook &b)
{
    const auto named = [&b](QByteArray xml, const QByteArray &prefix) {
        xml.replace("xmlns:NS", b.prefixed ? "xmlns:" + prefix : QByteArray("xmlns"));
        return xml.replace("NS:", b.prefixed ? prefix + ":" : QByteArray());
    };
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray types =
        R"(<NS:Types xmlns:NS="http://schemas.openxmlformats.org/package/2006/content-types"><NS:Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><NS:Default Extension="xml" ContentType="application/xml"/><NS:Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><NS:Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><NS:Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><NS:Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></NS:Types>)";
    const QByteArray rootRels = R"(<NS:Relationships xmlns:NS=")" + rels +
                                R"("><NS:Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></NS:Relationships>)";
    const QByteArray workbook =
        R"(<NS:workbook xmlns:NS=")" + main +
        R"(" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
        (b.date1904.isEmpty() ? QByteArray("<NS:workbookPr/>") : R"(<NS:workbookPr date1904=")" + b.date1904 + R"("/>)") +
        R"(<NS:sheets><NS:sheet name=")" + b.sheetName + R"(" sheetId="1" rel:id="rId1"/></NS:sheets></NS:workbook>)";
    const QByteArray workbookRels =
        R"(<NS:Relationships xmlns:NS=")" + rels +
        R"("><NS:Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><NS:Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><NS:Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></NS:Relationships>)";
    const QByteArray styles =
        R"(<NS:styleSheet xmlns:NS=")" + main +
        R"("><NS:numFmts count="2"><NS:numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><NS:numFmt numFmtId="165" formatCode="yyyy-mm-dd hh:mm:ss"/></NS:numFmts>)"
        R"(<NS:cellXfs count="6"><NS:xf numFmtId="0"/><NS:xf numFmtId="164" applyNumberFormat="1"/><NS:xf numFmtId="14" applyNumberFormat="1"/>)"
        R"(<NS:xf numFmtId="22" applyNumberFormat="1"/><NS:xf numFmtId="165" applyNumberFormat="1"/><NS:xf numFmtId="2" applyNumberFormat="1"/></NS:cellXfs></NS:styleSheet>)";
    QByteArray strings = R"(<NS:sst xmlns:NS=")" + main + R"(">)";
    for (const QByteArray &t : b.strings)
        strings += "<NS:si><NS:t>" + t + "</NS:t></NS:si>";
    strings += "</NS:sst>";
    const QByteArray sheet =
        R"(<NS:worksheet xmlns:NS=")" + main + R"("><NS:sheetData>)" + b.rows + "</NS:sheetData></NS:worksheet>";
    const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    return package({{QStringLiteral("[Content_Types].xml"), head + named(types, "ct")},
                    {QStringLiteral("_rels/.rels"), head + named(rootRels, "pr")},
                    {QStringLiteral("xl/workbook.xml"), head + named(workbook, "x")},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), head + named(workbookRels, "pr")},
                    {QString::fromLatin1(kSheetPart), head + named(sheet, "x")},
                    {QStringLiteral("xl/sharedStrings.xml"), head + named(strings, "x")},
                    {QStringLiteral("xl/styles.xml"), head + named(styles, "x")}});
}

// A sheet whose first cell nests `depth` elements (left open when not `closed`).
inline QByteArray nested(int depth, bool closed = true)
{
    QByteArray out = kSheetHead + R"(<row r="1"><c r="A1" t="inlineStr"><is>)";
    out += QByteArray("<t>").repeated(depth);
    if (closed)
        out += QByteArray("</t>").repeated(depth) + "</is></c></row>" + kSheetTail;
    return out;
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace ly::test
