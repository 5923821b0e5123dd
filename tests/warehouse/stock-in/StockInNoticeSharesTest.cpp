// Receipts in pieces against a notice line in trays or reels: the parts add
// up to the whole. Each fill proposes exactly what is left in stock units,
// the receipt that brings the last piece completes the line (received equal
// to its quantity, the notice no longer offered), one piece more is refused,
// and re-saves and deletes give back exactly what each receipt took.
#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"
#include "support/EarlierSet.h"

using ly::BillOutcome;
using ly::Decimal;
using ly::StockInDraft;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

class DbStockInNoticeShares : public StockInDbTest {
protected:
    void setFactor(const char *con1, const char *con2)
    {
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = ?, PurInvCon2 = ? WHERE MNumber = 'M3'"),
                       {QString::fromLatin1(con1), QString::fromLatin1(con2)});
    }
    StockInDraft filled(long long n, bool red, int decimals)
    {
        StockInDraft d = inDraft(red);
        d.quantityDecimals = decimals;
        const BillOutcome o = inStore().fillFromNotice(n, d);
        EXPECT_TRUE(o) << o.message.toStdString();
        for (ly::StockInLine &l : d.lines)
            l.area = QStringLiteral("A1");
        return d;
    }
};

TEST_F(DbStockInNoticeShares, PartsInPiecesAddUpToTheNoticeLineAndGiveBackExactlyWhatTheyTook)
{
    struct Case {
        const char *what;
        const char *con1, *con2;
        const char *noticed; // purchase units
        const char *part;    // pieces per receipt
        int parts;
        int decimals;
        const char *firstFill; // pieces
    };
    const Case cases[] = {
        {"six trays of 7/3, seven receipts of 2", "7", "3", "6", "2", 7, -1, "14"},
        {"one reel of 3000, three receipts of 1000", "3000", "1", "1", "1000", 3, -1, "3000"},
        {"one reel at 4 decimals", "3000", "1", "1", "1000", 3, 4, "3000"},
        {"one tray at 4 decimals", "7", "3", "1", "2.3333", 1, 4, "2.3333"},
        {"one tray at 6 decimals", "7", "3", "1", "2.333333", 1, -1, "2.333333"},
    };
    receipt({{"M3", "100000", "A1"}}); // stock for the red receipts
    for (const Case &c : cases)
        for (const bool red : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (red ? ", red against a return notice" : ""));
            setFactor(c.con1, c.con2);
            const long long n = notice({{"M3", c.noticed}}, red);
            const QString number = QStringLiteral("SL%1").arg(n);
            const Decimal part = dec(c.part);
            QVector<long long> ids;
            QStringList receivedBefore;
            for (int k = 0; k < c.parts; ++k) {
                StockInDraft d = filled(n, red, c.decimals);
                ASSERT_EQ(d.lines.size(), 1) << "receipt " << k + 1;
                EXPECT_EQ(d.lines[0].quantity, dec(c.firstFill) - Decimal(k) * part) << "receipt " << k + 1;
                d.lines[0].quantity = part;
                receivedBefore << received(n, 1);
                const BillOutcome o = inStore().save(d);
                ASSERT_TRUE(o) << "receipt " << k + 1 << ": " << o.message.toStdString();
                ids << d.id;
            }
            const QString whole = (red ? QStringLiteral("-") : QString()) + QLatin1String(c.noticed);
            EXPECT_EQ(received(n, 1), whole);
            EXPECT_TRUE(filled(n, red, c.decimals).lines.isEmpty());
            EXPECT_FALSE(inStore().findNotice(number, red, true));

            // Nothing is open: the smallest piece more is refused.
            StockInDraft more = inDraft(red);
            more.noticeId = n;
            more.quantityDecimals = c.decimals;
            more.lines = {inLine("M3", c.decimals == 4 ? "0.0001" : "0.000001")};
            EXPECT_EQ(inStore().save(more).message, QStringLiteral("物料M3的入库数量超过收料通知单的未入库数量!"));
            EXPECT_EQ(received(n, 1), whole);

            // A re-save changes nothing; the deletes give back, in reverse,
            // exactly what each receipt took, and the fill offers it again.
            for (const long long id : {ids.first(), ids.last()}) {
                StockInDraft again = *inStore().load(id);
                again.quantityDecimals = c.decimals;
                ASSERT_TRUE(inStore().save(again));
                EXPECT_EQ(received(n, 1), whole);
            }
            for (int k = c.parts - 1; k >= 0; --k) {
                ASSERT_TRUE(inStore().remove(ids[k]));
                EXPECT_EQ(received(n, 1), receivedBefore[k]) << "after deleting receipt " << k + 1;
                StockInDraft d = filled(n, red, c.decimals);
                ASSERT_EQ(d.lines.size(), 1);
                EXPECT_EQ(d.lines[0].quantity, dec(c.firstFill) - Decimal(k) * part);
            }
            EXPECT_EQ(received(n, 1), QStringLiteral("0"));
            expectReceiptTotals(c.what);
        }
}

// One receipt may take what is left in several lines; the last of them takes
// the notice line's remainder, and a receipt beyond the whole is refused
// even where its rounded share in trays would still fit.
TEST_F(DbStockInNoticeShares, SeveralLinesShareTheRemainderAndTheCeilingCountsPieces)
{
    setFactor("7", "3");
    const long long n = notice({{"M3", "6"}});
    StockInDraft first = filled(n, false, -1);
    first.lines[0].quantity = dec("12");
    ASSERT_TRUE(inStore().save(first));
    EXPECT_EQ(received(n, 1), QStringLiteral("5.142857"));

    // 2.000001 pieces are 0.857143 trays, which the 0.857143 trays still
    // open in the running total would take: in pieces it is beyond.
    StockInDraft over = filled(n, false, -1);
    over.lines[0].quantity = dec("2.000001");
    EXPECT_EQ(inStore().save(over).message, QStringLiteral("物料M3的入库数量超过收料通知单的未入库数量!"));

    StockInDraft split = filled(n, false, -1);
    split.lines = {split.lines[0], split.lines[0]};
    split.lines[0].quantity = dec("1");
    split.lines[1].quantity = dec("1");
    ASSERT_TRUE(inStore().save(split));
    EXPECT_EQ(received(n, 1), QStringLiteral("6"));
    const ly::RecordSet kept = conn().query(
        QStringLiteral("SELECT NoticeQuan FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID"), {split.id});
    EXPECT_EQ(kept.dec(0, 0).toString(), QStringLiteral("0.428571"));
    EXPECT_EQ(kept.dec(1, 0).toString(), QStringLiteral("0.428572"));
    expectReceiptTotals("after the split");
}

// A set of the earlier release, whose receipts kept no share of their
// notice line and left three thirds of a reel 0.999999 received (the
// notice still offered to the next receipt): the upgrade fills the shares,
// the last taking what they lack of the reel, says how many rows it
// corrected, and the receipts' deletes give back exactly what each took.
TEST_F(DbStockInNoticeShares, TheUpgradeCompletesTheNoticeLinesAnEarlierSetLeftShort)
{
    setFactor("3000", "1");
    receipt({{"M3", "100000", "A1"}}); // stock for the red receipts
    struct Notice {
        long long id;
        QVector<long long> receipts;
    };
    QVector<Notice> notices;
    for (const bool red : {false, true}) {
        Notice n{notice({{"M3", "1"}}, red), {}};
        for (int k = 0; k < 3; ++k) {
            StockInDraft d = filled(n.id, red, -1);
            d.lines[0].quantity = dec("1000");
            ASSERT_TRUE(inStore().save(d));
            n.receipts << d.id;
        }
        notices << n;
        conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET NoticeQuan = NULL WHERE InOutMainID IN (?, ?, ?)"),
                       {n.receipts[0], n.receipts[1], n.receipts[2]});
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET factreceiptquan = ? WHERE PurReciptMainID = ?"),
                       {red ? QStringLiteral("-0.999999") : QStringLiteral("0.999999"), n.id});
        EXPECT_TRUE(inStore().findNotice(QStringLiteral("SL%1").arg(n.id), red, true));
    }
    // Each notice's three shares and its line.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 79), params().database, 79),
              QStringLiteral("更正数据 8 行。"));
    for (int i = 0; i < notices.size(); ++i) {
        const bool red = i == 1;
        const QString sign = red ? QStringLiteral("-") : QString();
        const Notice &n = notices.at(i);
        SCOPED_TRACE(red ? "return notice" : "receipt notice");
        EXPECT_EQ(received(n.id, 1), sign + u'1');
        EXPECT_FALSE(inStore().findNotice(QStringLiteral("SL%1").arg(n.id), red, true));
        QStringList kept;
        for (const long long id : n.receipts)
            kept << ly::RecordSet::variantDecimal(
                        conn().scalar(QStringLiteral("SELECT NoticeQuan FROM Gy_InoutSub WHERE InOutMainID = ?"), {id}))
                        .toString();
        EXPECT_EQ(kept.join(u' '), QStringLiteral("%1.333333 %1.333333 %1.333334").arg(sign + u'0'));
        expectReceiptTotals("after the upgrade");
        ASSERT_TRUE(inStore().remove(n.receipts[2]));
        EXPECT_EQ(received(n.id, 1), sign + QStringLiteral("0.666666"));
        ASSERT_TRUE(inStore().remove(n.receipts[0]));
        ASSERT_TRUE(inStore().remove(n.receipts[1]));
        EXPECT_EQ(received(n.id, 1), QStringLiteral("0"));
    }
}
