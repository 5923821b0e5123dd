#pragma once
#include "warehouse/no-source/NoSourceFixture.h"
#include "warehouse/stocktake/Stocktake.h"

// The account set of the documents without a source (warehouse 01 with areas
// A1 and A2, 02 without; M1 plain, M2 batch-managed), received stock 01/A1:
// M1 20, M2 batch B1 20, and 02: M1 20. The stock periods up to March 2024
// are closed, so that the business date 2024-04-15 lies in the first open
// one; activation freezes the warehouse (KF_Forbid 1).
class StocktakeDbTest : public NoSourceDbTest {
protected:
    void SetUp() override;

    ly::WarehouseContext stContext() const;
    ly::StocktakeStore st() { return stOn(conn()); }
    ly::StocktakeStore stOn(ly::Connection &c) const;

    struct Count {
        const char *material;
        const char *area;
        const char *batch;
        const char *counted;
    };
    // A stocktake of `warehouse` with the book stock of each counted place
    // loaded from stock on hand.
    ly::StocktakeDraft counted(const QVector<Count> &counts, const char *warehouse = "01");
    long long savedStocktake(const QVector<Count> &counts, const char *warehouse = "01");
    // Saved and activated.
    long long activeStocktake(const QVector<Count> &counts, const char *warehouse = "01");
    long long postedStocktake(const QVector<Count> &counts, const char *warehouse = "01");

    int frozen(const char *warehouse = "01");
    QVariant header(long long id, const char *column);

    int forbid_ = 1;
};
