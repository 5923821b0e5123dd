// A sales issue of 300 batch-managed lines copied from an audited delivery,
// each line taken from three receipt lines of its batch: saved, saved again
// unchanged and deleted through the sales issue store, against the fewest
// set-based statements that do the save's whole work and leave the same rows
// (the stock period and the warehouse found open, share-locked on
// PostgreSQL, the delivery locked and found audited, the month's number and
// the id taken, the header, the lines in a multi-row insert, and one update
// each of the stock places, kept from going below zero, the materials'
// NowStorage, the batch's source lines, allocated by the engine in source
// order, and the delivery lines, kept within their quantities, all taken
// from the stored lines), taken in
// pairs, in one transaction per action. Second, the posting alone (the
// save of a new issue) against the bare side's save, after a few untimed
// rounds that leave the material rows as stock movements leave them, with
// how many of each side's updates of those rows stayed on their page
// (PostgreSQL). Third, the statements each action of the issue sends at 10
// and at 300 lines.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kSourcesPerLine = 3;
constexpr int kStoredLines = 20000;
constexpr long long kDeliveryId = 1;
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kBatch = QStringLiteral("B2612");
const QString kDelivery = QStringLiteral("FHD0001");

QString material(int n) { return bench::stockMaterial(n); }

// Receipts of 10 of every material into the batch (three of them: the issue's
// sources), then receipts up to 20,000 stored lines, each of its own batch
// (date code) as reels arrive, posted as the receipts post; and an audited
// delivery of 25 of every material.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("华强电子")}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1},
                                                    {QStringLiteral("issale"), 1},
                                                    {QStringLiteral("SaleInvCon1"), 1},
                                                    {QStringLiteral("SaleInvCon2"), 1}});
    ly::StockPosting receipts(c, ly::PostingRule{ly::StockFlow::Receipt, {}});
    const int documents = kStoredLines / kLines + 1;
    for (int d = 1; d <= documents; ++d) {
        const long long id = 100000 + d;
        const QString batch = d <= kSourcesPerLine ? kBatch : QStringLiteral("D%1").arg(d);
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                     {QStringLiteral("BillNum"), QStringLiteral("R%1").arg(id)},
                                                     {QStringLiteral("BillDate"), kDate},
                                                     {QStringLiteral("InOutFlag"), 1},
                                                     {QStringLiteral("WhCode"), kWarehouse}});
        QVector<ly::StockLine> lines;
        for (int n = 1; n <= kLines; ++n) {
            c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                        {QStringLiteral("InOutSubID"), n},
                                                        {QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("BatchNum"), batch},
                                                        {QStringLiteral("FactReceiptQuan"), 10}});
            lines.append(ly::StockLine{n, material(n), QString(), batch, ly::Decimal(10), 0});
        }
        receipts.post(id, kWarehouse, 0, lines);
    }
    c.insertRow(QStringLiteral("Xs_ConsignBillMain"), {{QStringLiteral("ConsignBillMainID"), kDeliveryId},
                                                       {QStringLiteral("ConsignCode"), kDelivery},
                                                       {QStringLiteral("ConsignDate"), kDate},
                                                       {QStringLiteral("BillType"), 0},
                                                       {QStringLiteral("cusCode"), QStringLiteral("C001")},
                                                       {QStringLiteral("storagecode"), kWarehouse},
                                                       {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("Xs_ConsignBillSub"), {{QStringLiteral("ConsignBillMainID"), kDeliveryId},
                                                          {QStringLiteral("ConsignBillSubID"), n},
                                                          {QStringLiteral("ConsignCode"), kDelivery},
                                                          {QStringLiteral("wareCode"), material(n)},
                                                          {QStringLiteral("quantity"), 25}});
    t.commit();
    // The statistics a server keeps of its tables, as it would have them by
    // the time the operator works.
    if (c.dialect().isPostgres())
        c.execute(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &stockSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockbench"), "stock", fill);
    return sets;
}

// The ratio lines' pairs.
struct RatioLine {
    std::string what, engine;
    bench::Pairs pairs;
    const char *aName, *bName;
};
std::vector<RatioLine> &ratioLines()
{
    static std::vector<RatioLine> lines;
    return lines;
}

bench::Statements &issueStatements()
{
    static bench::Statements counts;
    return counts;
}

void printStockRatios()
{
    for (const RatioLine &l : ratioLines())
        bench::printRatioLine(l.what + " " + l.engine, std::string(l.aName) + "/" + l.bName, "2", l.pairs);
    bench::printStatements(issueStatements(), "issue");
    bench::printMaterialPageUpdates();
    std::fflush(stdout);
    stockSets().close();
}

ly::SellOutStore storeOf(ly::Connection &c) { return ly::SellOutStore(c, bench::stockOperator()); }

// The delivery's first `lines` lines, each issued from the batch: 25, that
// is 10 + 10 + 5 from the three sources.
ly::SellOutDraft issueDraft(ly::SellOutStore &store, int lines)
{
    ly::SellOutDraft d;
    d.date = kDate;
    if (!store.fillFromSource(kDeliveryId, d))
        return d;
    d.lines.resize(lines);
    for (ly::SellOutLine &l : d.lines) {
        l.batch = kBatch;
        l.price = ly::Decimal(2);
        l.money = ly::Decimal(50);
    }
    return d;
}

using bench::Prepared;

// The bare side: the same rows through the fewest statements, the running
// totals moved from the stored lines in one update per table.
class BareIssue {
public:
    explicit BareIssue(const QSqlDatabase &db)
        : db_(db),
          header_(db, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                     "OperType, InOutFlag, RedBlueFlag, WhCode, ConsignBillID, ConsignBillNum, CusCode, "
                                     "Maker, KFChecker) VALUES (?, '1205', ?, ?, 2026, 12, '销售出库', 0, 0, ?, ?, ?, "
                                     "'C001', '张仓管', '')")),
          lines_(db, lineInsert()),
          resaveHeader_(db, QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, Maker = '张仓管', RowVer = RowVer + 1 "
                                           "WHERE InOutMainID = ? AND KFChecker = ''")),
          deleteLines_(db, QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?")),
          deleteHeader_(db, QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ? AND KFChecker = ''")),
          period_(db, QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2026 AND Period = 12") +
                          shared(db, QStringLiteral(" FOR SHARE"))),
          warehouse_(db, QStringLiteral("SELECT EndDealFlagWh, freezeflag FROM gy_warehouse WHERE WhCode = ?") +
                             shared(db, QStringLiteral(" FOR SHARE"))),
          delivery_(db, QStringLiteral("SELECT Checker, BillType FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                            shared(db, QStringLiteral(" FOR UPDATE"))),
          number_(db, QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) "
                                     "VALUES ('1205', 2026, 12, '', 1) ON CONFLICT (BillCode, KjYear, Period, WhCode) "
                                     "DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber")),
          id_(db, QStringLiteral("UPDATE Gy_BillNumber SET IDNow = IDNow + 1 WHERE BillCode = '1205' RETURNING IDNow")),
          issue_(moves(db, true)), takeBack_(moves(db, false))
    {
    }

    // A new issue: the stock period open and the warehouse neither closed
    // nor frozen (share-locked on PostgreSQL), the delivery locked and found
    // audited and blue, the month's number and the id taken, then the rows
    // with the stock and the delivery lines' open quantities guarded in
    // their updates. Gives the id.
    long long save()
    {
        QSqlDatabase(db_).transaction();
        QSqlQuery &period = period_.run({});
        if (!period.next() || period.value(0).toInt() != 0)
            throw std::runtime_error("bare issue: the period is closed");
        period.finish();
        QSqlQuery &warehouse = warehouse_.run({kWarehouse});
        if (!warehouse.next() || warehouse.value(0).toInt() != 0 || warehouse.value(1).toInt() != 0)
            throw std::runtime_error("bare issue: the warehouse is closed or frozen");
        warehouse.finish();
        QSqlQuery &delivery = delivery_.run({kDeliveryId});
        if (!delivery.next() || delivery.value(0).toString().trimmed().isEmpty() || delivery.value(1).toInt() != 0)
            throw std::runtime_error("bare issue: the delivery is not open");
        delivery.finish();
        QSqlQuery &number = number_.run({});
        if (!number.next())
            throw std::runtime_error("bare issue: no number");
        const long long n = number.value(0).toLongLong();
        number.finish();
        QSqlQuery &ids = id_.run({});
        if (!ids.next())
            throw std::runtime_error("bare issue: no id");
        const long long id = ids.value(0).toLongLong();
        ids.finish();
        header_.run({id, QStringLiteral("XSB%1").arg(n, 8, 10, QLatin1Char('0')), kDate.toString(u"yyyy-MM-dd"),
                     kWarehouse, kDeliveryId, kDelivery});
        insertLines(id);
        post(issue_, id);
        QSqlDatabase(db_).commit();
        return id;
    }
    void resave(long long id)
    {
        QSqlDatabase(db_).transaction();
        resaveHeader_.run({kDate.toString(u"yyyy-MM-dd"), id});
        post(takeBack_, id);
        deleteLines_.run({id});
        insertLines(id);
        post(issue_, id);
        QSqlDatabase(db_).commit();
    }
    void remove(long long id)
    {
        QSqlDatabase(db_).transaction();
        post(takeBack_, id);
        deleteLines_.run({id});
        deleteHeader_.run({id});
        QSqlDatabase(db_).commit();
    }

private:
    // `lock` on PostgreSQL; SQLite's writing transaction holds the file.
    static QString shared(const QSqlDatabase &db, const QString &lock)
    {
        return db.driverName().startsWith(u"QPSQL") ? lock : QString();
    }

    // The changing values only, the constants written into the statement.
    static QString lineInsert()
    {
        QStringList rows;
        for (int i = 0; i < kLines; ++i)
            rows << QStringLiteral("(?, ?, ?, NULL, ?, 2, 50, 25, 25, '', '', '', ?, 25)");
        return QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, Price, "
                              "IssueMoney, FactIssueQuan, QuanIssue, pinpai, fengzhuang, baozhuang, ConsignBillSubID, "
                              "ConsignQuan) VALUES ") +
               rows.join(QStringLiteral(", "));
    }
    void insertLines(long long id)
    {
        QVariantList values;
        for (int n = 1; n <= kLines; ++n)
            values << id << n << material(n) << kBatch << n;
        lines_.run(values);
    }

    // The stock places, the materials' totals, the batch's source lines and
    // the delivery lines moved by what the stored lines of an issue post
    // (`issue`) or by taking it back.
    struct Moves {
        Prepared places, totals, sources, delivery;
    };
    static Moves moves(const QSqlDatabase &db, bool issue)
    {
        const QString sign = issue ? QStringLiteral("-") : QStringLiteral("+");
        const QString deliverySign = issue ? QStringLiteral("+") : QStringLiteral("-");
        // Issued from the oldest source line with room, given back to the
        // newest that has issued: each line takes what the lines before it
        // in that order leave of the need.
        const QString have = issue ? QStringLiteral("r.FactReceiptQuan - r.AddupIssueQuan") : QStringLiteral("r.AddupIssueQuan");
        const QString order = issue ? QStringLiteral("r.InOutMainID, r.InOutSubID")
                                    : QStringLiteral("r.InOutMainID DESC, r.InOutSubID DESC");
        return Moves{
            Prepared(db, QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan %1 s.q FROM (SELECT MNumber AS m, "
                                        "COALESCE(MArea, '') AS a, BatchNum AS b, SUM(FactIssueQuan) AS q FROM Gy_InoutSub "
                                        "WHERE InOutMainID = ? GROUP BY MNumber, COALESCE(MArea, ''), BatchNum) s "
                                        "WHERE Kf_NowQuan.WhCode = ? AND Kf_NowQuan.MNumber = s.m "
                                        "AND Kf_NowQuan.MArea = s.a AND Kf_NowQuan.BatchNum = s.b%2")
                             .arg(sign, issue ? QStringLiteral(" AND ROUND(Kf_NowQuan.EndQuan - s.q, 6) >= 0")
                                              : QString())),
            Prepared(db, QStringLiteral("UPDATE gy_material SET NowStorage = NowStorage %1 s.q FROM (SELECT MNumber AS m, "
                                        "SUM(FactIssueQuan) AS q FROM Gy_InoutSub WHERE InOutMainID = ? GROUP BY MNumber) s "
                                        "WHERE gy_material.MNumber = s.m")
                             .arg(sign)),
            Prepared(db, QStringLiteral("WITH need AS (SELECT MNumber AS m, BatchNum AS b, SUM(FactIssueQuan) AS q "
                                        "FROM Gy_InoutSub WHERE InOutMainID = ? AND BatchNum <> '' GROUP BY MNumber, BatchNum), "
                                        "src AS (SELECT r.InOutMainID AS h, r.InOutSubID AS l, need.q AS q, %1 AS have, "
                                        "SUM(%1) OVER (PARTITION BY need.m, need.b ORDER BY %2) AS upto FROM need CROSS JOIN KF_Batch k "
                                        "JOIN Gy_InoutSub r ON r.InOutMainID = k.FatherTableNum AND r.InOutSubID = k.SubTableNum "
                                        "WHERE k.WhCode = ? AND k.MNumber = need.m AND k.BatchNum = need.b AND k.isqc <> 0 "
                                        "AND %1 > 0) "
                                        "UPDATE Gy_InoutSub SET AddupIssueQuan = AddupIssueQuan %3 "
                                        "CASE WHEN src.upto <= src.q THEN src.have ELSE src.q - (src.upto - src.have) END "
                                        "FROM src WHERE Gy_InoutSub.InOutMainID = src.h AND Gy_InoutSub.InOutSubID = src.l "
                                        "AND src.upto - src.have < src.q")
                             .arg(have, order, issue ? QStringLiteral("+") : QStringLiteral("-"))),
            Prepared(db, QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = EmergeQuantity %1 s.q "
                                        "FROM (SELECT ConsignBillSubID AS sub, SUM(ConsignQuan) AS q FROM Gy_InoutSub "
                                        "WHERE InOutMainID = ? GROUP BY ConsignBillSubID) s "
                                        "WHERE Xs_ConsignBillSub.ConsignBillMainID = ? AND Xs_ConsignBillSub.ConsignBillSubID = s.sub%2")
                             .arg(deliverySign, issue ? QStringLiteral(" AND ROUND(Xs_ConsignBillSub.EmergeQuantity + "
                                                                       "s.q - Xs_ConsignBillSub.quantity, 6) <= 0")
                                                      : QString())),
        };
    }
    // An issue's updates of the places and of the delivery lines move every
    // line's row or none: a place the issue would take below zero, or a
    // delivery line beyond its quantity, fails the save.
    void post(Moves &m, long long id)
    {
        if (m.places.run({id, kWarehouse}).numRowsAffected() != kLines && &m == &issue_)
            throw std::runtime_error("bare issue: the stock does not cover the issue");
        m.totals.run({id});
        m.sources.run({id, kWarehouse});
        if (m.delivery.run({id, kDeliveryId}).numRowsAffected() != kLines && &m == &issue_)
            throw std::runtime_error("bare issue: beyond the delivery's open quantity");
    }

    QSqlDatabase db_;
    Prepared header_, lines_, resaveHeader_, deleteLines_, deleteHeader_, period_, warehouse_, delivery_, number_, id_;
    Moves issue_, takeBack_;
};

using bench::seconds;

// Every running total the issue moves, as one text, for telling that both
// sides leave the same rows.
QString postedRows(ly::Connection &c)
{
    QString out;
    for (const QString &sql :
         {QStringLiteral("SELECT MNumber, EndQuan FROM Kf_NowQuan WHERE BatchNum = 'B2612' ORDER BY MNumber"),
          QStringLiteral("SELECT MNumber, NowStorage FROM gy_material ORDER BY MNumber"),
          QStringLiteral("SELECT InOutMainID, InOutSubID, AddupIssueQuan FROM Gy_InoutSub WHERE AddupIssueQuan <> 0 "
                         "ORDER BY InOutMainID, InOutSubID"),
          QStringLiteral("SELECT ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub ORDER BY ConsignBillSubID")}) {
        const ly::RecordSet rs = c.query(sql);
        for (int row = 0; row < rs.recordCount(); ++row)
            for (int col = 0; col < rs.fieldCount(); ++col)
                out += rs.text(row, col) + QLatin1Char(' ');
    }
    return out;
}

// Untimed, once per engine: the statements each action sends on an issue of
// the delivery's first 10 lines and on one of all 300.
void countStatements(ly::Connection &c, ly::SellOutStore &store, const char *engine)
{
    for (const int lines : {10, kLines}) {
        ly::SellOutDraft d = issueDraft(store, lines);
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            bench::countAction(issueStatements(), c, action, engine, lines == kLines, [&] { return bool(run()); });
        };
        count("save", [&] { return store.save(d); });
        count("audit", [&] { return store.audit(d.id); });
        count("unaudit", [&] { return store.unaudit(d.id); });
        ly::SellOutDraft edited = store.load(d.id).value_or(d);
        count("edit", [&] { return store.save(edited); });
        count("delete", [&] { return store.remove(d.id); });
    }
}

void BM_StockIssue(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = stockSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::SellOutStore store = storeOf(c);
    BareIssue bare(c.rawDatabase());
    bool failed = false;
    const auto fail = [&](const ly::BillOutcome &o) {
        if (!o && !failed) {
            failed = true;
            state.SkipWithError(o.message.toStdString().c_str());
        }
        return !o;
    };
    const auto storeRound = [&] {
        ly::SellOutDraft d = issueDraft(store, kLines);
        ly::BillOutcome removed;
        const double took = bench::timed([&] {
            const ly::BillOutcome saved = store.save(d);
            const ly::BillOutcome again = saved ? store.save(d) : saved;
            removed = again ? store.remove(d.id) : again;
        });
        fail(removed);
        return took;
    };
    const auto bareRound = [&] {
        QElapsedTimer t;
        t.start();
        const long long id = bare.save();
        bare.resave(id);
        bare.remove(id);
        return seconds(t);
    };
    // The posting alone; on PostgreSQL the materials' row updates of each
    // side's saves counted with those that stayed on their page.
    const std::string postPages = "issue post300 " + engine;
    const auto storePost = [&] {
        ly::SellOutDraft d = issueDraft(store, kLines);
        ly::BillOutcome saved;
        double took = 0;
        bench::countMaterialPageUpdates(c, postPages + " post", [&] { took = bench::timed([&] { saved = store.save(d); }); });
        if (!fail(saved))
            fail(store.remove(d.id));
        return took;
    };
    const auto barePost = [&] {
        double took = 0;
        long long id = 0;
        bench::countMaterialPageUpdates(c, postPages + " bare", [&] {
            QElapsedTimer t;
            t.start();
            id = bare.save();
            took = seconds(t);
        });
        bare.remove(id);
        return took;
    };
    // The material rows as they stand once stock has moved for a while:
    // fresh from their insert, every page full to its fill factor, the first
    // updates of all of a page's rows at once move most of them to pages of
    // their own (writing every index entry), which the later ones do not.
    // Untimed, on both sides alike, before the postings are taken.
    const auto settleMaterialRows = [&] {
        for (int round = 0; round < 6 && !failed; ++round) {
            ly::SellOutDraft d = issueDraft(store, kLines);
            if (fail(store.save(d)))
                break;
            fail(store.remove(d.id));
            bare.remove(bare.save());
        }
    };
    for (auto _ : state) {
        // Both sides leave the same rows (untimed).
        {
            ly::SellOutDraft d = issueDraft(store, kLines);
            if (fail(store.save(d)))
                break;
            const QString byStore = postedRows(c);
            fail(store.remove(d.id));
            const long long bareId = bare.save();
            const QString byBare = postedRows(c);
            bare.remove(bareId);
            if (byStore != byBare)
                throw std::runtime_error("stock benchmark on " + engine + ": the bare side leaves other rows than the store");
        }
        ratioLines().push_back({"stock save-resave-delete300", engine, bench::takePairs(storeRound, bareRound), "store", "bare"});
        settleMaterialRows();
        ratioLines().push_back({"stock post300", engine, bench::takePairs(storePost, barePost), "post", "bare"});
    }
    if (!failed) {
        countStatements(c, store, engine.c_str());
        bench::measureMaterialPageUpdates(c, "issue save300 " + engine, [&] {
            ly::SellOutDraft d = issueDraft(store, kLines);
            fail(store.save(d));
        });
    }
}

struct StockRegistrar {
    StockRegistrar()
    {
        qAddPostRoutine(printStockRatios);
        bench::registerAlternated("stock issue300", BM_StockIssue);
    }
};

const StockRegistrar stockRegistrar;

} // namespace
