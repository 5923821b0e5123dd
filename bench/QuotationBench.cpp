// Auditing a quotation of 300 lines while the price list holds 100,000 rows,
// against the fewest set-based statements that leave the same rows, prepared
// once and run in one transaction on the bare Qt SQL layer: the header's
// conditional update, one delete of the customer's price rows of the
// quotation's materials and one insert-select of the new rows from the
// quotation's lines. Both are measured alternately, several rounds each; the
// statements the audit and the unaudit send on a quotation of 10 and of 300
// lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/QuotationActions.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kShortLines = 10;
constexpr int kCustomers = 100;
constexpr int kMaterials = 1000; // customers x materials = the price list's rows
constexpr long long kQuotationId = 1;
constexpr long long kShortQuotationId = 2; // for the statement count

// The bare audit's three statements.
const QString kAudit = QStringLiteral("UPDATE XS_QuotationMain SET Checker = ? WHERE QuotationMainId = ? "
                                      "AND COALESCE(Checker, '') = ''");
const QString kDelete = QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode IN "
                                       "(SELECT WareCode FROM XS_QuotationSub WHERE QuotationMainId = ?)");
const QString kInsert = QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                                       "CapitalUnitTaxPrice, PriceDate) "
                                       "SELECT (SELECT COALESCE(MAX(PriceListId), 0) FROM Xs_PriceList) + QuotationSubId, "
                                       "?, WareCode, Quantity, TaxUnitPrice * ?, ? FROM XS_QuotationSub "
                                       "WHERE QuotationMainId = ?");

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
    c.insertRow(QStringLiteral("XS_QuotationMain"), {{QStringLiteral("QuotationMainId"), kShortQuotationId},
                                                     {QStringLiteral("QuotationCode"), QStringLiteral("BJD0002")},
                                                     {QStringLiteral("QuotationDate"), QDate(2026, 12, 17)},
                                                     {QStringLiteral("CusCode"), customer(2)},
                                                     {QStringLiteral("exchrate"), 7}});
    for (int n = 1; n <= kLines; ++n)
        for (const long long id : {kQuotationId, kShortQuotationId})
            if (id == kQuotationId || n <= kShortLines)
                c.insertRow(QStringLiteral("XS_QuotationSub"),
                            {{QStringLiteral("QuotationMainId"), id}, {QStringLiteral("QuotationSubId"), n},
                             {QStringLiteral("WareCode"), material(n * 3)}, {QStringLiteral("Quantity"), n},
                             {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1'), QStringLiteral("管理层")});
    // The price list's next id (the customer family's counter, "3301") past
    // the rows written here, as the program's own writes would have left it.
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = '3301'"), {kCustomers * kMaterials + 1});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::BenchAccountSets &quotationSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("quotationbench"), "quotation", fill);
    return sets;
}

bench::Statements &quotationStatements()
{
    static bench::Statements counts;
    return counts;
}

void printQuotationRatios()
{
    bench::printRatio(quotationTimes(), "quotation audit300", "store", "bare", 2);
    bench::printStatements(quotationStatements(), "quotation");
    std::fflush(stdout);
    quotationSets().close();
}

// Untimed: the quotations unaudited again (the price list keeps its rows).
void unaudit(ly::Connection &c)
{
    c.execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = ''"));
}

// The price rows a round's audit writes, as the store and the bare side
// leave them, to see that both give the same.
QString priceRows(ly::Connection &c)
{
    const ly::RecordSet rs = c.query(QStringLiteral("SELECT COUNT(*) AS n, SUM(Quantity) AS q, SUM(CapitalUnitTaxPrice) AS p "
                                                    "FROM Xs_PriceList WHERE CusCode = ? AND PriceDate = ?"),
                                     {customer(1), QDate(2026, 12, 17)});
    return rs.text(0, 0) + u'/' + rs.dec(u"q").toString() + u'/' + rs.dec(u"p").toString();
}

void BM_Quotation(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = quotationSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2026, 12, 17);
    ly::QuotationActions actions(*c, ctx);
    bench::PreparedSet prepared(c->rawDatabase());
    QString storeRows, bareRows;
    bool failed = false;
    auto storeRound = [&] {
        unaudit(*c);
        bench::settle(*c);
        QElapsedTimer t;
        t.start();
        const ly::BillOutcome o = actions.audit(kQuotationId);
        const double sec = double(t.nsecsElapsed()) / 1e9;
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(("the audit failed: " + o.message.toStdString()).c_str());
        }
        storeRows = priceRows(*c);
        return sec;
    };
    auto bare = [&] {
        unaudit(*c);
        bench::settle(*c);
        const double sec = bench::timedTransaction(c->rawDatabase(), [&] {
            prepared.run(kAudit, {QStringLiteral("张经理"), kQuotationId});
            prepared.run(kDelete, {customer(1), kQuotationId});
            prepared.run(kInsert, {customer(1), 7, QDate(2026, 12, 17).toString(Qt::ISODate), kQuotationId});
        });
        bareRows = priceRows(*c);
        return sec;
    };
    for (auto _ : state)
        bench::keepPair(quotationTimes(), "quotation audit300", "store", "bare", engine.c_str(),
                        bench::alternate(9, storeRound, bare));
    if (storeRows != bareRows)
        state.SkipWithError(("the price rows differ: " + storeRows + " against " + bareRows).toStdString().c_str());
    for (const auto &[id, many] : {std::pair{kShortQuotationId, false}, std::pair{kQuotationId, true}}) {
        unaudit(*c);
        bench::countAction(quotationStatements(), *c, "audit", engine.c_str(), many, [&] { return bool(actions.audit(id)); });
        bench::countAction(quotationStatements(), *c, "unaudit", engine.c_str(), many,
                           [&] { return bool(actions.unaudit(id)); });
    }
}

struct QuotationRegistrar {
    QuotationRegistrar()
    {
        qAddPostRoutine(printQuotationRatios);
        bench::registerAlternated("quotation", BM_Quotation);
    }
};

const QuotationRegistrar quotationRegistrar;

} // namespace
