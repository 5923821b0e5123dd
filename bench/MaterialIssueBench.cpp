// A material issue of 300 batch lines, filled from a 300-line requisition of
// batch-managed materials (each batch brought in by three receipts), saved
// again with every line's quantity changed (every stored line reversed,
// every line posted anew) through the store, taken in pairs with the
// fewest set-based statements that do the save's whole work and leave the
// same rows, prepared, in one transaction: the stock period and the
// warehouse found open (share-locked on PostgreSQL), the issue's header
// found unaudited and unposted, its row version checked where it is
// rewritten, the requisition's header found audited, its lines and
// the batches' receipt lines read under lock, the stored lines read, then
// one relative update per running total (stock places, the materials'
// NowStorage and AllocateStorage, the requisition lines' issued quantities,
// the receipt lines' issued quantities) by the net change of each row sent
// as a derived table, the lines deleted and written again in multi-row
// inserts, the header rewritten. The statements each store action sends at
// 10 and 300 lines are printed too.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"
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
#include <tuple>
#include <vector>

namespace {

namespace bench = ly::bench;

// Each line stands for one material of its own, so no two issue lines meet on the same stock row,
// requisition line or receipt line.
constexpr int kLines = 300;
// The short issue is measured beside the long one to show whether an action's statement count
// grows with the lines.
constexpr int kFewLines = 10;
// Three times 10 gives 30 of each material, exactly what the requisition asks for. An issue of 25
// draws 10, 10 and 5, so it touches all three receipts and leaves 5.
constexpr int kReceipts = 3; // batch sources of each material, 10 each
constexpr long long kRequisition = 1;
// The bare statements write the year 2026 and period 12 as literals, so a date in another month
// needs those changed with it.
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
// One batch number serves every material, which lets the bare side find all receipt lines with a
// single BatchNum condition.
const QString kBatch = QStringLiteral("R2612");
const QString kOperator = QStringLiteral("张仓管");

// The pairs are kept and printed under this one key; both uses must pass the same text.
const char *const kEditSave = "requisition issue-editsave300";

bench::Times &issueTimes()
{
    static bench::Times times;
    return times;
}

// Also tells countStatements whether an engine has been counted already.
bench::Statements &issueStatements()
{
    static bench::Statements counts;
    return counts;
}

QString material(int n) { return bench::stockMaterial(n); }

// 300 batch-managed materials, each received three times (10 of batch R2612
// each), and an audited requisition of 30 of each.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("材料库"));
    ly::Transaction t(c);
    // AllocateStorage starts at 30 to agree with the requisition below, of which 30 is still open
    // on each line. Issues then lower it by as much as they close.
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1},
                                                    {QStringLiteral("isPurchase"), 1},
                                                    {QStringLiteral("AllocateStorage"), 30}});
    for (int r = 1; r <= kReceipts; ++r) {
        // The ids rise from 90001 to 90003, and the bare side takes from receipts in id order, so
        // 90001 is drawn on first.
        const long long id = 90000 + r;
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                     {QStringLiteral("BillNum"), QStringLiteral("R%1").arg(id)},
                                                     {QStringLiteral("BillDate"), kDate.addDays(-10)},
                                                     {QStringLiteral("InOutFlag"), 1},
                                                     {QStringLiteral("WhCode"), kWarehouse}});
        // The two lists describe the same lines twice: rows is what is stored in the document,
        // posted is what moves the stock. Number, material, batch and quantity must agree between
        // them.
        QVector<QVariantMap> rows;
        QVector<ly::StockLine> posted;
        for (int n = 1; n <= kLines; ++n) {
            rows.append({{QStringLiteral("InOutMainID"), id},
                         {QStringLiteral("InOutSubID"), n},
                         {QStringLiteral("MNumber"), material(n)},
                         {QStringLiteral("BatchNum"), kBatch},
                         {QStringLiteral("FactReceiptQuan"), 10}});
            posted.append(ly::StockLine{n, material(n), QString(), kBatch, ly::Decimal(10), 0});
        }
        int lineNo = 0;
        ly::insertRows(c, QStringLiteral("Gy_InoutSub"), rows, lineNo);
        // Posted once the receipt's lines are stored. After the third receipt each material has 30
        // of the batch in the warehouse.
        ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(id, kWarehouse, 0, posted);
    }
    // The filled Checker is what makes the requisition audited; with a blank one the bare side
    // refuses to work.
    c.insertRow(QStringLiteral("Kf_IssueMain"), {{QStringLiteral("IssueMainId"), kRequisition},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1209")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("LL0001")},
                                                 {QStringLiteral("Whcode"), kWarehouse},
                                                 {QStringLiteral("BillDate"), kDate},
                                                 {QStringLiteral("Maker"), kOperator},
                                                 {QStringLiteral("Checker"), kOperator}});
    QVector<QVariantMap> asked;
    // Line n asks for material n. The issue's lines point back here by IssueSubId, and the 30 is
    // repeated as QuanIssue in the bare insert.
    for (int n = 1; n <= kLines; ++n)
        asked.append({{QStringLiteral("IssueMainId"), kRequisition},
                      {QStringLiteral("IssueSubId"), n},
                      {QStringLiteral("MNumber"), material(n)},
                      {QStringLiteral("IssueQuan"), 30}});
    int lineNo = 0;
    ly::insertRows(c, QStringLiteral("Kf_IssueSub"), asked, lineNo);
    t.commit();
}

bench::BenchAccountSets &issueSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("materialissuebench"), "material issue", fill);
    return sets;
}

// Runs as a Qt post routine, when the application object is destroyed and the benchmarks are over.
// The account sets are closed last, after the results are flushed.
void printIssueRatios()
{
    bench::printRatio(issueTimes(), kEditSave, "store", "bare", 2);
    bench::printStatements(issueStatements(), "material-issue");
    std::fflush(stdout);
    issueSets().close();
}

// Turns a refused outcome into an exception naming the step, which BM_MaterialIssue catches and
// reports as a skipped benchmark. Later steps therefore never run on an issue that was not saved.
void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// A new issue of the first `lines` lines of the requisition, 25 of batch
// R2612 each (from all three receipts).
ly::MaterialIssueDraft newDraft(ly::MaterialIssueStore &store, int lines)
{
    ly::MaterialIssueDraft d;
    require(store.fillFromRequisition(kRequisition, d), "fill");
    d.date = kDate;
    // The draft comes with all the requisition's lines and is cut to the first ones. The count
    // must not exceed 300: a larger one would append lines without a material.
    d.lines.resize(lines);
    for (ly::MaterialIssueLine &l : d.lines) {
        l.batch = kBatch;
        l.quantity = ly::Decimal(25);
        // The bare insert repeats this price as a literal 2, so both have to change together. The
        // money of a new line is 2 x 25 = 50.
        l.price = ly::Decimal(2);
        l.money = l.price * l.quantity;
    }
    return d;
}

using bench::PreparedSet;

// The bare side: the same rows as the store's edit-save, by the fewest
// set-based statements.
class BareResave {
public:
    explicit BareResave(ly::Connection &c) : c_(c), db_(c.rawDatabase()), prepared_(db_) {}

    // Saves the issue again with the given quantity on every line. Whatever work throws rolls the
    // transaction back before it is passed on, so a refused save leaves the issue and all totals
    // as they were.
    void run(long long id, const ly::Decimal &quantity)
    {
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
    // A line of the issue as stored: its number, material and quantity, and in sub the requisition
    // line it was issued against.
    struct Line {
        int no = 0;
        QString ware;
        ly::Decimal quantity;
        long long sub = 0;
    };
    // A receipt line the batch can be drawn from. The received and issued quantities stay as read;
    // only change moves, so the room left is in - out - change, and change alone is sent to the
    // database.
    struct Source {
        long long header = 0, line = 0;
        ly::Decimal in, out, change;
    };

    // Repeats one row of placeholders for a VALUES list: "(?, ?)" with n = 2 gives "(?, ?), (?,
    // ?)". With n = 0 the text is empty, which VALUES does not accept.
    static QString rowsOf(const QString &row, qsizetype n)
    {
        QStringList r;
        for (qsizetype i = 0; i < n; ++i)
            r << row;
        return r.join(QStringLiteral(", "));
    }

    // Reads and checks everything first, nets the reversal of the old lines against the new
    // posting in memory, and writes only then. Each running total thus gets one update by its net
    // change instead of one for the reversal and one for the posting.
    void work(long long id, const ly::Decimal &quantity)
    {
        // Rows that this save rewrites or depends on exclusively are read with the update lock;
        // the period and the warehouse only have to stay open, so a share lock lets other
        // documents pass.
        const QString forUpdate = c_.dialect().forUpdate();
        const QString forShare = c_.dialect().isPostgres() ? QStringLiteral(" FOR SHARE") : QString();
        // The stock period and the warehouse open (share-locked on
        // PostgreSQL, before the document), then the issue locked and found
        // unaudited, unposted and of the row version it was loaded with.
        QSqlQuery &period = prepared_.run(
            QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2026 AND Period = 12") + forShare, {});
        // A missing period row is refused just like a closed one.
        if (!period.next() || period.value(0).toInt() != 0)
            throw std::runtime_error("the period is closed");
        // Only one row is wanted, so the query is finished at once and no read stays open when the
        // writes begin. The other single-row reads do the same.
        period.finish();
        QSqlQuery &warehouse = prepared_.run(
            QStringLiteral("SELECT EndDealFlagWh, freezeflag FROM gy_warehouse WHERE WhCode = ?") + forShare, {kWarehouse});
        // Both flags must be zero; a NULL reads as 0 and counts as open.
        if (!warehouse.next() || warehouse.value(0).toInt() != 0 || warehouse.value(1).toInt() != 0)
            throw std::runtime_error("the warehouse is closed or frozen");
        warehouse.finish();
        QSqlQuery &head = prepared_.run(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan, RowVer, WhCode, IssueID, "
                                                       "BillNum FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1204'") +
                                            forUpdate,
                                        {id});
        if (!head.next() || !head.value(0).toString().trimmed().isEmpty() || head.value(1).toInt() != 0 ||
            !head.value(2).toString().trimmed().isEmpty())
            throw std::runtime_error("the issue is gone, audited or posted");
        // Kept for the header update at the end, which matches only a row still carrying this
        // version.
        const long long rowVer = head.value(3).toLongLong();
        head.finish();
        QSqlQuery &requisition =
            prepared_.run(QStringLiteral("SELECT Checker FROM Kf_IssueMain WHERE IssueMainId = ?") + forUpdate, {kRequisition});
        if (!requisition.next() || requisition.value(0).toString().trimmed().isEmpty())
            throw std::runtime_error("the requisition is not audited");
        requisition.finish();
        std::map<long long, std::pair<ly::Decimal, ly::Decimal>> asked; // line -> requested, issued
        QSqlQuery &req = prepared_.run(QStringLiteral("SELECT IssueSubId, IssueQuan, factIssueQuan FROM Kf_IssueSub "
                                                      "WHERE IssueMainId = ? ORDER BY IssueSubId") +
                                           forUpdate,
                                       {kRequisition});
        // With an issue of 25 stored against a request of 30, each entry reads {30, 25}. The
        // issued figure still includes the lines about to be reversed.
        while (req.next())
            asked[req.value(0).toLongLong()] = {ly::Decimal::fromVariant(req.value(1)),
                                                ly::Decimal::fromVariant(req.value(2))};
        QSqlQuery &stored = prepared_.run(QStringLiteral("SELECT InOutSubID, MNumber, FactIssueQuan, IssueSubID "
                                                         "FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID"),
                                          {id});
        // Taken before the delete below, because the lines are written again from this copy with
        // their old numbers, materials and requisition lines.
        std::vector<Line> old;
        while (stored.next())
            old.push_back({stored.value(0).toInt(), stored.value(1).toString(),
                           ly::Decimal::fromVariant(stored.value(2)), stored.value(3).toLongLong()});
        // Bound in the order of the placeholders: the batch first, then one material for each
        // stored line, as many as inList is asked for.
        QVariantList wares{kBatch};
        for (const Line &l : old)
            wares << l.ware;
        // The batch's receipt lines of every material, in issue order.
        std::map<QString, std::vector<Source>> sources;
        // The issue's own lines lie in the same table under the same batch; the condition on
        // FactReceiptQuan keeps them from being taken for sources. The order matters too: both
        // loops below rely on the oldest id standing first.
        QSqlQuery &src = prepared_.run(QStringLiteral("SELECT MNumber, InOutMainID, InOutSubID, FactReceiptQuan, "
                                                      "AddupIssueQuan FROM Gy_InoutSub WHERE BatchNum = ? "
                                                      "AND FactReceiptQuan > 0 AND MNumber IN ") +
                                           ly::Dialect::inList(int(old.size())) +
                                           QStringLiteral(" ORDER BY MNumber, InOutMainID, InOutSubID") + forUpdate,
                                       wares);
        while (src.next())
            sources[src.value(0).toString()].push_back({src.value(1).toLongLong(), src.value(2).toLongLong(),
                                                        ly::Decimal::fromVariant(src.value(3)),
                                                        ly::Decimal::fromVariant(src.value(4)), {}});

        // Net changes are summed per key, so each row to update appears once in its derived table.
        // An UPDATE joined to two source rows for one target would apply only one of them.
        std::map<QString, ly::Decimal> stock, reserved;
        std::map<long long, ly::Decimal> issued;
        for (const Line &l : old) {
            std::vector<Source> &s = sources[l.ware];
            ly::Decimal rest = l.quantity; // given back, last source first
            // Undoes the stored quantity in the reverse of the order it was taken. A stored 25
            // lies as 10, 10, 5 on the receipts, so 5, 10 and 10 come back and the changes become
            // -10, -10, -5.
            for (auto it = s.rbegin(); it != s.rend() && rest.sign() > 0; ++it) {
                // No more goes back to a source than it has given out so far, which keeps its
                // issued quantity from falling below zero.
                const ly::Decimal back = std::min(it->out + it->change, rest);
                it->change -= back;
                rest -= back;
            }
            // Continuing the example with a new quantity of 20: every source has room for 10
            // again, the first two give 10 each and the third nothing. The changes end at 0, 0,
            // -5, so only the third receipt line needs an update.
            ly::Decimal take = quantity; // taken, first source first
            for (Source &x : s) {
                const ly::Decimal room = x.in - x.out - x.change;
                const ly::Decimal part = std::min(room, take);
                x.change += part;
                take -= part;
            }
            // Stock moves against the issue: going from 25 to 20 puts 5 back, while the
            // requisition line's issued quantity falls by 5.
            stock[l.ware] += l.quantity - quantity;
            const auto &[requested, done] = asked[l.sub];
            // What is still to be issued on the requisition line, never below zero: a line issued
            // beyond its request has nothing open.
            const auto open = [&](const ly::Decimal &f) {
                const ly::Decimal o = requested - f;
                return o.sign() > 0 ? o : ly::Decimal();
            };
            issued[l.sub] += quantity - l.quantity;
            // The reservation follows the open quantity. With 30 requested, a change from 25 to 20
            // raises the open part from 5 to 10, so 5 more is reserved. The issued figure is the
            // one read above, which holds because each requisition line has one issue line here.
            reserved[l.ware] += open(done + quantity - l.quantity) - open(done);
        }

        // PostgreSQL takes bare placeholders in a VALUES list as text, so they are cast to join
        // with the key columns and to be added to the totals. The citext cast keeps material codes
        // compared without regard to case.
        const QString code = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
        const QString number = c_.dialect().castDecimal(QStringLiteral("?"));
        const QString integer = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS bigint)") : QStringLiteral("?");
        // Flat value lists, each in the column order of its derived table: two values a row for
        // places and lines, three for totals and taken. The row counts below are these sizes
        // divided by the same numbers.
        QVariantList places, totals, lines, taken;
        for (const auto &[m, q] : stock)
            places << m << q.toVariant();
        for (const auto &[m, q] : stock)
            totals << m << q.toVariant() << reserved[m].toVariant();
        for (const auto &[sub, q] : issued)
            lines << sub << q.toVariant();
        for (const auto &[m, s] : sources)
            for (const Source &x : s)
                if (!x.change.isZero())
                    taken << x.header << x.line << x.change.toVariant();
        // Checks and changes the stock in one statement: a place that would go negative is not
        // matched, and the affected count falls short of n. With 5 left, raising a line from 25 to
        // 31 means -6 and would leave -1, so the row is skipped and the exception undoes the whole
        // save.
        if (const qsizetype n = places.size() / 2;
            n > 0 && prepared_
                             .run(QStringLiteral("WITH v(m, q) AS (VALUES ") +
                                      rowsOf(u'(' + code + QStringLiteral(", ") + number + u')', n) +
                                      QStringLiteral(") UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan + v.q FROM v "
                                                     "WHERE Kf_NowQuan.WhCode = ? AND Kf_NowQuan.MArea = '' "
                                                     "AND Kf_NowQuan.MNumber = v.m AND Kf_NowQuan.BatchNum = ? "
                                                     "AND Kf_NowQuan.EndQuan + v.q >= 0"),
                                  places + QVariantList{kWarehouse, kBatch})
                             .numRowsAffected() != n)
            throw std::runtime_error("the stock no longer covers the issue");
        // The change is added to the stored value, so the material rows need not be read
        // beforehand.
        prepared_.run(QStringLiteral("WITH v(m, q, a) AS (VALUES ") +
                          rowsOf(u'(' + code + QStringLiteral(", ") + number + QStringLiteral(", ") + number + u')',
                                 totals.size() / 3) +
                          QStringLiteral(") UPDATE gy_material SET NowStorage = gy_material.NowStorage + v.q, "
                                         "AllocateStorage = gy_material.AllocateStorage + v.a FROM v "
                                         "WHERE gy_material.MNumber = v.m"),
                      totals);
        // The derived rows come first in the text and the requisition's id after them, hence the
        // order of the bound values.
        prepared_.run(QStringLiteral("WITH v(s, q) AS (VALUES ") +
                          rowsOf(u'(' + integer + QStringLiteral(", ") + number + u')', lines.size() / 2) +
                          QStringLiteral(") UPDATE Kf_IssueSub SET factIssueQuan = Kf_IssueSub.factIssueQuan + v.q "
                                         "FROM v WHERE Kf_IssueSub.IssueMainId = ? AND Kf_IssueSub.IssueSubId = v.s"),
                      lines + QVariantList{kRequisition});
        // A save with the quantity already stored changes no receipt line, and the empty VALUES
        // list would be a syntax error.
        if (!taken.isEmpty())
            prepared_.run(QStringLiteral("WITH v(h, l, q) AS (VALUES ") +
                              rowsOf(u'(' + integer + QStringLiteral(", ") + integer + QStringLiteral(", ") + number +
                                         u')',
                                     taken.size() / 3) +
                              QStringLiteral(") UPDATE Gy_InoutSub SET AddupIssueQuan = Gy_InoutSub.AddupIssueQuan + v.q "
                                             "FROM v WHERE Gy_InoutSub.InOutMainID = v.h AND Gy_InoutSub.InOutSubID = v.l"),
                          taken);
        prepared_.run(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        // The version condition and its increment belong together: if another save got in between,
        // no row matches and the exception also brings back the lines just deleted.
        if (prepared_
                .run(QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, kjYear = 2026, Period = 12, "
                                    "OperType = ?, RedBlueFlag = 0, WhCode = ?, IssueID = ?, IssueNum = ?, "
                                    "Maker = ?, KFChecker = '', RowVer = RowVer + 1 WHERE InOutMainID = ? AND RowVer = ?"),
                     {kDate.toString(u"yyyy-MM-dd"), ly::kMaterialIssueOperType, kWarehouse, kRequisition,
                      QStringLiteral("LL0001"), kOperator, id, rowVer})
                .numRowsAffected() != 1)
            throw std::runtime_error("the issue was changed meanwhile");
        QVariantList values;
        const QString empty = QStringLiteral(""); // not NULL
        // Nine values a line in the order of the column list, 2,700 for 300 lines. Both nines in
        // the call below must follow that list.
        for (const Line &l : old)
            values << id << l.no << l.ware << kBatch << 2 << (ly::Decimal(2) * quantity).toVariant()
                   << quantity.toVariant() << 30 << l.sub;
        prepared_.writeRows(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, BatchNum, "
                                           "Price, IssueMoney, FactIssueQuan, QuanIssue, IssueSubID) VALUES "),
                            ly::Dialect::inList(9), 9, values);
    }

    ly::Connection &c_;
    // A handle to the same connection the store works on. It is declared before prepared_, which
    // is built from it.
    QSqlDatabase db_;
    PreparedSet prepared_;
};

// Untimed, once per engine: the statements each action sends on an issue
// of 10 lines and on one of 300.
void countStatements(ly::Connection &c, ly::MaterialIssueStore &store, const char *engine)
{
    // The benchmark function can be entered several times for one engine; the counts are taken on
    // the first entry only.
    if (issueStatements().count(std::string("save ") + engine))
        return;
    for (const int lines : {kFewLines, kLines}) {
        // Each size gets an issue of its own, removed at the end, so the second finds the full 30
        // in stock again. Two issues of 25 could not stand side by side.
        ly::MaterialIssueDraft d = newDraft(store, lines);
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            bench::countAction(issueStatements(), c, action, engine, lines == kLines, [&] { return bool(run()); });
        };
        // The order is fixed: the save gives the draft the id that the later actions use, and the
        // audit is taken back before the issue is edited and deleted.
        count("save", [&] { return store.save(d); });
        count("audit", [&] { return store.audit(d.id); });
        count("unaudit", [&] { return store.unaudit(d.id); });
        // Loaded again so that the edit starts from the issue as stored after the audit and its
        // reversal. The load stands outside count, so its statements are not added to the edit's.
        ly::MaterialIssueDraft edited = store.load(d.id).value_or(d);
        count("edit", [&] { return store.save(edited); });
        count("delete", [&] { return store.remove(d.id); });
    }
}

void BM_MaterialIssue(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = issueSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::MaterialIssueStore store(c, bench::stockOperator());
    // Made once before the loop, so its prepared statements serve all iterations.
    BareResave bare(c);
    long long kept = 0;
    try {
        // Every iteration starts and ends with the full stock: a new issue takes 25 of each
        // material, both sides save that same issue again, and the delete gives the stock back for
        // the next one. The reported ratio comes from the pairs kept here, not from the duration
        // of the whole iteration.
        for (auto _ : state) {
            ly::MaterialIssueDraft d = newDraft(store, kLines);
            require(store.save(d), "save");
            kept = d.id;
            bench::keepPair(issueTimes(), kEditSave, "store", "bare", engine.c_str(),
                            bench::pairResaves(store, kept, [&](long long id, const ly::Decimal &q) { bare.run(id, q); }));
            require(store.remove(kept), "delete");
        }
        // Stands after the loop, when the last issue is deleted and its stock is free for the
        // issues made here.
        countStatements(c, store, engine.c_str());
    } catch (const std::exception &ex) {
        // A failure on either side ends up here and marks this benchmark as skipped with its
        // message instead of ending the program.
        state.SkipWithError(ex.what());
    }
}

struct MaterialIssueRegistrar {
    MaterialIssueRegistrar()
    {
        // Qt allows this before an application object exists, which matters because the
        // constructor runs during static initialization.
        qAddPostRoutine(printIssueRatios);
        bench::registerAlternated("material issue 300", BM_MaterialIssue);
    }
};

// Exists for its constructor alone, which registers the benchmark before main starts.
const MaterialIssueRegistrar materialIssueRegistrar;

} // namespace
