/*
 * Drives the receipt notice window and its list through their widgets and compares the screen with
 * the rows in the database. SetUp files and audits an order over the fixture's connection, then
 * puts a filled session and a window registry in scope for the windows to be opened under. One
 * test types the order number into the window and takes the notice through save, audit and
 * unaudit; the other files notices through the store and opens the list by way of the dispatcher.
 * TearDown takes the windows down first, then the scopes, then the session's connection.
 */
#include "purchasing/PurchaseOrderFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "purchasing/PurchaseOrderActions.h"
#include "purchasing/ReceiptNoticeList.h"
#include "purchasing/ReceiptNoticeProc.h"
#include "purchasing/ReceiptNoticeStore.h"
#include "purchasing/ReceiptNoticeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// The notice window and list on the order fixture, with a session of 001 on
// 2024-04-16 and an audited order in USD at 7 (P001 and P002, 10 at 11.3).
class DbReceiptNoticeWindow : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with window_, list_ and the scopes being empty.
        ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(orderId));
        orderNum = value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId})
                       .toString();
        // The session opens a connection of its own with the same params(), apart from conn();
        // TearDown closes it before the base fixture goes down.
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Int_AccYear = 2024;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        // Comes after the connection, date, operator and decimals are filled in, so nothing opened
        // under the scope meets a half-filled session.
        scope_ = std::make_unique<SessionScope>(session_);
        registerReceiptNoticeListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // The window goes while the session and registry scopes still stand. The order of the
        // steps below matters for the same reason: the session's connection is closed last, after
        // the windows and the scope are gone.
        window_.reset();
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }

    // The window stays owned by window_, so the reference holds until the next open() or TearDown.
    // It is exposed and made active because Qt gives keyboard focus only inside an active window,
    // and type() works through focus.
    Cg_GoodsInput &open()
    {
        window_ = std::make_unique<Cg_GoodsInput>();
        window_->setWindowParams({});
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
        return *window_;
    }
    // Selecting the old text first makes the typed text replace it. Setting the focus on `next`
    // makes the field lose focus, as when a user clicks elsewhere, so what hangs on leaving a
    // field gets its chance to run.
    void type(Cg_GoodsInput &w, int index, const QString &text, int next)
    {
        EntryField *f = w.LrText(index);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }
    // `line` counts the notice's lines from 1 and is turned into a grid row by rowOfLine; `code`
    // is the column's code, such as 001 for the material.
    QString cell(const Cg_GoodsInput &w, int line, const QString &code) const
    {
        return w.entry->cell(w.entry->rowOfLine(line), code);
    }

    long long orderId = 0;
    QString orderNum;
    // Declared before scope_, as registry_ is before registryScope_: members are destroyed in
    // reverse, so a scope goes before the object it was made from.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_GoodsInput> window_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    // Not owned here. The QPointer turns null when the list is destroyed, which is what the test
    // in TearDown relies on.
    QPointer<Cg_GoodsInputList> list_;
};

TEST_F(DbReceiptNoticeWindow, ABuyerFillsANoticeFromAnOrderSavesAuditsAndUnauditsIt)
{
    Cg_GoodsInput &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("收料通知单"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(RnFieldNumber).startsWith(u"SLD"));
    EXPECT_EQ(w.headerText(RnFieldDate), QStringLiteral("2024-04-16"));

    // Only the order number is typed; the supplier and both lines must come from the order. The
    // field shows the number while its tag carries the order's id.
    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    EXPECT_EQ(w.headerTag(RnFieldOrder), QString::number(orderId));
    EXPECT_EQ(w.headerTag(RnFieldSupplier), QStringLiteral("S001"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("P002"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("006")), QStringLiteral("10"));
    w.NoCheck->setChecked(true);

    // The answer is set before the action because the message comes up while runToolbarAction is
    // still running.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(RnFieldNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const long long id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NotCheck FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).toInt(), 1);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(RnFieldChecker), QStringLiteral("张经理"));
    // Auditing books the arrival on the order: two lines of 10 give 20. Unauditing below has to
    // bring the sum back to 0.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              20.0);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(RnFieldChecker), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              0.0);
}

TEST_F(DbReceiptNoticeWindow, TheListShowsReceiptNoticesWithTheOrdersStandardCurrencyAmounts)
{
    // A second order in RMB, so the list mixes currencies; a return notice
    // that the list leaves out.
    PurchaseOrderDraft rmb = draft({QStringLiteral("P001")});
    rmb.header.set(PoFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    rmb.header.set(PoFieldRate, QStringLiteral("1"));
    const long long rmbOrder = saveNew(rmb);
    ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(rmbOrder));
    ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.accYear = 2024;
    ReceiptNoticeStore store(conn(), ctx);
    QVector<long long> ids;
    for (long long order : {orderId, rmbOrder}) {
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        // The number is a mere "x", so the order can be found only by the id in the tag.
        d.header.set(RnFieldOrder, QStringLiteral("x"), QString::number(order));
        ASSERT_TRUE(store.fillFromOrder(d));
        // Cuts the notice to the order's first line, P001, so each notice gives one row in the
        // list.
        d.lines.resize(1);
        ASSERT_TRUE(store.save(d, SaveMode::New, {}));
        ids << d.id;
    }
    ReceiptNoticeDraft ret;
    ret.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
    ret.lines.resize(1);
    ret.lines[0].setCell(u"001", QStringLiteral("P002"));
    ASSERT_TRUE(ReceiptNoticeStore(conn(), ctx, returnNoticeKind()).save(ret, SaveMode::New, {}));

    // Set before the dispatcher runs, since the query dialog opens during that call. The reference
    // cast throws if some other dialog turns up.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_GoodsInputQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("收料通知单查询条件"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_xllb")), DispatchOutcome::Done);
    list_ = registry_.existing<Cg_GoodsInputList>(QStringLiteral("Cg_GoodsInputList"));
    ASSERT_TRUE(list_);
    // The list is read only after Timer1 has stopped; the wait gives up at Qt's default timeout
    // and fails the expectation.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    const Grid &g = *list_->CxbbGrid;
    QStringList shown;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (!g.TextMatrix(r, 0).isEmpty())
            shown << g.TextMatrix(r, 0) + u' ' + g.TextMatrix(r, list_->gridLayout().ColOf(QStringLiteral("021"))) +
                         u' ' + g.TextMatrix(r, list_->gridLayout().ColOf(QStringLiteral("022")));
    shown.sort();
    // The USD order at rate 7 gives 11.3 × 7 = 79.1 and 10 × 79.1 = 791; the RMB one at rate 1
    // stays at 11.3 and 113. The return notice must add no row.
    EXPECT_EQ(shown, (QStringList{QString::number(ids[0]) + QStringLiteral(" 79.1 791"),
                                  QString::number(ids[1]) + QStringLiteral(" 11.3 113")}));
}
