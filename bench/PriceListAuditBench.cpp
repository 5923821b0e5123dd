// Auditing a quotation of 300 lines and a contract of 200 lines while the
// price list holds 100,000 rows, each against the fewest set-based statements
// that leave the same rows, prepared once and run in one transaction on the
// bare Qt SQL layer: the header's conditional update, one delete of the
// customer's price rows of the document's materials and one insert-select of
// the new rows from the document's lines. Store and bare side are taken in
// pairs; the statements the audit and the unaudit
// send on a document of 10 and of many lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/contracts/ContractActions.h"
#include "sales/quotations/QuotationActions.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kShortLines = 10;
constexpr int kCustomers = 100;
constexpr int kMaterials = 1000; // customers x materials = the price list's rows
constexpr long long kLongId = 1;
constexpr long long kShortId = 2; // for the statement count

// A document kind whose audit writes the customer's prices. Names are this
// file's own fixed table and column names.
struct AuditedKind {
    std::string word; // "quotation", "contract"
    std::string ratio; // "quotation audit300"
    int lines;
    QString header, lines_, idColumn, lineIdColumn, codeColumn, dateColumn, numberPrefix;
    std::function<ly::BillOutcome(ly::Connection &, const ly::SalesOrderContext &, long long, bool audit)> act;

    QString auditSql() const
    {
        return QStringLiteral("UPDATE %1 SET Checker = ? WHERE %2 = ? AND COALESCE(Checker, '') = ''").arg(header, idColumn);
    }
    QString deleteSql() const
    {
        return QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode IN "
                              "(SELECT WareCode FROM %1 WHERE %2 = ?)")
            .arg(lines_, idColumn);
    }
    QString insertSql() const
    {
        return QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, "
                              "CapitalUnitTaxPrice, PriceDate) "
                              "SELECT (SELECT COALESCE(MAX(PriceListId), 0) FROM Xs_PriceList) + %3, "
                              "?, WareCode, Quantity, TaxUnitPrice * ?, ? FROM %1 WHERE %2 = ?")
            .arg(lines_, idColumn, lineIdColumn);
    }
};

const AuditedKind &quotationKind()
{
    static const AuditedKind k{
        "quotation", "quotation audit300", 300, QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"),
        QStringLiteral("QuotationMainId"), QStringLiteral("QuotationSubId"), QStringLiteral("QuotationCode"),
        QStringLiteral("QuotationDate"), QStringLiteral("BJD"),
        [](ly::Connection &c, const ly::SalesOrderContext &ctx, long long id, bool audit) {
            ly::QuotationActions a(c, ctx);
            return audit ? a.audit(id) : a.unaudit(id);
        }};
    return k;
}

const AuditedKind &contractKind()
{
    static const AuditedKind k{
        "contract", "contract audit200", 200, QStringLiteral("XS_ContractMain"), QStringLiteral("XS_ContractSub"),
        QStringLiteral("ContractMainId"), QStringLiteral("ContractSubId"), QStringLiteral("ContractCode"),
        QStringLiteral("ContractDate"), QStringLiteral("HT"),
        [](ly::Connection &c, const ly::SalesOrderContext &ctx, long long id, bool audit) {
            ly::ContractActions a(c, ctx);
            return audit ? a.audit(id) : a.unaudit(id);
        }};
    return k;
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

void fill(ly::Session &s, const AuditedKind &k)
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
    for (const auto &[doc, cus] : {std::pair{kLongId, 1}, std::pair{kShortId, 2}})
        c.insertRow(k.header, {{k.idColumn, doc},
                               {k.codeColumn, k.numberPrefix + QString::number(doc).rightJustified(4, u'0')},
                               {k.dateColumn, QDate(2026, 12, 17)},
                               {QStringLiteral("CusCode"), customer(cus)},
                               {QStringLiteral("exchrate"), 7}});
    for (int n = 1; n <= k.lines; ++n)
        for (const long long doc : {kLongId, kShortId})
            if (doc == kLongId || n <= kShortLines)
                c.insertRow(k.lines_, {{k.idColumn, doc}, {k.lineIdColumn, n},
                                       {QStringLiteral("WareCode"), material(n * 3)}, {QStringLiteral("Quantity"), n},
                                       {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(800, u'1'), QStringLiteral("管理层")});
    // The price list's next id (the customer family's counter, "3301") past
    // the rows written here, as the program's own writes would have left it.
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = '3301'"), {kCustomers * kMaterials + 1});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

struct KindRun {
    const AuditedKind &kind;
    bench::Times times;
    bench::Statements statements;
    bench::BenchAccountSets sets;
    explicit KindRun(const AuditedKind &k)
        : kind(k), sets(QString::fromStdString(k.word + "bench"), k.word, [&k](ly::Session &s) { fill(s, k); })
    {
    }
};

KindRun &quotationRun()
{
    static KindRun r(quotationKind());
    return r;
}

KindRun &contractRun()
{
    static KindRun r(contractKind());
    return r;
}

void printRatios()
{
    for (KindRun *r : {&quotationRun(), &contractRun()}) {
        bench::printRatio(r->times, r->kind.ratio, "store", "bare", 2);
        bench::printStatements(r->statements, r->kind.word.c_str(), r->kind.lines);
        std::fflush(stdout);
        r->sets.close();
    }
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

void measure(benchmark::State &state, KindRun &r, ly::Engine e, const std::string &engine)
{
    const AuditedKind &k = r.kind;
    ly::Connection *c = r.sets.connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2026, 12, 17);
    // Untimed: the documents unaudited again (the price list keeps its rows).
    const QString unaudit = QStringLiteral("UPDATE %1 SET Checker = ''").arg(k.header);
    bench::PreparedSet prepared(c->rawDatabase());
    QString storeRows, bareRows;
    bool failed = false;
    auto storeRound = [&] {
        c->execute(unaudit);
        bench::settle(*c);
        ly::BillOutcome o;
        const double sec = bench::timed([&] { o = k.act(*c, ctx, kLongId, true); });
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(("the audit failed: " + o.message.toStdString()).c_str());
        }
        storeRows = priceRows(*c);
        return sec;
    };
    auto bare = [&] {
        c->execute(unaudit);
        bench::settle(*c);
        const double sec = bench::timedTransaction(c->rawDatabase(), [&] {
            prepared.run(k.auditSql(), {QStringLiteral("张经理"), kLongId});
            prepared.run(k.deleteSql(), {customer(1), kLongId});
            prepared.run(k.insertSql(), {customer(1), 7, QDate(2026, 12, 17).toString(Qt::ISODate), kLongId});
        });
        bareRows = priceRows(*c);
        return sec;
    };
    for (auto _ : state)
        bench::keepPair(r.times, k.ratio, "store", "bare", engine.c_str(), bench::takePairs(storeRound, bare));
    if (storeRows != bareRows)
        state.SkipWithError(("the price rows differ: " + storeRows + " against " + bareRows).toStdString().c_str());
    for (const auto &[id, many] : {std::pair{kShortId, false}, std::pair{kLongId, true}}) {
        c->execute(unaudit);
        bench::countAction(r.statements, *c, "audit", engine.c_str(), many, [&] { return bool(k.act(*c, ctx, id, true)); });
        bench::countAction(r.statements, *c, "unaudit", engine.c_str(), many,
                           [&] { return bool(k.act(*c, ctx, id, false)); });
    }
}

void BM_Quotation(benchmark::State &state, ly::Engine e, std::string engine) { measure(state, quotationRun(), e, engine); }
void BM_Contract(benchmark::State &state, ly::Engine e, std::string engine) { measure(state, contractRun(), e, engine); }

struct PriceListAuditRegistrar {
    PriceListAuditRegistrar()
    {
        qAddPostRoutine(printRatios);
        bench::registerAlternated("quotation", BM_Quotation);
        bench::registerAlternated("contract", BM_Contract);
    }
};

const PriceListAuditRegistrar priceListAuditRegistrar;

} // namespace
