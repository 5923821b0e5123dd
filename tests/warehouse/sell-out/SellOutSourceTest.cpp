#include "warehouse/sell-out/SellOutFixture.h"

#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "support/EarlierSet.h"

#include <functional>
#include <future>

using ly::BillOutcome;
using ly::Decimal;
using ly::SellOutDraft;

// The sales issue against its delivery (or return): the source locked and
// checked inside the save, what each line posted there taken back as it was
// posted, and conversions that round trip.
class DbSellOutSource : public SellOutDbTest {
protected:
    int issues()
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205'")).toInt();
    }
    void setFactor(const char *material, const char *con1, const char *con2)
    {
        conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon1 = ?, SaleInvCon2 = ? WHERE MNumber = ?"),
                       {QString::fromLatin1(con1), QString::fromLatin1(con2), QString::fromLatin1(material)});
    }
    // The draft filled from `source`, every line in area A1.
    SellOutDraft filled(long long source, bool red = false, int quantityDecimals = -1)
    {
        SellOutDraft d = draft(red);
        d.quantityDecimals = quantityDecimals;
        const BillOutcome o = store().fillFromSource(source, d);
        EXPECT_TRUE(o) << o.message.toStdString();
        for (ly::SellOutLine &l : d.lines)
            l.area = QStringLiteral("A1");
        return d;
    }
    static Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
};

// The delivery's own action holds its header's lock while it changes the
// delivery; the issue's save, on another workstation, waits for it and then
// finds what it did.
TEST_F(DbSellOutSource, ADeliveryUnauditedOrEditedWhileTheIssueIsFilledNeverReceivesItsPosting)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A1"}});
    using Change = std::function<void(ly::Connection &, long long)>;
    const auto exec = [](const char *sql) {
        return Change([sql](ly::Connection &c, long long dlv) { c.execute(QString::fromLatin1(sql), {dlv}); });
    };
    struct Case {
        const char *what;
        Change change;
        QString message;
        bool red = false; // the red issue of a return
    };
    const Case cases[] = {
        {"unaudited", exec("UPDATE Xs_ConsignBillMain SET Checker = '' WHERE ConsignBillMainID = ?"),
         QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!")},
        {"a return unaudited", exec("UPDATE Xs_ConsignBillMain SET Checker = '' WHERE ConsignBillMainID = ?"),
         QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!"), true},
        {"a return edited, its lines renumbered",
         exec("UPDATE Xs_ConsignBillSub SET wareCode = CASE ConsignBillSubID WHEN 1 THEN 'M3' ELSE 'M1' END "
              "WHERE ConsignBillMainID = ?"),
         QStringLiteral("(第 1 行分录)-发货单已被其他用户修改,请重新选择发货单!"), true},
        {"edited, its lines renumbered",
         exec("UPDATE Xs_ConsignBillSub SET wareCode = CASE ConsignBillSubID WHEN 1 THEN 'M3' ELSE 'M1' END "
              "WHERE ConsignBillMainID = ?"),
         QStringLiteral("(第 1 行分录)-发货单已被其他用户修改,请重新选择发货单!")},
        {"edited, a line taken away",
         exec("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? AND ConsignBillSubID = 2"),
         QStringLiteral("(第 2 行分录)-发货单已被其他用户修改,请重新选择发货单!")},
        {"edited, a line lowered below the copy",
         exec("UPDATE Xs_ConsignBillSub SET quantity = 4 WHERE ConsignBillMainID = ? AND ConsignBillSubID = 1"),
         QStringLiteral("物料M1的出库数量超过发货单的未出库数量!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const long long dlv = c.red ? delivery({{"M1", "-10"}, {"M3", "-2"}}, true) : delivery({{"M1", "10"}, {"M3", "2"}});
        const SellOutDraft d = filled(dlv, c.red);
        ASSERT_EQ(d.lines.size(), 2);
        const std::unique_ptr<ly::Connection> holder = openSecond();
        BillOutcome saved;
        {
            ly::Transaction t(*holder);
            holder->query(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                              holder->dialect().forUpdate(),
                          {dlv});
            c.change(*holder, dlv);
            const ly::ConnectionParams p = params();
            auto saving = std::async(std::launch::async, [&, p] {
                ly::Connection other;
                other.open(p);
                SellOutDraft mine = d;
                return storeOn(other).save(mine);
            });
            t.commit();
            saved = saving.get();
        }
        EXPECT_EQ(saved.message, c.message);
        EXPECT_EQ(issues(), 0);
        EXPECT_EQ(stock("M1"), QStringLiteral("100"));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(ABS(EmergeQuantity)) FROM Xs_ConsignBillSub "
                                               "WHERE ConsignBillMainID = ?"),
                                {dlv})
                      .toInt(),
                  0);
    }
}

TEST_F(DbSellOutSource, ASaveWhileTheDeliveryIsHeldIsBusyAndWritesNothing)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "10"}});
    SellOutDraft d = filled(dlv);
    const std::unique_ptr<ly::Connection> holder = openSecond();
    const std::unique_ptr<ly::Connection> impatient = openImpatient();
    {
        ly::Transaction t(*holder);
        holder->query(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                          holder->dialect().forUpdate(),
                      {dlv});
        EXPECT_EQ(storeOn(*impatient).save(d).message, ly::kDocumentBusyMessage);
        t.rollback();
    }
    EXPECT_EQ(issues(), 0);
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
    EXPECT_TRUE(store().save(d));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("10"));
}

TEST_F(DbSellOutSource, EveryActionTellsItIsBusyWhileItsIssueOrItsDeliveryIsHeld)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "10"}});
    SellOutDraft stored = filled(dlv);
    stored.lines[0].quantity = dec("4");
    const long long id = saved(stored);
    const SellOutDraft fresh = filled(dlv);
    const auto save = [this](const SellOutDraft &d) {
        return [this, d](ly::Connection &c) {
            SellOutDraft mine = d;
            return storeOn(c).save(mine).message;
        };
    };
    const auto remove = [this, id](ly::Connection &c) { return storeOn(c).remove(id).message; };
    expectSharedFailureMessages(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), id,
                                {{"re-save", save(stored)},
                                 {"delete", remove},
                                 {"audit", [this, id](ly::Connection &c) { return storeOn(c).audit(id).message; }},
                                 {"unaudit", [this, id](ly::Connection &c) { return storeOn(c).unaudit(id).message; }}});
    expectSharedFailureMessages(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), dlv,
                                {{"new issue", save(fresh)}, {"re-save", save(stored)}, {"delete", remove}});
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("4"));
    expectConsistent("after the busy actions");
}

// A line whose material is no longer its delivery line's (typed over, or the
// link kept by a window that did not clear it) posts nothing there.
TEST_F(DbSellOutSource, ALinkedLineOfAnotherMaterialIsRefusedAndAHandTypedOneCountsOnItsOwnMaterial)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A1"}});
    const long long dlv = delivery({{"M1", "10"}, {"M3", "2"}});
    SellOutDraft d = draft();
    d.consignBillId = dlv;
    d.lines = {line("M3", "100", "A1", "", 1)};
    EXPECT_EQ(store().save(d).message, QStringLiteral("(第 1 行分录)-发货单已被其他用户修改,请重新选择发货单!"));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
    EXPECT_EQ(issues(), 0);

    // Typed by hand, it counts against its material's line, and keeps it.
    d.lines = {line("M3", "100", "A1", "", 0)};
    ASSERT_TRUE(store().save(d));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("1"));
    EXPECT_EQ(store().load(d.id)->lines.at(0).consignSubId, 2);
    expectConsistent("after the hand-typed line");
}

// The unit factor changes after the issue was saved: its delete and re-save
// take back what the save posted, not what today's factor makes of it.
TEST_F(DbSellOutSource, ReversalsTakeBackWhatWasPostedWhateverTheFactorSaysToday)
{
    struct Case {
        const char *what;
        bool red;
        const char *resaved; // '': deleted
        const char *issuedAfter;
    };
    const Case cases[] = {
        {"blue, deleted", false, "", "0"},
        {"blue, saved again with less", false, "200", "4"},
        {"red, deleted", true, "", "0"},
        {"red, saved again with less", true, "200", "-4"},
    };
    receipt({{"M3", "100000", "A1"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setFactor("M3", "100", "1");
        const long long src = delivery({{"M3", c.red ? "-5" : "5"}}, c.red);
        SellOutDraft d = filled(src, c.red);
        ASSERT_EQ(d.lines.size(), 1);
        d.lines[0].quantity = dec("300");
        ASSERT_TRUE(store().save(d));
        EXPECT_EQ(issued(src, 1), QLatin1String(c.red ? "-3" : "3"));
        setFactor("M3", "50", "1");
        if (*c.resaved) {
            d.lines[0].quantity = dec(c.resaved);
            const BillOutcome o = store().save(d);
            EXPECT_TRUE(o) << o.message.toStdString();
        } else {
            EXPECT_TRUE(store().remove(d.id));
        }
        EXPECT_EQ(issued(src, 1), QLatin1String(c.issuedAfter));
        expectConsistent(c.what);
        if (*c.resaved) {
            EXPECT_TRUE(store().remove(d.id));
        }
        EXPECT_EQ(issued(src, 1), QStringLiteral("0"));
    }
}

// A full copy of a delivery line saves whatever the unit factor, and leaves
// nothing open on it; what goes beyond the copy, as shown, is refused.
TEST_F(DbSellOutSource, AFullCopySavesWhateverTheUnitFactorAndLeavesNothingOpen)
{
    struct Case {
        const char *con1, *con2, *delivered;
        int decimals;
        const char *copied;     // stock units, as the copy rounded them
        const char *typed;      // '': as copied
        const char *message;    // '': saved, the line fully issued
    };
    const Case cases[] = {
        {"1", "0.416667", "5", 2, "12", "", ""},
        {"1", "0.416667", "5", -1, "11.99999", "", ""},
        {"0.416667", "1", "12", 2, "5", "", ""},
        {"1", "3", "1", 2, "0.33", "", ""},
        {"1", "3", "1", 4, "0.3333", "", ""},
        {"1", "0.416667", "5", 2, "12", "12.01", "物料M1的出库数量超过发货单的未出库数量!"},
    };
    receipt({{"M1", "1000", "A1"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.con1) + "/" + c.con2 + " at " + std::to_string(c.decimals) + " " + c.typed);
        setFactor("M1", c.con1, c.con2);
        const long long dlv = delivery({{"M1", c.delivered}});
        SellOutDraft d = filled(dlv, false, c.decimals);
        ASSERT_EQ(d.lines.size(), 1);
        EXPECT_EQ(d.lines[0].quantity.toString(), QLatin1String(c.copied));
        if (*c.typed)
            d.lines[0].quantity = dec(c.typed);
        const BillOutcome o = store().save(d);
        if (*c.message) {
            EXPECT_EQ(o.message, QString::fromUtf8(c.message));
            EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
            continue;
        }
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(issued(dlv, 1), QLatin1String(c.delivered));
        const QString number =
            conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {dlv})
                .toString();
        EXPECT_FALSE(store().findSource(number, false, true).has_value());
        expectConsistent("after the full copy");
        EXPECT_TRUE(store().remove(d.id));
        EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
    }
}

// Issues in pieces against a delivery line in reels or trays (a return's red
// issues the same): each fill proposes exactly what is left in stock units,
// the issue that gives out the last piece completes the line, the smallest
// piece more is refused, and re-saves and deletes give back exactly what each
// issue took.
TEST_F(DbSellOutSource, IssuesInPiecesAddUpToTheDeliveryLineAndGiveBackExactlyWhatTheyTook)
{
    struct Case {
        const char *what;
        const char *con1, *con2;
        const char *delivered; // sales units
        const char *part;      // pieces per issue
        int parts;
        int decimals;
        const char *firstFill; // pieces
    };
    const Case cases[] = {
        {"one reel of 3000 at 4 decimals, three issues of 1000", "3000", "1", "1", "1000", 3, 4, "3000"},
        {"one reel at 6 decimals", "3000", "1", "1", "1000", 3, 6, "3000"},
        {"six trays of 7/3 at 6 decimals, seven issues of 2", "7", "3", "6", "2", 7, 6, "14"},
        {"six trays at 4 decimals", "7", "3", "6", "2", 7, 4, "14"},
        {"one tray at 4 decimals", "7", "3", "1", "2.3333", 1, 4, "2.3333"},
    };
    receipt({{"M3", "100000", "A1"}});
    for (const Case &c : cases)
        for (const bool red : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (red ? ", red against a return" : ""));
            setFactor("M3", c.con1, c.con2);
            const QString whole = (red ? QStringLiteral("-") : QString()) + QLatin1String(c.delivered);
            const long long src = delivery({{"M3", whole.toLatin1().constData()}}, red);
            const Decimal part = dec(c.part);
            QVector<long long> ids;
            QStringList issuedBefore;
            for (int k = 0; k < c.parts; ++k) {
                SellOutDraft d = filled(src, red, c.decimals);
                ASSERT_EQ(d.lines.size(), 1) << "issue " << k + 1;
                EXPECT_EQ(d.lines[0].quantity, dec(c.firstFill) - Decimal(k) * part) << "issue " << k + 1;
                d.lines[0].quantity = part;
                issuedBefore << issued(src, 1);
                const BillOutcome o = store().save(d);
                ASSERT_TRUE(o) << "issue " << k + 1 << ": " << o.message.toStdString();
                ids << d.id;
            }
            EXPECT_EQ(issued(src, 1), whole);
            EXPECT_TRUE(filled(src, red, c.decimals).lines.isEmpty());
            EXPECT_FALSE(store().findSource(QStringLiteral("FH%1").arg(src), red, true));

            SellOutDraft more = draft(red);
            more.consignBillId = src;
            more.quantityDecimals = c.decimals;
            more.lines = {line("M3", c.decimals == 4 ? "0.0001" : "0.000001")};
            EXPECT_EQ(store().save(more).message, QStringLiteral("物料M3的出库数量超过发货单的未出库数量!"));
            EXPECT_EQ(issued(src, 1), whole);

            for (const long long id : {ids.first(), ids.last()}) {
                SellOutDraft again = *store().load(id);
                again.quantityDecimals = c.decimals;
                ASSERT_TRUE(store().save(again));
                EXPECT_EQ(issued(src, 1), whole);
            }
            for (int k = c.parts - 1; k >= 0; --k) {
                ASSERT_TRUE(store().remove(ids[k]));
                EXPECT_EQ(issued(src, 1), issuedBefore[k]) << "after deleting issue " << k + 1;
                SellOutDraft d = filled(src, red, c.decimals);
                ASSERT_EQ(d.lines.size(), 1);
                EXPECT_EQ(d.lines[0].quantity, dec(c.firstFill) - Decimal(k) * part);
            }
            EXPECT_EQ(issued(src, 1), QStringLiteral("0"));
            expectConsistent(c.what);
        }
}

// A set of the earlier release, whose issues kept no share of their delivery
// line and left three issues of 1,000 pieces against a line of one unit of
// 3,000 at 0.999999 issued (the delivery still open, the views counting the
// issues in pieces): the upgrade fills the shares in the delivery's unit, the
// last taking what they lack, says how many rows it corrected, and deleting
// an issue takes back exactly its share.
TEST_F(DbSellOutSource, TheUpgradeCompletesTheDeliveryLinesAnEarlierSetLeftShort)
{
    setFactor("M3", "3000", "1");
    receipt({{"M3", "3000", "A1"}});
    const long long dlv = delivery({{"M3", "1"}});
    QVector<long long> ids;
    for (int k = 0; k < 3; ++k) {
        SellOutDraft d = filled(dlv);
        d.lines[0].quantity = dec("1000");
        ASSERT_TRUE(store().save(d));
        ASSERT_TRUE(store().audit(d.id));
        ids << d.id;
    }
    ASSERT_EQ(issued(dlv, 1), QStringLiteral("1"));
    conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET ConsignQuan = NULL WHERE InOutMainID IN (?, ?, ?)"),
                   {ids[0], ids[1], ids[2]});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = 0.999999 WHERE ConsignBillMainID = ?"),
                   {dlv});
    const auto outFlag = [&] {
        return conn().scalar(QStringLiteral("SELECT MIN(OutFlag) FROM Kf_V_ConsignBill WHERE ConsignBillMainID = ?"), {dlv}).toInt();
    };
    const auto issuedInLedger = [&] {
        return ly::RecordSet::variantDecimal(
                   conn().scalar(QStringLiteral("SELECT SUM(OutCount) FROM Xs_V_CountAccount WHERE WareCode = 'M3'")))
            .toString();
    };
    ASSERT_EQ(outFlag(), 0);
    ASSERT_EQ(issuedInLedger(), QStringLiteral("3000"));

    // The three shares and the delivery line.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 79), params().database, 79),
              QStringLiteral("更正数据 4 行。"));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("1"));
    EXPECT_EQ(outFlag(), 1);
    EXPECT_EQ(issuedInLedger(), QStringLiteral("1"));
    expectConsistent("after the upgrade");
    ASSERT_TRUE(store().unaudit(ids[2]));
    ASSERT_TRUE(store().remove(ids[2]));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0.666666"));
    expectConsistent("after a delete");
}
