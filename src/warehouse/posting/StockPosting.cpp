#include "warehouse/posting/StockPosting.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/posting/PostedTotals.h"
#include "warehouse/posting/StockPostingCodes.h"

#include <QMap>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace ly {

using namespace stockcodes;

namespace {

const QString kPlaceCondition = QStringLiteral("WhCode = ? AND MArea = ? AND MNumber = ? AND BatchNum = ?");

void ensurePlace(Connection &conn, const QString &wh, const QString &area, const QString &material,
                 const QString &batch)
{
    conn.execute(conn.dialect().upsert(QStringLiteral("Kf_NowQuan"),
                                       {QStringLiteral("WhCode"), QStringLiteral("MArea"), QStringLiteral("MNumber"),
                                        QStringLiteral("BatchNum")},
                                       {QStringLiteral("WhCode"), QStringLiteral("MNumber"), QStringLiteral("MArea"),
                                        QStringLiteral("BatchNum")}),
                 {wh, area, material, batch});
}

} // namespace

StockShortage::StockShortage(const QString &material, const Decimal &available, int line)
    : std::runtime_error("stock on hand would fall below zero"), material_(material), available_(available),
      line_(line)
{
}

QString StockShortage::message() const
{
    return QStringLiteral("您要出库的数量大于现存量,现存量为:") + available_.toString();
}

RecordSet KF_SP_ChangeQuan(Connection &conn, const QVariantList &args)
{
    if (args.size() != 6)
        throw DbError(DbError::Other, QStringLiteral("KF_SP_ChangeQuan takes six arguments"));
    const QString wh = text(args[0]), area = text(args[1]), material = text(args[2]), batch = text(args[3]);
    const std::optional<Decimal> parsed = Decimal::parse(RecordSet::variantText(args[4]).trimmed());
    const int direction = args[5].toInt();
    if (!parsed || (direction != 0 && direction != 1) || wh.isEmpty() || material.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("KF_SP_ChangeQuan: invalid arguments"));
    const Decimal change = (direction == 0 ? *parsed : -*parsed).rounded(kQuantityScale);
    if (change.isZero())
        return RecordSet();

    // One conditional relative update: it takes the row lock, and refuses a
    // lowering that would leave the place below zero where that is not
    // allowed. No row changed: the place is new, or the change was refused.
    const QString allowed = QStringLiteral(
        "(%2 >= 0 OR %1 OR (? = '' AND EXISTS (SELECT 1 FROM Gy_AccInformation WHERE SystemCode = 'KF' "
        "AND ItemCode = 'KF_Allow' AND TRIM(ItemValue) = '1')))")
                                .arg(conn.dialect().compare(QStringLiteral("EndQuan + ") +
                                                                conn.dialect().castDecimal(QStringLiteral("?")),
                                                            u">=", QStringLiteral("0"), kQuantityScale),
                                     conn.dialect().castDecimal(QStringLiteral("?")));
    const QVariantList bound{change.toVariant(), wh, area, material, batch, change.toVariant(), change.toVariant(), batch};
    const QString update = QStringLiteral("UPDATE Kf_NowQuan SET %1 WHERE ")
                               .arg(conn.dialect().relativeUpdate(QStringLiteral("EndQuan"), kQuantityScale)) +
                           kPlaceCondition + QStringLiteral(" AND ") + allowed;
    if (conn.execute(update, bound) == 1)
        return RecordSet();
    const RecordSet rs = conn.query(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE ") + kPlaceCondition +
                                        conn.dialect().forUpdate(),
                                    {wh, area, material, batch});
    if (!rs.eof())
        throw StockShortage(material, rs.dec(u"EndQuan"));
    ensurePlace(conn, wh, area, material, batch);
    if (conn.execute(update, bound) != 1)
        throw StockShortage(material, Decimal());
    return RecordSet();
}

void registerStockPostingProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_ChangeQuan"), &KF_SP_ChangeQuan);
}

// ---------------------------------------------------------------- posting

StockPosting::StockPosting(Connection &conn, PostingRule rule) : conn_(conn), rule_(std::move(rule)) {}

namespace {

// The lines' column naming the source line of the header's source column
// `sourceColumn` ('0': the lines keep none); a column of no caller is refused.
QString sourceLineColumn(const QString &sourceColumn)
{
    static const QMap<QString, QString> sourceColumns{{QStringLiteral("ConsignBillID"), QStringLiteral("ConsignBillSubID")},
                                                      {QStringLiteral("ReceiptID"), QStringLiteral("ReceiptSubID")},
                                                      {QStringLiteral("IssueID"), QStringLiteral("IssueSubID")},
                                                      {QStringLiteral("InvoiceID"), QStringLiteral("0")}};
    // A document without a source names no column.
    if (!sourceColumn.isEmpty() && !sourceColumns.contains(sourceColumn))
        throw DbError(DbError::Other, QStringLiteral("unknown source column ") + sourceColumn);
    return sourceColumns.value(sourceColumn, QStringLiteral("0"));
}

} // namespace

RecordSet StockPosting::lockStoredHeader(long long documentId, const QString &billCode, const QString &sourceColumn,
                                         const QString &extraColumns)
{
    sourceLineColumn(sourceColumn);
    return conn_.query(QStringLiteral("SELECT m.KFChecker, m.CheckFlag, m.ChalkitupMan, m.RowVer, m.BillNum, m.WhCode, "
                                      "%1 AS SourceId, m.kjYear, m.Period%2 FROM Gy_InOutMain m "
                                      "WHERE m.InOutMainID = ? AND m.BillCode = ?")
                               .arg(sourceColumn.isEmpty() ? QStringLiteral("0") : QStringLiteral("m.") + sourceColumn,
                                    extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns) +
                           conn_.dialect().forUpdate(),
                       {documentId, billCode});
}

StoredDocument StockPosting::readStored(long long documentId, const QString &sourceColumn)
{
    sourceLineColumn(sourceColumn);
    return readStored(documentId, sourceColumn,
                      conn_.query(QStringLiteral("SELECT WhCode, %1 AS SourceId, kjYear, Period FROM Gy_InOutMain "
                                                 "WHERE InOutMainID = ?")
                                          .arg(sourceColumn.isEmpty() ? QStringLiteral("0") : sourceColumn) +
                                      conn_.dialect().forUpdate(),
                                  {documentId}));
}

StoredDocument StockPosting::readStored(long long documentId, const QString &sourceColumn, const RecordSet &head)
{
    return readStoredLines(documentId, sourceColumn, head, QString(), {});
}

StoredDocument StockPosting::readStored(long long documentId, const QString &sourceColumn, const RecordSet &head,
                                        const QVector<int> &lines, const QString &alsoWhere)
{
    QVariantList numbers;
    for (const int n : lines)
        numbers << n;
    // No line asked for is no line read.
    std::optional<QString> condition;
    if (!lines.isEmpty() || !alsoWhere.isEmpty())
        condition = QStringLiteral(" AND (InOutSubID IN %1%2)")
                        .arg(Dialect::inList(int(numbers.size())),
                             alsoWhere.isEmpty() ? QString() : QStringLiteral(" OR ") + alsoWhere);
    StoredDocument d = readStoredLines(documentId, sourceColumn, head, condition, numbers);
    if (d.found)
        d.only = lines;
    return d;
}

StoredDocument StockPosting::readStoredLines(long long documentId, const QString &sourceColumn, const RecordSet &head,
                                             const std::optional<QString> &condition, const QVariantList &args)
{
    // The lines' column keeping what each moved on its source line, in the
    // source's units (NULL: not kept).
    static const QMap<QString, QString> sourceQuantityColumns{{QStringLiteral("ReceiptID"), QStringLiteral("NoticeQuan")}};
    StoredDocument d;
    if (head.eof())
        return d;
    d.found = true;
    d.rowVer = head.hasField(u"RowVer") ? head.toInt64(u"RowVer") : -1;
    d.warehouse = head.trimmed(u"WhCode");
    d.sourceId = head.toInt64(u"SourceId");
    d.year = head.toInt(u"kjYear");
    d.period = head.toInt(u"Period");
    if (!condition)
        return d;
    const QString qty = rule_.flow == StockFlow::Receipt ? QStringLiteral("FactReceiptQuan")
                                                         : QStringLiteral("FactIssueQuan");
    // Some of the lines are put in order here: ordered by the engine,
    // SQLite would walk the document's every line in key order rather than
    // find a material's through the index by material and document.
    RecordSet rs = conn_.query(QStringLiteral("SELECT InOutSubID, MNumber, MArea, BatchNum, %1 AS Quan, "
                                              "%2 AS SourceLine, %3 AS SourceQuan, InvalidDate FROM Gy_InoutSub "
                                              "WHERE InOutMainID = ?%4%5")
                                   .arg(qty, sourceLineColumn(sourceColumn),
                                        sourceQuantityColumns.value(sourceColumn, QStringLiteral("NULL")), *condition,
                                        condition->isEmpty() ? QStringLiteral(" ORDER BY InOutSubID") : QString()),
                               QVariantList{documentId} + args);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        StockLine l{rs.toInt(u"InOutSubID"), rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                    rs.trimmed(u"BatchNum"), rs.dec(u"Quan"), rs.toInt64(u"SourceLine")};
        if (!rs.isNull(u"SourceQuan"))
            l.sourceQuantity = rs.dec(u"SourceQuan");
        l.invalidDate = rs.date(u"InvalidDate");
        d.lines.append(l);
    }
    std::sort(d.lines.begin(), d.lines.end(), [](const StockLine &a, const StockLine &b) { return a.lineNo < b.lineNo; });
    return d;
}

void StockPosting::keepPlace(const QString &warehouse, const QString &area, const QString &material,
                             const QString &batch, const Decimal &onHand)
{
    // A place already held keeps what the document has done to it.
    if (const QString k = keyOf({warehouse, material, area, batch}); !places().contains(k))
        places().insert(k, Place{warehouse, area, material, batch, onHand, Decimal()});
}

namespace {

// A few codes go in an IN list, which each engine takes as index lookups.
constexpr qsizetype kListedCodes = 16;

// The stock rows of the places of one warehouse among `%codes` (a few
// neighbours besides), with what each holds, locked in key order (see
// readPlaces) unless only read (`lock` false).
QString placeLockSql(const Connection &conn, bool lock)
{
    return conn.dialect().isPostgres()
               ? QStringLiteral("SELECT n.WhCode, n.MArea, n.MNumber, n.BatchNum, n.EndQuan FROM %codes_from LATERAL "
                                "(SELECT p.WhCode, p.MArea, p.MNumber, p.BatchNum, p.EndQuan FROM Kf_NowQuan p "
                                "WHERE p.MNumber %codes_match AND p.WhCode = ? AND p.MArea IN %1 AND p.BatchNum IN %2 "
                                "ORDER BY p.MNumber, p.MArea, p.BatchNum") +
                     (lock ? QStringLiteral(" FOR UPDATE) n") : QStringLiteral(") n"))
               : QStringLiteral("SELECT n.WhCode, n.MArea, n.MNumber, n.BatchNum, n.EndQuan FROM %codes_from "
                                "Kf_NowQuan n WHERE n.MNumber %codes_match AND n.WhCode = ? AND n.MArea IN %1 "
                                "AND n.BatchNum IN %2");
}

} // namespace

// The stock rows of the places of `of` (warehouse by warehouse, in code
// order), locked in key order a chunk of materials at a time, with what each
// holds. On PostgreSQL each material's rows are a subquery of their own,
// found through the key's index and locked there in key order, material
// after material as the codes are sorted: joined to the codes, the planner
// reckons a scan of every stock row of the warehouse cheaper, which compares
// each of them case-folded (a batch the statistics have not seen yet looks
// rare besides). Several warehouses of a few materials each (a transfer's
// two sides) are read in one statement, their parts run (and locked) one
// after the other in that order: the key order, whose first part is the
// warehouse.
void StockPosting::readPlaces(const QVector<WarehouseLines> &of)
{
    const QString sql = placeLockSql(conn_, !judgeOnly_);
    const auto keep = [&](RecordSet &rs) {
        // WhCode, MArea, MNumber, BatchNum, EndQuan
        for (int r = 0; r < rs.recordCount(); ++r)
            keepPlace(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.dec(r, 4));
    };
    const auto partOf = [&](const WarehouseLines &w, QString &text, QVariantList &args, bool listed) {
        const QVariantList areas = distinct(w.second, &StockLine::area), batches = distinct(w.second, &StockLine::batch);
        text = sql.arg(Dialect::inList(int(areas.size())), Dialect::inList(int(batches.size())));
        args = QVariantList{w.first.trimmed()} + areas + batches;
        const QVariantList materials = distinct(w.second, &StockLine::material);
        if (listed) {
            text.replace(QStringLiteral("%codes_from "), QString())
                .replace(QStringLiteral("%codes_match"), QStringLiteral("IN ") + Dialect::inList(int(materials.size())));
            args = materials + args;
        }
        return materials;
    };
    const bool together = of.size() > 1 && std::all_of(of.begin(), of.end(), [](const WarehouseLines &w) {
                              return distinct(w.second, &StockLine::material).size() <= kListedCodes;
                          });
    if (together) {
        QStringList parts;
        QVariantList all;
        for (const WarehouseLines &w : of) {
            QString text;
            QVariantList args;
            partOf(w, text, args, true);
            parts << text;
            all += args;
        }
        RecordSet rs = conn_.query(parts.join(QStringLiteral(" UNION ALL ")), all);
        keep(rs);
        return;
    }
    for (const WarehouseLines &w : of) {
        QString text;
        QVariantList args;
        const QVariantList materials = partOf(w, text, args, false);
        queryByCodes(conn_, text, materials, args, keep);
    }
}

void StockPosting::lockPlaces(const QString &warehouse, const QVector<StockLine> &lines)
{
    lockPlaces(QVector<WarehouseLines>{{warehouse, lines}});
}

void StockPosting::lockPlaces(const QVector<WarehouseLines> &byWarehouse)
{
    // Warehouse by warehouse, the places not yet held, in key order.
    struct Wanted {
        QString warehouse;
        std::map<QString, const StockLine *> places;
    };
    QVector<Wanted> wanted;
    for (const auto &[warehouse, lines] : byWarehouse) {
        Wanted w{warehouse.trimmed(), {}};
        for (const StockLine &l : lines)
            if (const QString k = keyOf({w.warehouse, l.material, l.area, l.batch}); !places().contains(k))
                w.places.emplace(k, &l);
        if (!w.places.empty())
            wanted.append(std::move(w));
    }
    if (wanted.isEmpty())
        return;
    // Those still missing once read, or all of them.
    const auto missing = [&](bool all) {
        QVector<WarehouseLines> out;
        for (const Wanted &w : wanted) {
            QVector<StockLine> lines;
            for (const auto &[k, l] : w.places)
                if (all || !places().contains(k))
                    lines.append(*l);
            if (!lines.isEmpty())
                out.append({w.warehouse, lines});
        }
        return out;
    };
    readPlaces(missing(true));
    // The places still missing made in one statement, in key order: they are
    // this transaction's until it ends. One that another made meanwhile is
    // read and locked as it is. A judgement only takes them as empty.
    const QVector<WarehouseLines> made = missing(false);
    if (judgeOnly_) {
        for (const auto &[wh, lines] : made)
            for (const StockLine &l : lines)
                keepPlace(wh, l.area, l.material, l.batch, Decimal());
        return;
    }
    QVariantList values;
    qsizetype count = 0;
    for (const auto &[wh, lines] : made)
        for (const StockLine &l : lines) {
            values << wh << l.area << l.material << l.batch;
            ++count;
        }
    if (made.isEmpty())
        return;
    const long long inserted =
        executeRows(conn_, QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum) VALUES "), {},
                    QStringLiteral("(?, ?, ?, ?)"), 4, values,
                    QStringLiteral(" ON CONFLICT (WhCode, MNumber, MArea, BatchNum) DO NOTHING"));
    if (inserted == count) {
        for (const auto &[wh, lines] : made)
            for (const StockLine &l : lines)
                keepPlace(wh, l.area, l.material, l.batch, Decimal());
        return;
    }
    readPlaces(made);
}

void StockPosting::keepPlacesIn(StockPosting &writer)
{
    placesIn_ = &writer;
}

void StockPosting::lockWarehousePlaces(const QString &warehouse)
{
    const QString wh = warehouse.trimmed();
    const RecordSet rs = conn_.query(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan "
                                                    "WHERE WhCode = ? ORDER BY MNumber, MArea, BatchNum") +
                                         conn_.dialect().forUpdate(),
                                     {wh});
    for (int r = 0; r < rs.recordCount(); ++r)
        keepPlace(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.dec(r, 4));
}

std::optional<Decimal> StockPosting::onHand(const QString &warehouse, const StockLine &place) const
{
    const auto found = places().constFind(keyOf({warehouse, place.material, place.area, place.batch}));
    if (found == places().constEnd())
        return std::nullopt;
    return found->onHand;
}

void StockPosting::lockMaterials(const QVector<StockLine> &lines)
{
    // In folded order, each folded once.
    std::map<QString, QString> wanted;
    for (const StockLine &l : lines)
        if (const QString k = folded(l.material); !materials_.contains(k))
            wanted.emplace(k, l.material.trimmed());
    if (wanted.empty())
        return;
    QVariantList keys;
    for (const auto &[k, code] : wanted)
        keys << code;
    // One statement (a chunk of materials each on a very long document), in
    // the engine's key order as every document takes them, with the lock an
    // update of NowStorage takes, so that it waits for no document that only
    // refers to the material (an order's lines).
    queryByCodes(conn_,
                 QStringLiteral("SELECT m.MNumber FROM %codes_from gy_material m WHERE m.MNumber %codes_match ORDER BY m.MNumber") +
                     conn_.dialect().forNoKeyUpdate(QStringLiteral("m")),
                 keys, {}, [&](RecordSet &rs) {
                     for (int r = 0; r < rs.recordCount(); ++r)
                         materials_.insert(folded(rs.text(r, 0)), rs.text(r, 0));
                 });
    // A code no material has moves no total; it is not asked again.
    for (const auto &[k, code] : wanted)
        if (!materials_.contains(k))
            materials_.insert(k, QString());
}

void StockPosting::know(const QString &warehouse, const QVector<StockLine> &lines)
{
    // A document's save has taken its rows already; a posting on its own
    // (the demo data, an opening) takes them here.
    lockPlaces(warehouse, lines);
    if (rule_.movesMaterialTotals)
        lockMaterials(lines);
    lockBatchSources(warehouse, lines);
}

bool StockPosting::negativeAllowed()
{
    std::optional<bool> &negativeAllowed = placesIn_ ? placesIn_->negativeAllowed_ : negativeAllowed_;
    if (!negativeAllowed)
        negativeAllowed = conn_.query(QStringLiteral("SELECT 1 FROM Gy_AccInformation WHERE SystemCode = 'KF' "
                                                      "AND ItemCode = 'KF_Allow' AND TRIM(ItemValue) = '1'"))
                               .recordCount() > 0;
    return *negativeAllowed;
}

long long StockPosting::lineOf(const StockLine &l, bool stored)
{
    if (stored)
        return l.lineNo;
    return l.storedLine > 0 ? l.storedLine : -static_cast<long long>(l.lineNo);
}

// As KF_SP_ChangeQuan changes one place: a lowering that would leave it
// below zero is refused unless the account set allows negative stock and the
// place has no batch. A netted write keeps the change by line and judges
// the place once, when it writes.
void StockPosting::changeStock(const QString &warehouse, const StockLine &l, const Decimal &change, bool stored)
{
    const Decimal c = change.rounded(kQuantityScale);
    if (c.isZero())
        return;
    const QString key = keyOf({warehouse, l.material, l.area, l.batch});
    const auto found = places().find(key);
    if (found == places().end())
        throw DbError(DbError::Other, QStringLiteral("stock place not locked: ") + l.material);
    Place &p = *found;
    const Decimal after = (p.onHand + c).rounded(kQuantityScale);
    if (!judgesNet() && c.sign() < 0 && after.sign() < 0 && !(l.batch.trimmed().isEmpty() && negativeAllowed()))
        throw StockShortage(l.material, p.onHand, stored ? 0 : l.lineNo);
    if (judgesNet()) {
        p.byLine[lineOf(l, stored)] += c;
        touched_.insert(key);
    }
    p.onHand = after;
    p.change += c;
    if (rule_.movesMaterialTotals)
        materialChanges_[folded(l.material)] += c;
}

void StockPosting::reverse(long long documentId, const StoredDocument &stored, Write write, Register reg)
{
    know(stored.warehouse, stored.lines);
    if (write != Write::WithPost)
        netting_ = true;
    // A receipt's own register rows only: an opening stock document may
    // carry the same number (isqc 0).
    if (rule_.flow == StockFlow::Receipt && reg == Register::New && !judgeOnly_)
        conn_.execute(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 1"), {documentId});
    for (const StockLine &l : stored.lines) {
        if (rule_.flow == StockFlow::Issue) {
            changeStock(stored.warehouse, l, l.quantity, true);
            moveBatch(stored.warehouse, l, -l.quantity, true);
        } else {
            changeStock(stored.warehouse, l, -l.quantity, true);
            // A red line gives back to the batch what it took; a blue one
            // is no source of it any more.
            if (drawsOnBatch(l))
                moveBatch(stored.warehouse, l, l.quantity, true);
            else if (!l.batch.trimmed().isEmpty())
                dropSource(stored.warehouse, documentId, l);
        }
        if (countsSource() && stored.sourceId != 0)
            sourceMoves_.append(SourceMove{stored.sourceId, l, -1});
    }
    if (write == Write::Now)
        this->write();
}

std::vector<int> StockPosting::linesMoving(const std::map<long long, Decimal> &byLine, int sign) const
{
    std::vector<int> lines;
    for (const auto &[lineNo, key] : newLines_)
        if (const auto it = byLine.find(key); it != byLine.end() && it->second.rounded(kQuantityScale).sign() == sign)
            lines.push_back(lineNo);
    return lines;
}

std::vector<StockPosting::Found> StockPosting::netShortfalls(bool batches)
{
    std::vector<Found> found;
    const auto add = [&](const QString &material, const Decimal &available, std::vector<int> lines,
                         const QString &key) {
        const int told = lines.empty() ? 0 : lines.back();
        found.push_back(Found{StockShortfall{material, available, std::move(lines)}, told, key});
    };
    if (!batches) {
        for (const QString &key : touched_) {
            const auto it = places().constFind(key);
            if (it == places().constEnd())
                continue;
            const Place &p = *it;
            if (p.change.rounded(kQuantityScale).sign() >= 0 || p.onHand.sign() >= 0 ||
                (p.batch.trimmed().isEmpty() && negativeAllowed()))
                continue;
            add(p.material, p.onHand - p.change, linesMoving(p.byLine, -1), key);
        }
        return found;
    }
    for (const auto &[key, b] : book().batches) {
        // A give-back is never short: what no source line takes back stays
        // unassigned.
        if ((b.net.rounded(kQuantityScale).sign() <= 0 && !b.sourcesChanged) || spreadsWhole(b))
            continue;
        // Told with what the batch held to give before the write: its stock.
        add(b.line.material, b.held, linesMoving(b.byLine, 1), key);
    }
    return found;
}

// Every place the write lowers below zero where that is not allowed (a
// netted write's: another's places were judged change by change), then
// every batch that has less to give than it draws: the one told is the one
// of the first line (a place no line names last, by key), so that the same
// save is always refused the same way. A judgement only keeps them all.
void StockPosting::judge(bool places)
{
    const auto before = [](int a, int b) { return a != 0 && (b == 0 || a < b); };
    for (const bool batches : {false, true}) {
        if (!batches && !places)
            continue;
        std::vector<Found> found = netShortfalls(batches);
        if (judgeOnly_) {
            for (Found &f : found)
                shortfalls_.push_back(std::move(f.shortfall));
            continue;
        }
        const Found *refused = nullptr;
        for (const Found &f : found)
            if (!refused || before(f.line, refused->line) || (f.line == refused->line && f.key < refused->key))
                refused = &f;
        if (refused)
            throw StockShortage(refused->shortfall.material, refused->shortfall.available, refused->line);
    }
}

void StockPosting::post(long long documentId, const QString &warehouse, long long sourceId,
                        const QVector<StockLine> &lines, Register reg)
{
    const QString wh = warehouse.trimmed();
    know(wh, lines);
    for (const StockLine &l : lines)
        newLines_[l.lineNo] = lineOf(l, false);
    for (const StockLine &l : lines) {
        if (rule_.flow == StockFlow::Issue) {
            changeStock(wh, l, -l.quantity, false);
            moveBatch(wh, l, l.quantity, false);
        } else {
            changeStock(wh, l, l.quantity, false);
            // A red line takes its batch out of the batch's sources as an
            // issue does and is no source of it itself.
            if (drawsOnBatch(l)) {
                moveBatch(wh, l, -l.quantity, false);
            } else if (!l.batch.trimmed().isEmpty()) {
                addSource(wh, documentId, l);
                if (reg == Register::New)
                    registered_ << documentId << l.lineNo << wh << l.material << l.batch;
            }
        }
        if (countsSource() && sourceId != 0)
            sourceMoves_.append(SourceMove{sourceId, l, +1});
    }
    write();
}

std::vector<StockShortfall> StockPosting::judgeSave(Connection &conn, StockFlow flow, long long storedId,
                                                    const QString &warehouse, const QVector<StockLine> &lines,
                                                    const QString &material)
{
    const QString wanted = folded(material);
    if (wanted.isEmpty() || warehouse.trimmed().isEmpty())
        return {};
    const auto ofMaterial = [&wanted](const QVector<StockLine> &all) {
        QVector<StockLine> out;
        for (const StockLine &l : all)
            if (folded(l.material) == wanted)
                out.append(l);
        return out;
    };
    StockPosting p(conn, PostingRule{flow, {}, false, false});
    p.judgeOnly_ = true;
    StoredDocument stored;
    // Only the material's stored lines, found through the lines' index by
    // material and document.
    if (storedId > 0)
        stored = p.readStoredLines(storedId, QString(),
                                   conn.query(QStringLiteral("SELECT WhCode, 0 AS SourceId, kjYear, Period "
                                                             "FROM Gy_InOutMain WHERE InOutMainID = ?"),
                                              {storedId}),
                                   QStringLiteral(" AND MNumber = ?"), {material.trimmed()});
    stored.lines = ofMaterial(stored.lines);
    if (stored.found && !stored.lines.isEmpty())
        p.reverse(storedId, stored, Write::Netted);
    else
        p.netNextPost();
    p.post(0, warehouse, 0, ofMaterial(lines));
    return std::move(p.shortfalls_);
}

// What the document changed, one relative update per table.
void StockPosting::write()
{
    judge(judgesNet());
    // Each batch the write moves spread once, on what its documents draw on
    // it now (judged above).
    for (auto &[key, b] : book().batches)
        if (b.sourcesChanged || !b.net.rounded(kQuantityScale).isZero())
            spreadBatch(b);
    for (const QString &key : touched_)
        if (const auto it = places().find(key); it != places().end())
            it->byLine.clear();
    touched_.clear();
    netting_ = false;
    newLines_.clear();
    if (judgeOnly_) {
        unassigned_.clear();
        return;
    }
    // A posting whose places another keeps leaves their changes to that
    // one's write (keepPlacesIn).
    if (!placesIn_) {
        QVector<KeyedDelta> stock;
        for (Place &p : places_) {
            if (!p.change.isZero()) {
                stock.append({{p.warehouse, p.area, p.material, p.batch}, {p.change}});
                p.change = Decimal();
            }
        }
        addToPlaces(conn_, stock);
    }

    // The reservations the counter moves, by folded code: the code as the
    // source keeps it (a material not held here is written by it), the change.
    std::map<QString, std::pair<QString, Decimal>> reserved;
    if (rule_.reservingCounter) {
        if (!sourceMoves_.isEmpty())
            for (const auto &[code, change] : rule_.reservingCounter(conn_, sourceMoves_)) {
                auto &r = reserved[folded(code)];
                r.first = code.trimmed();
                r.second += change;
            }
        sourceMoves_.clear();
    }
    // One relative update of the materials: their stock, and their
    // reservations where the rule's counter moved any.
    const bool reserving = !reserved.empty();
    std::set<QString> keys;
    for (const auto &[k, change] : materialChanges_)
        keys.insert(k);
    for (const auto &[k, r] : reserved)
        keys.insert(k);
    QVector<RowDelta> totals;
    for (const QString &k : keys) {
        const auto held = materials_.constFind(k);
        const auto r = reserved.find(k);
        const auto now = materialChanges_.find(k);
        const Decimal stock = now == materialChanges_.end() ? Decimal() : now->second;
        const Decimal reservation = r == reserved.end() ? Decimal() : r->second.second;
        const QString code = held != materials_.constEnd() ? *held
                             : r != reserved.end()         ? r->second.first
                                                           : QString();
        if (code.isEmpty() || (stock.isZero() && reservation.isZero()))
            continue;
        totals.append({code, reserving ? QVector<Decimal>{stock, reservation} : QVector<Decimal>{stock}});
    }
    addToMaterials(conn_,
                   reserving ? QStringList{QStringLiteral("NowStorage"), QStringLiteral("AllocateStorage")}
                             : QStringList{QStringLiteral("NowStorage")},
                   totals);
    materialChanges_.clear();

    QVector<KeyedDelta> receiptLines, openingLines;
    for (auto &[k, s] : book().sources)
        if (!s.change.isZero()) {
            (std::get<0>(k) == 1 ? receiptLines : openingLines)
                .append({{std::get<1>(k), std::get<2>(k)}, {s.change}});
            s.change = Decimal();
        }
    addToSourceLines(conn_, QStringLiteral("Gy_InoutSub"), QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"),
                     QStringLiteral("AddupIssueQuan"), receiptLines);
    addToSourceLines(conn_, QStringLiteral("Kf_StartSub"), QStringLiteral("StartMainId"), QStringLiteral("StartSubId"),
                     QStringLiteral("IssueQuan"), openingLines);

    if (!registered_.isEmpty())
        executeRows(conn_, QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum) "
                                          "VALUES "),
                    QStringLiteral("(?, ?, ?, ?, ?)"), 5, registered_);
    registered_.clear();
    // What the batches hold beyond their sources, moved relatively: a
    // batch without a row gets one.
    if (!unassigned_.isEmpty())
        executeRows(conn_, QStringLiteral("INSERT INTO KF_BatchUnassigned (WhCode, MNumber, BatchNum, LeftQuan) VALUES "),
                    {}, QStringLiteral("(?, ?, ?, ?)"), 4, unassigned_,
                    QStringLiteral(" ON CONFLICT (WhCode, MNumber, BatchNum) DO UPDATE SET LeftQuan = ") +
                        conn_.dialect().round(QStringLiteral("KF_BatchUnassigned.LeftQuan + excluded.LeftQuan"),
                                              kQuantityScale));
    unassigned_.clear();

    if (!sourceMoves_.isEmpty())
        rule_.sourceCounter(conn_, sourceMoves_);
    sourceMoves_.clear();
}

} // namespace ly
