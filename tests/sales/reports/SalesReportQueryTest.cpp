/*
 * Checks the SQL of the sales reports directly against the database, without a window. Each test
 * builds conditions, asks SalesReportQuery for a statement and compares its rows as text with
 * expected ones worked out from the documents of the fixture. Some tests also check which column
 * keys the statement wants shown or hidden, which the window tests then check on the grid. The
 * last test adds April documents of its own, under a separate department, to check how amounts are
 * rounded.
 */
#include "sales/reports/SalesReportFixture.h"

#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "sales/reports/SalesReportQuery.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

QStringList rows(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *r : list)
        out << QString::fromUtf8(r);
    return out;
}

// Both bounds count as inside the range: XS001 is dated 03-01 and is found with this lower bound.
SalesReportConditions march()
{
    SalesReportConditions c;
    c.dateFrom = QDate(2024, 3, 1);
    c.dateTo = QDate(2024, 3, 31);
    return c;
}

} // namespace

class DbSalesReportQuery : public DbSalesReports {
protected:
    // Built anew for each call from the connection's dialect, so no condition is carried from one
    // statement to the next.
    SalesReportQuery query() { return SalesReportQuery(conn().dialect(), {2, 2}); }
};

TEST_F(DbSalesReportQuery, DeliveryDetailListsDeliveriesAndReturnsInTheChosenOrder)
{
    const SalesReportStatement st = query().consignList(march(), SalesDimension::Department);
    // Within the department the rows go by goods first. Inside 元件A FH003 of 03-15 stands before
    // TH001 of 03-12, so the date is not the next sort key. The "-" after the price means nothing
    // signed for: FH003 and TH001 carry 0 there, and the report shows it as empty.
    EXPECT_EQ(rowsOf(st),
              rows({"销售1部 客户A 业务员1 成品库 元件A R0603 PCS 10 60 512.82 87.18 600 - 2024-03-05 FH001 普通销售",
                    "销售1部 客户A 业务员1 成品库 元件A R0603 PCS 10 - 42.74 7.26 50 - 2024-03-15 FH003 普通销售",
                    "销售1部 客户A 业务员1 成品库 元件A R0603 PCS 10 - -42.74 -7.26 -50 - 2024-03-12 TH001 普通销售",
                    "销售1部 客户A 业务员1 成品库 元件B C0805 PCS 10 40 427.35 72.65 500 - 2024-03-05 FH001 普通销售"}));
    // Signed for 60 + 40 = 100. The money is 512.82 + 42.74 - 42.74 + 427.35 = 940.17 and the
    // amount with tax 600 + 50 - 50 + 500 = 1100, so the return reduces both.
    EXPECT_EQ(totalsOf(st, {QStringLiteral("RecQuantity"), QStringLiteral("CapitalMoney"),
                            QStringLiteral("CapitalWhole")}),
              QStringLiteral("100 940.17 1100"));

    // Audited only, one bound left, by goods: the unaudited delivery goes,
    // February's comes in.
    SalesReportConditions c;
    // With no lower bound February's FH002 is found. The upper bound is the very day of TH001,
    // which must still be in the list.
    c.dateTo = QDate(2024, 3, 12);
    c.state = SalesDocState::Done;
    QStringList codes;
    // Counted from 0, cell 14 is the document number and cell 4 the goods name in the rows of this
    // report.
    for (const QString &r : rowsOf(query().consignList(c, SalesDimension::Goods)))
        codes << r.section(u' ', 14, 14) + u'/' + r.section(u' ', 4, 4);
    EXPECT_EQ(codes.join(u' '), QStringLiteral("FH001/元件A FH002/元件A TH001/元件A FH001/元件B"));

    // A name typed without its code selects nothing.
    c = march();
    // march() leaves the department unset and finds rows, while an assigned null string must find
    // none. The two states have to stay distinct, or a mistyped department would list everyone's
    // deliveries.
    c.department = QString();
    EXPECT_TRUE(rowsOf(query().consignList(c, SalesDimension::Department)).isEmpty());
}

TEST_F(DbSalesReportQuery, SalesDetailListsInvoiceLinesOfEveryKind)
{
    SalesReportConditions all;
    // Without dates and state the five invoice lines are all listed, with the red FP003 as
    // negative figures and the unaudited FP004 among them.
    EXPECT_EQ(rowsOf(query().saleList(all, SalesDimension::Customer)),
              rows({"销售1部 客户A 业务员1 元件A R0603 PCS 8.55 40 341.88 58.12 400 - 2024-03-08 FP001 普通销售",
                    "销售1部 客户A 业务员1 元件A R0603 PCS 8.55 20 170.94 29.06 200 - 2024-03-09 FP002 普通销售",
                    "销售1部 客户A 业务员1 元件A R0603 PCS 8.55 -5 -42.74 -7.26 -50 - 2024-03-13 FP003 普通销售",
                    "销售1部 客户A 业务员1 元件B C0805 PCS 8.55 40 341.88 58.12 400 - 2024-03-08 FP001 普通销售",
                    "销售2部 客户B 业务员2 元件A R0603 PCS 10.26 2 20.51 3.49 24 - 2024-03-14 FP004 普通销售"}));
    // FP004 is the one unaudited invoice and its single line is M1, hence one row.
    all.state = SalesDocState::Open;
    all.goodsCode = QStringLiteral("M1");
    EXPECT_EQ(rowsOf(query().saleList(all, SalesDimension::Goods)).size(), 1);
}

// An invoice line drawn from two delivery lines costs both; a delivery line
// invoiced twice costs each invoice its own share; a line without a
// delivery has no cost; the line's own money is counted once.
TEST_F(DbSalesReportQuery, LedgerCostIsEachLinesLinkedQuantityAtItsDeliveryLinesCost)
{
    const SalesReportStatement st = query().saleAccount(march());
    // FP001's first line costs 30 x 6 + 10 x 6.5 = 245, and its profit is 341.88 - 245 = 96.88.
    // FP002 draws on the same delivery line as FP001 but costs just its own 20 x 6 = 120. The red
    // line gives -5 x 6 = -30 and a profit of -42.74 + 30 = -12.74.
    EXPECT_EQ(rowsOf(st), rows({"2024-03-08 FP001 元件A R0603 PCS 40 8.55 341.88 400 58.12 - 245 96.88",
                                "2024-03-08 FP001 元件B C0805 PCS 40 8.55 341.88 400 58.12 - 280 61.88",
                                "2024-03-09 FP002 元件A R0603 PCS 20 8.55 170.94 200 29.06 - 120 50.94",
                                "2024-03-13 FP003 元件A R0603 PCS -5 8.55 -42.74 -50 -7.26 - -30 -12.74",
                                "2024-03-14 FP004 元件A R0603 PCS 2 10.26 20.51 24 3.49 - - -"}));
    // The profit total is the sum of the profits shown, 96.88 + 61.88 + 50.94 - 12.74 = 196.96. It
    // is not 832.47 - 615 = 217.47: the 20.51 between them is FP004's money, whose profit stays
    // empty because its cost is unknown.
    EXPECT_EQ(totalsOf(st, {QStringLiteral("Quantity"), QStringLiteral("CapitalMoney"), QStringLiteral("Cost"),
                            QStringLiteral("Profit")}),
              QStringLiteral("97 832.47 615 196.96"));
}

TEST_F(DbSalesReportQuery, OrderExecutionSumsByItemOrListsLinesWithTheirPurchases)
{
    const SalesReportConditions c = march();
    SalesReportStatement st = query().orderExecution(c, SalesReportMode::Summary, SalesDimension::Department);
    // XS001 gives 100 + 20 + 50 = 170 ordered for 1000 + 240 + 500 = 1740. XS002 has nothing
    // delivered, so its later figures are empty and not 0.
    EXPECT_EQ(rowsOf(st), rows({"销售1部 170 1740 110 1100 300 80 800", "销售2部 10 120 - - - - -"}));
    // Column keys belong to one report: the department is 002 here and 001 in saleThing, so keys
    // cannot be carried over from one report's test to another's.
    EXPECT_EQ(st.shownKeys.join(u' '), QStringLiteral("002"));
    EXPECT_EQ(st.hiddenKeys.join(u' '), QStringLiteral("001 003 004 005 006 007"));

    // The purchase of a line is the one made for that line, not for another
    // line of the same order and goods; 0 bought shows 0, none shows nothing.
    st = query().orderExecution(c, SalesReportMode::Detail, SalesDimension::Goods);
    EXPECT_EQ(rowsOf(st),
              rows({"2024-03-01 XS001 销售1部 客户A 业务员1 元件A R0603 PCS 100 1000 60 600 300 40 400 30 210",
                    "2024-03-01 XS001 销售1部 客户A 业务员1 元件A R0603 PCS 20 240 - - - - - - -",
                    "2024-03-10 XS002 销售2部 客户B 业务员2 元件A R0603 PCS 10 120 - - - - - - -",
                    "2024-03-01 XS001 销售1部 客户A 业务员1 元件B C0805 PCS 50 500 50 500 - 40 400 0 0"}));
    EXPECT_TRUE(st.hiddenKeys.isEmpty());

    // The prefix cases guard the pattern search. If "_" acted as the wildcard of LIKE, "XS_0"
    // would fit XS001 and XS002 alike.
    struct Case {
        const char *prefix;
        SalesDocState state;
        const char *expected;
    } cases[] = {
        {"XS00", SalesDocState::All, "XS001 XS002"},
        {"S001", SalesDocState::All, ""},   // contained, not a prefix
        {"XS_0", SalesDocState::All, ""},   // "_" matches only itself
        {"", SalesDocState::Open, "XS001"},
        {"", SalesDocState::Done, "XS002"},
    };
    for (const Case &k : cases) {
        // Each case starts from a fresh copy of the March conditions, so a prefix or state cannot
        // leak into the next one.
        SalesReportConditions f = c;
        f.orderPrefix = QString::fromLatin1(k.prefix);
        f.state = k.state;
        QStringList codes = rowsOf(query().orderExecution(f, SalesReportMode::Summary, SalesDimension::OrderNumber));
        // Grouped by order number, the row begins with that number, so the first cell is enough to
        // name the order.
        for (QString &r : codes)
            r = r.section(u' ', 0, 0);
        EXPECT_EQ(codes.join(u' '), QString::fromLatin1(k.expected)) << k.prefix;
    }
}

TEST_F(DbSalesReportQuery, OnlyManagementAndBuyersSeeEveryonesOrders)
{
    conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('2', '采购部')"));
    conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('B1', '采购员', '2')"));
    // MG has no row in Gy_Person, so the operator's own record has to be what frees him. B1 has an
    // empty Explain, so there it has to be the department. P1 has both rows and neither reason.
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (Czybm, Czymc, Explain) VALUES ('MG', '经理', '管理层')"));
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (Czybm, Czymc, Explain) VALUES ('P1', '业务员1', '')"));
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (Czybm, Czymc, Explain) VALUES ('B1', '采购员', '')"));
    EXPECT_FALSE(ordersLimitedToOperator(conn(), QStringLiteral("MG")));
    EXPECT_FALSE(ordersLimitedToOperator(conn(), QStringLiteral("B1")));
    EXPECT_TRUE(ordersLimitedToOperator(conn(), QStringLiteral("P1")));
    // An operator with no record at all counts as limited: a failed lookup must end in the
    // narrower view.
    EXPECT_TRUE(ordersLimitedToOperator(conn(), QStringLiteral("NOBODY")));
}

TEST_F(DbSalesReportQuery, ExecutionSumsEveryAuditedDocumentOnceByDimension)
{
    // Unaudited papers stay out: FH003 is missing from the 110 delivered, and FP004 leaves the
    // invoice cells of 销售2部 empty. The return is not taken off the deliveries but stands in its
    // own pair, 5 and 50. Invoiced are 40 + 40 + 20 - 5 = 95.
    SalesReportStatement st = query().saleThing(march(), SalesReportMode::Summary, SalesDimension::Department);
    // Issued 90, invoiced 95 (money 900, 950): invoiced beyond issued.
    EXPECT_EQ(rowsOf(st), rows({"销售1部 170 1740 110 1100 5 50 90 900 300 95 950 - - 5 50",
                                "销售2部 10 120 - - - - - - - - - - - - -"}));
    EXPECT_EQ(st.shownKeys.join(u' '), QStringLiteral("001"));

    // In detail by goods the names stand behind the figures; M1 issued 60
    // and invoiced 55, M2 issued 30 and invoiced 40.
    st = query().saleThing(march(), SalesReportMode::Detail, SalesDimension::Goods);
    // The last two pairs are issued beyond invoiced and invoiced beyond issued. M1 gives 60 - 55 =
    // 5 in the first and M2 gives 40 - 30 = 10 in the second. The summary above nets them to 95 -
    // 90 = 5 in the second pair alone, so it is not the sum of these rows.
    EXPECT_EQ(rowsOf(st),
              rows({"销售1部 客户A 业务员1 元件A R0603 PCS 销售1部 客户A 业务员1 120 1240 60 600 5 50 60 600 300 55 550 5 50 - -",
                    "销售2部 客户B 业务员2 元件A R0603 PCS 销售2部 客户B 业务员2 10 120 - - - - - - - - - - - - -",
                    "销售1部 客户A 业务员1 元件B C0805 PCS 销售1部 客户A 业务员1 50 500 50 500 - - 30 300 - 40 400 - - 10 100"}));
    EXPECT_EQ(st.shownKeys.join(u' '), QStringLiteral("004 005 006 022 023 024"));
    // By customer the leading column 002 is shown, and 023, shown for goods as one of the names
    // behind the figures, is hidden, so the customer is not shown twice.
    st = query().saleThing(march(), SalesReportMode::Detail, SalesDimension::Customer);
    EXPECT_EQ(st.shownKeys.join(u' '), QStringLiteral("004 005 006 022 024 002"));
    EXPECT_EQ(st.hiddenKeys.join(u' '), QStringLiteral("001 003 023"));
}

// Opening, range and closing of each department over month ranges: the
// closing is the opening plus the range, and a department with nothing in
// the range but something before it stays listed.
TEST_F(DbSalesReportQuery, GeneralLedgerOpeningRangeAndClosingInOneStatement)
{
    SalesReportConditions c;
    c.year = 2024;
    c.monthFrom = 3;
    c.monthTo = 3;
    // A row is the name, then nine figures of opening, nine of the range and nine of closing.
    const SalesReportStatement st = query().generalAccount(c, SalesReportMode::Summary, SalesDimension::Department);
    const QStringList got = rowsOf(st);
    // Unlike saleThing, the ledger takes the return off the deliveries: 60 + 50 - 5 = 105 for
    // 1050. FH002 of February is the opening of 销售2部 and passes unchanged into its closing.
    EXPECT_EQ(got, rows({"销售1部 - - - - - - - - - 105 1050 90 900 100 1000 95 950 300 105 1050 90 900 100 1000 95 950 300",
                         "销售2部 10 120 - - 10 120 - - - - - - - - - - - - 10 120 - - 10 120 - - -"}));
    for (const QString &r : got) {
        const QStringList v = r.split(u' ');
        // Cell 0 is the name, so figure i stands at 1 + i, 10 + i and 19 + i. An empty cell counts
        // as zero in the sum.
        for (int i = 0; i < 9; ++i) {
            const auto n = [&](int k) { return v.at(k) == u"-" ? Decimal() : Decimal::fromString(v.at(k)); };
            EXPECT_EQ((n(1 + i) + n(10 + i)).toString(), n(19 + i).toString()) << r.toStdString();
        }
    }

    // A month of 0 leaves that side of the range open: 0 to 2 still finds February, and 3 to 0
    // finds March. From 3 on, 销售2部 has just an opening and is listed with "-".
    struct Case {
        int from, to;
        const char *expected; // department and its range's delivered amount
    } cases[] = {
        {2, 2, "销售2部:120"},
        {0, 2, "销售2部:120"},
        {3, 0, "销售1部:1050 销售2部:-"},
        {1, 12, "销售1部:1050 销售2部:120"},
    };
    for (const Case &k : cases) {
        c.monthFrom = k.from;
        c.monthTo = k.to;
        QStringList out;
        // Cell 11 is the second figure of the range block, the delivered amount: 1 for the name, 9
        // for the opening, then the quantity before it.
        for (const QString &r : rowsOf(query().generalAccount(c, SalesReportMode::Summary, SalesDimension::Department)))
            out << r.section(u' ', 0, 0) + u':' + r.section(u' ', 11, 11);
        EXPECT_EQ(out.join(u' '), QString::fromUtf8(k.expected)) << k.from << '-' << k.to;
    }
    // The months are still 1 to 12 from the last case, so the year alone is what empties the
    // result.
    c.year = 2023;
    EXPECT_TRUE(rowsOf(query().generalAccount(c, SalesReportMode::Detail, SalesDimension::Goods)).isEmpty());
}

// What was signed for and issued is its share of the delivery line's own
// amount: 10,000 pieces at 0.0123 USD at 7.1234 (876.18, 0.0876 a piece)
// signed for in full and issued in three parts, invoiced in full; 1,000 at
// 0.35 (2,493.19, 2.49 a piece) of which 400 signed for and issued.
TEST_F(DbSalesReportQuery, SharesOfALineAreValuedAtTheirShareOfItsAmount)
{
    Connection &c = conn();
    const auto row = [&c](const char *table, std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap m;
        for (const auto &[k, val] : values)
            m.insert(QString::fromLatin1(k), val);
        c.insertRow(QString::fromLatin1(table), m);
    };
    const auto t = [](const char *v) { return QVariant(QString::fromUtf8(v)); };
    // April keeps these documents out of the fixture's March figures, and the department D3 added
    // below lets the reports leave the fixture's documents out in turn.
    const QDate april(2024, 4, 10);
    row("Gy_Department", {{"DeptCode", t("D3")}, {"DeptName", t("销售3部")}});
    row("Xs_ConsignBillMain", {{"ConsignBillMainID", 51}, {"ConsignCode", t("FH051")}, {"ConsignDate", april},
                               {"kjyear", 2024}, {"period", 4}, {"BillType", 0}, {"deptCode", t("D3")},
                               {"cusCode", t("C1")}, {"storagecode", t("W1")}, {"Checker", t("经理")}});
    struct Line {
        int sub;
        const char *ware, *qty, *rec, *price, *whole;
    };
    // The unit prices are rounded, so quantity times price misses the amount: 10000 x 0.0876 is
    // 876.00 and not 876.18. For the second line the share is 400 / 1000 x 2493.19 = 997.276,
    // rounded to 997.28, where 400 x 2.49 would give 996.
    for (const Line &l : {Line{1, "M1", "10000", "10000", "0.0876", "876.18"}, Line{2, "M2", "1000", "400", "2.49", "2493.19"}})
        row("Xs_ConsignBillSub", {{"ConsignBillMainID", 51}, {"ConsignBillSubID", l.sub}, {"wareCode", t(l.ware)},
                                  {"quantity", t(l.qty)}, {"Recquantity", t(l.rec)}, {"CapitalTaxUnitPrice", t(l.price)},
                                  {"capitalWhole", t(l.whole)}, {"ConsignDate", april}});
    struct Issue {
        int id, sub, line;
        const char *ware, *qty;
    };
    // The three issues of M1 add up to the whole line, 3333 + 3333 + 3334 = 10000, so their
    // amounts together must come to 876.18 exactly.
    for (const Issue &i : {Issue{61, 1, 1, "M1", "3333"}, Issue{62, 1, 1, "M1", "3333"}, Issue{62, 2, 2, "M2", "400"},
                           Issue{63, 1, 1, "M1", "3334"}}) {
        if (i.sub == 1)
            row("Gy_InOutMain", {{"InOutMainID", i.id}, {"BillCode", t("1205")}, {"BillNum", QString::number(i.id)},
                                 {"BillDate", april}, {"kjYear", 2024}, {"Period", 4}, {"InOutFlag", 0},
                                 {"RedBlueFlag", 0}, {"KFChecker", t("库管")}, {"ConsignBillID", 51}});
        row("Gy_InoutSub", {{"InOutMainID", i.id}, {"InOutSubID", i.sub}, {"MNumber", t(i.ware)},
                            {"FactIssueQuan", t(i.qty)}, {"ConsignQuan", t(i.qty)}, {"ConsignBillSubID", i.line}});
    }
    row("Xs_InvoiceBillMain", {{"InvoiceBillMainID", 71}, {"InvoiceCode", t("FP071")}, {"InvoiceDate", april},
                               {"kjyear", 2024}, {"period", 4}, {"deptCode", t("D3")}, {"cusCode", t("C1")},
                               {"Checker", t("经理")}});
    // Only the first delivery line is invoiced, which leaves the second with an issued amount and
    // no invoice.
    row("Xs_InvoiceBillSub", {{"InvoiceBillMainID", 71}, {"InvoiceBillSubID", 1}, {"wareCode", t("M1")},
                              {"quantity", t("10000")}, {"capitalWhole", t("876.18")}, {"InvoiceDate", april},
                              {"deptCode", t("D3")}, {"cusCode", t("C1")}});

    // Reads the columns by field name and not through the statement's cells. Figures pass through
    // Decimal here, so an empty one prints as 0 and not as the "-" of rowsOf.
    const auto figures = [this](const SalesReportStatement &st, const QStringList &fields) {
        const RecordSet rs = conn().query(st.query.sql, st.query.args);
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList cells{rs.text(r, rs.fieldIndex(u"MName")).trimmed()};
            for (const QString &f : fields)
                cells << rs.dec(r, rs.fieldIndex(f)).toString();
            out << cells.join(u' ');
        }
        return out;
    };
    SalesReportConditions ledger;
    ledger.year = 2024;
    ledger.monthFrom = 4;
    ledger.monthTo = 4;
    ledger.department = QStringLiteral("D3");
    // Fully signed for, issued and invoiced, M1 shows the same 876.18 in each column. M2 shows its
    // whole 2493.19 as delivered and the 400-piece share, 997.28, as signed for and issued.
    EXPECT_EQ(figures(query().generalAccount(ledger, SalesReportMode::Summary, SalesDimension::Goods),
                      {QStringLiteral("ConWholeMoneyCap"), QStringLiteral("RecWholeMoneyCap"),
                       QStringLiteral("OutWholeMoneyCap"), QStringLiteral("InvWholeMoneyCap"),
                       QStringLiteral("BRecWholeMoneyCap")}),
              rows({"元件A 876.18 876.18 876.18 876.18 876.18", "元件B 2493.19 997.28 997.28 0 997.28"}));

    SalesReportConditions execution;
    execution.dateFrom = QDate(2024, 4, 1);
    execution.dateTo = QDate(2024, 4, 30);
    execution.department = QStringLiteral("D3");
    // The uninvoiced money is issued less invoiced. M1 must come to exactly 0, where valuing the
    // issue at the rounded price would leave a difference of 0.18; M2 keeps 997.28 - 0.
    EXPECT_EQ(figures(query().saleThing(execution, SalesReportMode::Summary, SalesDimension::Goods),
                      {QStringLiteral("ConsignMoney"), QStringLiteral("OutMoney"), QStringLiteral("InvMoney"),
                       QStringLiteral("UninvMoney")}),
              rows({"元件A 876.18 876.18 876.18 0", "元件B 2493.19 997.28 0 997.28"}));
}
