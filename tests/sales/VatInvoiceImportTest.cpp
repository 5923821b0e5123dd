/*
 * Writes a small DBF table of issued invoices and checks how the VAT invoice import turns its
 * records into a header and lines. The first test covers the text file that names the table's
 * folder. The next ones call the import directly and look at the filled invoice or at the message,
 * title and icon of a failure. The last drives the special invoice window offscreen: typing a VAT
 * number runs the import, quantities complete the lines, and the saved bill keeps the number. The
 * window fixture extends the import fixture, so both work on the same records.
 */
#include "sales/InvoiceFixture.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "sales/InvoiceWindow.h"
#include "templates/DocumentEntryGrid.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "sales/VatInvoiceImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <shapefil.h>

using namespace ly;

namespace {

// Both the path file and the table's text fields are written in this encoding, so Chinese names
// and the key 路径 go through here.
QByteArray gbk(const QString &text) { return QTextCodec::codecForName("GBK")->fromUnicode(text); }

// Each line ends in CR LF, the last one included. The file is closed when f goes out of scope, so
// it can be read as soon as this returns.
void writePathFile(const QString &folder, const QStringList &lines)
{
    QFile f(QDir(folder).filePath(QStringLiteral("专用发票路径.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// One issued invoice as the tax program keeps it.
struct Issued {
    // The number a user types is no10 followed by no: "1100" and "0001234" make 11000001234. Date
    // and rate are texts too and become numbers when written.
    const char *no10, *no, *buyer, *memo, *date, *rate;
    struct Slot {
        const char *name, *model, *discount, *amount, *tax;
    };
    QVector<Slot> goods; // by slot from 1; an empty name leaves the slot empty
    // Sets the record's deletion mark; the record itself stays in the table.
    bool deleted = false;
};

// Fa_piao as the tax program writes it: GBK texts in fixed-width fields.
void writeFaPiao(const QString &path, const QVector<Issued> &records)
{
    // The extension is cut off because the library appends its own .dbf to the base name.
    const QByteArray base = QFile::encodeName(path.left(path.lastIndexOf(u'.')));
    DBFHandle h = DBFCreateEx(base.constData(), "936");
    ASSERT_NE(h, nullptr);
    DBFAddField(h, "FP_NO10", FTString, 10, 0);
    DBFAddField(h, "FP_NO", FTString, 10, 0);
    DBFAddField(h, "FP_DW", FTString, 60, 0);
    DBFAddField(h, "FP_MEM", FTString, 60, 0);
    // 'D' makes a real dBASE date field, eight digits as yyyymmdd; April 15, 2024 is written as
    // the number 20240415.
    DBFAddNativeFieldType(h, "FP_DATE", 'D', 8, 0);
    DBFAddField(h, "FP_RATE", FTDouble, 6, 2);
    // Every record has room for eight goods, each spread over five fields. For slot 3 the name is
    // in JIAO_3_1, the model in TYPE3, and discount, amount and tax are in JIAO_3_4, JIAO_3_5 and
    // JIAO_3_7.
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
            // The field's own type decides how the text is stored, so the calls below need not
            // know which fields are numeric.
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
            // Slots count from 1, the vector from 0. Slots beyond the listed goods get an empty
            // name and zeros, so an invoice with three goods still has slots 4 to 8 written.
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
    // Closing writes out what the library still holds and releases the file, so it has to come
    // before the rename.
    DBFClose(h);
    // The library names the file in lower case; the tax program's is upper.
    if (QFile::exists(QString::fromLocal8Bit(base) + QStringLiteral(".dbf")) && !path.endsWith(u".dbf")) {
        ASSERT_TRUE(QFile::rename(QString::fromLocal8Bit(base) + QStringLiteral(".dbf"), path));
    }
}

// Puts a whole line into one string, so that a single comparison covers its eight values and a
// failure shows them together.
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
    // Lines three and five both carry the key and the later one wins; the sixth is past the limit.
    // The winning line also shows the clean-up: outer blanks are dropped, backslashes become
    // slashes, and the path is put under the program folder.
    writePathFile(program, {QStringLiteral("[专用发票]"), QStringLiteral("说明"), QStringLiteral("路径=\\fp\\old"),
                            QStringLiteral(""), QStringLiteral("  路径=\\fp\\data  "), QStringLiteral("路径=\\sixth")});
    EXPECT_EQ(readVatInvoiceFolder(program), program + QStringLiteral("/fp/data"));
    // The key stands on the sixth line alone, so no folder is found and the result is empty.
    writePathFile(program, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QStringLiteral("e"), QStringLiteral("路径=\\sixth")});
    EXPECT_EQ(readVatInvoiceFolder(program), QString());
    writePathFile(program, {QStringLiteral("路径=\\fp")});
    EXPECT_EQ(readVatInvoiceFolder(program), program + QStringLiteral("/fp"));
}

// Gives the import tests a temporary folder with a table of five records, on top of the invoices'
// account set.
class DbVatInvoiceImport : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // The table holds no address, bank, account or tax code, so the import has to take them
        // from the customer's record.
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET Address = '深圳福田', Bank = '工行', "
                                      "BankAccount = '4000', TaxCode = '44030' WHERE CusCode = 'C001'"));
        // The first two records share one number. The first is marked deleted and names another
        // buyer, so reading it by mistake would show in the customer. The second has trailing
        // blanks in two texts, a rate in percent, negative figures and an empty slot between two
        // goods. The other three serve the failures: a second good whose model matches no ware, an
        // unknown buyer, and a good that is not for sale.
        writeFaPiao(dir_.filePath(QStringLiteral("FA_PIAO.DBF")),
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
    // ownId is the invoice that may already hold the number; 0 stands for a new invoice without an
    // id.
    VatImportOutcome import(const char *number, long long ownId = 0)
    {
        return VatInvoiceImport(conn(), dir_.path()).import(QString::fromLatin1(number), ownId);
    }
    QTemporaryDir dir_;
};

TEST_F(DbVatInvoiceImport, TheRecordOfTheTypedNumberFillsHeaderAndPackedLines)
{
    // Blanks around the typed number are ignored, as are those stored after "1100" in the record.
    const VatImportOutcome o = import(" 11000001234 ");
    ASSERT_TRUE(o.invoice.has_value()) << o.message.toStdString();
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.message, QString());
    const IssuedInvoice &inv = *o.invoice;
    EXPECT_EQ(inv.customerCode, QStringLiteral("C001"));
    EXPECT_EQ(inv.customerName, QStringLiteral("深圳华强电子"));
    // The first four values come from the customer's record, remark and date from the table, where
    // 20240415 turns into 2024-04-15.
    EXPECT_EQ(QStringList({inv.address, inv.bank, inv.bankAccount, inv.taxCode, inv.remark, inv.date}),
              QStringList({QStringLiteral("深圳福田"), QStringLiteral("工行"), QStringLiteral("4000"),
                           QStringLiteral("44030"), QStringLiteral("首批"), QStringLiteral("2024-04-15")}));
    // Slot 2 is empty and leaves no gap: slot 3 becomes the second line.
    ASSERT_EQ(inv.lines.size(), 2);
    // Stored as -100 and -17 at rate 17, the line arrives as 100, 17 and 0.17: the signs are
    // dropped and the percentage becomes a fraction. The ware code and unit come from the ware
    // matched by name and model.
    EXPECT_EQ(lineText(inv.lines.at(0)), QStringLiteral("M001 LM358DR SOP8 PCS 3 100 17 0.17"));
    EXPECT_EQ(lineText(inv.lines.at(1)), QStringLiteral("M002 NE555DR SOP8 PCS 0 50 8.5 0.17"));
}

TEST_F(DbVatInvoiceImport, EachFailureIsToldWithWhatItFilled)
{
    // headerFilled and lines tell how far the import got. Without a matching customer there is no
    // invoice at all; when a ware is not found, the header and the lines before it are kept.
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
        // These failures come as plain information without a title, unlike a missing folder or
        // table, which brings the title 系统提示.
        EXPECT_EQ(o.icon, IconInformation);
        EXPECT_FALSE(o.complete);
        EXPECT_EQ(o.invoice.has_value(), c.headerFilled);
        if (o.invoice) {
            // Both cases that fill a header have the same buyer, so one code serves for both.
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
    // The save must succeed for the number to be taken; it also sets d.id, which the last check
    // passes as the invoice's own.
    ASSERT_TRUE(InvoiceStore(conn(), specialInvoice(), deliveryContext()).save(d));
    EXPECT_EQ(import("11000001234").message, QStringLiteral("此增值税发票已经存在!"));
    EXPECT_FALSE(import("11000001234").invoice.has_value());
    // The holder of the number is the invoice being edited, so it does not count as a duplicate.
    EXPECT_TRUE(import("11000001234", d.id).complete);
}

TEST_F(DbVatInvoiceImport, AMissingFolderOrTableNamesTheFileAndItsCause)
{
    // The number is irrelevant here, as the import fails before it can look for a record.
    const VatImportOutcome none = VatInvoiceImport(conn(), dir_.filePath(QStringLiteral("nowhere"))).import(QStringLiteral("1"), 0);
    EXPECT_EQ(none.title, QStringLiteral("系统提示"));
    EXPECT_EQ(none.icon, IconExclamation);
    EXPECT_TRUE(none.message.contains(QStringLiteral("Fa_piao.dbf"))) << none.message.toStdString();
    EXPECT_TRUE(none.message.contains(QStringLiteral("文件夹不存在或不能读取")));

    // The folder exists but holds no table, which has to be told apart from a missing folder.
    QTemporaryDir empty;
    const VatImportOutcome missing = VatInvoiceImport(conn(), empty.path()).import(QStringLiteral("1"), 0);
    EXPECT_EQ(missing.title, QStringLiteral("系统提示"));
    EXPECT_TRUE(missing.message.contains(QStringLiteral("文件不存在")));

    QFile broken(QDir(empty.path()).filePath(QStringLiteral("fa_piao.dbf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Eleven bytes are less than a dBASE header of 32, so the file is found but cannot be opened
    // as a table.
    broken.write("not a table");
    broken.close();
    const VatImportOutcome unreadable = VatInvoiceImport(conn(), empty.path()).import(QStringLiteral("1"), 0);
    EXPECT_EQ(unreadable.title, QStringLiteral("系统提示"));
    EXPECT_TRUE(unreadable.message.contains(QStringLiteral("fa_piao.dbf"))) << unreadable.message.toStdString();
}

// The special invoice window offscreen, logged in as 001 张经理 on
// 2024-04-15, reading its issued invoices from the test's table.
class DbSpecialInvoiceWindow : public DbVatInvoiceImport {
protected:
    void SetUp() override
    {
        DbVatInvoiceImport::SetUp();
        // The session has a connection of its own, opened with the fixture's parameters, so the
        // window and the test's queries see the same data.
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // Two decimals are why the grid cells are expected as 100.00 or 25.00, where the import
        // alone gives 100.
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
    }
    // Takes things down in reverse: the window goes while its session is still in place, then the
    // scope, then the connection, and the database fixture last.
    void TearDown() override
    {
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        DbVatInvoiceImport::TearDown();
    }
    // Types a cell of the entry grid and ends the edit with Enter.
    void typeCell(int row, QStringView code, const QString &text)
    {
        SalesInvoiceWindow &w = *window_;
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(row, w.entry->colOf(code));
        // The first character goes to the grid, which opens the cell editor with it; the rest goes
        // to the editor. The text must not be empty. For "4" nothing is left after the first key,
        // and Enter follows at once.
        QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
        QTest::keyClicks(w.entry->Ydtext, text.mid(1));
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    }
    // Types into a header field and leaves it.
    void typeField(int index, const QString &text)
    {
        SalesInvoiceWindow &w = *window_;
        w.LrText(index)->setFocus();
        w.LrText(index)->clear();
        QTest::keyClicks(w.LrText(index), text);
        // Moving the focus is what makes the field check its text. The target is field 14, or
        // field 10 when 14 is the one being typed into.
        w.LrText(index == 14 ? 10 : 14)->setFocus(Qt::MouseFocusReason);
    }

    Session session_;
    // Members are destroyed in reverse order, so the window would still go before the scope, and
    // the scope before the session.
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<SalesInvoiceWindow> window_;
};

TEST_F(DbSpecialInvoiceWindow, TheVatNumberImportsTheIssuedInvoiceWhichIsCompletedSavedAndKeepsItsNumber)
{
    window_ = std::make_unique<Xs_I_UseInvoice>();
    window_->setWindowParams({});
    window_->show();
    // Focus changes drive the checks below, so the window has to be on display before any typing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    SalesInvoiceWindow &w = *window_;
    // Names the folder directly, so no path file is needed.
    w.setVatInvoiceFolder(dir_.path());
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));

    // The special window words its date refusal without the exclamation mark.
    ui->answer(ResultOk);
    // Month 13 does not exist, so leaving the field brings up the refusal. Its answer is queued
    // beforehand because the message appears while typeField is still running.
    typeField(0, QStringLiteral("2024-13-45"));
    EXPECT_EQ(ui->texts().value(0),
              QStringLiteral("非法公历日期(格式:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + u')');
    // Puts a valid date back, so that the later save is not stopped by this field.
    w.LrText(0)->setValue(QStringLiteral("2024-04-15"));

    typeField(2, QStringLiteral("11000001234"));
    // Still just the date refusal: a complete import shows no message.
    EXPECT_EQ(ui->texts().size(), 1) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(w.headerTag(3), QStringLiteral("C001"));
    EXPECT_EQ((QStringList{w.headerText(4), w.headerText(8), w.headerText(9), w.headerText(13), w.headerText(14)}),
              (QStringList{"深圳福田", "工行", "4000", "44030", "首批"}));
    // Once the import has succeeded the number is locked, so it cannot drift away from the lines
    // it brought.
    EXPECT_FALSE(w.LrText(2)->isEnabled());
    // Rows below FixedRows() are headings, so this is the first line of goods.
    const int row = w.WglrGrid->FixedRows();
    EXPECT_EQ((QStringList{w.entry->cell(row, u"013"), w.entry->cell(row, u"003"), w.entry->cell(row, u"006"),
                           w.entry->cell(row, u"007"), w.entry->cell(row, u"012"), w.entry->cell(row, u"010")}),
              (QStringList{"M001", "PCS", "100.00", "17.00", "3.00", "0.17"}));
    EXPECT_EQ(w.entry->cell(row + 1, u"013"), QStringLiteral("M002"));
    EXPECT_EQ(w.entry->cell(row, u"005"), QString()); // no quantity yet

    // A quantity prices the imported line from its amount.
    typeCell(row, u"004", QStringLiteral("4"));
    // The amount 100 over 4 pieces gives the price 25.00; with 17 percent tax that is 29.25, and
    // four of them make 117.00, the same as amount plus tax.
    EXPECT_EQ((QStringList{w.entry->cell(row, u"005"), w.entry->cell(row, u"011"), w.entry->cell(row, u"009")}),
              (QStringList{"25.00", "29.25", "117.00"}));
    typeCell(row + 1, u"004", QStringLiteral("5"));
    // 50 plus 8.5 tax; the quantity sets the prices and leaves the imported amounts alone.
    EXPECT_EQ(w.entry->cell(row + 1, u"009"), QStringLiteral("58.50"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    // Compared by its beginning only, since the rest of the bill code is assigned by the save.
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕 发票单号:ZYF")));
    EXPECT_EQ(value(QStringLiteral("SELECT InvoiceCodeZy FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                    {w.billId()})
                  .toString(),
              QStringLiteral("11000001234"));

    // Editing keeps the number, the printed VAT number and, with it, the
    // customer and address; F3 locks as 修改 does.
    for (const bool f3 : {false, true}) {
        SCOPED_TRACE(f3 ? "F3" : "xg");
        if (f3) {
            // Leaves the editing state the first pass ended in, so that F3 starts from status 1
            // and has to open the edit itself.
            w.runToolbarAction(QStringLiteral("fq"));
            ASSERT_EQ(w.operStatus(), QStringLiteral("1"));
            QTest::keyClick(w.WglrGrid, Qt::Key_F3);
        } else {
            w.runToolbarAction(QStringLiteral("xg"));
        }
        ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
        for (int i : {1, 2, 3, 4})
            EXPECT_FALSE(w.LrText(i)->isEnabled()) << i;
        // The lock is selective: other header fields stay open in the same edit.
        EXPECT_TRUE(w.LrText(5)->isEnabled());
        EXPECT_TRUE(w.LrText(14)->isEnabled());
    }
}
