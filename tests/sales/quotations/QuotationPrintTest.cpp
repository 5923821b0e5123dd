/*
 * Fills the quotation's Excel template from a draft built in memory, then reopens the written
 * workbook and checks single cells by row and column. No database takes part: the helper builds
 * the draft, the printer gets a template directory and an output directory, and the result names
 * the file to read back. Temporary directories keep the output apart from the templates and also
 * serve as a directory that has no template.
 */
#include "print/XlsxWorkbook.h"
#include "sales/quotations/QuotationPrint.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ly::QuotationDraft;

namespace {

// Rows and columns of a sheet count from 1, so column A is 1 and K is 11.
constexpr int A = 1, B = 2, C = 3, E = 5, G = 7, H = 8, I = 9, J = 10, K = 11;

// The line number goes into several values so that a swapped or repeated row shows up. The date
// pattern 2024-05-0n gives real dates for at most nine lines.
QuotationDraft quotation(int lines, const QString &currency)
{
    QuotationDraft q;
    q.header.setField(ly::QFieldCode, QStringLiteral("BJD2404/0003"));
    q.header.setField(ly::QFieldDate, QStringLiteral("2024-04-15"));
    q.header.setField(ly::QFieldCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    q.header.setField(ly::QFieldSalesperson, QStringLiteral("李丽"), QStringLiteral("002"));
    // The text is a dummy and the code carries the currency: the sheet must say USD, so a printer
    // that took the text would print x and fail.
    q.header.setField(ly::QFieldCurrency, QStringLiteral("x"), currency);
    q.header.setField(ly::QFieldRemark, QStringLiteral("含税价"));
    for (int n = 1; n <= lines; ++n) {
        ly::QuotationLine l;
        l.setCell(u"015", QStringLiteral("TI"));
        l.setCell(u"002", QStringLiteral("LM358-%1").arg(n));
        l.setCell(u"020", QStringLiteral("运放"));
        l.setCell(u"017", QStringLiteral("2401"));
        l.setCell(u"005", QString::number(n * 100));
        l.setCell(u"012", QStringLiteral("2024-05-0%1").arg(n));
        l.setCell(u"006", QStringLiteral("0.35"));
        l.setCell(u"009", QStringLiteral("%1.10").arg(n * 35)); // 35.10, 70.10, ...
        q.lines.append(l);
    }
    return q;
}

} // namespace

TEST(QuotationPrint, EveryLinePrintsBelowTheHeaderAndTheTotalIsTheirDecimalSum)
{
    QTemporaryDir out;
    const ly::QuotationPrint print(QStringLiteral(LANYUE_PROGRAM_DIR), out.path());
    const ly::PrintContact contact{QString(), QStringLiteral("刘先生"), QString(), QStringLiteral("0755-1234"),
                                   QStringLiteral("0755-5678"), QString(), QStringLiteral("C001")};
    const ly::PrintResult r = print.fill(quotation(6, QStringLiteral("USD")), contact, QStringLiteral("HUAQIANG"), 2);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The slash in BJD2404/0003 would read as a directory separator, so the file name has an
    // underscore there while cell I7 keeps the number unchanged.
    EXPECT_EQ(r.file, QDir(out.path()).filePath(QStringLiteral("BJD2404_0003 QUOTATION.xlsx")));
    auto book = ly::XlsxWorkbook::open(r.file);
    ly::XlsxSheet &s = *book->sheet(QStringLiteral("Sheet1"));
    EXPECT_EQ(s.text(7, B), QStringLiteral("Date: 2024-04-15"));
    EXPECT_EQ(s.text(7, I), QStringLiteral("No.: BJD2404/0003"));
    EXPECT_EQ(s.text(8, B), QStringLiteral("To: 深圳华强电子"));
    EXPECT_EQ(s.text(9, B), QStringLiteral("Attn: 刘先生"));
    EXPECT_EQ(s.text(8, H), QStringLiteral("Tel: 0755-1234"));
    EXPECT_EQ(s.text(10, H), QStringLiteral("Sales: 李丽"));
    EXPECT_EQ(s.text(12, J), QStringLiteral("Price (USD)"));
    // Six lines where the template holds four: the rows below move down by two.
    for (int n = 1; n <= 6; ++n) {
        // The first line stands on row 14, so six lines end on row 19.
        const int row = 13 + n;
        EXPECT_EQ(s.text(row, C), QStringLiteral("LM358-%1").arg(n));
        EXPECT_EQ(s.text(row, A), QStringLiteral("TI"));
        EXPECT_EQ(s.text(row, E), QStringLiteral("运放"));
        EXPECT_EQ(s.text(row, G), QStringLiteral("2401"));
        EXPECT_EQ(s.text(row, I), QStringLiteral("2024-05-0%1").arg(n));
        EXPECT_TRUE(s.isNumber(row, H));
        EXPECT_EQ(s.text(row, K), QStringLiteral("%1.1").arg(n * 35));
    }
    EXPECT_EQ(s.text(23, A), QStringLiteral("Remark: 含税价"));
    EXPECT_EQ(s.text(23, G), QStringLiteral("Currency: USD"));
    EXPECT_EQ(s.text(25, G), QStringLiteral("TOTAL (USD):"));
    EXPECT_TRUE(s.isNumber(25, J));
    EXPECT_EQ(s.text(25, J), QStringLiteral("735.6")); // 35.10 + ... + 210.10
    EXPECT_EQ(s.text(27, A), QStringLiteral("Customer: HUAQIANG"));

    // RMB keeps the template's texts; a missing template is named.
    auto rmb = ly::XlsxWorkbook::open(print.fill(quotation(1, QStringLiteral("RMB")), std::nullopt, QString(), 2).file);
    // One line does not shrink the template's four rows, so the currency stays on row 21; six
    // lines pushed it to row 23.
    EXPECT_EQ(rmb->sheet(QStringLiteral("Sheet1"))->text(21, G), QStringLiteral("Currency: RMB"));
    // Without a contact the label stays and its value is empty.
    EXPECT_EQ(rmb->sheet(QStringLiteral("Sheet1"))->text(9, B), QStringLiteral("Attn: "));
    QTemporaryDir empty;
    const ly::PrintResult missing = ly::QuotationPrint(empty.path(), out.path()).fill(quotation(1, {}), std::nullopt, QString(), 2);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, QStringLiteral("文件不存在: ") + QDir(empty.path()).filePath(QStringLiteral("QUOTATION.xlsx")));
}
