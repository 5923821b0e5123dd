#include "core/OperatorReads.h"
#include "templates/CodeTableTestSupport.h"

#include "sales/platform/Gy_CusDemandQuery.h"
#include "widgets/EntryField.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace ly;

// The platform's quotation query dialog for the operator T01, a staff
// member of the same code; the business date fixed.
class DbCusDemandQuery : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Dat_BusinessDate = QDate(2026, 3, 9);
        conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "T01"}, {"PersonName", "测试员"}});
    }
    void setRole(const char *explain)
    {
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = ? WHERE czybm = 'T01'"),
                        {QString::fromUtf8(explain)});
    }
    static void clear(Gy_CusDemandQuery &d) { QTest::mousePress(d.Cmd_Clear, Qt::LeftButton); }
};

// Who is fixed to himself as salesperson, at load and again after 全清,
// which empties everything else (the dates included) and resets the options.
TEST_F(DbCusDemandQuery, SalespersonLockByRole)
{
    const struct {
        const char *explain; // nullptr: the operator has no Gy_Czygl row
        bool locked;
    } cases[] = {{"管理层", false}, {"业务员", true}, {"", true}, {nullptr, true}};
    for (const auto &c : cases) {
        if (c.explain)
            setRole(c.explain);
        else
            owner().execute(QStringLiteral("DELETE FROM Gy_Czygl WHERE czybm = 'T01'"));
        Gy_CusDemandQuery d;
        d.show();
        const char *who = c.explain ? c.explain : "(no row)";
        EXPECT_EQ(d.windowTitle(), "报价单列表查询条件");
        EXPECT_EQ(d.text(Gy_CusDemandQuery::DateFrom), "2026-03-09") << who;
        EXPECT_EQ(d.text(Gy_CusDemandQuery::DateTo), "2026-03-09") << who;
        EXPECT_EQ(d.text(Gy_CusDemandQuery::Salesperson), c.locked ? "测试员" : "") << who;
        EXPECT_EQ(d.LrText[Gy_CusDemandQuery::Salesperson]->isEnabled(), !c.locked) << who;

        d.field(Gy_CusDemandQuery::QuotationCode)->setText(QStringLiteral("BJD"));
        if (!c.locked)
            d.field(Gy_CusDemandQuery::Salesperson)->setValue(QStringLiteral("测试员"), QStringLiteral("T01"));
        d.Opt_Check[1]->setChecked(true);
        d.Opt_Check[5]->setChecked(true);
        d.Opt_Check[7]->setChecked(true);
        clear(d);
        for (int i : {Gy_CusDemandQuery::DateFrom, Gy_CusDemandQuery::DateTo, Gy_CusDemandQuery::QuotationCode})
            EXPECT_EQ(d.text(i), "") << who << " field " << i;
        EXPECT_EQ(d.text(Gy_CusDemandQuery::Salesperson), c.locked ? "测试员" : "") << who;
        EXPECT_EQ(d.tag(Gy_CusDemandQuery::Salesperson), c.locked ? "T01" : "") << who;
        EXPECT_EQ(d.LrText[Gy_CusDemandQuery::Salesperson]->isEnabled(), !c.locked) << who;
        EXPECT_EQ(d.optionChosen(Gy_CusDemandQuery::Overseas), 0) << who;
        EXPECT_EQ(d.optionChosen(Gy_CusDemandQuery::Urgent), 0) << who;
        EXPECT_EQ(d.optionChosen(Gy_CusDemandQuery::Cdown), 0) << who;
    }
}

// OK refuses a reversed range (never with an empty to-date), hands over
// true, Cancel false even after an OK; the condition names the quotation
// lines' flags and runs on the quotation view.
TEST_F(DbCusDemandQuery, OkCancelAndTheCondition)
{
    setRole("管理层");
    Gy_CusDemandQuery d;
    std::vector<bool> flags;
    d.handOverToFlag([&](bool v) { flags.push_back(v); });
    d.show();
    ASSERT_EQ(d.Opt_Check.size(), 9);
    EXPECT_EQ(d.Opt_Check[3]->text(), "全部");
    EXPECT_EQ(d.Opt_Check[7]->text(), "Cdown客户");

    d.field(Gy_CusDemandQuery::DateFrom)->setText(QStringLiteral("2026-03-10"));
    ui().answer(ResultOk);
    d.QdCommand->click();
    EXPECT_EQ(newMessages(), QStringList{"查询订单日期范围应由小到大!"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(flags.empty());

    d.field(Gy_CusDemandQuery::DateTo)->clear();
    d.Opt_Check[4]->setChecked(true); // 急料
    d.Opt_Check[8]->setChecked(true); // 非Cdown客户
    d.QdCommand->click();
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(flags, (std::vector<bool>{true}));
    const QueryCondition c = d.condition();
    EXPECT_TRUE(c.sql.contains(QStringLiteral("a.jiliao = "))) << c.sql.toStdString();
    EXPECT_TRUE(c.sql.contains(QStringLiteral("a.cdown <> "))) << c.sql.toStdString();
    EXPECT_FALSE(c.sql.contains(QStringLiteral("haiwai"))) << c.sql.toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_V_Quotation a") + whereClause(c), c.args).toInt(), 0);

    d.show();
    d.QxCommand->click();
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_FALSE(d.windowResult().confirmed);
}

// What the dialog selects keeps a salesperson outside management to the
// quotations of his own customers, as their actions take them; a buyer, whom
// those actions hold to no customer, lists every customer's.
TEST_F(DbCusDemandQuery, ASalespersonListsHisOwnCustomersQuotationsABuyerEveryones)
{
    setRole("业务员");
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C1"}, {"CusName", "华强电子"}, {"PersonCode", "T01"}});
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C2"}, {"CusName", "明达贸易"}});
    for (const auto &[id, customer] : {std::pair{1, "C1"}, std::pair{2, "C2"}})
        conn().insertRow(QStringLiteral("XS_QuotationMain"), {{"QuotationMainId", id},
                                                              {"QuotationCode", QStringLiteral("BJD%1").arg(id)},
                                                              {"QuotationDate", QDate(2026, 3, 9)},
                                                              {"CusCode", customer},
                                                              {"PersonCode", "T01"}});
    const auto listed = [&] {
        Gy_CusDemandQuery d;
        d.show();
        const QueryCondition c = d.condition();
        QStringList ids;
        // Read as the list reads it: within the range the dialog keeps to.
        ReadRange range = sessionRange();
        range.customersOf = d.customersKeptTo();
        const RecordSet rs = readWithinRange(conn(),
                                             {QStringLiteral("SELECT a.QuotationMainId FROM XS_QuotationMain a") +
                                                  whereClause(c) + QStringLiteral(" ORDER BY a.QuotationMainId"),
                                              c.args},
                                             range);
        for (int r = 0; r < rs.recordCount(); ++r)
            ids << rs.text(r, 0).trimmed();
        return ids.join(u',');
    };
    EXPECT_EQ(listed(), QStringLiteral("1"));
    conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "2"}, {"DeptName", "采购部"}});
    conn().execute(QStringLiteral("UPDATE Gy_Person SET DeptCode = '2' WHERE PersonCode = 'T01'"));
    EXPECT_EQ(listed(), QStringLiteral("1,2"));
}
