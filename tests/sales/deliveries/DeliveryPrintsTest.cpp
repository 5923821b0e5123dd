/*
 * Prints a made-up delivery through DeliveryPrints, then opens the written workbook from disk and
 * checks cells by row and column. The drafts are built in memory and need no database; the
 * templates come from the program directory and the output goes to a temporary one. The checks
 * depend on the templates' layout, so moving a row or column there means changing the numbers
 * here.
 */
#include "print/XlsxWorkbook.h"
#include "sales/deliveries/DeliveryPrints.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ly::DeliveryDraft;
using ly::DeliveryPrints;
using ly::PrintContact;
using ly::XlsxWorkbook;

namespace {

// Sheet columns count from 1, so these letters can be passed to text(row, column) as they read in
// the workbook.
constexpr int A = 1, C = 3, D = 4, F = 6, H = 8, I = 9, J = 10, K = 11, L = 12;

DeliveryDraft delivery(int lines, const QString &currency)
{
    DeliveryDraft d;
    ly::DeliveryHeader &h = d.header;
    h.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
    h.setField(ly::DlvCode, QStringLiteral("FHD2404/0003"), QStringLiteral("12"));
    h.setField(ly::DlvCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    h.setField(ly::DlvCurrency, QStringLiteral("港币"), currency);
    h.setField(ly::DlvPerson, QStringLiteral("李丽"), QStringLiteral("002"));
    h.setField(ly::DlvRemark, QStringLiteral("轻放"));
    for (int n = 1; n <= lines; ++n) {
        ly::DeliveryLine l;
        l.setCell(u"002", QStringLiteral("LM358-%1").arg(n));
        l.setCell(u"017", QStringLiteral("TI"));
        l.setCell(u"020", QStringLiteral("2401"));
        l.setCell(u"007", QString::number(n * 10));
        l.setCell(u"008", QStringLiteral("1.17"));
        l.setCell(u"010", QStringLiteral("%1.70").arg(n * 11));
        d.lines.append(l);
    }
    return d;
}

PrintContact contact(const QString &name)
{
    return PrintContact{QStringLiteral("福田区华强北路1号"), name, QStringLiteral("华强电子"), QStringLiteral("0755-1234"),
                        QStringLiteral("0755-5678"), QStringLiteral("深圳市福田区"), QStringLiteral("C001")};
}

// A failed print is reported with its message, but the helper still goes on to open the file.
std::unique_ptr<XlsxWorkbook> readBack(const ly::PrintResult &r)
{
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return XlsxWorkbook::open(r.file);
}

} // namespace

class DeliveryPrint : public ::testing::Test {
protected:
    // Must stay declared before prints, whose initializer reads its path: members are initialized
    // in the order they are declared.
    QTemporaryDir out;
    DeliveryPrints prints{QStringLiteral(LANYUE_PROGRAM_DIR), out.path()};
};

TEST_F(DeliveryPrint, TheDeliveryNoteGivesEveryLineARowAndMovesTheRemarkBelowThem)
{
    const auto r = prints.deliveryNote(delivery(6, QStringLiteral("USD")), contact(QStringLiteral("王五")));
    // The slash in the delivery code cannot stand in a file name and becomes an underscore; the
    // invoice cell checked further down keeps it.
    EXPECT_EQ(r.file, QDir(out.path()).filePath(QStringLiteral("FHD2404_0003 发货单.xlsx")));
    auto book = readBack(r);
    ly::XlsxSheet *s = book->sheet(QStringLiteral("Sheet1"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(8, A), QStringLiteral("发货日期: 2024-04-15"));
    EXPECT_EQ(s->text(10, A), QStringLiteral("客户: 深圳华强电子"));
    EXPECT_EQ(s->text(11, A), QStringLiteral("提货人: 王五"));
    for (int n = 1; n <= 6; ++n) {
        // Line n sits on row 15 + n, so six lines fill rows 16 to 21 and the remark comes out at
        // row 28.
        EXPECT_EQ(s->text(15 + n, C), QStringLiteral("LM358-%1").arg(n));
        EXPECT_EQ(s->text(15 + n, A), QStringLiteral("TI"));
    }
    EXPECT_EQ(s->text(21, H), QStringLiteral("60"));
    // The amount was entered as 66.70 and reads back as 66.7, without the trailing zero.
    EXPECT_EQ(s->text(21, K), QStringLiteral("66.7"));
    EXPECT_EQ(s->text(28, A), QStringLiteral("备注: 轻放"));
}

TEST_F(DeliveryPrint, TheInvoiceTakesTheCurrencyAndTotalsItsLines)
{
    auto book = readBack(prints.invoice(delivery(5, QStringLiteral("HKD")), contact(QStringLiteral("赵六")), std::nullopt, 2));
    ly::XlsxSheet *s = book->sheet(QStringLiteral("Sheet1"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(16, J), QStringLiteral("Unit Price (HKD)"));
    EXPECT_EQ(s->text(16, L), QStringLiteral("Amount (HKD)"));
    EXPECT_EQ(s->text(23, H), QStringLiteral("Currency: HKD"));
    EXPECT_EQ(s->text(24, H), QStringLiteral("TOTAL AMOUNT (HKD):"));
    EXPECT_EQ(s->text(13, D), QStringLiteral("Invoice No.: FHD2404/0003"));
    EXPECT_EQ(s->text(12, I), QStringLiteral("Attn: 赵六"));
    // No second contact is passed, so this side keeps its bare label while the first contact's
    // name fills the other.
    EXPECT_EQ(s->text(12, D), QStringLiteral("Attn: "));
    EXPECT_EQ(s->text(22, D), QStringLiteral("LM358-5"));
    // Sums the amount cells of the five lines: 11.7 + 22.7 + 33.7 + 44.7 + 55.7 = 168.5.
    EXPECT_EQ(s->text(24, L), QStringLiteral("168.5"));
    EXPECT_EQ(s->text(37, I), QStringLiteral("Sales: 李丽"));
    EXPECT_EQ(s->text(27, A), QStringLiteral("Remark: 轻放"));

    // Dollars keep the template's texts; a missing template is named.
    auto usd = readBack(prints.invoice(delivery(1, QStringLiteral("USD")), std::nullopt, std::nullopt, 2));
    EXPECT_EQ(usd->sheet(QStringLiteral("Sheet1"))->text(16, J), QStringLiteral("Unit Price (USD)"));
    QTemporaryDir empty;
    // The program directory given here is empty, so printing has to fail with a result that
    // carries the template's full path, not just its name.
    const auto missing = DeliveryPrints(empty.path(), out.path()).packingList(delivery(1, QString()), {}, {});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QDir(empty.path()).filePath(QStringLiteral("packling list.xlsx"))))
        << missing.message.toStdString();
}
