#include "warehouse/stock/StockAlertDialogs.h"

#include "templates/CodeTableTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

class DbStockAlertDialogs : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
    }
    static void set(QueryDialog &d, int field, const QString &text) { d.field(field)->setValue(text); }
};

TEST_F(DbStockAlertDialogs, SlowMovingStartsAMonthBackChecksItsRangesAndClearsFromTheClass)
{
    KF_AlertDzjyQuery d;
    EXPECT_EQ(d.text(KF_AlertDzjyQuery::DateFrom), "2024-02-29");
    EXPECT_EQ(d.text(KF_AlertDzjyQuery::DateTo), "2024-03-31");
    EXPECT_EQ(d.cmbquan()->currentText(), "最高储备量");
    EXPECT_EQ(d.cmbtype()->currentText(), "全部");

    struct Case {
        const char *what;
        QString from, to, low, high;
        QString message;
    };
    const QVector<Case> cases{
        {"turnover the wrong way", "2024-02-29", "2024-03-31", "5", "2", "周转率范围应由小到大!"},
        {"no start", "", "", "", "", "起始日期不能为空!"},
        {"no end", "2024-02-29", "", "", "", "终止日期不能为空!"},
        {"dates the wrong way", "2024-04-01", "2024-03-31", "", "", "日期范围应由小到大!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set(d, KF_AlertDzjyQuery::DateFrom, c.from);
        set(d, KF_AlertDzjyQuery::DateTo, c.to);
        set(d, KF_AlertDzjyQuery::TurnoverFrom, c.low);
        set(d, KF_AlertDzjyQuery::TurnoverTo, c.high);
        ui().answer(ResultOk);
        EXPECT_FALSE(d.CheckQueryRanges());
        EXPECT_EQ(newMessages(), QStringList{c.message});
    }
    set(d, KF_AlertDzjyQuery::DateFrom, "2024-03-01");
    set(d, KF_AlertDzjyQuery::DateTo, "2024-03-31");
    set(d, KF_AlertDzjyQuery::TurnoverFrom, "1.5");
    set(d, KF_AlertDzjyQuery::TurnoverTo, "");
    d.cmbquan()->setCurrentIndex(1);
    EXPECT_TRUE(d.CheckQueryRanges());
    const QVariantList args = d.procedureArguments();
    EXPECT_EQ(args[1].toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(args[4].value<Decimal>().toString(), "1.5");
    EXPECT_EQ(args[5].toString(), "安全库存量");

    QTest::mousePress(d.Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(d.text(KF_AlertDzjyQuery::DateFrom), "2024-03-01");
    EXPECT_EQ(d.text(KF_AlertDzjyQuery::TurnoverFrom), "");
    EXPECT_EQ(d.cmbquan()->currentText(), "安全库存量");
}

TEST_F(DbStockAlertDialogs, StockAgeNeedsItsDateAndShelfLifeItsOrder)
{
    KF_AlertWareageQuery age;
    EXPECT_EQ(age.analysisDate(), QDate(2024, 3, 31));
    set(age, KF_AlertWareageQuery::Batch, "B1");
    QTest::mousePress(age.Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(age.analysisDate(), QDate(2024, 3, 31));
    EXPECT_EQ(age.text(KF_AlertWareageQuery::Batch), "");
    set(age, KF_AlertWareageQuery::AnalysisDate, "");
    ui().answer(ResultOk);
    EXPECT_FALSE(age.CheckQueryRanges());
    EXPECT_EQ(newMessages(), QStringList{"失效日期不能为空!"});

    KF_AlertTimeQuery time;
    set(time, KF_AlertTimeQuery::ExpiryFrom, "2024-05-02");
    set(time, KF_AlertTimeQuery::ExpiryTo, "2024-05-01");
    ui().answer(ResultOk);
    EXPECT_FALSE(time.CheckQueryRanges());
    EXPECT_EQ(newMessages(), QStringList{"日期范围应由小到大!"});
    set(time, KF_AlertTimeQuery::ExpiryTo, "");
    EXPECT_TRUE(time.CheckQueryRanges());
    EXPECT_EQ(time.conditions().expiryFrom, QDate(2024, 5, 2));
}
