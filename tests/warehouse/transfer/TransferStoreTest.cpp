#include "warehouse/transfer/TransferFixture.h"

#include "db/Connection.h"
#include "db/RowVersion.h"

#include <QRegularExpression>
#include <map>

using ly::BillOutcome;
using ly::TransferDraft;

namespace {

const QString kShortage = QStringLiteral("您要出库的数量大于现存量,现存量为:");

} // namespace

class DbTransferStore : public TransferDbTest {
protected:
    QString issuedFromPurchase(int line)
    {
        return ly::RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub "
                                                                          "WHERE InOutMainID = ? AND InOutSubID = ?"),
                                                           {purchase, line}))
            .toString();
    }
    QString header(long long id, const char *column)
    {
        return ly::RecordSet::variantText(conn().scalar(QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?")
                                                            .arg(QString::fromLatin1(column)),
                                                        {id}))
            .trimmed();
    }
    long long count(const char *sql, const QVariantList &args = {})
    {
        return conn().scalar(QString::fromLatin1(sql), args).toLongLong();
    }
};

// Saved, re-saved (a quantity, an area and the receiving warehouse changed)
// and deleted: each time stock, batch sources, the register and NowStorage
// are what the documents add up to, and the rebuild agrees.
TEST_F(DbTransferStore, SaveReSaveAndDeleteMoveStockBetweenWarehousesAndAddUp)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "4"), trLine("M2", "3", "A1", "B2", "P1")};
    const long long id = trSaved(d);
    ASSERT_NE(id, 0);
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("6"));
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("4"));
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("5"));
    EXPECT_EQ(stock("M2", "B2", "P1", "02"), QStringLiteral("3"));
    EXPECT_EQ(issuedFromPurchase(2), QStringLiteral("3"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("10"));
    EXPECT_EQ(nowStorage("M2"), QStringLiteral("8"));
    EXPECT_EQ(header(d.inMainId, "OperType"), QStringLiteral("调拨入库"));
    EXPECT_EQ(header(d.outMainId, "OperType"), QStringLiteral("调拨出库"));
    EXPECT_EQ(header(d.inMainId, "WhCode"), QStringLiteral("02"));
    EXPECT_EQ(header(d.outMainId, "OperbillNum"), d.number);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ? AND WhCode = '02'", {d.inMainId}), 1);
    expectDocumentsAddUp("saved");

    const QString inNumber = header(d.inMainId, "BillNum"), outNumber = header(d.outMainId, "BillNum");
    d.lines[1].quantity = *ly::Decimal::parse(QStringLiteral("1"));
    d.lines[0].area2 = QStringLiteral("B2");
    ASSERT_TRUE(trStore().save(d));
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("0"));
    EXPECT_EQ(stock("M1", "B2", "", "02"), QStringLiteral("4"));
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("7"));
    EXPECT_EQ(issuedFromPurchase(2), QStringLiteral("1"));
    EXPECT_EQ(header(d.inMainId, "BillNum"), inNumber) << "kept while its warehouse stays";
    EXPECT_EQ(header(d.outMainId, "BillNum"), outNumber);
    expectDocumentsAddUp("re-saved");

    // Into another warehouse: the receipt moves there and is numbered there.
    d.warehouse2 = QStringLiteral("03");
    for (ly::TransferLine &l : d.lines)
        l.area2.clear();
    ASSERT_TRUE(trStore().save(d));
    EXPECT_EQ(stock("M1", "B2", "", "02"), QStringLiteral("0"));
    EXPECT_EQ(stock("M1", "", "", "03"), QStringLiteral("4"));
    EXPECT_EQ(stock("M2", "", "P1", "03"), QStringLiteral("1"));
    EXPECT_EQ(header(d.inMainId, "WhCode"), QStringLiteral("03"));
    EXPECT_NE(header(d.inMainId, "BillNum"), inNumber);
    EXPECT_EQ(header(d.outMainId, "BillNum"), outNumber);
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("10"));
    expectDocumentsAddUp("moved to another warehouse");

    ASSERT_TRUE(trStore().remove(id));
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("10"));
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("8"));
    EXPECT_EQ(stock("M1", "", "", "03"), QStringLiteral("0"));
    EXPECT_EQ(issuedFromPurchase(2), QStringLiteral("0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID IN (?, ?)", {d.inMainId, d.outMainId}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_MoveSub"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?", {d.inMainId}), 0);
    EXPECT_FALSE(trStore().load(id).has_value());
    expectDocumentsAddUp("deleted");
}

TEST_F(DbTransferStore, LoadGivesBackWhatWasSaved)
{
    TransferDraft d = trDraft();
    d.remark = QStringLiteral("月底调拨");
    d.lines = {trLine("M2", "2.5", "A1", "B1", "P1")};
    trSaved(d);
    const std::optional<TransferDraft> l = trStore().load(d.id);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->number, d.number);
    EXPECT_EQ(l->warehouse1, QStringLiteral("01"));
    EXPECT_EQ(l->whName2, QStringLiteral("备品库"));
    EXPECT_TRUE(l->areas1);
    EXPECT_TRUE(l->areas2);
    EXPECT_EQ(l->inMainId, d.inMainId);
    EXPECT_EQ(l->outMainId, d.outMainId);
    EXPECT_EQ(l->maker, QStringLiteral("张仓管"));
    EXPECT_EQ(l->remark, QStringLiteral("月底调拨"));
    ASSERT_EQ(l->lines.size(), 1);
    EXPECT_EQ(l->lines[0].quantity.toString(), QStringLiteral("2.5"));
    EXPECT_EQ(l->lines[0].areaName2, QStringLiteral("货区B1"));
    EXPECT_EQ(l->lines[0].batch, QStringLiteral("P1"));
    EXPECT_TRUE(l->lines[0].batchManaged);
}

// Each refusal before anything is written, with its exact text and where it
// sends the focus.
TEST_F(DbTransferStore, DraftsTheStoreRefusesWriteNothing)
{
    struct Case {
        const char *what;
        std::function<void(TransferDraft &)> change;
        QString message;
    };
    const Case cases[] = {
        {"no sending warehouse", [](TransferDraft &d) { d.warehouse1.clear(); }, QStringLiteral("调出仓库不能为空!")},
        {"no receiving warehouse", [](TransferDraft &d) { d.warehouse2.clear(); }, QStringLiteral("调入仓库不能为空!")},
        {"the same warehouse", [](TransferDraft &d) { d.warehouse2 = QStringLiteral("01"); },
         QStringLiteral("所选仓库与转入仓库相同!")},
        {"no lines", [](TransferDraft &d) { d.lines.clear(); }, QStringLiteral("单据分录行数不能为零!")},
        {"a negative quantity", [](TransferDraft &d) { d.lines[0].quantity = -d.lines[0].quantity; },
         QStringLiteral("(第 1 条单据分录)-调拨数量不能为负数!")},
        {"no area where the warehouse keeps them", [](TransferDraft &d) { d.lines[0].area2.clear(); },
         QStringLiteral("(第 1 条单据分录)-请先输入转入货区!")},
        {"an area of the other warehouse", [](TransferDraft &d) { d.lines[0].area2 = QStringLiteral("A2"); },
         QStringLiteral("(第 1 条单据分录)-此货区不存在或不属于本仓库或不是末级货区!")},
        {"a batch-managed material without batch", [](TransferDraft &d) { d.lines[0].material = QStringLiteral("M2"); },
         QStringLiteral("(第 1 条单据分录)-此物料是批次管理，批号不能为空!")},
        {"more than the stock", [](TransferDraft &d) { d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("11")); },
         kShortage + QStringLiteral("10")},
        {"a batch of no source", [](TransferDraft &d) { d.lines = {trLine("M2", "1", "A1", "B1", "P9")}; },
         kShortage + QStringLiteral("0")},
        {"two lines beyond the stock together",
         [](TransferDraft &d) { d.lines = {trLine("M1", "6"), trLine("M1", "5", "A1", "B2")}; },
         kShortage + QStringLiteral("10")}, // what the place held before the save
        {"a plan price that is no number", [](TransferDraft &d) { d.lines[0].unreadNumber = QStringLiteral("009"); },
         QStringLiteral("(第 1 条单据分录)-009必须为数字!")},
    };
    const auto before = stockTotals();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransferDraft d = trDraft();
        d.lines = {trLine("M1", "3")};
        c.change(d);
        const BillOutcome o = trStore().save(d);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
    }
    EXPECT_EQ(stockTotals(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_MoveMain"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode IN ('1203', '1206')"), 0);
}

// A swap of the two warehouses on re-save needs in the old receiving
// warehouse both what the receipt's reversal takes back and what the new
// issue takes: judged on both, it is refused and nothing moves.
TEST_F(DbTransferStore, AReSaveIsJudgedOnWhatBothSidesLeaveAPlace)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "4")};
    trSaved(d);
    const auto before = stockTotals();
    TransferDraft swapped = d;
    swapped.warehouse1 = QStringLiteral("02");
    swapped.warehouse2 = QStringLiteral("01");
    swapped.lines = {trLine("M1", "4", "B1", "A1")};
    const BillOutcome o = trStore().save(swapped);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, kShortage + QStringLiteral("0")) << "what the new issue left there";
    EXPECT_EQ(stockTotals(), before);
    expectDocumentsAddUp("after the refused swap");
}

// The guards, each under the lock: audited or posted transfers, audited
// generated documents and a received batch issued onward leave the transfer
// as it is; the generated documents refuse every hand action themselves.
TEST_F(DbTransferStore, GuardsRefuseEditAndDeleteWithTheirMessages)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M2", "3", "A1", "B1", "P1"), trLine("M1", "4")};
    const long long id = trSaved(d);

    EXPECT_EQ(nsStore(ly::otherInKind()).remove(d.inMainId).message, ly::kSystemGeneratedMessage);

    const struct {
        const char *what;
        const char *set;
        const char *reset;
        QString message;
    } cases[] = {
        {"audited", "UPDATE KF_MoveMain SET Checker = '李主管'", "UPDATE KF_MoveMain SET Checker = ''",
         QStringLiteral("该单据已审核或记帐,不能修改或删除!")},
        {"posted", "UPDATE KF_MoveMain SET ChalkitupMan = '王会计'", "UPDATE KF_MoveMain SET ChalkitupMan = ''",
         QStringLiteral("该单据已审核或记帐,不能修改或删除!")},
        {"generated receipt audited", "UPDATE Gy_InOutMain SET KFChecker = '李主管' WHERE BillCode = '1203'",
         "UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1203'",
         QStringLiteral("该单据的系统生成单据已审核或记帐,不能修改或删除!")},
        {"generated issue closed", "UPDATE Gy_InOutMain SET CheckFlag = 1 WHERE BillCode = '1206'",
         "UPDATE Gy_InOutMain SET CheckFlag = 0 WHERE BillCode = '1206'",
         QStringLiteral("该单据的系统生成单据已审核或记帐,不能修改或删除!")},
    };
    const auto before = stockTotals();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn().execute(QString::fromUtf8(c.set));
        EXPECT_EQ(trStore().editable(id).message, c.message);
        TransferDraft again = d;
        again.rowVer = readRowVersion(conn(), QStringLiteral("KF_MoveMain"), QStringLiteral("MoveMainID"), id);
        EXPECT_EQ(trStore().save(again).message, c.message);
        EXPECT_EQ(trStore().remove(id).message, c.message);
        conn().execute(QString::fromUtf8(c.reset));
    }
    EXPECT_EQ(stockTotals(), before);

    // Part of the received batch issued onward from the receiving warehouse.
    ly::NoSourceDraft out = nsDraft(false, "02");
    out.lines = {nsLine("M2", "1", "B1", "P1")};
    nsSaved(ly::otherOutKind(), out);
    EXPECT_EQ(trStore().editable(id).message, QStringLiteral("该单据的批次已有出库,不能修改或删除!"));
    // Unchanged, with the issued line changed in place, with the other one
    // changed in place: each refused, nothing moved.
    const auto issuedBefore = stockTotals();
    for (int changed : {0, 1, 2}) {
        SCOPED_TRACE(changed);
        TransferDraft again = trStore().load(id).value();
        if (changed)
            again.lines[changed - 1].quantity = *ly::Decimal::parse(QStringLiteral("2"));
        EXPECT_EQ(trStore().save(again).message, QStringLiteral("该单据的批次已有出库,不能修改或删除!"));
        EXPECT_EQ(stockTotals(), issuedBefore);
    }
    EXPECT_EQ(trStore().remove(id).message, QStringLiteral("该单据的批次已有出库,不能修改或删除!"));
    expectDocumentsAddUp("after the refusals");
}

// Goods without batch issued onward from the receiving warehouse: taking
// the receipt back would leave it below zero, so the delete is refused by
// the stock change and rolled back.
TEST_F(DbTransferStore, ADeleteTheReceivingStockNoLongerCoversRollsBack)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "4")};
    const long long id = trSaved(d);
    ly::NoSourceDraft out = nsDraft(false, "02");
    out.lines = {nsLine("M1", "3", "B1")};
    nsSaved(ly::otherOutKind(), out);
    const auto before = stockTotals();
    EXPECT_EQ(trStore().remove(id).message, kShortage + QStringLiteral("1"));
    EXPECT_EQ(stockTotals(), before);
    EXPECT_TRUE(trStore().load(id).has_value());
}

TEST_F(DbTransferStore, AuditAndUnauditAreConditionalUpdates)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "1")};
    const long long id = trSaved(d);
    EXPECT_EQ(trStore().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));
    EXPECT_TRUE(trStore().audit(id));
    EXPECT_EQ(trStore().load(id)->checker, QStringLiteral("张仓管"));
    EXPECT_EQ(trStore().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    conn().execute(QStringLiteral("UPDATE KF_MoveMain SET ChalkitupMan = '王会计'"));
    EXPECT_EQ(trStore().unaudit(id).message, QStringLiteral("该单据已记帐,不能弃审!"));
    conn().execute(QStringLiteral("UPDATE KF_MoveMain SET ChalkitupMan = ''"));
    EXPECT_TRUE(trStore().unaudit(id));
    EXPECT_TRUE(trStore().load(id)->checker.isEmpty());
}

// A draft loaded before another workstation saved the transfer again is
// refused rather than reversing what it no longer shows.
TEST_F(DbTransferStore, AStaleDraftIsRefused)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "1")};
    trSaved(d);
    TransferDraft stale = trStore().load(d.id).value();
    TransferDraft fresh = stale;
    fresh.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("2"));
    ASSERT_TRUE(trStore().save(fresh));
    EXPECT_EQ(trStore().save(stale).message, ly::kDocumentChangedMessage);
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("2"));
}

// A re-save that keeps every line's place writes only what changed: one
// quantity of three, then nothing at all; the untouched lines keep their
// register rows and everything still adds up.
TEST_F(DbTransferStore, AReSaveOfOneChangedLineOfManyAddsUp)
{
    receipt({{"M1", "10", "A2"}, {"M2", "5", "A2", "P2"}});
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "1"), trLine("M2", "2", "A1", "B1", "P1"), trLine("M2", "3", "A2", "B2", "P2"),
               trLine("M1", "4", "A2", "B2")};
    const long long id = trSaved(d);
    d.lines[1].quantity = *ly::Decimal::parse(QStringLiteral("5"));
    d.lines[1].money = *ly::Decimal::parse(QStringLiteral("10"));
    ASSERT_TRUE(trStore().save(d));
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("3"));
    EXPECT_EQ(stock("M2", "B1", "P1", "02"), QStringLiteral("5"));
    EXPECT_EQ(stock("M2", "B2", "P2", "02"), QStringLiteral("3"));
    EXPECT_EQ(issuedFromPurchase(2), QStringLiteral("5"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?", {d.inMainId}), 2);
    EXPECT_EQ(trStore().load(id)->lines[1].money.toString(), QStringLiteral("10"));
    expectDocumentsAddUp("one line changed");
    const auto before = stockTotals();
    ASSERT_TRUE(trStore().save(d));
    EXPECT_EQ(stockTotals(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_MoveSub WHERE MoveMainID = ?", {id}), 4);
    expectDocumentsAddUp("nothing changed");
}

// A re-save writes only the header columns whose values change, RowVer
// moving on each of the three headers all the same: another maker's save
// writes the makers alone, an unchanged one nothing else, a new date and
// receiving warehouse reach the generated documents; every other column of
// the three headers stays as stored.
TEST_F(DbTransferStore, AReSaveWritesOnlyTheHeaderColumnsThatChange)
{
    TransferDraft d = trDraft();
    d.remark = QStringLiteral("月底调拨");
    d.lines = {trLine("M1", "4"), trLine("M2", "3", "A1", "B2", "P1")};
    trSaved(d);
    // Each header by its table and id (the tables number apart).
    const std::map<std::pair<QString, long long>, QString> names{
        {{QStringLiteral("KF_MoveMain"), d.id}, QStringLiteral("transfer")},
        {{QStringLiteral("Gy_InOutMain"), d.inMainId}, QStringLiteral("receipt")},
        {{QStringLiteral("Gy_InOutMain"), d.outMainId}, QStringLiteral("issue")}};
    using Columns = std::map<QString, QStringList>; // header -> column names, in lower case
    const auto stored = [&] {
        std::map<QString, std::map<QString, QString>> out;
        for (const auto &[key, name] : names) {
            const ly::RecordSet rs = conn().query(
                key.first == u"KF_MoveMain" ? QStringLiteral("SELECT * FROM KF_MoveMain WHERE MoveMainID = ?")
                                            : QStringLiteral("SELECT * FROM Gy_InOutMain WHERE InOutMainID = ?"),
                {key.second});
            for (int c = 0; c < rs.fieldCount(); ++c)
                out[name][rs.fieldName(c).toLower()] = rs.text(0, c);
        }
        return out;
    };
    struct Case {
        const char *what;
        QString maker;
        std::function<void(TransferDraft &)> change;
        Columns written;
    };
    const Case cases[] = {
        {"another maker", QStringLiteral("李仓管"), [](TransferDraft &) {},
         {{"transfer", {"maker"}}, {"receipt", {"maker"}}, {"issue", {"maker"}}}},
        {"nothing changed", QStringLiteral("李仓管"), [](TransferDraft &) {},
         {{"transfer", {}}, {"receipt", {}}, {"issue", {}}}},
        {"a new date and receiving warehouse", QStringLiteral("李仓管"),
         [](TransferDraft &x) {
             x.date = QDate(2024, 4, 20);
             x.warehouse2 = QStringLiteral("03");
             for (ly::TransferLine &l : x.lines)
                 l.area2.clear();
         },
         {{"transfer", {"billdate", "whcode2"}}, {"receipt", {"billdate", "billnum", "whcode"}}, {"issue", {"billdate"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = stored();
        TransferDraft edited = trStore().load(d.id).value();
        c.change(edited);
        ly::WarehouseContext ctx = context();
        ctx.operatorName = c.maker;
        Columns written;
        conn().setStatementTrace([&](const ly::TracedStatement &st) {
            static const QRegularExpression update(QStringLiteral("^UPDATE (KF_MoveMain|Gy_InOutMain) SET (.*) WHERE"));
            const QRegularExpressionMatch m = update.match(st.sql);
            if (!m.hasMatch())
                return;
            // Both generated headers changed alike are written by one
            // statement naming both.
            const int headers = st.sql.endsWith(QStringLiteral("IN (?, ?)")) ? 2 : 1;
            QStringList sets = m.captured(2).split(QStringLiteral(", "));
            EXPECT_EQ(sets.takeLast(), QStringLiteral("RowVer = RowVer + 1"));
            for (int h = 1; h <= headers; ++h) {
                const auto which = names.find({m.captured(1), st.values.at(st.values.size() - h).toLongLong()});
                ASSERT_NE(which, names.end()) << st.sql.toStdString();
                QStringList &columns = written[which->second];
                EXPECT_TRUE(columns.isEmpty()) << "written once: " << which->second.toStdString();
                for (const QString &set : sets)
                    columns << set.section(u' ', 0, 0).toLower();
                columns.sort();
            }
        });
        const BillOutcome o = ly::TransferStore(conn(), ctx).save(edited);
        conn().setStatementTrace({});
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(written, c.written);
        const auto after = stored();
        for (const auto &[name, row] : before)
            for (const auto &[column, value] : row) {
                SCOPED_TRACE((name + u'.' + column).toStdString());
                if (column == u"rowver")
                    EXPECT_EQ(after.at(name).at(column).toLongLong(), value.toLongLong() + 1);
                else if (c.written.at(name).contains(column))
                    EXPECT_NE(after.at(name).at(column), value);
                else
                    EXPECT_EQ(after.at(name).at(column), value);
            }
    }
    const TransferDraft l = trStore().load(d.id).value();
    EXPECT_EQ(l.maker, QStringLiteral("李仓管"));
    EXPECT_EQ(l.date, QDate(2024, 4, 20));
    EXPECT_EQ(header(d.inMainId, "WhCode"), QStringLiteral("03"));
    EXPECT_EQ(header(d.outMainId, "Maker"), QStringLiteral("李仓管"));
    for (const long long id : {d.inMainId, d.outMainId})
        EXPECT_EQ(conn().query(QStringLiteral("SELECT BillDate FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).date(u"BillDate"),
                  QDate(2024, 4, 20));
    EXPECT_EQ(stock("M1", "", "", "03"), QStringLiteral("4"));
    expectDocumentsAddUp("re-saved header by header");
}

// One line of four edited (every value it keeps beside its place) is
// changed in place: the other lines' rows of the transfer and both generated
// documents stay exactly as they were, the changed line's rows hold the new
// values under their keys, and only its difference moves the stock and the
// batch's source. A changed line its checks refuse is refused as a save of
// the whole transfer would refuse it, naming its line, and nothing moves.
TEST_F(DbTransferStore, AnEditedLineIsChangedInPlaceAndTheOthersStayAsStored)
{
    receipt({{"M1", "10", "A2"}, {"M2", "5", "A2", "P2"}});
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "1"), trLine("M2", "2", "A1", "B1", "P1"), trLine("M2", "3", "A2", "B2", "P2"),
               trLine("M1", "4", "A2", "B2")};
    trSaved(d);
    // Every stored row of the three tables and the register, by line.
    const auto rows = [&](int line) {
        QStringList out;
        const auto dump = [&](const QString &sql, const QVariantList &args) {
            const ly::RecordSet rs = conn().query(sql, args);
            for (int r = 0; r < rs.recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs.fieldCount(); ++c)
                    cells << rs.fieldName(c).toLower() + u'=' + rs.text(r, c);
                out << cells.join(u' ');
            }
        };
        dump(QStringLiteral("SELECT * FROM KF_MoveSub WHERE MoveMainID = ? AND MoveSubID = ?"), {d.id, line});
        dump(QStringLiteral("SELECT * FROM Gy_InoutSub WHERE InOutMainID IN (?, ?) AND InOutSubID = ? "
                            "ORDER BY InOutMainID"),
             {d.inMainId, d.outMainId, line});
        dump(QStringLiteral("SELECT * FROM KF_Batch WHERE FatherTableNum = ? AND SubTableNum = ?"), {d.inMainId, line});
        return out;
    };
    const QStringList kept[] = {rows(1), rows(3), rows(4)};
    const QStringList batchOfLine2 = rows(2).filter(QStringLiteral("fathertablenum="));

    TransferDraft edited = d;
    ly::TransferLine &l = edited.lines[1];
    l.quantity = *ly::Decimal::parse(QStringLiteral("5"));
    l.price = *ly::Decimal::parse(QStringLiteral("2.5"));
    l.planPrice = *ly::Decimal::parse(QStringLiteral("1.5"));
    l.planMoney = *ly::Decimal::parse(QStringLiteral("7.5"));
    l.money = *ly::Decimal::parse(QStringLiteral("12.5"));
    l.invalidDate = QDate(2025, 6, 30);
    ASSERT_TRUE(trStore().save(edited));
    EXPECT_EQ(rows(1), kept[0]);
    EXPECT_EQ(rows(3), kept[1]);
    EXPECT_EQ(rows(4), kept[2]);
    EXPECT_EQ(rows(2).filter(QStringLiteral("fathertablenum=")), batchOfLine2) << "its register row stays";
    EXPECT_EQ(count("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?", {d.inMainId}), 2);
    const ly::RecordSet moved = conn().query(
        QStringLiteral("SELECT Quan, Price, PlanPrice, PlanMoney, EMoney, InvalidDate FROM KF_MoveSub "
                       "WHERE MoveMainID = ? AND MoveSubID = 2"),
        {d.id});
    EXPECT_EQ(moved.dec(u"Quan").toString(), QStringLiteral("5"));
    EXPECT_EQ(moved.dec(u"Price").toString(), QStringLiteral("2.5"));
    EXPECT_EQ(moved.dec(u"PlanPrice").toString(), QStringLiteral("1.5"));
    EXPECT_EQ(moved.dec(u"PlanMoney").toString(), QStringLiteral("7.5"));
    EXPECT_EQ(moved.dec(u"EMoney").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(moved.date(u"InvalidDate"), QDate(2025, 6, 30));
    const ly::RecordSet sides = conn().query(
        QStringLiteral("SELECT InOutMainID, FactReceiptQuan, FactIssueQuan, EMoney, IssueMoney, Price, InvalidDate "
                       "FROM Gy_InoutSub WHERE InOutMainID IN (?, ?) AND InOutSubID = 2"),
        {d.inMainId, d.outMainId});
    ASSERT_EQ(sides.recordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const bool in = sides.toInt64(r, 0) == d.inMainId;
        EXPECT_EQ(sides.dec(r, in ? 1 : 2).toString(), QStringLiteral("5"));
        EXPECT_EQ(sides.dec(r, in ? 3 : 4).toString(), QStringLiteral("12.5"));
        EXPECT_EQ(sides.dec(r, 5).toString(), QStringLiteral("2.5"));
        EXPECT_EQ(sides.date(r, 6), QDate(2025, 6, 30));
    }
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("3"));
    EXPECT_EQ(stock("M2", "B1", "P1", "02"), QStringLiteral("5"));
    EXPECT_EQ(issuedFromPurchase(2), QStringLiteral("5"));
    expectDocumentsAddUp("one line changed in place");

    struct Case {
        const char *what;
        std::function<void(ly::TransferLine &)> change;
        QString message;
    };
    const Case cases[] = {
        {"a negative quantity", [](ly::TransferLine &x) { x.quantity = -x.quantity; },
         QStringLiteral("(第 3 条单据分录)-调拨数量不能为负数!")},
        {"a zero quantity", [](ly::TransferLine &x) { x.quantity = ly::Decimal(); },
         QStringLiteral("(第 3 条单据分录)-数量不能为0!")},
        {"a price its column cannot hold",
         [](ly::TransferLine &x) { x.price = *ly::Decimal::parse(QStringLiteral("100000000000")); },
         QStringLiteral("单据中第  3 行分录录入数据超出允许范围!")},
        // Told what the place holds before the save, not with the line's own
        // quantity counted back.
        {"more than the batch holds", [](ly::TransferLine &x) { x.quantity = *ly::Decimal::parse(QStringLiteral("6")); },
         kShortage + QStringLiteral("2")},
        // "abc" typed over a stored 0 reads as 0: the line counts as changed
        // all the same, as a new save would refuse it.
        {"abc in the plan price", [](ly::TransferLine &x) { x.unreadNumber = QStringLiteral("009"); },
         QStringLiteral("(第 3 条单据分录)-009必须为数字!")},
        {"abc in the plan money", [](ly::TransferLine &x) { x.unreadNumber = QStringLiteral("011"); },
         QStringLiteral("(第 3 条单据分录)-011必须为数字!")},
    };
    const auto before = stockTotals();
    TransferDraft stored = *trStore().load(d.id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TransferDraft refused = stored;
        c.change(refused.lines[2]);
        const BillOutcome o = trStore().save(refused);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(rows(1), kept[0]);
        EXPECT_EQ(rows(3), kept[1]);
    }
    EXPECT_EQ(stockTotals(), before);
    expectDocumentsAddUp("after the refusals");

    // A line typed over with its own values is checked as a new one is, but
    // for what a cell asks of a row entered, which the window confirms with
    // the cells it keeps: its receiving area given areas below it since is
    // still its area, and one gone is refused in the cell's words. Lines not
    // typed into are left as checked when they were saved.
    conn().execute(QStringLiteral("UPDATE KF_MArea SET endflag = 0 WHERE WhCode = '02' AND MArea = 'B2'"));
    TransferDraft typed = stored;
    typed.lines[2].typed = true;
    TransferDraft gone = typed;
    gone.lines[2].area2 = QStringLiteral("B9");
    EXPECT_EQ(trStore().save(gone).message, QStringLiteral("(第 3 条单据分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    const BillOutcome o = trStore().save(typed);
    EXPECT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(rows(1), kept[0]);
    EXPECT_EQ(stockTotals(), before);
}

// A warehouse closed for the accounting period after the last closed one
// refuses transfers of that period on its side, the sending side told first.
TEST_F(DbTransferStore, AClosedWarehouseRefusesTransfersOfItsPeriodOnEitherSide)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 3"));
    const struct {
        const char *closed;
        QString message;
    } cases[] = {
        {"'01', '02'", QStringLiteral("调出仓库在所选会计期间已经结帐,不能再填制单据!")},
        {"'02'", QStringLiteral("调入仓库在所选会计期间已经结帐,不能再填制单据!")},
        {"''", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.closed);
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = CASE WHEN WhCode IN (%1) THEN 1 ELSE 0 END")
                           .arg(QString::fromLatin1(c.closed)));
        TransferDraft d = trDraft();
        d.lines = {trLine("M1", "1")};
        const BillOutcome o = trStore().save(d);
        EXPECT_EQ(o.message, c.message.isEmpty() ? QStringLiteral("单据存盘完毕! 单据号:") + d.number : c.message);
    }
}

// A warehouse being counted moves no stock, whichever side of a transfer it
// is on; a saved transfer is neither re-saved nor deleted meanwhile.
TEST_F(DbTransferStore, AWarehouseBeingCountedRefusesTransfersOnEitherSide)
{
    TransferDraft saved = trDraft();
    saved.lines = {trLine("M1", "1")};
    trSaved(saved);
    for (const char *frozen : {"01", "02"}) {
        SCOPED_TRACE(frozen);
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = CASE WHEN WhCode = ? THEN 1 ELSE 0 END"),
                       {QString::fromLatin1(frozen)});
        TransferDraft d = trDraft();
        d.lines = {trLine("M1", "1")};
        EXPECT_EQ(trStore().save(d).message, QStringLiteral("该仓库正在盘点,不能出入库!"));
        EXPECT_EQ(trStore().remove(saved.id).message, QStringLiteral("该仓库正在盘点,不能出入库!"));
    }
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 0"));
    EXPECT_TRUE(trStore().remove(saved.id));
    expectDocumentsAddUp("after the freeze");
}

// A new transfer takes the ids of its three documents (the transfer's own
// family and two of the warehouse documents') in one statement. On the
// shared server the session they are taken on may be lost before the take or
// after it: the save goes on, on a fresh session; when the fresh one is lost
// too the save is refused and nothing of it is written.
TEST_F(DbTransferStore, ANewTransfersIdsAreOneTakeThatOutlivesALostSession)
{
    int takes = 0;
    std::function<void()> atTake, afterTake;
    bool taken = false;
    conn().setStatementTrace([&](const ly::TracedStatement &st) {
        if (st.sql.contains(QStringLiteral("IDNow"))) {
            ++takes;
            taken = true;
            if (atTake)
                atTake();
        } else if (taken && afterTake) {
            std::exchange(afterTake, {})();
        }
    });
    const auto save = [&](const char *material) {
        takes = 0;
        taken = false;
        TransferDraft d = trDraft();
        d.lines = {trLine(material, "1")};
        const BillOutcome o = trStore().save(d);
        return std::pair{o, d};
    };
    {
        const auto [o, d] = save("M1");
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(takes, 1);
        EXPECT_GT(d.id, 0);
        EXPECT_GT(d.inMainId, 0);
        EXPECT_EQ(d.outMainId, d.inMainId + 1) << "two of one family, in the order asked";
    }
    if (!isPostgres()) {
        conn().setStatementTrace({});
        return;
    }

    const std::unique_ptr<ly::Connection> killer = openSecond();
    const long long mine = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    const auto endIdSession = [&] {
        killer->query(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND usename = current_user "
                                     "AND pid <> pg_backend_pid() AND pid <> CAST(? AS integer)"),
                      {mine});
    };
    const auto documents = [&] {
        return count("SELECT COUNT(*) FROM KF_MoveMain") * 100 + count("SELECT COUNT(*) FROM Gy_InOutMain");
    };

    // Ended between the take and the commit: this save is kept, and the
    // next one finds the session lost and takes on a fresh one.
    afterTake = endIdSession;
    for (const int sent : {1, 2}) {
        const auto [o, d] = save("M1");
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(takes, sent);
    }
    // Ended just before the take reaches it: taken again once.
    bool once = true;
    atTake = [&] {
        if (std::exchange(once, false))
            endIdSession();
    };
    {
        const auto [o, d] = save("M1");
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(takes, 2);
    }
    expectDocumentsAddUp("saved over lost id sessions");

    // Every session ended before the take: refused, nothing written, the
    // stock and the numbers where they were.
    atTake = endIdSession;
    const long long before = documents();
    const QString stockBefore = stock("M1", "A1", "", "01");
    const QString next = trStore().previewNumber();
    {
        const auto [o, d] = save("M1");
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("帐套数据库连接失败!"));
        EXPECT_EQ(takes, 2);
    }
    conn().setStatementTrace({});
    EXPECT_EQ(documents(), before);
    EXPECT_EQ(stock("M1", "A1", "", "01"), stockBefore);
    EXPECT_EQ(trStore().previewNumber(), next);
    expectDocumentsAddUp("refused");
}

// A re-save of a loaded transfer with one line changed sends a fixed number
// of statements whatever its line count: each row it needs read once, in the
// transaction, under the locks its guards take (the batches of both sides,
// each with its sources and then what it holds beyond them).
TEST_F(DbTransferStore, AReSaveOfOneChangedLineSendsAFixedNumberOfStatements)
{
    const auto sentBy = [&](int lines) {
        TransferDraft d = trDraft();
        for (int i = 0; i < lines; ++i)
            d.lines.append(trLine("M2", "0.01", "A1", "B1", "P1"));
        trSaved(d);
        TransferDraft edited = trStore().load(d.id).value();
        edited.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("0.02"));
        QStringList traced;
        conn().setStatementTrace([&](const ly::TracedStatement &st) { traced << st.sql; });
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = trStore().save(edited);
        const unsigned long long sent = conn().statementCount() - before;
        conn().setStatementTrace({});
        EXPECT_TRUE(o) << o.message.toStdString();
        return std::pair{sent, traced.join(u'\n').toStdString()};
    };
    const auto [few, fewTrace] = sentBy(2);
    const auto [many, manyTrace] = sentBy(12);
    EXPECT_EQ(few, many) << manyTrace;
    EXPECT_EQ(few, 16u) << fewTrace;
    expectDocumentsAddUp("re-saved");
}

// An audit and an unaudit take the transfer's row by their update, which on
// PostgreSQL gives back the booking that the guards' one statement read
// first: the right with its log row, that statement and the update, with
// the transaction's begin and commit. SQLite reads the headers before the
// guards' rows.
TEST_F(DbTransferStore, AnAuditAndAnUnauditSendAFixedNumberOfStatements)
{
    TransferDraft d = trDraft();
    d.lines.append(trLine("M2", "0.01", "A1", "B1", "P1"));
    trSaved(d);
    for (const bool auditing : {true, false}) {
        QStringList traced;
        conn().setStatementTrace([&](const ly::TracedStatement &st) { traced << st.sql; });
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = auditing ? trStore().audit(d.id) : trStore().unaudit(d.id);
        const unsigned long long sent = conn().statementCount() - before;
        conn().setStatementTrace({});
        EXPECT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(sent, isPostgres() ? 5u : 6u) << traced.join(u'\n').toStdString();
    }
}
