#include "sales/invoices/InvoiceStore.h"

#include "core/AccountCodes.h"
#include "core/DocumentSaveRules.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/Catalog.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "db/DbError.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/SalesPeriodGuard.h"
#include "warehouse/posting/SourceHeader.h"

namespace ly {

namespace {

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");

bool hasCurrency(const InvoiceHeader &h) { return !h.currencyCode.trimmed().isEmpty(); }

// Amounts in the standard currency; an invoice without a currency is in it.
Decimal toStandard(const InvoiceHeader &h, const Decimal &v, int decimals)
{
    if (!hasCurrency(h))
        return v.rounded(decimals);
    return toStandardCurrency(v, h.rate, normalizedConvertFlag(h.convertFlag), decimals);
}

// A line's money in the standard currency, its parts adding up as the
// invoice's own do.
LineMoney standardMoney(const InvoiceHeader &h, const LineMoney &own, int decimals)
{
    if (!hasCurrency(h))
        return lineMoney(own.whole, own.net, decimals);
    return standardLineMoney(own, h.rate, normalizedConvertFlag(h.convertFlag), decimals);
}

} // namespace

QString invoiceTooMuchMessage(const QString &materialName)
{
    return QStringLiteral("该发票中货物 ' ") + materialName.trimmed() + QStringLiteral(" ' 的开票数量太大!");
}

QString invoiceSourceGoneMessage(const QString &consignCode, const QString &materialName)
{
    return QStringLiteral("发货单 ' %1 ' 中的货物 ' %2 ' 已被其他用户修改或删除,请重新选择发货单!")
        .arg(consignCode.trimmed(), materialName.trimmed());
}

bool vatInvoiceNumberTaken(Connection &conn, const QString &number, long long ownId)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return false;
    // The filled numbers' index answers it.
    return conn.scalar(QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain WHERE InvoiceCodeZy = ? "
                                      "AND InvoiceCodeZy <> '' AND InvoiceBillMainID <> ?") +
                           Dialect::limit(1),
                       {n, ownId})
        .isValid();
}

InvoiceStore::InvoiceStore(Connection &conn, const InvoiceKind &kind, InvoiceContext ctx)
    : conn_(conn), kind_(kind), ctx_(std::move(ctx))
{
}

// ---------------------------------------------------------------- checks

// The materials of the lines, read once per document: what each code's row
// holds, by the code folded as the engines compare codes.
QHash<QString, QStringList> InvoiceStore::materialRows(const InvoiceDraft &draft, const QString &select) const
{
    QStringList codes;
    QVariantList args;
    for (const InvoiceLine &l : draft.lines) {
        const QString ware = l.wareCode.trimmed();
        if (!codes.contains(ware, Qt::CaseInsensitive)) {
            codes << ware;
            args << ware;
        }
    }
    QHash<QString, QStringList> rows;
    if (args.isEmpty())
        return rows;
    RecordSet rs = conn_.query(select + QStringLiteral(" WHERE MNumber IN ") + Dialect::inList(int(args.size())), args);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int c = 1; c < rs.fieldCount(); ++c)
            values << rs.trimmed(rs.fieldName(c));
        rows.insert(rs.trimmed(u"MNumber").toCaseFolded(), values);
    }
    return rows;
}

// The first figure of a line its cell would not have taken, judged as the
// cell judges it (the tax is the store's own: whole less net).
InvoiceColumn InvoiceStore::figureNotTaken(const InvoiceLine &l) const
{
    const NumberPrecisions digits = ctx_.precisions();
    const std::pair<InvoiceColumn, std::pair<const Decimal *, int>> figures[] = {
        {InvoiceColumn::Quantity, {&l.quantity, TypeUnsignedQuantity}},
        {InvoiceColumn::TaxPrice, {&l.taxUnitPrice, TypePrice}},
        {InvoiceColumn::Whole, {&l.wholeMoney, TypeSignedAmount}},
        {InvoiceColumn::Net, {&l.invoiceMoney, TypeSignedAmount}},
        {InvoiceColumn::Price, {&l.unitPrice, TypePrice}},
        {InvoiceColumn::Discount, {&l.discountMoney, TypeUnsignedAmount}},
    };
    for (const auto &[column, figure] : figures)
        if (!typedFigureTaken(*figure.first, {figure.second}, digits))
            return column;
    return InvoiceColumn::None;
}

BillOutcome InvoiceStore::check(const InvoiceDraft &draft) const
{
    if (draft.lines.isEmpty())
        return BillOutcome::refused(QStringLiteral("单据分录行数不能为零!")).atGrid();
    const QHash<QString, QStringList> known = materialRows(draft, QStringLiteral("SELECT MNumber FROM Xs_V_material"));
    for (int i = 0; i < draft.lines.size(); ++i) {
        const InvoiceLine &l = draft.lines.at(i);
        const QString ware = l.wareCode.trimmed();
        if (l.taxRate.sign() < 0)
            return BillOutcome::refused(lineMessage(i + 1, QStringLiteral("税率不能小于零!")))
                .atCell(i + 1, kind_.columns.code(InvoiceColumn::TaxRate));
        if (!known.contains(ware.toCaseFolded()))
            return BillOutcome::refused(lineMessage(i + 1, QStringLiteral("此货物编码不存在!")))
                .atCell(i + 1, kind_.columns.code(InvoiceColumn::Material));
        if (const InvoiceColumn beyond = figureNotTaken(l); beyond != InvoiceColumn::None)
            return lineOutOfRangeRefusal(i + 1).atCell(i + 1, kind_.columns.code(beyond));
        if (l.sources.isEmpty())
            continue;
        Decimal picked;
        for (const InvoiceSource &s : l.sources) {
            if (s.wareCode.trimmed().compare(ware, Qt::CaseInsensitive) != 0)
                return BillOutcome::refused(lineMessage(i + 1, kInvoicePickedQuantityFixed))
                    .atCell(i + 1, kind_.columns.code(InvoiceColumn::Material));
            picked += s.quantity;
        }
        if (picked != l.quantity)
            return BillOutcome::refused(lineMessage(i + 1, kInvoicePickedQuantityFixed))
                .atCell(i + 1, kind_.columns.code(InvoiceColumn::Quantity));
    }
    if (hasCurrency(draft.header) && draft.header.rate.sign() <= 0)
        return BillOutcome::refused(kDeliveryRateNotPositive);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

namespace {

// The header columns a save writes, new or edited. Its totals are the sums
// of the lines as stored, so that the standard-currency total never differs
// from its lines by a rounding.
QVariantMap headerValues(const InvoiceKind &kind, const InvoiceDraft &draft, const PeriodResult &period, int ad)
{
    const InvoiceHeader &h = draft.header;
    Decimal total, capitalTotal;
    for (const InvoiceLine &l : draft.lines) {
        const Decimal whole = Decimal(kind.sign) * l.wholeMoney.rounded(ad);
        total += whole;
        capitalTotal += toStandard(h, whole, ad);
    }
    return {
        {QStringLiteral("InvoiceType"), kind.invoiceType},
        {QStringLiteral("ReturnFlag"), kind.returnFlag},
        {QStringLiteral("kjyear"), period.year},
        {QStringLiteral("period"), period.period},
        {QStringLiteral("InvoiceFlag"), h.credit ? 1 : 0},
        {QStringLiteral("InvoiceDate"), h.date},
        {QStringLiteral("InvoiceCodeZy"), h.specialNumber.trimmed()},
        {QStringLiteral("cusCode"), h.customerCode.trimmed()},
        {QStringLiteral("SellTypeCode"), h.sellTypeCode.trimmed()},
        {QStringLiteral("deptCode"), h.deptCode.trimmed()},
        {QStringLiteral("personCode"), h.personCode.trimmed()},
        {QStringLiteral("payCode"), h.payCode.trimmed()},
        {QStringLiteral("foreigncurrcode"), h.currencyCode.trimmed()},
        {QStringLiteral("exchrate"), hasCurrency(h) ? h.rate.toVariant() : QVariant(0)},
        {QStringLiteral("ConVertFlag"), hasCurrency(h) ? normalizedConvertFlag(h.convertFlag).toInt() : 0},
        {QStringLiteral("NowValueFor"), total.toVariant()},
        {QStringLiteral("NowValue"), capitalTotal.toVariant()},
        {QStringLiteral("remark"), h.remark.trimmed()},
        {QStringLiteral("maker"), h.maker.trimmed()},
        {QStringLiteral("ShouKuanCode"), h.collectionCode.trimmed()},
    };
}

const BookingColumns kInvoiceBooking =
    salesBooking(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID"), QStringLiteral("InvoiceDate"));

// Locks the stored invoice's period (unless the caller did with its new one:
// `lockedFirst`), then the invoice, and re-reads it: done while it is there,
// its customer in the range of operator `operatorCode`, booked in an open
// sales period and neither audited nor voided.
BillOutcome lockUnaudited(Connection &conn, long long id, const QString &operatorCode,
                          const DocumentBooking *lockedFirst = nullptr)
{
    const DocumentBooking first = lockedFirst ? *lockedFirst : lockDocumentBooking(conn, kInvoiceBooking, id);
    const QueryCondition range = invoiceCustomerFlag(operatorCode);
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, InvalideMaker, InvoiceDate, %1 AS InRange, ").arg(range.sql) +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?") +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return BillOutcome::told(kInvoiceVanished).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = invoiceCustomerVerdict(rs); !o)
        return o;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(rs, u"InvoiceDate");
    requireSameBooking(first, booked.booking());
    if (BillOutcome o = guardStoredSalesPeriod(conn, booked); !o)
        return o;
    if (!rs.trimmed(u"Checker").isEmpty() || !rs.trimmed(u"InvalideMaker").isEmpty())
        return BillOutcome::told(kInvoiceAuditedNoChange).as(BillOutcome::Refusal::Audited);
    return BillOutcome::done();
}

// The links and lines of a stored invoice, links first.
void dropLines(Connection &conn, long long id)
{
    conn.execute(QStringLiteral("DELETE FROM Xs_Invoice_Consign WHERE InvoiceBillMainID = ?"), {id});
    conn.execute(QStringLiteral("DELETE FROM Xs_InvoiceBillSub WHERE InvoiceBillMainID = ?"), {id});
}

// What a save judges inside its transaction, read before any of it is
// judged, each row once and in the lock order: the calendar rows, the stored
// invoice's header, the customer's account, then the sources. The checks
// then decide on rows read already instead of reading them again.
struct InvoiceSaveRows {
    // An edit's stored invoice under its lock (false: gone), whether it is
    // audited or voided, and the calendar row of the period it is booked in.
    bool stored = false;
    bool storedInRange = true; // its customer the operator's (invoiceCustomerFlag)
    bool storedAudited = false;
    LockedPeriod storedPeriod;
    // The calendar row of the period the invoice date books into now.
    LockedPeriod newPeriod;
    QString arAccount;
    // The delivery (return) rows the lines were picked from, locked; null
    // when no line names one.
    std::shared_ptr<const LockedInvoiceSources> sources;
};

// The stored invoice, after the calendar rows its first statement locked:
// its header under its lock, which must still show the booking locked first
// (else the save rolls back), then its period's row. False when it is gone.
bool lockStoredInvoice(Connection &conn, const DocumentBooking &first, long long id, const QString &operatorCode,
                       InvoiceSaveRows &rows)
{
    const QueryCondition range = invoiceCustomerFlag(operatorCode);
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, InvalideMaker, InvoiceDate, %1 AS InRange, ").arg(range.sql) +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?") +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return false;
    rows.stored = true;
    rows.storedInRange = rs.toInt(u"InRange") != 0;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(rs, u"InvoiceDate");
    requireSameBooking(first, booked.booking());
    rows.storedPeriod = salesStoredPeriodRow(conn, first, booked);
    rows.storedAudited = !rs.trimmed(u"Checker").isEmpty() || !rs.trimmed(u"InvalideMaker").isEmpty();
    return true;
}

// The customer's receivable account, which the header keeps, then the
// sources of every line locked in key order after the invoice's header (an
// unaudit of a delivery waits for this commit and then finds the invoice).
void readCustomerAndSources(Connection &conn, const InvoiceDraft &draft, InvoiceSaveRows &rows)
{
    rows.arAccount = CustomerArAccount(conn, draft.header.customerCode.trimmed(), AccountKind::Main);
    QVector<InvoiceSource> sources;
    for (const InvoiceLine &l : draft.lines)
        sources += l.sources;
    if (!sources.isEmpty())
        rows.sources = lockInvoiceSources(conn, sources);
}

// The stored invoice as the edit found it, in the order it has always been
// told: gone, its customer outside the operator's range, booked in a closed
// sales period, audited or voided. A period the calendar does not hold is
// no closed one.
BillOutcome judgeStoredInvoice(const InvoiceSaveRows &rows)
{
    if (!rows.stored)
        return BillOutcome::told(kInvoiceVanished);
    if (!rows.storedInRange)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    if (rows.storedPeriod.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    if (rows.storedAudited)
        return BillOutcome::told(kInvoiceAuditedNoChange);
    return BillOutcome::done();
}

// The sales period of the date may have been closed since it was checked
// before the transaction; its refusal points at the date.
BillOutcome judgeNewPeriod(const LockedPeriod &p)
{
    BillOutcome o = salesPeriodVerdict(p);
    return o ? o : o.atField(0);
}

// The sources still audited and of their lines' materials (a red kind's
// returns also with what the invoice takes left), so that no invoice is
// stored against a source whose unaudit or edit went on meanwhile; then
// each of the invoice's customer.
BillOutcome judgeSources(Connection &conn, const InvoiceKind &kind, const InvoiceDraft &draft,
                         const InvoiceSaveRows &rows)
{
    if (!rows.sources)
        return BillOutcome::done();
    if (const std::optional<QString> refusal = judgeInvoiceSources(conn, kind, *rows.sources))
        return BillOutcome::told(*refusal);
    if (!invoiceSourcesOfCustomer(*rows.sources, draft.header.customerCode))
        return BillOutcome::refused(kSourceCustomerDiffers).atField(kind.fields.customer);
    return BillOutcome::done();
}

} // namespace

BillOutcome InvoiceStore::save(InvoiceDraft &draft)
{
    if (BillOutcome o = check(draft); !o)
        return o;
    const PeriodResult period = CheckSalesPeriod(conn_, draft.header.date);
    if (!period.isOpen())
        return BillOutcome::silent().atField(0);

    QVariantMap header = headerValues(kind_, draft, period, ctx_.amountDecimals);
    long long id = draft.id;
    QString number = draft.number;
    int lineNo = 0;
    bool writingLines = false;
    long long version = -1;
    try {
        const BillOutcome written = againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            if (BillOutcome o = id != 0 ? rewriteHeader(draft, period, header) : insertHeader(draft, period, header, id, number);
                !o)
                return o;
            writingLines = true;
            writeLines(draft, id, number, lineNo);
            writingLines = false;
            // The version the save leaves, read under its lock: after the
            // commit it could be another user's, and a failed read would
            // tell a stored invoice as not saved.
            version = RecordSet::variantInt64(conn_.scalar(
                QStringLiteral("SELECT RowVer FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {id}));
            t.commit();
            return BillOutcome::done();
        });
        if (!written)
            return written;
    } catch (const NumberingError &e) {
        return BillOutcome::refused(e.message());
    } catch (const DbError &e) {
        if (std::optional<BillOutcome> o = outOfRangeRefusal(e, writingLines ? lineNo : 0))
            return *o;
        // Another workstation kept the VAT number between the check and the
        // insert: the index made this insert wait for its commit and refused
        // it, and the check, asked again once this save has rolled back,
        // finds it.
        if (e.kind() == DbError::Duplicate && draft.id == 0 &&
            vatInvoiceNumberTaken(conn_, draft.header.specialNumber, 0))
            return BillOutcome::told(kVatNumberTaken).atField(kind_.fields.specialNumber);
        return invoiceFailure(e, kSaveFailed);
    } catch (const std::exception &e) {
        return invoiceFailure(e, kSaveFailed);
    }
    draft.id = id;
    draft.number = number;
    draft.rowVer = version;
    return BillOutcome::done(kind_.savedText + number);
}

// One pass down. Read, in the lock order: the calendar rows of the
// invoice's stored period and of its new one with its booking, in one
// statement on PostgreSQL; the header under its lock and its period's row;
// the customer's account; the sources. Then every check on what was read, in
// the order the operator has always been told them; then the header
// rewritten (with the row version its editor loaded) and its lines and
// links dropped.
BillOutcome InvoiceStore::rewriteHeader(const InvoiceDraft &draft, const PeriodResult &period, QVariantMap &header)
{
    const long long id = draft.id;
    const DocumentBooking first =
        lockDocumentBooking(conn_, kInvoiceBooking, id, {WantedPeriod{period.year, period.period, {}}});
    InvoiceSaveRows rows;
    if (!lockStoredInvoice(conn_, first, id, ctx_.operatorCode, rows))
        return judgeStoredInvoice(rows);
    rows.newPeriod = salesNewPeriodRow(conn_, &first, period.year, period.period);
    readCustomerAndSources(conn_, draft, rows);

    if (BillOutcome o = judgeStoredInvoice(rows); !o)
        return o;
    if (BillOutcome o = judgeNewPeriod(rows.newPeriod); !o)
        return o;
    if (BillOutcome o = judgeSources(conn_, kind_, draft, rows); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;

    header.insert(QStringLiteral("ArAccCode"), rows.arAccount);
    // The VAT invoice number is the printed one's: fixed once saved.
    header.remove(QStringLiteral("InvoiceCodeZy"));
    requireLoadedVersion(draft.rowVer);
    conn_.updateRow(QStringLiteral("Xs_InvoiceBillMain"), {{QStringLiteral("InvoiceBillMainID"), id}}, header,
                    draft.rowVer);
    dropLines(conn_, id);
    return BillOutcome::done();
}

// One pass down: the period's row, the customer's account and the sources
// read, then judged, then the header written. A new invoice takes its number
// and id, into `id` and `number`, once its sources are locked.
BillOutcome InvoiceStore::insertHeader(const InvoiceDraft &draft, const PeriodResult &period, QVariantMap &header,
                                       long long &id, QString &number)
{
    InvoiceSaveRows rows;
    rows.newPeriod = salesNewPeriodRow(conn_, nullptr, period.year, period.period);
    readCustomerAndSources(conn_, draft, rows);

    if (BillOutcome o = judgeNewPeriod(rows.newPeriod); !o)
        return o;
    if (BillOutcome o = judgeSources(conn_, kind_, draft, rows); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;
    if (BillOutcome o = confirmNewEntryCustomer(conn_, draft.header.customerCode, ctx_.operatorCode); !o)
        return o.atField(kind_.fields.customer);
    if (vatInvoiceNumberTaken(conn_, draft.header.specialNumber, 0))
        return BillOutcome::told(kVatNumberTaken).atField(kind_.fields.specialNumber);

    header.insert(QStringLiteral("ArAccCode"), rows.arAccount);
    // A typed value the header cannot hold fails before the counters.
    requireRowFits(conn_, QStringLiteral("Xs_InvoiceBillMain"), header);
    const NewBill taken = takeNewBill(conn_, kind_.billCode);
    number = taken.number;
    id = taken.id;
    header.insert(QStringLiteral("InvoiceBillMainID"), id);
    header.insert(QStringLiteral("InvoiceCode"), number);
    conn_.insertRow(QStringLiteral("Xs_InvoiceBillMain"), header);
    return BillOutcome::done();
}

// Lines numbered 1 to n, each followed by the links of its sources. The
// money of a line is shared among its links by their quantities, so that
// what the audit posts adds up to the line's totals.
void InvoiceStore::writeLines(const InvoiceDraft &draft, long long id, const QString &number, int &lineNo)
{
    const InvoiceHeader &h = draft.header;
    const int ad = ctx_.amountDecimals, pd = ctx_.priceDecimals;
    const Decimal sign(kind_.sign);
    // The sales accounts of the lines' materials, read once for the
    // document; a material without its own takes the account set's default.
    QStringList materials;
    for (const InvoiceLine &l : draft.lines)
        materials << l.wareCode.trimmed();
    DocumentAccountCodes accounts(conn_, AccountFamily::MaterialSales, materials);
    const auto account = [&](const QString &ware, AccountKind kind) { return accounts.account(ware, kind); };
    QVector<QVariantMap> lineRows, linkRows;
    int linkNo = 0;
    for (lineNo = 1; lineNo <= draft.lines.size(); ++lineNo) {
        const InvoiceLine &l = draft.lines.at(lineNo - 1);
        const QString ware = l.wareCode.trimmed();
        // The figures as typed (check() refused any its cell would not take);
        // the tax is their difference, in either currency.
        const LineMoney own = lineMoney(sign * l.wholeMoney, sign * l.invoiceMoney, ad);
        const LineMoney standard = standardMoney(h, own, ad);
        const Decimal &whole = own.whole;
        const Decimal &capitalWhole = standard.whole;
        lineRows.append({
                            {QStringLiteral("InvoiceBillMainID"), id},
                            {QStringLiteral("InvoiceBillSubID"), lineNo},
                            {QStringLiteral("InvoiceCode"), number},
                            // The invoice's codes and date kept with the line: the sales detail list
                            // orders by them and keeps to its range by the date.
                            {QStringLiteral("deptCode"), h.deptCode.trimmed()},
                            {QStringLiteral("cusCode"), h.customerCode.trimmed()},
                            {QStringLiteral("personCode"), h.personCode.trimmed()},
                            {QStringLiteral("InvoiceDate"), h.date},
                            {QStringLiteral("wareCode"), ware},
                            {QStringLiteral("SellAccCode"), account(ware, AccountKind::Main)},
                            {QStringLiteral("SellTaxAccCode"), account(ware, AccountKind::Tax)},
                            {QStringLiteral("quantity"), (sign * l.quantity).toVariant()},
                            {QStringLiteral("taxUnitPrice"), l.taxUnitPrice.toVariant()},
                            {QStringLiteral("unitPrice"), l.unitPrice.toVariant()},
                            {QStringLiteral("taxrate"), l.taxRate.toVariant()},
                            {QStringLiteral("InvoiceMoney"), own.net.toVariant()},
                            {QStringLiteral("taxMoney"), own.tax.toVariant()},
                            {QStringLiteral("wholeMoney"), whole.toVariant()},
                            {QStringLiteral("DiscountMoney"), (sign * l.discountMoney).toVariant()},
                            {QStringLiteral("remark"), l.remark.trimmed()},
                            {QStringLiteral("CapitalTaxUnitPrice"), toStandard(h, l.taxUnitPrice, pd).toVariant()},
                            {QStringLiteral("capitalUnitPrice"), toStandard(h, l.unitPrice, pd).toVariant()},
                            {QStringLiteral("capitalTax"), standard.tax.toVariant()},
                            {QStringLiteral("capitalWhole"), capitalWhole.toVariant()},
                            {QStringLiteral("capitalDiscount"), toStandard(h, sign * l.discountMoney, ad).toVariant()},
                            {QStringLiteral("capitalMoney"), standard.net.toVariant()},
                        });
        if (!rowFitsColumns(conn_.catalog().table(u"Xs_InvoiceBillSub"), lineRows.last()))
            throw DbError(DbError::OutOfRange, QStringLiteral("a value of invoice line %1 does not fit").arg(lineNo));
        QVector<Decimal> quantities;
        for (const InvoiceSource &s : l.sources)
            quantities.append(s.quantity);
        const QVector<Decimal> money = splitByQuantity(whole, quantities, ad);
        const QVector<Decimal> capital = splitByQuantity(capitalWhole, quantities, ad);
        for (int i = 0; i < l.sources.size(); ++i) {
            const InvoiceSource &s = l.sources.at(i);
            linkRows.append({
                                {QStringLiteral("InvoiceBillMainID"), id},
                                {QStringLiteral("LinkNo"), ++linkNo},
                                {QStringLiteral("InvoiceBillSubid"), lineNo},
                                {QStringLiteral("InvoiceCode"), number},
                                {QStringLiteral("ConsignBillMainID"), s.consignId},
                                {QStringLiteral("ConsignBillSubID"), s.consignSubId},
                                {QStringLiteral("ConsignCode"), s.consignCode.trimmed()},
                                {QStringLiteral("warecode"), ware},
                                {QStringLiteral("Quantity"), (sign * quantities.at(i)).toVariant()},
                                {QStringLiteral("Money"), money.at(i).toVariant()},
                                {QStringLiteral("CapMoney"), capital.at(i).toVariant()},
                            });
            if (!rowFitsColumns(conn_.catalog().table(u"Xs_Invoice_Consign"), linkRows.last()))
                throw DbError(DbError::OutOfRange, QStringLiteral("a link of invoice line %1 does not fit").arg(lineNo));
        }
    }
    // Every value checked: the lines and the links many to a statement.
    lineNo = 0;
    int written = 0;
    insertRows(conn_, QStringLiteral("Xs_InvoiceBillSub"), lineRows, written);
    insertRows(conn_, QStringLiteral("Xs_Invoice_Consign"), linkRows, written);
}

// ---------------------------------------------------------------- load, delete

std::optional<InvoiceDraft> InvoiceStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Xs_V_InvoiceBill WHERE InvoiceBillMainID = ? "
                                              "ORDER BY Invoicebillsubid"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    const Decimal sign(kind_.sign);
    InvoiceDraft d;
    d.id = id;
    d.number = rs.trimmed(u"InvoiceCode");
    d.rowVer = rs.toInt64(u"RowVer");
    InvoiceHeader &h = d.header;
    h.date = QDate::fromString(storedDateText(rs, u"InvoiceDate"), Qt::ISODate);
    h.customerCode = rs.trimmed(u"CusCode");
    h.sellTypeCode = rs.trimmed(u"SellTypeCode");
    h.deptCode = rs.trimmed(u"deptCode");
    h.personCode = rs.trimmed(u"personCode");
    h.payCode = rs.trimmed(u"payCode");
    h.currencyCode = rs.trimmed(u"foreigncurrcode");
    h.rate = rs.dec(u"exchrate");
    h.convertFlag = QString::number(rs.toInt(u"ConVertFlag"));
    h.remark = rs.trimmed(u"remark");
    h.maker = rs.trimmed(u"maker");
    h.collectionCode = rs.trimmed(u"ShouKuanCode");
    h.specialNumber = rs.trimmed(u"InvoiceCodeZy");
    h.credit = rs.toInt(u"InvoiceFlag") != 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        InvoiceLine l;
        l.wareCode = rs.trimmed(u"warecode");
        l.quantity = sign * rs.dec(u"quantity");
        l.taxUnitPrice = rs.dec(u"taxUnitPrice");
        l.unitPrice = rs.dec(u"unitPrice");
        l.taxRate = rs.dec(u"taxrate");
        l.invoiceMoney = sign * rs.dec(u"InvoiceMoney");
        l.taxMoney = sign * rs.dec(u"taxMoney");
        l.wholeMoney = sign * rs.dec(u"wholeMoney");
        l.discountMoney = sign * rs.dec(u"DiscountMoney");
        l.remark = rs.trimmed(u"remarksub");
        d.lines.append(l);
    }
    RecordSet links = conn_.query(QStringLiteral("SELECT InvoiceBillSubid, ConsignBillMainID, ConsignBillSubID, "
                                                 "ConsignCode, warecode, Quantity FROM Xs_Invoice_Consign "
                                                 "WHERE InvoiceBillMainID = ? ORDER BY LinkNo"),
                                  {id});
    for (links.moveFirst(); !links.eof(); links.moveNext()) {
        const int n = int(links.toInt64(u"InvoiceBillSubid"));
        if (n < 1 || n > d.lines.size())
            continue;
        d.lines[n - 1].sources.append({links.toInt64(u"ConsignBillMainID"), int(links.toInt64(u"ConsignBillSubID")),
                                       links.trimmed(u"ConsignCode"), links.trimmed(u"warecode"),
                                       sign * links.dec(u"Quantity")});
    }
    return d;
}

BillOutcome InvoiceStore::editable(long long id)
{
    const QueryCondition range = invoiceCustomerFlag(ctx_.operatorCode);
    const RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, %1 AS InRange FROM Xs_InvoiceBillMain "
                                                    "WHERE InvoiceBillMainID = ?")
                                         .arg(range.sql),
                                     range.args + QVariantList{id});
    if (rs.eof())
        return BillOutcome::done();
    if (BillOutcome o = invoiceCustomerVerdict(rs); !o)
        return o;
    if (!rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(QStringLiteral("该单据已审核,不能修改或删除!"));
    return BillOutcome::done();
}

BillOutcome InvoiceStore::remove(long long id)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            if (BillOutcome o = lockUnaudited(conn_, id, ctx_.operatorCode); !o)
                return o;
            dropLines(conn_, id);
            conn_.execute(QStringLiteral("DELETE FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {id});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return invoiceFailure(e, kDeleteFailed);
    }
}

} // namespace ly
