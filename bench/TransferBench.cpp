// A transfer of 300 batch-managed lines from area A1 of warehouse 01 into
// area B1 of warehouse 02, saved, saved again with one line's quantity
// changed, and deleted through the store, each taken in pairs with the
// fewest set-based statements that leave the same rows, prepared, in one
// transaction: the calendar row and both warehouses share-locked with the
// flags their guards judge, the places and the batches' source lines read
// under lock (on the re-save the changed line's source judged by its
// room, its receipt line by being issued onward nowhere),
// one relative update per running total (the sending places, the receiving
// places made or raised, the source lines' issued quantities) by the change
// of each row sent as a derived table, the rows of the three documents
// inserted (or, on the re-save, the changed line's three rows updated), or
// deleted. Beside the re-save's ratio, the write-ahead log each side's
// re-save adds (the median of five, untimed).
//
// On the durable server (BenchSupport.h): a new transfer of 10 lines saved
// and one of 300 saved and audited, against the bare save (which then also
// takes the three numbers and ids in its one transaction) and a bare audit
// (the right and its log row, the guard's locks, the conditional update).
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/transfer/Transfer.h"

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
#include <vector>

namespace {

namespace bench = ly::bench;

// Sets the size of the account set, the default draft and the default bare save. moveStock uses it
// when remove passes no line count, and the durable benchmark audits just the size equal to it, so
// a change here changes all of these together.
constexpr int kLines = 300;
// The bare SQL names this receipt directly when it raises the issued quantities, so fill must post
// its source lines under this id and under line numbers 1 to kLines.
constexpr long long kPurchase = 800000000; // beyond the ids the documents take
// Year 2026 and period 12 are also written out in guard, in the header inserts and in the counter
// call. Moving this date to another month means changing those literals as well, or the bare side
// would lock and number one period while dating its documents in another.
const QDate kDate(2026, 12, 17);
// Several bare statements spell this batch as the literal 'P1' instead of binding the constant;
// the two must stay equal for the locks and updates to find the rows fill posted.
const QString kBatch = QStringLiteral("P1");
const QString kOperator = QStringLiteral("张仓管");

// These strings are keys as well as labels: the benchmark files its pairs under them and the
// closing report looks them up by the same constants.
const char *const kSave = "transfer save300";
const char *const kResave = "transfer resave300";
const char *const kDelete = "transfer delete300";

// A function-local static is built at first use, so the figures exist whenever a benchmark adds to
// them, and they last until the report at exit reads them.
bench::Times &transferTimes()
{
    static bench::Times times;
    return times;
}

// The lines on the durable server, by their what.
bench::DurableFigures &transferDurable()
{
    static bench::DurableFigures figures;
    return figures;
}

// Per engine: the log pages of a re-save, the store's and the bare side's.
std::map<std::string, std::pair<double, double>> &resaveLogPages()
{
    static std::map<std::string, std::pair<double, double>> pages;
    return pages;
}

// Every writer and reader of a material number goes through here, so line n of the receipt, of a
// draft and of a bare save all mean the same material.
QString material(int n) { return bench::stockMaterial(n); }

// Turns the area option on in the context handed to the store, matching the value fill writes to
// Gy_AccInformation. The two have to agree, since every line of the drafts names an area on both
// sides.
ly::WarehouseContext context()
{
    ly::WarehouseContext ctx = bench::stockOperator();
    ctx.stockOptions[ly::KF_Area] = 1;
    return ctx;
}

// 300 batch-managed materials, 1,000 of batch P1 each received into area A1
// of warehouse 01 by one purchase receipt; warehouse 02 keeps areas too.
void fill(ly::Session &s)
{
    // Procedures are registered before any stock is posted, and the operator and business date are
    // set before the account set is started. The options and areas follow, and the receipt comes
    // last because it refers to them.
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KF_Area'"));
    // Warehouse 01 is updated, as the account set already holds it after its start, while
    // warehouse 02 is inserted whole. Both end with ishqgl at 1.
    c.execute(QStringLiteral("UPDATE gy_warehouse SET ishqgl = 1 WHERE WhCode = '01'"));
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                 {QStringLiteral("WhName"), QStringLiteral("备品库")},
                                                 {QStringLiteral("ishqgl"), 1}});
    bench::grantOperatorRange(c);
    for (const auto &[wh, area] : {std::pair{"01", "A1"}, std::pair{"02", "B1"}})
        c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QString::fromLatin1(wh)},
                                                 {QStringLiteral("MArea"), QString::fromLatin1(area)},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区") + QLatin1String(area)},
                                                 {QStringLiteral("endflag"), 1}});
    // The receipt header, its 300 lines with their materials, and the posting share one
    // transaction, so the stock is committed together with the documents it came from.
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), kPurchase},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("R1")},
                                                 {QStringLiteral("BillDate"), kDate},
                                                 {QStringLiteral("InOutFlag"), 1},
                                                 {QStringLiteral("WhCode"), QStringLiteral("01")}});
    QVector<ly::StockLine> posted;
    for (int n = 1; n <= kLines; ++n) {
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1}});
        c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), kPurchase},
                                                    {QStringLiteral("InOutSubID"), n},
                                                    {QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MArea"), QStringLiteral("A1")},
                                                    {QStringLiteral("BatchNum"), kBatch},
                                                    {QStringLiteral("FactReceiptQuan"), 1000}});
        // The first value is the receipt's line number, equal to n. moveStock relies on this when
        // it pairs line n of a transfer with InOutSubID n of the purchase.
        posted.append(ly::StockLine{n, material(n), QStringLiteral("A1"), kBatch, ly::Decimal(1000), 0});
    }
    // No row of Kf_NowQuan or KF_Batch is inserted by hand here; the posting has to leave them.
    // The bare save needs one place row per material in 01/A1 and fails if the number it updates
    // falls short. A stock of 1,000 covers the 2 or 3 a transfer takes many times over.
    ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(kPurchase, QStringLiteral("01"), 0, posted);
    t.commit();
}

// Holds the account sets for both benchmarks, with fill as the callback that stocks a new one. The
// report closes them explicitly instead of leaving it to static destruction.
bench::BenchAccountSets &transferSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("transferbench"), "transfer", fill);
    return sets;
}

// Runs as a Qt post routine, when the application object is being destroyed, so all benchmarks
// have added their figures by then. The account sets are closed last, after the output is flushed,
// while Qt's database layer can still be used.
void printTransferRatios()
{
    for (const char *what : {kSave, kResave, kDelete})
        bench::printRatio(transferTimes(), what, "store", "bare", 2);
    for (const auto &[engine, pages] : resaveLogPages())
        std::printf("log %s %s: store/bare = %.1f/%.1f pages\n", kResave, engine.c_str(), pages.first, pages.second);
    bench::printDurable(transferDurable());
    std::fflush(stdout);
    transferSets().close();
}

using bench::seconds;

// The write-ahead log `run` adds, the engine's own figure of what a commit
// writes: SQLite's frames, PostgreSQL's bytes in pages of 8 kB.
double logPages(ly::Connection &c, const std::function<void()> &run)
{
    QSqlQuery q(c.rawDatabase());
    // Runs a statement and returns its first row. The record is copied before finish() ends the
    // query, so the values stay usable and no open SELECT holds a read on the database while `run`
    // writes. A statement that gives no row counts as a failure.
    const auto first = [&](const QString &sql, const QVariantList &args = {}) {
        if (!q.prepare(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        for (int i = 0; i < args.size(); ++i)
            q.bindValue(i, args.at(i));
        if (!q.exec() || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
        const QSqlRecord r = q.record();
        q.finish();
        return r;
    };
    if (c.dialect().isPostgres()) {
        // The position is taken as text so that it can be bound as an ordinary string and cast
        // back to pg_lsn. It is the server's position, not the session's, so log written by other
        // sessions in between is counted too. A difference of 81,920 bytes comes out as 10 pages.
        const QString from = first(QStringLiteral("SELECT CAST(pg_current_wal_insert_lsn() AS text)")).value(0).toString();
        run();
        return first(QStringLiteral("SELECT pg_wal_lsn_diff(pg_current_wal_insert_lsn(), CAST(? AS pg_lsn))"), {from})
                   .value(0)
                   .toDouble() /
               8192;
    }
    // Emptied first unless a reader holds it: then the frames it keeps count off.
    const double kept = first(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).value(1).toDouble();
    run();
    return first(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")).value(1).toDouble() - kept;
}

// Takes the vector by value because it sorts it. Five figures such as 9, 4, 7, 5, 6 give index 2
// of the sorted order, which is 6; an even count gives the upper of the two middle values, and an
// empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Turns a refused outcome into an exception, so a failed step ends the benchmark through its catch
// block instead of leaving a time for work that was not done.
void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// Each line moves 2 at price 3, so its money is 6, the same figures the bare save derives as 3 *
// quantity. The id is not set here: callers read d.id after the store has saved the draft.
ly::TransferDraft newDraft(int lines = kLines)
{
    ly::TransferDraft d;
    d.warehouse1 = QStringLiteral("01");
    d.warehouse2 = QStringLiteral("02");
    d.date = kDate;
    for (int n = 1; n <= lines; ++n) {
        ly::TransferLine l;
        l.material = material(n);
        l.area1 = QStringLiteral("A1");
        l.area2 = QStringLiteral("B1");
        l.batch = kBatch;
        l.quantity = ly::Decimal(2);
        l.price = ly::Decimal(3);
        l.money = ly::Decimal(6);
        d.lines.append(l);
    }
    return d;
}

// The bare side of each action, by the fewest set-based statements.
class BareTransfer {
public:
    explicit BareTransfer(ly::Connection &c) : c_(c), db_(c.rawDatabase()), prepared_(db_) {}

    // A new transfer of the first `lines` materials, `quantity` each; its
    // id. With `counters` it takes its three numbers and ids from the
    // account set's counters, as the store does, in its own transaction.
    long long save(int quantity, int lines = kLines, bool counters = false)
    {
        long long id = 0, in = 0, out = 0;
        transaction([&] {
            // The guard's locks come first in save, resaveFirstLine and remove, before any stock
            // row is touched, so these transactions take their locks in one common order.
            guard();
            if (counters) {
                // The ids come back in the order the codes are asked for: 1207 for the transfer,
                // 1203 for the receipt into warehouse 02, 1206 for the issue from warehouse 01.
                // Reordering the list would swap the documents' ids.
                const std::vector<long long> ids =
                    bench::bareTakeCounters(prepared_, c_, {{QStringLiteral("1207"), 1}, {QStringLiteral("1203"), 1},
                                                            {QStringLiteral("1206"), 1}},
                                            2026, 12);
                id = ids.at(0);
                in = ids.at(1);
                out = ids.at(2);
            } else {
                // Three consecutive ids are used without touching the database. The first save of
                // an instance gets 9000000000 for the transfer, 9000000001 for the receipt and
                // 9000000002 for the issue.
                id = nextId_++;
                in = nextId_++;
                out = nextId_++;
            }
            QVariantList codes;
            for (int n = 1; n <= lines; ++n)
                codes << material(n);
            // The placeholder list and `codes` must have the same length, as both are used for the
            // place locks and for the source lines below.
            const QString list = ly::Dialect::inList(lines);
            lockPlaces(codes, list);
            // Finds the receipt lines behind the batch through KF_Batch and, on PostgreSQL, locks
            // them until the commit. The order by document and line gives concurrent transfers the
            // same locking sequence. The result is not used further, since moveStock addresses the
            // same lines through kPurchase.
            prepared_.rows(QStringLiteral("SELECT r.InOutMainID, r.InOutSubID, r.FactReceiptQuan, r.AddupIssueQuan "
                                          "FROM KF_Batch b JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum "
                                          "AND r.InOutSubID = b.SubTableNum WHERE b.isqc <> 0 AND b.WhCode = '01' "
                                          "AND b.BatchNum = 'P1' AND b.MNumber IN ") +
                               list + QStringLiteral(" ORDER BY r.InOutMainID, r.InOutSubID") + forUpdateOf(u"r"),
                           codes);
            moveStock(quantity, quantity, lines);
            // Two rows of 13 values go in with one statement, the receipt first and the issue
            // second. Both carry the transfer's number in OperbillNum: for transfer 9000000000
            // that is D9000000000, with I9000000001 and O9000000002 as their own numbers.
            prepared_.writeRows(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, "
                                               "kjYear, Period, OperType, InOutFlag, RedBlueFlag, WhCode, Maker, "
                                               "KFChecker, OperbillNum) VALUES "),
                                ly::Dialect::inList(13), 13,
                                {in, QStringLiteral("1203"), QStringLiteral("I%1").arg(in), kDate, 2026, 12,
                                 ly::kTransferInOperType, 1, 0, QStringLiteral("02"), kOperator, QStringLiteral(""),
                                 QStringLiteral("D%1").arg(id),
                                 out, QStringLiteral("1206"), QStringLiteral("O%1").arg(out), kDate, 2026, 12,
                                 ly::kTransferOutOperType, 0, 0, QStringLiteral("01"), kOperator, QStringLiteral(""),
                                 QStringLiteral("D%1").arg(id)});
            prepared_.run(QStringLiteral("INSERT INTO KF_MoveMain (MoveMainID, BillCode, BillNum, BillDate, WhCode1, "
                                         "WhCode2, kjyear, period, Remark, Maker, InMainId, OutMainId) VALUES "
                                         "(?, '1207', ?, ?, '01', '02', 2026, 12, '', ?, ?, ?)"),
                          {id, QStringLiteral("D%1").arg(id), kDate, kOperator, in, out});
            QVariantList subs, moves, batches;
            for (int n = 1; n <= lines; ++n) {
                // Each transfer line becomes two stock lines with the same line number. For a
                // quantity of 2 the receipt line has 2 received and 6 in EMoney, and the issue
                // line has 2 issued and 6 in IssueMoney, with the opposite columns 0. The order of
                // the values must follow the column list of the insert below.
                subs << in << n << material(n) << QStringLiteral("B1") << kBatch << quantity << 0 << 3 << 0
                      << 3 * quantity << 0;
                subs << out << n << material(n) << QStringLiteral("A1") << kBatch << 0 << quantity << 3 << 0 << 0
                      << 3 * quantity;
                // The last two values link the move line to its receipt and issue lines; both are
                // n because all three documents number their lines alike.
                moves << id << n << material(n) << QStringLiteral("A1") << QStringLiteral("B1") << kBatch << quantity
                      << 3 << 3 * quantity << n << n;
                // One batch row per receipt line ties the stock now in warehouse 02 to the
                // document it came in by, as the source query above does for warehouse 01. Columns
                // not named here, isqc among them, take the table's defaults.
                batches << in << n << QStringLiteral("02") << material(n) << kBatch;
            }
            prepared_.writeRows(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, "
                                               "BatchNum, FactReceiptQuan, FactIssueQuan, Price, PlanPrice, EMoney, "
                                               "IssueMoney) VALUES "),
                                ly::Dialect::inList(11), 11, subs);
            prepared_.writeRows(QStringLiteral("INSERT INTO KF_MoveSub (MoveMainID, MoveSubID, MNumber, MArea1, MArea2, "
                                               "BatchNum, Quan, Price, EMoney, InOutSubId1, InOutSubId2) VALUES "),
                                ly::Dialect::inList(11), 11, moves);
            prepared_.writeRows(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, "
                                               "BatchNum) VALUES "),
                                ly::Dialect::inList(5), 5, batches);
        });
        return id;
    }

    // Line 1 of transfer `id` moved to `quantity`.
    void resaveFirstLine(long long id, int quantity)
    {
        transaction([&] {
            guard();
            // The header is locked before its two stock documents and its line are read, so
            // another session on PostgreSQL cannot change or delete the transfer between these
            // reads and the updates.
            QSqlQuery &h = prepared_.run(QStringLiteral("SELECT InMainId, OutMainId, Checker FROM KF_MoveMain "
                                                        "WHERE MoveMainID = ?") +
                                             c_.dialect().forUpdate(),
                                         {id});
            if (!h.next())
                throw std::runtime_error("no transfer");
            const long long in = h.value(0).toLongLong(), out = h.value(1).toLongLong();
            h.finish();
            prepared_.rows(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID IN (?, ?) "
                                          "ORDER BY InOutMainID") +
                               c_.dialect().forUpdate(),
                           {in, out});
            QSqlQuery &q = prepared_.run(QStringLiteral("SELECT Quan FROM KF_MoveSub WHERE MoveMainID = ? AND "
                                                        "MoveSubID = 1") +
                                             c_.dialect().forUpdate(),
                                         {id});
            if (!q.next())
                throw std::runtime_error("no line");
            // Running totals move by the difference only. From 2 to 3 the delta is 1; from 3 back
            // to 2 it is -1, and the same statements then return one piece to 01/A1 and take it
            // off 02/B1.
            const int delta = quantity - q.value(0).toInt();
            q.finish();
            const QVariantList key{material(1), kBatch};
            // The delta is bound twice, once for the change and once for the test that the place
            // does not fall below zero. With 998 left and a delta of 1 the place goes to 997.
            prepared_.run(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan - ? WHERE WhCode = '01' AND "
                                         "MArea = 'A1' AND MNumber = ? AND BatchNum = ? AND EndQuan - ? >= 0"),
                          {delta, material(1), kBatch, delta});
            prepared_.run(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan + ? WHERE WhCode = '02' AND "
                                         "MArea = 'B1' AND MNumber = ? AND BatchNum = ?"),
                          {delta, material(1), kBatch});
            // The issued total may not pass what the purchase line received: 2 issued plus a delta
            // of 1 gives 3, well within 1,000. The test and the change are one statement, so
            // nothing can come between them.
            prepared_.run(QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = AddupIssueQuan + ? WHERE "
                                         "InOutMainID = ? AND InOutSubID = 1 AND AddupIssueQuan + ? <= FactReceiptQuan"),
                          {delta, kPurchase, delta});
            prepared_.run(QStringLiteral("UPDATE Gy_InoutSub SET FactReceiptQuan = CASE WHEN InOutMainID = ? THEN ? "
                                         "ELSE 0 END, FactIssueQuan = CASE WHEN InOutMainID = ? THEN ? ELSE 0 END, "
                                         "EMoney = CASE WHEN InOutMainID = ? THEN ? ELSE 0 END, IssueMoney = CASE "
                                         "WHEN InOutMainID = ? THEN ? ELSE 0 END WHERE InOutMainID IN (?, ?) AND "
                                         "InOutSubID = 1 AND AddupIssueQuan = 0"),
                          {in, quantity, out, quantity, in, 3 * quantity, out, 3 * quantity, in, out});
            prepared_.run(QStringLiteral("UPDATE KF_MoveSub SET Quan = ?, EMoney = ? WHERE MoveMainID = ? AND "
                                         "MoveSubID = 1"),
                          {quantity, 3 * quantity, id});
            // The row versions of the transfer and both stock documents are raised along with the
            // data, so a reader that compares versions can tell that its copy is old.
            prepared_.run(QStringLiteral("UPDATE KF_MoveMain SET Maker = ?, RowVer = RowVer + 1 WHERE MoveMainID = ?"),
                          {kOperator, id});
            prepared_.run(QStringLiteral("UPDATE Gy_InOutMain SET Maker = ?, RowVer = RowVer + 1 WHERE "
                                         "InOutMainID IN (?, ?)"),
                          {kOperator, in, out});
        });
    }

    // Transfer `id` audited: the right and its log row, the period guard
    // and the warehouses' marks, then the header's conditional update.
    void audit(long long id)
    {
        transaction([&] {
            // The right is judged and logged inside the audit's own transaction, so a refusal
            // throws and rolls back everything written in it.
            if (!bench::bareRightAndLog(prepared_, c_, ly::kTransferRightCheck, QStringLiteral("001")))
                throw std::runtime_error("the bare side was refused the right");
            guard();
            // The empty Checker in the condition makes this both the test and the change. A
            // transfer already audited, or missing, matches no row, so the count is 0 and the
            // transaction is rolled back.
            if (prepared_.run(QStringLiteral("UPDATE KF_MoveMain SET Checker = ?, RowVer = RowVer + 1 WHERE "
                                             "MoveMainID = ? AND Checker = ''"),
                              {kOperator, id})
                    .numRowsAffected() != 1)
                throw std::runtime_error("the bare audit changed no transfer");
        });
    }

    // Transfer `id` (every line `quantity`) taken back and deleted.
    void remove(long long id, int quantity)
    {
        transaction([&] {
            guard();
            QSqlQuery &h = prepared_.run(QStringLiteral("SELECT InMainId, OutMainId FROM KF_MoveMain WHERE "
                                                        "MoveMainID = ?") +
                                             c_.dialect().forUpdate(),
                                         {id});
            if (!h.next())
                throw std::runtime_error("no transfer");
            const long long in = h.value(0).toLongLong(), out = h.value(1).toLongLong();
            h.finish();
            prepared_.rows(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID IN (?, ?) "
                                          "ORDER BY InOutMainID") +
                               c_.dialect().forUpdate(),
                           {in, out});
            // The receipt's lines are locked before the stock is taken back, so on PostgreSQL no
            // other transaction can raise their issued quantities while the delete is under way.
            prepared_.rows(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ?") +
                               c_.dialect().forUpdate(),
                           {in});
            // Negative quantities run the save's arithmetic backwards: with 2 per line, 01/A1
            // gains 2, the purchase line's issued total drops by 2 and 02/B1 loses 2. No line
            // count is passed, so the transfer must have all kLines lines, each with this
            // quantity.
            moveStock(-quantity, -quantity);
            // Batch rows and lines are deleted before the headers they belong to, and after the
            // stock has been moved back. The place rows in Kf_NowQuan stay, with their quantities
            // reduced.
            prepared_.run(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 1"), {in});
            prepared_.run(QStringLiteral("DELETE FROM KF_MoveSub WHERE MoveMainID = ?"), {id});
            prepared_.run(QStringLiteral("DELETE FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
            prepared_.run(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)"), {in, out});
            prepared_.run(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID IN (?, ?)"), {in, out});
        });
    }

private:
    template <class Fn>
    void transaction(Fn fn)
    {
        if (!db_.transaction())
            throw std::runtime_error("no transaction");
        try {
            fn();
        } catch (...) {
            db_.rollback();
            throw;
        }
        if (!db_.commit())
            throw std::runtime_error("commit failed");
    }

    // The period guard and the warehouses' marks: the calendar row, then both
    // warehouses in code order, share-locked in one statement, with the
    // flags the guards judge (the stock close, each warehouse's close and
    // count).
    void guard()
    {
        // The join has no condition between the two tables, so the single calendar row is paired
        // with each warehouse and the result is two rows. The share locks let other documents of
        // the same period go on, but hold off a change to these rows until the commit.
        prepared_.rows(QStringLiteral("SELECT k.kfjzbz, w.WhCode, w.EndDealFlagWh, w.freezeflag FROM gy_kjrlb k "
                                      "JOIN gy_warehouse w ON w.WhCode IN ('01', '02') WHERE k.KjYear = 2026 AND "
                                      "k.Period = 12 ORDER BY w.WhCode") +
                           c_.dialect().forShare(),
                       {});
    }

    // Limits the lock to one table of a join, so reading the source lines does not also lock their
    // KF_Batch rows. SQLite has no such clause and gets an empty string.
    QString forUpdateOf(QStringView alias) const
    {
        return c_.dialect().isPostgres() ? QStringLiteral(" FOR UPDATE OF ") + alias.toString() : QString();
    }

    // Locks the sending places first and the receiving ones second, each in material order, so
    // that two transfers in the same direction wait for each other instead of deadlocking. A
    // receiving place that does not exist yet gives no row to lock; the upsert in moveStock
    // creates it.
    void lockPlaces(const QVariantList &codes, const QString &list)
    {
        prepared_.rows(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' AND MArea = 'A1' AND "
                                      "BatchNum = 'P1' AND MNumber IN ") +
                           list + QStringLiteral(" ORDER BY MNumber") + c_.dialect().forUpdate(),
                       codes);
        prepared_.rows(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '02' AND MArea = 'B1' AND "
                                      "BatchNum = 'P1' AND MNumber IN ") +
                           list + QStringLiteral(" ORDER BY MNumber") + c_.dialect().forUpdate(),
                       codes);
    }

    // The first `lines` materials' `issued` out of 01/A1 (and off its
    // source line) and `received` into 02/B1, each table by one statement.
    void moveStock(int issued, int received, int lines = kLines)
    {
        // PostgreSQL would take a bare parameter in a VALUES list as text. The cast makes the join
        // on MNumber compare as citext, without regard to case; SQLite needs no such cast.
        const QString code = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
        QStringList rows;
        QVariantList values, sources, made;
        // Builds the values of three statements in one pass: two per line for the places, two for
        // the source lines and five for the receiving places. For 300 lines that is 600, 600 and
        // 1,500 bound values.
        for (int n = 1; n <= lines; ++n) {
            rows << u'(' + code + QStringLiteral(", ") + c_.dialect().castDecimal(QStringLiteral("?")) + u')';
            values << material(n) << issued;
            sources << n << issued;
            made << QStringLiteral("02") << QStringLiteral("B1") << material(n) << kBatch << received;
        }
        const QString derived = QStringLiteral("WITH v(m, q) AS (VALUES ") + rows.join(QStringLiteral(", ")) +
                                QStringLiteral(") ");
        // A place that is missing or would fall below zero is skipped by the condition, so the
        // number of updated rows is the check. If one of 300 materials is short, 299 rows change,
        // the exception is thrown and the caller's transaction undoes them all.
        if (prepared_.run(derived + QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan - v.q FROM v "
                                                   "WHERE Kf_NowQuan.WhCode = '01' AND Kf_NowQuan.MArea = 'A1' AND "
                                                   "Kf_NowQuan.MNumber = v.m AND Kf_NowQuan.BatchNum = 'P1' AND "
                                                   "Kf_NowQuan.EndQuan - v.q >= 0"),
                          values)
                .numRowsAffected() != lines)
            throw std::runtime_error("the stock no longer covers the transfer");
        QStringList sourceRows;
        // The casts give the derived table a whole number and a decimal, so that its columns can
        // be compared with and added to those of Gy_InoutSub.
        for (int n = 1; n <= lines; ++n)
            sourceRows << QStringLiteral("(CAST(? AS INTEGER), ") + c_.dialect().castDecimal(QStringLiteral("?")) + u')';
        // The purchase id is appended after the pairs because its placeholder stands behind the
        // VALUES list in the statement text.
        prepared_.run(QStringLiteral("WITH v(s, q) AS (VALUES ") + sourceRows.join(QStringLiteral(", ")) +
                          QStringLiteral(") UPDATE Gy_InoutSub SET AddupIssueQuan = Gy_InoutSub.AddupIssueQuan + v.q "
                                         "FROM v WHERE Gy_InoutSub.InOutMainID = ? AND Gy_InoutSub.InOutSubID = v.s"),
                      sources + QVariantList{kPurchase});
        // A place without a row is inserted with the received quantity; an existing one has it
        // added. A place at 0 that receives 2 ends at 2, and a delete sends -2 through the same
        // path and brings it back to 0.
        prepared_.writeRows(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) VALUES "),
                            ly::Dialect::inList(5), 5, made,
                            QStringLiteral(" ON CONFLICT (WhCode, MNumber, MArea, BatchNum) DO UPDATE SET EndQuan = "
                                           "Kf_NowQuan.EndQuan + excluded.EndQuan"));
    }

    ly::Connection &c_;
    // A QSqlDatabase copy refers to the same connection, so the transactions begun here cover the
    // prepared statements and are on the connection the store uses too. It is declared before
    // prepared_, which is constructed from it.
    QSqlDatabase db_;
    bench::PreparedSet prepared_;
    // The count starts over with each BareTransfer, so the transfers of one instance must be
    // deleted before another saves without counters, or their ids would meet.
    long long nextId_ = 9000000000LL;
};

void BM_Transfer(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = transferSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    // The store and the bare side work on one connection and one account set, so both meet the
    // same data and settings, and either can delete or change what the other saved.
    ly::TransferStore store(c, context());
    BareTransfer bare(c);
    try {
        for (auto _ : state) {
            // Save: each side's transfer taken back by the store, untimed.
            const auto storeSave = [&] {
                // Building the draft and deleting the transfer stay outside the timed call. The
                // delete also gives the stock back, so the next save starts from the same
                // quantities.
                ly::TransferDraft d = newDraft();
                const double took = bench::timed([&] { require(store.save(d), "save"); });
                require(store.remove(d.id), "delete");
                return took;
            };
            const auto bareSave = [&] {
                QElapsedTimer t;
                t.start();
                const long long id = bare.save(2);
                const double took = seconds(t);
                require(store.remove(id), "delete");
                return took;
            };
            bench::keepPair(transferTimes(), kSave, "store", "bare", engine.c_str(),
                            bench::takePairs(storeSave, bareSave));

            // Re-save: one quantity changed by turns, 2 and 3.
            ly::TransferDraft kept = newDraft();
            require(store.save(kept), "save");
            // Both sides share this counter, so each call flips its parity and sets a quantity
            // other than the one before it, whichever side ran last: the transfer starts at 2,
            // turn 1 sets 3, turn 2 sets 2. With a counter per side, a call could find its
            // quantity already in place and measure a save that changes nothing.
            int turn = 0;
            const auto storeResave = [&] {
                // The draft is loaded afresh each time because the bare side has changed the line
                // and the row versions in the tables since the last store save. The load is not
                // timed.
                ly::TransferDraft d = store.load(kept.id).value();
                d.lines[0].quantity = ly::Decimal(++turn % 2 ? 3 : 2);
                return bench::timed([&] { require(store.save(d), "resave"); });
            };
            const auto bareResave = [&] {
                QElapsedTimer t;
                t.start();
                bare.resaveFirstLine(kept.id, ++turn % 2 ? 3 : 2);
                return seconds(t);
            };
            bench::keepPair(transferTimes(), kResave, "store", "bare", engine.c_str(),
                            bench::takePairs(storeResave, bareResave));
            std::vector<double> storeLog, bareLog;
            for (int i = 0; i < 5; ++i) {
                ly::TransferDraft d = store.load(kept.id).value();
                d.lines[0].quantity = ly::Decimal(++turn % 2 ? 3 : 2);
                storeLog.push_back(logPages(c, [&] { require(store.save(d), "resave"); }));
                bareLog.push_back(logPages(c, [&] { bare.resaveFirstLine(kept.id, ++turn % 2 ? 3 : 2); }));
            }
            // Assigning replaces the engine's earlier entry, so the report shows the medians of
            // the last iteration that got this far.
            resaveLogPages()[engine] = {median(storeLog), median(bareLog)};
            require(store.remove(kept.id), "delete");

            // Delete: of a transfer the store saved, untimed.
            const auto storeDelete = [&] {
                ly::TransferDraft d = newDraft();
                require(store.save(d), "save");
                return bench::timed([&] { require(store.remove(d.id), "delete"); });
            };
            const auto bareDelete = [&] {
                ly::TransferDraft d = newDraft();
                require(store.save(d), "save");
                QElapsedTimer t;
                t.start();
                // The 2 must match the quantity newDraft gives every line, as remove takes it on
                // trust and does not read it from the transfer.
                bare.remove(d.id, 2);
                return seconds(t);
            };
            bench::keepPair(transferTimes(), kDelete, "store", "bare", engine.c_str(),
                            bench::takePairs(storeDelete, bareDelete));
        }
    } catch (const std::exception &ex) {
        // An error on either side marks the benchmark as skipped with its message, and the process
        // goes on to the next one.
        state.SkipWithError(ex.what());
    }
}

// --- on the durable server ---------------------------------------------------

// A new transfer of 10 lines saved, and one of 300 saved and audited, on
// the durable server, each step against its bare side (which takes the three
// numbers and ids in its own transaction); every transfer then unaudited and
// deleted by the store, untimed. Then the log flushes of a few untimed ones
// of each.
void BM_TransferDurable(benchmark::State &state)
{
    ly::Session *s = transferSets().durableSession();
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::TransferStore store(c, context());
    BareTransfer bare(c);
    try {
        for (auto _ : state) {
            for (const int lines : {10, kLines}) {
                const bool audited = lines == kLines;
                // The four step lambdas and takeBack share this id by reference: a save sets it,
                // and the audit and the deletion that follow act on that transfer. It must
                // therefore outlive the call to keepTakenBackLine, which is given its address.
                long long id = 0;
                const auto storeSave = [&] {
                    ly::TransferDraft d = newDraft(lines);
                    require(store.save(d), "save");
                    id = d.id;
                };
                const auto storeAudit = [&] { require(store.audit(id), "audit"); };
                const auto bareSave = [&] { id = bare.save(2, lines, true); };
                const auto bareAudit = [&] { bare.audit(id); };
                // The transfer a step left, untimed.
                const auto takeBack = [&](bool wasAudited) {
                    // The audit is undone before the deletion, for transfers of the bare side as
                    // well as the store's, so each round ends without its transfer.
                    if (wasAudited)
                        require(store.unaudit(id), "unaudit");
                    require(store.remove(id), "delete");
                };
                // Gives one figure for 10 lines, the save, and two for 300 lines, the save and the
                // audit. Both sides go through it, so their steps line up by position when they
                // are paired, and the taking back comes after the last timing.
                const auto round = [&](const std::function<void()> &save, const std::function<void()> &audit) {
                    bench::StepSeconds steps{bench::timed(save)};
                    if (audited)
                        steps.push_back(bench::timed(audit));
                    takeBack(audited);
                    return steps;
                };
                const std::vector<bench::Pairs> steps = bench::takeStepPairs(
                    [&] { return round(storeSave, storeAudit); }, [&] { return round(bareSave, bareAudit); });
                // Receives the steps themselves besides their times, so that it can run them again
                // for the flush counts. The order is save then audit, with the store before the
                // bare side in each.
                bench::keepTakenBackLine(c, transferDurable(), "transfer", lines, audited, steps,
                                         {storeSave, bareSave, storeAudit, bareAudit, takeBack, &id});
            }
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

// Registration happens in the constructor, during static initialisation and so before main. No
// application object is needed at that point: qAddPostRoutine only notes the function for later.
struct TransferRegistrar {
    TransferRegistrar()
    {
        qAddPostRoutine(printTransferRatios);
        bench::registerAlternated("transfer 300", BM_Transfer);
        bench::registerDurable("transfer", BM_TransferDurable);
    }
};

// Exists for its constructor's effect alone; nothing reads it, but without it neither benchmark
// would be registered and no ratios would be printed.
const TransferRegistrar transferRegistrar;

} // namespace
