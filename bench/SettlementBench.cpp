// Settlement through the stores against the fewest set-based statements that
// leave the same rows, taken in pairs, each round from the unsettled
// data (restored outside the measured part):
// - auto2000: the automatic settlement of 2,000 invoices of 3 lines against
//   12,000 open receipt lines of 500 materials, with costed receipts (the
//   settlement lock, both line sets read once and paired in memory, each
//   invoice and its receipts locked and re-read, the bill, its lines and
//   links, the completing procedure's repricing and the costed receipts),
//   against: both line sets read and locked once (only audited, unlinked
//   documents, the receipts of the operator's warehouses), paired in a hash
//   map, the ids and numbers taken, the costed receipts' period and
//   warehouse checked, the bills, their lines and links in multi-row inserts, the
//   receipt lines repriced from the bill lines and the invoices dated in one
//   update each, the costed receipts and their lines in insert-selects;
// - hand300: a settlement by hand of an invoice of 300 lines against a
//   receipt of 300 lines, with its costed receipt, against: both documents'
//   lines read and locked (each read refusing a document no longer
//   audited, open and unlinked), the costed receipt's period and warehouse
//   checked, the ids and numbers taken, the bill header, its links (an
//   insert-select of the receipt's lines), its lines, one update repricing the
//   receipt lines, one dating the invoice, the costed receipt copied by two
//   insert-selects.
// The statements a settlement by hand, the bill's deletion and the automatic
// settlement send at 10 and at 300 lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "app/Procedures.h"
#include "db/Connection.h"
#include "settlement/AutoSettlement.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

namespace bench = ly::bench;

// Invoices and their receipts share the ids 1 to 2000. The bare automatic side also takes this
// many bill ids up front, before it knows how many invoices will pair.
constexpr int kInvoices = 2000;
constexpr int kReceiptLines = 6; // per receipt; one receipt per invoice
constexpr int kMaterials = 500;
const QDate kDate(2026, 12, 17);
const QString kOperator = QStringLiteral("001");
// The documents settled by hand and counted: supplier S002, a pair of 10
// lines and a pair of 300, each pair on a date of its own.
constexpr long long kHandId10 = 900010, kHandId300 = 900300;
// Both dates fall in the period of kDate, so one open period serves every settlement. Being
// different, they let countStatements narrow an automatic run to a single pair by its date.
const QDate kDate10(2026, 12, 10), kDate300(2026, 12, 11);

// Built on first use, so it does not depend on the order in which namespace-scope objects are
// initialised. BM_Settlement fills it and printStRatios reads it when the application ends.
bench::Times &stTimes()
{
    static bench::Times times;
    return times;
}

bench::Statements &stStatements()
{
    static bench::Statements counts;
    return counts;
}

// The number wraps at kMaterials and is padded to four digits: 1234 gives SB0234. Up to 500
// consecutive numbers therefore give different materials, which the 300-line pair relies on.
QString material(int n)
{
    return QStringLiteral("SB%1").arg(n % kMaterials, 4, 10, QLatin1Char('0'));
}

// Runs from 1 to 97. As 97 and 500 share no factor, material and quantity together repeat only
// after 48,500 numbers: 6 gives SB0006 with 7, 506 gives SB0006 with 22. The S001 receipts use the
// numbers 6 to 12005, so each of their lines has a combination of its own.
int quantity(int n)
{
    return 1 + n % 97;
}

// Year and period are derived from the business date. The bare side uses the same constants
// directly, so both sides write the same dates, period and operator.
ly::SettlementContext context()
{
    ly::SettlementContext ctx;
    ctx.operatorCode = kOperator;
    ctx.operatorName = QStringLiteral("基准");
    ctx.businessDate = kDate;
    ctx.accYear = kDate.year();
    ctx.accPeriod = kDate.month();
    return ctx;
}

// An audited purchase receipt and an audited invoice of the same lines.
void pair(ly::Connection &c, long long id, const QString &supplier, const QDate &date, int lines, int receiptLines)
{
    // The filled KFChecker is what the bare reads take as audited, and W01 is the one warehouse
    // granted to the operator. The same id serves the receipt here and the invoice below, in
    // separate tables.
    c.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                             "InOutFlag, WhCode, Maker, KFChecker, SupplierCode) "
                             "VALUES (?, '1201', ?, ?, ?, ?, 1, 'W01', '基准', '基准', ?)"),
              {id, QStringLiteral("RK%1").arg(id), date, date.year(), date.month(), supplier});
    // The line number starts at id times receiptLines, so receipts do not overlap: id 1 with 6
    // lines uses 6 to 11, id 2 uses 12 to 17. Price is 1, hence the money equals the quantity;
    // reset() restores exactly that and must change along with it.
    for (int j = 0; j < receiptLines; ++j) {
        const int n = int(id % 100000) * receiptLines + j;
        c.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, "
                                 "EMoney) VALUES (?, ?, ?, ?, 1, ?)"),
                  {id, j + 1, material(n), quantity(n), quantity(n)});
    }
    c.execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, Maker, "
                             "Checker, AccRate) VALUES (?, ?, ?, ?, '基准', '基准', 1)"),
              {id, QStringLiteral("FP%1").arg(id), date, supplier});
    // The multiplier is receiptLines here too, not lines. Invoice line j thus repeats the material
    // and quantity of receipt line j, and a 3-line invoice matches the first three of its
    // receipt's six lines. With lines as the multiplier the two documents would drift apart.
    for (int j = 0; j < lines; ++j) {
        const int n = int(id % 100000) * receiptLines + j;
        // The money is twice the quantity, while the receipt carries the quantity itself, so a
        // repriced receipt line can be told from an untouched one. Tax is 1 a line: a quantity of
        // 7 gives 14, 1 and 15.
        c.execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, "
                                 "MoneyBb, TaxMoneyBb, TotalMoneyBb) VALUES (?, ?, ?, 0, ?, ?, 1, ?)"),
                  {id, j + 1, material(n), quantity(n), quantity(n) * 2, quantity(n) * 2 + 1});
    }
}

// Builds the data once per account set and leaves it settled, because the last step runs the
// automatic settlement. Whoever measures must call reset() first, as side() and countStatements()
// do.
void fill(ly::Connection &c)
{
    ly::registerAllProcedures();
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    ly::Transaction t(c);
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Chhs_ClrkdKfsc'"));
    // S001 owns the 2,000 automatic pairs and S002 the two pairs settled by hand. Every measured
    // automatic run names a supplier, which keeps the two groups apart.
    for (const char *s : {"S001", "S002"})
        c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(s)},
                                                    {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("W01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("原料库")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, '基准', ?)"),
              {kOperator, QString(2000, u'1')});
    // The bare automatic side reads only receipts whose warehouse is listed here for the operator;
    // without this row it would find nothing to pair.
    c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, 'W01')"), {kOperator});
    for (int n = 0; n < kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                    {QStringLiteral("ispurchase"), 1}});
    // Ids start at 1 because 0 is taken: in Kf_BalanceRelation it marks a link that has no invoice
    // or no receipt.
    for (int i = 0; i < kInvoices; ++i)
        pair(c, 1 + i, QStringLiteral("S001"), kDate, 3, kReceiptLines);
    pair(c, kHandId10, QStringLiteral("S002"), kDate10, 10, 10);
    pair(c, kHandId300, QStringLiteral("S002"), kDate300, 300, 300);
    // The receipts above were inserted with ids of their own, up to 900300, without touching the
    // counter. Starting it at 1,000,000 keeps the ids of the costed receipts clear of them.
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 1000000 WHERE BillType = 'Gy_InOutMain'"));
    t.commit();
    // The statistics of a company that settles: every round starts from the
    // unsettled data again, but the engine plans as for tables that hold
    // settlements.
    ly::AutoSettlementStore(c, context()).run({});
    // Must follow the settlement above, or the statistics would describe empty bill and link
    // tables.
    c.execute(QStringLiteral("ANALYZE"));
}

// The sets are created on the first call, with fill() handed over as the step that loads a
// session's data. printStRatios closes them.
bench::BenchAccountSets &stSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stbench"), "settlement",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

// Registered as a Qt post routine, so it runs while QCoreApplication is being destroyed, after the
// benchmarks have filled the times and counts. Closing the account sets comes last, while the
// static that holds them still exists.
void printStRatios()
{
    bench::printRatio(stTimes(), "settlement auto2000", "store", "bare", 2);
    bench::printRatio(stTimes(), "settlement hand300", "store", "bare", 2);
    bench::printStatements(stStatements(), "settlement");
    std::fflush(stdout);
    stSets().close();
}

// Back to the unsettled data.
void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    // The lines go before their headers: the subquery finds them through the header's BillCode, so
    // with the headers gone first it would match nothing and the copied lines would stay.
    c.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (SELECT InOutMainID FROM Gy_InOutMain "
                             "WHERE BillCode = '1212')"));
    c.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE BillCode = '1212'"));
    // The three tables are emptied whole, which is right only because every bill in this account
    // set comes from a settlement run here. Links and lines go before the bills they belong to.
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceSub"));
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceMain"));
    // Puts back the values pair() inserted, price 1 and money equal to quantity, for every receipt
    // line, whether the last round settled it or not.
    c.execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = NULL, Price = 1, EMoney = FactReceiptQuan"));
    c.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = NULL"));
    // The numbers start again too: a round takes thousands, which the code
    // length would run out of after a few rounds.
    c.execute(QStringLiteral("DELETE FROM Gy_Maxnum WHERE BillCode IN ('1210', '1212')"));
    // The id counters in Gy_BillNumber are not set back, so ids keep climbing from round to round.
    // Nothing that compares rounds may depend on an id.
    t.commit();
}

// What a round left, untimed: both sides must leave the same.
QString settled(ly::Connection &c)
{
    // Nine counts and sums in a single row, covering the bills, the links with their old prices,
    // the repriced receipt lines, the costed receipts and the dated invoices. Ids and document
    // numbers are left out, since ids differ between rounds. The empty old prices on an
    // invoice-only link do not disturb the sums, because SUM skips NULL.
    const ly::RecordSet rs = c.query(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM Kf_BalanceMain), (SELECT COUNT(*) FROM Kf_BalanceSub), "
        "(SELECT SUM(EMoney) + SUM(Price) + SUM(Quan) + SUM(TotalMoney) FROM Kf_BalanceSub), "
        "(SELECT COUNT(*) FROM Kf_BalanceRelation), (SELECT SUM(OldEMoney) + SUM(OldPrice) FROM Kf_BalanceRelation), "
        "(SELECT SUM(s.EMoney) + SUM(s.Price) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
        "WHERE m.BillCode = '1201' AND s.BalanceDate IS NOT NULL), "
        "(SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND KFChecker <> ''), "
        "(SELECT SUM(s.EMoney) + SUM(s.Price) + SUM(s.FactReceiptQuan) FROM Gy_InoutSub s JOIN Gy_InOutMain m "
        "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1212'), "
        "(SELECT COUNT(*) FROM Cg_InvoiceMain WHERE BanlanceDate IS NOT NULL)"));
    QStringList out;
    // The values are joined into one text, so the two sides compare with a single string test and
    // a mismatch can be shown whole in the failure message.
    for (int i = 0; i < rs.fieldCount(); ++i)
        out << rs.text(0, i);
    return out.join(u'/');
}

using bench::seconds;

using bench::PreparedSet;

// Each row put after this must give thirteen values in this column order. Both bare sides bind
// seven of them and write the other six as literals.
const QString kBillHead = QStringLiteral(
    "INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, SupplierCode, OperType, DeptCode, PersonCode, Maker, "
    "Checker, BillDate, KjYear, Period, BanlType) VALUES ");
const QString kBillLines = QStringLiteral(
    "INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney, TaxMoney, TotalMoney) VALUES ");
// Five placeholders stand in the select list, ahead of the VALUES rows, so costedCommon() must be
// bound before any row. Each row then gives the new id, the number, the bill and the source
// receipt. column1 to column4 are the names both engines give the columns of a bare VALUES list.
const QString kCostedHead = QStringLiteral(
    "INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, OperType, InOutFlag, WhCode, "
    "InOutClassCode, Maker, KFChecker, SupplierCode, DeptCode, PersonCode, TransferWayCode, TranCompanyCode, "
    "ConsignBillID, ConsignBillNum, CusCode, BusNum, OperbillNum, PurTypeCode, BanlanceId) "
    "SELECT v.column1, '1212', v.column2, ?, ?, ?, m.OperType, m.InOutFlag, m.WhCode, m.InOutClassCode, ?, ?, "
    "m.SupplierCode, m.DeptCode, m.PersonCode, m.TransferWayCode, m.TranCompanyCode, m.ConsignBillID, m.ConsignBillNum, "
    "m.CusCode, m.BusNum, m.OperbillNum, m.PurTypeCode, v.column3 FROM (VALUES ");
// Copies price and money as they stand in the source lines, so it may run only after those were
// repriced; earlier it would copy the old price. The join that follows the rows also needs the
// bill's links to be there.
const QString kCostedLines = QStringLiteral(
    "INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, EMoney, EvaluationMoney, "
    "PlanPrice, PlanMoney) SELECT v.column1, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.Price, s.EMoney, "
    "s.EvaluationMoney, s.PlanPrice, s.PlanMoney FROM (VALUES ");
// The receipt lines take their new price and money.
const QString kRepriceHead = QStringLiteral("WITH v(m, s, p, e) AS (VALUES ");
// The date's placeholder comes after all rows, so it is bound last, as the trailing value of
// writeRows.
const QString kRepriceTail = QStringLiteral(
    ") UPDATE Gy_InoutSub SET Price = v.p, EMoney = v.e, BalanceDate = ? FROM v "
    "WHERE Gy_InoutSub.InOutMainID = v.m AND Gy_InoutSub.InOutSubID = v.s");
// The casts give each VALUES column a firm type: PostgreSQL would otherwise take untyped
// parameters there as text, which does not compare with the integer keys. One decimal cast is
// filled in twice, for price and money. The order is receipt, line, price, money, as in the
// repriced lists.
QString repriceRow(const ly::Connection &c)
{
    return QStringLiteral("(CAST(? AS BIGINT), CAST(? AS INTEGER), %1, %1)").arg(c.dialect().castDecimal(QStringLiteral("?")));
}
// The settled invoices dated, in the store's form: reached from the bills'
// links, a date already there kept by the SET (tested in the WHERE, it lets
// PostgreSQL start from the settlement-date index and walk the links once
// for each unsettled invoice).
QString dateInvoices(const char *bills)
{
    // The argument is the comparison operator. ">=" reaches every bill of a batch from its first
    // id on, "=" a single bill. Links with invoice 0 carry only a receipt line and are passed
    // over. The date is bound first, then the bill id.
    return QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = COALESCE(BanlanceDate, ?) WHERE InvoiceMainID IN "
                          "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.InvoiceMainID <> 0 AND "
                          "r.BalanceMainId %1 ?)")
        .arg(QLatin1String(bills));
}

// Takes `count` ids of `code`'s counter; returns the first.
long long takeIds(PreparedSet &p, const char *code, int count)
{
    // The counter holds the last id given out, so the first of the batch is the new value less
    // count plus 1: from 1000000 with a count of 2000 it becomes 1002000, and the batch starts at
    // 1000001. One update reserves the whole range.
    QSqlQuery &q = p.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = IDNow + ? WHERE BillCode = ? RETURNING IDNow"),
                         {count, QString::fromLatin1(code)});
    if (!q.next())
        throw std::runtime_error("no bill counter");
    const long long first = q.value(0).toLongLong() - count + 1;
    q.finish();
    return first;
}

// Takes `count` numbers of `code`'s counter for the business date's period
// and `warehouse`; returns the first serial.
long long takeNumbers(PreparedSet &p, const char *code, const QString &warehouse, int count)
{
    // Unlike the id counter, this one holds the next free number. With no row yet, a count of 2000
    // stores 2001 and the first serial is 2001 - 2000 = 1; a further count of 1 makes it 2002 and
    // returns 2001. The count is bound twice, for the insert and for the conflict branch.
    QSqlQuery &q = p.run(QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) "
                                        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                                        "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + ? RETURNING NowNumber"),
                         {QString::fromLatin1(code), kDate.year(), kDate.month(), warehouse, count + 1, count});
    if (!q.next())
        throw std::runtime_error("no number counter");
    const long long first = q.value(0).toLongLong() - count;
    q.finish();
    return first;
}

// The costed receipts' period open for the stock and their warehouse not
// closed in it, share-locked on PostgreSQL as a close waits for it.
void guardCostedPeriod(ly::Connection &c, PreparedSet &p)
{
    // The query gives a row only if a period covers the date, is open for the stock, and W01 is
    // not closed. No row can therefore mean any of these, and the caller stops before a bill is
    // written.
    QSqlQuery &q = p.run(QStringLiteral("SELECT k.KjYear FROM gy_kjrlb k WHERE k.qsrq <= ? AND k.zzrq >= ? AND "
                                        "k.kfjzbz = 0 AND NOT EXISTS (SELECT 1 FROM gy_warehouse w WHERE "
                                        "w.WhCode = 'W01' AND COALESCE(w.EndDealFlagWh, 0) <> 0)") +
                             c.dialect().forShare(),
                         {kDate, kDate});
    if (!q.next())
        throw std::runtime_error("the bare side found the period closed");
    q.finish();
}

// The order must follow the five leading placeholders of kCostedHead: date, year, period, maker,
// checker. The filled checker makes the copies audited from the start.
QVariantList costedCommon()
{
    return {kDate, kDate.year(), kDate.month(), QStringLiteral("基准"), QStringLiteral("基准")};
}

// Reads and locks both line sets, pairs them in memory into flat value lists, then writes set by
// set. The order of the writes matters: links before the invoices are dated, and links and new
// prices before the costed lines are copied.
void bareAuto(ly::Connection &c, PreparedSet &p)
{
    const QString lock = c.dialect().forUpdate();
    const ly::SettlementDigits digits;
    ly::Transaction t(c);
    // Price and money stay as the driver returned them, since they are only written back as the
    // link's old values and never calculated with.
    struct Cand {
        long long receipt;
        int line;
        QVariant price, money;
    };
    // Buckets are keyed by supplier, material and quantity, so pairing takes one lookup per
    // invoice line. Each queue keeps the order of the query, so the lowest receipt id and line is
    // used first.
    QHash<QString, std::deque<Cand>> pool;
    {
        QSqlQuery &q = p.run(QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, m.SupplierCode, s.MNumber, "
                                            "s.FactReceiptQuan, s.Price, s.EMoney FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                            "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1201' AND "
                                            "m.SupplierCode = 'S001' AND s.BalanceDate IS NULL AND m.KFChecker <> '' "
                                            "AND m.WhCode IN (SELECT l.whcode FROM gy_whlimit l WHERE l.czybm = '001') "
                                            "AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE "
                                            "r.InOutMainId = s.InOutMainID AND r.InOutSubId = s.InOutSubID) "
                                            "ORDER BY s.InOutMainID, s.InOutSubID") +
                                 lock,
                             {});
        // The quantity goes through Decimal with the same six digits as in the lookup below. The
        // keys are compared as text, so a driver's own way of writing a number must not get into
        // them.
        while (q.next())
            pool[q.value(2).toString() + u'#' + q.value(3).toString() + u'$' +
                 ly::Decimal::fromVariant(q.value(4)).toString(6)]
                .push_back({q.value(0).toLongLong(), q.value(1).toInt(), q.value(5), q.value(6)});
        q.finish();
    }
    struct Row {
        long long invoice;
        int sub;
        QString supplier, material;
        ly::Decimal qty, money, tax;
    };
    QVector<Row> rows;
    {
        // Sorting by invoice is required, not cosmetic: the loop below finds an invoice's lines by
        // walking neighbouring rows.
        QSqlQuery &q = p.run(QStringLiteral("SELECT s.InvoiceMainID, s.InvoiceSubID, m.SupplierCode, s.Mnumber, s.Quantity, "
                                            "s.MoneyBb, s.TaxMoneyBb FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m "
                                            "ON m.InvoiceMainID = s.InvoiceMainID WHERE m.SupplierCode = 'S001' "
                                            "AND m.BanlanceDate IS NULL AND m.Checker <> '' AND NOT EXISTS (SELECT 1 "
                                            "FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID) "
                                            "ORDER BY s.InvoiceMainID, s.InvoiceSubID") +
                                 lock,
                             {});
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                         ly::Decimal::fromVariant(q.value(4)), ly::Decimal::fromVariant(q.value(5)),
                         ly::Decimal::fromVariant(q.value(6))});
        q.finish();
    }
    struct Bill {
        long long invoice;
        long long receipt;
    };
    QVector<Bill> bills;
    // Flat lists with a fixed number of values per row: eight for a bill line, six for a link,
    // four for a repriced line. The widths given to writeRows must agree with what the loop
    // appends.
    QVariantList lines, links, repriced;
    // Taken for the full number of invoices before pairing. If fewer paired, the ids at the end
    // would stay unused, while the bills still run without a gap from firstBill.
    long long billId = takeIds(p, "1210", kInvoices);
    const long long firstBill = billId;
    // One pass per invoice: [from, to) covers its lines, and from jumps to the next invoice at the
    // end of the pass.
    for (qsizetype from = 0; from < rows.size();) {
        qsizetype to = from;
        while (to < rows.size() && rows[to].invoice == rows[from].invoice)
            ++to;
        QVector<Cand> taken;
        for (qsizetype r = from; r < to; ++r) {
            // In this data a key names exactly one receipt line, so the lines of an invoice come
            // from its own receipt. The single receipt id kept in Bill depends on that.
            auto &bucket = pool[rows[r].supplier + u'#' + rows[r].material + u'$' + rows[r].qty.toString(6)];
            if (bucket.empty())
                break;
            taken.append(bucket.front());
            bucket.pop_front();
        }
        // An invoice is billed only if each of its lines found a receipt line; otherwise it adds
        // nothing to any list and uses no bill id.
        if (taken.size() == to - from) {
            const long long bill = billId++;
            for (qsizetype r = from; r < to; ++r) {
                const Row &x = rows[r];
                const ly::Decimal money = x.money.rounded(digits.amount), tax = x.tax.rounded(digits.amount);
                lines << bill << x.sub << x.material << x.qty.toString()
                      << ly::settledPrice(money, x.qty, digits.price).toString() << money.toString() << tax.toString()
                      << (money + tax).toString();
                // Receipt lines were taken in the order of the invoice lines, so the offset within
                // the invoice picks the partner. The link keeps the price and money from before
                // the repricing, here 1 and 7, while the receipt line gets the new money, 14.
                const Cand &cd = taken[r - from];
                links << bill << x.invoice << cd.receipt << cd.line << cd.price << cd.money;
                repriced << cd.receipt << cd.line << ly::settledPrice(money, x.qty, digits.price).toString()
                         << money.toString();
            }
            bills.append({rows[from].invoice, taken.first().receipt});
        }
        from = to;
    }
    guardCostedPeriod(c, p);
    // Numbers are taken after pairing, for just the bills that came out, so they run on without
    // gaps.
    const long long firstNumber = takeNumbers(p, "1210", QStringLiteral(""), int(bills.size()));
    QVariantList heads;
    for (qsizetype k = 0; k < bills.size(); ++k)
        heads << firstBill + k << QStringLiteral("JSD%1").arg(firstNumber + k) << QStringLiteral("S001") << QStringLiteral("基准")
              << kDate << kDate.year() << kDate.month();
    p.writeRows(kBillHead, QStringLiteral("(?, ?, '1210', ?, '库房结算', NULL, NULL, ?, '', ?, ?, ?, 1)"), 7, heads);
    p.writeRows(kBillLines, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"), 8, lines);
    p.writeRows(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId, "
                          "OldPrice, OldEMoney) VALUES "),
           QStringLiteral("(?, ?, ?, ?, ?, ?)"), 6, links);
    // Has to come before the costed lines, which are copied from these rows and must carry the
    // settled price.
    p.writeRows(kRepriceHead, repriceRow(c), 4, repriced, kRepriceTail, {kDate});
    // The invoices are found through the links just inserted. All bills from firstBill on belong
    // to this round, as ids only climb and reset() removed the earlier bills.
    p.run(dateInvoices(">="), {kDate, firstBill});
    // One costed receipt per bill (each settles one receipt), a copy of its source.
    long long costedId = takeIds(p, "1212", int(bills.size()));
    const long long firstCosted = takeNumbers(p, "1212", QStringLiteral("W01"), int(bills.size()));
    QVariantList costed, costedLines;
    // The heads need four values a row and the lines three. The id moves on only after its second
    // use, so that a receipt and its lines share it.
    for (qsizetype k = 0; k < bills.size(); ++k) {
        costed << costedId << QStringLiteral("CLR%1").arg(firstCosted + k) << firstBill + k << bills[k].receipt;
        costedLines << costedId++ << firstBill + k << bills[k].receipt;
    }
    const QVariantList common = costedCommon();
    // Keeps a statement within 2,000 bound values: (2000 - 5) / 4 gives 498 receipts. For 2,000
    // receipts that makes four full statements and one of 8.
    const int per = (2000 - int(common.size())) / 4;
    for (qsizetype from = 0; from < costed.size() / 4; from += per) {
        const int n = int(std::min<qsizetype>(per, costed.size() / 4 - from));
        QStringList all;
        for (int i = 0; i < n; ++i)
            all << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT))");
        // Sent in a loop of its own because the common values stand before the rows, whereas the
        // writeRows calls here pass extra values only after them. Each part binds the common
        // values again.
        p.run(kCostedHead + all.join(QStringLiteral(", ")) +
                  QStringLiteral(") AS v JOIN Gy_InOutMain m ON m.InOutMainID = v.column4"),
              common + costed.mid(from * 4, n * 4));
    }
    // Going through the links copies only the lines the bill settled, three of the six on each
    // receipt, and not the whole source document.
    p.writeRows(kCostedLines, QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))"), 3, costedLines,
           QStringLiteral(") AS v JOIN Kf_BalanceRelation r ON r.BalanceMainId = v.column2 AND r.InOutMainId = v.column3 "
                          "JOIN Gy_InoutSub s ON s.InOutMainID = r.InOutMainId AND s.InOutSubID = r.InOutSubId"));
    t.commit();
}

// The 300-line pair settled by hand.
ly::HandSettlement handPicked(long long id, int lines)
{
    // Works for either hand pair. It rebuilds the lines from the same formula as pair() without
    // reading them, with lines as the multiplier, so it fits only documents whose invoice and
    // receipt have equally many lines.
    ly::HandSettlement s;
    s.type = QStringLiteral("2-货物结算");
    s.allocation = ly::ChargeAllocation::ByAmount;
    for (int j = 0; j < lines; ++j) {
        const int n = int(id % 100000) * lines + j;
        s.goods.append({id, j + 1, material(n), ly::Decimal(quantity(n)), QString(), QString(), QString()});
        s.receipts.append({{id, j + 1}, material(n), ly::Decimal(quantity(n))});
    }
    return s;
}

// Settles the 300-line pair by material and not line against line. The link insert has to come
// before the repricing, because it copies the old price and money from the receipt lines.
void bareHand(ly::Connection &c, PreparedSet &p)
{
    const QString lock = c.dialect().forUpdate();
    const ly::SettlementDigits digits;
    const long long id = kHandId300;
    ly::Transaction t(c);
    // A sorted map, so the bill lines are numbered in the order of the materials.
    std::map<QString, std::pair<ly::Decimal, ly::Decimal>> byMaterial; // money, tax
    QSqlQuery &inv = p.run(QStringLiteral("SELECT s.Mnumber, s.MoneyBb, s.TaxMoneyBb, m.SupplierCode FROM Cg_InvoiceSub s "
                                          "JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID WHERE "
                                          "s.InvoiceMainID = ? AND m.Checker <> '' AND m.BanlanceDate IS NULL AND "
                                          "NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = "
                                          "m.InvoiceMainID) ORDER BY s.InvoiceSubID") +
                               lock,
                           {id});
    QString supplier;
    while (inv.next()) {
        auto &m = byMaterial[inv.value(0).toString()];
        m.first += ly::Decimal::fromVariant(inv.value(1));
        m.second += ly::Decimal::fromVariant(inv.value(2));
        supplier = inv.value(3).toString();
    }
    inv.finish();
    std::map<QString, ly::Decimal> received;
    std::map<QString, int> lineOf; // every material on one receipt line here
    // The query returns no row once the invoice is unaudited, dated or linked, so an empty map
    // means there is nothing left to settle.
    if (byMaterial.empty())
        throw std::runtime_error("the bare side found the invoice settled");
    QSqlQuery &rec = p.run(QStringLiteral("SELECT s.MNumber, s.FactReceiptQuan, s.InOutSubID FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                          "ON m.InOutMainID = s.InOutMainID WHERE s.InOutMainID = ? AND m.KFChecker <> '' "
                                          "AND m.BillCode IN ('1201', '1211') AND s.BalanceDate IS NULL AND NOT EXISTS "
                                          "(SELECT 1 FROM Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID AND "
                                          "r.InOutSubId = s.InOutSubID) ORDER BY s.InOutSubID") +
                               lock,
                           {id});
    while (rec.next()) {
        received[rec.value(0).toString()] += ly::Decimal::fromVariant(rec.value(1));
        lineOf[rec.value(0).toString()] = rec.value(2).toInt();
    }
    rec.finish();
    // Receipt lines that are already settled or linked drop out of the read, so fewer materials
    // here than on the invoice shows that the receipt is no longer wholly open.
    if (lineOf.size() != byMaterial.size())
        throw std::runtime_error("the bare side found the receipt changed");
    guardCostedPeriod(c, p);
    const long long bill = takeIds(p, "1210", 1);
    // The number is taken while the arguments are being built, so its own statement has finished
    // before the bill header is sent.
    p.run(kBillHead + QStringLiteral("(?, ?, '1210', ?, '库房结算', NULL, NULL, ?, '', ?, ?, ?, 1)"),
          {bill, QStringLiteral("JSD%1").arg(takeNumbers(p, "1210", QStringLiteral(""), 1)), supplier, QStringLiteral("基准"),
           kDate, kDate.year(), kDate.month()});
    // One link carries the invoice with receipt 0, then one per receipt line carries invoice 0,
    // making 301 rows for 300 lines. This differs from the automatic side, where a link names both
    // documents.
    p.run(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId, "
                         "OldPrice, OldEMoney) SELECT CAST(? AS BIGINT), CAST(? AS BIGINT), 0, 0, NULL, NULL UNION ALL "
                         "SELECT CAST(? AS BIGINT), 0, InOutMainID, InOutSubID, Price, EMoney FROM Gy_InoutSub "
                         "WHERE InOutMainID = ?"),
          {bill, id, bill, id});
    QVariantList lines, repriced;
    int sub = 0;
    // For the first material the quantity is 82, so the money is 164, the tax 1 and the total 165.
    // The new price comes from the invoice's money over the received quantity, and the same
    // figures go to the bill line and the receipt line.
    for (const auto &[material, m] : byMaterial) {
        const ly::Decimal money = m.first.rounded(digits.amount), tax = m.second.rounded(digits.amount);
        const ly::Decimal qty = received[material];
        const QString price = ly::settledPrice(money, qty, digits.price).toString();
        lines << bill << ++sub << material << qty.toString() << price << money.toString() << tax.toString()
              << (money + tax).toString();
        repriced << id << lineOf[material] << price << money.toString();
    }
    p.writeRows(kBillLines, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"), 8, lines);
    p.writeRows(kRepriceHead, repriceRow(c), 4, repriced, kRepriceTail, {kDate});
    p.run(dateInvoices("="), {kDate, bill});
    const long long costed = takeIds(p, "1212", 1);
    p.run(kCostedHead + QStringLiteral("(CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT))) AS v "
                                       "JOIN Gy_InOutMain m ON m.InOutMainID = v.column4"),
          costedCommon() +
              QVariantList{costed, QStringLiteral("CLR%1").arg(takeNumbers(p, "1212", QStringLiteral("W01"), 1)), bill, id});
    // The link that holds only the invoice has receipt 0 and falls out of the join, which leaves
    // the 300 receipt lines.
    p.run(kCostedLines + QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))) AS v "
                                        "JOIN Kf_BalanceRelation r ON r.BalanceMainId = v.column2 AND "
                                        "r.InOutMainId = v.column3 JOIN Gy_InoutSub s ON s.InOutMainID = r.InOutMainId "
                                        "AND s.InOutSubID = r.InOutSubId"),
          {costed, bill, id});
    t.commit();
}

// Untimed, once per engine: the statements each action sends for the pair of
// 10 lines and the pair of 300.
void countStatements(ly::Connection &c, const char *engine)
{
    // The three actions build on each other within a pair: the settlement by hand makes the bill
    // that is then deleted, and the deletion must leave the pair open again for the automatic
    // settlement.
    for (const auto &[id, lines, date] : {std::tuple{kHandId10, 10, kDate10}, std::tuple{kHandId300, 300, kDate300}}) {
        reset(c);
        // The count is the difference of the connection's running counter around the action. An
        // action that fails throws, so the statements of a broken run are never recorded as a
        // result.
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            const unsigned long long before = c.statementCount();
            const ly::BillOutcome o = run();
            const unsigned long long sent = c.statementCount() - before;
            if (!o)
                throw std::runtime_error(std::string("settlement ") + action + " on " + engine +
                                         " failed: " + o.message.toStdString());
            bench::StatementCounts &n = stStatements()[std::string(action) + " " + engine];
            (lines == 300 ? n.many : n.few) = sent;
        };
        // Kept outside the counted call because the deletion asks it for the id of the bill it
        // made.
        ly::HandSettlementStore hand(c, context());
        count("settle-by-hand", [&] { return hand.settle(handPicked(id, lines)); });
        // Its costed receipt is born audited; the bill goes only with it unaudited.
        c.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
        count("delete-bill", [&] { return ly::SettlementBillActions(c, context()).remove(hand.bills().value(0)); });
        ly::AutoSettlementConditions only;
        only.supplierCode = QStringLiteral("S002");
        // Supplier and date together single out one pair; with the supplier alone, the 10-line and
        // the 300-line pair would be settled and counted together.
        only.from = only.to = date;
        count("settle-automatically", [&] { return ly::AutoSettlementStore(c, context()).run(only).outcome; });
    }
    // Leaves the data unsettled for whatever runs next on this account set.
    reset(c);
}

void BM_Settlement(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = stSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    // Lives across all rounds, so both bare sides keep using the same set of statements.
    PreparedSet prepared(c.rawDatabase());
    // Holds the first failure only. Once it is set, no further pair is kept, and the benchmark
    // ends up marked as failed with this message.
    std::string failure;
    QString storeLeft, bareLeft;
    // One side of a ratio: the round from the unsettled data, timed, then
    // what it left.
    const auto side = [&](const std::function<void()> &run, QString &left) {
        // Restoring stands before the timed call and the summary after it, so neither counts
        // towards the time. Exceptions are caught inside, so a failing side still returns and
        // leaves its message in failure.
        reset(c);
        const double sec = bench::timed([&] {
            try {
                run();
            } catch (const std::exception &x) {
                if (failure.empty())
                    failure = x.what();
            }
        });
        left = settled(c);
        return sec;
    };
    const auto compare = [&](const char *what, const std::function<void()> &store, const std::function<void()> &bare) {
        bench::Pairs pairs = bench::takePairs([&] { return side(store, storeLeft); }, [&] { return side(bare, bareLeft); });
        // Both texts come from the latest run of each side. Times are kept only if they agree, so
        // that a ratio never compares different work.
        if (failure.empty() && storeLeft != bareLeft)
            failure = std::string(what) + ": the bare side left " + bareLeft.toStdString() + ", the store " +
                      storeLeft.toStdString();
        if (failure.empty())
            bench::keepPair(stTimes(), what, "store", "bare", engine.c_str(), std::move(pairs));
    };
    ly::AutoSettlementConditions s001;
    // The bare side has the same supplier written into its queries. Without this condition the
    // store would settle the S002 pairs as well and leave other rows.
    s001.supplierCode = QStringLiteral("S001");
    for (auto _ : state) {
        compare("settlement auto2000",
                [&] {
                    const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run(s001);
                    // A run can succeed and still settle only some invoices, so the number is
                    // checked as well as the outcome.
                    if (!r.outcome || r.settledInvoices != kInvoices)
                        throw std::runtime_error("the automatic settlement did not settle every invoice: " +
                                                 r.outcome.message.toStdString());
                },
                [&] { bareAuto(c, prepared); });
        compare("settlement hand300",
                [&] {
                    const ly::BillOutcome o = ly::HandSettlementStore(c, context()).settle(handPicked(kHandId300, 300));
                    if (!o)
                        throw std::runtime_error("the settlement by hand failed: " + o.message.toStdString());
                },
                [&] { bareHand(c, prepared); });
    }
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
    // Runs once after the measured rounds, so its resets and deletions do not touch the times.
    countStatements(c, engine.c_str());
}

struct StRegistrar {
    StRegistrar()
    {
        qAddPostRoutine(printStRatios);
        bench::registerAlternated("settlement", BM_Settlement);
    }
};

// Its constructor runs during static initialisation, so the benchmark and the closing report are
// registered before main starts.
const StRegistrar stRegistrar;

} // namespace
