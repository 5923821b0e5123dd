/*
 * Loads, checks, writes and deletes quotations, each a header row with its line rows. A save first
 * judges the draft outside any transaction; write() then turns it into column maps and hands
 * writeSalesDocument two callbacks, one for the header and one for the lines. The header callback
 * fills the key and the buyer allocations that the line callback reads, so the header must come
 * first. Each step returns a BillOutcome, and the first refusal ends the run. Deleting runs in a
 * transaction of its own, which can be run again.
 */
#include "sales/quotations/QuotationStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/quotations/QuotationLineRules.h"
#include "sales/SalesDocumentRead.h"
#include "sales/SalesDocumentSave.h"
#include "sales/SalesPeriodGuard.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace ly {

namespace {

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kMaterialMissingMessage = QStringLiteral("此存货编码不存在!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误，程序自动恢复保存前状态!");
const QString kHeaderTable = QStringLiteral("XS_QuotationMain");
const QString kIdColumn = QStringLiteral("QuotationMainId");
// Built from the two strings above, so it must stay below them: objects of one source file are
// initialised in the order they are defined, and one moved further up would copy names not yet
// set.
const SalesDocumentTables kTables{kHeaderTable, kIdColumn, QStringLiteral("QuotationCode"),
                                  QStringLiteral("XS_QuotationSub")};
const SalesDocumentView kView{QStringLiteral("Xs_V_Quotation"), QStringLiteral("QuotationSubId"),
                              QStringLiteral("QuotationDate")};
const SalesViewFields kViewFields{QFieldCustomer, QFieldSellType, QFieldDepartment, QFieldSalesperson,
                                  QFieldCurrency, QFieldExchangeRate, QFieldConsignAddress,
                                  QFieldPayment, QFieldTransferWay, QFieldRemark, QFieldMaker};
// Ties a line's cell codes to the columns load() reads, grouped by the way they are read: texts,
// then numbers, then the one date. The names can differ from those a save writes: cell 013 is read
// from Remarksub here, while lineValues writes it to Remark.
constexpr LineCellColumn kLineCells[] = {
    {u"001", u"WareCode"},   {u"002", u"MName"},      {u"003", u"Model"},       {u"004", u"SaleUnitName"},
    {u"013", u"Remarksub"},  {u"015", u"pinpai"},     {u"016", u"fengzhuang"},  {u"017", u"batch"},
    {u"018", u"baozhuang"},  {u"019", u"CusPN"},      {u"020", u"MiaoShu"},
    {u"005", u"Quantity", CellRead::Number},          {u"006", u"TaxUnitPrice", CellRead::Number},
    {u"007", u"TaxMoney", CellRead::Number},          {u"008", u"TaxRate", CellRead::Number},
    {u"009", u"WholeMoney", CellRead::Number},        {u"010", u"UnitPrice", CellRead::Number},
    {u"011", u"QuotationMoney", CellRead::Number},    {u"014", u"ConsultCost", CellRead::Number},
    {u"012", u"PrepareDate", CellRead::Date},
};
// The figures a line writes, with the captions a refusal tells them by.
constexpr std::pair<const char16_t *, const char16_t *> kNumberCells[] = {
    {u"005", u"数量"},     {u"006", u"含税单价"}, {u"007", u"税额"},     {u"008", u"税率"},
    {u"009", u"价税合计"}, {u"010", u"无税单价"}, {u"011", u"无税金额"}, {u"014", u"参考价"},
};

// The buyer allocation of a stored line, kept by a save for its material.
struct Allocation {
    QString caigou;
    QString fenpeizhe;
    // An empty QVariant when the stored line has no date, so that the rewritten line does not gain
    // one.
    QVariant fenpeiDate;
};

} // namespace

// The connection is held by reference and must outlive the store; the context is the store's own.
QuotationStore::QuotationStore(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

bool QuotationStore::exists(long long id)
{
    return salesDocumentExists(conn_, kTables, id);
}

// ---------------------------------------------------------------- load

std::optional<QuotationDraft> QuotationStore::load(long long id)
{
    QuotationDraft d;
    // The row version goes straight into the draft, because a later save compares it to find out
    // whether someone else has changed the quotation since.
    std::optional<RecordSet> rows = readStoredSalesDocument(conn_, kTables, kView, id, d.rowVersion);
    if (!rows)
        return std::nullopt;
    RecordSet &rs = *rows;
    d.id = id;
    QuotationHeader &h = d.header;
    // Reads from the row the set stands on. The header is taken before the loop below moves it, as
    // header and line columns come in the same rows.
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.setField(QFieldCode, t(u"QuotationCode"));
    h.setField(QFieldDate, storedDateText(rs, u"QuotationDate"));
    readSalesViewFields(rs, kViewFields, h);
    h.setField(QFieldContact, t(u"ContactPerson"));
    h.setField(QFieldContactType, t(u"ContactType"));
    h.setField(QFieldChecker, t(u"Checker"));
    h.setField(QFieldCloser, t(u"Closer"));
    // Given in the order of FlagChangqi, FlagHaiwai, FlagJiliao and FlagCdown, by which lineValues
    // picks them out again. A save writes them to each line with the same value, so one row is
    // enough to read them.
    h.flags = {rs.toBool(u"changqi"), rs.toBool(u"haiwai"), rs.toBool(u"jiliao"), rs.toBool(u"cdown")};

    d.lines.reserve(rs.recordCount());
    // Starts again from the first row, which has served for the header but is also the first line.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        d.lines.append(readLineCells<QuotationLine>(rs, kLineCells));
    return d;
}

// ---------------------------------------------------------------- checks

BillOutcome QuotationStore::checkLines(const QuotationDraft &draft, const QVector<LineColumnRule> &rules)
{
    // The materials of all lines in one read; codes compare as the database compares them.
    const QSet<QString> known = knownLineMaterials(conn_, draft.lines);

    // May still be invalid here: save() judges the header date only after the lines have passed.
    const QDate quoted = parseDocumentDate(draft.header.fieldText(QFieldDate).trimmed());
    int n = 0;
    for (const QuotationLine &l : draft.lines) {
        ++n;
        if (BillOutcome o = checkPrepareDate(l.cell(u"012"), n, quoted, ctx_.businessDate, kPrepareBeforeQuotation);
            !o)
            return o;
        // What the line writes is read exactly: "12abc" is refused, never
        // stored as 12, and told as no number before the required rules
        // would call "abc" zero.
        for (const auto &[code, caption] : kNumberCells)
            if (!storedNumber(l.cell(code)))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(QString::fromUtf16(caption))))
                    .atCell(n, QString::fromUtf16(code));
        // Only reached when each figure of the line reads as a number, so the rules for required
        // cells and precision need not deal with stray text.
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions()); !o)
            return o;
        // Quantity and tax-inclusive price, judged after the layout's rules so that those speak
        // first.
        if (BillOutcome o = checkSalesLineFigures(l.cell(u"005"), l.cell(u"006"), n); !o)
            return o;
        if (BillOutcome o = checkLineColumnRules(rules, l, n); !o)
            return o;
        // The code is trimmed and put in lower case, so the set has to hold lower-case codes: "
        // AB-1" is looked up as "ab-1".
        if (!known.contains(l.cell(u"001").trimmed().toLower()))
            return BillOutcome::refused(lineMessage(n, kMaterialMissingMessage)).atCell(n, QStringLiteral("001"));
    }
    // A draft without lines passes the loop unjudged and is caught here, before the rate is looked
    // at.
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    // Every local amount is worked out with the rate: it must be a number above zero.
    if (leadingDecimal(draft.header.fieldText(QFieldExchangeRate).trimmed()) <= Decimal())
        return BillOutcome::refused(kQuotationRateMessage).atField(QFieldExchangeRate);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome QuotationStore::save(QuotationDraft &draft, SaveMode mode, const SalesOrderSaveRules &rules,
                                 const std::function<bool(QuotationDraft &)> &headerFieldChecks)
{
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&](int i) { return draft.header.fieldText(i); });
        !o)
        return o;
    // The salesperson is staff: a code no staff member has would break its reference.
    if (const QString person = draft.header.fieldCode(QFieldSalesperson).trimmed();
        !person.isEmpty() &&
        !conn_.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {person}).isValid())
        return BillOutcome::refused(QStringLiteral("此销售员不存在!")).atField(QFieldSalesperson);
    // The callback takes the draft by reference and may change it. The lines, date and rate are
    // therefore read from the draft only after it has run; moved further down, it could let values
    // through that were never checked.
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    if (BillOutcome o = checkLines(draft, rules.columns); !o)
        return o;
    const QDate date = parseDocumentDate(draft.header.fieldText(QFieldDate).trimmed());
    if (!date.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(QFieldDate);
    const PeriodResult period = CheckSalesPeriod(conn_, date); // tells the operator itself
    // Silent, yet it still names the date field, so the window knows where the trouble lies.
    if (!period.isOpen())
        return BillOutcome::silent().atField(QFieldDate);
    // The year and period found for the date go along, so the header is booked in the period just
    // judged and not in one worked out a second time.
    return write(draft, mode, period.year, period.period);
}

namespace {

// The header columns a save writes, new or edited. Code columns that name
// another table take '' as "none" (NULL).
QVariantMap headerValues(const QuotationHeader &h, int year, int period, const Decimal &rate, const QString &flag)
{
    // Fields that refer to another table are written by their code, the others by the text shown;
    // mixing the two would store a name where a key belongs.
    const auto code = [&h](int field) { return h.fieldCode(field).trimmed(); };
    const auto text = [&h](int field) { return h.fieldText(field).trimmed(); };
    // The number is left out, since a new quotation does not have it yet: insertHeader and
    // rewriteHeader each see to it. Checker is emptied on both paths, so a saved quotation carries
    // no auditor.
    return {
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("QuotationDate"), parseDocumentDate(text(QFieldDate))},
        {QStringLiteral("CusCode"), code(QFieldCustomer)},
        {QStringLiteral("SellTypeCode"), code(QFieldSellType)},
        {QStringLiteral("DeptCode"), code(QFieldDepartment)},
        {QStringLiteral("PersonCode"), code(QFieldSalesperson)},
        {QStringLiteral("ForeignCurrCode"), code(QFieldCurrency)},
        {QStringLiteral("exchrate"), rate.toVariant()},
        {QStringLiteral("ConVertFlag"), flag.toInt()},
        {QStringLiteral("ConsignAddress"), text(QFieldConsignAddress)},
        {QStringLiteral("PayCode"), code(QFieldPayment)},
        {QStringLiteral("TransferWayCode"), code(QFieldTransferWay)},
        {QStringLiteral("ContactPerson"), text(QFieldContact)},
        {QStringLiteral("ContactType"), text(QFieldContactType)},
        {QStringLiteral("Remark"), text(QFieldRemark)},
        {QStringLiteral("Checker"), QString()},
    };
}

// The buyer allocation of each material of the stored lines, from its first line.
QHash<QString, Allocation> storedAllocations(Connection &conn, long long id)
{
    // Stays empty when the quotation has no stored lines, and then no line takes over an
    // allocation.
    QHash<QString, Allocation> allocations;
    RecordSet old = conn.query(QStringLiteral("SELECT WareCode, caigou, fenpeizhe, fenpeiDate "
                                              "FROM XS_QuotationSub WHERE QuotationMainId = ? "
                                              "ORDER BY QuotationSubId"),
                               {id});
    for (old.moveFirst(); !old.eof(); old.moveNext()) {
        const QString ware = old.trimmed(u"WareCode").toLower();
        if (!allocations.contains(ware))
            allocations.insert(ware, {old.trimmed(u"caigou"), old.trimmed(u"fenpeizhe"),
                                      old.isNull(u"fenpeiDate") ? QVariant() : QVariant(old.date(u"fenpeiDate"))});
    }
    return allocations;
}

// One pass down for a new quotation: the calendar row of its period read,
// judged, then the header written with the number and id it takes into `key`.
BillOutcome insertHeader(Connection &conn, const SalesOrderContext &ctx, const KeptRows &kept, int year, int period,
                         QVariantMap &header, SalesDocumentKey &key)
{
    const LockedPeriod newPeriod = salesNewPeriodRow(conn, nullptr, year, period);
    if (BillOutcome o = salesPeriodVerdict(newPeriod); !o)
        return o.atField(QFieldDate);
    if (BillOutcome o = confirmKeptRows(conn, kept); !o)
        return o;
    // Judges the trimmed customer code from the column map, which is the very value the insert
    // below writes.
    if (BillOutcome o = confirmNewEntryCustomer(conn, header.value(QStringLiteral("CusCode")).toString(), ctx.answerRange());
        !o)
        return o.atField(QFieldCustomer);
    // Comes last so that a refused quotation takes no number. The number and id land in `key`,
    // from which the lines are built afterwards.
    insertNewSalesHeader(conn, kTables, kQuotationBillCode, ctx.operatorName, header, key);
    return BillOutcome::done();
}

// One pass down for an edit: its own rows read in the lock order
// (lockSalesDocumentForEdit), then the stored lines' buyer allocations the
// new lines keep; every check then on what was read, in the order the
// operator has always been told them; then the writes.
BillOutcome rewriteHeader(Connection &conn, const QuotationDraft &draft, int year, int period, QVariantMap &header,
                          QHash<QString, Allocation> &allocations, const std::optional<QString> &rangeOf)
{
    const SalesEditRows rows =
        lockSalesDocumentForEdit(conn, kTables, kView, draft.id, draft.rowVersion, year, period, rangeOf);
    // Has to happen before the writes, because the new lines replace the stored ones. A quotation
    // that was not found has nothing to read and is refused just below.
    if (rows.stored.found)
        allocations = storedAllocations(conn, draft.id);

    if (BillOutcome o = judgeSalesEditRows(rows, BillOutcome::told, kQuotationVanishedMessage,
                                           kQuotationAuditedEditMessage, QFieldDate);
        !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn, draft.kept); !o)
        return o;

    // The same trimmed text write() puts into its key, so header and lines carry one number.
    // Changing only one of the two places would let them drift apart.
    header.insert(QStringLiteral("QuotationCode"), draft.header.fieldText(QFieldCode).trimmed());
    rewriteSalesHeader(conn, kTables, draft.id, header);
    return BillOutcome::done();
}

// The lines to write, numbered from 1 in grid order; a material keeps the
// buyer allocation its stored lines had.
QVector<QVariantMap> lineValues(const SalesOrderContext &ctx, const QuotationDraft &draft, long long id,
                                const QString &number, const Decimal &rate, const QString &flag,
                                const QHash<QString, Allocation> &allocations)
{
    const QuotationHeader &h = draft.header;
    const int pd = ctx.priceDecimals;
    // The sales department resets cg_ck, and an operator of any other department xs_ck. The mark
    // of the operator's own side is not in the map at all, so this code gives it no value.
    const QString otherSide = ctx.operatorDept == kSalesDept ? QStringLiteral("cg_ck") : QStringLiteral("xs_ck");
    const auto flagValue = [&h](int f) { return h.flags[std::size_t(f)] ? 1 : 0; };
    QVector<QVariantMap> lines;
    lines.reserve(draft.lines.size());
    for (const QuotationLine &l : draft.lines) {
        // checkLines has refused a figure such as "12abc" by now, so there is no tail for
        // leadingDecimal to cut off without a word.
        const auto num = [&l](const char16_t *c) { return leadingDecimal(l.cell(c).trimmed()); };
        const QString ware = l.cell(u"001").trimmed();
        QVariantMap line = salesLineAmountValues(num, QStringLiteral("QuotationMoney"), ctx, rate, flag);
        // Merged over the amounts worked out above, so a value here would replace one of the same
        // name. The line number is taken from the lines already done: with two in the list, the
        // next gets 2 + 1 = 3.
        line.insert(QVariantMap{
            {QStringLiteral("QuotationMainId"), id},
            {QStringLiteral("QuotationSubId"), int(lines.size()) + 1},
            {QStringLiteral("QuotationCode"), number},
            {QStringLiteral("WareCode"), ware},
            // No one types the reference price: the line works it out of the
            // material's in the quotation's currency, rounded by the
            // account's rule as every worked-out price is.
            {QStringLiteral("ConsultCost"), num(u"014").rounded(pd).toVariant()},
            {QStringLiteral("Remark"), l.cell(u"013")},
            {QStringLiteral("pinpai"), l.cell(u"015").trimmed()},
            {QStringLiteral("fengzhuang"), l.cell(u"016").trimmed()},
            {QStringLiteral("batch"), l.cell(u"017").trimmed()},
            {QStringLiteral("baozhuang"), l.cell(u"018").trimmed()},
            {QStringLiteral("CusPN"), l.cell(u"019").trimmed()},
            {QStringLiteral("MiaoShu"), l.cell(u"020").trimmed()},
            {QStringLiteral("changqi"), flagValue(FlagChangqi)},
            {QStringLiteral("haiwai"), flagValue(FlagHaiwai)},
            {QStringLiteral("jiliao"), flagValue(FlagJiliao)},
            {QStringLiteral("cdown"), flagValue(FlagCdown)},
            {QStringLiteral("youdingdan"), 0},
            {QStringLiteral("youbaojia"), 0},
            {QStringLiteral("guanbi"), 0},
            {otherSide, 0},
        });
        // An empty cell leaves PrepareDate out of the map altogether. The allocation columns below
        // are optional too, so the rows handed to insertRows need not all have the same columns.
        const QString prepare = l.cell(u"012").trimmed();
        if (!prepare.isEmpty())
            line.insert(QStringLiteral("PrepareDate"), storedDate(prepare).value_or(QDate()));
        // Looked up in lower case, as storedAllocations builds its keys. Two new lines of one
        // material both get its allocation; a material that is new to the quotation gets none of
        // the three columns.
        if (const auto a = allocations.constFind(ware.toLower()); a != allocations.constEnd()) {
            line.insert(QStringLiteral("caigou"), a->caigou);
            line.insert(QStringLiteral("fenpeizhe"), a->fenpeizhe);
            line.insert(QStringLiteral("fenpeiDate"), a->fenpeiDate);
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

// Expects a draft that save() has checked, and the period found for its date. The draft is changed
// only after writeSalesDocument succeeds, so a refused save leaves its id, number and row version
// as they were.
BillOutcome QuotationStore::write(QuotationDraft &draft, SaveMode mode, int year, int period)
{
    QuotationHeader &h = draft.header;
    // The code of the exchange rate field carries the conversion flag. It is normalised once, and
    // header, lines and the draft handed back all use this one value.
    const QString flag = normalizedConvertFlag(h.fieldCode(QFieldExchangeRate));
    // Read the same way as in checkLines, which has refused a rate of zero or below.
    const Decimal rate = leadingDecimal(h.fieldText(QFieldExchangeRate).trimmed());
    QVariantMap header = headerValues(h, year, period, rate, flag);

    // For an edit this is already the final id and number; for a new quotation insertHeader
    // overwrites both.
    SalesDocumentKey key{draft.id, h.fieldText(QFieldCode).trimmed()};
    QHash<QString, Allocation> allocations;
    if (BillOutcome o = writeSalesDocument(
            conn_, kTables, kSaveFailed, key,
            [&] {
                // Only an edit passes the allocations on to be filled; for a new quotation they
                // stay empty.
                return mode == SaveMode::New ? insertHeader(conn_, ctx_, draft.kept, year, period, header, key)
                                             : rewriteHeader(conn_, draft, year, period, header, allocations,
                                                             ctx_.answerRange());
            },
            [&](int &lineNo) {
                // Built inside the callback and not earlier, because a new quotation has its id
                // and number only once its header is written.
                const QVector<QVariantMap> lines = lineValues(ctx_, draft, key.id, key.number, rate, flag, allocations);
                insertRows(conn_, kTables.lines, lines, lineNo);
            });
        !o)
        return o;
    draft.rowVersion = key.rowVersion;
    draft.id = key.id;
    h.setField(QFieldCode, key.number);
    // Keeps the rate's text as it is and replaces only the flag, so the window can show the value
    // that was stored.
    h.setField(QFieldExchangeRate, h.fieldText(QFieldExchangeRate), flag);
    return BillOutcome::done(salesDocumentSavedMessage(key.number));
}

// ---------------------------------------------------------------- delete

BillOutcome deleteUnauditedQuotation(Connection &conn, long long id, const std::optional<QString> &rangeOf)
{
    // The whole body may run more than once, so each run opens its own transaction and reads and
    // judges the rows afresh. Nothing from an earlier run may be carried over.
    return againWhenMovedMeanwhile(conn, [&] {
        Transaction t(conn);
        if (BillOutcome o = lockUnauditedSalesDocument(conn, kTables, kView, id, BillOutcome::told,
                                                       kQuotationVanishedMessage, kQuotationAuditedEditMessage,
                                                       rangeOf);
            !o)
            return o;
        // Reached only with the header locked and found unaudited. The refusal above returns
        // without a commit, so its transaction ends with nothing changed.
        deleteSalesDocumentRows(conn, kTables, id);
        t.commit();
        return BillOutcome::done();
    });
}

BillOutcome QuotationStore::editable(long long id)
{
    // An early answer for the operator only: it holds no lock until the real work starts, which is
    // why the save and the delete check again under theirs.
    return storedSalesDocumentEditable(conn_, kTables, id, ctx_.answerRange(), kQuotationAuditedEditMessage);
}

BillOutcome QuotationStore::remove(long long id)
{
    try {
        // Database failures come out of this as exceptions and are turned into an outcome here,
        // while refusals pass through as they are.
        return deleteUnauditedQuotation(conn_, id, ctx_.answerRange());
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kDeleteFailed);
    }
}

} // namespace ly
