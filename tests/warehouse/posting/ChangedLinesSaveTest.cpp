// A stored warehouse document saved with some of its lines changed since it
// was loaded writes only those lines again, the others keeping their rows,
// and leaves every stock place, batch, source total and line as a rewrite of
// the whole document leaves them: a whole rewrite right after it moves
// nothing. Lines that share out one source line together are written
// together; a line removed rewrites the document.
#include "warehouse/material-issue/MaterialIssueFixture.h"
#include "warehouse/no-source/NoSourceFixture.h"
#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"
#include "support/OperatorRights.h"

#include <optional>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// The stored lines of document `id` marked in a column no save writes: a
// line written again loses the mark.
void markStoredLines(Connection &c, long long id)
{
    c.execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceYear = 1 WHERE InOutMainID = ?"), {id});
}

QList<int> rewrittenLines(Connection &c, long long id)
{
    const RecordSet rs = c.query(QStringLiteral("SELECT InOutSubID FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                "AND BalanceYear IS NULL ORDER BY InOutSubID"),
                                 {id});
    QList<int> lines;
    for (int r = 0; r < rs.recordCount(); ++r)
        lines << rs.text(r, 0).toInt();
    return lines;
}

// Every row a warehouse document's save writes or moves, as text: the
// documents' lines (but the mark), the stock places, the materials' totals,
// the batch register and the source lines' running totals.
QStringList postedState(Connection &c)
{
    const char *const reads[] = {
        "SELECT InOutMainID, InOutSubID, MNumber, MArea, BatchNum, QuanReceipt, FactReceiptQuan, QuanIssue, "
        "FactIssueQuan, AddupIssueQuan, Price, EMoney, IssueMoney, PlanPrice, PlanMoney, InvalidDate, pinpai, "
        "fengzhuang, baozhuang, CostObjectCode, ProjectCode, ConsignBillSubID, ConsignQuan, ReceiptSubID, "
        "NoticeQuan, IssueSubID FROM Gy_InoutSub ORDER BY InOutMainID, InOutSubID",
        "SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan ORDER BY WhCode, MArea, MNumber, BatchNum",
        "SELECT MNumber, NowStorage, AllocateStorage FROM gy_material ORDER BY MNumber",
        "SELECT FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum, isqc FROM KF_Batch "
        "ORDER BY FatherTableNum, SubTableNum, isqc",
        "SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub "
        "ORDER BY ConsignBillMainID, ConsignBillSubID",
        "SELECT PurReciptMainID, PurReciptSubID, factreceiptquan FROM Cg_PurReciptSub "
        "ORDER BY PurReciptMainID, PurReciptSubID",
        "SELECT IssueMainId, IssueSubId, factIssueQuan FROM Kf_IssueSub ORDER BY IssueMainId, IssueSubId",
    };
    QStringList rows;
    for (const char *sql : reads) {
        const RecordSet rs = c.query(QString::fromLatin1(sql));
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < rs.fieldCount(); ++f)
                cells << rs.text(r, f);
            rows << cells.join(u'|');
        }
    }
    return rows;
}

// Document `id` loaded, `change` made to its lines and saved: the lines the
// save wrote again; then the same lines saved as a rewrite of the whole
// document (no lines as loaded) move nothing.
template <class Store, class Change>
QList<int> savedChanged(Connection &c, Store store, long long id, Change change)
{
    markStoredLines(c, id);
    auto d = store.load(id);
    EXPECT_TRUE(d);
    if (!d)
        return {};
    change(d->lines);
    const BillOutcome o = store.save(*d);
    EXPECT_TRUE(o) << o.message.toStdString();
    const QList<int> rewritten = rewrittenLines(c, id);
    const QStringList after = postedState(c);
    auto whole = store.load(id);
    whole->loadedLines.clear();
    const BillOutcome again = store.save(*whole);
    EXPECT_TRUE(again) << again.message.toStdString();
    EXPECT_EQ(postedState(c), after) << "a whole rewrite moved what the save of the lines changed left";
    return rewritten;
}

} // namespace

class DbChangedLinesSave : public NoSourceDbTest {};

// A receipt whose batch gave out goods keeps what it gave out on the line
// changed; an issue; a line removed takes the document to a rewrite.
TEST_F(DbChangedLinesSave, ADocumentWithoutSourceWritesTheLinesChanged)
{
    NoSourceDraft in = nsDraft();
    in.lines = {nsLine("M1", "5"), nsLine("M2", "4", "A1", "R1"), nsLine("M1", "3", "A2"),
                nsLine("M3", "2"), nsLine("M2", "6", "A1", "R2"), nsLine("M1", "1")};
    const long long receiptId = nsSaved(otherInKind(), in);
    NoSourceDraft out = nsDraft();
    out.lines = {nsLine("M2", "2", "A1", "R1"), nsLine("M1", "2"), nsLine("M1", "1", "A2"), nsLine("M3", "1")};
    const long long issueId = nsSaved(otherOutKind(), out);
    const auto gaveOut = [&] {
        return RecordSet::variantDecimal(conn().scalar(
                                             QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                            "AND InOutSubID = 2"),
                                             {receiptId}))
            .toString();
    };
    ASSERT_EQ(gaveOut(), QStringLiteral("2")) << "the batch line gave out 2";

    EXPECT_EQ(savedChanged(conn(), nsStore(otherInKind()), receiptId,
                           [](QVector<NoSourceLine> &lines) {
                               lines[1].quantity = dec("3");
                               lines[1].money = dec("6");
                               lines[3].price = dec("3");
                           }),
              (QList<int>{2, 4}));
    EXPECT_EQ(gaveOut(), QStringLiteral("2"));
    EXPECT_EQ(stock("M2", "A1", "R1"), QStringLiteral("1"));
    EXPECT_EQ(savedChanged(conn(), nsStore(otherOutKind()), issueId,
                           [](QVector<NoSourceLine> &lines) { lines[1].quantity = dec("1"); }),
              (QList<int>{2}));
    EXPECT_EQ(stock("M1"), QStringLiteral("5"));
    EXPECT_EQ(savedChanged(conn(), nsStore(otherInKind()), receiptId,
                           [](QVector<NoSourceLine> &lines) { lines.removeLast(); }),
              (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(stock("M1"), QStringLiteral("4"));
    expectDocumentsAddUp("after the saves");
}

// A document moved to another warehouse moves every line there, whichever
// changed.
TEST_F(DbChangedLinesSave, ADocumentMovedToAnotherWarehouseWritesEveryLine)
{
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("03")}, {QStringLiteral("WhName"), QStringLiteral("三号库")}});
    grantEveryWarehouse(conn());
    NoSourceDraft in = nsDraft(false, "02");
    in.lines = {nsLine("M1", "5", ""), nsLine("M3", "2", ""), nsLine("M1", "1", ""), nsLine("M3", "3", "")};
    const long long id = nsSaved(otherInKind(), in);
    EXPECT_EQ(savedChanged(conn(), nsStore(otherInKind()), id,
                           [](QVector<NoSourceLine> &lines) { lines[0].quantity = dec("4"); }),
              (QList<int>{1}));
    markStoredLines(conn(), id);
    NoSourceDraft moved = *nsStore(otherInKind()).load(id);
    moved.warehouse = QStringLiteral("03");
    moved.lines[0].quantity = dec("6");
    const BillOutcome o = nsStore(otherInKind()).save(moved);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(rewrittenLines(conn(), id), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(stock("M1", "", "", "02"), QStringLiteral("0"));
    EXPECT_EQ(stock("M3", "", "", "03"), QStringLiteral("5"));
    EXPECT_EQ(stock("M1", "", "", "03"), QStringLiteral("7"));
    expectDocumentsAddUp("after the move");
}

// The lines on one delivery line share it out together: a change of one of
// them writes them all, and the delivery line's issued quantity moves by
// what the change takes.
TEST_F(DbChangedLinesSave, ASalesIssueWritesTheLinesOfEachDeliveryLineChanged)
{
    receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
    const long long dlv = delivery({{"M1", "20"}, {"M1", "6"}, {"M2", "5"}, {"M1", "10"}});
    SellOutDraft d = draft();
    d.consignBillId = dlv;
    d.lines = {line("M1", "5", "A1", "", 1), line("M1", "5", "A1", "", 1), line("M1", "6", "A1", "", 2),
               line("M2", "5", "A1", "B1", 3), line("M1", "3", "A1", "", 1), line("M1", "2", "A1", "", 4),
               line("M1", "2", "A1", "", 4)};
    const long long id = saved(d);
    ASSERT_EQ(issued(dlv, 1), QStringLiteral("13"));

    EXPECT_EQ(savedChanged(conn(), store(), id, [](QVector<SellOutLine> &lines) { lines[2].quantity = dec("4"); }),
              (QList<int>{3}));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("4"));
    EXPECT_EQ(savedChanged(conn(), store(), id, [](QVector<SellOutLine> &lines) { lines[0].quantity = dec("4"); }),
              (QList<int>{1, 2, 5}));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("12"));
    EXPECT_EQ(stock("M1"), QStringLiteral("80"));
    EXPECT_EQ(savedChanged(conn(), store(), id, [](QVector<SellOutLine> &lines) { lines[3].price = dec("9"); }),
              (QList<int>{4}));
    expectConsistent("after the saves");
}

class DbChangedLinesSaveReceipt : public StockInDbTest {};

// The lines on one notice line share it out together.
TEST_F(DbChangedLinesSaveReceipt, APurchaseReceiptWritesTheLinesOfEachNoticeLineChanged)
{
    const long long n = notice({{"M1", "10"}, {"M3", "2"}, {"M1", "5"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 3);
    for (StockInLine &l : d.lines)
        l.area = QStringLiteral("A1");
    // Notice line 1 taken by two lines, 6 and 4.
    d.lines[0].quantity = dec("6");
    d.lines.insert(1, d.lines[0]);
    d.lines[1].quantity = dec("4");
    const long long id = inSaved(d);
    ASSERT_EQ(received(n, 1), QStringLiteral("10"));

    EXPECT_EQ(savedChanged(conn(), inStore(), id, [](QVector<StockInLine> &lines) { lines[2].quantity = dec("12"); }),
              (QList<int>{3}));
    EXPECT_EQ(received(n, 2), QStringLiteral("1"));
    EXPECT_EQ(savedChanged(conn(), inStore(), id, [](QVector<StockInLine> &lines) { lines[1].quantity = dec("3"); }),
              (QList<int>{1, 2}));
    EXPECT_EQ(received(n, 1), QStringLiteral("9"));
    EXPECT_EQ(savedChanged(conn(), inStore(), id, [](QVector<StockInLine> &lines) { lines[3].price = dec("7"); }),
              (QList<int>{4}));
    expectReceiptTotals("after the saves");
}

class DbChangedLinesSaveIssue : public MaterialIssueDbTest {};

TEST_F(DbChangedLinesSaveIssue, AMaterialIssueWritesTheLinesChanged)
{
    receipt({{"M1", "100"}, {"M3", "100"}});
    const long long req = requisition({{"M1", "10"}, {"M3", "5"}, {"M1", "4"}, {"M3", "2"}});
    MaterialIssueDraft d = filled(req);
    ASSERT_EQ(d.lines.size(), 4);
    for (MaterialIssueLine &l : d.lines)
        l.area = QStringLiteral("A1");
    const long long id = saved(d);

    EXPECT_EQ(savedChanged(conn(), store(), id, [](QVector<MaterialIssueLine> &lines) { lines[1].quantity = dec("3"); }),
              (QList<int>{2}));
    EXPECT_EQ(issued(req, 2), QStringLiteral("3"));
    EXPECT_EQ(stock("M3"), QStringLiteral("95"));
    expectConsistent("after the save");
}
