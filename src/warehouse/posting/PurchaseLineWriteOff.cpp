#include "warehouse/posting/PurchaseLineWriteOff.h"

#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <set>

namespace ly {

namespace {

// Far below every engine's parameter limit.
constexpr int kChunk = 600;

// What stops the action inside its transaction: rolled back, then told.
struct Refusal {
    BillOutcome outcome;
};

// The chosen lines once each, in key order.
QVector<PurchaseLineKey> sortedKeys(const QVector<PurchaseLineKey> &lines)
{
    QVector<PurchaseLineKey> keys = lines;
    std::sort(keys.begin(), keys.end(), [](const PurchaseLineKey &a, const PurchaseLineKey &b) {
        return a.receipt != b.receipt ? a.receipt < b.receipt : a.line < b.line;
    });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QVariantList receiptIds(const QVector<PurchaseLineKey> &keys)
{
    QVariantList ids;
    for (const PurchaseLineKey &k : keys)
        if (ids.isEmpty() || ids.last().toLongLong() != k.receipt)
            ids << k.receipt;
    return ids;
}

} // namespace

QueryCondition offeredPurchaseLines(bool writeOff, WriteOffMatch match, const QStringList &codes)
{
    QVariantList values;
    QSet<QString> seen;
    for (const QString &c : codes) {
        const QString code = c.trimmed();
        if (!code.isEmpty() && !seen.contains(code.toLower())) {
            seen.insert(code.toLower());
            values << code;
        }
    }
    if (values.isEmpty())
        return {QStringLiteral("1 = 2"), {}};
    const QString column = match == WriteOffMatch::Supplier ? QStringLiteral("SupplierCode") : QStringLiteral("MNumber");
    // The view's own name qualifies its columns inside the relation's
    // subquery, where a bare name would be the relation's.
    QString sql = QStringLiteral("KF_V_StockIn.InOutSubID IS NOT NULL AND KF_V_StockIn.%1 IN %2 AND NOT EXISTS "
                                 "(SELECT 1 FROM Kf_BalanceRelation r WHERE r.InOutMainId = KF_V_StockIn.InOutMainID "
                                 "AND r.InOutSubId = KF_V_StockIn.InOutSubID)")
                      .arg(column, Dialect::inList(int(values.size())));
    sql += writeOff ? QStringLiteral(" AND KF_V_StockIn.BalanceDate IS NULL AND KF_V_StockIn.KFChecker <> ''")
                    : QStringLiteral(" AND KF_V_StockIn.BalanceDate IS NOT NULL");
    return {sql, values};
}

BillOutcome PurchaseLineWriteOffStore::writeOff(const QVector<PurchaseLineKey> &lines, const QDate &date)
{
    return run(lines, true, date);
}

BillOutcome PurchaseLineWriteOffStore::undo(const QVector<PurchaseLineKey> &lines) { return run(lines, false, {}); }

BillOutcome PurchaseLineWriteOffStore::run(const QVector<PurchaseLineKey> &lines, bool writeOff, const QDate &date)
{
    const QVector<PurchaseLineKey> keys = sortedKeys(lines);
    if (keys.isEmpty())
        return BillOutcome::silent();
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // The periods first, in one order: the write-off date's (or, for an
            // undo, those the lines were written off in) and the receipts' own,
            // which a close locks before it marks the receipts.
            const StockPeriodSet receiptPeriods = warehouseDocumentPeriods(conn_, receiptIds(keys));
            const StockPeriods undone = writeOff ? StockPeriods{} : writeOffPeriods(keys);
            QVector<WantedPeriod> wanted;
            if (writeOff)
                wanted.append(WantedPeriod{0, 0, date});
            for (const auto &[y, p] : undone)
                wanted.append(WantedPeriod{y, p, {}});
            for (const auto &[y, p] : receiptPeriods)
                wanted.append(WantedPeriod{y, p, {}});
            lockPeriodsFirst(conn_, CloseModule::Stock, wanted);
            int year = 0, period = 0;
            if (writeOff)
                if (BillOutcome o = lockedPeriod(date, year, period); !o)
                    return o;
            lockLines(keys, receiptPeriods);
            if (BillOutcome o = checkLines(keys, writeOff, undone); !o)
                return o;
            if (writeStamp(keys, writeOff, date, year, period) != keys.size())
                return BillOutcome::refused(kWriteOffLineTakenMessage);
            t.commit();
            return BillOutcome::done(writeOff ? kWriteOffDoneMessage : kUndoWriteOffDoneMessage);
        });
    } catch (const std::exception &e) {
        return storeFailure(e, writeOff ? kWriteOffFailedMessage : kUndoWriteOffFailedMessage, {});
    }
}

// The stock period of the write-off date, still open: a close that committed
// since the window's check refuses here. The calendar row is share-locked so
// that a close, which locks and changes it, waits for the write-off or it for
// the close.
BillOutcome PurchaseLineWriteOffStore::lockedPeriod(const QDate &date, int &year, int &period)
{
    LockedPeriod p;
    if (BillOutcome o = guardStockPeriod(conn_, date, {}, &p); !o)
        return o;
    year = p.year;
    period = p.period;
    return BillOutcome::done();
}

// The write-off periods of the lines an undo takes back, read before the
// receipts are locked (PostgreSQL only, as the locks taken by them are).
PurchaseLineWriteOffStore::StockPeriods PurchaseLineWriteOffStore::writeOffPeriods(const QVector<PurchaseLineKey> &keys)
{
    StockPeriods periods;
    if (!conn_.dialect().isPostgres())
        return periods;
    std::set<std::pair<long long, long long>> chosen;
    for (const PurchaseLineKey &k : keys)
        chosen.insert({k.receipt, k.line});
    queryInChunks(
        conn_,
        QStringLiteral("SELECT InOutMainID, InOutSubID, BalanceYear, BalancePeriod FROM Gy_InoutSub "
                       "WHERE BalanceDate IS NOT NULL AND InOutMainID IN "),
        receiptIds(keys), QString(),
        [&](RecordSet &rs) {
            for (int i = 0; i < rs.recordCount(); ++i)
                if (chosen.count({rs.toInt64(i, 0), rs.toInt64(i, 1)}))
                    periods.insert({int(rs.toInt64(i, 2)), int(rs.toInt64(i, 3))});
        },
        kChunk);
    periods.erase({0, 0});
    return periods;
}

// The receipts, then all their lines, each in key order and in statements
// of their own, so that what is read next is read under the locks.
void PurchaseLineWriteOffStore::lockLines(const QVector<PurchaseLineKey> &keys, const StockPeriodSet &periods)
{
    const QString forUpdate = conn_.dialect().forUpdate();
    if (forUpdate.isEmpty())
        return; // SQLite: the transaction holds the write lock from its start
    const QVariantList ids = receiptIds(keys);
    lockWarehouseDocumentsIn(conn_, ids, periods);
    queryInChunks(conn_, QStringLiteral("SELECT InOutMainID, InOutSubID FROM Gy_InoutSub WHERE InOutMainID IN "), ids,
                  QStringLiteral(" ORDER BY InOutMainID, InOutSubID") + forUpdate, {}, kChunk);
}

// Every chosen line read again under the locks: a purchase receipt's line,
// audited for a write-off, open (write-off) or written off (undo), named by
// no settlement; an undo also refuses a line whose write-off period the
// warehouse has closed.
BillOutcome PurchaseLineWriteOffStore::checkLines(const QVector<PurchaseLineKey> &keys, bool writeOff,
                                                  const StockPeriods &undone)
{
    struct Line {
        bool fits = false;
        int year = 0, period = 0;
    };
    std::map<std::pair<long long, long long>, Line> found;
    queryInChunks(
        conn_,
        QStringLiteral("SELECT m.InOutMainID, m.BillCode, m.KFChecker, s.InOutSubID, s.BalanceDate, s.BalanceYear, "
                       "s.BalancePeriod FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                       "WHERE m.InOutMainID IN "),
        receiptIds(keys), QString(),
        [&](RecordSet &rs) {
            const int head = rs.fieldIndex(u"InOutMainID"), line = rs.fieldIndex(u"InOutSubID");
            const int code = rs.fieldIndex(u"BillCode"), checker = rs.fieldIndex(u"KFChecker");
            const int date = rs.fieldIndex(u"BalanceDate");
            const int year = rs.fieldIndex(u"BalanceYear"), period = rs.fieldIndex(u"BalancePeriod");
            for (int i = 0; i < rs.recordCount(); ++i) {
                const bool purchase = rs.text(i, code).trimmed() == u"1201";
                const bool audited = !rs.text(i, checker).trimmed().isEmpty();
                const bool stamped = !rs.isNull(i, date);
                const bool fits = purchase && (writeOff ? audited && !stamped : stamped);
                found[{rs.toInt64(i, head), rs.toInt64(i, line)}] =
                    Line{fits, int(rs.toInt64(i, year)), int(rs.toInt64(i, period))};
            }
        },
        kChunk);
    // The lines a settlement names, in a statement of its own after the locks.
    queryInChunks(
        conn_, QStringLiteral("SELECT InOutMainId, InOutSubId FROM Kf_BalanceRelation WHERE InOutMainId IN "),
        receiptIds(keys), QString(),
        [&](RecordSet &rs) {
            for (int i = 0; i < rs.recordCount(); ++i)
                if (const auto it = found.find({rs.toInt64(i, 0), rs.toInt64(i, 1)}); it != found.end())
                    it->second.fits = false;
        },
        kChunk);
    std::set<std::pair<int, int>> periods;
    for (const PurchaseLineKey &k : keys) {
        const auto it = found.find({k.receipt, k.line});
        if (it == found.end() || !it->second.fits)
            return BillOutcome::refused(kWriteOffLineTakenMessage);
        periods.insert({it->second.year, it->second.period});
    }
    if (writeOff)
        return BillOutcome::done();
    // A write-off stamped before its period was kept (none) binds nothing.
    // A period not locked before the receipts is one another user's undo
    // and write-off put there meanwhile.
    periods.erase({0, 0});
    if (conn_.dialect().isPostgres())
        for (const auto &p : periods)
            if (!undone.count(p))
                documentMovedMeanwhile();
    for (const auto &[year, period] : periods)
        if (const LockedPeriod p = lockPeriod(conn_, CloseModule::Stock, year, period); p.closed || p.beforeStart)
            return BillOutcome::refused(kUndoWriteOffPeriodClosedMessage);
    return BillOutcome::done();
}

// One conditional update for the chosen lines (a statement per few hundred),
// its guard repeating what the check found; the caller compares the count.
// The receipts' ids go beside the pairs so that the engines reach the rows
// through the key's index.
long long PurchaseLineWriteOffStore::writeStamp(const QVector<PurchaseLineKey> &keys, bool writeOff,
                                                const QDate &date, int year, int period)
{
    const QString set = writeOff ? QStringLiteral("BalanceDate = ?, BalanceYear = ?, BalancePeriod = ? WHERE "
                                                  "BalanceDate IS NULL")
                                 : QStringLiteral("BalanceDate = NULL, BalanceYear = NULL, BalancePeriod = NULL WHERE "
                                                  "BalanceDate IS NOT NULL");
    const QString pair = QStringLiteral("(CAST(? AS BIGINT), CAST(? AS INTEGER))");
    long long changed = 0;
    for (qsizetype from = 0; from < keys.size(); from += kChunk) {
        const QVector<PurchaseLineKey> part = keys.mid(from, kChunk);
        const QVariantList ids = receiptIds(part);
        QVariantList args;
        if (writeOff)
            args << date << year << period;
        args << ids;
        QStringList pairs;
        for (const PurchaseLineKey &k : part) {
            pairs << pair;
            args << k.receipt << k.line;
        }
        changed += conn_.execute(QStringLiteral("UPDATE Gy_InoutSub SET %1 AND InOutMainID IN %2 AND "
                                                "(InOutMainID, InOutSubID) IN (VALUES %3)")
                                     .arg(set, Dialect::inList(int(ids.size())), pairs.join(QStringLiteral(", "))),
                                 args);
    }
    return changed;
}

} // namespace ly
