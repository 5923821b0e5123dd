#pragma once
#include "warehouse/no-source/NoSourceFixture.h"
#include "warehouse/transfer/Transfer.h"

// The other documents' account set with warehouse 02 keeping areas too (B1,
// B2, leaves) and 03 (no areas); stock of M1 (10 in 01/A1) and of the
// batch-managed M2 (8 of batch P1 in 01/A1) received by a purchase receipt.
class TransferDbTest : public NoSourceDbTest {
protected:
    void SetUp() override;

    ly::TransferStore trStore() { return trStoreOn(conn()); }
    ly::TransferStore trStoreOn(ly::Connection &c) const { return ly::TransferStore(c, context()); }

    static ly::TransferDraft trDraft(const char *from = "01", const char *to = "02");
    static ly::TransferLine trLine(const char *material, const char *quantity, const char *area1 = "A1",
                                   const char *area2 = "B1", const char *batch = "");
    long long trSaved(ly::TransferDraft &d);

    long long purchase = 0; // the receipt that brought the stock in
};
