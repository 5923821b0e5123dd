// Filling the receipt notice list with 10,000 lines of 2,000 notices made
// from orders in five currencies, against the bare Qt SQL loop over the one
// joined statement the list sends (notice lines with their header, names,
// order and currency, price and amount converted at each order's rate).
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeList.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// Row counts follow from these: 2000 notices of 5 lines give 10,000 lines, the count both timed
// sides must return.
constexpr int kNotices = 2000;
constexpr int kLinesPerNotice = 5;
constexpr int kCurrencies = 5;
// The list and the hand-run statement share this text. It must match the BillCode that fill()
// writes into every notice, and "a" must be the header's alias in the list's own select.
const QString kCondition = QStringLiteral(" WHERE a.BillCode = '1104'");

bench::Times &noticeTimes()
{
    static bench::Times times;
    return times;
}

// Throws with the driver's text, so a failed statement stops the filling instead of leaving a
// smaller data set to be timed.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    for (int m = 1; m <= kLinesPerNotice; ++m)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(m)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(m)},
                                                    {QStringLiteral("ispurchase"), 1}});
    // One order per currency, with order k in currency Ck. ConvertFlag alternates, 1 for odd k and
    // 0 for even, so both values occur among the joined rows.
    for (int k = 1; k <= kCurrencies; ++k) {
        const QString code = QStringLiteral("C%1").arg(k);
        c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), code},
                                                           {QStringLiteral("ForeignCurrName"), code},
                                                           {QStringLiteral("AccRate"), QString::number(k + 0.5)},
                                                           {QStringLiteral("ConvertFlag"), k % 2},
                                                           {QStringLiteral("i_id"), 10 + k}});
        // The order's rate differs from its currency's (order 3 has 3.25, currency C3 has 3.5), so
        // converting at the wrong one would give other amounts.
        c.insertRow(QStringLiteral("Cg_OrderFormMain"), {{QStringLiteral("OrderFormMainID"), k},
                                                         {QStringLiteral("OrderFormNum"), QStringLiteral("CDD%1").arg(k)},
                                                         {QStringLiteral("OrderFormDate"), QDate(2024, 1, 2)},
                                                         {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                         {QStringLiteral("ForeignCurrCode"), code},
                                                         {QStringLiteral("AccRate"), QString::number(k + 0.25)},
                                                         {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    }
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass doubles the numbers: before it the table holds 1 to n, and the pass adds n + 1 to
    // 2n. The last pass, at n = 8192, is cut off by the limit and adds just 8193 to 10,000, so
    // there are no gaps or duplicates.
    for (int n = 1; n < kNotices * kLinesPerNotice; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2")
                   .arg(n)
                   .arg(kNotices * kLinesPerNotice));
    // Date arithmetic differs by engine. Both forms spread the notices over 300 days from
    // 2024-01-01, so notice 300 falls on the first day again and none is later than the session's
    // business date.
    const QString date = pg ? QStringLiteral("DATE '2024-01-01' + (i % 300)")
                            : QStringLiteral("date('2024-01-01', '+' || (i % 300) || ' days')");
    // Notice 7 goes to order 7 % 5 + 1 = 3, and its number CDD3 is built by the same formula; the
    // two must stay in step. Even notices get a checker, odd ones an empty string. arg() leaves a
    // doubled percent sign as it is, so the final replace() makes it the single modulo operator.
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptMain (PurReciptMainID, PurReciptNum, PurReciptDate, BillCode, "
                          "OrderFormMainID, OrderFormNum, SupplierCode, Maker, Checker) "
                          "SELECT i, 'SLD' || i, %1, '1104', i %% %2 + 1, 'CDD' || (i %% %2 + 1), 'S001', '张经理', "
                          "CASE WHEN i %% 2 = 0 THEN '张经理' ELSE '' END FROM bench_n WHERE i <= %3")
               .arg(date)
               .arg(kCurrencies)
               .arg(kNotices)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, BatchNum, Quantity, "
                          "Price, PurReciptMoney, OrderFormSubID) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) %% %1 + 1, 'M' || ((i - 1) %% %1 + 1), 'B1', 10, 11.3, "
                          "113, (i - 1) %% %1 + 1 FROM bench_n")
               .arg(kLinesPerNotice)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Gives the planner statistics on the rows just loaded before anything is timed.
    if (pg)
        run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &noticeSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("rnbench"), "receipt notice list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
    });
    return sets;
}

// Runs as a post routine while the QCoreApplication is being destroyed, after the measurements and
// before static objects go.
void printNoticeRatios()
{
    bench::printRatio(noticeTimes(), "notice listfill", "fill", "bare", 2);
    std::fflush(stdout);
    noticeSets().close();
}

void BM_NoticeList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = noticeSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Cg_GoodsInputList list;
    // The list lives on the stack, so Qt must not delete it when it closes.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    list.setQueryCondition({kCondition, {}});
    // The joined statement the list sends, read from the list itself.
    const QString select = list.listSelect() + kCondition + QStringLiteral(" ORDER BY ") + list.design().order;
    const auto bare = [&] {
        long long rows = 0;
        const double took = bench::timed([&] {
            QSqlQuery q = bench::bareQuery(s->DataConnect().rawDatabase());
            q.exec(select);
            rows = bench::readEveryValue(q);
        });
        // Checked once the clock has stopped, so a short read is reported instead of passing for a
        // fast one.
        if (rows != kNotices * kLinesPerNotice)
            throw std::runtime_error("the query did not return every line");
        return took;
    };
    const auto fill = [&] { return bench::timeListQuery(list, kNotices * kLinesPerNotice, "the list did not show every line"); };
    // An exception leaving a benchmark function would end the whole program; here it marks this
    // engine's run as failed. If either side throws, takePairs() does not return and keepPair() is
    // not called.
    try {
        for (auto _ : state)
            bench::keepPair(noticeTimes(), "notice listfill", "fill", "bare", engine.c_str(), bench::takePairs(fill, bare));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct NoticeRegistrar {
    NoticeRegistrar()
    {
        qAddPostRoutine(printNoticeRatios);
        bench::registerAlternated("notice listfill", BM_NoticeList);
    }
};

// Constructed during static initialization, which registers the benchmark before main() starts.
const NoticeRegistrar noticeRegistrar;

} // namespace
