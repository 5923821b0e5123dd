// Audit and unaudit of a 300-line return notice made from a 300-line order,
// among 50,000 materials, through the notice store (right, lock, state,
// conditional update, the order procedure per stored line, the quantity on
// order per material) against the fastest statements answering the same: one
// conditional header update, one set-based relative update of speakquan
// joined to the stored lines, one of the order lines through the stored keys.
// Each round audits and unaudits, so that the quantity on order and the
// arrival totals come back to their start values; both are checked after the
// rounds.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "purchasing/ReceiptNoticeProc.h"
#include "purchasing/ReturnNoticeStore.h"
#include "templates/DocumentEntryGrid.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kMaterials = 50000;
const QDate kDate(2026, 12, 17);
constexpr long long kOrderId = 1;
constexpr long long kNoticeId = 2;

bench::Times &rtTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n)
{
    return QStringLiteral("RB%1").arg(n, 5, 10, QLatin1Char('0'));
}

// The quantity on order of the notice's materials and the order's arrival
// totals, as one text, to see that a round leaves them as they were.
QString totals(ly::Connection &c)
{
    QString out;
    ly::RecordSet rs = c.query(QStringLiteral("SELECT SUM(speakquan) AS q FROM gy_material"));
    out += ly::plainNumberText(rs.dec(u"q"));
    rs = c.query(QStringLiteral("SELECT SUM(AddupArriveQuan) AS q, SUM(AddupArriveMoneyBb) AS m FROM Cg_OrderFormSub"));
    return out + u'|' + ly::plainNumberText(rs.dec(u"q")) + u'|' + ly::plainNumberText(rs.dec(u"m"));
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::registerReceiptNoticeProcedures();
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    c.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 1, ConvertFlag = 0 WHERE ForeignCurrCode = 'RMB'"));
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    ly::Transaction t(c);
    for (int n = 1; n <= kMaterials; ++n)
        c.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, PurInvCon1, PurInvCon2, speakquan, ispurchase) "
                                 "VALUES (?, ?, ?, ?, ?, 1)"),
                  {material(n), QStringLiteral("IC-%1").arg(n), n % 3 + 1, n % 2 + 1, 1000});
    c.insertRow(QStringLiteral("Cg_OrderFormMain"),
                {{QStringLiteral("OrderFormMainID"), kOrderId}, {QStringLiteral("OrderFormNum"), QStringLiteral("CG1")},
                 {QStringLiteral("OrderFormDate"), kDate}, {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                 {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")}, {QStringLiteral("AccRate"), 1},
                 {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    c.insertRow(QStringLiteral("Cg_PurReciptMain"),
                {{QStringLiteral("PurReciptMainID"), kNoticeId}, {QStringLiteral("PurReciptNum"), QStringLiteral("TLD1")},
                 {QStringLiteral("PurReciptDate"), kDate}, {QStringLiteral("BillCode"), QStringLiteral("1105")},
                 {QStringLiteral("OrderFormMainID"), kOrderId}, {QStringLiteral("OrderFormNum"), QStringLiteral("CG1")},
                 {QStringLiteral("Maker"), QStringLiteral("张经理")}});
    for (int n = 1; n <= kLines; ++n) {
        const int m = n * (kMaterials / kLines);
        c.execute(QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormMainID, OrderFormSubID, MNumber, Quantity, "
                                 "AddupArriveQuan, AddupArriveMoneyBb) VALUES (?, ?, ?, 100, 50, 500)"),
                  {kOrderId, n, material(m)});
        c.execute(QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity, Price, "
                                 "PurReciptMoney, OrderFormSubID) VALUES (?, ?, ?, ?, 2.5, ?, ?)"),
                  {kNoticeId, n, material(m), -(n % 7 + 1), -2.5 * (n % 7 + 1), n});
    }
    t.commit();
}

bench::BenchAccountSets &rtSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("rtbench"), "return notice", fill);
    return sets;
}

void printRtRatios()
{
    bench::printRatio(rtTimes(), "return-notice audit-unaudit300", "store", "bare", 3);
    std::fflush(stdout);
    rtSets().close();
}

// The fewest statements that audit (direction 1) or unaudit (-1) the notice.
bool bareRound(ly::Connection &c, int direction)
{
    QSqlDatabase &db = c.rawDatabase();
    db.transaction();
    QSqlQuery h(db);
    h.prepare(direction > 0 ? QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = ? WHERE PurReciptMainID = ? AND Checker = ''")
                            : QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = ? WHERE PurReciptMainID = ? AND Checker <> ''"));
    h.addBindValue(direction > 0 ? QStringLiteral("张经理") : QStringLiteral(""));
    h.addBindValue(kNoticeId);
    bool ok = h.exec() && h.numRowsAffected() == 1;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE gy_material SET speakquan = speakquan - ? * t.q * gy_material.PurInvCon1 / "
                             "gy_material.PurInvCon2 FROM (SELECT MNumber, SUM(Quantity) AS q FROM Cg_PurReciptSub "
                             "WHERE PurReciptMainID = ? GROUP BY MNumber) t WHERE gy_material.MNumber = t.MNumber"));
    q.addBindValue(direction);
    q.addBindValue(kNoticeId);
    ok = ok && q.exec();
    QSqlQuery o(db);
    o.prepare(QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = AddupArriveQuan + ? * s.Quantity, "
                             "AddupArriveMoneyBb = AddupArriveMoneyBb + ? * s.PurReciptMoney FROM Cg_PurReciptSub s "
                             "WHERE s.PurReciptMainID = ? AND Cg_OrderFormSub.OrderFormMainID = ? "
                             "AND Cg_OrderFormSub.OrderFormSubID = s.OrderFormSubID"));
    for (const QVariant &v : QVariantList{direction, direction, kNoticeId, kOrderId})
        o.addBindValue(v);
    ok = ok && o.exec();
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

void BM_RtBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = rtSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        const bool ok = bareRound(*c, 1) && bareRound(*c, -1);
        timer.stop();
        if (!ok) {
            state.SkipWithError("the bare statements failed");
            return;
        }
    }
    timer.keep(rtTimes(), name, state);
}

void BM_RtStore(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = rtSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    ly::ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    ctx.accYear = kDate.year();
    ly::ReturnNoticeStore store(c, ctx);
    const QString start = totals(c);
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        const ly::BillOutcome a = store.audit(kNoticeId);
        const ly::BillOutcome u = store.unaudit(kNoticeId);
        timer.stop();
        if (!a || !u) {
            state.SkipWithError((a ? u : a).message.toStdString().c_str());
            return;
        }
    }
    timer.keep(rtTimes(), name, state);
    if (totals(c) != start)
        state.SkipWithError("the quantity on order or the arrival totals moved");
}

struct RtRegistrar {
    RtRegistrar()
    {
        qAddPostRoutine(printRtRatios);
        bench::registerRatioPair("return-notice audit-unaudit300", "bare", BM_RtBare, "store", BM_RtStore);
    }
};

const RtRegistrar rtRegistrar;

} // namespace
