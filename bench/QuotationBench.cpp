// Auditing a quotation of 200 lines while the price list holds 100,000 rows,
// against the same statements as the engine runs them fastest: the header's
// update, the read of the lines and, per material, the price list's delete and
// insert, prepared once and run in one transaction on the bare Qt SQL layer.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/QuotationActions.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 200;
constexpr int kCustomers = 100;
constexpr int kMaterials = 1000; // customers x materials = the price list's rows
constexpr long long kQuotationId = 1;

const QString kDelete = QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode = ?");
const QString kInsert = QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                       "CapitalUnitTaxPrice, PriceDate) "
                                       "SELECT COALESCE(MAX(PriceListId), 0) + 1, ?, ?, ?, ?, ? FROM Xs_PriceList");

bench::Times &quotationTimes()
{
    static bench::Times times;
    return times;
}

QString customer(int n) { return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')); }
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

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
    long long id = 0;
    for (int cu = 1; cu <= kCustomers; ++cu)
        for (int m = 1; m <= kMaterials; ++m)
            run(q, {++id, customer(cu), material(m), 5, QStringLiteral("1.5"), QDate(2026, 1, 1)});
    db.commit();

    ly::Transaction t(c);
    c.insertRow(QStringLiteral("XS_QuotationMain"), {{QStringLiteral("QuotationMainId"), kQuotationId},
                                                     {QStringLiteral("QuotationCode"), QStringLiteral("BJD0001")},
                                                     {QStringLiteral("QuotationDate"), QDate(2026, 12, 17)},
                                                     {QStringLiteral("CusCode"), customer(1)},
                                                     {QStringLiteral("exchrate"), 7}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("XS_QuotationSub"),
                    {{QStringLiteral("QuotationMainId"), kQuotationId}, {QStringLiteral("QuotationSubId"), n},
                     {QStringLiteral("WareCode"), material(n * 3)}, {QStringLiteral("Quantity"), n},
                     {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1'), QStringLiteral("管理层")});
    t.commit();
}

bench::BenchAccountSets &quotationSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("quotationbench"), "quotation", fill);
    return sets;
}

void printQuotationRatios()
{
    bench::printRatio(quotationTimes(), "quotation audit200", "audit", "bare", 2);
    std::fflush(stdout);
    quotationSets().close();
}

void unaudit(ly::Connection &c)
{
    c.execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = '' WHERE QuotationMainId = ?"), {kQuotationId});
}

void BM_QuotationBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = quotationSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    QSqlDatabase &db = c->rawDatabase();
    bench::RoundTimer timer;
    for (auto _ : state) {
        unaudit(*c);
        timer.start();
        db.transaction();
        QSqlQuery update(db), lines = bench::bareQuery(db), del(db), ins(db);
        update.prepare(QStringLiteral("UPDATE XS_QuotationMain SET Checker = ? WHERE QuotationMainId = ? "
                                      "AND COALESCE(Checker, '') = ''"));
        run(update, {QStringLiteral("张经理"), kQuotationId});
        lines.prepare(QStringLiteral("SELECT WareCode, Quantity, TaxUnitPrice FROM XS_QuotationSub "
                                     "WHERE QuotationMainId = ? ORDER BY QuotationSubId"));
        run(lines, {kQuotationId});
        QVector<QVariantList> rows;
        while (lines.next())
            rows.append({lines.value(0), lines.value(1), lines.value(2)});
        del.prepare(kDelete);
        ins.prepare(kInsert);
        for (const QVariantList &r : rows) {
            run(del, {customer(1), r.at(0)});
            run(ins, {customer(1), r.at(0), r.at(1), r.at(2).toDouble() * 7, QDate(2026, 12, 17)});
        }
        db.commit();
        timer.stop();
        if (rows.size() != kLines)
            state.SkipWithError("the lines were not read");
    }
    timer.keep(quotationTimes(), name, state);
}

void BM_QuotationAudit(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = quotationSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2026, 12, 17);
    ly::QuotationActions actions(*c, ctx);
    bench::RoundTimer timer;
    for (auto _ : state) {
        unaudit(*c);
        timer.start();
        const ly::BillOutcome o = actions.audit(kQuotationId);
        timer.stop();
        if (!o)
            state.SkipWithError(("the audit failed: " + o.message.toStdString()).c_str());
    }
    timer.keep(quotationTimes(), name, state);
}

struct QuotationRegistrar {
    QuotationRegistrar()
    {
        qAddPostRoutine(printQuotationRatios);
        bench::registerRatioPair("quotation audit200", "bare", BM_QuotationBare, "audit", BM_QuotationAudit);
    }
};

const QuotationRegistrar quotationRegistrar;

} // namespace
