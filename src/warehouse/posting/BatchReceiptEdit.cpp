/*
 * Decides whether a stored receipt may be saved again once some of its batches have given out
 * goods. guardReceiptResave() locks and reads the stored lines, notes what each batch gave out,
 * then compares the draft by warehouse, by line shown and by line missing, and the first objection
 * ends it. It belongs in the transaction that rewrites the lines, since the row locks last no
 * longer than that.
 */
#include "warehouse/posting/BatchReceiptEdit.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "warehouse/posting/StockServices.h"

#include <algorithm>
#include <map>
#include <set>

namespace ly {

namespace {

// Outer blanks and letter case do not count: "a01 " equals "A01". Two empty codes are equal as
// well, so a line that never had an area passes.
bool sameCode(const QString &a, const QString &b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString batchIssuedLineRemoved(long long storedLine)
{
    return QStringLiteral("该单据第 %1 行分录的批次已有出库,不能删除!").arg(storedLine);
}

BillOutcome guardReceiptResave(Connection &conn, long long id, const StoredDocument &stored,
                               const ReceiptResave &draft, const QString &settled, const ReceiptResaveCells &cells)
{
    // A save that rewrites only some lines in place (stored.only) locks and
    // judges those, the others staying as they are: of them only whether
    // one is settled is read.
    QString only;
    QVariantList args{id};
    if (stored.only) {
        only = QStringLiteral(" AND (InOutSubID IN %1 OR BalanceDate IS NOT NULL)")
                   .arg(Dialect::inList(int(stored.only->size())));
        // The line numbers follow the id in the arguments, just as the IN list follows the id's
        // placeholder in the statement.
        for (const int n : *stored.only)
            args << n;
    }
    RecordSet rs = conn.query(QStringLiteral("SELECT InOutSubID, BalanceDate, AddupIssueQuan FROM Gy_InoutSub "
                                             "WHERE InOutMainID = ?%1 ORDER BY InOutSubID")
                                      .arg(only) +
                                  conn.dialect().forUpdate(),
                              args);
    std::map<long long, Decimal> issued; // stored line -> what its batch gave out
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // A settled line ends the judging at once, even when no batch has given out anything.
        if (!rs.isNull(u"BalanceDate"))
            return BillOutcome::told(settled);
        // Lines with nothing given out stay out of the map and may be changed or removed freely.
        if (const Decimal out = rs.dec(u"AddupIssueQuan"); !out.isZero())
            issued.emplace(rs.toInt64(u"InOutSubID"), out);
    }
    if (issued.empty())
        return BillOutcome::done();
    if (!sameCode(stored.warehouse, draft.warehouse))
        return BillOutcome::refused(kBatchIssuedWarehouseChanged).atField(cells.warehouseField);
    std::map<long long, const StockLine *> storedLine;
    for (const StockLine &l : stored.lines)
        storedLine.emplace(l.lineNo, &l);
    // Each stored line answers for the first line that shows it; a copy of
    // it is a line entered.
    std::set<long long> shown;
    for (qsizetype i = 0; i < draft.lines.size() && i < draft.storedLines.size(); ++i) {
        const long long sub = draft.storedLines.at(i);
        const auto out = issued.find(sub);
        const auto was = storedLine.find(sub);
        // The insert stands last so that only lines with issues enter the set; it fails for a
        // second copy, which is then skipped.
        if (out == issued.end() || was == storedLine.end() || !shown.insert(sub).second)
            continue;
        const StockLine &l = draft.lines.at(i);
        const int n = int(i) + 1;
        const auto refuse = [n](const QString &message, const QString &column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, column);
        };
        if (!sameCode(l.material, was->second->material))
            return refuse(kBatchIssuedLineChanged, QStringLiteral("001"));
        if (!sameCode(l.area, was->second->area))
            return refuse(kBatchIssuedLineChanged, QStringLiteral("005"));
        if (!sameCode(l.batch, was->second->batch))
            return refuse(kBatchIssuedLineChanged, QStringLiteral("006"));
        // With 4 given out of 10 received, a new quantity of 4 passes and 3 is refused.
        if (l.quantity < out->second)
            return refuse(cells.quantityCaption + kBatchIssuedBelowIssued + out->second.toString(), cells.quantity);
    }
    for (const auto &[sub, out] : issued)
        if (shown.count(sub) == 0)
            return BillOutcome::told(batchIssuedLineRemoved(sub));
    return BillOutcome::done();
}

} // namespace ly
