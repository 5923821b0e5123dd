// The material receipt list over 200,000 receipt lines (20,000 receipts of
// ten lines), its dialog's condition a date range that returns 5,000 lines:
// from the query to the grid filled, against one hand-written statement of
// the same rows on the header's date index, read into a vector. And the
// write-off of 1,000 chosen purchase receipt lines (the stock period of the
// date share-locked and found open, the receipts and their lines locked, the
// re-read under the locks, the conditional update and its count) against the
// fewest statements that do the same: the period (share-locked on
// PostgreSQL) in one statement, on PostgreSQL the chosen lines locked with
// their receipts in key order in one, and one update of the lines named by
// the same keys, conditional on an audited purchase receipt's open line that
// no settlement names, whose count must be the lines chosen. Taken in pairs
// on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/material-receipt/MaterialReceiptList.h"
#include "warehouse/posting/PurchaseLineWriteOff.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kReceipts = 20000;
constexpr int kLines = 10;
constexpr int kPurchases = 1000; // of ten lines each, after the material receipts
constexpr int kChosen = 1000;
const std::string kList = "material-receipt list";
const std::string kWriteOff = "material-receipt write-off";

bench::Times &times()
{
    static bench::Times t;
    return t;
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The documents made by the server itself from a numbers table: material
// receipts (1212) in warehouse 01, 100 a day from January (five days make 5,000
// lines), then audited purchase receipts (1201).
void fill(ly::Connection &c)
{
    ly::ensureAccountingCalendar(c, 2024);
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("原料库")}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商一")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
    c.insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                               {QStringLiteral("whcode"), QStringLiteral("01")}});
    for (int m = 1; m <= 10; ++m)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'))},
                                                    {QStringLiteral("MName"), QStringLiteral("物料%1").arg(m)}});
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int documents = kReceipts + kPurchases;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < documents * kLines; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2")
                   .arg(n)
                   .arg(documents * kLines));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i / 100)")
                           : QStringLiteral("date('2024-01-01', '+' || (i / 100) || ' days')");
    run(q, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                          "InOutFlag, RedBlueFlag, WhCode, SupplierCode, Maker, KFChecker) "
                          "SELECT i, CASE WHEN i <= %3 THEN '1212' ELSE '1201' END, 'CL' || (100000 + i), %1, 2024, 1, "
                          "1, 0, '01', 'S1', '张仓管', CASE WHEN i <= %3 AND i % 2 = 0 THEN '' ELSE '张仓管' END "
                          "FROM bench_n WHERE i <= %2")
               .arg(day)
               .arg(documents)
               .arg(kReceipts));
    run(q, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, EMoney) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, "
                          "'M' || CASE WHEN i % 10 + 1 < 10 THEN '0' ELSE '' END || (i % 10 + 1), 10, 2.5, 25 "
                          "FROM bench_n")
               .arg(kLines));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &sets()
{
    static bench::BenchAccountSets s(QStringLiteral("materialreceiptbench"), "material receipt", [](ly::Session &session) {
        session.ctx.Str_OperatorCode = QStringLiteral("001");
        session.ctx.Str_OperatorName = QStringLiteral("张仓管");
        session.ctx.Dat_BusinessDate = QDate(2024, 6, 28);
        fill(session.DataConnect());
    });
    return s;
}

void printRatios()
{
    bench::printRatio(times(), kList, "list", "indexed", 3);
    bench::printRatio(times(), kWriteOff, "store", "update", 2);
    std::fflush(stdout);
    sets().close();
}

using bench::seconds;

// The lines the list shows, by hand, on the header's (BillCode, BillDate)
// index, with the names beside the codes.
const QString kIndexed = QStringLiteral(
    "SELECT m.InOutMainID, m.InvoiceID, m.InvoiceNum, m.SupplierCode, m.BillDate, w.WhName, m.BillNum, d.DeptName, "
    "s.MNumber, g.MName, g.model, s.PlanPrice, s.FactReceiptQuan, s.Price, s.EMoney, m.Maker, m.KFChecker, "
    "m.ChalkitupMan, s.PlanMoney, sp.SupplierName "
    "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
    "LEFT JOIN gy_material g ON g.MNumber = s.MNumber LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode "
    "LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode "
    "WHERE m.BillCode = '1212' AND m.BillDate >= ? AND m.BillDate <= ? ORDER BY m.InOutMainID, s.InOutSubID");

void BM_MaterialReceiptList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerMaterialReceiptListWindows(registry);
    ly::WindowRegistryScope registryScope(registry);
    ly::KF_FrmMateInCxjg list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    ly::QueryDialog *q = list.queryDialog();
    using F = ly::KF_FrmMateInCxtj;
    q->field(F::DateFrom)->setValue(QStringLiteral("2024-03-01"));
    q->field(F::DateTo)->setValue(QStringLiteral("2024-03-05"));
    q->field(F::Warehouse)->setValue(QStringLiteral("原料库"), QStringLiteral("01"));

    const QVariantList args{QStringLiteral("2024-03-01"), QStringLiteral("2024-03-05")};
    long long listed = -1;
    auto shown = [&] {
        QElapsedTimer t;
        t.start();
        list.runQuery(0);
        const double sec = seconds(t);
        listed = list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows();
        return sec;
    };
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    auto indexed = [&] {
        QElapsedTimer t;
        t.start();
        const long long rows = prepared.rows(kIndexed, args);
        const double sec = seconds(t);
        if (rows != listed)
            state.SkipWithError("the indexed statement did not find the list's rows");
        return sec;
    };
    shown();
    if (listed < 4000)
        state.SkipWithError("the conditions leave too few lines");
    for (auto _ : state)
        bench::keepPair(times(), kList, "list", "indexed", engine.c_str(), bench::takePairs(shown, indexed));
    list.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

void BM_WriteOff(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = sets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    // The first thousand lines of the purchase receipts, every line of a hundred receipts.
    QVector<ly::PurchaseLineKey> chosen;
    for (int k = 0; k < kChosen; ++k)
        chosen.append({kReceipts + 1 + k / kLines, k % kLines + 1});
    const QDate day(2024, 6, 28);
    const auto clear = [&] {
        c.execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = NULL, BalanceYear = NULL, BalancePeriod = NULL "
                                 "WHERE InOutMainID > ?"),
                  {kReceipts});
    };
    bool wrong = false;
    auto store = [&] {
        clear();
        bench::settle(c);
        ly::BillOutcome o;
        const double sec = bench::timed([&] { o = ly::PurchaseLineWriteOffStore(c).writeOff(chosen, day); });
        wrong = wrong || !o;
        return sec;
    };
    // The chosen lines' keys as the statements bind them. PostgreSQL is
    // handed each column of the keys as one array, which it joins by hash
    // and plans at once (a thousand pairs bound one by one cost more to
    // plan than the update takes); SQLite, which plans a statement once,
    // the receipts' ids (which lead it to the rows by the key's index) and
    // the pairs.
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QStringList receiptIds, heads, lines, pairMarks;
    QVariantList pairs;
    for (const ly::PurchaseLineKey &k : chosen) {
        if (receiptIds.isEmpty() || receiptIds.last() != QString::number(k.receipt))
            receiptIds << QString::number(k.receipt);
        heads << QString::number(k.receipt);
        lines << QString::number(k.line);
        pairs << k.receipt << k.line;
        pairMarks << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS INTEGER))");
    }
    const auto array = [](const QStringList &items) { return u'{' + items.join(u',') + u'}'; };
    QString chosenLines;
    QVariantList keys;
    if (pg) {
        chosenLines = QStringLiteral("(Gy_InoutSub.InOutMainID, Gy_InoutSub.InOutSubID) IN (SELECT * FROM "
                                     "unnest(CAST(? AS BIGINT[]), CAST(? AS INTEGER[])))");
        keys = {array(heads), array(lines)};
    } else {
        chosenLines = QStringLiteral("Gy_InoutSub.InOutMainID IN %1 AND (Gy_InoutSub.InOutMainID, Gy_InoutSub.InOutSubID) "
                                     "IN (VALUES %2)")
                          .arg(ly::Dialect::inList(int(receiptIds.size())), pairMarks.join(QStringLiteral(", ")));
        for (const QString &id : receiptIds)
            keys << id.toLongLong();
        keys << pairs;
    }
    bench::PreparedSet prepared(c.rawDatabase());
    auto update = [&] {
        clear();
        bench::settle(c);
        long long n = 0;
        const double sec = bench::timedTransaction(c.rawDatabase(), [&] {
            QSqlQuery &period = prepared.run(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                            "AND KjYear = ? AND kfjzbz = 0") +
                                                 c.dialect().forShare(),
                                             {day, day, day.year()});
            if (!period.next())
                throw std::runtime_error("the bare write-off found no open period");
            const QVariant year = period.value(0), month = period.value(1);
            period.finish();
            // The receipts and their lines, in key order, as a settlement
            // locks them.
            if (pg)
                bench::readEveryValue(prepared.run(QStringLiteral("SELECT m.InOutMainID FROM Gy_InOutMain m JOIN Gy_InoutSub s "
                                                                  "ON s.InOutMainID = m.InOutMainID WHERE m.InOutMainID = "
                                                                  "ANY (CAST(? AS BIGINT[])) ORDER BY s.InOutMainID, "
                                                                  "s.InOutSubID FOR UPDATE"),
                                                   {array(receiptIds)}));
            n = prepared.run(QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = ?, BalanceYear = ?, BalancePeriod = ? "
                                            "WHERE BalanceDate IS NULL AND %1 AND EXISTS (SELECT 1 FROM Gy_InOutMain m "
                                            "WHERE m.InOutMainID = Gy_InoutSub.InOutMainID AND m.BillCode = '1201' AND "
                                            "m.KFChecker <> '') AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE "
                                            "r.InOutMainId = Gy_InoutSub.InOutMainID AND r.InOutSubId = Gy_InoutSub.InOutSubID)")
                                 .arg(chosenLines),
                             QVariantList{day, year, month} + keys)
                    .numRowsAffected();
        });
        wrong = wrong || n != kChosen;
        return sec;
    };
    try {
        for (auto _ : state)
            bench::keepPair(times(), kWriteOff, "store", "update", engine.c_str(), bench::takePairs(store, update));
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
        return;
    }
    if (wrong)
        state.SkipWithError("the two ways did not write off the same lines");
}

struct Registrar {
    Registrar()
    {
        qAddPostRoutine(printRatios);
        bench::registerAlternated(kList, BM_MaterialReceiptList);
        bench::registerAlternated(kWriteOff, BM_WriteOff);
    }
};

const Registrar registrar;

} // namespace
