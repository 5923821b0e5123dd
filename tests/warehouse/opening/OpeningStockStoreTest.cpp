#include "warehouse/opening/OpeningStockFixture.h"

#include "core/DocumentFailure.h"
#include "db/Connection.h"

using ly::BillOutcome;
using ly::OpeningStockDraft;

namespace {

const QDate kExpiry(2025, 6, 30);

} // namespace

class DbOpeningStockStore : public OpeningStockDbTest {};

// A bill with plain, area, batch and expiry lines is stored line by line
// with one opening row (isqc 0) per batch line, reads back as it was typed,
// and moves no stock; a re-save replaces lines and opening rows from line 1
// and leaves a receipt's register row of the same header id alone; the
// delete removes the bill and only its own register rows.
TEST_F(DbOpeningStockStore, SaveEditAndDeleteKeepLinesAndOpeningBatchRowsTogether)
{
    OpeningStockDraft d = bill();
    d.supplier = QString(); // none: stays NULL
    d.lines = {line("M1", "10", "A1"), line("M2", "5", "A2", "B1"), line("M3", "3", "A1", "B7", kExpiry)};
    const long long id = saved(d);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(d.number.startsWith(QStringLiteral("QCK"))) << d.number.toStdString();
    EXPECT_EQ(storedLines(id), (QStringList{"1|M1|A1||10|2|20|", "2|M2|A2|B1|5|2|10|",
                                            "3|M3|A1|B7|3|2|6|2025-06-30"}));
    EXPECT_EQ(batchRows(id), (QStringList{"0|2|01|M2|B1", "0|3|01|M3|B7"}));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toInt(), 0);
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT SupplierCode FROM Kf_StartMain WHERE StartMainId = ?"), {id}).isNull());

    const std::optional<OpeningStockDraft> loaded = store().load(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number, d.number);
    EXPECT_EQ(loaded->whName, QStringLiteral("成品库"));
    EXPECT_TRUE(loaded->warehouseAreas);
    ASSERT_EQ(loaded->lines.size(), 3);
    EXPECT_EQ(loaded->lines[1].areaName, QStringLiteral("货区A2"));
    EXPECT_TRUE(loaded->lines[2].shelfLife);
    EXPECT_EQ(loaded->maker, QStringLiteral("张仓管"));

    conn().insertRow(QStringLiteral("KF_Batch"), {{QStringLiteral("FatherTableNum"), id}, {QStringLiteral("SubTableNum"), 1},
                                                  {QStringLiteral("isqc"), 1}, {QStringLiteral("WhCode"), QStringLiteral("01")},
                                                  {QStringLiteral("MNumber"), QStringLiteral("M2")},
                                                  {QStringLiteral("BatchNum"), QStringLiteral("R1")}});
    OpeningStockDraft edit = *loaded;
    edit.lines = {line("M2", "7", "A1", "B2")};
    ASSERT_TRUE(store().save(edit));
    EXPECT_EQ(edit.id, id);
    EXPECT_EQ(edit.number, d.number);
    EXPECT_EQ(storedLines(id), QStringList{"1|M2|A1|B2|7|2|14|"});
    EXPECT_EQ(batchRows(id), (QStringList{"0|1|01|M2|B2", "1|1|01|M2|R1"}));

    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartMain WHERE StartMainId = ?"), {id}).toInt(), 0);
    EXPECT_TRUE(storedLines(id).isEmpty());
    EXPECT_EQ(batchRows(id), QStringList{"1|1|01|M2|R1"});
}

// What the save checks of every line, against the material and the
// warehouse as stored: the first refusal names its line and cell.
TEST_F(DbOpeningStockStore, EveryLineIsCheckedAgainstItsMaterialAndWarehouse)
{
    struct Case {
        const char *what;
        const char *warehouse;
        ly::OpeningStockLine bad;
        QString message;
        const char *column;
    };
    ly::OpeningStockLine unread = line("M1", "1");
    unread.unreadNumber = QStringLiteral("007");
    const QVector<Case> cases = {
        {"unknown material", "01", line("MX", "1"), QStringLiteral("此物料编码不存在!"), "001"},
        {"no area in an area warehouse", "01", line("M1", "1", ""), QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005"},
        {"unknown area", "01", line("M1", "1", "Z9"), QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), "005"},
        {"batch missing", "01", line("M2", "1", "A1"), QStringLiteral("此物料是批次管理,批号不能为空!"), "006"},
        {"expiry missing", "01", line("M3", "1", "A1", "B1"), QStringLiteral("此物料是保质期管理,失效日期不能为空!"), "010"},
        {"negative quantity", "02", line("M1", "-1", ""), QStringLiteral("期初数量不能为负数!"), "007"},
        {"quantity no number", "02", unread, QStringLiteral("数量必须为数字!"), "007"},
    };
    for (const Case &c : cases) {
        OpeningStockDraft d = bill(c.warehouse);
        d.lines = {line("M1", "1", c.warehouse == QLatin1String("01") ? "A1" : ""), c.bad};
        const BillOutcome o = store().save(d);
        EXPECT_FALSE(o) << c.what;
        EXPECT_EQ(o.message, QStringLiteral("(第 2 条单据分录)-") + c.message) << c.what;
        EXPECT_EQ(o.line, 2) << c.what;
        EXPECT_EQ(o.column, QString::fromLatin1(c.column)) << c.what;
    }
    // A value its column cannot hold is told at its line.
    OpeningStockDraft tooLong = bill();
    tooLong.lines = {line("M1", "1"), line("M2", "1", "A1", "B")};
    tooLong.lines[1].batch = QString(41, u'B');
    const BillOutcome o = store().save(tooLong);
    EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartMain")).toInt(), 0);
    // What a cell asks of a row entered (a material in use, a leaf area) is
    // not asked of every line: the window confirms the rows its cells keep,
    // and a line stored before keeps what it names.
    OpeningStockDraft kept = bill();
    kept.lines = {line("M9", "1"), line("M1", "1", "A")};
    const BillOutcome saved = store().save(kept);
    EXPECT_TRUE(saved) << saved.message.toStdString();
    EXPECT_EQ(storedLines(kept.id), (QStringList{"1|M9|A1||1|2|2|", "2|M1|A||1|2|2|"}));
}

// What a material or warehouse does not keep is not stored: a batch of a
// plain material, an expiry date of one without shelf life, an area in a
// warehouse without areas; with areas not managed none is asked for.
TEST_F(DbOpeningStockStore, WhatTheMaterialOrWarehouseDoesNotKeepIsDropped)
{
    OpeningStockDraft d = bill("02");
    d.lines = {line("M1", "4", "A1", "B9", kExpiry)};
    const long long id = saved(d);
    EXPECT_EQ(storedLines(id), QStringList{"1|M1|||4|2|8|"});
    EXPECT_TRUE(batchRows(id).isEmpty());

    stockOptions_[0] = 0;
    OpeningStockDraft noAreas = bill("01");
    noAreas.lines = {line("M1", "4", "")};
    EXPECT_EQ(storedLines(saved(noAreas)), QStringList{"1|M1|||4|2|8|"});
}

// The guards of a save over a stored bill, of a new one and of a delete,
// each checked inside the transaction.
TEST_F(DbOpeningStockStore, StoredStateRefusesEditsAndDeletes)
{
    OpeningStockDraft d = bill();
    d.lines = {line("M2", "5", "A1", "B1")};
    const long long id = saved(d);
    const auto stamp = [&](const char *sql) { conn().execute(QString::fromLatin1(sql), {id}); };
    const auto undo = [&] {
        conn().execute(QStringLiteral("UPDATE Kf_StartMain SET ChalkitupMan = '' WHERE StartMainId = ?"), {id});
        conn().execute(QStringLiteral("UPDATE Kf_StartSub SET IssueQuan = 0 WHERE StartMainId = ?"), {id});
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
        setOption("KFInit", 0);
    };
    struct Case {
        const char *what;
        std::function<void()> make;
        QString message;
    };
    const QVector<Case> cases = {
        {"posted", [&] { stamp("UPDATE Kf_StartMain SET ChalkitupMan = '王会计' WHERE StartMainId = ?"); },
         ly::kOpeningStockPostedMessage},
        {"batch issued", [&] { stamp("UPDATE Kf_StartSub SET IssueQuan = 1 WHERE StartMainId = ?"); },
         ly::kOpeningStockBatchIssuedMessage},
        {"warehouse closed", [&] { conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'")); },
         ly::kOpeningStockWarehouseClosedMessage},
        {"initialised", [&] { setOption("KFInit", 1); }, ly::kOpeningStockInitDoneMessage},
    };
    for (const Case &c : cases) {
        c.make();
        OpeningStockDraft edit = *store().load(id);
        edit.lines[0].quantity = ly::Decimal(9);
        EXPECT_EQ(store().save(edit).message, c.message) << c.what;
        EXPECT_EQ(store().remove(id).message, c.message) << c.what;
        undo();
    }
    EXPECT_EQ(storedLines(id), QStringList{"1|M2|A1|B1|5|2|10|"});

    // A new bill of a closed warehouse, or after the initialisation.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '02'"));
    OpeningStockDraft fresh = bill("02");
    fresh.lines = {line("M1", "1", "")};
    EXPECT_EQ(store().save(fresh).message, ly::kOpeningStockWarehouseClosedMessage);
    setOption("KFInit", 1);
    EXPECT_EQ(store().save(fresh).message, ly::kOpeningStockInitDoneMessage);
    EXPECT_EQ(fresh.id, 0);
}

// Another workstation saved or deleted the bill since it was loaded.
TEST_F(DbOpeningStockStore, ABillChangedOrDeletedMeanwhileIsTold)
{
    OpeningStockDraft d = bill();
    d.lines = {line("M1", "5")};
    const long long id = saved(d);
    OpeningStockDraft mine = *store().load(id);
    OpeningStockDraft theirs = *store().load(id);
    theirs.lines[0].quantity = ly::Decimal(6);
    ASSERT_TRUE(store().save(theirs));
    EXPECT_EQ(store().save(mine).message, ly::kDocumentChangedMessage);

    ASSERT_TRUE(store().remove(id));
    OpeningStockDraft gone = theirs;
    EXPECT_EQ(store().save(gone).message, ly::kOpeningStockVanishedMessage);
    EXPECT_EQ(store().remove(id).message, ly::kOpeningStockVanishedMessage);
}
