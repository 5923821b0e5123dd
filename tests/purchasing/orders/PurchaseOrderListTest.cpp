/*
 * Opens the purchase order list as the desktop does, by a dispatcher call that brings up the query
 * dialog, and checks the rows shown and what deleting does. Orders are written through the
 * fixture's connection, while the session opened in SetUp has a connection of its own. The
 * scripted responder fills in the dialog and answers the messages, so each reaction has to be
 * queued before the call that needs it.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderList.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// The list and its query dialog from the desktop, on the order fixture, with
// a second supplier S002.
class DbPurchaseOrderList : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                         {QStringLiteral("SupplierName"), QStringLiteral("安富利")}});
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        // Three decimals here against four in the fixture's context() show that the grid is
        // formatted by the session's setting.
        session_.params.Int_QuantityDecimals = 3;
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPurchaseOrderListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // The window goes first, then the registry, the session and its connection, since a live
        // window may still use them; the base comes last. list_ is null if the list was never
        // opened.
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }

    QStringList column(const QString &key, bool asShown = false)
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        // The key id stands for column 0 and is not looked up in the layout. Reading starts below
        // the fixed rows, and asShown picks the formatted text, 10.000 in place of 10. The list
        // must be open.
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << (asShown ? g.TextDisplay(r, c) : g.TextMatrix(r, c));
        return out;
    }
    void selectRowOf(long long id)
    {
        // An order with several lines has several rows with the same id; any of them will do to
        // select it.
        const int row = list_->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }

    // Each scope is declared after the object it is built on, so it is destroyed before it.
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    // Does not own the window and turns null when the window is destroyed.
    QPointer<Cg_orderlist> list_;
};

TEST_F(DbPurchaseOrderList, TheQueryListsTheSuppliersOrderLinesAndDeleteKeepsAuditedOrders)
{
    // Two lines here, one on the audited order, and a third order from another supplier that the
    // query must leave out: three rows in all.
    const long long plain = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
    const long long audited = saveNew();
    ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(audited));
    PurchaseOrderDraft other = draft();
    other.header.set(PoFieldSupplier, QStringLiteral("安富利"), QStringLiteral("S002"));
    saveNew(other);

    // Set up before the dispatch, as the dialog runs inside it. The cast to a reference throws if
    // another dialog turns up.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_OrderListQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("采购订单列表查询条件"));
        q.LrText[Cg_OrderListQuery::Supplier]->setValue(QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_orderlist")), DispatchOutcome::Done);
    list_ = registry_.existing<Cg_orderlist>(QStringLiteral("Cg_orderlist"));
    ASSERT_TRUE(list_);
    // Rows are read only after Timer1 has stopped; qWaitFor keeps handling events meanwhile, so
    // the timer can fire.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("采购订单列表"));
    const QString p = QString::number(plain), a = QString::number(audited);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{p, p, a}));
    EXPECT_EQ(column(QStringLiteral("004")), QStringList(3, QStringLiteral("艾睿电子")));
    EXPECT_EQ(column(QStringLiteral("019")), (QStringList{QString(), QString(), QStringLiteral("张经理")}));
    EXPECT_EQ(column(QStringLiteral("025")), (QStringList{QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10")}));
    // The rate with four decimals, quantities with the account set's.
    EXPECT_EQ(column(QStringLiteral("017"), true), QStringList(3, QStringLiteral("7.0000")));
    EXPECT_EQ(column(QStringLiteral("025"), true), QStringList(3, QStringLiteral("10.000")));

    selectRowOf(audited);
    // One answer for the question and one for the refusal.
    ui->answer(ResultOk).answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().mid(ui->texts().size() - 2),
              (QStringList{QStringLiteral("请确认是否删除当前采购订单?"), QStringLiteral("该采购订单已审核确认,不能删除!")}));
    selectRowOf(plain);
    // One answer is enough now, as no refusal follows. One selected row stands for the whole
    // order, so both its rows must go.
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(column(QStringLiteral("id")), QStringList{a});
    // Looks in the table as well, since a row missing from the grid does not prove that the order
    // was deleted.
    EXPECT_FALSE(value(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {plain})
                     .isValid());
}
