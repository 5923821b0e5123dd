/*
 * Drives StocktakeStore through save, activate, post, undo and remove on a database and checks
 * messages, stock, generated documents and the warehouse's freeze. A stocktake goes from saved to
 * activated to posted; an undo takes it back to saved, so it needs a new activation before the
 * next post. Posting turns the differences into a gain and a loss document, whose ids the header
 * keeps in InMainId and OutMainId. The inherited helpers bring a stocktake to a wanted state in
 * one call, and expectDocumentsAddUp() closes most scenarios that move stock.
 */
#include "warehouse/stocktake/StocktakeFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <functional>

using ly::BillOutcome;
using ly::StocktakeDraft;
using ly::NoSourceDraft;
using ly::StocktakeState;

namespace {

// The number given by the save follows this text, so the message is matched by its start.
const QString kSavedPrefix = QStringLiteral("单据存盘完毕! 单据号:");

} // namespace

class DbStocktake : public StocktakeDbTest {
protected:
    // What the generated document of `column` (InMainId or OutMainId) holds,
    // line by line: "material|area|batch|quantity|money|planMoney".
    QStringList documentLines(long long stocktake, const char *column)
    {
        // Without a document the column is NULL, which becomes 0 here; the query then finds no
        // lines and the empty list matches a case that expects none.
        const long long doc = header(stocktake, column).toLongLong();
        QStringList out;
        // Receipts and issues keep quantity and money in different columns; adding each pair lets
        // one query read a gain and a loss document alike.
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, MArea, BatchNum, FactReceiptQuan + FactIssueQuan "
                                                       "AS Quan, EMoney + IssueMoney AS Money, PlanMoney FROM Gy_InoutSub "
                                                       "WHERE InOutMainID = ? ORDER BY InOutSubID"),
                                        {doc});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << QStringList{rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"), rs.trimmed(u"BatchNum"),
                               rs.dec(u"Quan").toString(), rs.dec(u"Money").toString(), rs.dec(u"PlanMoney").toString()}
                       .join(u'|');
        return out;
    }
};

// Posting makes stock equal to what was counted and undo puts it back; the
// documents always add up to the stock, the batch sources and the register.
TEST_F(DbStocktake, PostingMakesStockWhatWasCountedAndUndoPutsItBack)
{
    struct Case {
        const char *name;
        const char *warehouse;
        QVector<Count> counts;
        QStringList gains;  // the gain document's lines; empty: no document
        QStringList losses; // the loss document's lines
    };
    // The book is 20 at price 2 and plan price 3. M1 counted 25 gains 5, money 10 and plan money
    // 15; M2 counted 14 loses 6, with 12 and 18, written as positive figures in the loss document.
    // A place without stock has a book quantity of 0, so a count of 3 is gained whole. A count
    // equal to the book makes no line, and without lines there is no document.
    const std::vector<Case> cases{
        {"gain and loss, areas and batch", "01",
         {{"M1", "A1", "", "25"}, {"M2", "A1", "B1", "14"}},
         {QStringLiteral("M1|A1||5|10|15")},
         {QStringLiteral("M2|A1|B1|6|12|18")}},
        {"a new batch and a new area gained", "01",
         {{"M2", "A2", "B7", "3"}, {"M1", "A2", "", "2"}},
         {QStringLiteral("M2|A2|B7|3|6|9"), QStringLiteral("M1|A2||2|4|6")},
         {}},
        {"only losses, no area", "02", {{"M1", "", "", "0"}}, {}, {QStringLiteral("M1|||20|40|60")}},
        {"all as booked", "01", {{"M1", "A1", "", "20"}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the activation, as the undo has to bring back exactly these totals.
        const auto before = stockTotals();
        const long long id = activeStocktake(c.counts, c.warehouse);
        const BillOutcome posted = st().post(id);
        ASSERT_TRUE(posted) << posted.message.toStdString();
        EXPECT_EQ(posted.message, QStringLiteral("记帐成功!"));
        // The counted text is itself the expected stock: posting moves it by counted less book, as
        // in 20 + 5 = 25.
        for (const Count &n : c.counts)
            EXPECT_EQ(stock(n.material, n.area, n.batch, c.warehouse), QString::fromLatin1(n.counted)) << n.material;
        EXPECT_EQ(documentLines(id, "InMainId"), c.gains);
        EXPECT_EQ(documentLines(id, "OutMainId"), c.losses);
        // A direction without a document names none.
        EXPECT_EQ(header(id, "InMainId").isNull(), c.gains.isEmpty());
        EXPECT_EQ(header(id, "OutMainId").isNull(), c.losses.isEmpty());
        EXPECT_EQ(st().load(id)->state(), StocktakeState::Posted);
        // Posting also lifts the freeze, since no other activated stocktake holds this warehouse.
        EXPECT_EQ(frozen(c.warehouse), 0);
        expectDocumentsAddUp("after posting");

        const BillOutcome undone = st().undo(id);
        ASSERT_TRUE(undone) << undone.message.toStdString();
        EXPECT_EQ(undone.message, QStringLiteral("恢复记帐成功!"));
        EXPECT_EQ(stockTotals(), before);
        const StocktakeDraft back = *st().load(id);
        EXPECT_EQ(back.state(), StocktakeState::Saved);
        EXPECT_EQ(back.gainId, 0);
        EXPECT_EQ(back.lossId, 0);
        // Generated documents carry the stocktake's number in OperbillNum, so a count of 0 shows
        // them deleted and not merely unlinked from the header.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE OperbillNum = ?"), {back.number})
                      .toInt(),
                  0);
        expectDocumentsAddUp("after the undo");
        // Posted again after a new activation, it takes new documents.
        ASSERT_TRUE(st().activate(id));
        ASSERT_TRUE(st().post(id));
        for (const Count &n : c.counts)
            EXPECT_EQ(stock(n.material, n.area, n.batch, c.warehouse), QString::fromLatin1(n.counted));
        expectDocumentsAddUp("after posting again");
        // A posted stocktake can't be removed, so the undo comes first; it also returns the stock
        // to what the next case reckons with.
        ASSERT_TRUE(st().undo(id));
        ASSERT_TRUE(st().remove(id));
    }
}

// Every action in every state, with the exact refusal.
TEST_F(DbStocktake, EachStateAllowsItsActionsAndRefusesTheOthersWithTheirMessages)
{
    // The order matters: the comparisons with >= below run the steps up to the wanted state, and
    // Undone, being last, passes through activation and posting before its undo.
    enum Reach { Saved, Activated, Posted, Undone };
    // The two deletions are the same remove(); the list hands in its own refusal text, which makes
    // a difference for a posted stocktake alone.
    const std::map<std::string, std::function<BillOutcome(long long)>> actions{
        {"edit", [this](long long id) {
             StocktakeDraft d = *st().load(id);
             d.remark = QStringLiteral("复盘");
             return st().save(d);
         }},
        {"activate", [this](long long id) { return st().activate(id); }},
        {"post", [this](long long id) { return st().post(id); }},
        {"undo", [this](long long id) { return st().undo(id); }},
        {"delete", [this](long long id) { return st().remove(id); }},
        {"delete from the list", [this](long long id) { return st().remove(id, ly::kStocktakeListPostedMessage); }},
    };
    const QString ok;
    struct Row {
        Reach state;
        std::map<std::string, QString> refusals; // the action's message; "" = allowed
    };
    // An undone stocktake behaves like a saved one: it can't be posted without a new activation,
    // and there is nothing left to undo. An activated one can still be edited and deleted.
    const std::vector<Row> table{
        {Saved,
         {{"edit", ok}, {"activate", ok}, {"post", ly::kStocktakeNotActivated}, {"undo", ly::kStocktakeNotPosted},
          {"delete", ok}, {"delete from the list", ok}}},
        {Activated,
         {{"edit", ok}, {"activate", ly::kStocktakeAlreadyActivated}, {"post", ok}, {"undo", ly::kStocktakeNotPosted},
          {"delete", ok}, {"delete from the list", ok}}},
        {Posted,
         {{"edit", QStringLiteral("该单据已记帐,不能修改或删除!")},
          {"activate", QStringLiteral("该单据已记帐,不能修改或删除!")},
          {"post", ly::kStocktakeAlreadyPosted},
          {"undo", ok},
          {"delete", QStringLiteral("该单据已记帐,不能修改或删除!")},
          {"delete from the list", QStringLiteral("该盘点单已记帐,不能删除!")}}},
        {Undone,
         {{"edit", ok}, {"activate", ok}, {"post", ly::kStocktakeNotActivated}, {"undo", ly::kStocktakeNotPosted},
          {"delete", ok}, {"delete from the list", ok}}},
    };
    for (const Row &row : table)
        for (const auto &[action, refusal] : row.refusals) {
            SCOPED_TRACE("state " + std::to_string(row.state) + ", " + action);
            // A new stocktake for each action, since an allowed action changes the state the next
            // one would need.
            const long long id = savedStocktake({{"M1", "A1", "", "21"}});
            if (row.state >= Activated) {
                ASSERT_TRUE(st().activate(id));
            }
            if (row.state >= Posted) {
                ASSERT_TRUE(st().post(id));
            }
            if (row.state == Undone) {
                ASSERT_TRUE(st().undo(id));
            }
            const BillOutcome o = actions.at(action)(id);
            if (refusal.isEmpty()) {
                EXPECT_TRUE(o) << o.message.toStdString();
            } else {
                EXPECT_FALSE(o);
                EXPECT_EQ(o.message, refusal);
            }
            // Leave no posting behind for the next row.
            if (std::optional<StocktakeDraft> left = st().load(id); left && left->state() == StocktakeState::Posted) {
                ASSERT_TRUE(st().undo(id));
            }
            // The outcome isn't checked, because after an allowed delete nothing is left to
            // remove.
            st().remove(id);
            expectDocumentsAddUp("after the action");
        }
}

// Edits an activated stocktake, then tries faulty saves on that same one. It has to stay
// activated, or the refusal to change its warehouse would not come up.
TEST_F(DbStocktake, TheSaveKeepsTheIdOfAnEditedStocktakeAndRefusesFaultyLines)
{
    StocktakeDraft d = counted({{"M1", "A1", "", "18"}, {"M2", "A1", "B1", "20"}});
    const BillOutcome saved = st().save(d);
    ASSERT_TRUE(saved) << saved.message.toStdString();
    EXPECT_TRUE(saved.message.startsWith(kSavedPrefix));
    const long long id = d.id;
    const QString number = d.number;
    ASSERT_TRUE(st().activate(id));

    StocktakeDraft edited = *st().load(id);
    ASSERT_EQ(edited.lines.size(), 2);
    EXPECT_EQ(edited.lines[0].bookQuantity.toString(), QStringLiteral("20"));
    EXPECT_EQ(edited.lines[0].planMoney.toString(), QStringLiteral("-6")); // (18 - 20) * 3
    // A save replaces the stored lines by those of the draft, so the line taken out here must be
    // gone after the next load.
    edited.lines.removeLast();
    ASSERT_TRUE(st().save(edited));
    EXPECT_EQ(edited.id, id);
    EXPECT_EQ(edited.number, number);
    const StocktakeDraft again = *st().load(id);
    EXPECT_EQ(again.lines.size(), 1);
    EXPECT_EQ(again.state(), StocktakeState::Activated); // the state columns stay

    struct Fault {
        const char *name;
        std::function<void(StocktakeDraft &)> spoil;
        // Empty where the refusal is checked but not its wording.
        QString message;
    };
    const std::vector<Fault> faults{
        {"no warehouse", [](StocktakeDraft &x) { x.warehouse.clear(); }, QStringLiteral("请选择仓库!")},
        {"no lines", [](StocktakeDraft &x) { x.lines.clear(); }, QStringLiteral("单据分录行数不能为零!")},
        {"the same place twice",
         [](StocktakeDraft &x) {
             // Lower case turns A1 into a1, which still counts as the same place; the message
             // names the second of the two lines.
             x.lines.append(x.lines[0]);
             x.lines.last().area = x.lines.last().area.toLower();
         },
         QStringLiteral("(第 2 条单据分录)-同一物料、货区和批号的分录只能有一条!")},
        {"an area of another warehouse", [](StocktakeDraft &x) { x.warehouse = QStringLiteral("02"); }, QString()},
        {"a negative count", [](StocktakeDraft &x) { x.lines[0].countedQuantity = ly::Decimal(-1); },
         QStringLiteral("(第 1 条单据分录)-盘点数量不能为负数!")},
        // Refused by the insert of every line at once, which names the one.
        {"a price no column keeps exactly, before a line that fits",
         [](StocktakeDraft &x) {
             x.lines[0].price = *ly::Decimal::parse(QStringLiteral("12345678.12345678"));
             ly::StocktakeLine fits = x.lines[0];
             fits.material = QStringLiteral("M2");
             fits.batch = QStringLiteral("B1");
             fits.price = ly::Decimal(2);
             x.lines.append(fits);
         },
         QStringLiteral("单据中第  1 行分录录入数据超出允许范围!")},
        {"another warehouse once activated",
         [](StocktakeDraft &x) {
             // Warehouse 02 has no areas, so the area is emptied to leave the change of warehouse
             // as the one fault.
             x.warehouse = QStringLiteral("02");
             x.lines[0].area.clear();
         },
         QStringLiteral("已激活的盘点单不能更换仓库!")},
    };
    for (const Fault &f : faults) {
        SCOPED_TRACE(f.name);
        // Loaded anew for each fault, so that one fault does not carry over into the next.
        StocktakeDraft x = *st().load(id);
        f.spoil(x);
        const BillOutcome o = st().save(x);
        EXPECT_FALSE(o);
        if (!f.message.isEmpty()) {
            EXPECT_EQ(o.message, f.message);
        }
        // Still one line, even where the refused draft had two or none: a refused save leaves the
        // stored lines alone.
        EXPECT_EQ(st().load(id)->lines.size(), 1);
    }
}

// A count whose lines name no area, batch or cause stores none of them: no
// area is NULL, no batch and no cause are empty texts; where one line names
// them, every line stores its own.
TEST_F(DbStocktake, LinesWithoutAreaBatchOrCauseStoreNoAreaAndEmptyTexts)
{
    // Texts are put in quotes and NULL is written bare, which tells a missing area from an empty
    // one.
    const auto stored = [this](long long id) {
        QStringList out;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT MArea, BatchNum, Cause, PlanMoney FROM Kf_InventorySub "
                                                       "WHERE InventoryMainId = ? ORDER BY InventorySubId"),
                                        {id});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (const char16_t *c : {u"MArea", u"BatchNum", u"Cause"})
                cells << (rs.value(c).isNull() ? QStringLiteral("NULL") : u'\'' + rs.text(c) + u'\'');
            out << cells.join(u'|') + u'|' + rs.dec(u"PlanMoney").toString();
        }
        return out;
    };
    StocktakeDraft bare = counted({{"M1", "", "", "20"}}, "02");
    ASSERT_TRUE(st().save(bare));
    EXPECT_EQ(stored(bare.id), QStringList{"NULL|''|''|0"});

    StocktakeDraft named = counted({{"M1", "A1", "", "18"}, {"M2", "A1", "B1", "20"}});
    // Just the second line gets a cause, while the first has neither batch nor cause, to show that
    // values of one line don't reach the other. The plan money is (18 - 20) * 3 = -6 for M1 and 0
    // for M2, counted as booked.
    named.lines[1].cause = QStringLiteral("破损");
    ASSERT_TRUE(st().save(named));
    EXPECT_EQ(stored(named.id), (QStringList{"'A1'|''|''|-6", "'A1'|'B1'|'破损'|0"}));
}

TEST_F(DbStocktake, BookStockListsTheWarehouseOrThePickedMaterialsAndARefreshFollowsTheStock)
{
    const auto places = [](const QVector<ly::StocktakeLine> &lines) {
        QStringList out;
        for (const ly::StocktakeLine &l : lines)
            out << QStringLiteral("%1|%2|%3|%4").arg(l.material, l.area, l.batch, l.bookQuantity.toString());
        return out;
    };
    receipt({{"M3", "4", "A2"}});
    EXPECT_EQ(places(st().bookStock(QStringLiteral("01"))),
              (QStringList{QStringLiteral("M1|A1||20"), QStringLiteral("M2|A1|B1|20"), QStringLiteral("M3|A2||4")}));
    // The pick ignores case, as m3 finds M3, and the result keeps the order of the materials
    // rather than that of the pick. M4 has no stock in the warehouse and gives no line.
    EXPECT_EQ(places(st().bookStock(QStringLiteral("01"), {QStringLiteral("m3"), QStringLiteral("M2"),
                                                           QStringLiteral("M4")})),
              (QStringList{QStringLiteral("M2|A1|B1|20"), QStringLiteral("M3|A2||4")}));

    // The stock of M3 issued to nothing: the refresh writes 0 there.
    QVector<ly::StocktakeLine> lines = st().bookStock(QStringLiteral("01"));
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M3", "4", "A2"), nsLine("M1", "5", "A1")};
    nsSaved(ly::otherOutKind(), issue);
    // The saved issue has already moved the stock: M1 to 20 - 5 = 15 and M3 to 4 - 4 = 0. The
    // refresh changes the lines in place and keeps that of M3, although no stock is left to count.
    st().refreshBookQuantities(QStringLiteral("01"), lines);
    EXPECT_EQ(places(lines),
              (QStringList{QStringLiteral("M1|A1||15"), QStringLiteral("M2|A1|B1|20"), QStringLiteral("M3|A2||0")}));
    EXPECT_EQ(st().bookQuantity(QStringLiteral("01"), QStringLiteral("A1"), QString(), QStringLiteral("M1")).toString(),
              QStringLiteral("15"));
}

// Activation freezes the warehouse; other documents may not move its stock
// until no activated stocktake of it is left unposted.
TEST_F(DbStocktake, AFrozenWarehouseRefusesOtherDocumentsUntilItsLastActiveStocktakeIsDone)
{
    // Saved before the freeze, so that its deletion can be tried during it: that would move stock
    // back and is refused like a new issue.
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M1", "1", "A1")};
    const long long issued = nsSaved(ly::otherOutKind(), issue);

    // M1 counted 19 is what the issue left of 20. Two stocktakes hold the warehouse, so the freeze
    // has to outlast the posting of the first and end with the removal of the second, which is
    // still unposted.
    const long long first = activeStocktake({{"M1", "A1", "", "19"}});
    const long long second = activeStocktake({{"M2", "A1", "B1", "20"}});
    EXPECT_EQ(frozen(), 1);
    NoSourceDraft more = nsDraft();
    more.lines = {nsLine("M1", "1", "A1")};
    EXPECT_EQ(nsStore(ly::otherOutKind()).save(more).message, QStringLiteral("该仓库正在盘点,不能出入库!"));
    EXPECT_EQ(nsStore(ly::otherOutKind()).remove(issued).message, QStringLiteral("该仓库正在盘点,不能出入库!"));
    // The freeze belongs to one warehouse: an issue from 02 goes through while 01 is held.
    NoSourceDraft elsewhere = nsDraft(false, "02");
    elsewhere.lines = {nsLine("M1", "1", "")};
    EXPECT_TRUE(nsStore(ly::otherOutKind()).save(elsewhere));

    ASSERT_TRUE(st().post(first));
    EXPECT_EQ(frozen(), 1); // the second still holds it
    ASSERT_TRUE(st().remove(second));
    EXPECT_EQ(frozen(), 0);
    // The draft refused before is accepted now and takes M1 from 19 to 18, the count used further
    // down.
    EXPECT_TRUE(nsStore(ly::otherOutKind()).save(more));
    expectDocumentsAddUp("after the freeze");

    // Without KF_Forbid activation freezes nothing.
    forbid_ = 0;
    const long long loose = activeStocktake({{"M1", "A1", "", "18"}});
    EXPECT_EQ(frozen(), 0);
    EXPECT_TRUE(st().load(loose)->activated);
    EXPECT_TRUE(st().post(loose));
}

TEST_F(DbStocktake, APostingRefusesABookQuantityTheStockNoLongerHoldsAndAClosedPeriod)
{
    // With the freeze on, the issue between activation and posting would be refused and the book
    // could not fall behind the stock.
    forbid_ = 0;
    // M1, whose stock will change, is the second line, so the message has to name the material at
    // fault and not simply the first.
    const long long id = activeStocktake({{"M2", "A1", "B1", "20"}, {"M1", "A1", "", "25"}});
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M1", "2", "A1")};
    nsSaved(ly::otherOutKind(), issue);
    const auto before = stockTotals();
    // The book says 20 but the stock is 18. Posting the difference of 5 would give 23 and not the
    // 25 counted, so the post is refused before anything moves.
    const BillOutcome o = st().post(id);
    EXPECT_EQ(o.message, QStringLiteral("物料M1的账面数量已发生变化,请刷新账面数量后再记帐!"));
    EXPECT_EQ(stockTotals(), before);
    EXPECT_EQ(st().load(id)->state(), StocktakeState::Activated);

    // Refreshed and saved again, it posts what was counted.
    StocktakeDraft d = *st().load(id);
    // The refresh sets the book to 18 and the difference to 7, which leads to 25. Saving keeps the
    // activation, so no new one is needed.
    st().refreshBookQuantities(d.warehouse, d.lines);
    ASSERT_TRUE(st().save(d));
    // The date is changed on this store alone; st() goes on giving 2024-04-15. 2 May lies outside
    // April, the first open period.
    ly::StocktakeStore late = st();
    late.setBusinessDate(QDate(2024, 5, 2));
    EXPECT_EQ(late.post(id).message, QStringLiteral("系统登陆日期应在当前会计期间内!"));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
    EXPECT_EQ(st().post(id).message, QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!"));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE WhCode = '01'"));
    ASSERT_TRUE(st().post(id));
    EXPECT_EQ(stock("M1"), QStringLiteral("25"));
    expectDocumentsAddUp("after posting");
}

TEST_F(DbStocktake, UndoIsRefusedOnceAGeneratedDocumentIsClosedOrCostedOrTheGainedBatchIssued)
{
    struct Case {
        const char *name;
        const char *sql; // applied to the generated document(s)
        QString message;
    };
    const std::vector<Case> cases{
        {"gain closed", "UPDATE Gy_InOutMain SET CheckFlag = 1 WHERE InOutMainID = ?", ly::kStocktakeUndoClosed},
        {"loss costed", "UPDATE Gy_InOutMain SET ChalkitupMan = '王五' WHERE InOutMainID = ?", ly::kStocktakeUndoClosed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 22 of 20 gains and 19 of 20 loses, so that both documents exist and either case finds
        // its own.
        const long long id = postedStocktake({{"M1", "A1", "", "22"}, {"M2", "A1", "B1", "19"}});
        // The first letter of the name picks the document: g for the gain, any other for the loss.
        // A case added to the table has to follow that.
        const long long doc = header(id, c.name[0] == 'g' ? "InMainId" : "OutMainId").toLongLong();
        conn().execute(QString::fromLatin1(c.sql), {doc});
        const auto before = stockTotals();
        EXPECT_EQ(st().undo(id).message, c.message);
        EXPECT_EQ(stockTotals(), before);
        EXPECT_EQ(st().load(id)->state(), StocktakeState::Posted);
        // Resets both marks, whichever the case set, so that the undo is accepted and the next
        // case starts from the first stock.
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0, ChalkitupMan = '' WHERE InOutMainID = ?"),
                       {doc});
        ASSERT_TRUE(st().undo(id));
        ASSERT_TRUE(st().remove(id));
    }

    // A batch gained and then issued onward.
    const long long id = postedStocktake({{"M2", "A2", "B5", "4"}});
    // Batch B5 came in by the gain of 4 alone. With 1 issued, 3 are left, and taking back 4 would
    // bring it to -1, hence the refusal until the issue is removed.
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "1", "A2", "B5")};
    const long long issued = nsSaved(ly::otherOutKind(), issue);
    const auto before = stockTotals();
    EXPECT_EQ(st().undo(id).message, ly::kStocktakeBatchIssued);
    EXPECT_EQ(stockTotals(), before);
    ASSERT_TRUE(nsStore(ly::otherOutKind()).remove(issued));
    ASSERT_TRUE(st().undo(id));
    expectDocumentsAddUp("after the undo");
}

// The documents a stocktake writes carry system operation types: their own
// store refuses to change them.
TEST_F(DbStocktake, TheGeneratedDocumentsAreRefusedToTheOtherReceiptAndIssueStores)
{
    // A gain and a loss, so that InMainId and OutMainId both name a document.
    const long long id = postedStocktake({{"M1", "A1", "", "22"}, {"M2", "A1", "B1", "19"}});
    EXPECT_EQ(nsStore(ly::otherInKind()).remove(header(id, "InMainId").toLongLong()).message,
              ly::kSystemGeneratedMessage);
    EXPECT_EQ(nsStore(ly::otherOutKind()).remove(header(id, "OutMainId").toLongLong()).message,
              ly::kSystemGeneratedMessage);
}

// A statement of the post or the undo that the database refuses is told in
// the program's words inside the described frame, whatever the driver said,
// and leaves the stock as it was.
TEST_F(DbStocktake, AFailedPostOrUndoNamesTheKindOfFailureNotTheDriversText)
{
    struct Case {
        const char *name;
        ly::DbError::Kind kind;
        const char *kindText;
    };
    const std::vector<Case> cases{
        {"a figure beyond its column", ly::DbError::OutOfRange, "录入数据超出允许范围"},
        {"a duplicate key", ly::DbError::Duplicate, "数据重复"},
        {"any other refusal", ly::DbError::Other, "数据库操作"},
    };
    const long long id = activeStocktake({{"M1", "A1", "", "25"}});
    // Makes the connection's statement trace throw on INSERT and UPDATE while reads pass, which
    // acts like a refusal by the database. The kind is captured by value because the hook is
    // called after this function has returned. The English text must not show up in the message.
    const auto failWrites = [this](ly::DbError::Kind kind) {
        conn().setStatementTrace([kind](const ly::TracedStatement &t) {
            if (t.sql.startsWith(QStringLiteral("INSERT"), Qt::CaseInsensitive) ||
                t.sql.startsWith(QStringLiteral("UPDATE"), Qt::CaseInsensitive))
                throw ly::DbError(kind, QStringLiteral("numeric field overflow"));
        });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = stockTotals();
        failWrites(c.kind);
        const BillOutcome posted = st().post(id);
        // Taken off at once, or later writes of the test would fail too.
        conn().setStatementTrace({});
        EXPECT_FALSE(posted);
        EXPECT_EQ(posted.message, QStringLiteral("记帐中出现{%1}错误,程序自动恢复记帐前状态!").arg(QString::fromUtf8(c.kindText)));
        EXPECT_EQ(stockTotals(), before);
        EXPECT_EQ(st().load(id)->state(), StocktakeState::Activated);
    }
    // The failed posts left the stocktake activated, so it can be posted in earnest here to give
    // the failing undos something to work on.
    ASSERT_TRUE(st().post(id));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = stockTotals();
        failWrites(c.kind);
        const BillOutcome undone = st().undo(id);
        conn().setStatementTrace({});
        EXPECT_FALSE(undone);
        EXPECT_EQ(undone.message,
                  QStringLiteral("恢复记帐过程中出现{%1}错误,程序自动恢复到以前状态!").arg(QString::fromUtf8(c.kindText)));
        EXPECT_EQ(stockTotals(), before);
        // Still posted after a failed undo, which is what lets the next kind of failure be tried
        // on the same stocktake.
        EXPECT_EQ(st().load(id)->state(), StocktakeState::Posted);
    }
}
