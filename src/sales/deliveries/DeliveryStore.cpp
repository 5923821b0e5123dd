#include "sales/deliveries/DeliveryStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/OperatorReads.h"
#include "core/PeriodChecks.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/orders/OrderStateActions.h"
#include "sales/orders/SalesOrderTotals.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/SourceHeader.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ly {

namespace {

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");
const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据已经弃审,不能再弃审!");
const QString kReceiptUnaudited = QStringLiteral("该单据未审核,不能进行回执!");
const QString kReceiptInvoiced = QStringLiteral("该发货单已开发票,不能进行回执!");
const QString kReceivedBelowIssued = QStringLiteral("实收数量不能小于已出库数量!");
const QString kDeliveredBelowIssued = QStringLiteral("发货数量不能小于已出库数量!");
const QString kReceivedBelowReturned = QStringLiteral("实收数量不能小于已退货数量!");
const QString kDeliveredBelowReturned = QStringLiteral("发货数量不能小于已退货数量!");
const QString kUnauditReturned = QStringLiteral("该发货单有退货，不允许弃审!");
const QString kOrderLineChanged = QStringLiteral("此分录的订单行已被修改,请重新从订单取数!");

const QString kHeaderTable = QStringLiteral("Xs_ConsignBillMain");
const QString kIdColumn = QStringLiteral("ConsignBillMainID");

constexpr int kDeliveryBillType = 0;
// An edit or a delete finds the delivery by its record id alone.
constexpr int kAnyBillType = -1;

const ConsignFields kDeliveryFields{DlvDate, DlvCode, DlvSellType, DlvCustomer, DlvDept,
                                    DlvPerson, DlvCurrency, DlvRate, DlvFetchPerson, DlvWarehouse,
                                    DlvRemark, DlvMaker, DlvChecker};

// Read after the save's number check: every text here is one number or empty.
Decimal num(const QString &text) { return leadingDecimal(text); }

// The number cells a delivery writes, with their captions; "cost" stands for
// the hidden reference cost, which is no cell of the line.
const QVector<std::pair<QString, QString>> kNumberCells{
    {QStringLiteral("005"), QStringLiteral("发货数量")}, {QStringLiteral("006"), QStringLiteral("出库数量")},
    {QStringLiteral("007"), QStringLiteral("实收数量")}, {QStringLiteral("008"), QStringLiteral("含税单价")},
    {QStringLiteral("009"), QStringLiteral("税额")},     {QStringLiteral("010"), QStringLiteral("总金额")},
    {QStringLiteral("011"), QStringLiteral("无税金额")}, {QStringLiteral("013"), QStringLiteral("税率")},
    {QStringLiteral("015"), QStringLiteral("不含税单价")}, {QStringLiteral("016"), QStringLiteral("本币金额")},
    {QStringLiteral("cost"), QStringLiteral("参考成本")},
};

// The delivery's header read under its lock with `columns` (besides its
// date, period and the range of operator `operatorCode` on its customer,
// consignCustomerFlag); nullopt when it is gone.
std::optional<RecordSet> lockStoredHeader(Connection &conn, long long id, const QString &columns,
                                          const QString &operatorCode)
{
    const QueryCondition range = consignCustomerFlag(operatorCode);
    RecordSet head = conn.query(QStringLiteral("SELECT ") + columns +
                                    QStringLiteral("ConsignDate, %1 AS InRange, ").arg(range.sql) +
                                    kStoredPeriodColumns +
                                    QStringLiteral(" FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                                    conn.dialect().forUpdate(),
                                range.args + QVariantList{id});
    if (head.recordCount() == 0)
        return std::nullopt;
    return head;
}

// An audit or unaudit: the right, then one transaction that reads the
// header under its lock with `columns` (a delivery deleted meanwhile is
// told, one outside the operator's range refused) and commits only when
// `body`, given it, succeeds.
template <class Body>
BillOutcome runHeaderAction(Connection &conn, const QString &operatorCode, long long id, const QString &columns,
                            const QString &failed, Body body)
{
    return runLockedStateAction(conn, operatorCode, kRightDeliveryCheck, failed, kDeliveryVanished,
                                [&] {
                                    // The delivery's period before the delivery.
                                    const DocumentBooking first = lockDocumentBooking(conn, consignBooking(), id);
                                    std::optional<RecordSet> head = lockStoredHeader(conn, id, columns, operatorCode);
                                    if (head)
                                        requireSameBooking(first, StoredSalesPeriod::of(*head, u"ConsignDate").booking());
                                    return head;
                                },
                                [&](const RecordSet &head) -> BillOutcome {
                                    if (BillOutcome o = consignCustomerVerdict(head); !o)
                                        return o;
                                    return body(head);
                                });
}

} // namespace

bool openingDeliveriesClosed(Connection &conn)
{
    return !conn.query(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE AccountOpt <> ''") +
                       Dialect::limit(1))
                .eof();
}

DeliveryStore::DeliveryStore(Connection &conn, DeliveryContext ctx)
    : ConsignBillStore(conn, std::move(ctx), kDeliveryFields)
{
}

// ---------------------------------------------------------------- load

std::optional<DeliveryDraft> DeliveryStore::load(long long id)
{
    // The version first: a save between the two reads then refuses this
    // copy's edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Xs_V_ConsignBill WHERE ConsignBillMainID = ? "
                                              "ORDER BY ConsignBillSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    DeliveryDraft d;
    d.id = id;
    d.rowVersion = version;
    DeliveryHeader &h = d.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    readHeader(rs, id, h);
    h.setField(DlvOrder, t(u"OrderCode"), QString::number(rs.toInt64(u"OrderBillMainID")));
    h.setField(DlvTransferWay, t(u"TransferWayname"), t(u"TransferWayCode"));
    h.setField(DlvCarrier, t(u"TranCompanyname"), t(u"TranCompanyCode"));
    h.setField(DlvPay, t(u"payname"), t(u"payCode"));
    h.setField(DlvAddress, t(u"consignAddress"));
    h.setField(DlvBillTo, t(u"BillTo"));
    h.setField(DlvShipTo, t(u"ShipTo"));
    h.setField(DlvCustomerOrder, t(u"KehuDD"));
    h.setField(DlvCollection, t(u"ShouKuanName"), t(u"ShouKuanCode"));
    h.setField(DlvConsignee, t(u"ShouLiaoRen"));

    static const char *const columns[24] = {"wareCode", "MName", "Model", "saleUnitName", "quantity",
                                            "EmergeQuantity", "Recquantity", "taxUnitPrice", "taxMoney",
                                            "wholeMoney", "consignMoney", "remarksub", "taxrate", "losecause",
                                            "unitPrice", "CapitalMoney", "pinpai", "fengzhuang", "baozhuang",
                                            "batch", "miaoshu", "RoHS", "jiaohuotiaojian", "CusPN"};
    static const QSet<int> numeric{4, 5, 6, 7, 8, 9, 10, 12, 14, 15};
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        DeliveryLine l;
        for (int i = 0; i < 24; ++i) {
            const QString c = QString::fromLatin1(columns[i]);
            l.cells[std::size_t(i)] = numeric.contains(i) ? rs.dec(c).toString() : rs.trimmed(c);
        }
        l.consultcost = rs.isNull(u"consultcost") ? QString() : rs.dec(u"consultcost").toString();
        l.orderSubId = rs.toInt64(u"OrderBillSubId");
        d.lines.append(l);
    }
    return d;
}

bool DeliveryStore::exists(long long id)
{
    return conn_.scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                        {id})
        .isValid();
}

// ---------------------------------------------------------------- fill from an order

BillOutcome DeliveryStore::fillFromOrder(const QString &orderCode, DeliveryDraft &draft)
{
    // The header once, then the lines with their own columns only: each row
    // of the view repeats the order's header, and every value read is one
    // more to copy. An order of a customer outside the operator's range is
    // one he cannot pick: told as no such order.
    RecordSet rs = readWithinRange(
        conn_,
        {QStringLiteral("SELECT OrderBillMainId, OrderCode, Closer, Checker, SellTypeName, SellTypeCode, CusName, "
                        "CusCode, DeptName, DeptCode, PersonName, PersonCode, TransferWayName, TransferWayCode, "
                        "PayName, PayCode, ConsignAddress, ForeignCurrName, ForeignCurrCode, exchrate, ConVertFlag, "
                        "Remark, linkmanName, BillTo, ShipTo, kehudd, ShouKuanName, ShouKuanCode "
                        "FROM Xs_V_OrderBill WHERE OrderCode = ? ORDER BY OrderBillMainId, OrderBillSubId LIMIT 1"),
         {orderCode.trimmed()}},
        ReadRange::of(ctx_.operatorCode));
    if (rs.recordCount() == 0)
        return BillOutcome::told(kDeliveryNoOrder).atField(DlvOrder);
    rs.moveFirst();
    if (!rs.trimmed(u"Closer").isEmpty() || rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kDeliveryOrderClosed).atField(DlvOrder);

    DeliveryHeader &h = draft.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.setField(DlvOrder, t(u"OrderCode"), QString::number(rs.toInt64(u"OrderBillMainId")));
    h.setField(DlvSellType, t(u"SellTypeName"), t(u"SellTypeCode"));
    h.setField(DlvCustomer, t(u"CusName"), t(u"CusCode"));
    h.setField(DlvDept, t(u"DeptName"), t(u"DeptCode"));
    h.setField(DlvPerson, t(u"PersonName"), t(u"PersonCode"));
    h.setField(DlvTransferWay, t(u"TransferWayName"), t(u"TransferWayCode"));
    h.setField(DlvPay, t(u"PayName"), t(u"PayCode"));
    h.setField(DlvAddress, t(u"ConsignAddress"));
    h.setField(DlvCurrency, t(u"ForeignCurrName"), t(u"ForeignCurrCode"));
    h.setField(DlvRate, rs.dec(u"exchrate").toString(), QString::number(rs.toInt(u"ConVertFlag")));
    h.setField(DlvRemark, t(u"Remark"));
    h.setField(DlvFetchPerson, t(u"linkmanName"));
    h.setField(DlvBillTo, t(u"BillTo"));
    h.setField(DlvShipTo, t(u"ShipTo"));
    h.setField(DlvCustomerOrder, t(u"kehudd"));
    h.setField(DlvCollection, t(u"ShouKuanName"), t(u"ShouKuanCode"));

    rs = conn_.query(QStringLiteral("SELECT OrderBillSubId, Quantity, ConsignQuantity, TaxUnitPrice, UnitPrice, TaxRate, "
                                    "ConsultCost, WareCode, MName, Model, SaleUnitName, Remarksub, pinpai, fengzhuang, "
                                    "baozhuang, batch, miaoshu, RoHS, jiaohuotiaojian, CusPN FROM Xs_V_OrderBill "
                                    "WHERE OrderCode = ? ORDER BY OrderBillMainId, OrderBillSubId"),
                     {orderCode.trimmed()});
    // The line columns by position, found once for all the rows.
    const auto at = [&rs](QStringView c) { return rs.fieldIndex(c); };
    const int sub = at(u"OrderBillSubId"), quantity = at(u"Quantity"), delivered = at(u"ConsignQuantity"),
              taxPriceAt = at(u"TaxUnitPrice"), priceAt = at(u"UnitPrice"), rate = at(u"TaxRate"),
              cost = at(u"ConsultCost");
    // Text cells copied as they are: the grid code and the view column.
    static const std::pair<int, const char16_t *> kTextCells[] = {
        {0, u"WareCode"}, {1, u"MName"},       {2, u"Model"},      {3, u"SaleUnitName"},
        {11, u"Remarksub"}, {16, u"pinpai"},  {17, u"fengzhuang"}, {18, u"baozhuang"},
        {19, u"batch"},   {20, u"miaoshu"},   {21, u"RoHS"},      {22, u"jiaohuotiaojian"},
        {23, u"CusPN"}};
    std::array<int, std::size(kTextCells)> textAt{};
    for (std::size_t i = 0; i < std::size(kTextCells); ++i)
        textAt[i] = at(kTextCells[i].second);

    // The order's lines replace whatever the grid held; a line with nothing
    // left to deliver is left out.
    draft.lines.clear();
    draft.lines.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        const Decimal q = rs.dec(r, quantity) - rs.dec(r, delivered);
        if (q.sign() <= 0)
            continue;
        const Decimal taxPrice = rs.dec(r, taxPriceAt);
        const Decimal price = rs.dec(r, priceAt);
        // Worked out as the order's own line works them out and rounded
        // once, the tax their difference: shown as the save will store them.
        const LineMoney money = lineMoney(q * taxPrice, q * price, ctx_.amountDecimals);
        DeliveryLine l;
        l.orderSubId = rs.toInt64(r, sub);
        l.consultcost = rs.isNull(r, cost) ? QString() : rs.dec(r, cost).toString();
        for (std::size_t i = 0; i < std::size(kTextCells); ++i)
            l.cells[std::size_t(kTextCells[i].first)] = rs.text(r, textAt[i]).trimmed();
        const QString quantityText = q.toString();
        l.cells[4] = quantityText;
        l.cells[6] = quantityText;
        l.cells[7] = taxPrice.toString();
        l.cells[8] = fixedText(money.tax, ctx_.amountDecimals);
        l.cells[9] = fixedText(money.whole, ctx_.amountDecimals);
        l.cells[10] = fixedText(money.net, ctx_.amountDecimals);
        l.cells[12] = rs.dec(r, rate).toString();
        l.cells[14] = price.toString();
        draft.lines.append(std::move(l));
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- checks

BillOutcome DeliveryStore::checkSourceOrder(const DeliveryDraft &draft) const
{
    const QString code = draft.header.fieldText(DlvOrder).trimmed();
    if (code.isEmpty())
        return BillOutcome::done();
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, Closer FROM XS_OrderBillMain WHERE OrderCode = ?"),
                               {code});
    if (rs.recordCount() == 0)
        return BillOutcome::told(kDeliveryNoOrder).atField(DlvOrder);
    if (!rs.trimmed(u"Closer").isEmpty() || rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kDeliveryOrderClosed).atField(DlvOrder);
    return BillOutcome::done();
}

// The source order read under its locks for the save to judge: the header
// first (the order's unaudit, edit and close take the same lock, so none of
// them can pass between this read and the commit), then, when a line was
// filled from it, its lines in key order.
void DeliveryStore::readSourceOrder(long long orderId, const DeliveryDraft &draft, SourceOrderRows &rows)
{
    rows.orderId = orderId;
    rows.linked = std::any_of(draft.lines.cbegin(), draft.lines.cend(),
                              [](const DeliveryLine &l) { return l.orderSubId != 0; });
    if (orderId == 0)
        return;
    rows.order = lockSalesOrder(conn_, orderId);
    if (!rows.order || !rows.linked)
        return;
    RecordSet rs = conn_.query(QStringLiteral("SELECT OrderBillSubId, WareCode FROM XS_OrderBillSub "
                                              "WHERE OrderBillMainId = ? ORDER BY OrderBillSubId") +
                                   conn_.dialect().forUpdate(),
                               {orderId});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows.materialOf.insert(rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"WareCode"));
}

BillOutcome DeliveryStore::judgeSourceOrder(const SourceOrderRows &rows, bool newDelivery,
                                            const DeliveryDraft &draft) const
{
    if (rows.orderId == 0) {
        if (rows.linked)
            return BillOutcome::told(kDeliveryNoOrder).atField(DlvOrder);
        return BillOutcome::done();
    }
    if (!rows.order)
        return BillOutcome::told(kDeliveryNoOrder).atField(DlvOrder);
    if (newDelivery && !rows.order->auditedAndOpen())
        return BillOutcome::told(kDeliveryOrderClosed).atField(DlvOrder);
    if (!carriesSourceCode(draft.header.fieldTag(DlvCustomer), rows.order->customer))
        return BillOutcome::refused(kSourceCustomerDiffers).atField(DlvCustomer);
    if (!rows.linked)
        return BillOutcome::done();
    // An order edited and audited again since the fill has renumbered its
    // lines: a line that no longer finds its material there is refused
    // rather than posted onto another material.
    int n = 0;
    for (const DeliveryLine &l : draft.lines) {
        ++n;
        if (l.orderSubId == 0)
            continue;
        const auto found = rows.materialOf.constFind(l.orderSubId);
        if (found == rows.materialOf.constEnd() ||
            found->compare(l.cell(u"001").trimmed(), Qt::CaseInsensitive) != 0)
            return BillOutcome::refused(lineMessage(n, kOrderLineChanged)).atCell(n, QStringLiteral("001"));
    }
    return BillOutcome::done();
}

BillOutcome DeliveryStore::checkHeader(const DeliveryDraft &draft, const QVector<HeaderFieldRule> &rules) const
{
    return checkRequiredHeaderFields(rules, [&draft](int i) { return draft.header.fieldText(i); });
}

// ---------------------------------------------------------------- save

BillOutcome DeliveryStore::save(DeliveryDraft &draft, DeliverySaveMode mode, const SalesOrderSaveRules &rules,
                                const std::function<bool(DeliveryDraft &)> &headerFieldChecks)
{
    // The checks read the database too: a failure there (a lock that waited
    // too long, a lost connection) is told as one in the transaction would be.
    try {
        return checkAndWrite(draft, mode, rules, headerFieldChecks);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kSaveFailed));
    }
}

BillOutcome DeliveryStore::checkAndWrite(DeliveryDraft &draft, DeliverySaveMode mode, const SalesOrderSaveRules &rules,
                                         const std::function<bool(DeliveryDraft &)> &headerFieldChecks)
{
    const bool isNew = mode == DeliverySaveMode::New || mode == DeliverySaveMode::Opening;
    if (isNew)
        if (BillOutcome o = checkSourceOrder(draft); !o)
            return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    if (BillOutcome o = checkHeader(draft, rules.header); !o)
        return o;
    // The salesperson is staff: a code no staff member has would break its reference.
    if (const QString person = draft.header.fieldTag(DlvPerson).trimmed();
        !person.isEmpty() &&
        !conn_.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {person}).isValid())
        return BillOutcome::refused(QStringLiteral("此销售员不存在!")).atField(DlvPerson);
    bool kdflag = false;
    if (BillOutcome o = checkLines(draft, rules.columns, kdflag,
                                   {{QStringLiteral("005"), kDeliveryQuantityNegative},
                                    {QStringLiteral("007"), kDeliveryReceivedNegative}},
                                   {});
        !o)
        return o;
    if (BillOutcome o = checkNumbers(draft, kNumberCells,
                                     [&draft](int i, const QString &) { return draft.lines.at(i).consultcost; });
        !o)
        return o;
    PeriodResult period;
    if (BillOutcome o = checkSalesDate(draft.header.fieldText(DlvDate), period); !o)
        return o;
    if (mode == DeliverySaveMode::Receipt)
        return writeReceipt(draft);
    return write(draft, mode, period.year, period.period, kdflag);
}

long long DeliveryStore::sourceOrderId(const DeliveryDraft &draft) const
{
    const QString code = draft.header.fieldText(DlvOrder).trimmed();
    if (code.isEmpty())
        return 0;
    if (const std::optional<Decimal> id = storedNumber(draft.header.fieldTag(DlvOrder)); id && !id->isZero())
        return id->toInt64();
    return conn_.scalar(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE OrderCode = ?"), {code})
        .toLongLong();
}

void DeliveryStore::insertLines(const DeliveryDraft &draft, long long id, const QString &number, int &lineNo)
{
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
    const StandardConversion toStd = conversionOf(draft.header);
    // The columns a line writes, in the order its values follow; the text
    // cells last, by their grid index.
    static const QStringList columns = QStringList{QStringLiteral("ConsignBillSubID"), QStringLiteral("ConsignBillMainID"),
                                                   QStringLiteral("OrderBillSubId"),   QStringLiteral("ConsignCode"),
                                                   QStringLiteral("quantity"),         QStringLiteral("EmergeQuantity"),
                                                   QStringLiteral("Recquantity"),      QStringLiteral("consultcost"),
                                                   QStringLiteral("capitalDiscount")} +
                                       lineMoneyColumns() +
                                       QStringList{QStringLiteral("wareCode"),  QStringLiteral("remark"),
                                                   QStringLiteral("losecause"), QStringLiteral("pinpai"),
                                                   QStringLiteral("fengzhuang"), QStringLiteral("baozhuang"),
                                                   QStringLiteral("batch"),     QStringLiteral("miaoshu"),
                                                   QStringLiteral("RoHS"),      QStringLiteral("jiaohuotiaojian"),
                                                   QStringLiteral("CusPN")};
    static constexpr int kTextCells[] = {0, 11, 13, 16, 17, 18, 19, 20, 21, 22, 23}; // "001", "012", "014", "017".."024"
    QVariantList values;
    values.reserve(draft.lines.size() * columns.size());
    int n = 0;
    for (const DeliveryLine &l : draft.lines) {
        const auto cell = [&l](int i) { return num(l.cells[std::size_t(i)]); };
        const auto v = [](const Decimal &d) { return QVariant::fromValue(d); };
        // The quantities as typed or as their source stores them: a cell's
        // limit is the save's (checkLines refused one beyond it).
        values << ++n << id << l.orderSubId << number << v(cell(4)) << v(cell(5)) << v(cell(6))
               << v(num(l.consultcost).rounded(pd)) << v(toStd(cell(15).rounded(ad), ad));
        appendLineMoney(values, lineMoneyOf(cell(7), cell(14), cell(9), cell(10), num(l.cells[12].trimmed())), toStd);
        for (const int i : kTextCells)
            values << l.cells[std::size_t(i)].trimmed();
    }
    insertLineRows(documentDate(draft.header), columns, values, lineNo);
}

BillOutcome DeliveryStore::write(DeliveryDraft &draft, DeliverySaveMode mode, int year, int period, bool kdflag)
{
    DeliveryHeader &h = draft.header;
    const auto tag = [&h](int i) { return h.fieldTag(i).trimmed(); };
    const auto text = [&h](int i) { return h.fieldText(i).trimmed(); };
    QVariantMap header = headerColumns(h, kDeliveryBillType, kdflag, year, period, QVariant(0));
    header.insert({
        {QStringLiteral("TransferWayCode"), tag(DlvTransferWay)},
        {QStringLiteral("TranCompanyCode"), tag(DlvCarrier)},
        {QStringLiteral("payCode"), tag(DlvPay)},
        {QStringLiteral("consignAddress"), text(DlvAddress)},
        {QStringLiteral("BillTo"), text(DlvBillTo)},
        {QStringLiteral("ShipTo"), text(DlvShipTo)},
        {QStringLiteral("KehuDD"), text(DlvCustomerOrder)},
        {QStringLiteral("ShouKuanCode"), tag(DlvCollection)},
        {QStringLiteral("ShouLiaoRen"), text(DlvConsignee)},
    });
    long long id = draft.id;
    QString number = text(DlvCode);
    long long version = -1;
    // One pass down: read under the locks (the stored header, then its
    // source order), judge in the order the operator has always been told
    // (the new period first), then write.
    const auto writeHeader = [&](const LockedPeriod &newPeriod) -> BillOutcome {
        if (mode == DeliverySaveMode::Edit) {
            StoredForEdit stored;
            SourceOrderRows source;
            if (lockStoredForEdit(id, draft.rowVersion, kAnyBillType, QStringLiteral(", OrderBillMainID"), stored))
                readSourceOrder(stored.row.toInt64(u"OrderBillMainID"), draft, source);
            if (BillOutcome o = judgeNewPeriod(newPeriod); !o)
                return o;
            if (BillOutcome o = judgeStoredForEdit(stored, kDeliveryVanished, kDeliveryAuditedNoChange); !o)
                return o;
            if (BillOutcome o = judgeSourceOrder(source, false, draft); !o)
                return o;
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            rewriteHeader(id, header);
            return BillOutcome::done();
        }
        // The order's id read once: the judging and the header both take it.
        const long long orderId = sourceOrderId(draft);
        SourceOrderRows source;
        readSourceOrder(orderId, draft, source);
        if (BillOutcome o = judgeNewPeriod(newPeriod); !o)
            return o;
        // Read after the period's row is held (a close locks them all).
        if (mode == DeliverySaveMode::Opening && openingDeliveriesClosed(conn_))
            return BillOutcome::told(kOpeningDeliveriesClosed);
        if (BillOutcome o = judgeSourceOrder(source, true, draft); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        if (BillOutcome o = confirmNewCustomer(header); !o)
            return o;
        takeNumberAndId(kDeliveryBillCode, header, number, id);
        header.insert(QStringLiteral("returnsource"), id);
        header.insert(QStringLiteral("OrderBillMainID"), orderId);
        header.insert(QStringLiteral("OrderCode"), text(DlvOrder));
        header.insert(QStringLiteral("PreFlag"), mode == DeliverySaveMode::Opening ? 1 : 0);
        insertHeader(header, id, number);
        return BillOutcome::done();
    };
    const auto writeLines = [&](int &lineNo) { insertLines(draft, id, number, lineNo); };
    if (BillOutcome o = saveInTransaction(year, period, id, version, writeHeader, writeLines); !o)
        return o;
    draft.id = id;
    draft.rowVersion = version;
    h.setField(DlvCode, number, QString::number(id));
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 发货单号:") + number);
}

// The read step of a receipt, in the lock order: the delivery's period
// locked with its booking, the header claimed at the version loaded and
// locked (its calendar row taken from the first statement where it locked
// it), then its stored lines under the header's lock, each with what the
// saved returns (audited or not) take back of it. Every save of a return
// locks its source delivery's header before it writes, so once this
// statement runs, after the header's lock was granted, no return of the
// delivery is being saved, and every return saved before is seen. The lines
// are only updated, so they are locked as that update locks them (FOR NO KEY
// UPDATE): a red invoice settling a return of them after it took the order
// checks its return lines' key to them, and must not wait for this receipt
// while the receipt waits for the order (InvoicePosting's lock order).
void DeliveryStore::readReceipt(const DeliveryDraft &draft, ReceiptRows &rows)
{
    lockedFirst_ = lockDocumentBooking(conn_, consignBooking(), draft.id);
    if (!lockStoredForEdit(draft.id, draft.rowVersion, kAnyBillType, QStringLiteral(", OrderBillMainID, foreigncurrcode"),
                           rows.header))
        return;
    rows.lines = conn_.query(QStringLiteral("SELECT s.ConsignBillSubID, s.OrderBillSubId, s.wareCode, s.quantity, "
                                            "s.wholeMoney, s.capitalWhole, s.EmergeQuantity, s.InvQuantity, "
                                            "COALESCE((SELECT -%1 FROM Xs_ConsignBillSub r "
                                            "WHERE r.SourceConsignMainID = s.ConsignBillMainID "
                                            "AND r.SourceConsignSubID = s.ConsignBillSubID), 0) AS Returned "
                                            "FROM Xs_ConsignBillSub s WHERE s.ConsignBillMainID = ? "
                                            "ORDER BY s.ConsignBillSubID")
                                 .arg(conn_.dialect().sum(QStringLiteral("r.quantity"), Dialect::kQuantityScale)) +
                                 conn_.dialect().forNoKeyUpdate(QStringLiteral("s")),
                             {draft.id});
}

// The decide step, in the order always told: the delivery gone, booked in a
// closed period, not audited; then invoiced, its lines not the ones the
// window shows, and line by line a quantity below what was issued or below
// what the saved returns take back of the line. Each
// stored line's new values and the change it makes to its order line are
// gathered as they are judged.
BillOutcome DeliveryStore::judgeReceipt(const DeliveryDraft &draft, ReceiptRows &rows, QVector<QVariantMap> &changed,
                                        DeliveredChange &moved) const
{
    if (!rows.header.claimed || !rows.header.found)
        return BillOutcome::told(kDeliveryVanished);
    if (BillOutcome o = consignCustomerVerdict(rows.header.row); !o)
        return o;
    if (rows.header.period.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    if (rows.header.row.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kReceiptUnaudited);
    RecordSet &stored = rows.lines;
    Decimal invoiced;
    for (stored.moveFirst(); !stored.eof(); stored.moveNext())
        invoiced += stored.dec(u"InvQuantity");
    if (invoiced.sign() > 0)
        return BillOutcome::told(kReceiptInvoiced);
    if (stored.recordCount() != draft.lines.size())
        return BillOutcome::told(kDocumentChangedMessage);
    const int ad = ctx_.amountDecimals, qd = ctx_.quantityDecimals;
    const StandardConversion toStd = conversionOf(draft.header);
    changed.reserve(stored.recordCount());
    // Each stored line is changed in place: the columns other documents
    // keep (issued, invoiced, written off) stay as they are.
    int n = 0;
    for (stored.moveFirst(); !stored.eof(); stored.moveNext(), ++n) {
        const DeliveryLine &l = draft.lines.at(n);
        if (stored.trimmed(u"wareCode").compare(l.cell(u"001").trimmed(), Qt::CaseInsensitive) != 0)
            return BillOutcome::told(kDocumentChangedMessage);
        // As typed: checkLines refused a quantity its cell would not take.
        const Decimal quantity = num(l.cell(u"005"));
        const Decimal received = num(l.cell(u"007"));
        // The issued quantity as stored, read under the lines' lock: an
        // issue's audit cannot raise it between this check and the commit.
        const Decimal issued = stored.dec(u"EmergeQuantity");
        // What the returns take back, read with the lines: a return of the
        // line saved later is held to what this receipt leaves received.
        const Decimal returned = stored.dec(u"Returned").rounded(qd);
        if (quantity < issued)
            return BillOutcome::refused(lineMessage(n + 1, kDeliveredBelowIssued)).atCell(n + 1, QStringLiteral("005"));
        if (quantity < returned)
            return BillOutcome::refused(lineMessage(n + 1, kDeliveredBelowReturned)).atCell(n + 1, QStringLiteral("005"));
        if (received < issued)
            return BillOutcome::refused(lineMessage(n + 1, kReceivedBelowIssued)).atCell(n + 1, QStringLiteral("007"));
        if (received < returned)
            return BillOutcome::refused(lineMessage(n + 1, kReceivedBelowReturned)).atCell(n + 1, QStringLiteral("007"));
        const LineMoney own = lineMoney(num(l.cell(u"010")), num(l.cell(u"011")), ad);
        const LineMoney standard = standardLineMoney(own, toStd.rate, toStd.flag, ad);
        const Decimal &whole = own.whole;
        const Decimal &capitalWhole = standard.whole;
        changed.append({{QStringLiteral("ConsignBillSubID"), stored.toInt64(u"ConsignBillSubID")},
                        {QStringLiteral("quantity"), quantity.toVariant()},
                        {QStringLiteral("Recquantity"), received.toVariant()},
                        {QStringLiteral("losecause"), l.cell(u"014").trimmed()},
                        {QStringLiteral("taxMoney"), own.tax.toVariant()},
                        {QStringLiteral("wholeMoney"), whole.toVariant()},
                        {QStringLiteral("consignMoney"), own.net.toVariant()},
                        {QStringLiteral("capitalTax"), standard.tax.toVariant()},
                        {QStringLiteral("capitalWhole"), capitalWhole.toVariant()},
                        {QStringLiteral("capitalMoney"), standard.net.toVariant()}});
        const long long orderSubId = stored.toInt64(u"OrderBillSubId");
        const QString ware = stored.trimmed(u"wareCode");
        moved.before.append({orderSubId, ware, stored.dec(u"quantity"), stored.dec(u"wholeMoney"),
                             stored.dec(u"capitalWhole"), n + 1});
        moved.after.append({orderSubId, ware, quantity, whole, capitalWhole, n + 1});
    }
    return BillOutcome::done();
}

BillOutcome DeliveryStore::writeReceipt(DeliveryDraft &draft)
{
    const long long id = draft.id;
    long long version = -1;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write.
        ReceiptRows rows;
        readReceipt(draft, rows);
        QVector<QVariantMap> changed;
        DeliveredChange moved{id, postingCurrency(rows.header.row), {}, {}};
        if (BillOutcome o = judgeReceipt(draft, rows, changed, moved); !o)
            return o;
        rewriteLineRows(id, changed);
        if (const long long orderId = rows.header.row.toInt64(u"OrderBillMainID"); orderId != 0)
            moveSalesOrderDelivered(conn_, orderId, moved);
        conn_.updateRow(kHeaderTable, {{kIdColumn, id}}, {{QStringLiteral("ReceiveFlag"), 1}});
        version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
    } catch (const OrderLineTotalShort &e) {
        // The order line gave back to returns more than this receipt leaves delivered.
        return BillOutcome::refused(lineMessage(e.line(), kDeliveredBelowReturned)).atCell(e.line(), QStringLiteral("005"));
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kSaveFailed));
    }
    draft.rowVersion = version;
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 发货单号:") + draft.header.fieldText(DlvCode).trimmed());
}

// ---------------------------------------------------------------- editable, delete

BillOutcome DeliveryStore::editable(long long id, bool receiptMode)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("m.cusCode"), ctx_.operatorCode);
    RecordSet rs = conn_.query(QStringLiteral("SELECT m.Checker, COALESCE((SELECT %1 "
                                              "FROM Xs_ConsignBillSub s WHERE s.ConsignBillMainID = "
                                              "m.ConsignBillMainID), 0) AS Invoiced, %2 AS InRange "
                                              "FROM Xs_ConsignBillMain m WHERE m.ConsignBillMainID = ?")
                                   .arg(conn_.dialect().sum(QStringLiteral("s.InvQuantity"), Dialect::kQuantityScale),
                                        range.sql),
                               range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    if (BillOutcome o = consignCustomerVerdict(rs); !o)
        return o;
    const bool audited = !rs.trimmed(u"Checker").isEmpty();
    if (receiptMode) {
        if (!audited)
            return BillOutcome::told(kReceiptUnaudited);
        if (rs.dec(u"Invoiced").sign() > 0)
            return BillOutcome::told(kReceiptInvoiced);
        return BillOutcome::done();
    }
    if (audited)
        return BillOutcome::told(kDeliveryAuditedNoChange);
    return BillOutcome::done();
}

BillOutcome DeliveryStore::remove(long long id)
{
    return removeUnaudited(id, kAnyBillType, kDeliveryVanished, kDeliveryAuditedNoChange);
}

// ---------------------------------------------------------------- audit, unaudit

PostingCurrency DeliveryStore::postingCurrency(const RecordSet &header) const
{
    return {header.trimmed(u"foreigncurrcode"), ctx_.amountDecimals};
}

void DeliveryStore::postStoredLines(long long id, long long orderId, const PostingCurrency &currency, int sign)
{
    if (orderId == 0)
        return;
    RecordSet rs = conn_.query(QStringLiteral("SELECT ConsignBillSubID, OrderBillSubId, wareCode, quantity, wholeMoney, "
                                              "capitalWhole FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                              "ORDER BY ConsignBillSubID"),
                               {id});
    // On file after its audit, before its unaudit.
    DeliveredChange change{id, currency, {}, {}};
    QVector<DeliveredPosting> &lines = sign > 0 ? change.after : change.before;
    lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        lines.append({rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"wareCode"), rs.dec(u"quantity"),
                      rs.dec(u"wholeMoney"), rs.dec(u"capitalWhole"), rs.toInt(u"ConsignBillSubID")});
    moveSalesOrderDelivered(conn_, orderId, change);
}

BillOutcome DeliveryStore::audit(long long id)
{
    const QString columns = QStringLiteral("Checker, OrderBillMainID, foreigncurrcode, ");
    return runHeaderAction(conn_, ctx_.operatorCode, id, columns, kAuditFailed, [&](const RecordSet &rs) -> BillOutcome {
        if (BillOutcome o = guardStoredPeriod(rs); !o)
            return o;
        if (!rs.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kAlreadyAudited);
        if (conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? "
                                         "WHERE ConsignBillMainID = ? AND Checker = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kAlreadyAudited);
        postStoredLines(id, rs.toInt64(u"OrderBillMainID"), postingCurrency(rs), 1);
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome DeliveryStore::unaudit(long long id)
{
    const QString columns =
        QStringLiteral("Checker, ReceiveFlag, AccountOpt, OrderBillMainID, ConsignCode, foreigncurrcode, ");
    return runHeaderAction(conn_, ctx_.operatorCode, id, columns, kUnauditFailed, [&](const RecordSet &rs) -> BillOutcome {
        // A delivery of a closed month carries the close's mark, told below
        // in the delivery's own words; the period's refusal is told after
        // every one of them.
        const BillOutcome period = guardStoredPeriod(rs);
        if (rs.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kNotAudited);
        // One read for the lines' sums and for the documents naming the delivery.
        const QString code = rs.trimmed(u"ConsignCode");
        const auto any = [](const char *table, const char *condition) {
            return QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT 1) x)")
                .arg(QLatin1String(table), QLatin1String(condition));
        };
        const Dialect &d = conn_.dialect();
        RecordSet sums = conn_.query(
            QStringLiteral("SELECT %1 AS Issued, %2 AS Invoiced, %3 + %4 AS WrittenOff, ")
                    .arg(d.sum(QStringLiteral("EmergeQuantity"), Dialect::kQuantityScale),
                         d.sum(QStringLiteral("InvQuantity"), Dialect::kQuantityScale),
                         d.sum(QStringLiteral("ABS(ReturnMoney)"), Dialect::kAmountScale),
                         d.sum(QStringLiteral("ABS(CapReturnMoney)"), Dialect::kAmountScale)) +
                any("Xs_ConsignBillMain", "returnsource = ? AND ConsignBillMainID <> ?") + QStringLiteral(" AS Returns, ") +
                any("Tr_RoadDeliver", "LdgNum = ?") + QStringLiteral(" AS RoadDeliveries, ") +
                any("Tr_ShipDeliver", "LdgNum = ?") +
                QStringLiteral(" AS ShipDeliveries FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"),
            {id, id, code, code, id});
        if (sums.dec(u"Issued").sign() > 0)
            return BillOutcome::told(QStringLiteral("该发货单已出库，不允许弃审!"));
        if (sums.dec(u"Invoiced").sign() > 0)
            return BillOutcome::told(QStringLiteral("该发货单已开票，不允许弃审!"));
        // Money written off against its lines would be left naming a
        // delivery that a later delete removes.
        if (sums.dec(u"WrittenOff").sign() > 0)
            return BillOutcome::told(QStringLiteral("该发货单已核销，不允许弃审!"));
        if (!rs.trimmed(u"AccountOpt").isEmpty())
            return BillOutcome::told(QStringLiteral("该发货单已结帐，不允许弃审!"));
        if (rs.toInt(u"ReceiveFlag") != 0)
            return BillOutcome::told(QStringLiteral("该发货单已回执，不允许弃审!"));
        if (sums.toInt(u"Returns") != 0)
            return BillOutcome::told(kUnauditReturned);
        if (sums.toInt(u"RoadDeliveries") != 0)
            return BillOutcome::told(QStringLiteral("该发货单已经产生汽运送货单,不允许弃审!"));
        if (sums.toInt(u"ShipDeliveries") != 0)
            return BillOutcome::told(QStringLiteral("该发货单已经产生水运送货单,不允许弃审!"));
        if (!period)
            return period;
        if (conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = '' "
                                         "WHERE ConsignBillMainID = ? AND Checker <> ''"),
                          {id}) != 1)
            return BillOutcome::told(kNotAudited);
        try {
            postStoredLines(id, rs.toInt64(u"OrderBillMainID"), postingCurrency(rs), -1);
        } catch (const OrderLineTotalShort &) {
            // Returns of the order's other deliveries, typed by hand, took
            // back of its lines what this delivery put there.
            return BillOutcome::told(kUnauditReturned);
        }
        return BillOutcome::done(QStringLiteral("弃审完毕!"));
    });
}

} // namespace ly
