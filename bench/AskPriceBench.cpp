// A new request for quotation of 300 lines saved through its store (checks,
// the materials read once, number and id, header, lines) against the same
// rows written by the fewest set-based statements in one transaction on the
// bare Qt SQL layer: the two counters' advances, the header insert and
// multi-row inserts of the lines.
// The two sides are taken in pairs; the statements the save sends at 10 and
// 300 lines are printed.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "purchasing/rfq/AskPriceStore.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
const QDate kDate(2026, 12, 17);

bench::Times &apTimes()
{
    static bench::Times times;
    return times;
}

bench::Statements &apStatements()
{
    static bench::Statements counts;
    return counts;
}

// Number 7 gives "AP00007". The fixture and the drafts both take their codes from here, so a draft
// line finds its material.
QString material(int n)
{
    return QStringLiteral("AP%1").arg(n, 5, 10, QLatin1Char('0'));
}

// The supplier comes first in a commit of its own, then the materials in one transaction. The
// drafts name supplier S001 and materials up to kLines, so both must be there before a save.
void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    ly::Transaction t(c);
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                    {QStringLiteral("ispurchase"), 1}});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &apSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("apbench"), "request for quotation",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

ly::AskPriceContext apContext()
{
    ly::AskPriceContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    return ctx;
}

// Line n asks for quantity n of material n. Only kLines materials exist, so a larger count would
// name materials the fixture lacks. Both sides of a pair are fed from a draft made here.
ly::AskPriceDraft draftOf(int lines)
{
    ly::AskPriceDraft d;
    d.header.setField(ly::AFieldDate, kDate.toString(QStringLiteral("yyyy-MM-dd")));
    d.header.setField(ly::AFieldSupplier, QStringLiteral("供应商"), QStringLiteral("S001"));
    for (int n = 1; n <= lines; ++n) {
        ly::AskPriceLine l;
        l.setCell(u"001", material(n));
        l.setCell(u"005", QString::number(n));
        l.setCell(u"006", QStringLiteral("1.3"));
        l.setCell(u"007", QStringLiteral("11.3"));
        l.setCell(u"008", kDate.addDays(10).toString(QStringLiteral("yyyy-MM-dd")));
        l.setCell(u"011", QStringLiteral("TI"));
        d.lines.append(l);
    }
    return d;
}

// The lines go before their headers. Emptying both tables ahead of every save gives each round the
// same starting size; the counters are not put back and keep rising.
void removeRequests(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Cg_AskPriceSub"));
    c.execute(QStringLiteral("DELETE FROM Cg_AskPriceMain"));
    t.commit();
}

void printApRatios()
{
    bench::printRatio(apTimes(), "purchase-analysis request-save", "store", "bare", 2);
    bench::printStatements(apStatements(), "request-for-quotation");
    std::fflush(stdout);
    apSets().close();
}

// Must equal both the columns named in the line insert and the values appended per line in
// bareSave. It cuts the flat value list into rows, so one value more or less would shift every
// later row.
constexpr int kLineWidth = 14;

// The bare save: the number counter and the id counter advanced and read
// back (the rows a save moves besides its own), the header, then the lines in
// multi-row inserts.
void bareSave(bench::PreparedSet &prepared, const ly::AskPriceDraft &d, long long id)
{
    // The number counter is kept by the year and month of today's clock, while the document itself
    // carries the fixed kDate.
    const QDate clock = QDate::currentDate();
    // The first save of a month inserts the row with 2, the next number to give; later ones add
    // one. Reading the returned row makes this side fetch the counter as well as move it.
    bench::readEveryValue(prepared.run(
        QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) VALUES (?, ?, ?, ?, 2) "
                       "ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + 1 "
                       "RETURNING NowNumber"),
        {QStringLiteral("1103"), clock.year(), clock.month(), QStringLiteral("")}));
    bench::readEveryValue(prepared.run(
        QStringLiteral("UPDATE Gy_BillNumber SET IDNow = IDNow + 1 WHERE BillCode = ? RETURNING IDNow"),
        {QStringLiteral("1103")}));
    // The id and the number made of it come from the caller; the counters above are moved for
    // their cost only.
    prepared.run(QStringLiteral("INSERT INTO Cg_AskPriceMain (AskPriceMainID, AskPriceNum, AskPriceDate, SupplierCode, "
                                "Maker) VALUES (?, ?, ?, ?, ?)"),
                 {id, QStringLiteral("B%1").arg(id), kDate.toString(Qt::ISODate), QStringLiteral("S001"),
                  QStringLiteral("张经理")});
    // Line ids start at 1 in every save. That works because the caller has emptied the table
    // beforehand.
    QVariantList values;
    int n = 0;
    const QString empty = QStringLiteral("");
    for (const ly::AskPriceLine &l : d.lines)
        values << ++n << id << l.cell(u"001") << l.cell(u"005") << l.cell(u"006") << l.cell(u"007") << l.cell(u"008")
               << QVariant() << empty << l.cell(u"011") << empty << empty << empty << empty;
    // 2000 / 14 = 142 rows an insert, at most 1988 bound values. The 300 lines go as 142, 142 and
    // 16.
    const qsizetype perInsert = 2000 / kLineWidth, rows = d.lines.size();
    for (qsizetype from = 0; from < rows; from += perInsert) {
        const int k = int(std::min(perInsert, rows - from));
        // The text depends on the row count alone, so 300 lines need two prepared statements, for
        // 142 and for 16 rows, which later rounds use again.
        prepared.run(QStringLiteral("INSERT INTO Cg_AskPriceSub (AskPriceSubID, AskPriceMainID, MNumber, Quantity, "
                                    "TaxMoney, Price, GiveDate, AvailPeriod, Consent, pinpai, fengzhuang, baozhuang, "
                                    "batch, huoqi) VALUES ") +
                         bench::valueRows(kLineWidth, k),
                     values.mid(from * kLineWidth, k * kLineWidth));
    }
}

// Counts outside the timed pairs: a new save and an edit at 10 lines, then both at 300. A save
// that reports failure makes countAction throw, which ends the benchmark with an error.
void countStatements(ly::Connection &c, const char *engine)
{
    ly::AskPriceStore store(c, apContext());
    for (const int lines : {10, kLines}) {
        removeRequests(c);
        ly::AskPriceDraft d = draftOf(lines);
        bench::countAction(apStatements(), c, "save", engine, lines == kLines,
                           [&] { return bool(store.save(d, ly::AskPriceSaveMode::New, {})); });
        // The edit starts from the document as stored, found by the id the draft carries after its
        // save; if nothing can be loaded, the saved draft itself is edited.
        ly::AskPriceDraft edited = store.load(d.id).value_or(d);
        bench::countAction(apStatements(), c, "edit", engine, lines == kLines,
                           [&] { return bool(store.save(edited, ly::AskPriceSaveMode::Edit, {})); });
    }
    removeRequests(c);
}

void BM_AskPriceSave(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = apSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::AskPriceStore store(*c, apContext());
    const ly::AskPriceDraft proto = draftOf(kLines);
    bench::PreparedSet prepared(c->rawDatabase());
    // Raised before each bare save, so the first writes id 900001 with number "B900001" and no two
    // rounds share either.
    long long bareId = 900000;
    bool failed = false;
    // Every round saves its own copy of the prototype, since a saved draft carries an id and would
    // no longer be a new one. The deletion and the settling stay outside the clock.
    auto storeRound = [&] {
        removeRequests(*c);
        ly::AskPriceDraft d = proto;
        bench::settle(*c);
        ly::BillOutcome o;
        const double s = bench::timed([&] { o = store.save(d, ly::AskPriceSaveMode::New, {}); });
        // Looked at after the clock has stopped. Only the first failure is reported, so later
        // rounds do not replace its message.
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(o.message.toStdString().c_str());
        }
        return s;
    };
    // The same clearing and settling as the store's round; the clock then takes in the
    // transaction's begin and commit around the bare statements.
    auto bare = [&] {
        removeRequests(*c);
        const long long id = ++bareId;
        bench::settle(*c);
        return bench::timedTransaction(c->rawDatabase(), [&] { bareSave(prepared, proto, id); });
    };
    for (auto _ : state)
        bench::keepPair(apTimes(), "purchase-analysis request-save", "store", "bare", engine.c_str(),
                        bench::takePairs(storeRound, bare));
    // Leaves no rows behind before the statements are counted on the same connection.
    removeRequests(*c);
    countStatements(*c, engine.c_str());
}

struct ApRegistrar {
    ApRegistrar()
    {
        qAddPostRoutine(printApRatios);
        bench::registerAlternated("purchase-analysis request-save", BM_AskPriceSave);
    }
};

// Registers while the program's globals are set up; the ratios print once the application object
// goes.
const ApRegistrar apRegistrar;

} // namespace
