/*
 * Checks the sales analyses against sums worked out from the fixture's rows, and the share,
 * growth, figure and date range helpers without a database. An analysis returns rows of keyed
 * cells; rendered() turns a row into one line of key=text pieces, and a result is compared as a
 * list of such lines with the totals row last. A key missing from an expected line is part of the
 * check: the cell must be absent, not zero or empty.
 */
#include "sales/reports/SalesAnalysisFixture.h"

#include "sales/reports/SalesAnalyses.h"

#include <QStringList>
#include <algorithm>

using namespace ly;

namespace {

// A row as "key=text" pieces in the order of the keys.
QString rendered(SalesAnalysisRow row)
{
    // Sorting a by-value copy makes the comparison independent of the order in which an analysis
    // adds its cells, and leaves the result itself as it was.
    std::sort(row.begin(), row.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    QStringList pieces;
    for (const SalesAnalysisCell &c : row)
        pieces << c.key + u'=' + c.text;
    return pieces.join(u' ');
}

// Rows keep the order of the result, so a comparison also checks their sorting by name and the
// place of the totals row.
QStringList rendered(const SalesAnalysisResult &r)
{
    QStringList out;
    for (const SalesAnalysisRow &row : r.rows)
        out << rendered(row);
    return out;
}

// Both ends belong to the range: the deliveries of 03-01 and 03-31 are in the expected sums. Cases
// copy this filter and add their own condition.
SalesAnalysisFilter march()
{
    SalesAnalysisFilter f;
    f.dateFrom = QDate(2024, 3, 1);
    f.dateTo = QDate(2024, 3, 31);
    return f;
}

} // namespace

// A share is part / whole * 100 at two places, so 2 of 3 is 66.67. It is an empty string when
// either the part or the whole is zero, whereas a growth of zero is written 0.00.
TEST(SalesAnalysisFigures, SharesAndGrowthAreDecimalAtTwoPlaces)
{
    struct Case {
        const char *part, *whole, *share;
    };
    for (const Case &c : {Case{"1", "3", "33.33"}, Case{"2", "3", "66.67"}, Case{"0", "3", ""}, Case{"5", "0", ""},
                          Case{"-5", "200", "-2.50"}, Case{"0.1", "0.3", "33.33"}})
        EXPECT_EQ(salesShare(Decimal::fromString(QString::fromLatin1(c.part)), Decimal::fromString(QString::fromLatin1(c.whole))),
                  QString::fromLatin1(c.share))
            << c.part << "/" << c.whole;
    struct Growth {
        int previous, current;
        const char *growth;
    };
    // Growth is (current - previous) / previous * 100 and keeps the sign of previous: from -100 to
    // 50 is 150 / -100, hence -150.00. The table lists previous first, but salesGrowth takes
    // current first.
    for (const Growth &g : {Growth{200, 300, "50.00"}, Growth{200, 0, "-100.00"}, Growth{200, 200, "0.00"},
                            Growth{3, 4, "33.33"}, Growth{-100, 50, "-150.00"}})
        EXPECT_EQ(salesGrowth(Decimal(g.current), Decimal(g.previous)), QString::fromLatin1(g.growth));
    EXPECT_EQ(salesFigure(Decimal()), QString());
    EXPECT_EQ(salesFigure(Decimal::fromString(u"12.50")), QStringLiteral("12.5"));
}

// The earlier range has as many days as the one asked for and ends the day before it: the 31 days
// of March 2005 need 28 of February and 3 of January. The year range starts on 1 January of the
// end date's year, which may lie after the start of a range that crosses New Year.
TEST(SalesAnalysisFigures, GrowthComparesWithTheDaysJustBeforeAndTheYearToTheEnd)
{
    struct Case {
        QDate from, to, previousFrom, previousTo, yearFrom;
    };
    for (const Case &c : {Case{{2005, 3, 1}, {2005, 3, 31}, {2005, 1, 29}, {2005, 2, 28}, {2005, 1, 1}},
                          Case{{2005, 3, 15}, {2005, 3, 15}, {2005, 3, 14}, {2005, 3, 14}, {2005, 1, 1}},
                          Case{{2005, 1, 1}, {2005, 12, 31}, {2004, 1, 2}, {2004, 12, 31}, {2005, 1, 1}},
                          Case{{2004, 12, 20}, {2005, 1, 10}, {2004, 11, 28}, {2004, 12, 19}, {2005, 1, 1}}}) {
        const GrowthRanges r = growthRanges(c.from, c.to);
        EXPECT_EQ(r.previousFrom, c.previousFrom) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(r.previousTo, c.previousTo);
        EXPECT_EQ(r.yearFrom, c.yearFrom);
        EXPECT_EQ(r.yearTo, c.to);
    }
}

class DbSalesAnalysis : public SalesAnalysisDbTest {};

// Keys 002 to 005 hold deliveries without and with tax, each followed by its share, 006 to 009 the
// same for invoices, 010 and 011 the difference with tax. For C1 that is 192.1 - 113 = 79.1, and
// 79.1 of 90.4 is 87.50 per cent. C3 has no invoice, so 006 to 009 are absent.
TEST_F(DbSalesAnalysis, MarketSetsDeliveredAgainstInvoicedPerCustomer)
{
    // Returns and red invoices lower the sums; unaudited and voided documents
    // never count; a fully invoiced customer has no difference.
    EXPECT_EQ(rendered(marketAnalysis(conn(), march())),
              (QStringList{
                  QStringLiteral("001=A甲电子 002=170 003=44.74 004=192.1 005=44.74 006=100 007=33.33 008=113 009=33.33 "
                                 "010=79.1 011=87.50"),
                  QStringLiteral("001=B乙汽车 002=200 003=52.63 004=226 005=52.63 006=200 007=66.67 008=226 009=66.67"),
                  QStringLiteral("001=C丙科技 002=10 003=2.63 004=11.3 005=2.63 010=11.3 011=12.50"),
                  QStringLiteral("001=合计 002=380 003=100.00 004=429.4 005=100.00 006=300 007=100.00 008=339 009=100.00 "
                                 "010=90.4 011=100.00"),
              }));
}

TEST_F(DbSalesAnalysis, ConditionsAreBoundPrefixesEscapedAndAnEmptyResultHasNoHundred)
{
    struct Case {
        const char *what;
        SalesAnalysisFilter filter;
        QStringList rows;
    };
    // Shares are taken within the selection: with C2 filtered out, C1 has 170 of 180, 94.44 per
    // cent instead of 44.74.
    SalesAnalysisFilter trade = march();
    trade.trade = QStringLiteral("T1");
    // The apostrophes must stay part of the value; no department has such a code, so the totals
    // row stands alone.
    SalesAnalysisFilter quote = march();
    quote.department = QStringLiteral("D1' OR '1'='1");
    SalesAnalysisFilter wildcard = march();
    // As a LIKE wildcard the underscore would let this prefix find the areas 01, 0101 and 02.
    // Taken literally it finds none.
    wildcard.area = QStringLiteral("0_");
    SalesAnalysisFilter oneDay = march();
    oneDay.dateFrom = oneDay.dateTo = QDate(2024, 3, 31);
    for (const Case &c : {
             Case{"trade prefix", trade,
                  {QStringLiteral("001=A甲电子 002=170 003=94.44 004=192.1 005=94.44 006=100 007=100.00 008=113 009=100.00 "
                                  "010=79.1 011=87.50"),
                   QStringLiteral("001=C丙科技 002=10 003=5.56 004=11.3 005=5.56 010=11.3 011=12.50"),
                   QStringLiteral("001=合计 002=180 003=100.00 004=203.4 005=100.00 006=100 007=100.00 008=113 009=100.00 "
                                  "010=90.4 011=100.00")}},
             Case{"apostrophe", quote, {QStringLiteral("001=合计")}},
             Case{"wildcard", wildcard, {QStringLiteral("001=合计")}},
             Case{"the last day", oneDay,
                  {QStringLiteral("001=C丙科技 002=10 003=100.00 004=11.3 005=100.00 010=11.3 011=100.00"),
                   QStringLiteral("001=合计 002=10 003=100.00 004=11.3 005=100.00 010=11.3 011=100.00")}},
         })
        EXPECT_EQ(rendered(marketAnalysis(conn(), c.filter)), c.rows) << c.what;
}

// Rows go by the customer's own area, so C1 on 0101 and C3 on its parent 01 stay apart. The area
// condition is a prefix and takes in both: 17 + 1 = 18 pieces, a single row by trade.
TEST_F(DbSalesAnalysis, FlowGroupsByAreaTradeOrCustomerAndShowsOnlyThatName)
{
    SalesAnalysisFilter east = march();
    east.area = QStringLiteral("01");
    struct Case {
        SalesItem item;
        SalesAnalysisFilter filter;
        QStringList rows;
        QString shown;
    };
    for (const Case &c : {
             Case{SalesItem::Area, march(),
                  {QStringLiteral("001=A上海 004=17 005=44.74 006=170 007=44.74 008=10 009=33.33 010=100 011=33.33"),
                   QStringLiteral("001=B华东 004=1 005=2.63 006=10 007=2.63"),
                   QStringLiteral("001=C华南 004=20 005=52.63 006=200 007=52.63 008=20 009=66.67 010=200 011=66.67"),
                   QStringLiteral("001=合计 002=合计 003=合计 004=38 005=100.00 006=380 007=100.00 008=30 009=100.00 "
                                  "010=300 011=100.00")},
                  QStringLiteral("001")},
             Case{SalesItem::Trade, east,
                  {QStringLiteral("002=A电子 004=18 005=100.00 006=180 007=100.00 008=10 009=100.00 010=100 011=100.00"),
                   QStringLiteral("001=合计 002=合计 003=合计 004=18 005=100.00 006=180 007=100.00 008=10 009=100.00 "
                                  "010=100 011=100.00")},
                  QStringLiteral("002")},
         }) {
        const SalesAnalysisResult r = flowAnalysis(conn(), c.filter, c.item);
        EXPECT_EQ(rendered(r), c.rows);
        // The totals label is written into all three name columns, and the item chosen decides
        // which one is shown.
        EXPECT_EQ(r.shownKeys, QStringList{c.shown});
        EXPECT_EQ(r.hiddenKeys.size(), 2);
    }
}

// 023 is invoiced money less cost, 100 - 66 = 34 for C1. V1 has two links, so adding its money
// once per link would make the 100 into 180.
TEST_F(DbSalesAnalysis, StructureCostsEachInvoicedPartAtItsOwnDeliveryLine)
{
    // V1 draws 8 from K1/1 (5 at 6) and K1/3 (3 at 8), V2 invoices K1/1 again
    // (4 at 6), the red V3 takes back 2 at 6: cost 30 + 24 + 24 - 12 = 66,
    // while the invoiced money counts each invoice line once: 80 + 40 - 20.
    EXPECT_EQ(rendered(frameAnalysis(conn(), march(), SalesItem::Customer)),
              (QStringList{
                  QStringLiteral("002=A甲电子 007=170 008=44.74 011=192.1 012=44.74 013=113 014=33.33 017=100 018=33.33 "
                                 "019=13 020=33.33 021=66 022=32.04 023=34 024=36.17"),
                  QStringLiteral("002=B乙汽车 007=200 008=52.63 011=226 012=52.63 013=226 014=66.67 017=200 018=66.67 "
                                 "019=26 020=66.67 021=140 022=67.96 023=60 024=63.83"),
                  QStringLiteral("002=C丙科技 007=10 008=2.63 011=11.3 012=2.63"),
                  QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 006=合计 007=380 008=100.00 011=429.4 012=100.00 "
                                 "013=339 014=100.00 017=300 018=100.00 019=39 020=100.00 021=206 022=100.00 023=94 "
                                 "024=100.00"),
              }));
    // Two goods and the totals row. LM358 was delivered for 100 + 40 + 200 - 20 + 10 = 330, and
    // left(27) ends exactly behind its share of 380.
    const SalesAnalysisResult byGoods = frameAnalysis(conn(), march(), SalesItem::Goods);
    ASSERT_EQ(byGoods.rows.size(), 3);
    EXPECT_EQ(rendered(byGoods.rows.at(0)).left(27), QStringLiteral("004=LM358 007=330 008=86.84"));
    EXPECT_EQ(byGoods.shownKeys, QStringList{QStringLiteral("004")});
}

// The rest of a delivery line is its amount with tax less what counted invoices drew from it, and
// the age of the delivery picks the bracket. C1 keeps 11.3 of K1/1, 56.5 of K1/2 and 11.3 of K1/3,
// together 79.1; the return and its red invoice cancel out.
TEST_F(DbSalesAnalysis, GoodsAgeSortsTheUninvoicedRestIntoBracketsAtTheirBoundaries)
{
    // On 03-31: K1 is 30 days old, R1 19, K2 21, K5 0, K6 (02-29) 31, K7 40,
    // K4 45; K1/1 was invoiced twice, K2 in full (the voided and the
    // unaudited invoice count nothing).
    SalesAnalysisFilter f;
    // No start date is set, so February's deliveries are in the sums as well.
    f.dateTo = QDate(2024, 3, 31);
    // A limit left unset takes its bracket away and its two columns are hidden; 017 and 018 hold
    // what is older than the last limit given.
    struct Case {
        AgeLimits limits;
        QStringList rows;
        QStringList headings, shown, hidden;
    };
    // A limit belongs to the bracket it closes: 30 days falls into 15—30, 31 days beyond it. With
    // a third limit of 40, the 33.9 aged 40 days stays in 30—40 and the 45.2 aged 45 goes past it.
    // Age 0 falls into the first bracket although its heading starts at 1.
    for (const Case &c : {
             Case{{.first = 15, .second = 30},
                  {QStringLiteral("002=A甲电子 008=192.1 009=113 010=79.1 013=79.1 014=100.00"),
                   QStringLiteral("002=B乙汽车 008=236 009=226 010=10 017=10 018=100.00"),
                   QStringLiteral("002=C丙科技 008=90.4 010=90.4 011=11.3 012=12.50 017=79.1 018=87.50"),
                   QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=518.5 009=339 010=179.5 011=11.3 "
                                  "012=6.30 013=79.1 014=44.07 017=89.1 018=49.64")},
                  {QStringLiteral("011=1—15天"), QStringLiteral("012=1—15天"), QStringLiteral("013=15—30天"),
                   QStringLiteral("014=15—30天"), QStringLiteral("017=30天以上"), QStringLiteral("018=30天以上")},
                  {QStringLiteral("002"), QStringLiteral("013"), QStringLiteral("014")},
                  {QStringLiteral("015"), QStringLiteral("016")}},
             Case{{.first = 30},
                  {QStringLiteral("002=A甲电子 008=192.1 009=113 010=79.1 011=79.1 012=100.00"),
                   QStringLiteral("002=B乙汽车 008=236 009=226 010=10 017=10 018=100.00"),
                   QStringLiteral("002=C丙科技 008=90.4 010=90.4 011=11.3 012=12.50 017=79.1 018=87.50"),
                   QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=518.5 009=339 010=179.5 011=90.4 "
                                  "012=50.36 017=89.1 018=49.64")},
                  {QStringLiteral("011=1—30天"), QStringLiteral("012=1—30天"), QStringLiteral("017=30天以上"),
                   QStringLiteral("018=30天以上")},
                  {QStringLiteral("002")},
                  {QStringLiteral("013"), QStringLiteral("014"), QStringLiteral("015"), QStringLiteral("016")}},
             Case{{.first = 20, .second = 30, .third = 40},
                  {QStringLiteral("002=A甲电子 008=192.1 009=113 010=79.1 013=79.1 014=100.00"),
                   QStringLiteral("002=B乙汽车 008=236 009=226 010=10 015=10 016=100.00"),
                   QStringLiteral("002=C丙科技 008=90.4 010=90.4 011=11.3 012=12.50 015=33.9 016=37.50 017=45.2 "
                                  "018=50.00"),
                   QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=518.5 009=339 010=179.5 011=11.3 "
                                  "012=6.30 013=79.1 014=44.07 015=43.9 016=24.46 017=45.2 018=25.18")},
                  {QStringLiteral("011=1—20天"), QStringLiteral("012=1—20天"), QStringLiteral("013=20—30天"),
                   QStringLiteral("014=20—30天"), QStringLiteral("015=30—40天"), QStringLiteral("016=30—40天"),
                   QStringLiteral("017=40天以上"), QStringLiteral("018=40天以上")},
                  {QStringLiteral("002"), QStringLiteral("013"), QStringLiteral("014"), QStringLiteral("015"),
                   QStringLiteral("016")},
                  {}},
         }) {
        const SalesAnalysisResult r = wareAnalysis(conn(), f, SalesItem::Customer, c.limits);
        EXPECT_EQ(rendered(r), c.rows) << c.limits.first;
        EXPECT_EQ(rendered(r.headings), c.headings.join(u' '));
        for (const QString &k : c.shown)
            EXPECT_TRUE(r.shownKeys.contains(k)) << k.toStdString();
        for (const QString &k : c.hidden)
            EXPECT_TRUE(r.hiddenKeys.contains(k)) << k.toStdString();
    }
    // A day before K5 it is not counted at all; customers by prefix.
    f.dateTo = QDate(2024, 3, 30);
    // C3 keeps its February M2, 45.2 + 33.9 = 79.1, all older than 30 days. Its M1 of 03-31 is
    // out, so NE555 is the one goods row.
    f.customer = QStringLiteral("C3");
    EXPECT_EQ(rendered(wareAnalysis(conn(), f, SalesItem::Goods, {.first = 30})),
              (QStringList{QStringLiteral("005=NE555 006=DIP8 007=PCS 008=79.1 010=79.1 017=79.1 018=100.00"),
                           QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=79.1 010=79.1 017=79.1 "
                                          "018=100.00")}));
}

// A group whose uninvoiced rest is 0 shows no bracket cells, and the totals
// row adds only the bracket cells shown: D丁商贸's +100 (6 days) and -100
// (90 days, invoiced beyond its line) stay out of the totals and shares.
TEST_F(DbSalesAnalysis, GoodsAgeTotalsAddOnlyTheBracketCellsShown)
{
    conn().insertRow(QStringLiteral("Gy_Customer"),
                     {{"CusCode", "C4"}, {"CusName", QStringLiteral("D丁商贸")}, {"AreaCode", "02"}});
    for (const auto &[id, date] : {std::pair{9, QDate(2024, 3, 25)}, std::pair{10, QDate(2024, 1, 1)}})
        conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                         {{"ConsignBillMainID", id}, {"ConsignCode", QStringLiteral("K%1").arg(id)}, {"ConsignDate", date},
                          {"kjyear", 2024}, {"period", date.month()}, {"BillType", 0}, {"SellTypeCode", "S1"},
                          {"cusCode", "C4"}, {"deptCode", "D2"}, {"personCode", "P2"}, {"Checker", QStringLiteral("张经理")}});
    for (const auto &[id, whole] : {std::pair{9, "100"}, std::pair{10, "50"}})
        conn().insertRow(QStringLiteral("Xs_ConsignBillSub"),
                         {{"ConsignBillMainID", id}, {"ConsignBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "1"},
                          {"capitalWhole", whole}, {"wholeMoney", whole}});
    conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                     {{"InvoiceBillMainID", 7}, {"InvoiceCode", "V7"}, {"InvoiceType", 0}, {"ReturnFlag", 0},
                      {"InvoiceDate", QDate(2024, 1, 5)}, {"kjyear", 2024}, {"period", 1}, {"cusCode", "C4"},
                      {"SellTypeCode", "S1"}, {"deptCode", "D2"}, {"personCode", "P2"}, {"Checker", QStringLiteral("张经理")}});
    conn().insertRow(QStringLiteral("Xs_InvoiceBillSub"),
                     {{"InvoiceBillMainID", 7}, {"InvoiceBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "1"},
                      {"capitalWhole", "150"}, {"wholeMoney", "150"}});
    // All 150 are drawn from delivery 10, whose line is worth 50, so its rest is -100 and offsets
    // the 100 of delivery 9.
    conn().insertRow(QStringLiteral("Xs_Invoice_Consign"),
                     {{"InvoiceBillMainID", 7}, {"LinkNo", 1}, {"InvoiceBillSubid", 1}, {"ConsignBillMainID", 10},
                      {"ConsignBillSubID", 1}, {"warecode", "M1"}, {"Quantity", "1"}, {"Money", "150"},
                      {"CapMoney", "150"}});
    SalesAnalysisFilter f;
    f.dateTo = QDate(2024, 3, 31);
    const SalesAnalysisResult r = wareAnalysis(conn(), f, SalesItem::Customer, {.first = 30});
    ASSERT_EQ(r.rows.size(), 5);
    EXPECT_EQ(rendered(r.rows.at(3)), QStringLiteral("002=D丁商贸 008=150 009=150"));
    // 008 and 009 do include C4: 518.5 + 150 and 339 + 150. With its brackets added too, 011 would
    // be 190.4 and 017 would be -10.9.
    EXPECT_EQ(rendered(r.rows.at(4)),
              QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=668.5 009=489 010=179.5 011=90.4 "
                             "012=50.36 017=89.1 018=49.64"));
}

// 008 is the earlier range, 013 to 017 the one asked for, 018 the growth, 023 to 027 the year up
// to the end date. D1 grows by (180 - 40) / 40 = 350.00 per cent and has 220 for the year. The
// totals' 375.00 is worked out from 80 and 380, not added up from the rows.
TEST_F(DbSalesAnalysis, GrowthKeepsAGroupThatSoldOnlyInTheEarlierRange)
{
    // March against 01-30 .. 02-29: D3 sold only in February and stays listed.
    EXPECT_EQ(rendered(riseAnalysis(conn(), march(), SalesItem::Department)),
              (QStringList{
                  QStringLiteral("001=A销售一部 008=40 013=180 014=113 015=100 016=66 017=34 018=350.00 023=220 024=113 "
                                 "025=100 026=66 027=34"),
                  QStringLiteral("001=B销售二部 008=10 013=200 014=226 015=200 016=140 017=60 018=1900.00 023=210 024=226 "
                                 "025=200 026=140 027=60"),
                  QStringLiteral("001=C销售三部 008=30 018=-100.00 023=30"),
                  QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 008=80 013=380 014=339 015=300 016=206 "
                                 "017=94 018=375.00 023=460 024=339 025=300 026=206 027=94"),
              }));
    // One day, 03-31, against 03-30: nothing earlier, so no growth at all.
    SalesAnalysisFilter f;
    // D2 and D3 have nothing in either range and are listed for their year figures alone. Without
    // an earlier amount to divide by, 018 is absent even for D1.
    f.dateFrom = f.dateTo = QDate(2024, 3, 31);
    // The prefix fits C1, C2 and C3, so this condition drops no customer.
    f.customer = QStringLiteral("C");
    EXPECT_EQ(rendered(riseAnalysis(conn(), f, SalesItem::Department)),
              (QStringList{QStringLiteral("001=A销售一部 013=10 023=220 024=113 025=100 026=66 027=34"),
                           QStringLiteral("001=B销售二部 023=210 024=226 025=200 026=140 027=60"),
                           QStringLiteral("001=C销售三部 023=30"),
                           QStringLiteral("001=合计 002=合计 003=合计 004=合计 005=合计 013=10 023=460 024=339 025=300 "
                                          "026=206 027=94")}));
}
