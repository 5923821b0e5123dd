/*
 * Runs the customer export against the test database and reads the written workbooks back to
 * compare titles, cells and row counts. The fixture stores customers and contacts; most tests hand
 * exportCustomers a query condition and a folder and look at the result's ok, file, rows and
 * message. BillGridPrintExcel also shows the failure to the user, and runCustomerExport first
 * checks the operator's right and then opens the workbook. The scripted responder gives the
 * answers to such messages, so an answer is set before the call that needs it, and keeps their
 * texts for checking.
 */
#include "support/DbSessionTest.h"

#include "basedata/Contacts.h"
#include "basedata/CustomerSearch.h"
#include "crm/CustomerExport.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "print/XlsxWorkbook.h"
#include "print/SmallDisk.h"
#include "support/ScriptedResponder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ly;

// Customers of two salespeople and one without: K1 (S1, stopped although it
// trades) with three contacts, K2 (S1, trades) with none, K3 (no salesperson)
// with one, and a supplier contact under K1's code, which no export shows.
class DbCustomerExport : public DbSessionTest {
protected:
    void SetUp() override
    {
        // The base goes first, as the inserts below already need its connection.
        DbSessionTest::SetUp();
        for (const char *p : {"S1", "S2"})
            conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", p}, {"PersonName", QStringLiteral("业务") + p}});
        // The two flags decide the status column, and stop outweighs trades: K1 with 1, 1 is
        // exported as 停用, K2 with 0, 1 as 交易, K3 with 0, 0 as 活动.
        const struct {
            const char *code, *name, *person;
            int stop, trades;
        } customers[] = {{"K1", "甲电子", "S1", 1, 1}, {"K2", "乙科技", "S1", 0, 1}, {"K3", "丙半导体", nullptr, 0, 0}};
        // The address is stored with blanks around it and expected without them, so the rows also
        // show that the export trims. K3's missing salesperson is stored as NULL, not as an empty
        // text.
        for (const auto &c : customers)
            conn().insertRow(QStringLiteral("Gy_Customer"),
                             {{"CusCode", c.code}, {"CusName", QString::fromUtf8(c.name)},
                              {"PersonCode", c.person ? QVariant(QString::fromLatin1(c.person)) : QVariant()},
                              {"stopflag", c.stop}, {"POdingdan", c.trades}, {"Address", QStringLiteral(" 深圳 ")},
                              {"JianDangRen", QStringLiteral("张建")}, {"XiuGaiRiQi", QStringLiteral("2026-03-09")}});
        const struct {
            OwnerKind kind;
            const char *owner, *name, *mail;
        } contacts[] = {{OwnerKind::Customer, "K1", "张三", "zs@a.cn"},
                        {OwnerKind::Customer, "K1", "李四", ""},
                        {OwnerKind::Customer, "K1", "王五", "ww@a.cn"},
                        {OwnerKind::Supplier, "K1", "赵六", "zl@s.cn"},
                        {OwnerKind::Customer, "K3", "孙七", "sq@c.cn"}};
        for (const auto &c : contacts) {
            ContactFields f;
            f.linkmanName1 = QString::fromUtf8(c.name);
            f.xingbie = QStringLiteral("男");
            f.E_mail = QString::fromLatin1(c.mail);
            f.tel = QStringLiteral("0755-1");
            // A fatal failure here ends SetUp, and gtest then skips the test body; TearDown still
            // runs, with ui_ possibly null, which reset() allows.
            ASSERT_EQ(ContactBook::add(conn(), c.kind, QString::fromLatin1(c.owner), f), ContactBook::Outcome::Saved);
        }
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp.
        ui_.reset();
        DbSessionTest::TearDown();
    }
    // The sheet "Sheet1" of the workbook written, as rows of 17 texts.
    static QVector<QStringList> readBack(const QString &file)
    {
        QVector<QStringList> rows;
        std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(file);
        XlsxSheet *sheet = book->sheet(QStringLiteral("Sheet1"));
        // An ASSERT needs a function returning void, so the missing sheet is recorded with EXPECT
        // and left by hand with no rows.
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return rows;
        // Sheet rows and columns count from 1, the returned lists from 0: the titles are rows[0],
        // and column 7, the status, is index 6 of its row.
        for (int r = 1; r <= sheet->lastRow(); ++r) {
            QStringList row;
            for (int c = 1; c <= 17; ++c)
                row << sheet->text(r, c);
            rows << row;
        }
        return rows;
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedResponder> ui_;
};

TEST_F(DbCustomerExport, TheOwnCustomersAreWrittenWithEachContactUnderTheirLayoutTitles)
{
    // A hidden customer column keeps its title over its own data.
    owner().execute(QStringLiteral("UPDATE Xt_Grid SET ColHidden = 1 WHERE Grid_Code = 'Gy_Customer' AND ColIndex = '003'"));
    // The blanks around S1 must not matter; the second export below passes the bare code.
    const CustomerExportResult r = exportCustomers(conn(), ownCustomersCondition(QStringLiteral(" S1 ")), dir_.path());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The count leaves out the title row: three contacts of K1 and one row for K2 make 4, while
    // the sheet holds 5. The supplier's contact would make it 5 and 6.
    EXPECT_EQ(r.rows, 4);
    EXPECT_TRUE(r.file.startsWith(dir_.path()));
    EXPECT_TRUE(r.file.endsWith(QStringLiteral(".xlsx")));
    const QVector<QStringList> rows = readBack(r.file);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{"客户编码", "客户名称", "所属地区", "所属行业", "客户地址", "客户等级", "状态",
                                    "建档人", "修改日期", "修改人", "姓名", "职务", "电话", "分机", "传真", "手机",
                                    "E_mail"}));
    // The ten customer columns, the same in each row of K1; the lambda below adds the seven
    // contact columns.
    const QStringList k1 = {"K1", "甲电子", "", "", "深圳", "", "停用", "张建", "2026-03-09", ""};
    // The customer list is taken by value, so appending to it leaves k1 at ten texts for the next
    // row.
    const auto line = [](QStringList customer, const char *contact, const char *tel, const char *mail) {
        return customer << QString::fromUtf8(contact) << "" << QString::fromLatin1(tel) << "" << "" << ""
                        << QString::fromLatin1(mail);
    };
    EXPECT_EQ(rows[1], line(k1, "张三", "0755-1", "zs@a.cn"));
    EXPECT_EQ(rows[2], line(k1, "李四", "0755-1", ""));
    EXPECT_EQ(rows[3], line(k1, "王五", "0755-1", "ww@a.cn"));
    // A customer without contacts is written once, its contact columns empty.
    EXPECT_EQ(rows[4], line({"K2", "乙科技", "", "", "深圳", "", "交易", "张建", "2026-03-09", ""}, "", "", ""));

    // Exported again at once: a workbook of its own, the first one kept.
    const CustomerExportResult again = exportCustomers(conn(), ownCustomersCondition(QStringLiteral("S1")), dir_.path());
    ASSERT_TRUE(again.ok);
    EXPECT_NE(again.file, r.file);
    EXPECT_EQ(readBack(r.file).size(), 5);
}

TEST_F(DbCustomerExport, ConditionsChooseTheRowsAndAnEmptyChoiceWritesTheTitlesOnly)
{
    const struct {
        const char *what;
        QueryCondition condition;
        QStringList codes;
    } cases[] = {
        {"public", publicCustomersCondition(), {"K3"}},
        {"search", customerSearchCondition({.nameText = QStringLiteral("科技")}, conn().dialect()), {"K2"}},
        {"a salesperson without customers", ownCustomersCondition(QStringLiteral("S2")), {}},
        {"every customer", QueryCondition{}, {"K1", "K1", "K1", "K2", "K3"}},
    };
    // Each case writes to a folder of its own named after it, which the test doesn't create: the
    // export has to.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CustomerExportResult r = exportCustomers(conn(), c.condition, dir_.filePath(QString::fromLatin1(c.what)));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        const QVector<QStringList> rows = readBack(r.file);
        // Guards rows[0] below, since a workbook without even a title row would be indexed out of
        // range.
        ASSERT_FALSE(rows.isEmpty());
        QStringList codes;
        // Starts past the titles. The code stands once per contact, hence K1 three times, and the
        // comparison also fixes the order of the rows.
        for (int i = 1; i < rows.size(); ++i)
            codes << rows[i][0];
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(rows[0][0], QStringLiteral("客户编码"));
    }
    // The public customer's status: neither stopped nor trading.
    const CustomerExportResult r = exportCustomers(conn(), publicCustomersCondition(), dir_.path());
    // value() gives an empty text when the row or column is missing, so a failed export shows up
    // as a failed comparison and not as a crash.
    EXPECT_EQ(readBack(r.file).value(1).value(6), QStringLiteral("活动"));
}

TEST_F(DbCustomerExport, AFailureIsToldNamingTheFileAndWritesNothing)
{
    // The folder is a file: nothing can be made in it.
    const QString blocked = dir_.filePath(QStringLiteral("blocked"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // One answer is enough: only BillGridPrintExcel shows its failure, while the exportCustomers
    // call further down just returns the message.
    ui_->answer(ResultOk);
    const CustomerExportResult r = BillGridPrintExcel(conn(), ownCustomersCondition(QStringLiteral("S1")), blocked);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(ui_->texts().size(), 1);
    EXPECT_TRUE(ui_->texts()[0].startsWith(QStringLiteral("客户资料导出失败: ") + QDir::toNativeSeparators(r.file)))
        << ui_->texts()[0].toStdString();
    // The result names the intended file even on failure, which lets the message and this check
    // refer to it.
    EXPECT_FALSE(QFileInfo::exists(r.file));

    // A condition the database refuses is told the same way.
    const CustomerExportResult bad = exportCustomers(conn(), {QStringLiteral("NoSuchColumn = ?"), {1}}, dir_.path());
    EXPECT_FALSE(bad.ok);
    // The driver's words go to the log.
    EXPECT_EQ(bad.message,
              QStringLiteral("客户资料导出失败: ") + QDir::toNativeSeparators(bad.file) + QStringLiteral("\n客户资料读取失败"));
    // Hidden files are listed too, so a leftover with a dot name would be noticed. The one entry
    // is the file this test made itself.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("blocked")});
}

// A disk that is full or read-only is told in the program's words below the
// file's name, and leaves nothing there.
TEST_F(DbCustomerExport, AFullOrReadOnlyDiskIsToldInTheProgramsWords)
{
    test::SmallDisk full(test::SmallDisk::Full);
    test::SmallDisk readOnly(test::SmallDisk::ReadOnly);
    // Where the machine can't provide such disks, the test is skipped with the reasons given and
    // doesn't fail.
    if (!full.ok() || !readOnly.ok())
        GTEST_SKIP() << full.why().toStdString() << readOnly.why().toStdString();
    const struct {
        // Held by reference: the disks are locals declared above and outlive the table.
        const test::SmallDisk &disk;
        const char *reason;
    } cases[] = {{full, "磁盘空间不足,文件无法写入"}, {readOnly, "文件无法写入"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        const CustomerExportResult r = exportCustomers(conn(), ownCustomersCondition(QStringLiteral("S1")), c.disk.path());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("客户资料导出失败: ") + QDir::toNativeSeparators(r.file) + u'\n' +
                                 QString::fromUtf8(c.reason));
        EXPECT_EQ(c.disk.files(), QStringList());
    }
}

TEST_F(DbCustomerExport, TheToolbarExportAsksForItsRightAndOpensTheWorkbook)
{
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID) VALUES (?, ?, '', '0')"),
                    {QStringLiteral("T01"), QStringLiteral("测试员")});
    QStringList opened;
    // The opener only notes the file and reports success, so no spreadsheet program is started.
    installSpreadsheetOpener([&](const QString &file) {
        opened << file;
        return true;
    });
    ui_->answer(ResultOk);
    EXPECT_FALSE(runCustomerExport(conn(), QStringLiteral("T01"), QueryCondition{}, dir_.path()));
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
    // The refusal comes before any opening.
    EXPECT_TRUE(opened.isEmpty());

    grantRights(QStringLiteral("T01"), {kRightCustomerExport});
    EXPECT_TRUE(runCustomerExport(conn(), QStringLiteral("T01"), QueryCondition{}, dir_.path()));
    // The opener refers to the local list, so it is replaced before the test can return, and that
    // includes the ASSERT on the next line.
    installSpreadsheetOpener({});
    ASSERT_EQ(opened.size(), 1);
    // The empty condition takes every customer: the titles, three rows of K1, one of K2 and one of
    // K3 make 6.
    EXPECT_EQ(readBack(opened[0]).size(), 6);
    // Still just the refusal from the first call; a successful export shows no message.
    EXPECT_EQ(ui_->texts().size(), 1);
}
