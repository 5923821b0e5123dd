/*
 * Tests closing and undoing a stock month for single warehouses against a database, judging the
 * result by figures worked out apart from the ledgers. One helper rebuilds from the opening stock
 * and the document lines what both ledgers should hold, and a seeded random year calls it between
 * closes and undos. The other tests pin down the exact rows of one small close, the refusals, and
 * the periods and warehouses offered in each state. Opening stock has to be in place before
 * writeOpeningLedger runs, and periods are closed in calendar order, since each one starts from
 * what the one before carried forward.
 */
#include "warehouse/closing/MonthEndClose.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/closing/MonthEndCloseFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace ly;

namespace {

// Comparisons go through std::string so that a failed EXPECT_EQ prints readable text; joining a
// list by line breaks puts each ledger row on its own line.
std::string s(const QString &t) { return t.toStdString(); }
std::string s(const QStringList &l) { return l.join(QStringLiteral("\n")).toStdString(); }

// Period keys counted from year 0, so that 2025.12 + 1 is 2026.1.
int at(int year, int period) { return year * 12 + period - 1; }
// 2025 * 12 + 0 = 24300, the first period the ledgers hold. Since the count is linear, p + 1
// crosses a year end without a special case, and p % 12 + 1 gives the period number back.
const int kBegin = at(2025, 1);

using Key = std::tuple<QString, QString, QString, QString>; // warehouse, material, area, batch; upper case
// Relies on the query selecting warehouse, material, area and batch as its first four columns.
// Folding case makes "b1" and "B1" one key, and without the batch all batches of a material in an
// area fall together, which is how the material ledger counts.
Key key(const RecordSet &rs, int r, bool batch)
{
    return {rs.text(r, 0).trimmed().toUpper(), rs.text(r, 1).trimmed().toUpper(), rs.text(r, 2).trimmed().toUpper(),
            batch ? rs.text(r, 3).trimmed().toUpper() : QString()};
}
QString name(const Key &k)
{
    return QStringLiteral("%1/%2/%3/%4").arg(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
}

// Used for ledger rows and for summed movements, where start stays unused. The map lookups below
// create a Row for a key that has none, and that empty Row counts as zero.
struct Row {
    Decimal start, in, out;
};

} // namespace

class DbMonthEndClose : public MonthEndCloseDb {
protected:
    // Checks one ledger against the documents and the stock, warehouse by
    // warehouse: its first period starts from the opening stock, every
    // period the warehouse has closed holds the documents' movements of the
    // period and start(P+1) = start(P) + in(P) - out(P) for every key, the
    // first open period holds no movements and nothing lies beyond it, and
    // (stock ledger) its start plus the movements since equals stock on
    // hand, or (material ledger) the opening plus every movement.
    void expectLedgerCarriesStock(bool stock, const std::string &where)
    {
        SCOPED_TRACE(where + (stock ? " stock ledger" : " material ledger"));
        // The two ledgers differ only in what they take as a receipt; issues are the same list for
        // both.
        const QStringList in = stock ? stockReceiptBillCodes() : materialReceiptBillCodes();
        const QStringList out = stockIssueBillCodes();
        std::map<std::pair<Key, int>, Row> ledger, moves;
        std::map<Key, Decimal> opening, onHand;
        std::set<Key> keys;

        // The material ledger is read with a constant empty batch, so the column positions stay
        // the same for both tables.
        const QString batch = stock ? QStringLiteral("BatchNum") : QStringLiteral("''");
        RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MNumber, MArea, %1, KjYear, Period, StartQuan, "
                                                   "ReceiptQuan, IssueQuan FROM %2")
                                        .arg(batch, stock ? QStringLiteral("KF_Ledger") : QStringLiteral("KF_MateLedger")));
        for (int r = 0; r < rs.recordCount(); ++r) {
            const Key k = key(rs, r, stock);
            keys.insert(k);
            // Assigned rather than summed: each key and period is expected to have one ledger row,
            // so a second one would replace the first here instead of adding to it.
            ledger[{k, at(rs.toInt64(r, 4), rs.toInt64(r, 5))}] = {rs.dec(r, 6), rs.dec(r, 7), rs.dec(r, 8)};
        }
        // Reads the lines of every document, whatever its period or mark, because movements in
        // periods still open are needed for the stock check at the end. An area that is null
        // becomes '' to meet the ledger's key.
        rs = conn().query(QStringLiteral("SELECT m.WhCode, s.MNumber, COALESCE(s.MArea, ''), s.BatchNum, m.kjYear, "
                                         "m.Period, m.BillCode, s.FactReceiptQuan, s.FactIssueQuan "
                                         "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QString code = rs.text(r, 6).trimmed();
            // A code in neither list moves nothing in this ledger: "1211" is skipped for both,
            // "1212" for the stock ledger alone.
            if (!in.contains(code) && !out.contains(code))
                continue;
            const Key k = key(rs, r, stock);
            keys.insert(k);
            Row &m = moves[{k, at(rs.toInt64(r, 4), rs.toInt64(r, 5))}];
            // Red lines keep their sign and their side: an issue of -1.25 lowers out by 1.25, it
            // does not raise in.
            if (in.contains(code))
                m.in += rs.dec(r, 7);
            else
                m.out += rs.dec(r, 8);
        }
        rs = conn().query(QStringLiteral("SELECT m.WhCode, s.MNumber, COALESCE(s.MArea, ''), s.BatchNum, s.Quan "
                                         "FROM Kf_StartMain m JOIN Kf_StartSub s ON s.StartMainId = m.StartMainId"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            keys.insert(key(rs, r, stock));
            // Summed because several opening lines can share a key, above all in the material
            // ledger, where the batches merge.
            opening[key(rs, r, stock)] += rs.dec(r, 4);
        }
        if (stock) {
            // Kf_NowQuan has to be brought up to date by the procedure before it is read, as
            // documents may have been added since it last ran. Only the stock ledger is held
            // against it.
            Transaction t(conn());
            conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
            t.commit();
            rs = conn().query(QStringLiteral("SELECT WhCode, MNumber, MArea, BatchNum, EndQuan FROM Kf_NowQuan"));
            for (int r = 0; r < rs.recordCount(); ++r) {
                keys.insert(key(rs, r, true));
                onHand[key(rs, r, true)] += rs.dec(r, 4);
            }
        }
        const RecordSet open = conn().query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE kfjzbz = 0 "
                                                           "ORDER BY KjYear, Period") +
                                            Dialect::limit(1));
        // With every period closed there would be no first open period to measure from, so the
        // check ends here.
        ASSERT_FALSE(open.eof());
        const int firstOpen = at(open.toInt(u"KjYear"), open.toInt(u"Period"));

        for (const Key &k : keys) {
            SCOPED_TRACE(s(name(k)));
            // A warehouse flagged as closed in the first open period is one period ahead of the
            // others. With 2025.3 open and W1 flagged, W1 must have its movements in 2025.3 and
            // its start row in 2025.4, while W2 is still at 2025.3.
            const int firstOpenHere = firstOpen + (flag(std::get<0>(k)) != 0 ? 1 : 0);
            // Compared for every key found in any source, so a key missing from the ledger passes
            // only if its opening stock is zero.
            EXPECT_EQ(s(ledger[{k, kBegin}].start.toString()), s(opening[k].toString()));
            // Empty while the warehouse has closed nothing; then only the opening and the checks
            // after the loop apply.
            for (int p = kBegin; p < firstOpenHere; ++p) {
                const Row &l = ledger[{k, p}];
                const Row &m = moves[{k, p}];
                EXPECT_EQ(s(l.in.toString()), s(m.in.toString())) << "period " << p % 12 + 1;
                EXPECT_EQ(s(l.out.toString()), s(m.out.toString())) << "period " << p % 12 + 1;
                // A key that ends at nothing has no row in the next period; the lookup then gives
                // zero, which is the expected start.
                EXPECT_EQ(s(ledger[{k, p + 1}].start.toString()), s((l.start + l.in - l.out).toString()))
                    << "period " << p % 12 + 1;
            }
            // Documents already entered in an open period must not show in the ledger until the
            // warehouse closes it.
            const Row &first = ledger[{k, firstOpenHere}];
            EXPECT_TRUE(first.in.isZero() && first.out.isZero());
            // Two running sums over the same movements. For the stock ledger, the carried start
            // plus later movements must give the stock on hand: an opening of 10 with 6.75 net in
            // a closed period starts the next at 16.75, and only what came after is added. For the
            // material ledger, which has no stock table here, the opening plus all movements takes
            // that place.
            Decimal since = first.start, all = opening[k];
            for (const auto &[pk, m] : moves)
                if (pk.first == k) {
                    all += m.in - m.out;
                    if (pk.second >= firstOpenHere)
                        since += m.in - m.out;
                }
            EXPECT_EQ(s(since.toString()), s((stock ? onHand[k] : all).toString()));
        }
        // The lookups above have added empty rows to the map, but none later than firstOpen + 1,
        // so they cannot trip this. One period past the first open one is allowed for the
        // warehouses already closed in it.
        for (const auto &[pk, l] : ledger)
            EXPECT_LE(pk.second, firstOpen + 1) << s(name(pk.first)) << " has rows beyond its first open period";
    }
    void expectLedgersCarryStock(const std::string &where)
    {
        expectLedgerCarriesStock(true, where);
        expectLedgerCarriesStock(false, where);
    }
};

// A year of random documents (every bill code, red lines, areas, batches
// written in either case) with closes, partial closes and undos between
// them; after each step both ledgers agree with the documents and the stock.
TEST_F(DbMonthEndClose, LedgersCarryStockOverAYearOfClosesAndUndos)
{
    // The fixed seed repeats the same draws on each run, so a failure can be replayed. Adding or
    // removing a pick changes everything drawn after it.
    std::mt19937 rng(51);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QStringList codes{"1201", "1202", "1203", "1204", "1205", "1206", "1211", "1212"};
    const QStringList areas{"", "A1"};
    const QStringList batches{"", "B1", "b1", "B2"};
    auto documents = [&](const QString &wh, int p, int count) {
        for (int i = 0; i < count; ++i) {
            const long long id = document(codes.at(pick(codes.size())), wh, 2025, p);
            // One to three lines, each a multiple of 0.25 from 0.25 to 50, with about one in eight
            // negative as a red line. Quarters are exact in binary and in decimal: pick(200) = 21
            // gives 22 * 0.25 = 5.5, so no rounding can blur the comparison.
            for (int l = 0, n = 1 + pick(3); l < n; ++l)
                line(id, materials.at(pick(3)), QString::number((pick(8) == 0 ? -1 : 1) * (1 + pick(200)) * 0.25),
                     areas.at(pick(2)), batches.at(pick(4)));
        }
    };
    opening(QStringLiteral("W1"), QStringLiteral("M1"), QStringLiteral("100"));
    opening(QStringLiteral("W1"), QStringLiteral("M2"), QStringLiteral("7.5"), QStringLiteral("A1"), QStringLiteral("B1"));
    opening(QStringLiteral("W2"), QStringLiteral("M1"), QStringLiteral("3"));
    // Comes after the opening stock is entered, because the first ledger rows are made from it.
    writeOpeningLedger(conn(), {2025, 1});
    expectLedgersCarryStock("opening");

    // Each round enters documents, closes W1 alone, then W2 and W3, with undos thrown in at
    // random. It leaves the period closed, which the next round needs.
    for (int p = 1; p <= 12; ++p) {
        const StockPeriod period{2025, p};
        const std::string when = "2025." + std::to_string(p);
        for (const QString &w : warehouses)
            documents(w, p, 1 + pick(3));
        // For period 12 the minimum keeps the document in period 12 itself, so it stays within the
        // year.
        documents(QStringLiteral("W1"), std::min(p + 1, 12), 1); // an open later period moves stock too
        closeMonth(period, {QStringLiteral("W1")});
        expectLedgersCarryStock(when + " W1 closed");
        if (pick(3) == 0) { // undone while the period is partly closed
            undoMonth(period, {QStringLiteral("W1")});
            // A new document between undo and close means the second close has to count the
            // movements afresh; putting the old rows back would not match.
            documents(QStringLiteral("W1"), p, 1);
            closeMonth(period, {QStringLiteral("W1")});
        }
        // W2 can still take documents in a period W1 has closed already.
        documents(QStringLiteral("W2"), p, 1);
        closeMonth(period, {QStringLiteral("W2"), QStringLiteral("W3")});
        // W3 was the last one open, so the period as a whole now counts as closed. Asserted
        // because the rest of the round depends on it.
        ASSERT_EQ(closedPeriods(), p);
        expectLedgersCarryStock(when + " closed");
        if (pick(2) == 0) { // the whole period undone, warehouse by warehouse
            // Undoing one warehouse of a fully closed period reopens the period, so the count
            // drops by one, yet W1 must come back flagged as closed in it.
            undoMonth(period, {QStringLiteral("W2")});
            EXPECT_EQ(closedPeriods(), p - 1);
            EXPECT_EQ(flag(QStringLiteral("W1")), 1);
            expectLedgersCarryStock(when + " W2 undone");
            undoMonth(period, {QStringLiteral("W1"), QStringLiteral("W3")});
            documents(QStringLiteral("W3"), p, 2);
            expectLedgersCarryStock(when + " undone");
            closeMonth(period, {QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")});
            expectLedgersCarryStock(when + " closed again");
        }
        // Later periods build on this one, so going on would only repeat the same failure.
        if (HasFailure())
            return;
    }
    // Period 12 carried into period 1 of the next year.
    EXPECT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Ledger WHERE KjYear = 2026 AND Period = 1")).toInt(), 0);
}

// One close written out: the grouped movements of the warehouse's period
// (a batch written in another case is the same batch, a red issue gives
// stock back, "1211" counts nowhere, "1212" only in the material ledger),
// the next period's start rows without the keys that end at nothing, the
// documents marked; the undo takes exactly that back.
TEST_F(DbMonthEndClose, CloseWritesTheGroupedMovementsAndUndoTakesThemBack)
{
    // The area is left empty and the batch given, so M1 shows the batch being kept in one ledger
    // and dropped in the other.
    opening(QStringLiteral("W1"), QStringLiteral("M1"), QStringLiteral("10"), {}, QStringLiteral("B1"));
    opening(QStringLiteral("W1"), QStringLiteral("M2"), QStringLiteral("4"), QStringLiteral("A1"));
    writeOpeningLedger(conn(), {2025, 1});
    const long long in = document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1);
    line(in, QStringLiteral("M1"), QStringLiteral("5.5"), {}, QStringLiteral("b1"));
    line(in, QStringLiteral("M3"), QStringLiteral("2"));
    const long long out = document(QStringLiteral("1205"), QStringLiteral("W1"), 2025, 1);
    line(out, QStringLiteral("M2"), QStringLiteral("4"), QStringLiteral("A1"));
    line(out, QStringLiteral("M1"), QStringLiteral("-1.25"), {}, QStringLiteral("B1"));
    // The odd quantity of 99 would stand out at once if "1211" were counted in either ledger.
    line(document(QStringLiteral("1211"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("99"));
    line(document(QStringLiteral("1212"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M3"), QStringLiteral("2"));
    // This document of period 2 and the next one of W2 lie outside the close; their 8 must appear
    // in no row.
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 2), QStringLiteral("M3"), QStringLiteral("8"));
    line(document(QStringLiteral("1201"), QStringLiteral("W2"), 2025, 1), QStringLiteral("M3"), QStringLiteral("8"));
    const QStringList before = ledger();

    closeMonth({2025, 1}, {QStringLiteral("W1")});

    // A row reads warehouse, period, material, area, batch, then start/receipt/issue. M1 carries
    // 10 + 5.5 - (-1.25) = 16.75. M2 ends at 4 - 4 = 0 and so has no row in 2025.2. M3 carries the
    // 2 received.
    EXPECT_EQ(s(ledger()), s(QStringList{
                               "W1 2025.1 M1  B1 10/5.5/-1.25",
                               "W1 2025.1 M2 A1  4/0/4",
                               "W1 2025.1 M3   0/2/0",
                               "W1 2025.2 M1  B1 16.75/0/0",
                               "W1 2025.2 M3   2/0/0",
                           }));
    // The "1201" receipts do not count here, so M1 carries 10 + 1.25 = 11.25, and the 2 of M3 come
    // from the "1212" line instead.
    EXPECT_EQ(s(ledger(QStringLiteral("KF_MateLedger"))), s(QStringList{
                                                              "W1 2025.1 M1   10/0/-1.25",
                                                              "W1 2025.1 M2 A1  4/0/4",
                                                              "W1 2025.1 M3   0/2/0",
                                                              "W1 2025.2 M1   11.25/0/0",
                                                              "W1 2025.2 M3   2/0/0",
                                                          }));
    // The four documents of W1 in period 1, including the "1211" that moves nothing; those of
    // period 2 and of W2 stay unmarked.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE CheckFlag = 1")).toInt(), 4);
    EXPECT_EQ(flag(QStringLiteral("W1")), 1);
    // W2 and W3 are still open in the period, so it does not count as closed.
    EXPECT_EQ(closedPeriods(), 0);

    undoMonth({2025, 1}, {QStringLiteral("W1")});
    EXPECT_EQ(s(ledger()), s(before));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE CheckFlag <> 0")).toInt(), 0);
    EXPECT_EQ(flag(QStringLiteral("W1")), 0);
}

// Each refusal throws from inside the run and leaves every row as it was.
TEST_F(DbMonthEndClose, RefusalsLeaveNothingBehind)
{
    // The starting state for all cases: 2025.1 closed everywhere, 2025.2 closed for W1 only, and
    // one document marked by the first close.
    writeOpeningLedger(conn(), {2025, 1});
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("1"));
    closeMonth({2025, 1}, warehouses);
    closeMonth({2025, 2}, {QStringLiteral("W1")});
    // An empty arrange means the state is used as it stands; close chooses between closing and
    // undoing.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        bool close;
        StockPeriod period;
        QStringList codes;
    };
    // Closing is tried first, then undoing. In the case listing W2 before W1, the first warehouse
    // could be closed and the second could not, so the refusal has to cover both.
    const std::vector<Case> cases{
        {"a closed period", {}, true, {2025, 1}, {"W2"}},
        {"a period after the first open one", {}, true, {2025, 3}, {"W2"}},
        {"a warehouse already closed in the period", {}, true, {2025, 2}, {"W2", "W1"}},
        {"a warehouse that does not exist", {}, true, {2025, 2}, {"W9"}},
        {"an account set not initialised",
         [&] { conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE ItemCode = 'KFInit'")); },
         true, {2025, 2}, {"W2"}},
        {"a period closed by costing",
         [&] { conn().execute(QStringLiteral("UPDATE gy_kjrlb SET ChhsJzbz = 1 WHERE KjYear = 2025 AND Period = 2")); },
         false, {2025, 2}, {"W1"}},
        {"a warehouse not closed in the period", {}, false, {2025, 2}, {"W2"}},
        {"a period whose next period has closed warehouses", {}, false, {2025, 1}, {"W1"}},
        {"a period followed by a closed one",
         [&] { conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2025 AND Period = 3")); },
         false, {2025, 1}, {"W1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Not committed, so what a case arranges does not carry over into the next one.
        Transaction arranged(conn());
        if (c.arrange)
            c.arrange();
        // Taken after arrange, since that step may alter the state itself, as the last case does
        // by marking period 3 closed.
        const QStringList rows = ledger() + ledger(QStringLiteral("KF_MateLedger"));
        const int closed = closedPeriods();
        EXPECT_THROW(run(c.close, c.period, c.codes), DbError);
        // Compared while the outer transaction is still open, so its end cannot be what takes the
        // rows back.
        EXPECT_EQ(s(ledger() + ledger(QStringLiteral("KF_MateLedger"))), s(rows));
        EXPECT_EQ(closedPeriods(), closed);
        EXPECT_EQ(flag(QStringLiteral("W1")), 1);
        EXPECT_EQ(flag(QStringLiteral("W2")), 0);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CheckFlag FROM Gy_InOutMain")).toInt(), 1);
    }
}

// The undo of a period closed as a whole reopens it with every other
// warehouse still closed in it, those the operator may not use included; the
// lists and periods the window offers follow each state.
TEST_F(DbMonthEndClose, PeriodsAndListsFollowTheCycleOfStates)
{
    // Puts a tab's period and warehouses into one line; "0.0" stands for no period to offer. W3 is
    // missing from the lists throughout, though it is closed and undone with the others.
    auto listed = [&](bool closeTab) {
        const StockPeriod p = monthClosePeriod(conn(), closeTab);
        QStringList out{p.text()};
        for (const MonthCloseWarehouse &w : monthCloseWarehouses(conn(), op, p, closeTab))
            out << w.code + u'-' + w.name;
        return s(out.join(u' '));
    };
    writeOpeningLedger(conn(), {2025, 1});
    EXPECT_EQ(listed(true), "2025.1 W1-仓库W1 W2-仓库W2");
    EXPECT_EQ(listed(false), "0.0");

    closeMonth({2025, 1}, {QStringLiteral("W1")});
    // The close tab now offers what is left of the period, the undo tab what has been closed in
    // it.
    EXPECT_TRUE(warehousesPartlyClosed(conn()));
    EXPECT_EQ(listed(true), "2025.1 W2-仓库W2");
    EXPECT_EQ(listed(false), "2025.1 W1-仓库W1");

    closeMonth({2025, 1}, {QStringLiteral("W2"), QStringLiteral("W3")});
    // With the last warehouse closed the two tabs part: closing moves on to 2025.2 with all
    // warehouses open again, undoing stays at 2025.1.
    EXPECT_FALSE(warehousesPartlyClosed(conn()));
    EXPECT_EQ(listed(true), "2025.2 W1-仓库W1 W2-仓库W2");
    EXPECT_EQ(listed(false), "2025.1 W1-仓库W1 W2-仓库W2");
    for (int p = 2; p <= 12; ++p)
        closeMonth({2025, p}, warehouses);
    closeMonth({2026, 1}, warehouses);
    closeMonth({2026, 2}, warehouses);
    EXPECT_EQ(listed(false), "2026.2 W1-仓库W1 W2-仓库W2");

    // Fourteen periods are closed by now, twelve of 2025 and two of 2026; undoing W2 alone leaves
    // 13 and puts the flags of W1 and W3 back to closed.
    undoMonth({2026, 2}, {QStringLiteral("W2")});
    EXPECT_EQ(closedPeriods(), 13);
    EXPECT_EQ(flag(QStringLiteral("W1")), 1);
    EXPECT_EQ(flag(QStringLiteral("W2")), 0);
    EXPECT_EQ(flag(QStringLiteral("W3")), 1);
    EXPECT_EQ(listed(false), "2026.2 W1-仓库W1");
    EXPECT_EQ(listed(true), "2026.2 W2-仓库W2");

    // Every period closed: the close tab lists nothing.
    closeMonth({2026, 2}, {QStringLiteral("W2")});
    for (int p = 3; p <= 12; ++p)
        closeMonth({2026, p}, warehouses);
    EXPECT_EQ(listed(true), "0.0");
    // Closing all warehouses does not set the costing mark, which is a column of its own; it is
    // set by hand next.
    EXPECT_FALSE(periodClosedByCosting(conn(), {2026, 12}));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET ChhsJzbz = 1 WHERE KjYear = 2026 AND Period = 12"));
    EXPECT_TRUE(periodClosedByCosting(conn(), {2026, 12}));
}
