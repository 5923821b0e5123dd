// Loading a stored 500-line VAT purchase invoice through its store (the view
// read, the kind from its flags, header fields and every line's cells in the
// kind's layout, red signs undone) against a bare Qt SQL loop over the same
// view query, prepared once, that reads the same columns.
//
// A new VAT invoice of 300 lines saved, audited and unaudited through its
// store and actions, each step against the fewest set-based statements that
// leave the same rows, in one transaction on the bare Qt SQL layer: the
// header and the lines copied by one insert-select each from an invoice the
// store saved from the same draft, and the materials' latest cost from the
// new lines in one update; one conditional header update and one relative
// update of the supplier's balance. Both sides are taken in pairs, step by
// step; the statements
// each action sends at 10 and 300 lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "db/Catalog.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 500;
constexpr int kWriteLines = 300;
const QString kAuditRight = QStringLiteral("Cg_pfpinput_check");
const QDate kDate(2026, 12, 17);

bench::Times &ivTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n)
{
    return QStringLiteral("IB%1").arg(n, 5, 10, QLatin1Char('0'));
}

ly::PurchaseInvoiceContext context()
{
    ly::PurchaseInvoiceContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    ctx.accYear = kDate.year();
    ctx.accPeriod = kDate.month();
    return ctx;
}

long long &invoiceId()
{
    static long long id = 0;
    return id;
}

// The invoice the bare save copies: saved by the store from draftOf(300).
long long &templateId()
{
    static long long id = 0;
    return id;
}

// A VAT invoice of supplier S001 in RMB: line n buys n of material n at 10.5
// with tax at 13 per cent.
ly::PurchaseInvoiceDraft draftOf(int lines)
{
    ly::PurchaseInvoiceDraft d;
    d.InvoiceType = 4;
    d.header.set(ly::IvFieldDate, kDate.toString(QStringLiteral("yyyy-MM-dd")));
    d.header.set(ly::IvFieldSupplier, QStringLiteral("供应商"), QStringLiteral("S001"));
    d.header.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    d.header.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
    d.header.set(ly::IvFieldMaker, QStringLiteral("张经理"));
    for (int n = 1; n <= lines; ++n) {
        ly::PurchaseInvoiceLine l;
        l.setCell(u"001", material(n));
        l.setCell(u"005", QStringLiteral("13"));
        l.setCell(u"006", QString::number(n));
        l.setCell(u"007", QStringLiteral("10.5"));
        ly::checkPurchaseInvoiceNumberCell(l, 4, u"007", 4, 2);
        d.lines.append(l);
    }
    return d;
}

void fill(ly::Connection &c)
{
    ly::registerPurchaseInvoiceProcedures();
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    {
        ly::Transaction t(c);
        for (int n = 1; n <= kLines; ++n)
            c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                        {QStringLiteral("purunitname"), QStringLiteral("PCS")},
                                                        {QStringLiteral("cess"), 13},
                                                        {QStringLiteral("ispurchase"), 1}});
        t.commit();
    }
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1')});
    for (const int lines : {kLines, kWriteLines}) {
        ly::PurchaseInvoiceDraft d = draftOf(lines);
        const ly::BillOutcome o = ly::PurchaseInvoiceStore(c, context()).save(d, ly::SaveMode::New, {});
        if (!o)
            std::fprintf(stderr, "purchase invoice bench: %s\n", o.message.toUtf8().constData());
        (lines == kLines ? invoiceId() : templateId()) = d.id;
    }
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::BenchAccountSets &ivSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("ivbench"), "purchase invoice", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = kDate;
        fill(s.DataConnect());
    });
    return sets;
}

bench::Statements &ivStatements()
{
    static bench::Statements counts;
    return counts;
}

const char *const kSteps[] = {"purchase-invoice save300", "purchase-invoice audit300", "purchase-invoice unaudit300"};

void printIvRatios()
{
    bench::printRatio(ivTimes(), "purchase-invoice load500", "load", "bare", 3);
    for (const char *what : kSteps)
        bench::printRatio(ivTimes(), what, "store", "bare", 2);
    bench::printStatements(ivStatements(), "purchase-invoice");
    std::fflush(stdout);
    ivSets().close();
}

long long storedId(ly::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT MIN(InvoiceMainID) FROM Cg_InvoiceMain")).toLongLong();
}

void BM_IvLoad(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = ivSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const long long id = storedId(*c);
    // Prepared once, as the data layer keeps its statements.
    QSqlQuery q = bench::bareQuery(c->rawDatabase());
    q.prepare(QStringLiteral("SELECT * FROM Cg_V_InvoiceBill WHERE InvoiceMainID = ? ORDER BY InvoiceSubID"));
    const auto bare = [&] {
        return bench::timed([&] {
            q.addBindValue(id);
            q.exec();
            const QSqlRecord r = q.record();
            const int cols[] = {r.indexOf(QStringLiteral("mnumber")),  r.indexOf(QStringLiteral("mname")),
                                r.indexOf(QStringLiteral("model")),    r.indexOf(QStringLiteral("purunitname")),
                                r.indexOf(QStringLiteral("taxrate")),  r.indexOf(QStringLiteral("quantity")),
                                r.indexOf(QStringLiteral("priceyb")),  r.indexOf(QStringLiteral("moneyyb")),
                                r.indexOf(QStringLiteral("taxmoneyyb")), r.indexOf(QStringLiteral("totalmoneyyb")),
                                r.indexOf(QStringLiteral("ischarge"))};
            qsizetype chars = 0;
            while (q.next())
                for (int col : cols)
                    chars += q.value(col).toString().size();
            benchmark::DoNotOptimize(chars);
        });
    };
    ly::PurchaseInvoiceStore store(*c, context());
    const auto load = [&] {
        ly::PurchaseInvoiceDraft d;
        ly::InvoiceLoad how{};
        const double took = bench::timed([&] { how = store.load(id, d); });
        if (how != ly::InvoiceLoad::Loaded || d.lines.size() != kLines)
            state.SkipWithError("the invoice did not load");
        return took;
    };
    for (auto _ : state)
        bench::keepPair(ivTimes(), "purchase-invoice load500", "load", "bare", engine.c_str(), bench::takePairs(load, bare));
}

// Untimed: every invoice the write rounds made goes.
void removeWritten(ly::Connection &c)
{
    ly::Transaction t(c);
    const QVariantList keep{invoiceId(), templateId()};
    c.execute(QStringLiteral("DELETE FROM Cg_InvoiceSub WHERE InvoiceMainID NOT IN (?, ?)"), keep);
    c.execute(QStringLiteral("DELETE FROM Cg_InvoiceMain WHERE InvoiceMainID NOT IN (?, ?)"), keep);
    t.commit();
}

// "a, b, ..." of a table's columns, `id` and `number` (when named) taken
// from two values instead of the copied row.
QString copiedColumns(ly::Connection &c, const QString &table, const QString &id, const QString &number, bool values)
{
    QStringList cols;
    for (const ly::ColumnDef &col : c.catalog().table(table)->columns) {
        const bool replaced = col.name.compare(id, Qt::CaseInsensitive) == 0 ||
                              (!number.isEmpty() && col.name.compare(number, Qt::CaseInsensitive) == 0);
        cols << (values && replaced ? QStringLiteral("?") : col.name);
    }
    return cols.join(QStringLiteral(", "));
}

struct BareInvoice {
    QString header, lines;
};

BareInvoice bareStatements(ly::Connection &c)
{
    const auto copy = [&](const QString &table, const QString &number) {
        // The replaced columns are bound in the order the table declares them.
        return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE InvoiceMainID = ?")
            .arg(table, copiedColumns(c, table, QStringLiteral("InvoiceMainID"), number, false),
                 copiedColumns(c, table, QStringLiteral("InvoiceMainID"), number, true));
    };
    return {copy(QStringLiteral("Cg_InvoiceMain"), QStringLiteral("InvoiceNum")), copy(QStringLiteral("Cg_InvoiceSub"), {})};
}

bool numberBeforeId(ly::Connection &c)
{
    for (const ly::ColumnDef &col : c.catalog().table(QStringLiteral("Cg_InvoiceMain"))->columns) {
        if (col.name.compare(u"InvoiceNum", Qt::CaseInsensitive) == 0)
            return true;
        if (col.name.compare(u"InvoiceMainID", Qt::CaseInsensitive) == 0)
            return false;
    }
    return false;
}

void bareSave(ly::Connection &c, bench::PreparedSet &prepared, const BareInvoice &sql, long long id)
{
    const QString number = QStringLiteral("FPB%1").arg(id);
    prepared.run(sql.header, numberBeforeId(c) ? QVariantList{number, id, templateId()} : QVariantList{id, number, templateId()});
    prepared.run(sql.lines, {id, templateId()});
    prepared.run(QStringLiteral("UPDATE gy_material SET newincost = ROUND(s.MoneyBb / (s.Quantity * gy_material.PurInvCon1 "
                                "/ gy_material.PurInvCon2), 8) FROM Cg_InvoiceSub s WHERE s.InvoiceMainID = ? "
                                "AND s.Mnumber = gy_material.MNumber AND s.Quantity <> 0"),
                 {id});
}

void barePost(bench::PreparedSet &prepared, long long id, int sign)
{
    prepared.run(sign > 0 ? QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = ? WHERE InvoiceMainID = ? AND Checker = ''")
                          : QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = ? WHERE InvoiceMainID = ? AND Checker <> ''"),
                 {sign > 0 ? QStringLiteral("张经理") : QStringLiteral(""), id});
    prepared.run(QStringLiteral("UPDATE Gy_Supplier SET payment = COALESCE(payment, 0) + ? * (SELECT NowValue FROM Cg_InvoiceMain "
                                "WHERE InvoiceMainID = ?) WHERE SupplierCode = ?"),
                 {sign, id, QStringLiteral("S001")});
}

QString supplierBalance(ly::Connection &c)
{
    return c.query(QStringLiteral("SELECT payment FROM Gy_Supplier WHERE SupplierCode = 'S001'")).dec(u"payment").toString();
}

void countStatements(ly::Connection &c, const char *engine)
{
    ly::PurchaseInvoiceStore store(c, context());
    ly::PurchaseInvoiceActions actions(c, context());
    for (const int lines : {10, kWriteLines}) {
        removeWritten(c);
        const bool many = lines == kWriteLines;
        ly::PurchaseInvoiceDraft d = draftOf(lines);
        bench::countAction(ivStatements(), c, "save", engine, many, [&] { return bool(store.save(d, ly::SaveMode::New, {})); });
        bench::countAction(ivStatements(), c, "audit", engine, many, [&] { return bool(actions.audit(d.id, kAuditRight)); });
        bench::countAction(ivStatements(), c, "unaudit", engine, many,
                           [&] { return bool(actions.unaudit(d.id, kAuditRight)); });
        ly::PurchaseInvoiceDraft edited;
        if (store.load(d.id, edited) != ly::InvoiceLoad::Loaded)
            edited = d;
        bench::countAction(ivStatements(), c, "edit", engine, many,
                           [&] { return bool(store.save(edited, ly::SaveMode::Edit, {})); });
        bench::countAction(ivStatements(), c, "delete", engine, many, [&] { return bool(store.remove(d.id)); });
    }
    removeWritten(c);
}

void BM_IvWrite(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *session = ivSets().session(e);
    if (!bench::engineAvailable(state, session))
        return;
    ly::Connection &c = session->DataConnect();
    const ly::SessionScope scope(*session);
    ly::PurchaseInvoiceStore store(c, context());
    ly::PurchaseInvoiceActions actions(c, context());
    const ly::PurchaseInvoiceDraft proto = draftOf(kWriteLines);
    const BareInvoice sql = bareStatements(c);
    bench::PreparedSet prepared(c.rawDatabase());
    const QString balance = supplierBalance(c);
    long long bareId = 900000;
    bool failed = false;
    const auto timed = [&c](const std::function<bool()> &step, bool &ok) {
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        ok = step() && ok;
        return double(t.nsecsElapsed()) / 1e9;
    };
    auto storeRound = [&] {
        removeWritten(c);
        ly::PurchaseInvoiceDraft d = proto;
        bool ok = true;
        bench::StepSeconds steps;
        steps.push_back(timed([&] { return bool(store.save(d, ly::SaveMode::New, {})); }, ok));
        steps.push_back(timed([&] { return bool(actions.audit(d.id, kAuditRight)); }, ok));
        steps.push_back(timed([&] { return bool(actions.unaudit(d.id, kAuditRight)); }, ok));
        if (!ok && !failed) {
            failed = true;
            state.SkipWithError("the store's save, audit or unaudit failed");
        }
        return steps;
    };
    auto bare = [&] {
        removeWritten(c);
        const long long id = ++bareId;
        const QSqlDatabase db = c.rawDatabase();
        bench::StepSeconds steps;
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { bareSave(c, prepared, sql, id); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(prepared, id, 1); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(prepared, id, -1); }));
        return steps;
    };
    for (auto _ : state) {
        const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bare);
        for (size_t i = 0; i < steps.size(); ++i)
            bench::keepPair(ivTimes(), kSteps[i], "store", "bare", engine.c_str(), steps[i]);
    }
    if (supplierBalance(c) != balance)
        state.SkipWithError("the supplier's balance moved");
    countStatements(c, engine.c_str());
}

struct IvRegistrar {
    IvRegistrar()
    {
        qAddPostRoutine(printIvRatios);
        bench::registerAlternated("purchase-invoice load500", BM_IvLoad);
        bench::registerAlternated("purchase-invoice", BM_IvWrite);
    }
};

const IvRegistrar ivRegistrar;

} // namespace
