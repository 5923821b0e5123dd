/*
 * Builds DBF tables and memo files for tests, in two ways. writeFaPiao goes through shapelib to
 * lay out one fixed invoice table, and prepareIssuedInvoices fills it with five records and sets
 * the customer data that goes with them. The dbf functions assemble bytes in memory instead: a
 * memo builder comes first and reports block numbers, memoDigits or int32 turns those into field
 * bytes, and table places the bytes in records. Nothing in dbf touches the disk.
 */
#include "sales/invoices/FaPiaoFixture.h"

#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QtEndian>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cstring>

// Field widths count the bytes returned here, not characters: a Chinese character takes two, so
// the 60 bytes of FP_DW hold thirty.
QByteArray gbk(const QString &text) { return QTextCodec::codecForName("GBK")->fromUnicode(text); }

// Fa_piao as the tax program writes it: GBK texts in fixed-width fields.
void writeFaPiao(const QString &path, const QVector<Issued> &records)
{
    const QByteArray base = QFile::encodeName(path.left(path.lastIndexOf(u'.')));
    DBFHandle h = DBFCreateEx(base.constData(), "936");
    // A fatal assertion returns from this function only; the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_NE(h, nullptr);
    DBFAddField(h, "FP_NO10", FTString, 10, 0);
    DBFAddField(h, "FP_NO", FTString, 10, 0);
    DBFAddField(h, "FP_DW", FTString, 60, 0);
    DBFAddField(h, "FP_MEM", FTString, 60, 0);
    DBFAddNativeFieldType(h, "FP_DATE", 'D', 8, 0);
    DBFAddField(h, "FP_RATE", FTDouble, 6, 2);
    for (int s = 1; s <= 8; ++s) {
        DBFAddField(h, QStringLiteral("JIAO_%1_1").arg(s).toLatin1().constData(), FTString, 40, 0);
        DBFAddField(h, QStringLiteral("TYPE%1").arg(s).toLatin1().constData(), FTString, 20, 0);
        for (int n : {4, 5, 7})
            DBFAddField(h, QStringLiteral("JIAO_%1_%2").arg(s).arg(n).toLatin1().constData(), FTDouble, 12, 2);
    }
    for (int r = 0; r < records.size(); ++r) {
        const Issued &i = records.at(r);
        // Numbers and dates go in as numbers, which the library writes in
        // the field's width.
        const auto put = [&](const char *field, const QString &text) {
            // The field's own type picks the writer, so plain text can be handed over for each of
            // them: "17" in FP_RATE is stored as 17.00, and text that is no number as 0.
            const int f = DBFGetFieldIndex(h, field);
            if (DBFGetNativeFieldType(h, f) == 'C')
                DBFWriteStringAttribute(h, r, f, gbk(text).constData());
            else
                DBFWriteDoubleAttribute(h, r, f, text.toDouble());
        };
        put("FP_NO10", QString::fromUtf8(i.no10));
        put("FP_NO", QString::fromUtf8(i.no));
        put("FP_DW", QString::fromUtf8(i.buyer));
        put("FP_MEM", QString::fromUtf8(i.memo));
        put("FP_DATE", QString::fromUtf8(i.date));
        put("FP_RATE", QString::fromUtf8(i.rate));
        for (int s = 1; s <= 8; ++s) {
            // All eight slots are written, those past the end of goods with empty texts and zeros;
            // a ninth entry would be ignored. An empty entry inside goods keeps its place, so the
            // material after it lands in slot 3.
            const Issued::Slot slot = s <= i.goods.size() ? i.goods.at(s - 1) : Issued::Slot{"", "", "0", "0", "0"};
            put(QStringLiteral("JIAO_%1_1").arg(s).toLatin1().constData(), QString::fromUtf8(slot.name));
            put(QStringLiteral("TYPE%1").arg(s).toLatin1().constData(), QString::fromUtf8(slot.model));
            put(QStringLiteral("JIAO_%1_4").arg(s).toLatin1().constData(), QString::fromUtf8(slot.discount));
            put(QStringLiteral("JIAO_%1_5").arg(s).toLatin1().constData(), QString::fromUtf8(slot.amount));
            put(QStringLiteral("JIAO_%1_7").arg(s).toLatin1().constData(), QString::fromUtf8(slot.tax));
        }
        if (i.deleted)
            DBFMarkRecordDeleted(h, r, 1);
    }
    DBFClose(h);
    // The library names the file in lower case; the tax program's is upper.
    if (QFile::exists(QString::fromLocal8Bit(base) + QStringLiteral(".dbf")) && !path.endsWith(u".dbf")) {
        // QFile::rename does not overwrite, and the table has to be closed first so that its last
        // record and header are on disk.
        ASSERT_TRUE(QFile::rename(QString::fromLocal8Bit(base) + QStringLiteral(".dbf"), path));
    }
}

void prepareIssuedInvoices(ly::Connection &conn, const QString &folder)
{
    conn.execute(QStringLiteral("UPDATE Gy_Customer SET Address = '深圳福田', Bank = '工行', "
                                "BankAccount = '4000', TaxCode = '44030' WHERE CusCode = 'C001'"));
    // The deleted record precedes the live one with the same key, so a reader that ignores the
    // mark meets the wrong buyer first. Rates stand both as 17 and as 0.17.
    writeFaPiao(QDir(folder).filePath(QStringLiteral("FA_PIAO.DBF")),
                {
                    {"1100", "0001234", "中兴通讯", "", "20240401", "17", {{"NE555DR", "SOP8", "0", "1", "0"}}, true},
                    {"1100  ", "0001234", "深圳华强电子   ", "首批", "20240415", "17",
                     {{"LM358DR", "SOP8", "3", "-100", "-17"}, {"", "", "0", "0", "0"},
                      {"NE555DR", "SOP8", "0", "50", "8.5"}}},
                    {"1100", "0009999", "中兴通讯", "", "20240416", "0.17",
                     {{"AMS1117-3.3", "SOT223", "0", "10", "1.7"}, {"LM358DR", "DIP8", "0", "1", "0"}}},
                    {"1100", "0005555", "无此客户", "", "20240416", "0.17", {}},
                    {"1100", "0006666", "中兴通讯", "", "20240416", "0.17", {{"样品", "", "0", "1", "0"}}},
                });
}

namespace dbf {

QByteArray table(quint8 version, const QVector<Field> &fields, const QVector<QVector<QByteArray>> &records)
{
    const bool visualFoxPro = version == 0x30;
    int recordLength = 1;
    for (const Field &f : fields)
        recordLength += f.length;
    // Two fields give 32 + 64 + 1 = 97, the 1 being the closing carriage return, or 360 with
    // Visual FoxPro's 263 bytes. Readers find the first record by this number, so it must match
    // what is appended below.
    const int headerLength = 32 + 32 * int(fields.size()) + 1 + (visualFoxPro ? 263 : 0);
    QByteArray out(32, '\0');
    out[0] = char(version);
    out[1] = char(124);
    out[2] = 4;
    out[3] = 15;
    qToLittleEndian<quint32>(quint32(records.size()), out.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), out.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), out.data() + 10);
    out[28] = char(visualFoxPro ? 0x02 : 0); // has a memo file
    out[29] = char(0x7a);                     // code page 936
    int offset = 1;
    for (const Field &f : fields) {
        QByteArray d(32, '\0');
        std::memcpy(d.data(), f.name, std::min<size_t>(std::strlen(f.name), 10));
        d[11] = f.type;
        // Counted from the deletion flag at 0: fields of 10 and 8 bytes stand at 1 and 11.
        qToLittleEndian<quint32>(quint32(visualFoxPro ? offset : 0), d.data() + 12);
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        out += d;
        offset += f.length;
    }
    out += '\r';
    if (visualFoxPro)
        out += QByteArray(263, '\0');
    for (const QVector<QByteArray> &r : records) {
        out += ' ';
        for (int i = 0; i < fields.size(); ++i) {
            // A record with fewer values than fields yields empty ones here, and a value longer
            // than its field is cut.
            QByteArray v = r.value(i).left(fields[i].length);
            const bool text = fields[i].type == 'C' || fields[i].type == 'N' || fields[i].type == 'F' ||
                              fields[i].type == 'D' || fields[i].type == 'M';
            if (fields[i].type == 'N' || fields[i].type == 'F')
                v = QByteArray(fields[i].length - v.size(), ' ') + v; // numbers stand right-aligned
            out += v + QByteArray(fields[i].length - v.size(), text ? ' ' : '\0');
        }
    }
    out += char(0x1a);
    return out;
}

QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

QByteArray currency(qint64 tenThousandths)
{
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(tenThousandths, b.data());
    return b;
}

// Goes through an integer of the same bits, so the byte order comes out alike on any host.
QByteArray float64(double v)
{
    QByteArray b(8, '\0');
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint64>(bits, b.data());
    return b;
}

// Block 8 gives nine blanks and an 8. The largest quint32 has ten digits, so the text never
// outgrows the field.
QByteArray memoDigits(quint32 block)
{
    return QByteArray::number(block).rightJustified(10, ' ');
}

// blockSize has to divide 512, or the reported numbers would not lead back to the texts. With 64
// the first text gets block 8; 60 bytes of text and the 8 of its head fill two blocks, so the next
// gets 10. Numbers are appended to blocks, which is not cleared.
QByteArray fpt(int blockSize, const QVector<QByteArray> &texts, QVector<quint32> *blocks)
{
    QByteArray out(512, '\0');
    qToBigEndian<quint16>(quint16(blockSize), out.data() + 6);
    for (const QByteArray &t : texts) {
        blocks->append(quint32(out.size() / blockSize));
        QByteArray block(8, '\0');
        qToBigEndian<quint32>(1, block.data());
        qToBigEndian<quint32>(quint32(t.size()), block.data() + 4);
        block += t;
        // The outer remainder keeps a block that is already full from gaining an empty one.
        block += QByteArray((blockSize - block.size() % blockSize) % blockSize, '\0');
        out += block;
    }
    qToBigEndian<quint32>(quint32(out.size() / blockSize), out.data());
    return out;
}

// No length is stored, so the two 0x1a bytes end the text. They take up room too: a first text of
// 511 bytes fills blocks 1 and 2, and the next gets 3.
QByteArray dbt3(const QVector<QByteArray> &texts, QVector<quint32> *blocks)
{
    QByteArray out(512, '\0');
    out[16] = 0x03;
    for (const QByteArray &t : texts) {
        blocks->append(quint32(out.size() / 512));
        QByteArray block = t + "\x1a\x1a";
        block += QByteArray((512 - block.size() % 512) % 512, '\0');
        out += block;
    }
    qToLittleEndian<quint32>(quint32(out.size() / 512), out.data());
    return out;
}

QByteArray dbt4(int blockSize, const QVector<QByteArray> &texts, bool lengthCountsHeader, QVector<quint32> *blocks)
{
    // The header takes one whole block when blocks exceed 512 bytes: the first text gets block 1
    // at 1024, but block 8 at 64.
    QByteArray out(std::max(512, blockSize), '\0');
    qToLittleEndian<quint16>(quint16(blockSize), out.data() + 20);
    for (const QByteArray &t : texts) {
        blocks->append(quint32(out.size() / blockSize));
        QByteArray block = QByteArray::fromHex("ffff0800") + QByteArray(4, '\0');
        qToLittleEndian<quint32>(quint32(t.size() + (lengthCountsHeader ? 8 : 0)), block.data() + 4);
        block += t;
        block += QByteArray((blockSize - block.size() % blockSize) % blockSize, '\0');
        out += block;
    }
    qToLittleEndian<quint32>(quint32(out.size() / blockSize), out.data());
    return out;
}

} // namespace dbf
