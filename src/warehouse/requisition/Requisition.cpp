/*
 * Keeps material requisitions in the database: a header in Kf_IssueMain with its lines in
 * Kf_IssueSub, loaded as a draft, saved, deleted, audited and unaudited. A save first checks the
 * draft without a transaction, then writes it in one that repeats the checks others could have
 * overtaken. Each changing action on a stored requisition guards its period before locking its
 * header, then compares the two readings, because the row may change between them. An audit adds
 * the open quantities to the materials' AllocateStorage and an unaudit takes them off. Audited
 * requisitions refuse edits and deletion, so the lines behind a reservation stay as they were.
 */
#include "warehouse/requisition/Requisition.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowVersion.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QHash>
#include <QSet>

namespace ly {

namespace {

const QString kHeaderTable = QStringLiteral("Kf_IssueMain");
const QString kIdColumn = QStringLiteral("IssueMainId");

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
const QString kStateFailed = QStringLiteral("操作过程中出现未知错误,程序自动恢复操作前状态!");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kNoDate = QStringLiteral("单据日期不能为空!");
const QString kSaved = QStringLiteral("单据存盘完毕! 单据号:");
const QString kUnknownMaterial = QStringLiteral("此物料编码不存在!");
const QString kQuantityNotPositive = QStringLiteral("请领数量必须大于零!");
const QString kMoneyNegative = QStringLiteral("数量为正值,金额不允许为负值!");
const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
const QString kHeaderOutOfRange = QStringLiteral("单据表头录入数据超出允许范围!");
// %1 takes the line's number, counted from 1.
const QString kLineOutOfRange = QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!");

// A line's open quantity, what an audited requisition reserves of it.
const QString kOpenQuantity =
    QStringLiteral("CASE WHEN s.IssueQuan > s.factIssueQuan THEN s.IssueQuan - s.factIssueQuan ELSE 0 END");

// A stored zero loads as an empty text. A column rule that refuses empty cells therefore refuses a
// loaded zero as well.
QString numberCell(const RecordSet &rs, QStringView column)
{
    const Decimal v = rs.dec(column);
    return v.isZero() ? QString() : v.toString();
}

// A missing or invalid date gives an empty text, which checkDraft refuses as a document without a
// date.
QString dateText(const RecordSet &rs, QStringView column)
{
    const QDate d = rs.date(column);
    return d.isValid() ? d.toString(u"yyyy-MM-dd") : QString();
}

} // namespace

// ---------------------------------------------------------------- records

QString RequisitionHeader::fieldText(int index) const
{
    // `text` and `tag` run in parallel by field index: the text shown and the code behind it. An
    // index outside the range gives an empty string instead of reading past the array.
    return index >= 0 && index < RequisitionFieldCount ? text[index] : QString();
}

QString RequisitionHeader::fieldTag(int index) const
{
    return index >= 0 && index < RequisitionFieldCount ? tag[index] : QString();
}

// Both arrays are written together, so a new text does not keep the code of the one before it. An
// index out of range changes nothing.
void RequisitionHeader::setField(int index, const QString &t, const QString &g)
{
    if (index < 0 || index >= RequisitionFieldCount)
        return;
    text[index] = t;
    tag[index] = g;
}

// The codes are the ones lineField maps to members, and a column added in one place needs the
// other too. The last two carry the codes of the cost object and the project, whose names stand in
// 008 and 009.
const QStringList &requisitionColumnCodes()
{
    static const QStringList codes{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                   QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                   QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("009"),
                                   QStringLiteral("901"), QStringLiteral("902")};
    return codes;
}

namespace {

// The single mapping from column code to member, shared by reading and writing. An unknown code
// gives nullptr, and both callers test for it.
QString *lineField(RequisitionLine &l, QStringView code)
{
    if (code == u"001") return &l.MNumber;
    if (code == u"002") return &l.MName;
    if (code == u"003") return &l.Model;
    if (code == u"004") return &l.PrimaryUnitName;
    if (code == u"005") return &l.IssueQuan;
    if (code == u"006") return &l.Price;
    if (code == u"007") return &l.IssueMoney;
    if (code == u"008") return &l.CostObjectName;
    if (code == u"009") return &l.ProjectName;
    if (code == u"901") return &l.CostObjectCode;
    if (code == u"902") return &l.ProjectCode;
    return nullptr;
}

} // namespace

QString RequisitionLine::cell(QStringView code) const
{
    // The cast lets the const reader use the same mapping; the result is held as a pointer to
    // const, so the line is not changed through it.
    const QString *f = lineField(const_cast<RequisitionLine &>(*this), code);
    return f ? *f : QString();
}

// False means the code belongs to no column and the line is unchanged.
bool RequisitionLine::setCell(QStringView code, const QString &t)
{
    QString *f = lineField(*this, code);
    if (!f)
        return false;
    *f = t;
    return true;
}

RequisitionContext RequisitionContext::fromSession()
{
    return {DocumentContext::fromSession()};
}

// ---------------------------------------------------------------- shared with the material issue

RequisitionState lockRequisition(Connection &conn, long long id, const std::optional<QString> &rangeOf)
{
    // Without an operator to judge, the flag is the constant 1 and inRange comes back true. With
    // one, his right on the warehouse is read in the same statement that locks the row, so the
    // right and the warehouse belong together.
    const QueryCondition range = rangeOf ? operatorWarehousesFlag({QStringLiteral("Whcode")}, *rangeOf)
                                         : QueryCondition{QStringLiteral("1"), {}};
    // The range's arguments go before the id because its condition stands in the SELECT list,
    // ahead of the WHERE. The lock lasts as long as the caller's transaction, so what is decided
    // on this state holds until the commit.
    RecordSet rs = conn.query(QStringLiteral("SELECT mrpflag, Checker, ChalkItupMan, Whcode, BillNum, RowVer, Kjyear, "
                                             "Period, BillDate, %1 AS InRange FROM Kf_IssueMain WHERE IssueMainId = ?")
                                      .arg(range.sql) +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    RequisitionState s;
    if (rs.recordCount() == 0)
        return s;
    rs.moveFirst();
    s.exists = true;
    s.passedIn = rs.toInt(u"mrpflag") != 0;
    s.checker = rs.trimmed(u"Checker");
    s.posted = rs.trimmed(u"ChalkItupMan");
    s.whCode = rs.trimmed(u"Whcode");
    s.billNum = rs.trimmed(u"BillNum");
    s.rowVersion = rs.toInt64(u"RowVer");
    s.inRange = rs.toInt(u"InRange") != 0;
    // The stored year, period and date go into the state too, for requireGuardedRequisition to
    // compare with the booking that was guarded before this lock.
    readStoredPeriod(rs, s);
    return s;
}

// Where a requisition keeps its period, date and warehouse. The period guard of every action here
// and the save's first reading use this one description, so they speak of the same columns.
const BookingColumns kRequisitionBooking{QStringLiteral("Kf_IssueMain"), QStringLiteral("IssueMainId"),
                                         QStringLiteral("Kjyear"),       QStringLiteral("Period"),
                                         QStringLiteral("BillDate"),     QStringLiteral("Whcode")};

// Called before the header is locked, in the order a period close takes its locks. The result
// describes the row as it was then and counts only once requireGuardedRequisition has compared it
// with the locked state.
GuardedBooking guardRequisitionPeriod(Connection &conn, long long id)
{
    return guardStoredStockBooking(conn, kRequisitionBooking, id);
}

// Between the guard and the header's lock another save may have moved the requisition to a new
// date or warehouse. The verdict would then be about a period it no longer belongs to, so the two
// bookings must agree before the verdict is used.
void requireGuardedRequisition(const GuardedBooking &guarded, const RequisitionState &state)
{
    requireSameBooking(guarded.booking, DocumentBooking{state.exists, state.year, state.period, state.date, state.whCode});
}

// One issue naming the requisition is enough, hence the limit. A query without a row gives an
// invalid value, which reads as not used.
bool requisitionUsed(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE IssueID = ?") + Dialect::limit(1), {id})
        .isValid();
}

// ---------------------------------------------------------------- the store

RequisitionStore::RequisitionStore(Connection &conn, RequisitionContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// Gives nullopt when the view has no row for the id. The view repeats the header on each line's
// row, so the header is taken from the first row and the lines from all of them.
std::optional<RequisitionDraft> RequisitionStore::load(long long id)
{
    // The version first: a save between the two reads then refuses this
    // copy's edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_IssueApply WHERE IssueMainId = ? ORDER BY IssueSubId"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    RequisitionDraft d;
    d.id = id;
    d.rowVersion = version;
    rs.moveFirst();
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    d.passedIn = rs.toInt(u"mrpflag") != 0;
    RequisitionHeader &h = d.header;
    h.setField(ReqFieldNumber, t(u"BillNum"));
    // A field with a code gets the name as its text and the code as its tag. The save writes the
    // tag, so a name loaded without its code would be stored as none.
    h.setField(ReqFieldWarehouse, t(u"WhName"), t(u"WhCode"));
    h.setField(ReqFieldDate, dateText(rs, u"BillDate"));
    h.setField(ReqFieldDept, t(u"DeptName"), t(u"DeptCode"));
    h.setField(ReqFieldUse, t(u"IssueUseName"), t(u"IssueUse"));
    h.setField(ReqFieldRemark, t(u"Remark"));
    h.setField(ReqFieldPosted, t(u"ChalkItupMan"));
    h.setField(ReqFieldChecker, t(u"Checker"));
    h.setField(ReqFieldMaker, t(u"Maker"));
    h.setField(ReqFieldPerson, t(u"PersonName"), t(u"PersonCode"));
    // The loop starts on the row the header was read from, so that row's line is taken as well.
    // IssueSubId is numbered from 1 by each save, and ordering by it brings the lines back in the
    // order they were saved.
    for (; !rs.eof(); rs.moveNext()) {
        RequisitionLine l;
        l.MNumber = t(u"MNumber");
        l.MName = t(u"MName");
        l.Model = t(u"Model");
        l.PrimaryUnitName = t(u"PrimaryUnitName");
        l.IssueQuan = numberCell(rs, u"IssueQuan");
        l.Price = numberCell(rs, u"Price");
        l.IssueMoney = numberCell(rs, u"IssueMoney");
        l.CostObjectName = t(u"CostObjectName");
        l.ProjectName = t(u"ProjectName");
        l.CostObjectCode = t(u"CostObjectCode");
        l.ProjectCode = t(u"ProjectCode");
        d.lines.append(l);
    }
    return d;
}

// ---------------------------------------------------------------- save

BillOutcome RequisitionStore::save(RequisitionDraft &draft, SaveMode mode, const RequisitionSaveRules &rules,
                                   const std::function<bool(RequisitionDraft &)> &headerFieldChecks)
{
    // The draft's id, version and number change only after the commit inside write. A refused or
    // failed save leaves them as they were, and the operator can correct the draft and save again.
    try {
        int year = 0, period = 0;
        if (BillOutcome o = checkDraft(draft, rules, headerFieldChecks, year, period); !o)
            return o;
        return write(draft, mode, year, period);
    } catch (const std::exception &e) {
        return saveFailure(e, 0, kSaveFailed);
    }
}

BillOutcome RequisitionStore::checkDraft(RequisitionDraft &draft, const RequisitionSaveRules &rules,
                                         const std::function<bool(RequisitionDraft &)> &headerFieldChecks,
                                         int &year, int &period)
{
    // The callback may change the draft, so it runs before anything is read from it. When it
    // fails, the outcome carries no message, and telling the operator is left to the callback.
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    const RequisitionHeader &h = draft.header;
    // The first refusal ends the checks, so their order decides what the operator is told:
    // required fields, then the date, its period, the warehouse's close, the remark and at last
    // the lines.
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&h](int i) { return h.fieldText(i); }); !o)
        return o;
    const QString dateText = h.fieldText(ReqFieldDate);
    if (dateText.isEmpty())
        return BillOutcome::refused(kNoDate).atField(ReqFieldDate);
    // Trimmed before parsing, whereas the emptiness test above takes the text as it is: a date of
    // blanks is told as invalid rather than missing.
    const QDate date = parseDocumentDate(dateText.trimmed());
    if (!date.isValid())
        return BillOutcome::refused(invalidDateMessage(ctx_.businessDate)).atField(ReqFieldDate);
    const PeriodResult p = checkStockDocumentPeriod(conn_, date); // tells the operator itself
    if (!p.isOpen())
        return BillOutcome::silent().atField(ReqFieldDate);
    // Read without a lock, as a quick answer for the operator. A close may still commit after it,
    // so write asks again through guardStockPeriod inside its transaction.
    if (WarehouseClosedInPeriod(conn_, h.fieldTag(ReqFieldWarehouse).trimmed(), p.year, p.period))
        return BillOutcome::told(kWarehouseClosedMessage);
    // A remark the header cannot hold is told at its field, not by the write.
    if (!rowFitsColumns(conn_.catalog().table(kHeaderTable),
                        {{QStringLiteral("Remark"), h.fieldText(ReqFieldRemark).trimmed()}}))
        return BillOutcome::refused(kHeaderOutOfRange).atField(ReqFieldRemark);
    if (BillOutcome o = checkLines(draft, rules.columns); !o)
        return o;
    // Handed out once every check has passed; a refused draft leaves the caller's zeros in place.
    year = p.year;
    period = p.period;
    return BillOutcome::done();
}

// Goes through the lines in order and stops at the first failure, pointing at its line and, where
// one cell is to blame, at its column. Within a line the column rules come first, then the
// material, the numbers, their signs and their digits. The quantity is judged after rounding: with
// two quantity decimals, 0.004 becomes 0.00 and is refused.
BillOutcome RequisitionStore::checkLines(const RequisitionDraft &draft, const QVector<LineColumnRule> &rules)
{
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kNoLines).atGrid();
    // Codes the lines' columns cannot hold (too long, a NUL) are told at
    // their line before they are looked up.
    const TableDef *lineTable = conn_.catalog().table(u"Kf_IssueSub");
    // This pass covers all lines before the material query, so no code that its column could not
    // hold is sent as a parameter. Messages and cells count lines from 1, hence i + 1.
    for (int i = 0; i < draft.lines.size(); ++i) {
        const RequisitionLine &l = draft.lines.at(i);
        if (!rowFitsColumns(lineTable, {{QStringLiteral("MNumber"), l.MNumber.trimmed()},
                                        {QStringLiteral("CostobjectCode"), l.CostObjectCode.trimmed()},
                                        {QStringLiteral("ProjectCode"), l.ProjectCode.trimmed()}}))
            return BillOutcome::refused(kLineOutOfRange.arg(i + 1)).atCell(i + 1);
    }
    // The materials of all lines at once: which of them are there. One
    // stopped since is the cell's refusal of a material entered, which the
    // save confirms with the cells kept; a line stored before keeps its own.
    QVariantList codes;
    // Codes are asked once whatever their case: lines with "A1", "a1 " and "B2" send two
    // parameters, "A1" and "B2".
    QSet<QString> asked;
    for (const RequisitionLine &l : draft.lines)
        if (const QString c = l.MNumber.trimmed(); !c.isEmpty() && !asked.contains(c.toLower())) {
            asked.insert(c.toLower());
            codes.append(c);
        }
    // With no codes at all the query is skipped, since there is nothing to list. The set stays
    // empty, and the loop below then finds each material unknown.
    QSet<QString> known;
    if (!codes.isEmpty()) {
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN ") +
                                       Dialect::inList(int(codes.size())),
                                   codes);
        // Stored codes are trimmed and lowered like the typed ones are at the comparison, so "a1"
        // on a line matches a returned "A1".
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            known.insert(rs.trimmed(u"MNumber").toLower());
    }
    static const QVector<std::pair<QString, QString>> numberCells{
        {QStringLiteral("005"), QStringLiteral("数量")},
        {QStringLiteral("006"), QStringLiteral("单价")},
        {QStringLiteral("007"), QStringLiteral("金额")},
    };
    int n = 0;
    for (const RequisitionLine &l : draft.lines) {
        ++n;
        for (const LineColumnRule &r : rules) {
            const QString text = l.cell(r.code).trimmed();
            // Rule 1 refuses a cell without text, and rule 2 also one whose number is zero: "0.00"
            // passes under 1 and fails under 2. Other values of the rule demand nothing.
            const bool fails = (r.notAllowEmpty == 1 && text.isEmpty()) ||
                               (r.notAllowEmpty == 2 && leadingDecimal(text).isZero());
            if (fails)
                return BillOutcome::refused(lineMessage(n, r.emptyMessage)).atCell(n, r.code);
        }
        // A blank code was not asked for and so is not in the set: the line is refused here even
        // when no column rule requires the material.
        if (!known.contains(l.MNumber.trimmed().toLower()))
            return BillOutcome::refused(lineMessage(n, kUnknownMaterial)).atCell(n, QStringLiteral("001"));
        // Must stay ahead of the sign checks below and of write, which use storedNumber's result
        // without testing it. A text that is no number gives an empty result, and using that would
        // be undefined.
        for (const auto &[code, caption] : numberCells)
            if (!storedNumber(l.cell(code)))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(caption))).atCell(n, code);
        // A request for nothing (or a negative one) would reserve nothing or
        // give stock back on the audit; one that is nothing at the account's
        // digits is none.
        if (storedNumber(l.IssueQuan)->rounded(ctx_.quantityDecimals) <= Decimal(0))
            return BillOutcome::refused(lineMessage(n, kQuantityNotPositive)).atCell(n, QStringLiteral("005"));
        // The quantity is above zero by now. An amount of zero is accepted; one below zero is not.
        if (*storedNumber(l.IssueMoney) < Decimal(0))
            return BillOutcome::refused(lineMessage(n, kMoneyNegative)).atCell(n, QStringLiteral("007"));
        // Stored as typed: a figure its cell would not take is refused, never rounded.
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions()); !o)
            return o;
    }
    return BillOutcome::done();
}

// Writes a checked draft in one transaction. Locks come in a fixed order, periods before the
// header, and refusals are told after the locks they depend on. A return before the commit leaves
// the database as it was, so each refusal can simply return.
BillOutcome RequisitionStore::write(RequisitionDraft &draft, SaveMode mode, int year, int period)
{
    const RequisitionHeader &h = draft.header;
    // A code counts only while its field shows text. If the department was emptied but its tag
    // still holds "D01", an empty code is stored.
    const auto codeOrNone = [&h](int field) {
        return h.fieldText(field).trimmed().isEmpty() ? QString() : h.fieldTag(field).trimmed();
    };
    // Year and period are the values the checks found and are replaced below by those read under
    // the lock. The maker is the operator who saves, on an edit as well as on a new requisition.
    QVariantMap header{
        {QStringLiteral("BillCode"), kRequisitionBillCode},
        {QStringLiteral("Whcode"), h.fieldTag(ReqFieldWarehouse).trimmed()},
        {QStringLiteral("BillDate"), parseDocumentDate(h.fieldText(ReqFieldDate).trimmed())},
        {QStringLiteral("Kjyear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("DeptCode"), codeOrNone(ReqFieldDept)},
        {QStringLiteral("IssueUse"), codeOrNone(ReqFieldUse)},
        {QStringLiteral("Remark"), h.fieldText(ReqFieldRemark).trimmed()},
        {QStringLiteral("PersonCode"), codeOrNone(ReqFieldPerson)},
        {QStringLiteral("Maker"), ctx_.operatorName},
    };
    // Worked on as local copies, so that a transaction that fails leaves the draft without an id
    // or number that was not stored.
    long long id = draft.id;
    QString number = h.fieldText(ReqFieldNumber).trimmed();
    // Still 0 if the failure comes before the lines are written, in which case saveFailure is
    // given no line to name.
    int lineNo = 0;
    long long version = -1;
    try {
        Transaction t(conn_);
        // An edit neither out of a closed period nor into one: the stored
        // requisition's period, then the new date's, whose close may have
        // committed since the checks (the calendar rows share-locked, so
        // that a close waits for the save under way or the save for it).
        // Both periods and both warehouses are locked before the header, in
        // the order a close takes them.
        const QDate date = parseDocumentDate(h.fieldText(ReqFieldDate).trimmed());
        const QString warehouse = h.fieldTag(ReqFieldWarehouse).trimmed();
        GuardedBooking booked;
        // A new requisition has no stored booking, so the new date's period is the only one to
        // guard for it.
        if (mode != SaveMode::New) {
            // Read without the header's lock, just to learn which period and warehouse to lock
            // first. editableVerdict later compares it with the locked row.
            const DocumentBooking stored = readDocumentBooking(conn_, kRequisitionBooking, id);
            // An edit can leave one period and enter another: moving a requisition from a March
            // date to an April one needs both months open. The new one is asked for by its date,
            // with year and period left at 0.
            lockPeriodsFirst(conn_, CloseModule::Stock, {wantedPeriodOf(stored), WantedPeriod{0, 0, date}},
                             {stored.warehouse, warehouse});
            booked = guardStoredStockBooking(conn_, stored);
        }
        // The new date's rows are read with the stored one's, before the
        // header (the order a close takes its locks); their verdict is told
        // after the header's.
        LockedPeriod p;
        const BillOutcome newPeriod = guardStockPeriod(conn_, date, {warehouse}, &p);
        // The operator's range on the warehouse saved into, as the lock read
        // it where an edit keeps its warehouse.
        bool inRange = true;
        if (mode != SaveMode::New) {
            // Ties the edit to the version the draft was loaded with. Without it, a copy loaded
            // before someone else's save would replace that save's lines with older ones.
            if (!claimRowVersion(conn_, kHeaderTable, kIdColumn, id, draft.rowVersion))
                return BillOutcome::told(kRequisitionVanishedMessage).as(BillOutcome::Refusal::Gone);
            const EditableRows stored = readEditable(id);
            if (BillOutcome o = editableVerdict(stored, booked); !o)
                return o;
            // With the warehouse unchanged apart from case, as "w1" and "W1", editableVerdict has
            // already refused an operator without a right on it. A different warehouse needs its
            // own question, since the stored one's right says nothing about it.
            inRange = stored.state.whCode.compare(warehouse, Qt::CaseInsensitive) == 0 ||
                      operatorMayUseWarehouses(conn_, ctx_.operatorCode, {warehouse});
        } else {
            inRange = operatorMayUseWarehouses(conn_, ctx_.operatorCode, {warehouse});
        }
        if (!inRange)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(ReqFieldWarehouse);
        // When the date's period is not open, the refusal points at the date field. When the
        // period is open, the refusal has another cause, and it is returned without a field.
        if (!newPeriod)
            return p.isOpen() ? newPeriod : BillOutcome(newPeriod).atField(ReqFieldDate);
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        // The locked reading replaces the one made by the checks: this is the period the
        // transaction holds against a close.
        header.insert(QStringLiteral("Kjyear"), p.year);
        header.insert(QStringLiteral("Period"), p.period);
        // Number and id are taken after the verdicts on period, range and kept rows, so a save
        // they refuse takes neither.
        if (mode == SaveMode::New) {
            const NewBill taken = takeNewBill(conn_, kRequisitionBillCode);
            number = taken.number;
            id = taken.id;
            header.insert(kIdColumn, id);
            header.insert(QStringLiteral("BillNum"), number);
            conn_.insertRow(kHeaderTable, header);
        } else {
            header.insert(QStringLiteral("BillNum"), number);
            conn_.updateRow(kHeaderTable, {{kIdColumn, id}}, header);
            conn_.execute(QStringLiteral("DELETE FROM Kf_IssueSub WHERE IssueMainId = ?"), {id});
        }

        static const QString insertHead = QStringLiteral(
            "INSERT INTO Kf_IssueSub (IssueSubId, IssueMainId, MNumber, IssueQuan, Price, IssueMoney, "
            "ProjectCode, CostobjectCode) VALUES ");
        // The number of columns in insertHead. The values below must follow the same order, eight
        // to a line, so 3 lines give 24; a new column changes the head, the width and the values
        // together.
        constexpr int width = 8;
        QVariantList rows;
        rows.reserve(qsizetype(width) * draft.lines.size());
        int n = 0;
        for (const RequisitionLine &l : draft.lines) {
            ++n;
            // The line's place serves as its IssueSubId, unique just within its requisition. The
            // numbers are used without a test because checkLines has refused every line where one
            // of them could not be read.
            rows << n << id << l.MNumber.trimmed() << storedNumber(l.IssueQuan)->toVariant()
                 << storedNumber(l.Price)->toVariant() << storedNumber(l.IssueMoney)->toVariant()
                 << l.ProjectCode.trimmed() << l.CostObjectCode.trimmed();
        }
        insertLineValues(conn_, insertHead, width, rows, lineNo);
        // Read before the commit, while the row is still this transaction's own. Read afterwards,
        // it could be the version of another's later save, and the next edit would then overwrite
        // that save unnoticed.
        version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
    } catch (const std::exception &e) {
        return saveFailure(e, lineNo, kSaveFailed);
    }
    // Past the commit the draft takes what was stored, so that saving it again as an edit finds
    // its row and its version.
    draft.id = id;
    draft.rowVersion = version;
    draft.header.setField(ReqFieldNumber, number);
    draft.header.setField(ReqFieldMaker, ctx_.operatorName);
    return BillOutcome::done(kSaved + number);
}

// The edit lock's refusals in their order, for a requisition that exists.
BillOutcome RequisitionStore::editableUnderLock(long long id, const RequisitionState &state)
{
    // The first reason that applies is the one told. editableVerdict repeats these tests in the
    // same order on rows already read, so a change to one belongs in the other too.
    if (state.passedIn)
        return BillOutcome::told(kRequisitionPassedEditMessage);
    if (state.audited() || !state.posted.isEmpty())
        return BillOutcome::told(kRequisitionAuditedEditMessage);
    // Asked last, so the query for issues runs just for a requisition that nothing else refuses.
    if (requisitionUsed(conn_, id))
        return BillOutcome::told(kRequisitionUsedMessage);
    return BillOutcome::done();
}

// An early answer before the operator starts to edit. It takes no lock and does not ask about the
// period, so its yes can be outdated by the time of the save, and both save and remove judge again
// under the lock.
BillOutcome RequisitionStore::checkEditable(long long id)
{
    try {
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("Whcode")}, ctx_.operatorCode);
        RecordSet rs = conn_.query(QStringLiteral("SELECT mrpflag, Checker, ChalkItupMan, %1 AS InRange FROM Kf_IssueMain "
                                                  "WHERE IssueMainId = ?")
                                       .arg(range.sql),
                                   range.args + QVariantList{id});
        if (rs.recordCount() == 0)
            return BillOutcome::told(kRequisitionVanishedMessage).as(BillOutcome::Refusal::Gone);
        rs.moveFirst();
        if (rs.toInt(u"InRange") == 0)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        // Filled with just the fields editableUnderLock reads. The period, warehouse and version
        // stay unset, so this state does not suit requireGuardedRequisition.
        RequisitionState s;
        s.exists = true;
        s.passedIn = rs.toInt(u"mrpflag") != 0;
        s.checker = rs.trimmed(u"Checker");
        s.posted = rs.trimmed(u"ChalkItupMan");
        return editableUnderLock(id, s);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kStateFailed));
    }
}

// The requisition locked and found editable, its period (`booked`, guarded
// before the lock) still open.
BillOutcome RequisitionStore::lockEditable(long long id, const GuardedBooking &booked, RequisitionState &state)
{
    // The state is handed out before the verdict, so the caller has it on a refusal too.
    const EditableRows rows = readEditable(id);
    state = rows.state;
    return editableVerdict(rows, booked);
}

// What the edit lock judges, read before it decides. Whether an issue draws
// on the requisition is asked after the header's lock, so that an issue
// committed while this action waited for it is seen.
RequisitionStore::EditableRows RequisitionStore::readEditable(long long id)
{
    // Issues are not asked about for a requisition that is gone; `used` then stays unread, since
    // editableVerdict returns on the missing row first.
    EditableRows rows;
    rows.state = lockRequisition(conn_, id, ctx_.operatorCode);
    if (rows.state.exists)
        rows.used = requisitionUsed(conn_, id);
    return rows;
}

// editableUnderLock's refusals, in its order, on those rows; then the
// period's.
BillOutcome RequisitionStore::editableVerdict(const EditableRows &rows, const GuardedBooking &booked)
{
    const RequisitionState &state = rows.state;
    if (!state.exists)
        return BillOutcome::told(kRequisitionVanishedMessage).as(BillOutcome::Refusal::Gone);
    // Comes after the test for a missing row and ahead of the refusals, so that nothing is told
    // from a booking that has changed since the guard.
    requireGuardedRequisition(booked, state);
    if (!state.inRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (state.passedIn)
        return BillOutcome::told(kRequisitionPassedEditMessage);
    if (state.audited() || !state.posted.isEmpty())
        return BillOutcome::told(kRequisitionAuditedEditMessage);
    if (rows.used)
        return BillOutcome::told(kRequisitionUsedMessage);
    // The period comes last: an audited requisition in a closed period is told as audited, not as
    // closed.
    return booked.verdict;
}

// ---------------------------------------------------------------- delete

BillOutcome RequisitionStore::remove(long long id)
{
    try {
        // The function is handed over whole because it may run again when the requisition moved
        // between guard and lock. The transaction is opened inside it, so each attempt starts with
        // fresh locks and a fresh reading.
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const GuardedBooking booked = guardRequisitionPeriod(conn_, id);
            RequisitionState state;
            if (BillOutcome o = lockEditable(id, booked, state); !o)
                return o;
            // The lines go before the header they name. No reservation has to be taken off,
            // because lockEditable has refused an audited requisition and an unaudited one
            // reserves nothing.
            conn_.execute(QStringLiteral("DELETE FROM Kf_IssueSub WHERE IssueMainId = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Kf_IssueMain WHERE IssueMainId = ?"), {id});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kDeleteFailed);
    }
}

// ---------------------------------------------------------------- audit and unaudit

// The reservation of every line's open quantity, added (audit) or taken off
// (unaudit) on its material: the materials locked in code order (with the
// lock their update takes, which documents inserting lines naming them never
// wait for), then one grouped relative update from the stored lines.
BillOutcome RequisitionStore::moveReservation(long long id, bool audit)
{
    // A line counts for what is still to be issued, and for nothing when more was issued than
    // asked. Two lines of one material, 10 with 4 issued and 5 with 7 issued, give 6 + 0, so an
    // audit adds 6 and an unaudit takes off 6. The sum is rounded to six digits.
    const Dialect &d = conn_.dialect();
    // Two audits with common materials would otherwise lock them in differing orders, one holding
    // M1 and waiting for M2, the other the reverse. Taking the locks by code first makes the
    // second wait instead of ending in a deadlock.
    if (d.isPostgres())
        conn_.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN "
                                   "(SELECT MNumber FROM Kf_IssueSub WHERE IssueMainId = ?) ORDER BY MNumber") +
                        d.forNoKeyUpdate(),
                    {id});
    // One row per material of the requisition with the sum of its lines.
    conn_.execute(QStringLiteral("UPDATE gy_material SET AllocateStorage = %1 FROM "
                                 "(SELECT s.MNumber AS m, %2 AS q FROM Kf_IssueSub s "
                                 "WHERE s.IssueMainId = ? GROUP BY s.MNumber) v "
                                 "WHERE gy_material.MNumber = v.m")
                      .arg(d.round(QStringLiteral("gy_material.AllocateStorage %1 v.q")
                                       .arg(audit ? QStringLiteral("+") : QStringLiteral("-")),
                                   6),
                           d.sum(kOpenQuantity, Dialect::kQuantityScale)),
                  {id});
    // There is no refusal to report: a failure leaves as an exception, which changeAudit turns
    // into its outcome.
    return BillOutcome::done();
}

// The period guarded first, then the state update takes the row lock
// (`takeRow` refuses when it took none); under it the period's verdict is
// told and the reservation moved.
BillOutcome RequisitionStore::changeAudit(long long id, bool audit, const std::function<BillOutcome()> &takeRow)
{
    // The path common to audit and unaudit; they differ in `takeRow`, which sets or clears the
    // checker, and in the direction of the reservation. Both changes are committed together, so a
    // checker is not stored without its reservation, nor removed while the reservation stays.
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const GuardedBooking booked = guardRequisitionPeriod(conn_, id);
            if (BillOutcome o = takeRow(); !o)
                return o;
            // The row is already held by the update, so this reads it as it now stands, with the
            // operator's range and the booking to compare with the guarded one.
            const RequisitionState taken = lockRequisition(conn_, id, ctx_.operatorCode);
            requireGuardedRequisition(booked, taken);
            // Refused, the update rolls back with the transaction.
            if (!taken.inRange)
                return BillOutcome::refused(kWarehouseOutOfRangeMessage);
            if (!booked.verdict)
                return booked.verdict;
            moveReservation(id, audit);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kStateFailed));
    }
}

BillOutcome RequisitionStore::audit(long long id)
{
    return changeAudit(id, true, [&] {
        // The guard and the lock in one: only an unaudited requisition that
        // was not passed in takes the auditor; a second audit finds it taken.
        const long long n = conn_.execute(QStringLiteral("UPDATE Kf_IssueMain SET Checker = ?, RowVer = RowVer + 1 "
                                                         "WHERE IssueMainId = ? AND Checker = '' AND mrpflag = 0"),
                                          {ctx_.operatorName, id});
        // One row changed means this call set the checker. With none, the row is read again to
        // find the reason.
        if (n == 1)
            return BillOutcome::done();
        // With the missing, out-of-range and passed-in cases told, a filled Checker is what is
        // left to explain the unmatched update. Of two audits at once, the second waits for the
        // first, matches nothing and is told that the requisition is audited already.
        const RequisitionState s = lockRequisition(conn_, id, ctx_.operatorCode);
        if (!s.exists)
            return BillOutcome::told(kRequisitionVanishedMessage).as(BillOutcome::Refusal::Gone);
        if (!s.inRange)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        if (s.passedIn)
            return BillOutcome::told(kRequisitionPassedAuditMessage);
        return BillOutcome::told(kAlreadyAudited);
    });
}

BillOutcome RequisitionStore::unaudit(long long id)
{
    return changeAudit(id, false, [&] {
        // The version rises with the state, so a draft loaded while the requisition was audited no
        // longer matches and must be loaded again before it is saved. The audit raises it
        // likewise.
        const long long n = conn_.execute(QStringLiteral("UPDATE Kf_IssueMain SET Checker = '', RowVer = RowVer + 1 "
                                                         "WHERE IssueMainId = ? AND Checker <> '' AND mrpflag = 0"),
                                          {id});
        // Asked under the row lock the update took (or, when it matched
        // nothing, for the refusal's wording): an issue that names the
        // requisition has locked it before writing IssueID and committed.
        if (n == 1)
            return requisitionUsed(conn_, id) ? BillOutcome::told(kRequisitionUsedUnauditMessage) : BillOutcome::done();
        // The update matched nothing: the requisition is gone, passed in or not audited. The tests
        // below choose the message, and the row's lock keeps the state from changing while they
        // run.
        const RequisitionState s = lockRequisition(conn_, id, ctx_.operatorCode);
        if (!s.exists)
            return BillOutcome::told(kRequisitionVanishedMessage).as(BillOutcome::Refusal::Gone);
        if (!s.inRange)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        // Asked ahead of the passed-in flag, so a requisition that an issue draws on is told as
        // used whichever of the other reasons applies too.
        if (requisitionUsed(conn_, id))
            return BillOutcome::told(kRequisitionUsedUnauditMessage);
        if (s.passedIn)
            return BillOutcome::told(kRequisitionPassedUnauditMessage);
        return BillOutcome::told(kNotAudited);
    });
}

} // namespace ly
