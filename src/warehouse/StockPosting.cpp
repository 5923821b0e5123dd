/*
 * Keeps stock per place, the total per material, the batch records and the source document's
 * counters in step with a warehouse document's lines. post applies lines and reverse takes back
 * those that readStored found; both go through changeStock, which moves the place by
 * KF_SP_ChangeQuan and then the material's NowStorage. lockPlaces and lockMaterials take the row
 * locks in a fixed order and belong before the changes. A shortage leaves as an exception in the
 * middle of the lines and nothing here commits or rolls back, so the caller's transaction must
 * span all the calls.
 */
#include "warehouse/StockPosting.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/StockServices.h"

#include <QMap>

#include <map>
#include <set>
#include <tuple>

namespace ly {

namespace {

constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

QString text(const QVariant &v) { return RecordSet::variantText(v).trimmed(); }

// Its marks are bound as warehouse, area, material, batch; each statement built on it must pass
// them in that order.
const QString kPlaceCondition = QStringLiteral("WhCode = ? AND MArea = ? AND MNumber = ? AND BatchNum = ?");

// Both lists name the same four columns, so an existing place has nothing to update and keeps its
// quantity; only a missing one is added.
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

// The text given to runtime_error is fixed and technical; message() is the one for the operator.
// The available quantity is what the place holds, zero for a place that did not exist, or what the
// batch sources could cover.
StockShortage::StockShortage(const QString &material, const Decimal &available)
    : std::runtime_error("stock on hand would fall below zero"), material_(material), available_(available)
{
}

QString StockShortage::message() const
{
    return QStringLiteral("您要出库的数量大于现存量,现存量为:") + available_.toString();
}

// Takes warehouse, area, material, batch, quantity and direction, where 0 raises the stock and 1
// lowers it. Area and batch may be empty, warehouse and material may not. Success gives an empty
// record set and failure an exception, so the return value says nothing.
RecordSet KF_SP_ChangeQuan(Connection &conn, const QVariantList &args)
{
    if (args.size() != 6)
        throw DbError(DbError::Other, QStringLiteral("KF_SP_ChangeQuan takes six arguments"));
    const QString wh = text(args[0]), area = text(args[1]), material = text(args[2]), batch = text(args[3]);
    const std::optional<Decimal> parsed = Decimal::parse(RecordSet::variantText(args[4]).trimmed());
    const int direction = args[5].toInt();
    if (!parsed || (direction != 0 && direction != 1) || wh.isEmpty() || material.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("KF_SP_ChangeQuan: invalid arguments"));
    // The sign of the quantity counts too: 5 with direction 1 gives -5, and -5 with direction 1
    // gives +5. Rounding to the column's scale comes before the zero test, so 0.0000004 becomes
    // zero and touches no row.
    const Decimal change = (direction == 0 ? *parsed : -*parsed).rounded(kQuantityScale);
    if (change.isZero())
        return RecordSet();

    // One conditional relative update: it takes the row lock, and refuses a
    // lowering that would leave the place below zero where that is not
    // allowed. No row changed: the place is new, or the change was refused.
    const QString allowed = QStringLiteral(
        "(%2 >= 0 OR %1 >= 0 OR (? = '' AND EXISTS (SELECT 1 FROM Gy_AccInformation WHERE SystemCode = 'KF' "
        "AND ItemCode = 'KF_Allow' AND TRIM(ItemValue) = '1')))")
                                .arg(conn.dialect().round(QStringLiteral("EndQuan + ") +
                                                              conn.dialect().castDecimal(QStringLiteral("?")),
                                                          kQuantityScale),
                                     conn.dialect().castDecimal(QStringLiteral("?")));
    // Follows the marks through the statement: the change for SET, the four of the place, then the
    // change twice and the batch for the allowance. With 3 on hand a change of -5 would leave -2;
    // that passes only for a line without a batch while KF_Allow is 1. A raise passes even if the
    // place stays below zero.
    const QVariantList bound{change.toVariant(), wh, area, material, batch, change.toVariant(), change.toVariant(), batch};
    const QString update = QStringLiteral("UPDATE Kf_NowQuan SET %1 WHERE ")
                               .arg(conn.dialect().relativeUpdate(QStringLiteral("EndQuan"), kQuantityScale)) +
                           kPlaceCondition + QStringLiteral(" AND ") + allowed;
    if (conn.execute(update, bound) == 1)
        return RecordSet();
    const RecordSet rs = conn.query(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE ") + kPlaceCondition +
                                        conn.dialect().forUpdate(),
                                    {wh, area, material, batch});
    // A row found here means the place exists and the change was refused, so its quantity goes
    // into the message.
    if (!rs.eof())
        throw StockShortage(material, rs.dec(u"EndQuan"));
    ensurePlace(conn, wh, area, material, batch);
    // The new place goes through the same guarded update, so a first movement that lowers stock is
    // refused under the same rule, with zero reported as available.
    if (conn.execute(update, bound) != 1)
        throw StockShortage(material, Decimal());
    return RecordSet();
}

// changeStock calls the routine by this name through callProc, so the registration has to come
// before the first posting.
void registerStockPostingProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_ChangeQuan"), &KF_SP_ChangeQuan);
}

// ---------------------------------------------------------------- posting

StockPosting::StockPosting(Connection &conn, PostingRule rule) : conn_(conn), rule_(std::move(rule)) {}

// Locks the header row before reading the lines, so that two actions on one document that both
// start here follow each other. A document that is gone comes back with found still false and no
// lines.
StoredDocument StockPosting::readStored(long long documentId, const QString &sourceColumn)
{
    // The header's source column and the lines' column naming the source line
    // ('0': the lines keep none).
    static const QMap<QString, QString> sourceColumns{{QStringLiteral("ConsignBillID"), QStringLiteral("ConsignBillSubID")},
                                                      {QStringLiteral("ReceiptID"), QStringLiteral("ReceiptSubID")},
                                                      {QStringLiteral("IssueID"), QStringLiteral("0")},
                                                      {QStringLiteral("InvoiceID"), QStringLiteral("0")}};
    // The lines' column keeping what each moved on its source line, in the
    // source's units (NULL: not kept).
    static const QMap<QString, QString> sourceQuantityColumns{{QStringLiteral("ReceiptID"), QStringLiteral("NoticeQuan")}};
    // The column name becomes part of the SQL text and cannot be bound as a value, so only names
    // listed in the map get any further.
    if (!sourceColumns.contains(sourceColumn))
        throw DbError(DbError::Other, QStringLiteral("unknown source column ") + sourceColumn);
    StoredDocument d;
    const RecordSet head = conn_.query(QStringLiteral("SELECT WhCode, %1 AS SourceId FROM Gy_InOutMain "
                                                      "WHERE InOutMainID = ?")
                                               .arg(sourceColumn) +
                                           conn_.dialect().forUpdate(),
                                       {documentId});
    if (head.eof())
        return d;
    d.found = true;
    d.warehouse = head.trimmed(u"WhCode");
    d.sourceId = head.toInt64(u"SourceId");
    // Receipts and issues keep their quantity in different columns; reading it as Quan lets the
    // rest work alike for both.
    const QString qty = rule_.flow == StockFlow::Receipt ? QStringLiteral("FactReceiptQuan")
                                                         : QStringLiteral("FactIssueQuan");
    // For IssueID the select takes a literal 0 as the source line and NULL as the source quantity;
    // for ReceiptID it takes ReceiptSubID and NoticeQuan.
    RecordSet rs = conn_.query(QStringLiteral("SELECT InOutSubID, MNumber, MArea, BatchNum, %1 AS Quan, "
                                              "%2 AS SourceLine, %3 AS SourceQuan FROM Gy_InoutSub "
                                              "WHERE InOutMainID = ? ORDER BY InOutSubID")
                                   .arg(qty, sourceColumns.value(sourceColumn),
                                        sourceQuantityColumns.value(sourceColumn, QStringLiteral("NULL"))),
                               {documentId});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        StockLine l{rs.toInt(u"InOutSubID"), rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                    rs.trimmed(u"BatchNum"), rs.dec(u"Quan"), rs.toInt64(u"SourceLine")};
        if (!rs.isNull(u"SourceQuan"))
            l.sourceQuantity = rs.dec(u"SourceQuan");
        d.lines.append(l);
    }
    return d;
}

void StockPosting::lockPlaces(const QString &warehouse, const QVector<StockLine> &lines)
{
    using Place = std::tuple<QString, QString, QString>; // material, area, batch (compared without case)
    // Lines on the same place share one entry, so A1 and a1 with equal area and batch are locked
    // once. The lowered key also lets the erase below match a row that the table spells in another
    // case. The pointers lead into the caller's lines, which must stay unchanged meanwhile.
    std::map<Place, const StockLine *> places;
    std::set<QString> materials, areas, batches;
    for (const StockLine &l : lines) {
        places.emplace(Place{l.material.toLower(), l.area.toLower(), l.batch.toLower()}, &l);
        materials.insert(l.material);
        areas.insert(l.area);
        batches.insert(l.batch);
    }
    const QString wh = warehouse.trimmed();
    // The stock rows of the documents' places in this warehouse (a few
    // neighbours besides), locked in key order a chunk of materials at a
    // time; the places still missing are made and locked after them.
    const std::vector<QString> list(materials.begin(), materials.end());
    // 700 materials are taken as 300, 300 and 100, each time with all the areas and batches.
    // Without lines the loop is not entered and nothing is locked.
    constexpr std::size_t kChunk = 300;
    for (std::size_t from = 0; from < list.size(); from += kChunk) {
        const std::size_t n = std::min(kChunk, list.size() - from);
        QVariantList args{wh};
        for (std::size_t i = 0; i < n; ++i)
            args << list[from + i];
        for (const QString &a : areas)
            args << a;
        for (const QString &b : batches)
            args << b;
        // The fixed order matters: two documents sharing places then wait for each other instead
        // of each holding a row the other needs.
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MArea, BatchNum FROM Kf_NowQuan WHERE WhCode = ? "
                                                  "AND MNumber IN %1 AND MArea IN %2 AND BatchNum IN %3 "
                                                  "ORDER BY MNumber, MArea, BatchNum")
                                           .arg(Dialect::inList(int(n)), Dialect::inList(int(areas.size())),
                                                Dialect::inList(int(batches.size()))) +
                                       conn_.dialect().forUpdate(),
                                   args);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            places.erase(Place{rs.trimmed(u"MNumber").toLower(), rs.trimmed(u"MArea").toLower(),
                               rs.trimmed(u"BatchNum").toLower()});
    }
    // What is left was not found above. The map gives these places in key order too, and the read
    // after ensurePlace takes the lock even if another session has made the row in the meantime.
    for (const auto &[key, l] : places) {
        ensurePlace(conn_, wh, l->area, l->material, l->batch);
        conn_.query(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE ") + kPlaceCondition +
                        conn_.dialect().forUpdate(),
                    {wh, l->area, l->material, l->batch});
    }
}

// changeStock later updates these material rows line by line, in the order of the document; taking
// them here first, sorted, keeps that order from deciding who waits for whom.
void StockPosting::lockMaterials(const QVector<StockLine> &lines)
{
    std::set<QString> materials;
    for (const StockLine &l : lines)
        materials.insert(l.material.trimmed());
    // Without materials there is nothing to put into the IN list.
    if (materials.empty())
        return;
    // One statement (a chunk of materials each on a very long document), in
    // the engine's key order as every document takes them.
    QVariantList keys;
    for (const QString &m : materials)
        keys << m;
    // The lock an update of NowStorage takes, so that it waits for no
    // document that only refers to the material (an order's lines).
    queryInChunks(conn_, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN "), keys,
                  QStringLiteral(" ORDER BY MNumber") +
                      (conn_.dialect().isPostgres() ? QStringLiteral(" FOR NO KEY UPDATE") : QString()),
                  {}, 300);
}

// Moves the place first, because that step can refuse: its exception then comes before the
// material's total is touched. A quantity of 4 with direction 1 lowers both by 4. The total has no
// guard of its own and simply follows.
void StockPosting::changeStock(const QString &warehouse, const StockLine &l, const Decimal &quantity, int direction)
{
    conn_.callProc(QStringLiteral("KF_SP_ChangeQuan"),
                   {warehouse, l.area, l.material, l.batch, quantity.toVariant(), direction});
    const Decimal change = direction == 0 ? quantity : -quantity;
    conn_.execute(QStringLiteral("UPDATE gy_material SET %1 WHERE MNumber = ?")
                      .arg(conn_.dialect().relativeUpdate(QStringLiteral("NowStorage"), kQuantityScale)),
                  {change.toVariant(), l.material});
}

// An issue (positive) or a give-back (negative) of a batch line over the
// batch's source lines; whatever none of them can take fails the action.
void StockPosting::moveBatch(const QString &warehouse, const StockLine &l, const Decimal &issued)
{
    // A line without a batch has no source lines to draw on.
    if (l.batch.isEmpty() || issued.isZero())
        return;
    const BatchUse use = issued.sign() > 0 ? BatchUse::Issue : BatchUse::TakeBack;
    const QVector<BatchSource> sources = FindBatchSources(conn_, warehouse, l.material, l.batch, use);
    const Decimal rest = PostBatchIssue(conn_, sources, issued.abs(), use);
    // If 10 are issued and the sources cover 7, the rest is 3 and the shortage reports 7 as
    // available.
    if (!rest.isZero())
        throw StockShortage(l.material, issued.abs() - rest);
}

// Works from the lines and warehouse as stored, not from an edited draft: what was posted has to
// be taken back as it was, even if the new version names another place or quantity.
void StockPosting::reverse(long long documentId, const StoredDocument &stored)
{
    // Removes batch rows that post wrote for this receipt, found by the document id in
    // FatherTableNum; rows with isqc 0 stay.
    if (rule_.flow == StockFlow::Receipt)
        conn_.execute(QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc <> 0"), {documentId});
    for (const StockLine &l : stored.lines) {
        if (rule_.flow == StockFlow::Issue) {
            changeStock(stored.warehouse, l, l.quantity, 0);
            // The negated quantity makes moveBatch give back to the batch sources what the issue
            // took from them.
            moveBatch(stored.warehouse, l, -l.quantity);
        } else {
            // Taking back a receipt lowers stock and can therefore fail: if 10 were received and 4
            // have gone out since, only 6 are left to take.
            changeStock(stored.warehouse, l, l.quantity, 1);
        }
        // Undoes the count that post made with +1. Source id 0 means the document names no source,
        // and a rule may also have no counter.
        if (rule_.sourceCounter && stored.sourceId != 0)
            rule_.sourceCounter(conn_, stored.sourceId, l, -1);
    }
}

// The mirror of reverse, with the directions exchanged. An issue line of -5 raises the stock by 5
// and returns 5 to the batch.
void StockPosting::post(long long documentId, const QString &warehouse, long long sourceId,
                        const QVector<StockLine> &lines)
{
    const QString wh = warehouse.trimmed();
    for (const StockLine &l : lines) {
        if (rule_.flow == StockFlow::Issue) {
            changeStock(wh, l, l.quantity, 1);
            moveBatch(wh, l, l.quantity);
        } else {
            changeStock(wh, l, l.quantity, 0);
            // One row per batch line, holding the document id and line number; the id is what
            // reverse later deletes by.
            if (!l.batch.isEmpty())
                conn_.execute(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, "
                                             "BatchNum) VALUES (?, ?, ?, ?, ?)"),
                              {documentId, l.lineNo, wh, l.material, l.batch});
        }
        // Comes after the stock and batch steps, so a shortage on this line stops the posting
        // before the source is counted.
        if (rule_.sourceCounter && sourceId != 0)
            rule_.sourceCounter(conn_, sourceId, l, +1);
    }
}

} // namespace ly
