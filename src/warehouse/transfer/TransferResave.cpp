#include "warehouse/transfer/Transfer.h"

#include "basedata/BaseRecords.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferParts.h"
#include "warehouse/transfer/TransferPlaces.h"

#include <map>

namespace ly {

using namespace transfer;

// ---------------------------------------------------------------- which lines

std::optional<QVector<int>> transfer::changedFromLoadedLines(const TransferDraft &next)
{
    const QVector<TransferLine> &loaded = next.loadedLines;
    if (loaded.size() != next.lines.size())
        return std::nullopt;
    QVector<int> changed;
    for (int i = 0; i < next.lines.size(); ++i) {
        const TransferLine &l = next.lines.at(i), &was = loaded.at(i);
        if (!sameCode(was.material, l.material) || !sameCode(was.area1, l.area1) || !sameCode(was.area2, l.area2) ||
            !sameCode(was.batch, l.batch))
            return std::nullopt;
        if (typedInto(l) || was.quantity.rounded(kQuantityScale) != l.quantity.rounded(kQuantityScale) ||
            was.planPrice != l.planPrice ||
            was.price != l.price || was.planMoney != l.planMoney || was.money != l.money ||
            was.invalidDate != l.invalidDate)
            changed.append(i + 1);
    }
    if (changed.size() * 2 > next.lines.size() || changed.size() > 300)
        return std::nullopt;
    return changed;
}

std::optional<QVector<int>> transfer::linesToCheck(const TransferDraft &d, const std::optional<QVector<int>> &loadedChange)
{
    if (!sameCode(d.loadedWarehouse1, d.warehouse1) || !sameCode(d.loadedWarehouse2, d.warehouse2))
        return std::nullopt;
    return loadedChange;
}

namespace {

// One side's stock lines of the transfer's lines, or of those numbered in
// `only`, each with the stored line it shows: a line changed in place
// shows its own.
QVector<StockLine> stockLines(const TransferDraft &d, bool receipt, const std::optional<QVector<int>> &only)
{
    QVector<StockLine> lines;
    lines.reserve(only ? only->size() : d.lines.size());
    for (int i = 0; i < d.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        const TransferLine &l = d.lines.at(i);
        StockLine s{i + 1, l.material.trimmed(), (receipt ? l.area2 : l.area1).trimmed(), l.batch.trimmed(),
                    l.quantity.rounded(kQuantityScale), 0};
        s.storedLine = only ? i + 1 : int(l.storedSubId);
        lines.append(s);
    }
    return lines;
}

QVector<StockLine> linesNumbered(const QVector<StockLine> &lines, const QVector<int> &numbers)
{
    QVector<StockLine> out;
    for (const StockLine &l : lines)
        if (numbers.contains(l.lineNo))
            out.append(l);
    return out;
}

QString numberList(const QVector<int> &numbers) { return Dialect::inList(int(numbers.size())); }

QVariantList numberValues(const QVector<int> &numbers)
{
    QVariantList v;
    for (const int n : numbers)
        v << n;
    return v;
}

} // namespace

// The lines an edit-save writes again: where both warehouses and every
// line's material, areas and batch stay as stored, only the lines with a
// changed value (none when nothing changed); otherwise every line (none
// given). Read from the stored lines under the transfer's lock.
std::optional<QVector<int>> TransferStore::changedLines(const TransferDraft &next, const Stored &stored)
{
    if (!stored.issue.found || !stored.receipt.found || !sameCode(stored.issue.warehouse, next.warehouse1) ||
        !sameCode(stored.receipt.warehouse, next.warehouse2) || stored.issue.lines.size() != next.lines.size() ||
        stored.receipt.lines.size() != next.lines.size())
        return std::nullopt;
    RecordSet rs = conn_.query(QStringLiteral("SELECT MoveSubID, MNumber, MArea1, MArea2, BatchNum, Quan, PlanPrice, "
                                              "Price, PlanMoney, EMoney, InvalidDate FROM KF_MoveSub "
                                              "WHERE MoveMainID = ? ORDER BY MoveSubID"),
                               {next.id});
    if (rs.recordCount() != next.lines.size())
        return std::nullopt;
    QVector<int> changed;
    int i = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++i) {
        const TransferLine &l = next.lines.at(i);
        if (rs.toInt(u"MoveSubID") != i + 1 || !sameCode(rs.trimmed(u"MNumber"), l.material) ||
            !sameCode(rs.trimmed(u"MArea1"), l.area1) || !sameCode(rs.trimmed(u"MArea2"), l.area2) ||
            !sameCode(rs.trimmed(u"BatchNum"), l.batch) ||
            !sameCode(stored.issue.lines.at(i).material, l.material) ||
            !sameCode(stored.receipt.lines.at(i).area, l.area2) || !sameCode(stored.issue.lines.at(i).area, l.area1))
            return std::nullopt;
        if (typedInto(l) || rs.dec(u"Quan") != l.quantity.rounded(kQuantityScale) || rs.dec(u"PlanPrice") != l.planPrice ||
            rs.dec(u"Price") != l.price || rs.dec(u"PlanMoney") != l.planMoney || rs.dec(u"EMoney") != l.money ||
            rs.date(u"InvalidDate") != l.invalidDate)
            changed.append(i + 1);
    }
    // Past half the lines (or a few hundred) the whole document is written
    // again as cheaply.
    if (changed.size() * 2 > next.lines.size() || changed.size() > 300)
        return std::nullopt;
    return changed;
}

// The same found from the lines as loaded, for a transfer unchanged since
// (its RowVer checked under the lock): only this store writes its lines and
// those of its generated documents, and every write of them moves RowVer.
std::optional<QVector<int>> TransferStore::changedFromLoaded(const TransferDraft &next, const Stored &stored,
                                                             const std::optional<QVector<int>> &loadedChange) const
{
    if (!stored.issue.found || !stored.receipt.found || !sameCode(stored.issue.warehouse, next.warehouse1) ||
        !sameCode(stored.receipt.warehouse, next.warehouse2))
        return std::nullopt;
    return loadedChange;
}

TransferChange transfer::transferChange(const TransferDraft &next, const StoredDocument &issue,
                                        const StoredDocument &receipt, const std::optional<QVector<int>> &only)
{
    TransferChange c{stockLines(next, false, only), stockLines(next, true, only), issue, receipt};
    if (only) {
        c.issueOld.lines = linesNumbered(issue.lines, *only);
        c.receiptOld.lines = linesNumbered(receipt.lines, *only);
    }
    return c;
}

void transfer::lockTransferPlaces(Connection &conn, StockPosting &issue, StockPosting &receipt,
                                  const TransferDraft &next, const TransferChange &c)
{
    PlacesByWarehouse issuePlaces, receiptPlaces;
    addPlaces(issuePlaces, next.warehouse1, c.outNew);
    addPlaces(issuePlaces, c.issueOld.warehouse, c.issueOld.lines);
    addPlaces(receiptPlaces, next.warehouse2, c.inNew);
    addPlaces(receiptPlaces, c.receiptOld.warehouse, c.receiptOld.lines);
    lockSides(conn, issue, issuePlaces, receipt, receiptPlaces);
    lockSideBatches(issue, issuePlaces, receipt, receiptPlaces);
}

void transfer::deleteStoredLines(Connection &conn, long long id, long long outId, long long inId,
                                 const std::optional<QVector<int>> &only)
{
    if (!only) {
        conn.execute(QStringLiteral("DELETE FROM KF_MoveSub WHERE MoveMainID = ?"), {id});
        conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)"), {outId, inId});
    } else if (!only->isEmpty()) {
        conn.execute(QStringLiteral("DELETE FROM KF_MoveSub WHERE MoveMainID = ? AND MoveSubID IN ") + numberList(*only),
                     QVariantList{id} + numberValues(*only));
        conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (?, ?) AND InOutSubID IN ") +
                         numberList(*only),
                     QVariantList{outId, inId} + numberValues(*only));
    }
}

void transfer::reverseReceipt(StockPosting &receipt, long long inId, const StoredDocument &receiptOld,
                              const std::optional<QVector<int>> &only)
{
    receipt.reverse(inId, receiptOld, StockPosting::Write::WithPost,
                    only ? StockPosting::Register::Kept : StockPosting::Register::New);
}

// An edit that keeps every line's place rewrites and posts only the lines it
// changed; the postings net the reversal and the new line. A transfer loaded
// with its lines and unchanged since reads only the stored lines its edit
// changes.
std::optional<QVector<int>> TransferStore::linesToRewrite(const TransferDraft &next, Stored &stored, bool fromLoaded,
                                                          const std::optional<QVector<int>> &loadedChange,
                                                          const Guards &g)
{
    std::optional<QVector<int>> only;
    if (fromLoaded) {
        only = changedFromLoaded(next, stored, loadedChange);
        // Read with the headers when they are the lines the edit changes.
        const bool read = only && !g.lines.isEmpty() && *only == g.lines;
        readStoredLines(stored, only ? &*only : nullptr, read ? &g.headers.lines : nullptr);
        // A line changed in place must be stored on both sides.
        if (only && (stored.issue.lines.size() != only->size() || stored.receipt.lines.size() != only->size())) {
            only.reset();
            readStoredLines(stored, nullptr);
        }
    } else if (next.id != 0) {
        readStoredLines(stored, nullptr);
        only = changedLines(next, stored);
    }
    return only;
}

// ---------------------------------------------------------------- lines changed in place

// The lines an edit changes in place (`only`, not empty) of both generated
// documents, keeping their keys, in one statement an expiry date: a line
// holds the same figures on both sides, the quantity and the money in the
// side's own columns. The receipt's guard goes with the write: none of its
// lines may have been issued onward from the receiving warehouse (a
// changed one is judged on the row the write locks), else nothing is
// changed and the refusal comes back.
BillOutcome TransferStore::updateGeneratedLines(const TransferDraft &draft, long long issueId, long long receiptId,
                                                const QVector<int> &only)
{
    const Dialect &d = conn_.dialect();
    const TableDef *def = conn_.catalog().table(u"Gy_InoutSub");
    const auto scale = [def](const char *column) {
        const ColumnDef *c = def ? def->column(QString::fromLatin1(column)) : nullptr;
        return c ? c->scale : 8;
    };
    // A column of one side only: the other side's row keeps it.
    const auto sideOnly = [&](const char *column, int value) {
        return QStringLiteral("%1 = CASE WHEN Gy_InoutSub.InOutMainID = ? THEN %2 ELSE Gy_InoutSub.%1 END")
            .arg(QString::fromLatin1(column), d.round(QStringLiteral("v.d%1").arg(value), scale(column)));
    };
    const QString sets = QStringList{sideOnly("FactIssueQuan", 0),
                                     sideOnly("FactReceiptQuan", 0),
                                     QStringLiteral("PlanPrice = ") + d.round(QStringLiteral("v.d1"), scale("PlanPrice")),
                                     QStringLiteral("Price = ") + d.round(QStringLiteral("v.d2"), scale("Price")),
                                     QStringLiteral("PlanMoney = ") + d.round(QStringLiteral("v.d3"), scale("PlanMoney")),
                                     sideOnly("IssueMoney", 4),
                                     sideOnly("EMoney", 4),
                                     QStringLiteral("InvalidDate = ?")}
                             .join(QStringLiteral(", "));
    const QString row = QStringLiteral("(CAST(? AS INTEGER), ") +
                        QStringList(5, d.castDecimal(QStringLiteral("?"))).join(QStringLiteral(", ")) + u')';
    // By expiry date, which goes beside the amounts.
    std::map<QDate, QVector<int>> byDate;
    for (const int n : only) {
        const TransferLine &l = draft.lines.at(n - 1);
        // As an insert of the line would be refused, naming it.
        const QVariantMap named{{QStringLiteral("FactIssueQuan"), l.quantity.rounded(kQuantityScale).toVariant()},
                                {QStringLiteral("PlanPrice"), l.planPrice.toVariant()},
                                {QStringLiteral("Price"), l.price.toVariant()},
                                {QStringLiteral("PlanMoney"), l.planMoney.toVariant()},
                                {QStringLiteral("IssueMoney"), l.money.toVariant()},
                                {QStringLiteral("EMoney"), l.money.toVariant()},
                                {QStringLiteral("InvalidDate"), dateOrNull(l.invalidDate)}};
        lineNo_ = n;
        if (!rowFitsColumns(def, named))
            throw DbError(DbError::OutOfRange, QStringLiteral("a value of line %1 does not fit Gy_InoutSub").arg(n));
        byDate[l.invalidDate].append(n);
    }
    long long changed = 0;
    for (const auto &[date, lines] : byDate) {
        QVariantList args;
        for (const int n : lines) {
            const TransferLine &l = draft.lines.at(n - 1);
            args << n << l.quantity.rounded(kQuantityScale).toVariant() << l.planPrice.toVariant()
                 << l.price.toVariant() << l.planMoney.toVariant() << l.money.toVariant();
        }
        args << issueId << receiptId << issueId << receiptId << dateOrNull(date) << issueId << receiptId << issueId
             << receiptId;
        changed += conn_.execute(
            QStringLiteral("WITH v(k0, d0, d1, d2, d3, d4) AS (VALUES %1) UPDATE Gy_InoutSub SET %2 FROM v "
                           "WHERE Gy_InoutSub.InOutMainID IN (?, ?) AND Gy_InoutSub.InOutSubID = v.k0 AND "
                           "(Gy_InoutSub.InOutMainID = ? OR Gy_InoutSub.AddupIssueQuan = 0) AND NOT EXISTS "
                           "(SELECT 1 FROM Gy_InoutSub x WHERE x.InOutMainID = ? AND x.AddupIssueQuan <> 0)")
                .arg(QStringList(int(lines.size()), row).join(QStringLiteral(", ")), sets),
            args);
    }
    if (changed == 2 * only.size())
        return BillOutcome::done();
    // Why a line was left: issued onward, or not stored at all.
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InoutSub WHERE InOutMainID = ? AND AddupIssueQuan <> 0"),
                     {receiptId})
            .isValid())
        return BillOutcome::told(kTransferBatchIssuedMessage);
    throw DbError(DbError::Other, QStringLiteral("a changed line of the generated documents is not stored"));
}

void TransferStore::updateLines(const TransferDraft &draft, long long documentId, const QVector<int> &only)
{
    const QStringList columns{QStringLiteral("Quan"), QStringLiteral("PlanPrice"), QStringLiteral("Price"),
                              QStringLiteral("PlanMoney"), QStringLiteral("EMoney")};
    const QString table = QStringLiteral("KF_MoveSub");
    const QStringList keys{QStringLiteral("MoveMainID"), QStringLiteral("MoveSubID")};
    const TableDef *def = conn_.catalog().table(table);
    // By expiry date, which goes beside the amounts: one statement a date.
    std::map<QDate, QVector<RowDelta>> byDate;
    for (const int n : only) {
        const TransferLine &l = draft.lines.at(n - 1);
        const QVector<Decimal> values{l.quantity.rounded(kQuantityScale), l.planPrice, l.price, l.planMoney, l.money};
        // As an insert of the line would be refused, naming it.
        QVariantMap named{{QStringLiteral("InvalidDate"), dateOrNull(l.invalidDate)}};
        for (int c = 0; c < columns.size(); ++c)
            named.insert(columns.at(c), values.at(c).toVariant());
        lineNo_ = n;
        if (!rowFitsColumns(def, named))
            throw DbError(DbError::OutOfRange, QStringLiteral("a value of line %1 does not fit %2").arg(n).arg(table));
        byDate[l.invalidDate].append(RowDelta{QVariantList{documentId, n}, values});
    }
    long long changed = 0;
    for (const auto &[date, rows] : byDate)
        changed += setRows(conn_, table, keys, columns, rows, QStringLiteral("InvalidDate = ?"), {dateOrNull(date)});
    if (changed != only.size())
        throw DbError(DbError::Other, QStringLiteral("a changed line of ") + table + QStringLiteral(" is not stored"));
}

} // namespace ly
