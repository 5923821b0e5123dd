/*
 * Judges whether a stored warehouse document may be changed, and supplies the shared steps by
 * which its header and lines are read, written, posted and deleted. Auditing and un-auditing run
 * wholly here: the operator's right is checked first, then in one transaction the stock period and
 * warehouse are guarded, the header is locked, the verdicts are given on the locked row and a
 * conditional update makes the change. The other functions are pieces for a store's own save or
 * delete, so they open no transaction and leave locks and commits to their caller's. The rule they
 * share is the lock order of calendar rows, warehouses, header and then lines, with rows of one
 * table taken in key order.
 */
#include "warehouse/posting/WarehouseDocumentState.h"

#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowVersion.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockServices.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace ly {

namespace {

// Far below every engine's parameter limit.
constexpr int kLockChunk = 500;

// These two are told when the conditional UPDATE of an audit or un-audit changes no row although
// the header was found and locked just before.
const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据已经弃审,不能再弃审!");

} // namespace

// The pairs in `digits` are width then decimals, in the fixed order amount, quantity, price;
// swapping two pairs would still compile and check figures against the wrong limits.
WarehouseContext sessionWarehouseContext()
{
    const Session &s = Session::current();
    WarehouseContext ctx;
    ctx.operatorCode = s.ctx.Str_OperatorCode;
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.stockOptions = s.params.StockOptions;
    ctx.digits = {{s.params.Int_AmountWidth, s.params.Int_AmountDecimals},
                  {s.params.Int_QuantityWidth, s.params.Int_QuantityDecimals},
                  {s.params.Int_PriceWidth, s.params.Int_PriceDecimals}};
    return ctx;
}

// For callers that name the operator themselves instead of taking the session's. The options are
// read afresh through `conn`, and `digits` keeps its default, so a caller that checks typed
// figures cannot take the precisions from this context.
WarehouseContext accountSetWarehouseContext(Connection &conn, const QString &operatorCode, const QString &operatorName)
{
    AccountSetParams params;
    LoadStockOptions(conn, params);
    return WarehouseContext{operatorCode, operatorName, params.StockOptions};
}

// The order decides which reason is told: a document both audited and closed is told as audited.
// `header` must have been read with KFChecker, CheckFlag and ChalkitupMan, and a name made only of
// spaces counts as none.
BillOutcome warehouseDocumentFrozen(const RecordSet &header)
{
    if (!header.trimmed(u"KFChecker").isEmpty())
        return BillOutcome::told(kWarehouseDocumentAudited);
    if (header.toInt(u"CheckFlag") != 0)
        return BillOutcome::told(kWarehouseDocumentClosed);
    if (!header.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kWarehouseDocumentCosted);
    return BillOutcome::done();
}

namespace {

// The header of document `id` as an action reads it, locked: `columns` is
// one of this file's fixed lists; with `rangeOf`, also InRange, whether its
// warehouse is one of that operator's (operatorWarehousesFlag).
RecordSet lockStateHeader(Connection &conn, long long id, const QString &billCode, const QString &columns,
                          const std::optional<QString> &rangeOf = std::nullopt)
{
    QString read = columns;
    QVariantList args;
    if (rangeOf) {
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, *rangeOf);
        read += QStringLiteral(", %1 AS InRange").arg(range.sql);
        // The range expression stands in the SELECT list, ahead of the WHERE, so its arguments
        // must be bound before the id and bill code appended below.
        args = range.args;
    }
    // The bill code is part of the key: the id of a document of another kind gives an empty
    // result, which callers tell as a vanished document.
    args << id << billCode;
    return conn.query(QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ?").arg(read) +
                          conn.dialect().forUpdate(),
                      args);
}

} // namespace

// Without `keys` the header only has to exist and not be frozen. With them it must also be the row
// the operator loaded, first by version and then by the fields that tie it to its source.
BillOutcome judgeSourcedHeader(const RecordSet &rs, const QString &vanished, const SourcedHeaderKeys *keys,
                               const QString &keysChanged)
{
    if (rs.eof())
        return BillOutcome::told(vanished).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = warehouseDocumentFrozen(rs); !o)
        return o;
    if (!keys)
        return BillOutcome::done();
    if (!rowVersionHolds(rs.toInt64(u"RowVer"), keys->rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    // Warehouse codes compare without regard to case, while the bill number must match exactly
    // once trimmed. A difference here gets the caller's own message, because the version has
    // already been found to hold.
    if (rs.trimmed(u"WhCode").compare(keys->warehouse.trimmed(), Qt::CaseInsensitive) != 0 ||
        rs.toInt64(u"SourceId") != keys->sourceId || rs.trimmed(u"BillNum") != keys->number.trimmed())
        return BillOutcome::told(keysChanged);
    return BillOutcome::done();
}

// An early answer, read without a lock, so the state can still change before an action begins and
// has to be judged again on the locked header. A missing document passes here and is left for that
// later read to tell.
BillOutcome storedWarehouseDocumentFrozen(Connection &conn, long long id, const QString &operatorCode)
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
    const RecordSet rs = conn.query(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan, %1 AS InRange "
                                                   "FROM Gy_InOutMain WHERE InOutMainID = ?")
                                        .arg(range.sql),
                                    range.args + QVariantList{id});
    if (rs.eof())
        return BillOutcome::done();
    if (rs.toInt(u"InRange") == 0)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    return warehouseDocumentFrozen(rs);
}

// The range flag was worked out for the warehouse of the first read, so it counts only if the
// locked row still shows the same booking; hence the comparison comes before the flag is used.
BillOutcome lockedRangeVerdict(const DocumentBooking &first, const DocumentBooking &locked)
{
    requireSameBooking(first, locked);
    return first.inOperatorRange ? BillOutcome::done() : BillOutcome::refused(kWarehouseOutOfRangeMessage);
}

BillOutcome lockedRangeVerdict(const DocumentBooking &first, const RecordSet &lockedHeader,
                               const BookingColumns &columns)
{
    return lockedRangeVerdict(first, bookingOfRow(lockedHeader, columns));
}

// An empty list passes, and the first warehouse out of range refuses the whole document.
BillOutcome warehouseRangeVerdict(const StockGuardRows &rows, const QStringList &warehouses)
{
    for (const QString &w : warehouses)
        if (!rows.inOperatorRange(w))
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    return BillOutcome::done();
}

bool receiptInSettlement(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM Kf_BalanceRelation WHERE InOutMainId = ?") + Dialect::limit(1),
                       {id})
        .isValid();
}

// A receipt counts as settled either through a settlement relation or through a single line with a
// balance date. The lines are queried only when no relation is found.
bool receiptSettled(Connection &conn, long long id)
{
    return receiptInSettlement(conn, id) ||
           conn.scalar(QStringLiteral("SELECT 1 FROM Gy_InoutSub WHERE InOutMainID = ? AND BalanceDate IS NOT NULL"),
                       {id})
               .isValid();
}

// Locks the header and judges it for an operator. A missing header skips the range test, since it
// has no InRange to read, and is told as gone by judgeStoredReceipt.
BillOutcome guardStoredReceipt(Connection &conn, long long id, long long rowVer, const QString &billCode,
                               const QString &operatorCode, const QString &vanished, const QString &settled)
{
    const RecordSet header =
        lockStateHeader(conn, id, billCode, QStringLiteral("KFChecker, CheckFlag, ChalkitupMan, RowVer"), operatorCode);
    if (!header.eof() && header.toInt(u"InRange") == 0)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    return judgeStoredReceipt(conn, id, header, rowVer, vanished, settled);
}

// Settlement is tested before the version, so a receipt settled since it was loaded is told as
// settled rather than merely as changed. Only the settlement relation is looked at here; the
// lines' own balance dates are left to guardReceiptLines, which locks them.
BillOutcome judgeStoredReceipt(Connection &conn, long long id, const RecordSet &header, long long rowVer,
                               const QString &vanished, const QString &settled)
{
    if (header.eof())
        return BillOutcome::told(vanished).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = warehouseDocumentFrozen(header); !o)
        return o;
    if (receiptInSettlement(conn, id))
        return BillOutcome::told(settled);
    if (!rowVersionHolds(header.toInt64(u"RowVer"), rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    return BillOutcome::done();
}

BillOutcome guardReceiptLines(Connection &conn, long long id, const QString &settled, const QString &batchIssued)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT InOutSubID, BalanceDate, AddupIssueQuan FROM Gy_InoutSub "
                                             "WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                  conn.dialect().forUpdate(),
                              {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (!rs.isNull(u"BalanceDate"))
            return BillOutcome::told(settled);
        if (!rs.dec(u"AddupIssueQuan").isZero())
            return BillOutcome::told(batchIssued);
    }
    return BillOutcome::done();
}

// Turns a stored line into the form the operator edits. A red document is stored with negative
// quantities and sums but shown positive, so a stored -5 becomes 5; prices carry no sign and are
// taken as they stand. The names in `c` cover the columns that differ between stores.
WarehouseLine storedWarehouseLine(const RecordSet &rs, bool red, const WarehouseLineColumns &c)
{
    const Decimal sign(red ? -1 : 1);
    WarehouseLine l;
    l.material = rs.trimmed(u"MNumber");
    l.area = rs.trimmed(u"MArea");
    l.batch = rs.trimmed(u"BatchNum");
    l.quantity = sign * rs.dec(c.quantity);
    l.quantityDue = sign * rs.dec(c.quantityDue);
    l.price = rs.dec(u"Price");
    l.money = sign * rs.dec(c.money);
    l.planPrice = rs.dec(u"PlanPrice");
    l.planMoney = sign * rs.dec(u"PlanMoney");
    l.invalidDate = rs.date(u"InvalidDate");
    l.pinpai = rs.trimmed(u"pinpai");
    l.fengzhuang = rs.trimmed(u"fengzhuang");
    l.baozhuang = rs.trimmed(u"baozhuang");
    return l;
}

// The lines go before the header, so at no step do lines stand without the document they belong
// to. Nothing is checked or reversed here: once the rows are gone, what they posted can no longer
// be read back from them.
void deleteWarehouseDocument(Connection &conn, long long id)
{
    conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
    conn.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
}

// The checks run in the order they are told: warehouse, period, then lines. `year` and `period`
// may already be overwritten when a later check refuses, so they are to be used only on success.
BillOutcome checkWarehouseDraft(Connection &conn, const QString &warehouse, const QDate &date, int lineCount,
                                const WarehouseSaveFields &fields, int &year, int &period)
{
    if (warehouse.trimmed().isEmpty())
        return BillOutcome::refused(fields.noWarehouse).atField(fields.warehouseField);
    if (BillOutcome o = checkWarehouseDocumentPeriod(conn, warehouse, date, fields.dateField, year, period); !o)
        return o;
    if (lineCount == 0)
        return BillOutcome::refused(kWarehouseNoLines);
    return BillOutcome::done();
}

// Conversion errors and stock shortages carry a message meant for the operator and are passed on
// as they are; every other exception goes to storeFailure with the caller's general text.
BillOutcome warehouseActionFailure(const std::exception &e, const QString &otherwise)
{
    if (const auto *c = dynamic_cast<const ConversionError *>(&e))
        return BillOutcome::refused(c->message());
    if (const auto *s = dynamic_cast<const StockShortage *>(&e))
        return BillOutcome::refused(s->message());
    return storeFailure(e, otherwise, {});
}

// Read without a lock. A document that is not found gives 0, because an invalid QVariant converts
// to 0.
long long storedWarehouseRowVersion(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT RowVer FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toLongLong();
}

namespace {

// The one scale for stock quantities, source quantities and the zero test here. They have to
// agree, or a line could pass as non-zero and then post nothing.
constexpr int kQuantityScale = 6;

} // namespace

long long sourceLineFor(Connection &conn, const SourceLineTotal &s, long long sourceId, long long line,
                        const QString &material)
{
    if (line != 0)
        return line;
    const QVariant first = conn.scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %3 = ? AND %4 = ?")
                                           .arg(s.lineColumn, s.table, s.headerColumn, s.materialColumn),
                                       {sourceId, material});
    // MIN over no rows still returns one row, holding NULL, so a null value has to be tested as
    // well as an invalid one.
    return !first.isValid() || first.isNull() ? 0 : first.toLongLong();
}

// Returns the function a posting calls with all its moves, to add them to the running totals of
// the source lines. It holds its own copy of `s`, so it can outlive the caller's.
PostingRule::SourceCounter sourceLineCounter(const SourceLineTotal &s)
{
    return [s](Connection &c, const QVector<SourceMove> &moves) {
        // The source's first line of each material, for the lines typed by
        // hand, in one read.
        std::map<std::pair<long long, QString>, long long> first;
        QVariantList sources, materials;
        std::set<long long> seenSources;
        std::set<QString> seenMaterials;
        // Only moves without a source line need the lookup. Sources and materials are gathered
        // separately and without duplicates, so the query may also return pairs nobody asked for;
        // they do no harm, as the map is searched by the exact pair.
        for (const SourceMove &m : moves)
            if (m.line.sourceLineId == 0) {
                if (seenSources.insert(m.sourceId).second)
                    sources << m.sourceId;
                if (seenMaterials.insert(m.line.material.trimmed().toLower()).second)
                    materials << m.line.material.trimmed();
            }
        if (!sources.isEmpty())
            queryInChunks(c,
                          QStringLiteral("SELECT %1 AS SourceId, %2 AS Material, MIN(%3) AS Line FROM %4 "
                                         "WHERE %1 IN %5 AND %2 IN ")
                              .arg(s.headerColumn, s.materialColumn, s.lineColumn, s.table,
                                   Dialect::inList(int(sources.size()))),
                          sources, materials, QStringLiteral(" GROUP BY %1, %2").arg(s.headerColumn, s.materialColumn),
                          {},
                          [&](RecordSet &rs) {
                              // The material is folded to lower case as the key, just as it is
                              // when searched for below, so a difference in case between the typed
                              // and the stored code does not lose the match.
                              for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                                  first[{rs.toInt64(u"SourceId"), rs.trimmed(u"Material").toLower()}] =
                                      rs.toInt64(u"Line");
                          },
                          300);
        // What each posting moved, as the line keeps it (a reversal takes
        // back exactly that whatever the unit factor says today), netted per
        // source line and added in one relative update.
        std::map<std::pair<long long, long long>, Decimal> net;
        for (const SourceMove &m : moves) {
            // The direction gives the sign, so a reversal and a new posting on one source line
            // meet in the same sum: moves of -10 and +12 leave a net change of 2.
            const Decimal moved = Decimal(m.direction) * sourceLineQuantity(c, s, m.line);
            if (moved.isZero())
                continue;
            long long sub = m.line.sourceLineId;
            if (sub == 0) {
                const auto f = first.find({m.sourceId, m.line.material.trimmed().toLower()});
                // A material the source does not have leaves 0, and such a move counts against no
                // source line.
                sub = f == first.end() ? 0 : f->second;
            }
            if (sub != 0)
                net[{m.sourceId, sub}] += moved;
        }
        QVector<KeyedDelta> rows;
        // Lines whose moves cancel out, such as -10 and +10, are left out and their source rows
        // are not updated. The map yields the rest ordered by source and then by line.
        for (const auto &[key, change] : net)
            if (!change.isZero())
                rows.append({{key.first, key.second}, {change}});
        if (!rows.isEmpty())
            addToRows(c, s.table, {s.headerColumn, s.lineColumn}, {s.headerColumn, s.lineColumn}, {s.totalColumn}, rows);
    };
}

// A quantity already given in source units is used as it stands, zero included. Only without one
// is the stock quantity converted, by today's unit factor, and rounded to six decimals.
Decimal sourceLineQuantity(Connection &conn, const SourceLineTotal &s, const StockLine &l)
{
    if (l.sourceQuantity)
        return *l.sourceQuantity;
    return s.fromStockUnits(conn, l.quantity, l.material, UnitDirection::FromStockUnits).rounded(kQuantityScale);
}

// The opposite turn to storedWarehouseLine: the operator's positive quantity becomes negative
// again for a red document. It is rounded first, so 2.0000004 on a red line posts as -2. A
// `storedLine` of zero or less becomes 0, meaning the line shows no stored one.
StockLine warehouseStockLine(const WarehouseLine &l, int lineNo, bool red, long long sourceLine, long long storedLine)
{
    const Decimal q = l.quantity.rounded(kQuantityScale);
    StockLine s{lineNo, l.material.trimmed(), l.area.trimmed(), l.batch.trimmed(), red ? -q : q, sourceLine};
    s.storedLine = storedLine > 0 ? int(storedLine) : 0;
    return s;
}

namespace {

// Every refusal of a single line goes through here, so that the line number in the message and the
// cell the operator is taken to cannot differ.
BillOutcome lineRefused(int n, const QString &message, const QString &column)
{
    return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, column);
}

} // namespace

// A place is required only when the account set's option and the warehouse's or material's own
// flag are both on. A missing area is told before a missing batch.
BillOutcome warehouseLinePlaceRequired(const std::array<int, 8> &opt, bool warehouseAreas, bool batchManaged,
                                       const WarehouseLine &l, int n)
{
    if (opt[KF_Area] == 1 && warehouseAreas && l.area.trimmed().isEmpty())
        return lineRefused(n, QStringLiteral("仓库设置为货区管理,货区不能为空!"), QStringLiteral("005"));
    if (opt[KF_Batch] == 1 && batchManaged && l.batch.trimmed().isEmpty())
        return lineRefused(n, QStringLiteral("物料设置为批次管理,批号不能为空!"), QStringLiteral("006"));
    return BillOutcome::done();
}

namespace {

// The distinct codes of `areas` (as codes compare) in the order the engines
// keep KF_MArea's codes: ASCII letters folded, then byte by byte, so that
// the chunks of a long list lock their rows in one order, the statements'
// own.
QVariantList areaCodesInKeyOrder(const QStringList &areas)
{
    // Folds only the bytes of A to Z. Bytes of other characters in UTF-8 lie outside that range
    // and stay as they are, which a Unicode-aware lower-casing would not ensure.
    const auto foldedBytes = [](const QString &code) {
        QByteArray b = code.toUtf8();
        for (char &c : b)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return b;
    };
    // The map sorts and removes duplicates in one step, and emplace keeps the first spelling met:
    // "b2", "A1" and "a1 " give "A1", "b2". Blank codes are dropped.
    std::map<QByteArray, QString> ordered;
    for (const QString &a : areas)
        if (const QString c = a.trimmed(); !c.isEmpty())
            ordered.emplace(foldedBytes(c), c);
    QVariantList codes;
    for (const auto &[key, code] : ordered)
        codes << code;
    return codes;
}

} // namespace

// Returns which of `areas` are end areas of the warehouse, in lower case, so callers must fold a
// code before looking it up. No lock is taken, so the answer may be outdated by the time a line is
// written.
QSet<QString> warehouseLeafAreas(Connection &conn, const QString &warehouse, const QStringList &areas)
{
    QSet<QString> found;
    queryInChunks(conn, QStringLiteral("SELECT MArea FROM KF_MArea WHERE WhCode = ? AND endflag = 1 AND MArea IN "),
                  {warehouse.trimmed()}, areaCodesInKeyOrder(areas), {}, {},
                  [&](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          found.insert(rs.trimmed(u"MArea").toLower());
                  },
                  300);
    return found;
}

// Answers several askers with one locked read; the result has one set per entry of `asked`, at the
// same index. Unlike warehouseLeafAreas it does not look at endflag. The key-share lock keeps the
// areas found from being deleted until the transaction ends, on engines that have such a lock.
QVector<QSet<QString>> warehouseAreasAmong(Connection &conn, const QVector<WarehouseAreasAsked> &asked)
{
    QStringList all;
    QStringList warehouses;
    QVector<QSet<QString>> wanted; // each asker's codes, folded
    for (const WarehouseAreasAsked &a : asked) {
        all += a.areas;
        if (!warehouses.contains(a.warehouse.trimmed(), Qt::CaseInsensitive))
            warehouses << a.warehouse.trimmed();
        QSet<QString> codes;
        for (const QString &c : a.areas)
            codes.insert(c.trimmed().toLower());
        wanted.append(codes);
    }
    QVector<QSet<QString>> found(asked.size());
    // The codes of all askers are merged and sorted together, so that the rows are locked in one
    // order whichever asker named them. If nobody named a code, every asker still gets an empty
    // set.
    const QVariantList codes = areaCodesInKeyOrder(all);
    if (codes.isEmpty())
        return found;
    QVariantList houses;
    for (const QString &w : std::as_const(warehouses))
        houses << w;
    const auto keep = [&](RecordSet &rs) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString wh = rs.trimmed(u"WhCode"), code = rs.trimmed(u"MArea");
            // The query pairs every warehouse with every code, so each row is given only to askers
            // who named both. If one asks for A1 in W1 and another for B2 in W2, a row for B2 in
            // W1 goes to neither.
            for (qsizetype i = 0; i < asked.size(); ++i)
                if (asked[i].warehouse.trimmed().compare(wh, Qt::CaseInsensitive) == 0 &&
                    wanted[i].contains(code.toLower()))
                    found[i].insert(code.toLower());
        }
    };
    queryInChunks(conn,
                  QStringLiteral("SELECT WhCode, MArea FROM KF_MArea WHERE WhCode IN %1 AND MArea IN ")
                      .arg(Dialect::inList(int(houses.size()))),
                  houses, codes, QStringLiteral(" ORDER BY MArea") + conn.dialect().forKeyShare(), {}, keep, 300);
    return found;
}

QSet<QString> warehouseAreasAmong(Connection &conn, const QString &warehouse, const QStringList &areas)
{
    return warehouseAreasAmong(conn, QVector<WarehouseAreasAsked>{{warehouse, areas}}).value(0);
}

// Builds the text of a locking read without running it, for use inside a larger statement. Its
// arguments are appended to `args`, warehouses before codes as the placeholders stand, so those of
// any text placed before it must already be there. `columns` has to go by the alias `a`.
QString heldWarehouseAreasPart(const Dialect &dialect, const QString &columns, const QStringList &warehouses,
                               const QStringList &areas, QVariantList &args)
{
    QVariantList houses;
    for (const QString &w : warehouses)
        if (!houses.contains(w.trimmed()))
            houses << w.trimmed();
    const QVariantList codes = areaCodesInKeyOrder(areas);
    args += houses;
    args += codes;
    return QStringLiteral("SELECT * FROM (SELECT %1 FROM KF_MArea a WHERE a.WhCode IN %2 AND a.MArea IN %3 "
                          "ORDER BY a.MArea%4) held_areas")
        .arg(columns, Dialect::inList(int(houses.size())), Dialect::inList(int(codes.size())), dialect.forKeyShare());
}

// `areas` must hold trimmed lower-case codes, as warehouseLeafAreas and warehouseAreasAmong return
// them. A blank area passes, since whether one is required is decided by
// warehouseLinePlaceRequired.
BillOutcome warehouseLineAreaValid(const QSet<QString> &areas, const WarehouseLine &l, int n)
{
    if (l.area.trimmed().isEmpty() || areas.contains(l.area.trimmed().toLower()))
        return BillOutcome::done();
    return lineRefused(n, QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), QStringLiteral("005"));
}

// Required places are checked before existing ones, so an empty cell is told as missing rather
// than as unknown. `batchRegistered` matters only for a line that names a batch.
BillOutcome warehouseIssueLinePlaceValid(const std::array<int, 8> &stockOptions, bool warehouseAreas,
                                         bool batchManaged, const QSet<QString> &areas, bool batchRegistered,
                                         const WarehouseLine &l, int n)
{
    if (BillOutcome o = warehouseLinePlaceRequired(stockOptions, warehouseAreas, batchManaged, l, n); !o)
        return o;
    if (BillOutcome o = warehouseLineAreaValid(areas, l, n); !o)
        return o;
    if (!l.batch.trimmed().isEmpty() && !batchRegistered)
        return lineRefused(n, QStringLiteral("此批号不存在!"), QStringLiteral("006"));
    return BillOutcome::done();
}

// `unreadNumber` holds the code of a cell whose text was no number. It is judged first because the
// product of quantity and price means nothing while one of the line's figures is unread.
BillOutcome warehouseLineNumbersRead(const WarehouseLine &l, int n,
                                     const std::function<QString(const QString &)> &caption)
{
    if (!l.unreadNumber.isEmpty())
        return BillOutcome::refused(warehouseLineMessage(n, notANumberMessage(caption(l.unreadNumber))))
            .atCell(n, l.unreadNumber);
    if (lineProductBeyondAmount(l.quantity, l.price))
        return warehouseLineOutOfRange(n).atCell(n, QStringLiteral("009"));
    return BillOutcome::done();
}

BillOutcome warehouseDocumentSaved(const QString &number)
{
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + number.trimmed());
}

// The sign is applied to the money and the quantity due but not to the prices, so a red line due 5
// is stored as -5. Without `plan` both plan figures are written as zero, whatever the line holds.
// The line's own `quantity` is not in this row, so a caller that stores it adds that column.
QVariantMap issueLineRow(long long id, int lineNo, const WarehouseLine &l, bool red, bool plan)
{
    const Decimal sign(red ? -1 : 1);
    return {
        {QStringLiteral("InOutMainID"), id},
        {QStringLiteral("InOutSubID"), lineNo},
        {QStringLiteral("MNumber"), l.material.trimmed()},
        {QStringLiteral("MArea"), l.area.trimmed()},
        {QStringLiteral("BatchNum"), l.batch.trimmed()},
        {QStringLiteral("Price"), l.price.toVariant()},
        {QStringLiteral("IssueMoney"), (sign * l.money).toVariant()},
        {QStringLiteral("QuanIssue"), (sign * l.quantityDue).toVariant()},
        {QStringLiteral("InvalidDate"), l.invalidDate.isValid() ? QVariant(l.invalidDate) : QVariant()},
        {QStringLiteral("PlanPrice"), (plan ? l.planPrice : Decimal()).toVariant()},
        {QStringLiteral("PlanMoney"), (plan ? sign * l.planMoney : Decimal()).toVariant()},
    };
}

// For columns where a blank entry is to be stored as NULL rather than as an empty string.
QVariant trimmedOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Names the line but no column; callers that know the cell set it afterwards with atCell.
BillOutcome warehouseLineOutOfRange(int lineNo)
{
    return BillOutcome::refused(QStringLiteral("单据中第  %1 行分录录入数据超出允许范围!").arg(lineNo)).atCell(lineNo);
}

// `n` counts from 1, and a line outside the typed figures passes, having nothing to check. A
// column without typed text is read as empty.
BillOutcome warehouseLineFiguresTaken(const TypedLineFigures &typed, int n, const NumberPrecisions &digits)
{
    if (n < 1 || n > typed.lines.size())
        return BillOutcome::done();
    const QHash<QString, QString> &texts = typed.lines.at(n - 1);
    const BillOutcome o =
        checkLineFigures(typed.columns, [&texts](const QString &code) { return texts.value(code); }, n, digits);
    // The detailed message is replaced by the general one for the line, while the column found at
    // fault is kept so that the operator is still taken to that cell.
    if (!o)
        return warehouseLineOutOfRange(n).atCell(n, o.column);
    return o;
}

// An out-of-range error from the database is blamed on a line only while lines are being written;
// at other times `lineNo` would point at a line that has nothing to do with it. All else goes to
// `otherwise`.
BillOutcome warehouseSaveFailure(const std::exception &e, bool writingLines, int lineNo,
                                 const std::function<BillOutcome(const std::exception &)> &otherwise)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && db->kind() == DbError::OutOfRange && writingLines)
        return warehouseLineOutOfRange(lineNo);
    return otherwise(e);
}

// Tests the quantity as it would be posted: 0.0000004 counts as zero because it rounds to zero at
// six decimals.
bool warehouseQuantityZero(const Decimal &quantity)
{
    return quantity.rounded(kQuantityScale).isZero();
}

// Compares the trimmed remark with the column as the catalog describes it, so that text too long
// is told at its field instead of failing in the write.
BillOutcome warehouseRemarkFits(Connection &conn, const QString &table, const QString &remark, int field)
{
    if (rowFitsColumns(conn.catalog().table(table), {{QStringLiteral("Remark"), remark.trimmed()}}))
        return BillOutcome::done();
    return BillOutcome::refused(QStringLiteral("备注录入数据超出允许范围!")).atField(field);
}

// The texts are trimmed before they are measured, so spaces at the ends do not get a line refused.
// The keys of `texts` must be column names of `table`.
BillOutcome warehouseLineTextsFit(Connection &conn, const QString &table, const QVariantMap &texts, int n)
{
    QVariantMap trimmed;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        trimmed.insert(it.key(), it.value().toString().trimmed());
    return rowFitsColumns(conn.catalog().table(table), trimmed) ? BillOutcome::done() : warehouseLineOutOfRange(n);
}

// Locks the periods and then the warehouses of all bookings, and only then judges them. `bookings`
// is taken by value because it is sorted here.
BillOutcome guardStockBookings(Connection &conn, QVector<StockBooking> bookings)
{
    const auto samePeriod = [](const StockBooking &a, const StockBooking &b) {
        return a.year == b.year && a.period == b.period;
    };
    // Sorting gives every transaction the same order of period locks. A save moving a document
    // from period 5 to 3 and another moving one from 3 to 5 both lock 3 first, so neither waits
    // for the other in a circle.
    std::sort(bookings.begin(), bookings.end(), [](const StockBooking &a, const StockBooking &b) {
        return std::tie(a.year, a.period) < std::tie(b.year, b.period);
    });
    QVector<LockedPeriod> periods;
    QStringList warehouses;
    for (int i = 0; i < bookings.size(); ++i) {
        const StockBooking &b = bookings.at(i);
        warehouses << b.warehouse;
        // Equal periods are neighbours after the sort, so comparing with the previous one is
        // enough to lock each once. The warehouse was added above, before this skip, and so is not
        // lost.
        if (i > 0 && samePeriod(bookings.at(i - 1), b))
            continue;
        periods.append(lockPeriod(conn, CloseModule::Stock, b.year, b.period));
    }
    shareLockWarehouses(conn, warehouses);
    for (const LockedPeriod &p : periods) {
        if (!p.found)
            return BillOutcome::refused(kStockYearInvalidMessage);
        if (p.closed || p.beforeStart)
            return BillOutcome::refused(kStockPeriodClosedMessage);
    }
    // Checked per booking, as a warehouse may be closed in one of the periods and open in the
    // other. A booking without a warehouse has nothing to check.
    for (const StockBooking &b : bookings)
        if (!b.warehouse.trimmed().isEmpty() && WarehouseClosedInPeriod(conn, b.warehouse, b.year, b.period))
            return BillOutcome::refused(kWarehouseClosedMessage);
    return BillOutcome::done();
}

// The fifth name is the date column; left empty here, it keeps the bill date out of what is read
// and compared. kWarehouseDatedBooking is the same booking with the date.
const BookingColumns kWarehouseBooking{QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"),
                                       QStringLiteral("kjYear"),       QStringLiteral("Period"),
                                       QString(),                      QStringLiteral("WhCode")};
const BookingColumns kWarehouseDatedBooking{QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"),
                                            QStringLiteral("kjYear"),       QStringLiteral("Period"),
                                            QStringLiteral("BillDate"),     QStringLiteral("WhCode")};

// Collects the periods a batch of documents is booked in, in the form lockWarehouseDocumentsIn
// takes them. It takes no lock, and on engines other than PostgreSQL it returns an empty set
// without reading.
StockPeriodSet warehouseDocumentPeriods(Connection &conn, const QVariantList &ids)
{
    StockPeriodSet periods;
    if (ids.isEmpty() || !conn.dialect().isPostgres())
        return periods;
    queryInChunks(conn, QStringLiteral("SELECT DISTINCT kjYear, Period FROM Gy_InOutMain WHERE InOutMainID IN "), ids,
                  QString(),
                  [&](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          periods.insert({int(rs.toInt64(i, 0)), int(rs.toInt64(i, 1))});
                  },
                  kLockChunk);
    return periods;
}

// Locks the headers once their periods are locked. A document may have been moved to another
// period between the two reads, and its new period would then be unguarded, so a header outside
// `locked` stops the action. ORDER BY sorts only within one chunk, so a long list of `ids` should
// itself be ascending.
void lockWarehouseDocumentsIn(Connection &conn, const QVariantList &ids, const StockPeriodSet &locked)
{
    if (ids.isEmpty() || !conn.dialect().isPostgres())
        return;
    queryInChunks(conn, QStringLiteral("SELECT InOutMainID, kjYear, Period FROM Gy_InOutMain WHERE InOutMainID IN "), ids,
                  QStringLiteral(" ORDER BY InOutMainID") + conn.dialect().forUpdate(),
                  [&](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          if (!locked.count({int(rs.toInt64(i, 1)), int(rs.toInt64(i, 2))}))
                              documentMovedMeanwhile();
                  },
                  kLockChunk);
}

// To be called before the header is locked, since calendar and warehouse rows come first in the
// lock order. The verdict is kept rather than told, so that the caller can tell a vanished
// document or the header's own state before it.
GuardedBooking guardStoredBooking(Connection &conn, long long id, const QString &operatorCode)
{
    if (conn.dialect().isPostgres()) {
        // The booking, and its calendar row and warehouse locked and read as
        // locked, in one statement; the verdict as guardStockBookings gives it.
        GuardedBooking g{{}, BillOutcome::done()};
        const StockGuardRows rows =
            StockGuardRows::lockBooked(conn, kWarehouseBooking, id, {}, {}, g.booking, operatorCode);
        const DocumentBooking &b = g.booking;
        // A missing document leaves the verdict as done with `found` unset; the caller's own
        // locked read of the header then finds no row and tells it.
        if (!b.found)
            return g;
        g.verdict = stockPeriodVerdict(rows.period(0));
        // The warehouse is looked at only when the period has passed, so a closed period is told
        // before a closed warehouse.
        if (g.verdict && !b.warehouse.trimmed().isEmpty() && rows.warehouseClosed(b.warehouse, b.year, b.period))
            g.verdict = BillOutcome::refused(kWarehouseClosedMessage);
        return g;
    }
    GuardedBooking g{readDocumentBooking(conn, kWarehouseBooking, id, operatorCode), BillOutcome::done()};
    if (g.booking.found)
        g.verdict = guardStockBookings(conn, {stockBookingOf(g.booking)});
    return g;
}

// Gives the verdict kept by guardStoredBooking, but only after confirming that the locked header
// still has the booking it was reached for.
BillOutcome lockedBookingVerdict(const GuardedBooking &guarded, const RecordSet &lockedHeader)
{
    requireSameBooking(guarded.booking, bookingOfRow(lockedHeader, kWarehouseBooking));
    return guarded.verdict;
}

// Frame for the actions that change a document's state. The right is checked before any
// transaction is opened, and `act` must commit by itself, as nothing here does it after a
// successful return.
BillOutcome warehouseStateAction(Connection &conn, const QString &right, const QString &operatorCode,
                                 const std::function<BillOutcome(const std::exception &)> &failed,
                                 const std::function<BillOutcome(Transaction &)> &act)
{
    if (BillOutcome r = rightBeforeAction(right, operatorCode, conn); !r)
        return r;
    try {
        // Each attempt opens its own Transaction and runs `act` from the start, so `act` must read
        // again whatever it judges and keep nothing from an earlier attempt.
        return againWhenMovedMeanwhile(conn, [&] {
            Transaction t(conn);
            return act(t);
        });
    } catch (const std::exception &e) {
        return failed(e);
    }
}

BillOutcome warehouseStateAction(Connection &conn, const QString &right, const QString &operatorCode,
                                 const QString &failed, const std::function<BillOutcome(Transaction &)> &act)
{
    return warehouseStateAction(
        conn, right, operatorCode,
        [&failed](const std::exception &e) { return BillOutcome::refused(documentFailureMessage(e, failed)); }, act);
}

// Sets the auditor's name on a document that has none. `rules.operatorName` must not be empty,
// because an empty KFChecker is what marks a document as not audited.
BillOutcome auditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id)
{
    return warehouseStateAction(conn, rules.right, rules.operatorCode,
                                rules.auditFailed, [&](Transaction &t) -> BillOutcome {
        // The guard takes the calendar row and the warehouse before the next line locks the
        // header; the other way round, this could deadlock with a save that follows the usual
        // order.
        const GuardedBooking booked = guardStoredBooking(conn, id, rules.operatorCode);
        const RecordSet rs = lockStateHeader(conn, id, rules.billCode, QStringLiteral("kjYear, Period, WhCode"));
        if (rs.eof())
            return BillOutcome::told(kWarehouseDocumentVanished).as(BillOutcome::Refusal::Gone);
        if (BillOutcome o = lockedRangeVerdict(booked.booking, rs, kWarehouseBooking); !o)
            return o;
        if (BillOutcome o = lockedBookingVerdict(booked, rs); !o)
            return o;
        // The condition on KFChecker makes the update itself the test for a document already
        // audited, so no separate read of the name is needed. Raising RowVer makes a save from an
        // earlier load of the document fail its version check.
        if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker = ''"),
                         {rules.operatorName, id, rules.billCode}) != 1) {
            // No row changed, so the reason is looked up: a row that still exists must already
            // have an auditor, otherwise the document is gone.
            const QVariant checker = conn.scalar(
                QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ?"),
                {id, rules.billCode});
            return BillOutcome::told(checker.isValid() ? kAlreadyAudited : kWarehouseDocumentVanished);
        }
        t.commit();
        return BillOutcome::done();
    });
}

// Clears the auditor's name. `guard` may be empty; it holds the store's own objections and runs
// inside the transaction with the header already locked, so what it finds cannot be overtaken by
// another change to that header.
BillOutcome unauditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id,
                                     const std::function<BillOutcome()> &guard)
{
    return warehouseStateAction(conn, rules.right, rules.operatorCode,
                                rules.unauditFailed, [&](Transaction &t) -> BillOutcome {
        const GuardedBooking booked = guardStoredBooking(conn, id, rules.operatorCode);
        const RecordSet rs = lockStateHeader(conn, id, rules.billCode,
                                             QStringLiteral("KFChecker, CheckFlag, ChalkitupMan, kjYear, Period, WhCode"));
        if (rs.eof())
            return BillOutcome::told(kWarehouseDocumentVanished).as(BillOutcome::Refusal::Gone);
        if (BillOutcome o = lockedRangeVerdict(booked.booking, rs, kWarehouseBooking); !o)
            return o;
        if (guard)
            if (BillOutcome o = guard(); !o)
                return o;
        // warehouseDocumentFrozen cannot be used here, since it would refuse every audited
        // document and being audited is the very state this action starts from. Only its other two
        // reasons are tested, in the same order.
        if (rs.toInt(u"CheckFlag") != 0)
            return BillOutcome::told(kWarehouseDocumentClosed);
        if (!rs.trimmed(u"ChalkitupMan").isEmpty())
            return BillOutcome::told(kWarehouseDocumentCosted);
        // The period's verdict was reached at the start but is told last, after the document's own
        // state.
        if (!booked.verdict)
            return booked.verdict;
        // With closing and costing ruled out above on the locked header, an update that changes no
        // row means that the document has no auditor to remove.
        if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker <> '' "
                                        "AND CheckFlag = 0 AND ChalkitupMan = ''"),
                         {id, rules.billCode}) != 1)
            return BillOutcome::told(kNotAudited);
        t.commit();
        return BillOutcome::done();
    });
}

// Adds to CheckStockPeriod the refusal of periods before the account set's start. Either way the
// operator has been told by the time this returns, so callers must not show a second message; the
// default result handed back reads as not open.
PeriodResult checkStockDocumentPeriod(Connection &conn, const QDate &date)
{
    const PeriodResult p = CheckStockPeriod(conn, date); // tells the operator itself
    if (!p.isOpen() || !stockPeriodBeforeStart(conn, p.year, p.period))
        return p;
    ShowMsg(kStockPeriodClosedMessage, MsgOk, IconStop);
    return PeriodResult{};
}

BillOutcome checkWarehouseDocumentPeriod(Connection &conn, const QString &warehouse, const QDate &date, int dateField,
                                         int &year, int &period)
{
    const PeriodResult p = checkStockDocumentPeriod(conn, date); // tells the operator itself
    // Silent because the message has already been shown; the outcome only stops the save and
    // points at the date field.
    if (!p.isOpen())
        return BillOutcome::silent().atField(dateField);
    // Set before the warehouse's closing is checked, so both hold the date's period even when the
    // outcome is a refusal.
    year = p.year;
    period = p.period;
    if (WarehouseClosedInPeriod(conn, warehouse, year, period))
        return BillOutcome::told(kWarehouseClosedMessage);
    return BillOutcome::done();
}

// A warehouse that does not exist is treated as one that keeps no areas, so no area is required
// for it.
bool warehouseKeepsAreas(Connection &conn, const QString &warehouse)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT ishqgl FROM gy_warehouse WHERE WhCode = ?"), {warehouse.trimmed()});
    return !rs.eof() && rs.toInt(u"ishqgl") != 0;
}

bool warehousePricedByPlan(Connection &conn, const QString &warehouse)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT pricemode FROM gy_warehouse WHERE WhCode = ?"),
                                    {warehouse.trimmed()});
    return !rs.eof() && pricedByPlan(rs.trimmed(u"pricemode"));
}

// The mode is recognised by its exact Chinese name as stored in the warehouse's row; any other
// text, blank included, means the warehouse is not priced by plan.
bool pricedByPlan(const QString &priceMode)
{
    return priceMode.trimmed() == QStringLiteral("计划价法");
}

long long insertWarehouseDocument(Connection &conn, const QString &billCode, const QString &warehouse,
                                  QVariantMap header, QString &number)
{
    // A typed value the header cannot hold fails before the counters.
    requireRowFits(conn, QStringLiteral("Gy_InOutMain"), header);
    // The id and the bill number are drawn together, and the number goes back through `number` so
    // that the caller can show it.
    const NewBill bill = takeNewBill(conn, billCode, warehouse.trimmed());
    number = bill.number;
    insertWarehouseDocument(conn, billCode, bill, std::move(header));
    return bill.id;
}

// For a caller that has already drawn its id and number. These three keys replace whatever
// `header` holds under the same names, so a draft cannot bring in an identity of its own.
void insertWarehouseDocument(Connection &conn, const QString &billCode, const NewBill &bill, QVariantMap header)
{
    header.insert(QStringLiteral("InOutMainID"), bill.id);
    header.insert(QStringLiteral("BillCode"), billCode);
    header.insert(QStringLiteral("BillNum"), bill.number);
    conn.insertRow(QStringLiteral("Gy_InOutMain"), header);
}

// An id of 0 inserts and draws a number; any other updates that row against the version loaded.
// `warehouse` serves only the drawing of the number, so on an update a changed warehouse has to be
// in `header`, and `number` is left untouched.
long long writeWarehouseHeader(Connection &conn, const QString &billCode, long long id, long long rowVer,
                               const QString &warehouse, const QVariantMap &header, QString &number)
{
    if (id == 0)
        return insertWarehouseDocument(conn, billCode, warehouse, header, number);
    // Without this a draft carrying no loaded version could reach the update, whose protection
    // against overwriting another operator's save rests on `rowVer`.
    requireLoadedVersion(rowVer);
    conn.updateRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id}}, header, rowVer);
    return id;
}

// Lets an edit change the bill number too. A blank number leaves the stored one in place, and a
// new document takes the number drawn for it whatever was typed. The version is not checked here,
// so the caller must have judged it on the locked header beforehand.
long long writeRenumberedWarehouseHeader(Connection &conn, const QString &billCode, long long id,
                                         const QString &warehouse, QVariantMap header, QString &number)
{
    if (id != 0 && !number.trimmed().isEmpty())
        header.insert(QStringLiteral("BillNum"), number.trimmed());
    return writeWarehouseHeader(conn, billCode, id, kVersionNotChecked, warehouse, header, number);
}

} // namespace ly
