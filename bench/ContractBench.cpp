// Auditing a contract of 200 lines while the price list holds 100,000 rows,
// against the fewest statements the audit can be: the header's update, the
// read of the lines, one set-based delete of the customer's rows of those
// materials and one multi-row insert, in one transaction on the bare Qt SQL
// layer.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/ContractActions.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

// The contract's lines use material numbers n * 3, so three times this count must stay within
// kMaterials: 200 lines reach M00600 of 1000.
constexpr int kLines = 200;
constexpr int kCustomers = 100;
constexpr int kMaterials = 1000; // customers x materials = the price list's rows
constexpr long long kContractId = 1;

// Both benchmarks put their times here and printContractRatios reads them. As a local static it is
// built on first use, so it does not depend on the order in which globals are initialised.
bench::Times &contractTimes()
{
    static bench::Times times;
    return times;
}

// Codes are padded with zeros to a fixed width: customer(1) gives C0001 and material(3) gives
// M00003. The fixture and the timed statements both build their codes here, so they name the same
// rows.
QString customer(int n) { return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')); }
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

// Expects a statement already prepared and binds by position from 0, so a loop can run one query
// again with new values. A failure throws the driver's message and stops the caller at once.
void run(QSqlQuery &q, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    QSqlDatabase &db = c.rawDatabase();
    // One transaction around these 101,100 inserts avoids a commit per row. It must be committed
    // before ly::Transaction starts on the same connection, since neither engine nests plain
    // transactions.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES (?, ?)"));
    for (int n = 1; n <= kCustomers; ++n)
        run(q, {customer(n), QStringLiteral("客户%1").arg(n)});
    q.prepare(QStringLiteral("INSERT INTO gy_material (MNumber, MName) VALUES (?, ?)"));
    for (int n = 1; n <= kMaterials; ++n)
        run(q, {material(n), QStringLiteral("型号%1").arg(n)});
    q.prepare(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, CapitalUnitTaxPrice, "
                             "PriceDate) VALUES (?, ?, ?, ?, ?, ?)"));
    // Ids run customer by customer from 1 to 100,000, so C0002 with M00003 gets 1003. Every
    // customer has one row per material, which gives an audit exactly 200 rows to replace.
    long long id = 0;
    for (int cu = 1; cu <= kCustomers; ++cu)
        for (int m = 1; m <= kMaterials; ++m)
            run(q, {++id, customer(cu), material(m), 5, QStringLiteral("1.5"), QDate(2026, 1, 1)});
    db.commit();

    ly::Transaction t(c);
    // The price list's id counter moves past the rows made above.
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillType = "
                             "(SELECT BillType FROM Gy_BillNumber WHERE BillCode = '3301')"),
              {id + 1});
    // BM_ContractBare repeats this customer, the rate 7 and the date as constants instead of
    // reading them, so a change here has to be made there too.
    c.insertRow(QStringLiteral("XS_ContractMain"), {{QStringLiteral("ContractMainId"), kContractId},
                                                    {QStringLiteral("ContractCode"), QStringLiteral("HT0001")},
                                                    {QStringLiteral("ContractDate"), QDate(2026, 12, 17)},
                                                    {QStringLiteral("CusCode"), customer(1)},
                                                    {QStringLiteral("exchrate"), 7}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("XS_ContractSub"),
                    {{QStringLiteral("ContractMainId"), kContractId}, {QStringLiteral("ContractSubId"), n},
                     {QStringLiteral("WareCode"), material(n * 3)}, {QStringLiteral("Quantity"), n},
                     {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")}});
    // The code and name are the ones BM_ContractAudit puts in its context.
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(800, u'1'), QStringLiteral("管理层")});
    t.commit();
}

bench::BenchAccountSets &contractSets()
{
    // Both benchmarks get their connection from this one object and so work on the same contract.
    // Each round leaves it audited, which is why each begins with unaudit.
    static bench::BenchAccountSets sets(QStringLiteral("contractbench"), "contract", fill);
    return sets;
}

// Registered as a Qt post routine, so it runs while QCoreApplication is being destroyed, when the
// benchmarks are done. The account sets are closed last.
void printContractRatios()
{
    bench::printRatio(contractTimes(), "contract audit200", "audit", "bare", 2);
    std::fflush(stdout);
    contractSets().close();
}

// Only the header is reset. The bare side's price rows need no undoing: its next round deletes the
// 200 it inserted and puts 200 back, so the table keeps its size.
void unaudit(ly::Connection &c)
{
    c.execute(QStringLiteral("UPDATE XS_ContractMain SET Checker = '' WHERE ContractMainId = ?"), {kContractId});
}

void BM_ContractBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = contractSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    QSqlDatabase &db = c->rawDatabase();
    // New ids start far above the fixture's 1 to 100,000. A repeated call may start from the same
    // number, because the rows an earlier call left are deleted before the first insert.
    long long nextId = 100000000;
    bench::RoundTimer timer;
    for (auto _ : state) {
        unaudit(*c);
        timer.start();
        db.transaction();
        QSqlQuery update(db), lines = bench::bareQuery(db), del(db), ins(db);
        // The last condition lets only an unaudited contract be updated, and COALESCE makes a NULL
        // Checker count as empty.
        update.prepare(QStringLiteral("UPDATE XS_ContractMain SET Checker = ? WHERE ContractMainId = ? "
                                      "AND COALESCE(Checker, '') = ''"));
        run(update, {QStringLiteral("张经理"), kContractId});
        lines.prepare(QStringLiteral("SELECT WareCode, Quantity, TaxUnitPrice FROM XS_ContractSub "
                                     "WHERE ContractMainId = ? ORDER BY ContractSubId"));
        run(lines, {kContractId});
        QVector<QVariantList> rows;
        while (lines.next())
            rows.append({lines.value(0), lines.value(1), lines.value(2)});
        QStringList marks, values;
        QVariantList delArgs{customer(1)}, insArgs;
        // One pass builds both statements: 200 lines give 201 delete arguments, the customer
        // first, and 1,200 insert arguments, six per row. The price is in home currency: 11.7 * 7
        // = 81.9.
        for (const QVariantList &r : rows) {
            marks << QStringLiteral("?");
            values << QStringLiteral("(?, ?, ?, ?, ?, ?)");
            delArgs << r.at(0);
            insArgs << ++nextId << customer(1) << r.at(0) << r.at(1) << r.at(2).toDouble() * 7 << QDate(2026, 12, 17);
        }
        del.prepare(QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode IN (%1)")
                        .arg(marks.join(u',')));
        run(del, delArgs);
        ins.prepare(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                   "CapitalUnitTaxPrice, PriceDate) VALUES ") +
                    values.join(u','));
        run(ins, insArgs);
        db.commit();
        timer.stop();
        // Checked after the clock has stopped. With fewer lines read, the statements would be
        // shorter and the comparison unfair.
        if (rows.size() != kLines)
            state.SkipWithError("the lines were not read");
    }
    timer.keep(contractTimes(), name, state);
}

void BM_ContractAudit(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = contractSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2026, 12, 17);
    // Built once, outside the rounds, so the clock covers the audit call alone.
    ly::ContractActions actions(*c, ctx);
    bench::RoundTimer timer;
    for (auto _ : state) {
        unaudit(*c);
        timer.start();
        const ly::BillOutcome o = actions.audit(kContractId);
        timer.stop();
        if (!o)
            state.SkipWithError(("the audit failed: " + o.message.toStdString()).c_str());
    }
    timer.keep(contractTimes(), name, state);
}

struct ContractRegistrar {
    ContractRegistrar()
    {
        // The constructor runs during static initialisation, before main, so the pair is
        // registered by the time the benchmarks start. The labels are the ones printContractRatios
        // asks for.
        qAddPostRoutine(printContractRatios);
        bench::registerRatioPair("contract audit200", "bare", BM_ContractBare, "audit", BM_ContractAudit);
    }
};

const ContractRegistrar contractRegistrar;

} // namespace
