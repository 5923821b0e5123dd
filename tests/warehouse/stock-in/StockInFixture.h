#pragma once
#include "warehouse/sell-out/SellOutFixture.h"
#include "warehouse/stock-in/StockInStore.h"

// The sales issue's account set (warehouses 01 with areas A1, A2 and 02;
// M1 plain, M2 batch-managed, M3), every material bought too, M3 bought by
// the dozen (12 stock units make one purchase unit), supplier S1, and
// receipt and return notices of warehouse 01. Receipts are dated 2024-04-15.
class StockInDbTest : public SellOutDbTest {
protected:
    void SetUp() override;

    ly::StockInContext stockInContext() const { return context(); }
    ly::StockInStore inStore() { return ly::StockInStore(conn(), stockInContext()); }
    ly::StockInStore inStoreOn(ly::Connection &c) const { return ly::StockInStore(c, stockInContext()); }

    struct NoticeLine {
        const char *material;
        const char *quantity; // purchase units, positive; a return notice stores it negative
    };
    // A receipt notice (1104) or, with `returned`, a return notice (1105).
    long long notice(const QVector<NoticeLine> &lines, bool returned = false, bool audited = true);
    QString received(long long noticeId, int line);

    ly::StockInDraft inDraft(bool red = false) const;
    static ly::StockInLine inLine(const char *material, const char *quantity, const char *area = "A1",
                                  const char *batch = "");
    long long inSaved(ly::StockInDraft &d);

    // The receipts' own totals against their documents: the notice lines'
    // received quantities are the sum of the receipt lines posted to them,
    // and the batch register holds one row (isqc 1) per batch line of a
    // receipt, nothing else of theirs.
    void expectReceiptTotals(const char *when);

    int nextNoticeId_ = 700;
};
