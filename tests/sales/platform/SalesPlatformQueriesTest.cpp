/*
 * Checks the counts, conditions and masking behind the sales platform's reminders against a
 * database filled row by row. The helpers insert stock lines and quotations with chosen flags, and
 * each test runs SalesPlatformQueries for a few operators and compares the ids or counts with sets
 * worked out beforehand. A reminder's count and the rows found by its condition must agree, so
 * several tests run both over the same data. The last test drives a real order list through its
 * timer, and there the hook, the condition and the session have to be in place before the list
 * reads.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "core/OperatorReads.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/orders/OrderList.h"
#include "sales/orders/SalesOrder.h"
#include "sales/quotations/QuotationList.h"
#include "sales/platform/SalesPlatformQueries.h"
#include "widgets/Grid.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

using namespace ly;

namespace {

// The order list, with a hook run right after it has filled its grid and
// before it marks what it shows (another workstation saving an order then).
class OrderListSavedMeanwhile : public Xs_O_OrderList {
public:
    // Set by a test before the list reads; while empty, filling the grid behaves as in the base
    // class.
    std::function<void()> meanwhile;

protected:
    // The base fills the grid first, so a row the hook saves cannot be among those shown.
    // std::exchange empties the member before the call, so the hook runs once even if the grid is
    // filled again or the hook itself causes a fill.
    void gridFilled() override
    {
        Xs_O_OrderList::gridFilled();
        if (auto fn = std::exchange(meanwhile, {}))
            fn();
    }
};

} // namespace

// The fixture's account set with staff: 002 李丽 in sales ("1"), 003 王采购
// in purchasing ("2"); 001 张经理 (management) has no staff row.
class DbSalesPlatformQueries : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        SalesOrderDbTest::SetUp();
        // "01" and "10" stand beside "1" and "2" so that a comparison by number, prefix or
        // substring would give a different mode than an exact one.
        for (const char *dept : {"1", "2", "01", "10"})
            conn().insertRow(QStringLiteral("Gy_Department"),
                             {{"DeptCode", QString::fromLatin1(dept)}, {"DeptName", QString::fromLatin1(dept)}});
        for (const auto &[code, name, dept] : {std::tuple{"002", "李丽", "1"}, std::tuple{"003", "王采购", "2"}})
            conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES (?, ?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(dept)});
        // The salesperson's documents are of his own customer, whose
        // documents his lists show him.
        giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    }

    void virtualLine(long long id, const QString &model)
    {
        conn().insertRow(QStringLiteral("Kf_Xnikucun"), {{"ID", id}, {"Mname", model}, {"whname", "香港"}});
    }

    // Runs a condition over the virtual stock and returns the models sorted, so expectations don't
    // depend on row order. The sort goes by character code: "%" comes before digits, digits before
    // capitals, and "_" after them, hence "ABC,ABXC1,AB_C1".
    QStringList virtualModels(const QueryCondition &c)
    {
        QStringList out;
        RecordSet rs = SalesPlatformQueries::virtualStock(conn(), c);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.text(u"Mname");
        out.sort();
        return out;
    }

    // Saves a quotation with a single line and returns its id, so calls can be collected straight
    // into an expected set. An empty person is stored as NULL, not as an empty code. Flags go in
    // through `line`; one that is left out is not written at all, which is how the tests get an
    // unset flag.
    long long quotationLine(long long id, const QString &person, QDate date, const QVariantMap &line)
    {
        conn().insertRow(QStringLiteral("XS_QuotationMain"),
                         {{"QuotationMainId", id},
                          {"QuotationCode", QStringLiteral("BJ%1").arg(id)},
                          {"QuotationDate", date},
                          {"PersonCode", person.isEmpty() ? QVariant() : QVariant(person)}});
        QVariantMap sub = line;
        sub.insert(QStringLiteral("QuotationMainId"), id);
        sub.insert(QStringLiteral("QuotationSubId"), 1);
        sub.insert(QStringLiteral("WareCode"), QStringLiteral("M001"));
        conn().insertRow(QStringLiteral("XS_QuotationSub"), sub);
        return id;
    }

    // Passed to the queries as their current day, so the results don't depend on the machine's
    // clock.
    const QDate today{2024, 4, 15};
};

// Equal, begins with, contains, characters in order: the typed "_" and "%"
// are characters, never wildcards; blanks name no model.
TEST_F(DbSalesPlatformQueries, ModelSearchBySimilarity)
{
    long long id = 1;
    // AB_C1 and ABXC1 differ just where a wildcard "_" would match both, and A%BC does the same
    // service for "%". CBA has the right letters in the wrong order and must turn up in none of
    // the cases.
    for (const char *m : {"AB_C1", "ABXC1", "A%BC", "XABC", "ABC", "A1B2C3", "CBA"})
        virtualLine(id++, QString::fromLatin1(m));
    // 100 is equal, 90 begins with, 80 contains and 70 has the characters in order. At 70, "ABC"
    // finds A1B2C3 because A, B and C follow each other with digits between, while "A_C" finds
    // only AB_C1, since ABXC1 has no underscore. At 80, "%B" read as a wildcard would also bring
    // in ABC and others.
    const struct {
        const char *similarity, *typed, *found;
    } cases[] = {
        {"100", "ABC", "ABC"},
        {"100", " ABC ", "ABC"},
        {"90", "AB", "ABC,ABXC1,AB_C1"},
        {"90", "AB_", "AB_C1"},
        {"80", "BC", "A%BC,ABC,XABC"},
        {"80", "%B", "A%BC"},
        {"80", "abc", "ABC,XABC"}, // letter case aside, as the engines compare
        {"70", "ABC", "A%BC,A1B2C3,ABC,ABXC1,AB_C1,XABC"},
        {"70", "A_C", "AB_C1"},
        {"70", "A%C", "A%BC"},
    };
    for (const auto &c : cases) {
        const auto r = SalesPlatformQueries::modelCondition(conn(), QString::fromLatin1(c.typed),
                                                            QString::fromLatin1(c.similarity));
        // modelCondition answers with either a condition or a message. The assertion ends the test
        // on a message, before std::get would throw on the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<QueryCondition>(r)) << c.similarity << " " << c.typed;
        EXPECT_EQ(virtualModels(std::get<QueryCondition>(r)).join(u','), QString::fromLatin1(c.found))
            << c.similarity << " " << c.typed;
    }
    // A refusal comes back as the text for the operator. Blanks alone count as no model, and a
    // similarity outside the four steps is refused, whether a number between them, empty or not a
    // number.
    const struct {
        const char *similarity, *typed, *message;
    } refused[] = {
        {"80", "", "请输入型号！"},
        {"80", "   ", "请输入型号！"},
        {"85", "ABC", "请输入正确的产品相似度！"},
        {"", "ABC", "请输入正确的产品相似度！"},
        {"八十", "ABC", "请输入正确的产品相似度！"},
    };
    for (const auto &c : refused) {
        const auto r = SalesPlatformQueries::modelCondition(conn(), QString::fromUtf8(c.typed),
                                                            QString::fromUtf8(c.similarity));
        ASSERT_TRUE(std::holds_alternative<QString>(r)) << c.similarity << " " << c.typed;
        EXPECT_EQ(std::get<QString>(r), QString::fromUtf8(c.message));
    }
}

// The mode by the trimmed department code, and who sees the suppliers:
// management whatever the department, department "2", nobody without an
// operator row.
TEST_F(DbSalesPlatformQueries, ModeAndSupplierMaskingByOperator)
{
    for (const auto &[code, dept] : {std::pair{"004", "1"}, std::pair{"005", "01"}, std::pair{"006", "2"},
                                     std::pair{"007", "10"}})
        conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", QString::fromLatin1(code)},
                                                       {"PersonName", QString::fromLatin1(code)},
                                                       {"DeptCode", QString::fromLatin1(dept)}});
    // 006 is left out on purpose: it is in department 2 but has no operator row, which separates
    // the two requirements. The blanks around 004's role check that the role is compared trimmed.
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES "
                                   "('004', '赵一', '', ' 管理层 '), ('005', '钱二', '', '销售员'), "
                                   "('007', '李四', '', '')"));
    // Mode and sight of suppliers are decided separately: 004 works in sales mode yet sees
    // suppliers, and 005 is in buyer mode yet doesn't. Only department "1" gives sales mode here;
    // the rest, a missing staff row included, fall to buyer.
    const struct {
        const char *op;
        PlatformMode mode;
        bool sees;
    } cases[] = {
        {"001", PlatformMode::Buyer, true},  // management without a staff row
        {"002", PlatformMode::Sales, false},
        {"003", PlatformMode::Buyer, true},  // department 2
        {"004", PlatformMode::Sales, true},  // management, its role padded
        {"005", PlatformMode::Buyer, false}, // "01"
        {"006", PlatformMode::Buyer, false}, // department 2 but no operator row
        {"007", PlatformMode::Buyer, false}, // "10"
        {"999", PlatformMode::Buyer, false}, // neither row
    };
    for (const auto &c : cases) {
        const QString code = QString::fromLatin1(c.op);
        const QString dept = SalesPlatformQueries::readDeptCode(conn(), code);
        EXPECT_EQ(PlatformOperator({code, {}, dept}).mode(), c.mode) << c.op;
        EXPECT_EQ(SalesPlatformQueries::seesSuppliers(conn(), code, dept), c.sees) << c.op;
    }
    // The mask has a fixed length, so it doesn't show how long the hidden name is.
    EXPECT_EQ(SalesPlatformQueries::maskedText(QStringLiteral("艾睿电子"), false), "***");
    EXPECT_EQ(SalesPlatformQueries::maskedText(QStringLiteral("艾睿电子"), true), "艾睿电子");
}

// The demand count is the number of lines its condition lists from the
// quotation view: eight calendar days back to today, unseen, quoted (sales)
// or awaiting a quote and allotted to the buyer (purchasing).
TEST_F(DbSalesPlatformQueries, DemandCountIsTheLinesListed)
{
    // A salesperson's quotations are matched by his code in PersonCode, a buyer's by his name in
    // caigou, so both the code and the name here must agree with the rows below.
    const PlatformOperator sales{QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("1")};
    const PlatformOperator buyer{QStringLiteral("003"), QStringLiteral("王采购"), QStringLiteral("2")};
    // An unseen line may have the flag unset or 0; both must count, and only 1 takes a line out.
    const QVariantMap quoted{{"youbaojia", 1}}, seen{{"youbaojia", 1}, {"xs_ck", 1}},
        unseenZero{{"youbaojia", 1}, {"xs_ck", 0}};
    std::set<long long> salesLines = {quotationLine(1, "002", today, quoted), quotationLine(2, "002", today.addDays(-7), quoted),
                                      quotationLine(3, "002", today.addDays(-3), unseenZero)};
    // Each of the next five lines fails one condition alone: 7 April is a day too early, 16 April
    // is still to come, then one already seen, one not yet quoted and one of another salesperson.
    quotationLine(4, "002", today.addDays(-8), quoted);
    quotationLine(5, "002", today.addDays(1), quoted);
    quotationLine(6, "002", today, seen);
    quotationLine(7, "002", today, {{"youbaojia", 0}});
    quotationLine(8, "003", today, quoted);
    std::set<long long> buyerLines = {
        quotationLine(9, "", today, {{"youbaojia", 0}, {"caigou", "王采购"}}),
        quotationLine(10, "003", today.addDays(-2), {{"youbaojia", 0}, {"caigou", "王采购"}, {"cg_ck", 0}})};
    quotationLine(11, "", today, {{"youbaojia", 0}, {"caigou", "王采购"}, {"cg_ck", 1}});
    quotationLine(12, "", today, {{"youbaojia", 1}, {"caigou", "王采购"}});

    // Each quotation has one line, so the number of distinct ids listed equals the number of lines
    // counted.
    for (const auto &[op, expected] : {std::pair{sales, salesLines}, std::pair{buyer, buyerLines}}) {
        std::set<long long> listed;
        RecordSet rs = SalesPlatformQueries::demandLines(conn(), op, today);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            listed.insert(rs.toInt64(u"QuotationMainId"));
        EXPECT_EQ(listed, expected) << op.code.toStdString();
        EXPECT_EQ(SalesPlatformQueries::countDemand(conn(), op, today), qint64(expected.size()))
            << op.code.toStdString();
    }
}

// Orders: a salesperson's unseen ones, a buyer's (an unset flag counts),
// and for "000" the unaudited, unanswered ones.
TEST_F(DbSalesPlatformQueries, OrderAndAuditCounts)
{
    // Saves an ordinary order and then sets its flags directly in the table, so each case differs
    // only by the columns named.
    const auto order = [this](const QVariantMap &set) {
        const long long id = saveNew();
        conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{"OrderBillMainId", id}}, set);
        return id;
    };
    // The salesperson's count takes orders 1, 3 and 4, as the second is marked seen. The buyer's
    // takes the first alone: the second has Cg_ck 1 and the others name no buyer. The audit takes
    // 1 and 2, since the third has a Checker and the fourth an answer in caigouhuifu.
    order({{"PersonCode", "002"}, {"Xs_ck", 0}, {"caigou", "王采购"}});
    order({{"PersonCode", "002"}, {"Xs_ck", 1}, {"caigou", "王采购"}, {"Cg_ck", 1}});
    order({{"PersonCode", "002"}, {"Checker", "张经理"}});
    order({{"PersonCode", "002"}, {"caigouhuifu", 1}});
    const PlatformOperator sales{QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("1")};
    const PlatformOperator buyer{QStringLiteral("003"), QStringLiteral("王采购"), QStringLiteral("2")};
    const PlatformOperator boss{QStringLiteral("000"), QStringLiteral("管理员"), QString()};
    EXPECT_EQ(SalesPlatformQueries::countOrders(conn(), sales), 3);
    EXPECT_EQ(SalesPlatformQueries::countOrders(conn(), buyer), 1);
    // No value, unlike 0, says that this operator has no audit reminder at all.
    EXPECT_EQ(SalesPlatformQueries::poll(conn(), sales, today).audit, std::nullopt);
    EXPECT_EQ(SalesPlatformQueries::poll(conn(), boss, today).audit, 2);
}

// The reminders count, and the lists they open show, only the documents of
// the salesperson's own customers, as his quotation and order lists keep to
// them: his own quotation or order of another salesperson's customer is in
// neither; a buyer's answers and management's audit count every customer's.
TEST_F(DbSalesPlatformQueries, RemindersKeepASalespersonToHisOwnCustomersDocuments)
{
    // C002 goes to another salesperson, while the documents made for it below still carry 002 as
    // their person; only the customer can keep them out.
    giveCustomer(QStringLiteral("C002"), QStringLiteral("005"));
    const PlatformOperator sales{QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("1")};
    const PlatformOperator buyer{QStringLiteral("003"), QStringLiteral("王采购"), QStringLiteral("2")};
    const PlatformOperator boss{QStringLiteral("000"), QStringLiteral("管理员"), QString()};
    // Table and column names are put into the text because SQL parameters can stand only for
    // values; the code and id are bound.
    const auto customer = [this](const char *table, const char *idColumn, long long id, const char *code) {
        conn().execute(QStringLiteral("UPDATE %1 SET CusCode = ? WHERE %2 = ?")
                           .arg(QString::fromLatin1(table), QString::fromLatin1(idColumn)),
                       {QString::fromLatin1(code), id});
    };
    const long long ownQuote = quotationLine(1, "002", today, {{"youbaojia", 1}});
    customer("XS_QuotationMain", "QuotationMainId", ownQuote, "C001");
    const long long otherQuote = quotationLine(2, "002", today, {{"youbaojia", 1}});
    customer("XS_QuotationMain", "QuotationMainId", otherQuote, "C002");
    const long long answered = quotationLine(3, "", today, {{"youbaojia", 0}, {"caigou", "王采购"}});
    customer("XS_QuotationMain", "QuotationMainId", answered, "C002");
    // Both orders have the same person, flag and buyer, so any difference between the results
    // comes from the customer.
    const auto order = [&](const char *code) {
        const long long id = saveNew();
        conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{"OrderBillMainId", id}},
                         {{"PersonCode", "002"}, {"Xs_ck", 0}, {"caigou", "王采购"}});
        customer("XS_OrderBillMain", "OrderBillMainId", id, code);
        return id;
    };
    const long long ownOrder = order("C001");
    const long long otherOrder = order("C002");

    // The documents a list of view `view` opened by `op` with condition `c`
    // shows, within the range the list keeps to.
    const auto shown = [this](const QString &view, const char *idColumn, const PlatformOperator &op,
                              const QueryCondition &c) {
        // Reads the view as the operator's list would, within the range of customers he may see.
        // The view must be called "a" because the conditions name their columns by it, and
        // DISTINCT folds an order's several lines into one id.
        std::set<long long> out;
        ReadRange range;
        range.customersOf = answerRangeOf(conn(), op.code);
        const RecordSet rs = readWithinRange(
            conn(),
            {QStringLiteral("SELECT DISTINCT a.%1 FROM %2 a WHERE ").arg(QString::fromLatin1(idColumn), view) + c.sql,
             c.args},
            range);
        for (int r = 0; r < rs.recordCount(); ++r)
            out.insert(rs.toInt64(r, 0));
        return out;
    };
    // The views are taken from the lists' own designs, so the check follows a list if its source
    // changes.
    const QString quotations = Xs_Q_QuotationList::quotationListDesign().source;
    const QString orders = Xs_O_OrderList::orderListDesign().source;
    // Both name arguments are "a", as `shown` reads everything from one view under that alias.
    const auto demand = [&](const PlatformOperator &op) {
        return shown(quotations, "QuotationMainId", op,
                     SalesPlatformQueries::demandCondition(op, today, QStringLiteral("a"), QStringLiteral("a")));
    };
    // otherQuote is the salesperson's own, unseen and quoted today, and is missing solely because
    // C002 isn't his customer. The count has to apply the same limit, or the reminder would
    // promise a row the list doesn't show.
    EXPECT_EQ(demand(sales), std::set<long long>{ownQuote});
    EXPECT_EQ(SalesPlatformQueries::countDemand(conn(), sales, today), 1);
    EXPECT_EQ(demand(buyer), std::set<long long>{answered});
    EXPECT_EQ(SalesPlatformQueries::countDemand(conn(), buyer, today), 1);
    EXPECT_EQ(shown(orders, "OrderBillMainId", sales, SalesPlatformQueries::orderCondition(sales)), std::set<long long>{ownOrder});
    EXPECT_EQ(SalesPlatformQueries::countOrders(conn(), sales), 1);
    // The buyer gets both orders, although neither customer is tied to him.
    EXPECT_EQ(shown(orders, "OrderBillMainId", buyer, SalesPlatformQueries::orderCondition(buyer)),
              (std::set<long long>{ownOrder, otherOrder}));
    EXPECT_EQ(SalesPlatformQueries::countOrders(conn(), buyer), 2);
    EXPECT_EQ(shown(orders, "OrderBillMainId", boss, SalesPlatformQueries::auditCondition(boss)),
              (std::set<long long>{ownOrder, otherOrder}));
    EXPECT_EQ(SalesPlatformQueries::poll(conn(), boss, today).audit, 2);
}

// Following the new-order reminder: the list shows exactly the orders
// counted and marks those it shows, so an order saved after the list was
// read is still counted by the next poll.
TEST_F(DbSalesPlatformQueries, OrdersCountedAreTheOrdersShownAndMarked)
{
    // Declared before the scopes that refer to it, so it is destroyed after them.
    Session session;
    session.env.DataConnect().open(params());
    session.ctx.Str_OperatorCode = QStringLiteral("002");
    session.ctx.Str_OperatorName = QStringLiteral("李丽");
    session.ctx.Dat_BusinessDate = today;
    SessionScope sessionScope(session);
    WindowRegistry registry;
    // Registered under the real list's name, so opening the order list yields the subclass with
    // the hook. The static_cast below relies on this.
    registry.registerKind(QStringLiteral("Xs_O_OrderList"), [] { return new OrderListSavedMeanwhile; });
    WindowRegistryScope registryScope(registry);

    const PlatformOperator sales{QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("1")};
    // Two materials give two lines per order, which lets the test tell rows from orders. The seen
    // flag is left unset.
    const auto own = [this] {
        const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});
        conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{"OrderBillMainId", id}}, {{"PersonCode", "002"}});
        return id;
    };
    const std::set<long long> counted = {own(), own()};
    saveNew(); // not his
    ASSERT_EQ(SalesPlatformQueries::countOrders(conn(), sales), 2);

    const QueryCondition c = SalesPlatformQueries::orderCondition(sales);
    // The instance is fetched before the window opens, so the hook is in place when the list first
    // reads.
    auto *list = static_cast<OrderListSavedMeanwhile *>(registry.instance(QStringLiteral("Xs_O_OrderList")));
    long long later = 0;
    list->meanwhile = [&] { later = own(); };
    // orderCondition gives a bare condition, while the list expects one that begins with WHERE.
    openWindow(Xs_O_OrderListKind, {.readyCondition = QueryCondition{QStringLiteral(" WHERE ") + c.sql, c.args}});
    // The timer is restarted at 1 ms to avoid its usual wait. It fires only while qWaitFor runs
    // the event loop, and its stopping is taken as the sign that the list has filled and marked
    // its rows.
    list->Timer2->start(1);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Timer2->isActive(); }));

    // Column 0 holds the order id; the set folds the two rows of each order into one.
    std::set<long long> shown;
    const Grid &g = *list->CxbbGrid;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        shown.insert(g.TextMatrix(r, 0).toLongLong());
    EXPECT_EQ(shown, counted);
    EXPECT_EQ(g.Rows() - g.FixedRows(), 4); // two lines each
    // A zero id would mean the hook never ran, and the checks after it would prove nothing.
    ASSERT_NE(later, 0);
    // An unset flag also reads as 0 here, so this accepts both forms of unseen.
    EXPECT_EQ(value(QStringLiteral("SELECT Xs_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {later}).toInt(), 0);
    // Three orders were unseen once the hook had saved its own; marking the two shown leaves one.
    // Marking by the condition instead of by the rows shown would leave 0, and the new order would
    // go unnoticed.
    EXPECT_EQ(SalesPlatformQueries::countOrders(conn(), sales), 1);
    // The list is closed and released while the session's connection is still open; the connection
    // goes last.
    list->close();
    registry.release(QStringLiteral("Xs_O_OrderList"));
    session.env.DataConnect().close();
}
