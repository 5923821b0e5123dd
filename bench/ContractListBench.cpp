// The contract list over 20,000 contracts of five lines each and 40,000
// sales orders made from them (two per contract, two lines each): every
// condition of its query dialog set, the contract number as a prefix, from
// the dialog's OK to the grid filled; against one hand-written statement of
// the same joined rows on the tables' indexes, limited to one screen of rows.
// Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/contracts/ContractList.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// These sizes depend on each other: the numbers table in fill holds contracts times lines, 100,000
// numbers, and must also cover the two lines of every order, 80,000.
constexpr int kContracts = 20000;
constexpr int kLinesPerContract = 5;
constexpr int kOrders = 40000;
// Used both as the LIMIT of the bare statement and as the fewest rows the list must show for the
// comparison to count.
constexpr int kScreenRows = 30;

// Runs SQL text directly, without bound values, and throws the driver's message on failure, so a
// broken fixture stops the run before anything is timed.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Contracts, lines, orders and order lines made by the server itself from a
// numbers table, one statement per table.
void fill(ly::Connection &c)
{
    // Lets the small master tables be written as short name and value pairs, turned into the map
    // that insertRow takes.
    const auto row = [&c](const char *table, std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap m;
        for (const auto &[k, v] : values)
            m.insert(QString::fromLatin1(k), v);
        c.insertRow(QString::fromLatin1(table), m);
    };
    // These codes are repeated as literals in the big inserts below and in the benchmark's
    // conditions. A code changed in one place only would lose its name in the joins or match no
    // contract.
    row("Gy_Customer", {{"CusCode", QStringLiteral("C001")}, {"CusName", QStringLiteral("深圳华强电子")}});
    row("Gy_Customer", {{"CusCode", QStringLiteral("C002")}, {"CusName", QStringLiteral("中兴通讯")}});
    row("Gy_Department", {{"DeptCode", QStringLiteral("1")}, {"DeptName", QStringLiteral("销售部")}});
    row("Gy_Person", {{"PersonCode", QStringLiteral("002")}, {"PersonName", QStringLiteral("李丽")}});
    row("Xs_SellType", {{"SellTypeCode", QStringLiteral("01")}, {"SellTypeName", QStringLiteral("普通销售")}});
    row("Xs_ContractType", {{"ContractTypeCode", QStringLiteral("01")}, {"ContractTypeName", QStringLiteral("年度合同")}});
    row("Gy_ForeignCurrency", {{"ForeignCurrCode", QStringLiteral("USD")}, {"ForeignCurrName", QStringLiteral("美元")},
                               {"AccRate", 7}, {"ConvertFlag", 0}, {"i_id", 2}});
    for (int m = 1; m <= kLinesPerContract; ++m)
        row("gy_material", {{"MNumber", QStringLiteral("M00%1").arg(m)}, {"MName", QStringLiteral("物料%1").arg(m)},
                            {"model", QStringLiteral("SOP8")}, {"saleunitname", QStringLiteral("PCS")}});

    // The two engines share all the SQL below except date arithmetic, which the day helper writes
    // for each.
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kContracts * kLinesPerContract;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass doubles the table by adding a shifted copy: 1, then 1 to 2, then 1 to 4. After
    // 65,536 the WHERE cuts the last copy at 100,000, so 17 inserts replace 100,000.
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    // Gives SQL for a start date plus a computed number of days. The result goes through further
    // arg() calls, so a modulo sign inside it needs a space after it: "i %3" would be taken for a
    // placeholder.
    const auto day = [pg](const QString &from, const QString &days) {
        return pg ? QStringLiteral("DATE '%1' + (%2)").arg(from, days)
                  : QStringLiteral("date('%1', '+' || (%2) || ' days')").arg(from, days);
    };
    // Every second contract audited, every tenth closed; customer C002 on every third.
    run(q, QStringLiteral("INSERT INTO XS_ContractMain (ContractMainId, KjYear, Period, ContractCode, ContractDate, "
                          "CusCode, SellTypeCode, DeptCode, PersonCode, ForeignCurrCode, exchrate, ConVertFlag, "
                          "ContractTypeCode, FinishDate, Maker, Checker, Closer) "
                          "SELECT i, 2024, 1, 'HT' || (100000 + i), %1, CASE WHEN i % 3 = 0 THEN 'C002' ELSE 'C001' END, "
                          "'01', '1', '002', 'USD', 7, 0, '01', %2, '张经理', "
                          "CASE WHEN i % 2 = 0 THEN '张经理' ELSE '' END, CASE WHEN i % 10 = 0 THEN '张经理' ELSE '' END "
                          "FROM bench_n WHERE i <= %3")
               .arg(day(QStringLiteral("2024-01-01"), QStringLiteral("i % 365")),
                    day(QStringLiteral("2024-06-01"), QStringLiteral("i % 365")))
               .arg(kContracts));
    run(q, QStringLiteral("INSERT INTO XS_ContractSub (ContractMainId, ContractSubId, ContractCode, WareCode, Quantity, "
                          "TaxUnitPrice, TaxMoney, TaxRate, WholeMoney, UnitPrice, ContractMoney, PrepareDate, "
                          "capitalTaxUnitPrice, capitalTax, capitalWholeMoney) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'HT' || (100000 + (i - 1) / %1 + 1), "
                          "'M00' || ((i - 1) % %1 + 1), 100, 11.7, 170, 0.17, 1170, 10, 1000, %2, 81.9, 1190, 8190 "
                          "FROM bench_n")
               .arg(kLinesPerContract)
               .arg(day(QStringLiteral("2024-07-01"), QStringLiteral("i % 30"))));
    // The modulo wraps round after 20,000, so orders 1 and 20001 both belong to contract 1, and
    // every contract gets exactly two.
    run(q, QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, CusCode, exchrate, "
                          "ConTractMainID, ContractCode) "
                          "SELECT i, 'XSD' || i, %1, 'C001', 7, (i - 1) % %2 + 1, 'HT' || (100000 + (i - 1) % %2 + 1) "
                          "FROM bench_n WHERE i <= %3")
               .arg(day(QStringLiteral("2024-02-01"), QStringLiteral("i % 300")))
               .arg(kContracts)
               .arg(kOrders));
    // Each order holds M001 and M002 only. A contract's M001 line therefore joins to two order
    // lines, while its lines for M003 to M005 find none.
    run(q, QStringLiteral("INSERT INTO XS_OrderBillSub (OrderBillMainId, OrderBillSubId, OrderCode, WareCode, "
                          "Quantity, ConsignQuantity) "
                          "SELECT (i - 1) / 2 + 1, (i - 1) % 2 + 1, 'XSD' || ((i - 1) / 2 + 1), 'M00' || ((i - 1) % 2 + 1), "
                          "50, 20 FROM bench_n WHERE i <= %1")
               .arg(kOrders * 2));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Gives the planner statistics of the filled tables. Without them it could choose its indexes
    // on guesses about their size.
    run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &listSets()
{
    // The operator, business date and amount format are set on the session before the rows are
    // made, so the list window later opens with them in place.
    static bench::BenchAccountSets sets(QStringLiteral("contractlistbench"), "contract list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        s.params.Int_AmountWidth = 16;
        s.params.Int_AmountDecimals = 2;
        fill(s.DataConnect());
    });
    return sets;
}

// Results by engine name. An engine that was not run has no entry, which printListRatios relies on
// to leave it out.
std::map<std::string, bench::Pairs> &listTimes()
{
    static std::map<std::string, bench::Pairs> times;
    return times;
}

void printListRatios()
{
    // Uses find rather than the subscript operator, which would add an empty entry for an engine
    // without results and print a line for it.
    for (const bench::EngineName &eng : bench::kEngines)
        if (const auto it = listTimes().find(eng.name); it != listTimes().end())
            bench::printRatioLine(std::string("contract list ") + eng.name, "list/indexed", "2", it->second);
    std::fflush(stdout);
    listSets().close();
}

using bench::seconds;

// The same rows as the list's: contract line, header names and the order
// lines of the contract's orders for its goods, on the contracts' number
// index, one screen of them.
const QString kIndexed = QStringLiteral(
    "SELECT m.ContractMainId, m.ContractDate, m.ContractCode, c.CusName, d.DeptName, p.PersonName, st.SellTypeName, "
    "ct.ContractTypeName, g.MName, g.model, g.saleunitname, s.Quantity, s.capitalTaxUnitPrice, s.capitalWholeMoney, "
    "s.capitalTax, b.Quantity, b.ConsignQuantity, m.Checker, m.Closer, m.CloseDate, m.QuotationCode, s.PrepareDate "
    "FROM XS_ContractMain m%2 JOIN XS_ContractSub s ON s.ContractMainId = m.ContractMainId "
    "LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode "
    "LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode "
    "LEFT JOIN Xs_ContractType ct ON ct.ContractTypeCode = m.ContractTypeCode "
    "LEFT JOIN gy_material g ON g.MNumber = s.WareCode "
    "LEFT JOIN XS_OrderBillMain bm ON bm.ConTractMainID = m.ContractMainId AND EXISTS (SELECT 1 FROM XS_OrderBillSub x "
    "WHERE x.OrderBillMainId = bm.OrderBillMainId AND x.WareCode = s.WareCode) "
    "LEFT JOIN XS_OrderBillSub b ON b.OrderBillMainId = bm.OrderBillMainId AND b.WareCode = s.WareCode "
    "WHERE m.ContractCode >= ? AND m.ContractCode < ? AND m.ContractDate >= ? AND m.ContractDate <= ? "
    "AND m.CusCode = ? AND s.WareCode = ? AND m.ContractTypeCode = ? AND m.DeptCode = ? AND m.PersonCode = ? "
    "AND m.SellTypeCode = ? AND m.FinishDate >= ? AND m.FinishDate <= ? AND m.Checker <> '' AND m.Closer = '' "
    "ORDER BY m.ContractDate, m.ContractCode, s.ContractSubId LIMIT %1");

// Opens the real list window once, sets its dialog once, and then times only the query and the
// filling of the grid against the bare statement. Both sides run in this one function because
// takePairs alternates them.
void BM_ContractList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = listSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    // Locals are destroyed in reverse order, so the list goes first, then the registry's scope,
    // the registry and last the session's scope. Keep this order: the window must not outlive what
    // it was opened under.
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerContractListWindows(registry);
    ly::WindowRegistryScope registryScope(registry);
    ly::Xs_C_ContractList list;
    // The list lives on the stack. If closing it deleted it, the close() at the end would free
    // memory that was never allocated on the heap.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    ly::QueryDialog *q = list.queryDialog();
    using F = ly::Xs_C_ContractQuery;
    // A field takes the text shown and, for coded fields, the code as its tag. The bare statement
    // compares with the codes.
    const auto set = [q](int field, const QString &text, const QString &tag = {}) {
        q->field(field)->setValue(text, tag);
    };
    set(F::DateFrom, QStringLiteral("2024-01-01"));
    set(F::DateTo, QStringLiteral("2024-12-31"));
    set(F::ContractCode, QStringLiteral("HT1001"));
    set(F::Customer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    set(F::WareCode, QStringLiteral("M001"));
    set(F::ContractType, QStringLiteral("年度合同"), QStringLiteral("01"));
    set(F::Department, QStringLiteral("销售部"), QStringLiteral("1"));
    set(F::Salesperson, QStringLiteral("李丽"), QStringLiteral("002"));
    set(F::SellType, QStringLiteral("普通销售"), QStringLiteral("01"));
    set(F::FinishFrom, QStringLiteral("2024-01-01"));
    set(F::FinishTo, QStringLiteral("2025-12-31"));
    q->Opt_Check[2]->setChecked(true);
    q->Opt_Check[4]->setChecked(true);

    // The order follows the twelve question marks of kIndexed; Checker and Closer are tested there
    // by fixed text and take no argument. The number's prefix becomes a half-open range: HT1001 up
    // to but not including HT1002 covers HT100100 to HT100199. Dates are ISO text, which sorts in
    // date order.
    const QVariantList args{QStringLiteral("HT1001"), QStringLiteral("HT1002"), QStringLiteral("2024-01-01"),
                            QStringLiteral("2024-12-31"), QStringLiteral("C001"), QStringLiteral("M001"),
                            QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("002"), QStringLiteral("01"),
                            QStringLiteral("2024-01-01"), QStringLiteral("2025-12-31")};
    // SQLite plans a closed range without looking at its bounds and would
    // walk the date index, which gives the order; the number's prefix is the
    // narrow condition here, so its index is named.
    const QString indexed =
        kIndexed.arg(kScreenRows)
            .arg(e == ly::Engine::SQLite ? QStringLiteral(" INDEXED BY uq_xs_contractmain_contractcode") : QString());
    // Written by ok and read by bare, so ok has to run before the first bare. Until then it is -1,
    // which no row count can match.
    long long listed = -1;
    // The time covers the dialog's range check, the query and the filling of the grid. It is taken
    // before the rows are counted, and the fixed heading rows are left out of the count.
    auto ok = [&] {
        QElapsedTimer t;
        t.start();
        if (!q->CheckQueryRanges())
            state.SkipWithError("the dialog refused its conditions");
        list.runQuery(0);
        const double sec = seconds(t);
        listed = list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows();
        return sec;
    };
    // Declared outside the lambda so that one set serves every round of the bare side.
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        const long long rows = prepared.rows(indexed, args);
        const double sec = seconds(t);
        // Only the number of rows is compared, not their contents. A list of 52 rows calls for 30
        // here, a list of 12 would call for 12.
        if (rows != std::min<long long>(kScreenRows, listed))
            state.SkipWithError("the indexed statement did not find the list's first screen");
        return sec;
    };
    // A first run whose time is thrown away: it sets the row count that bare checks against, and
    // the first measured round does not pay for a cold start.
    ok();
    // The bare statement's conditions leave 26 of the 100 contracts with this prefix: even
    // numbers, not multiples of 10 or 3. Two orders each make 52 rows, so its LIMIT really cuts.
    // With less than a screen, the limit would have no effect.
    if (listed < kScreenRows)
        state.SkipWithError("the conditions leave less than a screen");
    // Each iteration replaces the engine's earlier pairs, so the last one is what gets printed.
    for (auto _ : state)
        listTimes()[engine] = bench::takePairs(ok, bare);
    // The window is closed before the registry lets go of the kinds still live, and both happen
    // while the registry's scope is in force.
    list.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

struct ListRegistrar {
    ListRegistrar()
    {
        // Set up before main by the global object below. The printing waits for the end of the
        // application, when the results of all engines that ran are in the map.
        qAddPostRoutine(printListRatios);
        bench::registerAlternated("contract list", BM_ContractList);
    }
};

const ListRegistrar listRegistrar;

} // namespace
