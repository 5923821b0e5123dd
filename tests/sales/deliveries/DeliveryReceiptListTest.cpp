#include "sales/deliveries/DeliveryListFixture.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

using namespace ly;

class DbDeliveryReceiptList : public DeliveryListsDbTest {
protected:
    Xs_C_ConsignDisp *openList()
    {
        list_ = registry_.instance<Xs_C_ConsignDisp>(QStringLiteral("Xs_C_ConsignDisp"));
        list_->show();
        return list_;
    }
    QPointer<Xs_C_ConsignDisp> list_;
};

// The lines of audited deliveries only (never returns or unaudited ones), by
// delivery and line; 未回执 and 已回执 by the receipt flag; 单据 opens the
// delivery in receipt mode with the list's condition, and a change there
// asks to refresh with the same condition.
TEST_F(DbDeliveryReceiptList, ListsAuditedDeliveriesByReceiptStateAndOpensTheReceipt)
{
    const long long a = delivery({QStringLiteral("M001"), QStringLiteral("M002")}, true);
    const long long b = delivery({QStringLiteral("M003")}, true);
    delivery({QStringLiteral("M001")});
    const long long r = delivery({QStringLiteral("M002")}, true);
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {r});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ReceiveFlag = 1 WHERE ConsignBillMainID = ?"), {b});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET losecause = '破损' WHERE ConsignBillMainID = ?"), {b});

    openList();
    QStringList keys;
    for (QAction *act : list_->SzToolbar->actions())
        keys << act->objectName();
    EXPECT_EQ(keys.join(u' '), QStringLiteral("ymsz dy yl cx Bill bz fh"));
    const QString A = QString::number(a), B = QString::number(b);
    const struct {
        int option;
        QStringList ids;
    } cases[] = {{0, {A, A, B}}, {1, {A, A}}, {2, {B}}};
    for (const auto &c : cases) {
        queryWith<Xs_Ccx_ConsignDisp>(*list_, [&](Xs_Ccx_ConsignDisp &q) { q.Opt_Check[c.option]->setChecked(true); });
        EXPECT_EQ(column(*list_, QStringLiteral("id")), c.ids) << c.option;
    }
    EXPECT_EQ(column(*list_, QStringLiteral("018")), QStringList{QStringLiteral("破损")});
    EXPECT_EQ(column(*list_, QStringLiteral("002")), QStringList{number(b)});

    queryWith<Xs_Ccx_ConsignDisp>(*list_, {});
    ui->onDialog([this](QDialog &d) {
        bill()->changes = true;
        return d.result();
    });
    ui->answer(ResultOk);
    // The refresh uses the condition of the last OK, whatever the dialog holds now.
    list_->queryDialog()->field(Xs_Ccx_ConsignDisp::ConsignCode)->setValue(number(b));
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ReceiveFlag = 1 WHERE ConsignBillMainID = ?"), {a});
    selectRowOf(*list_, a);
    list_->action(QStringLiteral("Bill"))->trigger();
    ASSERT_NE(bill(), nullptr);
    ASSERT_EQ(bill()->opens.size(), 1u);
    EXPECT_EQ(bill()->opens[0].Str_CallParam, OpenMode::Process);
    EXPECT_EQ(bill()->opens[0].Lng_OpenBillID, a);
    EXPECT_EQ(bill()->opens[0].Str_PassQueryCondi.sql, list_->queryCondition().sql);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("发货单发生变化,是否刷新发货单列表?")});
    EXPECT_EQ(column(*list_, QStringLiteral("id")), (QStringList{A, A, B}));

    // Gone meanwhile: told, nothing opened.
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {b});
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {b});
    selectRowOf(*list_, b);
    ui->answer(ResultOk);
    list_->OpenDeliveryReceipt();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此发货单已被其他用户删除!"));
    EXPECT_EQ(bill()->opens.size(), 1u);
}

// The receipt's save checks the delivery again under its lock: unaudited or
// invoiced since it was opened, the receipt is refused and nothing changes.
TEST_F(DbDeliveryReceiptList, TheReceiptIsRefusedWhenTheDeliveryChangedSinceItWasOpened)
{
    const long long id = delivery({QStringLiteral("M001")}, true);
    DeliveryDraft opened = *store().load(id);
    ASSERT_TRUE(store().editable(id, true));
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(store().save(opened, DeliverySaveMode::Receipt, {}).message, QStringLiteral("该单据未审核,不能进行回执!"));

    ASSERT_TRUE(store().audit(id));
    opened = *store().load(id);
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET InvQuantity = 1 WHERE ConsignBillMainID = ?"), {id});
    EXPECT_EQ(store().save(opened, DeliverySaveMode::Receipt, {}).message, QStringLiteral("该发货单已开发票,不能进行回执!"));
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiveFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id}).toInt(), 0);
}
