#include "sales/orders/SalesOrderFixture.h"

#include "app/Dispatcher.h"
#include "widgets/Help.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "print/PrintTestSupport.h"
#include "sales/orders/OrderList.h"
#include "sales/orders/OrderQuery.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderWindow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

// The order window as the list sees it: it takes both kinds of opening,
// records them, and leaves `changes` when it closes.
class FakeOrderBill : public QDialog,
                      public ParameterizedWindow<DocumentOpen>,
                      public ParameterizedWindow<SalesOrderOpen>,
                      public ResultWindow<DocumentResult> {
public:
    std::vector<DocumentOpen> opens;
    std::vector<SalesOrderOpen> replies;
    bool changes = false;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    void setWindowParams(const SalesOrderOpen &p) override { replies.push_back(p); }
    DocumentResult windowResult() const override { return {changes}; }
};

std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

} // namespace

// Orders of the fixture's account set listed through the real list and query
// dialog, with the order window replaced by FakeOrderBill (one test opens the
// real one). Staff: 002 in department 1 (sales), 003 in department 2
// (purchasing), 001 without a row.
class DbOrderList : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        SalesOrderDbTest::SetUp();
        for (const auto &[code, name] : {std::pair{"1", "销售部"}, std::pair{"2", "采购部"}})
            conn().insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QString::fromUtf8(code)},
                                                               {QStringLiteral("DeptName"), QString::fromUtf8(name)}});
        for (const auto &[code, name, dept] : {std::tuple{"002", "李丽", "1"}, std::tuple{"003", "王采购", "2"}})
            conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES (?, ?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(dept)});

        session_.env.DataConnect().open(params());
        session_.params.Int_AmountWidth = 16;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityWidth = 12;
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_PriceWidth = 12;
        session_.params.Int_PriceDecimals = 2;
        sessionScope_ = std::make_unique<SessionScope>(session_);
        login(QStringLiteral("001"));

        registerOrderListWindows(registry_);
        registry_.registerKind(QStringLiteral("Xs_O_OrderBill"), [] { return new FakeOrderBill; });
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        SalesOrderDbTest::TearDown();
    }

    void login(const QString &code)
    {
        session_.ctx.Str_OperatorCode = code;
        session_.ctx.Str_OperatorName = context(code).operatorName;
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
    }

    // An order of `materials` dated `date` with `number`; further columns of
    // its header as given.
    long long order(const QString &number, const QStringList &materials = {QStringLiteral("M001")},
                    const QString &date = QStringLiteral("2024-04-15"), const QVariantMap &header = {})
    {
        SalesOrderDraft d = draft(materials);
        d.header.OrderDate = date;
        const long long id = saveNew(d);
        QVariantMap set = header;
        set.insert(QStringLiteral("OrderCode"), number);
        conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), id}}, set);
        return id;
    }

    // The orders a list's condition selects, as the order window's navigation
    // reads them: distinct, in ascending id order.
    QVector<long long> ordersOf(const QueryCondition &condition)
    {
        QVector<long long> out;
        RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT OrderBillMainId FROM Xs_V_OrderBill a") +
                                        condition.sql + QStringLiteral(" ORDER BY OrderBillMainId"),
                                    condition.args);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out.append(rs.toInt64(u"OrderBillMainId"));
        return out;
    }

    // A responder of its own for the next steps (the old one must go first:
    // it puts back the seam it replaced).
    void freshUi()
    {
        ui.reset();
        ui = std::make_unique<ScriptedResponder>();
    }

    enum class Then { Ok, Cancel, Nothing };
    // The list from the desktop: the dialog's entries set by `entries`, then
    // OK, Cancel or nothing more; returns once the list's query has run.
    Xs_O_OrderList *dispatchList(const std::function<void(Xs_O_OrderQuery &)> &entries = {}, Then then = Then::Ok)
    {
        ui->onDialog([entries, then](QDialog &d) {
            auto &q = dynamic_cast<Xs_O_OrderQuery &>(d);
            if (entries)
                entries(q);
            if (then != Then::Nothing)
                (then == Then::Ok ? q.QdCommand : q.QxCommand)->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_O_OrderList")), DispatchOutcome::Done);
        list_ = registry_.existing<Xs_O_OrderList>(QStringLiteral("Xs_O_OrderList"));
        if (list_) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
        }
        return list_;
    }
    // Closes the list; it and its dialog are gone before the next step.
    void closeList()
    {
        if (list_)
            list_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Xs_O_OrderQuery *dialog() { return registry_.existing<Xs_O_OrderQuery>(QStringLiteral("Xs_O_OrderQuery")); }
    FakeOrderBill *bill() { return registry_.existing<FakeOrderBill>(QStringLiteral("Xs_O_OrderBill")); }

    // The texts of a column (by its layout key; "id" for column 0) over the data rows.
    QStringList column(const QString &key)
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    void selectRowOf(long long id)
    {
        const Grid &g = *list_->CxbbGrid;
        const int row = g.FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }
    static void noDates(Xs_O_OrderQuery &q)
    {
        q.LrText[Xs_O_OrderQuery::DateFrom]->clearValue();
        q.LrText[Xs_O_OrderQuery::DateTo]->clearValue();
    }

    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<Xs_O_OrderList> list_;
};

// From the desktop: the list shows modeless under its help number, then its
// dialog; Cancel queries nothing; 查询 shows the dialog again and its OK
// fills the grid, one row per order line, with the manager's defaults (the
// business date on both ends).
TEST_F(DbOrderList, DesktopShowsTheListThenItsQueryAndOkFillsIt)
{
    const long long a = order(QStringLiteral("PI-A"), {QStringLiteral("M001"), QStringLiteral("M002")});
    order(QStringLiteral("PI-B"), {QStringLiteral("M001")}, QStringLiteral("2024-04-16"));
    const long long c = order(QStringLiteral("PI-C"), {QStringLiteral("M003")});
    ASSERT_TRUE(SalesOrderActions(conn(), context()).audit(c));
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET TaxMoney = 0, capitalTax = 0, "
                                  "PrepareDate = '2024-05-01' WHERE OrderBillMainId = ? AND OrderBillSubId = 2"),
                   {a});
    // A date in 1900 stands for none.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET PrepareDate = '1900-01-01' WHERE OrderBillMainId = ? "
                                  "AND OrderBillSubId = 1"),
                   {a});
    for (auto [id, day] : {std::pair{a, QDate(1900, 1, 1)}, std::pair{c, QDate(2024, 4, 20)}})
        conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET CloseDate = ? WHERE OrderBillMainId = ?"), {day, id});

    Xs_O_OrderList *list = dispatchList({}, Then::Cancel);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(helpContextOf(list), 1407002);
    EXPECT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("合同/PI列表"));
    EXPECT_EQ(list->CxbbGrid->Rows(), list->CxbbGrid->FixedRows());

    ui->onDialog([](QDialog &d) {
        static_cast<QueryDialog &>(d).QdCommand->click();
        return d.result();
    });
    list->action(QStringLiteral("cx"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->Timer1->isActive(); }));

    EXPECT_EQ(list->queryCondition().sql.left(7), QStringLiteral(" WHERE "));
    EXPECT_EQ(str(column(QStringLiteral("002"))), "PI-A,PI-A,PI-C");
    EXPECT_EQ(str(column(QStringLiteral("id"))), str({QString::number(a), QString::number(a), QString::number(c)}));
    EXPECT_EQ(str(column(QStringLiteral("001"))), "2024-04-15,2024-04-15,2024-04-15");
    EXPECT_EQ(str(column(QStringLiteral("004"))), "LM358DR,NE555DR,AMS1117-3.3");
    // A zero tax shows blank, no date or one in 1900 shows blank, the auditor shows.
    EXPECT_EQ(str(column(QStringLiteral("005"))), "119,,119");
    EXPECT_EQ(str(column(QStringLiteral("010"))), ",2024-05-01,");
    EXPECT_EQ(str(column(QStringLiteral("016"))), ",,2024-04-20");
    EXPECT_EQ(str(column(QStringLiteral("017"))), ",,张经理");
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Texts holding an apostrophe, "%" or "_" match only themselves: the number
// as a prefix, material and contract as whole values.
TEST_F(DbOrderList, ConditionsMatchApostropheAndWildcardsLiterally)
{
    for (const char *n : {"A'1", "A%1", "A_1", "AX1", "AB%"})
        order(QString::fromUtf8(n), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
              {{QStringLiteral("ContractCode"), QString::fromUtf8(n)}});
    conn().execute(QStringLiteral("UPDATE gy_material SET MNumber = 'M_01' WHERE MNumber = 'M002'"));
    order(QStringLiteral("Z1"), {QStringLiteral("M_01")});

    struct Case {
        int field;
        const char *value;
        const char *numbers;
    } cases[] = {
        {Xs_O_OrderQuery::OrderCode, "A'", "A'1"},
        {Xs_O_OrderQuery::OrderCode, "A%", "A%1"},
        {Xs_O_OrderQuery::OrderCode, "A_", "A_1"},
        {Xs_O_OrderQuery::OrderCode, "a", "A%1,A'1,AB%,AX1,A_1"},
        {Xs_O_OrderQuery::ContractCode, "AB%", "AB%"},
        {Xs_O_OrderQuery::ContractCode, "A_1", "A_1"},
        {Xs_O_OrderQuery::WareCode, "M_01", "Z1"},
        {Xs_O_OrderQuery::WareCode, "M%", ""},
    };
    Xs_O_OrderList *list = dispatchList(noDates);
    ASSERT_NE(list, nullptr);
    for (const Case &c : cases) {
        Xs_O_OrderQuery *q = dialog();
        for (int f : {int(Xs_O_OrderQuery::OrderCode), int(Xs_O_OrderQuery::ContractCode), int(Xs_O_OrderQuery::WareCode)})
            q->LrText[f]->clearValue();
        // Written by the program: a typed apostrophe would be dropped.
        q->LrText[c.field]->setValue(QString::fromUtf8(c.value));
        list->runQuery(0);
        QStringList numbers = column(QStringLiteral("002"));
        numbers.sort();
        EXPECT_EQ(str(numbers), c.numbers) << c.value;
    }
}

// OK checks the dates first: a start after the end refuses the query; an
// empty end never does; an unpadded date is rewritten before the list reads it.
TEST_F(DbOrderList, DateRangeMustRunFromSmallToLarge)
{
    order(QStringLiteral("PI-1"), {QStringLiteral("M001")}, QStringLiteral("2024-04-02"));
    struct Case {
        const char *from, *to;
        bool queried;
        const char *numbers;
    } cases[] = {
        {"2024-04-16", "2024-04-15", false, ""},
        {"2024-04-30", "", true, ""},
        {"", "2024-04-15", true, "PI-1"},
        {"2024-4-2", "2024-4-2", true, "PI-1"},
    };
    for (const Case &c : cases) {
        freshUi();
        if (!c.queried)
            ui->answer(ResultOk);
        bool refused = false;
        dispatchList([&](Xs_O_OrderQuery &q) {
            // Typed, so that OK checks the dates again.
            for (auto [field, text] : {std::pair{int(Xs_O_OrderQuery::DateFrom), c.from}, std::pair{int(Xs_O_OrderQuery::DateTo), c.to}}) {
                q.LrText[field]->selectAll();
                q.LrText[field]->insert(QString::fromUtf8(text));
            }
            q.QdCommand->click();
            refused = q.isVisible();
            if (refused)
                q.QxCommand->click();
        }, Then::Nothing);
        ASSERT_NE(list_, nullptr);
        EXPECT_EQ(refused, !c.queried) << c.from;
        EXPECT_EQ(str(ui->texts()), c.queried ? "" : "查询订单日期范围应由小到大!") << c.from;
        if (c.queried) {
            EXPECT_EQ(str(column(QStringLiteral("002"))), c.numbers) << c.from;
        }
        if (QString::fromUtf8(c.from) == u"2024-4-2") {
            EXPECT_EQ(dialog()->text(Xs_O_OrderQuery::DateFrom), QStringLiteral("2024-04-02"));
        }
        closeList();
    }
}

// Operators outside management are fixed to themselves: a salesperson as
// salesperson, anyone else as buyer; both fields locked, kept by 全清; the
// list then holds only their orders, a salesperson's only those of his own
// customers. Management has both fields free; a
// salesperson's code typed without a lookup is checked on OK, shows his name
// and selects his orders.
TEST_F(DbOrderList, RestrictedOperatorsSeeOnlyTheirOwnOrders)
{
    order(QStringLiteral("PI-S"), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
          {{QStringLiteral("PersonCode"), QStringLiteral("002")}});
    order(QStringLiteral("PI-B"), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
          {{QStringLiteral("caigou"), QStringLiteral("王采购")}});
    order(QStringLiteral("PI-X"));
    // His order of another salesperson's customer: its actions refuse it, so
    // his list leaves it out.
    order(QStringLiteral("PI-T"), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
          {{QStringLiteral("PersonCode"), QStringLiteral("002")}, {QStringLiteral("CusCode"), QStringLiteral("C002")}});
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    giveCustomer(QStringLiteral("C002"), QStringLiteral("003"));
    struct Case {
        const char *op;
        const char *typed;
        const char *salesperson, *buyer;
        bool locked;
        const char *numbers;
    } cases[] = {
        {"002", "", "李丽", "", true, "PI-S"},
        {"003", "", "", "王采购", true, "PI-B"},
        {"001", "", "", "", false, "PI-B,PI-S,PI-T,PI-X"},
        {"001", "002", "李丽", "", false, "PI-S,PI-T"},
    };
    for (const Case &c : cases) {
        login(QString::fromUtf8(c.op));
        dispatchList([&c](Xs_O_OrderQuery &q) {
            // 全清 acts on the press of the mouse.
            QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
            if (*c.typed)
                q.LrText[Xs_O_OrderQuery::Salesperson]->insert(QString::fromUtf8(c.typed));
        });
        ASSERT_NE(list_, nullptr);
        Xs_O_OrderQuery *q = dialog();
        EXPECT_EQ(q->text(Xs_O_OrderQuery::Salesperson), QString::fromUtf8(c.salesperson)) << c.op;
        EXPECT_EQ(q->text(Xs_O_OrderQuery::Buyer), QString::fromUtf8(c.buyer)) << c.op;
        EXPECT_EQ(q->LrText[Xs_O_OrderQuery::Salesperson]->isEnabled(), !c.locked) << c.op;
        EXPECT_EQ(q->LrText[Xs_O_OrderQuery::Buyer]->isEnabled(), !c.locked) << c.op;
        EXPECT_TRUE(q->text(Xs_O_OrderQuery::DateFrom).isEmpty());
        QStringList numbers = column(QStringLiteral("002"));
        numbers.sort();
        EXPECT_EQ(str(numbers), c.numbers) << c.op;
        closeList();
    }
}

// Department and salesperson are checked against their tables on OK and
// compare the code they found; the list names both. A salesperson fixed to
// himself queries also when his operator name is not his staff name.
TEST_F(DbOrderList, DepartmentAndSalespersonAreCheckedAndCompareTheirCodes)
{
    order(QStringLiteral("PI-S"), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
          {{QStringLiteral("DeptCode"), QStringLiteral("1")}, {QStringLiteral("PersonCode"), QStringLiteral("002")}});
    order(QStringLiteral("PI-B"), {QStringLiteral("M001")}, QStringLiteral("2024-04-15"),
          {{QStringLiteral("DeptCode"), QStringLiteral("2")}, {QStringLiteral("PersonCode"), QStringLiteral("003")}});
    order(QStringLiteral("PI-X"));
    struct Case {
        int field;
        const char *typed, *refusal, *shown, *numbers;
    } cases[] = {
        {Xs_O_OrderQuery::Department, "采购部", "", "采购部", "PI-B"},
        {Xs_O_OrderQuery::Department, "1", "", "销售部", "PI-S"},
        {Xs_O_OrderQuery::Salesperson, "王采购", "", "王采购", "PI-B"},
        {Xs_O_OrderQuery::Department, "财务部", "此部门不存在!", "财务部", ""},
        {Xs_O_OrderQuery::Salesperson, "赵六", "此销售员不存在!", "赵六", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        freshUi();
        if (*c.refusal)
            ui->answer(ResultOk);
        bool refused = false;
        dispatchList([&](Xs_O_OrderQuery &q) {
            noDates(q);
            q.LrText[c.field]->insert(QString::fromUtf8(c.typed));
            q.QdCommand->click();
            refused = q.isVisible();
            if (refused)
                q.QxCommand->click();
        }, Then::Nothing);
        ASSERT_NE(list_, nullptr);
        EXPECT_EQ(refused, *c.refusal != 0);
        EXPECT_EQ(str(ui->texts()), c.refusal);
        EXPECT_EQ(dialog()->text(c.field), QString::fromUtf8(c.shown));
        EXPECT_EQ(str(column(QStringLiteral("002"))), c.numbers);
        if (QString::fromUtf8(c.numbers) == u"PI-S") {
            EXPECT_EQ(str(column(QStringLiteral("011"))), "销售部");
            EXPECT_EQ(str(column(QStringLiteral("012"))), "李丽");
        }
        closeList();
    }

    conn().execute(QStringLiteral("UPDATE Gy_Person SET PersonName = '李丽华' WHERE PersonCode = '002'"));
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    freshUi();
    login(QStringLiteral("002"));
    dispatchList(noDates);
    ASSERT_NE(list_, nullptr);
    EXPECT_TRUE(ui->texts().isEmpty()) << str(ui->texts());
    EXPECT_EQ(str(column(QStringLiteral("002"))), "PI-S");
    EXPECT_EQ(str(column(QStringLiteral("012"))), "李丽华");
}

// The sales platform's ready condition: queried a moment after the list
// opens, then the orders are marked viewed by sales (department 1) or by
// purchasing (anyone else); an empty condition lists and marks nothing.
TEST_F(DbOrderList, ReadyConditionMarksTheOrdersViewedByDepartment)
{
    // The salesperson's order is of his own customer, as his list shows him.
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    const long long own = order(QStringLiteral("PI-S"), {QStringLiteral("M001"), QStringLiteral("M002")},
                                QStringLiteral("2024-04-15"),
                                {{QStringLiteral("PersonCode"), QStringLiteral("002")},
                                 {QStringLiteral("caigou"), QStringLiteral("王采购")}});
    const long long other = order(QStringLiteral("PI-X"));
    struct Case {
        const char *op;
        bool empty;
        int rows;
        const char *viewedBySales, *viewedByPurchasing;
    } cases[] = {
        {"002", false, 2, "1,0", "0,0"},
        {"003", false, 2, "1,0", "1,0"},
        {"001", true, 0, "1,0", "1,0"},
    };
    for (const Case &c : cases) {
        login(QString::fromUtf8(c.op));
        const QueryCondition ready =
            c.empty ? QueryCondition{}
                    : orderListReadyCondition(session_.ctx.Str_OperatorCode, session_.ctx.Str_OperatorName,
                                              readOperatorDept(conn(), session_.ctx.Str_OperatorCode));
        list_ = static_cast<Xs_O_OrderList *>(openWindow(Xs_O_OrderListKind, {.readyCondition = ready}));
        ASSERT_TRUE(list_->Timer2->isActive());
        list_->Timer2->start(1);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer2->isActive(); }));
        EXPECT_EQ(list_->CxbbGrid->Rows() - list_->CxbbGrid->FixedRows(), c.rows) << c.op;
        QStringList sales, purchasing;
        for (long long id : {own, other}) {
            sales << value(QStringLiteral("SELECT Xs_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString();
            purchasing << value(QStringLiteral("SELECT Cg_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString();
        }
        EXPECT_EQ(str(sales), c.viewedBySales) << c.op;
        EXPECT_EQ(str(purchasing), c.viewedByPurchasing) << c.op;
        closeList();
    }
    // Once viewed, the salesperson's condition finds nothing new.
    const QueryCondition again = orderListReadyCondition(QStringLiteral("002"), QStringLiteral("李丽"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Xs_V_OrderBill a") + again.sql, again.args).toInt(), 0);
}

// Opening the current row hands the order window the list's condition, which
// the order's navigation reads as the list's orders; a change brings the
// refresh question, whose OK queries again. Purchasing opens for a reply; an
// order deleted meanwhile is not opened; 新增 opens a new order.
TEST_F(DbOrderList, OpeningHandsTheListsConditionToTheOrderWindow)
{
    const long long a = order(QStringLiteral("PI-A"), {QStringLiteral("M001"), QStringLiteral("M003")});
    const long long b = order(QStringLiteral("PI-B"), {QStringLiteral("M003")});
    order(QStringLiteral("PI-C"), {QStringLiteral("M002")});
    Xs_O_OrderList *list = dispatchList([](Xs_O_OrderQuery &q) {
        q.LrText[Xs_O_OrderQuery::WareCode]->setValue(QStringLiteral("M003"));
    });
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(str(column(QStringLiteral("002"))), "PI-A,PI-B");

    // Unchanged: no question.
    selectRowOf(b);
    ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    list->action(QStringLiteral("Bill"))->trigger();
    ASSERT_EQ(bill()->opens.size(), 1u);
    const DocumentOpen got = bill()->opens.back();
    EXPECT_EQ(got.Str_CallParam, OpenMode::FromList);
    EXPECT_EQ(got.Lng_OpenBillID, b);
    EXPECT_EQ(got.Str_PassQueryCondi.sql, list->queryCondition().sql);
    EXPECT_EQ(ordersOf(got.Str_PassQueryCondi), (QVector<long long>{a, b}));
    EXPECT_TRUE(ui->messages().isEmpty());

    // Changed: the question, and OK queries the same condition again.
    bill()->changes = true;
    order(QStringLiteral("PI-D"), {QStringLiteral("M003")});
    ui->onDialog([](QDialog &) { return int(QDialog::Accepted); }).answer(ResultOk);
    list->OpenSelectedBill();
    EXPECT_EQ(str(ui->texts()), "销售订单发生变化,是否刷新销售订单列表?");
    EXPECT_EQ(str(column(QStringLiteral("002"))), "PI-A,PI-B,PI-D");

    // Gone meanwhile: told, nothing opened.
    selectRowOf(a);
    ASSERT_TRUE(SalesOrderStore(conn(), context()).remove(a));
    freshUi();
    ui->answer(ResultOk);
    list->OpenSelectedBill();
    EXPECT_EQ(str(ui->texts()), "此销售订单已被其他用户删除!");
    EXPECT_EQ(bill()->opens.size(), 2u);

    // 新增: a new order; Cancel on the question keeps the rows.
    ui->onDialog([](QDialog &) { return int(QDialog::Accepted); }).answer(ResultCancel);
    list->action(QStringLiteral("xz"))->trigger();
    EXPECT_EQ(bill()->opens.back().Str_CallParam, OpenMode::New);
    EXPECT_EQ(column(QStringLiteral("002")).size(), 3);

    // Purchasing opens the order for its buyer's reply.
    closeList();
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET caigou = '王采购' WHERE OrderBillMainId = ?"), {b});
    login(QStringLiteral("003"));
    list = dispatchList();
    ASSERT_NE(list, nullptr);
    selectRowOf(b);
    bill()->changes = false;
    ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    list->OpenSelectedBill();
    ASSERT_EQ(bill()->replies.size(), 1u);
    EXPECT_TRUE(bill()->replies.back().CgHdbz);
    EXPECT_EQ(bill()->replies.back().open.Lng_OpenBillID, b);
}

// 删除: right, question, audit check, then the store's delete; every line of
// the order leaves the grid, also lines not next to each other, and the
// cursor lands on the row that followed. An order deleted meanwhile says so
// and leaves the grid too.
TEST_F(DbOrderList, DeleteRemovesEveryLineOfTheOrder)
{
    const long long a = order(QStringLiteral("PI-A"), {QStringLiteral("M003"), QStringLiteral("M002")});
    const long long b = order(QStringLiteral("PI-B"), {QStringLiteral("M001")});
    const long long audited = order(QStringLiteral("PI-C"));
    const long long gone = order(QStringLiteral("PI-D"));
    ASSERT_TRUE(SalesOrderActions(conn(), context()).audit(audited));
    Xs_O_OrderList *list = dispatchList();
    ASSERT_NE(list, nullptr);
    // By material name: AMS1117 (A), LM358DR (B, C, D), NE555DR (A).
    list->CxbbGrid->SortByColumn(list->gridLayout().ColOf(u"004"), SortStringAscending);
    ASSERT_EQ(column(QStringLiteral("002")).count(QStringLiteral("PI-A")), 2);

    // Cancel, then the audited order.
    selectRowOf(a);
    ui->answer(ResultCancel);
    list->action(QStringLiteral("sc"))->trigger();
    selectRowOf(audited);
    ui->answer(ResultOk).answer(ResultOk);
    list->DeleteSelectedBill();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售订单?,请确认是否删除当前销售订单?,该销售订单已审核确认,不能删除!");
    EXPECT_EQ(column(QStringLiteral("id")).size(), 5);

    // A plain order: both of its rows go, the cursor stays on the next row.
    freshUi();
    selectRowOf(a);
    const int at = list->CxbbGrid->Row();
    ui->answer(ResultOk);
    list->DeleteSelectedBill();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售订单?");
    EXPECT_FALSE(column(QStringLiteral("id")).contains(QString::number(a)));
    EXPECT_EQ(column(QStringLiteral("id")).size(), 3);
    EXPECT_EQ(list->CxbbGrid->Row(), at);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId = ?"), {a}), 0);

    // Deleted by someone else since the query: the store's message, the row goes.
    ASSERT_TRUE(SalesOrderStore(conn(), context()).remove(gone));
    freshUi();
    selectRowOf(gone);
    ui->answer(ResultOk).answer(ResultOk);
    list->DeleteSelectedBill();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售订单?,该单据可能被其他用户删除!");
    QStringList left = column(QStringLiteral("id"));
    left.sort();
    QStringList expected{QString::number(b), QString::number(audited)};
    expected.sort();
    EXPECT_EQ(left, expected);

    // Without the list's edit right: refused before anything is asked.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(600, u'0')});
    freshUi();
    selectRowOf(b);
    ui->answer(ResultOk);
    list->DeleteSelectedBill();
    EXPECT_EQ(str(ui->texts()), rightRefusedMessage().toStdString());
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId = ?"), {b}), 1);
}

// The template's own data hooks, from the design's tables: list, existence,
// audit refusal and a delete that re-reads the audit under its lock.
TEST_F(DbOrderList, TemplateDefaultsWorkFromTheDesignTables)
{
    const long long a = order(QStringLiteral("PI-A"), {QStringLiteral("M001"), QStringLiteral("M002")});
    const long long b = order(QStringLiteral("PI-B"));
    ListWindowDesign d = Xs_O_OrderList::orderListDesign();
    d.queryKind.clear();
    d.order = QStringLiteral("a.OrderBillMainId DESC, a.OrderBillSubId");
    ListWindow w(d);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setQueryCondition({QStringLiteral(" WHERE a.OrderCode LIKE ?"), {QStringLiteral("PI-%")}});
    w.runQuery(1);
    const Grid &g = *w.CxbbGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 3);
    EXPECT_EQ(g.TextMatrix(g.FixedRows(), 0), QString::number(b));

    // Audited since the query: the check before the question refuses.
    ASSERT_TRUE(SalesOrderActions(conn(), context()).audit(b));
    w.CxbbGrid->setRow(g.FixedRows());
    ui->answer(ResultOk).answer(ResultOk);
    w.DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该销售订单已审核确认,不能删除!"));

    freshUi();
    w.CxbbGrid->setRow(g.FixedRows() + 1);
    ui->answer(ResultOk);
    w.DeleteSelectedBill();
    EXPECT_EQ(g.Rows() - g.FixedRows(), 1);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId = ?"), {a}), 0);
}

// 预览 lays the grid out under the list's title and shows the preview.
TEST_F(DbOrderList, PreviewShowsTheList)
{
    order(QStringLiteral("PI-A"));
    Xs_O_OrderList *list = dispatchList();
    ASSERT_NE(list, nullptr);
    test::RecordingPrinters printers;
    ui->onDialog([](QDialog &) { return int(QDialog::Rejected); });
    list->action(QStringLiteral("yl"))->trigger();
    ASSERT_EQ(ui->dialogs().size(), 2);
    EXPECT_TRUE(ui->dialogs().last().title.startsWith(QStringLiteral("报表预览_")));
    EXPECT_TRUE(ui->messages().isEmpty()) << str(ui->texts());
}

// The real order window opened from the list shows the chosen order and
// moves through the list's orders only.
TEST_F(DbOrderList, TheOrderWindowNavigatesOverTheListsOrders)
{
    registerSalesOrderWindows(registry_);
    const long long a = order(QStringLiteral("PI-A"), {QStringLiteral("M003")});
    order(QStringLiteral("PI-B"));
    const long long c = order(QStringLiteral("PI-C"), {QStringLiteral("M001"), QStringLiteral("M003")});
    Xs_O_OrderList *list = dispatchList([](Xs_O_OrderQuery &q) {
        q.LrText[Xs_O_OrderQuery::WareCode]->setValue(QStringLiteral("M003"));
    });
    ASSERT_NE(list, nullptr);
    selectRowOf(c);
    QString mode;
    QVector<qint64> navigation;
    qint64 shown = 0, previous = 0;
    ui->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<Xs_O_OrderBill &>(d);
        mode = w.Lab_Djclzt->text();
        navigation = w.navigationSet();
        shown = w.billId();
        w.MovePrevBill();
        previous = w.billId();
        w.runToolbarAction(QStringLiteral("fh"));
        return int(QDialog::Rejected);
    });
    list->OpenSelectedBill();
    EXPECT_EQ(mode, QStringLiteral("2"));
    EXPECT_EQ(navigation, (QVector<qint64>{a, c}));
    EXPECT_EQ(shown, c);
    EXPECT_EQ(previous, a);
    EXPECT_TRUE(ui->messages().isEmpty()) << str(ui->texts());
}
