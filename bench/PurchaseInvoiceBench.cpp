// Loading a stored 500-line VAT purchase invoice through its store (the view
// read, the kind from its flags, header fields and every line's cells in the
// kind's layout, red signs undone) against a bare Qt SQL loop over the same
// view query, prepared once, that reads the same columns.
//
// A new VAT invoice of 300 lines saved, audited and unaudited through its
// store and actions, each step against the fewest set-based statements that
// do the action's whole work and leave the same rows, in one transaction on
// the bare Qt SQL layer. The save binds the same typed header and 300 typed
// lines the store is given (read once from an invoice the store saved from
// the same draft): the period of the invoice date found open (share-locked
// on PostgreSQL) and the month's number taken in one upsert, the id in one
// update, the header by one insert-select that takes the supplier's payable
// account (or the default), the lines by multi-row insert-selects that take
// each material's accounts (or the defaults) and insert only purchasable
// materials, each new line's cost recorded with the cost it replaces in one
// insert-select, and the materials' latest cost from the new lines in one
// update. The audit and the unaudit: the right checked and its use logged
// (one statement), one header update conditional on its state (for the
// unaudit not posted nor taken over by payables), no settlement date, no
// settlement naming it and its period there and open (the update locks the
// header and, on PostgreSQL, its sub-select share-locks the period's row;
// SQLite's writing transaction holds the file), and one relative update of
// the supplier's balance.
// Both sides are taken in pairs, step by step; the statements each action
// sends at 10 and 300 lines are printed too.
//
// On the durable server (BenchSupport.h): a new invoice of 10 lines saved
// and one of 300 saved and audited, against the same bare sides.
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
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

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

// The lines on the durable server, by their what.
bench::DurableFigures &ivDurable()
{
    static bench::DurableFigures figures;
    return figures;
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
            throw std::runtime_error("purchase invoice bench: " + o.message.toStdString());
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
    bench::printDurable(ivDurable());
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
    c.execute(QStringLiteral("DELETE FROM Cg_NewInCostSet WHERE InvoiceMainID NOT IN (?, ?)"), keep);
    c.execute(QStringLiteral("DELETE FROM Cg_InvoiceSub WHERE InvoiceMainID NOT IN (?, ?)"), keep);
    c.execute(QStringLiteral("DELETE FROM Cg_InvoiceMain WHERE InvoiceMainID NOT IN (?, ?)"), keep);
    t.commit();
}

// The header fields and the line cells a save is handed, as the columns
// they fill; the rest the save finds itself (id, number, period, accounts).
const QStringList kTypedHeader{
    QStringLiteral("AccRate"),       QStringLiteral("ChalkitupMan"),  QStringLiteral("ChargeDept"),
    QStringLiteral("Checker"),       QStringLiteral("DeptCode"),      QStringLiteral("ForeignCurrCode"),
    QStringLiteral("InvoiceCode"),   QStringLiteral("InvoiceDate"),   QStringLiteral("InvoiceFlag"),
    QStringLiteral("InvoiceKind"),   QStringLiteral("InvoiceNumZs"),  QStringLiteral("InvoiceSort"),
    QStringLiteral("Maker"),         QStringLiteral("NowValue"),      QStringLiteral("NowValueFor"),
    QStringLiteral("OrderFormMainID"), QStringLiteral("OrderFormNum"), QStringLiteral("PayCode"),
    QStringLiteral("PeriodStarFlag"), QStringLiteral("PersonCode"),   QStringLiteral("PurTypeCode"),
    QStringLiteral("Remark"),        QStringLiteral("SSCode"),        QStringLiteral("SupplierCode"),
    QStringLiteral("TransferWayCode")};
const QStringList kTypedLine{QStringLiteral("InvoiceSubID"), QStringLiteral("Mnumber"),     QStringLiteral("IsCharge"),
                             QStringLiteral("TaxRate"),      QStringLiteral("Quantity"),    QStringLiteral("PriceYb"),
                             QStringLiteral("MoneyYb"),      QStringLiteral("TaxMoneyYb"),  QStringLiteral("TotalMoneyYb"),
                             QStringLiteral("PriceBb"),      QStringLiteral("MoneyBb"),     QStringLiteral("TaxMoneyBb"),
                             QStringLiteral("TotalMoneyBb")};

// What the client hands the save: the typed header and lines, as text
// (numbers in their decimal form), read once, untimed.
struct TypedInvoice {
    QVariantList header;
    QVariantList lines; // kTypedLine.size() values a line
    QString supplier;
    QDate date;
};

TypedInvoice typedInvoice(ly::Connection &c, long long id)
{
    TypedInvoice t;
    const ly::RecordSet h = c.query(QStringLiteral("SELECT %1 FROM Cg_InvoiceMain WHERE InvoiceMainID = ?")
                                        .arg(kTypedHeader.join(QStringLiteral(", "))),
                                    {id});
    for (int i = 0; i < kTypedHeader.size(); ++i)
        t.header << (h.isNull(0, i) ? QVariant() : QVariant(h.text(0, i)));
    t.supplier = h.text(u"SupplierCode");
    t.date = h.date(u"InvoiceDate");
    const ly::RecordSet l = c.query(QStringLiteral("SELECT %1 FROM Cg_InvoiceSub WHERE InvoiceMainID = ? ORDER BY InvoiceSubID")
                                        .arg(kTypedLine.join(QStringLiteral(", "))),
                                    {id});
    for (int r = 0; r < l.recordCount(); ++r)
        for (int i = 0; i < kTypedLine.size(); ++i)
            t.lines << (i >= 3 ? l.dec(r, i).toString() : l.text(r, i)); // numbers as decimal text
    return t;
}

QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

void bareSave(ly::Connection &c, bench::PreparedSet &prepared, const TypedInvoice &typed)
{
    const ly::Dialect &d = c.dialect();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    // The invoice date's period, open for purchasing and not before the
    // login's year, and the month's next number.
    QSqlQuery &number = prepared.run(QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) "
                                                    "SELECT ?, k.KjYear, k.Period, '', 2 FROM gy_kjrlb k WHERE k.qsrq <= ? "
                                                    "AND k.zzrq >= ? AND k.cgjzbz = 0 AND k.KjYear >= ?%1 "
                                                    "ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE SET "
                                                    "NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber, KjYear, Period")
                                         .arg(pg ? QStringLiteral(" FOR SHARE OF k") : QString()),
                                     {QStringLiteral("1108"), typed.date, typed.date, kDate.year()});
    if (!number.next())
        throw std::runtime_error("the bare save found no open period");
    const QVariant year = number.value(1), period = number.value(2);
    number.finish();
    QSqlQuery &ids = prepared.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = (SELECT MAX(f.IDNow) FROM Gy_BillNumber f "
                                                 "WHERE f.BillType = ?) + 1 WHERE BillType = ? RETURNING IDNow"),
                                  {QStringLiteral("Cg_InvoiceMain"), QStringLiteral("Cg_InvoiceMain")});
    if (!ids.next())
        throw std::runtime_error("the bare save took no id");
    const long long id = ids.value(0).toLongLong();
    ids.finish();
    QVariantList head{id, QStringLiteral("FPB%1").arg(id), year, period};
    head << typed.header << typed.supplier;
    QSqlQuery &header = prepared.run(
        QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, KjYear, Period, ApAccCode, %1) "
                       "SELECT ?, ?, ?, ?, COALESCE(NULLIF(TRIM(s.ApAccCode), ''), (SELECT TRIM(Ccode) FROM Rp_InputCode "
                       "WHERE ItemCode = 'AP_ApAccCode')), %2 FROM Gy_Supplier s WHERE s.SupplierCode = ?")
            .arg(kTypedHeader.join(QStringLiteral(", ")), marks(int(kTypedHeader.size()))),
        head);
    if (header.numRowsAffected() != 1)
        throw std::runtime_error("the bare save wrote no header");
    // Each line's cells typed as their columns; the accounts of its material.
    const QString num = d.castDecimal(QStringLiteral("?"));
    const QString row = QStringLiteral("(CAST(? AS INTEGER), ?, CAST(? AS INTEGER), %1, %1, %1, %1, %1, %1, %1, %1, %1, %1)")
                            .arg(num);
    const QString defaultAccount = QStringLiteral("(SELECT TRIM(Ccode) FROM Rp_InputCode WHERE ItemCode = '%1')");
    const long long lines = prepared.writeRows(
        QStringLiteral("WITH v (n, m, c, r, q, py, my, ty, wy, pb, mb, tb, wb) AS (VALUES "), row, int(kTypedLine.size()),
        typed.lines,
        QStringLiteral(") INSERT INTO Cg_InvoiceSub (InvoiceMainID, PurAccCODE, PurTaxAccCode, %1) "
                       "SELECT ?, COALESCE(NULLIF(TRIM(g.PurAccCode), ''), %2), COALESCE(NULLIF(TRIM(g.PurTaxAccCode), ''), %3), "
                       "v.n, g.MNumber, v.c, v.r, v.q, v.py, v.my, v.ty, v.wy, v.pb, v.mb, v.tb, v.wb "
                       "FROM v JOIN gy_material g ON g.MNumber = v.m AND g.ispurchase = 1")
            .arg(kTypedLine.join(QStringLiteral(", ")), defaultAccount.arg(QStringLiteral("AP_PurAccCode")),
                 defaultAccount.arg(QStringLiteral("AP_PurTaxAccCode"))),
        {id});
    if (lines != typed.lines.size() / kTypedLine.size())
        throw std::runtime_error("the bare save did not write every line");
    // Each line's cost recorded with the cost it replaces, then set.
    prepared.run(QStringLiteral("INSERT INTO Cg_NewInCostSet (MNumber, InvoiceMainID, SetCost, ReplacedCost) "
                                "SELECT g.MNumber, s.InvoiceMainID, %1, g.newincost FROM Cg_InvoiceSub s "
                                "JOIN gy_material g ON g.MNumber = s.Mnumber WHERE s.InvoiceMainID = ? "
                                "AND s.IsCharge = 0 AND s.Quantity <> 0")
                     .arg(d.round(QStringLiteral("s.MoneyBb * g.PurInvCon2 * 1.0 / (s.Quantity * g.PurInvCon1)"), 8)),
                 {id});
    prepared.run(QStringLiteral("UPDATE gy_material SET newincost = %1 FROM Cg_InvoiceSub s WHERE s.InvoiceMainID = ? "
                                "AND s.Mnumber = gy_material.MNumber AND s.IsCharge = 0 AND s.Quantity <> 0")
                     .arg(d.round(QStringLiteral("s.MoneyBb * gy_material.PurInvCon2 * 1.0 / (s.Quantity * gy_material.PurInvCon1)"), 8)),
                 {id});
}

// The right and its log row. The header's lock and its booked period's
// share lock come with the conditional update.
void bareStart(ly::Connection &c, bench::PreparedSet &prepared)
{
    if (!bench::bareRightAndLog(prepared, c, kAuditRight, QStringLiteral("001")))
        throw std::runtime_error("the bare side was refused the right");
}

// Audit (sign 1) or unaudit (-1): the guarded change of Checker, then the
// supplier's balance by the invoice's total.
void barePost(ly::Connection &c, bench::PreparedSet &prepared, long long id, int sign)
{
    bareStart(c, prepared);
    const QString state = sign > 0 ? QStringLiteral("Checker = ?, RowVer = RowVer + 1 WHERE InvoiceMainID = ? AND "
                                                    "TRIM(Checker) = ''")
                                   : QStringLiteral("Checker = ?, RowVer = RowVer + 1 WHERE InvoiceMainID = ? AND "
                                                    "TRIM(Checker) <> '' AND (ApbookFlag IS NULL OR ApbookFlag = 0)");
    QSqlQuery &head = prepared.run(
        QStringLiteral("UPDATE Cg_InvoiceMain SET %1 AND TRIM(ChalkitupMan) = '' AND BanlanceDate IS NULL "
                       "AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation k WHERE k.InvoiceMainID = Cg_InvoiceMain.InvoiceMainID) "
                       "AND %2 RETURNING SupplierCode, NowValue")
            .arg(state, bench::bareOpenPeriod(c, QStringLiteral("Cg_InvoiceMain"), QStringLiteral("KjYear"),
                                              QStringLiteral("Period"), QStringLiteral("cgjzbz"))),
        {sign > 0 ? QStringLiteral("张经理") : QStringLiteral(""), id});
    if (!head.next())
        throw std::runtime_error("the bare audit or unaudit changed no invoice");
    const QString supplier = head.value(0).toString();
    const ly::Decimal total = ly::Decimal::fromVariant(head.value(1));
    head.finish();
    prepared.run(QStringLiteral("UPDATE Gy_Supplier SET %1 WHERE SupplierCode = ?").arg(c.dialect().relativeUpdate(QStringLiteral("payment"), 4)),
                 {(total * ly::Decimal(sign)).toString(), supplier});
}

// What a save left, untimed: the newest invoice's header and lines, to see
// that both sides write the same.
QString savedRows(ly::Connection &c)
{
    const ly::RecordSet h = c.query(QStringLiteral("SELECT KjYear, Period, ApAccCode, NowValue, NowValueFor, Maker, Checker, "
                                                   "SupplierCode, InvoiceSort, InvoiceKind, InvoiceDate FROM Cg_InvoiceMain "
                                                   "WHERE InvoiceMainID = (SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain)"));
    const ly::RecordSet l = c.query(QStringLiteral("SELECT COUNT(*), SUM(Quantity), SUM(MoneyBb), SUM(TotalMoneyYb), "
                                                   "SUM(TaxMoneyBb), SUM(PriceYb), MIN(PurAccCODE), MAX(PurTaxAccCode), "
                                                   "SUM(IsCharge), SUM(InvoiceSubID) FROM Cg_InvoiceSub WHERE InvoiceMainID = "
                                                   "(SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain)"));
    const ly::RecordSet costs = c.query(QStringLiteral("SELECT COUNT(*), SUM(SetCost), SUM(ReplacedCost) FROM Cg_NewInCostSet "
                                                       "WHERE InvoiceMainID = (SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain)"));
    QStringList out;
    for (const ly::RecordSet *rs : {&h, &l, &costs})
        for (int i = 0; i < rs->fieldCount(); ++i)
            out << rs->text(0, i);
    return out.join(u'/');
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
    const TypedInvoice typed = typedInvoice(c, templateId());
    bench::PreparedSet prepared(c.rawDatabase());
    const QString balance = supplierBalance(c);
    QString storeSaved, bareSaved;
    bool failed = false;
    const auto timed = [&c](const std::function<bool()> &step, bool &ok) {
        bench::settle(c);
        return bench::timed([&] { ok = step() && ok; });
    };
    auto storeRound = [&] {
        removeWritten(c);
        ly::PurchaseInvoiceDraft d = proto;
        bool ok = true;
        bench::StepSeconds steps;
        steps.push_back(timed([&] { return bool(store.save(d, ly::SaveMode::New, {})); }, ok));
        storeSaved = savedRows(c);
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
        const QSqlDatabase db = c.rawDatabase();
        bench::StepSeconds steps;
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { bareSave(c, prepared, typed); }));
        bareSaved = savedRows(c);
        const long long id = c.scalar(QStringLiteral("SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain")).toLongLong();
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(c, prepared, id, 1); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(c, prepared, id, -1); }));
        return steps;
    };
    try {
        for (auto _ : state) {
            const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bare);
            for (size_t i = 0; i < steps.size(); ++i)
                bench::keepPair(ivTimes(), kSteps[i], "store", "bare", engine.c_str(), steps[i]);
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
        return;
    }
    if (storeSaved != bareSaved)
        state.SkipWithError(("the saves wrote different rows: " + storeSaved + " against " + bareSaved).toStdString().c_str());
    if (supplierBalance(c) != balance)
        state.SkipWithError("the supplier's balance moved");
    countStatements(c, engine.c_str());
}

// --- on the durable server ---------------------------------------------------

// A new invoice of 10 lines saved, and one of 300 saved and audited, on the
// durable server, each step against its bare side (which takes the number
// and the id in its own transaction); then the log flushes of a few untimed
// ones of each.
void BM_IvDurable(benchmark::State &state)
{
    ly::Session *session = ivSets().durableSession();
    if (!bench::engineAvailable(state, session))
        return;
    ly::Connection &c = session->DataConnect();
    const ly::SessionScope scope(*session);
    ly::PurchaseInvoiceStore store(c, context());
    ly::PurchaseInvoiceActions actions(c, context());
    bench::PreparedSet prepared(c.rawDatabase());
    const QSqlDatabase db = c.rawDatabase();
    const auto check = [](const ly::BillOutcome &o, const char *what) {
        if (!o)
            throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
    };
    try {
        for (auto _ : state) {
            for (const int lines : {10, kWriteLines}) {
                const bool audited = lines == kWriteLines;
                const ly::PurchaseInvoiceDraft proto = draftOf(lines);
                // What the bare save binds: read from an invoice the store
                // saved from the same draft.
                TypedInvoice typed;
                if (lines == kWriteLines) {
                    typed = typedInvoice(c, templateId());
                } else {
                    ly::PurchaseInvoiceDraft t = proto;
                    check(store.save(t, ly::SaveMode::New, {}), "save");
                    typed = typedInvoice(c, t.id);
                }
                ly::PurchaseInvoiceDraft d;
                long long bareId = 0;
                const auto storeSave = [&] {
                    d = proto;
                    check(store.save(d, ly::SaveMode::New, {}), "save");
                };
                const auto storeAudit = [&] { check(actions.audit(d.id, kAuditRight), "audit"); };
                const auto bareSaved = [&] {
                    bench::timedTransaction(db, [&] { bareSave(c, prepared, typed); });
                    bareId = c.scalar(QStringLiteral("SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain")).toLongLong();
                };
                const auto bareAudited = [&] { return bench::timedTransaction(db, [&] { barePost(c, prepared, bareId, 1); }); };
                const auto storeRound = [&] {
                    removeWritten(c);
                    bench::StepSeconds steps{bench::timed(storeSave)};
                    if (audited)
                        steps.push_back(bench::timed(storeAudit));
                    return steps;
                };
                const auto bareRound = [&] {
                    removeWritten(c);
                    bench::StepSeconds steps{bench::timedTransaction(db, [&] { bareSave(c, prepared, typed); })};
                    bareId = c.scalar(QStringLiteral("SELECT MAX(InvoiceMainID) FROM Cg_InvoiceMain")).toLongLong();
                    if (audited)
                        steps.push_back(bareAudited());
                    return steps;
                };
                const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bareRound);
                const std::string kind = "purchase-invoice ";
                bench::DurableFigure &save = ivDurable()[kind + "save" + std::to_string(lines)];
                save.pairs = steps.at(0);
                const auto clear = [&] { removeWritten(c); };
                save.storeFlushes = bench::walFlushes(c, 5, clear, storeSave);
                save.bareFlushes = bench::walFlushes(c, 5, clear, [&] { bench::timedTransaction(db, [&] { bareSave(c, prepared, typed); }); });
                if (audited) {
                    bench::DurableFigure &audit = ivDurable()[kind + "audit" + std::to_string(lines)];
                    audit.pairs = steps.at(1);
                    audit.storeFlushes = bench::walFlushes(c, 5, [&] { clear(); storeSave(); }, storeAudit);
                    audit.bareFlushes = bench::walFlushes(c, 5, [&] { clear(); bareSaved(); }, bareAudited);
                }
            }
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
    }
    removeWritten(c);
}

struct IvRegistrar {
    IvRegistrar()
    {
        qAddPostRoutine(printIvRatios);
        bench::registerAlternated("purchase-invoice load500", BM_IvLoad);
        bench::registerAlternated("purchase-invoice", BM_IvWrite);
        bench::registerDurable("purchase-invoice", BM_IvDurable);
    }
};

const IvRegistrar ivRegistrar;

} // namespace
