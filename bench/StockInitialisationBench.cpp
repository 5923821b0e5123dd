// The completion of the warehouse initialisation over 20,000 opening lines in
// 50 warehouses (30% of them batch lines) through StockInitialisation (the
// flag and the warehouses locked and re-checked, the flag's conditional
// update, the warehouses reopened, the opening stock taken in by
// KF_SP_StartIntoQuan, both ledgers started), taken in pairs with the fewest
// set-based statements that leave the same stock and ledger rows, in one
// transaction: one insert of the grouped opening quantities into Kf_NowQuan,
// then, from those rows, one update of the materials' NowStorage and one
// insert into each ledger. Each round starts untimed from the same state: no
// stock, every warehouse closed, the flag 0.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "StockBenchSupport.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/closing/StockInitialisation.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kWarehouses = 50;
constexpr int kLinesPerWarehouse = 400; // 20,000 in all
constexpr int kMaterials = 1000;
const char *const kWhat = "opening initialise";

bench::Times &initialisationTimes()
{
    static bench::Times times;
    return times;
}

QString warehouse(int w) { return QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::registerWarehouseProcedures();
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    QVector<QVariantList> materials;
    for (int n = 1; n <= kMaterials; ++n)
        materials.append({bench::stockMaterial(n), QStringLiteral("PART%1").arg(n), QStringLiteral("PART%1").arg(n),
                          n % 3 == 0 ? 1 : 0});
    int row = 0;
    ly::insertValueRows(c, QStringLiteral("gy_material"),
                        {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials"),
                         QStringLiteral("ispcgl")}, materials, row);
    QVector<QVariantList> warehouses, heads, lines, batches;
    for (int w = 1; w <= kWarehouses; ++w) {
        warehouses.append({warehouse(w), QStringLiteral("仓库%1").arg(w)});
        heads.append({w, QStringLiteral("1213"), QStringLiteral("QC%1").arg(w), warehouse(w)});
        for (int i = 1; i <= kLinesPerWarehouse; ++i) {
            const int m = (w * 37 + i) % kMaterials + 1;
            // Three lines in ten carry a batch.
            const QString batch = i % 10 < 3 ? QStringLiteral("B%1").arg(i % 7) : QString();
            lines.append({w, i, bench::stockMaterial(m), batch, QStringLiteral("%1.25").arg(i % 50 + 1)});
            if (!batch.isEmpty())
                batches.append({w, i, 0, warehouse(w), bench::stockMaterial(m), batch});
        }
    }
    ly::insertValueRows(c, QStringLiteral("gy_warehouse"), {QStringLiteral("WhCode"), QStringLiteral("WhName")},
                        warehouses, row);
    ly::insertValueRows(c, QStringLiteral("Kf_StartMain"),
                        {QStringLiteral("StartMainId"), QStringLiteral("BillCode"), QStringLiteral("BillNum"),
                         QStringLiteral("WhCode")},
                        heads, row);
    ly::insertValueRows(c, QStringLiteral("Kf_StartSub"),
                        {QStringLiteral("StartMainId"), QStringLiteral("StartSubId"), QStringLiteral("MNumber"),
                         QStringLiteral("BatchNum"), QStringLiteral("Quan")},
                        lines, row);
    ly::insertValueRows(c, QStringLiteral("KF_Batch"),
                        {QStringLiteral("FatherTableNum"), QStringLiteral("SubTableNum"), QStringLiteral("isqc"),
                         QStringLiteral("WhCode"), QStringLiteral("MNumber"), QStringLiteral("BatchNum")},
                        batches, row);
    t.commit();
}

bench::BenchAccountSets &initialisationSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("initbench"), "initialisation", fill);
    return sets;
}

void printInitialisationRatios()
{
    bench::printRatio(initialisationTimes(), kWhat, "store", "bare", 2);
    std::fflush(stdout);
    initialisationSets().close();
}

// No stock, every warehouse closed, the initialisation not done.
void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Kf_NowQuan"));
    c.execute(QStringLiteral("DELETE FROM KF_Ledger"));
    c.execute(QStringLiteral("DELETE FROM KF_MateLedger"));
    c.execute(QStringLiteral("UPDATE gy_material SET NowStorage = 0"));
    c.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1"));
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
    t.commit();
    bench::settle(c);
}

QString stockSum(ly::Connection &c)
{
    return ly::RecordSet::variantDecimal(c.scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan"))).toString() +
           u'/' +
           ly::RecordSet::variantDecimal(c.scalar(QStringLiteral("SELECT SUM(NowStorage) FROM gy_material"))).toString() +
           u'/' + c.scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toString() + u'/' +
           c.scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Ledger")).toString() + u'/' +
           c.scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MateLedger")).toString();
}

void BM_Initialisation(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = initialisationSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::registerWarehouseProcedures();
    bench::PreparedSet prepared(c.rawDatabase());
    // The opening lines grouped once, into the stock rows; the materials'
    // totals and both ledgers' start rows then read those 20,000 rows alone,
    // with no join to the opening headers.
    const QString insert = QStringLiteral(
        "INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
        "SELECT m.WhCode, COALESCE(s.MArea, ''), s.MNumber, COALESCE(s.BatchNum, ''), SUM(s.Quan) "
        "FROM Kf_StartSub s JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId "
        "WHERE m.WhCode IS NOT NULL GROUP BY m.WhCode, COALESCE(s.MArea, ''), s.MNumber, COALESCE(s.BatchNum, '') "
        "HAVING SUM(s.Quan) <> 0");
    const QString totals = QStringLiteral("UPDATE gy_material SET NowStorage = %1 FROM (SELECT MNumber, SUM(EndQuan) "
                                          "AS Quan FROM Kf_NowQuan GROUP BY MNumber) o WHERE gy_material.MNumber = o.MNumber")
                               .arg(c.dialect().round(QStringLiteral("gy_material.NowStorage + o.Quan"), 6));
    // The completion also starts both ledgers in the first stock period.
    const ly::RecordSet first = c.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                       "ORDER BY KjYear, Period") +
                                        ly::Dialect::limit(1));
    const QVariantList firstPeriod{first.eof() ? 0 : first.toInt(u"KjYear"), first.eof() ? 0 : first.toInt(u"Period")};
    const QString stockLedger =
        QStringLiteral("INSERT INTO KF_Ledger (WhCode, KjYear, Period, MNumber, MArea, BatchNum, StartQuan, ReceiptQuan, "
                       "IssueQuan) SELECT WhCode, ?, ?, MNumber, MArea, BatchNum, %1, 0, 0 FROM Kf_NowQuan "
                       "WHERE EndQuan <> 0")
            .arg(c.dialect().round(QStringLiteral("EndQuan"), 6));
    const QString materialLedger =
        QStringLiteral("INSERT INTO KF_MateLedger (WhCode, KjYear, Period, MNumber, MArea, StartQuan, ReceiptQuan, "
                       "IssueQuan) SELECT WhCode, ?, ?, MNumber, MArea, %1, 0, 0 FROM Kf_NowQuan "
                       "GROUP BY WhCode, MNumber, MArea HAVING SUM(EndQuan) <> 0")
            .arg(c.dialect().round(QStringLiteral("SUM(EndQuan)"), 6));
    const auto storeSide = [&](QString &rows) {
        reset(c);
        ly::BillOutcome o;
        const double seconds = bench::timed([&] { o = ly::StockInitialisation(c).complete(); });
        if (!o)
            throw std::runtime_error("completion: " + o.message.toStdString());
        rows = stockSum(c);
        return seconds;
    };
    const auto bareSide = [&](QString &rows) {
        reset(c);
        const double seconds = bench::timedTransaction(c.rawDatabase(), [&] {
            prepared.run(insert, {});
            prepared.run(totals, {});
            if (!first.eof()) {
                prepared.run(stockLedger, firstPeriod);
                prepared.run(materialLedger, firstPeriod);
            }
        });
        rows = stockSum(c);
        return seconds;
    };
    try {
        for (auto _ : state)
            bench::keepPair(initialisationTimes(), kWhat, "store", "bare", engine.c_str(),
                            bench::takePairsSameRows(storeSide, bareSide, "stock"));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct InitialisationRegistrar {
    InitialisationRegistrar()
    {
        qAddPostRoutine(printInitialisationRatios);
        bench::registerAlternated(kWhat, BM_Initialisation);
    }
};

const InitialisationRegistrar initialisationRegistrar;

} // namespace
