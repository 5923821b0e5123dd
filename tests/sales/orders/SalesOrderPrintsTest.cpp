/*
 * Prints sales orders to real xlsx files, using the templates found under LANYUE_PROGRAM_DIR, and
 * checks the cells after reading them back. The helpers build an order and a contact with fixed
 * values, the prints object fills a template and returns a PrintResult, and readBack opens the
 * file named there as a workbook. Expected cells are written as fixed sheet positions, so a
 * changed template layout breaks these tests even when the printing code is untouched. The later
 * tests cover failed prints, opening a finished workbook, the letterhead question and the
 * permissions of folder and file.
 */
#include "print/XlsxOpen.h"
#include "print/XlsxWorkbook.h"
#include "sales/orders/SalesOrderPrints.h"
#include "support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ly::Decimal;
using ly::PrintContact;
using ly::SalesOrderDraft;
using ly::SalesOrderPrints;
using ly::XlsxRange;
using ly::XlsxWorkbook;

namespace {

// Columns count from 1, so D is 4. B and C have no constant; the merge check below writes C as a
// plain 3.
constexpr int A = 1, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11, L = 12;

SalesOrderDraft order(int lines, const QString &currency = QStringLiteral("USD"))
{
    SalesOrderDraft d;
    ly::SalesOrderHeader &h = d.header;
    // The slash cannot stand in a file name: the expected paths have an underscore in its place,
    // while the cells show the code unchanged.
    h.OrderCode = QStringLiteral("XSD2404/0007");
    h.OrderDate = QStringLiteral("2024-04-15");
    h.CusName = QStringLiteral("深圳华强电子");
    h.CusCode = QStringLiteral("C001");
    h.ForeignCurrCode = currency;
    h.Kehudd = QStringLiteral("PO-88");
    h.TransferWayName = QStringLiteral("DHL");
    h.PayName = QStringLiteral("T/T 30天");
    h.Remark = QStringLiteral("请尽快发货");
    for (int n = 1; n <= lines; ++n) {
        ly::SalesOrderLine l;
        l.Pinpai = QStringLiteral("TI");
        l.MName = QStringLiteral("LM358-%1").arg(n);
        l.Model = QStringLiteral("SOP8");
        l.Miaoshu = QStringLiteral("运放");
        l.Batch = QStringLiteral("2401");
        l.Remark = QStringLiteral("行%1").arg(n);
        l.Quantity = QString::number(n * 100);
        l.TaxUnitPrice = QStringLiteral("0.35");
        l.WholeMoney = QStringLiteral("%1.05").arg(n * 35); // 35.05, 70.05, ...
        d.lines.append(l);
    }
    return d;
}

// The fields are filled by position, so their order in PrintContact matters. The first text comes
// out as the proforma's Address and the sixth as the contract's 地址; they differ, so swapping them
// would show.
PrintContact contact(const QString &name)
{
    return PrintContact{QStringLiteral("福田区华强北路1号"), name, QStringLiteral("华强电子"), QStringLiteral("0755-1234"),
                        QStringLiteral("0755-5678"), QStringLiteral("深圳市福田区"), QStringLiteral("C001")};
}

// A failed print is recorded with its message but does not stop the test, and the open still runs.
// The caller must hold on to the returned workbook for as long as it uses a sheet reference taken
// from it.
std::unique_ptr<XlsxWorkbook> readBack(const ly::PrintResult &r)
{
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return XlsxWorkbook::open(r.file);
}

} // namespace

class SalesOrderPrint : public ::testing::Test {
protected:
    // Must stay declared before prints: members are initialised in declaration order, and prints
    // takes its output folder from out.path().
    QTemporaryDir out;
    SalesOrderPrints prints{QStringLiteral(LANYUE_PROGRAM_DIR), out.path()};
};

TEST_F(SalesOrderPrint, TheProformaInvoicePutsValuesAfterTheLabelsAndTotalsTheLines)
{
    const ly::PrintResult r =
        prints.proformaInvoice(order(2, QStringLiteral("EUR")), contact(QStringLiteral("刘先生")),
                               contact(QStringLiteral("陈小姐")), 2);
    EXPECT_EQ(r.file, QDir(out.path()).filePath(QStringLiteral("XSD2404_0007 PROFORMA INVOICE.xlsx")));
    auto book = readBack(r);
    ly::XlsxSheet &s = *book->sheet(QStringLiteral("Sheet1"));
    EXPECT_EQ(s.text(6, D), QStringLiteral("Date: 2024-04-15"));
    EXPECT_EQ(s.text(6, I), QStringLiteral("Customer No.: C001"));
    EXPECT_EQ(s.text(7, D), QStringLiteral("Messrs: 深圳华强电子"));
    EXPECT_EQ(s.text(13, D), QStringLiteral("PI No.: XSD2404/0007"));
    EXPECT_EQ(s.text(14, D), QStringLiteral("PO No.: PO-88"));
    EXPECT_EQ(s.text(13, I), QStringLiteral("Ship Via: DHL"));
    EXPECT_EQ(s.text(14, I), QStringLiteral("Payment: T/T 30天"));
    EXPECT_EQ(s.text(26, A), QStringLiteral("Remark: 请尽快发货"));
    EXPECT_EQ(s.text(8, D), QStringLiteral("Address: 福田区华强北路1号"));
    EXPECT_EQ(s.text(12, D), QStringLiteral("Attn: 刘先生"));
    EXPECT_EQ(s.text(7, I), QStringLiteral("Company: 华强电子"));
    EXPECT_EQ(s.text(12, I), QStringLiteral("Attn: 陈小姐"));
    EXPECT_EQ(s.text(11, I), QStringLiteral("Fax: 0755-5678"));
    // The order's currency in place of "USD".
    EXPECT_EQ(s.text(16, J), QStringLiteral("Unit Price (EUR)"));
    EXPECT_EQ(s.text(16, L), QStringLiteral("Amount (EUR)"));
    EXPECT_EQ(s.text(22, H), QStringLiteral("Currency: EUR"));
    EXPECT_EQ(s.text(23, H), QStringLiteral("TOTAL AMOUNT (EUR):"));
    // Lines from row 18.
    EXPECT_EQ(s.text(18, A), QStringLiteral("TI"));
    EXPECT_EQ(s.text(19, D), QStringLiteral("LM358-2"));
    EXPECT_EQ(s.text(19, F), QStringLiteral("运放"));
    EXPECT_EQ(s.text(19, H), QStringLiteral("2401"));
    EXPECT_EQ(s.text(19, I), QStringLiteral("200"));
    // The text alone would also match a quantity written as a string; this pins the cell as
    // numeric.
    EXPECT_TRUE(s.isNumber(19, I));
    EXPECT_EQ(s.text(18, J), QStringLiteral("0.35"));
    EXPECT_EQ(s.text(19, L), QStringLiteral("70.05"));
    // Two lines leave the third line row blank, and the total stays at row 23.
    EXPECT_EQ(s.text(20, D), QString());
    EXPECT_EQ(s.text(23, L), QStringLiteral("105.1"));
    EXPECT_TRUE(s.isNumber(23, L));
}

// Four line rows, 18 to 21, stand above the currency label at row 22. Six lines need two more, so
// what follows moves down by two: currency from 22 to 24, total from 23 to 25, remark from 26 to
// 28.
TEST_F(SalesOrderPrint, ASixLineOrderPrintsEveryLineAboveTheTotal)
{
    auto book = readBack(prints.proformaInvoice(order(6), std::nullopt, std::nullopt, 2));
    ly::XlsxSheet &s = *book->sheet(0);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(s.text(17 + n, D), QStringLiteral("LM358-%1").arg(n)) << n;
    const QVector<XlsxRange> merges = s.merges();
    // The fifth and sixth lines land on these rows, which need the merged cells of a line: A to C
    // and J to K.
    for (int row : {22, 23}) {
        EXPECT_TRUE(merges.contains(XlsxRange{row, A, row, 3})) << row;
        EXPECT_TRUE(merges.contains(XlsxRange{row, J, row, K})) << row;
    }
    // The labels and the total moved down with the rows below the lines; USD stays.
    EXPECT_EQ(s.text(24, H), QStringLiteral("Currency: USD"));
    EXPECT_EQ(s.text(25, H), QStringLiteral("TOTAL AMOUNT (USD):"));
    EXPECT_EQ(Decimal::fromString(s.text(25, L)), Decimal::fromString(u"735.3")); // 35.05 + ... + 210.05
    EXPECT_EQ(s.text(28, A), QStringLiteral("Remark: 请尽快发货"));
    // Without contacts their cells keep the template's labels alone.
    EXPECT_EQ(s.text(12, D), QStringLiteral("Attn: "));
}

TEST_F(SalesOrderPrint, TheContractTakesTheChosenLetterheadAndMovesItsTotalBelowTheLines)
{
    // Contract lines start at row 13 with room for four, so two lines leave the total at row 17
    // and five push it to 18. The boolean chooses the letterhead in row 2.
    auto own = readBack(prints.salesContract(order(2), std::nullopt, false, 2));
    EXPECT_EQ(own->sheet(0)->text(2, A), QStringLiteral("泓睿電子有限公司"));
    EXPECT_EQ(own->sheet(0)->text(17, K), QStringLiteral("105.1"));

    const ly::PrintResult r = prints.salesContract(order(5), contact(QStringLiteral("刘先生")), true, 0);
    EXPECT_TRUE(r.file.endsWith(QStringLiteral("XSD2404_0007 销售合同.xlsx")));
    auto book = readBack(r);
    ly::XlsxSheet &s = *book->sheet(0);
    EXPECT_EQ(s.text(2, A), QStringLiteral("深圳市北辰微联电子科技有限公司"));
    EXPECT_EQ(s.text(7, D), QStringLiteral("需方名称: 深圳华强电子"));
    EXPECT_EQ(s.text(6, D), QStringLiteral("签订日期: 2024-04-15"));
    EXPECT_EQ(s.text(6, H), QStringLiteral("合同编号: XSD2404/0007"));
    EXPECT_EQ(s.text(7, H), QStringLiteral("联系人: 刘先生"));
    EXPECT_EQ(s.text(5, D), QStringLiteral("客户编号: C001"));
    EXPECT_EQ(s.text(9, D), QStringLiteral("地址: 深圳市福田区"));
    EXPECT_EQ(s.text(13, A), QStringLiteral("LM358-1"));
    EXPECT_EQ(s.text(17, A), QStringLiteral("LM358-5"));
    EXPECT_EQ(s.text(17, E), QStringLiteral("行5"));
    EXPECT_EQ(s.text(17, G), QStringLiteral("500"));
    EXPECT_EQ(s.text(18, I), QStringLiteral("合计金额: "));
    EXPECT_EQ(s.text(18, K), QStringLiteral("525")); // 525.25 in whole money units
    EXPECT_EQ(s.text(20, A).left(2), QStringLiteral("一、"));
}

TEST_F(SalesOrderPrint, AMissingTemplateOrAnUnwritableFileIsNamed)
{
    QTemporaryDir empty;
    SalesOrderPrints noTemplates(empty.path(), out.path());
    // The output folder is usable here and only the template is absent, so the message has to give
    // the template's path.
    const ly::PrintResult missing = noTemplates.proformaInvoice(order(1), std::nullopt, std::nullopt, 2);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, QStringLiteral("文件不存在: ") + QDir(empty.path()).filePath(QStringLiteral("PROFORMA INVOICE.xlsx")));

    // A folder where the output file should go blocks the write.
    QDir(out.path()).mkpath(QStringLiteral("XSD2404_0007 销售合同.xlsx"));
    const ly::PrintResult blocked = prints.salesContract(order(1), std::nullopt, false, 2);
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.message, QStringLiteral("文件无法写入: ") + blocked.file);
}

TEST_F(SalesOrderPrint, TheWorkbookIsOpenedOrItsPathShown)
{
    ly::ScriptedResponder ui;
    QStringList opened;
    // The size is read after the append, so the first call reports success and the second failure.
    // The lambda refers to a local list and has to be uninstalled before the test returns.
    ly::installSpreadsheetOpener([&](const QString &file) {
        opened.append(file);
        return opened.size() == 1;
    });
    EXPECT_TRUE(ly::openWorkbookOrShowPath(QStringLiteral("/tmp/a.xlsx")));
    EXPECT_TRUE(ui.messages().isEmpty());
    // The first open succeeded and asked nothing; the failing one shows a message, so its answer
    // is queued beforehand.
    ui.answer(ly::ResultOk);
    EXPECT_FALSE(ly::openWorkbookOrShowPath(QStringLiteral("/tmp/b.xlsx")));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("文件已保存到: /tmp/b.xlsx")});
    ly::installSpreadsheetOpener({});

    ui.answer(ly::ResultYes);
    EXPECT_TRUE(SalesOrderPrints::askBeichenLetterhead());
    EXPECT_EQ(ui.messages().last().title, QStringLiteral("选择提示"));
    EXPECT_EQ(ui.messages().last().buttons, ly::MsgYesNo);
}

// Prices and customers stay the operator's own: the prints folder is made
// (or narrowed to) 0700 and each print is 0600.
TEST(SalesOrderPrintFolder, PrintsGoToAPrivateFolder)
{
    QTemporaryDir base;
    const QString folder = QDir(base.path()).filePath(QStringLiteral("prints"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder starts at 0755, so the test covers narrowing one that already exists.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const SalesOrderPrints prints{QStringLiteral(LANYUE_PROGRAM_DIR), folder};
    const ly::PrintResult r = prints.salesContract(order(1), std::nullopt, false, 2);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // On Unix, Qt reports the current user's rights beside the owner, group and other bits. With
    // those masked out, the comparison is exact and also fails if group or others keep a right.
    const auto owner = [](const QString &path) {
        return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    EXPECT_EQ(owner(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(owner(r.file), QFile::ReadOwner | QFile::WriteOwner);
}
