// An opening stock bill of 2,000 lines, 1,000 of them with a batch: saved as
// a new bill and re-saved over the stored one, each taken in pairs with the
// fewest statements that leave the same rows, prepared, in one
// transaction: for the save the header, the lines and the batch register's
// opening rows by multi-row inserts; for the re-save the opening rows and
// the lines deleted, the header updated and both written again. The store's
// side also locks the initialisation flag and the warehouse, reads the
// materials once and takes the bill's number and id.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/opening/OpeningStock.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 2000;
const QDate kDate(2026, 1, 1);
const QString kWarehouse = QStringLiteral("01");
const QString kOperator = QStringLiteral("张仓管");

const char *const kSave = "opening save2000";
const char *const kResave = "opening resave2000";

bench::Times &openingTimes()
{
    static bench::Times times;
    return times;
}

QString batchOf(int n) { return QStringLiteral("QC%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    QVariantList rows;
    for (int n = 1; n <= kLines; ++n)
        rows << bench::stockMaterial(n) << QStringLiteral("PART%1").arg(n) << (n % 2 == 0 ? 1 : 0);
    bench::PreparedSet(c.rawDatabase())
        .writeRows(QStringLiteral("INSERT INTO gy_material (MNumber, MName, ispcgl) VALUES "), QStringLiteral("(?, ?, ?)"),
                   3, rows);
    t.commit();
}

bench::BenchAccountSets &openingSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("openingbench"), "opening stock", fill);
    return sets;
}

void printOpeningRatios()
{
    for (const char *what : {kSave, kResave})
        bench::printRatio(openingTimes(), what, "store", "bare", 2);
    std::fflush(stdout);
    openingSets().close();
}

void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// Every material once, each even one with a batch of its own.
ly::OpeningStockDraft newBill()
{
    ly::OpeningStockDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    for (int n = 1; n <= kLines; ++n) {
        ly::OpeningStockLine l;
        l.material = bench::stockMaterial(n);
        if (n % 2 == 0)
            l.batch = batchOf(n);
        l.quantity = ly::Decimal(24);
        l.price = ly::Decimal(2);
        l.money = ly::Decimal(48);
        d.lines.append(l);
    }
    return d;
}

// The bare statements of one bill's lines and opening batch rows.
void bareLines(bench::PreparedSet &p, long long id, const ly::Decimal &quantity)
{
    QVariantList lines, batches;
    lines.reserve(kLines * 8);
    const QString empty = QStringLiteral(""); // not NULL
    for (int n = 1; n <= kLines; ++n) {
        const QString batch = n % 2 == 0 ? batchOf(n) : empty;
        lines << id << n << bench::stockMaterial(n) << batch << quantity.toVariant() << 2
              << (quantity * ly::Decimal(2)).toVariant() << 0;
        if (!batch.isEmpty())
            batches << id << n << kWarehouse << bench::stockMaterial(n) << batch;
    }
    p.writeRows(QStringLiteral("INSERT INTO Kf_StartSub (StartMainId, StartSubId, MNumber, BatchNum, Quan, Price, EMoney, "
                               "IssueQuan) VALUES "),
                ly::Dialect::inList(8), 8, lines);
    p.writeRows(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, isqc, WhCode, MNumber, BatchNum) VALUES "),
                QStringLiteral("(?, ?, 0, ?, ?, ?)"), 5, batches);
}

void bareSave(bench::PreparedSet &p, long long id)
{
    p.run(QStringLiteral("INSERT INTO Kf_StartMain (StartMainId, BillCode, BillNum, WhCode, BillDate, Maker) "
                         "VALUES (?, '1213', ?, ?, ?, ?)"),
          {id, QStringLiteral("B%1").arg(id), kWarehouse, kDate.toString(u"yyyy-MM-dd"), kOperator});
    bareLines(p, id, ly::Decimal(24));
}

void bareResave(bench::PreparedSet &p, long long id, const ly::Decimal &quantity)
{
    p.run(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 0"), {id});
    p.run(QStringLiteral("DELETE FROM Kf_StartSub WHERE StartMainId = ?"), {id});
    p.run(QStringLiteral("UPDATE Kf_StartMain SET BillDate = ?, Maker = ?, RowVer = RowVer + 1 WHERE StartMainId = ?"),
          {kDate.toString(u"yyyy-MM-dd"), kOperator, id});
    bareLines(p, id, quantity);
}

void BM_OpeningStock(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = openingSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::OpeningStockStore store(c, bench::stockOperator());
    const QSqlDatabase db = c.rawDatabase();
    bench::PreparedSet prepared(db);
    long long bareIds = 900000000;
    try {
        for (auto _ : state) {
            const ly::OpeningStockDraft bill = newBill();
            // A new bill; each is deleted again, unmeasured.
            bench::keepPair(openingTimes(), kSave, "store", "bare", engine.c_str(),
                            bench::takePairs([&] {
                                    ly::OpeningStockDraft d = bill;
                                    bench::settle(c);
                                    const double sec = bench::timed([&] { require(store.save(d), "save"); });
                                    require(store.remove(d.id), "delete");
                                    return sec;
                                },
                                [&] {
                                    const long long id = ++bareIds;
                                    bench::settle(c);
                                    const double sec = bench::timedTransaction(db, [&] { bareSave(prepared, id); });
                                    require(store.remove(id), "delete");
                                    return sec;
                                }));

            ly::OpeningStockDraft kept = bill;
            require(store.save(kept), "save");
            bench::keepPair(openingTimes(), kResave, "store", "bare", engine.c_str(),
                            bench::pairResaves(store, kept.id, [&](long long id, const ly::Decimal &q) {
                                bench::timedTransaction(db, [&] { bareResave(prepared, id, q); });
                            }));
            require(store.remove(kept.id), "delete");
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct OpeningStockRegistrar {
    OpeningStockRegistrar()
    {
        qAddPostRoutine(printOpeningRatios);
        bench::registerAlternated("opening stock 2000", BM_OpeningStock);
    }
};

const OpeningStockRegistrar openingStockRegistrar;

} // namespace
