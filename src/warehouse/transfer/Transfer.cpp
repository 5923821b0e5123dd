#include "warehouse/transfer/Transfer.h"

#include "basedata/BaseRecords.h"
#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferHeaderDiff.h"
#include "warehouse/transfer/TransferPlaces.h"

#include <map>
#include <set>
#include <utility>

namespace ly {

namespace {

constexpr int kQuantityScale = 6;

const QString kAuditedAlready = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kUnauditedAlready = QStringLiteral("该单据已经弃审,不能再弃审!");

BillOutcome lineRefusal(int n, const QString &message, const QString &column)
{
    return BillOutcome::refused(lineMessage(n, message)).atCell(n, column);
}

// Neither generated document moves the company's total: the issue's
// lowering and the receipt's raising would cancel out.
PostingRule issueRule() { return PostingRule{StockFlow::Issue, {}, false, false}; }
// The receipt's reversal comes before its new lines: its places are judged
// on what both leave them.
PostingRule receiptRule() { return PostingRule{StockFlow::Receipt, {}, false, true}; }

bool sameCode(const QString &a, const QString &b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// A line the operator typed into counts as changed whatever its values
// compare: "abc" over a stored 0 reads as 0 and must still be refused.
bool typedInto(const TransferLine &l) { return l.typed || !l.unreadNumber.isEmpty(); }

// The lines changed from the lines as loaded (or typed into), where every
// line keeps its material, areas and batch (none when nothing changed);
// otherwise, or past half the lines (or a few hundred, when the whole
// document is written again as cheaply), every line (none given).
std::optional<QVector<int>> changedFromLoadedLines(const TransferDraft &next)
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

bool savedFromLoaded(const TransferDraft &d) { return d.id != 0 && d.rowVer >= 0 && !d.loadedLines.isEmpty(); }

// The lines the checks need to see, of those changed since the transfer
// was loaded (`loadedChange`, changedFromLoadedLines of a transfer saved
// from what was loaded): those, while its warehouses stay (the save refuses
// a transfer changed since, and the unchanged lines were checked when they
// were saved); otherwise every line (none given).
std::optional<QVector<int>> linesToCheck(const TransferDraft &d, const std::optional<QVector<int>> &loadedChange)
{
    if (!sameCode(d.loadedWarehouse1, d.warehouse1) || !sameCode(d.loadedWarehouse2, d.warehouse2))
        return std::nullopt;
    return loadedChange;
}

// One side's stock lines of the transfer's lines, or of those numbered in
// `only`.
QVector<StockLine> stockLines(const TransferDraft &d, bool receipt, const std::optional<QVector<int>> &only)
{
    QVector<StockLine> lines;
    lines.reserve(only ? only->size() : d.lines.size());
    for (int i = 0; i < d.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        const TransferLine &l = d.lines.at(i);
        lines.append(StockLine{i + 1, l.material.trimmed(), (receipt ? l.area2 : l.area1).trimmed(), l.batch.trimmed(),
                               l.quantity.rounded(kQuantityScale), 0});
    }
    return lines;
}

} // namespace

// What the save and the delete read under the locks: the transfer's stored
// generated documents, never the window's.
struct TransferStore::Stored {
    int year = 0, period = 0; // the stored transfer's stock period
    QDate date;
    QString warehouse1, warehouse2;
    long long inId = 0, outId = 0;
    QString inWarehouse, outWarehouse, inNumber, outNumber;
    StoredDocument receipt, issue;
    // The three headers as locked, with every column a re-save writes.
    QVariantMap head, receiptHead, issueHead;
    long long rowVer = 0; // the transfer's, as locked
};

namespace {

// The stored transfer's period, date and warehouses, as its guards judge it.
template <class Stored>
void readStoredSides(const RecordSet &head, Stored &stored)
{
    readStoredPeriod(head, stored);
    stored.warehouse1 = head.trimmed(u"WhCode1");
    stored.warehouse2 = head.trimmed(u"WhCode2");
}

// Where a transfer keeps its booking: its period, its date and both sides.
const BookingColumns kTransferBooking{QStringLiteral("KF_MoveMain"), QStringLiteral("MoveMainID"),
                                      QStringLiteral("kjyear"),      QStringLiteral("period"),
                                      QStringLiteral("BillDate"),    QStringLiteral("WhCode1"),
                                      QStringLiteral("WhCode2")};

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

const QStringList kLineColumns{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"),
                               QStringLiteral("MNumber"),     QStringLiteral("MArea"),
                               QStringLiteral("BatchNum"),    QStringLiteral("FactReceiptQuan"),
                               QStringLiteral("FactIssueQuan")};

// What readHeaders reads: the transfer's header, its generated documents'
// headers (in id order) and of their stored lines those asked for.
struct Headers {
    RecordSet head, docs, lines;
};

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

// The transfer's header, its generated documents' headers and their stored
// lines numbered in `lines` (none when empty), read (and on PostgreSQL the
// headers locked, the transfer's first) by one statement; a transfer whose
// generated documents are gone is read alone.
Headers readHeaders(Connection &conn, long long id, bool lock, const QVector<int> &lines = {})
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

// A side's close of the period, told with the side's own message.
BillOutcome guardWarehouses(const StockGuardRows &rows, int year, int period, const QString &out, const QString &in)
{
    if (rows.warehouseClosed(out, year, period))
        return BillOutcome::told(kTransferOutClosedMessage);
    if (rows.warehouseClosed(in, year, period))
        return BillOutcome::told(kTransferInClosedMessage);
    return BillOutcome::done();
}

// A warehouse being counted moves no stock, as refuseFrozenWarehouses
// judges it, from the rows the guards read; one they did not read (a
// generated document kept in another warehouse than its transfer names) is
// asked as before.
BillOutcome refuseFrozen(Connection &conn, const StockGuardRows &rows, const QStringList &warehouses)
{
    for (const QString &w : warehouses)
        if (!rows.hasWarehouse(w))
            return refuseFrozenWarehouses(conn, warehouses);
    for (const QString &w : warehouses)
        if (rows.warehouseFrozen(w))
            return BillOutcome::refused(kWarehouseFrozenMessage);
    return BillOutcome::done();
}

// The rows of the lines written (`only`: those line numbers alone), each as
// `row(i, line)` gives it.
template <class Row>
QVector<QVariantList> writtenLineRows(const TransferDraft &draft, const QVector<int> *only, Row row)
{
    QVector<QVariantList> rows;
    rows.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i)
        if (!only || only->contains(i + 1))
            rows.append(row(i, draft.lines.at(i)));
    return rows;
}

} // namespace

// What an action reads before its documents, each row once: the stored
// transfer's booking (none for a new transfer), read as the calendar rows
// it goes by are share-locked, and then the rows every check and guard of
// the action judges (the calendar rows of the stored period and of the new
// date, the warehouses of both).
struct TransferStore::Guards {
    DocumentBooking booking;
    Stored first; // the stored period, date and warehouses as first read
    StockGuardRows rows;
    qsizetype storedPeriod = -1, newPeriod = -1; // in `rows`
    // The headers and the stored lines asked for (`lines`): on SQLite read
    // first (the writing transaction holds the whole file, so their locks
    // are held already), on PostgreSQL where they are locked.
    Headers headers;
    QVector<int> lines;
    bool stored() const { return booking.found; }
};

TransferStore::TransferStore(Connection &conn, WarehouseContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load

std::optional<TransferDraft> TransferStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_DBD WHERE MoveMainID = ? ORDER BY MoveSubID"), {id});
    TransferDraft d;
    if (rs.eof()) {
        // A transfer whose lines are all gone still shows its header.
        rs = conn_.query(QStringLiteral("SELECT m.*, '' AS WhName1, '' AS WhName2 FROM KF_MoveMain m "
                                        "WHERE m.MoveMainID = ?"),
                         {id});
        if (rs.eof())
            return std::nullopt;
    }
    rs.moveFirst();
    d.id = id;
    d.rowVer = rs.toInt64(u"RowVer");
    d.number = rs.trimmed(u"BillNum");
    d.date = rs.date(u"BillDate");
    d.dept1 = rs.trimmed(u"DeptCode1");
    d.dept2 = rs.trimmed(u"DeptCode2");
    d.warehouse1 = rs.trimmed(u"WhCode1");
    d.warehouse2 = rs.trimmed(u"WhCode2");
    d.outClass = rs.trimmed(u"OutClass");
    d.inClass = rs.trimmed(u"InClass");
    d.person = rs.trimmed(u"PersonCode");
    d.remark = rs.trimmed(u"Remark");
    d.maker = rs.trimmed(u"Maker");
    d.checker = rs.trimmed(u"Checker");
    d.posted = rs.trimmed(u"ChalkitupMan");
    d.inMainId = rs.toInt64(u"InMainId");
    d.outMainId = rs.toInt64(u"OutMainId");
    if (rs.hasField(u"MoveSubID")) {
        d.priceMode2 = rs.trimmed(u"PriceMode2");
        d.areas1 = rs.toInt(u"ishqgl1") != 0;
        d.areas2 = rs.toInt(u"ishqgl2") != 0;
        d.deptName1 = rs.trimmed(u"DeptName1");
        d.deptName2 = rs.trimmed(u"DeptName2");
        d.whName1 = rs.trimmed(u"WhName1");
        d.whName2 = rs.trimmed(u"WhName2");
        d.outClassName = rs.trimmed(u"OutClassName");
        d.inClassName = rs.trimmed(u"InClassName");
        d.personName = rs.trimmed(u"PersonName");
        for (; !rs.eof(); rs.moveNext()) {
            TransferLine l;
            readLineMaterial(rs, l);
            readMaterialFlags(rs, l);
            l.area1 = rs.trimmed(u"MArea1");
            l.area2 = rs.trimmed(u"MArea2");
            l.areaName1 = rs.trimmed(u"MAreaName1");
            l.areaName2 = rs.trimmed(u"MAreaName2");
            l.batch = rs.trimmed(u"BatchNum");
            l.quantity = rs.dec(u"Quan");
            l.planPrice = rs.dec(u"PlanPrice");
            l.price = rs.dec(u"Price");
            l.planMoney = rs.dec(u"PlanMoney");
            l.money = rs.dec(u"EMoney");
            l.invalidDate = rs.date(u"InvalidDate");
            d.lines.append(l);
        }
    }
    d.loadedLines = d.lines;
    d.loadedWarehouse1 = d.warehouse1;
    d.loadedWarehouse2 = d.warehouse2;
    return d;
}

QString TransferStore::previewNumber()
{
    return NextBillNumber(conn_, kTransferBillCode, NumberTake::Preview).number;
}

// ---------------------------------------------------------------- checks

namespace {

// What needs no database, before the transaction: both sides given, and
// apart.
BillOutcome checkSides(const TransferDraft &draft)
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

} // namespace

BillOutcome TransferStore::checkBeforeSave(const TransferDraft &draft, const Guards &g,
                                           const std::optional<QVector<int>> &toCheck, int &year, int &period)
{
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
    return checkLines(draft, g, toCheck ? &*toCheck : nullptr);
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

// The lines' materials with their batch marks, and each side's leaf areas
// among the lines' (folded codes), read together in one statement; a long
// document's a few hundred codes at a time, each kind apart.
void readLineCodes(Connection &conn, const QVariantList &materials, const QString &warehouse1,
                   const QVariantList &areas1, const QString &warehouse2, const QVariantList &areas2,
                   std::map<QString, bool> &batchManaged, QSet<QString> &leaves1, QSet<QString> &leaves2)
{
    constexpr int kChunk = 300;
    if (materials.size() + areas1.size() + areas2.size() > kChunk) {
        queryInChunks(conn, QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE MNumber IN "), {}, materials,
                      {}, {},
                      [&](RecordSet &rs) {
                          for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                              batchManaged[rs.trimmed(u"MNumber").toLower()] = rs.toInt(u"ispcgl") != 0;
                      },
                      kChunk);
        QStringList a1, a2;
        for (const QVariant &a : areas1)
            a1 << a.toString();
        for (const QVariant &a : areas2)
            a2 << a.toString();
        leaves1 = warehouseLeafAreas(conn, warehouse1, a1);
        leaves2 = warehouseLeafAreas(conn, warehouse2, a2);
        return;
    }
    QStringList parts;
    QVariantList args;
    if (!materials.isEmpty()) {
        parts << QStringLiteral("SELECT 0 AS Kind, MNumber AS Code, ispcgl AS Flag FROM gy_material WHERE MNumber IN ") +
                     Dialect::inList(int(materials.size()));
        args += materials;
    }
    const auto leaves = [&](int kind, const QString &warehouse, const QVariantList &areas) {
        if (areas.isEmpty())
            return;
        parts << QStringLiteral("SELECT %1 AS Kind, MArea AS Code, 0 AS Flag FROM KF_MArea WHERE WhCode = ? AND "
                                "endflag = 1 AND MArea IN ")
                         .arg(kind) +
                     Dialect::inList(int(areas.size()));
        args << warehouse.trimmed();
        args += areas;
    };
    leaves(1, warehouse1, areas1);
    leaves(2, warehouse2, areas2);
    if (parts.isEmpty())
        return;
    RecordSet rs = conn.query(parts.join(QStringLiteral(" UNION ALL ")), args);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString code = rs.trimmed(u"Code").toLower();
        switch (rs.toInt(u"Kind")) {
        case 0:
            batchManaged[code] = rs.toInt(u"Flag") != 0;
            break;
        case 1:
            leaves1.insert(code);
            break;
        default:
            leaves2.insert(code);
        }
    }
}

} // namespace

// Every line against the materials and both warehouses' leaf areas, each
// read once for the document.
BillOutcome TransferStore::checkLines(const TransferDraft &draft, const Guards &g, const QVector<int> *only)
{
    const auto checked = [only](int i) { return !only || only->contains(i + 1); };
    // Before the lines' codes are looked up with them; the generated
    // documents' lines hold the same texts in columns as wide.
    const auto texts = [](const TransferLine &l) {
        return QVariantMap{{QStringLiteral("MNumber"), l.material},
                           {QStringLiteral("MArea1"), l.area1},
                           {QStringLiteral("MArea2"), l.area2},
                           {QStringLiteral("BatchNum"), l.batch}};
    };
    for (int i = 0; i < draft.lines.size(); ++i)
        if (checked(i))
            if (BillOutcome o = warehouseLineTextsFit(conn_, QStringLiteral("KF_MoveSub"), texts(draft.lines.at(i)), i + 1);
                !o)
                return o;
    QStringList materials, areas1, areas2;
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (!checked(i))
            continue;
        const TransferLine &l = draft.lines.at(i);
        materials << l.material;
        areas1 << l.area1;
        areas2 << l.area2;
    }
    std::map<QString, bool> batchManaged; // folded code -> ispcgl
    QSet<QString> leaves1, leaves2;
    readLineCodes(conn_, distinctCodes(materials), draft.warehouse1, distinctCodes(areas1), draft.warehouse2,
                  distinctCodes(areas2), batchManaged, leaves1, leaves2);
    const int *opt = ctx_.stockOptions.data();
    const bool keeps1 = opt[KF_Area] != 0 && g.rows.warehouseKeepsAreas(draft.warehouse1);
    const bool keeps2 = opt[KF_Area] != 0 && g.rows.warehouseKeepsAreas(draft.warehouse2);
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (!checked(i))
            continue;
        const TransferLine &l = draft.lines.at(i);
        const int n = i + 1;
        const auto m = batchManaged.find(l.material.trimmed().toLower());
        if (m == batchManaged.end())
            return lineRefusal(n, QStringLiteral("此物料编码不存在!"), QStringLiteral("001"));
        if (!l.unreadNumber.isEmpty())
            return lineRefusal(n, notANumberMessage(l.unreadNumber), l.unreadNumber);
        if (warehouseQuantityZero(l.quantity))
            return lineRefusal(n, QStringLiteral("数量不能为0!"), QStringLiteral("008"));
        if (l.quantity.sign() < 0)
            return lineRefusal(n, kTransferNegativeMessage, QStringLiteral("008"));
        if (keeps1 && l.area1.trimmed().isEmpty())
            return lineRefusal(n, QStringLiteral("请先输入转出货区!"), QStringLiteral("005"));
        if (keeps2 && l.area2.trimmed().isEmpty())
            return lineRefusal(n, QStringLiteral("请先输入转入货区!"), QStringLiteral("006"));
        if (!l.area1.trimmed().isEmpty() && !leaves1.contains(l.area1.trimmed().toLower()))
            return lineRefusal(n, kTransferAreaMessage, QStringLiteral("005"));
        if (!l.area2.trimmed().isEmpty() && !leaves2.contains(l.area2.trimmed().toLower()))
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
        g.rows = StockGuardRows::lockBooked(conn_, kTransferBooking, id, also, alsoWarehouses, g.booking);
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
        g.rows = StockGuardRows(conn_, periods, warehouses);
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

// Under the guards' locks (readGuards): the transfer header locked and
// checked (not audited, not posted, not changed since it was loaded, then
// not moved meanwhile), the stored periods' verdict told, then both generated
// headers in one statement in id order (none audited, closed or posted),
// then their lines as stored.
BillOutcome TransferStore::lockStored(long long id, long long rowVer, Stored &stored, Guards &g, bool readLines)
{
    const BillOutcome periods = guardPeriods(g);
    if (conn_.dialect().isPostgres()) {
        g.headers = readHeaders(conn_, id, true, readLines ? QVector<int>{} : g.lines);
        if (readLines)
            g.lines.clear();
    }
    const RecordSet &head = g.headers.head;
    if (head.eof())
        return BillOutcome::told(kTransferVanishedMessage);
    if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kTransferFrozenMessage);
    if (rowVer >= 0 && head.toInt64(u"RowVer") != rowVer)
        return BillOutcome::told(kDocumentChangedMessage);
    requireSameBooking(g.booking, bookingOfRow(head, kTransferBooking));
    readStoredSides(head, stored);
    stored.head = storedHeader(head);
    stored.rowVer = head.toInt64(u"RowVer");
    if (!periods)
        return periods;
    stored.inId = head.toInt64(u"InMainId");
    stored.outId = head.toInt64(u"OutMainId");
    RecordSet &docs = g.headers.docs;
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
    if (readLines)
        readStoredLines(stored, nullptr);
    return BillOutcome::done();
}

// The generated documents' stored lines (those numbered in `only`, or all),
// both documents in one statement; their headers are locked already.
void TransferStore::readStoredLines(Stored &stored, const QVector<int> *only, const RecordSet *read)
{
    stored.receipt.lines.clear();
    stored.issue.lines.clear();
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
        doc.lines.append(StockLine{rs.toInt(u"InOutSubID"), rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                                   rs.trimmed(u"BatchNum"),
                                   receipt ? rs.dec(u"FactReceiptQuan") : rs.dec(u"FactIssueQuan"), 0});
    }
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

// ---------------------------------------------------------------- writing

// Both generated headers' changed columns (RowVer moves whatever): one
// statement for both where they change alike, as a re-save that keeps both
// sides mostly does.
void TransferStore::updateGenerated(const QVariantMap &in, const QVariantMap &out, const Stored &stored)
{
    const QString table = QStringLiteral("Gy_InOutMain"), key = QStringLiteral("InOutMainID");
    const TableDef *def = conn_.catalog().table(table);
    const QVariantMap receipt = def ? changedHeaderColumns(*def, in, stored.receiptHead) : in;
    const QVariantMap issue = def ? changedHeaderColumns(*def, out, stored.issueHead) : out;
    if (receipt != issue || stored.inId == stored.outId) {
        conn_.updateRow(table, {{key, stored.inId}}, receipt, -1);
        conn_.updateRow(table, {{key, stored.outId}}, issue, -1);
        return;
    }
    // The columns are the header's own fixed names (as updateRow checks them).
    QStringList sets;
    QVariantList args;
    for (auto it = receipt.constBegin(); it != receipt.constEnd(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        args << it.value();
    }
    sets << QStringLiteral("RowVer = RowVer + 1");
    if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET %1 WHERE InOutMainID IN (?, ?)")
                          .arg(sets.join(QStringLiteral(", "))),
                      args + QVariantList{stored.inId, stored.outId}) != 2)
        throw DbError(DbError::Conflict, QStringLiteral("a generated document of the transfer is gone"));
}

void TransferStore::writeHeaders(TransferDraft &draft, const Stored &stored, int year, int period)
{
    // A re-save writes only the columns that change (RowVer moves whatever).
    const auto update = [&](const QString &table, const QString &key, long long id, const QVariantMap &values,
                            const QVariantMap &was) {
        const TableDef *def = conn_.catalog().table(table);
        conn_.updateRow(table, {{key, id}}, def ? changedHeaderColumns(*def, values, was) : values, -1);
    };
    const auto document = [&](bool receipt) {
        return QVariantMap{
            {QStringLiteral("BillDate"), dateOrNull(draft.date)},
            {QStringLiteral("DeptCode"), trimmedOrNull(receipt ? draft.dept2 : draft.dept1)},
            {QStringLiteral("InOutFlag"), receipt ? 1 : 0},
            {QStringLiteral("WhCode"), (receipt ? draft.warehouse2 : draft.warehouse1).trimmed()},
            {QStringLiteral("InOutClassCode"), trimmedOrNull(receipt ? draft.inClass : draft.outClass)},
            {QStringLiteral("PersonCode"), trimmedOrNull(draft.person)},
            {QStringLiteral("OperType"), receipt ? kTransferInOperType : kTransferOutOperType},
            {QStringLiteral("RedBlueFlag"), 0},
            {QStringLiteral("kjYear"), year},
            {QStringLiteral("Period"), period},
            {QStringLiteral("Remark"), draft.remark.trimmed()},
            {QStringLiteral("Maker"), ctx_.operatorName},
            {QStringLiteral("KFChecker"), QString()},
        };
    };
    QVariantMap in = document(true), out = document(false);
    if (draft.id == 0) {
        // The three documents' numbers together, then their ids.
        const QVector<NewBill> taken = takeNewBills(conn_, {{kTransferBillCode, {}},
                                                            {kOtherInBillCode, draft.warehouse2},
                                                            {kOtherOutBillCode, draft.warehouse1}});
        draft.number = taken[0].number;
        draft.id = taken[0].id;
        in.insert(QStringLiteral("OperbillNum"), draft.number);
        out.insert(QStringLiteral("OperbillNum"), draft.number);
        insertWarehouseDocument(conn_, kOtherInBillCode, taken[1], in);
        insertWarehouseDocument(conn_, kOtherOutBillCode, taken[2], out);
        draft.inMainId = taken[1].id;
        draft.outMainId = taken[2].id;
    } else {
        draft.inMainId = stored.inId;
        draft.outMainId = stored.outId;
        in.insert(QStringLiteral("OperbillNum"), draft.number.trimmed());
        out.insert(QStringLiteral("OperbillNum"), draft.number.trimmed());
        // A generated document keeps its number while its warehouse stays;
        // in another warehouse it is numbered there (and keeps its id).
        const bool receiptMoves = stored.inWarehouse.compare(draft.warehouse2.trimmed(), Qt::CaseInsensitive) != 0;
        const bool issueMoves = stored.outWarehouse.compare(draft.warehouse1.trimmed(), Qt::CaseInsensitive) != 0;
        QVector<BillToNumber> renumbered;
        if (receiptMoves)
            renumbered.append({kOtherInBillCode, draft.warehouse2});
        if (issueMoves)
            renumbered.append({kOtherOutBillCode, draft.warehouse1});
        const QStringList numbers = takeBillNumbers(conn_, renumbered);
        if (receiptMoves)
            in.insert(QStringLiteral("BillNum"), numbers.front());
        if (issueMoves)
            out.insert(QStringLiteral("BillNum"), numbers.back());
        updateGenerated(in, out, stored);
    }
    const QVariantMap head{
        {QStringLiteral("BillCode"), kTransferBillCode},
        {QStringLiteral("BillNum"), draft.number.trimmed()},
        {QStringLiteral("BillDate"), dateOrNull(draft.date)},
        {QStringLiteral("DeptCode1"), trimmedOrNull(draft.dept1)},
        {QStringLiteral("DeptCode2"), trimmedOrNull(draft.dept2)},
        {QStringLiteral("WhCode1"), trimmedOrNull(draft.warehouse1)},
        {QStringLiteral("WhCode2"), trimmedOrNull(draft.warehouse2)},
        {QStringLiteral("Outclass"), trimmedOrNull(draft.outClass)},
        {QStringLiteral("Inclass"), trimmedOrNull(draft.inClass)},
        {QStringLiteral("PersonCode"), trimmedOrNull(draft.person)},
        {QStringLiteral("kjyear"), year},
        {QStringLiteral("period"), period},
        {QStringLiteral("Remark"), draft.remark.trimmed()},
        {QStringLiteral("Maker"), ctx_.operatorName},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("InMainId"), draft.inMainId},
        {QStringLiteral("OutMainId"), draft.outMainId},
    };
    if (stored.inId == 0 && stored.outId == 0) {
        QVariantMap row = head;
        row.insert(QStringLiteral("MoveMainID"), draft.id);
        conn_.insertRow(QStringLiteral("KF_MoveMain"), row);
    } else {
        update(QStringLiteral("KF_MoveMain"), QStringLiteral("MoveMainID"), draft.id, head, stored.head);
    }
}

namespace {

// Rows of one table, many to a statement; a row its columns cannot hold is
// written alone first, so that its refusal names its line (`lineNo`).
void insertLines(Connection &conn, const QString &table, const QStringList &columns,
                 const QVector<QVariantList> &rows, int &lineNo)
{
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    const QString row = Dialect::inList(int(columns.size()));
    const TableDef *def = conn.catalog().table(table);
    QVariantList together;
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap named;
        for (int c = 0; c < columns.size(); ++c)
            named.insert(columns.at(c), rows.at(i).at(c));
        if (rowFitsColumns(def, named)) {
            together << rows.at(i);
            continue;
        }
        lineNo = i + 1;
        executeRows(conn, head, row, int(columns.size()), rows.at(i));
    }
    lineNo = int(rows.size());
    if (!together.isEmpty())
        executeRows(conn, head, row, int(columns.size()), together);
}

} // namespace

void TransferStore::writeLines(const TransferDraft &draft, bool receipt, long long documentId, const QVector<int> *only)
{
    const QStringList columns{QStringLiteral("InOutMainID"),
                              QStringLiteral("InOutSubID"),
                              QStringLiteral("MNumber"),
                              QStringLiteral("MArea"),
                              QStringLiteral("BatchNum"),
                              receipt ? QStringLiteral("FactReceiptQuan") : QStringLiteral("FactIssueQuan"),
                              QStringLiteral("PlanPrice"),
                              QStringLiteral("Price"),
                              QStringLiteral("PlanMoney"),
                              receipt ? QStringLiteral("EMoney") : QStringLiteral("IssueMoney"),
                              QStringLiteral("InvalidDate")};
    const QVector<QVariantList> rows = writtenLineRows(draft, only, [&](int i, const TransferLine &l) {
        return QVariantList{documentId, i + 1, l.material.trimmed(), trimmedOrNull(receipt ? l.area2 : l.area1),
                            l.batch.trimmed(), l.quantity.rounded(kQuantityScale).toVariant(), l.planPrice.toVariant(),
                            l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(),
                            dateOrNull(l.invalidDate)};
    });
    insertLines(conn_, QStringLiteral("Gy_InoutSub"), columns, rows, lineNo_);
}

void TransferStore::writeTransferLines(const TransferDraft &draft, const QVector<int> *only)
{
    const QStringList columns{QStringLiteral("MoveMainID"), QStringLiteral("MoveSubID"),  QStringLiteral("MNumber"),
                              QStringLiteral("MArea1"),     QStringLiteral("MArea2"),     QStringLiteral("BatchNum"),
                              QStringLiteral("Quan"),       QStringLiteral("PlanPrice"),  QStringLiteral("Price"),
                              QStringLiteral("PlanMoney"),  QStringLiteral("EMoney"),     QStringLiteral("InvalidDate"),
                              QStringLiteral("InOutSubId1"), QStringLiteral("InOutSubId2")};
    const QVector<QVariantList> rows = writtenLineRows(draft, only, [&](int i, const TransferLine &l) {
        return QVariantList{draft.id, i + 1, l.material.trimmed(), trimmedOrNull(l.area1), trimmedOrNull(l.area2),
                            l.batch.trimmed(), l.quantity.rounded(kQuantityScale).toVariant(), l.planPrice.toVariant(),
                            l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(),
                            dateOrNull(l.invalidDate), i + 1, i + 1};
    });
    insertLines(conn_, QStringLiteral("KF_MoveSub"), columns, rows, lineNo_);
}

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

// ---------------------------------------------------------------- save

namespace {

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

namespace {

// What a save moves: the new lines of both sides and the stored ones they
// replace, only those numbered in `only` when it is given.
struct TransferChange {
    QVector<StockLine> outNew, inNew;
    StoredDocument issueOld, receiptOld;
};

TransferChange transferChange(const TransferDraft &next, const StoredDocument &issue, const StoredDocument &receipt,
                              const std::optional<QVector<int>> &only)
{
    TransferChange c{stockLines(next, false, only), stockLines(next, true, only), issue, receipt};
    if (only) {
        c.issueOld.lines = linesNumbered(issue.lines, *only);
        c.receiptOld.lines = linesNumbered(receipt.lines, *only);
    }
    return c;
}

// The places of both sides, then the batches the stored issue gives back to
// and the new one draws on, warehouse by warehouse in code order.
void lockTransferPlaces(Connection &conn, StockPosting &issue, StockPosting &receipt, const TransferDraft &next,
                        const TransferChange &c)
{
    PlacesByWarehouse issuePlaces, receiptPlaces;
    addPlaces(issuePlaces, next.warehouse1, c.outNew);
    addPlaces(issuePlaces, c.issueOld.warehouse, c.issueOld.lines);
    addPlaces(receiptPlaces, next.warehouse2, c.inNew);
    addPlaces(receiptPlaces, c.receiptOld.warehouse, c.receiptOld.lines);
    lockSides(conn, issue, issuePlaces, receipt, receiptPlaces);
    if (c.issueOld.warehouse.toLower() < next.warehouse1.trimmed().toLower()) {
        issue.lockBatchSources(c.issueOld.warehouse, c.issueOld.lines);
        issue.lockBatchSources(next.warehouse1, c.outNew);
    } else {
        issue.lockBatchSources(next.warehouse1, c.outNew);
        issue.lockBatchSources(c.issueOld.warehouse, c.issueOld.lines);
    }
}

// The stored lines of the transfer and of both generated documents: all of
// them, or those numbered in `only` (none when it is empty).
void deleteStoredLines(Connection &conn, long long id, long long outId, long long inId,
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

// The receipt's reversal takes its batch register rows away before its lines
// go; lines changed in place keep theirs (the same place, material and
// batch): id 0 names no document.
void reverseReceipt(StockPosting &receipt, long long inId, const StoredDocument &receiptOld,
                    const std::optional<QVector<int>> &only)
{
    receipt.reverse(only ? 0 : inId, receiptOld, StockPosting::Write::WithPost);
}

} // namespace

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
        only = changedLines(next, stored);
    }
    return only;
}

// The checks come first, in the transaction, on the rows its guards read
// under their locks (each row once, for the checks and the guards alike),
// in the order the operator has always been told them: the new date's
// period and sides, the remark, the lines; then the stored transfer.
BillOutcome TransferStore::save(TransferDraft &draft)
{
    if (BillOutcome o = checkSides(draft); !o)
        return o;
    int year = 0, period = 0;
    // The lines changed since the transfer was loaded, found once for the
    // checks and the writes.
    const std::optional<QVector<int>> loadedChange =
        savedFromLoaded(draft) ? changedFromLoadedLines(draft) : std::nullopt;
    const std::optional<QVector<int>> toCheck = linesToCheck(draft, loadedChange);
    const bool checkedBefore = toCheck.has_value();
    TransferDraft next = draft;
    bool writingLines = false;
    lineNo_ = 0;
    long long rowVer = 0;
    try {
        Transaction t(conn_);
        const bool fromLoaded = draft.id != 0 && draft.rowVer >= 0 && !draft.loadedLines.isEmpty();
        // The stored lines an edit changes are read with the headers.
        Guards g = readGuards(draft.id, &next, fromLoaded && loadedChange ? *loadedChange : QVector<int>{});
        if (BillOutcome o = checkBeforeSave(next, g, toCheck, year, period); !o)
            return o;
        Stored stored;
        if (draft.id != 0)
            if (BillOutcome o = lockStored(draft.id, draft.rowVer, stored, g, !fromLoaded); !o)
                return o;
        // A warehouse being counted moves no stock, on either side, before or after.
        if (BillOutcome o = refuseFrozen(conn_, g.rows,
                                         {next.warehouse1, next.warehouse2, stored.issue.warehouse,
                                          stored.receipt.warehouse});
            !o)
            return o;

        const std::optional<QVector<int>> only = linesToRewrite(next, stored, fromLoaded, loadedChange, g);
        // Lines checked only where they changed are written again after
        // all: every line is checked now.
        if (!only && checkedBefore)
            if (BillOutcome o = checkLines(next, g); !o)
                return o;
        const TransferChange change = transferChange(next, stored.issue, stored.receipt, only);
        StockPosting issue(conn_, issueRule());
        StockPosting receipt(conn_, receiptRule());
        lockTransferPlaces(conn_, issue, receipt, next, change);
        // The lines an edit changes in place carry the receipt's guard in
        // their write; any other save asks it before it writes.
        if (stored.receipt.found && !(only && !only->isEmpty()))
            if (BillOutcome o = guardReceiptLines(stored.inId, only); !o)
                return o;

        // The issue side: its stored lines given back, the new ones taken.
        // Lines an edit changes (`only`) are changed in place, keeping their
        // keys; the postings net the reversal and the new line.
        if (stored.issue.found) {
            issue.reverse(stored.outId, change.issueOld, StockPosting::Write::WithPost);
            if (!only)
                deleteStoredLines(conn_, draft.id, stored.outId, stored.inId, only);
        }
        writeHeaders(next, stored, year, period);
        writingLines = true;
        if (!only)
            writeLines(next, false, next.outMainId, nullptr);
        writingLines = false;
        issue.post(next.outMainId, next.warehouse1, 0, change.outNew);
        if (stored.receipt.found)
            reverseReceipt(receipt, stored.inId, change.receiptOld, only);
        writingLines = true;
        if (only) {
            if (!only->isEmpty())
                if (BillOutcome o = updateGeneratedLines(next, next.outMainId, next.inMainId, *only); !o)
                    return o;
            updateLines(next, next.id, *only);
        } else {
            writeLines(next, true, next.inMainId, nullptr);
            writeTransferLines(next, nullptr);
        }
        writingLines = false;
        receipt.post(next.inMainId, next.warehouse2, 0, change.inNew,
                     only ? StockPosting::Register::Kept : StockPosting::Register::New);
        // A new transfer starts at 0; a re-save moved the version it holds
        // under its lock by one.
        rowVer = draft.id != 0 ? stored.rowVer + 1 : 0;
        t.commit();
    } catch (const StockShortage &e) {
        if (e.line() == 0)
            return BillOutcome::refused(e.message());
        return BillOutcome::refused(e.message()).atCell(e.line(), QStringLiteral("008"));
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo_, [](const std::exception &failed) {
            return warehouseActionFailure(failed, kWarehouseSaveFailed);
        });
    }
    next.maker = ctx_.operatorName;
    next.checker.clear();
    next.rowVer = rowVer;
    next.loadedLines = next.lines; // as stored now, under the new RowVer
    next.loadedWarehouse1 = next.warehouse1;
    next.loadedWarehouse2 = next.warehouse2;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome TransferStore::editable(long long id)
{
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, InMainId, OutMainId "
                                                      "FROM KF_MoveMain WHERE MoveMainID = ?"),
                                       {id});
    if (head.eof())
        return BillOutcome::told(kTransferVanishedMessage);
    if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kTransferFrozenMessage);
    const QVariantList ids{head.toInt64(u"InMainId"), head.toInt64(u"OutMainId")};
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE InOutMainID IN (?, ?) AND "
                                    "(COALESCE(TRIM(KFChecker), '') <> '' OR CheckFlag <> 0 OR "
                                    "COALESCE(TRIM(ChalkitupMan), '') <> '')"),
                     ids)
            .isValid())
        return BillOutcome::told(kTransferGeneratedFrozenMessage);
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InoutSub WHERE InOutMainID = ? AND AddupIssueQuan <> 0"),
                     {ids.at(0)})
            .isValid())
        return BillOutcome::told(kTransferBatchIssuedMessage);
    return BillOutcome::done();
}

BillOutcome TransferStore::remove(long long id)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            Stored stored;
            Guards g = readGuards(id, nullptr);
            if (BillOutcome o = lockStored(id, -1, stored, g); !o)
                return o;
            if (BillOutcome o = refuseFrozen(conn_, g.rows, {stored.issue.warehouse, stored.receipt.warehouse}); !o)
                return o;
            PlacesByWarehouse issuePlaces, receiptPlaces;
            addPlaces(issuePlaces, stored.issue.warehouse, stored.issue.lines);
            addPlaces(receiptPlaces, stored.receipt.warehouse, stored.receipt.lines);
            StockPosting issue(conn_, issueRule());
            StockPosting receipt(conn_, receiptRule());
            lockSides(conn_, issue, issuePlaces, receipt, receiptPlaces);
            issue.lockBatchSources(stored.issue.warehouse, stored.issue.lines);
            if (stored.receipt.found)
                if (BillOutcome o = guardReceiptLines(stored.inId, std::nullopt); !o)
                    return o;
            if (stored.issue.found)
                issue.reverse(stored.outId, stored.issue, StockPosting::Write::Now);
            if (stored.receipt.found)
                receipt.reverse(stored.inId, stored.receipt, StockPosting::Write::Now);
            conn_.execute(QStringLiteral("DELETE FROM KF_MoveSub WHERE MoveMainID = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)"),
                          {stored.inId, stored.outId});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID IN (?, ?)"),
                          {stored.inId, stored.outId});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return warehouseActionFailure(e, kWarehouseDeleteFailed);
    }
}

// ---------------------------------------------------------------- audit, unaudit

// Why an audit or unaudit changed no row, read after its update.
BillOutcome TransferStore::refusedState(long long id, bool auditing)
{
    const RecordSet rs =
        conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
    if (rs.eof())
        return BillOutcome::told(kTransferVanishedMessage);
    if (auditing)
        return BillOutcome::told(kAuditedAlready);
    if (rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kUnauditedAlready);
    return BillOutcome::told(kTransferPostedUnauditMessage);
}

// An audit or unaudit: its stored period guarded first, then its update
// (`update`, of this store's fixed texts), which takes the transfer's row;
// one that changed no row is told why, else the period's verdict.
BillOutcome TransferStore::changeState(long long id, bool auditing, const QString &update, const QVariantList &args)
{
    const Guards g = readGuards(id, nullptr);
    const BillOutcome periods = guardPeriods(g);
    // On SQLite the writing transaction has held the whole file since the
    // booking was read.
    if (!conn_.dialect().isPostgres()) {
        if (conn_.execute(update, args) != 1)
            return refusedState(id, auditing);
        return periods;
    }
    // The booking as the update found the row it took.
    const BookingColumns &c = kTransferBooking;
    const RecordSet taken = conn_.query(update + QStringLiteral(" RETURNING %1, %2, %3, %4, %5")
                                                     .arg(c.yearColumn, c.periodColumn, c.dateColumn,
                                                          c.warehouseColumn, c.otherWarehouseColumn),
                                        args);
    if (taken.eof())
        return refusedState(id, auditing);
    requireSameBooking(g.booking, bookingOfRow(taken, c));
    return periods;
}

BillOutcome TransferStore::audit(long long id)
{
    return warehouseStateAction(conn_, kTransferRightCheck, ctx_.operatorCode,
                                QStringLiteral("审核时出错，数据被恢复！"), [&](Transaction &t) -> BillOutcome {
        if (BillOutcome o = changeState(id, true,
                                        QStringLiteral("UPDATE KF_MoveMain SET Checker = ?, RowVer = RowVer + 1 "
                                                       "WHERE MoveMainID = ? AND Checker = ''"),
                                        {ctx_.operatorName, id});
            !o)
            return o;
        t.commit();
        return BillOutcome::done();
    });
}

BillOutcome TransferStore::unaudit(long long id)
{
    return warehouseStateAction(conn_, kTransferRightCheck, ctx_.operatorCode,
                                QStringLiteral("弃审时出错，数据被恢复!"), [&](Transaction &t) -> BillOutcome {
        if (BillOutcome o = changeState(id, false,
                                        QStringLiteral("UPDATE KF_MoveMain SET Checker = '', RowVer = RowVer + 1 "
                                                       "WHERE MoveMainID = ? AND Checker <> '' AND ChalkitupMan = ''"),
                                        {id});
            !o)
            return o;
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace ly
