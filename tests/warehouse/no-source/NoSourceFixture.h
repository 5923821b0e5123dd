#pragma once
#include "warehouse/no-source/NoSource.h"
#include "warehouse/sell-out/SellOutFixture.h"

#include <map>

// The sales issue's account set (warehouses 01 with areas A1, A2 and 02;
// M1 plain, M2 batch-managed, M3; all of them sold) and M4, a material of no
// kind (neither sold, produced nor made in the mill). Documents are dated
// 2024-04-15, the business date too.
class NoSourceDbTest : public SellOutDbTest {
protected:
    void SetUp() override;

    ly::NoSourceStore nsStore(const ly::NoSourceDocumentKind &kind) { return nsStoreOn(conn(), kind); }
    ly::NoSourceStore nsStoreOn(ly::Connection &c, const ly::NoSourceDocumentKind &kind) const;

    static ly::NoSourceDraft nsDraft(bool red = false, const char *warehouse = "01");
    static ly::NoSourceLine nsLine(const char *material, const char *quantity, const char *area = "A1",
                                   const char *batch = "");
    long long nsSaved(const ly::NoSourceDocumentKind &kind, ly::NoSourceDraft &d);

    // Stock on hand per place and the materials' NowStorage ("stock|..." and
    // "now|..." of totals()).
    std::map<QString, QString> stockTotals();
    // `before` moved by the lines of a document of `kind` in `warehouse`.
    static std::map<QString, QString> movedBy(std::map<QString, QString> before, const ly::NoSourceDocumentKind &kind,
                                              const ly::NoSourceDraft &d);

    // Every document against the stock it keeps: the stock rebuild gives the
    // stock and NowStorage kept; of what the issues and the red receipts of
    // every batch took (less what red issues gave back), its source lines
    // have given out the part above zero and the batch holds the part below
    // unassigned; the batch register holds one row (isqc 1) per blue receipt
    // line with a batch, nothing else of the receipts'.
    void expectDocumentsAddUp(const char *when);

    QString storedText(long long id, const char *column);
};
