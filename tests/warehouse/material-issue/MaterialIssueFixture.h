#pragma once
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/material-issue/MaterialIssue.h"

#include <map>
#include <memory>

// An account set with warehouse 01 (storage area A1, a leaf), materials M1
// and M3 (plain) and M2 (batch-managed), all purchasable, stock received by
// receipts, cost object CO1 and project P1, and requisitions from warehouse
// 01. Operator 001 (张仓管) holds every right. Issues are dated 2024-04-15.
class MaterialIssueDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ly::MaterialIssueContext context() const;
    ly::MaterialIssueStore store() { return ly::MaterialIssueStore(conn(), context()); }
    ly::MaterialIssueStore storeOn(ly::Connection &c) const { return ly::MaterialIssueStore(c, context()); }

    struct ReceiptLine {
        const char *material;
        const char *quantity;
        const char *area = "A1";
        const char *batch = "";
    };
    // A receipt into warehouse 01, posted like every receipt; returns its id.
    long long receipt(const QVector<ReceiptLine> &lines);

    struct AskedLine {
        const char *material;
        const char *quantity;
    };
    // A requisition of warehouse 01 (lines numbered from 1), audited by the
    // requisition's own store when `audited`.
    long long requisition(const QVector<AskedLine> &lines, bool audited = true);
    ly::BillOutcome auditRequisition(long long id, ly::Connection *on = nullptr);
    ly::BillOutcome unauditRequisition(long long id, ly::Connection *on = nullptr);

    ly::MaterialIssueDraft draft(bool red = false) const;
    static ly::MaterialIssueLine line(const char *material, const char *quantity, long long issueSubId = 0,
                                      const char *area = "A1", const char *batch = "");
    // The draft filled from requisition `id`.
    ly::MaterialIssueDraft filled(long long id, bool red = false);
    long long saved(ly::MaterialIssueDraft &d);

    void setExceed(bool on) { exceed_ = on; }

    QString stock(const char *material, const char *area = "A1", const char *batch = "");
    QString reserved(const char *material);
    QString issued(long long requisitionId, int line);

    // Every running total equals what the documents add up to: stock on hand
    // and NowStorage as the rebuild finds them, each requisition line's
    // issued quantity the sum of the issue lines posted to it, each
    // material's reservation the open quantities of the audited
    // requisitions' lines, and every batch source line's issued quantity
    // what the issues took of the batch.
    void expectConsistent(const char *when);

    std::unique_ptr<ly::ScriptedResponder> ui;
    int nextReceiptId_ = 9000;
    int nextRequisitionId_ = 700;
    bool exceed_ = false;
};
