#include "sales/deliveries/DeliveryListFixture.h"

#include "app/Dispatcher.h"
#include "sales/receipts/DeliveryOffSet.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

using namespace ly;

namespace {

std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

// The list with its delete hook in reach, for deletes that meet another
// user's change between the check and the store.
class ListUnderTest : public Xs_C_ConsignList {
public:
    using Xs_C_ConsignList::deleteRecord;
};

} // namespace

class DbDeliveryList : public DeliveryListsDbTest {
protected:
    void SetUp() override
    {
        DeliveryListsDbTest::SetUp();
        conn().insertRow(QStringLiteral("Gy_Department"),
                         {{QStringLiteral("DeptCode"), QStringLiteral("1")}, {QStringLiteral("DeptName"), QStringLiteral("销售部")}});
        // Three deliveries and a return: A (three lines, audited) and the
        // return on the 15th, B of another customer and department on the 16th.
        a_ = delivery({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")}, true);
        b_ = delivery({QStringLiteral("M001")});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignDate = '2024-04-16', cusCode = 'C002', "
                                      "deptCode = '1' WHERE ConsignBillMainID = ?"),
                       {b_});
        const long long r = delivery({QStringLiteral("M002")});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {r});
    }
    Xs_C_ConsignList *openList()
    {
        list_ = registry_.instance<Xs_C_ConsignList>(QStringLiteral("Xs_C_ConsignList"));
        list_->show();
        return list_;
    }
    static void noDates(Xs_Ccx_ConsignList &q)
    {
        q.LrText[Xs_Ccx_ConsignList::DateFrom]->clearValue();
        q.LrText[Xs_Ccx_ConsignList::DateTo]->clearValue();
    }

    long long a_ = 0, b_ = 0;
    QPointer<Xs_C_ConsignList> list_;
};

// From the desktop the dialog holds the business date at both ends; then
// each condition on its own: coded fields by the code their check finds for
// a typed name, or by a typed code, never by a code left from an earlier
// lookup; rows newest date first, a delivery's lines together in line order;
// returns never.
TEST_F(DbDeliveryList, ListsTheLinesOfDeliveriesByEachCondition)
{
    ui->onDialog([](QDialog &d) {
        static_cast<Xs_Ccx_ConsignList &>(d).QdCommand->click();
        return d.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_C_ConsignList")), DispatchOutcome::Done);
    list_ = registry_.existing<Xs_C_ConsignList>(QStringLiteral("Xs_C_ConsignList"));
    ASSERT_NE(list_, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("INVOICE列表"));
    const QString A = QString::number(a_), B = QString::number(b_);
    EXPECT_EQ(column(*list_, QStringLiteral("id")), (QStringList{A, A, A}));
    EXPECT_EQ(str(column(*list_, QStringLiteral("007"))), "LM358DR,NE555DR,AMS1117-3.3");
    EXPECT_EQ(str(column(*list_, QStringLiteral("001"))), "2024-04-15,2024-04-15,2024-04-15");
    EXPECT_EQ(str(column(*list_, QStringLiteral("019"))), "张经理,张经理,张经理");
    EXPECT_EQ(str(column(*list_, QStringLiteral("015"))), "819,819,819");
    // Nothing issued and no discount: empty cells.
    EXPECT_EQ(str(column(*list_, QStringLiteral("011"))), ",,");
    EXPECT_EQ(str(column(*list_, QStringLiteral("017"))), ",,");

    using Q = Xs_Ccx_ConsignList;
    struct Case {
        int field; // -1: none
        const char *typed;
        int audit;
        QStringList ids;
        const char *lookedUp = nullptr; // the code a lookup left before the typing
    } cases[] = {
        {-1, "", 0, {B, A, A, A}},
        {Q::Customer, "中兴通讯", 0, {B}},
        {Q::Customer, "C001", 0, {A, A, A}},
        {Q::Customer, "中兴通讯", 0, {B}, "C001"},
        {Q::OrderCode, "", 0, {B}},
        {Q::ConsignCode, "", 0, {A, A, A}},
        {Q::WareCode, "LM358DR", 0, {B, A}},
        {Q::Department, "销售部", 0, {B}},
        {Q::SellType, "01", 0, {B, A, A, A}},
        {Q::DateFrom, "2024-4-16", 0, {B}},
        {Q::DateTo, "2024-04-15", 0, {A, A, A}},
        {-1, "", 1, {B}},
        {-1, "", 2, {A, A, A}},
    };
    for (const Case &c : cases) {
        QString typed = QString::fromUtf8(c.typed);
        if (c.field == Q::OrderCode)
            typed = value(QStringLiteral("SELECT OrderCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {b_})
                        .toString();
        if (c.field == Q::ConsignCode)
            typed = number(a_);
        SCOPED_TRACE(typed.toStdString() + (c.lookedUp ? " over a lookup" : ""));
        queryWith<Q>(*list_, [&](Q &q) {
            if (c.field >= 0) {
                if (c.lookedUp)
                    q.LrText[c.field]->setValue(QStringLiteral("深圳华强电子"), QString::fromUtf8(c.lookedUp));
                q.LrText[c.field]->selectAll();
                q.LrText[c.field]->insert(typed);
            }
            q.Opt_Check[c.audit]->setChecked(true);
        });
        EXPECT_EQ(column(*list_, QStringLiteral("id")), c.ids);
        // The condition handed to the delivery window names the view alone.
        const QueryCondition &cond = list_->queryCondition();
        EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT a.ConsignBillMainID FROM Xs_V_ConsignBill a") + cond.sql,
                                     cond.args));
    }
    EXPECT_TRUE(ui->texts().isEmpty()) << str(ui->texts());
}

// OK refuses dates that run backwards, with its message and the focus on
// the from-date, and a customer nobody has with the layout's message.
TEST_F(DbDeliveryList, OkRefusesBackwardDatesAndUnknownNames)
{
    openList();
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    q->show();
    const struct {
        int field;
        const char *text;
        const char *message;
        int focus;
    } cases[] = {
        {Xs_Ccx_ConsignList::DateFrom, "2024-04-16", "发货单日期范围应由小到大!", Xs_Ccx_ConsignList::DateFrom},
        {Xs_Ccx_ConsignList::Customer, "无名公司", "此客户不存在!", Xs_Ccx_ConsignList::Customer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QTest::mousePress(q->Cmd_Clear, Qt::LeftButton);
        q->LrText[Xs_Ccx_ConsignList::DateTo]->setValue(QStringLiteral("2024-04-15"));
        q->LrText[c.field]->insert(QString::fromUtf8(c.text));
        ui->answer(ResultOk);
        q->QdCommand->click();
        EXPECT_TRUE(q->isVisible());
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(q->focusWidget(), q->LrText[c.focus]);
        EXPECT_FALSE(list_->Timer1->isActive());
    }
}

// 删除 goes through the delivery store: an audited delivery is refused and
// keeps its rows; an unaudited one loses its lines and header and every row;
// one deleted or audited by another user between the list's check and the
// store's lock is told so, and only the deleted one leaves the grid.
TEST_F(DbDeliveryList, DeleteGoesThroughTheDeliveryStore)
{
    openList();
    queryWith<Xs_Ccx_ConsignList>(*list_, noDates);
    ASSERT_EQ(column(*list_, QStringLiteral("id")).size(), 4);

    selectRowOf(*list_, a_);
    ui->answer(ResultOk).answer(ResultOk);
    list_->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前发货单?,该发货单已审核确认,不能删除!");
    EXPECT_EQ(column(*list_, QStringLiteral("id")).size(), 4);

    selectRowOf(*list_, b_);
    ui->answer(ResultOk);
    list_->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(column(*list_, QStringLiteral("id")), (QStringList(3, QString::number(a_))));
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID = ?"), {b_}), 0);
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillMainID = ?"), {b_}), 0);

    ListUnderTest l;
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    const ListDeleteOutcome audited = l.deleteRecord(conn(), a_);
    EXPECT_EQ(audited.kind, ListDeleteOutcome::Refused);
    EXPECT_EQ(audited.message, QStringLiteral("该发货单已审核确认,不能删除!"));
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillMainID = ?"), {a_}), 3);
    const ListDeleteOutcome gone = l.deleteRecord(conn(), b_);
    EXPECT_EQ(gone.kind, ListDeleteOutcome::Gone);
    EXPECT_EQ(gone.message, QStringLiteral("此发货单已被其他用户删除!"));

    // Gone before the list's own check: told, and its rows leave the grid.
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {a_});
    conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {a_});
    selectRowOf(*list_, a_);
    ui->answer(ResultOk).answer(ResultOk);
    list_->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此发货单已被其他用户删除!"));
    EXPECT_TRUE(column(*list_, QStringLiteral("id")).isEmpty());
}

// 发票 needs an audited invoice of the delivery and 回款 a goods-side
// write-off of it; the view opens beside the list in the mode asked, is
// refilled in place for another delivery and made afresh for the other mode.
TEST_F(DbDeliveryList, InvoicesAndWriteOffsOpenTheWriteOffView)
{
    conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"), {{"InvoiceBillMainID", 1}, {"InvoiceCode", "FP1"},
                                                           {"InvoiceDate", "2024-04-20"}, {"cusCode", "C001"}});
    conn().insertRow(QStringLiteral("Xs_Invoice_Consign"), {{"InvoiceBillMainID", 1}, {"LinkNo", 1}, {"InvoiceBillSubid", 1},
                                                           {"InvoiceCode", "FP1"}, {"ConsignBillMainID", a_}, {"ConsignCode", number(a_)},
                                                           {"ConsignBillSubID", 1}, {"warecode", "M001"}, {"Quantity", 4}});
    openList();
    queryWith<Xs_Ccx_ConsignList>(*list_, noDates);
    const auto press = [&](const char *key, long long id) {
        selectRowOf(*list_, id);
        list_->action(QString::fromLatin1(key))->trigger();
        auto *view = registry_.existing<Xs_CI_OffSet>(QStringLiteral("Xs_CI_OffSet"));
        if (view && view->Timer1->isActive())
            view->runQuery(0);
        return view;
    };
    QStringList keys;
    for (QAction *a : list_->SzToolbar->actions())
        keys << a->objectName();
    EXPECT_EQ(keys.join(u' '), QStringLiteral("ymsz dy yl cx Bill xz sc fp hk bz fh"));

    ui->answer(ResultOk).answer(ResultOk);
    EXPECT_EQ(press("fp", a_), nullptr); // the invoice is not audited
    EXPECT_EQ(press("hk", a_), nullptr);
    EXPECT_EQ(str(ui->texts()), "此发货单还未开票!,此发货单还未回款!");

    conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET Checker = '张经理'"));
    QPointer<Xs_CI_OffSet> invoices = press("fp", a_);
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(invoices->mode(), DeliveryOffSetMode::Invoices);
    EXPECT_EQ(invoices->Text1->text(), number(a_));
    EXPECT_EQ(invoices->CxbbGrid->Rows() - invoices->CxbbGrid->FixedRows(), 1);
    // Another delivery in the same mode: the same window, refilled.
    conn().insertRow(QStringLiteral("Xs_Invoice_Consign"), {{"InvoiceBillMainID", 1}, {"LinkNo", 2}, {"InvoiceBillSubid", 2},
                                                           {"InvoiceCode", "FP1"}, {"ConsignBillMainID", b_}, {"ConsignCode", number(b_)},
                                                           {"ConsignBillSubID", 1}, {"warecode", "M001"}, {"Quantity", 1}});
    EXPECT_EQ(press("fp", b_), invoices.data());
    EXPECT_EQ(invoices->Text1->text(), number(b_));

    conn().insertRow(QStringLiteral("Xs_MoneyWare"), {{"MoneyWareID", 1}, {"MoneyWareCode", "HX1"}, {"billtype", 1},
                                                     {"billid", a_}, {"ConsignBillSubID", 2}, {"warecode", "M002"},
                                                     {"CapitalUsedMoney", 100}});
    QPointer<Xs_CI_OffSet> writeOffs = press("hk", a_);
    ASSERT_NE(writeOffs, nullptr);
    EXPECT_TRUE(invoices.isNull());
    EXPECT_EQ(writeOffs->mode(), DeliveryOffSetMode::WriteOffs);
    EXPECT_EQ(writeOffs->design().gridCode, QStringLiteral("Xs_CRM_OffSet"));
    EXPECT_EQ(writeOffs->CxbbGrid->Rows() - writeOffs->CxbbGrid->FixedRows(), 1);
    EXPECT_EQ(ui->texts().size(), 2);
}
