#include "sales/returns/ReturnStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/orders/SalesOrder.h"
#include "warehouse/posting/SourceHeader.h"

#include <QHash>
#include <QMap>

namespace ly {

namespace {

const QString kHeaderTable = QStringLiteral("Xs_ConsignBillMain");
const QString kIdColumn = QStringLiteral("ConsignBillMainID");

constexpr int kReturnBillType = 1;

const ConsignFields kReturnFields{RetDate, RetCode, RetSellType, RetCustomer, RetDept,
                                  RetPerson, RetCurrency, RetRate, RetFetchPerson, RetWarehouse,
                                  RetRemark, RetMaker, RetChecker};

// Read after the save's number check: every text here is one number or empty.
Decimal num(const QString &text) { return leadingDecimal(text); }

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kSourceLineChanged = QStringLiteral("此分录的货物与来源发货单的分录不符,请重新从发货单取数!");

const QVector<std::pair<QString, QString>> kNumberCells{
    {QStringLiteral("006"), QStringLiteral("退货数量")}, {QStringLiteral("007"), QStringLiteral("含税单价")},
    {QStringLiteral("008"), QStringLiteral("税额")},     {QStringLiteral("009"), QStringLiteral("总金额")},
    {QStringLiteral("010"), QStringLiteral("无税金额")}, {QStringLiteral("012"), QStringLiteral("税率")},
    {QStringLiteral("013"), QStringLiteral("不含税单价")},
};

long long sourceKey(const SourceLineKey &k) { return k.subId; }

} // namespace

ReturnStore::ReturnStore(Connection &conn, ReturnContext ctx)
    : ConsignBillStore(conn, std::move(ctx), kReturnFields)
{
}

// ---------------------------------------------------------------- load

std::optional<ReturnDraft> ReturnStore::load(long long id)
{
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    RecordSet rs = conn_.query(QStringLiteral("SELECT v.*, d.Recquantity AS SourceRecquantity "
                                              "FROM Xs_V_ConsignBill v LEFT JOIN Xs_ConsignBillSub d "
                                              "ON d.ConsignBillMainID = v.SourceConsignMainID "
                                              "AND d.ConsignBillSubID = v.SourceConsignSubID "
                                              "WHERE v.ConsignBillMainID = ? AND v.BillType = 1 "
                                              "ORDER BY v.ConsignBillSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    ReturnDraft d;
    d.id = id;
    d.rowVersion = version;
    ReturnHeader &h = d.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    readHeader(rs, id, h);
    const long long source = rs.toInt64(u"returnsource");
    h.setField(RetSource, rs.trimmed(u"returnsourceCode"), source == 0 ? QString() : QString::number(source));
    d.source.deliveryId = source;
    d.source.deliveryCode = t(u"returnsourceCode");
    d.source.orderId = rs.toInt64(u"OrderBillMainID");
    d.source.orderCode = t(u"OrderCode");

    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReturnLine l;
        const auto pos = [&rs](QStringView c) { return (-rs.dec(c)).toString(); };
        l.setCell(u"001", t(u"wareCode"));
        l.setCell(u"002", t(u"MName"));
        l.setCell(u"003", t(u"Model"));
        l.setCell(u"004", t(u"saleUnitName"));
        l.setCell(u"005", rs.isNull(u"SourceRecquantity") ? QString() : rs.dec(u"SourceRecquantity").toString());
        l.setCell(u"006", pos(u"quantity"));
        l.setCell(u"007", rs.dec(u"taxUnitPrice").toString());
        l.setCell(u"008", pos(u"taxMoney"));
        l.setCell(u"009", pos(u"wholeMoney"));
        l.setCell(u"010", pos(u"consignMoney"));
        l.setCell(u"011", t(u"remarksub"));
        l.setCell(u"012", rs.dec(u"taxrate").toString());
        l.setCell(u"013", rs.dec(u"unitPrice").toString());
        if (!rs.isNull(u"SourceConsignMainID"))
            l.source = {rs.toInt64(u"SourceConsignMainID"), rs.toInt64(u"SourceConsignSubID")};
        d.lines.append(l);
    }
    return d;
}

// ---------------------------------------------------------------- checks

BillOutcome ReturnStore::checkHeader(const ReturnDraft &draft, const QVector<HeaderFieldRule> &rules) const
{
    return checkRequiredHeaderFields(rules, [&draft](int i) { return draft.header.fieldText(i); });
}

// ---------------------------------------------------------------- save

BillOutcome ReturnStore::save(ReturnDraft &draft, ReturnSaveMode mode, const SalesOrderSaveRules &rules,
                              const std::function<bool(ReturnDraft &)> &headerFieldChecks)
{
    // The checks read the database too: a failure there (a lock that waited
    // too long, a lost connection) is told as one in the transaction would be.
    try {
        return checkAndWrite(draft, mode, rules, headerFieldChecks);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kSaveFailed));
    }
}

BillOutcome ReturnStore::checkAndWrite(ReturnDraft &draft, ReturnSaveMode mode, const SalesOrderSaveRules &rules,
                                       const std::function<bool(ReturnDraft &)> &headerFieldChecks)
{
    if (BillOutcome o = checkHeader(draft, rules.header); !o)
        return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    bool kdflag = false;
    if (BillOutcome o = checkLines(draft, rules.columns, kdflag, {}, {{QStringLiteral("012"), kReturnTaxRateNegative}});
        !o)
        return o;
    if (BillOutcome o = checkNumbers(draft, kNumberCells); !o)
        return o;
    PeriodResult period;
    if (BillOutcome o = checkSalesDate(draft.header.fieldText(RetDate), period); !o)
        return o;
    return write(draft, mode, period.year, period.period, kdflag);
}

// The source delivery read under its locks for the save to judge: its
// header, then, when it is a delivery, its lines in key order with what the
// other saved returns took back of each.
void ReturnStore::readSourceDelivery(long long deliveryId, long long returnId, SourceDeliveryRows &rows)
{
    rows.deliveryId = deliveryId;
    if (deliveryId == 0)
        return;
    RecordSet head = conn_.query(QStringLiteral("SELECT Checker, BillType, cusCode FROM Xs_ConsignBillMain "
                                                "WHERE ConsignBillMainID = ?") +
                                     conn_.dialect().forUpdate(),
                                 {deliveryId});
    rows.isDelivery = head.recordCount() > 0 && head.toInt(u"BillType") == 0;
    if (!rows.isDelivery)
        return;
    rows.audited = !head.trimmed(u"Checker").isEmpty();
    rows.customer = head.trimmed(u"cusCode");
    RecordSet src = conn_.query(QStringLiteral("SELECT ConsignBillSubID, OrderBillSubId, wareCode, Recquantity "
                                               "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                               "ORDER BY ConsignBillSubID") +
                                    conn_.dialect().forUpdate(),
                                {deliveryId});
    for (src.moveFirst(); !src.eof(); src.moveNext()) {
        const long long sub = src.toInt64(u"ConsignBillSubID");
        rows.left.insert(sub, src.dec(u"Recquantity"));
        rows.materialOf.insert(sub, src.trimmed(u"wareCode"));
        rows.orderLineOf.insert(sub, src.toInt64(u"OrderBillSubId"));
    }
    // What the other returns took back of each line, and what this one took
    // as stored (none for a new return: no return has id 0).
    const Dialect &d = conn_.dialect();
    RecordSet taken = conn_.query(
        QStringLiteral("SELECT SourceConsignSubID, %1 AS Returned, %2 AS Own "
                       "FROM Xs_ConsignBillSub WHERE SourceConsignMainID = ? GROUP BY SourceConsignSubID")
            .arg(d.sum(QStringLiteral("CASE WHEN ConsignBillMainID <> ? THEN quantity ELSE 0 END"), Dialect::kQuantityScale),
                 d.sum(QStringLiteral("CASE WHEN ConsignBillMainID = ? THEN quantity ELSE 0 END"), Dialect::kQuantityScale)),
        {returnId, returnId, deliveryId});
    for (taken.moveFirst(); !taken.eof(); taken.moveNext()) {
        const long long sub = taken.toInt64(u"SourceConsignSubID");
        rows.left[sub] = rows.left.value(sub) + taken.dec(u"Returned");
        rows.stored.insert(sub, -taken.dec(u"Own").rounded(ctx_.quantityDecimals));
    }
}

// The source delivery still an audited delivery of the return's customer,
// and each keyed line held to what is left of its delivery line after the
// other saved returns. A key into another delivery is dropped: the line is
// then a typed one.
//
// What is left is the bound of a quantity entered: it holds the lines of a
// new return (`allEntered`), and the lines of a delivery line whose quantity
// this return takes back changed since it was stored; a delivery line the
// stored return takes back as much of as before is left as it was. So a
// save never makes a return take back more of a delivery line than is left
// of it, beyond what the return held as stored (the delivery's receipt
// holds what was received to what the saved returns take back).
BillOutcome ReturnStore::judgeSourceDelivery(const SourceDeliveryRows &rows, const QString &customer,
                                             QVector<ReturnLine> &lines, bool allEntered) const
{
    if (rows.deliveryId == 0) {
        for (ReturnLine &l : lines)
            l.source = {};
        return BillOutcome::done();
    }
    if (!rows.isDelivery)
        return BillOutcome::told(kReturnNoDelivery).atField(RetSource);
    if (!rows.audited)
        return BillOutcome::told(kReturnDeliveryUnaudited).atField(RetSource);
    if (!carriesSourceCode(customer, rows.customer))
        return BillOutcome::refused(kSourceCustomerDiffers).atField(RetCustomer);
    QHash<long long, Decimal> left = rows.left;
    const int qd = ctx_.quantityDecimals;
    const auto keyed = [&](const ReturnLine &l) {
        return l.source.isSet() && l.source.mainId == rows.deliveryId && left.contains(sourceKey(l.source));
    };
    // What the draft takes back of each delivery line, against what the
    // stored return took.
    QHash<long long, Decimal> drafted;
    for (const ReturnLine &l : lines)
        if (keyed(l))
            drafted[sourceKey(l.source)] += num(l.cell(u"006")).rounded(qd);
    int n = 0;
    for (ReturnLine &l : lines) {
        ++n;
        if (!keyed(l)) {
            l.source = {};
            continue;
        }
        const long long key = sourceKey(l.source);
        // A keyed line takes back its own delivery line's material only.
        if (rows.materialOf.value(key).compare(l.cell(u"001").trimmed(), Qt::CaseInsensitive) != 0)
            return BillOutcome::refused(lineMessage(n, kSourceLineChanged)).atCell(n, QStringLiteral("001"));
        Decimal &rest = left[key];
        rest -= num(l.cell(u"006")).rounded(qd);
        const bool entered = allEntered || drafted.value(key) != rows.stored.value(key);
        if (rest.sign() < 0 && entered)
            return BillOutcome::refused(lineMessage(n, kReturnOverReceived)).atCell(n, QStringLiteral("006"));
    }
    return BillOutcome::done();
}

void ReturnStore::insertLines(const ReturnDraft &draft, const QVector<ReturnLine> &lines,
                              const QHash<long long, long long> &orderLineOf, long long id, const QString &number,
                              int &lineNo)
{
    const StandardConversion toStd = conversionOf(draft.header);
    // The columns a line writes, in the order its values follow.
    static const QStringList columns =
        QStringList{QStringLiteral("ConsignBillSubID"),    QStringLiteral("ConsignBillMainID"),
                    QStringLiteral("OrderBillSubId"),      QStringLiteral("ConsignCode"),
                    QStringLiteral("wareCode"),            QStringLiteral("quantity"),
                    QStringLiteral("Recquantity"),         QStringLiteral("remark"),
                    QStringLiteral("SourceConsignMainID"), QStringLiteral("SourceConsignSubID")} +
        lineMoneyColumns();
    QVariantList values;
    values.reserve(lines.size() * columns.size());
    int n = 0;
    for (const ReturnLine &l : lines) {
        const auto cell = [&l](int i) { return num(l.cells[std::size_t(i)]); };
        // "006" as typed (its cell's limit is the save's), stored negative: the goods come back.
        const QVariant q = QVariant::fromValue(-cell(5));
        const bool keyed = l.source.isSet();
        values << ++n << id << (keyed ? orderLineOf.value(l.source.subId) : 0) << number << l.cells[0].trimmed() << q
               << q << l.cells[10].trimmed() << (keyed ? QVariant(l.source.mainId) : QVariant())
               << (keyed ? QVariant(l.source.subId) : QVariant());
        appendLineMoney(values, lineMoneyOf(cell(6), cell(12), -cell(8), -cell(9), num(l.cells[11].trimmed())), toStd);
    }
    insertLineRows(documentDate(draft.header), columns, values, lineNo);
}

BillOutcome ReturnStore::write(ReturnDraft &draft, ReturnSaveMode mode, int year, int period, bool kdflag)
{
    ReturnHeader &h = draft.header;
    // Without a currency the return is in the standard currency: rate 1.
    QVariantMap header = headerColumns(h, kReturnBillType, kdflag, year, period, QVariant(1));
    long long id = draft.id;
    QString number = h.fieldText(RetCode).trimmed();
    ReturnSource source = draft.source;
    QVector<ReturnLine> lines = draft.lines;
    long long version = -1;
    SourceDeliveryRows delivery;
    // One pass down: read under the locks (the stored header, then its
    // source delivery), judge in the order the operator has always been
    // told (the new period first), then write.
    const auto writeHeader = [&](const LockedPeriod &newPeriod) -> BillOutcome {
        if (mode == ReturnSaveMode::Edit) {
            StoredForEdit stored;
            if (lockStoredForEdit(id, draft.rowVersion, kReturnBillType,
                                  QStringLiteral(", returnsource, returnsourceCode, OrderBillMainID, OrderCode"),
                                  stored)) {
                // The source is fixed once saved, whatever the draft says.
                source.deliveryId = stored.row.toInt64(u"returnsource");
                source.deliveryCode = stored.row.trimmed(u"returnsourceCode");
                source.orderId = stored.row.toInt64(u"OrderBillMainID");
                source.orderCode = stored.row.trimmed(u"OrderCode");
                readSourceDelivery(source.deliveryId, id, delivery);
            }
            if (BillOutcome o = judgeNewPeriod(newPeriod); !o)
                return o;
            if (BillOutcome o = judgeStoredForEdit(stored, kReturnVanished, kReturnAuditedNoChange); !o)
                return o;
            if (BillOutcome o = judgeSourceDelivery(delivery, h.fieldTag(RetCustomer), lines, false); !o)
                return o;
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            rewriteHeader(id, header);
            return BillOutcome::done();
        }
        readSourceDelivery(source.deliveryId, 0, delivery);
        if (BillOutcome o = judgeNewPeriod(newPeriod); !o)
            return o;
        if (BillOutcome o = judgeSourceDelivery(delivery, h.fieldTag(RetCustomer), lines, true); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;
        if (BillOutcome o = confirmNewCustomer(header); !o)
            return o;
        takeNumberAndId(kReturnBillCode, header, number, id);
        header.insert(QStringLiteral("OrderBillMainID"), source.isSet() ? source.orderId : 0);
        header.insert(QStringLiteral("OrderCode"), source.isSet() ? source.orderCode : QString());
        header.insert(QStringLiteral("returnsource"), source.isSet() ? source.deliveryId : 0);
        header.insert(QStringLiteral("returnsourceCode"), source.isSet() ? source.deliveryCode : QString());
        insertHeader(header, id, number);
        return BillOutcome::done();
    };
    const auto writeLines = [&](int &lineNo) {
        insertLines(draft, lines, delivery.orderLineOf, id, number, lineNo);
    };
    if (BillOutcome o = saveInTransaction(year, period, id, version, writeHeader, writeLines); !o)
        return o;
    draft.id = id;
    draft.rowVersion = version;
    draft.source = source;
    draft.lines = lines;
    h.setField(RetCode, number, QString::number(id));
    h.setField(RetSource, source.deliveryCode, source.isSet() ? QString::number(source.deliveryId) : QString());
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 退货单号:") + number);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome ReturnStore::editable(long long id)
{
    const QueryCondition range = customerRangeFlag();
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, %1 AS InRange FROM Xs_ConsignBillMain "
                                              "WHERE ConsignBillMainID = ? AND BillType = 1")
                                   .arg(range.sql),
                               range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    if (BillOutcome o = consignCustomerVerdict(rs); !o)
        return o;
    if (!rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kReturnAuditedNoChange);
    return BillOutcome::done();
}

BillOutcome ReturnStore::remove(long long id)
{
    return removeUnaudited(id, kReturnBillType, kReturnVanished, kReturnAuditedNoChange);
}

} // namespace ly
