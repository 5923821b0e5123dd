/*
 * Runs the statements of DeliveryExecutionQuery against the fixture's deliveries and compares the
 * records with expected text. One helper turns a record set into strings of names and measures;
 * the other reduces a detail to delivery and line numbers, which is enough to check what a
 * condition selects. The tests cover grouping and order by dimension, the split of a detail into
 * pieces, each condition by itself, returns with negative quantities, and the rounding of
 * differences. Those that need more than the fixture's rows insert or update them before they
 * query.
 */
#include "sales/reports/DeliveryExecutionFixture.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/reports/DeliveryExecutionQuery.h"

#include <functional>

using namespace ly;

namespace {

using Mode = DeliveryReportMode;
using Dim = DeliveryDimension;

// Each record as "<texts>|quantity received whole paid outstanding uninvoiced invoiced invoiced-money",
// a blank measure as "-".
QStringList rowsOf(const RecordSet &rs, const QStringList &texts)
{
    // This order is the order of the figures in the expected strings. Columns are looked up by
    // name, so the statement may select them in another order.
    static const QStringList measures{QStringLiteral("Quantity"),     QStringLiteral("RecQuantity"),
                                      QStringLiteral("CapitalWhole"), QStringLiteral("CapReturnMoney"),
                                      QStringLiteral("Outstanding"),  QStringLiteral("Uninvoiced"),
                                      QStringLiteral("InvQuantity"),  QStringLiteral("CapInvoiceMoney")};
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList t, m;
        for (const QString &f : texts)
            t << rs.text(r, rs.fieldIndex(f)).trimmed();
        for (const QString &f : measures) {
            const int c = rs.fieldIndex(f);
            // The null check comes first so that a blank measure stays distinct from a zero. A
            // fully paid line therefore has to give "-" for outstanding, and a "0" there fails the
            // comparison.
            m << (rs.isNull(r, c) ? QStringLiteral("-") : rs.dec(r, c).toString());
        }
        // With no text columns asked for, the string starts with the bar itself, as the rounding
        // test expects.
        out << t.join(u' ') + u'|' + m.join(u' ');
    }
    return out;
}

// The lines the detail by delivery number lists under `c`, as
// "<number>/<line>" in its order.
std::string linesOf(Connection &conn, const DeliveryExecutionQuery &query, const DeliveryExecutionConditions &c)
{
    // Detail by delivery number gives a fixed order, so the selected lines can be compared as one
    // string.
    DeliveryReportStatement st = query.statement(c, DeliveryReportMode::Detail, DeliveryDimension::Delivery);
    // The line number is put in as the first selected column, right after the seven characters of
    // "SELECT ". This relies on the statement beginning with exactly that word and on the alias a
    // having ConsignBillSubID. The added text has no placeholder, so the arguments keep their
    // positions.
    st.sql.insert(int(qstrlen("SELECT ")), QStringLiteral("a.ConsignBillSubID AS LineNo, "));
    const RecordSet rs = conn.query(st.sql, st.args);
    QStringList got;
    for (int r = 0; r < rs.recordCount(); ++r)
        got << rs.text(r, rs.fieldIndex(u"ConsignCode")) + u'/' + rs.text(r, rs.fieldIndex(u"LineNo"));
    return got.join(u' ').toStdString();
}

} // namespace

TEST_F(DbDeliveryExecution, SummariesAndDetailFollowTheirDimension)
{
    // One run of the query: texts names the columns that go before the bar, and rows holds the
    // expected records in their order.
    struct Case {
        const char *name;
        Mode mode;
        Dim dim;
        QStringList texts;
        QStringList rows;
    };
    const QString dept = QStringLiteral("DeptName"), cus = QStringLiteral("CusName"), person = QStringLiteral("PersonName"),
                  wh = QStringLiteral("WhName"), number = QStringLiteral("ConsignCode");
    const auto L = [](std::initializer_list<const char *> l) {
        QStringList out;
        for (const char *s : l)
            out << QString::fromUtf8(s);
        return out;
    };
    // The sums can be followed from the fixture. Department D1 has FH001/1, FH001/2 and FH003/1:
    // quantity 100 + 50 + 20 = 170, received 60 + 50 + 20 = 130, whole 1000 + 500.50 + 240.25 =
    // 1740.75, paid 300 + 500.50 + 100 = 900.5. Outstanding is then 1740.75 - 900.5 = 840.25, and
    // uninvoiced is 130 - 100 = 30.
    const Case cases[] = {
        {"by department: the lines without one last", Mode::Summary, Dim::Department, {dept},
         L({"销售一部|170 130 1740.75 900.5 840.25 30 100 1020.6", "销售二部|10 - 200 - 200 - - -",
            "|5 5 100 100 - - 5 100"})},
        {"by customer", Mode::Summary, Dim::Customer, {cus},
         L({"华强电子|150 110 1500.5 800.5 700 20 90 900.5", "中兴通讯|30 20 440.25 100 340.25 10 10 120.1",
            "无地区客户|5 5 100 100 - - 5 100"})},
        {"by salesperson", Mode::Summary, Dim::Salesperson, {person},
         L({"李丽|170 130 1740.75 900.5 840.25 30 100 1020.6", "王强|15 5 300 100 200 - 5 100"})},
        {"by warehouse", Mode::Summary, Dim::Warehouse, {wh},
         L({"成品库|150 110 1500.5 800.5 700 20 90 900.5", "备件库|35 25 540.25 200 340.25 10 15 220.1"})},
        {"by delivery number", Mode::Summary, Dim::Delivery, {number},
         L({"FH001|150 110 1500.5 800.5 700 20 90 900.5", "FH002|10 - 200 - 200 - - -",
            "FH003|20 20 240.25 100 140.25 10 10 120.1", "FH004|5 5 100 100 - - 5 100"})},
        {"by goods: two materials of one name, model and unit stay apart", Mode::Summary, Dim::Goods,
         {QStringLiteral("MName"), QStringLiteral("Model"), QStringLiteral("SaleUnitName")},
         L({"电阻 0603 PCS|120 80 1240.25 400 840.25 30 50 520.1", "电阻 0603 PCS|50 50 500.5 500.5 - - 50 500.5",
            "电容 0805 PCS|15 5 300 100 200 - 5 100"})},
        {"detail by customer: then date, number and line", Mode::Detail, Dim::Customer,
         {QStringLiteral("ConsignDate"), number, cus, QStringLiteral("MName")},
         L({"2024-03-05 FH001 华强电子 电阻|100 60 1000 300 700 20 40 400",
            "2024-03-05 FH001 华强电子 电阻|50 50 500.5 500.5 - - 50 500.5",
            "2024-03-20 FH002 中兴通讯 电容|10 - 200 - 200 - - -",
            "2024-04-02 FH003 中兴通讯 电阻|20 20 240.25 100 140.25 10 10 120.1",
            "2024-04-10 FH004 无地区客户 电容|5 5 100 100 - - 5 100"})},
        {"detail by department", Mode::Detail, Dim::Department, {number, dept},
         L({"FH001 销售一部|100 60 1000 300 700 20 40 400", "FH001 销售一部|50 50 500.5 500.5 - - 50 500.5",
            "FH003 销售一部|20 20 240.25 100 140.25 10 10 120.1", "FH002 销售二部|10 - 200 - 200 - - -",
            "FH004 |5 5 100 100 - - 5 100"})},
        {"detail by goods", Mode::Detail, Dim::Goods, {number, wh},
         L({"FH001 成品库|100 60 1000 300 700 20 40 400", "FH003 备件库|20 20 240.25 100 140.25 10 10 120.1",
            "FH001 成品库|50 50 500.5 500.5 - - 50 500.5", "FH002 备件库|10 - 200 - 200 - - -",
            "FH004 备件库|5 5 100 100 - - 5 100"})},
    };
    // Both decimals are 2, the same as the fixture sets in the session.
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    // The empty braces are conditions with nothing set, so all five lines take part in each case.
    for (const Case &k : cases)
        EXPECT_EQ(rowsOf(query.run(conn(), {}, k.mode, k.dim), k.texts), k.rows) << k.name;
}

// The detail read as the report window reads it, the lines with a code and
// then those without, gives the whole statement's rows in its order.
TEST_F(DbDeliveryExecution, DetailPiecesGiveTheWholeStatementsRows)
{
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    const QStringList texts{QStringLiteral("ConsignCode"), QStringLiteral("DeptName"), QStringLiteral("CusName")};
    // Department has a line without a code, FH004/1, so its second piece has a row to deliver. For
    // customer and goods every fixture line has a code, which covers a second piece that adds
    // nothing.
    for (const Dim d : {Dim::Department, Dim::Customer, Dim::Goods}) {
        const DeliveryReportStatement st = query.statement({}, Mode::Detail, d);
        // Stops the test when the statement was not split, since the comparison below would then
        // say nothing about the pieces.
        ASSERT_EQ(st.pieces.size(), 2);
        QStringList pieced;
        // The pieces are appended as they come, without sorting, so their order in the list is
        // part of what is checked.
        for (const QueryCondition &p : st.pieces)
            pieced << rowsOf(conn().query(p.sql, p.args), texts);
        EXPECT_EQ(pieced, rowsOf(conn().query(st.sql, st.args), texts)) << int(d);
    }
    // A summary offers no pieces, so a caller has to be ready to run its whole statement.
    EXPECT_TRUE(query.statement({}, Mode::Summary, Dim::Department).pieces.isEmpty());
}

TEST_F(DbDeliveryExecution, ConditionsSelectTheLinesTheySay)
{
    using C = DeliveryExecutionConditions;
    struct Case {
        const char *name;
        // Changes one condition on a fresh object, so a case shows the effect of that condition
        // alone.
        std::function<void(C &)> set;
        const char *lines; // "<number>/<line>" in the detail order by delivery number
    };
    // An unset code and a null code are different conditions. Leaving department alone lists all
    // five lines, while assigning QString() to it lists only FH004/1, the line without a
    // department. For invoicing, FH002/1 has 0 received and 0 invoiced, which are equal and so
    // complete, while FH003/1 with 20 against 10 is open. The last case would list every line if
    // the code were pasted into the SQL text instead of being passed as a value.
    const Case cases[] = {
        {"nothing set: every line", [](C &) {}, "FH001/1 FH001/2 FH002/1 FH003/1 FH004/1"},
        {"from a date", [](C &c) { c.dateFrom = QDate(2024, 3, 20); }, "FH002/1 FH003/1 FH004/1"},
        {"only a to date: no lower bound", [](C &c) { c.dateTo = QDate(2024, 3, 20); }, "FH001/1 FH001/2 FH002/1"},
        {"a date that was no date lists nothing", [](C &c) { c.unreadableDate = true; }, ""},
        {"department", [](C &c) { c.department = QStringLiteral("D1"); }, "FH001/1 FH001/2 FH003/1"},
        {"a department named without code: lines without one", [](C &c) { c.department = QString(); }, "FH004/1"},
        {"customer", [](C &c) { c.customer = QStringLiteral("C2"); }, "FH002/1 FH003/1"},
        {"salesperson", [](C &c) { c.salesperson = QStringLiteral("P2"); }, "FH002/1 FH004/1"},
        {"warehouse", [](C &c) { c.warehouse = QStringLiteral("W1"); }, "FH001/1 FH001/2"},
        {"number begins with, any case", [](C &c) { c.deliveryPrefix = QStringLiteral("fh00"); },
         "FH001/1 FH001/2 FH002/1 FH003/1 FH004/1"},
        {"a typed % matches only itself", [](C &c) { c.deliveryPrefix = QStringLiteral("FH%1"); }, ""},
        {"goods code whole", [](C &c) { c.goodsCode = QStringLiteral("M1"); }, "FH001/1 FH003/1"},
        {"goods code in part matches nothing", [](C &c) { c.goodsCode = QStringLiteral("M"); }, ""},
        {"sales type", [](C &c) { c.sellType = QStringLiteral("T1"); }, "FH001/1 FH001/2 FH002/1"},
        {"sales type without code", [](C &c) { c.sellType = QString(); }, "FH003/1 FH004/1"},
        {"area of the customer", [](C &c) { c.area = QStringLiteral("A1"); }, "FH001/1 FH001/2"},
        {"area without code: customers without one", [](C &c) { c.area = QString(); }, "FH004/1"},
        {"fully invoiced: received equals invoiced, nothing received counts",
         [](C &c) { c.invoicing = InvoicingState::Complete; }, "FH001/2 FH002/1 FH004/1"},
        {"not fully invoiced", [](C &c) { c.invoicing = InvoicingState::Open; }, "FH001/1 FH003/1"},
        {"paid: a flag of 2 is neither", [](C &c) { c.payment = PaymentState::Paid; }, "FH001/2 FH004/1"},
        {"unpaid", [](C &c) { c.payment = PaymentState::Unpaid; }, "FH001/1 FH002/1"},
        {"a quote in a code is a value", [](C &c) { c.customer = QStringLiteral("C1' OR '1'='1"); }, ""},
    };
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    for (const Case &k : cases) {
        // Created anew in each round, otherwise the conditions of earlier cases would add up.
        C c;
        k.set(c);
        EXPECT_EQ(linesOf(conn(), query, c), k.lines) << k.name;
    }
}

// A return's lines carry their quantities below zero: one partly invoiced
// is left to invoice by the size of what was given back and invoiced, as
// the invoice's line picker offers it, and one invoiced whole is invoiced
// in full.
TEST_F(DbDeliveryExecution, AReturnIsInvoicedByTheSizeOfItsLines)
{
    // BillType is 1 here, where the fixture's deliveries have 0. The lines must be found although
    // their header is of this other type.
    conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                     {{"ConsignBillMainID", 15}, {"ConsignCode", "TH001"}, {"ConsignDate", QDate(2024, 4, 12)},
                      {"BillType", 1}, {"cusCode", "C2"}, {"personCode", "P2"}, {"storagecode", "W2"},
                      {"Checker", QString::fromUtf8("张经理")}});
    const struct {
        int sub;
        const char *received, *invoiced;
    } lines[] = {{1, "-5", "-2"}, {2, "-3", "-3"}};
    for (const auto &l : lines)
        conn().insertRow(QStringLiteral("Xs_ConsignBillSub"),
                         {{"ConsignBillMainID", 15}, {"ConsignBillSubID", l.sub}, {"wareCode", "M3"},
                          {"quantity", QString::fromLatin1(l.received)}, {"Recquantity", QString::fromLatin1(l.received)},
                          {"InvQuantity", QString::fromLatin1(l.invoiced)}, {"capitalWhole", "-100"},
                          {"settleallflag", 0}, {"ConsignDate", QDate(2024, 4, 12)}});
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    // The two states divide the return between them: each of its lines must appear under one state
    // and not under the other.
    const struct {
        InvoicingState state;
        const char *lines;
    } cases[] = {{InvoicingState::Open, "TH001/1"}, {InvoicingState::Complete, "TH001/2"}};
    for (const auto &k : cases) {
        DeliveryExecutionConditions c;
        c.invoicing = k.state;
        // Keeps the fixture's own deliveries, whose numbers begin with FH, out of the result.
        c.deliveryPrefix = QStringLiteral("TH");
        EXPECT_EQ(linesOf(conn(), query, c), k.lines) << int(k.state);
    }
}

TEST_F(DbDeliveryExecution, DifferencesAreRoundedToTheAccountDecimals)
{
    // 0.005 over a whole of 0.01 is kept with three decimals and rounded to two.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET capitalWhole = 1000.004, CapReturnMoney = 299.999 "
                                  "WHERE ConsignBillMainID = 11 AND ConsignBillSubID = 1"));
    const DeliveryExecutionQuery query(conn().dialect(), {2, 2});
    DeliveryExecutionConditions c;
    // M1 is also on FH003, so the goods code and the delivery number are both needed to leave the
    // one updated line.
    c.goodsCode = QStringLiteral("M1");
    c.deliveryPrefix = QStringLiteral("FH001");
    const RecordSet rs = query.run(conn(), c, Mode::Detail, Dim::Delivery);
    ASSERT_EQ(rs.recordCount(), 1);
    // The amounts themselves are shown rounded, as 1000 and 300, so the outstanding 700.01 differs
    // by a cent from what the two shown figures give.
    EXPECT_EQ(rowsOf(rs, {}), QStringList{QStringLiteral("|100 60 1000 300 700.01 20 40 400")});
}
