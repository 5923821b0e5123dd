#pragma once
#include "core/MonthCloseRules.h"
#include "db/RecordSet.h"

namespace ly {

class Connection;

inline const QString kSalesUnauditedDelivery = QStringLiteral("结帐会计期间有未审核的货单,不能结帐!");
inline const QString kSalesUnauditedInvoice = QStringLiteral("结帐会计期间有未审核的发票,不能结帐!");
inline const QString kSalesNextYearClosed = QStringLiteral("系统下一年度已经有结帐数据,不能恢复本期数据!");

// The sales month-end in one of its two modes (close or undo): the window
// opens on the first open period from the account set's starting period on
// (the row above it when undoing) and acts on that row.
class SalesMonthCloseRules : public MonthCloseRules {
public:
    explicit SalesMonthCloseRules(bool closeMode) : closeMode_(closeMode) {}
    bool closeMode() const { return closeMode_; }

    QString flagColumn() const override { return QStringLiteral("xsjzbz"); }
    QString closeProcedure() const override { return QStringLiteral("Xs_SP_Account"); }
    QString undoProcedure() const override { return QStringLiteral("XS_SP_CancelAccount"); }
    QVariantList closeArguments(const CalendarRow &row, const LoginContext &ctx) const override;
    int initialRow(const QVector<CalendarRow> &rows) const override;
    int closeRow(const QVector<CalendarRow> &rows, int selected) const override;
    bool confirmBeforeChecks() const override { return false; }
    QString checkClose(Connection &conn, const CalendarRow &row) const override;
    QString checkUndo(Connection &conn, const CalendarRow &row, int loginYear) const override;
    int rowAfterClose(const QVector<CalendarRow> &rows, int closed, int selected) const override;
    QString closeFailedMessage() const override { return QStringLiteral("月末结帐失败，恢复成未结帐状态!"); }

private:
    bool closeMode_;
};

// The period's unaudited deliveries (returns included) and sales invoices:
// a message or empty.
QString salesDocumentsBlockClose(Connection &conn, int year, int period);

// The mark a sales close leaves in AccountOpt of the documents of period
// year/period ("2024-04").
QString salesCloseMark(int year, int period);

// Xs_SP_Account (year, period, operator name, business date) and
// XS_SP_CancelAccount (year, period), as the purchase pair: under the
// calendar's lock every pre-condition stands again (the period open and
// every earlier one closed, no unaudited delivery or invoice; for the undo
// the period closed, no later one closed, not before the starting period),
// then the period's deliveries, returns and invoices get the mark (the undo
// takes it back from them) and one conditional update moves the flag, in
// the caller's transaction. Refusals are thrown as MonthCloseRefused.
RecordSet Xs_SP_Account(Connection &conn, const QVariantList &args);
RecordSet XS_SP_CancelAccount(Connection &conn, const QVariantList &args);

void registerSalesMonthCloseProcedures();

} // namespace ly
