// An other receipt of 200 batch lines saved again with every line's quantity
// changed (every stored line reversed, every line posted anew) through the
// store, in an account set holding 50,000 stock rows, taken in pairs with
// the fewest set-based statements that leave the same rows, prepared,
// in one transaction: the header locked and its state read, the settlement
// links and the stored lines read under lock, the materials checked, then one
// relative update per running total (the stock places, the materials'
// NowStorage) by the net change of each row sent as a derived table, the
// batch register and the lines deleted and written again in multi-row
// inserts, the header rewritten. The statements each store action sends at
// 10 and 200 lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

// The receipt size that is timed; kFewLines exists only for countStatements, which runs the same
// actions at both sizes so that a count growing with the lines shows up.
constexpr int kLines = 200;
constexpr int kFewLines = 10;
constexpr int kMaterials = 500;
constexpr int kBatchesPerMaterial = 100; // 50,000 stock rows
// BareResave::work writes kjYear = 2026 and Period = 12 as literals, so a change of this date has
// to be carried into that statement too.
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
// The fill stocks batches D1 to D100 only, so the stock rows of this batch come from saving a
// receipt, not from the opening stock.
const QString kBatch = QStringLiteral("R2612");
const QString kOperator = QStringLiteral("张仓管");

const char *const kEditSave = "warehouse-nosource editsave200";

// Built on first use and shared by the benchmark runs, which add pairs, and by
// printNoSourceRatios, which reads them at exit.
bench::Times &noSourceTimes()
{
    static bench::Times times;
    return times;
}

bench::Statements &noSourceStatements()
{
    static bench::Statements counts;
    return counts;
}

QString material(int n) { return bench::stockMaterial(n); }

ly::NoSourceStore storeOf(ly::Connection &c)
{
    ly::NoSourceStore s(c, bench::stockOperator(), ly::otherInKind());
    s.setBusinessDate(kDate);
    return s;
}

// 500 batch-managed materials with 100 batches each in stock.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    // One transaction around all 50,500 inserts, so the fill does not pay for a commit per row.
    ly::Transaction t(c);
    for (int n = 1; n <= kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1},
                                                    {QStringLiteral("issale"), 1}});
    // The empty MArea matters: the bare stock update looks for rows with MArea = '', and so must
    // the rows it is compared on.
    for (int n = 1; n <= kMaterials; ++n)
        for (int b = 1; b <= kBatchesPerMaterial; ++b)
            c.execute(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
                                     "VALUES (?, '', ?, ?, 10)"),
                      {kWarehouse, material(n), QStringLiteral("D%1").arg(b)});
    t.commit();
}

// Holds the account sets for the whole process; fill is handed over as the callback that puts the
// rows into a set.
bench::BenchAccountSets &noSourceSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("nosourcebench"), "other receipt", fill);
    return sets;
}

// Runs as a Qt post routine, after the benchmarks have filled the times and counts. The sets are
// closed last, once nothing needs them.
void printNoSourceRatios()
{
    bench::printRatio(noSourceTimes(), kEditSave, "store", "bare", 2);
    bench::printStatements(noSourceStatements(), "other-receipt", kLines);
    std::fflush(stdout);
    noSourceSets().close();
}

// Turns a refused store action into an exception carrying its message, so that BM_NoSource stops
// at once instead of timing a receipt that was not stored.
void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// A new other receipt of materials 1 to `lines`, 25 of batch R2612 each.
ly::NoSourceDraft newDraft(int lines)
{
    ly::NoSourceDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    d.operType = QStringLiteral("其它入库");
    // Each line has a material of its own, so 200 lines touch 200 stock places and 200 material
    // totals, with nothing folded together.
    for (int n = 1; n <= lines; ++n) {
        ly::NoSourceLine l;
        l.material = material(n);
        l.batch = kBatch;
        l.quantity = ly::Decimal(25);
        l.price = ly::Decimal(2);
        // 2 * 25 = 50 here; the bare side works out its money with the same price of 2, so the two
        // prices have to change together.
        l.money = l.price * l.quantity;
        d.lines.append(l);
    }
    return d;
}

using bench::PreparedSet;

// The bare side: the same rows as the store's edit-save, by the fewest
// set-based statements.
class BareResave {
public:
    explicit BareResave(ly::Connection &c) : c_(c), db_(c.rawDatabase()), prepared_(db_) {}

    // Receipt `id` saved again with `quantity` on every line.
    void run(long long id, const ly::Decimal &quantity)
    {
        // Everything in work() belongs to one transaction. Any exception, including the one for
        // stock that does not cover the change, rolls it back and is passed on to BM_NoSource.
        if (!db_.transaction())
            throw std::runtime_error("no transaction");
        try {
            work(id, quantity);
        } catch (...) {
            db_.rollback();
            throw;
        }
        if (!db_.commit())
            throw std::runtime_error(db_.lastError().text().toStdString());
    }

private:
    // Only what differs between lines and is needed to work out the stock changes; the other
    // columns are written from constants.
    struct Line {
        QString ware;
        QString batch;
        ly::Decimal quantity;
    };

    void work(long long id, const ly::Decimal &quantity)
    {
        const QString forUpdate = c_.dialect().forUpdate();
        // The result is fetched but not used: the read is here because a save has to make it, so
        // its cost belongs in the comparison.
        prepared_.rows(QStringLiteral("SELECT m.KFChecker, m.CheckFlag, m.ChalkitupMan, m.RowVer, "
                                      "CASE WHEN NOT EXISTS (SELECT 1 FROM KF_Operation o WHERE o.operationName = "
                                      "m.OperType AND o.UseFlag <> 0) THEN 0 ELSE 1 END AS SystemMade "
                                      "FROM Gy_InOutMain m WHERE m.InOutMainID = ? AND m.BillCode = '1203'") +
                           forUpdate,
                       {id});
        prepared_.rows(QStringLiteral("SELECT 1 FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {id});
        // A reference to a query kept by prepared_, read to its end before another statement runs.
        // The order by InOutSubID lets the lines be numbered again from 1 in their stored order.
        QSqlQuery &stored = prepared_.run(QStringLiteral("SELECT InOutSubID, MNumber, BatchNum, FactReceiptQuan, "
                                                         "BalanceDate, AddupIssueQuan FROM Gy_InoutSub "
                                                         "WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                              forUpdate,
                                          {id});
        std::vector<Line> old;
        while (stored.next())
            old.push_back({stored.value(1).toString(), stored.value(2).toString(),
                           ly::Decimal::fromVariant(stored.value(3))});
        // Material and batch stay as stored and only the quantity changes, so the old and new
        // lines meet under the same keys below.
        std::vector<Line> lines = old;
        for (Line &l : lines)
            l.quantity = quantity;
        // One entry per line, repeats included, since the IN list is built with exactly as many
        // placeholders as there are values.
        QVariantList wares;
        for (const Line &l : lines)
            wares << l.ware;
        prepared_.rows(QStringLiteral("SELECT MNumber, ispcgl, isbzqgl FROM gy_material WHERE MNumber IN ") +
                           ly::Dialect::inList(int(wares.size())),
                       wares);

        // The net change of every place and material.
        std::map<std::pair<QString, QString>, ly::Decimal> places;
        std::map<QString, ly::Decimal> materials;
        // Old quantities are taken off and new ones added, so a line going from 25 to 30 ends as
        // -25 + 30 = 5. Lines sharing a key are summed into one entry; this is needed because an
        // UPDATE ... FROM applies only one joined row to each target row.
        for (const Line &l : old) {
            places[{l.ware, l.batch}] -= l.quantity;
            materials[l.ware] -= l.quantity;
        }
        for (const Line &l : lines) {
            places[{l.ware, l.batch}] += l.quantity;
            materials[l.ware] += l.quantity;
        }
        // A placeholder inside a VALUES list has no column to take its type from, so codes and
        // numbers are cast explicitly where the engine needs it. With citext the codes compare as
        // case-insensitive text on PostgreSQL.
        const QString code = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
        const QString number = c_.dialect().castDecimal(QStringLiteral("?"));
        // Repeats one row of placeholders n times: "(?, ?)" with n = 2 gives "(?, ?), (?, ?)".
        const auto rows = [](const QString &row, qsizetype n) {
            QStringList r;
            for (qsizetype i = 0; i < n; ++i)
                r << row;
            return r.join(QStringLiteral(", "));
        };
        // Places with no net change are left out, so saving the same quantity again sends no stock
        // update.
        QVariantList placeChanges;
        for (const auto &[p, q] : places)
            if (!q.isZero())
                placeChanges << p.first << p.second << q.toVariant();
        // Three values make a row, so 200 changed places give 600 values and n = 200. An empty
        // VALUES list is not valid SQL, hence n > 0. A place that is missing or would fall below
        // zero is not updated, the affected count then differs from n, and the whole save is
        // rolled back. The warehouse is bound last because its placeholder follows the VALUES
        // list.
        if (const qsizetype n = placeChanges.size() / 3;
            n > 0 && prepared_
                             .run(QStringLiteral("WITH v(m, b, q) AS (VALUES ") +
                                      rows(u'(' + code + QStringLiteral(", ") + code + QStringLiteral(", ") + number + u')',
                                           n) +
                                      QStringLiteral(") UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan + v.q FROM v "
                                                     "WHERE Kf_NowQuan.WhCode = ? AND Kf_NowQuan.MArea = '' "
                                                     "AND Kf_NowQuan.MNumber = v.m AND Kf_NowQuan.BatchNum = v.b "
                                                     "AND Kf_NowQuan.EndQuan + v.q >= 0"),
                                  placeChanges + QVariantList{kWarehouse})
                             .numRowsAffected() != n)
            throw std::runtime_error("the stock no longer covers the receipt");
        // The same changes per material over all its batches, two values to a row.
        QVariantList totals;
        for (const auto &[m, q] : materials)
            if (!q.isZero())
                totals << m << q.toVariant();
        if (!totals.isEmpty())
            prepared_.run(QStringLiteral("WITH v(m, q) AS (VALUES ") +
                              rows(u'(' + code + QStringLiteral(", ") + number + u')', totals.size() / 2) +
                              QStringLiteral(") UPDATE gy_material SET NowStorage = gy_material.NowStorage + v.q FROM v "
                                             "WHERE gy_material.MNumber = v.m"),
                          totals);

        // The filter on isqc spares the register rows of opening stock bills, which carry isqc = 0
        // and whose bill ids may equal this one. The insert below does not name isqc, so it relies
        // on the column's default.
        prepared_.run(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 1"), {id});
        prepared_.run(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        prepared_.run(QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, kjYear = 2026, Period = 12, OperType = ?, "
                                     "RedBlueFlag = 0, WhCode = ?, Maker = ?, KFChecker = '', RowVer = RowVer + 1 "
                                     "WHERE InOutMainID = ?"),
                      {kDate.toString(u"yyyy-MM-dd"), QStringLiteral("其它入库"), kWarehouse, kOperator, id});
        QVariantList values, batches;
        const QString empty = QStringLiteral(""); // not NULL
        int n = 0;
        for (const Line &l : lines) {
            ++n;
            // Fifteen values in the column order of the insert below, which must stay in step with
            // the 15 given to inList and writeRows. A quantity of 30 gives money of 60; the bare
            // QVariant() stores NULL as InvalidDate.
            values << id << n << l.ware << empty << l.batch << 2 << (ly::Decimal(2) * l.quantity).toVariant()
                   << l.quantity.toVariant() << 0 << 0 << 0 << QVariant() << empty << empty << empty;
            batches << id << n << kWarehouse << l.ware << l.batch;
        }
        prepared_.writeRows(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                           "Price, EMoney, FactReceiptQuan, QuanReceipt, PlanPrice, PlanMoney, "
                                           "InvalidDate, pinpai, fengzhuang, baozhuang) VALUES "),
                            ly::Dialect::inList(15), 15, values);
        prepared_.writeRows(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum) "
                                           "VALUES "),
                            ly::Dialect::inList(5), 5, batches);
    }

    ly::Connection &c_;
    // Has to stay declared before prepared_, which is constructed from it; members are initialised
    // in the order of declaration.
    QSqlDatabase db_;
    PreparedSet prepared_;
};

// Untimed, once per engine: the statements each action sends on a receipt
// of 10 lines and on one of 200.
void countStatements(ly::Connection &c, ly::NoSourceStore &store, const char *engine)
{
    // The save count stands for the whole set: once it is there for this engine, a repeated run of
    // the benchmark counts nothing again.
    if (noSourceStatements().count(std::string("save ") + engine))
        return;
    for (const int lines : {kFewLines, kLines}) {
        ly::NoSourceDraft d = newDraft(lines);
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            bench::countAction(noSourceStatements(), c, action, engine, lines == kLines, [&] { return bool(run()); });
        };
        // The order matters. The save gives d the id the later actions use, the audit is undone
        // before the receipt is edited, and the delete removes the receipt before the next size
        // starts.
        count("save", [&] { return store.save(d); });
        count("audit", [&] { return store.audit(d.id); });
        count("unaudit", [&] { return store.unaudit(d.id); });
        // Loaded afresh so that the edit starts from the receipt as it now stands; d serves only
        // if the load returns nothing.
        ly::NoSourceDraft edited = store.load(d.id).value_or(d);
        count("edit", [&] { return store.save(edited); });
        count("delete", [&] { return store.remove(d.id); });
    }
}

void BM_NoSource(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = noSourceSets().session(e);
    // Must come before s is dereferenced, as an engine that is not set up has no usable session.
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::NoSourceStore store = storeOf(c);
    // Lives across the iterations, so its statements are prepared once and reused.
    BareResave bare(c);
    long long kept = 0;
    try {
        for (auto _ : state) {
            // Each iteration saves a new receipt, lets both sides re-save that same one, and
            // deletes it. The first save and the delete are outside the pairs, and the delete
            // works on whatever the last re-save left, so the bare side must leave rows the store
            // accepts.
            ly::NoSourceDraft d = newDraft(kLines);
            require(store.save(d), "save");
            kept = d.id;
            bench::keepPair(noSourceTimes(), kEditSave, "store", "bare", engine.c_str(),
                            bench::pairResaves(store, kept, [&](long long id, const ly::Decimal &q) { bare.run(id, q); }));
            require(store.remove(kept), "delete");
        }
        // Runs after the timed loop, so counting does not disturb the timings.
        countStatements(c, store, engine.c_str());
    } catch (const std::exception &ex) {
        // Reports the failure for this engine's benchmark and lets the others go on.
        state.SkipWithError(ex.what());
    }
}

// The constructor runs during static initialisation, before main, so the benchmark is registered
// by the time the library looks for what to run.
struct NoSourceRegistrar {
    NoSourceRegistrar()
    {
        qAddPostRoutine(printNoSourceRatios);
        bench::registerAlternated("other receipt 200", BM_NoSource);
    }
};

const NoSourceRegistrar noSourceRegistrar;

} // namespace
