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

#include <map>
#include <set>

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

bool sameCode(const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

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

// The lines the checks before the transaction need to see: those changed
// since the transfer was loaded, while its warehouses stay (the save refuses
// a transfer changed since, and the unchanged lines were checked when they
// were saved); otherwise every line (none given).
std::optional<QVector<int>> linesToCheck(const TransferDraft &d)
{
    if (!savedFromLoaded(d) || !sameCode(d.loadedWarehouse1, d.warehouse1) ||
        !sameCode(d.loadedWarehouse2, d.warehouse2))
        return std::nullopt;
    return changedFromLoadedLines(d);
}

QVector<StockLine> stockLines(const TransferDraft &d, bool receipt)
{
    QVector<StockLine> lines;
    lines.reserve(d.lines.size());
    for (int i = 0; i < d.lines.size(); ++i) {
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

// The transfer as its lock read it (`head`, holding the columns
// readStoredSides reads) is booked as `first` was read before: not moved to
// another period or warehouse meanwhile.
template <class Stored>
void requireSameSides(const Stored &first, const RecordSet &head)
{
    Stored locked;
    readStoredSides(head, locked);
    const bool found = !head.eof();
    requireSameBooking(DocumentBooking{true, first.year, first.period, first.date, first.warehouse1, true},
                       DocumentBooking{found, locked.year, locked.period, locked.date, locked.warehouse1});
    requireSameBooking(DocumentBooking{true, first.year, first.period, first.date, first.warehouse2, true},
                       DocumentBooking{found, locked.year, locked.period, locked.date, locked.warehouse2});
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

// ---------------------------------------------------------------- checks before the transaction

BillOutcome TransferStore::checkBeforeSave(const TransferDraft &draft, int &year, int &period)
{
    const QString wh1 = draft.warehouse1.trimmed(), wh2 = draft.warehouse2.trimmed();
    if (wh1.isEmpty())
        return BillOutcome::refused(kTransferNoOutWarehouse).atField(TransferWarehouse1Field);
    if (wh2.isEmpty())
        return BillOutcome::refused(kTransferNoInWarehouse).atField(TransferWarehouse2Field);
    if (wh1.compare(wh2, Qt::CaseInsensitive) == 0)
        return BillOutcome::refused(kTransferSameAsInMessage).atField(TransferWarehouse1Field);
    const PeriodResult p = checkStockDocumentPeriod(conn_, draft.date); // tells the operator itself
    if (!p.isOpen())
        return BillOutcome::silent().atField(TransferDateField);
    year = p.year;
    period = p.period;
    if (WarehouseClosedInPeriod(conn_, wh1, year, period))
        return BillOutcome::told(kTransferOutClosedMessage).atField(TransferWarehouse1Field);
    if (WarehouseClosedInPeriod(conn_, wh2, year, period))
        return BillOutcome::told(kTransferInClosedMessage).atField(TransferWarehouse2Field);
    if (BillOutcome o = warehouseRemarkFits(conn_, QStringLiteral("KF_MoveMain"), draft.remark, TransferRemarkField); !o)
        return o;
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    const std::optional<QVector<int>> only = linesToCheck(draft);
    return checkLines(draft, only ? &*only : nullptr);
}

// Every line against the materials and both warehouses' leaf areas, each
// read once for the document.
BillOutcome TransferStore::checkLines(const TransferDraft &draft, const QVector<int> *only)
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
    QVariantList codes;
    std::set<QString> seen;
    QStringList areas1, areas2;
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (!checked(i))
            continue;
        const TransferLine &l = draft.lines.at(i);
        if (seen.insert(l.material.trimmed().toLower()).second)
            codes << l.material.trimmed();
        areas1 << l.area1;
        areas2 << l.area2;
    }
    std::map<QString, bool> batchManaged; // folded code -> ispcgl
    queryInChunks(conn_, QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE MNumber IN "), {}, codes, {}, {},
                  [&](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          batchManaged[rs.trimmed(u"MNumber").toLower()] = rs.toInt(u"ispcgl") != 0;
                  },
                  300);
    const QSet<QString> leaves1 = warehouseLeafAreas(conn_, draft.warehouse1, areas1);
    const QSet<QString> leaves2 = warehouseLeafAreas(conn_, draft.warehouse2, areas2);
    const int *opt = ctx_.stockOptions.data();
    const bool keeps1 = opt[KF_Area] != 0 && warehouseKeepsAreas(conn_, draft.warehouse1);
    const bool keeps2 = opt[KF_Area] != 0 && warehouseKeepsAreas(conn_, draft.warehouse2);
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

// The stored transfer's period guarded (and the new one of a save, `next`)
// as read before its lock, then the transfer header locked and checked (not
// audited, not posted, not changed since it was loaded, then not moved
// meanwhile), the periods' verdict told, then both generated headers in one
// statement in id order (none audited, closed or posted), then their lines
// as stored. The calendar comes before the headers, as a close takes it
// before it marks them.
BillOutcome TransferStore::lockStored(long long id, long long rowVer, Stored &stored, const TransferDraft *next,
                                      int *year, int *period, bool readLines)
{
    // What the transfer moved belongs to its stored period, whatever the
    // screen now says: a closed one keeps it.
    Stored first;
    const BillOutcome periods = readFirst(id, first) ? guardPeriods(&first, next, year, period) : BillOutcome::done();
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, RowVer, InMainId, OutMainId, "
                                                      "kjyear, period, BillDate, WhCode1, WhCode2, BillCode, BillNum, "
                                                      "DeptCode1, DeptCode2, Outclass, Inclass, PersonCode, Remark, Maker "
                                                      "FROM KF_MoveMain WHERE MoveMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {id});
    if (head.eof())
        return BillOutcome::told(kTransferVanishedMessage);
    if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kTransferFrozenMessage);
    if (rowVer >= 0 && head.toInt64(u"RowVer") != rowVer)
        return BillOutcome::told(kDocumentChangedMessage);
    requireSameSides(first, head);
    readStoredSides(head, stored);
    stored.head = storedHeader(head);
    if (!periods)
        return periods;
    stored.inId = head.toInt64(u"InMainId");
    stored.outId = head.toInt64(u"OutMainId");
    RecordSet docs = conn_.query(QStringLiteral("SELECT InOutMainID, WhCode, BillNum, KFChecker, CheckFlag, ChalkitupMan, "
                                                "kjYear, Period, BillDate, DeptCode, InOutFlag, InOutClassCode, "
                                                "PersonCode, OperType, RedBlueFlag, Remark, Maker, OperbillNum "
                                                "FROM Gy_InOutMain WHERE InOutMainID IN (?, ?) ORDER BY InOutMainID") +
                                     conn_.dialect().forUpdate(),
                                 {stored.inId, stored.outId});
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
void TransferStore::readStoredLines(Stored &stored, const QVector<int> *only)
{
    stored.receipt.lines.clear();
    stored.issue.lines.clear();
    if (only && only->isEmpty())
        return;
    QVariantList args{stored.inId, stored.outId};
    QString sql = QStringLiteral("SELECT InOutMainID, InOutSubID, MNumber, MArea, BatchNum, FactReceiptQuan, FactIssueQuan "
                                 "FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)");
    if (only) {
        sql += QStringLiteral(" AND InOutSubID IN ") + Dialect::inList(int(only->size()));
        for (int n : *only)
            args << n;
    }
    RecordSet rs = conn_.query(sql + QStringLiteral(" ORDER BY InOutMainID, InOutSubID"), args);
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

// A side's close of the period, told with the side's own message.
BillOutcome TransferStore::guardWarehouses(int year, int period, const QString &out, const QString &in)
{
    if (WarehouseClosedInPeriod(conn_, out, year, period))
        return BillOutcome::told(kTransferOutClosedMessage);
    if (WarehouseClosedInPeriod(conn_, in, year, period))
        return BillOutcome::told(kTransferInClosedMessage);
    return BillOutcome::done();
}

// The periods an action touches, guarded together under the locks a close
// waits for: the stored transfer's period and, for a save, the new date's
// (`year` and `period` receive it: the transfer is written into the period
// read here), each calendar row share-locked, then every warehouse row of
// both at once (a close takes the calendar, then the warehouses), then each
// side's close.
BillOutcome TransferStore::guardPeriods(const Stored *stored, const TransferDraft *next, int *year, int *period)
{
    // Two periods: both calendar rows in period order, then every warehouse,
    // before the guards below read them.
    if (stored && next)
        lockPeriodsFirst(conn_, CloseModule::Stock,
                         {wantedPeriodOf(DocumentBooking{true, stored->year, stored->period, stored->date, {}}),
                          WantedPeriod{0, 0, next->date}},
                         {stored->warehouse1, stored->warehouse2, next->warehouse1, next->warehouse2});
    QStringList warehouses;
    if (stored) {
        if (BillOutcome o = guardStoredStockPeriod(conn_, stored->year, stored->period, stored->date); !o)
            return o;
        warehouses << stored->warehouse1 << stored->warehouse2;
    }
    LockedPeriod p;
    if (next) {
        if (BillOutcome o = guardStockPeriod(conn_, next->date, {}, &p); !o)
            return o.atField(TransferDateField);
        warehouses << next->warehouse1 << next->warehouse2;
    }
    // Taken with the calendar already when there are both.
    if (!(stored && next))
        shareLockWarehouses(conn_, warehouses);
    if (stored)
        if (BillOutcome o = guardWarehouses(stored->year, stored->period, stored->warehouse1, stored->warehouse2); !o)
            return o;
    if (next) {
        // The same period and warehouses as stored read the same rows again.
        const bool asStored = stored && p.year == stored->year && p.period == stored->period &&
                              sameCode(next->warehouse1, stored->warehouse1) &&
                              sameCode(next->warehouse2, stored->warehouse2);
        if (!asStored)
            if (BillOutcome o = guardWarehouses(p.year, p.period, next->warehouse1, next->warehouse2); !o)
                return o;
        *year = p.year;
        *period = p.period;
    }
    return BillOutcome::done();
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

namespace {

// The stock rows of every place the transfer's four postings touch, taken
// warehouse by warehouse in code order before anything is changed, so that
// the transfer queues behind (or ahead of) any other document on the same
// places. Each posting reads its places again once they are held.
using PlacesByWarehouse = std::map<QString, std::pair<QString, QVector<StockLine>>>; // folded code -> code, lines

void lockAllPlaces(Connection &conn, const PlacesByWarehouse &byWarehouse)
{
    StockPosting locker(conn, issueRule());
    for (const auto &[folded, of] : byWarehouse)
        locker.lockPlaces(of.first, of.second);
}

// The places of both sides taken in warehouse code order. Where no warehouse
// is on both sides, each posting takes its own (and keeps what it read);
// otherwise a posting of their own takes them all, and each side reads its
// places again when it posts, the receipt after the issue has written.
void lockSides(Connection &conn, StockPosting &issue, const PlacesByWarehouse &issueSide, StockPosting &receipt,
               const PlacesByWarehouse &receiptSide)
{
    std::map<QString, std::pair<StockPosting *, const std::pair<QString, QVector<StockLine>> *>> order;
    for (const auto &[folded, of] : issueSide)
        order.emplace(folded, std::pair{&issue, &of});
    for (const auto &[folded, of] : receiptSide)
        if (!order.emplace(folded, std::pair{&receipt, &of}).second) {
            PlacesByWarehouse all = issueSide;
            for (const auto &[f, o] : receiptSide) {
                all[f].first = o.first;
                all[f].second += o.second;
            }
            lockAllPlaces(conn, all);
            return;
        }
    for (const auto &[folded, side] : order)
        side.first->lockPlaces(side.second->first, side.second->second);
}

void addPlaces(PlacesByWarehouse &byWarehouse, const QString &warehouse, const QVector<StockLine> &lines)
{
    if (warehouse.trimmed().isEmpty() || lines.isEmpty())
        return;
    auto &of = byWarehouse[warehouse.trimmed().toLower()];
    of.first = warehouse.trimmed();
    of.second += lines;
}

} // namespace

// ---------------------------------------------------------------- writing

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
        update(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), stored.inId, in, stored.receiptHead);
        update(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), stored.outId, out, stored.issueHead);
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

void TransferStore::updateLines(const TransferDraft &draft, int side, long long documentId, const QVector<int> &only)
{
    static const QStringList kColumns[] = {
        {QStringLiteral("FactIssueQuan"), QStringLiteral("PlanPrice"), QStringLiteral("Price"), QStringLiteral("PlanMoney"),
         QStringLiteral("IssueMoney")},
        {QStringLiteral("FactReceiptQuan"), QStringLiteral("PlanPrice"), QStringLiteral("Price"),
         QStringLiteral("PlanMoney"), QStringLiteral("EMoney")},
        {QStringLiteral("Quan"), QStringLiteral("PlanPrice"), QStringLiteral("Price"), QStringLiteral("PlanMoney"),
         QStringLiteral("EMoney")}};
    const QStringList &columns = kColumns[side];
    const QString table = side == 2 ? QStringLiteral("KF_MoveSub") : QStringLiteral("Gy_InoutSub");
    const QStringList keys = side == 2 ? QStringList{QStringLiteral("MoveMainID"), QStringLiteral("MoveSubID")}
                                       : QStringList{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID")};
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
std::optional<QVector<int>> TransferStore::changedFromLoaded(const TransferDraft &next, const Stored &stored) const
{
    if (!stored.issue.found || !stored.receipt.found || !sameCode(stored.issue.warehouse, next.warehouse1) ||
        !sameCode(stored.receipt.warehouse, next.warehouse2))
        return std::nullopt;
    return changedFromLoadedLines(next);
}

namespace {

// What a save moves: the new lines of both sides and the stored ones they
// replace, only those numbered in `only` when it is given.
struct TransferChange {
    QVector<StockLine> outNew, inNew;
    StoredDocument issueOld, receiptOld;
};

TransferChange transferChange(const QVector<StockLine> &outLines, const QVector<StockLine> &inLines,
                              const StoredDocument &issue, const StoredDocument &receipt,
                              const std::optional<QVector<int>> &only)
{
    TransferChange c{only ? linesNumbered(outLines, *only) : outLines, only ? linesNumbered(inLines, *only) : inLines,
                     issue, receipt};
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
std::optional<QVector<int>> TransferStore::linesToRewrite(const TransferDraft &next, Stored &stored, bool fromLoaded)
{
    std::optional<QVector<int>> only;
    if (fromLoaded) {
        only = changedFromLoaded(next, stored);
        readStoredLines(stored, only ? &*only : nullptr);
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

BillOutcome TransferStore::save(TransferDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;
    const bool checkedBefore = linesToCheck(draft).has_value();
    TransferDraft next = draft;
    const QVector<StockLine> outLines = stockLines(next, false), inLines = stockLines(next, true);
    bool writingLines = false;
    lineNo_ = 0;
    try {
        Transaction t(conn_);
        Stored stored;
        const bool fromLoaded = draft.id != 0 && draft.rowVer >= 0 && !draft.loadedLines.isEmpty();
        if (BillOutcome o = draft.id != 0
                                ? lockStored(draft.id, draft.rowVer, stored, &next, &year, &period, !fromLoaded)
                                : guardPeriods(nullptr, &next, &year, &period);
            !o)
            return o;
        // A warehouse being counted moves no stock, on either side, before or after.
        if (BillOutcome o = refuseFrozenWarehouses(
                conn_, {next.warehouse1, next.warehouse2, stored.issue.warehouse, stored.receipt.warehouse});
            !o)
            return o;

        const std::optional<QVector<int>> only = linesToRewrite(next, stored, fromLoaded);
        // Lines left unchecked before the transaction are written again
        // after all: they are checked now.
        if (!only && checkedBefore)
            if (BillOutcome o = checkLines(next); !o)
                return o;
        const TransferChange change = transferChange(outLines, inLines, stored.issue, stored.receipt, only);
        StockPosting issue(conn_, issueRule());
        StockPosting receipt(conn_, receiptRule());
        lockTransferPlaces(conn_, issue, receipt, next, change);
        if (stored.receipt.found)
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
        if (only)
            updateLines(next, 0, next.outMainId, *only);
        else
            writeLines(next, false, next.outMainId, nullptr);
        writingLines = false;
        issue.post(next.outMainId, next.warehouse1, 0, change.outNew);
        if (stored.receipt.found)
            reverseReceipt(receipt, stored.inId, change.receiptOld, only);
        writingLines = true;
        if (only) {
            updateLines(next, 1, next.inMainId, *only);
            updateLines(next, 2, next.id, *only);
        } else {
            writeLines(next, true, next.inMainId, nullptr);
            writeTransferLines(next, nullptr);
        }
        writingLines = false;
        receipt.post(next.inMainId, next.warehouse2, 0, change.inNew,
                     only ? StockPosting::Register::Kept : StockPosting::Register::New);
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
    next.rowVer = conn_.scalar(QStringLiteral("SELECT RowVer FROM KF_MoveMain WHERE MoveMainID = ?"), {next.id})
                      .toLongLong();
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
            if (BillOutcome o = lockStored(id, -1, stored); !o)
                return o;
            if (BillOutcome o = refuseFrozenWarehouses(conn_, {stored.issue.warehouse, stored.receipt.warehouse}); !o)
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

// The transfer's period, date and warehouses read before its lock, as its
// guards judge them; false when there is no such transfer.
bool TransferStore::readFirst(long long id, Stored &first)
{
    const RecordSet rs = conn_.query(
        QStringLiteral("SELECT kjyear, period, BillDate, WhCode1, WhCode2 FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
    if (rs.eof())
        return false;
    readStoredSides(rs, first);
    return true;
}

// An audit or unaudit: its stored period guarded first, then its update
// (`update`, of this store's fixed texts), which takes the transfer's row;
// one that changed no row is told why, else the period's verdict.
BillOutcome TransferStore::changeState(long long id, bool auditing, const QString &update, const QVariantList &args)
{
    Stored first;
    const BillOutcome periods =
        readFirst(id, first) ? guardPeriods(&first, nullptr, nullptr, nullptr) : BillOutcome::done();
    if (conn_.execute(update, args) != 1)
        return refusedState(id, auditing);
    requireSameSides(first, conn_.query(QStringLiteral("SELECT kjyear, period, BillDate, WhCode1, WhCode2 "
                                                       "FROM KF_MoveMain WHERE MoveMainID = ?"),
                                        {id}));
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
