#pragma once
#include "support/DbTest.h"
#include "warehouse/opening/OpeningStock.h"

#include <QStringList>

// An account set before its warehouse initialisation: warehouse 01 keeps
// storage areas (leaves A1 and A2 under the parent area A), 02 keeps none;
// M1 plain, M2 batch-managed, M3 batch- and shelf-life-managed, M9 no longer
// in use. Areas, batches and expiry dates are managed. Operator 001 (张仓管).
class OpeningStockDbTest : public DbTest {
protected:
    void SetUp() override;

    ly::WarehouseContext context() const;
    ly::OpeningStockStore store() { return storeOn(conn()); }
    ly::OpeningStockStore storeOn(ly::Connection &c) const { return ly::OpeningStockStore(c, context()); }

    static ly::OpeningStockDraft bill(const char *warehouse = "01");
    static ly::OpeningStockLine line(const char *material, const char *quantity, const char *area = "A1",
                                     const char *batch = "", const QDate &expiry = {});
    long long saved(ly::OpeningStockDraft &d);

    // The stored lines of bill `id`, "n|material|area|batch|quantity|price|money|expiry" each.
    QStringList storedLines(long long id);
    // The batch register's rows of `id` as "isqc|line|warehouse|material|batch".
    QStringList batchRows(long long id);
    void setOption(const char *item, int value);

    int stockOptions_[3] = {1, 1, 1}; // KF_Area, KF_Batch, KF_Quan
};
