// Audit and unaudit of a 300-line return notice made from a 300-line order,
// among 50,000 materials, through the notice store (right, lock, state,
// conditional update, the order procedure per stored line, the quantity on
// order per material) against the fastest statements answering the same: one
// conditional header update, one set-based relative update of speakquan by
// the share of what the order lines put on order that the return takes back
// from the receipts, one of the lines' record of what they moved, one of the
// order lines through the stored keys.
// Each round audits and unaudits, so that the quantity on order and the
// arrival totals come back to their start values; both are checked after the
// rounds. The two sides are taken in pairs, and the statements each
// action sends on a notice of 10 and of 300 lines are printed.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "templates/DocumentEntryGrid.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kMaterials = 50000;
const QDate kDate(2026, 12, 17);
constexpr long long kOrderId = 1;
constexpr long long kNoticeId = 2;
constexpr long long kShortNoticeId = 3; // its first 10 lines, for the statement count
constexpr long long kReceiptId = 4;       // the audited receipt notice that brought 50 of each order line
constexpr int kShortLines = 10;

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
    c.insertRow(QStringLiteral("Cg_PurReciptMain"),
                {{QStringLiteral("PurReciptMainID"), kShortNoticeId}, {QStringLiteral("PurReciptNum"), QStringLiteral("TLD2")},
                 {QStringLiteral("PurReciptDate"), kDate}, {QStringLiteral("BillCode"), QStringLiteral("1105")},
                 {QStringLiteral("OrderFormMainID"), kOrderId}, {QStringLiteral("OrderFormNum"), QStringLiteral("CG1")},
                 {QStringLiteral("Maker"), QStringLiteral("张经理")}});
    c.insertRow(QStringLiteral("Cg_PurReciptMain"),
                {{QStringLiteral("PurReciptMainID"), kReceiptId}, {QStringLiteral("PurReciptNum"), QStringLiteral("SLD1")},
                 {QStringLiteral("PurReciptDate"), kDate}, {QStringLiteral("BillCode"), QStringLiteral("1104")},
                 {QStringLiteral("OrderFormMainID"), kOrderId}, {QStringLiteral("OrderFormNum"), QStringLiteral("CG1")},
                 {QStringLiteral("Maker"), QStringLiteral("张经理")}, {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    for (int n = 1; n <= kLines; ++n) {
        const int m = n * (kMaterials / kLines);
        // What the order's audit put on order: 100 in stock units.
        const double putOnOrder = 100.0 * (m % 3 + 1) / (m % 2 + 1);
        if (n <= kShortLines)
            c.execute(QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity, "
                                     "Price, PurReciptMoney, OrderFormSubID) VALUES (?, ?, ?, -1, 2.5, -2.5, ?)"),
                      {kShortNoticeId, n, material(m), n});
        c.execute(QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormMainID, OrderFormSubID, MNumber, Quantity, "
                                 "OnOrderQuan, AddupArriveQuan, AddupArriveMoneyBb) VALUES (?, ?, ?, 100, ?, 50, 500)"),
                  {kOrderId, n, material(m), putOnOrder});
        c.execute(QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity, Price, "
                                 "PurReciptMoney, OrderFormSubID, OnOrderQuan) VALUES (?, ?, ?, 50, 2.5, 125, ?, ?)"),
                  {kReceiptId, n, material(m), n, putOnOrder / 2});
        c.execute(QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity, Price, "
                                 "PurReciptMoney, OrderFormSubID) VALUES (?, ?, ?, ?, 2.5, ?, ?)"),
                  {kNoticeId, n, material(m), -(n % 7 + 1), -2.5 * (n % 7 + 1), n});
    }
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &rtSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("rtbench"), "return notice", fill);
    return sets;
}

bench::Statements &rtStatements()
{
    static bench::Statements counts;
    return counts;
}

void printRtRatios()
{
    bench::printRatio(rtTimes(), "return-notice audit-unaudit300", "store", "bare", 2);
    bench::printStatements(rtStatements(), "return-notice");
    std::fflush(stdout);
    rtSets().close();
}

// The fewest statements that audit (direction 1) or unaudit (-1) the
// notice, each prepared once.
bool bareRound(ly::Connection &c, bench::PreparedSet &prepared, int direction)
{
    QSqlDatabase &db = c.rawDatabase();
    try {
        bench::timedTransaction(db, [&] {
            QSqlQuery &h = prepared.run(
                direction > 0 ? QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = ? WHERE PurReciptMainID = ? AND Checker = ''")
                              : QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = ? WHERE PurReciptMainID = ? AND Checker <> ''"),
                {direction > 0 ? QStringLiteral("张经理") : QStringLiteral(""), kNoticeId});
            if (h.numRowsAffected() != 1)
                throw std::runtime_error("the notice's state is not as expected");
            // What the return gives back of the quantity on order: the share
            // of what each order line put on order that it takes back from the
            // receipts (in this fixture no line reaches its bounds), and each
            // line's record of it (the unaudit takes back exactly that).
            // PostgreSQL is kept to the notice's materials by their keys: left
            // to itself it would join the groups to every material read whole.
            const bool pg = c.dialect().isPostgres();
            const QString byKeys = pg ? QStringLiteral(" AND gy_material.MNumber = ANY (ARRAY(SELECT MNumber FROM "
                                                       "Cg_PurReciptSub WHERE PurReciptMainID = ?))")
                                      : QString();
            const QVariantList keyArgs = pg ? QVariantList{kNoticeId} : QVariantList{};
            if (direction > 0) {
                prepared.run(QStringLiteral("UPDATE gy_material SET speakquan = speakquan + t.q FROM (SELECT o.MNumber AS m, "
                                            "SUM(ROUND(-s.Quantity * o.OnOrderQuan / o.Quantity, 6)) AS q "
                                            "FROM Cg_PurReciptSub s JOIN Cg_OrderFormSub o ON o.OrderFormMainID = ? "
                                            "AND o.OrderFormSubID = s.OrderFormSubID "
                                            "WHERE s.PurReciptMainID = ? GROUP BY o.MNumber) t WHERE gy_material.MNumber = t.m") +
                                 byKeys,
                             QVariantList{kOrderId, kNoticeId} + keyArgs);
                prepared.run(QStringLiteral("UPDATE Cg_PurReciptSub SET OnOrderQuan = Cg_PurReciptSub.OnOrderQuan + "
                                            "ROUND(Cg_PurReciptSub.Quantity * o.OnOrderQuan / o.Quantity, 6) FROM Cg_OrderFormSub o "
                                            "WHERE Cg_PurReciptSub.PurReciptMainID = ? AND o.OrderFormMainID = ? "
                                            "AND o.OrderFormSubID = Cg_PurReciptSub.OrderFormSubID"),
                             {kNoticeId, kOrderId});
            } else {
                prepared.run(QStringLiteral("UPDATE gy_material SET speakquan = speakquan + t.q FROM (SELECT MNumber AS m, "
                                            "SUM(OnOrderQuan) AS q FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                            "GROUP BY MNumber) t WHERE gy_material.MNumber = t.m") +
                                 byKeys,
                             QVariantList{kNoticeId} + keyArgs);
                prepared.run(QStringLiteral("UPDATE Cg_PurReciptSub SET OnOrderQuan = 0 WHERE PurReciptMainID = ?"),
                             {kNoticeId});
            }
            prepared.run(QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = AddupArriveQuan + ? * s.Quantity, "
                                        "AddupArriveMoneyBb = AddupArriveMoneyBb + ? * s.PurReciptMoney FROM Cg_PurReciptSub s "
                                        "WHERE s.PurReciptMainID = ? AND Cg_OrderFormSub.OrderFormMainID = ? "
                                        "AND Cg_OrderFormSub.OrderFormSubID = s.OrderFormSubID"),
                         {direction, direction, kNoticeId, kOrderId});
        });
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Both sides taken in pairs, an audit and an unaudit a round; then the
// statements each store action
// sends on the 10-line and on the 300-line notice.
void BM_Rt(benchmark::State &state, ly::Engine e, std::string engine)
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
    bench::PreparedSet prepared(c.rawDatabase());
    bool failed = false;
    const auto fail = [&](const QString &why) {
        if (!failed)
            state.SkipWithError(why.toStdString().c_str());
        failed = true;
    };
    auto storeRound = [&] {
        bench::settle(c);
        ly::BillOutcome a, u;
        const double sec = bench::timed([&] {
            a = store.audit(kNoticeId);
            u = store.unaudit(kNoticeId);
        });
        if (!a || !u)
            fail((a ? u : a).message);
        return sec;
    };
    auto bare = [&] {
        bench::settle(c);
        QElapsedTimer t;
        t.start();
        const bool ok = bareRound(c, prepared, 1) && bareRound(c, prepared, -1);
        const double sec = double(t.nsecsElapsed()) / 1e9;
        if (!ok)
            fail(QStringLiteral("the bare statements failed"));
        return sec;
    };
    for (auto _ : state)
        bench::keepPair(rtTimes(), "return-notice audit-unaudit300", "store", "bare", engine.c_str(),
                        bench::takePairs(storeRound, bare));
    if (totals(c) != start)
        fail(QStringLiteral("the quantity on order or the arrival totals moved"));
    for (const auto &[id, many] : {std::pair{kShortNoticeId, false}, std::pair{kNoticeId, true}}) {
        bench::countAction(rtStatements(), c, "audit", engine.c_str(), many, [&] { return bool(store.audit(id)); });
        bench::countAction(rtStatements(), c, "unaudit", engine.c_str(), many, [&] { return bool(store.unaudit(id)); });
    }
}

struct RtRegistrar {
    RtRegistrar()
    {
        qAddPostRoutine(printRtRatios);
        bench::registerAlternated("return-notice", BM_Rt);
    }
};

const RtRegistrar rtRegistrar;

} // namespace
