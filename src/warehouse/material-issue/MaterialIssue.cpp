/*
 * Loads, fills, checks, saves, deletes and audits material issues, and keeps the issued quantities
 * of the requisition behind them in step. MaterialIssueStore hands its own steps as callbacks to
 * the shared warehouse functions, which work with a StockPosting. RequisitionIssueCounter carries
 * the requisition between those steps: lock() reads it under row locks, lineFor() pairs draft
 * lines with its lines, count() books the moves and checkLimits() judges the outcome, so lock()
 * has to come first. Quantities are positive in the draft; the red flag turns them negative when
 * rows and stock lines are made.
 */
#include "warehouse/material-issue/MaterialIssue.h"

#include "core/OperatorReads.h"

#include "basedata/BaseRecords.h"
#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/posting/SourceHeader.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentSave.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ly {

namespace {

// Decimals a quantity is rounded to when it is written, and the fallback when a draft does not say
// how many it shows.
constexpr int kQuantityScale = 6;

const WarehouseLineColumns kIssueColumns{QStringLiteral("FactIssueQuan"), QStringLiteral("QuanIssue"),
                                         QStringLiteral("IssueMoney")};

const WarehouseSaveFields kSaveFields{.warehouseField = MaterialIssueFields::warehouse,
                                      .dateField = MaterialIssueFields::date,
                                      .noWarehouse = QStringLiteral("请先输入仓库!")};

// What a requisition line still has open, never below zero: 10 requested and 12 issued gives 0,
// not -2. count() relies on that floor when it takes the difference of two results as the change
// of the reservation.
Decimal openOf(const Decimal &requested, const Decimal &issued)
{
    const Decimal open = requested - issued;
    return open.sign() > 0 ? open : Decimal();
}

// The key form in which codes are compared, so that " ab1" and "AB1" meet. Both the stored code
// and the typed one have to go through it, or a lookup misses.
QString folded(const QString &code) { return code.trimmed().toCaseFolded(); }

// The shared guards' vanished text names no document; this one's does.
BillOutcome namingVanished(BillOutcome o)
{
    // Only a refusal marked Gone gets the new text; success and other refusals pass through with
    // their own message.
    if (!o && o.refusal == BillOutcome::Refusal::Gone)
        o.message = kMaterialIssueVanished;
    return o;
}

// Caption of a numeric grid column for messages about its figure; a key that is not in the table
// comes back as itself.
QString numberCaption(const QString &key)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("007"), QStringLiteral("请领数量")}, {QStringLiteral("008"), QStringLiteral("单价")},
        {QStringLiteral("009"), QStringLiteral("金额")},     {QStringLiteral("011"), QStringLiteral("实发数量")},
        {QStringLiteral("012"), QStringLiteral("计划价")},   {QStringLiteral("013"), QStringLiteral("计划金额")}};
    return captions.value(key, key);
}

// Codes of `table` (its `column`, from the fixed list of the callers) among
// those the lines name, folded as codes compare: one read.
QSet<QString> existingCodes(Connection &conn, const QString &table, const QString &column, const QStringList &codes)
{
    // The first spelling of each code is bound, trimmed; later ones that differ only in case or
    // outer spaces are dropped. Blank codes are left out, so a caller must treat blank as its own
    // case.
    QVariantList args;
    QSet<QString> seen;
    for (const QString &c : codes)
        if (const QString t = c.trimmed(); !t.isEmpty() && !seen.contains(folded(t))) {
            seen.insert(folded(t));
            args << t;
        }
    QSet<QString> found;
    if (args.isEmpty())
        return found;
    // The table and column names become part of the SQL text and must be constants, while the
    // codes are bound as values. The callback only adds to the set, so the results of several
    // chunks gather in it.
    queryInChunks(conn, QStringLiteral("SELECT %1 AS Code FROM %2 WHERE %1 IN ").arg(column, table), args, {},
                  [&](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          found.insert(folded(rs.text(u"Code")));
                  },
                  400);
    return found;
}

// Whether each material of the lines keeps batches, by folded code; a code
// without a material is left out.
QHash<QString, bool> batchKeptFlags(Connection &conn, const QVector<MaterialIssueLine> &lines)
{
    QVariantList args;
    QSet<QString> seen;
    for (const MaterialIssueLine &l : lines)
        if (const QString c = l.material.trimmed(); !c.isEmpty() && !seen.contains(folded(c))) {
            seen.insert(folded(c));
            args << c;
        }
    QHash<QString, bool> kept;
    if (args.isEmpty())
        return kept;
    // checkLines() reads a missing key as "no such material", so a material that keeps no batches
    // must still be entered, with false.
    queryByCodes(conn, QStringLiteral("SELECT m.MNumber, m.ispcgl FROM %codes_from gy_material m WHERE m.MNumber %codes_match"), args, {},
                 [&](RecordSet &rs) {
                     for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                         kept.insert(folded(rs.text(u"MNumber")), rs.toInt(u"ispcgl") != 0);
                 });
    return kept;
}

// Key of a material and batch pair. The zero character keeps the two parts apart: without it,
// material A1 with batch 2 and material A with batch 12 would give the same key.
QString batchOf(const QString &material, const QString &batch) { return folded(material) + QChar(0) + folded(batch); }

// The batches registered in `warehouse` among those the lines name (a batch
// of several source lines comes once a line).
QSet<QString> registeredBatches(Connection &conn, const QString &warehouse, const QVector<MaterialIssueLine> &lines)
{
    QVariantList materials, batches;
    // Collects the materials and batches to ask for; when no line names a batch there is nothing
    // to look up and the set stays empty.
    namedMaterialBatches(lines, folded, materials, batches);
    QSet<QString> registered;
    if (batches.isEmpty())
        return registered;
    // Materials and batches are matched as two separate lists, so lines M1/B1 and M2/B2 can also
    // bring back M1/B2. That does not mislead the caller, which looks up the exact pair. The
    // warehouse is bound before the batches because its placeholder comes first.
    queryByCodes(conn,
                 QStringLiteral("SELECT b.MNumber, b.BatchNum FROM %codes_from %2 "
                                "WHERE b.MNumber %codes_match AND b.WhCode = ? AND b.BatchNum IN %1")
                     .arg(Dialect::inList(int(batches.size())), batchesNamedFrom(conn.dialect(), QStringLiteral("b"))),
                 materials, QVariantList{warehouse.trimmed()} + batches, [&](RecordSet &rs) {
                     for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                         registered.insert(batchOf(rs.text(u"MNumber"), rs.text(u"BatchNum")));
                 });
    return registered;
}

} // namespace

// ---------------------------------------------------------------- requisition counter

bool RequisitionIssueCounter::lock(Connection &conn, long long issueId)
{
    // Drops what an earlier call read. When the header is missing, audited_, warehouse_ and dept_
    // are not set again, so callers must go by the returned value before they use them.
    issueId_ = issueId;
    lines_.clear();
    // The requisition's header first: its audit, unaudit, edit and delete
    // lock it too, so an issue and those queue here.
    const RecordSet head = conn.query(QStringLiteral("SELECT Checker, Whcode, DeptCode FROM Kf_IssueMain "
                                                     "WHERE IssueMainId = ?") +
                                          conn.dialect().forUpdate(),
                                      {issueId});
    if (head.eof())
        return false;
    // A requisition counts as audited when its Checker holds a name.
    audited_ = !head.trimmed(u"Checker").isEmpty();
    warehouse_ = head.trimmed(u"Whcode");
    dept_ = head.trimmed(u"DeptCode");
    RecordSet rs = conn.query(QStringLiteral("SELECT IssueSubId, MNumber, IssueQuan, factIssueQuan FROM Kf_IssueSub "
                                             "WHERE IssueMainId = ? ORDER BY IssueSubId") +
                                  conn.dialect().forUpdate(),
                              {issueId});
    // Both quantities are kept as read under the lock. What this transaction adds goes into the
    // line's change instead, so issued plus change is the current figure.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Line l;
        l.subId = rs.toInt64(u"IssueSubId");
        l.material = rs.trimmed(u"MNumber");
        l.requested = rs.dec(u"IssueQuan");
        l.issued = rs.dec(u"factIssueQuan");
        lines_.emplace(l.subId, l);
    }
    return true;
}

// Finds the requisition line a draft line counts against. The result is an id, 0 when the
// requisition has no line of the material, or -1 when a line named by id is gone or now holds
// another material. `pending` is what the save in hand will add to each line, negative where it
// takes stored quantities back.
long long RequisitionIssueCounter::lineFor(long long issueSubId, const QString &material,
                                          const std::map<long long, Decimal> &pending) const
{
    // A copied line keeps its own requisition line even if that is already full; whether it may go
    // over is left to checkLimits().
    if (issueSubId != 0) {
        const auto it = lines_.find(issueSubId);
        if (it == lines_.end() || folded(it->second.material) != folded(material))
            return -1;
        return issueSubId;
    }
    long long first = 0;
    for (const auto &[id, l] : lines_) {
        if (folded(l.material) != folded(material))
            continue;
        const auto p = pending.find(id);
        // Pending quantities count as if already issued. With 10 requested, 10 issued and -10
        // pending from the stored version of this same issue, the line has 10 open again and is
        // chosen.
        if (openOf(l.requested, l.issued + l.change + (p == pending.end() ? Decimal() : p->second)).sign() > 0)
            return id;
        // Remembers the first line of the material for when none is open. The excess is then
        // counted on that line, where checkLimits() can see it, instead of on no requisition line.
        if (first == 0)
            first = id;
    }
    return first;
}

// The callback holds a pointer to this counter, so the counter has to outlive any StockPosting
// built with the rule. save() and remove() therefore declare the counter before the posting.
PostingRule RequisitionIssueCounter::rule()
{
    PostingRule r{StockFlow::Issue, {}};
    r.reservingCounter = [this](Connection &conn, const QVector<SourceMove> &moves) { return count(conn, moves); };
    return r;
}

// Each call writes what its moves change on the lines, their issued
// quantities, and hands back the change of each material's reservation: by
// how much its lines' open quantities changed (nothing reserved below what
// is open, nothing beyond it).
PostingRule::MaterialChanges RequisitionIssueCounter::count(Connection &conn, const QVector<SourceMove> &moves)
{
    // Moves are summed for each requisition line before anything is written. An edit that takes
    // back 5 and books 5 again nets to 0 and leaves the row alone.
    std::map<long long, Decimal> delta;
    for (const SourceMove &m : moves) {
        // Moves of another requisition, and lines that count against no requisition line, have
        // nothing to book.
        if (m.sourceId != issueId_ || m.line.sourceLineId == 0)
            continue;
        // Lines that lock() did not read are passed over. If the requisition was not found, lines_
        // is empty and a reversal changes nothing on it.
        const auto it = lines_.find(m.line.sourceLineId);
        if (it == lines_.end())
            continue;
        // The quantity carries the colour's sign already, so a new red line of 3 lowers the issued
        // quantity by 3, and taking that line back raises it by 3.
        delta[it->first] += m.direction > 0 ? m.line.quantity : -m.line.quantity;
        // Only a move being added stands for a line of the present draft; its number lets
        // checkLimits() point at the right grid row.
        if (m.direction > 0)
            it->second.lastDraftLine = m.line.lineNo;
    }
    QVector<KeyedDelta> issued;
    std::map<QString, std::pair<QString, Decimal>> reserved; // folded -> (code, change)
    for (const auto &[id, d] : delta) {
        if (d.isZero())
            continue;
        Line &l = lines_.at(id);
        // The starting point includes the changes of earlier calls, so a reversal and a new
        // booking that arrive in separate calls each report only their own part.
        const Decimal before = openOf(l.requested, l.issued + l.change);
        l.change += d;
        const Decimal after = openOf(l.requested, l.issued + l.change);
        issued.append({{issueId_, id}, {d}});
        // Only an audited requisition reports reservation changes. With 10 requested and 4 issued,
        // a move of 8 takes the open quantity from 6 to 0, so the reservation changes by -6, not
        // -8.
        if (audited_ && after != before) {
            // Lines of one material add up under its folded code, even where they spell it
            // differently; the code handed back is the spelling of the last line that changed.
            auto &r = reserved[folded(l.material)];
            r.first = l.material;
            r.second += after - before;
        }
    }
    // The difference is added to the stored quantity instead of a new total being written over it.
    if (!issued.isEmpty())
        addToRows(conn, QStringLiteral("Kf_IssueSub"), {QStringLiteral("IssueMainId"), QStringLiteral("IssueSubId")},
                  {QStringLiteral("IssueMainId"), QStringLiteral("IssueSubId")}, {QStringLiteral("factIssueQuan")},
                  issued);
    // Changes of two lines of the same material can cancel out; such a material is left out of the
    // result.
    PostingRule::MaterialChanges totals;
    for (const auto &[key, r] : reserved)
        if (!r.second.isZero())
            totals.emplace_back(r.first, r.second);
    return totals;
}

// Judges the net effect of the moves count() has booked, so it has to run after the posting. Lines
// without a net change are skipped, even if they stood over their request before.
BillOutcome RequisitionIssueCounter::checkLimits(bool exceedAllowed) const
{
    for (const auto &[id, l] : lines_) {
        if (l.change.isZero())
            continue;
        const Decimal now = l.issued + l.change;
        const int n = l.lastDraftLine;
        // Only an increase can break the request. Where 12 were issued on a request of 10, a
        // change down to 11 passes, while one up to 13 is refused unless exceeding is allowed.
        if (l.change.sign() > 0 && now > l.requested && !exceedAllowed)
            return BillOutcome::refused(warehouseLineMessage(n, kMaterialIssueOverRequested))
                .atCell(n, QStringLiteral("011"));
        // A decrease may not take the issued quantity below zero, whatever the option for
        // exceeding says: with 3 issued, a red issue of 5 would leave -2 and is refused.
        if (l.change.sign() < 0 && now.sign() < 0)
            return BillOutcome::refused(warehouseLineMessage(n, kMaterialIssueReturnBeyondIssued))
                .atCell(n, QStringLiteral("011"));
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- store

MaterialIssueStore::MaterialIssueStore(Connection &conn, MaterialIssueContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

// Header and lines come from one read, with the header's columns repeated on each row. The inner
// join means an issue without lines gives no rows, while the left join keeps an issue whose
// warehouse record is missing. The bill code stops the id of another kind of document from loading
// as an issue.
std::optional<MaterialIssueDraft> MaterialIssueStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT m.RowVer, m.RedBlueFlag, m.BillNum, m.BillDate, m.WhCode, "
                                              "m.IssueID, m.IssueNum, m.DeptCode, m.InOutClassCode, m.IssueUse, "
                                              "m.PersonCode, m.Remark, m.Maker, m.KFChecker, m.ChalkitupMan, "
                                              "w.PriceMode, s.* FROM Gy_InOutMain m "
                                              "JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                                              "LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode "
                                              "WHERE m.InOutMainID = ? AND m.BillCode = ? ORDER BY s.InOutSubID"),
                               {id, kMaterialIssueBillCode});
    std::optional<MaterialIssueDraft> d = readWarehouseDocument<MaterialIssueDraft>(
        rs, kIssueColumns,
        [&](MaterialIssueDraft &d) {
            // Both callbacks read from the row `rs` stands on, so they depend on the reader to
            // place it there before calling them.
            readStoredWarehouseHeader(rs, id, d);
            d.issueId = rs.toInt64(u"IssueID");
            d.issueNum = rs.trimmed(u"IssueNum");
            d.issueUse = rs.trimmed(u"IssueUse");
            d.person = rs.trimmed(u"PersonCode");
            d.posted = rs.trimmed(u"ChalkitupMan");
            d.priceMode = rs.trimmed(u"PriceMode");
        },
        [&](MaterialIssueLine &l) {
            l.issueSubId = rs.toInt64(u"IssueSubID");
            l.storedSubId = rs.toInt64(u"InOutSubID");
            l.costObject = rs.trimmed(u"CostObjectCode");
            l.project = rs.trimmed(u"ProjectCode");
        });
    // Keeps a second copy of the lines as loaded, since the operator edits the first; a save needs
    // both to tell what changed.
    if (d)
        d->loadedLines = d->lines;
    return d;
}

// Looks up an audited requisition by its number within the operator's range. For a new issue at
// least one line must still be open. Otherwise the 0 bound to the first placeholder makes that
// condition true, and a fully issued requisition is found as well.
std::optional<long long> MaterialIssueStore::findRequisition(const QString &number, bool newIssue)
{
    // A requisition of another warehouse than his is none for him.
    const QVariant id = scalarWithinRange(
        conn_,
        {QStringLiteral("SELECT m.IssueMainId FROM Kf_IssueMain m WHERE m.BillNum = ? AND m.Checker <> '' "
                        "AND (? = 0 OR EXISTS (SELECT 1 FROM Kf_IssueSub s WHERE s.IssueMainId = m.IssueMainId "
                        "AND s.IssueQuan > s.factIssueQuan))") +
             Dialect::limit(1),
         {number.trimmed(), newIssue ? 1 : 0}},
        ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

// Copies a requisition's header fields and open lines into the draft. The refusals come before the
// first change, so a refused call leaves the draft as it was.
BillOutcome MaterialIssueStore::fillFromRequisition(long long issueId, MaterialIssueDraft &draft)
{
    RecordSet rs = readWithinRange(
        conn_, {QStringLiteral("SELECT * FROM KF_V_IssueApply WHERE IssueMainId = ? ORDER BY IssueSubId"), {issueId}},
        ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (rs.recordCount() == 0)
        return BillOutcome::told(kMaterialIssueRequisitionNotOpen).atField(MaterialIssueFields::requisition);
    rs.moveFirst();
    if (rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kMaterialIssueRequisitionNotOpen).atField(MaterialIssueFields::requisition);
    // The requisition's lines replace whatever the grid held.
    draft.lines.clear();
    draft.issueId = issueId;
    draft.issueNum = rs.trimmed(u"BillNum");
    draft.warehouse = rs.trimmed(u"WhCode");
    draft.dept = rs.trimmed(u"DeptCode");
    draft.issueUse = rs.trimmed(u"IssueUse");
    draft.priceMode = rs.trimmed(u"PriceMode");
    // Plan prices are copied only for a warehouse in plan price mode, and only where the
    // requisition line has one that is not zero.
    const bool plan = draft.priceMode == kWarehousePlanPriceMode;
    // A negative number of decimals means the draft sets none, and the full six are used.
    const int decimals = draft.quantityDecimals >= 0 ? draft.quantityDecimals : kQuantityScale;
    for (; !rs.eof(); rs.moveNext()) {
        Decimal open = rs.dec(u"IssueQuan") - rs.dec(u"factIssueQuan");
        // A red issue gives back what was issued beyond the request.
        if (draft.red)
            open = -open;
        // Rounded before the test, so a remainder too small to show is not offered as a line of
        // zero: 0.004 open at two decimals becomes 0 and is skipped. For a red issue, 10 requested
        // and 12 issued gives -2, turned to 2 above.
        open = open.rounded(decimals);
        if (open.sign() <= 0)
            continue;
        MaterialIssueLine l;
        l.issueSubId = rs.toInt64(u"IssueSubId");
        l.material = rs.trimmed(u"MNumber");
        l.quantity = open;
        l.quantityDue = open;
        l.costObject = rs.trimmed(u"CostObjectCode");
        l.project = rs.trimmed(u"ProjectCode");
        if (plan && !rs.dec(u"planprice").isZero()) {
            l.planPrice = rs.dec(u"planprice");
            l.planMoney = l.planPrice * open;
        }
        draft.lines.append(l);
    }
    // Also reached when no line had anything to offer; the draft then names the requisition but
    // has no lines.
    return BillOutcome::done();
}

// ---------------------------------------------------------------- checks

BillOutcome MaterialIssueStore::checkBeforeSave(const MaterialIssueDraft &draft, int &year, int &period)
{
    // The remark's length is checked before the rest of the header. `year` and `period` are
    // results of the second check, and save() uses them for the header row and the booking.
    if (BillOutcome o = warehouseRemarkFits(conn_, QStringLiteral("Gy_InOutMain"), draft.remark,
                                            MaterialIssueFields::remark);
        !o)
        return o;
    return checkWarehouseDraft(conn_, draft.warehouse, draft.date, int(draft.lines.size()), kSaveFields, year,
                               period);
}

// Checks the lines in grid order and stops at the first refusal. Codes, areas and batches are
// looked up for all lines together beforehand, so the loop itself needs no read per line for them.
BillOutcome MaterialIssueStore::checkLines(const MaterialIssueDraft &draft)
{
    // Before the lines' codes and batches are looked up with them.
    const auto texts = [](const MaterialIssueLine &l) {
        return QVariantMap{{QStringLiteral("MNumber"), l.material},
                           {QStringLiteral("MArea"), l.area},
                           {QStringLiteral("BatchNum"), l.batch},
                           {QStringLiteral("CostObjectCode"), l.costObject},
                           {QStringLiteral("ProjectCode"), l.project}};
    };
    if (BillOutcome o = warehouseLinesTextsFit(conn_, QStringLiteral("Gy_InoutSub"), draft.lines, texts); !o)
        return o;
    const QString wh = draft.warehouse.trimmed();
    const bool areas = warehouseKeepsAreas(conn_, wh);
    const QHash<QString, bool> batchKept = batchKeptFlags(conn_, draft.lines);
    QStringList named, costObjects, projects;
    for (const MaterialIssueLine &l : draft.lines) {
        named << l.area;
        costObjects << l.costObject;
        projects << l.project;
    }
    const QSet<QString> placeAreas = warehouseAreasAmong(conn_, wh, named);
    const QSet<QString> batches = registeredBatches(conn_, wh, draft.lines);
    const QSet<QString> knownCostObjects =
        existingCodes(conn_, QStringLiteral("KF_CostObject"), QStringLiteral("CostObjectCode"), costObjects);
    const QSet<QString> knownProjects =
        existingCodes(conn_, QStringLiteral("KF_Project"), QStringLiteral("ProjectCode"), projects);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const MaterialIssueLine &l = draft.lines.at(i);
        const int n = i + 1;
        // Builds a refusal that names the line, counted from 1 as the operator sees it, and points
        // at the cell to correct.
        const auto refuse = [n](const QString &message, const char *column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, QString::fromLatin1(column));
        };
        // A blank material and one without a record get the same refusal. Everything below may use
        // `kept`, since this test has ruled out the end of the table.
        const auto kept = batchKept.constFind(folded(l.material));
        if (l.material.trimmed().isEmpty() || kept == batchKept.constEnd())
            return refuse(QStringLiteral("此物料编码不存在!"), "001");
        // Whether the typed figures can be taken is settled before their values are judged.
        if (BillOutcome o = warehouseLineNumbersRead(l, n, numberCaption); !o)
            return o;
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (warehouseQuantityZero(l.quantity))
            return refuse(QStringLiteral("实发数量不能为0!"), "011");
        // The colour decides the sign; the operator types positive quantities.
        if (l.quantity.sign() < 0)
            return refuse(QStringLiteral("实发数量不能为负数!"), "011");
        // Whether an area or a batch is needed depends on the warehouse, the material and the
        // stock options together, so all of them are passed along with what was found registered.
        if (BillOutcome o = warehouseIssueLinePlaceValid(ctx_.stockOptions, areas, *kept, placeAreas,
                                                         batches.contains(batchOf(l.material, l.batch)), l, n);
            !o)
            return o;
        // Cost object and project are optional: a blank one passes, and one that is filled in must
        // exist.
        if (!l.costObject.trimmed().isEmpty() && !knownCostObjects.contains(folded(l.costObject)))
            return refuse(QStringLiteral("此成本对象不存在!"), "014");
        if (!l.project.trimmed().isEmpty() && !knownProjects.contains(folded(l.project)))
            return refuse(QStringLiteral("此工程不存在!"), "015");
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

// The header's state checked on its locked row; with `draft` (a save) also
// the row version it was loaded with and the fields a saved issue keeps.
BillOutcome MaterialIssueStore::judgeStored(const RecordSet &header, const MaterialIssueDraft *draft)
{
    return judgeSourcedDraft(header, kMaterialIssueVanished, draft, &MaterialIssueDraft::issueId,
                             kMaterialIssueKeyFieldsChanged);
}

namespace {

// The requisition the draft counts against, else the stored issue's.
long long requisitionOf(const MaterialIssueDraft &draft, const StoredDocument &stored)
{
    // A draft without a requisition falls back to the stored one because the reversal of the
    // stored lines still changes that requisition, which has to be locked and read for it.
    return draft.issueId != 0 ? draft.issueId : stored.sourceId;
}

} // namespace

// The requisition read before the save's checks decide: locked (header,
// then lines in line order) and read into `counter`; whether it is there.
bool MaterialIssueStore::readRequisition(const MaterialIssueDraft &draft, const StoredDocument &stored,
                                         RequisitionIssueCounter &counter)
{
    const long long issueId = requisitionOf(draft, stored);
    // Without a requisition the counter is not touched and the answer is false; checkRequisition()
    // tells that case apart by asking for the id again.
    return issueId != 0 && counter.lock(conn_, issueId);
}

// The requisition as readRequisition read it (`found`) checked: there and
// audited; the issue's warehouse and department the requisition's; every
// copied line still a line of it with the line's material. Each draft line
// gets the requisition line it counts against.
BillOutcome MaterialIssueStore::checkRequisition(const MaterialIssueDraft &draft, const StoredDocument &stored,
                                                 const RequisitionIssueCounter &counter, bool found,
                                                 QVector<long long> &lineIds)
{
    // Gives each draft line an entry of 0, meaning no requisition line, so the early returns below
    // leave a list of the right length for the steps that read it.
    lineIds.fill(0, draft.lines.size());
    if (requisitionOf(draft, stored) == 0)
        return BillOutcome::done();
    if (!found || !counter.audited())
        return BillOutcome::told(kMaterialIssueRequisitionNotOpen).atField(MaterialIssueFields::requisition);
    if (!carriesSourceCode(draft.warehouse, counter.warehouse()))
        return BillOutcome::refused(kSourceWarehouseDiffers).atField(MaterialIssueFields::warehouse);
    if (!carriesSourceCode(draft.dept, counter.dept()))
        return BillOutcome::refused(kSourceDeptDiffers).atField(MaterialIssueFields::dept);
    // Only the stored issue has a requisition in this case; the draft's lines count against none
    // and their entries stay 0.
    if (draft.issueId == 0)
        return BillOutcome::done();
    // Lines typed by hand fill the open lines of their material one after
    // another, as the copied lines and the stored ones leave them. A save
    // that rewrites only some lines (stored.only) moves those alone: every
    // other line's stored line and new line would cancel out, and it keeps
    // the line it counts against.
    const Decimal sign(draft.red ? -1 : 1);
    // Starts by taking the stored lines back, then adds the copied ones. If a requisition line has
    // 10 requested and 6 issued, 4 of them by this issue, and the draft now says 5, pending is -4
    // + 5 = 1 and 3 remain open.
    std::map<long long, Decimal> pending;
    for (const StockLine &l : stored.lines)
        if (l.sourceLineId != 0)
            pending[l.sourceLineId] -= l.quantity;
    // All copied lines are counted before any typed line looks for a place; otherwise a typed line
    // could take a quantity that a copied line further down needs.
    for (int i = 0; i < draft.lines.size(); ++i)
        if (const MaterialIssueLine &l = draft.lines.at(i); l.issueSubId != 0 && writesLine(stored.only, i + 1))
            pending[l.issueSubId] += sign * l.quantity;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const MaterialIssueLine &l = draft.lines.at(i);
        const bool written = writesLine(stored.only, i + 1);
        // A line that is not rewritten is still checked if it names a requisition line, so a line
        // that has gone or changed material is noticed there too.
        const long long sub = written || l.issueSubId != 0 ? counter.lineFor(l.issueSubId, l.material, pending) : 0;
        if (sub < 0)
            return BillOutcome::refused(warehouseLineMessage(i + 1, kMaterialIssueRequisitionLineChanged))
                .atCell(i + 1, QStringLiteral("001"));
        // Adds a typed line at once so the next one sees it. With open lines of 10 and 5 for a
        // material, typed lines of 10 and 5 go to the first and the second.
        if (written && l.issueSubId == 0 && sub != 0)
            pending[sub] += sign * l.quantity;
        lineIds[i] = written ? sub : l.issueSubId;
    }
    return BillOutcome::done();
}

// Builds the header row from the shared columns plus those of an issue. save() passes its working
// copy, so what is written into the draft here does not reach the operator's draft if a later step
// fails.
long long MaterialIssueStore::writeHeader(MaterialIssueDraft &draft, int year, int period)
{
    const bool fromRequisition = draft.issueId != 0;
    QVariantMap header = warehouseHeaderRow(draft, year, period, kMaterialIssueOperType, ctx_.operatorName);
    header.insert(QStringLiteral("InOutFlag"), 0);
    header.insert(QStringLiteral("IssueID"), draft.issueId);
    // A number without a requisition id is not stored, so the two columns cannot disagree about
    // whether there is a requisition.
    header.insert(QStringLiteral("IssueNum"), fromRequisition ? draft.issueNum.trimmed() : QString());
    header.insert(QStringLiteral("IssueUse"), draft.issueUse.trimmed());
    header.insert(QStringLiteral("PersonCode"), draft.person.trimmed());
    // A saved issue is stored without an auditor.
    header.insert(QStringLiteral("KFChecker"), QString());
    return writeWarehouseHeader(conn_, kMaterialIssueBillCode, draft.id, draft.rowVer, draft.warehouse, header,
                                draft.number);
}

void MaterialIssueStore::writeLines(long long id, const MaterialIssueDraft &draft, const QVector<long long> &lineIds,
                                    int &lineNo, const std::optional<QVector<int>> &only)
{
    // The draft holds positive quantities, so the sign is applied at writing: a red line of 3.5 is
    // stored as -3.5. The index `i` counts from 0 and matches lineIds, whose value() gives 0 for a
    // missing entry.
    const Decimal sign(draft.red ? -1 : 1);
    writeIssueLines(conn_, id, draft, lineNo, only, [&](QVariantMap &row, int i, const MaterialIssueLine &l) {
        row.insert(QStringLiteral("FactIssueQuan"), (sign * l.quantity.rounded(kQuantityScale)).toVariant());
        row.insert(QStringLiteral("CostObjectCode"), l.costObject.trimmed());
        row.insert(QStringLiteral("ProjectCode"), l.project.trimmed());
        row.insert(QStringLiteral("IssueSubID"), lineIds.value(i));
    });
}

// Saves a new or changed issue. The callbacks share local variables by reference: readSources
// fills the counter and requisitionFound, checkSources uses both to fill lineIds, and stockLines
// and writeLines read lineIds. They therefore depend on being called in that order, and the locals
// must live until saveWarehouseDocument() returns.
BillOutcome MaterialIssueStore::save(MaterialIssueDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;

    // The result is built up in this copy, so a refused or failed save leaves the operator's draft
    // with its old id, version and lines.
    MaterialIssueDraft next = draft;
    RequisitionIssueCounter counter;
    StockPosting posting(conn_, counter.rule());
    QVector<long long> lineIds;
    WarehouseSaveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.kept = draft.kept;
    steps.checkLines = [&] { return checkLines(draft); };
    steps.sourceColumn = QStringLiteral("IssueID");
    bool requisitionFound = false;
    steps.billCode = kMaterialIssueBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(header, &draft); };
    steps.readSources = [&](const StoredDocument &stored) {
        requisitionFound = readRequisition(draft, stored, counter);
    };
    steps.checkSources = [&](const StoredDocument &stored) {
        return checkRequisition(draft, stored, counter, requisitionFound, lineIds);
    };
    steps.stockLines = [&] {
        // Line numbers count from 1 and lineIds from 0, hence the minus one. The stored line's id
        // goes along with each stock line.
        return warehouseStockLines(draft.lines, [&](const MaterialIssueLine &l, int lineNo) {
            return warehouseStockLine(l, lineNo, draft.red, lineIds.value(lineNo - 1), l.storedSubId);
        });
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo, const std::optional<QVector<int>> &only) {
        writeLines(id, draft, lineIds, lineNo, only);
    };
    // Has to be called after the posting has run count(), since it judges the changes recorded
    // there.
    steps.checkLimits = [&] { return counter.checkLimits(ctx_.stockOptions[KF_Exceed] == 1); };
    steps.bookIn(draft.warehouse, draft.issueId, year, period);
    // Compares with the requisition line ids the draft was loaded with; lineIds is still empty at
    // this point because checkSources has not run.
    steps.asLoaded = linesChangedSinceLoad(
        draft,
        [&](const MaterialIssueLine &l, int lineNo) {
            return warehouseStockLine(l, lineNo, draft.red, l.issueSubId, l.storedSubId);
        },
        false);
    // A line that found no requisition line looks for one again in a rewrite.
    if (draft.issueId != 0)
        steps.storedUnlikeRewrite = QStringLiteral("IssueSubID = 0");
    long long version = -1;
    if (BillOutcome o = saveWarehouseDocument(conn_, posting, draft.id, steps, next.id, version); !o)
        return namingVanished(o);
    // Brings the copy in line with the new rows: each line takes the requisition line found for it
    // and its new stored number, so the next save starts from what is in the database.
    for (int i = 0; i < next.lines.size(); ++i) {
        next.lines[i].issueSubId = lineIds.value(i);
        next.lines[i].storedSubId = i + 1; // as written, numbered from 1
    }
    next.loadedLines = next.lines; // as stored now, under the new version
    return finishWarehouseSave(ctx_.operatorName, version, next, draft);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome MaterialIssueStore::editable(long long id)
{
    // An issue removed since it was loaded is told at 修改, before the
    // operator types a whole issue only for the save to refuse it.
    if (!conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).isValid())
        return BillOutcome::told(kMaterialIssueVanished).as(BillOutcome::Refusal::Gone);
    // An issue that exists can still be closed to editing by its stored state, which the shared
    // check judges for this operator.
    return storedWarehouseDocumentFrozen(conn_, id, ctx_.operatorCode);
}

// Deletes an issue through the shared removal, with the same counter and posting pair as a save.
// There is no draft to compare, so the stored header is judged by its state alone.
BillOutcome MaterialIssueStore::remove(long long id)
{
    RequisitionIssueCounter counter;
    StockPosting posting(conn_, counter.rule());
    WarehouseRemoveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.sourceColumn = QStringLiteral("IssueID");
    steps.billCode = kMaterialIssueBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(header, nullptr); };
    // What the stored lines added to their requisition lines is taken back
    // by the counter with the reversal; the requisition is locked first.
    steps.lockSource = [&](long long issueId) { counter.lock(conn_, issueId); };
    return namingVanished(removeWarehouseDocument(conn_, posting, id, steps));
}

// ---------------------------------------------------------------- audit, unaudit

BillOutcome MaterialIssueStore::audit(long long id)
{
    return namingVanished(auditWarehouseDocument(conn_, auditRules(), id));
}

BillOutcome MaterialIssueStore::unaudit(long long id)
{
    return namingVanished(unauditWarehouseDocument(conn_, auditRules(), id));
}

// Audit and unaudit share these rules, so both ask for the same right.
WarehouseAuditRules MaterialIssueStore::auditRules() const
{
    return WarehouseAuditRules{.billCode = kMaterialIssueBillCode,
                               .right = kRightMaterialOutCheck,
                               .operatorCode = ctx_.operatorCode,
                               .operatorName = ctx_.operatorName};
}

} // namespace ly
