// The batch side of StockPosting: which batch lines draw on their batch and
// which are its sources, the sources' and the unassigned rest's lock and
// read, and what the batch gives out once a write is done.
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

// The batch numbers' column of `alias` as the sources' reads compare it
// with `count` numbers: a few are looked up in the index after the
// warehouse and the material; many are compared on the rows those found, as
// each material keeps a batch or a few, where looking every number up under
// every material multiplies the lookups.
QString StockPosting::batchCompared(const QString &alias, qsizetype count) const
{
    constexpr qsizetype kLookedUp = 16;
    const QString column = alias + QStringLiteral(".BatchNum");
    return count <= kLookedUp ? column : conn_.dialect().notIndexed(column);
}

void StockPosting::lockBatchSources(const QString &warehouse, const QVector<StockLine> &lines)
{
    const QString wh = warehouse.trimmed();
    QVector<StockLine> wanted;
    QSet<QString> reading;
    for (const StockLine &l : lines)
        if (!l.batch.trimmed().isEmpty())
            if (const QString k = keyOf({wh, l.material, l.batch}); !book().batches.count(k)) {
                book().batches.emplace(k, Batch{wh, l, {}, {}, {}, {}, {}, {}, false});
                reading.insert(k);
                wanted.append(l);
            }
    if (wanted.isEmpty())
        return;
    const QVariantList batches = distinct(wanted, &StockLine::batch), materials = distinct(wanted, &StockLine::material);
    const bool pg = conn_.dialect().isPostgres();
    const QString batchColumn = batchCompared(QStringLiteral("b"), batches.size());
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
                           "WHERE b.MNumber %codes_match AND b.isqc <> 0 AND b.WhCode = ? AND %2 IN %1")},
        {0, QStringLiteral("b.WhCode, b.MNumber, b.BatchNum, s.StartMainId AS Header, s.StartSubId AS Line, "
                           "s.Quan AS InQuan, s.IssueQuan AS OutQuan FROM %codes_from KF_Batch b "
                           "JOIN Kf_StartSub s ON s.StartMainId = b.FatherTableNum AND s.StartSubId = b.SubTableNum "
                           "WHERE b.MNumber %codes_match AND b.isqc = 0 AND b.WhCode = ? AND %2 IN %1")},
    };
    // Each kind's statement (`withKind`: its kind the first column), its
    // locks taken in key order (the lists are sorted below).
    const auto kindSql = [&](const Kind &k, bool withKind) {
        return QStringLiteral("SELECT ") + (withKind ? QStringLiteral("%1 AS Kind, ").arg(k.kind) : QString()) +
               k.sql.arg(Dialect::inList(int(batches.size())), batchColumn) +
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
            if (!reading.contains(batch))
                continue; // another batch of the same codes
            const SourceKey source{kindColumn < 0 ? kind : int(rs.toInt64(r, kindColumn)), rs.toInt64(r, o + 3),
                                   rs.toInt64(r, o + 4)};
            book().sources.emplace(source, SourceLine{rs.dec(r, o + 5), rs.dec(r, o + 6), {}});
            // A line registered twice is one source.
            std::vector<SourceKey> &list = book().batches.at(batch).sources;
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
    for (const QString &k : reading)
        std::sort(book().batches.at(k).sources.begin(), book().batches.at(k).sources.end());
    // Then what the batches hold beyond their sources, in a statement of its
    // own: read after the sources' locks were granted, it sees what the
    // document that held them wrote.
    readUnassigned(wh, wanted, reading);
    for (const QString &k : reading) {
        Batch &b = book().batches.at(k);
        Decimal out, room;
        for (const SourceKey &source : b.sources) {
            const SourceLine &s = book().sources.at(source);
            out += s.out;
            room += std::max(s.in, Decimal());
        }
        b.drawn = out - b.unassigned;
        b.held = room - b.drawn;
    }
}

void StockPosting::readUnassigned(const QString &warehouse, const QVector<StockLine> &wanted,
                                  const QSet<QString> &reading)
{
    const QVariantList batches = distinct(wanted, &StockLine::batch), materials = distinct(wanted, &StockLine::material);
    queryByCodes(conn_,
                 QStringLiteral("SELECT u.WhCode, u.MNumber, u.BatchNum, u.LeftQuan FROM %codes_from KF_BatchUnassigned u "
                                "WHERE u.MNumber %codes_match AND u.WhCode = ? AND %2 IN %1")
                         .arg(Dialect::inList(int(batches.size())),
                              batchCompared(QStringLiteral("u"), batches.size())) +
                     (conn_.dialect().isPostgres() && !judgeOnly_
                          ? QStringLiteral(" ORDER BY u.MNumber, u.BatchNum FOR UPDATE OF u")
                          : QString()),
                 materials, QVariantList{warehouse} + batches, [&](RecordSet &rs) {
                     for (int r = 0; r < rs.recordCount(); ++r)
                         if (const QString k = keyOf({rs.text(r, 0), rs.text(r, 1), rs.text(r, 2)});
                             reading.contains(k))
                             book().batches.at(k).unassigned = rs.dec(r, 3);
                 });
}

StockPosting::Batch &StockPosting::batchOf(const QString &warehouse, const StockLine &l)
{
    const auto found = book().batches.find(keyOf({warehouse, l.material, l.batch}));
    if (found == book().batches.end())
        throw DbError(DbError::Other, QStringLiteral("batch not locked: ") + l.material + u'/' + l.batch);
    return found->second;
}

// What a batch line draws (positive) or gives back (negative): added to what
// the write draws on the batch, which it spreads once, on what it comes to,
// so that a red line's reversal is no draw before its own line gives it
// back.
void StockPosting::moveBatch(const QString &warehouse, const StockLine &l, const Decimal &issued, bool stored)
{
    if (l.batch.trimmed().isEmpty() || issued.isZero())
        return;
    Batch &b = batchOf(warehouse, l);
    b.net += issued;
    b.byLine[lineOf(l, stored)] += issued;
}

void StockPosting::dropSource(const QString &warehouse, long long documentId, const StockLine &l)
{
    Batch &b = batchOf(warehouse, l);
    const SourceKey key{1, documentId, l.lineNo};
    const auto at = std::find(b.sources.begin(), b.sources.end(), key);
    if (at == b.sources.end())
        return;
    b.sources.erase(at);
    book().sources.erase(key);
    b.sourcesChanged = true;
}

void StockPosting::addSource(const QString &warehouse, long long documentId, const StockLine &l)
{
    Batch &b = batchOf(warehouse, l);
    const SourceKey key{1, documentId, l.lineNo};
    book().sources[key] = SourceLine{l.quantity, Decimal(), Decimal()};
    if (const auto at = std::lower_bound(b.sources.begin(), b.sources.end(), key); at == b.sources.end() || *at != key)
        b.sources.insert(at, key);
    b.sourcesChanged = true;
}

void StockPosting::replaceOpeningLines(long long billId, const QString &warehouse, const QVector<StockLine> &lines)
{
    // What the batches drew was read with their sources, before the bill's
    // lines went: the lines dropped gave out none of it.
    for (auto &[key, b] : book().batches) {
        const auto ofBill = [billId](const SourceKey &k) { return std::get<0>(k) == 0 && std::get<1>(k) == billId; };
        for (const SourceKey &k : b.sources)
            if (ofBill(k))
                book().sources.erase(k);
        if (std::erase_if(b.sources, ofBill) > 0)
            b.sourcesChanged = true;
    }
    for (const StockLine &l : lines) {
        if (l.batch.trimmed().isEmpty())
            continue;
        Batch &b = batchOf(warehouse.trimmed(), l);
        const SourceKey key{0, billId, l.lineNo};
        book().sources[key] = SourceLine{l.quantity, Decimal(), Decimal()};
        if (const auto at = std::lower_bound(b.sources.begin(), b.sources.end(), key);
            at == b.sources.end() || *at != key)
            b.sources.insert(at, key);
        b.sourcesChanged = true;
    }
    write();
}

bool StockPosting::spreadsWhole(const Batch &b) const
{
    Decimal room;
    for (const SourceKey &k : b.sources)
        room += std::max(book().sources.at(k).in, Decimal());
    // A set whose batch gave out more than its sources hold (an earlier
    // rule's) is short only where the write takes it further.
    const Decimal beyond = (b.drawn + b.net - room).rounded(kQuantityScale);
    return beyond.sign() <= 0 || beyond <= (-b.held).rounded(kQuantityScale);
}

// The batch as the documents on file leave it, whatever order they came in:
// of all they draw on it (`drawn`), the part above zero given out by its
// source lines oldest first, each up to what it brought in, and the part
// below held as unassigned. An issue thus takes a give-back's goods before
// a source line's room, and a give-back takes back from the newest source
// line that gave out first.
void StockPosting::spreadBatch(Batch &b)
{
    const Decimal drawn = (b.drawn + b.net).rounded(kQuantityScale);
    Decimal rest = std::max(drawn, Decimal()), room;
    for (const SourceKey &k : b.sources) {
        SourceLine &s = book().sources.at(k);
        const Decimal in = std::max(s.in, Decimal());
        const Decimal out = std::min(in, rest);
        rest -= out;
        room += in;
        s.change += out - s.out;
        s.out = out;
    }
    const Decimal unassigned = std::max(-drawn, Decimal());
    if (const Decimal change = unassigned - b.unassigned; !change.isZero())
        unassigned_ << b.warehouse << b.line.material.trimmed() << b.line.batch.trimmed() << change.toVariant();
    b.unassigned = unassigned;
    b.drawn = drawn;
    b.held = room - drawn;
    b.net = Decimal();
    b.byLine.clear();
    b.sourcesChanged = false;
}

} // namespace ly
