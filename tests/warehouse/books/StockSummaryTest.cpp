/*
 * Tests the stock summaries from the bottom up: the engine's pager, formats and table without a
 * database, then the reports, condition dialogs and windows on one small account set.
 * DbStockSummary fills that set with a calendar, master data, ten documents and ledger start rows,
 * and its figures run through nearly all later expectations, so a changed document or ledger row
 * shifts many of them. A report turns conditions into keys, then one table per key; the helpers
 * rowsOf, keysOf and headingsOf flatten that table into strings to compare. The last tests drive
 * whole windows, against concurrent saves and against golden files.
 */
#include "warehouse/books/StockSummaries.h"
#include "warehouse/books/StockSummaryWindows.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/posting/StockProcedures.h"

#include "core/SummaryReport.h"
#include "db/Connection.h"
#include "support/DbSessionTest.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Brings Qt text to std::string, so that the checks can compare it directly with the plain
// literals beside it.
std::string s(const QString &t) { return t.toStdString(); }

// A table row as the tests expect it: material code, then "key=value" for
// every quantity that is not zero, in column order.
QStringList rowsOf(const SummaryTable &t)
{
    // A quantity missing from a row string means zero, so an expected string also states which
    // columns are empty. Negative figures stay in, as closing=-1 does further down. Only the first
    // text column is taken: a subtotal reads "01 q=3.5" just like a data row, and its label and
    // kind have to be checked apart.
    QStringList out;
    const SummaryColumns &cols = t.columns();
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList parts{t.rows().at(r).texts.at(0)};
        for (int c = 0; c < cols.size(); ++c)
            if (cols.at(c).quantity && !t.rows().at(r).values.at(c).isZero())
                parts << cols.at(c).key + u'=' + t.rows().at(r).values.at(c).toString();
        out << parts.join(u' ');
    }
    return out;
}

// Lists the keys in column order, so one comparison pins both which columns exist and where they
// stand. Columns that the view hides are listed too.
QStringList keysOf(const SummaryTable &t)
{
    QStringList out;
    for (const SummaryColumn &c : t.columns().columns())
        out << c.key;
    return out;
}

// A category's key carries its code, as in:R1 does, while its heading carries the name, as 采购数量
// does; hence the separate list.
QStringList headingsOf(const SummaryTable &t)
{
    QStringList out;
    for (const SummaryColumn &c : t.columns().columns())
        out << c.heading;
    return out;
}

} // namespace

// --- the engine without a database -------------------------------------------------------------

TEST(SummaryEngine, PagerMovesAsTheToolbarKeysDo)
{
    SummaryPager p;
    EXPECT_FALSE(p.first()) << "no keys: nothing to show";
    EXPECT_FALSE(p.next());
    p.reset({{"01", "A"}, {"02", "B"}, {"03", "C"}});
    // An empty result means that the screen keeps what it shows. It reads "-" here so that it can
    // stand in the table beside the codes.
    const auto code = [](const std::optional<SummaryKey> &k) { return k ? s(k->code) : std::string("-"); };
    // From the first key: 上张 keeps the screen and leaves the position before
    // the first; 下张 then steps onto the first and on to the second, as a
    // record set's MoveFirst and MoveNext would.
    const struct {
        const char *move;
        const char *shown;
        int position;
    } steps[] = {
        {"prev", "-", -1}, {"next", "02", 1}, {"next", "03", 2}, {"last", "03", 2}, {"next", "-", 3},
        {"next", "-", 3},  {"prev", "02", 1}, {"first", "01", 0}, {"prev", "-", -1}, {"settle", "01", 0},
    };
    // The steps form one run, each starting where the one before left the pager, so their order
    // matters. Positions go from -1, before the first key, to 3, past the last of three. Going
    // back from 3 lands on 02 at position 1 and not on 03, because 03 is still the key on the
    // screen; moving on from -1 skips 01 for the same reason.
    for (const auto &st : steps) {
        const std::string m = st.move;
        // A name that matches none of the four comparisons runs settle(), so a misspelt move in
        // the table would not be reported as such.
        const auto shown = m == "prev"    ? p.previous()
                           : m == "next"  ? p.next()
                           : m == "last"  ? p.last()
                           : m == "first" ? p.first()
                                          : p.settle();
        EXPECT_EQ(code(shown), st.shown) << m;
        EXPECT_EQ(p.position(), st.position) << m;
    }
    // previous() moves in front of the only key, and next() then passes over it, as it is still on
    // the screen. Neither yields a key, and settle() is what brings the position back onto 01.
    p.reset({{"01", "A"}});
    EXPECT_FALSE(p.previous());
    EXPECT_FALSE(p.next()) << "one key: 上张 and 下张 never change the screen";
    EXPECT_EQ(code(p.settle()), "01") << "明细 shows it again";
}

TEST(SummaryEngine, QuantitiesShowGroupedWithTheAccountDecimalsAndZeroBlank)
{
    // Rounding comes before both the grouping and the blank test: 999.995 becomes 1,000.00 with
    // its new separator, and 0.004 rounds to nothing and shows blank. A half rounds away from
    // zero, so -1234567.125 ends in .13. With no decimals the point still stays, as in "4,567.".
    const struct {
        const char *value;
        int decimals;
        const char *shown;
    } cases[] = {{"2468.5", 2, "2,468.50"}, {"4567", 0, "4,567."}, {"0", 2, ""},      {"0.004", 2, ""},
                 {"-1234567.125", 2, "-1,234,567.13"}, {"999.995", 2, "1,000.00"}, {"12", 3, "12.000"}};
    // The values are parsed from text rather than written as doubles, because 999.995 has no exact
    // binary form and the half could tip either way.
    for (const auto &c : cases)
        EXPECT_EQ(s(formatSummaryQuantity(*Decimal::parse(QString::fromLatin1(c.value)), c.decimals)), c.shown)
            << c.value;
}

TEST(SummaryEngine, PeriodItemsAndTheirOrder)
{
    EXPECT_EQ(s(periodItem(2005, 3)), "2005.03");
    // An item needs the dot and a real month, so neither "2026-11" nor "2026.13" yields a period.
    EXPECT_EQ(parsePeriodItem(u"2026.11"), (YearPeriod{2026, 11}));
    EXPECT_FALSE(parsePeriodItem(u"2026-11"));
    EXPECT_FALSE(parsePeriodItem(u"2026.13"));
    // The check returns a message when it refuses and nothing when the range may stand. One period
    // on both sides is a valid range, and an empty end is not compared at all.
    EXPECT_EQ(periodRangeRefusal(QStringLiteral("2026.04"), QStringLiteral("2026.03")), kPeriodRangeMessage);
    EXPECT_FALSE(periodRangeRefusal(QStringLiteral("2026.03"), QStringLiteral("2026.03")));
    EXPECT_FALSE(periodRangeRefusal(QStringLiteral("2026.04"), QString()));
    // The last-period list offers the whole year, whatever is closed, and selected is an index
    // into items, not a period number.
    const PeriodChoices last = lastPeriodChoices(2026, 5);
    EXPECT_EQ(last.items.size(), 12);
    EXPECT_EQ(s(last.items.at(last.selected)), "2026.05");
}

TEST(SummaryEngine, SubtotalsFollowEachRunAndTheTotalSumsDataRowsOnly)
{
    SummaryColumns cols;
    cols.text("wh", "仓库").text("m", "物料").quantity("q", "数量");
    // Warehouse 01 has two rows and 02 just one, so the test also covers a run of a single row,
    // which still gets its own subtotal: that is why "02 q=4" appears twice below.
    SummaryTable t(cols);
    const struct {
        const char *wh, *m, *q;
    } rows[] = {{"01", "M1", "1.5"}, {"01", "M2", "2"}, {"02", "M1", "4"}};
    for (const auto &r : rows) {
        const int i = t.addRow();
        t.setText(i, u"wh", r.wh);
        t.setText(i, u"m", r.m);
        t.add(i, u"q", *Decimal::parse(QString::fromLatin1(r.q)));
    }
    // The subtotals go in before the total, so the total meets them among the rows and must pass
    // over them: 1.5 + 2 + 4 = 7.5, where adding 3.5 and 4 again would give 15. Rows of one
    // warehouse have to stand together, as a subtotal closes a run of equal values.
    t.addSubtotals(u"wh", u"m", QStringLiteral("小计"));
    t.addTotal(u"wh");
    const QStringList expected{"01 q=1.5", "01 q=2", "01 q=3.5", "02 q=4", "02 q=4", "合计 q=7.5"};
    EXPECT_EQ(rowsOf(t), expected);
    // Rows 0 and 1 are the data of warehouse 01, so its subtotal is row 2. rowsOf does not show
    // the kind or the label, hence these two checks.
    EXPECT_EQ(t.rows().at(2).kind, SummaryRowKind::Subtotal);
    EXPECT_EQ(s(t.text(2, u"m")), "小计");
    EXPECT_THROW(cols.text("m", "again"), std::invalid_argument) << "a key names one column";
}

// --- the summaries on a small account set --------------------------------------------------------

// 2026 in twelve periods, period 1 closed by the warehouse. Warehouse 01
// moves M1 and M2, warehouse 02 only holds an opening of M1. The ledger
// carries period 1's rows and period 2's start rows, as the close left them.
class DbStockSummary : public DbSessionTest {
protected:
    void SetUp() override
    {
        // The base class prepares the session first; the lines below then work on its connection
        // and overwrite its operator.
        DbSessionTest::SetUp();
        Connection &c = conn();
        // Each period is one calendar month, its last day found as the day before the next month's
        // first: period 2 runs from 2026-02-01 to 2026-02-28. doc() relies on this when it takes
        // the period from the month of a date. Only period 1 carries the start flag and the closed
        // flag, which makes period 2 the first open one.
        for (int p = 1; p <= 12; ++p) {
            const QDate first(2026, p, 1);
            c.insertRow(QStringLiteral("gy_kjrlb"), {{"KjYear", 2026}, {"Period", p}, {"qsrq", first},
                                                     {"zzrq", first.addMonths(1).addDays(-1)},
                                                     {"BeginFlag", p == 1 ? 1 : 0}, {"kfjzbz", p == 1 ? 1 : 0}});
        }
        // The operator holds a right on both: the summaries keep to his.
        session_.ctx.Str_OperatorCode = QStringLiteral("K01");
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "K01"}, {"czymc", "库管"}});
        for (const char *wh : {"01", "02"}) {
            c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", wh}, {"WhName", QStringLiteral("仓库") + wh}});
            c.insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "K01"}, {"whcode", wh}});
        }
        // The two class codes are chosen for the class condition "01": it has to match from the
        // left. 0201 ends in 01, so a match anywhere in the code would wrongly bring in M1 and M2
        // beside M3.
        for (const char *k : {"0102", "0201"})
            c.insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", k}, {"InvSortName", QStringLiteral("类") + k}});
        for (const char *m : {"M1", "M2", "M3"})
            c.insertRow(QStringLiteral("gy_material"),
                        {{"MNumber", m}, {"MName", QStringLiteral("名") + m}, {"model", "X"},
                         {"primaryunitname", "个"}, {"invsortcode", QString::fromLatin1(m) == u"M3" ? "0102" : "0201"}});
        // R9 is a receipt class with an empty name; doc 8 uses it to show that such lines land in
        // the no-category column.
        const struct {
            const char *code, *name;
            int flag;
        } classes[] = {{"R1", "采购", 1}, {"R2", "其他入", 1}, {"I1", "领用", 0}, {"R9", "", 1}};
        for (const auto &k : classes)
            c.insertRow(QStringLiteral("Gy_InOutClass"),
                        {{"InOutClassCode", k.code}, {"InOutClassName", k.name}, {"inoutflag", k.flag}});
        // id, bill code, date, class, business type, warehouse, lines (material, quantity)
        doc(1, "1201", QDate(2026, 1, 10), "R1", "采购入库", "01", {{"M1", "5"}});
        // Period 2 in warehouse 01 is what most tests add up. M1 receives 3 under R1 and 2 under
        // R2 and issues 6; M2 receives 4 under R2 and 2 without a class and issues 1; M3 receives
        // 8.
        doc(2, "1201", QDate(2026, 2, 5), "R1", "采购入库", "01", {{"M1", "3"}});
        doc(3, "1203", QDate(2026, 2, 10), "R2", "其他入库", "01", {{"M1", "2"}, {"M2", "4"}});
        doc(4, "1205", QDate(2026, 2, 10), "I1", "领料出库", "01", {{"M1", "6"}});
        doc(5, "1203", QDate(2026, 2, 12), "", "调拨", "01", {{"M2", "2"}});
        doc(6, "1206", QDate(2026, 2, 12), "", "调拨", "01", {{"M2", "1"}});
        doc(7, "1201", QDate(2026, 3, 2), "R1", "采购入库", "01", {{"M1", "1"}});
        doc(8, "1203", QDate(2026, 2, 20), "R9", "", "01", {{"M3", "8"}});
        // Documents that never move stock stay out of every figure.
        doc(9, "1211", QDate(2026, 2, 10), "R1", "期初", "01", {{"M1", "100"}});
        // The 100 on this document and the one before is far larger than the other quantities, so
        // a bill code that slips through the reports' filter shows at once in M1's figures.
        doc(10, "1212", QDate(2026, 2, 10), "R1", "核算", "01", {{"M1", "100"}});
        // The rows agree with the documents: warehouse 01 starts period 1 with 5 of M1, receives
        // the 5 of doc 1 and so starts period 2 with 10. Warehouse 02 carries its 7 over
        // unchanged. M2 and M3 have no ledger rows, so their stock comes from period 2's documents
        // alone.
        ledger("01", 1, "M1", "5", "5", "0");
        ledger("02", 1, "M1", "7", "0", "0");
        ledger("01", 2, "M1", "10", "0", "0");
        ledger("02", 2, "M1", "7", "0", "0");
        // M2's receipt of doc 3 counts without a category of its own on the
        // line's side: the document's class is R2, so it does count under R2.
    }

    // Writes one document head with its lines. Give each document its own id, as it serves as the
    // key joining lines to head and as the bill number.
    void doc(long long id, const char *billCode, const QDate &date, const char *cls, const char *type,
             const char *wh, std::initializer_list<std::pair<const char *, const char *>> lines)
    {
        const QString code = QString::fromLatin1(billCode);
        // The codes are compared as text, which orders them like numbers because they all have
        // four digits. 1201 and 1203 thus become receipts and 1205 and 1206 issues; 1211 and 1212
        // lie above the limit and are named one by one.
        const bool receipt = code < u"1204" || code == u"1211" || code == u"1212";
        QVariantMap head{{"InOutMainID", id}, {"BillCode", code}, {"BillNum", QString::number(id)},
                         {"BillDate", date}, {"kjYear", date.year()}, {"Period", date.month()},
                         {"OperType", QString::fromUtf8(type)}, {"InOutFlag", receipt ? 1 : 0}, {"WhCode", wh}};
        // Without a class the column is left out of the insert altogether, instead of being
        // written as an empty text.
        if (*cls)
            head.insert(QStringLiteral("InOutClassCode"), cls);
        conn().insertRow(QStringLiteral("Gy_InOutMain"), head);
        int sub = 0;
        // Line numbers start again at 1 in each document. The side decides which quantity column
        // is filled: a receipt writes FactReceiptQuan and leaves FactIssueQuan out, an issue does
        // the reverse.
        for (const auto &[m, q] : lines)
            conn().insertRow(QStringLiteral("Gy_InoutSub"),
                             {{"InOutMainID", id}, {"InOutSubID", ++sub}, {"MNumber", m}, {"BatchNum", ""},
                              {receipt ? "FactReceiptQuan" : "FactIssueQuan", q}});
    }

    // Writes a 2026 row without area or batch. start is the stock at the beginning of the period,
    // in and out are what the close has already added up; for a period that is still open they are
    // "0".
    void ledger(const char *wh, int period, const char *m, const char *start, const char *in, const char *out)
    {
        conn().insertRow(QStringLiteral("KF_Ledger"),
                         {{"WhCode", wh}, {"KjYear", 2026}, {"Period", period}, {"MNumber", m}, {"MArea", ""},
                          {"BatchNum", ""}, {"StartQuan", start}, {"ReceiptQuan", in}, {"IssueQuan", out}});
    }

    // Fills the periods both as numbers and as text. Reports select by the numbers, while the
    // window prints the text in its range label, so the two must name the same periods.
    static SummaryConditions range(int from, int to)
    {
        SummaryConditions c;
        c.from = {2026, from};
        c.to = {2026, to};
        c.fromText = periodItem(2026, from);
        c.toText = periodItem(2026, to);
        return c;
    }

    static QStringList codes(const QVector<SummaryKey> &keys)
    {
        QStringList out;
        for (const SummaryKey &k : keys)
            out << k.code + u'/' + k.name;
        return out;
    }
};

TEST_F(DbStockSummary, InOutBalanceOpensAtTheLedgerAndPivotsByCategoryCode)
{
    const PeriodSummary report(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
    // Opening 10 from the ledger, receipts 3 + 1 under R1 and 2 under R2, issues 6: M1 closes at
    // 10 + 6 - 6 = 10. The category columns follow the class codes, with the no-category column
    // after them on each side.
    const SummaryConditions c = range(2, 3);
    EXPECT_EQ(codes(report.keys(conn(), c)), (QStringList{"01/仓库01", "02/仓库02"}))
        << "a warehouse that only holds an opening has its section";

    const SummaryTable t = report.section(conn(), c, {"01", "仓库01"});
    // R9 has no name: its lines count without a category, never under "数量".
    EXPECT_EQ(keysOf(t), (QStringList{"mnumber", "mname", "model", "unit", "opening", "in:R1", "in:R2", "in-none",
                                      "in_total", "out:I1", "out-none", "out_total", "closing"}));
    // The first four columns describe the material, so mid(4) starts at the opening.
    EXPECT_EQ(headingsOf(t).mid(4), (QStringList{"期初数量", "采购数量", "其他入数量", "无入库类别数量", "合计入库数量",
                                                 "领用数量", "无出库类别数量", "合计出库数量", "结存数量"}));
    const QStringList expected{
        "M1 opening=10 in:R1=4 in:R2=2 in_total=6 out:I1=6 out_total=6 closing=10",
        "M2 in:R2=4 in-none=2 in_total=6 out-none=1 out_total=1 closing=5",
        "M3 in-none=8 in_total=8 closing=8",
    };
    EXPECT_EQ(rowsOf(t), expected);
    EXPECT_EQ(s(t.text(0, u"mname")), "名M1");

    EXPECT_EQ(rowsOf(report.section(conn(), c, {"02", "仓库02"})), QStringList{"M1 opening=7 closing=7"});
}

TEST_F(DbStockSummary, TheOpeningOfARangeComesFromAPeriodWithStartRows)
{
    const PeriodSummary report(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
    // For 1 to 2, M1 opens at 5 and gets 5 + 3 under R1 and 2 under R2 less 6, which closes at 9.
    // For period 3, which has no ledger rows, the opening is period 2's start plus its movements,
    // 10 + 5 - 6 = 9, and the receipt of doc 7 makes it 10.
    const struct {
        int from, to;
        QStringList rows;
    } cases[] = {
        // From the closed period 1: its start rows, then everything moved since.
        {1, 2, {"M1 opening=5 in:R1=8 in:R2=2 in_total=10 out:I1=6 out_total=6 closing=9",
                "M2 in:R2=4 in-none=2 in_total=6 out-none=1 out_total=1 closing=5", "M3 in-none=8 in_total=8 closing=8"}},
        // From period 3, after the first open one: period 2's start rows
        // plus period 2's movements; M2 and M3 hold stock without moving.
        {3, 3, {"M1 opening=9 in:R1=1 in_total=1 closing=10", "M2 opening=5 closing=5", "M3 opening=8 closing=8"}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(rowsOf(report.section(conn(), range(k.from, k.to), {"01", ""})), k.rows) << k.from;
}

// The two periods read for an opening, and the bounds made of them, give
// every range the base the whole calendar gives it: a start in mid-year with the periods before it open or
// closed, no open period, no start, two periods flagged as the start.
TEST_F(DbStockSummary, TheOpeningBoundsGiveEveryRangeTheBaseOfTheWholeCalendar)
{
    // begins lists the periods that get the start flag and closed those that get the closed flag.
    // The cases include gaps and contradictions on purpose, since the short reading must agree
    // with the full one there too.
    const struct {
        const char *name;
        QList<int> begins, closed;
    } calendars[] = {
        {"start in 1, 1 closed", {1}, {1}},
        {"start in 3, nothing closed", {3}, {}},
        {"start in 3, 3 and 4 closed before 1 and 2", {3}, {3, 4}},
        {"start in 3, 1 to 5 closed", {3}, {1, 2, 3, 4, 5}},
        {"every period closed", {1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"no start", {}, {1, 2}},
        {"two starts", {2, 5}, {1, 2, 3}},
    };
    const auto text = [](const std::optional<YearPeriod> &p) {
        return p ? QStringLiteral("%1.%2").arg(p->year).arg(p->period).toStdString() : std::string("-");
    };
    for (const auto &cal : calendars) {
        SCOPED_TRACE(cal.name);
        // All twelve periods are rewritten for each case, so no flag of the calendar before it is
        // left over.
        for (int p = 1; p <= 12; ++p)
            conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = ?, kfjzbz = ? WHERE KjYear = 2026 AND Period = ?"),
                           {cal.begins.contains(p) ? 1 : 0, cal.closed.contains(p) ? 1 : 0, p});
        // The full reading is the yardstick: the test states no expected periods of its own, only
        // that the bounds, read or carried, give the same begin period, first open period and
        // opening base for all twelve starts.
        const StockCalendar whole = StockCalendar::read(conn());
        const StockCalendar bounds = StockCalendar::readOpeningBounds(conn());
        // and so do the bounds a ledger run carries from its keys to its pages
        const StockCalendar carried = StockCalendar::fromOpeningBounds(bounds.openingBounds());
        for (const StockCalendar *cal : {&bounds, &carried}) {
            EXPECT_EQ(text(cal->beginPeriod()), text(whole.beginPeriod()));
            EXPECT_EQ(text(cal->firstOpen()), text(whole.firstOpen()));
            for (int p = 1; p <= 12; ++p)
                EXPECT_EQ(text(cal->openingBase({2026, p})), text(whole.openingBase({2026, p}))) << "from " << p;
        }
    }
}

TEST_F(DbStockSummary, MaterialConditionsNarrowTheKeysAndRows)
{
    const PeriodSummary report(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
    SummaryConditions c = range(2, 2);
    // Warehouse 02 drops out of the keys because its only stock is M1, of class 0201.
    c.invSortCode = QStringLiteral("01"); // M3's class 0102 and its kin
    EXPECT_EQ(codes(report.keys(conn(), c)), QStringList{"01/仓库01"});
    EXPECT_EQ(rowsOf(report.section(conn(), c, {"01", ""})), QStringList{"M3 in-none=8 in_total=8 closing=8"});
    // The class has to go before the material is set. Conditions apply together, and M2 lies
    // outside class 01, so leaving it in would empty the keys for the wrong reason.
    c.invSortCode.clear();
    c.mnumber = QStringLiteral("M2");
    c.whCode = QStringLiteral("02");
    EXPECT_TRUE(report.keys(conn(), c).isEmpty()) << "warehouse 02 neither moved nor holds M2";
}

TEST_F(DbStockSummary, ACategoryConditionFillsOnlyItsColumnButKeepsTheSectionsColumns)
{
    // Without an opening the table has neither an opening nor a closing column, and a warehouse
    // that merely holds stock gets no section; that leaves warehouse 01 as the one key.
    const PeriodSummary report(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::None);
    SummaryConditions c = range(2, 3);
    const SummaryTable all = report.section(conn(), c, {"01", ""});
    EXPECT_EQ(keysOf(all), (QStringList{"mnumber", "mname", "model", "unit", "in:R1", "in:R2", "in-none", "in_total",
                                        "out:I1", "out-none", "out_total"}));
    // The name and the code are set together, as the dialog hands them over. Only doc 3 is of
    // class R2, so M1 shows 2, M2 shows 4 and M3 vanishes, and in_total counts no more than what
    // is left.
    c.classOrType = QStringLiteral("其他入");
    c.classOrTypeCode = QStringLiteral("R2");
    const SummaryTable one = report.section(conn(), c, {"01", ""});
    EXPECT_EQ(keysOf(one), keysOf(all));
    EXPECT_EQ(rowsOf(one), (QStringList{"M1 in:R2=2 in_total=2", "M2 in:R2=4 in_total=4"}));
    EXPECT_EQ(report.keys(conn(), c).size(), 1) << "the category narrows rows, not the key set";
}

TEST_F(DbStockSummary, BusinessTypesPivotBySideSoOneTypeOnBothSidesKeepsTwoColumns)
{
    // With a hidden opening the column exists but the ledger does not feed it: M1 closes at 0 + 5
    // - 6 = -1, though the ledger holds 10. The transfers, docs 5 and 6, share one type, and the
    // side in the key keeps them apart. Doc 8 has no type and falls under in-none.
    const PeriodSummary report(SummaryPivot::BusinessType, PeriodSummary::Opening::Hidden);
    const SummaryTable t = report.section(conn(), range(2, 2), {"01", ""});
    EXPECT_EQ(keysOf(t), (QStringList{"mnumber", "mname", "model", "unit", "opening", "in:其他入库", "in:调拨",
                                      "in:采购入库", "in-none", "in_total", "out:调拨", "out:领料出库", "out-none",
                                      "out_total", "closing"}));
    const QStringList expected{
        "M1 in:其他入库=2 in:采购入库=3 in_total=5 out:领料出库=6 out_total=6 closing=-1",
        "M2 in:其他入库=4 in:调拨=2 in_total=6 out:调拨=1 out_total=1 closing=5",
        "M3 in-none=8 in_total=8 closing=8",
    };
    EXPECT_EQ(rowsOf(t), expected);
    const SummaryColumns &cols = t.columns();
    EXPECT_EQ(cols.at(cols.indexOf(u"opening")).view, SummaryView::Never);
    EXPECT_TRUE(cols.at(cols.indexOf(u"in-none")).shownWhenFilled);
}

TEST_F(DbStockSummary, TheDailyReportOpensFromTheBasePeriodOfTheDay)
{
    const DailyStockReport report;
    // A day's opening is the base period's start plus all movements up to the day before. For
    // 02-10 that is 10 + 7 from both warehouses and 3 from doc 2, so 20; for 03-02 it is 17 + 5 -
    // 6 = 16. Only materials that move on the day are listed, so M2 and M3 are missing on 03-02
    // though in stock, and 01-11 is empty.
    const struct {
        QDate day;
        const char *wh;
        QStringList rows;
    } cases[] = {
        // Period 2, the first open one: both warehouses' start rows plus 02-05.
        {QDate(2026, 2, 10), "", {"M1 opening=20 in=2 out=6 closing=16", "M2 in=4 closing=4"}},
        // The warehouse narrows the opening too.
        {QDate(2026, 2, 10), "01", {"M1 opening=13 in=2 out=6 closing=9", "M2 in=4 closing=4"}},
        // Period 3 has no start rows yet: period 2's, and period 2's movements.
        {QDate(2026, 3, 2), "", {"M1 opening=16 in=1 closing=17"}},
        // The closed period 1 starts from its own rows.
        {QDate(2026, 1, 10), "", {"M1 opening=12 in=5 closing=17"}},
        {QDate(2026, 1, 11), "", {}},
    };
    // The key passed in is empty, as the daily report is one section over all warehouses; a
    // warehouse comes in through the conditions.
    for (const auto &k : cases) {
        SummaryConditions c;
        c.date = k.day;
        c.whCode = QString::fromLatin1(k.wh);
        EXPECT_EQ(rowsOf(report.section(conn(), c, {})), k.rows) << s(k.day.toString(Qt::ISODate)) << k.wh;
    }
    SummaryConditions c;
    c.date = QDate(2026, 2, 20);
    c.invSortCode = QStringLiteral("01");
    EXPECT_EQ(rowsOf(report.section(conn(), c, {})), QStringList{"M3 in=8 closing=8"});
}

TEST_F(DbStockSummary, FirstPeriodListOffersTheClosedPeriodsAndTheNextOne)
{
    // Period 1 is closed and period 2 comes next, hence two items, with the first one selected.
    PeriodChoices first = firstPeriodChoices(conn(), 2026);
    EXPECT_EQ(first.items, (QStringList{"2026.01", "2026.02"}));
    EXPECT_EQ(first.selected, 0);
    // Closing all twelve leaves no next period in the year, so the list ends at 2026.12. The
    // account set has no calendar rows for 2027, and there the list is its first period alone.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1"));
    first = firstPeriodChoices(conn(), 2026);
    EXPECT_EQ(first.items.size(), 12) << "no thirteenth period";
    EXPECT_EQ(firstPeriodChoices(conn(), 2027).items, QStringList{"2027.01"});
}

// The window shows a section by column key: the summary view hides the
// category columns, paging lays out the next warehouse's own columns.
TEST_F(DbStockSummary, WindowPagesSectionsAndSwitchesViewsByKey)
{
    // Set before the window is built and run, so that 10 shows as 10.00 in the cells.
    session_.params.Int_QuantityDecimals = 2;
    KF_SumInout w;
    w.runReport(range(2, 2));
    Grid &g = *w.CxbbGrid;
    // Reads a cell by data row and column key. FixedRows() skips the heading rows, and the column
    // is looked up on each call because paging lays out other columns.
    const auto cell = [&](int row, const char *key) { return s(g.TextMatrix(g.FixedRows() + row, g.ColIndex(QString::fromUtf8(key)))); };
    ASSERT_EQ(g.Rows() - g.FixedRows(), 3);
    EXPECT_EQ(cell(0, "opening"), "10.00");
    EXPECT_EQ(cell(0, "in:R1"), "3.00");
    EXPECT_EQ(cell(0, "in-none"), "") << "zero shows blank";
    EXPECT_EQ(s(w.label(QStringLiteral("Label2"))->text()), "会计期间: 2026.02----2026.02");

    // Hiding the categories leaves the side totals standing. Column in-none goes too while the
    // section has real categories beside it; warehouse 02 below shows the opposite case.
    w.runAction(QStringLiteral("Sum"));
    EXPECT_TRUE(g.ColHidden(g.ColIndex(u"in:R1")));
    EXPECT_TRUE(g.ColHidden(g.ColIndex(u"in-none")));
    EXPECT_FALSE(g.ColHidden(g.ColIndex(u"in_total")));

    w.runAction(QStringLiteral("next"));
    EXPECT_EQ(s(w.label(QStringLiteral("Label3"))->text()), "仓库编码: 02");
    EXPECT_EQ(g.ColIndex(u"in:R1"), -1) << "warehouse 02 has no categories";
    EXPECT_FALSE(g.ColHidden(g.ColIndex(u"in-none"))) << "a side without categories keeps its no-category column";
    w.runAction(QStringLiteral("next"));
    EXPECT_EQ(s(w.label(QStringLiteral("Label3"))->text()), "仓库编码: 02") << "after the last the screen stays";

    // The failed step has left the pager past the last key. Switching back to the detail view has
    // to settle it on warehouse 02 again, and the view then holds while paging: on the first
    // warehouse R1's column is visible.
    w.runAction(QStringLiteral("List"));
    EXPECT_EQ(s(w.label(QStringLiteral("Label3"))->text()), "仓库编码: 02");
    w.runAction(QStringLiteral("first"));
    EXPECT_FALSE(g.ColHidden(g.ColIndex(u"in:R1")));

    // No key matches warehouse 09, so there is no section to name it. The grid is emptied down to
    // its heading rows, and the label takes the name from the conditions.
    SummaryConditions none = range(2, 2);
    none.whCode = QStringLiteral("09");
    none.whName = QStringLiteral("无此仓");
    w.runReport(none);
    EXPECT_EQ(g.Rows(), g.FixedRows());
    EXPECT_EQ(s(w.label(QStringLiteral("Label1"))->text()), "仓库名称: 无此仓");
}

// --- the condition dialogs ---------------------------------------------------------------------

class DbStockSummaryDialog : public DbStockSummary {
protected:
    void SetUp() override
    {
        // The parent's set-up comes first because it signs in K01; the lines after it replace that
        // operator with demo, who has a right on warehouse 01 only. Period 3 becomes the preset
        // end of a range and 02-10 the preset day.
        DbStockSummary::SetUp();
        session_.ctx.Int_AccYear = 2026;
        session_.ctx.Int_AccPeriod = 3;
        session_.ctx.Str_OperatorCode = QStringLiteral("demo");
        session_.ctx.Dat_BusinessDate = QDate(2026, 2, 10);
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "demo"}, {"czymc", "演示"}});
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "demo"}, {"whcode", "01"}});
    }
};

TEST_F(DbStockSummaryDialog, PeriodDialogHandsOverCodesAndRefusesABackwardRange)
{
    ScriptedResponder ui;
    // One OK is scripted for each of the three refusals expected below, and ui.texts() collects
    // their messages in the order in which they came up.
    ui.answer(ResultOk, 3);
    KF_SumInoutQuery d(KF_SumInoutQuery::InOutClass);
    ASSERT_TRUE(d.periods);
    d.fieldLayout(); // the first use loads the dialog
    // The first combo offers closed periods and the next one, the second the whole year, preset to
    // the current period 3. The conditions further down rely on these presets, 2026.01 to 2026.03.
    EXPECT_EQ(d.periods->Combo_Kjqj1->count(), 2) << "2026.01 closed, then 2026.02";
    EXPECT_EQ(s(d.periods->Combo_Kjqj2->currentText()), "2026.03");

    // Names typed without a lookup find their codes through the field checks.
    d.field(0)->setValue(QStringLiteral("仓库01"));
    d.field(2)->setValue(QStringLiteral("名M1"));
    d.field(3)->setValue(QStringLiteral("其他入"));
    ASSERT_TRUE(d.CheckQueryRanges());
    const SummaryConditions c = d.conditions();
    EXPECT_EQ(s(c.whCode), "01");
    EXPECT_EQ(s(c.whName), "仓库01");
    EXPECT_EQ(s(c.mnumber), "M1");
    EXPECT_EQ(s(c.classOrTypeCode), "R2");
    EXPECT_EQ(c.from, (YearPeriod{2026, 1}));
    EXPECT_EQ(c.to, (YearPeriod{2026, 3}));

    // A warehouse the operator may not use is no warehouse to him.
    d.field(0)->setValue(QStringLiteral("仓库02"));
    EXPECT_FALSE(d.CheckQueryRanges());
    // Each fault is undone before the next one is made, here and with the class below. Otherwise
    // the check would stop at the earlier field, and the message would come from there.
    d.field(0)->setValue(QStringLiteral("仓库01"));
    d.field(3)->setValue(QStringLiteral("无此类"));
    EXPECT_FALSE(d.CheckQueryRanges());
    d.field(3)->setValue(QString());
    // Index 1 is 2026.02 in the first list and index 0 is 2026.01 in the second, so the range runs
    // backward.
    d.periods->Combo_Kjqj1->setCurrentIndex(1);
    d.periods->Combo_Kjqj2->setCurrentIndex(0);
    EXPECT_FALSE(d.CheckQueryRanges());
    EXPECT_EQ(ui.texts(), (QStringList{"此仓库不存在!", "无此收发类别!", "日期范围应由小到大!"}));
}

TEST_F(DbStockSummaryDialog, WarehouseListKeepsCodesAsItemDataAndAsksForOne)
{
    conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "demo"}, {"whcode", "02"}});
    ScriptedResponder ui;
    ui.answer(ResultOk, 2);
    SummaryQueryDesign design = KF_SumInoutQuery::queryDesign(KF_SumInoutQuery::InOut);
    design.warehouseList = true;
    SummaryQueryDialog d(design);
    // The check passes without a tick being set by the test, so the list starts with warehouses
    // ticked. Unticking the second entry then leaves 01 alone.
    ASSERT_TRUE(d.CheckQueryRanges());
    ASSERT_TRUE(d.warehouses);
    // An entry's text is for the eye only: the code comes with the item.
    d.warehouses->Lst_Check->item(0)->setText(QStringLiteral("改过的文字"));
    d.warehouses->Lst_Check->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d.conditions().whCodes, QStringList{"01"});
    // The same message has to come from both ways into a run, once from the OK check and once from
    // the refresh check; hence two scripted answers.
    d.warehouses->tickAll(false);
    EXPECT_FALSE(d.CheckQueryRanges());
    EXPECT_FALSE(d.readyForRun()) << "刷新 asks for a warehouse as OK does";
    EXPECT_EQ(ui.texts(), (QStringList{"请选择仓库!", "请选择仓库!"}));
}

TEST_F(DbStockSummaryDialog, DailyDialogNeedsADayWhosePreviousDayHasAPeriod)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 2);
    KF_FrmDayReportCxtj d;
    EXPECT_EQ(s(d.text(KF_FrmDayReportCxtj::Date)), "2026-02-10") << "the business date at load";
    d.field(KF_FrmDayReportCxtj::Material)->setValue(QStringLiteral("M2"));
    ASSERT_TRUE(d.CheckQueryRanges());
    EXPECT_EQ(s(d.Label2->text()), "名M2") << "the material's name beside its code";
    const SummaryConditions c = d.conditions();
    EXPECT_EQ(c.date, QDate(2026, 2, 10));
    EXPECT_EQ(s(c.mnumber), "M2");

    // The opening of a day needs the day before it. For 2026-01-01 that is 2025-12-31, which lies
    // in no period of the calendar, so the year is refused. An empty date is caught with a message
    // of its own.
    d.field(KF_FrmDayReportCxtj::Date)->setValue(QStringLiteral("2026-01-01"));
    EXPECT_FALSE(d.CheckQueryRanges()) << "the calendar's first day has no day before it";
    d.field(KF_FrmDayReportCxtj::Date)->setValue(QString());
    EXPECT_FALSE(d.CheckQueryRanges());
    EXPECT_EQ(ui.texts(), (QStringList{"所选年度不正确!", "日期不能为空!"}));
}

TEST_F(DbStockSummaryDialog, TheWindowKeepsTheConditionsOfItsRunForRefresh)
{
    // Both warehouses his: the run without one reads them both.
    conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "demo"}, {"whcode", "02"}});
    WindowRegistry registry;
    registerStockSummaryWindows(registry);
    // Declared after the registry, the scope ends before it does, so it never refers to a registry
    // that is already gone.
    WindowRegistryScope scope(registry);
    auto *w = registry.instance<KF_SumInout>(QStringLiteral("KF_SumInout"));
    ASSERT_TRUE(w);
    // Qt deletes a widget on close when this attribute is set; the test goes on using the pointer
    // and leaves the end of the window to release().
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->loadWindow();
    auto *d = registry.instance<SummaryQueryDialog>(QStringLiteral("KF_SumInoutQuery"));
    ASSERT_TRUE(d);
    // Here the code is given along with the name, as a lookup would do, so the check has nothing
    // left to resolve.
    d->field(0)->setValue(QStringLiteral("仓库01"), QStringLiteral("01"));
    d->periods->Combo_Kjqj1->setCurrentIndex(1);
    d->periods->Combo_Kjqj2->setCurrentIndex(1);
    ASSERT_TRUE(d->CheckQueryRanges());
    w->runFromDialog();
    ASSERT_EQ(w->pager().size(), 1);
    // value(0) gives an empty string for an empty table, so a failed run shows as a mismatch
    // instead of an index error. The figures are 10 + 5 - 6 = 9.
    EXPECT_EQ(rowsOf(w->table()).value(0), "M1 opening=10 in:R1=3 in:R2=2 in_total=5 out:I1=6 out_total=6 closing=9");

    // Entries changed after the run count only at the dialog's next OK.
    d->field(0)->setValue(QString());
    d->periods->Combo_Kjqj2->setCurrentIndex(2);
    w->runAction(QStringLiteral("sx"));
    EXPECT_EQ(w->pager().size(), 1);
    EXPECT_EQ(s(w->conditions()->toText), "2026.02");
    w->runFromDialog();
    EXPECT_EQ(w->pager().size(), 2);
    EXPECT_EQ(s(w->label(QStringLiteral("Label2"))->text()), "会计期间: 2026.02----2026.03");
    registry.release(QStringLiteral("KF_SumInout"));
}

namespace {

// A one-block report with a merged warehouse column and closing rows, as the
// batch summaries build on the engine.
class BlockReport : public SummaryDefinition {
public:
    // Not being paged, the report delivers everything in one table, which is why section() can
    // leave its key unused.
    bool paged() const override { return false; }
    QString mergedColumnKey() const override { return QStringLiteral("wh"); }
    SummaryTable section(Connection &, const SummaryConditions &, const SummaryKey &) const override
    {
        SummaryColumns cols;
        cols.text("wh", "仓库").text("m", "物料").quantity("q", "数量");
        cols.add(SummaryColumn{.key = QStringLiteral("y"), .heading = QStringLiteral("金额"), .quantity = true,
                               .money = true});
        SummaryTable t(cols);
        // The explicit tuple in front gives the list its element type, so the bare braces after it
        // can follow. M1 and M2 share the quantity 2 on purpose: two equal neighbours would join
        // if the quantity column were merged as well. The money is 2.50, 2.50 and 6.25, in total
        // 11.25.
        for (const auto &[wh, m, q] : {std::tuple{"01", "M1", 2}, {"01", "M2", 2}, {"02", "M1", 5}}) {
            const int r = t.addRow();
            t.setText(r, u"wh", wh);
            t.setText(r, u"m", m);
            t.setValue(r, u"q", q);
            t.setValue(r, u"y", Decimal::fromString(u"1.25") * Decimal(q));
        }
        t.addSubtotals(u"wh", u"m", QStringLiteral("小计"));
        t.addTotal(u"wh");
        return t;
    }
};

} // namespace

TEST_F(DbStockSummary, ABlockReportMergesItsBlockColumnOnlyAndShowsItsClosingRows)
{
    // A layout of the grid-wide row alone: the block report's columns are its own.
    owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", "Zz_BlockReport"}, {"ColIndex", ""}, {"ColId", 0},
                                                  {"BeginCol", 1}, {"FixRows", 1}, {"DataRowHeight", 300}});
    SummaryReportDesign design;
    design.name = QStringLiteral("BlockReport");
    design.reportCode = QStringLiteral("Zz_BlockReport");
    design.keys = blockReportKeys();
    // No decimals for quantities and two for money, so that the two settings can be told apart:
    // the total shows "9." in one column and "11.25" in the other.
    design.quantityDecimals = 0;
    design.amountDecimals = 2;
    SummaryReportWindow w(design, std::make_unique<BlockReport>());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.runReport(SummaryConditions{});
    Grid &g = *w.CxbbGrid;
    QStringList shown;
    // Starts below the heading rows. The total has its label in the warehouse column and an empty
    // material, which reads "合计||9.".
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        shown << g.TextMatrix(r, g.ColIndex(u"wh")) + u'|' + g.TextMatrix(r, g.ColIndex(u"m")) + u'|' +
                     g.TextMatrix(r, g.ColIndex(u"q"));
    EXPECT_EQ(shown, (QStringList{"01|M1|2.", "01|M2|2.", "01|小计|4.", "02|M1|5.", "02|小计|5.", "合计||9."}));
    EXPECT_EQ(g.TextMatrix(g.Rows() - 1, g.ColIndex(u"y")), "11.25") << "money shows the money decimals";
    EXPECT_TRUE(g.MergeCol(g.ColIndex(u"wh")));
    EXPECT_FALSE(g.MergeCol(g.ColIndex(u"q"))) << "equal quantities never join";
    EXPECT_TRUE(g.CellFontBold(g.Rows() - 1, g.ColIndex(u"q")));
    EXPECT_EQ(w.action(QStringLiteral("next")), nullptr) << "a block report has no paging keys";
}

// The figures of a range stay what they were when the month-end close moves
// a period's movements into the ledger: the summaries and the close agree.
TEST_F(DbStockSummary, FiguresStayWhenTheCloseWritesTheLedger)
{
    // The procedures are registered before closeWarehouseMonth is called further down.
    registerWarehouseProcedures();
    registerMonthEndCloseProcedures();
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                  "AND ItemCode = 'KFInit'"));
    const PeriodSummary inout(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
    const DailyStockReport daily;
    SummaryConditions day;
    day.date = QDate(2026, 3, 2);
    // Reads all figures afresh from the database on each call, so the same lambda serves before
    // and after the close. The ranges start both in the period to be closed and in the one after
    // it, whose opening changes its source.
    const auto figures = [&] {
        QStringList all;
        for (const auto &[from, to] : {std::pair{2, 3}, {3, 3}, {3, 4}})
            for (const SummaryKey &k : inout.keys(conn(), range(from, to)))
                all << k.code + u':' + rowsOf(inout.section(conn(), range(from, to), k)).join(u';');
        return all << rowsOf(daily.section(conn(), day, {}));
    };
    const QStringList before = figures();
    {
        // Both warehouses are closed in one transaction, so the ledger and the calendar change
        // together at the commit.
        Transaction t(conn());
        for (const char *wh : {"01", "02"})
            closeWarehouseMonth(conn(), QStringLiteral("演示"), StockPeriod{2026, 2}, QString::fromLatin1(wh));
        t.commit();
    }
    // These two guard the comparison below: had the close done nothing, equal figures would prove
    // nothing. With start rows in period 3, M1 in warehouse 01 opens there from its own row, and
    // it must be the same 9 that period 2's start and movements gave before.
    ASSERT_EQ(conn().scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2026 AND Period = 2")).toInt(), 1);
    ASSERT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Ledger WHERE Period = 3")).toInt(), 0);
    EXPECT_EQ(figures(), before);
}

TEST_F(DbStockSummary, BusinessTypeWindowShowsANoTypeColumnOnlyOnceItHoldsAQuantity)
{
    KF_FrmOptypeSum w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.runReport(range(2, 2));
    const Grid &g = *w.CxbbGrid;
    // Doc 8 puts 8 of M3 under in-none, so that column shows. The issues in period 2 both have a
    // type, which leaves out-none empty and hidden. Opening and closing stay hidden whatever they
    // hold.
    const struct {
        const char *key;
        bool hidden;
    } columns[] = {{"opening", true}, {"closing", true}, {"in-none", false}, {"out-none", true}, {"in:调拨", false},
                   {"out_total", false}};
    for (const auto &c : columns)
        EXPECT_EQ(g.ColHidden(g.ColIndex(QString::fromUtf8(c.key))), c.hidden) << c.key;
    EXPECT_EQ(s(w.label(QStringLiteral("Label2"))->text()), "日期范围: 2026.02----2026.02");
}

// Every summary reads its key set and every warehouse's section within one
// snapshot: a receipt another workstation saves into warehouse 02 while the
// first section shows stays out of the run, and the next run shows it.
TEST_F(DbStockSummary, EverySummaryShowsOneResultOverAllItsSections)
{
    int saved = 0;
    // The counter keeps rising over all the cases, giving ids from 21 up, clear of the fixture's 1
    // to 10 and of the receipts saved by earlier cases, which stay in the database. The date lies
    // in period 2 and is also the daily report's day, so one receipt concerns all four summaries.
    const auto save = [&] { doc(20 + ++saved, "1201", QDate(2026, 2, 15), "R1", "采购入库", "02", {{"M1", "4"}}); };
    SummaryConditions day;
    day.date = QDate(2026, 2, 15);
    const struct {
        const char *name;
        std::function<std::unique_ptr<SummaryReportWindow>()> make;
        SummaryConditions conditions;
    } cases[] = {
        {"收发存汇总表", [] { return std::make_unique<KF_SumInout>(); }, range(2, 2)},
        {"收发类别汇总表", [] { return std::make_unique<KF_FrmInoutSum>(); }, range(2, 2)},
        {"业务类型汇总表", [] { return std::make_unique<KF_FrmOptypeSum>(); }, range(2, 2)},
        {"库存日报表", [] { return std::make_unique<KF_FrmDayReport>(); }, day},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The window is built only when its case comes up, so no two of them are open at once.
        const std::unique_ptr<SummaryReportWindow> w = k.make();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        test::expectOneResult(test::driveOf(*w, k.conditions), save, k.name);
    }
}


// The whole run of each summary over its warehouses' sections, as it shows.
template <class W> static void expectGoldenSummary(const SummaryConditions &conditions, const char *file)
{
    // The window lives on the stack, so it must not be deleted by Qt when it closes; hence the
    // attribute below.
    W w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The conditions drive a complete run, and its rows are compared with the golden file of the
    // given name. A change to the fixture's documents or ledger can therefore call for new golden
    // files too.
    test::expectGoldenRun(test::driveOf(w, conditions),
                          QStringLiteral("warehouse/books/golden/%1.txt").arg(QString::fromLatin1(file)));
}

TEST_F(DbStockSummary, InOutBalanceGoldenRows)
{
    expectGoldenSummary<KF_SumInout>(range(2, 2), "KF_SumInout");
}

TEST_F(DbStockSummary, CategoryGoldenRows)
{
    expectGoldenSummary<KF_FrmInoutSum>(range(2, 2), "KF_FrmInoutSum");
}

TEST_F(DbStockSummary, BusinessTypeGoldenRows)
{
    expectGoldenSummary<KF_FrmOptypeSum>(range(2, 2), "KF_FrmOptypeSum");
}

TEST_F(DbStockSummary, DailyGoldenRows)
{
    SummaryConditions day;
    // The day of docs 3 and 4, with a receipt and an issue of M1 and a receipt of M2, so the rows
    // have figures on both sides.
    day.date = QDate(2026, 2, 10);
    expectGoldenSummary<KF_FrmDayReport>(day, "KF_FrmDayReport");
}
