#include "sales/invoices/FaPiaoFixture.h"
#include "sales/invoices/InvoiceFixture.h"

#include "core/MessageSeam.h"
#include "sales/invoices/VatInvoiceImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace ly;

namespace {

void writePathFile(const QString &folder, const QStringList &lines)
{
    QFile f(QDir(folder).filePath(QStringLiteral("专用发票路径.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

QString lineText(const IssuedInvoiceLine &l)
{
    return QStringList{l.wareCode, l.name, l.model, l.unit, l.discount.toString(), l.amount.toString(),
                       l.tax.toString(), l.taxRate.toString()}
        .join(u' ');
}

} // namespace

TEST(VatInvoiceFolder, TheLastKeyOfTheFirstFiveLinesNamesTheFolder)
{
    QTemporaryDir dir;
    const QString program = dir.path();
    EXPECT_EQ(readVatInvoiceFolder(program), QString()); // no path file
    writePathFile(program, {QStringLiteral("[专用发票]"), QStringLiteral("说明"), QStringLiteral("路径=\\fp\\old"),
                            QStringLiteral(""), QStringLiteral("  路径=\\fp\\data  "), QStringLiteral("路径=\\sixth")});
    EXPECT_EQ(readVatInvoiceFolder(program), program + QStringLiteral("/fp/data"));
    writePathFile(program, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QStringLiteral("e"), QStringLiteral("路径=\\sixth")});
    EXPECT_EQ(readVatInvoiceFolder(program), QString());
    writePathFile(program, {QStringLiteral("路径=\\fp")});
    EXPECT_EQ(readVatInvoiceFolder(program), program + QStringLiteral("/fp"));
}

class DbVatInvoiceImport : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        prepareIssuedInvoices(conn(), dir_.path());
    }
    VatImportOutcome import(const char *number, long long ownId = 0)
    {
        return VatInvoiceImport(conn(), dir_.path()).import(QString::fromLatin1(number), ownId);
    }
    QTemporaryDir dir_;
};

TEST_F(DbVatInvoiceImport, TheRecordOfTheTypedNumberFillsHeaderAndPackedLines)
{
    const VatImportOutcome o = import(" 11000001234 ");
    ASSERT_TRUE(o.invoice.has_value()) << o.message.toStdString();
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.message, QString());
    const IssuedInvoice &inv = *o.invoice;
    EXPECT_EQ(inv.customerCode, QStringLiteral("C001"));
    EXPECT_EQ(inv.customerName, QStringLiteral("深圳华强电子"));
    EXPECT_EQ(QStringList({inv.address, inv.bank, inv.bankAccount, inv.taxCode, inv.remark, inv.date}),
              QStringList({QStringLiteral("深圳福田"), QStringLiteral("工行"), QStringLiteral("4000"),
                           QStringLiteral("44030"), QStringLiteral("首批"), QStringLiteral("2024-04-15")}));
    ASSERT_EQ(inv.lines.size(), 2);
    EXPECT_EQ(lineText(inv.lines.at(0)), QStringLiteral("M001 LM358DR SOP8 PCS 3 100 17 0.17"));
    EXPECT_EQ(lineText(inv.lines.at(1)), QStringLiteral("M002 NE555DR SOP8 PCS 0 50 8.5 0.17"));
}

TEST_F(DbVatInvoiceImport, EachFailureIsToldWithWhatItFilled)
{
    const struct {
        const char *number;
        const char *message;
        bool headerFilled;
        int lines;
    } cases[] = {
        {"11000007777", "没有此发票号!", false, 0},
        {"11000005555", "找不到对应的客户名(无此客户)", false, 0},
        // A rate of 0.17 stays a fraction; the second slot's model differs.
        {"11000009999", "找不到对应的货物名称(LM358DR)", true, 1},
        {"11000006666", "找不到对应的货物名称(样品)", true, 0}, // not for sale
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const VatImportOutcome o = import(c.number);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
        EXPECT_EQ(o.title, QString());
        EXPECT_EQ(o.icon, IconInformation);
        EXPECT_FALSE(o.complete);
        EXPECT_EQ(o.invoice.has_value(), c.headerFilled);
        if (o.invoice) {
            EXPECT_EQ(o.invoice->customerCode, QStringLiteral("C002"));
            ASSERT_EQ(o.invoice->lines.size(), c.lines);
            if (c.lines) {
                EXPECT_EQ(lineText(o.invoice->lines.at(0)), QStringLiteral("M003 AMS1117-3.3 SOT223 PCS 0 10 1.7 0.17"));
            }
        }
    }
}

TEST_F(DbVatInvoiceImport, ANumberAnotherInvoiceHoldsIsRefusedButTheInvoiceItselfMayKeepIt)
{
    InvoiceDraft d;
    d.header.date = QDate(2024, 4, 15);
    d.header.customerCode = QStringLiteral("C001");
    d.header.specialNumber = QStringLiteral("11000001234");
    d.lines = {InvoiceLine{QStringLiteral("M001"), Decimal(1), Decimal(1), Decimal(1), {}, Decimal(1), {}, Decimal(1), {}, {}, {}}};
    ASSERT_TRUE(InvoiceStore(conn(), specialInvoice(), deliveryContext()).save(d));
    EXPECT_EQ(import("11000001234").message, QStringLiteral("此增值税发票已经存在!"));
    EXPECT_FALSE(import("11000001234").invoice.has_value());
    EXPECT_TRUE(import("11000001234", d.id).complete);
}

TEST_F(DbVatInvoiceImport, AMissingFolderOrTableNamesTheFileAndItsCause)
{
    const VatImportOutcome none = VatInvoiceImport(conn(), dir_.filePath(QStringLiteral("nowhere"))).import(QStringLiteral("1"), 0);
    EXPECT_EQ(none.title, QStringLiteral("系统提示"));
    EXPECT_EQ(none.icon, IconExclamation);
    EXPECT_TRUE(none.message.contains(QStringLiteral("Fa_piao.dbf"))) << none.message.toStdString();
    EXPECT_TRUE(none.message.contains(QStringLiteral("文件夹不存在或不能读取")));

    QTemporaryDir empty;
    const VatImportOutcome missing = VatInvoiceImport(conn(), empty.path()).import(QStringLiteral("1"), 0);
    EXPECT_EQ(missing.title, QStringLiteral("系统提示"));
    EXPECT_TRUE(missing.message.contains(QStringLiteral("文件不存在")));

    QFile broken(QDir(empty.path()).filePath(QStringLiteral("fa_piao.dbf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a table");
    broken.close();
    const VatImportOutcome unreadable = VatInvoiceImport(conn(), empty.path()).import(QStringLiteral("1"), 0);
    EXPECT_EQ(unreadable.title, QStringLiteral("系统提示"));
    EXPECT_EQ(unreadable.icon, IconExclamation);
    EXPECT_EQ(unreadable.message, QStringLiteral("专用发票数据表已损坏"));
    EXPECT_FALSE(unreadable.invoice.has_value());
}

namespace {

// Fa_piao's bytes with a header field of `width` bytes at `at` set to `value`.
QByteArray patched(QByteArray bytes, int at, int width, quint32 value)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace

// Damaged tables, each read in a process of its own, are refused whole in
// the program's words at once: a header that counts more records than its
// file holds is not scanned to its count, a record that is not there is not
// read.
TEST(VatInvoiceTable, ADamagedTableIsRefusedAtOnceInTheProgramsWords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir made;
    const QString madePath = made.filePath(QStringLiteral("FA_PIAO.DBF"));
    writeFaPiao(madePath, {{"1100", "0001234", "深圳华强电子", "", "20240415", "17", {{"LM358DR", "SOP8", "0", "1", "0"}}}});
    QFile madeFile(madePath);
    ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
    const QByteArray good = madeFile.readAll();
    const int header = quint8(good[8]) | quint8(good[9]) << 8;
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a header counting 2,000,000 records over a file of one", patched(good, 4, 4, 2000000)},
        {"a header counting 200,000,000 records", patched(good, 4, 4, 200000000)},
        {"a header counting more records than a count holds", patched(good, 4, 4, 0xffffffffu)},
        {"a file cut inside its last record", good.left(header + 40)},
        {"a file cut inside its header", good.left(40)},
        {"records shorter than their fields", patched(good, 10, 2, 20)},
        {"a header longer than the file", patched(good, 8, 2, 0xfff0)},
        {"no table at all", QByteArray("not a table")},
        {"an empty file", QByteArray()},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::number(++n));
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("FA_PIAO.DBF")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EXIT(
            {
                const IssuedRecordRead read = readIssuedRecord(folder, QStringLiteral("11000001234"));
                std::fprintf(stderr, "told: %d %s\n", int(read.kind), read.message.toUtf8().constData());
                std::_Exit(read.kind == IssuedRecordRead::Failed && read.message == QStringLiteral("专用发票数据表已损坏")
                               ? 0
                               : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // The table the cases were made from reads.
    const IssuedRecordRead read = readIssuedRecord(made.path(), QStringLiteral(" 11000001234 "));
    ASSERT_EQ(read.kind, IssuedRecordRead::Found) << read.message.toStdString();
    EXPECT_EQ(read.record.buyer, QStringLiteral("深圳华强电子"));
    EXPECT_EQ(read.record.goods.size(), 8);
    EXPECT_EQ(read.record.goods.value(0).name, QStringLiteral("LM358DR"));
    EXPECT_EQ(readIssuedRecord(made.path(), QStringLiteral("11000009999")).kind, IssuedRecordRead::NotFound);
}
