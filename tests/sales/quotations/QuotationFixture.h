#pragma once
#include "sales/quotations/Quotation.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/orders/SalesOrderFixture.h"

// The order's account set, with quotations: a new quotation of customer C001
// in USD at 7 ("0": standard = amount x 7), dated 2024-04-15, one line per
// material at quantity 10 and 11.70 with tax.
class QuotationDbTest : public SalesOrderDbTest {
protected:
    // The order's account set with the quotations' salesperson 001 on the staff.
    void SetUp() override;
    ly::QuotationDraft quotation(const QStringList &materials = {QStringLiteral("M001")}) const;
    // Saves as operator 001 (asserting success); returns the id.
    long long saveQuotation(ly::QuotationDraft &d, ly::SaveMode mode = ly::SaveMode::New);
    long long saveQuotation(const QStringList &materials = {QStringLiteral("M001")});
    ly::QuotationStore store(const QString &op = QStringLiteral("001")) { return ly::QuotationStore(conn(), context(op)); }
    QString header(long long id, const QString &column);
};
