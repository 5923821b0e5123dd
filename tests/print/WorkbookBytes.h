#pragma once
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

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

// The bytes of the package, any of its parts replaced (by package path).
inline QByteArray package(const QHash<QString, QByteArray> &replaced = {}, const QByteArray &sheetName = "Sheet1")
{
    const QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), kTypes},
        {QStringLiteral("_rels/.rels"), kRootRels},
        {QStringLiteral("xl/workbook.xml"), QByteArray(kWorkbook).replace("Sheet1", sheetName)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
        {QString::fromLatin1(kSheetPart), kSheet},
        {QStringLiteral("xl/sharedStrings.xml"), kStrings},
    };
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
