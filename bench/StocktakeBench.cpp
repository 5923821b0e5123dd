// A stocktake of a whole warehouse of 20,000 stock rows (2,000 materials in
// 10 storage areas): its book stock loaded (盘库), the count saved as a new
// stocktake, and the activated stocktake posted with one line in ten counted
// off (half over, half short), each taken in pairs with the fastest
// way the engine answers the same: the stock view read for the warehouse
// into a vector; the header and the lines written by multi-row inserts in
// one transaction; and, for the posting, the fewest set-based statements
// that leave the same rows, prepared, in one transaction: the conditional
// update of the stocktake, its lines read, the warehouse's stock rows read
// under lock and compared with the book quantities, the gain and loss
// headers and lines written, one relative update of the stock rows and one
// of the materials' NowStorage by derived tables, the stocktake linked and
// the warehouse's freeze lifted. The undo between posting rounds is not
// measured.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/stocktake/Stocktake.h"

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

constexpr int kMaterials = 2000;
// Each material lies in every area, so the 2,000 materials give 20,000 places, which is also the
// number of lines in a full count.
constexpr int kAreas = 10; // 20,000 stock rows
// Lies in period 12 of 2026. The bare statements write that year and period as literals, so a new
// date has to be changed there too.
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kOperator = QStringLiteral("张仓管");
const QString kEmpty = QStringLiteral(""); // not NULL

// These labels both file the timings and look them up again for printing, so benchmark and print
// routine must use the same constants.
const char *const kLoad = "stocktake load20000";
const char *const kSave = "stocktake save20000";
const char *const kPost = "stocktake post20000";

bench::Times &stocktakeTimes()
{
    static bench::Times times;
    return times;
}

QString area(int a) { return QStringLiteral("A%1").arg(a, 2, 10, QLatin1Char('0')); }

// Switches on the same two options that fill writes to the account set's table, so the context
// handed to the store and the stored settings agree.
ly::WarehouseContext stocktakeOperator()
{
    ly::WarehouseContext ctx = bench::stockOperator();
    ctx.stockOptions[ly::KF_Area] = 1;
    ctx.stockOptions[ly::KF_Forbid] = 1;
    return ctx;
}

// The store gets its date and year by hand here, not from the session, and they must match the
// calendar that fill prepares.
ly::StocktakeStore storeOf(ly::Connection &c)
{
    ly::StocktakeStore s(c, stocktakeOperator());
    s.setBusinessDate(kDate);
    s.setAccountingYear(2026);
    return s;
}

void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    s.ctx.Int_AccYear = 2026;
    // Lays the base data before the transaction opens; the statements below then update rows that
    // must already be there, such as the warehouse and the calendar.
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    c.execute(QStringLiteral("UPDATE gy_warehouse SET ishqgl = 1 WHERE WhCode = ?"), {kWarehouse});
    // Flags periods 1 to 11 and leaves period 12, the one in which the stocktake is dated,
    // unflagged.
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2026 AND Period < 12"));
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                             "AND ItemCode IN ('KF_Area', 'KF_Forbid')"));
    for (int a = 1; a <= kAreas; ++a)
        c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), kWarehouse},
                                                 {QStringLiteral("MArea"), area(a)},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区%1").arg(a)},
                                                 {QStringLiteral("endflag"), 1}});
    // NowStorage is 100, the sum of ten areas holding 10 each. The posting changes this total and
    // the stock rows by the same differences, so they have to agree from the start.
    for (int n = 1; n <= kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), bench::stockMaterial(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("planprice"), 3},
                                                    {QStringLiteral("NowStorage"), 10 * kAreas}});
    QVariantList rows;
    for (int n = 1; n <= kMaterials; ++n)
        for (int a = 1; a <= kAreas; ++a)
            rows << kWarehouse << area(a) << bench::stockMaterial(n) << 10;
    // Four values are bound per row although five columns are named, because the batch is a
    // literal empty string. The row pattern, the number 4 and the list built above must change
    // together.
    bench::PreparedSet(c.rawDatabase())
        .writeRows(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) VALUES "),
                   QStringLiteral("(?, ?, ?, '', ?)"), 4, rows);
    t.commit();
}

bench::BenchAccountSets &stocktakeSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stocktakebench"), "stocktake", fill);
    return sets;
}

// Statements each action sent, by engine and action, at 2,000 and 20,000
// lines.
struct StatementCounts {
    // One holds the count for 2,000 lines, the other for 20,000. Printed side by side they show
    // whether the number of statements grows with the lines.
    unsigned long long few = 0, many = 0;
};
// Keyed by engine, then by action. An engine without entries has not been counted yet, which
// BM_Stocktake uses to do the counting once.
std::map<std::string, std::map<std::string, StatementCounts>> &statementCounts()
{
    static std::map<std::string, std::map<std::string, StatementCounts>> counts;
    return counts;
}

void printStocktakeRatios()
{
    // The load reads (3, as every document's load); the save and the post write.
    bench::printRatio(stocktakeTimes(), kLoad, "store", "bare", 3);
    for (const char *what : {kSave, kPost})
        bench::printRatio(stocktakeTimes(), what, "store", "bare", 2);
    // Looks actions up with find, so that an engine whose counting broke off prints the actions it
    // finished and adds no empty entries.
    for (const auto &[engine, actions] : statementCounts())
        for (const char *action : {"save", "post", "undo"})
            if (const auto found = actions.find(action); found != actions.end())
                std::printf("statements stocktake %s %s: %llu per document (2,000 lines), %llu (20,000 lines)\n",
                            action, engine.c_str(), found->second.few, found->second.many);
    std::fflush(stdout);
    stocktakeSets().close();
}

using bench::seconds;

// Turns a refused action into an exception that names the step. The benchmark thus stops at the
// first refusal and does not time work on a stocktake in the wrong state.
void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// The count of the whole warehouse: every tenth line counted off, by turns
// one over and one short.
ly::StocktakeDraft counted(ly::StocktakeStore &store)
{
    ly::StocktakeDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    // Starts from the book stock the store itself reports, so the book quantities match the stock
    // rows when the count is posted.
    d.lines = store.bookStock(kWarehouse);
    for (int i = 0; i < d.lines.size(); ++i) {
        ly::StocktakeLine &l = d.lines[i];
        l.price = ly::Decimal(2);
        l.countedQuantity = l.bookQuantity;
        if (i % 10 == 0)
            l.countedQuantity += ly::Decimal(i % 20 == 0 ? 1 : -1);
    }
    return d;
}

// The statements a count of `lines` of the whole warehouse's lines sends to
// be saved, posted and undone (then deleted, uncounted).
void countStatements(ly::Connection &c, ly::StocktakeStore &store, const ly::StocktakeDraft &whole, int lines,
                     const std::string &engine)
{
    // Works on a copy, since saving fills in the id and the shortened list must not reach the
    // caller's count.
    ly::StocktakeDraft d = whole;
    d.lines.resize(lines);
    const auto sent = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
        // The difference of the connection's counter before and after the action is what that
        // action sent. Steps called outside this lambda, such as the activation, stay out of the
        // figures.
        const unsigned long long before = c.statementCount();
        require(run(), action);
        // The full size goes to many and another size to few, so a new size between the two would
        // overwrite few.
        StatementCounts &n = statementCounts()[engine][action];
        (lines == kMaterials * kAreas ? n.many : n.few) = c.statementCount() - before;
    };
    sent("save", [&] { return store.save(d); });
    // Stands between save and post because posting works on an activated stocktake. The undo has
    // to come before the delete, which then leaves neither stocktake nor changed stock behind.
    require(store.activate(d.id), "activate");
    sent("post", [&] { return store.post(d.id); });
    sent("undo", [&] { return store.undo(d.id); });
    require(store.remove(d.id), "delete");
}

// What the bare load keeps of a stock row. Its counted quantity stays at the default, as nothing
// has been counted at that point.
struct Row {
    QString area, material;
    ly::Decimal book, counted;
};

// What the stock view holds for the warehouse, read into a vector.
std::vector<Row> bareLoad(const QSqlDatabase &db)
{
    QSqlQuery q = bench::bareQuery(db);
    q.prepare(QStringLiteral("SELECT WhCode, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, PlanPrice, "
                             "BatchNum, ispcgl, EndQuan FROM KF_V_NowQuan WHERE WhCode = ?"));
    q.addBindValue(kWarehouse);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    // The values are taken by position: 1 is the area, 3 the material and 10 the stock quantity.
    // Reordering the columns of the SELECT would require changing these numbers.
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(1).toString(), q.value(3).toString(), ly::Decimal::fromVariant(q.value(10)), {}});
    return rows;
}

// The stocktake's header and lines written in multi-row inserts.
void bareSave(bench::PreparedSet &p, long long id, const ly::StocktakeDraft &d)
{
    // The id comes from the caller and also forms the bill number, so a fresh id gives a fresh
    // number too. Period and bill code are literals that fit kDate and a stocktake.
    p.run(QStringLiteral("INSERT INTO Kf_InventoryMain (InventoryMainId, BillCode, BillNum, BillDate, WhCode, kjyear, "
                         "period, Remark, Maker) VALUES (?, '1208', ?, ?, ?, 2026, 12, '', ?)"),
          {id, QStringLiteral("B%1").arg(id), kDate.toString(u"yyyy-MM-dd"), kWarehouse, kOperator});
    QVariantList values;
    // Twelve values per line make 240,000 for the full count; reserving them avoids repeated
    // growth of the list during the measured time.
    values.reserve(d.lines.size() * 12);
    int n = 0;
    for (const ly::StocktakeLine &l : d.lines) {
        // Counted minus book, so a shortage gives negative amounts: a line one short at price 2 is
        // written with money of -2.
        const ly::Decimal diff = l.countedQuantity - l.bookQuantity;
        values << id << ++n << l.material << l.area << kEmpty << l.bookQuantity.toVariant()
               << l.countedQuantity.toVariant() << l.planPrice.toVariant() << l.price.toVariant()
               << (diff * l.planPrice).toVariant() << (diff * l.price).toVariant() << kEmpty;
    }
    // The row pattern and the value count are both 12 and must match the columns named here and
    // the values appended per line.
    p.writeRows(QStringLiteral("INSERT INTO Kf_InventorySub (InventoryMainId, InventorySubId, MNumber, MArea, BatchNum, "
                               "AccQuan, QuanInve, PlanPrice, Price, PlanMoney, EMoney, Cause) VALUES "),
                ly::Dialect::inList(12), 12, values);
}

// The posting's rows by the fewest set-based statements.
void barePost(ly::Connection &c, bench::PreparedSet &p, long long id, long long gainId, long long lossId)
{
    // Appended to the two reads whose rows are updated later in the same transaction, in the form
    // the connected engine understands.
    const QString forUpdate = c.dialect().forUpdate();
    // Check and claim in one statement: the row changes only when the stocktake is activated and
    // bears no poster yet. After a posting ChalkitupMan is filled, so a second attempt changes no
    // row and throws.
    if (p.run(QStringLiteral("UPDATE Kf_InventoryMain SET RowVer = RowVer + 1 WHERE InventoryMainId = ? "
                             "AND actstate = 1 AND ChalkitupMan = ''"),
              {id})
            .numRowsAffected() != 1)
        throw std::runtime_error("not activated");
    // The flag read is not used. The statement is there to take the warehouse's row ahead of the
    // stock rows.
    p.rows(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = ?") + forUpdate, {kWarehouse});
    QSqlQuery &lines = p.run(QStringLiteral("SELECT MNumber, MArea, AccQuan, QuanInve, Price, PlanPrice FROM "
                                            "Kf_InventorySub WHERE InventoryMainId = ? ORDER BY InventorySubId"),
                             {id});
    struct Line {
        QString material, area;
        ly::Decimal book, diff, price, planPrice;
    };
    // Collected first because the lines are gone through twice, once to compare them with the
    // stock and once to build the documents, and the comparison must pass before anything more is
    // written.
    std::vector<Line> all;
    while (lines.next()) {
        const ly::Decimal book = ly::Decimal::fromVariant(lines.value(2));
        // The difference is formed on reading, as counted minus book: 11 against 10 gives 1, 9
        // against 10 gives -1. Its sign later decides which document the line belongs to.
        all.push_back({lines.value(0).toString(), lines.value(1).toString(), book,
                       ly::Decimal::fromVariant(lines.value(3)) - book, ly::Decimal::fromVariant(lines.value(4)),
                       ly::Decimal::fromVariant(lines.value(5))});
    }
    QSqlQuery &stock = p.run(QStringLiteral("SELECT MNumber, MArea, EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                            "ORDER BY MNumber, MArea, BatchNum") +
                                 forUpdate,
                             {kWarehouse});
    // Keyed by material and area without the batch, which works because fill writes one row per
    // place, with the empty batch. With several batches a later row would replace an earlier one
    // here.
    std::map<std::pair<QString, QString>, ly::Decimal> onHand;
    while (stock.next())
        onHand[{stock.value(0).toString(), stock.value(1).toString()}] = ly::Decimal::fromVariant(stock.value(2));
    // Compares all 20,000 lines, including those without a difference. A place missing from the
    // stock gets a default quantity from the map, so it passes only where the book quantity equals
    // that default.
    for (const Line &l : all)
        if (onHand[{l.material, l.area}] != l.book)
            throw std::runtime_error("book changed");

    // Runs twice, first with 1 and then with 0. The number picks id, bill code and operation type
    // and is itself written as InOutFlag, so the gain document is marked 1 and the loss document
    // 0.
    for (int gain = 1; gain >= 0; --gain)
        p.run(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                             "OperType, InOutFlag, WhCode, OperbillNum, Maker) VALUES (?, ?, ?, ?, 2026, 12, ?, ?, ?, ?, ?)"),
              {gain ? gainId : lossId, gain ? QStringLiteral("1203") : QStringLiteral("1206"),
               QStringLiteral("P%1").arg(gain ? gainId : lossId), kDate.toString(u"yyyy-MM-dd"),
               gain ? ly::kStocktakeGainOperType : ly::kStocktakeLossOperType, gain, kWarehouse,
               QStringLiteral("B%1").arg(id), kOperator});
    // Flat lists of values, with 14 per document line, 3 per stock place and 2 per material entry.
    // The statements below cut them up by these widths.
    QVariantList docLines, places, totals;
    // Counted separately, so that the line numbers of either document begin at 1 and have no gaps.
    int gains = 0, losses = 0;
    for (const Line &l : all) {
        // Lines counted as booked need no document line and no update, which leaves 2,000 of the
        // 20,000.
        if (l.diff.isZero())
            continue;
        const bool gain = l.diff.sign() > 0;
        // Documents carry positive quantities and show the direction by column. A line one short
        // at price 2 puts 1 in the issue columns and 2 in IssueMoney, with zeros on the receipt
        // side.
        const ly::Decimal q = l.diff.abs();
        docLines << (gain ? gainId : lossId) << (gain ? ++gains : ++losses) << l.material << l.area << kEmpty
                 << (gain ? q : ly::Decimal()).toVariant() << (gain ? q : ly::Decimal()).toVariant()
                 << (gain ? ly::Decimal() : q).toVariant() << (gain ? ly::Decimal() : q).toVariant()
                 << l.price.toVariant() << (gain ? q * l.price : ly::Decimal()).toVariant()
                 << (gain ? ly::Decimal() : q * l.price).toVariant() << l.planPrice.toVariant()
                 << (q * l.planPrice).toVariant();
        // Here the sign is kept, so a single addition raises the stock for a gain and lowers it
        // for a loss.
        places << l.material << l.area << l.diff.toVariant();
        totals << l.material << l.diff.toVariant();
    }
    p.writeRows(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, QuanReceipt, "
                               "FactReceiptQuan, QuanIssue, FactIssueQuan, Price, EMoney, IssueMoney, PlanPrice, "
                               "PlanMoney) VALUES "),
                ly::Dialect::inList(14), 14, docLines);
    // A placeholder inside a VALUES list has no column from which PostgreSQL could take its type.
    // The codes are therefore cast to citext for the comparison, and the quantity to a decimal for
    // the addition.
    const QString code = c.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
    const QString number = c.dialect().castDecimal(QStringLiteral("?"));
    // Repeats one row pattern n times, so (?, ?) with n = 2 becomes (?, ?), (?, ?).
    const auto rows = [](const QString &row, qsizetype n) {
        QStringList r;
        for (qsizetype i = 0; i < n; ++i)
            r << row;
        return r.join(QStringLiteral(", "));
    };
    // A few hundred rows a statement, as any derived table is sent.
    for (qsizetype at = 0; at < places.size(); at += 3 * 300) {
        // The last part is shorter, 200 places here, which is why the number of row patterns is
        // worked out from its size and not fixed at 300.
        const QVariantList part = places.mid(at, 3 * 300);
        // The update adds to the present quantity instead of setting one. The warehouse's
        // placeholder follows the VALUES list in the text, so its value is appended after the
        // part's own.
        p.run(QStringLiteral("WITH v(m, a, q) AS (VALUES ") +
                  rows(u'(' + code + QStringLiteral(", ") + code + QStringLiteral(", ") + number + u')', part.size() / 3) +
                  QStringLiteral(") UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan + v.q FROM v "
                                 "WHERE Kf_NowQuan.WhCode = ? AND Kf_NowQuan.MArea = v.a AND Kf_NowQuan.MNumber = v.m "
                                 "AND Kf_NowQuan.BatchNum = ''"),
              part + QVariantList{kWarehouse});
    }
    // Two values per entry, so 600 values make 300 entries. UPDATE ... FROM applies one matching
    // row of v to a material even when several match, so this form relies on a material occurring
    // once in a part.
    for (qsizetype at = 0; at < totals.size(); at += 2 * 300) {
        const QVariantList part = totals.mid(at, 2 * 300);
        p.run(QStringLiteral("WITH v(m, q) AS (VALUES ") +
                  rows(u'(' + code + QStringLiteral(", ") + number + u')', part.size() / 2) +
                  QStringLiteral(") UPDATE gy_material SET NowStorage = gy_material.NowStorage + v.q FROM v "
                                 "WHERE gy_material.MNumber = v.m"),
              part);
    }
    // Ties the stocktake to both documents and enters the poster, whose presence makes the
    // conditional update at the top refuse the same stocktake from now on.
    p.run(QStringLiteral("UPDATE Kf_InventoryMain SET InMainId = ?, OutMainId = ?, ChalkitupMan = ? "
                         "WHERE InventoryMainId = ?"),
          {gainId, lossId, kOperator, id});
    // Comes last, so the freeze ends in the same transaction that completes the posting.
    p.run(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 0 WHERE WhCode = ?"), {kWarehouse});
}

void BM_Stocktake(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = stocktakeSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    // One store serves both arms: it does the measured work in its own, and activates, undoes and
    // deletes for the bare one.
    ly::StocktakeStore store = storeOf(c);
    const QSqlDatabase db = c.rawDatabase();
    bench::PreparedSet prepared(db);
    // The bare arms number their rows themselves, from 900,000,001 up, for stocktakes and
    // documents alike. This works as long as the ids the store gives out stay below that range.
    long long bareIds = 900000000;
    try {
        for (auto _ : state) {
            // 盘库
            bench::keepPair(stocktakeTimes(), kLoad, "store", "bare", engine.c_str(),
                            bench::takePairs([&] {
                                    QElapsedTimer t;
                                    t.start();
                                    // Checks that all 20,000 lines have arrived, within the
                                    // measured time, as the bare arm does with its own result, so
                                    // both carry the same small cost.
                                    if (store.bookStock(kWarehouse).size() != kMaterials * kAreas)
                                        throw std::runtime_error("book stock incomplete");
                                    return seconds(t);
                                },
                                [&] {
                                    QElapsedTimer t;
                                    t.start();
                                    if (bareLoad(db).size() != std::size_t(kMaterials * kAreas))
                                        throw std::runtime_error("stock view incomplete");
                                    return seconds(t);
                                }));

            // Taken anew in each round, after the load has been timed. Save and post then work
            // from this one count, whose book quantities hold because each posting is undone.
            const ly::StocktakeDraft count = counted(store);
            // Done in the first round of an engine, before its saves and posts are timed. The
            // later rounds find entries and skip it.
            if (statementCounts()[engine].empty()) {
                countStatements(c, store, count, kMaterials, engine);
                countStatements(c, store, count, kMaterials * kAreas, engine);
            }
            // Save of a new stocktake; each is deleted again, unmeasured.
            bench::keepPair(stocktakeTimes(), kSave, "store", "bare", engine.c_str(),
                            bench::takePairs([&] {
                                    // A fresh copy for each save, since saving fills in the id;
                                    // made before the clock starts.
                                    ly::StocktakeDraft d = count;
                                    bench::settle(c);
                                    const double sec = bench::timed([&] { require(store.save(d), "save"); });
                                    require(store.remove(d.id), "delete");
                                    return sec;
                                },
                                [&] {
                                    // A new id per run keeps the header's id and bill number from
                                    // repeating, and the increment stays outside the measured
                                    // time.
                                    const long long id = ++bareIds;
                                    bench::settle(c);
                                    const double sec = bench::timedTransaction(db, [&] { bareSave(prepared, id, count); });
                                    // The store deletes what the bare arm wrote, so the bare rows
                                    // must be complete enough for it to accept them as a
                                    // stocktake.
                                    require(store.remove(id), "delete");
                                    return sec;
                                }));

            // Posting of the activated stocktake; each posting is undone
            // again, unmeasured, through the store.
            ly::StocktakeDraft kept = count;
            // Saved once and posted again and again by both arms, so they work on the very same
            // stocktake. The save also supplies kept.id.
            require(store.save(kept), "save");
            bench::keepPair(stocktakeTimes(), kPost, "store", "bare", engine.c_str(),
                            bench::takePairs([&] {
                                    // Repeated ahead of each posting, because the undo before it
                                    // takes the stocktake back; it remains outside the clock.
                                    require(store.activate(kept.id), "activate");
                                    bench::settle(c);
                                    const double sec = bench::timed([&] { require(store.post(kept.id), "post"); });
                                    require(store.undo(kept.id), "undo");
                                    return sec;
                                },
                                [&] {
                                    require(store.activate(kept.id), "activate");
                                    // Two ids in sequence, the gain document's first. They are
                                    // drawn before the clock starts and are new for each posting.
                                    const long long gain = ++bareIds, loss = ++bareIds;
                                    bench::settle(c);
                                    const double sec = bench::timedTransaction(
                                        db, [&] { barePost(c, prepared, kept.id, gain, loss); });
                                    // The store has to undo a posting it did not make itself. That
                                    // ties barePost to writing the links, documents and stock
                                    // changes that the undo relies on.
                                    require(store.undo(kept.id), "undo");
                                    return sec;
                                }));
            // Follows the last undo, so no posted stocktake is deleted and the next round finds
            // the warehouse as this one did.
            require(store.remove(kept.id), "delete");
        }
    } catch (const std::exception &ex) {
        // Catches refusals from require as well as the errors thrown by the bare arms, and ends
        // this engine's run with that text while the other benchmarks go on.
        state.SkipWithError(ex.what());
    }
}

struct StocktakeRegistrar {
    StocktakeRegistrar()
    {
        // Registered here, before main, so that the ratios and statement counts are printed once,
        // after all engines have run.
        qAddPostRoutine(printStocktakeRatios);
        bench::registerAlternated("stocktake 20000", BM_Stocktake);
    }
};

// Kept for the effect of its constructor; no other code refers to it.
const StocktakeRegistrar stocktakeRegistrar;

} // namespace
