#include "warehouse/sell-out/SellOutFixture.h"

#include "core/CodeLookup.h"
#include "db/Connection.h"
#include "warehouse/sell-out/SellOutLineRules.h"

#include <functional>

using ly::BillOutcome;
using ly::RecordSet;
using ly::SellOutDraft;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

class DbSellOut : public SellOutDbTest {};

TEST_F(DbSellOut, KF_SP_ChangeQuanMovesOnePlaceAndRefusesNegativeStockUnlessAllowed)
{
    ly::Connection &c = conn();
    const auto change = [&](const char *area, const char *batch, const char *q, int direction) {
        c.callProc(QStringLiteral("KF_SP_ChangeQuan"), {QStringLiteral("01"), QString::fromLatin1(area),
                                                        QStringLiteral("M1"), QString::fromLatin1(batch),
                                                        QString::fromLatin1(q), direction});
    };
    change("", "", "5", 0);
    change("", "", "-2", 1); // a red issue raises the stock
    change("A1", "B1", "4", 0);
    change("A1", "B1", "-1", 0);
    EXPECT_EQ(stock("M1", "", ""), QStringLiteral("7"));
    EXPECT_EQ(stock("M1", "A1", "B1"), QStringLiteral("3"));

    try {
        change("", "", "8", 1);
        ADD_FAILURE() << "issued beyond the stock";
    } catch (const ly::StockShortage &e) {
        EXPECT_EQ(e.message(), QStringLiteral("您要出库的数量大于现存量,现存量为:7"));
    }
    setOption("KF_Allow", 1);
    change("", "", "8", 1);
    EXPECT_EQ(stock("M1", "", ""), QStringLiteral("-1"));
    // A batch never goes below zero, whatever the option says.
    EXPECT_THROW(change("A1", "B1", "4", 1), ly::StockShortage);
}

TEST_F(DbSellOut, SavingFromADeliveryPostsEachLineToItsOwnDeliveryLine)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A2"}});
    // Two delivery lines of one material: each issue line counts against its own.
    const long long dlv = delivery({{"M1", "10"}, {"M1", "20"}, {"M3", "5"}});
    SellOutDraft d = draft();
    ASSERT_TRUE(store().fillFromSource(dlv, d));
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(s(d.lines[2].quantity.toString()), "500"); // 5 sales units of 100
    d.lines[0].area = QStringLiteral("A1");
    d.lines[1].area = QStringLiteral("A1");
    d.lines[1].quantity = *ly::Decimal::parse(QStringLiteral("15"));
    d.lines[2].area = QStringLiteral("A2");
    d.lines[2].quantity = *ly::Decimal::parse(QStringLiteral("300"));
    const BillOutcome o = store().save(d);
    ASSERT_TRUE(o) << s(o.message);
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_FALSE(d.number.isEmpty());
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("10"));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("15"));
    EXPECT_EQ(issued(dlv, 3), QStringLiteral("3"));
    EXPECT_EQ(stock("M1"), QStringLiteral("75"));
    EXPECT_EQ(stock("M3", "A2"), QStringLiteral("700"));
    EXPECT_EQ(nowStorage("M3"), QStringLiteral("700"));

    // Stored as the operator saved it, with the header of the delivery.
    const std::optional<SellOutDraft> back = store().load(d.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->consignBillId, dlv);
    EXPECT_EQ(back->customer, QStringLiteral("C1"));
    EXPECT_EQ(back->maker, QStringLiteral("张仓管"));
    EXPECT_EQ(s(back->lines[1].quantity.toString()), "15");
    EXPECT_EQ(back->lines[1].consignSubId, 2);
    expectConsistent("after the save");
}

TEST_F(DbSellOut, ARedIssueFromAReturnStoresNegativeQuantitiesAndBringsStockBack)
{
    receipt({{"M1", "10", "A1"}});
    const long long ret = delivery({{"M1", "-10"}}, true);
    SellOutDraft d = draft(true);
    ASSERT_TRUE(store().fillFromSource(ret, d));
    ASSERT_EQ(d.lines.size(), 1);
    d.lines[0].area = QStringLiteral("A1");
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("6"));
    saved(d);
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT FactIssueQuan FROM Gy_InoutSub "
                                                                     "WHERE InOutMainID = ?"),
                                                      {d.id}))
                  .toString(),
              QStringLiteral("-6"));
    EXPECT_EQ(stock("M1"), QStringLiteral("16"));
    EXPECT_EQ(issued(ret, 1), QStringLiteral("-6"));
    ASSERT_TRUE(store().remove(d.id));
    EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    EXPECT_EQ(issued(ret, 1), QStringLiteral("0"));
    // A return is not a source for a blue issue, nor a delivery for a red one.
    SellOutDraft blue = draft();
    EXPECT_FALSE(store().fillFromSource(ret, blue));
}

// Codes compare without case: lines typed in another case post onto the
// stored stock rows, totals and batch sources, and a re-save and a delete
// take exactly that back.
TEST_F(DbSellOut, LinesTypedInAnotherCasePostOntoTheStoredRows)
{
    receipt({{"M1", "20", "A1"}, {"M2", "8", "A1", "B1"}, {"M2", "8", "A1", "B1"}});
    const std::map<QString, QString> before = totals();
    SellOutDraft d = draft();
    d.lines = {line("m1", "5", "a1"), line("m2", "10", "a1", "b1")};
    saved(d);
    EXPECT_EQ(stock("M1"), QStringLiteral("15"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("15"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("6"));
    EXPECT_EQ(nowStorage("M2"), QStringLiteral("6"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toInt(), 2);
    expectConsistent("after the save");
    SellOutDraft again = *store().load(d.id);
    ASSERT_TRUE(store().save(again));
    expectConsistent("after the re-save");
    ASSERT_TRUE(store().remove(d.id));
    EXPECT_EQ(totals(), before);
}

// After every step of every sequence the running totals equal what the
// rebuild and the stored documents give.
TEST_F(DbSellOut, PostingInvariantHoldsAfterEverySequenceOfSavesResavesAndDeletes)
{
    const long long r1 = receipt({{"M1", "50", "A1"}, {"M2", "30", "A1", "B1"}, {"M2", "30", "A2", "B2"}});
    receipt({{"M2", "20", "A1", "B1"}, {"M1", "40", "A2"}});
    const long long dlv = delivery({{"M1", "60"}, {"M2", "70"}});
    const long long ret = delivery({{"M1", "-5"}, {"M2", "-5"}}, true);
    const std::map<QString, QString> before = totals();

    struct Step {
        const char *what;
        std::function<void(QVector<long long> &ids)> run;
    };
    const auto blue = [&](QVector<long long> &ids) {
        SellOutDraft d = draft();
        d.consignBillId = dlv;
        d.lines = {line("M1", "20", "A1", "", 1), line("M2", "35", "A1", "B1", 2), line("M2", "10", "A2", "B2", 2)};
        ids << saved(d);
    };
    const auto resave = [&](QVector<long long> &ids) {
        SellOutDraft d = *store().load(ids.last());
        d.lines.removeLast();
        d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("12"));
        d.lines.append(line("M1", "8", "A2", "", 1));
        ASSERT_TRUE(store().save(d));
    };
    const auto unchanged = [&](QVector<long long> &ids) {
        SellOutDraft d = *store().load(ids.last());
        ASSERT_TRUE(store().save(d));
    };
    const auto red = [&](QVector<long long> &ids) {
        SellOutDraft d = draft(true);
        d.consignBillId = ret;
        d.lines = {line("M1", "5", "A1", "", 1), line("M2", "3", "A1", "B1", 2)};
        ids << saved(d);
    };
    const auto remove = [&](QVector<long long> &ids) { ASSERT_TRUE(store().remove(ids.takeLast())); };
    const auto byHand = [&](QVector<long long> &ids) {
        SellOutDraft d = draft();
        d.lines = {line("M1", "3", "A2"), line("M2", "1", "A2", "B2")};
        ids << saved(d);
    };
    const QVector<QVector<Step>> sequences{
        {{"blue", blue}, {"re-save with changed lines", resave}, {"delete", remove}},
        {{"blue", blue}, {"re-save unchanged", unchanged}, {"re-save changed", resave}, {"delete", remove}},
        // A red issue gives a batch back to the lines it was issued from.
        {{"blue", blue}, {"red", red}, {"re-save the red", unchanged}, {"delete the red", remove}, {"delete", remove}},
        {{"typed by hand", byHand}, {"re-save", unchanged}, {"delete", remove}},
    };
    for (const QVector<Step> &seq : sequences) {
        QVector<long long> ids;
        for (const Step &step : seq) {
            step.run(ids);
            expectConsistent(step.what);
        }
        // Every sequence ends with a delete: everything is as before it.
        EXPECT_EQ(totals(), before);
    }
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("50"));
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT FactReceiptQuan FROM Gy_InoutSub "
                                                                     "WHERE InOutMainID = ? AND InOutSubID = 2"),
                                                      {r1}))
                  .toString(),
              QStringLiteral("30"));
}

// The save's checks and its refusals under the locks, in order, each leaving
// every running total as it was.
TEST_F(DbSellOut, RefusedSavesTellWhyAndChangeNothing)
{
    const long long r = receipt({{"M1", "100", "A1"}, {"M2", "30", "A1", "B1"}});
    const long long dlv = delivery({{"M1", "10"}});
    const long long unaudited = delivery({{"M1", "10"}}, false, false);
    struct Case {
        const char *name;
        std::function<void(SellOutDraft &)> fill;
        QString message;
    };
    const QVector<Case> cases{
        {"zero quantity", [](SellOutDraft &d) { d.lines = {line("M1", "0")}; },
         QStringLiteral("(第 1 行分录)-实发数量不能为0!")},
        {"negative quantity on a blue issue", [](SellOutDraft &d) { d.lines = {line("M1", "1"), line("M1", "-3")}; },
         QStringLiteral("(第 2 行分录)-实发数量不能为负数!")},
        {"no area in an area warehouse", [](SellOutDraft &d) { d.lines = {line("M1", "1", "")}; },
         QStringLiteral("(第 1 行分录)-仓库设置为货区管理,货区不能为空!")},
        {"no batch for a batch material", [](SellOutDraft &d) { d.lines = {line("M2", "1", "A1", "")}; },
         QStringLiteral("(第 1 行分录)-物料设置为批次管理,批号不能为空!")},
        {"area of another warehouse",
         [](SellOutDraft &d) {
             d.warehouse = QStringLiteral("02");
             d.lines = {line("M1", "1", "A1")};
         },
         QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!")},
        {"unknown batch", [](SellOutDraft &d) { d.lines = {line("M2", "1", "A1", "B9")}; },
         QStringLiteral("(第 1 行分录)-此批号不存在!")},
        {"no lines", [](SellOutDraft &) {}, QStringLiteral("单据分录行数不能为零!")},
        {"a value too long for its column",
         [](SellOutDraft &d) {
             d.lines = {line("M1", "1"), line("M1", "1"), line("M1", "1")};
             d.lines[1].pinpai = QString(61, u'X');
         },
         QStringLiteral("单据中第  2 行分录录入数据超出允许范围!")},
        // The lines of one place judged together: what it held before the save.
        {"beyond the stock", [](SellOutDraft &d) { d.lines = {line("M1", "60"), line("M1", "50")}; },
         QStringLiteral("您要出库的数量大于现存量,现存量为:100")},
        {"beyond the batch", [](SellOutDraft &d) { d.lines = {line("M2", "31", "A1", "B1")}; },
         QStringLiteral("您要出库的数量大于现存量,现存量为:30")},
        {"beyond the delivery line",
         [dlv](SellOutDraft &d) {
             d.consignBillId = dlv;
             d.lines = {line("M1", "6", "A1", "", 1), line("M1", "5", "A1", "", 1)};
         },
         QStringLiteral("物料M1的出库数量超过发货单的未出库数量!")},
        {"unaudited delivery",
         [unaudited](SellOutDraft &d) {
             d.consignBillId = unaudited;
             d.lines = {line("M1", "1", "A1", "", 1)};
         },
         QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!")},
    };
    const std::map<QString, QString> before = totals();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SellOutDraft d = draft();
        c.fill(d);
        const BillOutcome o = store().save(d);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(d.id, 0);
        EXPECT_EQ(totals(), before);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205'")).toInt(), 0);

    // Stock a batch holds but its source lines no longer have room for: the
    // save fails whole, nothing of the batch is dropped.
    conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = 25 WHERE InOutMainID = ? AND InOutSubID = 2"),
                   {r});
    SellOutDraft d = draft();
    d.lines = {line("M1", "1"), line("M2", "10", "A1", "B1")};
    const BillOutcome o = store().save(d);
    EXPECT_EQ(o.message, QStringLiteral("您要出库的数量大于现存量,现存量为:5"));
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(stock("M1"), QStringLiteral("100"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("30"));

    // Negative stock allowed: plain materials may go below zero, batches never.
    setOption("KF_Allow", 1);
    SellOutDraft over = draft();
    over.lines = {line("M1", "120")};
    EXPECT_TRUE(store().save(over));
    EXPECT_EQ(stock("M1"), QStringLiteral("-20"));
    SellOutDraft batch = draft();
    batch.lines = {line("M2", "31", "A1", "B1")};
    EXPECT_FALSE(store().save(batch));
}

TEST_F(DbSellOut, TheWarehouseClosingMarkHoldsForTheAccountingPeriodAfterTheLastClosedOne)
{
    receipt({{"M1", "100", "A1"}});
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 3"));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
    SellOutDraft april = draft();
    april.lines = {line("M1", "1")};
    EXPECT_EQ(store().save(april).message, QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!"));
    SellOutDraft may = draft();
    may.date = QDate(2024, 5, 2);
    may.lines = {line("M1", "1")};
    EXPECT_TRUE(store().save(may));
}

TEST_F(DbSellOut, EditGuardsAuditAndUnauditAreCheckedWhereTheyWrite)
{
    receipt({{"M1", "100", "A1"}});
    SellOutDraft d = draft();
    d.lines = {line("M1", "10")};
    const long long id = saved(d);

    // A stored issue keeps its warehouse, delivery and number.
    SellOutDraft moved = *store().load(id);
    moved.warehouse = QStringLiteral("02");
    moved.lines = {line("M1", "10", "")};
    EXPECT_EQ(store().save(moved).message, QStringLiteral("已保存的出库单不能更改发货单、仓库或单据号!"));

    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(store().load(id)->checker, QStringLiteral("张仓管"));
    EXPECT_EQ(store().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    const QString audited = QStringLiteral("该单据已审核确认,不能修改或删除!");
    EXPECT_EQ(store().editable(id).message, audited);
    EXPECT_EQ(store().remove(id).message, audited);
    SellOutDraft stale = d; // opened before the audit
    EXPECT_EQ(store().save(stale).message, audited);
    EXPECT_EQ(stock("M1"), QStringLiteral("90"));

    struct Case {
        const char *set;
        QString message;
    };
    for (const Case &c : {Case{"CheckFlag = 1", QStringLiteral("该单据已结帐,不能修改或删除!")},
                          Case{"ChalkitupMan = '李会计'", QStringLiteral("该单据在物料核算系统已经记帐,不能修改或删除!")}}) {
        SCOPED_TRACE(c.set);
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0, ChalkitupMan = '' WHERE InOutMainID = ?"),
                       {id});
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ") + QString::fromLatin1(c.set) +
                           QStringLiteral(" WHERE InOutMainID = ?"),
                       {id});
        EXPECT_EQ(store().unaudit(id).message, c.message);
        EXPECT_EQ(store().load(id)->checker, QStringLiteral("张仓管"));
    }
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0, ChalkitupMan = '' WHERE InOutMainID = ?"),
                   {id});
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));

    // An edit opened before another save is stale.
    SellOutDraft first = *store().load(id);
    SellOutDraft second = *store().load(id);
    ASSERT_TRUE(store().save(first));
    EXPECT_EQ(store().save(second).message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));

    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(stock("M1"), QStringLiteral("100"));
    for (const BillOutcome &o : {store().remove(id), store().audit(id), store().unaudit(id)})
        EXPECT_EQ(o.message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbSellOut, SourcesAndLookupsAreNarrowedByColourWarehouseAndWhatIsLeft)
{
    receipt({{"M1", "100", "A1"}, {"M2", "5", "A2", "B1"}});
    receipt({{"M2", "5", "", "B7"}}, QStringLiteral("02"));
    const long long dlv = delivery({{"M1", "10"}});
    const long long done = delivery({{"M1", "4"}});
    const long long ret = delivery({{"M1", "-3"}}, true);
    delivery({{"M1", "5"}}, false, false); // unaudited
    SellOutDraft d = draft();
    d.consignBillId = done;
    d.lines = {line("M1", "4", "A1", "", 1)};
    saved(d);

    const auto code = [&](long long id) {
        return conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                             {id}).toString();
    };
    EXPECT_EQ(store().findSource(code(dlv), false, true), dlv);
    EXPECT_EQ(store().findSource(code(dlv), true, true), std::nullopt);
    EXPECT_EQ(store().findSource(code(ret), true, true), ret);
    EXPECT_EQ(store().findSource(code(done), false, true), std::nullopt); // fully issued
    EXPECT_EQ(store().findSource(code(done), false, false), done);       // the edited issue keeps it
    EXPECT_EQ(store().findSource(QStringLiteral("x' OR '1'='1"), false, false), std::nullopt);

    const auto codes = [&](const QString &help, const QString &kind, const QString &value) {
        const ly::StoredQuery q = ly::GetHelpFilter(conn(), help, kind, value);
        RecordSet rs = ly::runLookupQuery(conn(), q, QString());
        QStringList r;
        for (int i = 0; i < rs.recordCount(); ++i)
            r << rs.text(i, 0).trimmed();
        return r;
    };
    EXPECT_EQ(codes(QStringLiteral("KF_ConsignBill"), QStringLiteral("billtype"), QStringLiteral("0")),
              (QStringList{code(dlv)}));
    EXPECT_EQ(codes(QStringLiteral("KF_ConsignBill"), QStringLiteral("billtype"), QStringLiteral("1")),
              (QStringList{code(ret)}));
    EXPECT_EQ(codes(QStringLiteral("KF_WhArea"), QStringLiteral("whcode"), QStringLiteral("01")),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(codes(QStringLiteral("KF_WhArea"), QStringLiteral("whcode"), QStringLiteral("02")), QStringList{});
    EXPECT_EQ(codes(QStringLiteral("KF_WhBatch"), QStringLiteral("whcode"), QStringLiteral("02")),
              (QStringList{QStringLiteral("B7")}));
}

// The receipt side of the posting engine, which the purchase receipt and the
// other receipts use: batch lines registered, and a reversal that removes the
// document's own register rows only.
TEST_F(DbSellOut, AReceiptReversedFromItsStoredLinesLeavesOpeningRegisterRowsAlone)
{
    const long long id = receipt({{"M2", "8", "A1", "B5"}, {"M2", "3", "A1", ""}});
    conn().insertRow(QStringLiteral("KF_Batch"), {{QStringLiteral("FatherTableNum"), id},
                                                  {QStringLiteral("SubTableNum"), 1},
                                                  {QStringLiteral("isqc"), 0},
                                                  {QStringLiteral("WhCode"), QStringLiteral("01")},
                                                  {QStringLiteral("MNumber"), QStringLiteral("M2")},
                                                  {QStringLiteral("BatchNum"), QStringLiteral("B5")}});
    const auto registered = [&] {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?"), {id}).toInt();
    };
    EXPECT_EQ(registered(), 2);
    EXPECT_EQ(stock("M2", "A1", "B5"), QStringLiteral("8"));
    EXPECT_EQ(stock("M2", "A1", ""), QStringLiteral("3"));

    ly::Transaction t(conn());
    ly::StockPosting posting(conn(), ly::PostingRule{ly::StockFlow::Receipt, {}});
    const ly::StoredDocument stored = posting.readStored(id, QStringLiteral("ReceiptID"));
    ASSERT_EQ(stored.lines.size(), 2);
    posting.reverse(id, stored);
    t.commit();
    EXPECT_EQ(registered(), 1); // the opening row (isqc 0) stays
    EXPECT_EQ(stock("M2", "A1", "B5"), QStringLiteral("0"));
    EXPECT_EQ(stock("M2", "A1", ""), QStringLiteral("0"));
    EXPECT_EQ(nowStorage("M2"), QStringLiteral("0"));
    EXPECT_THROW(posting.readStored(id, QStringLiteral("WhCode")), ly::DbError);
}

// The grid's cell checks, each case a line as typed and the cell changed.
TEST_F(DbSellOut, CellChecksRefuseInTheirOrderAndFillWhatTheyImply)
{
    receipt({{"M1", "10", "A1"}, {"M2", "5", "A1", "B1"}});
    struct Case {
        const char *name;
        ly::SellOutCells cells;
        const char *key;
        bool red;
        QString message; // empty: passes
    };
    const auto cells = [](std::initializer_list<std::pair<const char *, const char *>> l) {
        ly::SellOutCells c;
        for (const auto &[k, v] : l)
            c.insert(QString::fromLatin1(k), QString::fromUtf8(v));
        return c;
    };
    const QVector<Case> cases{
        {"unknown material", cells({{"001", "M9"}}), "001", false, QStringLiteral("此物料编码不存在!")},
        {"area before material", cells({{"005", "A1"}}), "005", false, QStringLiteral("请先输入物料!")},
        {"area of no leaf", cells({{"001", "M1"}, {"005", "A9"}}), "005", false,
         QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!")},
        {"quantity reading as zero", cells({{"001", "M1"}, {"011", "0x"}}), "011", false,
         QStringLiteral("实发数量不能为0!")},
        {"negative quantity", cells({{"001", "M1"}, {"011", "-2"}}), "011", false, QStringLiteral("实发数量不能为负数!")},
        {"quantity before area", cells({{"001", "M1"}, {"011", "2"}}), "011", false, QStringLiteral("请先输入货区!")},
        {"quantity before batch", cells({{"001", "M2"}, {"901", "True"}, {"005", "货区A1"}, {"900", "A1"}, {"011", "2"}}),
         "011", false, QStringLiteral("请先输入批号!")},
        {"unknown batch", cells({{"001", "M2"}, {"901", "True"}, {"006", "B9"}}), "006", false, QStringLiteral("此批号不存在!")},
        {"beyond the stock", cells({{"001", "M1"}, {"005", "货区A1"}, {"900", "A1"}, {"011", "11"}}), "011", false,
         QStringLiteral("您要出库的数量大于现存量,现存量为:10")},
        {"red comes back whatever the stock", cells({{"001", "M1"}, {"005", "货区A1"}, {"900", "A1"}, {"011", "11"}}), "011",
         true, QString()},
        {"within the batch", cells({{"001", "M2"}, {"901", "True"}, {"005", "货区A1"}, {"900", "A1"}, {"006", "B1"}, {"011", "5"}}),
         "011", false, QString()},
    };
    ly::SellOutLineContext where;
    where.warehouse = QStringLiteral("01");
    where.warehouseAreas = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ly::SellOutCells typed = c.cells;
        where.red = c.red;
        const BillOutcome o = ly::checkSellOutCell(conn(), context(), where, typed, QString::fromLatin1(c.key));
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.ok, c.message.isEmpty());
    }

    // A material fills its name and flags; an area its code; a quantity its amount.
    ly::SellOutCells l = cells({{"001", "M2"}, {"008", "2.5"}});
    ASSERT_TRUE(ly::checkSellOutCell(conn(), context(), where, l, QStringLiteral("001")));
    EXPECT_EQ(l.value(QStringLiteral("002")), QStringLiteral("M2"));
    EXPECT_EQ(l.value(QStringLiteral("901")), QStringLiteral("True"));
    l[QStringLiteral("005")] = QStringLiteral("货区A1");
    ASSERT_TRUE(ly::checkSellOutCell(conn(), context(), where, l, QStringLiteral("005")));
    EXPECT_EQ(l.value(QStringLiteral("900")), QStringLiteral("A1"));
    l[QStringLiteral("006")] = QStringLiteral("B1");
    l[QStringLiteral("011")] = QStringLiteral("4");
    ASSERT_TRUE(ly::checkSellOutCell(conn(), context(), where, l, QStringLiteral("011")));
    EXPECT_EQ(l.value(QStringLiteral("009")), QStringLiteral("10"));
}

// The goods a red issue brought back have mostly gone out since: its
// re-save is judged on what it changes, not on its reversal alone. Left as
// it is, it saves; a lowering beyond the stock is told at its line, with
// what was on hand before the save; its delete, which no line of the screen
// makes, points at none.
TEST_F(DbSellOut, AResaveIsJudgedOnWhatItChangesAndADeleteOnItsReversal)
{
    receipt({{"M1", "10", "A1"}});
    const long long ret = delivery({{"M1", "-10"}}, true);
    SellOutDraft d = draft(true);
    ASSERT_TRUE(store().fillFromSource(ret, d));
    ASSERT_EQ(d.lines.size(), 1);
    d.lines[0].area = QStringLiteral("A1");
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("6"));
    saved(d);
    conn().callProc(QStringLiteral("KF_SP_ChangeQuan"),
                    {QStringLiteral("01"), QStringLiteral("A1"), QStringLiteral("M1"), QString(), QStringLiteral("14"), 1});
    ASSERT_EQ(stock("M1"), QStringLiteral("2"));

    std::optional<SellOutDraft> again = store().load(d.id);
    ASSERT_TRUE(again);
    ASSERT_TRUE(store().save(*again));
    EXPECT_EQ(stock("M1"), QStringLiteral("2"));
    again->lines[0].quantity = *ly::Decimal::parse(QStringLiteral("3"));
    const BillOutcome o = store().save(*again);
    EXPECT_FALSE(o);
    EXPECT_EQ(s(o.message), s(QStringLiteral("您要出库的数量大于现存量,现存量为:2")));
    EXPECT_EQ(o.focus, BillOutcome::LineCell);
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(o.column, QStringLiteral("011"));
    const BillOutcome removed = store().remove(d.id);
    EXPECT_EQ(s(removed.message), s(QStringLiteral("您要出库的数量大于现存量,现存量为:2")));
    EXPECT_EQ(removed.focus, BillOutcome::NoFocus);
    EXPECT_EQ(stock("M1"), QStringLiteral("2"));
    EXPECT_EQ(issued(ret, 1), QStringLiteral("-6"));
}

// The lines' material flags come in one read for the document: the checks
// send as many statements for thirty lines as for three, and each line is
// still judged by its own material (a code in another case is the same one).
TEST_F(DbSellOut, TheLineChecksReadTheMaterialsOnceWhateverTheNumberOfLines)
{
    const auto lines = [this](int n) {
        SellOutDraft d = draft();
        d.warehouse = QStringLiteral("02"); // no areas: no statement per line for them
        for (int i = 0; i < n; ++i)
            d.lines.append(line(i % 3 == 0 ? "M1" : i % 3 == 1 ? "m3" : "M3", "1", ""));
        return d;
    };
    const auto statements = [&](const SellOutDraft &d, BillOutcome &o) {
        const auto before = conn().statementCount();
        o = store().checkLines(d);
        return conn().statementCount() - before;
    };
    BillOutcome few, many;
    const auto fewCount = statements(lines(3), few);
    const auto manyCount = statements(lines(30), many);
    EXPECT_TRUE(few) << s(few.message);
    EXPECT_TRUE(many) << s(many.message);
    EXPECT_EQ(manyCount, fewCount);

    SellOutDraft batchLast = lines(30);
    batchLast.lines.append(line("M2", "1", ""));
    BillOutcome refused;
    EXPECT_EQ(statements(batchLast, refused), fewCount);
    EXPECT_EQ(refused.message, QStringLiteral("(第 31 行分录)-物料设置为批次管理,批号不能为空!"));
    SellOutDraft unknownLast = lines(30);
    unknownLast.lines.append(line("M9", "1", ""));
    statements(unknownLast, refused);
    EXPECT_EQ(refused.message, QStringLiteral("(第 31 行分录)-此物料编码不存在!"));
}
