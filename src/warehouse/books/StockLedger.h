#pragma once
// The three warehouse ledgers on the paged ledger engine (core/LedgerPage.h):
// the stock ledger (KF_V_Ledger and the stock-moving lines of kf_v_inout,
// one page per material), the batch ledger (the same per material and batch
// number; lines and balances without a batch are on no page) and the
// material ledger (kf_v_mledger and kf_v_mateinout: issues and costed
// material receipts, no purchase, finished-goods or other receipt).
//
// A page's opening is the balance at the range's first period (the from
// period, not before the account set's starting period): the ledger's start
// rows of the period StockCalendar::openingBase names plus the lines from
// there to the range, never a sum over the periods of the range. 本年累计
// counts from the year's first period (the starting period in the starting
// year), the lines before the range included.
#include "core/LedgerPage.h"

namespace ly {

class StockCalendar;

class StockLedger : public LedgerDefinition {
public:
    enum class Kind { Stock, Batch, Material };
    explicit StockLedger(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    QVector<LedgerKey> keys(Connection &conn, const LedgerConditions &c) const override;
    LedgerPageData pageData(Connection &conn, const LedgerConditions &c, const LedgerKey &key,
                            const QStringList &summaryFields) const override;
    QString billCodeOf(Connection &conn, qint64 billId) const override;
    QStringList openedBillCodes() const override;
    // Its statements read one key's rows by warehouse, year, period and
    // material through their indexes, whatever the range.
    bool plansOnce() const override { return true; }

    // The range's first period: the from period in the to period's year,
    // not before the starting period. Nothing when the range is empty (it
    // runs backwards, or lies before the start).
    static std::optional<YearPeriod> rangeStart(const StockCalendar &cal, const LedgerConditions &c);

private:
    Kind kind_;
};

} // namespace ly
