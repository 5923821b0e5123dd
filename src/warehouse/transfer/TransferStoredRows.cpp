#include "warehouse/transfer/Transfer.h"

#include "core/PeriodGuard.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowVersion.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferHeaderDiff.h"
#include "warehouse/transfer/TransferParts.h"

#include <QSet>

namespace ly {

using namespace transfer;

// ---------------------------------------------------------------- the stored rows

namespace {

// The stored transfer's period, date and warehouses, as its guards judge it.
template <class Stored>
void readStoredSides(const RecordSet &head, Stored &stored)
{
    readStoredPeriod(head, stored);
    stored.warehouse1 = head.trimmed(u"WhCode1");
    stored.warehouse2 = head.trimmed(u"WhCode2");
}

// The transfer's header with every column an action judges or a re-save
// writes, and those of its generated documents.
const QStringList kHeadColumns{QStringLiteral("Checker"),   QStringLiteral("ChalkitupMan"), QStringLiteral("RowVer"),
                               QStringLiteral("InMainId"),  QStringLiteral("OutMainId"),    QStringLiteral("kjyear"),
                               QStringLiteral("period"),    QStringLiteral("BillDate"),     QStringLiteral("WhCode1"),
                               QStringLiteral("WhCode2"),   QStringLiteral("BillCode"),     QStringLiteral("BillNum"),
                               QStringLiteral("DeptCode1"), QStringLiteral("DeptCode2"),    QStringLiteral("Outclass"),
                               QStringLiteral("Inclass"),   QStringLiteral("PersonCode"),   QStringLiteral("Remark"),
                               QStringLiteral("Maker")};
const QStringList kDocColumns{QStringLiteral("InOutMainID"), QStringLiteral("WhCode"),     QStringLiteral("BillNum"),
                              QStringLiteral("KFChecker"),   QStringLiteral("CheckFlag"),  QStringLiteral("ChalkitupMan"),
                              QStringLiteral("kjYear"),      QStringLiteral("Period"),     QStringLiteral("BillDate"),
                              QStringLiteral("DeptCode"),    QStringLiteral("InOutFlag"),  QStringLiteral("InOutClassCode"),
                              QStringLiteral("PersonCode"),  QStringLiteral("OperType"),   QStringLiteral("RedBlueFlag"),
                              QStringLiteral("Remark"),      QStringLiteral("Maker"),      QStringLiteral("OperbillNum")};

QString columnList(const QString &alias, const QStringList &columns, const QString &prefix = {})
{
    QStringList out;
    for (const QString &c : columns)
        out << alias + u'.' + c + (prefix.isEmpty() ? QString() : QStringLiteral(" AS ") + prefix + c);
    return out.join(QStringLiteral(", "));
}

// The columns `names` of `rs` from column `from` on as a result of their
// own, without the rows where nothing was joined; with `distinctRows` each
// key (the first of them) once.
RecordSet partOf(const RecordSet &rs, const QStringList &names, int from, bool distinctRows)
{
    const int to = from + int(names.size());
    QVector<QVariant> values;
    QVector<RecordSet::FieldKind> kinds;
    for (int c = from; c < to; ++c)
        kinds << rs.fieldKind(c);
    QSet<QString> seen;
    for (int r = 0; r < rs.recordCount(); ++r) {
        if (rs.at(r, from).isNull())
            continue; // a row of nothing joined
        if (distinctRows) {
            const QString key = rs.at(r, from).toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        for (int c = from; c < to; ++c)
            values << rs.at(r, c);
    }
    RecordSet part(names, values);
    part.setFieldKinds(std::move(kinds));
    return part;
}

} // namespace

Headers transfer::readHeaders(Connection &conn, long long id, bool lock, const QVector<int> &lines)
{
    QString sql = QStringLiteral("SELECT %1, %2").arg(columnList(QStringLiteral("m"), kHeadColumns),
                                                      columnList(QStringLiteral("d"), kDocColumns, QStringLiteral("g_")));
    QVariantList args;
    QString joinLines;
    if (!lines.isEmpty()) {
        // Read under the headers' locks, as the lines always are.
        sql += QStringLiteral(", ") + columnList(QStringLiteral("s"), kLineColumns, QStringLiteral("s_"));
        joinLines = QStringLiteral(" LEFT JOIN Gy_InoutSub s ON s.InOutMainID = d.InOutMainID AND s.InOutSubID IN ") +
                    Dialect::inList(int(lines.size()));
        for (const int n : lines)
            args << n;
    }
    args << id;
    sql += QStringLiteral(" FROM KF_MoveMain m JOIN Gy_InOutMain d ON d.InOutMainID IN (m.InMainId, m.OutMainId)") +
           joinLines + QStringLiteral(" WHERE m.MoveMainID = ? ORDER BY d.InOutMainID") +
           (lines.isEmpty() ? QString() : QStringLiteral(", s.InOutSubID"));
    if (lock && conn.dialect().isPostgres())
        sql += QStringLiteral(" FOR UPDATE OF m, d");
    const RecordSet rs = conn.query(sql, args);
    Headers h;
    if (rs.recordCount() == 0) {
        h.head = conn.query(QStringLiteral("SELECT %1 FROM KF_MoveMain m WHERE m.MoveMainID = ?")
                                    .arg(columnList(QStringLiteral("m"), kHeadColumns)) +
                                (lock ? conn.dialect().forUpdate() : QString()),
                            {id});
        h.docs = RecordSet(kDocColumns, QVector<QVariant>{});
        h.lines = RecordSet(kLineColumns, QVector<QVariant>{});
        return h;
    }
    const int heads = int(kHeadColumns.size()), docs = int(kDocColumns.size());
    // One row: every row of the statement holds the same header.
    {
        QVector<QVariant> values;
        QVector<RecordSet::FieldKind> kinds;
        for (int c = 0; c < heads; ++c) {
            values << rs.at(0, c);
            kinds << rs.fieldKind(c);
        }
        h.head = RecordSet(kHeadColumns, values);
        h.head.setFieldKinds(std::move(kinds));
    }
    h.docs = partOf(rs, kDocColumns, heads, true);
    h.lines = lines.isEmpty() ? RecordSet(kLineColumns, QVector<QVariant>{}) : partOf(rs, kLineColumns, heads + docs, false);
    return h;
}

// Under the guards' locks (readGuards), on PostgreSQL: the transfer header
// and both generated headers locked and read in one statement, with the
// stored lines the guards asked for (`allLines`: none, every line is read
// later).
void TransferStore::readStoredHeaders(long long id, Guards &g, bool allLines)
{
    if (!conn_.dialect().isPostgres())
        return; // read by the guards, under the writing transaction's hold of the file
    g.headers = readHeaders(conn_, id, true, allLines ? QVector<int>{} : g.lines);
    if (allLines)
        g.lines.clear();
}

// The stored transfer judged on the headers read (readStoredHeaders): not
// gone, audited, posted or changed since it was loaded (`rowVer`, -1: not
// asked), not moved meanwhile, then the stored periods' verdict told, then
// both generated headers (none audited, closed or posted), each kept in
// `stored`.
BillOutcome TransferStore::judgeStored(long long rowVer, Stored &stored, const Guards &g)
{
    const BillOutcome periods = guardPeriods(g);
    const RecordSet &head = g.headers.head;
    if (head.eof())
        return BillOutcome::told(kTransferVanishedMessage).as(BillOutcome::Refusal::Gone);
    if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kTransferFrozenMessage);
    if (!rowVersionHolds(head.toInt64(u"RowVer"), rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    requireSameBooking(g.booking, bookingOfRow(head, kTransferBooking));
    // Both sides as the guards' rows read them for the operator, once the
    // header shows the booking they were read by.
    if (BillOutcome o = g.storedRange(); !o)
        return o;
    readStoredSides(head, stored);
    stored.head = storedHeader(head);
    stored.rowVer = head.toInt64(u"RowVer");
    if (!periods)
        return periods;
    stored.inId = head.toInt64(u"InMainId");
    stored.outId = head.toInt64(u"OutMainId");
    RecordSet docs = g.headers.docs;
    for (docs.moveFirst(); !docs.eof(); docs.moveNext()) {
        if (!docs.trimmed(u"KFChecker").isEmpty() || docs.toInt(u"CheckFlag") != 0 ||
            !docs.trimmed(u"ChalkitupMan").isEmpty())
            return BillOutcome::told(kTransferGeneratedFrozenMessage);
        const long long docId = docs.toInt64(u"InOutMainID");
        (docId == stored.inId ? stored.inWarehouse : stored.outWarehouse) = docs.trimmed(u"WhCode");
        (docId == stored.inId ? stored.inNumber : stored.outNumber) = docs.trimmed(u"BillNum");
        StoredDocument &doc = docId == stored.inId ? stored.receipt : stored.issue;
        doc.found = true;
        doc.warehouse = docs.trimmed(u"WhCode");
        doc.year = docs.toInt(u"kjYear");
        doc.period = docs.toInt(u"Period");
        (docId == stored.inId ? stored.receiptHead : stored.issueHead) = storedHeader(docs);
    }
    return BillOutcome::done();
}

// Under the guards' locks: the stored transfer read, judged and, where it
// stands, its generated documents' lines read (a delete takes them all).
BillOutcome TransferStore::lockStored(long long id, Stored &stored, Guards &g)
{
    readStoredHeaders(id, g, true);
    if (BillOutcome o = judgeStored(kVersionNotChecked, stored, g); !o)
        return o;
    readStoredLines(stored, nullptr);
    return BillOutcome::done();
}

// The generated documents' stored lines (those numbered in `only`, or all),
// both documents in one statement; their headers are locked already.
void TransferStore::readStoredLines(Stored &stored, const QVector<int> *only, const RecordSet *read)
{
    stored.receipt.lines.clear();
    stored.issue.lines.clear();
    stored.receiptIssuedOnward = false;
    if (only && only->isEmpty())
        return;
    RecordSet rs;
    if (read) {
        rs = *read;
    } else {
        QVariantList args{stored.inId, stored.outId};
        QString sql = QStringLiteral("SELECT %1 FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)")
                          .arg(kLineColumns.join(QStringLiteral(", ")));
        if (only) {
            sql += QStringLiteral(" AND InOutSubID IN ") + Dialect::inList(int(only->size()));
            for (int n : *only)
                args << n;
        }
        rs = conn_.query(sql + QStringLiteral(" ORDER BY InOutMainID, InOutSubID"), args);
    }
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const bool receipt = rs.toInt64(u"InOutMainID") == stored.inId;
        StoredDocument &doc = receipt ? stored.receipt : stored.issue;
        if (!doc.found)
            continue;
        if (receipt && !rs.dec(u"AddupIssueQuan").isZero())
            stored.receiptIssuedOnward = true;
        doc.lines.append(StockLine{rs.toInt(u"InOutSubID"), rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                                   rs.trimmed(u"BatchNum"),
                                   receipt ? rs.dec(u"FactReceiptQuan") : rs.dec(u"FactIssueQuan"), 0});
    }
}

} // namespace ly
