#pragma once
#include "core/BillOutcome.h"
#include "core/QueryCondition.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <set>
#include <utility>

namespace ly {

class Connection;

// A purchase receipt line: its receipt's record id and its line number,
// which names a line only together with the id.
struct PurchaseLineKey {
    long long receipt = 0;
    long long line = 0;
    friend bool operator==(const PurchaseLineKey &, const PurchaseLineKey &) = default;
};

inline const QString kWriteOffDoneMessage = QStringLiteral("材料入库单核销完毕!");
inline const QString kUndoWriteOffDoneMessage = QStringLiteral("材料入库单弃销完毕!");
inline const QString kWriteOffLineTakenMessage =
    QStringLiteral("所选入库单分录已被其他用户核销或结算,请重新选择!");
inline const QString kUndoWriteOffPeriodClosedMessage =
    QStringLiteral("所选入库单分录的核销期间已经结帐,不能弃销!");
inline const QString kWriteOffFailedMessage =
    QStringLiteral("材料入库单核销过程中出现未知错误,程序自动恢复核销前状态!");
inline const QString kUndoWriteOffFailedMessage =
    QStringLiteral("材料入库单弃销过程中出现未知错误,程序自动恢复弃销前状态!");

// Which codes of the list's selected rows pick the lines offered.
enum class WriteOffMatch { Material, Supplier };

// The purchase receipt lines of KF_V_StockIn a write-off (or its undo) may
// take: lines of the given suppliers or materials that no settlement names;
// for a write-off the audited receipts' lines not yet written off, for an
// undo the lines written off. No code at all offers nothing.
QueryCondition offeredPurchaseLines(bool writeOff, WriteOffMatch match, const QStringList &codes);

// Writes purchase receipt lines off against material receipts (BalanceDate,
// BalanceYear, BalancePeriod), or undoes that, so that the automatic
// settlement leaves them alone meanwhile.
//
// Each is one transaction: the stock periods it writes into or takes back
// from and those of the receipts are share-locked first, in period order, as
// a close takes its calendar row before it marks the receipts; then the
// receipts and then their lines are locked in key order (as a settlement locks them, so the two wait for each other and
// never deadlock), the chosen lines are read again under the locks in a
// statement of their own and checked (still an audited purchase receipt's
// line, still open or still written off, no settlement naming it), and all of
// them are then changed by one conditional update whose count must be the
// number of lines chosen. A line another user took meanwhile rolls the whole
// action back with kWriteOffLineTakenMessage.
class PurchaseLineWriteOffStore {
public:
    explicit PurchaseLineWriteOffStore(Connection &conn) : conn_(conn) {}

    // Stamps the lines with `date` and the stock period holding it, which must
    // still be open (checked again under a share lock of its calendar row).
    BillOutcome writeOff(const QVector<PurchaseLineKey> &lines, const QDate &date);
    // Clears the stamp of lines whose write-off period the warehouse has not
    // closed.
    BillOutcome undo(const QVector<PurchaseLineKey> &lines);

private:
    BillOutcome run(const QVector<PurchaseLineKey> &lines, bool writeOff, const QDate &date);
    BillOutcome lockedPeriod(const QDate &date, int &year, int &period);
    using StockPeriods = std::set<std::pair<int, int>>; // year, period
    StockPeriods writeOffPeriods(const QVector<PurchaseLineKey> &keys);
    void lockLines(const QVector<PurchaseLineKey> &keys, const StockPeriods &receiptPeriods);
    BillOutcome checkLines(const QVector<PurchaseLineKey> &keys, bool writeOff, const StockPeriods &undone);
    long long writeStamp(const QVector<PurchaseLineKey> &keys, bool writeOff, const QDate &date, int year, int period);

    Connection &conn_;
};

} // namespace ly
