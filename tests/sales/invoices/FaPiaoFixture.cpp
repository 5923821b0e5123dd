#include "sales/invoices/FaPiaoFixture.h"

#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <shapefil.h>

QByteArray gbk(const QString &text) { return QTextCodec::codecForName("GBK")->fromUnicode(text); }

// Fa_piao as the tax program writes it: GBK texts in fixed-width fields.
void writeFaPiao(const QString &path, const QVector<Issued> &records)
{
    const QByteArray base = QFile::encodeName(path.left(path.lastIndexOf(u'.')));
    DBFHandle h = DBFCreateEx(base.constData(), "936");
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
        ASSERT_TRUE(QFile::rename(QString::fromLocal8Bit(base) + QStringLiteral(".dbf"), path));
    }
}

void prepareIssuedInvoices(ly::Connection &conn, const QString &folder)
{
    conn.execute(QStringLiteral("UPDATE Gy_Customer SET Address = '深圳福田', Bank = '工行', "
                                "BankAccount = '4000', TaxCode = '44030' WHERE CusCode = 'C001'"));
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
