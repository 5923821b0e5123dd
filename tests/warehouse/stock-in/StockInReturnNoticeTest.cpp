#include "warehouse/stock-in/StockInFixture.h"

#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReturnNoticeStore.h"

#include <gtest/gtest.h>

using ly::BillOutcome;
using ly::StockInDraft;

// A return notice and the red purchase receipt that takes its goods out of
// stock: the receipt's save locks the notice and finds it audited, the
// notice's unaudit locks it and finds no warehouse document naming it; of the
// two at once, one wins and the other is told.
class DbStockInReturnNotice : public StockInDbTest {};

TEST_F(DbStockInReturnNotice, AnUnauditRacingTheRedReceiptsSaveNeverLeavesBothDone)
{
    ly::registerReceiptNoticeProcedures();
    // Stock to return: 10 of M1 received against a receipt notice.
    const long long n = notice({{"M1", "10"}});
    StockInDraft in = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, in));
    in.lines[0].area = QStringLiteral("A1");
    ASSERT_TRUE(inStore().save(in));

    const long long r = notice({{"M1", "4"}}, true);
    StockInDraft red = inDraft(true);
    ASSERT_TRUE(inStore().fillFromNotice(r, red));
    ASSERT_EQ(red.lines.size(), 1);
    red.lines[0].area = QStringLiteral("A1");
    ly::ReceiptNoticeContext nctx;
    nctx.operatorCode = QStringLiteral("001");
    nctx.operatorName = QStringLiteral("李采购");
    nctx.accYear = 2024;

    QStringList results(2);
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        StockInDraft mine = red;
        const BillOutcome o = w == 0 ? ly::ReturnNoticeStore(c, nctx).unaudit(r) : inStoreOn(c).save(mine);
        results[w] = o ? QStringLiteral("ok") : o.message;
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    const bool taken =
        conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE ReceiptID = ?"), {r}).toInt() == 1;
    const QString checker =
        conn().scalar(QStringLiteral("SELECT Checker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {r}).toString();
    if (results[1] == u"ok") {
        EXPECT_TRUE(taken);
        EXPECT_EQ(results[0], QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
        EXPECT_EQ(checker, QStringLiteral("李采购"));
        EXPECT_EQ(stock("M1"), QStringLiteral("6"));
    } else {
        EXPECT_FALSE(taken);
        EXPECT_EQ(results[1], ly::kStockInNoticeNotOpenMessage);
        EXPECT_EQ(checker, QString());
        EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    }
}
