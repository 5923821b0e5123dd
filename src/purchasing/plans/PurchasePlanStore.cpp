#include "purchasing/plans/PurchasePlanStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"

#include <QSet>

namespace ly {

namespace {

const PurchaseDocumentTables kPlanTables{QStringLiteral("Cg_PurPlanMain"), QStringLiteral("Cg_PurPlanSub"),
                                         QStringLiteral("PurPlanMainID"), QStringLiteral("PurPlanNum"),
                                         QStringLiteral("Checker = ''")};

const QString kYearTooSmall = QStringLiteral("计划会计年度不能小于系统年度!");
const QString kYearTooLarge = QStringLiteral("计划会计年度不能大于下一系统年度!");
const QString kMonthRange = QStringLiteral("会计月份应在1到12之间!");
const QString kDateAfterMonth = QStringLiteral("计划日期不能大于会计年度和会计月份!");
const QString kDateAfterYear = QStringLiteral("计划日期不能大于会计年度!");
const QString kBeforeBusinessMonth = QStringLiteral("会计年度和会计月份不能小于当前系统日期!");
const QString kMaterialNotPurchasable = QStringLiteral("此物料编码不存在或不具备采购属性!");
const QString kArrivalBeforePlan = QStringLiteral("计划到货日期不能小于计划日期");
const QString kNegativeQuantity = QStringLiteral("计划数量不能小于零!");

QString lineOutOfRange(int line)
{
    return QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!").arg(line);
}

// What a stored plan may not be changed or deleted for, worded for the
// window or for the list; nothing when it may.
std::optional<QString> notEditable(const QString &checker, const QString &type, bool fromList)
{
    if (!checker.isEmpty())
        return fromList ? kPlanListAuditedMessage : kPlanAuditedMessage;
    if (type != kPlanTypeManual)
        return fromList ? kPlanListNotManualMessage : kPlanNotManualMessage;
    return std::nullopt;
}

QString storedDate(const RecordSet &rs, QStringView column)
{
    const QDate d = rs.date(column);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

PurchasePlanStore::PurchasePlanStore(Connection &conn, PurchasePlanContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

std::optional<PurchasePlanDraft> PurchasePlanStore::load(long long id)
{
    // The version first: a save between the reads then refuses this copy's
    // edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kPlanTables.header, kPlanTables.idColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_FullPlanBill WHERE PurPlanMainID = ? "
                                              "ORDER BY PurPlanSubID"),
                               {id});
    if (rs.eof())
        return std::nullopt;
    PurchasePlanDraft d;
    d.id = id;
    d.rowVersion = version;
    PurchasePlanHeader &h = d.header;
    h.set(PpFieldYear, QString::number(rs.toInt(u"KjYear")));
    h.set(PpFieldPeriod, QString::number(rs.toInt(u"Period")));
    h.set(PpFieldDate, storedDate(rs, u"PurPlanDate"));
    setStoredFields(h, rs,
                    {{PpFieldNumber, u"PurPlanNum"},
                     {PpFieldType, u"PurPlanType"},
                     {PpFieldDepartment, u"DeptName", u"DeptCode"},
                     {PpFieldPerson, u"PersonName", u"PersonCode"},
                     {PpFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {PpFieldRemark, u"Remark"},
                     {PpFieldMaker, u"Maker"},
                     {PpFieldChecker, u"Checker"},
                     {PpFieldTransmitter, u"transmitter"}});
    d.urgent = rs.toInt(u"ExigenceFlag") == 1;
    h.set(PpFieldUrgency, d.urgent ? kPlanUrgentText : kPlanNormalText);
    for (; !rs.eof(); rs.moveNext()) {
        PurchasePlanLine l;
        l.cells = {rs.trimmed(u"MNumber"),       rs.trimmed(u"MName"),
                   rs.trimmed(u"Model"),         rs.trimmed(u"PurUnitName"),
                   storedPurchaseNumber(rs, u"Quantity"), storedDate(rs, u"PlanArriveDate"),
                   rs.trimmed(u"ProcFactory"),   rs.trimmed(u"SubRemark"),
                   rs.trimmed(u"BuyerName")};
        l.buyerCode = rs.trimmed(u"Buyer");
        d.lines.append(l);
    }
    return d;
}

// Lines in grid order: the layout's required cells, a purchasable material,
// a quantity that is a number and not negative, an arrival date that is a
// date not before the plan's. A material may repeat.
BillOutcome PurchasePlanStore::checkLines(PurchasePlanDraft &draft, const QVector<LineColumnRule> &rules)
{
    QSet<QString> known;
    for (const QString &code : purchasableMaterialCodes(conn_, distinctLineMaterials(draft.lines)).keys())
        known.insert(code.toLower());
    const QString planDate = draft.header.t(PpFieldDate);
    int n = 0;
    for (PurchasePlanLine &l : draft.lines) {
        ++n;
        if (std::optional<BillOutcome> o = requiredCellRefusal(l, n, rules))
            return *o;
        if (!known.contains(l.material().toLower()))
            return BillOutcome::refused(lineMessage(n, kMaterialNotPurchasable)).atCell(n, QStringLiteral("001"));
        const auto quantity = storedNumber(l.cell(u"005"));
        if (!quantity)
            return BillOutcome::refused(lineMessage(n, notANumberMessage(QStringLiteral("数量"))))
                .atCell(n, QStringLiteral("005"));
        if (quantity->sign() < 0)
            return BillOutcome::refused(lineMessage(n, kNegativeQuantity)).atCell(n, QStringLiteral("005"));
        // Stored as typed: a quantity its cell would not take is refused, never rounded.
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions());
            !o)
            return o;
        const QString arrival = l.cell(u"006").trimmed();
        if (arrival.isEmpty())
            continue;
        const QString date = normalizedArrivalDate(arrival);
        if (date.isEmpty())
            return BillOutcome::told(invalidDateMessage(QDate::currentDate()));
        l.setCell(u"006", date);
        if (date < planDate)
            return BillOutcome::told(kArrivalBeforePlan);
    }
    if (n == 0)
        return BillOutcome::refused(kPurchaseNoLines).atGrid();
    return BillOutcome::done();
}

namespace {

// The plan's year, month and date as the header gives them.
struct PlanMonth {
    int year = 0, month = 0;
    QDate date;
};

PlanMonth planMonth(const PurchasePlanHeader &h)
{
    return {int(leadingDecimal(h.t(PpFieldYear)).toInt64()), int(leadingDecimal(h.t(PpFieldPeriod)).toInt64()),
            parseDocumentDate(h.t(PpFieldDate))};
}

// The year within the system year and the next, a month of 1 to 12 that
// purchasing has not closed, a date not past that month and a month not
// before the business date's.
BillOutcome checkPlanMonth(Connection &conn, const PlanMonth &p, const QDate &businessDate)
{
    const int y = p.year, m = p.month;
    const QDate &d = p.date;
    const QVariant systemYear = conn.scalar(QStringLiteral("SELECT KjYear FROM gy_kjrlb WHERE cgjzbz = 0 "
                                                           "ORDER BY KjYear, Period") +
                                            conn.dialect().limit(1));
    if (systemYear.isValid() && !systemYear.isNull()) {
        const int sy = systemYear.toInt();
        if (sy > y)
            return BillOutcome::told(kYearTooSmall).atField(PpFieldYear);
        if (y > sy + 1)
            return BillOutcome::told(kYearTooLarge).atField(PpFieldYear);
    }
    if (m < 1 || m > 12)
        return BillOutcome::told(kMonthRange);
    if (!conn.query(QStringLiteral("SELECT 1 FROM gy_kjrlb WHERE cgjzbz = 1 AND KjYear = ? AND Period = ?"), {y, m})
             .eof())
        return BillOutcome::told(kPlanPeriodClosedMessage);
    if (!d.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(PpFieldDate);
    if (d.year() == y && d.month() > m)
        return BillOutcome::told(kDateAfterMonth).atField(PpFieldDate);
    if (d.year() > y)
        return BillOutcome::told(kDateAfterYear).atField(PpFieldDate);
    if (businessDate.isValid() && y == businessDate.year() && m < businessDate.month())
        return BillOutcome::told(kBeforeBusinessMonth).atField(PpFieldPeriod);
    return BillOutcome::done();
}

// The stored header of a plan entered by hand, without its id and number.
QVariantMap planHeaderRow(const PurchasePlanDraft &draft, const PlanMonth &p, const QString &maker)
{
    const PurchasePlanHeader &h = draft.header;
    const auto code = [&](int field) { return h.t(field).isEmpty() ? QString() : h.code(field); };
    return QVariantMap{
        {QStringLiteral("PurPlanDate"), p.date},
        {QStringLiteral("KjYear"), p.year},
        {QStringLiteral("Period"), p.month},
        {QStringLiteral("PurPlanType"), h.t(PpFieldType)},
        {QStringLiteral("DeptCode"), code(PpFieldDepartment)},
        {QStringLiteral("PersonCode"), code(PpFieldPerson)},
        {QStringLiteral("SupplierCode"), code(PpFieldSupplier)},
        {QStringLiteral("Remark"), h.t(PpFieldRemark)},
        {QStringLiteral("Maker"), maker},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("transmitter"), QString()},
        {QStringLiteral("FinishFlag"), 0},
        {QStringLiteral("PurPlanStyle"), 2},
        {QStringLiteral("SplitUniteNum"), 0},
        {QStringLiteral("SplitUniteFlag"), 0},
        {QStringLiteral("ExigenceFlag"), draft.urgent ? 1 : 0},
    };
}

// The lines in one multi-row insert, quantities as typed (checkLines refused
// one its cell would not take); `lineNo` names the line should a value not fit.
void insertPlanLines(Connection &conn, const PurchasePlanDraft &draft, long long id, int &lineNo)
{
    static const QString insertHead = QStringLiteral(
        "INSERT INTO Cg_PurPlanSub (PurPlanMainID, PurPlanSubID, MNumber, Quantity, PlanArriveDate, "
        "ProcFactory, Remark) VALUES ");
    QVariantList rows;
    int n = 0;
    for (const PurchasePlanLine &l : draft.lines) {
        const QDate arrival = parseDocumentDate(l.cells[5].trimmed());
        rows << id << ++n << l.material()
             << storedNumber(l.cells[4]).value_or(Decimal()).toVariant()
             << (arrival.isValid() ? QVariant(arrival) : QVariant()) << l.cells[6].trimmed() << l.cells[7].trimmed();
    }
    insertLineValues(conn, insertHead, 7, rows, lineNo);
}

// The draft as the window shows a saved plan: its number, its maker, no
// checker or issuer, and no buyer on its lines.
void showSavedPlan(PurchasePlanDraft &draft, long long id, const QString &number, const QString &maker)
{
    PurchasePlanHeader &h = draft.header;
    draft.id = id;
    h.set(PpFieldNumber, number);
    h.set(PpFieldMaker, maker);
    h.set(PpFieldChecker, QString());
    h.set(PpFieldTransmitter, QString());
    h.set(PpFieldUrgency, draft.urgent ? kPlanUrgentText : kPlanNormalText);
    for (PurchasePlanLine &l : draft.lines) {
        l.buyerCode.clear();
        l.cells[8].clear();
    }
}

} // namespace

BillOutcome PurchasePlanStore::save(PurchasePlanDraft &draft, SaveMode mode, const PurchasePlanSaveRules &rules)
{
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&](int i) { return draft.header.t(i); }); !o)
        return o;
    const PlanMonth p = planMonth(draft.header);
    if (BillOutcome o = checkPlanMonth(conn_, p, ctx_.businessDate); !o)
        return o;
    if (BillOutcome o = checkLines(draft, rules.columns); !o)
        return o;

    const QString maker = ctx_.operatorName.trimmed();
    QVariantMap header = planHeaderRow(draft, p, maker);
    long long id = draft.id;
    QString number = draft.header.t(PpFieldNumber);
    int lineNo = 0;
    bool writingLines = false;
    long long version = kInsertedRowVersion;
    try {
        const BillOutcome written = againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            if (BillOutcome o = guardSave(id, draft.rowVersion, mode, p.year, p.month, version); !o)
                return o;
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            writePurchaseHeader(conn_, kPlanTables, kPurchasePlanBillCode, mode, header, id, number);
            writingLines = true;
            insertPlanLines(conn_, draft, id, lineNo);
            writingLines = false;
            t.commit();
            return BillOutcome::done();
        });
        if (!written)
            return written;
    } catch (const std::exception &e) {
        if (writingLines && lineNo > 0 && outOfRangeRefusal(e, lineNo))
            return BillOutcome::refused(lineOutOfRange(lineNo)).atCell(lineNo);
        return saveFailure(e, 0, kPlanSaveFailed);
    }
    showSavedPlan(draft, id, number, maker);
    draft.rowVersion = version;
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + number);
}

namespace {

// What an action on a stored plan judges, read before any of it is judged.
struct StoredPlanRows {
    RecordSet header; // Checker, PurPlanType, SplitUniteNum, KjYear, Period, RowVer under the lock; none: gone
    bool storedMonthClosed = false;
    bool newMonthClosed = false; // a save's month, when it names one
};

// Whether purchasing has closed month year/period, as guardPlanPeriod judges
// it. On PostgreSQL the action's first statement locked the rows of the
// plan's months with its booking and read their flags as locked, so a month
// among them is judged without a read more (a month it did not lock is none
// the calendar holds); elsewhere the row is read under its lock.
bool planMonthClosed(Connection &conn, const DocumentBooking &first, int year, int period)
{
    if (!first.read || !first.found)
        return lockPeriod(conn, CloseModule::Purchase, year, period).closed;
    for (const HeldCalendarRow &r : first.held)
        if (r.year == year && r.period == period)
            return r.purchaseClosed;
    return false;
}

// The read step of an action on stored plan `id`: the stored month's row
// (with `newMonth`, the one a save writes it into) locked, the header locked
// and read again (with its version), held to the booking locked first, then
// whether each month is closed. Judged by judgeStoredPlan.
StoredPlanRows readStoredPlan(Connection &conn, long long id, const std::optional<WantedPeriod> &newMonth)
{
    QVector<WantedPeriod> also;
    if (newMonth)
        also.append(*newMonth);
    const DocumentBooking first = lockDocumentBooking(conn, planBooking(), id, also);
    StoredPlanRows rows;
    rows.header = conn.query(QStringLiteral("SELECT Checker, PurPlanType, SplitUniteNum, KjYear, Period, RowVer "
                                            "FROM Cg_PurPlanMain WHERE PurPlanMainID = ?") +
                                 conn.dialect().forUpdate(),
                             {id});
    if (rows.header.eof())
        return rows;
    requireSameBooking(first, bookingOfRow(rows.header, planBooking()));
    rows.storedMonthClosed = planMonthClosed(conn, first, rows.header.toInt(u"KjYear"), rows.header.toInt(u"Period"));
    if (newMonth)
        rows.newMonthClosed = planMonthClosed(conn, first, newMonth->year, newMonth->period);
    return rows;
}

// The decide step on the stored plan, in the order always told: still
// there, unaudited, entered by hand and of a month purchasing has not closed.
BillOutcome judgeStoredPlan(const StoredPlanRows &rows, bool fromList)
{
    const RecordSet &rs = rows.header;
    if (rs.eof())
        return BillOutcome::told(kPlanVanishedMessage).as(BillOutcome::Refusal::Gone);
    if (auto why = notEditable(rs.trimmed(u"Checker"), rs.toInt(u"SplitUniteNum") != 0 ? QString() : rs.trimmed(u"PurPlanType"),
                               fromList))
        return BillOutcome::told(*why);
    if (rows.storedMonthClosed)
        return BillOutcome::told(kPlanPeriodClosedMessage);
    return BillOutcome::done();
}

} // namespace

BillOutcome PurchasePlanStore::guardStored(long long id, bool fromList)
{
    return judgeStoredPlan(readStoredPlan(conn_, id, std::nullopt), fromList);
}

// One pass down inside the save's transaction: a stored plan with its month
// and the one it is saved into read first, or a new plan's month alone; then
// judged, the stored plan first, then the month it is saved into, which may
// have been closed since it was checked.
BillOutcome PurchasePlanStore::guardSave(long long id, long long loadedVersion, SaveMode mode, int year, int month,
                                         long long &savedVersion)
{
    savedVersion = kInsertedRowVersion;
    if (mode != SaveMode::Edit)
        return guardPlanPeriod(conn_, year, month);
    const StoredPlanRows rows = readStoredPlan(conn_, id, WantedPeriod{year, month, {}});
    // Before the rest is judged: a plan another user saved since the window
    // loaded it is refused, not overwritten.
    if (!rows.header.eof() && !rowVersionHolds(rows.header.toInt64(u"RowVer"), loadedVersion))
        return BillOutcome::told(kDocumentChangedMessage);
    if (BillOutcome o = judgeStoredPlan(rows, false); !o)
        return o;
    // The header's rewrite moves it on.
    savedVersion = rows.header.toInt64(u"RowVer") + 1;
    if (rows.newMonthClosed)
        return BillOutcome::told(kPlanPeriodClosedMessage);
    return BillOutcome::done();
}

BillOutcome PurchasePlanStore::remove(long long id, bool fromList)
{
    return deletePurchaseDocument(conn_, id, kPlanTables,
                                  {[&] { return guardStored(id, fromList); },
                                   fromList ? kPlanListAuditedMessage : kPlanAuditedMessage, kPlanDeleteFailed});
}

BillOutcome PurchasePlanStore::checkEditable(long long id)
{
    const auto s = readPlanState(conn_, id);
    if (!s)
        return BillOutcome::done();
    if (auto why = notEditable(s->checker, s->splitUniteNum != 0 ? QString() : s->type, false))
        return BillOutcome::told(*why);
    return BillOutcome::done();
}

BillOutcome PurchasePlanStore::checkCell(PurchasePlanLine &line, QStringView code, const QString &planDate)
{
    const QString text = line.cell(code).trimmed();
    if (code == u"001") {
        if (text.isEmpty()) {
            for (const char16_t *c : {u"002", u"003", u"004"})
                line.setCell(c, QString());
            return BillOutcome::done();
        }
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model, purunitname FROM gy_material "
                                                  "WHERE (MNumber = ? OR MName = ?) AND ispurchase = 1 "
                                                  "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                   {text, text, text});
        if (rs.eof())
            return BillOutcome::refused(kMaterialNotPurchasable);
        setStoredMaterialCells(line, rs, {u"MNumber", u"MName", u"model", u"purunitname"});
    } else if (code == u"005") {
        if (text.isEmpty())
            return BillOutcome::done();
        const auto q = storedNumber(text);
        if (!q)
            return BillOutcome::refused(QStringLiteral("请输入数字!"));
        line.setCell(u"005", q->toString());
        if (q->sign() < 0)
            return BillOutcome::refused(kNegativeQuantity);
    } else if (code == u"006") {
        if (text.isEmpty())
            return BillOutcome::done();
        const QString date = normalizedArrivalDate(text);
        if (date.isEmpty())
            return BillOutcome::refused(invalidDateMessage(QDate::currentDate()));
        line.setCell(u"006", date);
        if (!planDate.trimmed().isEmpty() && date < planDate.trimmed())
            return BillOutcome::refused(kArrivalBeforePlan + QStringLiteral("!"));
    }
    return BillOutcome::done();
}

bool PurchasePlanStore::exists(long long id)
{
    return readPlanState(conn_, id).has_value();
}

} // namespace ly
