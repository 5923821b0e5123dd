// The write-off window for a customer with 5,000 open credit-sale lines and
// 300 open receipts: fill both sides, choose 1,000 lines and 20 receipts that
// balance and post, against the fewest set-based statements that leave the
// same rows: the same two fill queries into plain vectors, then in one
// transaction the deliveries, their lines and the receipts locked (a
// statement each), the write-off ids taken (one update), the 1,020 write-off
// rows in multi-row inserts, and one relative update each of the lines' and
// the receipts' running money. The two are taken in pairs. Each round
// runs inside an outer transaction that is rolled back, so every round finds
// the same open lines and receipts. The statements a post of 10 lines and of
// 300 lines sends are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/receipts/WriteOff.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

namespace bench = ly::bench;

// These counts must balance: 1,000 chosen lines of 100 make 100,000, as do 20 receipts of 5,000.
// The chosen lines are also whole deliveries, 1,000 / 100 = 10 of them, which barePost's locks
// rely on.
constexpr int kDeliveries = 50;
constexpr int kLinesEach = 100; // 5,000 lines of 100 each
constexpr int kReceipts = 300;  // of 5,000 each
constexpr int kChosenLines = 1000;
constexpr int kChosenReceipts = 20;
const QDate kDate(2026, 12, 17);

// barePost reads the columns by position, so their order is fixed. All deliveries share one
// makedate, so the ids decide the order and the first 1,000 lines are those of deliveries 1 to 10.
const QString kGoodsQuery = QStringLiteral(
    "SELECT ConsignBillMainID, ConsignBillSubID, makedate, ConsignCode, Whname, wareCode, capitalWhole, CapReturnMoney "
    "FROM Xs_V_ConsignBill WHERE (BillType = 1 OR ConsignFlag = 1 AND (kdflag = 0 OR ReceiveFlag = 1)) "
    "AND Checker <> '' AND settleallflag = 0 AND cusCode = ? ORDER BY makedate, ConsignBillMainID, ConsignBillSubID");
// Read by position as well. The receipts share one date, so the first 20 are ids 1 to 20, already
// in the order in which they are locked.
const QString kReceiptQuery = QStringLiteral(
    "SELECT ReturnMoneyID, makerdate, ReturnMoneyCode, CapitalReturnMoney, CapitalRemainMoney FROM Xs_V_ReturnMoney "
    "WHERE Checker <> '' AND CapitalRemainMoney <> 0 AND cusCode = ? ORDER BY makerdate, ReturnMoneyID");

// Function statics, because the benchmark fills them and the post routine prints them after it has
// returned.
bench::Times &writeOffTimes()
{
    static bench::Times times;
    return times;
}

bench::Statements &writeOffStatements()
{
    static bench::Statements counts;
    return counts;
}

// Seeds one account set. The rows have to pass the filters of the two queries above: Checker is
// filled in, ConsignFlag is 1 and the receipts have money remaining.
void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::ensureAccountingCalendar(c, 2026);
    ly::ensureStandardCurrency(c);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M0001")},
                                                {QStringLiteral("MName"), QStringLiteral("PART")},
                                                {QStringLiteral("issale"), 1}});
    // One transaction for all 50 + 5,000 + 300 inserts; committed singly, they would make the fill
    // far slower.
    ly::Transaction t(c);
    for (int d = 1; d <= kDeliveries; ++d) {
        c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                    {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                     {QStringLiteral("ConsignDate"), kDate}, {QStringLiteral("makedate"), kDate},
                     {QStringLiteral("cusCode"), QStringLiteral("C001")}, {QStringLiteral("ConsignFlag"), 1},
                     {QStringLiteral("exchrate"), 1}, {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        // wholeMoney and capitalWhole are both 100 at an exchange rate of 1, so barePost can add
        // one open amount to both running sums.
        for (int l = 1; l <= kLinesEach; ++l)
            c.insertRow(QStringLiteral("Xs_ConsignBillSub"),
                        {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignBillSubID"), l},
                         {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                         {QStringLiteral("wareCode"), QStringLiteral("M0001")}, {QStringLiteral("quantity"), 10},
                         {QStringLiteral("wholeMoney"), 100}, {QStringLiteral("capitalWhole"), 100}});
    }
    for (int r = 1; r <= kReceipts; ++r)
        c.insertRow(QStringLiteral("Xs_ReturnMoney"),
                    {{QStringLiteral("ReturnMoneyID"), r}, {QStringLiteral("ReturnMoneyCode"), QStringLiteral("HK%1").arg(r)},
                     {QStringLiteral("ReturnDate"), kDate}, {QStringLiteral("makerdate"), kDate},
                     {QStringLiteral("cusCode"), QStringLiteral("C001")}, {QStringLiteral("ReturnMoney"), 5000},
                     {QStringLiteral("CapitalReturnMoney"), 5000}, {QStringLiteral("CapitalRemainMoney"), 5000},
                     {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    t.commit();
    // Gives the planner statistics on the new rows. It comes after the commit, and the goods query
    // is then run once with its result dropped, before any timing.
    c.execute(QStringLiteral("ANALYZE"));
    c.query(kGoodsQuery, {QStringLiteral("C001")});
}

bench::BenchAccountSets &writeOffSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("writeoffbench"), "write-off", fill);
    return sets;
}

// Called while the application object is being destroyed. The label and the two side names must be
// spelled as in BM_WriteOff's keepPair call, or the pairs aren't found.
void printWriteOffRatios()
{
    bench::printRatio(writeOffTimes(), "writeoff post1000", "store", "bare", 2);
    bench::printStatements(writeOffStatements(), "writeoff");
    std::fflush(stdout);
    writeOffSets().close();
}

// What a round left, untimed: both sides must leave the same.
QString written(ly::Connection &c)
{
    // Joins three figures into one text: the write-off rows, the lines' running sums with their
    // settled flags, and the money left on the receipts. With the running sums starting at zero, a
    // bare round gives 1,020, then 100,000 + 100,000 + 1,000 = 201,000, then 1,500,000 - 100,000 =
    // 1,400,000.
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_MoneyWare")).toString() + u'/' +
           ly::Decimal::fromVariant(c.scalar(QStringLiteral("SELECT SUM(CapReturnMoney) + SUM(ReturnMoney) + "
                                                            "SUM(settleallflag) FROM Xs_ConsignBillSub")))
               .toString() +
           u'/' +
           ly::Decimal::fromVariant(c.scalar(QStringLiteral("SELECT SUM(CapitalRemainMoney) FROM Xs_ReturnMoney")))
               .toString();
}

using bench::seconds;

using bench::PreparedSet;

// "(?, ?, ...)" rows of `width` values, `rows` of them.
QString tuples(int rows, const QString &row)
{
    // Two rows of "(?, ?)" give "(?, ?), (?, ?)". No rows give an empty text, which VALUES can't
    // take, so callers ask for at least one.
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(QStringLiteral(", "));
}

// id and sub together are the line's key; whole less returned is what is still open on it.
struct PlainLine {
    long long id, sub;
    QString code, ware;
    ly::Decimal whole, returned;
};
struct PlainReceipt {
    long long id;
    QString code;
    ly::Decimal remain;
};

// The same fills and the same rows, in the fewest set-based statements.
void barePost(ly::Connection &c, PreparedSet &prepared)
{
    // Appended at the very end of each locking SELECT, behind its ORDER BY.
    const QString lock = c.dialect().forUpdate();
    const QString number = QStringLiteral("HX1");
    // Both fills run before the inner transaction but inside the timed part, as the store's do.
    // Each result is read to its end before the next statement is run.
    QSqlQuery &goods = prepared.run(kGoodsQuery, {QStringLiteral("C001")});
    std::vector<PlainLine> lines;
    while (goods.next())
        lines.push_back({goods.value(0).toLongLong(), goods.value(1).toLongLong(), goods.value(3).toString(),
                         goods.value(5).toString(), ly::Decimal::fromVariant(goods.value(6)),
                         ly::Decimal::fromVariant(goods.value(7))});
    QSqlQuery &paid = prepared.run(kReceiptQuery, {QStringLiteral("C001")});
    std::vector<PlainReceipt> receipts;
    while (paid.next())
        receipts.push_back({paid.value(0).toLongLong(), paid.value(2).toString(), ly::Decimal::fromVariant(paid.value(4))});
    // Also shows that the round before was rolled back: a posted round would leave 4,000 open
    // lines and 280 receipts. It guards the indexes used below, and it throws before beginTrans,
    // so the caller has just its own transaction to roll back.
    if (lines.size() != std::size_t(kDeliveries * kLinesEach) || receipts.size() != std::size_t(kReceipts))
        throw std::runtime_error("unexpected row count");

    // Nested in the transaction that BM_WriteOff opens and rolls back, so the commit at the end
    // doesn't make the rows permanent.
    c.beginTrans();
    // The locks, a statement per table, in key order.
    QVariantList headers, receiptIds;
    // Deliveries 1 to 10, the owners of the first 1,000 lines in kGoodsQuery's order.
    for (int d = 1; d <= kChosenLines / kLinesEach; ++d)
        headers << d;
    for (int r = 0; r < kChosenReceipts; ++r)
        receiptIds << receipts[std::size_t(r)].id;
    // The rows are read to the end though nothing here uses them, so the cost of fetching them
    // counts.
    bench::readEveryValue(prepared.run(QStringLiteral("SELECT ConsignBillMainID, exchrate, ConVertFlag, Checker, "
                                                      "foreigncurrcode FROM Xs_ConsignBillMain "
                                                      "WHERE ConsignBillMainID IN ") +
                                           ly::Dialect::inList(int(headers.size())) +
                                           QStringLiteral(" ORDER BY ConsignBillMainID") + lock,
                                       headers));
    // Locks all lines of the ten deliveries, 10 * 100, which are exactly the chosen ones.
    bench::readEveryValue(prepared.run(QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, capitalWhole, "
                                                      "CapReturnMoney, settleallflag, wholeMoney, ReturnMoney "
                                                      "FROM Xs_ConsignBillSub WHERE "
                                                      "ConsignBillMainID IN ") +
                                           ly::Dialect::inList(int(headers.size())) +
                                           QStringLiteral(" ORDER BY ConsignBillMainID, ConsignBillSubID") + lock,
                                       headers));
    bench::readEveryValue(prepared.run(QStringLiteral("SELECT ReturnMoneyID, Checker, CapitalRemainMoney FROM "
                                                      "Xs_ReturnMoney WHERE ReturnMoneyID IN ") +
                                           ly::Dialect::inList(int(receiptIds.size())) +
                                           QStringLiteral(" ORDER BY ReturnMoneyID") + lock,
                                       receiptIds));
    // The ids, then every row.
    prepared.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = IDNow + ? WHERE BillCode = '1409'"),
                 {kChosenLines + kChosenReceipts});
    const QString date = kDate.toString(Qt::ISODate);
    QVariantList rows;
    // The ids are counted here, 1,000,001 to 1,001,020, while the update above moves the counter
    // by the same 1,020. Since each round is rolled back, the next can use the same ids again.
    long long id = 1000000;
    for (int i = 0; i < kChosenLines; ++i) {
        const PlainLine &l = lines[std::size_t(i)];
        // Fourteen values in the order of the INSERT's columns. billtype is 1 for a goods line,
        // and the amount is all that is still open on it.
        rows << ++id << number << 2026 << 12 << 1 << l.id << l.sub << i + 1 << l.code << QStringLiteral("C001") << l.ware
             << (l.whole - l.returned).toString() << QStringLiteral("张经理") << date;
    }
    for (int i = 0; i < kChosenReceipts; ++i) {
        const PlainReceipt &r = receipts[std::size_t(i)];
        // The same fourteen columns for a receipt: billtype 0, no line number and an empty ware
        // code. MoneyWareSubId starts again at 1.
        rows << ++id << number << 2026 << 12 << 0 << r.id << 0 << i + 1 << r.code << QStringLiteral("C001")
             << QStringLiteral("") << r.remain.toString() << QStringLiteral("张经理") << date;
    }
    // 2000 / 14 is 142 rows, or 1,988 values, per INSERT. The 1,020 rows take seven full
    // statements and one of 26. kWidth, the question marks in row and the values appended above
    // must agree, or the values shift into the wrong columns.
    constexpr int kWidth = 14, kPerInsert = 2000 / kWidth;
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // from counts rows, not values, so it is multiplied by kWidth when the list is cut.
    for (qsizetype from = 0; from < rows.size() / kWidth; from += kPerInsert) {
        const int n = int(std::min<qsizetype>(kPerInsert, rows.size() / kWidth - from));
        prepared.run(QStringLiteral("INSERT INTO Xs_MoneyWare (MoneyWareID, MoneyWareCode, kjyear, period, billtype, billid, "
                                    "ConsignBillSubID, MoneyWareSubId, billcode, cuscode, warecode, CapitalUsedMoney, "
                                    "verifier, verifierdate) VALUES ") +
                         tuples(n, row),
                     rows.mid(from * kWidth, n * kWidth));
    }
    // The running money, one relative update per table.
    const QString num = c.dialect().castDecimal(QStringLiteral("?"));
    // Four values per line: its two key parts and the open amount twice, once for each running
    // sum. A receipt's amount is negated because the update adds it: 5,000 + -5,000 leaves 0.
    QVariantList lineDeltas, receiptDeltas;
    for (int i = 0; i < kChosenLines; ++i) {
        const PlainLine &l = lines[std::size_t(i)];
        const QString open = (l.whole - l.returned).toString();
        lineDeltas << l.id << l.sub << open << open;
    }
    for (int i = 0; i < kChosenReceipts; ++i)
        receiptDeltas << receipts[std::size_t(i)].id << (-receipts[std::size_t(i)].remain).toString();
    // The VALUES list acts as a table joined on the line's key, so one statement updates 1,000
    // lines. The casts are needed because PostgreSQL takes untyped parameters in a VALUES list as
    // text. settleallflag can be 1 throughout, since each chosen line is paid in full.
    prepared.run(QStringLiteral("WITH v(m, s, a, b) AS (VALUES %1) UPDATE Xs_ConsignBillSub SET CapReturnMoney = %2, "
                                "ReturnMoney = %3, settleallflag = 1 FROM v WHERE Xs_ConsignBillSub.ConsignBillMainID = v.m "
                                "AND Xs_ConsignBillSub.ConsignBillSubID = v.s")
                     .arg(tuples(kChosenLines, QStringLiteral("(CAST(? AS BIGINT), CAST(? AS INTEGER), %1, %1)").arg(num)),
                          c.dialect().round(QStringLiteral("CapReturnMoney + v.a"), 4),
                          c.dialect().round(QStringLiteral("ReturnMoney + v.b"), 4)),
                 lineDeltas);
    prepared.run(QStringLiteral("WITH v(k, d) AS (VALUES %1) UPDATE Xs_ReturnMoney SET CapitalRemainMoney = %2 FROM v "
                                "WHERE Xs_ReturnMoney.ReturnMoneyID = v.k")
                     .arg(tuples(kChosenReceipts, QStringLiteral("(CAST(? AS BIGINT), %1)").arg(num)),
                          c.dialect().round(QStringLiteral("CapitalRemainMoney + v.d"), 4)),
                 receiptDeltas);
    c.commitTrans();
}

// The window's part: both sides filled, the first `lines` lines and as many
// receipts as they take chosen, posted.
ly::BillOutcome storePost(ly::Connection &c, int lines, int receipts)
{
    // Both sides are read afresh on each call, so the fill is part of what is measured and
    // counted.
    ly::WriteOffSide goods(true), paid(false);
    goods.rows = ly::openGoodsLines(c, QStringLiteral("C001"));
    paid.rows = ly::openReceipts(c, QStringLiteral("C001"));
    // Asking for more lines than there are chooses them all. For receipts the caller must not ask
    // for more than exist, since the adjustment below indexes the last one asked for.
    for (int i = 0; i < lines && i < goods.rows.size(); ++i)
        goods.toggle(i);
    for (int i = 0; i < receipts && i < paid.rows.size(); ++i)
        paid.toggle(i);
    // The last receipt in part where the lines take less than whole receipts.
    if (receipts > 0 && goods.total() != paid.total())
        paid.enterAmount(receipts - 1, (goods.total() - (paid.total() - paid.rows[receipts - 1].amount)).toString());
    // Year 2026 and period 12 are those of kDate and those barePost writes, so both sides post to
    // the same period.
    return ly::WriteOffPosting(c, {QStringLiteral("张经理"), kDate, 2026, 12, 2}).post(QStringLiteral("C001"), goods, paid);
}

// Untimed, once per engine: the statements a post of 10 lines (against one
// receipt) and of 300 (against six) sends.
void countStatements(ly::Connection &c, const char *engine)
{
    for (const auto &[lines, receipts] : {std::pair{10, 1}, std::pair{300, 6}}) {
        // Rolled back after each count, so the second size finds the same open rows as the first.
        c.beginTrans();
        // Read after the transaction has begun and again before it is rolled back, so the
        // difference covers the two fills and the post.
        const unsigned long long before = c.statementCount();
        const ly::BillOutcome o = storePost(c, lines, receipts);
        const unsigned long long sent = c.statementCount() - before;
        c.rollbackTrans();
        // Tested after the rollback, so the exception doesn't leave the connection inside a
        // transaction.
        if (!o)
            throw std::runtime_error(std::string("write-off post on ") + engine + " failed: " + o.message.toStdString());
        // The post of 10 lines goes into few and the one of 300 into many; printed together, they
        // show whether the statements grow with the lines.
        bench::StatementCounts &n = writeOffStatements()[std::string("post ") + engine];
        (lines == 10 ? n.few : n.many) = sent;
    }
}

void BM_WriteOff(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = writeOffSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    // Lives across the rounds, so the bare side's statements can be used again from one round to
    // the next.
    PreparedSet prepared(c->rawDatabase());
    // Set by the first failure on either side. Later ones aren't reported over it, and no ratio is
    // kept.
    bool failed = false;
    QString storeLeft, bareLeft;
    const auto store = [&] {
        c->beginTrans();
        ly::BillOutcome o;
        const double s = bench::timed([&] { o = storePost(*c, kChosenLines, kChosenReceipts); });
        // Has to be read before the rollback, which takes away everything the round wrote, and
        // after the clock has stopped.
        storeLeft = written(*c);
        c->rollbackTrans();
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(o.message.toStdString().c_str());
        }
        return s;
    };
    const auto bare = [&] {
        c->beginTrans();
        QElapsedTimer t;
        t.start();
        // Caught here so that the rollback below still happens and the pair still gets a time for
        // this side.
        try {
            barePost(*c, prepared);
        } catch (const std::exception &x) {
            if (!failed) {
                failed = true;
                state.SkipWithError(x.what());
            }
        }
        const double s = seconds(t);
        bareLeft = written(*c);
        c->rollbackTrans();
        return s;
    };
    bench::Pairs pairs;
    for (auto _ : state)
        pairs = bench::takePairs(store, bare);
    // Compares what the last round of each side left. A difference means the two didn't do the
    // same work, so their times can't be set against each other.
    if (!failed && storeLeft != bareLeft) {
        failed = true;
        state.SkipWithError(("the bare side left " + bareLeft + ", the store " + storeLeft).toStdString().c_str());
    }
    // Kept only when both sides succeeded and agreed, so a failed run prints no ratio.
    if (!failed)
        bench::keepPair(writeOffTimes(), "writeoff post1000", "store", "bare", engine.c_str(), std::move(pairs));
    // Comes after the timed rounds, so its posts don't fall between them.
    countStatements(*c, engine.c_str());
}

// Building the one object below registers the benchmark and its report during static
// initialisation, before main starts.
struct WriteOffRegistrar {
    WriteOffRegistrar()
    {
        qAddPostRoutine(printWriteOffRatios);
        bench::registerAlternated("writeoff post1000", BM_WriteOff);
    }
};

const WriteOffRegistrar writeOffRegistrar;

} // namespace
