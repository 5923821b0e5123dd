// A purchase receipt of 300 batch lines filled from an audited receipt
// notice, saved and audited, and an edited receipt of 300 lines saved again
// with every line's quantity changed (every stored line reversed, every line
// posted anew), through the receipt store, in an account set holding 50,000 stock rows. Each is taken
// in pairs with the fewest set-based statements that leave the same rows,
// in one transaction: the notice read through its view and the materials
// checked, the header and every line written (the lines in multi-row inserts
// with every column the store writes), then one statement per running total
// worked out from the lines in hand and sent as a derived table of the
// changes: the stock places (an upsert), the materials' NowStorage, the
// notice lines' received quantities, the batch register; for the edit the
// stored lines' postings are taken back in the same statements, each total
// moved by its net change. The statements each store action sends at 10
// and 300 lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/stock-in/StockInStore.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kFewLines = 10;
constexpr int kMaterials = 500;
constexpr int kBatchesPerMaterial = 100; // 50,000 stock rows
constexpr long long kNoticeId = 1;
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kBatch = QStringLiteral("R2612");
const QString kOperator = QStringLiteral("张仓管");

const char *const kFillSave = "receipt fill-save-audit300";
const char *const kResave = "receipt resave300";

bench::Times &stockInTimes()
{
    static bench::Times times;
    return times;
}

bench::Statements &stockInStatements()
{
    static bench::Statements counts;
    return counts;
}

QString material(int n) { return bench::stockMaterial(n); }

ly::StockInStore storeOf(ly::Connection &c) { return ly::StockInStore(c, bench::stockOperator()); }

// 500 batch-managed materials with 100 batches each in stock, and an audited
// receipt notice of the first 300, 25 of batch R2612 each.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("原料库"));
    ly::Transaction t(c);
    for (int n = 1; n <= kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1},
                                                    {QStringLiteral("ispurchase"), 1}});
    for (int n = 1; n <= kMaterials; ++n)
        for (int b = 1; b <= kBatchesPerMaterial; ++b)
            c.execute(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
                                     "VALUES (?, '', ?, ?, 10)"),
                      {kWarehouse, material(n), QStringLiteral("D%1").arg(b)});
    c.insertRow(QStringLiteral("Cg_PurReciptMain"), {{QStringLiteral("PurReciptMainID"), kNoticeId},
                                                     {QStringLiteral("PurReciptNum"), QStringLiteral("SL0001")},
                                                     {QStringLiteral("PurReciptDate"), kDate},
                                                     {QStringLiteral("BillCode"), ly::kReceiptNoticeCode},
                                                     {QStringLiteral("WhCode"), kWarehouse},
                                                     {QStringLiteral("Checker"), QStringLiteral("李采购")}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("Cg_PurReciptSub"), {{QStringLiteral("PurReciptMainID"), kNoticeId},
                                                        {QStringLiteral("PurReciptSubID"), n},
                                                        {QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("BatchNum"), kBatch},
                                                        {QStringLiteral("Quantity"), 25}});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::BenchAccountSets &stockInSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockinbench"), "receipt", fill);
    return sets;
}

void printStockInRatios()
{
    bench::printRatio(stockInTimes(), kFillSave, "store", "bare", 2);
    bench::printRatio(stockInTimes(), kResave, "store", "bare", 2);
    bench::printStatements(stockInStatements(), "receipt");
    bench::printMaterialPageUpdates();
    std::fflush(stdout);
    stockInSets().close();
}

using bench::seconds;

void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// The store's receipt of the notice's first `lines` lines, not saved.
ly::StockInDraft filledDraft(ly::StockInStore &store, int lines)
{
    ly::StockInDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    require(store.fillFromNotice(kNoticeId, d), "fill");
    if (d.lines.size() < lines)
        throw std::runtime_error("the notice has fewer lines than the receipt needs");
    d.lines.resize(lines);
    for (ly::StockInLine &l : d.lines) {
        l.price = ly::Decimal(2);
        l.money = l.price * l.quantity;
    }
    return d;
}

using bench::PreparedSet;

// The bare side: the same rows as the store's, by the fewest set-based
// statements.
class BareReceipt {
public:
    explicit BareReceipt(ly::Connection &c) : c_(c), db_(c.rawDatabase()), prepared_(db_) {}

    // A new receipt of every open line of the notice, saved and audited.
    void saveAudited(long long id)
    {
        transaction([&] {
            QSqlQuery &notice = prepared_.run(QStringLiteral("SELECT * FROM kf_V_PurRecipt WHERE PurReciptMainId = ? "
                                                             "ORDER BY PurReciptSubID"),
                                              {kNoticeId});
            const QSqlRecord columns = notice.record();
            const int sub = columns.indexOf(QStringLiteral("PurReciptSubID")),
                      ware = columns.indexOf(QStringLiteral("mnumber")),
                      open = columns.indexOf(QStringLiteral("OpenQuan")),
                      batch = columns.indexOf(QStringLiteral("batchnum"));
            lines_.clear();
            while (notice.next())
                lines_.push_back({notice.value(sub).toLongLong(), notice.value(ware).toString(),
                                  notice.value(open), notice.value(batch).toString()});
            checkMaterials();
            prepared_.run(QStringLiteral("SELECT Checker, BillCode, PurReciptNum FROM Cg_PurReciptMain "
                                         "WHERE PurReciptMainID = ?") +
                              c_.dialect().forUpdate(),
                          {kNoticeId});
            prepared_.run(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, "
                                         "Period, OperType, InOutFlag, RedBlueFlag, WhCode, Maker, KFChecker, ReceiptID, "
                                         "ReceiptNum, Remark) VALUES (?, '1201', ?, ?, 2026, 12, '采购入库', 1, 0, ?, ?, "
                                         "'', ?, 'SL0001', '')"),
                          {id, QStringLiteral("RK%1").arg(id), kDate.toString(u"yyyy-MM-dd"), kWarehouse, kOperator,
                           kNoticeId});
            writeLines(id);
            Changes posted;
            add(posted, 1);
            write(posted, true);
            registerBatches(id);
            prepared_.run(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                         "WHERE InOutMainID = ? AND BillCode = '1201' AND KFChecker = ''"),
                          {kOperator, id});
        });
    }

    // Receipt `id` saved again with `quantity` on every line: what its
    // stored lines posted taken back and the lines written and posted anew,
    // each total moved once by the net change.
    void resave(long long id, const ly::Decimal &quantity)
    {
        transaction([&] {
            prepared_.run(QStringLiteral("SELECT WhCode, ReceiptID, KFChecker, CheckFlag, ChalkitupMan, RowVer "
                                         "FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1201'") +
                              c_.dialect().forUpdate(),
                          {id});
            QSqlQuery &stored = prepared_.run(QStringLiteral("SELECT InOutSubID, MNumber, BatchNum, ReceiptSubID, "
                                                             "FactReceiptQuan, BalanceDate, AddupIssueQuan FROM Gy_InoutSub "
                                                             "WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                                  c_.dialect().forUpdate(),
                                              {id});
            lines_.clear();
            while (stored.next())
                lines_.push_back({stored.value(3).toLongLong(), stored.value(1).toString(), stored.value(4),
                                  stored.value(2).toString()});
            prepared_.run(QStringLiteral("SELECT Checker, BillCode, PurReciptNum FROM Cg_PurReciptMain "
                                         "WHERE PurReciptMainID = ?") +
                              c_.dialect().forUpdate(),
                          {kNoticeId});
            checkMaterials();
            Changes net;
            add(net, -1);
            for (Line &l : lines_)
                l.quantity = quantity.toVariant();
            add(net, 1);
            write(net, false);
            prepared_.run(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc <> 0"), {id});
            prepared_.run(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
            prepared_.run(QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, Maker = ?, KFChecker = '', "
                                         "RowVer = RowVer + 1 WHERE InOutMainID = ?"),
                          {kDate.toString(u"yyyy-MM-dd"), kOperator, id});
            writeLines(id);
            registerBatches(id);
        });
    }

private:
    struct Line {
        long long sub;
        QString ware;
        QVariant quantity;
        QString batch;
    };

    void transaction(const std::function<void()> &work)
    {
        if (!db_.transaction())
            throw std::runtime_error("no transaction");
        try {
            work();
        } catch (...) {
            db_.rollback();
            throw;
        }
        if (!db_.commit())
            throw std::runtime_error(db_.lastError().text().toStdString());
    }

    void checkMaterials()
    {
        QStringList marks;
        QVariantList wares;
        for (const Line &l : lines_) {
            marks << QStringLiteral("?");
            wares << l.ware;
        }
        bench::readEveryValue(prepared_.run(QStringLiteral("SELECT MNumber, ispcgl, isbzqgl, PurInvCon1, PurInvCon2 "
                                                           "FROM gy_material WHERE ispurchase = 1 AND MNumber IN (") +
                                                marks.join(u',') + u')',
                                            wares));
    }

    // Every line with the store's columns, as many to a statement as the
    // engines bind quickly.
    void writeLines(long long id)
    {
        constexpr int width = 17;
        constexpr int rowsPer = 2000 / width;
        const QString empty = QStringLiteral(""); // not NULL
        QVariantList values;
        int n = 0;
        for (const Line &l : lines_)
            values << id << ++n << l.ware << QVariant() << l.batch << 2
                   << (ly::Decimal(2) * ly::Decimal::fromVariant(l.quantity)).toVariant() << l.quantity << l.quantity
                   << 0 << 0 << QVariant() << empty << empty << empty << l.sub << l.quantity;
        const qsizetype rows = qsizetype(lines_.size());
        for (qsizetype from = 0; from < rows; from += rowsPer) {
            const qsizetype count = std::min<qsizetype>(rowsPer, rows - from);
            QStringList tuples;
            for (qsizetype i = 0; i < count; ++i)
                tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            prepared_.run(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                         "Price, EMoney, FactReceiptQuan, QuanReceipt, PlanPrice, PlanMoney, InvalidDate, "
                                         "pinpai, fengzhuang, baozhuang, ReceiptSubID, NoticeQuan) VALUES ") +
                              tuples.join(QStringLiteral(", ")),
                          values.mid(from * width, count * width));
        }
    }

    // What the lines move on the running totals: the stock places, the
    // materials' NowStorage, the notice lines.
    struct Changes {
        std::map<std::pair<QString, QString>, ly::Decimal> places; // material, batch
        std::map<QString, ly::Decimal> materials;
        std::map<long long, ly::Decimal> noticeLines;
    };

    // The lines in hand added to `c` with `sign`.
    void add(Changes &c, int sign) const
    {
        for (const Line &l : lines_) {
            const ly::Decimal q = ly::Decimal(sign) * ly::Decimal::fromVariant(l.quantity);
            c.places[{l.ware, l.batch}] += q;
            c.materials[l.ware] += q;
            c.noticeLines[l.sub] += q; // one stock unit a purchase unit
        }
    }

    // Every total that changes moved by one statement per table, the changes
    // sent as a derived table: the stock places made where new (`newPlaces`)
    // or refused where the stock no longer covers a lowering.
    void write(const Changes &c, bool newPlaces)
    {
        // Codes compare without case, as the columns do.
        const QString code = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
        const QString number = c_.dialect().castDecimal(QStringLiteral("?"));
        const QString integer = QStringLiteral("CAST(? AS INTEGER)");
        const auto rows = [](const QString &row, qsizetype n) {
            QStringList r;
            for (qsizetype i = 0; i < n; ++i)
                r << row;
            return r.join(QStringLiteral(", "));
        };
        QVariantList places;
        for (const auto &[place, q] : c.places)
            if (!q.isZero())
                places << place.first << place.second << q.toVariant();
        const qsizetype n = places.size() / 3;
        // Every part of a place's key in the derived table, so that each
        // place is one lookup of the key's index.
        QVariantList keyedPlaces;
        for (qsizetype i = 0; i < places.size(); i += 3)
            keyedPlaces << kWarehouse << QStringLiteral("") << places.mid(i, 3);
        if (n > 0 && newPlaces) {
            QVariantList args;
            for (qsizetype i = 0; i < places.size(); i += 3)
                args << kWarehouse << places.mid(i, 3);
            prepared_.run(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) VALUES ") +
                              rows(QStringLiteral("(?, '', ?, ?, ") + number + u')', n) +
                              QStringLiteral(" ON CONFLICT (WhCode, MNumber, MArea, BatchNum) "
                                             "DO UPDATE SET EndQuan = Kf_NowQuan.EndQuan + excluded.EndQuan"),
                          args);
        } else if (n > 0 &&
                   prepared_
                           .run(QStringLiteral("WITH v(w, a, m, b, q) AS (VALUES ") +
                                    rows(u'(' + code + QStringLiteral(", ") + code + QStringLiteral(", ") + code +
                                             QStringLiteral(", ") + code + QStringLiteral(", ") + number + u')',
                                         n) +
                                    QStringLiteral(") UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan + v.q FROM v "
                                                   "WHERE Kf_NowQuan.WhCode = v.w AND Kf_NowQuan.MArea = v.a "
                                                   "AND Kf_NowQuan.MNumber = v.m AND Kf_NowQuan.BatchNum = v.b "
                                                   "AND Kf_NowQuan.EndQuan + v.q >= 0"),
                                keyedPlaces)
                           .numRowsAffected() != n) {
            throw std::runtime_error("the stock no longer covers the receipt");
        }
        QVariantList totals;
        for (const auto &[m, q] : c.materials)
            if (!q.isZero())
                totals << m << q.toVariant();
        if (!totals.isEmpty())
            prepared_.run(QStringLiteral("WITH v(m, q) AS (VALUES ") +
                              rows(u'(' + code + QStringLiteral(", ") + number + u')', totals.size() / 2) +
                              QStringLiteral(") UPDATE gy_material SET NowStorage = gy_material.NowStorage + v.q FROM v "
                                             "WHERE gy_material.MNumber = v.m"),
                          totals);
        QVariantList received;
        for (const auto &[sub, q] : c.noticeLines)
            if (!q.isZero())
                received << sub << q.toVariant();
        if (!received.isEmpty())
            prepared_.run(QStringLiteral("WITH v(sub, q) AS (VALUES ") +
                              rows(u'(' + integer + QStringLiteral(", ") + number + u')', received.size() / 2) +
                              QStringLiteral(") UPDATE Cg_PurReciptSub SET factreceiptquan = "
                                             "Cg_PurReciptSub.factreceiptquan + v.q FROM v "
                                             "WHERE Cg_PurReciptSub.PurReciptMainID = ? "
                                             "AND Cg_PurReciptSub.PurReciptSubID = v.sub"),
                          received + QVariantList{kNoticeId});
    }

    // The batch register's row of every line, in one insert.
    void registerBatches(long long id)
    {
        QVariantList batches;
        QStringList rows;
        int line = 0;
        for (const Line &l : lines_) {
            batches << id << ++line << kWarehouse << l.ware << l.batch;
            rows << QStringLiteral("(?, ?, ?, ?, ?)");
        }
        prepared_.run(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum) "
                                     "VALUES ") +
                          rows.join(QStringLiteral(", ")),
                      batches);
    }

    ly::Connection &c_;
    QSqlDatabase db_;
    PreparedSet prepared_;
    std::vector<Line> lines_;
};

// Untimed, once per engine: the statements each action sends on a receipt
// of the notice's first 10 lines and on one of all 300.
void countStatements(ly::Connection &c, ly::StockInStore &store, const char *engine)
{
    if (stockInStatements().count(std::string("save ") + engine))
        return;
    for (const int lines : {kFewLines, kLines}) {
        ly::StockInDraft d = filledDraft(store, lines);
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            bench::countAction(stockInStatements(), c, action, engine, lines == kLines, [&] { return bool(run()); });
        };
        count("save", [&] { return store.save(d); });
        count("audit", [&] { return store.audit(d.id); });
        count("unaudit", [&] { return store.unaudit(d.id); });
        ly::StockInDraft edited = store.load(d.id).value_or(d);
        count("edit", [&] { return store.save(edited); });
        count("delete", [&] { return store.remove(d.id); });
    }
}

void BM_StockIn(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = stockInSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::StockInStore store = storeOf(c);
    BareReceipt bare(c);
    long long bareId = 1000000;
    // The receipt saved again, kept between the rounds.
    long long kept = 0;
    const auto storeFillSave = [&] {
        ly::StockInDraft d;
        const double sec = bench::timed([&] {
            d = filledDraft(store, kLines);
            require(store.save(d), "save");
            require(store.audit(d.id), "audit");
        });
        require(store.unaudit(d.id), "unaudit");
        require(store.remove(d.id), "delete");
        return sec;
    };
    const auto bareFillSave = [&] {
        QElapsedTimer t;
        t.start();
        bare.saveAudited(++bareId);
        const double sec = seconds(t);
        // The store takes back what the bare side wrote: the same rows.
        require(store.unaudit(bareId), "unaudit of the bare receipt");
        require(store.remove(bareId), "delete of the bare receipt");
        return sec;
    };
    try {
        for (auto _ : state) {
            bench::keepPair(stockInTimes(), kFillSave, "store", "bare", engine.c_str(),
                            bench::takePairs(storeFillSave, bareFillSave));
            ly::StockInDraft d = filledDraft(store, kLines);
            require(store.save(d), "save");
            kept = d.id;
            bench::keepPair(stockInTimes(), kResave, "store", "bare", engine.c_str(),
                            bench::pairResaves(store, kept, [&](long long id, const ly::Decimal &q) { bare.resave(id, q); }));
            require(store.remove(kept), "delete");
        }
        countStatements(c, store, engine.c_str());
        bench::measureMaterialPageUpdates(c, "receipt save300 " + engine, [&] {
            ly::StockInDraft d = filledDraft(store, kLines);
            require(store.save(d), "save");
        });
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct StockInRegistrar {
    StockInRegistrar()
    {
        qAddPostRoutine(printStockInRatios);
        bench::registerAlternated("receipt 300", BM_StockIn);
    }
};

const StockInRegistrar stockInRegistrar;

} // namespace
