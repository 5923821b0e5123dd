// The month-end close of one warehouse whose stock ledger holds 50,000 keys
// (5,000 materials in 10 batches; 40,000 of them with a start row, 10,000
// new in the period) and whose period holds 200,000 document lines (2,000
// documents: receipts, issues and costed material receipts), through the
// close's two procedures in one transaction (the calendar row and the
// warehouse locked and checked, both ledgers' movements and the next
// period's start rows, the documents marked), taken in pairs with the fewest
// set-based statements that leave the same rows: for each ledger one insert
// of the grouped movements and one of the next period's start rows from the
// period's rows, and one update of the documents. Each round starts untimed
// from the same state: the period open, only its start rows in the ledgers.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "StockBenchSupport.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kMaterials = 5000;
constexpr int kBatches = 10; // 50,000 keys
constexpr int kKeys = kMaterials * kBatches;
constexpr int kStarted = 40000;
constexpr int kDocuments = 2000;
constexpr int kLinesPerDocument = 100; // 200,000 lines
const char *const kWhat = "stock-summary close";
const ly::StockPeriod kPeriod{2026, 1};

bench::Times &closeTimes()
{
    static bench::Times times;
    return times;
}

QString batchOf(int key) { return QStringLiteral("B%1").arg(key % kBatches); }
QString materialOf(int key) { return bench::stockMaterial(key / kBatches + 1); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::registerWarehouseProcedures();
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
    int row = 0;
    QVector<QVariantList> materials;
    for (int n = 1; n <= kMaterials; ++n)
        materials.append({bench::stockMaterial(n), QStringLiteral("PART%1").arg(n), QStringLiteral("PART%1").arg(n)});
    ly::insertValueRows(c, QStringLiteral("gy_material"),
                        {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")}, materials,
                        row);
    QVector<QVariantList> starts, mateStarts;
    for (int k = 0; k < kStarted; ++k)
        starts.append({QStringLiteral("01"), kPeriod.year, kPeriod.period, materialOf(k), QString(""), batchOf(k),
                       QStringLiteral("%1.5").arg(k % 90 + 10)});
    for (int n = 1; n <= kMaterials; ++n)
        mateStarts.append({QStringLiteral("01"), kPeriod.year, kPeriod.period, bench::stockMaterial(n), QString(""),
                           QStringLiteral("%1").arg(n % 70 + 5)});
    const QStringList ledgerColumns{QStringLiteral("WhCode"), QStringLiteral("KjYear"), QStringLiteral("Period"),
                                    QStringLiteral("MNumber"), QStringLiteral("MArea")};
    ly::insertValueRows(c, QStringLiteral("KF_Ledger"),
                        ledgerColumns + QStringList{QStringLiteral("BatchNum"), QStringLiteral("StartQuan")}, starts, row);
    ly::insertValueRows(c, QStringLiteral("KF_MateLedger"), ledgerColumns + QStringList{QStringLiteral("StartQuan")},
                        mateStarts, row);
    const QStringList codes{QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1205"),
                            QStringLiteral("1212"), QStringLiteral("1204")};
    QVector<QVariantList> heads, lines;
    for (int d = 1; d <= kDocuments; ++d) {
        const QString code = codes.at(d % codes.size());
        const bool receipt = code == u"1201" || code == u"1202" || code == u"1212";
        heads.append({d, code, QStringLiteral("D%1").arg(d), QDate(2026, 1, 1 + d % 28), kPeriod.year, kPeriod.period,
                      QStringLiteral("01"), receipt ? 1 : 0});
        for (int i = 1; i <= kLinesPerDocument; ++i) {
            const int key = (d * 7919 + i * 104729) % kKeys;
            const QString q = QStringLiteral("%1.25").arg((d + i) % 40 + 1);
            lines.append({d, i, materialOf(key), batchOf(key), receipt ? q : QString("0"), receipt ? QString("0") : q});
        }
    }
    ly::insertValueRows(c, QStringLiteral("Gy_InOutMain"),
                        {QStringLiteral("InOutMainID"), QStringLiteral("BillCode"), QStringLiteral("BillNum"),
                         QStringLiteral("BillDate"), QStringLiteral("kjYear"), QStringLiteral("Period"),
                         QStringLiteral("WhCode"), QStringLiteral("InOutFlag")},
                        heads, row);
    ly::insertValueRows(c, QStringLiteral("Gy_InoutSub"),
                        {QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"), QStringLiteral("MNumber"),
                         QStringLiteral("BatchNum"), QStringLiteral("FactReceiptQuan"), QStringLiteral("FactIssueQuan")},
                        lines, row);
    t.commit();
    if (c.dialect().isPostgres())
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &closeSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("closebench"), "month-end close", fill);
    return sets;
}

void printCloseRatios()
{
    bench::printRatio(closeTimes(), kWhat, "close", "bare", 2);
    std::fflush(stdout);
    closeSets().close();
}

// The period open again with only its start rows.
void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    for (const char *table : {"KF_Ledger", "KF_MateLedger"}) {
        c.execute(QStringLiteral("DELETE FROM %1 WHERE KjYear = 2026 AND Period = 2").arg(QLatin1String(table)));
        c.execute(QStringLiteral("DELETE FROM %1 WHERE StartQuan = 0").arg(QLatin1String(table)));
        c.execute(QStringLiteral("UPDATE %1 SET ReceiptQuan = 0, IssueQuan = 0").arg(QLatin1String(table)));
    }
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0"));
    c.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0"));
    t.commit();
    // PostgreSQL clears the rows every round leaves dead, as its own
    // maintenance would between two closes: later rounds read no more pages.
    if (c.dialect().isPostgres())
        c.executeDirect(QStringLiteral("VACUUM KF_Ledger, KF_MateLedger, Gy_InOutMain"));
    bench::settle(c);
}

QString ledgerSums(ly::Connection &c)
{
    QString out;
    for (const char *table : {"KF_Ledger", "KF_MateLedger"}) {
        const ly::RecordSet rs = c.query(QStringLiteral("SELECT COUNT(*), SUM(StartQuan), SUM(ReceiptQuan), SUM(IssueQuan), "
                                                        "SUM(Period * StartQuan) FROM %1")
                                             .arg(QLatin1String(table)));
        for (int i = 0; i < 5; ++i)
            out += rs.dec(0, i).toString() + u'/';
    }
    return out + c.scalar(QStringLiteral("SELECT SUM(CheckFlag) FROM Gy_InOutMain")).toString();
}

// One ledger's close in two statements: the period's grouped movements
// into its rows (a key new in the period gets its row with no start), then
// the next period's start rows from the period's rows, each key's start plus
// what moved. Grouping the lines once and reading the ledger's own rows
// after is quicker than one statement that joins the groups to the start
// rows both ways.
std::pair<QString, QString> bareLedgerClose(const ly::Dialect &d, const QString &table, const QString &batch,
                                            const QString &receipts, const QString &codes)
{
    const QString keys = QStringLiteral("MNumber, MArea") + (batch.isEmpty() ? QString() : QStringLiteral(", BatchNum"));
    const QString movements =
        QStringLiteral("INSERT INTO %1 (WhCode, KjYear, Period, %2, StartQuan, ReceiptQuan, IssueQuan) "
                       "SELECT '01', 2026, 1, s.MNumber, COALESCE(s.MArea, '')%3, 0, %4, %5 "
                       "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                       "WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period = 1 AND m.BillCode IN %6 "
                       "GROUP BY s.MNumber, s.MArea%3 "
                       "ON CONFLICT (WhCode, KjYear, Period, %2) DO UPDATE SET ReceiptQuan = excluded.ReceiptQuan, "
                       "IssueQuan = excluded.IssueQuan")
            .arg(table, keys, batch.isEmpty() ? QString() : QStringLiteral(", s.BatchNum"),
                 d.round(QStringLiteral("SUM(CASE WHEN m.BillCode IN %1 THEN s.FactReceiptQuan ELSE 0 END)").arg(receipts), 6),
                 d.round(QStringLiteral("SUM(CASE WHEN m.BillCode IN %1 THEN 0 ELSE s.FactIssueQuan END)").arg(receipts), 6),
                 codes);
    const QString carried = QStringLiteral("INSERT INTO %1 (WhCode, KjYear, Period, %2, StartQuan, ReceiptQuan, IssueQuan) "
                                           "SELECT WhCode, 2026, 2, %2, %3, 0, 0 FROM %1 WHERE WhCode = '01' AND "
                                           "KjYear = 2026 AND Period = 1 AND StartQuan + ReceiptQuan - IssueQuan <> 0")
                                .arg(table, keys, d.round(QStringLiteral("StartQuan + ReceiptQuan - IssueQuan"), 6));
    return {movements, carried};
}

void BM_MonthEndClose(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = closeSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::registerWarehouseProcedures();
    bench::PreparedSet prepared(c.rawDatabase());
    const ly::Dialect &d = c.dialect();
    const auto stock = bareLedgerClose(d, QStringLiteral("KF_Ledger"), QStringLiteral("BatchNum"),
                                          QStringLiteral("('1201', '1202', '1203')"),
                                          QStringLiteral("('1201', '1202', '1203', '1204', '1205', '1206')"));
    const auto material = bareLedgerClose(d, QStringLiteral("KF_MateLedger"), QString(), QStringLiteral("('1212')"),
                                             QStringLiteral("('1212', '1204', '1205', '1206')"));
    const QString documents = QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1, RowVer = RowVer + 1 "
                                             "WHERE WhCode = '01' AND kjYear = 2026 AND Period = 1 AND CheckFlag = 0");
    const auto closeSide = [&](QString &rows) {
        reset(c);
        const double seconds = bench::timed([&] {
            ly::Transaction tx(c);
            ly::closeWarehouseMonth(c, QStringLiteral("张仓管"), kPeriod, QStringLiteral("01"));
            tx.commit();
        });
        rows = ledgerSums(c);
        return seconds;
    };
    const auto bareSide = [&](QString &rows) {
        reset(c);
        const double seconds = bench::timedTransaction(c.rawDatabase(), [&] {
            for (const auto &[movements, carried] : {stock, material}) {
                prepared.run(movements, {});
                prepared.run(carried, {});
            }
            prepared.run(documents, {});
        });
        rows = ledgerSums(c);
        return seconds;
    };
    try {
        for (auto _ : state)
            bench::keepPair(closeTimes(), kWhat, "close", "bare", engine.c_str(),
                            bench::takePairsSameRows(closeSide, bareSide, "rows"));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct CloseRegistrar {
    CloseRegistrar()
    {
        qAddPostRoutine(printCloseRatios);
        bench::registerAlternated(kWhat, BM_MonthEndClose);
    }
};

const CloseRegistrar closeRegistrar;

} // namespace
