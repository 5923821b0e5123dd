#pragma once
#include "core/BillOutcome.h"
#include "core/MonthCloseRules.h"
#include "db/RecordSet.h"

namespace ly {

class Connection;

inline const QString kPurchaseUnauditedInvoice = QStringLiteral("结帐会计期间有未审核的发票,不能结帐!");
inline const QString kPurchaseUnauditedNotice = QStringLiteral("结帐会计期间有未审核的收料或退货通知单,不能结帐!");

// The purchase month-end: the close takes the first open period of the
// login year whatever row is selected; the undo the last closed one.
class PurchaseMonthCloseRules : public MonthCloseRules {
public:
    QString flagColumn() const override { return QStringLiteral("cgjzbz"); }
    QString closeProcedure() const override { return QStringLiteral("CG_SP_Account"); }
    QString undoProcedure() const override { return QStringLiteral("CG_SP_CancelAccount"); }
    QVariantList closeArguments(const CalendarRow &row, const LoginContext &ctx) const override;
    int initialRow(const QVector<CalendarRow> &rows) const override;
    int closeRow(const QVector<CalendarRow> &rows, int selected) const override;
    bool confirmBeforeChecks() const override { return true; }
    QString checkClose(Connection &conn, const CalendarRow &row) const override;
    QString checkUndo(Connection &conn, const CalendarRow &row, int loginYear) const override;
    int rowAfterClose(const QVector<CalendarRow> &rows, int closed, int selected) const override;
    QString closeFailedMessage() const override { return QStringLiteral("月末结帐失败，返回未结帐状态!"); }
};

// The checks the close makes of the period's documents (current invoices
// not audited, receipt and return notices not audited): a message or empty.
QString purchaseDocumentsBlockClose(Connection &conn, int year, int period);

// CG_SP_Account (year, period, operator name): under the calendar's lock,
// refuses a period already closed, one with an earlier open period, and one
// whose documents block the close; writes the goods-in-transit snapshot of
// the next period and marks the period closed.
// CG_SP_CancelAccount (year, period): under the lock, refuses a period not
// closed, one followed by a closed period and one before the account set's
// starting period; takes the snapshot back and marks the period open.
// Refusals are thrown as MonthCloseRefused.
RecordSet CG_SP_Account(Connection &conn, const QVariantList &args);
RecordSet CG_SP_CancelAccount(Connection &conn, const QVariantList &args);

void registerPurchaseMonthCloseProcedures();

} // namespace ly
