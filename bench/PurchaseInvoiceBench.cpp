// Loading a stored 500-line VAT purchase invoice through its store (the view
// read, the kind from its flags, header fields and every line's cells in the
// kind's layout, red signs undone) against a bare Qt SQL loop over the same
// view query that reads the same columns.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "purchasing/PurchaseInvoiceLineRules.h"
#include "purchasing/PurchaseInvoiceProcs.h"
#include "purchasing/PurchaseInvoiceStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 500;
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
    ly::PurchaseInvoiceDraft d;
    d.InvoiceType = 4;
    d.header.set(ly::IvFieldDate, kDate.toString(QStringLiteral("yyyy-MM-dd")));
    d.header.set(ly::IvFieldSupplier, QStringLiteral("供应商"), QStringLiteral("S001"));
    d.header.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    d.header.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
    d.header.set(ly::IvFieldMaker, QStringLiteral("张经理"));
    for (int n = 1; n <= kLines; ++n) {
        ly::PurchaseInvoiceLine l;
        l.setCell(u"001", material(n));
        l.setCell(u"005", QStringLiteral("13"));
        l.setCell(u"006", QString::number(n));
        l.setCell(u"007", QStringLiteral("10.5"));
        ly::checkPurchaseInvoiceNumberCell(l, 4, u"007", 4, 2);
        d.lines.append(l);
    }
    const ly::BillOutcome o = ly::PurchaseInvoiceStore(c, context()).save(d, ly::SaveMode::New, {});
    if (!o)
        std::fprintf(stderr, "purchase invoice bench: %s\n", o.message.toUtf8().constData());
    invoiceId() = d.id;
}

bench::BenchAccountSets &ivSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("ivbench"), "purchase invoice",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void printIvRatios()
{
    bench::printRatio(ivTimes(), "purchase-invoice load500", "load", "bare", 3);
    std::fflush(stdout);
    ivSets().close();
}

long long storedId(ly::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT MIN(InvoiceMainID) FROM Cg_InvoiceMain")).toLongLong();
}

void BM_IvBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = ivSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const long long id = storedId(*c);
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        QSqlQuery q(c->rawDatabase());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM Cg_V_InvoiceBill WHERE InvoiceMainID = ? ORDER BY InvoiceSubID"));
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
        timer.stop();
    }
    timer.keep(ivTimes(), name, state);
}

void BM_IvLoad(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = ivSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const long long id = storedId(*c);
    ly::PurchaseInvoiceStore store(*c, context());
    bench::RoundTimer timer;
    for (auto _ : state) {
        ly::PurchaseInvoiceDraft d;
        timer.start();
        const ly::InvoiceLoad how = store.load(id, d);
        timer.stop();
        if (how != ly::InvoiceLoad::Loaded || d.lines.size() != kLines)
            state.SkipWithError("the invoice did not load");
    }
    timer.keep(ivTimes(), name, state);
}

struct IvRegistrar {
    IvRegistrar()
    {
        qAddPostRoutine(printIvRatios);
        bench::registerRatioPair("purchase-invoice load500", "bare", BM_IvBare, "load", BM_IvLoad);
    }
};

const IvRegistrar ivRegistrar;

} // namespace
