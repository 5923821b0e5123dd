#include "sales/deliveries/RoadLadingFixture.h"

#include "db/Decimal.h"
#include "db/RowVersion.h"

#include <QMutex>

using namespace ly;

using DbRoadLadingStore = RoadLadingDbTest;

// A new lading takes its number and a 64-bit id from the counters of "1605"
// inside its save; the clerk is its maker, nobody its auditor; an empty
// return date is NULL; the quantity is stored as typed, and one of more
// decimals than the account keeps is refused at its field, never rounded.
TEST_F(DbRoadLadingStore, ANewLadingIsNumberedAndStoredAsTyped)
{
    conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 5000000000 WHERE BillCode = '1605'"));
    RoadLadingDraft d = lading();
    d.quantity = QStringLiteral(" 12.345 ");
    const BillOutcome beyond = RoadLadingStore(conn(), clerk()).save(d);
    EXPECT_EQ(beyond.message, QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(beyond.field, 5); // 数量
    EXPECT_EQ(d.id, 0);
    d.quantity = QStringLiteral(" 12.34 ");
    const BillOutcome o = RoadLadingStore(conn(), clerk()).save(d);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(d.id, 5000000000LL);
    EXPECT_TRUE(d.number.startsWith(u"QYTD")) << d.number.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    const RecordSet rs = row(d.id);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.trimmed(u"roadladingnum"), d.number);
    EXPECT_EQ(rs.date(u"sendDate"), QDate(2024, 4, 15));
    EXPECT_TRUE(rs.isNull(u"returndate"));
    EXPECT_EQ(rs.dec(u"quantity"), Decimal::fromString(QStringLiteral("12.34")));
    EXPECT_EQ(rs.trimmed(u"Maker"), QStringLiteral("李调度"));
    EXPECT_EQ(rs.trimmed(u"Checker"), QString());
    EXPECT_EQ(rs.trimmed(u"sourceName"), QStringLiteral("深圳艾睿"));
    EXPECT_EQ(rs.trimmed(u"model"), QStringLiteral("SOIC8"));
    EXPECT_EQ(rs.trimmed(u"TranCompanyName"), QStringLiteral("顺丰速运"));

    // The next one gets the next number and id.
    RoadLadingDraft next = lading();
    ASSERT_TRUE(RoadLadingStore(conn(), clerk()).save(next).ok);
    EXPECT_EQ(next.id, 5000000001LL);
    EXPECT_NE(next.number, d.number);
}

// What a save refuses writes nothing and takes no number; one return date
// equal to the send date passes.
TEST_F(DbRoadLadingStore, RefusedSavesWriteNothing)
{
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");
    struct Case {
        const char *send, *back, *quantity;
        QString message;
        int field;
    } cases[] = {
        {"2024-04-15", "2024-04-14", "1", QStringLiteral("返回日期不能小于发车日期"), 6},
        {"2024-02-30", "", "1", QStringLiteral("非法公历日期!(格式:") + today + QStringLiteral(")"), 0},
        {"", "", "1", QStringLiteral("非法公历日期!(格式:") + today + QStringLiteral(")"), 0},
        {"2024-04-15", "soon", "1", QStringLiteral("非法公历日期!(格式:") + today + QStringLiteral(")"), 6},
        {"2024-04-15", "", "12abc", QStringLiteral("数量必须为数字!"), 5},
        {"2024-04-15", "", "1e15", QStringLiteral("数量必须为数字!"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        RoadLadingDraft d = lading(c.send, c.back);
        d.quantity = QString::fromLatin1(c.quantity);
        const BillOutcome o = RoadLadingStore(conn(), clerk()).save(d);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(d.id, 0);
    }
    EXPECT_FALSE(conn().scalar(QStringLiteral("SELECT 1 FROM Tr_roadlading")).isValid());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1605'")).toLongLong(), 1);
    const long long id = saved(lading("2024-04-15", "2024-04-15"));
    EXPECT_EQ(row(id).date(u"returndate"), QDate(2024, 4, 15));
}

// An edit-save rewrites the lading with the editor as maker and never
// touches its auditor; it is refused when the lading was audited, deleted
// or saved by another user since it was loaded.
TEST_F(DbRoadLadingStore, AnEditSaveIsRefusedOnceAnotherUserActed)
{
    const long long id = saved();
    RoadLadingDraft d = lading();
    d.id = id;
    d.rowVersion = readRowVersion(conn(), QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), id);
    d.materialCode = QStringLiteral("M02");
    d.remark = QStringLiteral("改车");
    RoadLadingDraft mine = d;
    ASSERT_TRUE(RoadLadingStore(conn(), auditor()).save(mine).ok);
    EXPECT_EQ(row(id).trimmed(u"Maker"), QStringLiteral("张经理"));
    EXPECT_EQ(row(id).trimmed(u"model"), QStringLiteral("DIP8"));

    // The version d was loaded with is stale now.
    RoadLadingDraft stale = d;
    EXPECT_EQ(RoadLadingStore(conn(), clerk()).save(stale).message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));

    // Audited by another workstation after it was loaded: refused under the lock.
    RoadLadingDraft fresh = mine;
    fresh.remark = QStringLiteral("再改");
    const auto other = openSecond();
    ASSERT_TRUE(RoadLadingStore(*other, auditor()).audit(id).ok);
    EXPECT_EQ(RoadLadingStore(conn(), clerk()).save(fresh).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(row(id).trimmed(u"remark"), QStringLiteral("改车"));
    EXPECT_EQ(row(id).trimmed(u"Checker"), QStringLiteral("张经理"));

    // Unaudited, then deleted by another workstation.
    ASSERT_TRUE(RoadLadingStore(*other, auditor()).unaudit(id).ok);
    ASSERT_EQ(RoadLadingStore(*other, auditor()).remove(id), RoadLadingRemoval::Deleted);
    EXPECT_EQ(RoadLadingStore(conn(), clerk()).save(fresh).message, QStringLiteral("此提货单已被其他用户删除!"));
    EXPECT_FALSE(conn().scalar(QStringLiteral("SELECT 1 FROM Tr_roadlading")).isValid());
}

// Audit, unaudit and delete in every state, each deciding by its own
// statement's row count.
TEST_F(DbRoadLadingStore, AuditUnauditAndDeleteTellTheState)
{
    const long long id = saved();
    const long long gone = id + 1000;
    RoadLadingStore store(conn(), auditor());
    struct Step {
        const char *action;
        long long id;
        const char *message;
        const char *checker;
    } steps[] = {
        {"unaudit", id, "该单据已弃审,不能再弃审!", ""},
        {"audit", id, "审核完毕!", "张经理"},
        {"audit", id, "该单据已审核确认,不能再审核!", "张经理"},
        {"unaudit", id, "弃审完毕!", ""},
        {"audit", gone, "该单据可能被其他用户删除!", ""},
        {"unaudit", gone, "该单据可能被其他用户删除!", ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + s.message);
        const BillOutcome o = std::string(s.action) == "audit" ? store.audit(s.id) : store.unaudit(s.id);
        EXPECT_EQ(o.message, QString::fromUtf8(s.message));
        EXPECT_EQ(row(id).trimmed(u"Checker"), QString::fromUtf8(s.checker));
    }
    ASSERT_TRUE(store.audit(id).ok);
    EXPECT_EQ(store.remove(id), RoadLadingRemoval::Audited);
    ASSERT_TRUE(store.unaudit(id).ok);
    EXPECT_EQ(store.remove(id), RoadLadingRemoval::Deleted);
    EXPECT_EQ(store.remove(id), RoadLadingRemoval::Gone);
}

// A lading whose row another workstation holds (an edit-save under way):
// every action that would change it says it is busy, and a lost connection
// is told as such.
TEST_F(DbRoadLadingStore, EveryActionOnAHeldLadingSaysItIsBusy)
{
    const long long id = saved();
    RoadLadingDraft loaded = lading();
    loaded.id = id;
    loaded.rowVersion = readRowVersion(conn(), QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), id);
    expectSharedFailureMessages(QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), id, {
        {"edit", [&](Connection &c) { RoadLadingDraft d = loaded; return RoadLadingStore(c, clerk()).save(d).message; }},
        {"audit", [&](Connection &c) { return RoadLadingStore(c, auditor()).audit(id).message; }},
        {"delete", [&](Connection &c) { RoadLadingStore(c, clerk()).remove(id); return QString(); }},
    });
    EXPECT_EQ(row(id).recordCount(), 1);
    EXPECT_EQ(row(id).trimmed(u"Checker"), QString());
    ASSERT_TRUE(RoadLadingStore(conn(), auditor()).audit(id).ok);
    expectSharedFailureMessages(QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), id, {
        {"unaudit", [&](Connection &c) { return RoadLadingStore(c, auditor()).unaudit(id).message; }},
    });
    EXPECT_EQ(row(id).trimmed(u"Checker"), QStringLiteral("张经理"));
}

// Two audits at once: one audits, the other is told the lading is audited.
// An audit racing an edit-save: the audit always goes through; the save
// either came first (its text stays, audited after it) or is refused and
// leaves the lading as it was. Never an audited lading changed.
TEST_F(DbRoadLadingStore, ConcurrentAuditsAndEditsKeepAnAuditedLadingUnchanged)
{
    const long long id = saved();
    QStringList told(2);
    QStringList failures = runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        told[w] = RoadLadingStore(c, w == 0 ? auditor() : clerk()).audit(id).message;
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
    told.sort();
    EXPECT_EQ(told, QStringList({QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核确认,不能再审核!")}));

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const long long lid = saved();
        RoadLadingDraft edit = lading();
        edit.id = lid;
        edit.rowVersion = readRowVersion(conn(), QStringLiteral("Tr_roadlading"), QStringLiteral("roadladingId"), lid);
        edit.remark = QStringLiteral("改过");
        BillOutcome saveOutcome, auditOutcome;
        failures = runOnWorkstations(params(), 2, [&](Connection &c, int w) {
            if (w == 0)
                saveOutcome = RoadLadingStore(c, clerk()).save(edit);
            else
                auditOutcome = RoadLadingStore(c, auditor()).audit(lid);
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
        EXPECT_EQ(auditOutcome.message, QStringLiteral("审核完毕!"));
        const RecordSet rs = row(lid);
        EXPECT_EQ(rs.trimmed(u"Checker"), QStringLiteral("张经理"));
        if (saveOutcome.ok) {
            EXPECT_EQ(rs.trimmed(u"remark"), QStringLiteral("改过"));
        } else {
            EXPECT_EQ(saveOutcome.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
            EXPECT_EQ(rs.trimmed(u"remark"), QString());
        }
    }
}
