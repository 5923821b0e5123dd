// The customer platform among 20,000 customers of one salesperson.
//
// click: the four customer panes of one customer (50 contacts, 200 events,
// 300 quotation lines in the week, 2,000 order lines of 200 orders) loaded by
// the platform's loaders, against four hand-written statements on the same
// indexes (the week of quotation lines in one statement), prepared once and
// read to the end.
// own-fill: the own-customers list of 20,000 rows against one indexed
// statement with the same names, read to the end.
//
// Other customers have quotations, orders, contacts and events too, so that
// every pane has to find its customer's rows by index.
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/platform/CustomerPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// The fill gives every one of these customers to kOperator, so this is also the row count that
// both sides of own-fill are held to after the runs.
constexpr int kCustomers = 20000;
const QString kOperator = QStringLiteral("S1");
const QString kCustomer = QStringLiteral("C1");

// Built on first use and shared by the benchmark, which stores its pairs here, and printCpRatios,
// which reads them after the runs.
bench::Times &cpTimes()
{
    static bench::Times times;
    return times;
}

// The numbers 1..n as a derived table s(n).
QString numbers(const ly::Connection &c, int n)
{
    // Both forms end in the alias s, so a caller can append a WHERE on n or s.n, or put the table
    // last in a join. For n = 3 both give 1, 2, 3. Use n of at least 1: for 0 the series is empty,
    // but the recursive form still gives its first row.
    if (c.engine() == ly::Engine::PostgreSQL)
        return QStringLiteral("(SELECT generate_series(1, %1) AS n) s").arg(n);
    return QStringLiteral("(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < %1) "
                          "SELECT n FROM r) s")
        .arg(n);
}

// Loads all rows in one transaction, mostly with INSERT ... SELECT over numbers(), so the server
// makes the rows. The row counts of C1 are fixed by the check at the end of BM_CustomerPlatform: a
// change here has to be made there too.
void fill(ly::Connection &c)
{
    // Dates are set relative to the current day, and the benchmark reads the current day again for
    // its window. Both have to see the same day for all 30 quotations of C1 to lie in the week.
    const QDate today = QDate::currentDate();
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), kOperator},
                                              {QStringLiteral("PersonName"), QStringLiteral("销售一")}});
    c.insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), kOperator}, {QStringLiteral("czymc"), kOperator}});
    // Quotation and order lines take their WareCode as 'M' and the line number, at most 10, so
    // each line finds its material here.
    c.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials) SELECT 'M' || n, 'MODEL-' || n, 'MODEL-' || n FROM ") +
              numbers(c, 10));
    c.execute(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName, CusNameInitials, PersonCode, Address) "
                             "SELECT 'C' || n, '华东电子贸易商行' || n, 'HDDZMYSH' || n, ?, '上海市浦东新区' || n FROM ") +
                  numbers(c, kCustomers),
              {kOperator});
    // Contacts and events: 50 and 200 of C1, one of every other customer.
    c.execute(QStringLiteral("INSERT INTO Gy_linkman (ID, mokuai, mkcode, linkmanCode, linkmanName1, linkmanName, tel, "
                             "E_mail) SELECT n, 1, 'Gy_Customer', 'C1', '联系人' || n, '联系人' || n, '021-5555' || n, "
                             "'c' || n || '@x.cn' FROM ") +
              numbers(c, 50));
    // n > 1 leaves C1 with exactly its 50 contacts. The ids start at 102, clear of the 1 to 50
    // used above.
    c.execute(QStringLiteral("INSERT INTO Gy_linkman (ID, mokuai, mkcode, linkmanCode, linkmanName1, linkmanName) "
                             "SELECT 100 + n, 1, 'Gy_Customer', 'C' || n, '王' || n, '王' || n FROM ") +
              numbers(c, kCustomers) + QStringLiteral(" WHERE n > 1"));
    // All 200 events share one date, so in a list sorted by date it is the event id that decides
    // their order.
    c.execute(QStringLiteral("INSERT INTO Xs_Sjgz (ShiJianId, SJ_Date, CusCode, KaiShiTime, LianXiRen, ShiJianNeiRong, "
                             "JianDangRen) SELECT n, ?, 'C1', '09:00', '联系人1', '拜访并介绍新品' || n, '销售一' FROM ") +
                  numbers(c, 200),
              {today.addDays(-3)});
    // Ids start at 1002, past the 200 events of C1.
    c.execute(QStringLiteral("INSERT INTO Xs_Sjgz (ShiJianId, SJ_Date, CusCode, ShiJianNeiRong) "
                             "SELECT 1000 + n, ?, 'C' || n, '电话' FROM ") +
                  numbers(c, kCustomers) + QStringLiteral(" WHERE n > 1"),
              {today.addDays(-1)});
    // Quotations: 30 of C1 over the week with 10 lines each, one of 2 lines
    // for each of 5,000 other customers today.
    for (int day = 0; day < 7; ++day)
        c.execute(QStringLiteral("INSERT INTO XS_QuotationMain (QuotationMainId, QuotationCode, QuotationDate, CusCode) "
                                 "SELECT n, 'QC1-' || n, ?, 'C1' FROM ") +
                      numbers(c, 30) + QStringLiteral(" WHERE n % 7 = ?"),
                  {today.addDays(-day), day});
    // Ids run from 102 to 5000 + 100, clear of the 30 of C1. These quotations are dated today,
    // inside the week that the pane shows, so the date alone can't separate them from those of C1.
    c.execute(QStringLiteral("INSERT INTO XS_QuotationMain (QuotationMainId, QuotationCode, QuotationDate, CusCode) "
                             "SELECT 100 + n, 'Q' || n, ?, 'C' || n FROM ") +
                  numbers(c, 5000) + QStringLiteral(" WHERE n > 1"),
              {today});
    // Pairs each quotation with the numbers 1 to 10 and keeps all ten for C1 but only the first
    // two for others: 30 * 10 = 300 lines for C1 and 4,999 * 2 = 9,998 for the rest.
    c.execute(QStringLiteral("INSERT INTO XS_QuotationSub (QuotationMainId, QuotationSubId, WareCode, Quantity, "
                             "TaxUnitPrice, PrepareDate, pinpai) SELECT m.QuotationMainId, s.n, 'M' || s.n, 100, 1.25, ?, "
                             "'TI' FROM XS_QuotationMain m, ") +
                  numbers(c, 10) + QStringLiteral(" WHERE m.CusCode = 'C1' OR s.n <= 2"),
              {today.addDays(10)});
    // Orders: 200 of C1 with 10 lines each, one of 2 lines for 5,000 others.
    c.execute(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, CusCode, PersonCode) "
                             "SELECT n, 'DC1-' || n, ?, 'C1', ? FROM ") +
                  numbers(c, 200),
              {today, kOperator});
    c.execute(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, CusCode) "
                             "SELECT 1000 + n, 'D' || n, ?, 'C' || n FROM ") +
                  numbers(c, 5000) + QStringLiteral(" WHERE n > 1"),
              {today});
    // The same pairing as for the quotation lines: 200 * 10 = 2,000 lines for C1 and 9,998 for the
    // others. It has to follow both inserts of order headers, because it reads them.
    c.execute(QStringLiteral("INSERT INTO XS_OrderBillSub (OrderBillMainId, OrderBillSubId, WareCode, Quantity, "
                             "TaxUnitPrice, batch, Remark) SELECT m.OrderBillMainId, s.n, 'M' || s.n, 50, 2.5, '2025+', "
                             "'备注' FROM XS_OrderBillMain m, ") +
              numbers(c, 10) + QStringLiteral(" WHERE m.CusCode = 'C1' OR s.n <= 2"));
    t.commit();
    // Gives the planner statistics on the rows just loaded, so that both sides are planned for the
    // real table sizes and not for estimates made before the load.
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &cpSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("cpbench"), "customer platform",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

// Runs as a Qt post routine when the application object ends. The group and side names have to
// match those given to keepPair. The account sets are closed here because static destruction would
// be too late for Qt's database connections.
void printCpRatios()
{
    bench::printRatio(cpTimes(), "customer-platform click", "panes", "bare", 2);
    bench::printRatio(cpTimes(), "customer-platform own-fill", "fill", "bare", 2);
    std::fflush(stdout);
    cpSets().close();
}

// The hand-written statements: the base tables with only the joins the
// panes show, on the same indexes.
const QString kBareOrders = QStringLiteral(
    "SELECT p.PersonName, g.MName, s.batch, g.model, s.fengzhuang, s.Quantity, s.TaxUnitPrice, fc.ForeignCurrName, "
    "m.OrderDate, m.Remark, m.OrderBillMainId FROM XS_OrderBillMain m JOIN XS_OrderBillSub s ON s.OrderBillMainId = "
    "m.OrderBillMainId LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode LEFT JOIN gy_material g ON g.MNumber = "
    "s.WareCode LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode WHERE m.CusCode = ? "
    "ORDER BY m.OrderBillMainId DESC, s.OrderBillSubId");
// Takes the customer, the first day and the last day, both days included. The fill sets no sell
// type, department, person or currency on quotations, so these lookups have to be left joins or
// lines could drop out. The rows come in no set order, as only their number is compared.
const QString kBareQuotations = QStringLiteral(
    "SELECT m.QuotationMainId, m.QuotationDate, m.QuotationCode, c.CusName, d.DeptName, p.PersonName, st.SellTypeName, "
    "g.MName, s.Quantity, s.ConsultCost, s.TaxUnitPrice, s.capitalWholeMoney, s.capitalTax, s.PrepareDate, "
    "m.ContactPerson, m.ContactType, m.Closer, m.CloseCause, m.Checker, s.pinpai, s.fengzhuang, s.batch, s.fenpeizhe, "
    "s.caigou, s.fenpeiDate, s.youbaojia, s.haiwai, s.youdingdan, s.guanbi, s.cdown, s.jiliao, s.WareCode, "
    "fc.ForeignCurrName, m.CusCode FROM XS_QuotationMain m JOIN XS_QuotationSub s ON s.QuotationMainId = "
    "m.QuotationMainId LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode LEFT JOIN gy_material g ON g.MNumber = "
    "s.WareCode LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode LEFT JOIN Gy_ForeignCurrency fc ON "
    "fc.ForeignCurrCode = m.ForeignCurrCode LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode LEFT JOIN Gy_Person p "
    "ON p.PersonCode = m.PersonCode WHERE m.CusCode = ? AND m.QuotationDate >= ? AND m.QuotationDate <= ?");
const QString kBareContacts = QStringLiteral(
    "SELECT ID, linkmanName1, zhongwen, xingbie, zhize, zhiwu, shengri, tel, fenji, E_mail, Model, QQ, MSN, AOL, YaHoo, "
    "qita, beizhu FROM Gy_linkman WHERE mokuai = 1 AND linkmanCode = ? ORDER BY ID");
// The fill gives events no type, so the type is left-joined to keep them in the result.
const QString kBareEvents = QStringLiteral(
    "SELECT e.ShiJianId, e.SJ_Date, t.ShiJianName, e.KaiShiTime, e.JieShuTime, c.CusName, e.LianXiRen, "
    "e.ShiJianNeiRong, e.JianDangRen FROM Xs_Sjgz e LEFT JOIN Gy_ShiJianLeiXing t ON t.ShiJianCode = e.ShiJianCode "
    "LEFT JOIN Gy_Customer c ON c.CusCode = e.CusCode WHERE e.CusCode = ? ORDER BY e.SJ_Date DESC, e.ShiJianId DESC");
const QString kBareOwn = QStringLiteral(
    "SELECT c.CusCode, c.CusName, a.AreaName, t.TradeName, c.Address, c.postcode, c.TaxCode, c.fictperson, c.Bank, "
    "c.BankAccount, c.CusSuper, d.DeptName, p.PersonName, c.stopflag, c.creditgrade, c.creditmoney, c.creditagemoney, "
    "c.creditdate, c.VendorCode, c.POdingdan, c.JianDangRen, c.XiuGaiRiQi, c.XiuGaiRen FROM Gy_Customer c "
    "LEFT JOIN Xs_AreaSet a ON a.AreaCode = c.AreaCode LEFT JOIN Xs_TradeSet t ON t.TradeCode = c.TradeCode "
    "LEFT JOIN Gy_Department d ON d.DeptCode = c.DeptCode LEFT JOIN Gy_Person p ON p.PersonCode = c.PersonCode "
    "WHERE c.PersonCode = ? ORDER BY c.CusCode");

// Binds the arguments by position, so they must come in the order of the question marks, then
// returns the number of rows read. A failed statement gives -1, which spoils the caller's sum: if
// only the orders failed, it would be -1 + 300 + 50 + 200 = 549 and not 2,550.
long long runBare(QSqlQuery &q, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args.at(i));
    if (!q.exec())
        return -1;
    return bench::readEveryValue(q);
}

// Prepares both sides once, times them in pairs through the four lambdas below, and compares the
// row counts at the end, so that a ratio is not taken from sides that read different data.
void BM_CustomerPlatform(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = cpSets().connection(e);
    // Has to come before the connection is dereferenced below.
    if (!bench::engineAvailable(state, c))
        return;
    const QDate today = QDate::currentDate();
    // The loaders get the same day as the bare quotation statement, so both sides read the same
    // week. The operator's code and name are both kOperator, as the fill stored them.
    ly::CustomerPlatformQueries q(*c, ly::CustomerPlatformOperator::read(*c, kOperator, kOperator), today);
    QSqlQuery orders = bench::bareQuery(c->rawDatabase()), quotations = bench::bareQuery(c->rawDatabase()),
              contacts = bench::bareQuery(c->rawDatabase()), events = bench::bareQuery(c->rawDatabase()),
              own = bench::bareQuery(c->rawDatabase());
    // Preparing here keeps this cost out of the bare timings; each round only binds, executes and
    // reads.
    orders.prepare(kBareOrders);
    quotations.prepare(kBareQuotations);
    contacts.prepare(kBareContacts);
    events.prepare(kBareEvents);
    own.prepare(kBareOwn);

    // The lambdas overwrite these counts in every round, so the final check sees those of the last
    // one.
    long long paneRows = 0, bareRows = 0;
    auto panes = [&] {
        QElapsedTimer t;
        t.start();
        const ly::PaneRows o = q.orders(kCustomer);
        const ly::CustomerQuotationRows cq = q.customerQuotations(kCustomer);
        const ly::PaneRows k = q.contacts(kCustomer);
        const ly::PaneRows ev = q.events(kCustomer);
        // The clock is read while the loaded rows are still alive, so neither counting nor freeing
        // them is timed.
        const double s = bench::seconds(t);
        // The fill dates 4 of the 30 quotations today (n = 7, 14, 21 and 28), which is 40 lines,
        // and the other 260 lines earlier, so both parts are needed to reach 300.
        paneRows = o.size() + cq.today.size() + cq.earlier.size() + k.size() + ev.size();
        return s;
    };
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        long long n = runBare(orders, {kCustomer});
        // Today and the six days before it are the seven days the fill used. Starting a day later
        // would lose the quotations 6, 13, 20 and 27, that is 40 lines.
        n += runBare(quotations, {kCustomer, today.addDays(-6), today});
        n += runBare(contacts, {kCustomer});
        n += runBare(events, {kCustomer});
        const double s = bench::seconds(t);
        bareRows = n;
        return s;
    };
    // Set up once outside the timed part; each fill passes the same state to the loader.
    ly::CustomerListState list;
    list.showOwn(kOperator, false);
    long long fillRows = 0, bareOwnRows = 0;
    auto fillOwn = [&] {
        QElapsedTimer t;
        t.start();
        const ly::PaneRows rows = q.customers(list);
        const double s = bench::seconds(t);
        fillRows = rows.size();
        return s;
    };
    auto bareOwn = [&] {
        QElapsedTimer t;
        t.start();
        bareOwnRows = runBare(own, {kOperator});
        return bench::seconds(t);
    };
    // Each pass takes the click pairs, then the own-fill pairs, under the names that printCpRatios
    // looks up.
    for (auto _ : state) {
        bench::keepPair(cpTimes(), "customer-platform click", "panes", "bare", engine.c_str(),
                        bench::takePairs(panes, bare));
        bench::keepPair(cpTimes(), "customer-platform own-fill", "fill", "bare", engine.c_str(),
                        bench::takePairs(fillOwn, bareOwn));
    }
    // 2,000 order lines, 300 quotation lines, 50 contacts, 200 events.
    if (paneRows != 2550 || bareRows != 2550 || fillRows != kCustomers || bareOwnRows != kCustomers)
        state.SkipWithError("the panes and the bare statements read different rows");
}

struct CpRegistrar {
    CpRegistrar()
    {
        // Only registers a function pointer, which Qt allows before an application object exists.
        qAddPostRoutine(printCpRatios);
        bench::registerAlternated("customer-platform click", BM_CustomerPlatform);
    }
};

// Its constructor runs during static initialization, so the benchmark is registered before main
// starts the runs.
const CpRegistrar cpRegistrar;

} // namespace
