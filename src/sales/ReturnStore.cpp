/*
 * Loads, checks, saves and deletes returns, which share their tables with deliveries and are told
 * apart by BillType 1. Quantities and amounts are stored negative and turned positive in the
 * draft. save runs the header rules, the caller's field checks, the line rules and the period
 * check, then calls write, which locks the source delivery, checks what is left to return and
 * writes header and lines in one transaction. A row version read at load and claimed at an edit
 * ties the draft to the state it came from; the draft takes the saved values after the commit.
 */
#include "sales/ReturnStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/SalesOrder.h"

#include <QHash>
#include <QMap>

namespace ly {

namespace {

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kMaterialCodeMissing = QStringLiteral("此货物编码不存在!");
const QString kPeriodClosed = QStringLiteral("当前单据日期所在的会计期间已经结帐!");

const QString kHeaderTable = QStringLiteral("Xs_ConsignBillMain");
const QString kIdColumn = QStringLiteral("ConsignBillMainID");

Decimal num(const QString &text) { return leadingDecimal(text); }

// Goes by the currency's text, not its code. checkLines, conversionOf and write all ask here, so
// the rate test, the converted amounts and the stored header agree on whether there is a currency.
bool hasCurrency(const ReturnHeader &h) { return !h.fieldText(RetCurrency).trimmed().isEmpty(); }

// Amounts in the standard currency. A return without a currency is in the
// standard currency itself: rate 1, its standard amounts are its amounts.
struct Conversion {
    Decimal rate = Decimal(1);
    QString flag = QStringLiteral("0");
    Decimal operator()(const Decimal &v, int decimals) const { return toStandardCurrency(v, rate, flag, decimals); }
};

// The rate is taken without a test here; checkLines has refused a rate of zero or less before save
// reaches the writing.
Conversion conversionOf(const ReturnHeader &h)
{
    Conversion c;
    if (hasCurrency(h)) {
        c.rate = num(h.fieldText(RetRate));
        c.flag = normalizedConvertFlag(h.fieldTag(RetRate));
    }
    return c;
}

// insertLines numbers lines from 1 in each document, so this key tells lines apart only within one
// delivery. The main id has to be compared before a lookup, as lockSourceAndCheck does.
long long sourceKey(const SourceLineKey &k) { return k.subId; }

} // namespace

ReturnStore::ReturnStore(Connection &conn, ReturnContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load

std::optional<ReturnDraft> ReturnStore::load(long long id)
{
    // Read before the rows: a change made between the two reads leaves the older version in the
    // draft, and the claim in write can then refuse the save instead of overwriting that change.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    // The left join keeps lines typed without a delivery. Ordering by line id restores the order
    // in which insertLines numbered them.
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
    h.setField(RetDate, storedDateText(rs, u"ConsignDate"));
    h.setField(RetCode, t(u"ConsignCode"), QString::number(id));
    const long long source = rs.toInt64(u"returnsource");
    h.setField(RetSource, rs.trimmed(u"returnsourceCode"), source == 0 ? QString() : QString::number(source));
    h.setField(RetSellType, t(u"SellTypename"), t(u"SellTypeCode"));
    h.setField(RetCustomer, t(u"cusname"), t(u"cusCode"));
    h.setField(RetDept, t(u"deptname"), t(u"deptCode"));
    h.setField(RetPerson, t(u"personname"), t(u"personCode"));
    h.setField(RetCurrency, t(u"foreigncurrname"), t(u"foreigncurrcode"));
    if (!t(u"foreigncurrcode").isEmpty())
        h.setField(RetRate, storedNumberText(rs, u"exchrate"), QString::number(rs.toInt(u"ConVertFlag")));
    h.setField(RetFetchPerson, t(u"fetchperson"));
    h.setField(RetWarehouse, t(u"Whname"), t(u"WhCode"));
    h.setField(RetRemark, t(u"remark"));
    h.setField(RetMaker, t(u"maker"));
    h.setField(RetChecker, t(u"Checker"));
    h.credit = rs.toInt(u"ConsignFlag") != 0;
    d.source.deliveryId = source;
    d.source.deliveryCode = t(u"returnsourceCode");
    d.source.orderId = rs.toInt64(u"OrderBillMainID");
    d.source.orderCode = t(u"OrderCode");

    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReturnLine l;
        // Undoes the sign insertLines stores: -5 in the table becomes 5 in the cell. Prices and
        // the tax rate are stored without that turn and pass as they are.
        const auto pos = [&rs](QStringView c) { return (-rs.dec(c)).toString(); };
        l.setCell(u"001", t(u"wareCode"));
        l.setCell(u"002", t(u"MName"));
        l.setCell(u"003", t(u"Model"));
        l.setCell(u"004", t(u"saleUnitName"));
        // Left empty without a source line, so checkCell has no bound to apply. load sets no
        // remaining quantity; while an opened return is edited, the bound is this received
        // quantity, and lockSourceAndCheck later counts the other returns.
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

// kdflag comes out true when at least one line's material carries the flag from
// readMaterialShortFlags. It is complete only when the outcome is done, since a refusal leaves the
// loop early.
BillOutcome ReturnStore::checkLines(const ReturnDraft &draft, const QVector<LineColumnRule> &rules,
                                    bool &kdflag) const
{
    QStringList codes;
    for (const ReturnLine &l : draft.lines)
        codes.append(l.cell(u"001"));
    // One read for all the codes keeps the database out of the loop. The result also serves as the
    // existence test: codes are looked up trimmed and in lower case, so A01 is sought as a01, and
    // a code not found is refused.
    const QHash<QString, bool> isfew = readMaterialShortFlags(conn_, codes);
    kdflag = false;
    int n = 0;
    for (const ReturnLine &l : draft.lines) {
        ++n;
        for (const LineColumnRule &r : rules) {
            const QString cell = l.cell(r.code).trimmed();
            // Rule 1 refuses an empty cell, rule 2 a cell whose number is zero; other values let
            // it pass.
            if ((r.notAllowEmpty == 1 && cell.isEmpty()) || (r.notAllowEmpty == 2 && num(cell).isZero()))
                return BillOutcome::refused(lineMessage(n, r.emptyMessage)).atCell(n, r.code);
        }
        const auto found = isfew.constFind(l.cell(u"001").trimmed().toLower());
        if (found == isfew.constEnd())
            return BillOutcome::refused(lineMessage(n, kMaterialCodeMissing)).atCell(n, QStringLiteral("001"));
        // checkCell has no sign test for the rate in 012, so a negative one is caught here.
        if (num(l.cell(u"012")).sign() < 0)
            return BillOutcome::refused(lineMessage(n, kReturnTaxRateNegative)).atCell(n, QStringLiteral("012"));
        kdflag = kdflag || found.value();
    }
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    if (hasCurrency(draft.header) && num(draft.header.fieldText(RetRate)).sign() <= 0)
        return BillOutcome::refused(kReturnRateNotPositive).atField(RetRate);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome ReturnStore::save(ReturnDraft &draft, ReturnSaveMode mode, const SalesOrderSaveRules &rules,
                              const std::function<bool(ReturnDraft &)> &headerFieldChecks)
{
    // The header rules see the draft as it came in. The callback may then replace the draft, so
    // lines, date and period have to be checked after it.
    if (BillOutcome o = checkHeader(draft, rules.header); !o)
        return o;
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    bool kdflag = false;
    if (BillOutcome o = checkLines(draft, rules.columns, kdflag); !o)
        return o;
    const QDate date = parseDocumentDate(draft.header.fieldText(RetDate));
    if (!date.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(RetDate);
    const PeriodResult period = CheckSalesPeriod(conn_, date); // tells the operator itself
    if (!period.isOpen())
        return BillOutcome::silent().atField(RetDate);
    return write(draft, mode, period.year, period.period, kdflag);
}

// Locks the source delivery and its lines (key order), checks it is still an
// audited delivery, and holds each keyed line to what is left of its
// delivery line after the other saved returns. A key into another delivery
// is dropped: the line is then a typed one.
BillOutcome ReturnStore::lockSourceAndCheck(long long deliveryId, long long returnId, QVector<ReturnLine> &lines,
                                            QHash<long long, long long> &orderLineOf)
{
    // Without a delivery no line may keep a key, or insertLines would store a link to a delivery
    // the header does not name.
    if (deliveryId == 0) {
        for (ReturnLine &l : lines)
            l.source = {};
        return BillOutcome::done();
    }
    // The lock makes saves against one delivery wait for each other and keeps the audit mark
    // tested below from changing before the transaction ends.
    RecordSet head = conn_.query(QStringLiteral("SELECT Checker, BillType FROM Xs_ConsignBillMain "
                                                "WHERE ConsignBillMainID = ?") +
                                     conn_.dialect().forUpdate(),
                                 {deliveryId});
    if (head.recordCount() == 0 || head.toInt(u"BillType") != 0)
        return BillOutcome::told(kReturnNoDelivery).atField(RetSource);
    if (head.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kReturnDeliveryUnaudited).atField(RetSource);
    RecordSet src = conn_.query(QStringLiteral("SELECT ConsignBillSubID, OrderBillSubId, Recquantity "
                                               "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                               "ORDER BY ConsignBillSubID") +
                                    conn_.dialect().forUpdate(),
                                {deliveryId});
    // Starts with the received quantity of each delivery line; other returns and then this
    // return's lines are taken off it.
    QHash<long long, Decimal> left;
    for (src.moveFirst(); !src.eof(); src.moveNext()) {
        const long long sub = src.toInt64(u"ConsignBillSubID");
        left.insert(sub, src.dec(u"Recquantity"));
        orderLineOf.insert(sub, src.toInt64(u"OrderBillSubId"));
    }
    // Returned quantities are stored negative, so adding them lowers what is left: 10 received and
    // a sum of -3 leave 7. This return's own stored lines are left out by its id; a new one passes
    // 0.
    RecordSet taken = conn_.query(QStringLiteral("SELECT SourceConsignSubID, SUM(quantity) AS Returned "
                                                 "FROM Xs_ConsignBillSub WHERE SourceConsignMainID = ? "
                                                 "AND ConsignBillMainID <> ? GROUP BY SourceConsignSubID"),
                                  {deliveryId, returnId});
    for (taken.moveFirst(); !taken.eof(); taken.moveNext()) {
        const long long sub = taken.toInt64(u"SourceConsignSubID");
        left[sub] = left.value(sub) + taken.dec(u"Returned");
    }
    const int qd = ctx_.quantityDecimals;
    int n = 0;
    for (ReturnLine &l : lines) {
        ++n;
        if (!l.source.isSet() || l.source.mainId != deliveryId || !left.contains(sourceKey(l.source))) {
            l.source = {};
            continue;
        }
        // A reference, so lines with the same source line draw on one remainder: with 7 left, two
        // lines of 4 leave 3 and then -1, and the second is refused.
        Decimal &rest = left[sourceKey(l.source)];
        // Rounded as insertLines will store it, so the test and the table see the same quantity.
        rest -= num(l.cell(u"006")).rounded(qd);
        if (rest.sign() < 0)
            return BillOutcome::refused(lineMessage(n, kReturnOverReceived)).atCell(n, QStringLiteral("006"));
    }
    return BillOutcome::done();
}

// Turns the draft's positive lines into negative rows. The lines must have been through
// lockSourceAndCheck first: it fills orderLineOf and drops keys that do not belong to the
// delivery.
void ReturnStore::insertLines(const ReturnDraft &draft, const QVector<ReturnLine> &lines,
                              const QHash<long long, long long> &orderLineOf, long long id, const QString &number,
                              int &lineNo)
{
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals, qd = ctx_.quantityDecimals;
    const Conversion toStd = conversionOf(draft.header);
    lineNo = 0;
    for (const ReturnLine &l : lines) {
        // Raised before the insert, so when the insert throws, lineNo names the failing line for
        // write's error message.
        ++lineNo;
        const auto text = [&l](const char *code) { return l.cell(QString::fromLatin1(code)).trimmed(); };
        // Amounts and prices are rounded before toStd converts them, so the standard currency
        // columns follow from the stored values, not from the typed text.
        const auto amount = [&](const char *code) { return num(l.cell(QString::fromLatin1(code))).rounded(ad); };
        const auto price = [&](const char *code) { return num(l.cell(QString::fromLatin1(code))).rounded(pd); };
        // Rounding comes first, then the sign: 2.5 is stored as -2.5 in both quantity columns.
        const Decimal q = -num(l.cell(u"006")).rounded(qd);
        const bool keyed = l.source.isSet();
        // The line number doubles as ConsignBillSubID. A typed line gets 0 as its order line but
        // null as its source, which load tests to tell it from a keyed one.
        conn_.insertRow(QStringLiteral("Xs_ConsignBillSub"),
                        {
                            {QStringLiteral("ConsignBillSubID"), lineNo},
                            {QStringLiteral("ConsignBillMainID"), id},
                            {QStringLiteral("OrderBillSubId"), keyed ? orderLineOf.value(l.source.subId) : 0},
                            {QStringLiteral("ConsignCode"), number},
                            {QStringLiteral("wareCode"), text("001")},
                            {QStringLiteral("quantity"), q.toVariant()},
                            {QStringLiteral("Recquantity"), q.toVariant()},
                            {QStringLiteral("taxUnitPrice"), price("007").toVariant()},
                            {QStringLiteral("taxMoney"), (-amount("008")).toVariant()},
                            {QStringLiteral("wholeMoney"), (-amount("009")).toVariant()},
                            {QStringLiteral("consignMoney"), (-amount("010")).toVariant()},
                            {QStringLiteral("remark"), text("011")},
                            {QStringLiteral("taxrate"), num(text("012")).toVariant()},
                            {QStringLiteral("unitPrice"), price("013").toVariant()},
                            {QStringLiteral("CapitalTaxUnitPrice"), toStd(price("007"), pd).toVariant()},
                            {QStringLiteral("capitalUnitPrice"), toStd(price("013"), pd).toVariant()},
                            {QStringLiteral("capitalTax"), toStd(-amount("008"), ad).toVariant()},
                            {QStringLiteral("capitalWhole"), toStd(-amount("009"), ad).toVariant()},
                            {QStringLiteral("capitalMoney"), toStd(-amount("010"), ad).toVariant()},
                            {QStringLiteral("SourceConsignMainID"), keyed ? QVariant(l.source.mainId) : QVariant()},
                            {QStringLiteral("SourceConsignSubID"), keyed ? QVariant(l.source.subId) : QVariant()},
                        });
    }
}

// Works on copies of the draft's id, number, source and lines and sets the draft only after the
// commit, so a refused or failed save leaves it as it was. Returns inside the try leave the
// transaction uncommitted.
BillOutcome ReturnStore::write(ReturnDraft &draft, ReturnSaveMode mode, int year, int period, bool kdflag)
{
    ReturnHeader &h = draft.header;
    const bool currency = hasCurrency(h);
    const auto tag = [&h](int i) { return h.fieldTag(i).trimmed(); };
    const auto text = [&h](int i) { return h.fieldText(i).trimmed(); };
    // Columns both modes write. Number, source and make date are not among them: a new return adds
    // them below, an edit leaves them as stored.
    QVariantMap header{
        {QStringLiteral("BillType"), 1},
        {QStringLiteral("kdflag"), kdflag ? 1 : 0},
        {QStringLiteral("kjyear"), year},
        {QStringLiteral("period"), period},
        {QStringLiteral("ConsignFlag"), h.credit ? 1 : 0},
        {QStringLiteral("ConsignDate"), parseDocumentDate(text(RetDate))},
        {QStringLiteral("SellTypeCode"), tag(RetSellType)},
        {QStringLiteral("cusCode"), tag(RetCustomer)},
        {QStringLiteral("deptCode"), tag(RetDept)},
        {QStringLiteral("personCode"), tag(RetPerson)},
        // Without a currency the return is in the standard currency: rate 1.
        {QStringLiteral("foreigncurrcode"), currency ? tag(RetCurrency) : QString()},
        {QStringLiteral("exchrate"), currency ? num(text(RetRate)).toVariant() : QVariant(1)},
        {QStringLiteral("ConVertFlag"), currency ? normalizedConvertFlag(tag(RetRate)).toInt() : 0},
        {QStringLiteral("fetchperson"), text(RetFetchPerson)},
        {QStringLiteral("storagecode"), tag(RetWarehouse)},
        {QStringLiteral("remark"), text(RetRemark)},
        {QStringLiteral("maker"), text(RetMaker).isEmpty() ? ctx_.operatorName : text(RetMaker)},
    };
    long long id = draft.id;
    QString number = text(RetCode);
    ReturnSource source = draft.source;
    QVector<ReturnLine> lines = draft.lines;
    int lineNo = 0;
    bool writingLines = false;
    long long version = -1;
    try {
        Transaction t(conn_);
        // The sales period may have been closed since it was checked.
        if (conn_.scalar(QStringLiteral("SELECT xsjzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?"), {year, period})
                .toInt() != 0)
            return BillOutcome::refused(kPeriodClosed).atField(RetDate);
        QHash<long long, long long> orderLineOf;
        if (mode == ReturnSaveMode::Edit) {
            // Comes first in an edit: a draft loaded before someone else's change no longer holds
            // the current version and is turned away.
            if (!claimRowVersion(conn_, kHeaderTable, kIdColumn, id, draft.rowVersion))
                return BillOutcome::told(kReturnVanished);
            RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, BillType, returnsource, returnsourceCode, "
                                                      "OrderBillMainID, OrderCode FROM Xs_ConsignBillMain "
                                                      "WHERE ConsignBillMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {id});
            if (rs.recordCount() == 0 || rs.toInt(u"BillType") != 1)
                return BillOutcome::told(kReturnVanished);
            if (!rs.trimmed(u"Checker").isEmpty())
                return BillOutcome::told(kReturnAuditedNoChange);
            // The source is fixed once saved, whatever the draft says.
            source.deliveryId = rs.toInt64(u"returnsource");
            source.deliveryCode = rs.trimmed(u"returnsourceCode");
            source.orderId = rs.toInt64(u"OrderBillMainID");
            source.orderCode = rs.trimmed(u"OrderCode");
            // The return's own id goes along, as its old lines are still in the table at this
            // point and must not count as taken.
            if (BillOutcome o = lockSourceAndCheck(source.deliveryId, id, lines, orderLineOf); !o)
                return o;
            conn_.updateRow(kHeaderTable, {{kIdColumn, id}}, header);
            // Lines are not matched with the old ones: all go and the new set is numbered from 1
            // again.
            conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id});
        } else {
            // Checked before a number is taken, so a return refused here uses up none.
            if (BillOutcome o = lockSourceAndCheck(source.deliveryId, 0, lines, orderLineOf); !o)
                return o;
            number = NextBillNumber(conn_, kReturnBillCode, NumberTake::Take).number;
            // Thrown rather than returned, so it takes the same way through saveFailure as a
            // database error.
            if (number.isEmpty())
                throw NumberingError(noBillSettingsMessage(kReturnBillCode));
            id = NextBillId(conn_, kReturnBillCode);
            header.insert(QStringLiteral("ConsignBillMainID"), id);
            header.insert(QStringLiteral("ConsignCode"), number);
            header.insert(QStringLiteral("OrderBillMainID"), source.isSet() ? source.orderId : 0);
            header.insert(QStringLiteral("OrderCode"), source.isSet() ? source.orderCode : QString());
            header.insert(QStringLiteral("returnsource"), source.isSet() ? source.deliveryId : 0);
            header.insert(QStringLiteral("returnsourceCode"), source.isSet() ? source.deliveryCode : QString());
            header.insert(QStringLiteral("makedate"), ctx_.businessDate);
            // An empty string, not null: remove deletes only a row whose Checker equals an empty
            // string.
            header.insert(QStringLiteral("Checker"), QString());
            conn_.insertRow(kHeaderTable, header);
        }
        writingLines = true;
        insertLines(draft, lines, orderLineOf, id, number, lineNo);
        writingLines = false;
        // Read after the last write and before the commit, so the version belongs to this save and
        // not to a later one by someone else.
        version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
    } catch (const std::exception &e) {
        return saveFailure(e, writingLines ? lineNo : 0, kSaveFailed);
    }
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
    // A return that no longer exists counts as editable here; an edit's save then refuses it as
    // vanished.
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain "
                                              "WHERE ConsignBillMainID = ? AND BillType = 1"),
                               {id});
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    if (!rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kReturnAuditedNoChange);
    return BillOutcome::done();
}

// Deletes the lines before the header, after testing type and audit mark on the locked row. An
// early return leaves the transaction uncommitted, so a refused delete keeps the lines too.
BillOutcome ReturnStore::remove(long long id)
{
    try {
        Transaction t(conn_);
        RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, BillType FROM Xs_ConsignBillMain "
                                                  "WHERE ConsignBillMainID = ?") +
                                       conn_.dialect().forUpdate(),
                                   {id});
        if (rs.recordCount() == 0 || rs.toInt(u"BillType") != 1)
            return BillOutcome::told(kReturnVanished);
        if (!rs.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kReturnAuditedNoChange);
        conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id});
        // Repeats the tests in the condition; a count other than 1 gives up before the commit, and
        // the deleted lines come back.
        if (conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? "
                                         "AND BillType = 1 AND Checker = ''"),
                          {id}) != 1)
            return BillOutcome::told(kReturnVanished);
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kDeleteFailed));
    }
    return BillOutcome::done();
}

} // namespace ly
