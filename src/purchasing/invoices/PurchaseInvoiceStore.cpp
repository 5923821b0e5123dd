#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include "core/AccountCodes.h"
#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/BulkRows.h"
#include "db/DbError.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/invoices/NewInvoiceHeader.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/SourceHeader.h"

#include <QHash>
#include <algorithm>
#include <QSet>
#include <optional>

namespace ly {

namespace {

const PurchaseDocumentTables kInvoiceTables{
    QStringLiteral("Cg_InvoiceMain"), QStringLiteral("Cg_InvoiceSub"), QStringLiteral("InvoiceMainID"),
    QStringLiteral("InvoiceNum"),
    QStringLiteral("TRIM(Checker) = '' AND TRIM(ChalkitupMan) = '' AND BanlanceDate IS NULL")};

const QString kNoOpeningPeriod = QStringLiteral("会计期间表中未设开账月份!");
const QString kYearBeforeLogin = QStringLiteral("发票日期中的年份不能小于当前会计年!");
const QString kNoPeriod = QStringLiteral("发票日期不在会计年月内!");
const QString kRateNotNumber = QStringLiteral("汇率必须为数字!");
const QString kRateZero = QStringLiteral("汇率不能为零!");
const QString kRateNegative = QStringLiteral("汇率必须大于零!");
const QString kTotalTooLong = QStringLiteral("单据总金额过大,请重新输入!");

const StoreFailureTexts kFailureTexts{kIvBusyMessage, kIvChangedMessage, kIvConnectionLost};

// A line keeps its order line only while the invoice names that order.
bool linkedToOrder(const PurchaseInvoiceLine &l, long long orderId)
{
    return orderId != 0 && l.orderMainId == orderId && l.orderSubId > 0;
}

// A number cell the checks have read exactly (an empty cell is 0).
Decimal cellNumber(const QString &text)
{
    return storedNumber(text).value_or(Decimal());
}

// The first number cell of a line that is no exact number: its code and the
// caption the operator is told; empty when all are numbers.
std::pair<QString, QString> unreadableNumberCell(const PurchaseInvoiceLine &l, int invoiceType)
{
    const InvoiceLineKeys k = invoiceLineKeys(invoiceType);
    const std::pair<QString, const char16_t *> cells[] = {
        {k.rate, u"税率"}, {k.quantity, u"数量"}, {k.price, u"单价"},
        {k.amount, u"金额"}, {k.tax, u"税额"}, {k.total, u"价税合计"}};
    for (const auto &[key, caption] : cells)
        if (!key.isEmpty() && !storedNumber(l.cell(key)))
            return {key, QStringView(caption).toString()};
    return {};
}

// The goods lines of a goods invoice as the latest-cost procedure will read
// them once stored; every other line (and every line of another kind) sets
// no cost.
QVector<NewInCostLine> newInCostLines(const PurchaseInvoiceDraft &d, int amountDecimals)
{
    QVector<NewInCostLine> out(d.lines.size());
    if (purchaseInvoiceKind(d.InvoiceType)->InvoiceKind != 0)
        return out;
    const InvoiceLineKeys k = invoiceLineKeys(d.InvoiceType);
    const Decimal rate = cellNumber(d.header.t(IvFieldRate));
    const QString flag = normalizedConvertFlag(d.header.code(IvFieldRate));
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const PurchaseInvoiceLine &l = d.lines.at(i);
        if (l.IsCharge)
            continue;
        // The amount in the standard currency as the line stores it
        // (standardLineMoney converts the amount rounded once).
        out[i] = {l.material(), cellNumber(l.cell(k.quantity)),
                  toStandardCurrency(cellNumber(l.cell(k.amount)).rounded(amountDecimals), rate, flag, amountDecimals)};
    }
    return out;
}

struct Totals {
    Decimal invoiceCurrency;
    Decimal standard;
};

Totals invoiceTotals(const PurchaseInvoiceDraft &d, int amountDecimals)
{
    const InvoiceLineKeys k = invoiceLineKeys(d.InvoiceType);
    const Decimal sign(isRedInvoice(d.InvoiceType) ? -1 : 1);
    const Decimal rate = cellNumber(d.header.t(IvFieldRate));
    const QString flag = d.header.code(IvFieldRate);
    Totals t;
    for (const PurchaseInvoiceLine &l : d.lines) {
        const Decimal v = cellNumber(l.cell(k.total)) * sign;
        t.invoiceCurrency += v.rounded(amountDecimals);
        if (!rate.isZero())
            t.standard += toStandardCurrency(v, rate, flag, amountDecimals);
    }
    return t;
}

} // namespace

long long purchaseInvoiceOrderId(const PurchaseInvoiceHeader &h)
{
    bool ok = false;
    const long long id = h.code(IvFieldOrder).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

BillOutcome guardInvoicePeriod(Connection &conn, int year, int period)
{
    return guardPurchasePeriod(conn, year, period, kInvoiceDateCaption);
}

const BookingColumns &purchaseInvoiceBooking()
{
    static const BookingColumns booking = purchaseBooking(QStringLiteral("Cg_InvoiceMain"), QStringLiteral("InvoiceMainID"));
    return booking;
}

bool invoiceNamedBySettlement(Connection &conn, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM Kf_BalanceRelation WHERE InvoiceMainID = ?") + Dialect::limit(1),
                       {id})
        .isValid();
}

BillOutcome openingInvoiceVerdict(bool openingInvoice, bool openingClosed)
{
    return openingInvoice && openingClosed ? BillOutcome::told(kOpeningInvoicesClosed) : BillOutcome::done();
}

bool isOpeningInvoiceRow(const RecordSet &row)
{
    return !row.isNull(u"PeriodStarFlag") && row.toInt(u"PeriodStarFlag") == 1;
}

BillOutcome purchaseInvoiceEditable(const QString &checker, bool settled, const QString &chalkitupMan)
{
    if (!checker.trimmed().isEmpty())
        return BillOutcome::told(kInvoiceAuditedMessage);
    if (settled)
        return BillOutcome::told(kInvoiceSettledMessage);
    if (!chalkitupMan.trimmed().isEmpty())
        return BillOutcome::told(kInvoicePostedMessage);
    return BillOutcome::done();
}

PurchaseInvoiceStore::PurchaseInvoiceStore(Connection &conn, PurchaseInvoiceContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

// ---------------------------------------------------------------- the save's reads

namespace {

// A calendar row as the edit's first read locked it, judged for purchasing.
LockedPeriod purchasePeriodOf(const HeldCalendarRow &r)
{
    LockedPeriod p;
    p.found = true;
    p.year = r.year;
    p.period = r.period;
    p.closed = r.purchaseClosed;
    return p;
}

// The calendar row of year/period as the save holds it: among the rows
// `first` locked, as the stored invoice's own period or one named with it
// (an opening invoice's), so that its guard reads the row no more; read and
// share-locked now where the first read locked nothing (SQLite, a new
// invoice, or one not found then).
LockedPeriod heldInvoicePeriod(Connection &conn, const DocumentBooking &first, int year, int period)
{
    if (const std::optional<LockedPeriod> own = heldPeriod(first, CloseModule::Purchase, year, period))
        return *own;
    if (!first.read || !first.found || year == 0)
        return lockPeriod(conn, CloseModule::Purchase, year, period);
    // Named with the booking: locked with it, if the calendar holds it.
    for (const HeldCalendarRow &r : first.held)
        if (r.year == year && r.period == period)
            return purchasePeriodOf(r);
    return {};
}

} // namespace

// An opening invoice's start, read before any lock: the period it names
// decides which calendar row the save locks first. The mark is read again
// under its lock once that row is held (readOpening).
PurchaseInvoiceStore::OpeningStart PurchaseInvoiceStore::readOpeningStart()
{
    OpeningStart s;
    RecordSet flag = conn_.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation "
                                                "WHERE SystemCode = ? AND ItemCode = ?"),
                                 {QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount")});
    if (flag.eof())
        return s;
    flag.moveFirst();
    s.markFound = true;
    s.markClosed = flag.trimmed(u"ItemValue") == u"1";
    if (s.markClosed)
        return s;
    RecordSet rs = conn_.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                              "ORDER BY KjYear, Period"));
    if (rs.eof())
        return s;
    rs.moveFirst();
    s.beginFound = true;
    s.year = rs.toInt(u"KjYear");
    s.period = rs.toInt(u"Period");
    return s;
}

// The period an opening invoice is counted in, as its start names it: the
// login's while purchasing keeps no opening mark, else the first starting
// period; none once the opening is closed or no starting period is set.
std::optional<WantedPeriod> PurchaseInvoiceStore::openingPeriod(const OpeningStart &s) const
{
    if (!s.markFound)
        return WantedPeriod{ctx_.accYear, ctx_.accPeriod, {}};
    if (s.markClosed || !s.beginFound)
        return std::nullopt;
    return WantedPeriod{s.year, s.period, {}};
}

// Every period holding `date`, by year and period, as their share lock reads
// them: those `first` locked with the stored invoice's booking, else read
// and locked here. The rows stay locked to the commit: no close passes the
// save once it has judged them.
QVector<LockedPeriod> PurchaseInvoiceStore::readDateRows(const QDate &date, const DocumentBooking &first)
{
    QVector<LockedPeriod> rows;
    if (!date.isValid())
        return rows;
    if (first.read && first.found) {
        for (const HeldCalendarRow &r : first.held)
            if (r.from.isValid() && r.from <= date && r.to >= date)
                rows.append(purchasePeriodOf(r));
        return rows;
    }
    const RecordSet rs = conn_.query(QStringLiteral("SELECT KjYear, Period, cgjzbz FROM gy_kjrlb WHERE qsrq <= ? "
                                                    "AND zzrq >= ? ORDER BY KjYear, Period") +
                                         conn_.dialect().forShare(),
                                     {date, date});
    for (int r = 0; r < rs.recordCount(); ++r) {
        LockedPeriod p;
        p.found = true;
        p.year = int(rs.toInt64(r, 0));
        p.period = int(rs.toInt64(r, 1));
        p.closed = !rs.isNull(r, 2) && rs.toInt64(r, 2) == 1;
        rows.append(p);
    }
    return rows;
}

// The first step of the save's reads: the calendar rows its guards go by,
// share-locked in one statement with an edit's stored booking
// (lockDocumentBooking, PostgreSQL): the stored period and the new one,
// by the invoice's date, or an opening invoice's by the key its start
// (read first, without a lock) names.
void PurchaseInvoiceStore::readSavePeriods(const PurchaseInvoiceDraft &draft, SaveMode mode, SaveRows &r)
{
    const bool opening = isOpeningInvoice(draft.InvoiceType);
    const QDate date = parseDocumentDate(draft.header.t(IvFieldDate));
    QVector<WantedPeriod> wanted;
    if (opening) {
        r.start = readOpeningStart();
        if (const std::optional<WantedPeriod> p = openingPeriod(*r.start))
            wanted.append(*p);
    } else {
        wanted.append(WantedPeriod{0, 0, date});
    }
    if (mode == SaveMode::Edit)
        r.first = lockDocumentBooking(conn_, purchaseInvoiceBooking(), draft.id, wanted);
    if (!opening)
        r.dateRows = readDateRows(date, r.first);
}

// The period the invoice is saved into, judged on the rows read: for an
// ordinary invoice every row holding its date (a closed one among them
// refuses the date before anything else is told, the first one is the
// invoice's), for an opening one the period its start names.
BillOutcome PurchaseInvoiceStore::judgeSavePeriod(const PurchaseInvoiceDraft &draft, const SaveRows &r, int &year,
                                                  int &period) const
{
    if (r.start) {
        if (r.start->markFound && r.start->markClosed)
            return BillOutcome::told(kOpeningInvoicesClosed);
        const std::optional<WantedPeriod> p = openingPeriod(*r.start);
        if (!p)
            return BillOutcome::told(kNoOpeningPeriod);
        year = p->year;
        period = p->period;
        return BillOutcome::done();
    }
    const QDate date = parseDocumentDate(draft.header.t(IvFieldDate));
    if (!date.isValid())
        return BillOutcome::told(kNoPeriod).atField(IvFieldDate);
    for (const LockedPeriod &p : r.dateRows)
        if (p.closed)
            return BillOutcome::told(purchasePeriodClosedMessage(kInvoiceDateCaption));
    if (date.year() < ctx_.accYear)
        return BillOutcome::told(kYearBeforeLogin);
    if (r.dateRows.isEmpty())
        return BillOutcome::told(kNoPeriod);
    year = r.dateRows.front().year;
    period = r.dateRows.front().period;
    return BillOutcome::done();
}

namespace {

BillOutcome checkRate(const PurchaseInvoiceHeader &header)
{
    const QString rateText = header.t(IvFieldRate);
    const std::optional<Decimal> rate = rateText.isEmpty() ? std::nullopt : storedNumber(rateText);
    if (!rate)
        return BillOutcome::told(kRateNotNumber);
    if (rate->isZero())
        return BillOutcome::told(kRateZero);
    if (rate->sign() < 0)
        return BillOutcome::told(kRateNegative);
    return BillOutcome::done();
}

} // namespace

// The lines against the materials the save read (InvoiceLineMaterials), in
// the order the operator is told, then the totals.
BillOutcome PurchaseInvoiceStore::checkLines(PurchaseInvoiceDraft &draft, const PurchaseInvoiceSaveRules &rules,
                                             const InvoiceLineMaterials &materials, Decimal &total,
                                             Decimal &standardTotal)
{
    // The latest cost a goods line sets must fit the material's cost column:
    // told at its line before anything is numbered, not by the write after
    // the lines.
    const QSet<QString> purchasable = materials.purchasable();
    const int costOutOfRange =
        firstLatestCostOutOfRange(conn_, newInCostLines(draft, ctx_.amountDecimals), materials.factors());
    // Codes that differ only in blanks or case are one material.
    QHash<QString, int> lineOfMaterial;
    const auto moreLineChecks = [&](PurchaseInvoiceLine &l, int n) -> BillOutcome {
        if (const auto [code, caption] = unreadableNumberCell(l, draft.InvoiceType); !code.isEmpty())
            return BillOutcome::refused(lineMessage(n, notANumberMessage(caption))).atCell(n, code);
        // A price its cell refused for the amount it makes is refused again.
        const InvoiceLineKeys k = invoiceLineKeys(draft.InvoiceType);
        if (std::optional<BillOutcome> o =
                lineAmountBeyondColumn(n, cellNumber(l.cell(k.quantity)), cellNumber(l.cell(k.price)), k.amount))
            return *o;
        const QString key = l.material().toUpper();
        if (const auto other = lineOfMaterial.constFind(key); other != lineOfMaterial.cend())
            return repeatedMaterialRefusal(n, *other);
        lineOfMaterial.insert(key, n);
        if (n == costOutOfRange)
            return lineOutOfRangeRefusal(n);
        return BillOutcome::done();
    };
    if (BillOutcome o = checkPurchaseLinesOf<PurchaseInvoiceLine>(purchasable, draft.lines, rules.columns,
                                                                  ctx_.precisions(), RepeatTold::AtLaterLine,
                                                                  moreLineChecks);
        !o)
        return o;
    const Totals totals = invoiceTotals(draft, ctx_.amountDecimals);
    if (plainNumberText(totals.invoiceCurrency).size() > 18 || plainNumberText(totals.standard).size() > 18)
        return BillOutcome::refused(kTotalTooLong);
    total = totals.invoiceCurrency;
    standardTotal = totals.standard;
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome PurchaseInvoiceStore::save(PurchaseInvoiceDraft &draft, SaveMode mode,
                                       const PurchaseInvoiceSaveRules &rules,
                                       const std::function<bool(PurchaseInvoiceDraft &)> &headerFieldChecks)
{
    if (!purchaseInvoiceKind(draft.InvoiceType))
        return BillOutcome::told(kInvoiceUnknownKindMessage);
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&](int i) { return draft.header.t(i); }); !o)
        return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    // A save that waited for another user's change to the stored document
    // runs again, and tells the document as that change left it.
    try {
        return againWhenMovedMeanwhile(
            conn_, [&] { return write(draft, mode, rules); });
    } catch (const DocumentMovedMeanwhile &e) {
        return purchaseSaveFailure(e, 0, kIvSaveFailed, kFailureTexts);
    }
}

// The stored invoice locked for update, once the calendar rows are held
// (`first`, the booking read with them, which its row must still show),
// with what an edit and a delete judge: its marks, whether a settlement
// names it (in a statement of its own after the lock, so that a settlement
// that committed while this waited is seen), and the calendar row of the
// period it is counted in as stored, whatever the window now holds.
PurchaseInvoiceStore::StoredRows PurchaseInvoiceStore::readForChange(long long id, const DocumentBooking &first)
{
    StoredRows stored;
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, BanlanceDate, KjYear, Period, "
                                              "OrderFormMainID, PeriodStarFlag FROM Cg_InvoiceMain "
                                              "WHERE InvoiceMainID = ?") +
                                   conn_.dialect().forUpdate(),
                               {id});
    if (rs.eof())
        return stored;
    rs.moveFirst();
    requireSameBooking(first, bookingOfRow(rs, purchaseInvoiceBooking()));
    stored.found = true;
    stored.checker = rs.trimmed(u"Checker");
    stored.chalkitupMan = rs.trimmed(u"ChalkitupMan");
    stored.settled = !rs.isNull(u"BanlanceDate") || invoiceNamedBySettlement(conn_, id);
    stored.period = heldInvoicePeriod(conn_, first, rs.toInt(u"KjYear"), rs.toInt(u"Period"));
    stored.orderId = rs.isNull(u"OrderFormMainID") ? 0 : rs.toInt64(u"OrderFormMainID");
    stored.opening = isOpeningInvoiceRow(rs);
    return stored;
}

// An invoice gone, an opening one once the opening is closed (`openingClosed`,
// the mark as read under its lock), one audited, settled or posted neither
// goes nor changes, nor one of a closed period moves out.
BillOutcome PurchaseInvoiceStore::judgeForChange(const StoredRows &stored, bool openingClosed)
{
    if (!stored.found)
        return BillOutcome::told(kInvoiceGoneMessage).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = openingInvoiceVerdict(stored.opening, openingClosed); !o)
        return o;
    if (BillOutcome o = purchaseInvoiceEditable(stored.checker, stored.settled, stored.chalkitupMan); !o)
        return o;
    if (stored.period.closed)
        return BillOutcome::told(purchasePeriodClosedMessage(kInvoiceDateCaption));
    return BillOutcome::done();
}

// A delete's guard: the stored invoice's period locked first, then the
// opening mark, then the invoice.
BillOutcome PurchaseInvoiceStore::lockForChange(long long id)
{
    const DocumentBooking first = lockDocumentBooking(conn_, purchaseInvoiceBooking(), id);
    const bool openingClosed = lockPurchaseOpeningMark(conn_);
    return judgeForChange(readForChange(id, first), openingClosed);
}

// An opening invoice is counted in the period its start names, and is
// refused as well once the opening invoices are closed: the calendar row
// (held already where the edit's first read locked it) before the opening
// mark, and the mark before the invoice's own row, as every action takes
// them, the mark share-locked as it is read so that no opening close passes
// the save once it has judged it.
void PurchaseInvoiceStore::readOpening(const DocumentBooking &first, const WantedPeriod &period, SaveRows &r)
{
    r.openingPeriod = heldInvoicePeriod(conn_, first, period.year, period.period);
    r.openingClosed = lockPurchaseOpeningMark(conn_);
    r.openingMarkLocked = true;
}

// The opening's refusal is told before its period's. An ordinary invoice's
// period was judged with its date (judgeSavePeriod).
BillOutcome PurchaseInvoiceStore::judgeOpening(const SaveRows &r)
{
    if (!r.openingPeriod)
        return BillOutcome::done();
    if (r.openingClosed)
        return BillOutcome::told(kOpeningInvoicesClosed);
    if (r.openingPeriod->closed)
        return BillOutcome::told(purchasePeriodClosedMessage(kInvoiceDateCaption));
    return BillOutcome::done();
}

// The order the invoice names, locked right after the invoice's own row,
// before the materials.
std::optional<PurchaseInvoiceStore::OrderHead> PurchaseInvoiceStore::readSourceOrder(long long orderId)
{
    if (orderId == 0)
        return std::nullopt;
    RecordSet head = conn_.query(QStringLiteral("SELECT Checker, CloseMan, SupplierCode FROM Cg_OrderFormMain "
                                                "WHERE OrderFormMainID = ?") +
                                     conn_.dialect().forUpdate(),
                                 {orderId});
    OrderHead order;
    if (head.eof())
        return order;
    head.moveFirst();
    order.found = true;
    order.checker = head.trimmed(u"Checker");
    order.closeMan = head.trimmed(u"CloseMan");
    order.supplier = head.trimmed(u"SupplierCode");
    return order;
}

// The order must still be there; one `entered` (a new invoice's, or one the
// operator put in place of the stored one) audited and open too. An order
// an edited invoice named already is the field's as it was loaded, which
// its check does not ask again: closed since, it still takes the invoice
// (and no order an invoice names is unaudited). Either way the invoice's
// `supplier` is the order's.
BillOutcome PurchaseInvoiceStore::judgeSourceOrder(const std::optional<OrderHead> &order, bool entered,
                                                   const QString &supplier)
{
    if (!order)
        return BillOutcome::done();
    if (!order->found)
        return BillOutcome::told(kPurchaseOrderVanishedMessage);
    if (entered && order->checker.isEmpty())
        return BillOutcome::told(kIvOrderNotAuditedMessage);
    if (entered && !order->closeMan.isEmpty())
        return BillOutcome::told(kIvOrderClosedMessage);
    if (!carriesSourceCode(supplier, order->supplier))
        return BillOutcome::refused(kSourceSupplierDiffers).atField(IvFieldSupplier);
    return BillOutcome::done();
}

// All the order's lines, locked in key order in one statement after the
// materials: the material of each, by its line.
QHash<int, QString> PurchaseInvoiceStore::readSourceOrderLines(long long orderId)
{
    QHash<int, QString> materialOfLine;
    if (orderId == 0)
        return materialOfLine;
    RecordSet lines = conn_.query(QStringLiteral("SELECT OrderFormSubID, MNumber FROM Cg_OrderFormSub "
                                                 "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID") +
                                      conn_.dialect().forUpdate(),
                                  {orderId});
    for (lines.moveFirst(); !lines.eof(); lines.moveNext())
        materialOfLine.insert(lines.toInt(u"OrderFormSubID"), lines.trimmed(u"MNumber"));
    return materialOfLine;
}

// Every line linked to one of the order's lines must still hold that line's
// material (an order edited and audited again since the fill may have
// renumbered its lines).
BillOutcome PurchaseInvoiceStore::judgeSourceOrderLines(const PurchaseInvoiceDraft &draft, long long orderId,
                                                        const QHash<int, QString> &materialOfLine)
{
    if (orderId == 0)
        return BillOutcome::done();
    for (int n = 1; n <= draft.lines.size(); ++n) {
        const PurchaseInvoiceLine &l = draft.lines.at(n - 1);
        if (!linkedToOrder(l, orderId))
            continue;
        const auto source = materialOfLine.constFind(l.orderSubId);
        if (source == materialOfLine.cend() || source->compare(l.material(), Qt::CaseInsensitive) != 0)
            return BillOutcome::refused(lineMessage(n, kIvOrderChangedMessage)).atCell(n, QStringLiteral("001"));
    }
    return BillOutcome::done();
}

// The read step of the save, one pass in the one order of the locks: the
// calendar rows (with an edit's stored booking), the opening mark, the
// stored invoice, the order it names, the materials of its lines, the
// order's lines. A new invoice of goods reads the costs it replaces with
// the lock its materials take, and settles them from its own lines: nothing
// of it is stored yet. An edit locks them with those its earlier saves set
// (lockNewInCostMaterials). A refused save has locked them too: the locks
// end with its rollback.
PurchaseInvoiceStore::SaveRows PurchaseInvoiceStore::readSave(const PurchaseInvoiceDraft &draft, SaveMode mode)
{
    const PurchaseInvoiceKind &kind = *purchaseInvoiceKind(draft.InvoiceType);
    const long long orderId = purchaseInvoiceOrderId(draft.header);
    SaveRows r;
    readSavePeriods(draft, mode, r);
    if (r.start)
        if (const std::optional<WantedPeriod> p = openingPeriod(*r.start))
            readOpening(r.first, *p, r);
    if (mode == SaveMode::Edit) {
        // Whatever kind the window holds, a stored opening invoice is judged
        // by the mark as locked.
        if (!r.openingMarkLocked)
            r.openingClosed = lockPurchaseOpeningMark(conn_);
        r.stored = readForChange(draft.id, r.first);
    }
    r.order = readSourceOrder(orderId);
    r.materials.emplace(conn_, distinctLineMaterials(draft.lines), mode == SaveMode::New && kind.InvoiceKind == 0);
    if (mode == SaveMode::Edit) {
        QStringList goods;
        for (const PurchaseInvoiceLine &l : draft.lines)
            if (!l.IsCharge)
                goods << l.material();
        lockNewInCostMaterials(conn_, kind.InvoiceKind, goods, draft.id);
    }
    r.orderLines = readSourceOrderLines(orderId);
    return r;
}

// The decide step, on the rows read, in the order the save has always told
// them: the period it is saved into, the rate, the lines, the stored
// invoice, the opening, the order, then the order's lines.
BillOutcome PurchaseInvoiceStore::judgeSave(PurchaseInvoiceDraft &draft, const PurchaseInvoiceSaveRules &rules,
                                            const SaveRows &r, int &year, int &period, Decimal &total,
                                            Decimal &standardTotal)
{
    if (BillOutcome o = judgeSavePeriod(draft, r, year, period); !o)
        return o;
    if (BillOutcome o = checkRate(draft.header); !o)
        return o;
    if (BillOutcome o = checkLines(draft, rules, *r.materials, total, standardTotal); !o)
        return o;
    if (r.stored)
        if (BillOutcome o = judgeForChange(*r.stored, r.openingClosed); !o)
            return o;
    if (BillOutcome o = judgeOpening(r); !o)
        return o;
    const bool orderEntered = !r.stored || r.stored->orderId != purchaseInvoiceOrderId(draft.header);
    if (BillOutcome o = judgeSourceOrder(r.order, orderEntered, draft.header.code(IvFieldSupplier)); !o)
        return o;
    return judgeSourceOrderLines(draft, purchaseInvoiceOrderId(draft.header), r.orderLines);
}

namespace {

// The stored header of the invoice, without its id, number and payable
// account, which the save adds as it learns them.
QVariantMap invoiceHeaderRow(const PurchaseInvoiceDraft &draft, int year, int period, const Decimal &total,
                             const Decimal &standardTotal)
{
    const PurchaseInvoiceKind &kind = *purchaseInvoiceKind(draft.InvoiceType);
    const PurchaseInvoiceHeader &h = draft.header;
    const long long orderId = purchaseInvoiceOrderId(h);
    return QVariantMap{
        {QStringLiteral("InvoiceDate"), parseDocumentDate(h.t(IvFieldDate))},
        {QStringLiteral("InvoiceNumZs"), h.t(IvFieldNumberZs)},
        {QStringLiteral("InvoiceCode"), h.code(IvFieldInvoiceType)},
        {QStringLiteral("OrderFormMainID"), orderId ? QVariant(orderId) : QVariant()},
        {QStringLiteral("OrderFormNum"), orderId ? h.t(IvFieldOrder) : QString()},
        {QStringLiteral("SupplierCode"), h.code(IvFieldSupplier)},
        {QStringLiteral("PurTypeCode"), h.code(IvFieldPurType)},
        {QStringLiteral("DeptCode"), h.code(IvFieldDepartment)},
        {QStringLiteral("PersonCode"), h.code(IvFieldPerson)},
        {QStringLiteral("SSCode"), h.code(IvFieldSettlement)},
        {QStringLiteral("PayCode"), h.code(IvFieldPayment)},
        {QStringLiteral("TransferWayCode"), h.code(IvFieldTransferWay)},
        {QStringLiteral("ForeignCurrCode"), h.code(IvFieldCurrency)},
        {QStringLiteral("AccRate"), cellNumber(h.t(IvFieldRate)).toVariant()},
        {QStringLiteral("ChargeDept"), h.code(IvFieldChargeDept)},
        {QStringLiteral("PeriodStarFlag"), kind.PeriodStarFlag},
        {QStringLiteral("InvoiceSort"), kind.InvoiceSort},
        {QStringLiteral("InvoiceKind"), kind.InvoiceKind},
        {QStringLiteral("InvoiceFlag"), h.cashPaid ? 0 : 1},
        {QStringLiteral("Remark"), h.t(IvFieldRemark)},
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("Maker"), h.t(IvFieldMaker)},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("NowValueFor"), total.toVariant()},
        {QStringLiteral("NowValue"), standardTotal.toVariant()},
        {QStringLiteral("ChalkitupMan"), QString()},
    };
}

// The lines' rows (`width` values each, of `columns` in order) written many
// to a statement, every value checked against its column first: a line that
// does not fit is named (`lineNo`) and refused as its insert would refuse it,
// before anything is sent, so the insert needs no savepoint of its own to
// try the lines one by one after a failure.
void insertCheckedLines(Connection &conn, const QStringList &columns, const QString &insertHead, int width,
                        const QVariantList &rows, int &lineNo)
{
    const TableDef *table = conn.catalog().table(u"Cg_InvoiceSub");
    for (qsizetype at = 0; at < rows.size(); at += width) {
        QVariantMap row;
        for (int c = 0; c < width; ++c)
            row.insert(columns.at(c), rows.at(at + c));
        if (!rowFitsColumns(table, row)) {
            lineNo = int(at / width) + 1;
            throw DbError(DbError::OutOfRange, QStringLiteral("a value does not fit its column of Cg_InvoiceSub"));
        }
    }
    executeRows(conn, insertHead, Dialect::inList(width), width, rows);
}

// The lines in signed amounts at their columns' scales, with their standard
// currency amounts and purchase accounts (as the save read them with the
// materials), in one multi-row insert; `lineNo` names a line holding a value
// its column cannot.
void insertInvoiceLines(Connection &conn, const PurchaseInvoiceDraft &draft, const PurchaseInvoiceContext &ctx,
                        const InvoiceLineMaterials &accounts, long long id, int &lineNo)
{
    const PurchaseInvoiceHeader &h = draft.header;
    const bool vat = isVatInvoice(draft.InvoiceType);
    const Decimal sign(isRedInvoice(draft.InvoiceType) ? -1 : 1);
    const Decimal rate = cellNumber(h.t(IvFieldRate));
    const QString flag = normalizedConvertFlag(h.code(IvFieldRate));
    const long long orderId = purchaseInvoiceOrderId(h);
    const int pd = ctx.priceDecimals, ad = ctx.amountDecimals;
    const InvoiceLineKeys k = invoiceLineKeys(draft.InvoiceType);
    const auto bb = [&](const Decimal &v, int decimals) { return toStandardCurrency(v, rate, flag, decimals).toVariant(); };
    static const QStringList columns{
        QStringLiteral("InvoiceMainID"), QStringLiteral("InvoiceSubID"),   QStringLiteral("PurAccCODE"),
        QStringLiteral("PurTaxAccCode"), QStringLiteral("Mnumber"),        QStringLiteral("IsCharge"),
        QStringLiteral("TaxRate"),       QStringLiteral("Quantity"),       QStringLiteral("PriceYb"),
        QStringLiteral("MoneyYb"),       QStringLiteral("TaxMoneyYb"),     QStringLiteral("TotalMoneyYb"),
        QStringLiteral("PriceBb"),       QStringLiteral("MoneyBb"),        QStringLiteral("TaxMoneyBb"),
        QStringLiteral("TotalMoneyBb"),  QStringLiteral("OrderFormMainID"), QStringLiteral("OrderFormSubID")};
    static const QString linkedHead =
        QStringLiteral("INSERT INTO Cg_InvoiceSub (%1) VALUES ").arg(columns.join(QStringLiteral(", ")));
    // Lines typed by hand leave the order line's key at its NULL default:
    // two values a line fewer to send and for the engine to read.
    static const QString unlinkedHead =
        QStringLiteral("INSERT INTO Cg_InvoiceSub (%1) VALUES ").arg(columns.mid(0, columns.size() - 2).join(QStringLiteral(", ")));
    const bool anyLinked = std::any_of(draft.lines.cbegin(), draft.lines.cend(),
                                       [&](const PurchaseInvoiceLine &l) { return linkedToOrder(l, orderId); });
    const QString &insertHead = anyLinked ? linkedHead : unlinkedHead;
    const int width = int(columns.size()) - (anyLinked ? 0 : 2);
    QVariantList rows;
    rows.reserve(width * int(draft.lines.size()));
    int n = 0;
    for (const PurchaseInvoiceLine &l : draft.lines) {
        ++n;
        const QString code = l.material();
        // The figures as typed (the checks refused one its cell would not
        // take) or as the line's arithmetic worked them out, the amounts
        // rounded once and the tax their difference, in either currency;
        // the ordinary layout has no tax (its total is its amount).
        const Decimal price = cellNumber(l.cell(k.price));
        const LineMoney own = lineMoney(cellNumber(l.cell(k.total)) * sign, cellNumber(l.cell(k.amount)) * sign, ad);
        const LineMoney standard = standardLineMoney(own, rate, flag, ad);
        const Decimal taxRate = vat ? cellNumber(l.cell(k.rate)) : Decimal();
        const bool fromOrder = linkedToOrder(l, orderId);
        rows << id << n << accounts.account(code, false) << accounts.account(code, true) << code
             << (l.IsCharge ? 1 : 0) << taxRate.toVariant() << (cellNumber(l.cell(k.quantity)) * sign).toVariant()
             << price.toVariant() << own.net.toVariant() << own.tax.toVariant() << own.whole.toVariant()
             << bb(price, pd) << standard.net.toVariant() << standard.tax.toVariant() << standard.whole.toVariant();
        if (anyLinked)
            rows << (fromOrder ? QVariant(orderId) : QVariant()) << (fromOrder ? QVariant(l.orderSubId) : QVariant());
    }
    insertCheckedLines(conn, columns.mid(0, width), insertHead, width, rows, lineNo);
}

} // namespace

// The save's transaction, one pass down: every row it judges read in the
// one order of the locks (readSave), then every check decided on what was
// read in the order the operator has always been told (judgeSave), then
// the writes.
BillOutcome PurchaseInvoiceStore::write(PurchaseInvoiceDraft &draft, SaveMode mode,
                                        const PurchaseInvoiceSaveRules &rules)
{
    const PurchaseInvoiceKind &kind = *purchaseInvoiceKind(draft.InvoiceType);
    long long id = draft.id;
    QString number = draft.header.t(IvFieldNumber);
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn_);
        const SaveRows read = readSave(draft, mode);
        // What the operator entered since the invoice was read is confirmed
        // first, in its fields' and cells' own words: the lines' material
        // check would tell a material entered and no longer bought otherwise.
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        int year = 0, period = 0;
        Decimal total, standardTotal;
        if (BillOutcome o = judgeSave(draft, rules, read, year, period, total, standardTotal); !o)
            return o;
        const InvoiceLineMaterials &materials = *read.materials;
        std::optional<NewInvoiceCosts> newCosts;
        if (mode == SaveMode::New && kind.InvoiceKind == 0)
            newCosts.emplace(conn_, kind.InvoiceKind, newInCostLines(draft, ctx_.amountDecimals),
                             materials.costs());
        QVariantMap header = invoiceHeaderRow(draft, year, period, total, standardTotal);
        const QString supplier = draft.header.code(IvFieldSupplier);
        const QString billCode = QStringView(kind.numberingCode).toString();
        if (mode == SaveMode::New) {
            insertNewInvoiceHeader(conn_, billCode, header, supplier, id, number);
        } else {
            header.insert(QStringLiteral("ApAccCode"), SupplierApAccount(conn_, supplier, AccountKind::Main));
            writePurchaseHeader(conn_, kInvoiceTables, billCode, mode, header, id, number, draft.rowVer);
        }

        writingLines = true;
        insertInvoiceLines(conn_, draft, ctx_, materials, id, lineNo);
        writingLines = false;
        if (newCosts)
            newCosts->settle(conn_, id);
        else
            conn_.callProc(QStringLiteral("CG_Sp_ForNewInCost"), {id});
        t.commit();
    } catch (const DocumentMovedMeanwhile &) {
        throw; // rolled back, to be run again by save()
    } catch (const std::exception &e) {
        return purchaseSaveFailure(e, writingLines ? lineNo : 0, kIvSaveFailed, kFailureTexts);
    }
    return finishPurchaseSave(draft, mode, id, number, IvFieldNumber, IvFieldChecker);
}

// ---------------------------------------------------------------- delete and guard

BillOutcome PurchaseInvoiceStore::remove(long long id)
{
    // The latest costs go back to what the other invoices give before the
    // lines go, in the same transaction.
    const auto lockAndTakeBackCosts = [&] {
        BillOutcome o = lockForChange(id);
        if (o)
            takeBackLatestCosts(conn_, id);
        return o;
    };
    return deletePurchaseDocument(conn_, id, kInvoiceTables,
                                  {lockAndTakeBackCosts, kInvoiceAuditedMessage, kIvDeleteFailed, kFailureTexts});
}


} // namespace ly
