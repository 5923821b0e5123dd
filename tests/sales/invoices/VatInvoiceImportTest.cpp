/*
 * Exercises the import of an issued VAT invoice from a Fa_piao table against real files in
 * temporary folders, from finding the folder to the filled header and goods lines. Fixture tests
 * pair a prepared database with such a folder, run an import and check the outcome's message,
 * title, icon, completeness and invoice together, because a failed import may still carry a partly
 * filled invoice. Further tables are built field by field, in several dBase and FoxPro layouts, so
 * that one value or memo can be damaged at a time. Tables with broken headers or lengths go
 * straight to the record reader in child processes, where a crash counts as a failed case instead
 * of ending the run.
 */
#include "sales/invoices/FaPiaoFixture.h"
#include "sales/invoices/InvoiceFixture.h"

#include "core/MessageSeam.h"
#include "sales/invoices/VatInvoiceImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace ly;

namespace {

// Replaces whatever the path held, since WriteOnly truncates; the bytes reach the disk when `f` is
// destroyed. A failed ASSERT_TRUE leaves only this helper, so the calling test is marked failed
// but runs on. The folder must already exist, because QFile creates no directories.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each call replaces the previous path file, which lets one test try several contents in the same
// program folder. The text is stored in GBK with CRLF after each line, the last included.
void writePathFile(const QString &folder, const QStringList &lines)
{
    QFile f(QDir(folder).filePath(QStringLiteral("专用发票路径.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// Joins a line's fields into one string so that a single comparison covers all of them and a
// mismatch prints the whole line. Amounts appear without trailing zeros: a field holding "100.00"
// is expected here as "100".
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

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and leaves no table behind for the next one.
class DbVatInvoiceImport : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the preparation below already works on conn().
        InvoiceDbTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        prepareIssuedInvoices(conn(), dir_.path());
    }
    // Builds a new importer for each call, so no state is carried between two imports in a test.
    // `ownId` is the id of the invoice being edited; 0 stands for one not yet saved, which may not
    // share its number with any stored invoice.
    VatImportOutcome import(const char *number, long long ownId = 0)
    {
        return VatInvoiceImport(conn(), dir_.path()).import(QString::fromLatin1(number), ownId);
    }
    QTemporaryDir dir_;
};

TEST_F(DbVatInvoiceImport, TheRecordOfTheTypedNumberFillsHeaderAndPackedLines)
{
    // The blanks around the number are deliberate: they must not keep the record from being found.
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
    // The ware code comes from matching name and model against the wares in the database. The rate
    // is expected as a fraction, 0.17.
    EXPECT_EQ(lineText(inv.lines.at(0)), QStringLiteral("M001 LM358DR SOP8 PCS 3 100 17 0.17"));
    EXPECT_EQ(lineText(inv.lines.at(1)), QStringLiteral("M002 NE555DR SOP8 PCS 0 50 8.5 0.17"));
}

// These failures concern the invoice's content, so they come with an empty title and the
// information icon, unlike the unreadable tables further down. What was filled before the failure
// is kept: an unknown number or customer yields no invoice at all, while an unknown ware leaves
// the header and the lines matched before it.
TEST_F(DbVatInvoiceImport, EachFailureIsToldWithWhatItFilled)
{
    // `lines` is the number of goods lines matched before the failing one. For 11000009999 the
    // first slot matches M003 and the second does not match, so one line stays; for 11000006666
    // the first slot already fails and the header stands alone.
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
        // has_value() was only expected, not asserted, so this test keeps a wrong outcome from
        // dereferencing an empty optional.
        if (o.invoice) {
            EXPECT_EQ(o.invoice->customerCode, QStringLiteral("C002"));
            ASSERT_EQ(o.invoice->lines.size(), c.lines);
            if (c.lines) {
                EXPECT_EQ(lineText(o.invoice->lines.at(0)), QStringLiteral("M003 AMS1117-3.3 SOT223 PCS 0 10 1.7 0.17"));
            }
        }
    }
}

// The same number gives two results depending on `ownId`: with 0 the stored invoice blocks the
// import, with that invoice's own id it does not. Without the exception, importing again into a
// saved invoice would collide with itself.
TEST_F(DbVatInvoiceImport, ANumberAnotherInvoiceHoldsIsRefusedButTheInvoiceItselfMayKeepIt)
{
    InvoiceDraft d;
    d.header.date = QDate(2024, 4, 15);
    d.header.customerCode = QStringLiteral("C001");
    // This number also has a record in the prepared table, so the refusal below can only come from
    // the stored invoice.
    d.header.specialNumber = QStringLiteral("11000001234");
    d.lines = {InvoiceLine{QStringLiteral("M001"), Decimal(1), Decimal(1), Decimal(1), {}, Decimal(1), {}, Decimal(1), {}, {}, {}}};
    ASSERT_TRUE(InvoiceStore(conn(), specialInvoice(), deliveryContext()).save(d));
    EXPECT_EQ(import("11000001234").message, QStringLiteral("此增值税发票已经存在!"));
    EXPECT_FALSE(import("11000001234").invoice.has_value());
    // save() has put the new id into `d` by now; an id still at 0 would be refused like the two
    // calls above.
    EXPECT_TRUE(import("11000001234", d.id).complete);
}

// Three stages of the same failure, told apart by their message: no folder, a folder without the
// table, and a table that cannot be parsed. All carry the system title, and the causes are checked
// with contains() where the message also includes a path.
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

    // The lower-case name is part of the check: other tests write FA_PIAO.DBF, and the table has
    // to be found under either spelling, even where the file system distinguishes case.
    QFile broken(QDir(empty.path()).filePath(QStringLiteral("fa_piao.dbf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a table");
    // Closing flushes the buffered bytes; the import opens the file by its path and would
    // otherwise see an empty one.
    broken.close();
    const VatImportOutcome unreadable = VatInvoiceImport(conn(), empty.path()).import(QStringLiteral("1"), 0);
    EXPECT_EQ(unreadable.title, QStringLiteral("系统提示"));
    EXPECT_EQ(unreadable.icon, IconExclamation);
    EXPECT_EQ(unreadable.message, QStringLiteral("专用发票数据表已损坏"));
    EXPECT_FALSE(unreadable.invoice.has_value());
}

namespace {

// Fa_piao as another dBase writer lays it out, in `folder`: invoice
// 11000001234 of 深圳华强电子 dated 2024-04-15 at the rate 17, LM358DR in
// slot 1 (discount 3, amount 100, tax 17) and NE555DR in slot 3 (0, 50 and
// a tax of 8.5, 8 in whole numbers), every number in fields of type
// `numbers`, the remark "首批" in a memo of the file kind `memo` ("fpt",
// "dbt3", "dbt4", "dbt4+" for a dBase IV length that counts the block's
// header) or, without one, in a character field. `field` overrides the
// bytes of one field of the record.
void writeTypedFaPiao(const QString &folder, quint8 version, char numbers, const QByteArray &memo,
                      const QHash<QByteArray, QByteArray> &field = {})
{
    // writeBytes cannot create directories, so the folder has to exist before the first file is
    // written.
    QDir().mkpath(folder);
    // Text numbers (N, F) take 12 characters with 2 decimals and integers 4 bytes; currency and
    // double take 8 bytes.
    const int width = numbers == 'N' || numbers == 'F' ? 12 : numbers == 'I' ? 4 : 8;
    const int decimals = numbers == 'N' || numbers == 'F' ? 2 : numbers == 'Y' ? 4 : 0;
    // Encodes one value the way the chosen field type stores it. For 8.5 currency gives the
    // integer 85000 (scaled by 10000), double keeps 8.5, the integer type cuts it to 8, and the
    // text types give "8.50".
    const auto number = [numbers](double v) -> QByteArray {
        switch (numbers) {
        case 'Y': return dbf::currency(qint64(v * 10000));
        case 'B': return dbf::float64(v);
        case 'I': return dbf::int32(qint32(v));
        default: return QByteArray::number(v, 'f', 2);
        }
    };
    // The memo file is built before the record because the record stores the memo's block number,
    // which the builders return through `blocks`. Without a memo the list stays empty and is not
    // read.
    QVector<quint32> blocks;
    QByteArray memoFile;
    if (memo == "fpt")
        memoFile = dbf::fpt(64, {gbk(QStringLiteral("首批"))}, &blocks);
    else if (memo == "dbt3")
        memoFile = dbf::dbt3({gbk(QStringLiteral("首批"))}, &blocks);
    else if (memo.startsWith("dbt4"))
        memoFile = dbf::dbt4(512, {gbk(QStringLiteral("首批"))}, memo.endsWith('+'), &blocks);
    // Version 0x30 stores the block number as a 4-byte integer, the others as ten characters of
    // digits; the record below has to use the same form.
    const int memoWidth = version == 0x30 ? 4 : 10;
    // `fields` and `record` run in parallel: entry i of one describes entry i of the other, so
    // anything added to one needs its counterpart in the other at the same position.
    QVector<dbf::Field> fields{{"FP_NO10", 'C', 10},
                               {"FP_NO", 'C', 10},
                               {"FP_DW", 'C', 60},
                               memo.isEmpty() ? dbf::Field{"FP_MEM", 'C', 60} : dbf::Field{"FP_MEM", 'M', memoWidth},
                               {"FP_DATE", 'D', 8},
                               {"FP_RATE", numbers, width, decimals}};
    // The invoice number is split over the first two fields: "1100" followed by "0001234" is the
    // 11000001234 that the tests ask for.
    QVector<QByteArray> record{"1100", "0001234", gbk(QStringLiteral("深圳华强电子")),
                               memo.isEmpty()       ? gbk(QStringLiteral("首批"))
                               : version == 0x30    ? dbf::int32(qint32(blocks.value(0)))
                                                    : dbf::memoDigits(blocks.value(0)),
                               "20240415", number(17)};
    // Slot 2 is left empty on purpose: the goods of slot 3 must become the second invoice line,
    // with no blank line between.
    static const QByteArray names[] = {"LM358DR", "", "NE555DR"};
    static const double values[][3] = {{3, 100, 17}, {0, 0, 0}, {0, 50, 8.5}};
    // Appends five fields for each of the eight slots, 40 after the six leading ones. Their names
    // stay null here and are set further down.
    for (int slot = 1; slot <= 8; ++slot) {
        const QByteArray n = QByteArray::number(slot);
        fields << dbf::Field{nullptr, 'C', 40} << dbf::Field{nullptr, 'C', 20};
        record << (slot <= 3 ? names[slot - 1] : QByteArray()) << (slot <= 3 && slot != 2 ? "SOP8" : "");
        for (int k = 0; k < 3; ++k) {
            fields << dbf::Field{nullptr, numbers, width, decimals};
            record << number(slot <= 3 ? values[slot - 1][k] : 0);
        }
    }
    // The names of the slot fields, kept while the table is written.
    QList<QByteArray> slotNames;
    // `f` starts at 6, behind the leading fields, and the suffixes must follow the order in which
    // the slot fields were appended: name, model, discount, amount, tax. The empty suffix selects
    // the TYPE prefix, so slot 1 gets JIAO_1_1, TYPE1, JIAO_1_4, JIAO_1_5 and JIAO_1_7.
    for (int slot = 1, f = 6; slot <= 8; ++slot)
        for (const char *suffix : {"_1", "", "_4", "_5", "_7"}) {
            slotNames << (QByteArray(*suffix == 0 ? "TYPE" : "JIAO_") + QByteArray::number(slot) + suffix);
            // The field holds a bare pointer into the string kept in `slotNames`. It stays valid
            // as the list grows, since moving a QByteArray leaves its character data in place.
            fields[f++].name = slotNames.last().constData();
        }
    // Runs after the naming, as it looks fields up by name. An override whose key matches no field
    // is silently ignored, so a misspelt key leaves the table undamaged.
    for (int i = 0; i < fields.size(); ++i)
        if (field.contains(fields[i].name))
            record[i] = field.value(fields[i].name);
    writeBytes(QDir(folder).filePath(QStringLiteral("FA_PIAO.DBF")), dbf::table(version, fields, {record}));
    if (!memo.isEmpty())
        writeBytes(QDir(folder).filePath(memo == "fpt" ? QStringLiteral("FA_PIAO.FPT") : QStringLiteral("FA_PIAO.DBT")),
                   memoFile);
}

} // namespace

// Whichever dBase or FoxPro writer kept the table, and whichever types it
// gave the numbers (decimal text, currency, double, whole numbers) and the
// remark (a memo in its .dbt or .fpt file), the invoice is filled with what
// the table holds.
TEST_F(DbVatInvoiceImport, ATableOfEveryDbaseWriterFillsTheInvoiceWithWhatItHolds)
{
    // Each row pairs a version byte with a number type and a memo kind; an empty `memo` puts the
    // remark in a character field and writes no memo file.
    const struct {
        const char *what;
        quint8 version;
        char numbers;
        const char *memo;
    } tables[] = {
        {"Visual FoxPro, currency", 0x30, 'Y', "fpt"},  {"Visual FoxPro, double", 0x30, 'B', "fpt"},
        {"Visual FoxPro, integer", 0x30, 'I', "fpt"},   {"FoxPro 2, decimal text", 0xf5, 'N', "fpt"},
        {"dBase III, decimal text", 0x83, 'N', "dbt3"}, {"dBase IV, float", 0x8b, 'F', "dbt4"},
        {"dBase IV, a length with its header", 0x8b, 'N', "dbt4+"},
        {"dBase III, no memo", 0x03, 'N', ""},
    };
    int n = 0;
    for (const auto &t : tables) {
        SCOPED_TRACE(t.what);
        // A folder per row keeps the memo file of one layout from lying beside the table of the
        // next.
        const QString folder = dir_.filePath(QStringLiteral("w%1").arg(++n));
        writeTypedFaPiao(folder, t.version, t.numbers, t.memo);
        const VatImportOutcome o = VatInvoiceImport(conn(), folder).import(QStringLiteral("11000001234"), 0);
        ASSERT_TRUE(o.invoice.has_value()) << o.message.toStdString();
        EXPECT_EQ(o.message, QString());
        EXPECT_TRUE(o.complete);
        EXPECT_EQ(o.invoice->remark, QStringLiteral("首批"));
        EXPECT_EQ(o.invoice->date, QStringLiteral("2024-04-15"));
        ASSERT_EQ(o.invoice->lines.size(), 2);
        EXPECT_EQ(lineText(o.invoice->lines.at(0)), QStringLiteral("M001 LM358DR SOP8 PCS 3 100 17 0.17"));
        // An integer field cannot hold 8.5; the table itself contains 8, and the import must
        // report what is stored.
        EXPECT_EQ(lineText(o.invoice->lines.at(1)),
                  t.numbers == 'I' ? QStringLiteral("M002 NE555DR SOP8 PCS 0 50 8 0.17")
                                   : QStringLiteral("M002 NE555DR SOP8 PCS 0 50 8.5 0.17"));
    }
}

// A value the reader cannot take as its field's type, or a memo file that
// is missing or does not hold the memo, refuses the table in the program's
// words (naming the field or the file): never an invoice of zeros or
// without its remark.
TEST_F(DbVatInvoiceImport, AFieldOrMemoThatDoesNotReadRefusesTheTable)
{
    // The message names the field when a value cannot be read, including a memo field whose block
    // number is not numeric. A memo that cannot be fetched from an existing file gives the general
    // message without a name.
    const QString damagedField = QStringLiteral("专用发票数据表已损坏: 字段 %1 的值无法读取");
    // A memo file that is not there is reported with its full path, so the expected text depends
    // on the folder of the case.
    const auto memoMissing = [](const QString &folder, const char *file) {
        return QStringLiteral("无法读取专用发票数据表 %1 : 文件不存在").arg(QDir(folder).filePath(QLatin1String(file)));
    };
    const QByteArray nan = dbf::float64(std::numeric_limits<double>::quiet_NaN());
    // Each case damages a good table in one way: `field` replaces bytes while the table is
    // written, `spoil` changes the files afterwards. With 64-byte blocks, memo block 1 starts at
    // byte 64, inside the .fpt's 512-byte header. Cutting the .fpt at 512 + 9 leaves the 8-byte
    // block header and one byte of the text; cutting the .dbt at 512 + 4 keeps the four GBK bytes
    // of the remark but not the end mark.
    const struct {
        const char *what;
        quint8 version;
        char numbers;
        const char *memo;
        QHash<QByteArray, QByteArray> field;
        std::function<void(const QString &folder)> spoil;
        std::function<QString(const QString &folder)> message;
    } cases[] = {
        {"an amount a writer filled with * on overflow", 0x03, 'N', "", {{"JIAO_1_5", "************"}}, {},
         [&](const QString &) { return damagedField.arg(QStringLiteral("JIAO_1_5")); }},
        {"a discount that is no number", 0x03, 'N', "", {{"JIAO_1_4", "  12A.5"}}, {},
         [&](const QString &) { return damagedField.arg(QStringLiteral("JIAO_1_4")); }},
        {"a tax that is no double", 0x30, 'B', "fpt", {{"JIAO_1_7", nan}}, {},
         [&](const QString &) { return damagedField.arg(QStringLiteral("JIAO_1_7")); }},
        {"a memo block that is no number", 0x83, 'N', "dbt3", {{"FP_MEM", "   12ab   "}}, {},
         [&](const QString &) { return damagedField.arg(QStringLiteral("FP_MEM")); }},
        {"a missing .fpt", 0x30, 'Y', "fpt", {},
         [](const QString &f) { QFile::remove(QDir(f).filePath(QStringLiteral("FA_PIAO.FPT"))); },
         [&](const QString &f) { return memoMissing(f, "FA_PIAO.FPT"); }},
        {"a missing .dbt", 0x83, 'N', "dbt3", {},
         [](const QString &f) { QFile::remove(QDir(f).filePath(QStringLiteral("FA_PIAO.DBT"))); },
         [&](const QString &f) { return memoMissing(f, "FA_PIAO.DBT"); }},
        {"a memo block beyond the .fpt", 0x30, 'Y', "fpt", {{"FP_MEM", dbf::int32(4000)}}, {},
         [](const QString &) { return QStringLiteral("专用发票数据表已损坏"); }},
        {"a memo block inside the .fpt's header", 0x30, 'Y', "fpt", {{"FP_MEM", dbf::int32(1)}}, {},
         [](const QString &) { return QStringLiteral("专用发票数据表已损坏"); }},
        {"an .fpt cut inside its memo", 0x30, 'Y', "fpt", {},
         [](const QString &f) { QFile(QDir(f).filePath(QStringLiteral("FA_PIAO.FPT"))).resize(512 + 9); },
         [](const QString &) { return QStringLiteral("专用发票数据表已损坏"); }},
        {"a .dbt cut before its end mark", 0x83, 'N', "dbt3", {},
         [](const QString &f) { QFile(QDir(f).filePath(QStringLiteral("FA_PIAO.DBT"))).resize(512 + 4); },
         [](const QString &) { return QStringLiteral("专用发票数据表已损坏"); }},
        {"a dBase IV block without its mark", 0x8b, 'N', "dbt4", {},
         [](const QString &f) {
             // ReadWrite keeps the rest of the file, where WriteOnly would empty it. Only the
             // first two bytes of the block at 512 change, so its length and text remain intact.
             QFile file(QDir(f).filePath(QStringLiteral("FA_PIAO.DBT")));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(512);
             file.write("AB");
         },
         [](const QString &) { return QStringLiteral("专用发票数据表已损坏"); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir_.filePath(QStringLiteral("d%1").arg(++n));
        writeTypedFaPiao(folder, c.version, c.numbers, c.memo, c.field);
        // An empty std::function tests false; calling it would throw. The spoiling has to follow
        // the writing because it removes, cuts or patches files that must exist.
        if (c.spoil)
            c.spoil(folder);
        const VatImportOutcome o = VatInvoiceImport(conn(), folder).import(QStringLiteral("11000001234"), 0);
        EXPECT_EQ(o.message, c.message(folder));
        EXPECT_EQ(o.title, QStringLiteral("系统提示"));
        EXPECT_EQ(o.icon, IconExclamation);
        EXPECT_FALSE(o.invoice.has_value());
    }

    // An empty slot's fields are not read: a damaged amount there is no
    // value the import would take. A record whose memo field names no
    // block has no remark.
    const QString folder = dir_.filePath(QStringLiteral("empty-slot"));
    // The same asterisks in JIAO_1_5 refuse the table above; here they sit in slot 2, which has no
    // goods. Block 0 means no memo, even though the .dbt file is present.
    writeTypedFaPiao(folder, 0x83, 'N', "dbt3", {{"JIAO_2_5", "************"}, {"FP_MEM", dbf::memoDigits(0)}});
    const VatImportOutcome o = VatInvoiceImport(conn(), folder).import(QStringLiteral("11000001234"), 0);
    ASSERT_TRUE(o.invoice.has_value()) << o.message.toStdString();
    EXPECT_EQ(o.invoice->lines.size(), 2);
    EXPECT_EQ(o.invoice->remark, QString());
}

namespace {

// Fa_piao's bytes with a header field of `width` bytes at `at` set to `value`.
QByteArray patched(QByteArray bytes, int at, int width, quint32 value)
{
    // Writes the value low byte first, as dBase headers store it: 2000000 (0x1E8480) becomes 80 84
    // 1E 00. `width` may be at most 4, the size of `value`, and `at + width` must lie within the
    // bytes. The array is taken by value, so the caller's good table stays unchanged.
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
    // In this style the child starts the test program anew and runs this test again up to the
    // death test concerned. It therefore makes its own temporary folders and files, and the code
    // ahead of the loop must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir made;
    const QString madePath = made.filePath(QStringLiteral("FA_PIAO.DBF"));
    writeFaPiao(madePath, {{"1100", "0001234", "深圳华强电子", "", "20240415", "17", {{"LM358DR", "SOP8", "0", "1", "0"}}}});
    QFile madeFile(madePath);
    ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
    const QByteArray good = madeFile.readAll();
    // The header length sits in bytes 8 and 9, low byte first. The quint8 casts keep bytes above
    // 127 from turning negative; the shift binds tighter than the |.
    const int header = quint8(good[8]) | quint8(good[9]) << 8;
    // The patches hit header fields of the dBase format: offset 4 holds the record count in four
    // bytes, offset 8 the header length and offset 10 the record length in two bytes each. Cutting
    // at `header + 40` leaves the header whole and ends the file inside its single record.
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
        // Flushes the damaged table to disk before the reader opens it by path.
        f.close();
        // The child exits with 0 only if the read failed with exactly the expected message; any
        // other result, or a crash, fails the case. The stderr line shows what was read when that
        // happens, and the empty pattern accepts any output.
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
    // Reading the undamaged table shows that the refusals above come from the damage and not from
    // the way the table was made.
    ASSERT_EQ(read.kind, IssuedRecordRead::Found) << read.message.toStdString();
    EXPECT_EQ(read.record.buyer, QStringLiteral("深圳华强电子"));
    // The reader returns all eight slots, the empty ones included; leaving those out is up to the
    // import.
    EXPECT_EQ(read.record.goods.size(), 8);
    EXPECT_EQ(read.record.goods.value(0).name, QStringLiteral("LM358DR"));
    // A number without a record in a sound table is NotFound, a kind of its own, distinct from the
    // Failed of a damaged table.
    EXPECT_EQ(readIssuedRecord(made.path(), QStringLiteral("11000009999")).kind, IssuedRecordRead::NotFound);
}
