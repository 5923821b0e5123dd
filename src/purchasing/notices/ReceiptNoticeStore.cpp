#include "purchasing/notices/ReceiptNoticeStore.h"

#include "purchasing/plans/PurchasePlan.h"

#include "core/Conversions.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/PurchaseStateAction.h"
#include "purchasing/StoredFields.h"
#include "purchasing/notices/NoticeOnOrder.h"
#include "purchasing/notices/ReceiptNoticeLineRules.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/SourceHeader.h"

#include <QHash>
#include <QSet>
#include <map>

namespace ly {

namespace {

// Both kinds of notice share the tables; the bill code tells them apart.
const PurchaseDocumentTables kNoticeTables{QStringLiteral("Cg_PurReciptMain"), QStringLiteral("Cg_PurReciptSub"),
                                           QStringLiteral("PurReciptMainID"),  QStringLiteral("PurReciptNum"),
                                           QStringLiteral("Checker = '' AND ChalkitupMan = ''"),
                                           QStringLiteral("BillCode")};

const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kProcedure = QStringLiteral("Cg_sp_PurReciptAssociateOrderForm");


QString flagText(const RecordSet &rs, QStringView column)
{
    return rs.toInt(column) != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

int subScale(const Connection &conn, const QString &column)
{
    return purchaseColumnScale(conn, u"Cg_PurReciptSub", column);
}

QVariant idOrNull(const QString &tag)
{
    return tag.isEmpty() ? QVariant() : QVariant(leadingDecimal(tag).toInt64());
}

} // namespace

BillOutcome guardNoticePeriod(Connection &conn, const NoticeKind &kind, int year, int period)
{
    return guardPurchasePeriod(conn, year, period, kind.dateCaption);
}

bool noticeUsedByStock(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE ReceiptID = ?"), {id}).isValid();
}

BillOutcome checkNoticeHeaderForSave(Connection &conn, ReceiptNoticeDraft &draft, const ReceiptNoticeSaveRules &rules,
                                     const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks,
                                     int dateField, int accYear, const QString &dateCaption, int &year, int &period)
{
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&](int i) { return draft.header.t(i); }); !o)
        return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    const QDate date = parseDocumentDate(draft.header.t(dateField));
    const PeriodResult open = CheckPurchasePeriod(conn, date, accYear, dateCaption); // tells itself
    if (!open.isOpen())
        return BillOutcome::silent().atField(dateField);
    year = open.year;
    period = open.period;
    return BillOutcome::done();
}

void writeNoticeHeader(Connection &conn, QVariantMap &header, SaveMode mode, const QString &billCode, long long rowVer,
                       long long &id, QString &number, const std::function<void()> &beforeLinesGo)
{
    // An edit is conditional on the row version the window loaded.
    writePurchaseHeader(conn, kNoticeTables, billCode, mode, header, id, number, rowVer, beforeLinesGo);
}

ReceiptNoticeDraft loadedNoticeDraft(RecordSet &rs, long long id, const NoticeFieldIndexes &f)
{
    ReceiptNoticeDraft d;
    d.id = id;
    rs.moveFirst();
    d.rowVer = rs.toInt64(u"RowVer");
    d.header.set(f.date, storedPurchaseDate(rs, u"PurReciptDate"));
    setStoredFields(d.header, rs,
                    {{f.number, u"PurReciptNum"},
                     {f.plan, u"PurPlanNum", u"PurPlanMainID", true},
                     {f.order, u"OrderFormNum", u"OrderFormMainID", true},
                     {f.supplier, u"SupplierName", u"SupplierCode"},
                     {f.department, u"DeptName", u"DeptCode"},
                     {f.person, u"PersonName", u"PersonCode"},
                     {f.warehouse, u"WhName", u"WhCode"},
                     {f.inOutClass, u"InOutClassName", u"InOutClassCode"},
                     {f.transferWay, u"TransferWayName", u"TransferWayCode"},
                     {f.carrier, u"TranCompanyName", u"TranCompanyCode"},
                     {f.remark, u"Remark"},
                     {f.maker, u"Maker"},
                     {f.checker, u"Checker"},
                     {f.posted, u"ChalkitupMan"}});
    return d;
}

NoticeLineScales noticeLineScales(const Connection &conn)
{
    return {subScale(conn, QStringLiteral("Quantity")), subScale(conn, QStringLiteral("Price")),
            subScale(conn, QStringLiteral("PurReciptMoney"))};
}

ReceiptNoticeStore::ReceiptNoticeStore(Connection &conn, ReceiptNoticeContext ctx, const NoticeKind &kind)
    : conn_(conn), ctx_(std::move(ctx)), kind_(kind)
{
}

// ---------------------------------------------------------------- load

std::optional<ReceiptNoticeDraft> ReceiptNoticeStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ? "
                                              "ORDER BY PurReciptSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    ReceiptNoticeDraft d = loadedNoticeDraft(
        rs, id,
        {RnFieldDate, RnFieldNumber, RnFieldPlan, RnFieldOrder, RnFieldSupplier, RnFieldDepartment, RnFieldPerson,
         RnFieldWarehouse, RnFieldInOutClass, RnFieldTransferWay, RnFieldCarrier, RnFieldRemark, RnFieldMaker,
         RnFieldChecker, RnFieldPosted});
    ReceiptNoticeHeader &h = d.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    setStoredFields(h, rs, {{RnFieldPurType, u"PurTypeName", u"PurTypeCode"}});
    h.notCheck = rs.toInt(u"NotCheck") != 0;

    // A return notice shows its quantities as the operator typed them.
    const auto shown = [&](QStringView c) {
        return rs.isNull(c) ? QString() : plainNumberText(rs.dec(c) * Decimal(kind_.sign));
    };
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReceiptNoticeLine l;
        l.orderSubId = rs.isNull(u"OrderFormSubID") ? 0 : rs.toInt(u"OrderFormSubID");
        setStoredMaterialCells(l, rs);
        if (l.orderSubId > 0)
            l.sourceMaterial = l.material();
        l.storedSubId = rs.toInt64(u"PurReciptSubID");
        l.setCell(u"005", t(u"BatchNum"));
        l.setCell(u"006", shown(u"Quantity"));
        l.setCell(u"007", storedPurchaseNumber(rs, u"Price"));
        l.setCell(u"008", shown(u"PurReciptMoney"));
        l.setCell(u"009", storedPurchaseDate(rs, u"InvaildDate"));
        l.setCell(u"010", t(u"VehicleNum"));
        l.setCell(u"011", flagText(rs, u"IsCheck"));
        l.setCell(u"012", t(u"CheckResult"));
        l.setCell(u"013", t(u"GradeName"));
        l.setCell(u"014", t(u"pinpai"));
        l.setCell(u"015", t(u"fengzhuang"));
        l.setCell(u"016", t(u"baozhuang"));
        d.lines.append(std::move(l));
    }
    return d;
}

QString ReceiptNoticeStore::previewNumber()
{
    try {
        return NextBillNumber(conn_, kind_.billCode, NumberTake::Preview).number;
    } catch (const std::exception &) {
        return {};
    }
}

bool ReceiptNoticeStore::exists(long long id)
{
    return conn_.scalar(QStringLiteral("SELECT 1 FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).isValid();
}

// ---------------------------------------------------------------- checks

// ---------------------------------------------------------------- save

BillOutcome ReceiptNoticeStore::save(ReceiptNoticeDraft &draft, SaveMode mode, const ReceiptNoticeSaveRules &rules,
                                     const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkNoticeHeaderForSave(conn_, draft, rules, headerFieldChecks, RnFieldDate, ctx_.accYear,
                                                 kind_.dateCaption, year, period);
        !o)
        return o;
    if (BillOutcome o = checkPurchaseLines(conn_, draft.lines, rules.columns, ctx_.precisions(), RepeatTold::AtUpperLine); !o)
        return o;
    if (BillOutcome o = checkLineValues(draft); !o)
        return o;
    // A save that waited for another user's change to the stored document
    // runs again, and tells the document as that change left it.
    try {
        return againWhenMovedMeanwhile(conn_, [&] { return write(draft, mode, year, period); });
    } catch (const DocumentMovedMeanwhile &e) {
        return purchaseSaveFailure(e, 0, kNoticeSaveFailed, kNoticeFailureTexts);
    }
}

// What the lines' cells must hold to be stored as typed: numbers that read
// exactly (an expiry date entered is judged in the transaction, beside the
// stored lines: checkExpiriesEntered).
BillOutcome ReceiptNoticeStore::checkLineValues(const ReceiptNoticeDraft &draft)
{
    static const std::pair<int, const char16_t *> figures[] = {{5, u"数量"}, {6, u"单价"}, {7, u"金额"}};
    for (int i = 0; i < draft.lines.size(); ++i) {
        const ReceiptNoticeLine &l = draft.lines[i];
        for (const auto &[cell, caption] : figures)
            if (!storedNumber(l.cells[std::size_t(cell)]))
                return BillOutcome::refused(lineMessage(i + 1, notANumberMessage(QString::fromUtf16(caption))))
                    .atCell(i + 1, QStringLiteral("%1").arg(cell + 1, 3, 10, QLatin1Char('0')));
        // A price its cell refused for the amount it makes is refused again.
        if (std::optional<BillOutcome> o = lineAmountBeyondColumn(i + 1, *storedNumber(l.cells[5]),
                                                                  *storedNumber(l.cells[6]), QStringLiteral("008")))
            return *o;
    }
    return BillOutcome::done();
}

// The expiry cell's own check (a batch first, a date, not before the
// receipt date) on every line whose expiry was entered: each line of a new
// notice, a line entered into an edited one, and a stored line whose expiry
// is no longer the one its own stored line (by its PurReciptSubID, `stored`
// read under the notice's lock) holds, whatever the receipt date, the line's
// material or its batch has become since. Each stored line answers for the
// first line that shows it only, so that a copy of it is judged as entered.
// A notice changed since it was loaded (`asLoaded` false) is refused by its
// header's write; its stored lines are not the ones the operator saw, and
// judge nothing.
BillOutcome ReceiptNoticeStore::checkExpiriesEntered(const ReceiptNoticeDraft &draft, QHash<long long, QDate> stored,
                                                     bool asLoaded)
{
    if (!asLoaded)
        return BillOutcome::done();
    ReceiptNoticeLineRules rules(conn_, ctx_);
    QVector<ReceiptNoticeLine> checked = draft.lines; // the line check may clear what it refuses
    for (int i = 0; i < draft.lines.size(); ++i) {
        const ReceiptNoticeLine &l = draft.lines[i];
        const QString expiry = l.cells[8].trimmed();
        const auto was = l.storedSubId > 0 ? stored.find(l.storedSubId) : stored.end();
        bool kept = false;
        if (was != stored.end()) {
            kept = was->isValid() && *was == storedDate(expiry).value_or(QDate());
            stored.erase(was);
        }
        if (expiry.isEmpty() || kept)
            continue;
        if (BillOutcome o = rules.checkCell(checked, i, u"009", draft.header); !o)
            return o;
    }
    return BillOutcome::done();
}

QVariantMap ReceiptNoticeStore::headerColumns(const ReceiptNoticeDraft &draft, int year, int period) const
{
    const ReceiptNoticeHeader &h = draft.header;
    const QString planId = h.code(RnFieldPlan), orderId = h.code(RnFieldOrder);
    // Code columns: '' is written as NULL ("none") by the data layer.
    return {
        {QStringLiteral("PurReciptDate"), parseDocumentDate(h.t(RnFieldDate))},
        {QStringLiteral("PurPlanMainID"), idOrNull(planId)},
        {QStringLiteral("PurPlanNum"), planId.isEmpty() ? QVariant() : QVariant(h.t(RnFieldPlan))},
        {QStringLiteral("OrderFormMainID"), idOrNull(orderId)},
        {QStringLiteral("OrderFormNum"), orderId.isEmpty() ? QVariant() : QVariant(h.t(RnFieldOrder))},
        {QStringLiteral("SupplierCode"), h.code(RnFieldSupplier)},
        {QStringLiteral("PurTypeCode"), h.code(RnFieldPurType)},
        {QStringLiteral("DeptCode"), h.code(RnFieldDepartment)},
        {QStringLiteral("PersonCode"), h.code(RnFieldPerson)},
        {QStringLiteral("WhCode"), h.code(RnFieldWarehouse)},
        {QStringLiteral("InOutClassCode"), h.code(RnFieldInOutClass)},
        {QStringLiteral("TransferWayCode"), h.code(RnFieldTransferWay)},
        {QStringLiteral("TranCompanyCode"), h.code(RnFieldCarrier)},
        {QStringLiteral("NotCheck"), h.notCheck ? 1 : 0},
        {QStringLiteral("Remark"), h.t(RnFieldRemark)},
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("Maker"), h.t(RnFieldMaker)},
        {QStringLiteral("Checker"), QString()},
    };
}

const BookingColumns &noticeBooking()
{
    static const BookingColumns booking = purchaseBooking(QStringLiteral("Cg_PurReciptMain"), QStringLiteral("PurReciptMainID"));
    return booking;
}

namespace {

// The calendar row of `period` among the rows the notice's first read locked
// (`first` named it, as the notice's own period or in its `also`), so that
// the guard judges the row as locked and reads it no more; read and
// share-locked now where the first read locked nothing (SQLite, or a notice
// not found then).
LockedPeriod heldNoticePeriod(Connection &conn, const DocumentBooking &first, int year, int period)
{
    if (std::optional<LockedPeriod> own = heldPeriod(first, CloseModule::Purchase, year, period))
        return *own;
    if (!first.read || !first.found || year == 0)
        return lockPeriod(conn, CloseModule::Purchase, year, period);
    // Named in `also`: a row the calendar holds was locked with the booking.
    LockedPeriod p;
    for (const HeldCalendarRow &r : first.held)
        if (r.year == year && r.period == period) {
            p.found = true;
            p.year = r.year;
            p.period = r.period;
            p.closed = r.purchaseClosed;
        }
    return p;
}

} // namespace

StoredNoticeRows readNoticeForChange(Connection &conn, const NoticeKind &kind, long long id, bool ofItsKind,
                                     const QString &operatorCode, const QVector<WantedPeriod> &newPeriod)
{
    const DocumentBooking first = lockDocumentBooking(conn, noticeBooking(), id, newPeriod);
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
    QString sql = QStringLiteral("SELECT Checker, ChalkitupMan, KjYear, Period, OrderFormMainID, RowVer, %1 AS InRange "
                                 "FROM Cg_PurReciptMain WHERE PurReciptMainID = ?")
                      .arg(range.sql);
    QVariantList values = range.args;
    values << id;
    if (ofItsKind) {
        sql += QStringLiteral(" AND BillCode = ?");
        values.append(kind.billCode);
    }
    RecordSet rs = conn.query(sql + conn.dialect().forUpdate(), values);
    StoredNoticeRows stored;
    if (!rs.eof()) {
        requireSameBooking(first, bookingOfRow(rs, noticeBooking()));
        stored.found = true;
        stored.inOperatorRange = rs.toInt(u"InRange") != 0;
        stored.checker = rs.trimmed(u"Checker");
        stored.posted = rs.trimmed(u"ChalkitupMan");
        stored.usedByStock = noticeUsedByStock(conn, id);
        stored.period = heldNoticePeriod(conn, first, rs.toInt(u"KjYear"), rs.toInt(u"Period"));
        stored.orderId = rs.isNull(u"OrderFormMainID") ? 0 : rs.toInt64(u"OrderFormMainID");
        stored.rowVer = rs.toInt64(u"RowVer");
    }
    for (const WantedPeriod &w : newPeriod)
        stored.newPeriods.append(heldNoticePeriod(conn, first, w.year, w.period));
    return stored;
}

BillOutcome noticePeriodVerdict(const LockedPeriod &p, const NoticeKind &kind)
{
    if (p.closed)
        return BillOutcome::told(purchasePeriodClosedMessage(kind.dateCaption));
    return BillOutcome::done();
}

BillOutcome judgeNoticeForChange(const StoredNoticeRows &stored, const NoticeKind &kind, const BillOutcome &gone)
{
    if (!stored.found)
        return gone;
    if (!stored.inOperatorRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (!stored.checker.isEmpty())
        return BillOutcome::told(kNoticeAuditedMessage).as(BillOutcome::Refusal::Audited);
    if (!stored.posted.isEmpty())
        return BillOutcome::told(kNoticePostedMessage).as(BillOutcome::Refusal::Posted);
    if (stored.usedByStock)
        return BillOutcome::told(kind.usedByStockMessage);
    return noticePeriodVerdict(stored.period, kind);
}

BillOutcome lockNoticeForChange(Connection &conn, const NoticeKind &kind, long long id, bool ofItsKind,
                                const QString &operatorCode, const BillOutcome &gone,
                                const QVector<WantedPeriod> &newPeriod)
{
    return judgeNoticeForChange(readNoticeForChange(conn, kind, id, ofItsKind, operatorCode, newPeriod), kind, gone);
}

void insertNoticeLines(Connection &conn, const QStringList &columns, const QVector<QVariantList> &rows, int &lineNo)
{
    insertValueRows(conn, QStringLiteral("Cg_PurReciptSub"), columns, rows, lineNo);
}

namespace {

// Every row a receipt notice's save judges or carries over, read inside its
// transaction in the lock order before any of it is judged.
struct ReceiptSaveRows {
    std::optional<StoredNoticeRows> stored; // an edit: the notice as stored
    LockedPeriod newPeriod;                 // the period it is saved into
    std::optional<NoticeOrderRows> order;
    std::optional<PlanUseRow> plan;
    StoredNoticeLines lines;
    bool warehouseTaken = true; // the warehouse it names is one of the operator's, or none
};

// An edited notice's stored lines: what warehouse receipts booked on each,
// per material (lower-cased), for its new line to keep, and each line's
// expiry, which the expiry's rule leaves as it was. Read with the save's
// other rows, before the header's update: the header's lock already holds
// the lines, so nothing changes them between this read and their delete.
StoredNoticeLines readStoredNoticeLines(Connection &conn, long long id)
{
    StoredNoticeLines lines;
    RecordSet old = conn.query(QStringLiteral("SELECT PurReciptSubID, MNumber, factreceiptquan, InvaildDate "
                                              "FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"),
                               {id});
    for (old.moveFirst(); !old.eof(); old.moveNext()) {
        lines.received.insert(old.trimmed(u"MNumber").toLower(), old.value(u"factreceiptquan"));
        lines.expiries.insert(old.toInt64(u"PurReciptSubID"), old.date(u"InvaildDate"));
    }
    return lines;
}

// The read step of the save, one pass in the lock order: the calendar rows
// (the stored and the new period, with the notice's booking), the notice's
// header, then its sources (the order with its lines, then the plan: its
// recall takes the same lock and then sees this notice), then the stored
// lines whose warehouse receipts the new lines keep; last whether the
// operator may use the warehouse it is saved with.
ReceiptSaveRows readReceiptSave(Connection &conn, const NoticeKind &kind, const QString &operatorCode,
                                const ReceiptNoticeHeader &h, SaveMode mode, long long id, int year, int period)
{
    ReceiptSaveRows r;
    if (mode == SaveMode::Edit) {
        r.stored = readNoticeForChange(conn, kind, id, false, operatorCode, {WantedPeriod{year, period, {}}});
        r.newPeriod = r.stored->newPeriods.constFirst();
    } else {
        r.newPeriod = lockPeriod(conn, CloseModule::Purchase, year, period);
    }
    if (const QString orderId = h.code(RnFieldOrder); !orderId.isEmpty())
        r.order = lockNoticeOrderRows(conn, leadingDecimal(orderId).toInt64());
    if (const QString planId = h.code(RnFieldPlan); !planId.isEmpty())
        r.plan = lockPlanRowForUse(conn, leadingDecimal(planId).toInt64());
    if (mode == SaveMode::Edit)
        r.lines = readStoredNoticeLines(conn, id);
    r.warehouseTaken = operatorMayUseWarehouses(conn, operatorCode, {h.code(RnFieldWarehouse)});
    return r;
}

// The decide step, on the rows read, in the order the save has always told
// them: the notice as stored (its warehouse, its state, the period it is
// stored in), the warehouse it is saved with, the period it is saved into,
// which purchasing may have closed since it was checked, the order it names, then the plan. An order entered (a new
// notice's, or one the operator put in place of the stored one) must not be
// closed; one an edited notice named already is the field's as it was
// loaded, which its check does not ask again. A plan named on its own must
// still be issued, open and not used up; one that came with its order was
// checked there, and an edit keeps the plan it had.
BillOutcome judgeReceiptSave(const ReceiptSaveRows &r, const NoticeKind &kind, const ReceiptNoticeDraft &draft,
                             SaveMode mode)
{
    if (r.stored)
        if (BillOutcome o = judgeNoticeForChange(*r.stored, kind, BillOutcome::refused(kNoticeSaveFailed)); !o)
            return o;
    if (!r.warehouseTaken)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(RnFieldWarehouse);
    if (BillOutcome o = noticePeriodVerdict(r.newPeriod, kind); !o)
        return o.atField(RnFieldDate);
    if (r.order) {
        const long long orderId = leadingDecimal(draft.header.code(RnFieldOrder)).toInt64();
        const bool entered = !r.stored || r.stored->orderId != orderId;
        if (BillOutcome o = judgeNoticeOrder(*r.order, draft.lines, RnFieldOrder, kind.sign > 0 && entered); !o)
            return o;
    }
    if (r.plan)
        if (auto refusal = planUseRefusal(*r.plan); refusal && !r.order && mode == SaveMode::New)
            return refusal->atField(RnFieldPlan);
    // The supplier is the source's: the order's, else a plan's named on its
    // own (a plan that came with its order proposed one the order may not
    // have taken).
    const QString supplier = r.order ? r.order->supplier : r.plan ? r.plan->supplier : QString();
    if (!carriesSourceCode(draft.header.code(RnFieldSupplier), supplier))
        return BillOutcome::refused(kSourceSupplierDiffers).atField(RnFieldSupplier);
    return BillOutcome::done();
}

} // namespace

BillOutcome ReceiptNoticeStore::write(ReceiptNoticeDraft &draft, SaveMode mode, int year, int period)
{
    ReceiptNoticeHeader &h = draft.header;
    QVariantMap header = headerColumns(draft, year, period);
    long long id = draft.id;
    QString number = h.t(RnFieldNumber);
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write.
        const ReceiptSaveRows read = readReceiptSave(conn_, kind_, ctx_.operatorCode, h, mode, id, year, period);
        if (BillOutcome o = judgeReceiptSave(read, kind_, draft, mode); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        if (BillOutcome o = checkExpiriesEntered(draft, read.lines.expiries,
                                                 !read.stored || draft.rowVer < 0 || read.stored->rowVer == draft.rowVer);
            !o)
            return o;
        const bool fromOrder = read.order.has_value();
        const QHash<QString, QVariant> &received = read.lines.received;
        writeNoticeHeader(conn_, header, mode, kind_.billCode, draft.rowVer, id, number);

        writingLines = true;
        const Decimal sign(kind_.sign);
        const NoticeLineScales scale = noticeLineScales(conn_);
        static const QStringList lineColumns{
            QStringLiteral("PurReciptMainID"), QStringLiteral("PurReciptSubID"), QStringLiteral("MNumber"),
            QStringLiteral("BatchNum"),        QStringLiteral("Quantity"),       QStringLiteral("Price"),
            QStringLiteral("PurReciptMoney"),  QStringLiteral("InvaildDate"),    QStringLiteral("VehicleNum"),
            QStringLiteral("GradeCode"),       QStringLiteral("pinpai"),         QStringLiteral("fengzhuang"),
            QStringLiteral("baozhuang"),       QStringLiteral("OrderFormSubID"), QStringLiteral("factreceiptquan")};
        QVector<QVariantList> rows;
        rows.reserve(draft.lines.size());
        for (const ReceiptNoticeLine &l : draft.lines) {
            const QDate expiry = storedDate(l.cells[8]).value_or(QDate());
            const QVariant got = received.value(l.material().toLower(), QVariant(0));
            const auto figure = [&l](int cell) { return storedNumber(l.cells[std::size_t(cell)]).value_or(Decimal()); };
            rows.append({id, noticeStoredLine(int(rows.size()) + 1), l.material(), l.cells[4].trimmed(),
                         (figure(5) * sign).rounded(scale.quantity).toVariant(),
                         figure(6).rounded(scale.price).toVariant(), (figure(7) * sign).rounded(scale.money).toVariant(), expiry.isValid() ? QVariant(expiry) : QVariant(),
                         l.cells[9].trimmed(), QString(), l.cells[13].trimmed(), l.cells[14].trimmed(),
                         l.cells[15].trimmed(), fromOrder && l.orderSubId > 0 ? QVariant(l.orderSubId) : QVariant(),
                         got});
        }
        insertNoticeLines(conn_, lineColumns, rows, lineNo);
        t.commit();
    } catch (const DocumentMovedMeanwhile &) {
        throw; // rolled back, to be run again by save()
    } catch (const std::exception &e) {
        return purchaseSaveFailure(e, writingLines ? lineNo : 0, kNoticeSaveFailed, kNoticeFailureTexts);
    }
    // Committed: from here on nothing may turn the save into a failure.
    for (int i = 0; i < draft.lines.size(); ++i)
        draft.lines[i].storedSubId = noticeStoredLine(i + 1);
    return finishPurchaseSave(draft, mode, id, number, RnFieldNumber, RnFieldChecker);
}

// ---------------------------------------------------------------- delete and guards

BillOutcome ReceiptNoticeStore::remove(long long id)
{
    const auto guard = [&] {
        return lockNoticeForChange(conn_, kind_, id, true, ctx_.operatorCode,
                                   BillOutcome::told(kind_.goneMessage).as(BillOutcome::Refusal::Gone));
    };
    return deletePurchaseDocument(conn_, id, kNoticeTables,
                                  {guard, kNoticeAuditedMessage, kNoticeDeleteFailed, kNoticeFailureTexts});
}

BillOutcome ReceiptNoticeStore::checkEditable(long long id)
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx_.operatorCode);
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, %1 AS InRange FROM Cg_PurReciptMain "
                                              "WHERE PurReciptMainID = ?")
                                   .arg(range.sql),
                               range.args + QVariantList{id});
    if (rs.eof())
        return BillOutcome::done();
    if (rs.toInt(u"InRange") == 0)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (!rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kNoticeAuditedMessage);
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kNoticePostedMessage);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- audit and unaudit

namespace {

struct NoticeState {
    QString checker;
    QString posted;
    QVariant orderId; // the order the stored notice names; null for none
    bool fromOrder() const { return !orderId.isNull(); }
};

// The order a stored notice names, locked before the materials and the
// order lines its posting moves: the order's own actions lock it first too.
void lockNamedOrder(Connection &conn, const NoticeState &s)
{
    if (s.fromOrder())
        conn.query(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE OrderFormMainID = ?") +
                       conn.dialect().forUpdate(),
                   {s.orderId});
}

// The right, then one transaction around the body given the state read under
// the header's lock, a notice of a warehouse not the operator's refused as
// its field refuses it, the notice's period refused when closed; the body's
// success commits.
template <class Body>
BillOutcome runStateAction(Connection &conn, const ReceiptNoticeContext &ctx, const NoticeKind &kind, long long id,
                           const QString &failed, Body body)
{
    const auto locked = [&]() -> BillOutcome {
        // The notice's period before the notice.
        const DocumentBooking first = lockDocumentBooking(conn, noticeBooking(), id);
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx.operatorCode);
        RecordSet rs = conn.query(QStringLiteral("SELECT Checker, ChalkitupMan, OrderFormMainID, KjYear, Period, "
                                                 "%1 AS InRange FROM Cg_PurReciptMain "
                                                 "WHERE PurReciptMainID = ? AND BillCode = ?")
                                          .arg(range.sql) +
                                      conn.dialect().forUpdate(),
                                  range.args + QVariantList{id, kind.billCode});
        if (rs.eof())
            return BillOutcome::told(kind.goneMessage);
        requireSameBooking(first, bookingOfRow(rs, noticeBooking()));
        if (rs.toInt(u"InRange") == 0)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        if (BillOutcome o = guardNoticePeriod(conn, kind, rs.toInt(u"KjYear"), rs.toInt(u"Period")); !o)
            return o;
        return body(NoticeState{rs.trimmed(u"Checker"), rs.trimmed(u"ChalkitupMan"),
                                rs.isNull(u"OrderFormMainID") ? QVariant() : rs.value(u"OrderFormMainID")});
    };
    return runPurchaseStateAction(conn, ctx.operatorCode, kind.checkRight, locked, [&](const std::exception &e) {
        if (const auto *refused = dynamic_cast<const NoticeOrderRefused *>(&e))
            return BillOutcome::told(refused->message());
        return storeFailure(e, failed, kNoticeFailureTexts, IconInformation);
    });
}

} // namespace

BillOutcome ReceiptNoticeStore::audit(long long id)
{
    return runStateAction(conn_, ctx_, kind_, id, kNoticeAuditFailed, [&](const NoticeState &s) {
        if (!s.checker.isEmpty())
            return BillOutcome::told(kAlreadyAudited);
        if (!s.posted.isEmpty())
            return BillOutcome::told(kNoticePostedMessage);
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = ?, RowVer = RowVer + 1 "
                                         "WHERE PurReciptMainID = ? AND Checker = '' AND ChalkitupMan = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kAlreadyAudited);
        lockNamedOrder(conn_, s);
        if (s.fromOrder())
            moveNoticeQuantityOnOrder(conn_, id, s.orderId.toLongLong(), true);
        conn_.callProc(kProcedure, {id});
        return BillOutcome::done();
    });
}

BillOutcome ReceiptNoticeStore::unaudit(long long id)
{
    return runStateAction(conn_, ctx_, kind_, id, kNoticeUnauditFailed, [&](const NoticeState &s) {
        if (s.checker.isEmpty())
            return BillOutcome::told(kind_.notAuditedMessage);
        if (!s.posted.isEmpty())
            return BillOutcome::told(kind_.postedUnauditMessage);
        // The guards run under the lock, so a warehouse receipt saved from
        // here on waits for this transaction and then finds the notice unaudited.
        if (noticeUsedByStock(conn_, id))
            return BillOutcome::told(kind_.usedByStockMessage);
        if (conn_.scalar(QStringLiteral("SELECT 1 FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                        "AND TRIM(COALESCE(GradeCode, '')) <> ''"),
                         {id})
                .isValid())
            return BillOutcome::told(kNoticeInspected);
        if (conn_.scalar(QStringLiteral("SELECT 1 FROM Cg_PurReciptMain WHERE ReturnRource = ?"), {id}).isValid())
            return BillOutcome::told(kNoticeReturned);
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = '', RowVer = RowVer + 1 "
                                         "WHERE PurReciptMainID = ? AND Checker <> '' AND ChalkitupMan = ''"),
                          {id}) != 1)
            return BillOutcome::told(kind_.notAuditedMessage);
        lockNamedOrder(conn_, s);
        if (s.fromOrder())
            moveNoticeQuantityOnOrder(conn_, id, s.orderId.toLongLong(), false);
        conn_.callProc(kProcedure, {id, 1});
        return BillOutcome::done();
    });
}

// ---------------------------------------------------------------- fills

bool ReceiptNoticeStore::fillFromOrder(ReceiptNoticeDraft &draft)
{
    ReceiptNoticeHeader &h = draft.header;
    const QString orderId = h.code(RnFieldOrder);
    if (orderId.isEmpty())
        return false;
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_OrderForm WHERE OrderFormMainID = ? "
                                              "ORDER BY OrderFormSubID"),
                               {leadingDecimal(orderId).toInt64()});
    if (rs.eof())
        return false;
    rs.moveFirst();
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    setStoredFields(h, rs,
                    {{RnFieldPlan, u"PurPlanNum", u"PurPlanMainID", true},
                     {RnFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {RnFieldDepartment, u"DeptName", u"DeptCode"},
                     {RnFieldPerson, u"PersonName", u"PersonCode"},
                     {RnFieldTransferWay, u"TransferWayName", u"TransferWayCode"}});
    draft.lines.clear();
    for (; !rs.eof(); rs.moveNext()) {
        ReceiptNoticeLine l;
        l.orderSubId = rs.toInt(u"OrderFormSubID");
        setStoredMaterialCells(l, rs);
        l.sourceMaterial = l.material();
        l.setCell(u"005", t(u"batch"));
        l.setCell(u"006", rs.isNull(u"Quantity") ? QString() : fixedText(rs.dec(u"Quantity"), ctx_.quantityDecimals));
        l.setCell(u"007", storedPurchaseNumber(rs, u"TaxPriceYb"));
        l.setCell(u"008", rs.isNull(u"MoneyTotalYb") ? QString() : fixedText(rs.dec(u"MoneyTotalYb"), ctx_.amountDecimals));
        l.setCell(u"011", flagText(rs, u"ischeck"));
        l.setCell(u"014", t(u"pinpai"));
        l.setCell(u"015", t(u"fengzhuang"));
        l.setCell(u"016", t(u"baozhuang"));
        draft.lines.append(std::move(l));
    }
    return true;
}

bool ReceiptNoticeStore::fillFromPlan(ReceiptNoticeDraft &draft)
{
    ReceiptNoticeHeader &h = draft.header;
    const QString planId = h.code(RnFieldPlan);
    if (planId.isEmpty())
        return false;
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_PlanForPurRecipt WHERE PurPlanMainID = ? "
                                              "ORDER BY PurPlanSubID"),
                               {leadingDecimal(planId).toInt64()});
    if (rs.eof())
        return false;
    rs.moveFirst();
    setStoredFields(h, rs, {{RnFieldSupplier, u"SupplierName", u"SupplierCode"}});
    h.set(RnFieldOrder, QString(), QString());
    draft.lines.clear();
    for (; !rs.eof(); rs.moveNext()) {
        ReceiptNoticeLine l;
        setStoredMaterialCells(l, rs, {u"Mnumber", u"Mname", u"model", u"PurUnitName"});
        l.setCell(u"011", flagText(rs, u"IsCheck"));
        draft.lines.append(std::move(l));
    }
    return true;
}

} // namespace ly
