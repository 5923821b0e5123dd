// Automatic settlement of 2,000 invoices of 3 lines against 12,000 open
// receipt lines of 500 materials, with costed receipts, through the store (the
// settlement lock, both line sets read once and paired in memory, each
// invoice and its receipts locked and re-read, the bill, its lines and links,
// the completing procedure's repricing and the costed receipts) against a bare
// Qt SQL loop: both line sets read once, paired in a hash map, and the same
// rows written by prepared statements in one transaction. Each round starts
// from the unsettled data (restored outside the measured part).
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "app/Procedures.h"
#include "db/Connection.h"
#include "settlement/AutoSettlement.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>

namespace {

namespace bench = ly::bench;

constexpr int kInvoices = 2000;
constexpr int kReceiptLines = 6; // per receipt; one receipt per invoice
constexpr int kMaterials = 500;
const QDate kDate(2026, 12, 17);
const QString kOperator = QStringLiteral("001");

bench::Times &stTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n)
{
    return QStringLiteral("SB%1").arg(n % kMaterials, 4, 10, QLatin1Char('0'));
}

int quantity(int n)
{
    return 1 + n % 97;
}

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

void fill(ly::Connection &c)
{
    ly::registerAllProcedures();
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    ly::Transaction t(c);
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Chhs_ClrkdKfsc'"));
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("W01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("原料库")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, '基准', '0')"), {kOperator});
    c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, 'W01')"), {kOperator});
    for (int n = 0; n < kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                    {QStringLiteral("ispurchase"), 1}});
    for (int i = 0; i < kInvoices; ++i) {
        const long long receipt = 1 + i, invoice = 1 + i;
        c.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                 "InOutFlag, WhCode, Maker, KFChecker, SupplierCode) "
                                 "VALUES (?, '1201', ?, ?, ?, ?, 1, 'W01', '基准', '基准', 'S001')"),
                  {receipt, QStringLiteral("RK%1").arg(receipt), kDate, kDate.year(), kDate.month()});
        for (int j = 0; j < kReceiptLines; ++j) {
            const int n = i * kReceiptLines + j;
            c.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, "
                                     "EMoney) VALUES (?, ?, ?, ?, 1, ?)"),
                      {receipt, j + 1, material(n), quantity(n), quantity(n)});
        }
        c.execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, Maker, "
                                 "Checker, AccRate) VALUES (?, ?, ?, 'S001', '基准', '基准', 1)"),
                  {invoice, QStringLiteral("FP%1").arg(invoice), kDate});
        for (int j = 0; j < 3; ++j) {
            const int n = i * kReceiptLines + j;
            c.execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, "
                                     "MoneyBb, TaxMoneyBb, TotalMoneyBb) VALUES (?, ?, ?, 0, ?, ?, 1, ?)"),
                      {invoice, j + 1, material(n), quantity(n), quantity(n) * 2, quantity(n) * 2 + 1});
        }
    }
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 100000 WHERE BillType = 'Gy_InOutMain'"));
    t.commit();
}

bench::BenchAccountSets &stSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stbench"), "settlement",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void printStRatios()
{
    bench::printRatio(stTimes(), "settlement auto2000", "store", "bare", 2);
    std::fflush(stdout);
    stSets().close();
}

// Back to the unsettled data.
void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (SELECT InOutMainID FROM Gy_InOutMain "
                             "WHERE BillCode = '1212')"));
    c.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE BillCode = '1212'"));
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceSub"));
    c.execute(QStringLiteral("DELETE FROM Kf_BalanceMain"));
    c.execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = NULL, Price = 1, EMoney = FactReceiptQuan"));
    // The numbers start again too: a round takes thousands, which the code
    // length would run out of after a few rounds.
    c.execute(QStringLiteral("DELETE FROM Gy_Maxnum WHERE BillCode IN ('1210', '1212')"));
    t.commit();
}

QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.prepare(sql);
    return q;
}

void exec(QSqlQuery &q, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args[i]);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void bareSettle(ly::Connection &c)
{
    QSqlDatabase &db = c.rawDatabase();
    db.transaction();
    struct Cand {
        long long receipt;
        int line;
    };
    QHash<QString, std::deque<Cand>> pool;
    {
        QSqlQuery q = bench::bareQuery(db);
        q.exec(QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, m.SupplierCode, s.MNumber, s.FactReceiptQuan "
                              "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                              "WHERE m.BillCode = '1201' AND s.BalanceDate IS NULL ORDER BY s.InOutMainID, s.InOutSubID"));
        while (q.next())
            pool[q.value(2).toString() + u'#' + q.value(3).toString() + u'$' +
                 ly::Decimal::fromVariant(q.value(4)).toString(6)]
                .push_back({q.value(0).toLongLong(), q.value(1).toInt()});
    }
    QSqlQuery inv = bench::bareQuery(db);
    inv.exec(QStringLiteral("SELECT s.InvoiceMainID, s.InvoiceSubID, m.SupplierCode, s.Mnumber, s.Quantity, s.MoneyBb, "
                            "s.TaxMoneyBb FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
                            "ORDER BY s.InvoiceMainID, s.InvoiceSubID"));
    struct Row {
        long long invoice;
        int sub;
        QString supplier, material;
        ly::Decimal qty, money, tax;
    };
    QVector<Row> rows;
    while (inv.next())
        rows.append({inv.value(0).toLongLong(), inv.value(1).toInt(), inv.value(2).toString(), inv.value(3).toString(),
                     ly::Decimal::fromVariant(inv.value(4)), ly::Decimal::fromVariant(inv.value(5)),
                     ly::Decimal::fromVariant(inv.value(6))});
    long long billId = 1, costedId = 500000;
    QSqlQuery main = prepared(db, QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, SupplierCode, "
                                                 "OperType, Maker, BillDate, KjYear, Period, BanlType) "
                                                 "VALUES (?, ?, '1210', ?, '库房结算', ?, ?, ?, ?, 1)"));
    QSqlQuery sub = prepared(db, QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, "
                                                "EMoney, TaxMoney, TotalMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery rel = prepared(db, QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                                "InOutSubId, OldPrice, OldEMoney) VALUES (?, ?, ?, ?, 1, ?)"));
    QSqlQuery line = prepared(db, QStringLiteral("UPDATE Gy_InoutSub SET Price = ?, EMoney = ?, BalanceDate = ? "
                                                 "WHERE InOutMainID = ? AND InOutSubID = ?"));
    QSqlQuery costed = prepared(db, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, "
                                                   "Period, InOutFlag, WhCode, Maker, KFChecker, SupplierCode, BanlanceId) "
                                                   "SELECT ?, '1212', ?, ?, ?, ?, InOutFlag, WhCode, ?, ?, SupplierCode, ? "
                                                   "FROM Gy_InOutMain WHERE InOutMainID = ?"));
    QSqlQuery costedLine = prepared(db, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, "
                                                       "FactReceiptQuan, Price, EMoney) VALUES (?, ?, ?, ?, ?, ?)"));
    for (qsizetype from = 0; from < rows.size();) {
        qsizetype to = from;
        while (to < rows.size() && rows[to].invoice == rows[from].invoice)
            ++to;
        QVector<Cand> taken;
        for (qsizetype r = from; r < to; ++r) {
            auto &bucket = pool[rows[r].supplier + u'#' + rows[r].material + u'$' + rows[r].qty.toString(6)];
            if (bucket.empty())
                break;
            taken.append(bucket.front());
            bucket.pop_front();
        }
        if (taken.size() == to - from) {
            const long long bill = billId++;
            exec(main, {bill, QStringLiteral("JSD%1").arg(bill), QStringLiteral("S001"), QStringLiteral("基准"), kDate,
                        kDate.year(), kDate.month()});
            for (qsizetype r = from; r < to; ++r) {
                const Row &x = rows[r];
                const ly::Decimal price = (x.money / x.qty).rounded(4);
                exec(sub, {bill, x.sub, x.material, x.qty.toString(), price.toString(), x.money.toString(), x.tax.toString(),
                           (x.money + x.tax).toString()});
                const Cand &cd = taken[r - from];
                exec(rel, {bill, x.invoice, cd.receipt, cd.line, x.qty.toString()});
                exec(line, {price.toString(), x.money.toString(), kDate, cd.receipt, cd.line});
            }
            const long long id = costedId++;
            exec(costed, {id, QStringLiteral("CLR%1").arg(id), kDate, kDate.year(), kDate.month(), QStringLiteral("基准"),
                          QStringLiteral("基准"), bill, taken.first().receipt});
            for (qsizetype r = from; r < to; ++r) {
                const Row &x = rows[r];
                exec(costedLine, {id, taken[r - from].line, x.material, x.qty.toString(),
                                  (x.money / x.qty).rounded(4).toString(), x.money.toString()});
            }
        }
        from = to;
    }
    db.commit();
}

void BM_StBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = stSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        reset(*c);
        timer.start();
        bareSettle(*c);
        timer.stop();
        if (c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")).toInt() != kInvoices)
            state.SkipWithError("the bare loop did not settle every invoice");
    }
    if (!state.error_occurred())
        timer.keep(stTimes(), name, state);
}

void BM_StStore(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = stSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        reset(*c);
        timer.start();
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(*c, context()).run({});
        timer.stop();
        if (!r.outcome || r.settledInvoices != kInvoices) {
            std::fprintf(stderr, "settlement bench: %s (%d settled)\n", r.outcome.message.toUtf8().constData(),
                         r.settledInvoices);
            state.SkipWithError("the run did not settle every invoice");
        }
    }
    // A failed run is no time to compare with.
    if (!state.error_occurred())
        timer.keep(stTimes(), name, state);
}

struct StRegistrar {
    StRegistrar()
    {
        qAddPostRoutine(printStRatios);
        bench::registerRatioPair("settlement auto2000", "bare", BM_StBare, "store", BM_StStore);
    }
};

const StRegistrar stRegistrar;

} // namespace
