// A merge of 200 audited purchase plans of 10 lines each (50 materials) by
// material code through the merger (locks and claims the sources, one grouped
// statement, numbers and ids, headers, lines and links written many to a
// statement, the per-material check), against the fewest set-based
// statements on the bare Qt SQL layer that leave the same rows, in one
// transaction: the grouped statement read into a vector, one multi-row
// insert each of the new headers and lines, one INSERT ... SELECT of the
// links and one update of the sources' flag. Both sides are taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "purchasing/plans/PlanSplitMerge.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

constexpr int kPlans = 200;
constexpr int kLines = 10;
constexpr int kMaterials = 50;
constexpr long long kFirstPlan = 100000;
const QDate kDate(2026, 12, 17);

bench::Times &mergeTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n)
{
    return QStringLiteral("PM%1").arg(n, 4, 10, QLatin1Char('0'));
}

void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    ly::Transaction t(c);
    for (int n = 0; n < kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                    {QStringLiteral("ispurchase"), 1}});
    for (int p = 0; p < kPlans; ++p) {
        const long long id = kFirstPlan + p;
        c.insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), id},
                                                       {QStringLiteral("PurPlanNum"), QStringLiteral("SRC%1").arg(id)},
                                                       {QStringLiteral("PurPlanDate"), kDate},
                                                       {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                       {QStringLiteral("Maker"), QStringLiteral("张经理")},
                                                       {QStringLiteral("Checker"), QStringLiteral("张经理")},
                                                       {QStringLiteral("KjYear"), kDate.year()},
                                                       {QStringLiteral("Period"), kDate.month()},
                                                       {QStringLiteral("PurPlanType"), QStringLiteral("手工录入")},
                                                       {QStringLiteral("SplitUniteFlag"), 0},
                                                       {QStringLiteral("transmitter"), QStringLiteral("")},
                                                       {QStringLiteral("FinishFlag"), 0},
                                                       {QStringLiteral("SplitUniteNum"), 0},
                                                       {QStringLiteral("ExigenceFlag"), 0}});
        for (int l = 1; l <= kLines; ++l)
            c.insertRow(QStringLiteral("Cg_PurPlanSub"),
                        {{QStringLiteral("PurPlanMainID"), id},
                         {QStringLiteral("PurPlanSubID"), l},
                         {QStringLiteral("MNumber"), material((p * kLines + l) % kMaterials)},
                         {QStringLiteral("Quantity"), QStringLiteral("%1.5").arg(l)},
                         {QStringLiteral("ProcFactory"), QStringLiteral("")}});
    }
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &mergeSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("mergebench"), "purchase-plan merge",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Cg_SplitUnite"));
    c.execute(QStringLiteral("DELETE FROM Cg_PurPlanSub WHERE PurPlanMainID IN "
                             "(SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0)"));
    c.execute(QStringLiteral("DELETE FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0"));
    c.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = 0"));
    t.commit();
}

QString idList()
{
    QStringList marks;
    for (int p = 0; p < kPlans; ++p)
        marks << QStringLiteral("?");
    return u'(' + marks.join(u',') + u')';
}

QVariantList idArgs()
{
    QVariantList ids;
    for (int p = 0; p < kPlans; ++p)
        ids << kFirstPlan + p;
    return ids;
}

void bareMerge(bench::PreparedSet &prepared, long long &nextId, long long batch)
{
    struct Sum {
        QString material;
        QString quantity;
    };
    std::vector<Sum> sums;
    QSqlQuery &g = prepared.run(QStringLiteral("SELECT MNumber, SUM(Quantity) FROM Cg_PurPlanSub WHERE PurPlanMainID IN ") +
                                    idList() + QStringLiteral(" GROUP BY MNumber ORDER BY MNumber"),
                                idArgs());
    while (g.next())
        sums.push_back({g.value(0).toString(), ly::Decimal::fromVariant(g.value(1)).toString()});
    const int n = int(sums.size());
    QVariantList headers, lines, pairs;
    for (int i = 0; i < n; ++i) {
        const long long id = ++nextId;
        headers << id << QStringLiteral("BM%1").arg(id) << kDate.toString(Qt::ISODate) << kDate.year() << kDate.month()
                << QStringLiteral("合并生成") << QStringLiteral("张经理") << QStringLiteral("张经理") << QStringLiteral("") << 0
                << 0 << 2 << batch << 0;
        lines << id << 1 << sums[i].material << sums[i].quantity << QStringLiteral("") << QStringLiteral("");
        pairs << sums[i].material << id;
    }
    prepared.run(QStringLiteral("INSERT INTO Cg_PurPlanMain (PurPlanMainID, PurPlanNum, PurPlanDate, KjYear, Period, "
                                "PurPlanType, Maker, Checker, transmitter, FinishFlag, SplitUniteFlag, PurPlanStyle, "
                                "SplitUniteNum, ExigenceFlag) VALUES ") +
                     bench::valueRows(14, n),
                 headers);
    prepared.run(QStringLiteral("INSERT INTO Cg_PurPlanSub (PurPlanMainID, PurPlanSubID, MNumber, Quantity, ProcFactory, "
                                "Remark) VALUES ") +
                     bench::valueRows(6, n),
                 lines);
    QVariantList linkArgs{batch};
    linkArgs += pairs;
    linkArgs += idArgs();
    prepared.run(QStringLiteral("INSERT INTO Cg_SplitUnite (SplitUniteNum, NewPurPlanMainID, NewPurPlanSubID, "
                                "PurPlanMainID, PurPlanSubID) SELECT CAST(? AS INTEGER), CAST(v.column2 AS BIGINT), 1, "
                                "s.PurPlanMainID, s.PurPlanSubID FROM Cg_PurPlanSub s JOIN (VALUES ") +
                     bench::valueRows(2, n) +
                     QStringLiteral(") v ON v.column1 = s.MNumber WHERE s.PurPlanMainID IN ") + idList(),
                 linkArgs);
    prepared.run(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = 1 WHERE PurPlanMainID IN ") + idList(),
                 idArgs());
}

void printMergeRatios()
{
    bench::printRatio(mergeTimes(), "purchase-plan merge", "merger", "bare", 2);
    std::fflush(stdout);
    mergeSets().close();
}

void BM_Merge(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = mergeSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const ly::PlanSplitMergeContext ctx{QStringLiteral("张经理"), kDate};
    QVector<long long> ids;
    for (int p = 0; p < kPlans; ++p)
        ids << kFirstPlan + p;
    bench::PreparedSet prepared(c->rawDatabase());
    long long nextId = 900000000;
    long long batch = 1000000;
    bool failed = false;
    auto merger = [&] {
        reset(*c);
        bench::settle(*c);
        ly::BillOutcome o;
        const double sec = bench::timed([&] { o = ly::PlanMerger(*c, ctx).merge(ids, ly::MergeGrouping::Material); });
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(o.message.toStdString().c_str());
        }
        return sec;
    };
    auto bare = [&] {
        reset(*c);
        bench::settle(*c);
        return bench::timedTransaction(c->rawDatabase(), [&] { bareMerge(prepared, nextId, ++batch); });
    };
    for (auto _ : state)
        bench::keepPair(mergeTimes(), "purchase-plan merge", "merger", "bare", engine.c_str(),
                        bench::takePairs(merger, bare));
    reset(*c);
}

struct MergeRegistrar {
    MergeRegistrar()
    {
        qAddPostRoutine(printMergeRatios);
        bench::registerAlternated("purchase-plan merge", BM_Merge);
    }
};

const MergeRegistrar mergeRegistrar;

} // namespace
