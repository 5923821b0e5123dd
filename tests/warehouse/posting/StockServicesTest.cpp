/*
 * Runs the warehouse's stock checks, postings, rebuild and option columns against a real test
 * database. The fixture's helpers write documents, opening stock, batch register rows and stock on
 * hand straight into the tables; a test then calls a service or procedure and reads the tables or
 * the scripted dialogs back. Stock on hand and the issued counters of the source lines are
 * separate records, and the helpers do not keep them in step, so a test can set them apart on
 * purpose. Postings and direct rebuild calls run inside a Transaction that has to be committed to
 * take effect.
 */
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/StockPosting.h"

#include "core/AccountOptions.h"
#include "widgets/GridLayout.h"
#include "core/Session.h"
#include "widgets/WaitWindows.h"
#include "db/Procedures.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <QApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
Decimal d(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
std::string q(const Decimal &v) { return v.toString().toStdString(); }

const QString W1 = QStringLiteral("01");

// '' for "none" in the columns that store every key part (never NULL).
QString text(const QString &v) { return v.isNull() ? QStringLiteral("") : v; }
const QString M1 = QStringLiteral("M1");

} // namespace

// Materials, warehouse documents, opening stock and the batch register, as
// the warehouse saves leave them.
class DbStock : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerWarehouseProcedures();
        material(M1);
        // Stock rows refer to their warehouse.
        for (const QString &wh : {W1, QStringLiteral("02")})
            conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", wh}, {"WhName", wh}});
    }

    // Marks the opening stock as complete; until then the rebuild leaves opening lines out of its
    // sums.
    void initialised()
    {
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' "
                                      "WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
    }
    // The limits and the total are stored on the material itself, apart from the limits on a stock
    // row. Zero defaults mean a material without limits.
    void material(const QString &code, const char *high = "0", const char *low = "0", const char *now = "0")
    {
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", code}, {"MName", code}, {"HighStorage", high},
                                                         {"LowStorage", low}, {"NowStorage", now}});
    }
    // A warehouse document; receipts and issues by bill code.
    void document(long long id, const QString &billCode, const QString &wh = W1)
    {
        // These five bill codes are stored as receipts with InOutFlag 1; another code passed here
        // becomes an issue with 0.
        const bool receipt = billCode == u"1201" || billCode == u"1202" || billCode == u"1203" ||
                             billCode == u"1211" || billCode == u"1212";
        conn().insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", id}, {"BillCode", billCode},
                                                          {"WhCode", wh}, {"InOutFlag", receipt ? 1 : 0}});
    }
    // Stores a receipt line and, when it has a batch, its batch register row as well. The register
    // row is written for W1, so a line with a batch belongs on a document of that warehouse.
    void receiptLine(long long id, int sub, const char *quantity, const QString &batch = {},
                     const QString &area = {}, const QString &m = M1)
    {
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", id}, {"InOutSubID", sub}, {"MNumber", m},
                                                         {"MArea", area}, {"BatchNum", text(batch)},
                                                         {"FactReceiptQuan", quantity}});
        if (!batch.isEmpty())
            conn().insertRow(QStringLiteral("KF_Batch"), {{"FatherTableNum", id}, {"SubTableNum", sub},
                                                          {"WhCode", W1}, {"MNumber", m}, {"BatchNum", batch}});
    }
    // Writes no batch register row: an issue consumes batch sources and is not one itself. A
    // negative quantity makes a red issue.
    void issueLine(long long id, int sub, const char *quantity, const QString &batch = {}, const QString &area = {},
                   const QString &m = M1)
    {
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", id}, {"InOutSubID", sub}, {"MNumber", m},
                                                         {"MArea", area}, {"BatchNum", text(batch)},
                                                         {"FactIssueQuan", quantity}});
    }
    void opening(long long id, int sub, const char *quantity, const QString &batch = {}, const QString &area = {})
    {
        // The header is inserted with the first line only, so several lines can share one opening
        // document without a duplicate key.
        if (conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartMain WHERE StartMainId = ?"), {id}).toInt() == 0)
            conn().insertRow(QStringLiteral("Kf_StartMain"),
                             {{"StartMainId", id}, {"BillCode", "1213"}, {"WhCode", W1}});
        conn().insertRow(QStringLiteral("Kf_StartSub"), {{"StartMainId", id}, {"StartSubId", sub}, {"MNumber", M1},
                                                         {"MArea", area}, {"BatchNum", text(batch)}, {"Quan", quantity}});
        if (!batch.isEmpty())
            conn().insertRow(QStringLiteral("KF_Batch"), {{"FatherTableNum", id}, {"SubTableNum", sub},
                                                          {"isqc", 0}, {"WhCode", W1}, {"MNumber", M1},
                                                          {"BatchNum", batch}});
    }
    // Sets the stock row directly, whatever the documents add up to. An empty area or batch is
    // stored as '' so that it matches the key columns.
    void onHand(const char *quantity, const QString &batch = {}, const QString &area = {}, const char *high = "0",
                const char *low = "0")
    {
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", W1}, {"MArea", text(area)}, {"MNumber", M1},
                                                        {"BatchNum", text(batch)}, {"EndQuan", quantity},
                                                        {"HighQuan", high}, {"LowQuan", low}});
    }
    // How much of a receipt line later issues have consumed; the opening line's counterpart below
    // keeps it in IssueQuan of its own table.
    Decimal issuedOutOfReceipt(long long id, int sub)
    {
        return RecordSet::variantDecimal(conn().scalar(
            QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = ?"),
            {id, sub}));
    }
    Decimal issuedOutOfOpening(long long id, int sub)
    {
        return RecordSet::variantDecimal(conn().scalar(
            QStringLiteral("SELECT IssueQuan FROM Kf_StartSub WHERE StartMainId = ? AND StartSubId = ?"), {id, sub}));
    }
    // Fills a receipt line's counter without posting an issue, to make a line full or partly used.
    void setIssued(long long id, int sub, const char *quantity)
    {
        conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = ? WHERE InOutMainID = ? AND InOutSubID = ?"),
                       {quantity, id, sub});
    }
    // Writes sources in the order they were returned, R for a receipt and O for opening stock,
    // then header and line: "O30/1 R12/1". One string comparison thus checks both content and
    // order.
    static std::string list(const QVector<BatchSource> &l)
    {
        QStringList out;
        for (const BatchSource &b : l)
            out << QStringLiteral("%1%2/%3").arg(QChar(b.receipt ? u'R' : u'O')).arg(b.headerId).arg(b.lineId);
        return s(out.join(u' '));
    }
};

TEST_F(DbStock, StorageAreaByCodeOrNameAmongTheWarehousesLeaves)
{
    auto area = [&](const QString &wh, const QString &code, const QString &name, int leaf) {
        conn().insertRow(QStringLiteral("KF_MArea"),
                         {{"WhCode", wh}, {"MArea", code}, {"MAreaName", name}, {"endflag", leaf}});
    };
    // The last value is the leaf flag: A is a parent, while A01 and B01 are leaves of different
    // warehouses.
    area(W1, QStringLiteral("A"), QStringLiteral("一区"), 0);
    area(W1, QStringLiteral("A01"), QStringLiteral("一区一排"), 1);
    area(QStringLiteral("02"), QStringLiteral("B01"), QStringLiteral("二库一排"), 1);

    auto found = CheckStorageArea(conn(), W1, QStringLiteral("A01"));
    ASSERT_TRUE(found);
    EXPECT_EQ(s(found->code), "A01");
    EXPECT_EQ(s(found->name), "一区一排");
    // The name is matched after the spaces around it are dropped, and the result carries the code,
    // not the text typed.
    found = CheckStorageArea(conn(), W1, QStringLiteral(" 一区一排 "));
    ASSERT_TRUE(found);
    EXPECT_EQ(s(found->code), "A01");
    EXPECT_FALSE(CheckStorageArea(conn(), W1, QStringLiteral("二库一排"))); // another warehouse's leaf
    EXPECT_FALSE(CheckStorageArea(conn(), W1, QStringLiteral("A")));        // a parent area
    EXPECT_FALSE(CheckStorageArea(conn(), W1, QString()));
}

// A document being edited counts back what its stored line issued; a key
// with no stock row at all has nothing available.
TEST_F(DbStock, AvailableStockCountsTheDocumentsOwnQuantityBack)
{
    // Both lines have batch B1 but lie in different areas, so they count back to different stock
    // keys and must not be added to 7.
    document(7, QStringLiteral("1205"));
    issueLine(7, 1, "5", QStringLiteral("B1"));
    issueLine(7, 2, "2", QStringLiteral("B1"), QStringLiteral("A01"));
    onHand("0", QStringLiteral("B1"));
    onHand("1", QStringLiteral("B1"), QStringLiteral("A01"));

    const StockKey b1{W1, {}, M1, QStringLiteral("B1")};
    // 0 on hand plus the 5 that document 7 already issued makes 5 available, which just covers the
    // request; a millionth more does not fit.
    StockAvailability a = CheckAvailableStock(conn(), b1, d("5"), 7);
    EXPECT_TRUE(a.covered);
    EXPECT_EQ(q(a.available), "5");
    EXPECT_FALSE(CheckAvailableStock(conn(), b1, d("5.000001"), 7).covered);

    a = CheckAvailableStock(conn(), b1, d("1"), 0); // a document not saved yet
    EXPECT_FALSE(a.covered);
    EXPECT_EQ(q(a.available), "0");

    // In area A01 it is 1 on hand plus the document's own 2, hence 3.
    a = CheckAvailableStock(conn(), {W1, QStringLiteral("A01"), M1, QStringLiteral("B1")}, d("3"), 7);
    EXPECT_TRUE(a.covered);
    EXPECT_EQ(q(a.available), "3");

    // Even a request for 0 is not covered here: without a stock row the answer is no, whatever the
    // quantity.
    a = CheckAvailableStock(conn(), {W1, {}, M1, QStringLiteral("B2")}, d("0"), 7); // no stock row
    EXPECT_FALSE(a.covered);
    EXPECT_EQ(q(a.available), "0");
}

TEST_F(DbStock, StockLimitWarnings)
{
    material(QStringLiteral("M2"), "100", "20", "95");
    onHand("95", QStringLiteral("B1"), {}, "100", "20");
    // With limits of 100 on both rows, adding them up would give 200, and the receipt reaching 105
    // would pass without a warning. The limits therefore have to be taken once while the
    // quantities are summed over the batches.
    onHand("0", QStringLiteral("B2"), {}, "100", "20"); // each batch's row carries the warehouse's limits
    document(8, QStringLiteral("1205"));
    issueLine(8, 1, "30", QStringLiteral("B1"));

    struct Case {
        const char *name;
        StockLimitSource source;
        const char *material;
        const char *quantity;
        StockMove move;
        long long document;
        StockLimitWarning expected;
    };
    // All the warehouse cases for M1 start from 95. A receipt of 10 gives 105, above 100, while 5
    // lands on 100 and is still allowed. Issuing 80 leaves 15, below 20. Issuing 100 from edited
    // document 8 first gets its 30 back: 95 + 30 - 100 = 25, so no warning.
    const Case cases[] = {
        {"receipt over the high limit", StockLimitSource::Warehouse, "M1", "10", StockMove::Receipt, 0,
         StockLimitWarning::AboveHigh},
        {"receipt up to it", StockLimitSource::Warehouse, "M1", "5", StockMove::Receipt, 0, StockLimitWarning::None},
        {"issue under the low limit", StockLimitSource::Warehouse, "M1", "80", StockMove::Issue, 0,
         StockLimitWarning::BelowLow},
        {"the edited issue's own 30 counts back", StockLimitSource::Warehouse, "M1", "100", StockMove::Issue, 8,
         StockLimitWarning::None},
        {"material limits", StockLimitSource::Material, "M2", "10", StockMove::Receipt, 0,
         StockLimitWarning::AboveHigh},
        {"material without limits", StockLimitSource::Material, "M1", "1000", StockMove::Receipt, 0,
         StockLimitWarning::None},
        {"no material", StockLimitSource::Material, "M9", "1", StockMove::Issue, 0, StockLimitWarning::None},
        {"no stock row", StockLimitSource::Warehouse, "M2", "1", StockMove::Issue, 0, StockLimitWarning::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder ui;
        // An answer is scripted just for the cases that show a message; for the others the list of
        // texts must stay empty.
        if (c.expected != StockLimitWarning::None)
            ui.answer(ResultOk);
        const StockLimitWarning w = WarnStockLimits(conn(), c.source, {W1, {}, QString::fromLatin1(c.material), {}},
                                                    d(c.quantity), c.move, c.document);
        EXPECT_EQ(w, c.expected);
        const QStringList expected =
            c.expected == StockLimitWarning::AboveHigh  ? QStringList{QStringLiteral("库存超储,请检查库存量!")}
            : c.expected == StockLimitWarning::BelowLow ? QStringList{QStringLiteral("库存低储,请检查库存量!")}
                                                        : QStringList{};
        EXPECT_EQ(ui.texts(), expected);
    }
    // High and low of 0: never a warning.
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = 0, LowQuan = 0"));
    // Issuing 500 from 95 would leave -405, below a low limit of 0, yet nothing is shown: 0 means
    // no limit rather than a limit at zero.
    ScriptedResponder ui;
    EXPECT_EQ(WarnStockLimits(conn(), StockLimitSource::Warehouse, {W1, {}, M1, {}}, d("500"), StockMove::Issue, 0),
              StockLimitWarning::None);
    EXPECT_EQ(stockLimitSource(1), StockLimitSource::Warehouse);
}

// Issues take the oldest stock first (opening lines, then receipts by
// document); a take-back walks the other way. Full lines are no sources for
// an issue.
TEST_F(DbStock, BatchSourcesOldestFirst)
{
    document(20, QStringLiteral("1201"));
    receiptLine(20, 1, "10", QStringLiteral("B1"));
    receiptLine(20, 2, "10", QStringLiteral("B2"));
    // Document 12 is stored after 20 but must come before it, so the order follows the document
    // number and not the order of insertion. Opening document 30 has the highest number of the
    // three and still comes first.
    document(12, QStringLiteral("1203"));
    receiptLine(12, 1, "10", QStringLiteral("B1"));
    receiptLine(12, 2, "10", QStringLiteral("B1"));
    opening(30, 1, "4", QStringLiteral("B1"));
    setIssued(12, 2, "10"); // full
    // M10 begins with M1 and has the same batch; its line must not turn up among M1's sources, nor
    // M1's lines among its own.
    material(QStringLiteral("M10"));
    document(40, QStringLiteral("1201"));
    receiptLine(40, 1, "10", QStringLiteral("B1"), {}, QStringLiteral("M10"));

    EXPECT_EQ(list(FindBatchSources(conn(), W1, M1, QStringLiteral("B1"), BatchUse::Issue)), "O30/1 R12/1 R20/1");
    EXPECT_EQ(list(FindBatchSources(conn(), W1, M1, QStringLiteral("B1"), BatchUse::TakeBack)),
              "R20/1 R12/2 R12/1 O30/1");
    EXPECT_EQ(list(FindBatchSources(conn(), W1, QStringLiteral("M10"), QStringLiteral("B1"), BatchUse::Issue)),
              "R40/1");
    EXPECT_TRUE(FindBatchSources(conn(), W1, M1, QStringLiteral("B9"), BatchUse::TakeBack).isEmpty());
    EXPECT_TRUE(FindBatchSources(conn(), QStringLiteral("02"), M1, QStringLiteral("B1"), BatchUse::Issue).isEmpty());
}

// An issue takes a batch from its oldest source lines first (the opening
// line's 4, then the receipt line), its reversal gives back to the newest
// first, and an issue beyond what the source lines have left is refused
// whatever the stock holds, nothing moved.
TEST_F(DbStock, BatchIssueAndItsReversal)
{
    opening(30, 1, "4", QStringLiteral("B1"));
    document(20, QStringLiteral("1201"));
    receiptLine(20, 1, "100", QStringLiteral("B1"));
    receiptLine(20, 2, "7", QStringLiteral("B2"));
    onHand("200", QStringLiteral("B1"));
    // Stores the document first and then posts it in its own transaction. When post throws, the
    // commit is not reached, so the source counters keep their former values, although the
    // document rows written before the transaction remain.
    const auto issue = [&](long long id, const char *quantity) {
        document(id, QStringLiteral("1206"));
        issueLine(id, 1, quantity, QStringLiteral("B1"));
        Transaction t(conn());
        StockPosting(conn(), PostingRule{StockFlow::Issue, {}, true, false})
            .post(id, W1, 0, {StockLine{1, M1, QString(), QStringLiteral("B1"), d(quantity)}});
        t.commit();
    };

    issue(50, "10");
    EXPECT_EQ(q(issuedOutOfOpening(30, 1)), "4");
    EXPECT_EQ(q(issuedOutOfReceipt(20, 1)), "6");
    EXPECT_EQ(q(issuedOutOfReceipt(20, 2)), "0");
    {
        Transaction t(conn());
        StockPosting p(conn(), PostingRule{StockFlow::Issue, {}, true, false});
        // The reversal works from the lines read back from the database, so document 50 must still
        // be stored when it runs.
        p.reverse(50, p.readStored(50, QString()));
        t.commit();
    }
    EXPECT_EQ(q(issuedOutOfOpening(30, 1)), "0");
    EXPECT_EQ(q(issuedOutOfReceipt(20, 1)), "0");

    // The source lines hold 4 + 100 = 104, so 104.5 fails although 200 were put on hand. The
    // message names the 104 left in the batch's lines, not the stock row's figure.
    try {
        issue(51, "104.5");
        ADD_FAILURE() << "an issue beyond the batch's source lines was posted";
    } catch (const StockShortage &e) {
        EXPECT_EQ(s(e.message()), "您要出库的数量大于现存量,现存量为:104");
    }
    EXPECT_EQ(q(issuedOutOfOpening(30, 1)), "0");
    EXPECT_EQ(q(issuedOutOfReceipt(20, 1)), "0");
}

// Two workstations issue from one batch at the same time, 3 at a time, far
// more than it holds: the source lines end exactly full but for the piece
// no issue of 3 fits, and what went out is what the issues posted.
TEST_F(DbStock, TwoWorkstationsNeverOverConsumeASourceLine)
{
    opening(30, 1, "40", QStringLiteral("B1"));
    document(20, QStringLiteral("1201"));
    receiptLine(20, 1, "60", QStringLiteral("B1"));
    onHand("1000", QStringLiteral("B1"));
    constexpr int kRounds = 40;
    const ConnectionParams p = params();
    // Atomic because both workstation threads count into it.
    std::atomic<int> posted{0};
    const QStringList errors = runOnWorkstations(p, 2, [&](Connection &c, int workstation) {
        for (int i = 0; i < kRounds; ++i) {
            // Steps of 100 per workstation with 40 rounds keep the document numbers of the two
            // threads apart.
            const long long id = 1000 + 100 * workstation + i;
            c.insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", id}, {"BillCode", "1206"}, {"WhCode", W1}});
            c.insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", id}, {"InOutSubID", 1}, {"MNumber", M1},
                                                        {"MArea", QString()}, {"BatchNum", "B1"}, {"FactIssueQuan", "3"}});
            // A shortage is an expected outcome once the batch runs low, so it ends the round
            // quietly. Other errors are not caught here and must show up in `errors`.
            try {
                Transaction t(c);
                StockPosting(c, PostingRule{StockFlow::Issue, {}, true, false})
                    .post(id, W1, 0, {StockLine{1, M1, QString(), QStringLiteral("B1"), Decimal(3)}});
                t.commit();
                // Counted after the commit, so a posting that was rolled back does not enter the
                // total.
                ++posted;
            } catch (const StockShortage &) {
            }
        }
    });
    ASSERT_TRUE(errors.isEmpty()) << s(errors.join(u'\n'));
    // Thirteen issues take 39 of the opening 40; the next takes the last 1 there and 2 from the
    // receipt line. 33 issues place 99, which leaves the receipt line at 99 - 40 = 59, and the
    // single piece left is too little for another 3.
    EXPECT_EQ(q(issuedOutOfOpening(30, 1)), "40");
    EXPECT_EQ(q(issuedOutOfReceipt(20, 1)), "59");
    EXPECT_EQ(posted.load(), 33); // 2 × 40 asked, 99 of the 100 pieces placed
}

// The rebuild makes stock on hand the sum of the documents: opening stock,
// plus receipts, minus issues (red ones with their signs), leaving out the
// documents that never move stock; rows no document reaches keep their
// limits at 0; every material's total follows.
TEST_F(DbStock, RebuildEqualsTheSumOfTheDocuments)
{
    // Needed before the rebuild, or the opening lines below would be missing from the sums.
    initialised();
    // The stale total of 55 shows that the rebuild overwrites a material's total: M2 receives 8
    // and issues 8, so it must end at 0.
    material(QStringLiteral("M2"), "0", "0", "55");
    opening(30, 1, "5", QStringLiteral("B1"));
    opening(30, 2, "2", {}, QStringLiteral("A01"));
    document(1, QStringLiteral("1201"));
    receiptLine(1, 1, "10", QStringLiteral("B1"));
    receiptLine(1, 2, "3.25");
    document(2, QStringLiteral("1205"));
    issueLine(2, 1, "4", QStringLiteral("b1")); // codes compare without regard to case
    issueLine(2, 2, "-1.5");                    // a red issue brings stock back
    document(3, QStringLiteral("1211"));        // opening purchase receipt: no stock
    receiptLine(3, 1, "100");
    document(4, QStringLiteral("1212"));        // costing receipt: no stock
    receiptLine(4, 1, "100");
    document(5, QStringLiteral("1203"), QStringLiteral("02"));
    receiptLine(5, 1, "8", {}, {}, QStringLiteral("M2"));
    document(6, QStringLiteral("1206"), QStringLiteral("02"));
    issueLine(6, 1, "8", {}, {}, QStringLiteral("M2"));
    onHand("999", QStringLiteral("OLD"), {}, "50", "10"); // no document reaches it

    Transaction t(conn());
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
    t.commit();

    const RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan, HighQuan "
                                                     "FROM Kf_NowQuan ORDER BY WhCode, MNumber, MArea, BatchNum"));
    QStringList rows;
    for (int i = 0; i < rs.recordCount(); ++i)
        rows << QStringLiteral("%1|%2|%3|%4=%5/%6")
                    .arg(rs.at(i, u"WhCode").toString(), rs.at(i, u"MArea").toString(), rs.at(i, u"MNumber").toString(),
                         rs.at(i, u"BatchNum").toString(), RecordSet::variantDecimal(rs.at(i, u"EndQuan")).toString(),
                         RecordSet::variantDecimal(rs.at(i, u"HighQuan")).toString());
    // B1 is 5 + 10 - 4 = 11, and the place without a batch is 3.25 + 1.5 = 4.75. OLD falls from
    // 999 to 0 but keeps its high limit of 50, and M2's row stays at 0. The text is put in upper
    // case because the merged row may carry either spelling, B1 or b1.
    EXPECT_EQ(s(rows.join(u' ').toUpper()), "01||M1|=4.75/0 01||M1|B1=11/0 01||M1|OLD=0/50 01|A01|M1|=2/0 02||M2|=0/0");
    auto now = [&](const char *m) {
        return q(RecordSet::variantDecimal(
            conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = ?"), {m})));
    };
    // The material total is taken over its areas and batches: 4.75 + 11 + 0 + 2 = 17.75.
    EXPECT_EQ(now("M1"), "17.75");
    EXPECT_EQ(now("M2"), "0");
}

// Opening stock documents are still being entered until the initialisation
// completes: the rebuild counts them only from then on, and only once.
TEST_F(DbStock, RebuildCountsOpeningStockOnceTheInitialisationIsComplete)
{
    opening(30, 1, "5");
    document(1, QStringLiteral("1201"));
    receiptLine(1, 1, "10");
    // Returns the total on hand after a committed rebuild, so successive calls can be compared.
    const auto rebuild = [&] {
        Transaction t(conn());
        conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        t.commit();
        return q(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan"))));
    };
    EXPECT_EQ(rebuild(), "10");
    initialised();
    // 10 from the receipt plus 5 from the opening line. The second call must give the same figure,
    // since a rebuild replaces the quantities and does not add to them.
    EXPECT_EQ(rebuild(), "15");
    EXPECT_EQ(rebuild(), "15");
}

// While the rebuild recounts, no posting moves stock, not even at a place
// that has no stock row yet: it waits for the rebuild's commit (and a
// workstation that waits only briefly is told to try again), so nothing
// posted meanwhile is lost to the recount.
TEST_F(DbStock, RebuildHoldsStockAgainstPostings)
{
    // Takes its connection as a parameter, so the same posting can be tried both by the
    // workstation that gives up and by the one that comes after the commit.
    const auto post = [](Connection &c) {
        Transaction t(c);
        c.callProc(QStringLiteral("KF_SP_ChangeQuan"),
                   {W1, QString(), M1, QString(), QStringLiteral("3"), 0});
        t.commit();
    };
    const auto rebuilding = openSecond();
    {
        // This transaction must stay open during the attempt below: what is tested is that its
        // locks hold until the commit, not merely while the procedure runs.
        Transaction t(*rebuilding);
        rebuilding->callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        const auto impatient = openImpatient();
        EXPECT_EQ(failureOf([&] { post(*impatient); }), DbError::Busy);
        t.commit();
    }
    // After the commit the same posting goes through and creates the row. A total of 3 also shows
    // that the refused attempt left nothing behind.
    post(conn());
    EXPECT_EQ(q(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan")))), "3");
}

// The desktop action: asks first, runs behind the wait window, reports the
// end; a failure leaves nothing behind and reaches the caller.
TEST_F(DbStock, RebuildAction)
{
    document(1, QStringLiteral("1201"));
    receiptLine(1, 1, "10");
    auto stock = [&] { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toInt(); };

    {
        // Answering No ends the action after the question: no second message and no stock rows.
        ScriptedResponder ui;
        ui.answer(ResultNo);
        RebuildCurrentStock(conn());
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("是否整理现存量?")});
        EXPECT_EQ(stock(), 0);
    }
    {
        ScriptedResponder ui;
        ui.answer(ResultYes).answer(ResultOk);
        RebuildCurrentStock(conn());
        EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("是否整理现存量?"), QStringLiteral("现存量整理完毕!")}));
        EXPECT_EQ(ui.messages().at(0).icon, IconQuestion);
        EXPECT_EQ(ui.messages().at(1).icon, IconInformation);
        EXPECT_EQ(stock(), 1);
    }
    {
        // Replaces the real procedure by one that first empties the stock table and then fails, so
        // that only a rollback can bring the row back.
        ProcedureRegistry::instance().add(QStringLiteral("KF_SP_ModiNowQuan"), [](Connection &c, const QVariantList &) {
            c.execute(QStringLiteral("DELETE FROM Kf_NowQuan"));
            throw DbError(DbError::Other, QStringLiteral("failed"));
            // Not reached, but it gives the lambda the return type RecordSet; with the throw alone
            // it would be deduced as void.
            return RecordSet();
        });
        ScriptedResponder ui;
        ui.answer(ResultYes);
        EXPECT_THROW(RebuildCurrentStock(conn()), DbError);
        // Puts the real procedure back in the shared registry, where later callers would otherwise
        // find the failing one.
        registerWarehouseProcedures();
        EXPECT_FALSE(conn().inTransaction());
        // The row from the successful run is still there, so the delete was undone.
        EXPECT_EQ(stock(), 1);
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("是否整理现存量?")});
        // The wait window must not stay on screen when the action ends with an exception.
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<XT_FrmWaitMess *>(w) && w->isVisible());
    }
}

// The storage-area, batch and expiry-date columns a layout hides show only
// while their warehouse option is on; other hidden columns stay hidden.
TEST_F(DbStock, StockOptionColumnsFollowTheWarehouseOptions)
{
    const QString code = QStringLiteral("T_StockGrid");
    owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", code}, {"ColIndex", ""}, {"ColId", 0},
                                                  {"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1}});
    // The last title is the batch title with a trailing space. It must follow the batch option
    // too, which is why that option shows both 003 and 006. Column 005 is hidden and bound to no
    // option, so it appears in no case.
    const char *titles[] = {"物料编码", "货区", "批号", "失效日期", "备注", "批号 "};
    for (int i = 0; i < 6; ++i)
        owner().insertRow(QStringLiteral("Xt_Grid"),
                          {{"Grid_Code", code}, {"ColIndex", QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                           {"ColId", i + 1}, {"ColTitle1", QString::fromUtf8(titles[i])}, {"ColHidden", i == 0 ? 0 : 1}});
    AccountSetParams params;
    struct Case {
        int area, batch, expiry;
        const char *shown; // keys of the shown layout columns
    };
    for (const Case &c : {Case{0, 0, 0, "001"}, Case{0, 1, 0, "001 003 006"}, Case{1, 0, 1, "001 002 004"},
                          Case{1, 1, 1, "001 002 003 004 006"}}) {
        SCOPED_TRACE(c.shown);
        // A new grid and layout for each case, so columns shown by the previous case cannot carry
        // over.
        Grid grid;
        GridLayout layout;
        ASSERT_TRUE(LoadGridFormat(conn(), params, grid, code, layout));
        params.StockOptions = {};
        params.StockOptions[KF_Area] = c.area;
        params.StockOptions[KF_Batch] = c.batch;
        params.StockOptions[KF_Quan] = c.expiry;
        ShowStockOptionColumns(conn(), grid, code, layout, params.StockOptions);
        QStringList shown;
        // Reads the result from the grid itself and names the visible columns by their layout
        // keys, so both the choice and the order are compared.
        for (int col = 1; col < grid.Cols(); ++col)
            if (!grid.ColHidden(col))
                shown << layout.col(col).Texts.ColIndex;
        EXPECT_EQ(s(shown.join(u' ')), c.shown);
    }
}
