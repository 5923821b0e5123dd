/*
 * Runs a table of cell edits through the order line rules and checks what each one leaves behind.
 * Each case writes raw text into one column of a fresh line, lets checkCell judge it against the
 * order header, then compares the message, the reported position and the cell itself. Since
 * checkCell may rewrite the cell and fill others, such as a material's name or an amount, a case
 * can name a second cell to compare.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "sales/orders/SalesOrderLineRules.h"

using ly::BillOutcome;
using ly::SalesOrderLine;

class DbSalesOrderCellCheck : public SalesOrderDbTest {};

TEST_F(DbSalesOrderCellCheck, CellsAreCheckedAndFilledByTheirColumn)
{
    ly::SalesOrderHeader header = draft().header; // USD at 7, multiplied ("0"); dated 2024-04-15
    struct Case {
        const char *name;
        const char *code;
        QString text;
        QString message;             // "" when the cell passes
        // A refused text stays in the cell as typed, while an accepted one may come back
        // normalised: m002 becomes M002 and 2024-4-15 becomes 2024-04-15.
        QString cellAfter;           // the checked cell afterwards
        QString otherCode = {};      // another cell to look at
        QString otherAfter = {};
    };
    const std::vector<Case> cases{
        {"a material by code", "001", QStringLiteral("m002"), {}, QStringLiteral("M002"), QStringLiteral("002"),
         QStringLiteral("NE555DR")},
        {"a material by name takes its code", "001", QStringLiteral("AMS1117-3.3"), {}, QStringLiteral("M003"),
         QStringLiteral("006"), QStringLiteral("1.14")}, // 8 / 7
        {"a material not for sale", "001", QStringLiteral("M004"), QStringLiteral("此存货编码不存在!"),
         QStringLiteral("M004")},
        {"an unknown material", "001", QStringLiteral("X1"), QStringLiteral("此存货编码不存在!"), QStringLiteral("X1")},
        {"an emptied material keeps the numbers", "001", QString(), {}, QString(), QStringLiteral("005"),
         QStringLiteral("3")},
        {"the order date passes", "012", QStringLiteral("2024-4-15"), {}, QStringLiteral("2024-04-15")},
        {"a day earlier", "012", QStringLiteral("2024-04-14"), QStringLiteral("预发货日期必须大于等于订单日期!"),
         QStringLiteral("2024-04-14")},
        {"no date", "012", QStringLiteral("2024-02-30"), QStringLiteral("非法公历日期!(格式:2024-04-15)"),
         QStringLiteral("2024-02-30")},
        {"an empty date", "012", QString(), {}, QString()},
        {"a known supplier", "020", QStringLiteral("艾睿电子"), {}, QStringLiteral("艾睿电子")},
        {"an unknown supplier", "020", QStringLiteral("无名"), QStringLiteral("此供应商不存在!"), QStringLiteral("无名")},
        {"an emptied supplier", "020", QString(), {}, QString()},
        {"a quantity", "005", QStringLiteral("4"), {}, QStringLiteral("4"), QStringLiteral("009"), QStringLiteral("46.80")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new line for each case keeps values filled in by one check out of the next. The
        // quantity 3 is what an emptied material must leave alone, and the price gives 4 x 11.70 =
        // 46.80 in the quantity case.
        SalesOrderLine line;
        line.WareCode = QStringLiteral("M001");
        line.MName = QStringLiteral("LM358DR");
        line.Quantity = QStringLiteral("3");
        line.TaxUnitPrice = QStringLiteral("11.70");
        line.TaxRate = QStringLiteral("0.17");
        const QString code = QString::fromLatin1(c.code);
        line.setCell(code, c.text);
        const BillOutcome o = ly::SalesOrderLineRules(conn(), context()).checkCell(line, code, header, 2);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(bool(o), c.message.isEmpty());
        // A refusal must name the row passed in, 2, and the column checked.
        if (!o) {
            EXPECT_EQ(o.line, 2);
            EXPECT_EQ(o.column, code);
        }
        EXPECT_EQ(line.cell(code), c.cellAfter);
        if (!c.otherCode.isEmpty()) {
            EXPECT_EQ(line.cell(c.otherCode), c.otherAfter);
        }
    }
}
