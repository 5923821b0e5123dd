// The batch side of StockPosting: which batch lines draw on their sources,
// the sources' lock and read, and each line's issue or give-back over them.
#include "warehouse/posting/StockPosting.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/posting/StockPostingCodes.h"

#include <algorithm>
#include <map>
#include <set>

namespace ly {

using namespace stockcodes;

bool StockPosting::drawsOnBatch(const StockLine &l) const
{
    return !l.batch.trimmed().isEmpty() && (rule_.flow == StockFlow::Issue || l.quantity.sign() < 0);
}

void StockPosting::lockBatchSources(const QString &warehouse, const QVector<StockLine> &lines)
{
    const QString wh = warehouse.trimmed();
    QVector<StockLine> wanted;
    for (const StockLine &l : lines)
        if (drawsOnBatch(l))
            if (const QString k = keyOf({wh, l.material, l.batch}); !batchesRead_.contains(k)) {
                batchesRead_.insert(k);
                wanted.append(l);
            }
    if (wanted.isEmpty())
        return;
    const QVariantList batches = distinct(wanted, &StockLine::batch), materials = distinct(wanted, &StockLine::material);
    const bool pg = conn_.dialect().isPostgres();
    // The register rows of those batches and their lines, the receipt lines
    // first, then the opening stock lines, each locked in key order; a
    // register row whose line is gone has nothing to give or take.
    struct Kind {
        int kind;
        QString sql;
    };
    const Kind kinds[] = {
        {1, QStringLiteral("b.WhCode, b.MNumber, b.BatchNum, r.InOutMainID AS Header, r.InOutSubID AS Line, "
                           "r.FactReceiptQuan AS InQuan, r.AddupIssueQuan AS OutQuan FROM %codes_from KF_Batch b "
                           "JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum AND r.InOutSubID = b.SubTableNum "
                           "WHERE b.MNumber %codes_match AND b.isqc <> 0 AND b.WhCode = ? AND b.BatchNum IN %1")},
        {0, QStringLiteral("b.WhCode, b.MNumber, b.BatchNum, s.StartMainId AS Header, s.StartSubId AS Line, "
                           "s.Quan AS InQuan, s.IssueQuan AS OutQuan FROM %codes_from KF_Batch b "
                           "JOIN Kf_StartSub s ON s.StartMainId = b.FatherTableNum AND s.StartSubId = b.SubTableNum "
                           "WHERE b.MNumber %codes_match AND b.isqc = 0 AND b.WhCode = ? AND b.BatchNum IN %1")},
    };
    // Each kind's statement (`withKind`: its kind the first column), its
    // locks taken in key order (the lists are sorted below).
    const auto kindSql = [&](const Kind &k, bool withKind) {
        return QStringLiteral("SELECT ") + (withKind ? QStringLiteral("%1 AS Kind, ").arg(k.kind) : QString()) +
               k.sql.arg(Dialect::inList(int(batches.size()))) +
               (pg && !judgeOnly_ ? QStringLiteral(" ORDER BY %1, %2 FOR UPDATE OF %3")
                         .arg(k.kind == 1 ? QStringLiteral("r.InOutMainID") : QStringLiteral("s.StartMainId"),
                              k.kind == 1 ? QStringLiteral("r.InOutSubID") : QStringLiteral("s.StartSubId"),
                              k.kind == 1 ? QStringLiteral("r") : QStringLiteral("s"))
                   : QString());
    };
    const auto keep = [&](RecordSet &rs, int kindColumn, int kind) {
        // [Kind,] WhCode, MNumber, BatchNum, Header, Line, InQuan, OutQuan
        const int o = kindColumn < 0 ? 0 : 1;
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QString batch = keyOf({rs.text(r, o), rs.text(r, o + 1), rs.text(r, o + 2)});
            if (!batchesRead_.contains(batch))
                continue; // another batch of the same codes
            const SourceKey source{kindColumn < 0 ? kind : int(rs.toInt64(r, kindColumn)), rs.toInt64(r, o + 3),
                                   rs.toInt64(r, o + 4)};
            sourceLines_.emplace(source, SourceLine{rs.dec(r, o + 5), rs.dec(r, o + 6), {}});
            // A line registered twice is one source.
            std::vector<SourceKey> &list = batchSources_[batch];
            if (std::find(list.begin(), list.end(), source) == list.end())
                list.push_back(source);
        }
    };
    // A few codes: both kinds in one statement, the receipt lines' part run
    // (and locked) first, each part's codes an IN list.
    constexpr qsizetype kListed = 16;
    if (materials.size() <= kListed) {
        QStringList parts;
        QVariantList args;
        for (const Kind &k : kinds) {
            parts << QStringLiteral("SELECT * FROM (") +
                         kindSql(k, true)
                             .replace(QStringLiteral("%codes_from "), QString())
                             .replace(QStringLiteral("%codes_match"),
                                      QStringLiteral("IN ") + Dialect::inList(int(materials.size()))) +
                         QStringLiteral(") k%1").arg(k.kind);
            args += materials;
            args << wh;
            args += batches;
        }
        RecordSet rs = conn_.query(parts.join(QStringLiteral(" UNION ALL ")), args);
        keep(rs, 0, 0);
    } else {
        for (const Kind &k : kinds)
            queryByCodes(conn_, kindSql(k, false), materials, QVariantList{wh} + batches,
                         [&](RecordSet &rs) { keep(rs, -1, k.kind); });
    }
    // Issued from oldest first: opening stock, then receipts by document.
    for (std::vector<SourceKey> &list : batchSources_)
        std::sort(list.begin(), list.end());
}

// An issue (positive) or a give-back (negative) of a batch line over the
// batch's source lines: issued from the oldest line with room first, given
// back to the newest that has issued first. An issue none of them can take
// fails the action; what a give-back brings beyond what they gave out (goods
// returned into another area, or more than went out) is left unassigned, as
// the stock takes it all. A netted write moves each batch once, on what the
// document draws on it in all, so that a red line's reversal is no draw
// before its own line gives it back.
void StockPosting::moveBatch(const QString &warehouse, const StockLine &l, const Decimal &issued, bool stored)
{
    if (l.batch.trimmed().isEmpty() || issued.isZero())
        return;
    const QString key = keyOf({warehouse, l.material, l.batch});
    if (judgesNet()) {
        BatchDraw &d = batchDraws_.try_emplace(key, BatchDraw{warehouse.trimmed(), l, Decimal(), {}}).first->second;
        d.net += issued;
        d.byLine[lineOf(l, stored)] += issued;
        return;
    }
    const Decimal rest = spreadOverBatch(key, issued);
    if (issued.sign() > 0 && !rest.isZero())
        throw StockShortage(l.material, issued.abs() - rest, stored ? 0 : l.lineNo);
    if (!stored)
        keepLeft(l.lineNo, rest);
}

void StockPosting::keepLeft(int lineNo, const Decimal &rest)
{
    const Decimal r = rest.rounded(kQuantityScale);
    if (r.sign() > 0 && postingDocument_ != 0)
        left_ << postingDocument_ << lineNo << r.toVariant();
}

void StockPosting::keepLeftOfDraw(const BatchDraw &d, Decimal rest)
{
    for (auto it = newLines_.rbegin(); it != newLines_.rend() && rest.sign() > 0; ++it) {
        const auto given = d.byLine.find(it->second);
        if (given == d.byLine.end() || given->second.sign() >= 0)
            continue;
        const Decimal part = std::min(rest, given->second.abs());
        keepLeft(it->first, part);
        rest -= part;
    }
}

Decimal StockPosting::spreadOverBatch(const QString &batchKey, const Decimal &issued)
{
    const bool issue = issued.sign() > 0;
    Decimal rest = issued.abs();
    const auto found = batchSources_.constFind(batchKey);
    if (found == batchSources_.constEnd())
        return rest;
    const std::vector<SourceKey> &list = *found;
    for (std::size_t i = 0; i < list.size() && rest.sign() > 0; ++i) {
        SourceLine &s = sourceLines_.at(issue ? list[i] : list[list.size() - 1 - i]);
        Decimal change;
        if (issue) {
            const Decimal room = s.in - s.out;
            if (room.sign() <= 0)
                continue;
            change = std::min(room, rest);
        } else {
            if (s.out.sign() <= 0)
                continue;
            change = -std::min(s.out, rest);
        }
        s.out += change;
        s.change += change;
        rest -= change.abs();
    }
    return rest;
}

} // namespace ly
