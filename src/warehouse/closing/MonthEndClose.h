#pragma once
#include "db/RecordSet.h"

#include <QString>
#include <QVariantList>
#include <QVector>

namespace ly {

class Connection;

inline const QString kMonthCloseDone = QStringLiteral("月末结帐成功!");
inline const QString kMonthCloseFailed = QStringLiteral("月末结帐失败,系统恢复到初始状态!");
inline const QString kMonthUndoDone = QStringLiteral("恢复月末结帐成功!");
inline const QString kMonthUndoFailed = QStringLiteral("恢复月末结帐失败,系统恢复到初始状态!");
inline const QString kMonthCloseNeedsInit = QStringLiteral("系统未完成初始化操作,不允许进行月末结帐操作!");
inline const QString kPeriodClosedByCosting =
    QStringLiteral("存货核算系统已经完成本月结帐,不允许恢复月末结帐!");
// No period left to close (every period of the calendar is closed).
inline const QString kNoOpenStockPeriod = QStringLiteral("没有需要结帐的会计期间!");

// A stock period of the accounting calendar; 0/0 when none was found.
struct StockPeriod {
    int year = 0;
    int period = 0;
    bool found() const { return year != 0; }
    // 2006.3: no leading zero.
    QString text() const { return QStringLiteral("%1.%2").arg(year).arg(period); }
    StockPeriod next() const { return period >= 12 ? StockPeriod{year + 1, 1} : StockPeriod{year, period + 1}; }
    bool operator==(const StockPeriod &o) const { return year == o.year && period == o.period; }
    bool operator<(const StockPeriod &o) const { return year < o.year || (year == o.year && period < o.period); }
};

// Some warehouse is closed within a period that is not yet closed as a
// whole.
bool warehousesPartlyClosed(Connection &conn);
// The period the close (or the undo) works on: the first open period for the
// close, and for the undo while some warehouse is partly closed; otherwise
// the latest closed period. Not found: 0/0.
StockPeriod monthClosePeriod(Connection &conn, bool closeTab);

struct MonthCloseWarehouse {
    QString code; // trimmed
    QString name;
};
// The operator's warehouses that the tab offers for `p`, in code order: for
// the close, those not yet closed in an open period (none when `p` is closed
// or not found); for the undo, those closed in it (all of the operator's
// when `p` is closed as a whole).
QVector<MonthCloseWarehouse> monthCloseWarehouses(Connection &conn, const QString &operatorCode,
                                                  const StockPeriod &p, bool closeTab);

// Whether inventory costing has closed `p` (a NULL reads as not closed).
bool periodClosedByCosting(Connection &conn, const StockPeriod &p);

// One warehouse of a run, inside the caller's transaction: the two
// procedures of the close, or of the undo, with the operator's name.
void closeWarehouseMonth(Connection &conn, const QString &operatorName, const StockPeriod &p,
                         const QString &warehouse);
void undoWarehouseMonth(Connection &conn, const QString &operatorName, const StockPeriod &p,
                        const QString &warehouse);

// The opening completion's share of the ledgers, inside its transaction:
// the start rows of the account set's first stock period `p` in KF_Ledger
// and KF_MateLedger from the opening stock lines (Kf_StartSub), replacing
// any there. One grouped insert per ledger.
void writeOpeningLedger(Connection &conn, const StockPeriod &p);

// The four procedures, each (operator name, year, period, warehouse code)
// on the caller's connection and transaction; a refusal is thrown as a
// DbError whose text says why.
//   KF_SP_Check      locks the calendar row, then every warehouse in code
//                    order; refuses a
//                    period that is not the first open one, a warehouse
//                    already closed in it and an account set not yet
//                    initialised; writes the period's movements of the
//                    warehouse into KF_Ledger and the next period's start
//                    rows, marks its documents of the period closed and the
//                    warehouse closed.
//   KF_SP_MateCheck  the same for KF_MateLedger, once KF_SP_Check has closed
//                    the warehouse; when no warehouse is left open the
//                    period is closed as a whole and every warehouse's mark
//                    goes back to 0.
//   KF_SP_UnCheck    locks the calendar row, then every warehouse in code
//                    order; refuses a period costing has
//                    closed, one followed by a closed period (or by closed
//                    warehouses), and a warehouse not closed in it; takes
//                    the warehouse's movements and next start rows back out
//                    of KF_Ledger and reopens its documents. A period closed
//                    as a whole is reopened with every other warehouse
//                    marked closed in it.
//   KF_SP_UnMateCheck the same for KF_MateLedger, once KF_SP_UnCheck has
//                    reopened the warehouse.
RecordSet KF_SP_Check(Connection &conn, const QVariantList &args);
RecordSet KF_SP_MateCheck(Connection &conn, const QVariantList &args);
RecordSet KF_SP_UnCheck(Connection &conn, const QVariantList &args);
RecordSet KF_SP_UnMateCheck(Connection &conn, const QVariantList &args);

void registerMonthEndCloseProcedures();

} // namespace ly
