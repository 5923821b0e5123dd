#include "sales/orders/SalesOrderStore.h"

#include "sales/contracts/ContractStore.h"

#include "templates/DocumentEntryGrid.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/OperatorReads.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/quotations/QuotationActions.h"
#include "db/RowVersion.h"
#include "sales/SalesDocumentRead.h"
#include "sales/SalesDocumentSave.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/orders/SalesOrderTotals.h"

#include <QHash>
#include <QSet>

namespace ly {

namespace {

// The number cells a line writes, with their captions.
const QVector<std::pair<QString, QString>> kNumberCells{
    {QStringLiteral("005"), QStringLiteral("数量")},     {QStringLiteral("006"), QStringLiteral("含税单价")},
    {QStringLiteral("007"), QStringLiteral("税额")},     {QStringLiteral("008"), QStringLiteral("税率")},
    {QStringLiteral("009"), QStringLiteral("价税合计")}, {QStringLiteral("010"), QStringLiteral("无税单价")},
    {QStringLiteral("011"), QStringLiteral("无税金额")}, {QStringLiteral("018"), QStringLiteral("采购单价")},
    {QStringLiteral("019"), QStringLiteral("采购金额")},
};

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误，程序自动恢复保存前状态!");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kBuyerPriceMissing = QStringLiteral("至少有一种物料没有填写采购价！");

const QString kHeaderTable = QStringLiteral("XS_OrderBillMain");
const QString kIdColumn = QStringLiteral("OrderBillMainId");
const BookingColumns kOrderBooking = salesBooking(kHeaderTable, kIdColumn, QStringLiteral("OrderDate"));
const SalesDocumentTables kTables{kHeaderTable, kIdColumn, QStringLiteral("OrderCode"),
                                  QStringLiteral("XS_OrderBillSub")};

} // namespace

RecordSet readCustomerDefaults(Connection &conn, const QString &customerCode)
{
    // A customer outside his range gives nothing to fill.
    return readWithinRange(conn,
                           {QStringLiteral("SELECT c.PersonCode, c.DeptCode, c.DesAddress, p.PersonName, d.DeptName "
                                           "FROM Gy_Customer c "
                                           "LEFT OUTER JOIN Gy_Person p ON c.PersonCode = p.PersonCode "
                                           "LEFT OUTER JOIN Gy_Department d ON c.DeptCode = d.DeptCode "
                                           "WHERE c.CusCode = ?"),
                            {customerCode}},
                           sessionRange());
}

SalesOrderStore::SalesOrderStore(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load

namespace {

// The header fields from the view's first row.
void readHeader(const RecordSet &rs, SalesOrderHeader &h)
{
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    const auto idText = [&rs](QStringView c) {
        const long long v = rs.toInt64(c);
        return v == 0 ? QString() : QString::number(v);
    };
    h.OrderCode = t(u"OrderCode");
    h.OrderDate = storedDateText(rs, u"OrderDate");
    h.QuotationCode = t(u"QuotationCode");
    h.QuotationMainId = idText(u"QuotationMainID");
    h.ContractCode = t(u"ContractCode");
    h.ContractMainId = idText(u"ConTractMainID");
    h.CusName = t(u"CusName");
    h.CusCode = t(u"CusCode");
    h.SellTypeName = t(u"SellTypeName");
    h.SellTypeCode = t(u"SellTypeCode");
    h.DeptName = t(u"DeptName");
    h.DeptCode = t(u"DeptCode");
    h.PersonName = t(u"PersonName");
    h.PersonCode = t(u"PersonCode");
    h.ForeignCurrName = t(u"ForeignCurrName");
    h.ForeignCurrCode = t(u"ForeignCurrCode");
    h.ExchRate = storedNumberText(rs, u"exchrate");
    h.ConVertFlag = QString::number(rs.toInt(u"ConVertFlag"));
    h.BuyerSigner = t(u"BuyerSigner");
    h.SellerSigner = t(u"SellerSigner");
    h.SignAddress = t(u"SignAddress");
    h.ConsignAddress = t(u"ConsignAddress");
    h.PayName = t(u"PayName");
    h.PayCode = t(u"PayCode");
    h.TransferWayName = t(u"TransferWayName");
    h.TransferWayCode = t(u"TransferWayCode");
    h.Ernest = storedNumberText(rs, u"Ernest");
    h.Remark = t(u"Remark");
    h.Maker = t(u"Maker");
    h.Checker = t(u"Checker");
    h.Closer = t(u"Closer");
    h.Caigou = t(u"caigou");
    h.BillTo = t(u"BillTo");
    h.ShipTo = t(u"ShipTo");
    h.LinkmanName = t(u"linkmanName");
    h.Kehudd = t(u"kehudd");
    h.ShouKuanName = t(u"ShouKuanName");
    h.ShouKuanCode = t(u"ShouKuanCode");
    h.LinkmanName1 = t(u"linkmanName1");
    h.Changqi = rs.toBool(u"changqi");
    h.Haiwai = rs.toBool(u"haiwai");
    h.Jiliao = rs.toBool(u"jiliao");
    h.Cdown = rs.toBool(u"cdown");
}

// The line of the view's current row.
SalesOrderLine readLine(const RecordSet &rs)
{
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    SalesOrderLine l = readSalesOrderLineBase(rs, u"OrderMoney");
    l.Batch = t(u"batch");
    l.Fengzhuang = t(u"fengzhuang");
    l.Pinpai = t(u"pinpai");
    l.Baozhuang = t(u"baozhuang");
    l.Cgdj = storedNumberText(rs, u"Cgdj");
    l.Cgje = storedNumberText(rs, u"Cgje");
    l.Gongyingshang = t(u"gongyingshang");
    l.Miaoshu = t(u"miaoshu");
    l.RoHS = t(u"RoHS");
    l.Jiaohuotiaojian = t(u"jiaohuotiaojian");
    l.CusPN = t(u"CusPN");
    l.G_chrq = storedDateText(rs, u"G_chrq");
    l.G_chfs = t(u"G_chfs");
    l.G_beizhu = t(u"G_beizhu");
    return l;
}

} // namespace

std::optional<LoadedSalesOrder> SalesOrderStore::load(long long id)
{
    // The version first: a save between the two reads then refuses this
    // copy's edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Xs_V_OrderBill WHERE OrderBillMainId = ? "
                                              "ORDER BY OrderBillSubId"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;

    LoadedSalesOrder out;
    SalesOrderDraft &d = out.draft;
    d.id = id;
    d.rowVersion = version;
    rs.moveFirst();
    readHeader(rs, d.header);

    Decimal margin;
    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (!rs.dec(u"Cgdj").isZero())
            margin += rs.dec(u"WholeMoney") - rs.dec(u"Cgje");
        d.lines.append(readLine(rs));
    }
    if (ctx_.management)
        computeMargin(out, margin);
    return out;
}

// The margin in US dollars and in RMB, for orders in either, through the
// RMB rate.
void SalesOrderStore::computeMargin(LoadedSalesOrder &out, const Decimal &margin)
{
    RecordSet rmb = conn_.query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                               "WHERE ForeignCurrCode = ?"),
                                {QStringLiteral("RMB")});
    const QString currency = out.draft.header.ForeignCurrCode.trimmed().toUpper();
    if (rmb.recordCount() > 0 && (currency == u"USD" || currency == u"RMB")) {
        const Decimal rate = rmb.dec(u"AccRate");
        const bool flag = rmb.toBool(u"ConvertFlag");
        if (rate.isZero()) {
            out.marginNote = QStringLiteral("人民币汇率为零,不能计算毛利!");
        } else if (currency == u"USD") {
            out.draft.header.MarginUsd = plainNumberText(margin);
            out.draft.header.MarginRmb = plainNumberText(flag ? margin * rate : margin / rate);
            out.marginComputed = true;
        } else {
            out.draft.header.MarginUsd = plainNumberText(flag ? margin / rate : margin * rate);
            out.draft.header.MarginRmb = plainNumberText(margin);
            out.marginComputed = true;
        }
    }
}

// ---------------------------------------------------------------- checks

BillOutcome SalesOrderStore::checkHeader(const SalesOrderDraft &draft, SaveMode mode,
                                         const QVector<HeaderFieldRule> &rules) const
{
    if (mode == SaveMode::New && ctx_.isBuyer())
        return BillOutcome::silent();
    return checkRequiredHeaderFields(rules, [&draft](int i) { return draft.header.fieldText(i); });
}

BillOutcome SalesOrderStore::checkLines(const SalesOrderDraft &draft, const QVector<LineColumnRule> &rules)
{
    // The materials of all lines in one read; codes compare as the database compares them.
    QStringList codes;
    for (const SalesOrderLine &l : draft.lines)
        codes.append(l.WareCode);
    const QSet<QString> known = readKnownMaterials(conn_, codes);

    const QDate orderDate = parseDocumentDate(draft.header.OrderDate);
    int n = 0;
    for (const SalesOrderLine &l : draft.lines) {
        ++n;
        if (ctx_.isBuyer() && l.Cgdj.trimmed().isEmpty())
            return BillOutcome::refused(kBuyerPriceMissing);
        const QString prepare = l.PrepareDate.trimmed();
        if (!prepare.isEmpty()) {
            const QDate d = storedDate(prepare).value_or(QDate());
            if (!d.isValid())
                return BillOutcome::refused(lineMessage(n, invalidDateMessage(ctx_.businessDate)))
                    .atCell(n, QStringLiteral("012"));
            if (orderDate.isValid() && d < orderDate)
                return BillOutcome::refused(lineMessage(n, kPrepareBeforeOrder)).atCell(n);
        }
        // A shipping date that is no date is told, never written as none.
        if (!storedDate(l.G_chrq))
            return BillOutcome::refused(lineMessage(n, invalidDateMessage(ctx_.businessDate)))
                .atCell(n, QStringLiteral("024"));
        if (BillOutcome o = checkLineColumnRules(rules, l, n); !o)
            return o;
        if (!known.contains(l.WareCode.trimmed().toLower()))
            return BillOutcome::refused(lineMessage(n, kMaterialMissing)).atCell(n, QStringLiteral("001"));
        // What the save writes is read exactly: "1e15" or "12abc" is refused, never stored as 1 or 12.
        for (const auto &[code, caption] : kNumberCells)
            if (!storedNumber(l.cell(code)))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(caption))).atCell(n, code);
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions()); !o)
            return o;
        if (BillOutcome o = checkSalesLineFigures(l.Quantity, l.TaxUnitPrice, n); !o)
            return o;
    }
    if (!storedNumber(draft.header.Ernest))
        return BillOutcome::refused(notANumberMessage(QStringLiteral("定金"))).atField(FieldErnest);
    // Stored as typed: a deposit its field would not take is refused, never rounded.
    if (!typedFigureTaken(draft.header.Ernest.trimmed(), {TypeSignedAmount}, ctx_.precisions()))
        return BillOutcome::refused(outOfRangeMessage()).atField(FieldErnest);
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    if (!storedNumber(draft.header.ExchRate))
        return BillOutcome::refused(notANumberMessage(QStringLiteral("汇率"))).atField(FieldExchangeRate);
    if (leadingDecimal(draft.header.ExchRate).isZero())
        return BillOutcome::refused(kZeroRateMessage).atField(FieldExchangeRate);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome SalesOrderStore::save(SalesOrderDraft &draft, SaveMode mode, const SalesOrderSaveRules &rules,
                                  const std::function<bool(SalesOrderDraft &)> &headerFieldChecks)
{
    // The checks read the database too: a failure there (a lost connection)
    // is told as one in the transaction would be.
    try {
        if (BillOutcome o = checkHeader(draft, mode, rules.header); !o)
            return o;
        if (headerFieldChecks && !headerFieldChecks(draft))
            return BillOutcome::silent();
        if (BillOutcome o = checkLines(draft, rules.columns); !o)
            return o;
        const QDate orderDate = parseDocumentDate(draft.header.OrderDate);
        if (!orderDate.isValid())
            return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(FieldOrderDate);
        const PeriodResult period = CheckSalesPeriod(conn_, orderDate); // tells the operator itself
        if (!period.isOpen())
            return BillOutcome::silent().atField(FieldOrderDate);
        return write(draft, mode, period.year, period.period);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kSaveFailed));
    }
}

namespace {

// The columns every line writes, in the order of its values.
const QStringList kLineColumns{
    QStringLiteral("OrderBillSubId"), QStringLiteral("OrderBillMainId"), QStringLiteral("OrderCode"),
    QStringLiteral("WareCode"), QStringLiteral("Quantity"), QStringLiteral("TaxUnitPrice"),
    QStringLiteral("TaxMoney"), QStringLiteral("TaxRate"), QStringLiteral("WholeMoney"),
    QStringLiteral("UnitPrice"), QStringLiteral("OrderMoney"), QStringLiteral("PrepareDate"),
    QStringLiteral("Remark"), QStringLiteral("capitalTaxUnitPrice"), QStringLiteral("capitalUnitPrice"),
    QStringLiteral("capitalTax"), QStringLiteral("capitalWholeMoney"), QStringLiteral("capitalMoney"),
    QStringLiteral("batch"), QStringLiteral("fengzhuang"), QStringLiteral("pinpai"),
    QStringLiteral("baozhuang"), QStringLiteral("Cgdj"), QStringLiteral("Cgje"),
    QStringLiteral("gongyingshang"), QStringLiteral("RoHS"), QStringLiteral("jiaohuotiaojian"),
    QStringLiteral("miaoshu"), QStringLiteral("G_chrq"), QStringLiteral("G_chfs"),
    QStringLiteral("G_beizhu"), QStringLiteral("CusPN")};
const QString kLineInsert =
    QStringLiteral("INSERT INTO XS_OrderBillSub (%1) VALUES ").arg(kLineColumns.join(QStringLiteral(", ")));

// The header columns a save writes, new or edited.
QVariantMap headerValues(const SalesOrderHeader &h, int year, int period, const Decimal &rate, const QString &flag)
{
    const auto flagValue = [](bool b) { return b ? 1 : 0; };
    QVariantMap header{
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("OrderDate"), parseDocumentDate(h.OrderDate)},
        {QStringLiteral("QuotationMainID"), leadingDecimal(h.QuotationMainId.trimmed()).toInt64()},
        {QStringLiteral("QuotationCode"), h.QuotationCode.trimmed()},
        {QStringLiteral("ConTractMainID"), leadingDecimal(h.ContractMainId.trimmed()).toInt64()},
        {QStringLiteral("ContractCode"), h.ContractCode.trimmed()},
        {QStringLiteral("CusCode"), h.CusCode.trimmed()},
        {QStringLiteral("SellTypeCode"), h.SellTypeCode.trimmed()},
        {QStringLiteral("DeptCode"), h.DeptCode.trimmed()},
        {QStringLiteral("PersonCode"), h.PersonCode.trimmed()},
        {QStringLiteral("ForeignCurrCode"), h.ForeignCurrCode.trimmed()},
        {QStringLiteral("exchrate"), rate.toVariant()},
        {QStringLiteral("ConVertFlag"), flag.toInt()},
        {QStringLiteral("BuyerSigner"), h.BuyerSigner.trimmed()},
        {QStringLiteral("SellerSigner"), h.SellerSigner.trimmed()},
        {QStringLiteral("SignAddress"), h.SignAddress.trimmed()},
        {QStringLiteral("ConsignAddress"), h.ConsignAddress.trimmed()},
        {QStringLiteral("PayCode"), h.PayCode.trimmed()},
        {QStringLiteral("TransferWayCode"), h.TransferWayCode.trimmed()},
        {QStringLiteral("BillTo"), h.BillTo.trimmed()},
        {QStringLiteral("ShipTo"), h.ShipTo.trimmed()},
        {QStringLiteral("linkmanName"), h.LinkmanName.trimmed()},
        {QStringLiteral("linkmanName1"), h.LinkmanName1.trimmed()},
        {QStringLiteral("kehudd"), h.Kehudd.trimmed()},
        {QStringLiteral("ShouKuanCode"), h.ShouKuanCode.trimmed()},
        {QStringLiteral("caigou"), h.Caigou.trimmed()},
        {QStringLiteral("Remark"), h.Remark.trimmed()},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("changqi"), flagValue(h.Changqi)},
        {QStringLiteral("haiwai"), flagValue(h.Haiwai)},
        {QStringLiteral("jiliao"), flagValue(h.Jiliao)},
        {QStringLiteral("cdown"), flagValue(h.Cdown)},
    };
    // An emptied deposit leaves the stored one.
    if (!h.Ernest.trimmed().isEmpty())
        header.insert(QStringLiteral("Ernest"), leadingDecimal(h.Ernest).toVariant());
    return header;
}

} // namespace

BillOutcome SalesOrderStore::write(SalesOrderDraft &draft, SaveMode mode, int year, int period)
{
    SalesOrderHeader &h = draft.header;
    const QString flag = normalizedConvertFlag(h.ConVertFlag);
    const Decimal rate = leadingDecimal(h.ExchRate);
    QVariantMap header = headerValues(h, year, period, rate, flag);

    SalesDocumentKey key{draft.id, h.OrderCode.trimmed()};
    if (BillOutcome o = writeSalesDocument(
            conn_, kTables, kSaveFailed, key,
            [&] {
                return mode == SaveMode::New ? insertHeader(draft, year, period, header, key)
                                             : rewriteHeader(draft, year, period, header);
            },
            [&](int &lineNo) {
                const QVariantList rows = lineValues(draft.lines, key.id, key.number, rate, flag);
                insertLineValues(conn_, kLineInsert, int(kLineColumns.size()), rows, lineNo);
            });
        !o)
        return o;
    draft.id = key.id;
    draft.rowVersion = key.rowVersion;
    h.OrderCode = key.number;
    h.ConVertFlag = flag;
    return BillOutcome::done(salesDocumentSavedMessage(key.number));
}

namespace {

// What the save judges inside its transaction, read before any of it is
// judged, each row once and in the lock order: the calendar rows, the
// stored order's header, its lines, then its sources. A guard or a check
// then decides on a row read already instead of reading it again.
struct OrderSaveRows {
    // An edit's stored order: its header under its lock (nullopt: gone), the
    // calendar row of the period it is booked in, whether a line of it is
    // delivered or invoiced.
    std::optional<SalesOrderState> stored;
    LockedPeriod storedPeriod;
    bool linesPosted = false;
    // The calendar row of the period the order date books into now.
    LockedPeriod newPeriod;
    // The quotation and the contract the draft names (0: none), locked.
    long long quotationId = 0, contractId = 0;
    QuotationForOrder quotation;
    ContractForOrder contract;
};

// Whether a stored line is delivered or invoiced, the lines locked in key
// order under the header's lock. A delivery or invoice posts to the order
// under that same header lock, so no total can rise between this read and
// the rewrite of the lines.
bool lockPostedLines(Connection &conn, long long id)
{
    RecordSet lines = conn.query(QStringLiteral("SELECT OrderBillSubId, ConsignQuantity, InvoiceQuantity "
                                                "FROM XS_OrderBillSub WHERE OrderBillMainId = ? ORDER BY OrderBillSubId") +
                                     conn.dialect().forUpdate(),
                                 {id});
    for (lines.moveFirst(); !lines.eof(); lines.moveNext())
        if (!lines.dec(u"ConsignQuantity").isZero() || !lines.dec(u"InvoiceQuantity").isZero())
            return true;
    return false;
}

// The stored order, after the calendar rows its first statement locked and
// the claim of its version: its header under its lock (with whether its
// customer is in the range `rangeOf`), which must still
// show the booking locked first (else the save rolls back), the header's
// sources with it, so that whether the order named them already is not
// read again; then its period's row and its lines. False when it is gone.
bool lockStoredOrder(Connection &conn, const DocumentBooking &first, long long id, OrderSaveRows &rows,
                     const std::optional<QString> &rangeOf)
{
    rows.stored = lockSalesOrder(conn, id, rangeOf);
    if (!rows.stored)
        return false;
    requireSameBooking(first, rows.stored->booked.booking());
    rows.storedPeriod = salesStoredPeriodRow(conn, first, rows.stored->booked);
    rows.linesPosted = lockPostedLines(conn, id);
    return true;
}

// The quotation and then the contract the draft names, each header locked
// after the order's (an unaudit of either waits for this commit and then
// finds the order) and its state read under the lock.
void lockSources(Connection &conn, const SalesOrderHeader &h, OrderSaveRows &rows)
{
    rows.quotationId = leadingDecimal(h.QuotationMainId.trimmed()).toInt64();
    rows.contractId = leadingDecimal(h.ContractMainId.trimmed()).toInt64();
    if (rows.quotationId != 0)
        rows.quotation = lockQuotationStateForOrder(conn, rows.quotationId);
    if (rows.contractId != 0)
        rows.contract = lockContractStateForOrder(conn, rows.contractId);
}

// The stored order as the edit found it, in the order it has always been
// told: gone, its customer outside the operator's range, booked in a closed
// sales period, audited, delivered or invoiced. A period the calendar does
// not hold is no closed one.
BillOutcome judgeStoredOrder(const OrderSaveRows &rows)
{
    if (!rows.stored)
        return BillOutcome::refused(kOrderVanishedMessage);
    if (!rows.stored->inCustomerRange)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    if (rows.storedPeriod.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    if (rows.stored->audited() || rows.linesPosted)
        return BillOutcome::refused(kOrderAuditedEditMessage);
    return BillOutcome::done();
}

// The sales period of the order date may have been closed since it was
// checked before the transaction; its refusal points at the date.
BillOutcome judgeNewPeriod(const LockedPeriod &p)
{
    BillOutcome o = salesPeriodVerdict(p);
    return o ? o : o.atField(FieldOrderDate);
}

// The sources still audited and open, unless the stored order named them
// already (closing a quotation "转订单" after its order is made is the
// normal course).
BillOutcome judgeSources(const OrderSaveRows &rows)
{
    const SalesOrderState *stored = rows.stored ? &*rows.stored : nullptr;
    if (rows.quotationId != 0)
        if (BillOutcome o =
                judgeQuotationForOrder(rows.quotation, stored && stored->quotationId == rows.quotationId);
            !o)
            return o;
    if (rows.contractId != 0)
        if (BillOutcome o = judgeContractForOrder(rows.contract, stored && stored->contractId == rows.contractId); !o)
            return o;
    return BillOutcome::done();
}

} // namespace

// One pass down: the period's row and the sources read, then judged, then
// the header written. The sources and the customer come before the number,
// which every new order waits for.
BillOutcome SalesOrderStore::insertHeader(const SalesOrderDraft &draft, int year, int period, QVariantMap &header,
                                          SalesDocumentKey &key)
{
    const SalesOrderHeader &h = draft.header;
    OrderSaveRows rows;
    rows.newPeriod = salesNewPeriodRow(conn_, nullptr, year, period);
    lockSources(conn_, h, rows);

    if (BillOutcome o = judgeNewPeriod(rows.newPeriod); !o)
        return o;
    if (BillOutcome o = judgeSources(rows); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;
    if (BillOutcome o = confirmNewEntryCustomer(conn_, h.CusCode, ctx_.answerRange()); !o)
        return o.atField(FieldCustomer);

    header.insert(QStringLiteral("Makerdate"), ctx_.businessDate);
    if (!h.CusCode.trimmed().isEmpty())
        conn_.execute(QStringLiteral("UPDATE Gy_Customer SET POdingdan = 1 WHERE CusCode = ?"), {h.CusCode.trimmed()});
    insertNewSalesHeader(conn_, kTables, kSalesOrderBillCode, ctx_.operatorName, header, key);
    return BillOutcome::done();
}

// One pass down. Read, in the lock order: the calendar rows of the order's
// stored period and of its new one (`year`, `period`) with its booking, in
// one statement on PostgreSQL; the claim of the version the editor loaded
// (an update that locks the header, and refuses a copy saved over since);
// the header, its period's row and its lines; the sources. Then every check
// on what was read, in the order the operator has always been told them;
// then the writes.
BillOutcome SalesOrderStore::rewriteHeader(const SalesOrderDraft &draft, int year, int period, QVariantMap &header)
{
    const DocumentBooking first =
        lockDocumentBooking(conn_, kOrderBooking, draft.id, {WantedPeriod{year, period, {}}});
    if (!claimRowVersion(conn_, kHeaderTable, kIdColumn, draft.id, draft.rowVersion))
        return BillOutcome::refused(kOrderVanishedMessage);
    OrderSaveRows rows;
    if (!lockStoredOrder(conn_, first, draft.id, rows, ctx_.answerRange()))
        return judgeStoredOrder(rows);
    rows.newPeriod = salesNewPeriodRow(conn_, &first, year, period);
    lockSources(conn_, draft.header, rows);

    if (BillOutcome o = judgeStoredOrder(rows); !o)
        return o;
    if (BillOutcome o = judgeNewPeriod(rows.newPeriod); !o)
        return o;
    if (BillOutcome o = judgeSources(rows); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;

    header.insert(QStringLiteral("OrderCode"), draft.header.OrderCode.trimmed());
    header.insert(QStringLiteral("Xs_ck"), 0);
    header.insert(QStringLiteral("Cg_ck"), 0);
    if (ctx_.isBuyer())
        header.insert(QStringLiteral("caigouhuifu"), 1);
    rewriteSalesHeader(conn_, kTables, draft.id, header);
    return BillOutcome::done();
}

// The lines' values, line after line in the order of kLineColumns, numbered
// from 1 in grid order.
QVariantList SalesOrderStore::lineValues(const QVector<SalesOrderLine> &lines, long long id, const QString &number,
                                         const Decimal &rate, const QString &flag) const
{
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
    QVariantList rows;
    rows.reserve(qsizetype(kLineColumns.size()) * lines.size());
    int n = 0;
    for (const SalesOrderLine &l : lines) {
        ++n;
        const SalesLineAmounts a = roundedLineAmounts(leadingDecimal(l.TaxUnitPrice), leadingDecimal(l.UnitPrice),
                                                      leadingDecimal(l.WholeMoney), leadingDecimal(l.OrderMoney), pd, ad);
        rows << QVariantList{
            n,
            id,
            number,
            l.WareCode.trimmed(),
            // As typed: checkLines refused a quantity its cell would not take.
            leadingDecimal(l.Quantity).toVariant(),
            a.taxUnitPrice.toVariant(),
            a.tax.toVariant(),
            leadingDecimal(l.TaxRate).toVariant(),
            a.whole.toVariant(),
            a.unitPrice.toVariant(),
            a.net.toVariant(),
            storedDate(l.PrepareDate).value_or(QDate()),
            l.Remark};
        rows << a.standardValues(rate, flag);
        rows << QVariantList{
            l.Batch.trimmed(),
            l.Fengzhuang.trimmed(),
            l.Pinpai.trimmed(),
            l.Baozhuang.trimmed(),
            // The purchase price as the buyer typed it (checkLines refused
            // one its cell would not take); its amount the arithmetic's,
            // rounded by the account's rule.
            leadingDecimal(l.Cgdj).toVariant(),
            leadingDecimal(l.Cgje).rounded(ad).toVariant(),
            l.Gongyingshang.trimmed(),
            l.RoHS.trimmed(),
            l.Jiaohuotiaojian.trimmed(),
            l.Miaoshu.trimmed(),
            storedDate(l.G_chrq).value_or(QDate()),
            l.G_chfs.trimmed(),
            l.G_beizhu.trimmed(),
            l.CusPN.trimmed()};
    }
    return rows;
}

// ---------------------------------------------------------------- delete

BillOutcome SalesOrderStore::editable(long long id)
{
    return storedSalesDocumentEditable(conn_, kTables, id, ctx_.answerRange(), kOrderAuditedEditMessage);
}

BillOutcome SalesOrderStore::remove(long long id)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const DocumentBooking first = lockDocumentBooking(conn_, kOrderBooking, id);
            const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), ctx_.answerRange());
            RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, OrderDate, %1 AS InRange, ").arg(range.sql) +
                                           kStoredPeriodColumns +
                                           QStringLiteral(" FROM XS_OrderBillMain WHERE OrderBillMainId = ?") +
                                           conn_.dialect().forUpdate(),
                                       range.args + QVariantList{id});
            if (rs.recordCount() == 0)
                return BillOutcome::refused(kOrderVanishedMessage, IconInformation).as(BillOutcome::Refusal::Gone);
            if (rs.toInt(u"InRange") == 0)
                return BillOutcome::refused(kCustomerOutOfRangeMessage);
            const StoredSalesPeriod booked = StoredSalesPeriod::of(rs, u"OrderDate");
            requireSameBooking(first, booked.booking());
            if (BillOutcome o = guardStoredSalesPeriod(conn_, booked); !o)
                return o;
            if (!rs.trimmed(u"Checker").isEmpty() ||
                conn_.scalar(QStringLiteral("SELECT 1 FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                            "AND (ConsignQuantity <> 0 OR InvoiceQuantity <> 0)"),
                             {id})
                    .isValid())
                return BillOutcome::refused(kOrderAuditedEditMessage, IconInformation).as(BillOutcome::Refusal::Audited);
            conn_.execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kDeleteFailed);
    }
}

// ---------------------------------------------------------------- the order list

long long SalesOrderStore::markViewed(const QVector<long long> &ids, bool bySales)
{
    if (ids.isEmpty())
        return 0;
    QVariantList args;
    args.reserve(ids.size());
    for (long long id : ids)
        args << id;
    return inTransaction(conn_, [&] {
        return conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET %1 = 1 WHERE OrderBillMainId IN ")
                                     .arg(bySales ? QStringLiteral("Xs_ck") : QStringLiteral("Cg_ck")) +
                                 Dialect::inList(int(ids.size())),
                             args);
    });
}

bool SalesOrderStore::exists(long long id)
{
    return conn_.scalar(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id})
        .isValid();
}

} // namespace ly
