#include "core/OperatorReads.h"
#include "settlement/AutoSettlement.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillList.h"
#include "settlement/SettlementFixture.h"

#include "core/Session.h"
#include "widgets/EntryField.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using ly::Decimal;

// The settlement bill list's query dialog and warehouse restriction,
// offscreen on a session of its own.
class DbSettlementBillList : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        session_.env.DataConnect().open(params());
        scope_ = std::make_unique<ly::SessionScope>(session_);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        conn().execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES ('002', 'W2')"));
        // A goods bill of W1 with costed receipts, and a charge settled alone.
        setCostedReceipts(true);
        const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
        goods = invoice({{QStringLiteral("P001"), "0.005", "12"}, {QStringLiteral("F01"), "1", "3", "0", 1}});
        ly::HandSettlement s;
        s.type = QStringLiteral("1");
        s.allocation = ly::ChargeAllocation::ByAmount;
        s.goods = {{goods, 1, QStringLiteral("P001"), Decimal(5), {}, {}, {}}};
        s.receipts = {{{rec, 1}, QStringLiteral("P001"), Decimal(5)}};
        s.charges = {{goods, 2, QStringLiteral("W2"), QStringLiteral("P001")}};
        ly::HandSettlementStore store(conn(), context());
        EXPECT_TRUE(store.settle(s));
        bills = store.bills();
    }
    void TearDown() override
    {
        scope_.reset();
        session_.env.DataConnect().close();
        SettlementDbTest::TearDown();
    }
    QList<long long> listed(const ly::QueryCondition &c)
    {
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT a.BalanceMainId FROM KF_V_Banlance a WHERE ") +
                                                  c.sql + QStringLiteral(" ORDER BY a.BalanceMainId"),
                                              c.args);
        QList<long long> ids;
        for (int i = 0; i < rs.recordCount(); ++i)
            ids << rs.toInt64(i, 0);
        return ids;
    }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
    long long goods = 0;
    QVector<long long> bills;
};

TEST_F(DbSettlementBillList, OperatorsSeeTheBillsOfTheirWarehouses)
{
    ASSERT_EQ(bills.size(), 2);
    const QList<long long> both{bills[0], bills[1]};
    // Read as the list and the bill's paging read, within his range; the
    // option counts as it stands when the rows are read.
    const auto his = [&](const char *op) {
        const ly::RecordSet rs = ly::readWithinRange(
            conn(), {QStringLiteral("SELECT DISTINCT a.BalanceMainId FROM KF_V_Banlance a ORDER BY a.BalanceMainId"), {}},
            ly::ReadRange::of(QString::fromLatin1(op)));
        QList<long long> ids;
        for (int i = 0; i < rs.recordCount(); ++i)
            ids << rs.toInt64(i, 0);
        return ids;
    };
    // With costed receipts: the goods bill's costed receipt lies in W1, the charge's in W2; both share the invoice.
    EXPECT_EQ(his("001"), both);
    EXPECT_EQ(his("002"), both);
    EXPECT_EQ(his("003"), QList<long long>{});
    // Without: the settled receipt lies in W1; the charge's bill settled no receipt and is seen by all.
    setCostedReceipts(false);
    EXPECT_EQ(his("001"), both);
    EXPECT_EQ(his("002"), QList<long long>{bills[1]});
    EXPECT_EQ(his("003"), QList<long long>{bills[1]});
    // The bill's own table keeps to the same range.
    const ly::RecordSet own = ly::readWithinRange(
        conn(), {QStringLiteral("SELECT BalanceMainId FROM Kf_BalanceMain ORDER BY BalanceMainId"), {}},
        ly::ReadRange::of(QStringLiteral("002")));
    ASSERT_EQ(own.recordCount(), 1);
    EXPECT_EQ(own.toInt64(0, 0), bills[1]);
}

TEST_F(DbSettlementBillList, TheQueryDialogMatchesCodesOrNamesAndTheAuditState)
{
    ly::Balance_KF_BillQuery dialog;
    dialog.show();
    EXPECT_EQ(dialog.LrText[0]->text(), QStringLiteral("2024-04-15"));
    EXPECT_EQ(listed(dialog.condition()), (QList<long long>{bills[0], bills[1]}));
    dialog.LrText[ly::Balance_KF_BillQuery::Material]->setText(QStringLiteral("lm358"));
    EXPECT_EQ(listed(dialog.condition()), (QList<long long>{bills[0], bills[1]}));
    dialog.LrText[ly::Balance_KF_BillQuery::Material]->setText(QStringLiteral("NE555"));
    EXPECT_EQ(listed(dialog.condition()), QList<long long>{});
    dialog.LrText[ly::Balance_KF_BillQuery::Material]->setText(QString());
    dialog.LrText[ly::Balance_KF_BillQuery::Supplier]->setText(QStringLiteral("艾睿"));
    EXPECT_EQ(listed(dialog.condition()), (QList<long long>{bills[0], bills[1]}));
    conn().execute(QStringLiteral("UPDATE Kf_BalanceMain SET Checker = '张经理' WHERE BalanceMainId = ?"), {bills[1]});
    dialog.Opt_Check[2]->setChecked(true);
    EXPECT_EQ(listed(dialog.condition()), QList<long long>{bills[1]});
    dialog.Opt_Check[1]->setChecked(true);
    EXPECT_EQ(listed(dialog.condition()), QList<long long>{bills[0]});
}

// A warehouse chosen narrows the list within his warehouses; one not his
// (set by hand past its field, which takes only his) shows nothing.
TEST_F(DbSettlementBillList, TheCostingReceiptQueryKeepsToTheOperatorsWarehouses)
{
    ly::Balance_KF_MateInQuery dialog;
    dialog.show();
    const auto receipts = [&] {
        const ly::QueryCondition c = dialog.condition();
        // Read as the list reads it, within the operator's range.
        const ly::RecordSet rs = ly::readWithinRange(
            conn(), {QStringLiteral("SELECT DISTINCT a.WhCode FROM KF_V_MateIn a WHERE ") + c.sql + QStringLiteral(" ORDER BY a.WhCode"),
                     c.args},
            ly::sessionRange());
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i)
            out << rs.text(i, 0);
        return out;
    };
    EXPECT_EQ(receipts(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    session_.ctx.Str_OperatorCode = QStringLiteral("002");
    EXPECT_EQ(receipts(), QStringList{QStringLiteral("W2")});
    dialog.field(ly::Balance_KF_MateInQuery::Warehouse)->setValue(QStringLiteral("仓库W2"), QStringLiteral("W2"));
    EXPECT_EQ(receipts(), QStringList{QStringLiteral("W2")});
    dialog.field(ly::Balance_KF_MateInQuery::Warehouse)->setValue(QStringLiteral("仓库W1"), QStringLiteral("W1"));
    EXPECT_EQ(receipts(), QStringList{});
    session_.ctx.Str_OperatorCode = QStringLiteral("001");
    EXPECT_EQ(receipts(), QStringList{QStringLiteral("W1")});
    dialog.Opt_Check[1]->setChecked(true); // not audited: costed receipts are born audited
    EXPECT_EQ(receipts(), QStringList{});
}

// The costing receipt query's own texts: the label of its dates and the
// refusal of a reversed range, with the focus on the from date.
TEST_F(DbSettlementBillList, TheCostingReceiptQueryRefusesAReversedDateRange)
{
    ly::Balance_KF_MateInQuery dialog;
    dialog.show();
    EXPECT_EQ(dialog.Label1[ly::Balance_KF_MateInQuery::DateFrom]->text(), QStringLiteral("单据日期:"));
    dialog.LrText[0]->setText(QStringLiteral("2024-05-10"));
    dialog.LrText[1]->setText(QStringLiteral("2024-05-01"));
    ui->answer(ly::ResultOk);
    dialog.QdCommand->click();
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询订单日期范围应由小到大!"));
    EXPECT_EQ(dialog.focusWidget(), dialog.LrText[0]);
    EXPECT_TRUE(dialog.isVisible());
    // A from date alone is no range.
    dialog.LrText[1]->setText(QString());
    const qsizetype told = ui->texts().size();
    dialog.QdCommand->click();
    EXPECT_EQ(ui->texts().size(), told);
    EXPECT_FALSE(dialog.isVisible());
}
