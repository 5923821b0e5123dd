#include "warehouse/no-source/NoSourceFixture.h"
#include "warehouse/posting/BatchReceiptEdit.h"

#include "core/DocumentFailure.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaVersion.h"
#include "warehouse/stock-in/StockInStore.h"

#include <functional>

using ly::BillOutcome;
using ly::NoSourceDocumentKind;
using ly::NoSourceDraft;

namespace {

ly::Decimal dec(const char *text) { return *ly::Decimal::parse(QString::fromLatin1(text)); }

struct L {
    const char *material;
    const char *quantity;
    const char *area = "A1";
    const char *batch = "";
};

const QString kSavedPrefix = QStringLiteral("单据存盘完毕! 单据号:");

} // namespace

struct PostingCase {
    const char *name;
    bool red;
    const char *warehouse;
    QVector<L> first;
    QVector<L> second;     // the re-save's lines
    QVector<L> prior = {}; // a blue document of the same kind saved before
};

class DbNoSource : public NoSourceDbTest {
protected:
    // Save, re-save with other lines, delete: the stock and NowStorage move
    // by exactly the document's lines each time, and every total the
    // documents keep adds up to them (stock rebuild, batch sources, batch
    // register).
    void runPostingTable(const NoSourceDocumentKind &kind, const std::vector<PostingCase> &cases)
    {
        for (const PostingCase &c : cases) {
            SCOPED_TRACE(kind.billCode.toStdString() + ": " + c.name);
            if (!c.prior.isEmpty()) {
                NoSourceDraft p = draftOf(false, c.warehouse, c.prior);
                nsSaved(kind, p);
            }
            const std::map<QString, QString> before = stockTotals();
            NoSourceDraft d = draftOf(c.red, c.warehouse, c.first);
            const BillOutcome saved = nsStore(kind).save(d);
            ASSERT_TRUE(saved) << saved.message.toStdString();
            EXPECT_TRUE(saved.message.startsWith(kSavedPrefix));
            EXPECT_EQ(stockTotals(), movedBy(before, kind, d));
            expectDocumentsAddUp("after the save");

            std::optional<NoSourceDraft> again = nsStore(kind).load(d.id);
            ASSERT_TRUE(again);
            ASSERT_EQ(again->lines.size(), d.lines.size());
            EXPECT_EQ(again->red, c.red);
            EXPECT_EQ(again->lines[0].quantity, d.lines[0].quantity); // positive on a red document too
            setLines(*again, c.second);
            const BillOutcome resaved = nsStore(kind).save(*again);
            ASSERT_TRUE(resaved) << resaved.message.toStdString();
            EXPECT_EQ(stockTotals(), movedBy(before, kind, *again));
            expectDocumentsAddUp("after the re-save");

            ASSERT_TRUE(nsStore(kind).remove(d.id));
            EXPECT_EQ(stockTotals(), before);
            expectDocumentsAddUp("after the delete");
        }
    }

    // A settlement bill receipts can be linked to.
    void executeSetup()
    {
        conn().insertRow(QStringLiteral("Kf_BalanceMain"), {{QStringLiteral("BalanceMainId"), 1},
                                                            {QStringLiteral("BillNum"), QStringLiteral("JS1")},
                                                            {QStringLiteral("BillCode"), QStringLiteral("1301")},
                                                            {QStringLiteral("BillDate"), QDate(2024, 4, 20)}});
    }
    // Puts document `id` into one stored state.
    void setState(long long id, const QString &state)
    {
        static const std::map<QString, QString> sql{
            {QStringLiteral("audited"), QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '王五' WHERE InOutMainID = ?")},
            {QStringLiteral("closed"), QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1 WHERE InOutMainID = ?")},
            {QStringLiteral("posted"), QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '李四' WHERE InOutMainID = ?")},
            {QStringLiteral("settled"), QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, "
                                                       "InOutMainId, InOutSubId) VALUES (1, 0, ?, 1)")},
            {QStringLiteral("system"), QStringLiteral("UPDATE Gy_InOutMain SET OperType = '盘盈入库' WHERE InOutMainID = ?")},
        };
        conn().execute(sql.at(state), {id});
    }

    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        base_ = receipt({{"M1", "20", "A1"}, {"M2", "20", "A1", "B1"}});
        receipt({{"M1", "20", ""}}, QStringLiteral("02"));
    }

    NoSourceDraft draftOf(bool red, const char *warehouse, const QVector<L> &lines)
    {
        NoSourceDraft d = nsDraft(red, warehouse);
        for (const L &l : lines)
            d.lines.append(nsLine(l.material, l.quantity, l.area, l.batch));
        return d;
    }
    static void setLines(NoSourceDraft &d, const QVector<L> &lines)
    {
        d.lines.clear();
        for (const L &l : lines)
            d.lines.append(nsLine(l.material, l.quantity, l.area, l.batch));
    }

    long long base_ = 0;
};

TEST_F(DbNoSource, ReceiptsPostReSaveAndDeleteWithAndWithoutBatchAndArea)
{
    const std::vector<PostingCase> cases{
        {"blue, area", false, "01", {{"M1", "5"}}, {{"M1", "7"}, {"M3", "2", "A2"}}},
        {"blue, batch", false, "01", {{"M2", "4", "A1", "B9"}}, {{"M2", "6", "A1", "B9"}, {"M2", "1", "A2", "B8"}}},
        {"blue, no area", false, "02", {{"M1", "3", ""}}, {{"M1", "1", ""}, {"M3", "4", ""}}},
        {"red", true, "01", {{"M1", "2"}}, {{"M1", "3"}}},
        {"red, batch", true, "01", {{"M2", "3", "A1", "B1"}}, {{"M2", "5", "A1", "B1"}, {"M1", "1"}}},
        {"red, no area", true, "02", {{"M1", "4", ""}}, {{"M1", "6", ""}}},
    };
    for (const NoSourceDocumentKind *kind : {&ly::productInKind(), &ly::otherInKind()})
        runPostingTable(*kind, cases);
}

TEST_F(DbNoSource, IssuesPostReSaveAndDeleteWithAndWithoutBatchAndArea)
{
    const std::vector<PostingCase> cases{
        {"blue, area", false, "01", {{"M1", "5"}}, {{"M1", "8"}, {"M2", "2", "A1", "B1"}}},
        {"blue, batch", false, "01", {{"M2", "4", "A1", "B1"}}, {{"M2", "6", "A1", "B1"}}},
        {"blue, no area", false, "02", {{"M1", "3", ""}}, {{"M1", "5", ""}}},
        {"red", true, "01", {{"M1", "2"}}, {{"M1", "3"}}},
        {"red, batch", true, "01", {{"M2", "3", "A1", "B1"}}, {{"M2", "5", "A1", "B1"}}, {{"M2", "10", "A1", "B1"}}},
        {"red, no area", true, "02", {{"M1", "2", ""}}, {{"M1", "6", ""}}},
    };
    runPostingTable(ly::otherOutKind(), cases);
}

// What each kind writes into its header and lines, signed by the colour.
TEST_F(DbNoSource, EachKindWritesItsOwnHeaderAndSignsARedDocumentsLines)
{
    NoSourceDraft p = draftOf(false, "01", {{"M1", "5"}});
    p.operType = QStringLiteral("其它入库"); // a finished-goods receipt has no such field
    p.produceDate = QDate(2024, 4, 12);
    p.dept = QString();
    const long long pid = nsSaved(ly::productInKind(), p);
    EXPECT_EQ(storedText(pid, "BillCode"), QStringLiteral("1202"));
    EXPECT_EQ(storedText(pid, "OperType"), QStringLiteral("产品入库"));
    EXPECT_EQ(storedText(pid, "InOutFlag"), QStringLiteral("1"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ProduceDate FROM Gy_InOutMain WHERE InOutMainID = ?"), {pid}).toDate(),
              QDate(2024, 4, 12));
    EXPECT_EQ(p.maker, QStringLiteral("张仓管"));

    NoSourceDraft o = draftOf(true, "01", {{"M1", "5"}});
    o.operType = QStringLiteral(" 其它出库 ");
    o.operBillNum = QStringLiteral("YW-7");
    o.remark = QStringLiteral("退回");
    const long long oid = nsSaved(ly::otherOutKind(), o);
    EXPECT_EQ(storedText(oid, "BillCode"), QStringLiteral("1206"));
    EXPECT_EQ(storedText(oid, "OperType"), QStringLiteral("其它出库"));
    EXPECT_EQ(storedText(oid, "OperbillNum"), QStringLiteral("YW-7"));
    EXPECT_EQ(storedText(oid, "InOutFlag"), QStringLiteral("0"));
    EXPECT_EQ(storedText(oid, "RedBlueFlag"), QStringLiteral("1"));
    const ly::RecordSet line = conn().query(QStringLiteral("SELECT FactIssueQuan, IssueMoney, Price, FactReceiptQuan "
                                                           "FROM Gy_InoutSub WHERE InOutMainID = ?"),
                                            {oid});
    EXPECT_EQ(line.dec(u"FactIssueQuan"), dec("-5"));
    EXPECT_EQ(line.dec(u"IssueMoney"), dec("-10"));
    EXPECT_EQ(line.dec(u"Price"), dec("2"));
    EXPECT_EQ(line.dec(u"FactReceiptQuan"), dec("0"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("50")); // 40 received, 5 produced, 5 given back by the red issue
    const std::optional<NoSourceDraft> loaded = nsStore(ly::otherOutKind()).load(oid);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->operBillNum, QStringLiteral("YW-7"));
    EXPECT_EQ(loaded->lines[0].money, dec("10"));
    // Another kind's store does not know the document.
    EXPECT_FALSE(nsStore(ly::otherInKind()).load(oid));
}

// ---------------------------------------------------------------- line checks

TEST_F(DbNoSource, LinesAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *name;
        const NoSourceDocumentKind &kind;
        std::function<void(NoSourceDraft &)> change;
        QString message; // '' = saved
    };
    const auto line = [](const char *m, const char *q, const char *a = "A1", const char *b = "") {
        return [=](NoSourceDraft &d) { d.lines = {nsLine(m, q, a, b)}; };
    };
    const auto expiring = [](const QDate &date, const QDate &expiry) {
        return [=](NoSourceDraft &d) {
            d.date = date;
            d.lines = {nsLine("M1", "1")};
            d.lines[0].invalidDate = expiry;
        };
    };
    const std::vector<Case> cases{
        // The kind is what the finished goods' cell asks of a material
        // entered, which the window confirms with the cells it keeps; a
        // line stored before keeps its material.
        {"material of no kind, finished goods", ly::productInKind(), line("M4", "1"), QString()},
        {"material of no kind, other receipt", ly::otherInKind(), line("M4", "1"), QString()},
        {"unknown material", ly::otherOutKind(), line("M9", "1"), QStringLiteral("(第 1 行分录)-此物料编码不存在!")},
        {"zero quantity", ly::otherInKind(), line("M1", "0"), QStringLiteral("(第 1 行分录)-数量不能为0!")},
        {"no area in an area warehouse", ly::otherInKind(), line("M1", "1", ""),
         QStringLiteral("(第 1 行分录)-仓库设置为货区管理,货区不能为空!")},
        {"area of no leaf", ly::otherOutKind(), line("M1", "1", "A9"),
         QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!")},
        {"batch material without batch", ly::productInKind(), line("M2", "1"),
         QStringLiteral("(第 1 行分录)-物料设置为批次管理,批号不能为空!")},
        {"batch never received", ly::otherOutKind(), line("M2", "1", "A1", "B7"),
         QStringLiteral("(第 1 行分录)-此批号不存在!")},
        {"issue beyond stock", ly::otherOutKind(), line("M1", "21"),
         QStringLiteral("您要出库的数量大于现存量,现存量为:20")},
        {"unreadable price", ly::otherInKind(),
         [](NoSourceDraft &d) {
             d.lines = {nsLine("M1", "1")};
             d.lines[0].unreadNumber = QStringLiteral("008");
         },
         QStringLiteral("(第 1 行分录)-单价必须为数字!")},
        // The finished-goods receipt compares the expiry with the business
        // date (2024-04-15), the other receipt with the document's date.
        {"expiry before the business date", ly::productInKind(), expiring(QDate(2024, 4, 10), QDate(2024, 4, 12)),
         QStringLiteral("(第 1 行分录)-失效日期不能小于系统登陆日期!")},
        {"expiry on the business date", ly::productInKind(), expiring(QDate(2024, 4, 10), QDate(2024, 4, 15)), QString()},
        {"expiry after the document date", ly::otherInKind(), expiring(QDate(2024, 4, 10), QDate(2024, 4, 12)),
         QString()},
        {"expiry before the document date", ly::otherInKind(), expiring(QDate(2024, 4, 14), QDate(2024, 4, 12)),
         QStringLiteral("(第 1 行分录)-失效日期不能小于系统登陆日期!")},
        {"system operation type typed", ly::otherInKind(),
         [](NoSourceDraft &d) {
             d.operType = QStringLiteral("盘盈入库");
             d.lines = {nsLine("M1", "1")};
         },
         ly::kSystemOperationTypeMessage},
        {"no lines", ly::otherOutKind(), [](NoSourceDraft &d) { d.lines.clear(); },
         QStringLiteral("单据分录行数不能为零!")},
        {"remark too long", ly::otherOutKind(),
         [](NoSourceDraft &d) {
             d.remark = QString(256, u'备');
             d.lines = {nsLine("M1", "1")};
         },
         QStringLiteral("备注录入数据超出允许范围!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, QString> before = stockTotals();
        const int documents = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain")).toInt();
        NoSourceDraft d = nsDraft();
        c.change(d);
        const BillOutcome o = nsStore(c.kind).save(d);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(o) << o.message.toStdString();
            continue;
        }
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain")).toInt(), documents);
        EXPECT_EQ(stockTotals(), before);
    }
}

// A receipt with M1 expiring on the 20th saved on the 15th, loaded and
// saved again on the 25th (the business date and the document's): only an
// expiry entered is judged, on a new line, a copy of the stored line, or the
// stored line's own expiry changed; its material or batch corrected with
// the expiry untouched saves.
TEST_F(DbNoSource, OnlyAnExpiryEnteredIsJudgedWhateverElseOfItsLineChanged)
{
    struct Case {
        const char *name;
        std::function<void(NoSourceDraft &)> change;
        QString message; // '' = saved
    };
    const auto past = [](const char *material) {
        ly::NoSourceLine l = nsLine(material, "1");
        l.invalidDate = QDate(2024, 4, 22);
        return l;
    };
    const QString refusedAt2 = QStringLiteral("(第 2 行分录)-失效日期不能小于系统登陆日期!");
    const std::vector<Case> cases{
        {"untouched", [](NoSourceDraft &) {}, QString()},
        {"batch", [](NoSourceDraft &d) { d.lines[0].batch = QStringLiteral("B7"); }, QString()},
        {"material", [](NoSourceDraft &d) { d.lines[0].material = QStringLiteral("M3"); }, QString()},
        {"lines moved", [&](NoSourceDraft &d) { d.lines.prepend(nsLine("M3", "1")); }, QString()},
        {"expiry changed", [](NoSourceDraft &d) { d.lines[0].invalidDate = QDate(2024, 4, 22); },
         QStringLiteral("(第 1 行分录)-失效日期不能小于系统登陆日期!")},
        {"new line", [&](NoSourceDraft &d) { d.lines.append(past("M3")); }, refusedAt2},
        {"copied line", [](NoSourceDraft &d) { d.lines.append(d.lines[0]); }, refusedAt2},
    };
    for (const NoSourceDocumentKind *kind : {&ly::productInKind(), &ly::otherInKind()})
        for (const Case &c : cases) {
            SCOPED_TRACE(kind->billCode.toStdString() + ": " + c.name);
            NoSourceDraft first = nsDraft();
            first.lines = {nsLine("M1", "2")};
            first.lines[0].invalidDate = QDate(2024, 4, 20);
            const long long id = nsSaved(*kind, first);
            NoSourceDraft d = *nsStore(*kind).load(id);
            d.date = QDate(2024, 4, 25);
            c.change(d);
            ly::NoSourceStore store = nsStore(*kind);
            store.setBusinessDate(QDate(2024, 4, 25));
            const BillOutcome o = store.save(d);
            if (c.message.isEmpty()) {
                ASSERT_TRUE(o) << o.message.toStdString();
                // Saved, the draft's lines are its stored lines: saved again unchanged.
                EXPECT_TRUE(store.save(d));
            } else {
                EXPECT_EQ(o.message, c.message);
                EXPECT_EQ(storedText(id, "BillDate").left(10), QStringLiteral("2024-04-15"));
            }
        }
}

// The material cell finds a material by its code or its name; the finished
// goods take only materials marked for sale, production or the mill, by
// either.
TEST_F(DbNoSource, AMaterialIsFoundByCodeOrNameAmongTheKindsTheDocumentTakes)
{
    struct Case {
        const NoSourceDocumentKind &kind;
        const char *typed;
        QString found; // '' = none
    };
    const std::vector<Case> cases{
        {ly::productInKind(), "M1", QStringLiteral("M1")},
        {ly::productInKind(), "M4", QString()},
        {ly::productInKind(), "样品", QString()},
        {ly::otherInKind(), "样品", QStringLiteral("M4")},
        {ly::otherOutKind(), " m2 ", QStringLiteral("M2")},
        {ly::otherOutKind(), "M9", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.billCode.toStdString() + " " + c.typed);
        const std::optional<ly::NoSourceMaterial> m = nsStore(c.kind).findMaterial(QString::fromUtf8(c.typed));
        EXPECT_EQ(m ? m->code : QString(), c.found);
    }
    EXPECT_TRUE(nsStore(ly::otherInKind()).findMaterial(QStringLiteral("M2"))->batch);
}

// ---------------------------------------------------------------- guards

// Every hand action on a stored receipt is refused by the first state that
// forbids it, read from the stored header under its lock, in this order:
// audited, closed, posted by costing, settled, of a system operation type.
TEST_F(DbNoSource, GuardsRefuseEditAndDeleteInOrderWithTheirMessages)
{
    executeSetup();
    struct Case {
        const char *name;
        QStringList states;
        QString message;
    };
    const std::vector<Case> cases{
        {"audited", {"audited"}, ly::kWarehouseDocumentAudited},
        {"closed", {"closed"}, ly::kWarehouseDocumentClosed},
        {"posted", {"posted"}, ly::kWarehouseDocumentCosted},
        {"settled", {"settled"}, ly::kNoSourceSettledMessage},
        {"system generated", {"system"}, ly::kSystemGeneratedMessage},
        {"audited before system generated", {"system", "audited"}, ly::kWarehouseDocumentAudited},
        {"posted before settled", {"settled", "posted"}, ly::kWarehouseDocumentCosted},
        {"settled before system generated", {"system", "settled"}, ly::kNoSourceSettledMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoSourceDraft d = draftOf(false, "01", {{"M1", "5"}});
        d.operType = QStringLiteral("其它入库");
        const long long id = nsSaved(ly::otherInKind(), d);
        for (const QString &s : c.states)
            setState(id, s);
        const std::map<QString, QString> before = stockTotals();
        ly::NoSourceStore store = nsStore(ly::otherInKind());
        EXPECT_EQ(store.editable(id).message, c.message);
        EXPECT_EQ(store.remove(id).message, c.message);
        // The draft as the window loaded it before the state changed: the
        // stored state decides, not what the screen shows.
        NoSourceDraft edited = d;
        edited.lines = {nsLine("M1", "9")};
        EXPECT_EQ(store.save(edited).message, c.message);
        EXPECT_EQ(stockTotals(), before);
    }
}

TEST_F(DbNoSource, AuditAndUnauditAreDecidedByTheStoredState)
{
    executeSetup();
    ly::NoSourceStore store = nsStore(ly::otherInKind());
    const auto fresh = [&] {
        NoSourceDraft d = draftOf(false, "01", {{"M1", "1"}});
        return nsSaved(ly::otherInKind(), d);
    };
    struct Case {
        const char *name;
        QStringList states;
        bool audit; // else unaudit
        QString message; // '' = done
        QString checkerAfter;
    };
    const std::vector<Case> cases{
        {"audit", {}, true, QString(), QStringLiteral("张仓管")},
        {"audit an audited one", {"audited"}, true, QStringLiteral("该单据已审核确认,不能再审核!"), QStringLiteral("王五")},
        {"audit a system one", {"system"}, true, QString(), QStringLiteral("张仓管")},
        {"unaudit", {"audited"}, false, QString(), QString()},
        {"unaudit an unaudited one", {}, false, QStringLiteral("该单据已经弃审,不能再弃审!"), QString()},
        {"unaudit a settled one", {"audited", "settled"}, false, ly::kNoSourceSettledMessage, QStringLiteral("王五")},
        {"unaudit a system one", {"audited", "system"}, false, QString(), QString()},
        {"unaudit a closed one", {"audited", "closed"}, false, ly::kWarehouseDocumentClosed, QStringLiteral("王五")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long id = fresh();
        for (const QString &s : c.states)
            setState(id, s);
        const BillOutcome o = c.audit ? store.audit(id) : store.unaudit(id);
        EXPECT_EQ(bool(o), c.message.isEmpty());
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(storedText(id, "KFChecker"), c.checkerAfter);
    }
    EXPECT_EQ(store.audit(987654321).message, ly::kWarehouseDocumentVanished);
}

// An audit's guards lock and read their rows in one statement on PostgreSQL,
// and its update takes the header: the right with its log row, those two,
// with the transaction's begin and commit. SQLite reads the booking, the
// calendar row, the warehouse and the header one by one.
TEST_F(DbNoSource, AnAuditSendsAFixedNumberOfStatements)
{
    executeSetup();
    NoSourceDraft d = draftOf(false, "01", {{"M1", "1"}});
    const long long id = nsSaved(ly::otherInKind(), d);
    QStringList traced;
    conn().setStatementTrace([&](const ly::TracedStatement &st) { traced << st.sql; });
    const unsigned long long before = conn().statementCount();
    const BillOutcome o = nsStore(ly::otherInKind()).audit(id);
    const unsigned long long sent = conn().statementCount() - before;
    conn().setStatementTrace({});
    EXPECT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(sent, isPostgres() ? 5u : 8u) << traced.join(u'\n').toStdString();
    EXPECT_EQ(storedText(id, "KFChecker"), QStringLiteral("张仓管"));
}

// A receipt whose batch has been issued from, and a reversal the stock no
// longer covers, refuse the delete with nothing changed (the receipt's edit
// is judged on what it changes); the delete takes the receipt's own register
// rows only.
TEST_F(DbNoSource, AReceiptIssuedFromOrNotCoveredByStockStaysAsItIs)
{
    NoSourceDraft r = draftOf(false, "01", {{"M2", "5", "A1", "B9"}});
    const long long id = nsSaved(ly::otherInKind(), r);
    NoSourceDraft out = draftOf(false, "01", {{"M2", "2", "A1", "B9"}});
    nsSaved(ly::otherOutKind(), out);
    const std::map<QString, QString> before = stockTotals();
    ly::NoSourceStore in = nsStore(ly::otherInKind());
    EXPECT_TRUE(in.editable(id));
    EXPECT_EQ(in.remove(id).message, ly::kNoSourceBatchIssuedMessage);
    NoSourceDraft again = *in.load(id);
    EXPECT_EQ(again.lines[0].batch, QStringLiteral("B9"));
    again.lines[0].batch = QStringLiteral("B8");
    EXPECT_EQ(in.save(again).message, QStringLiteral("(第 1 行分录)-") + ly::kBatchIssuedLineChanged);
    EXPECT_EQ(stockTotals(), before);

    // M3 received into 02, then mostly issued without a batch: the receipt's
    // reversal would take the stock below zero.
    NoSourceDraft m3 = draftOf(false, "02", {{"M3", "5", ""}});
    const long long m3id = nsSaved(ly::productInKind(), m3);
    NoSourceDraft m3out = draftOf(false, "02", {{"M3", "4", ""}});
    nsSaved(ly::otherOutKind(), m3out);
    EXPECT_EQ(nsStore(ly::productInKind()).remove(m3id).message,
              QStringLiteral("您要出库的数量大于现存量,现存量为:1"));
    EXPECT_EQ(stock("M3", "", "", "02"), QStringLiteral("1"));

    // An opening stock row that shares the receipt's number stays.
    NoSourceDraft b = draftOf(false, "01", {{"M2", "3", "A1", "B5"}});
    const long long bid = nsSaved(ly::otherInKind(), b);
    conn().insertRow(QStringLiteral("KF_Batch"), {{QStringLiteral("FatherTableNum"), bid},
                                                  {QStringLiteral("SubTableNum"), 1},
                                                  {QStringLiteral("isqc"), 0},
                                                  {QStringLiteral("WhCode"), QStringLiteral("01")},
                                                  {QStringLiteral("MNumber"), QStringLiteral("M2")},
                                                  {QStringLiteral("BatchNum"), QStringLiteral("B5")}});
    ASSERT_TRUE(nsStore(ly::otherInKind()).remove(bid));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?"), {bid}).toInt(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 0"), {bid})
                  .toInt(),
              1);
}

// An edit-save that finds the document saved by another since it was loaded
// refuses it.
TEST_F(DbNoSource, AnEditSaveOfAnOutdatedDraftIsRefused)
{
    NoSourceDraft d = draftOf(false, "01", {{"M1", "5"}});
    nsSaved(ly::otherOutKind(), d);
    NoSourceDraft mine = d;
    NoSourceDraft theirs = *nsStore(ly::otherOutKind()).load(d.id);
    theirs.lines = {nsLine("M1", "6")};
    ASSERT_TRUE(nsStore(ly::otherOutKind()).save(theirs));
    mine.lines = {nsLine("M1", "1")};
    EXPECT_EQ(nsStore(ly::otherOutKind()).save(mine).message, ly::kDocumentChangedMessage);
    EXPECT_EQ(stock("M1"), QStringLiteral("14"));
}

// A warehouse closed for the period after the last closed one refuses the
// documents of that accounting period, whatever calendar month they fall in.
TEST_F(DbNoSource, AClosedWarehouseRefusesTheDocumentsOfTheNextAccountingPeriod)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET zzrq = ?, kfjzbz = 1 WHERE KjYear = 2024 AND Period = 3"),
                   {QDate(2024, 3, 25)});
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET qsrq = ? WHERE KjYear = 2024 AND Period = 4"), {QDate(2024, 3, 26)});
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
    struct Case {
        const char *warehouse;
        QDate date;
        QString message; // '' = saved
    };
    const std::vector<Case> cases{
        {"01", QDate(2024, 3, 28), QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!")},
        {"01", QDate(2024, 4, 25), QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!")},
        {"01", QDate(2024, 5, 2), QString()},
        {"02", QDate(2024, 3, 28), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + c.warehouse);
        NoSourceDraft d = draftOf(false, c.warehouse, {{"M1", "1", QString::fromLatin1(c.warehouse) == u"01" ? "A1" : ""}});
        d.date = c.date;
        const BillOutcome o = nsStore(ly::otherInKind()).save(d);
        if (c.message.isEmpty())
            EXPECT_TRUE(o.message.startsWith(kSavedPrefix)) << o.message.toStdString();
        else
            EXPECT_EQ(o.message, c.message);
    }
}

// What the operator left unset is stored as NULL: an emptied operation type
// and reference, a line without batch, and plan prices in a warehouse that
// prices by none (or a plan price of 0 where it does). The document reads
// back, lists and reverses as one stored with '' and 0.
TEST_F(DbNoSource, TheOtherReceiptLeavesWhatWasNotGivenNull)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET PriceMode = ? WHERE WhCode = '02'"), {QStringLiteral("计划价法")});
    const auto stored = [&](long long id, const char *table, const char *column, int line = 1) {
        const QString sql = qstrcmp(table, "Gy_InOutMain") == 0
                                ? QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?").arg(QLatin1String(column))
                                : QStringLiteral("SELECT %1 FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = %2")
                                      .arg(QLatin1String(column))
                                      .arg(line);
        const QVariant v = conn().scalar(sql, {id});
        return v.isNull() ? QStringLiteral("NULL") : ly::RecordSet::variantText(v).trimmed();
    };
    const auto withPlan = [](ly::NoSourceLine l, const char *price) {
        l.planPrice = dec(price);
        l.planMoney = l.planPrice * l.quantity;
        return l;
    };

    // Saved with everything given, then emptied and saved again: the edit
    // clears what it had.
    NoSourceDraft d = nsDraft();
    d.operType = QStringLiteral("其它入库");
    d.operBillNum = QStringLiteral("WX-7");
    d.lines = {withPlan(nsLine("M1", "3"), "1.5"), withPlan(nsLine("M2", "2", "A1", "B9"), "2")};
    const long long id = nsSaved(ly::otherInKind(), d);
    EXPECT_EQ(stored(id, "Gy_InOutMain", "OperType"), QStringLiteral("其它入库"));
    EXPECT_EQ(stored(id, "Gy_InOutMain", "OperbillNum"), QStringLiteral("WX-7"));
    d.operType = QStringLiteral("  ");
    d.operBillNum.clear();
    nsSaved(ly::otherInKind(), d);
    struct Expect {
        const char *table, *column;
        int line;
        const char *value;
    };
    for (const Expect &e : {Expect{"Gy_InOutMain", "OperType", 0, "NULL"}, Expect{"Gy_InOutMain", "OperbillNum", 0, "NULL"},
                            Expect{"Gy_InoutSub", "BatchNum", 1, "NULL"}, Expect{"Gy_InoutSub", "BatchNum", 2, "B9"},
                            Expect{"Gy_InoutSub", "PlanPrice", 1, "NULL"}, Expect{"Gy_InoutSub", "PlanMoney", 1, "NULL"},
                            Expect{"Gy_InoutSub", "PlanPrice", 2, "NULL"}, Expect{"Gy_InoutSub", "PlanMoney", 2, "NULL"}})
        EXPECT_EQ(stored(id, e.table, e.column, e.line), QString::fromLatin1(e.value)) << e.column << " " << e.line;

    // Where the warehouse prices by plan, a plan price is kept and 0 is none.
    NoSourceDraft planned = nsDraft(false, "02");
    planned.lines = {withPlan(nsLine("M1", "4", ""), "1.5"), withPlan(nsLine("M3", "1", ""), "0")};
    const long long plannedId = nsSaved(ly::otherInKind(), planned);
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(
                  QStringLiteral("SELECT PlanMoney FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = 1"), {plannedId})),
              dec("6"));
    EXPECT_EQ(stored(plannedId, "Gy_InoutSub", "PlanPrice", 2), QStringLiteral("NULL"));
    EXPECT_EQ(stored(plannedId, "Gy_InoutSub", "PlanMoney", 2), QStringLiteral("NULL"));

    // Read back, listed and reversed as if they held '' and 0.
    const std::optional<NoSourceDraft> back = nsStore(ly::otherInKind()).load(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->operType, QString());
    EXPECT_EQ(back->operBillNum, QString());
    EXPECT_EQ(back->lines.at(0).batch, QString());
    EXPECT_TRUE(back->lines.at(0).planPrice.isZero());
    const ly::RecordSet listed = conn().query(
        QStringLiteral("SELECT OperType, OperbillNum, BatchNum, PlanPrice FROM KF_V_OtherIn WHERE InOutMainID = ? "
                       "AND InOutSubID = 1"),
        {id});
    ASSERT_FALSE(listed.eof());
    EXPECT_FALSE(listed.isNull(u"OperType") || listed.isNull(u"OperbillNum") || listed.isNull(u"PlanPrice"));
    EXPECT_EQ(listed.trimmed(u"BatchNum"), QString());
    expectDocumentsAddUp("saved");
    EXPECT_TRUE(nsStore(ly::otherInKind()).remove(id));
    EXPECT_TRUE(nsStore(ly::otherInKind()).remove(plannedId));
    expectDocumentsAddUp("deleted");
}

// A workstation whose set was raised to another schema version since it
// logged in: 审核 and 弃审 are told in the login's words, as a save is, and
// leave the document as it was; on the set of its own version they go on.
TEST_F(DbNoSource, AnActionOnASetOfAnotherVersionIsToldInTheLoginsWords)
{
    executeSetup();
    const int own = ly::Catalog::accountSet().version();
    ly::ConnectionParams p = params();
    p.schemaName = ly::Catalog::accountSet().name();
    p.schemaVersion = own;
    ly::Connection station;
    station.open(p);
    ly::NoSourceStore store = nsStoreOn(station, ly::otherInKind());
    NoSourceDraft d = draftOf(false, "01", {{"M1", "1"}});
    const long long id = nsSaved(ly::otherInKind(), d);
    const QString told = ly::schemaVersionRefusalText(params().database, own + 1, own);
    const auto moved = [&](int version) {
        owner().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ? WHERE SchemaName = ?"),
                        {version, ly::Catalog::accountSet().name()});
    };
    for (const bool audit : {true, false}) {
        SCOPED_TRACE(audit ? "审核" : "弃审");
        moved(own + 1);
        const BillOutcome o = audit ? store.audit(id) : store.unaudit(id);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, told);
        EXPECT_EQ(storedText(id, "KFChecker"), audit ? QString() : QStringLiteral("张仓管"));
        moved(own);
        EXPECT_TRUE(audit ? store.audit(id) : store.unaudit(id));
    }
}
