#include "warehouse/transfer/Transfer.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferParts.h"

#include <QSet>

#include <map>

namespace ly {

using namespace transfer;

// ---------------------------------------------------------------- checks

namespace {

BillOutcome lineRefusal(int n, const QString &message, const QString &column)
{
    return BillOutcome::refused(lineMessage(n, message)).atCell(n, column);
}


// A side's close of the period, told with the side's own message.
BillOutcome guardWarehouses(const StockGuardRows &rows, int year, int period, const QString &out, const QString &in)
{
    if (rows.warehouseClosed(out, year, period))
        return BillOutcome::told(kTransferOutClosedMessage);
    if (rows.warehouseClosed(in, year, period))
        return BillOutcome::told(kTransferInClosedMessage);
    return BillOutcome::done();
}

} // namespace

BillOutcome transfer::refuseFrozen(Connection &conn, const StockGuardRows &rows, const QStringList &warehouses)
{
    for (const QString &w : warehouses)
        if (!rows.hasWarehouse(w))
            return refuseFrozenWarehouses(conn, warehouses);
    for (const QString &w : warehouses)
        if (rows.warehouseFrozen(w))
            return BillOutcome::refused(kWarehouseFrozenMessage);
    return BillOutcome::done();
}

BillOutcome transfer::checkSides(const TransferDraft &draft)
{
    const QString wh1 = draft.warehouse1.trimmed(), wh2 = draft.warehouse2.trimmed();
    if (wh1.isEmpty())
        return BillOutcome::refused(kTransferNoOutWarehouse).atField(TransferWarehouse1Field);
    if (wh2.isEmpty())
        return BillOutcome::refused(kTransferNoInWarehouse).atField(TransferWarehouse2Field);
    if (wh1.compare(wh2, Qt::CaseInsensitive) == 0)
        return BillOutcome::refused(kTransferSameAsInMessage).atField(TransferWarehouse1Field);
    return BillOutcome::done();
}

BillOutcome TransferStore::checkBeforeSave(const TransferDraft &draft, const Guards &g, const LineCodes &codes,
                                           const std::optional<QVector<int>> &toCheck, int &year, int &period)
{
    // Each side among the operator's warehouses, as its field takes it.
    if (BillOutcome o = warehouseRangeVerdict(g.rows, {draft.warehouse1}); !o)
        return o.atField(TransferWarehouse1Field);
    if (BillOutcome o = warehouseRangeVerdict(g.rows, {draft.warehouse2}); !o)
        return o.atField(TransferWarehouse2Field);
    const LockedPeriod &p = g.rows.period(g.newPeriod);
    if (BillOutcome o = stockPeriodVerdict(p); !o)
        return o.atField(TransferDateField);
    year = p.year;
    period = p.period;
    if (g.rows.warehouseClosed(draft.warehouse1, year, period))
        return BillOutcome::told(kTransferOutClosedMessage).atField(TransferWarehouse1Field);
    if (g.rows.warehouseClosed(draft.warehouse2, year, period))
        return BillOutcome::told(kTransferInClosedMessage).atField(TransferWarehouse2Field);
    if (BillOutcome o = warehouseRemarkFits(conn_, QStringLiteral("KF_MoveMain"), draft.remark, TransferRemarkField); !o)
        return o;
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    return checkLines(draft, g, codes, toCheck ? &*toCheck : nullptr);
}

namespace {

// The distinct codes of a list, trimmed and without the empty one, as the
// engines compare them.
QVariantList distinctCodes(const QStringList &codes)
{
    QVariantList out;
    QSet<QString> seen;
    for (const QString &c : codes)
        if (const QString t = c.trimmed(); !t.isEmpty() && !seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            out << t;
        }
    return out;
}

// The lines' materials with their batch marks, and each side's areas among
// the lines' (folded codes, at any level: a leaf is the rule of an area
// entered, which the save confirms with the cells kept), read together in
// one statement; a long document's a few hundred codes at a time, each kind
// apart. Both sides' areas are read as one part, under the lock a delete of
// one waits for, in the one code order of every save (warehouseAreasAmong).
void readCodes(Connection &conn, const QVariantList &materials, const QString &warehouse1,
               const QVariantList &areas1, const QString &warehouse2, const QVariantList &areas2,
               std::map<QString, bool> &batchManaged, QSet<QString> &found1, QSet<QString> &found2)
{
    constexpr int kChunk = 300;
    const auto texts = [](const QVariantList &codes) {
        QStringList out;
        for (const QVariant &c : codes)
            out << c.toString();
        return out;
    };
    const QStringList a1 = texts(areas1), a2 = texts(areas2);
    const QVector<WarehouseAreasAsked> sides{{warehouse1, a1}, {warehouse2, a2}};
    if (materials.size() + areas1.size() + areas2.size() > kChunk) {
        queryInChunks(conn, QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE MNumber IN "), {}, materials,
                      {}, {},
                      [&](RecordSet &rs) {
                          for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                              batchManaged[rs.trimmed(u"MNumber").toLower()] = rs.toInt(u"ispcgl") != 0;
                      },
                      kChunk);
        const QVector<QSet<QString>> found = warehouseAreasAmong(conn, sides);
        found1 = found.value(0);
        found2 = found.value(1);
        return;
    }
    QStringList parts;
    QVariantList args;
    if (!materials.isEmpty()) {
        parts << QStringLiteral("SELECT 0 AS Kind, MNumber AS Code, ispcgl AS Flag FROM gy_material WHERE MNumber IN ") +
                     Dialect::inList(int(materials.size()));
        args += materials;
    }
    // Each area's side told by its kind: 1 the sending warehouse's, 2 the
    // receiving one's (never the same warehouse, checkSides).
    if (!a1.isEmpty() || !a2.isEmpty()) {
        args << warehouse1.trimmed();
        parts << heldWarehouseAreasPart(conn.dialect(),
                                        QStringLiteral("CASE WHEN a.WhCode = ? THEN 1 ELSE 2 END AS Kind, "
                                                       "a.MArea AS Code, 0 AS Flag"),
                                        {warehouse1, warehouse2}, a1 + a2, args);
    }
    if (parts.isEmpty())
        return;
    QSet<QString> wanted1, wanted2;
    for (const QString &a : a1)
        wanted1.insert(a.trimmed().toLower());
    for (const QString &a : a2)
        wanted2.insert(a.trimmed().toLower());
    RecordSet rs = conn.query(parts.join(QStringLiteral(" UNION ALL ")), args);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString code = rs.trimmed(u"Code").toLower();
        switch (rs.toInt(u"Kind")) {
        case 0:
            batchManaged[code] = rs.toInt(u"Flag") != 0;
            break;
        case 1:
            if (wanted1.contains(code))
                found1.insert(code);
            break;
        default:
            if (wanted2.contains(code))
                found2.insert(code);
        }
    }
}

// The first of the lines checked (`only`, or every line) whose texts its
// columns cannot hold; the generated documents' lines hold the same texts
// in columns as wide.
BillOutcome lineTextsFit(Connection &conn, const TransferDraft &draft, const QVector<int> *only)
{
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        const TransferLine &l = draft.lines.at(i);
        const QVariantMap texts{{QStringLiteral("MNumber"), l.material},
                                {QStringLiteral("MArea1"), l.area1},
                                {QStringLiteral("MArea2"), l.area2},
                                {QStringLiteral("BatchNum"), l.batch}};
        if (BillOutcome o = warehouseLineTextsFit(conn, QStringLiteral("KF_MoveSub"), texts, i + 1); !o)
            return o;
    }
    return BillOutcome::done();
}

} // namespace

// The codes the lines checked (`only`, or every line) name, read once for
// the document; none while a text does not fit its column (the checks
// refuse that first, from the verdict kept with the codes).
LineCodes TransferStore::readLineCodes(const TransferDraft &draft, const QVector<int> *only)
{
    LineCodes codes;
    codes.textsFit = lineTextsFit(conn_, draft, only);
    if (!codes.textsFit)
        return codes;
    QStringList materials, areas1, areas2;
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        const TransferLine &l = draft.lines.at(i);
        materials << l.material;
        areas1 << l.area1;
        areas2 << l.area2;
    }
    readCodes(conn_, distinctCodes(materials), draft.warehouse1, distinctCodes(areas1), draft.warehouse2,
              distinctCodes(areas2), codes.batchManaged, codes.areas1, codes.areas2);
    return codes;
}

// Every line checked against the materials and both warehouses' areas as
// readLineCodes read them.
BillOutcome TransferStore::checkLines(const TransferDraft &draft, const Guards &g, const LineCodes &codes,
                                      const QVector<int> *only)
{
    if (!codes.textsFit)
        return codes.textsFit;
    const int *opt = ctx_.stockOptions.data();
    const bool keeps1 = opt[KF_Area] != 0 && g.rows.warehouseKeepsAreas(draft.warehouse1);
    const bool keeps2 = opt[KF_Area] != 0 && g.rows.warehouseKeepsAreas(draft.warehouse2);
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        const TransferLine &l = draft.lines.at(i);
        const int n = i + 1;
        const auto m = codes.batchManaged.find(l.material.trimmed().toLower());
        if (m == codes.batchManaged.end())
            return lineRefusal(n, QStringLiteral("此物料编码不存在!"), QStringLiteral("001"));
        if (!l.unreadNumber.isEmpty())
            return lineRefusal(n, notANumberMessage(l.unreadNumber), l.unreadNumber);
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (warehouseQuantityZero(l.quantity))
            return lineRefusal(n, QStringLiteral("数量不能为0!"), QStringLiteral("008"));
        if (l.quantity.sign() < 0)
            return lineRefusal(n, kTransferNegativeMessage, QStringLiteral("008"));
        if (keeps1 && l.area1.trimmed().isEmpty())
            return lineRefusal(n, QStringLiteral("请先输入转出货区!"), QStringLiteral("005"));
        if (keeps2 && l.area2.trimmed().isEmpty())
            return lineRefusal(n, QStringLiteral("请先输入转入货区!"), QStringLiteral("006"));
        if (!l.area1.trimmed().isEmpty() && !codes.areas1.contains(l.area1.trimmed().toLower()))
            return lineRefusal(n, kTransferAreaMessage, QStringLiteral("005"));
        if (!l.area2.trimmed().isEmpty() && !codes.areas2.contains(l.area2.trimmed().toLower()))
            return lineRefusal(n, kTransferAreaMessage, QStringLiteral("006"));
        if (opt[KF_Batch] == 1 && m->second && l.batch.trimmed().isEmpty())
            return lineRefusal(n, QStringLiteral("此物料是批次管理，批号不能为空!"), QStringLiteral("007"));
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- under the locks

// What an action reads before its documents (core/PeriodGuard.h gives the
// order): the stored transfer's booking, read in the statement that
// share-locks the calendar rows of its period and of the new date `next`
// gives (on SQLite, whose writing transaction holds the whole file, its
// header is read itself), then the rows every check and guard judges, each
// once: those calendar rows and the warehouses of both, the stored and the
// new ones, share-locked in code order.
TransferStore::Guards TransferStore::readGuards(long long id, const TransferDraft *next, const QVector<int> &lines)
{
    Guards g;
    g.lines = lines;
    QVector<WantedPeriod> also;
    QStringList alsoWarehouses;
    if (next) {
        also << WantedPeriod{0, 0, next->date};
        alsoWarehouses << next->warehouse1 << next->warehouse2;
    }
    if (id != 0 && conn_.dialect().isPostgres()) {
        // The booking, and the calendar rows and the warehouses of it and of
        // the new date and sides, locked and read in one statement.
        g.rows = StockGuardRows::lockBooked(conn_, kTransferBooking, id, also, alsoWarehouses, g.booking,
                                            ctx_.operatorCode);
        g.storedPeriod = 0;
        g.newPeriod = next ? 1 : -1;
    } else {
        QVector<WantedPeriod> periods;
        QStringList warehouses;
        if (id != 0) {
            g.headers = readHeaders(conn_, id, false, lines);
            g.booking = bookingOfRow(g.headers.head, kTransferBooking);
            if (g.stored()) {
                g.storedPeriod = periods.size();
                periods << wantedPeriodOf(g.booking);
                warehouses << g.booking.warehouse << g.booking.otherWarehouse;
            }
        } else if (next) {
            // A new transfer: the new date's rows locked first.
            lockPeriodsFirst(conn_, CloseModule::Stock, also);
        }
        if (next) {
            g.newPeriod = periods.size();
            periods += also;
            warehouses += alsoWarehouses;
        }
        g.rows = StockGuardRows(conn_, periods, warehouses, ctx_.operatorCode);
    }
    if (g.stored()) {
        g.first.year = g.booking.year;
        g.first.period = g.booking.period;
        g.first.date = g.booking.date;
        g.first.warehouse1 = g.booking.warehouse;
        g.first.warehouse2 = g.booking.otherWarehouse;
    }
    return g;
}

// The stored transfer's guard: what it moved belongs to its stored period,
// whatever the screen now says (a closed one keeps it), and to both its
// sides' closes. A transfer stored without a period or a date belongs to
// none. The new date's period and sides a save checks before.
BillOutcome TransferStore::guardPeriods(const Guards &g)
{
    if (!g.stored())
        return BillOutcome::done();
    const Stored &s = g.first;
    if (s.year != 0 || s.date.isValid())
        if (BillOutcome o = stockPeriodVerdict(g.rows.period(g.storedPeriod)); !o)
            return o;
    return guardWarehouses(g.rows, s.year, s.period, s.warehouse1, s.warehouse2);
}

// The receipt's stored lines locked (after the stock places and the batch
// sources, as an issue of their batches takes them): a batch of it issued
// onward from the receiving warehouse forbids taking it back, and changing
// the transfer at all. An edit that takes back only the lines numbered in
// `only` locks those, and of the others reads only one issued onward.
BillOutcome TransferStore::guardReceiptLines(long long receiptId, const std::optional<QVector<int>> &only)
{
    QString sql = QStringLiteral("SELECT InOutSubID, AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ?");
    QVariantList args{receiptId};
    if (only) {
        sql += only->isEmpty() ? QStringLiteral(" AND AddupIssueQuan <> 0")
                               : QStringLiteral(" AND (AddupIssueQuan <> 0 OR InOutSubID IN ") +
                                     Dialect::inList(int(only->size())) + u')';
        for (const int n : *only)
            args << n;
    }
    RecordSet rs = conn_.query(sql + QStringLiteral(" ORDER BY InOutSubID") + conn_.dialect().forUpdate(), args);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (!rs.dec(u"AddupIssueQuan").isZero())
            return BillOutcome::told(kTransferBatchIssuedMessage);
    return BillOutcome::done();
}

// On SQLite the writing transaction has held the whole file since the lines
// were read with the headers, so what they said of their onward issues still
// stands; PostgreSQL locks them now, after the places and batch sources.
BillOutcome TransferStore::guardAllReceiptLines(const Stored &stored)
{
    if (conn_.dialect().isPostgres())
        return guardReceiptLines(stored.inId, std::nullopt);
    return stored.receiptIssuedOnward ? BillOutcome::told(kTransferBatchIssuedMessage) : BillOutcome::done();
}

} // namespace ly
