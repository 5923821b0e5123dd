#pragma once
#include "sales/contracts/Contract.h"
#include "sales/contracts/ContractStore.h"
#include "sales/quotations/QuotationFixture.h"

// The quotations' account set, with contracts: a new contract of customer
// C001 in USD at 7 ("0": standard = amount x 7), dated 2024-04-15, due
// 2024-06-30, one line per material at quantity 10 and 11.70 with tax.
class ContractDbTest : public QuotationDbTest {
protected:
    ly::ContractDraft contract(const QStringList &materials = {QStringLiteral("M001")}) const;
    // Saves as operator 001 (asserting success); returns the id.
    long long saveContract(ly::ContractDraft &d, ly::SaveMode mode = ly::SaveMode::New);
    long long saveContract(const QStringList &materials = {QStringLiteral("M001")});
    ly::ContractStore contracts(const QString &op = QStringLiteral("001"))
    {
        return ly::ContractStore(conn(), context(op));
    }
    QVariant contractColumn(long long id, const QString &column);
    // A sales order made from the contract, saved on `c` as the order's store saves it.
    ly::BillOutcome saveOrderFromContract(ly::Connection &c, long long contractId);
};
