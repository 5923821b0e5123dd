#pragma once
#include "purchasing/rfq/AskPrice.h"
#include "purchasing/rfq/AskPriceStore.h"
#include "support/DbTest.h"

// An account set with what requests name: supplier S001 with contact 张三,
// department "2", staff B01, materials P001 and P002 (purchasable), P003
// (not purchasable) and two purchasable materials both named "TWIN".
class AskPriceDbTest : public DbTest {
protected:
    void SetUp() override;

    // Operator 张经理 on 2024-04-15, 4 quantity, 4 price and 2 amount decimals.
    ly::AskPriceContext context() const;
    // A new request to S001 dated 2024-04-15, one line per material:
    // quantity 10, tax 1.3, price 11.3.
    ly::AskPriceDraft draft(const QStringList &materials = {QStringLiteral("P001")}) const;
    ly::AskPriceStore store(ly::Connection &c) { return ly::AskPriceStore(c, context()); }
    ly::AskPriceStore store() { return store(conn()); }
    long long saveNew(ly::AskPriceDraft &d);
    ly::AskPriceDraft loaded(ly::Connection &c, long long id);
    QStringList lineCodes(long long id);
    QVariant value(const QString &sql, const QVariantList &args = {});
};
