// The audit of a requisition of 500 lines over 300 materials through the
// store (its guard's conditional update, the materials locked in code order,
// one grouped relative update of the reservations), taken in pairs with the
// fewest set-based statements that leave the same rows, prepared, in one
// transaction: the conditional update of the auditor and one grouped
// relative update of AllocateStorage. Each round's audit is taken back
// untimed (by the store's unaudit on both sides) before the next one.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/requisition/Requisition.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 500;
constexpr int kMaterials = 300;
const QDate kDate(2026, 12, 17);
const QString kOperator = QStringLiteral("张仓管");
const char *const kAudit = "requisition audit500";

bench::Times &requisitionTimes()
{
    static bench::Times times;
    return times;
}

ly::RequisitionContext context()
{
    ly::RequisitionContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = kOperator;
    ctx.businessDate = kDate;
    return ctx;
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    for (int n = 1; n <= kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), bench::stockMaterial(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)}});
    t.commit();
}

bench::BenchAccountSets &requisitionSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("requisitionbench"), "requisition", fill);
    return sets;
}

void printRequisitionRatios()
{
    bench::printRatio(requisitionTimes(), kAudit, "store", "bare", 2);
    std::fflush(stdout);
    requisitionSets().close();
}

void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// 500 lines: the 300 materials once, the first 200 twice.
ly::RequisitionDraft newDraft()
{
    ly::RequisitionDraft d;
    d.header.setField(ly::ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    d.header.setField(ly::ReqFieldDate, kDate.toString(u"yyyy-MM-dd"));
    for (int n = 0; n < kLines; ++n) {
        ly::RequisitionLine l;
        l.MNumber = bench::stockMaterial(n % kMaterials + 1);
        l.IssueQuan = QStringLiteral("%1.5").arg(n % 7 + 1);
        d.lines.append(l);
    }
    return d;
}

void BM_Requisition(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = requisitionSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::RequisitionStore store(c, context());
    bench::PreparedSet prepared(c.rawDatabase());
    const QString open =
        QStringLiteral("CASE WHEN s.IssueQuan > s.factIssueQuan THEN s.IssueQuan - s.factIssueQuan ELSE 0 END");
    const QString grouped = QStringLiteral("UPDATE gy_material SET AllocateStorage = %1 FROM "
                                           "(SELECT s.MNumber AS m, SUM(%2) AS q FROM Kf_IssueSub s "
                                           "WHERE s.IssueMainId = ? GROUP BY s.MNumber) v WHERE gy_material.MNumber = v.m")
                                .arg(c.dialect().round(QStringLiteral("gy_material.AllocateStorage + v.q"), 6), open);
    long long id = 0;
    const auto storeAudit = [&] {
        bench::settle(c);
        const double seconds = bench::timed([&] { require(store.audit(id), "audit"); });
        require(store.unaudit(id), "unaudit");
        return seconds;
    };
    const auto bareAudit = [&] {
        bench::settle(c);
        const double seconds = bench::timedTransaction(c.rawDatabase(), [&] {
            QSqlQuery &q = prepared.run(QStringLiteral("UPDATE Kf_IssueMain SET Checker = ?, RowVer = RowVer + 1 "
                                                       "WHERE IssueMainId = ? AND Checker = '' AND mrpflag = 0"),
                                        {kOperator, id});
            if (q.numRowsAffected() != 1)
                throw std::runtime_error("the requisition is audited");
            prepared.run(grouped, {id});
        });
        require(store.unaudit(id), "unaudit");
        return seconds;
    };
    try {
        for (auto _ : state) {
            ly::RequisitionDraft d = newDraft();
            require(store.save(d, ly::SaveMode::New, {}), "save");
            id = d.id;
            bench::keepPair(requisitionTimes(), kAudit, "store", "bare", engine.c_str(),
                            bench::takePairs(storeAudit, bareAudit));
            // Every audit was taken back: nothing stays reserved.
            if (!ly::Decimal::fromVariant(c.scalar(QStringLiteral("SELECT SUM(AllocateStorage) FROM gy_material")))
                     .isZero())
                throw std::runtime_error("the reservations do not add up");
            require(store.remove(id), "delete");
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct RequisitionRegistrar {
    RequisitionRegistrar()
    {
        qAddPostRoutine(printRequisitionRatios);
        bench::registerAlternated(kAudit, BM_Requisition);
    }
};

const RequisitionRegistrar requisitionRegistrar;

} // namespace
