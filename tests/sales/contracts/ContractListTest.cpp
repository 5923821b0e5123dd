#include "sales/orders/SalesOrderFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "sales/contracts/ContractList.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

// The contract window as the list sees it: records its openings and leaves
// `changes` when it closes.
class FakeContract : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    std::vector<DocumentOpen> opens;
    bool changes = false;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    DocumentResult windowResult() const override { return {changes}; }
};

std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

struct Line {
    const char *ware;
    const char *quantity;
    const char *prepare = "2024-05-01";
};

} // namespace

// Contracts written straight into their tables (the list only reads them),
// listed through the real list and query dialog from the desktop; the
// contract window is replaced by FakeContract.
class DbContractList : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        SalesOrderDbTest::SetUp();
        conn().insertRow(QStringLiteral("Gy_Department"),
                         {{QStringLiteral("DeptCode"), QStringLiteral("1")}, {QStringLiteral("DeptName"), QStringLiteral("销售部")}});
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('002', '李丽', '1')"));
        for (const auto &[code, name] : {std::pair{"01", "年度合同"}, std::pair{"02", "单次合同"}})
            conn().insertRow(QStringLiteral("Xs_ContractType"),
                             {{QStringLiteral("ContractTypeCode"), QString::fromUtf8(code)},
                              {QStringLiteral("ContractTypeName"), QString::fromUtf8(name)}});

        session_.env.DataConnect().open(params());
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        sessionScope_ = std::make_unique<SessionScope>(session_);

        registerContractListWindows(registry_);
        registry_.registerKind(QStringLiteral("Xs_C_Contract"), [] { return new FakeContract; });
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

    // A contract of customer C001 dated `date`, with its lines; further
    // header columns as given. Returns its id.
    long long contract(const QString &number, const QVector<Line> &lines, const QString &date = QStringLiteral("2024-04-15"),
                       const QVariantMap &header = {})
    {
        const long long id = ++lastId_;
        QVariantMap h{{QStringLiteral("ContractMainId"), id},
                      {QStringLiteral("KjYear"), 2024},
                      {QStringLiteral("Period"), 4},
                      {QStringLiteral("ContractCode"), number},
                      {QStringLiteral("ContractDate"), date},
                      {QStringLiteral("CusCode"), QStringLiteral("C001")},
                      {QStringLiteral("SellTypeCode"), QStringLiteral("01")},
                      {QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                      {QStringLiteral("exchrate"), 7},
                      {QStringLiteral("ConVertFlag"), 0},
                      {QStringLiteral("FinishDate"), QStringLiteral("2024-12-31")},
                      {QStringLiteral("Maker"), QStringLiteral("张经理")}};
        for (auto it = header.begin(); it != header.end(); ++it)
            h.insert(it.key(), it.value());
        conn().insertRow(QStringLiteral("XS_ContractMain"), h);
        int n = 0;
        for (const Line &l : lines)
            conn().insertRow(QStringLiteral("XS_ContractSub"),
                             {{QStringLiteral("ContractMainId"), id},
                              {QStringLiteral("ContractSubId"), ++n},
                              {QStringLiteral("ContractCode"), number},
                              {QStringLiteral("WareCode"), QString::fromUtf8(l.ware)},
                              {QStringLiteral("Quantity"), QString::fromUtf8(l.quantity)},
                              {QStringLiteral("capitalTaxUnitPrice"), QStringLiteral("81.9000")},
                              {QStringLiteral("capitalWholeMoney"), QStringLiteral("819.0000")},
                              {QStringLiteral("capitalTax"), QStringLiteral("119.0000")},
                              {QStringLiteral("PrepareDate"), QString::fromUtf8(l.prepare)}});
        return id;
    }
    // An order made from the contract: one line of `ware`, ordered and delivered as given.
    long long orderFrom(long long contractId, const QString &ware, const QString &ordered, const QString &delivered)
    {
        const long long id = saveNew({ware});
        conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET ConTractMainID = ? WHERE OrderBillMainId = ?"),
                       {contractId, id});
        conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET Quantity = ?, ConsignQuantity = ? WHERE OrderBillMainId = ?"),
                       {ordered, delivered, id});
        return id;
    }

    enum class Then { Ok, Cancel, Nothing };
    Xs_C_ContractList *dispatchList(const std::function<void(Xs_C_ContractQuery &)> &entries = {}, Then then = Then::Ok)
    {
        ui->onDialog([entries, then](QDialog &d) {
            auto &q = dynamic_cast<Xs_C_ContractQuery &>(d);
            if (entries)
                entries(q);
            if (then != Then::Nothing)
                (then == Then::Ok ? q.QdCommand : q.QxCommand)->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_C_ContractList")), DispatchOutcome::Done);
        list_ = registry_.existing<Xs_C_ContractList>(QStringLiteral("Xs_C_ContractList"));
        if (list_) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
        }
        return list_;
    }
    void closeList()
    {
        if (list_)
            list_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Xs_C_ContractQuery *dialog() { return registry_.existing<Xs_C_ContractQuery>(QStringLiteral("Xs_C_ContractQuery")); }
    FakeContract *bill() { return registry_.existing<FakeContract>(QStringLiteral("Xs_C_Contract")); }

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
        const int row = list_->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }
    static void noDates(Xs_C_ContractQuery &q)
    {
        q.LrText[Xs_C_ContractQuery::DateFrom]->clearValue();
        q.LrText[Xs_C_ContractQuery::DateTo]->clearValue();
    }

    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<Xs_C_ContractList> list_;
    long long lastId_ = 900;
};

// From the desktop with the dialog's defaults (the business date at both
// ends, all states): one row per contract line and order line of the same
// goods made from it, so a line ordered twice shows twice with each order's
// quantities and a line never ordered shows once with them empty; an order
// of another contract or of other goods adds nothing. Rows by date, number
// and line; numbers as plain decimals; no date or one in 1900 shows blank.
TEST_F(DbContractList, ListsEachContractLineWithTheOrderLinesMadeFromIt)
{
    const long long a = contract(QStringLiteral("HT-A"), {{"M001", "100"}, {"M002", "12.5", "1900-01-01"}}, QStringLiteral("2024-04-15"),
                                 {{QStringLiteral("ContractTypeCode"), QStringLiteral("01")},
                                  {QStringLiteral("QuotationCode"), QStringLiteral("BJ-1")}});
    const long long b = contract(QStringLiteral("HT-0"), {{"M003", "5"}}, QStringLiteral("2024-04-15"),
                                 {{QStringLiteral("Checker"), QStringLiteral("张经理")},
                                  {QStringLiteral("Closer"), QStringLiteral("张经理")},
                                  {QStringLiteral("CloseDate"), QStringLiteral("2024-04-20")}});
    contract(QStringLiteral("HT-OLD"), {{"M001", "1"}}, QStringLiteral("2024-04-14"));
    orderFrom(a, QStringLiteral("M001"), QStringLiteral("60"), QStringLiteral("20.5"));
    orderFrom(a, QStringLiteral("M001"), QStringLiteral("40"), QStringLiteral("0"));
    orderFrom(a, QStringLiteral("M003"), QStringLiteral("7"), QStringLiteral("7"));
    orderFrom(b, QStringLiteral("M001"), QStringLiteral("9"), QStringLiteral("9"));

    Xs_C_ContractList *list = dispatchList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("销售合同列表"));
    EXPECT_EQ(str(column(QStringLiteral("id"))),
              str({QString::number(b), QString::number(a), QString::number(a), QString::number(a)}));
    EXPECT_EQ(str(column(QStringLiteral("002"))), "HT-0,HT-A,HT-A,HT-A");
    EXPECT_EQ(str(column(QStringLiteral("008"))), "AMS1117-3.3,LM358DR,LM358DR,NE555DR");
    EXPECT_EQ(str(column(QStringLiteral("011"))), "5,100,100,12.5");
    EXPECT_EQ(str(column(QStringLiteral("015"))), ",60,40,");
    EXPECT_EQ(str(column(QStringLiteral("016"))), ",20.5,0,");
    EXPECT_EQ(str(column(QStringLiteral("012"))), "81.9,81.9,81.9,81.9");
    EXPECT_EQ(str(column(QStringLiteral("007"))), ",年度合同,年度合同,年度合同");
    EXPECT_EQ(str(column(QStringLiteral("003"))), "深圳华强电子,深圳华强电子,深圳华强电子,深圳华强电子");
    EXPECT_EQ(str(column(QStringLiteral("010"))), "PCS,PCS,PCS,PCS");
    EXPECT_EQ(str(column(QStringLiteral("019"))), "2024-04-20,,,");
    EXPECT_EQ(str(column(QStringLiteral("021"))), "2024-05-01,2024-05-01,2024-05-01,");
    EXPECT_EQ(str(column(QStringLiteral("020"))), ",BJ-1,BJ-1,BJ-1");
    EXPECT_EQ(str(column(QStringLiteral("017"))), "张经理,,,");
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Each condition of the dialog on its own: coded fields compare the code
// their check at OK found for the typed name or code, the goods field its
// text, the number a prefix in which "%" and "_" match only themselves,
// dates as dates; the states by the contract's own auditor and closer, also
// when an order made from it is audited or closed itself.
TEST_F(DbContractList, EachConditionSelectsItsContracts)
{
    conn().insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("003")},
                                                   {QStringLiteral("PersonName"), QStringLiteral("王五")}});
    contract(QStringLiteral("H_1"), {{"M001", "1"}}, QStringLiteral("2024-04-01"),
             {{QStringLiteral("ContractTypeCode"), QStringLiteral("01")},
              {QStringLiteral("DeptCode"), QStringLiteral("1")},
              {QStringLiteral("PersonCode"), QStringLiteral("002")},
              {QStringLiteral("FinishDate"), QStringLiteral("2024-06-30")},
              {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    const long long x = contract(QStringLiteral("HX1"), {{"M002", "1"}}, QStringLiteral("2024-04-10"),
             {{QStringLiteral("CusCode"), QStringLiteral("C002")},
              {QStringLiteral("ContractTypeCode"), QStringLiteral("02")},
              {QStringLiteral("PersonCode"), QStringLiteral("003")},
              {QStringLiteral("Checker"), QStringLiteral("张经理")},
              {QStringLiteral("Closer"), QStringLiteral("张经理")},
              {QStringLiteral("CloseDate"), QStringLiteral("2024-04-12")}});
    contract(QStringLiteral("K%1"), {{"M001", "1"}, {"M003", "1"}}, QStringLiteral("2024-04-20"));
    // An audited, closed order of the open, unaudited K%1 changes nothing of its states.
    const long long o = orderFrom(lastId_, QStringLiteral("M001"), QStringLiteral("1"), QStringLiteral("0"));
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = 'x', Closer = 'x' WHERE OrderBillMainId = ?"), {o});
    orderFrom(x, QStringLiteral("M002"), QStringLiteral("1"), QStringLiteral("0"));

    struct Case {
        int field;       // -1: none
        const char *typed;
        int audit, close; // option within its group
        const char *numbers;
    } cases[] = {
        {-1, "", 0, 0, "H_1,HX1,K%1,K%1"},
        {Xs_C_ContractQuery::ContractCode, "H_", 0, 0, "H_1"},
        {Xs_C_ContractQuery::ContractCode, "h", 0, 0, "H_1,HX1"},
        {Xs_C_ContractQuery::ContractCode, "K%", 0, 0, "K%1,K%1"},
        {Xs_C_ContractQuery::ContractCode, "%", 0, 0, ""},
        {Xs_C_ContractQuery::Customer, "中兴通讯", 0, 0, "HX1"},
        {Xs_C_ContractQuery::Customer, "C001", 0, 0, "H_1,K%1,K%1"},
        {Xs_C_ContractQuery::WareCode, "M003", 0, 0, "K%1"},
        {Xs_C_ContractQuery::ContractType, "单次合同", 0, 0, "HX1"},
        {Xs_C_ContractQuery::ContractType, "01", 0, 0, "H_1"},
        {Xs_C_ContractQuery::Department, "销售部", 0, 0, "H_1"},
        {Xs_C_ContractQuery::Salesperson, "王五", 0, 0, "HX1"},
        {Xs_C_ContractQuery::SellType, "普通销售", 0, 0, "H_1,HX1,K%1,K%1"},
        {Xs_C_ContractQuery::FinishFrom, "2024-7-1", 0, 0, "HX1,K%1,K%1"},
        {Xs_C_ContractQuery::FinishTo, "2024-06-30", 0, 0, "H_1"},
        {Xs_C_ContractQuery::DateFrom, "2024-04-10", 0, 0, "HX1,K%1,K%1"},
        {Xs_C_ContractQuery::DateTo, "2024-04-09", 0, 0, "H_1"},
        {-1, "", 1, 0, "K%1,K%1"},
        {-1, "", 2, 0, "H_1,HX1"},
        {-1, "", 0, 1, "H_1,K%1,K%1"},
        {-1, "", 0, 2, "HX1"},
        {-1, "", 2, 1, "H_1"},
    };
    Xs_C_ContractList *list = dispatchList(noDates);
    ASSERT_NE(list, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Xs_C_ContractQuery *q = dialog();
        ui->onDialog([&c](QDialog &d) {
            auto &q = static_cast<Xs_C_ContractQuery &>(d);
            QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
            if (c.field >= 0)
                q.LrText[c.field]->insert(QString::fromUtf8(c.typed));
            q.Opt_Check[c.audit]->setChecked(true);
            q.Opt_Check[3 + c.close]->setChecked(true);
            q.QdCommand->click();
            return d.result();
        });
        list->action(QStringLiteral("cx"))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([list] { return !list->Timer1->isActive(); }));
        EXPECT_FALSE(q->isVisible());
        EXPECT_EQ(str(column(QStringLiteral("002"))), c.numbers);
        // What the contract window is handed names the contract view alone.
        const QueryCondition &cond = list->queryCondition();
        EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT DISTINCT a.ContractMainId FROM Xs_V_Contract a") + cond.sql,
                                     cond.args));
    }
    EXPECT_TRUE(ui->texts().isEmpty()) << str(ui->texts());
}

// OK refuses a range that runs backwards, contract dates before due dates,
// with the focus on the range's first field; an empty end is no range; a
// name the check cannot find is refused with its layout's message.
TEST_F(DbContractList, OkRefusesBackwardRangesAndUnknownNames)
{
    struct Case {
        int field;
        const char *text;
        const char *refusal;
        int focus;
    } cases[] = {
        {Xs_C_ContractQuery::DateFrom, "2024-04-16", "查询合同日期范围应由小到大!", Xs_C_ContractQuery::DateFrom},
        {Xs_C_ContractQuery::FinishFrom, "2024-05-01", "", -1},
        {Xs_C_ContractQuery::FinishTo, "2024-04-30", "查询合同到期日范围应由小到大!", Xs_C_ContractQuery::FinishFrom},
        {Xs_C_ContractQuery::ContractType, "框架合同", "此合同类型不存在!", Xs_C_ContractQuery::ContractType},
        {Xs_C_ContractQuery::DateTo, "2024-02-30", "", Xs_C_ContractQuery::DateTo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ui.reset();
        ui = std::make_unique<ScriptedResponder>();
        ui->answer(ResultOk);
        bool refused = false;
        int focus = -1;
        dispatchList([&](Xs_C_ContractQuery &q) {
            if (c.field == Xs_C_ContractQuery::FinishTo)
                q.LrText[Xs_C_ContractQuery::FinishFrom]->insert(QStringLiteral("2024-05-01"));
            q.LrText[c.field]->selectAll();
            q.LrText[c.field]->insert(QString::fromUtf8(c.text));
            q.QdCommand->click();
            refused = q.isVisible();
            for (int i = 0; i < q.LrText.size(); ++i)
                if (q.LrText[i] && q.focusWidget() == q.LrText[i])
                    focus = i;
            if (refused)
                q.QxCommand->click();
        }, Then::Nothing);
        ASSERT_NE(list_, nullptr);
        if (QString::fromUtf8(c.text) == u"2024-02-30") {
            // No date at all: the calendar check's own message.
            ASSERT_EQ(ui->texts().size(), 1);
            EXPECT_TRUE(ui->texts().at(0).startsWith(QStringLiteral("非法公历日期!(格式:")));
            EXPECT_TRUE(refused);
        } else {
            EXPECT_EQ(refused, *c.refusal != 0);
            EXPECT_EQ(str(ui->texts()), c.refusal);
        }
        if (refused) {
            EXPECT_EQ(focus, c.focus);
        }
        closeList();
    }
}

// 删除 refuses an audited contract with its message and keeps its rows;
// an unaudited one loses its lines and header and all its rows leave the
// grid, also when another user removed it first; 单据 hands the contract
// window the row's id and the list's condition; a refresh before any query
// lists nothing.
TEST_F(DbContractList, DeleteAndOpenWorkOnTheCurrentRowsContract)
{
    const long long a = contract(QStringLiteral("HT-A"), {{"M001", "1"}, {"M002", "1"}});
    const long long b = contract(QStringLiteral("HT-B"), {{"M001", "1"}}, QStringLiteral("2024-04-15"),
                                 {{QStringLiteral("Checker"), QStringLiteral("张经理")}});
    Xs_C_ContractList *list = dispatchList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(str(column(QStringLiteral("002"))), "HT-A,HT-A,HT-B");

    selectRowOf(b);
    ui->answer(ResultOk).answer(ResultOk);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售合同?,该销售合同已审核确认,不能删除!");
    EXPECT_EQ(count(QStringLiteral("XS_ContractSub"), QStringLiteral("ContractMainId = ?"), {b}), 1);

    selectRowOf(b);
    ui->onDialog([](QDialog &d) { return d.result(); });
    list->action(QStringLiteral("Bill"))->trigger();
    ASSERT_NE(bill(), nullptr);
    ASSERT_EQ(bill()->opens.size(), 1u);
    EXPECT_EQ(bill()->opens[0].Lng_OpenBillID, b);
    EXPECT_EQ(bill()->opens[0].Str_PassQueryCondi.sql, list->queryCondition().sql);

    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    ui->answer(ResultOk);
    selectRowOf(a);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售合同?");
    EXPECT_EQ(str(column(QStringLiteral("002"))), "HT-B");
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain"), QStringLiteral("ContractMainId = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("XS_ContractSub"), QStringLiteral("ContractMainId = ?"), {a}), 0);
    closeList();

    // Removed by another user before the delete ran: its rows leave the grid
    // and nothing is said beyond the question.
    const long long c = contract(QStringLiteral("HT-C"), {{"M001", "1"}, {"M002", "1"}});
    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    list = dispatchList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(str(column(QStringLiteral("002"))), "HT-B,HT-C,HT-C");
    openSecond()->execute(QStringLiteral("DELETE FROM XS_ContractSub WHERE ContractMainId = ?"), {c});
    openSecond()->execute(QStringLiteral("DELETE FROM XS_ContractMain WHERE ContractMainId = ?"), {c});
    selectRowOf(c);
    ui->answer(ResultOk);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(str(ui->texts()), "请确认是否删除当前销售合同?");
    EXPECT_EQ(str(column(QStringLiteral("002"))), "HT-B");
    closeList();

    dispatchList({}, Then::Cancel);
    ASSERT_NE(list_, nullptr);
    list_->Sub_Query(1);
    EXPECT_EQ(list_->CxbbGrid->Rows(), list_->CxbbGrid->FixedRows());
}

// A contract number's prefix is the narrow condition beside a year of
// contract dates: SQLite, which plans a closed range without its bounds, is
// told so and reads the number's index rather than the date index that
// would give the list's order.
TEST_F(DbContractList, ANumberPrefixIsReadOnTheNumbersIndex)
{
    if (isPostgres())
        GTEST_SKIP() << "PostgreSQL plans from the bound values";
    QueryConditionBuilder b(conn().dialect(), Xs_C_ContractQuery::contractQueryDesign().columns);
    b.add(QStringLiteral("a.ContractDate"), QueryCompare::AtLeast, QStringLiteral("2024-01-01"), QueryValueKind::Date)
        .add(QStringLiteral("a.ContractDate"), QueryCompare::AtMost, QStringLiteral("2024-12-31"), QueryValueKind::Date)
        .add(QStringLiteral("a.ContractCode"), QueryCompare::NumberPrefix, QStringLiteral("HT1001"));
    const QueryCondition c{whereClause(b.condition()), b.condition().args};
    QStringList plan;
    for (RecordSet rs = conn().query(QStringLiteral("EXPLAIN QUERY PLAN ") + Xs_C_ContractList::listStatement(c), c.args);
         !rs.eof(); rs.moveNext())
        plan << rs.text(u"detail");
    EXPECT_TRUE(plan.filter(QStringLiteral("SEARCH m ")).join(u' ').contains(u"uq_xs_contractmain_contractcode"))
        << plan.join(u'\n').toStdString();
}
