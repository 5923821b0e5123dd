#include "purchasing/orders/PurchaseOrderStore.h"

#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/plans/PurchasePlan.h"
#include "templates/DocumentEntryGrid.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ly {

namespace {

const QString kCurrencyMissing = QStringLiteral("此币种不存在!");
const QString kNoticeNamesOrder = QStringLiteral("此订单已经被收料通知单使用，不能删除!");
const QString kInvoiceNamesOrder = QStringLiteral("此订单已经被发票使用，不能删除!");

const PurchaseDocumentTables kOrderTables{QStringLiteral("Cg_OrderFormMain"), QStringLiteral("Cg_OrderFormSub"),
                                          QStringLiteral("OrderFormMainID"), QStringLiteral("OrderFormNum"),
                                          QStringLiteral("Checker = ''")};
const QString &kHeaderTable = kOrderTables.header;
const QString &kIdColumn = kOrderTables.idColumn;

// A figure the checks found to read exactly.
Decimal exact(const QString &text)
{
    return storedNumber(text).value_or(Decimal());
}

// `q` at `decimals`, any part of the last decimal counted whole.
Decimal roundedAwayFromZero(const Decimal &q, int decimals)
{
    const Decimal cut = q.truncated(decimals);
    if (cut == q)
        return cut;
    Decimal step(1);
    for (int i = 0; i < decimals; ++i)
        step = step / Decimal(10);
    return q.sign() < 0 ? cut - step : cut + step;
}

} // namespace

const BookingColumns &purchaseOrderBooking()
{
    static const BookingColumns booking = purchaseBooking(QStringLiteral("Cg_OrderFormMain"), QStringLiteral("OrderFormMainID"));
    return booking;
}

BillOutcome guardOrderPeriod(Connection &conn, int year, int period)
{
    if (lockPeriod(conn, CloseModule::Stock, year, period).closed ||
        lockPeriod(conn, CloseModule::Purchase, year, period).closed)
        return BillOutcome::refused(kStockPeriodClosedMessage);
    return BillOutcome::done();
}

bool purchaseOrderReferencedBy(Connection &conn, long long id, const QString &table)
{
    static const QStringList known{QStringLiteral("Cg_PurReciptMain"), QStringLiteral("Cg_InvoiceMain")};
    if (!known.contains(table))
        return false;
    return conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE OrderFormMainID = ?").arg(table), {id}).isValid();
}

PurchaseOrderStore::PurchaseOrderStore(Connection &conn, PurchaseOrderContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

// ---------------------------------------------------------------- load

std::optional<PurchaseOrderDraft> PurchaseOrderStore::load(long long id)
{
    // The version first: a save between the two reads then refuses this
    // copy's edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_OrderForm WHERE OrderFormMainID = ? "
                                              "ORDER BY OrderFormSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    PurchaseOrderDraft d;
    d.id = id;
    rs.moveFirst();
    d.rowVersion = version;
    PurchaseOrderHeader &h = d.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.set(PoFieldDate, storedPurchaseDate(rs, u"OrderFormDate"));
    setStoredFields(h, rs,
                    {{PoFieldNumber, u"OrderFormNum"},
                     {PoFieldPlan, u"PurPlanNum", u"PurPlanMainID"},
                     {PoFieldOldNumber, u"OldOrderNum"},
                     {PoFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {PoFieldElseSupplier, u"ElseSupplierName", u"ElseSupplier"},
                     {PoFieldDepartment, u"DeptName", u"DeptCode"},
                     {PoFieldBuyer, u"PersonName", u"PersonCode"},
                     {PoFieldOrderType, u"OrderTypeName", u"OrderTypeCode"},
                     {PoFieldSettlement, u"SSName", u"SSCode"},
                     {PoFieldPayment, u"PayName", u"PayCode"},
                     {PoFieldTransferWay, u"TransferWayName", u"TransferWayCode"},
                     {PoFieldArriveAddress, u"ArriveAddress"},
                     {PoFieldCurrency, u"ForeignCurrName", u"ForeignCurrCode"},
                     {PoFieldRemark, u"Remark"},
                     {PoFieldMaker, u"Maker"},
                     {PoFieldChecker, u"Checker"},
                     {PoFieldCloseMan, u"CloseMan"},
                     {PoFieldContact, u"lianxiren"},
                     {PoFieldBillTo, u"Billto"},
                     {PoFieldShipTo, u"Shipto"},
                     {PoFieldSalesOrder, u"OrderCode"}});
    // Four decimals at least, as the order has always shown its rate, and
    // every decimal stored: a rate shown rounded would be saved rounded.
    const QString rate = rs.dec(u"AccRate").toString();
    const qsizetype point = rate.indexOf(u'.');
    h.set(PoFieldRate, rs.dec(u"AccRate").toString(std::max(4, point < 0 ? 0 : int(rate.size() - point - 1))));
    h.set(PoFieldEarnest, storedPurchaseNumber(rs, u"Earnest"));
    h.set(PoFieldFreight, storedPurchaseNumber(rs, u"TrafficCharge"));

    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        PurchaseOrderLine l;
        l.Cess = storedPurchaseNumber(rs, u"Cess");
        l.PriceYb = storedPurchaseNumber(rs, u"PriceYb");
        l.MoneyYb = storedPurchaseNumber(rs, u"MoneyYb");
        l.TaxMoneyYb = storedPurchaseNumber(rs, u"TaxMoneyYb");
        setStoredMaterialCells(l, rs);
        l.setCell(u"005", storedPurchaseNumber(rs, u"Quantity"));
        l.setCell(u"006", storedPurchaseNumber(rs, u"TaxPriceYb"));
        l.setCell(u"007", storedPurchaseNumber(rs, u"MoneyTotalYb"));
        l.setCell(u"008", storedPurchaseDate(rs, u"PlanArriveDate"));
        l.setCell(u"009", t(u"ProcFactory"));
        l.setCell(u"010", t(u"pinpai"));
        l.setCell(u"011", t(u"fengzhuang"));
        l.setCell(u"012", t(u"baozhuang"));
        l.setCell(u"013", t(u"batch"));
        l.setCell(u"014", t(u"miaoshu"));
        l.setCell(u"015", t(u"RoHS"));
        if (!rs.isNull(u"XsOrderBillMainId")) {
            l.salesOrderId = rs.value(u"XsOrderBillMainId").toLongLong();
            l.salesOrderLineId = rs.value(u"XsOrderBillSubId").toInt();
        }
        l.setCell(u"016", t(u"jiaohuotiaojian"));
        d.lines.append(std::move(l));
    }
    return d;
}

// ---------------------------------------------------------------- checks

BillOutcome PurchaseOrderStore::checkNumbers(const PurchaseOrderDraft &draft)
{
    const PurchaseOrderHeader &h = draft.header;
    // Only what reads exactly as one number is stored: "1e400" or a 40-digit
    // rate is no rate.
    const std::optional<Decimal> rate =
        h.t(PoFieldRate).isEmpty() ? std::nullopt : storedNumber(h.t(PoFieldRate));
    if (!rate)
        return BillOutcome::told(QStringLiteral("汇率必须为数字!")).atField(PoFieldRate);
    if (rate->sign() <= 0)
        return BillOutcome::told(QStringLiteral("汇率必须大于零!")).atField(PoFieldRate);
    if (!storedNumber(h.t(PoFieldEarnest)))
        return BillOutcome::told(QStringLiteral("订金必须为数字!")).atField(PoFieldEarnest);
    if (!storedNumber(h.t(PoFieldFreight)))
        return BillOutcome::told(QStringLiteral("运费必须为数字!")).atField(PoFieldFreight);
    // Stored as typed: a figure its field would not take is refused, never rounded.
    for (const int f : {PoFieldEarnest, PoFieldFreight})
        if (!typedFigureTaken(h.t(f), {TypeSignedAmount}, ctx_.precisions()))
            return BillOutcome::refused(outOfRangeMessage()).atField(f);
    // The plan is found by the id the field keeps, not by its number.
    const QString planId = h.code(PoFieldPlan);
    if (!planId.isEmpty()) {
        const QDate planDate =
            conn_.scalar(QStringLiteral("SELECT PurPlanDate FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"),
                         {leadingDecimal(planId).toInt64()})
                .toDate();
        if (planDate.isValid() && planDate > parseDocumentDate(h.t(PoFieldDate)))
            return BillOutcome::told(QStringLiteral("订单日期不能小于计划日期!")).atField(PoFieldDate);
    }
    return BillOutcome::done();
}

// Beyond the lines' shared checks, a planned arrival date is a date, kept
// in the document's form, and not before the order's date.
BillOutcome PurchaseOrderStore::checkLines(PurchaseOrderDraft &draft, const QVector<LineColumnRule> &rules)
{
    const QString orderDate = draft.header.t(PoFieldDate);
    return checkPurchaseLines(conn_, draft.lines, rules, ctx_.precisions(), RepeatTold::AtUpperLine,
                              [&](PurchaseOrderLine &l, int n) {
        static const std::pair<const char16_t *, const char16_t *> figures[] = {
            {u"005", u"数量"}, {u"006", u"含税单价"}, {u"007", u"价税合计"}};
        for (const auto &[cell, caption] : figures)
            if (!storedNumber(l.cell(cell)))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(QString::fromUtf16(caption))))
                    .atCell(n, QString::fromUtf16(cell));
        for (const QString *hidden : {&l.PriceYb, &l.MoneyYb, &l.TaxMoneyYb})
            if (!storedNumber(*hidden))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(QStringLiteral("单价")))).atCell(n, QStringLiteral("006"));
        // A price its cell refused for the amount it makes is refused again.
        if (std::optional<BillOutcome> o = lineAmountBeyondColumn(n, *storedNumber(l.cell(u"005")),
                                                                  *storedNumber(l.cell(u"006")), QStringLiteral("007")))
            return *o;
        const QString arrival = l.cell(u"008").trimmed();
        if (arrival.isEmpty())
            return BillOutcome::done();
        const QString date = normalizedArrivalDate(arrival);
        if (date.isEmpty())
            return BillOutcome::told(invalidDateMessage(QDate::currentDate()));
        l.setCell(u"008", date);
        if (date < orderDate)
            return BillOutcome::told(kPoArrivalBeforeOrder);
        return BillOutcome::done();
    });
}

// ---------------------------------------------------------------- save

BillOutcome PurchaseOrderStore::save(PurchaseOrderDraft &draft, SaveMode mode, const PurchaseOrderSaveRules &rules,
                                     const std::function<bool(PurchaseOrderDraft &)> &headerFieldChecks)
{
    // The rate has its own two messages, told in their place below, whatever
    // the layout asks of the field.
    QVector<HeaderFieldRule> required = rules.header;
    required.removeIf([](const HeaderFieldRule &r) { return r.index == PoFieldRate; });
    if (BillOutcome o = checkRequiredHeaderFields(required, [&](int i) { return draft.header.t(i); }); !o)
        return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    const QDate orderDate = parseDocumentDate(draft.header.t(PoFieldDate));
    const PeriodResult period = CheckStockPeriod(conn_, orderDate); // tells the operator itself
    if (!period.isOpen())
        return BillOutcome::silent().atField(PoFieldDate);
    if (BillOutcome o = checkNumbers(draft); !o)
        return o;
    if (BillOutcome o = checkLines(draft, rules.columns); !o)
        return o;
    return write(draft, mode, period.year, period.period);
}

QVariantMap PurchaseOrderStore::headerColumns(const PurchaseOrderDraft &draft, int year, int period) const
{
    const PurchaseOrderHeader &h = draft.header;
    const QString planId = h.code(PoFieldPlan);
    // Code columns: '' is written as NULL ("none") by the data layer.
    return {
        {QStringLiteral("OrderFormDate"), parseDocumentDate(h.t(PoFieldDate))},
        {QStringLiteral("PurPlanMainID"), planId.isEmpty() ? QVariant() : QVariant(leadingDecimal(planId).toInt64())},
        {QStringLiteral("PurPlanNum"), planId.isEmpty() ? QString() : h.t(PoFieldPlan)},
        {QStringLiteral("OldOrderNum"), h.t(PoFieldOldNumber)},
        {QStringLiteral("SupplierCode"), h.code(PoFieldSupplier)},
        {QStringLiteral("ElseSupplier"), h.code(PoFieldElseSupplier)},
        {QStringLiteral("DeptCode"), h.code(PoFieldDepartment)},
        {QStringLiteral("PersonCode"), h.code(PoFieldBuyer)},
        {QStringLiteral("OrderTypeCode"), h.code(PoFieldOrderType)},
        {QStringLiteral("SSCode"), h.code(PoFieldSettlement)},
        {QStringLiteral("PayCode"), h.code(PoFieldPayment)},
        {QStringLiteral("TransferWayCode"), h.code(PoFieldTransferWay)},
        {QStringLiteral("ArriveAddress"), h.t(PoFieldArriveAddress)},
        {QStringLiteral("ForeignCurrCode"), h.code(PoFieldCurrency)},
        {QStringLiteral("AccRate"), exact(h.t(PoFieldRate)).toVariant()},
        {QStringLiteral("Earnest"), exact(h.t(PoFieldEarnest)).toVariant()},
        {QStringLiteral("TrafficCharge"), exact(h.t(PoFieldFreight)).toVariant()},
        {QStringLiteral("Remark"), h.t(PoFieldRemark)},
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("Maker"), h.t(PoFieldMaker)},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("CloseMan"), QString()},
        {QStringLiteral("lianxiren"), h.t(PoFieldContact)},
        {QStringLiteral("Billto"), h.t(PoFieldBillTo)},
        {QStringLiteral("Shipto"), h.t(PoFieldShipTo)},
        {QStringLiteral("OrderCode"), h.t(PoFieldSalesOrder)},
    };
}

namespace {

// The order as stored, under its lock: gone (the claim found no row at the
// version loaded, or the row went), else its checker and stored period.
struct StoredOrderState {
    bool vanished = false;
    QString checker;
    int year = 0;
    int period = 0;
};

// What the order's save judges, read before any of it is judged.
struct OrderSaveRows {
    std::optional<StoredOrderState> stored; // an edit only
    bool storedPeriodClosed = false;
    bool newPeriodClosed = false;
    std::optional<int> convertFlag; // empty: the currency is not there
    std::optional<PlanUseRow> plan;
};

// Whether (year, period) is closed for the warehouse or for purchasing, as
// guardOrderPeriod judges it, with both flags of each calendar row read in
// one statement: the stored and the new period's rows are read once each
// instead of once per flag and per guard. They are share-locked to the
// commit, in period order; an edit's booking lock holds them already.
QHash<long long, bool> readOrderPeriodsClosed(Connection &conn, const QVector<std::pair<int, int>> &periods)
{
    QString where;
    QVariantList args;
    for (const auto &[year, period] : periods) {
        where += where.isEmpty() ? QStringLiteral("(KjYear = ? AND Period = ?)")
                                 : QStringLiteral(" OR (KjYear = ? AND Period = ?)");
        args << year << period;
    }
    RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period, kfjzbz, cgjzbz FROM gy_kjrlb WHERE ") + where +
                                  QStringLiteral(" ORDER BY KjYear, Period") + conn.dialect().forShare(),
                              args);
    QHash<long long, bool> closed;
    // A NULL flag reads as open, as the guards read it; a row not found is open too.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        closed.insert(rs.toInt(u"KjYear") * 100LL + rs.toInt(u"Period"),
                      rs.toInt(u"kfjzbz") != 0 || rs.toInt(u"cgjzbz") != 0);
    return closed;
}

// The currency's conversion flag, which the lines' standard-currency figures
// go by, read before the checks so that its absence is judged with them.
std::optional<int> readConvertFlag(Connection &conn, const QString &currency)
{
    RecordSet rs =
        conn.query(QStringLiteral("SELECT ConvertFlag FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"), {currency});
    if (rs.eof())
        return std::nullopt;
    return rs.toInt(u"ConvertFlag");
}

// The read step of an edit's stored order: its booking read with the
// calendar rows of its stored and its new period locked, then the order
// claimed with the version the window loaded, its state and stored period
// re-read under that lock. Judged by judgeOrderSave.
StoredOrderState lockStoredOrder(Connection &conn, long long id, long long rowVersion, int year, int period)
{
    const DocumentBooking first = lockDocumentBooking(conn, purchaseOrderBooking(), id, {WantedPeriod{year, period, {}}});
    if (!claimRowVersion(conn, kHeaderTable, kIdColumn, id, rowVersion))
        return StoredOrderState{true, {}, 0, 0};
    RecordSet state = conn.query(QStringLiteral("SELECT Checker, KjYear, Period FROM Cg_OrderFormMain "
                                                "WHERE OrderFormMainID = ?") +
                                     conn.dialect().forUpdate(),
                                 {id});
    if (state.eof())
        return StoredOrderState{true, {}, 0, 0};
    requireSameBooking(first, bookingOfRow(state, purchaseOrderBooking()));
    return StoredOrderState{false, state.trimmed(u"Checker"), state.toInt(u"KjYear"), state.toInt(u"Period")};
}

// The read step of the save, one pass in the lock order: an edited order's
// booking with its calendar rows, the order claimed at the version the
// window loaded and its row locked, the calendar rows of the stored and the
// new period, the currency, then the plan the order is filled from (locked
// after the order itself, so that its recall, which takes the same lock,
// sees this order). A vanished order stops the reads: nothing else is told.
OrderSaveRows readOrderSave(Connection &conn, const PurchaseOrderHeader &h, SaveMode mode, long long id,
                            long long rowVersion, int year, int period)
{
    OrderSaveRows r;
    QVector<std::pair<int, int>> periods;
    if (mode == SaveMode::Edit) {
        r.stored = lockStoredOrder(conn, id, rowVersion, year, period);
        if (r.stored->vanished)
            return r;
        periods.append({r.stored->year, r.stored->period});
    }
    periods.append({year, period});
    const QHash<long long, bool> closed = readOrderPeriodsClosed(conn, periods);
    if (r.stored)
        r.storedPeriodClosed = closed.value(r.stored->year * 100LL + r.stored->period);
    r.newPeriodClosed = closed.value(year * 100LL + period);
    r.convertFlag = readConvertFlag(conn, h.code(PoFieldCurrency));
    if (const QString planId = h.code(PoFieldPlan); !planId.isEmpty())
        r.plan = lockPlanRowForUse(conn, leadingDecimal(planId).toInt64());
    return r;
}

// The decide step, on the rows read, in the order the save has always told
// them: the order as stored (gone, audited, its stored period closed), the
// period it is saved into, which the warehouse or purchasing may have closed
// since it was checked, the currency, then the plan, which refuses only a
// new order.
BillOutcome judgeOrderSave(const OrderSaveRows &r, SaveMode mode)
{
    if (r.stored) {
        if (r.stored->vanished)
            return BillOutcome::told(kPurchaseOrderVanishedMessage);
        if (!r.stored->checker.isEmpty())
            return BillOutcome::told(kPurchaseOrderAuditedMessage);
        if (r.storedPeriodClosed)
            return BillOutcome::refused(kStockPeriodClosedMessage);
    }
    if (r.newPeriodClosed)
        return BillOutcome::refused(kStockPeriodClosedMessage).atField(PoFieldDate);
    if (!r.convertFlag)
        return BillOutcome::refused(kCurrencyMissing).atField(PoFieldCurrency);
    if (r.plan && mode == SaveMode::New)
        if (auto refusal = planUseRefusal(*r.plan))
            return refusal->atField(PoFieldPlan);
    return BillOutcome::done();
}

} // namespace

BillOutcome PurchaseOrderStore::write(PurchaseOrderDraft &draft, SaveMode mode, int year, int period)
{
    PurchaseOrderHeader &h = draft.header;
    QVariantMap header = headerColumns(draft, year, period);
    const Decimal rate = exact(h.t(PoFieldRate));
    long long id = draft.id;
    QString number = h.t(PoFieldNumber);
    int lineNo = 0;
    bool writingLines = false;
    long long version = -1;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write.
        const OrderSaveRows read = readOrderSave(conn_, h, mode, id, draft.rowVersion, year, period);
        if (BillOutcome o = judgeOrderSave(read, mode); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        const QString flag = QString::number(*read.convertFlag);
        writePurchaseHeader(conn_, kOrderTables, kPurchaseOrderBillCode, mode, header, id, number);

        const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
        const auto bb = [&](const Decimal &v, int decimals) {
            return toStandardCurrency(v, rate, flag, decimals).toVariant();
        };
        static const QStringList columns{
            QStringLiteral("OrderFormSubID"), QStringLiteral("OrderFormMainID"), QStringLiteral("MNumber"),
            QStringLiteral("Quantity"),       QStringLiteral("TaxPriceYb"),      QStringLiteral("PriceYb"),
            QStringLiteral("MoneyYb"),        QStringLiteral("TaxMoneyYb"),      QStringLiteral("MoneyTotalYb"),
            QStringLiteral("PlanArriveDate"), QStringLiteral("ProcFactory"),     QStringLiteral("TaxPriceBb"),
            QStringLiteral("PriceBb"),        QStringLiteral("MoneyBb"),         QStringLiteral("TaxMoneyBb"),
            QStringLiteral("MoneyTotalBb"),   QStringLiteral("pinpai"),          QStringLiteral("fengzhuang"),
            QStringLiteral("baozhuang"),      QStringLiteral("batch"),           QStringLiteral("miaoshu"),
            QStringLiteral("RoHS"),           QStringLiteral("jiaohuotiaojian"), QStringLiteral("XsOrderBillMainId"),
            QStringLiteral("XsOrderBillSubId")};
        static const QString insertHead =
            QStringLiteral("INSERT INTO Cg_OrderFormSub (%1) VALUES ").arg(columns.join(QStringLiteral(", ")));
        QVariantList rows;
        rows.reserve(qsizetype(columns.size()) * draft.lines.size());
        int n = 0;
        for (const PurchaseOrderLine &l : draft.lines) {
            // The quantity, the price with tax and the amount with tax as
            // typed (checkLines refused one its cell would not take) or as
            // the line's arithmetic worked them out; the price and amount
            // without tax are the arithmetic's, rounded once, and the tax the
            // difference of the amounts, in either currency.
            const Decimal taxPrice = exact(l.cells[5]);
            const Decimal price = exact(l.PriceYb).rounded(pd);
            const LineMoney own = lineMoney(exact(l.cells[6]), exact(l.MoneyYb), ad);
            const LineMoney standard = standardLineMoney(own, rate, flag, ad);
            const QDate arrival = parseDocumentDate(l.cells[7]);
            rows << QVariantList{++n, id, l.material(),
                                      exact(l.cells[4]).toVariant(), taxPrice.toVariant(),
                                      price.toVariant(), own.net.toVariant(), own.tax.toVariant(), own.whole.toVariant(),
                                      arrival.isValid() ? QVariant(arrival) : QVariant(), l.cells[8].trimmed(),
                                      bb(taxPrice, pd), bb(price, pd), standard.net.toVariant(),
                                      standard.tax.toVariant(), standard.whole.toVariant(),
                                      l.cells[9].trimmed(), l.cells[10].trimmed(), l.cells[11].trimmed(),
                                      l.cells[12].trimmed(), l.cells[13].trimmed(), l.cells[14].trimmed(),
                                      l.cells[15].trimmed(),
                                      l.salesOrderId ? QVariant(l.salesOrderId) : QVariant(),
                                      l.salesOrderId ? QVariant(l.salesOrderLineId) : QVariant()};
        }
        writingLines = true;
        insertLineValues(conn_, insertHead, int(columns.size()), rows, lineNo);
        writingLines = false;
        version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
    } catch (const std::exception &e) {
        return saveFailure(e, writingLines ? lineNo : 0, kPoSaveFailed);
    }
    // Committed: from here on nothing may turn the save into a failure.
    draft.id = id;
    h.set(PoFieldNumber, number);
    h.set(PoFieldChecker, QString());
    h.set(PoFieldCloseMan, QString());
    draft.rowVersion = version;
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + number);
}

// ---------------------------------------------------------------- delete and guards

bool PurchaseOrderStore::referenced(long long id, const QString &table)
{
    return purchaseOrderReferencedBy(conn_, id, table);
}

BillOutcome PurchaseOrderStore::remove(long long id)
{
    const auto guard = [&] {
        const DocumentBooking first = lockDocumentBooking(conn_, purchaseOrderBooking(), id);
        RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, KjYear, Period FROM Cg_OrderFormMain "
                                                  "WHERE OrderFormMainID = ?") +
                                       conn_.dialect().forUpdate(),
                                   {id});
        if (rs.eof())
            return BillOutcome::told(kPurchaseOrderVanishedMessage).as(BillOutcome::Refusal::Gone);
        requireSameBooking(first, bookingOfRow(rs, purchaseOrderBooking()));
        if (!rs.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kPurchaseOrderAuditedMessage).as(BillOutcome::Refusal::Audited);
        if (BillOutcome o = guardOrderPeriod(conn_, rs.toInt(u"KjYear"), rs.toInt(u"Period")); !o)
            return o;
        if (referenced(id, QStringLiteral("Cg_PurReciptMain")))
            return BillOutcome::told(kNoticeNamesOrder);
        if (referenced(id, QStringLiteral("Cg_InvoiceMain")))
            return BillOutcome::told(kInvoiceNamesOrder);
        return BillOutcome::done();
    };
    return deletePurchaseDocument(conn_, id, kOrderTables, {guard, kPurchaseOrderAuditedMessage, kPoDeleteFailed});
}

BillOutcome PurchaseOrderStore::checkEditable(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {id});
    if (!rs.eof() && !rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kPurchaseOrderAuditedMessage);
    return BillOutcome::done();
}

bool PurchaseOrderStore::exists(long long id)
{
    return conn_.scalar(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {id})
        .isValid();
}

// ---------------------------------------------------------------- fills

bool PurchaseOrderStore::fillFromPlan(PurchaseOrderDraft &draft)
{
    PurchaseOrderHeader &h = draft.header;
    const QString planId = h.code(PoFieldPlan);
    if (planId.isEmpty())
        return false;
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_PlanBill WHERE PurPlanMainID = ? ORDER BY PurPlanSubID"),
                               {leadingDecimal(planId).toInt64()});
    if (rs.eof())
        return false;
    rs.moveFirst();
    setStoredFields(h, rs,
                    {{PoFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {PoFieldDepartment, u"DeptName", u"DeptCode"},
                     {PoFieldBuyer, u"PersonName", u"PersonCode"}});
    draft.lines.clear();
    for (; !rs.eof(); rs.moveNext()) {
        PurchaseOrderLine l;
        l.Cess = storedPurchaseNumber(rs, u"Cess");
        setStoredMaterialCells(l, rs);
        l.setCell(u"005", rs.isNull(u"Quantity") ? QString() : fixedText(rs.dec(u"Quantity"), ctx_.quantityDecimals));
        l.setCell(u"008", storedPurchaseDate(rs, u"PlanArriveDate"));
        draft.lines.append(std::move(l));
    }
    return true;
}

BillOutcome PurchaseOrderStore::fillFromSalesOrder(PurchaseOrderDraft &draft)
{
    PurchaseOrderHeader &h = draft.header;
    const QString code = h.t(PoFieldSalesOrder);
    if (code.isEmpty())
        return BillOutcome::done();
    // The material's unit factors come with the lines: converting them reads nothing more.
    RecordSet rs = conn_.query(QStringLiteral("SELECT v.*, g.purunitname AS PurUnit, g.cess AS MaterialCess, "
                                              "g.MNumber AS FactorMaterial, g.SaleInvCon1 AS FactorSale1, "
                                              "g.SaleInvCon2 AS FactorSale2, g.PurInvCon1 AS FactorPur1, "
                                              "g.PurInvCon2 AS FactorPur2 "
                                              "FROM Xs_V_OrderBill v LEFT JOIN gy_material g ON g.MNumber = v.WareCode "
                                              "WHERE v.OrderCode = ? ORDER BY v.OrderBillMainId, v.OrderBillSubId"),
                               {code});
    if (rs.eof())
        return BillOutcome::done();

    // Everything is converted before anything of the order changes.
    QVector<PurchaseOrderLine> lines;
    try {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            PurchaseOrderLine l;
            l.salesOrderId = rs.value(u"OrderBillMainId").toLongLong();
            l.salesOrderLineId = rs.value(u"OrderBillSubId").toInt();
            const QString ware = rs.trimmed(u"WareCode");
            const Decimal salesQty = rs.dec(u"Quantity");
            const UnitFactors sale = unitFactorsOf(rs, u"FactorMaterial", u"FactorSale1", u"FactorSale2");
            const UnitFactors purchase = unitFactorsOf(rs, u"FactorMaterial", u"FactorPur1", u"FactorPur2");
            // Bought at least what was sold: the quantity rounded up, never
            // to the nearest, and priced per purchase unit from the sale's
            // price per stock unit, whatever the rounding.
            const Decimal sold = ConvertPurchaseQty(ConvertSalesQty(salesQty, ware, sale, UnitDirection::ToStockUnits),
                                                    ware, purchase, UnitDirection::FromStockUnits);
            const Decimal qty = roundedAwayFromZero(sold, ctx_.quantityDecimals);
            const Decimal salesPerPurchaseUnit =
                ConvertSalesQty(ConvertPurchaseQty(Decimal(1), ware, purchase, UnitDirection::ToStockUnits), ware, sale,
                                UnitDirection::FromStockUnits);
            l.Cess = storedPurchaseNumber(rs, u"MaterialCess");
            l.setCell(u"001", ware);
            l.setCell(u"002", rs.trimmed(u"MName"));
            l.setCell(u"003", rs.trimmed(u"Model"));
            l.setCell(u"004", rs.trimmed(u"PurUnit"));
            l.setCell(u"005", fixedText(qty, ctx_.quantityDecimals));
            const QDate shipping = rs.date(u"G_chrq");
            l.setCell(u"008", shipping.isValid() && shipping.year() != 1900 ? storedPurchaseDate(rs, u"G_chrq") : QString());
            l.setCell(u"010", rs.trimmed(u"pinpai"));
            l.setCell(u"011", rs.trimmed(u"fengzhuang"));
            l.setCell(u"012", rs.trimmed(u"baozhuang"));
            l.setCell(u"013", rs.trimmed(u"batch"));
            l.setCell(u"014", rs.trimmed(u"miaoshu").remove(QStringLiteral("\r\n")).remove(u' '));
            l.setCell(u"015", rs.trimmed(u"RoHS"));
            l.setCell(u"016", rs.trimmed(u"G_chfs"));
            // The purchase amount holds while it buys exactly what was sold;
            // otherwise, and for a price alone, the price per sales unit (the
            // amount's share of one) goes over to the purchase unit.
            const Decimal amount = rs.dec(u"Cgje");
            Decimal salesPrice = rs.dec(u"Cgdj");
            if (salesPrice.isZero() && !amount.isZero() && !salesQty.isZero())
                salesPrice = amount / salesQty;
            QStringView from;
            if (!amount.isZero() && !qty.isZero() && qty == sold) {
                l.setCell(u"007", fixedText(amount, ctx_.amountDecimals));
                from = u"007";
            } else if (!salesPrice.isZero() && !qty.isZero()) {
                l.setCell(u"006", fixedText(salesPrice * salesPerPurchaseUnit, ctx_.priceDecimals));
                from = u"006";
            }
            if (!from.isEmpty())
                if (BillOutcome o = recalcPurchaseOrderLine(l, from, ctx_.priceDecimals, ctx_.amountDecimals); !o)
                    return o;
            lines.append(std::move(l));
        }
    } catch (const ConversionError &e) {
        return BillOutcome::refused(e.message());
    }

    rs.moveFirst();
    const QString oldCurrency = h.code(PoFieldCurrency);
    // The buyer is stored as a member of staff: the one of the sales order's
    // buyer name, else the operator when he is one, else none.
    const QString buyer = rs.trimmed(u"caigou");
    QString buyerCode = conn_.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonName = ?"), {buyer})
                            .toString()
                            .trimmed();
    if (buyerCode.isEmpty())
        buyerCode = conn_.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"),
                                 {ctx_.operatorCode})
                        .toString()
                        .trimmed();
    h.set(PoFieldBuyer, buyer, buyerCode);
    setStoredFields(h, rs,
                    {{PoFieldBillTo, u"BillTo"},
                     {PoFieldShipTo, u"ShipTo"},
                     {PoFieldPayment, u"PayName", u"PayCode"},
                     {PoFieldCurrency, u"ForeignCurrName", u"ForeignCurrCode"},
                     {PoFieldRemark, u"Remark"}});
    if (h.code(PoFieldCurrency).compare(oldCurrency, Qt::CaseInsensitive) != 0)
        refreshRate(h);
    draft.lines = lines;
    return BillOutcome::done();
}

void PurchaseOrderStore::refreshRate(PurchaseOrderHeader &header)
{
    const QString currency = header.code(PoFieldCurrency);
    if (currency.isEmpty()) {
        header.text[PoFieldRate].clear();
        return;
    }
    RecordSet rs = conn_.query(QStringLiteral("SELECT AccRate FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
                               {currency});
    if (!rs.eof())
        header.text[PoFieldRate] = plainNumberText(rs.dec(u"AccRate"));
}

} // namespace ly
