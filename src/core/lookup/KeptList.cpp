#include "core/lookup/KeptList.h"

#include "core/lookup/KeyScale.h"
#include "core/lookup/PagedQuery.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ly::lookup {

QHash<QString, KeptList> &keptLists()
{
    static QHash<QString, KeptList> kept;
    return kept;
}

// The list's length as it opens, and whether it holds more than
// `wholeLimit` rows. A count bounded just past the limit (or past the
// rows whose places are counted) tells a short list exactly; a list the
// estimate finds far longer is not counted at all.
bool ListLength::openLength(int wholeLimit, int knownCount)
{
    if (knownCount >= 0) {
        length = knownCount;
        lengthKnown = true;
        return knownCount > wholeLimit;
    }
    const int bound = std::max(wholeLimit, kCountedRows) + 1;
    bool filtered = false;
    const qint64 estimate = estimatedLength(filtered);
    // An estimate blind to the list's condition (the table's size) tells
    // only that the list may be long: a count bounded past the limit
    // settles it, once; the connection keeps what it found.
    if (estimate < 0 || !filtered || estimate <= 4LL * bound) {
        const int counted = int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1%2) ly_b")
                                           .arg(q_.pageFrom, Dialect::limit(bound)),
                                       {})
                                    .toLongLong());
        if (counted < bound) {
            length = counted;
            lengthKnown = true;
            keepLength(counted, true);
            return counted > wholeLimit;
        }
        KeptList &k = keptLists()[q_.keptKey()];
        k.rows = std::max<qint64>(estimate, bound);
        k.counted = false;
        k.longer = true;
        k.at = QDateTime::currentMSecsSinceEpoch();
    }
    length = int(std::clamp<qint64>(estimate, bound, std::numeric_limits<int>::max() / 2));
    return true;
}

// The names of the list's fields (lower-case), asked once a connection.
QStringList ListLength::fields()
{
    KeptList &k = keptLists()[q_.keptKey()];
    if (k.fields.isEmpty()) {
        const RecordSet probe = q_.conn.query(QStringLiteral("SELECT * FROM %1%2").arg(q_.pageFrom, Dialect::limit(0)), q_.args);
        for (int f = 0; f < probe.fieldCount(); ++f)
            k.fields << probe.fieldName(f).toLower();
    }
    return k.fields;
}

std::optional<qint64> ListLength::countWhenIdle()
{
    if (q_.pg || lengthKnown)
        return std::nullopt;
    // Counted lately by another opening: that count stands.
    const auto kept = keptLists().constFind(q_.keptKey());
    if (kept != keptLists().constEnd() && kept->counted && QDateTime::currentMSecsSinceEpoch() - kept->at < kKeptForMs)
        return std::nullopt;
    const qint64 n = q_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + q_.pageFrom, {}).toLongLong();
    keepLength(n, true);
    return n;
}

void ListLength::keepLength(qint64 n, bool counted)
{
    KeptList &k = keptLists()[q_.keptKey()];
    k.rows = n;
    k.counted = counted;
    k.longer = false;
    k.at = QDateTime::currentMSecsSinceEpoch();
}

// The length the connection keeps for the list, else the engine's
// estimate: the planner's on PostgreSQL (its statistics, the filter's
// selectivity included), the analyzed size of the list's table on
// SQLite; -1 when there is none.
qint64 ListLength::estimatedLength(bool &filtered)
{
    const auto kept = keptLists().constFind(q_.keptKey());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    filtered = true;
    if (kept != keptLists().constEnd() && kept->rows >= 0 && (kept->counted || kept->longer || now - kept->at < kKeptForMs))
        return kept->rows;
    // The table's size is the list's when it shows the table's rows.
    static const QRegularExpression condition(QStringLiteral(R"(\bWHERE\b)"), QRegularExpression::CaseInsensitiveOption);
    filtered = !condition.match(q_.shape.from).hasMatch() && !joinsIn(q_.shape.from);
    qint64 estimate = -1;
    if (q_.pg && !q_.args.isEmpty()) {
        // A statement with values cannot be explained through the driver:
        // the size of the list's table.
        if (const TableDef *t = sourceTableOf(q_.conn.catalog(), sourceName(q_.shape.from))) {
            PagedQuery::Busy busy(q_);
            const double n = q_.conn.scalar(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"), {t->name.toLower()})
                                 .toDouble();
            if (n >= 0)
                estimate = qint64(n);
        }
    } else if (q_.pg) {
        const RecordSet plan = q_.rows(QStringLiteral("EXPLAIN (FORMAT JSON) SELECT 1 FROM ") + q_.pageFrom, {});
        const QJsonDocument doc = QJsonDocument::fromJson(plan.recordCount() > 0 ? plan.at(0, 0).toString().toUtf8() : QByteArray());
        const QJsonValue rowsPlanned = doc.array().at(0).toObject().value(u"Plan").toObject().value(u"Plan Rows");
        if (rowsPlanned.isDouble())
            estimate = qint64(rowsPlanned.toDouble());
        filtered = true;
    } else if (const TableDef *t = sourceTableOf(q_.conn.catalog(), sourceName(q_.shape.from))) {
        PagedQuery::Busy busy(q_);
        if (q_.conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() > 0) {
            const RecordSet st = q_.conn.query(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"), {t->name});
            for (int r = 0; r < st.recordCount() && estimate < 0; ++r) {
                bool ok = false;
                const qint64 n = st.text(r, 0).section(u' ', 0, 0).toLongLong(&ok);
                if (ok)
                    estimate = n;
            }
        }
    }
    if (estimate >= 0 && filtered) {
        KeptList &k = keptLists()[q_.keptKey()];
        k.rows = estimate;
        k.counted = false;
        k.at = now;
    }
    return estimate;
}

// The first and the last key of the list (code order), kept by the
// connection a while: what estimated places are measured against.
bool ListLength::ends()
{
    if (!first_.isNull())
        return true;
    KeptList &k = keptLists()[q_.keptKey()];
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (k.first.isNull() || now - k.endsAt >= kKeptForMs) {
        const RecordSet rs = q_.rows(QStringLiteral("SELECT (SELECT %1 FROM %2 ORDER BY %1%3), (SELECT %1 FROM %2 ORDER BY %1 DESC%3)")
                                      .arg(q_.key, q_.pageFrom, Dialect::limit(1)),
                                  q_.args);
        if (rs.recordCount() == 0 || rs.isNull(0, 0))
            return false;
        k.first = rs.at(0, 0);
        k.last = rs.at(0, 1);
        k.endsAt = now;
    }
    first_ = k.first;
    last_key_ = k.last;
    return true;
}

// Below this key (code order) a place is counted, bounded; at or above
// it, it lies so far down that its place is estimated without counting.
// Null: every place is counted (a short list).
QVariant ListLength::countedBelow()
{
    if (length <= 2 * kCountedRows || !ends())
        return {};
    return keyAt(first_, last_key_, double(2 * kCountedRows) / double(length - 1));
}

// The estimated place of a key far down: where it lies between the first
// and the last key, never among the rows counted.
int ListLength::estimatedRow(const QVariant &key)
{
    const double f = ends() ? keyFraction(first_, last_key_, key) : 0.5;
    return std::max(kCountedRows, int(std::llround(f * double(length - 1))));
}

void ListLength::setLength(int n)
{
    if (n == length)
        return;
    length = n;
    // No row moves: the rows at and after the new end come or go.
    if (moved)
        moved(n, 0);
}

} // namespace ly::lookup
