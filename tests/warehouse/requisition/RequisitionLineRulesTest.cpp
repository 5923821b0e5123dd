/*
 * Checks the line rules one cell at a time, without saving a requisition: checkCell gets a line
 * that already holds the typed value, changes its dependent cells in place and returns a message
 * if it refuses. A table covers how quantity, price and money follow from each other, and a single
 * line is then carried through the lookups.
 */
#include "warehouse/requisition/RequisitionFixture.h"

#include "warehouse/requisition/RequisitionLineRules.h"

using ly::RequisitionLine;

// A cell's rule and what follows from it, 2 price and 2 amount decimals.
TEST_F(RequisitionDbTest, LineCellRules)
{
    ly::RequisitionContext ctx = context();
    ctx.priceDecimals = 2;
    ctx.amountDecimals = 2;
    struct Case {
        const char *name;
        const char *code;
        RequisitionLine line; // before; the edited cell holds what was typed
        QString message;      // "" passes
        QString price, money;
    };
    const auto line = [](const char *m, const char *q, const char *p, const char *money) {
        RequisitionLine l;
        l.MNumber = QString::fromUtf8(m);
        l.IssueQuan = QString::fromLatin1(q);
        l.Price = QString::fromLatin1(p);
        l.IssueMoney = QString::fromLatin1(money);
        return l;
    };
    // The code names the edited cell, which decides what is derived: quantity 5 with money 100
    // gives price 20.00, while price 2.5 at quantity 3 gives money 7.50. With opposite signs it
    // also decides the message, which speaks of the cell just edited. Recomputing after a material
    // change rounds twice: 100 / 3 gives 33.33, and 3 * 33.33 turns the money into 99.99.
    const QVector<Case> cases{
        {"quantity keeps the money", "005", line("M1", "5", "25", "100"), {}, "20.00", "100"},
        {"quantity without money empties the price", "005", line("M1", "5", "3", ""), {}, "", ""},
        {"quantity 0 leaves the price", "005", line("M1", "0", "3", "-4"), {}, "3", "-4"},
        {"price makes the money", "006", line("M1", "3", "2.5", "1"), {}, "2.5", "7.50"},
        {"price at quantity 0 empties the money", "006", line("M1", "0", "2.5", "1"), {}, "2.5", ""},
        {"money makes the price", "007", line("M1", "4", "", "10"), {}, "2.50", "10"},
        {"positive quantity, negative money", "005", line("M1", "3", "", "-1"),
         QStringLiteral("金额为负值,数量不允许为正值!"), "", "-1"},
        {"negative quantity, positive money", "007", line("M1", "-3", "", "5"),
         QStringLiteral("数量为负值,金额不允许为正值!"), "", "5"},
        {"both negative pass", "007", line("M1", "-4", "", "-10"), {}, "2.50", "-10"},
        {"material by name recomputes", "001", line("料M2", "3", "", "100"), {}, "33.33", "99.99"},
        {"material out of use", "001", line("M3", "3", "", ""), QStringLiteral("此物料编码不存在!"), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RequisitionLine l = c.line;
        // Price and money are compared after refusals too, where both must still be as they were
        // before the call.
        const ly::BillOutcome o = ly::RequisitionLineRules(conn(), ctx).checkCell(l, QString::fromLatin1(c.code));
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(l.Price, c.price);
        EXPECT_EQ(l.IssueMoney, c.money);
    }

    // The lookups fill names and keep codes; an emptied name takes its code along.
    RequisitionLine l;
    l.MNumber = QStringLiteral("料M1");
    l.CostObjectName = QStringLiteral("主板");
    l.ProjectName = QStringLiteral("PJ1");
    // From here one line passes through successive checks, so each step relies on what the earlier
    // ones filled in.
    ly::RequisitionLineRules rules(conn(), ctx);
    ASSERT_TRUE(rules.checkCell(l, u"001"));
    EXPECT_EQ(l.MNumber, QStringLiteral("M1"));
    ASSERT_TRUE(rules.checkCell(l, u"008"));
    EXPECT_EQ(l.CostObjectCode, QStringLiteral("CO1"));
    ASSERT_TRUE(rules.checkCell(l, u"009"));
    // The project was typed as its code PJ1; the cell ends up with the name, and the code moves to
    // ProjectCode.
    EXPECT_EQ(l.ProjectName, QStringLiteral("一号工程"));
    EXPECT_EQ(l.ProjectCode, QStringLiteral("PJ1"));
    l.CostObjectName.clear();
    ASSERT_TRUE(rules.checkCell(l, u"008"));
    EXPECT_TRUE(l.CostObjectCode.isEmpty());
    l.ProjectName = QStringLiteral("无此工程");
    EXPECT_EQ(rules.checkCell(l, u"009").message, QStringLiteral("此工程不存在!"));
}
