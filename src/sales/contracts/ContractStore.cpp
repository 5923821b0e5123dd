/*
 * Moves sales contracts between a ContractDraft and their two tables, and links them to the
 * quotation before and the sales order after. A save first runs the required-field, header, line
 * and period checks on the draft; then write() hands the shared document writer one callback for
 * the header and one for the lines. The header callback locks and reads the rows it depends on,
 * judges them and writes the header, so that the line callback can use the settled id and number.
 * A refusal travels back up as a BillOutcome that names the field or cell at fault. The free
 * functions at the end fill a draft from a quotation, and lock and judge a contract for an order
 * being saved.
 */
#include "sales/contracts/ContractStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/OperatorReads.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/contracts/ContractLineRules.h"
#include "sales/SalesDocumentRead.h"
#include "sales/SalesDocumentSave.h"
#include "sales/SalesPeriodGuard.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/quotations/QuotationActions.h"

#include <QSet>
#include <array>
#include <stdexcept>

namespace ly {

namespace {

const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kHeaderTable = QStringLiteral("XS_ContractMain");
const QString kIdColumn = QStringLiteral("ContractMainId");
const SalesDocumentTables kTables{kHeaderTable, kIdColumn, QStringLiteral("ContractCode"),
                                  QStringLiteral("XS_ContractSub")};
const SalesDocumentView kView{QStringLiteral("Xs_V_Contract"), QStringLiteral("ContractSubId"),
                              QStringLiteral("ContractDate")};
const QString kContractNotOpen = QStringLiteral("此合同已经被关闭或未被审核!");
// Filled by position, so the order must stay that of the members of SalesViewFields. load() and
// fillContractFromQuotation() both read through this list, one from the contract's view and the
// other from the quotation's.
const SalesViewFields kViewFields{CFieldCustomer, CFieldSellType, CFieldDepartment, CFieldSalesperson,
                                  CFieldCurrency, CFieldExchangeRate, CFieldConsignAddress,
                                  CFieldPayment, CFieldTransferWay, CFieldRemark, CFieldMaker};

// The number columns of a line with the captions a refusal names them by.
struct NumberColumn {
    const char16_t *code;
    const char16_t *column;
    const char16_t *caption;
};
// checkLines() walks this table to refuse text that is not a number. lineValues() later replaces
// an unreadable cell with a default Decimal, so a number column missing here would lose its typed
// text without a message.
constexpr NumberColumn kNumberColumns[] = {
    {u"005", u"Quantity", u"数量"},        {u"006", u"TaxUnitPrice", u"含税单价"}, {u"007", u"TaxMoney", u"税额"},
    {u"008", u"TaxRate", u"税率"},         {u"009", u"WholeMoney", u"含税金额"},   {u"010", u"UnitPrice", u"无税单价"},
    {u"011", u"ContractMoney", u"无税金额"},
};

// A stored line's cells from the contract's view.
constexpr std::array<LineCellColumn, 13> kLineCells{{
    {u"001", u"WareCode"}, {u"002", u"MName"}, {u"003", u"Model"}, {u"004", u"SaleUnitName"},
    {u"005", u"Quantity", CellRead::Number}, {u"006", u"TaxUnitPrice", CellRead::Number},
    {u"007", u"TaxMoney", CellRead::Number}, {u"008", u"TaxRate", CellRead::Number},
    {u"009", u"WholeMoney", CellRead::Number}, {u"010", u"UnitPrice", CellRead::Number},
    {u"011", u"ContractMoney", CellRead::Number}, {u"012", u"PrepareDate", CellRead::Date},
    {u"013", u"Remarksub", CellRead::Text},
}};
// The same cells from a quotation's view when a contract is filled from it:
// the amount without tax is the quotation's, and the remark comes trimmed.
constexpr std::array<LineCellColumn, 13> kQuotationLineCells = [] {
    // The two overrides go by position: index 10 is cell 011 and index 12 is cell 013. Inserting
    // or reordering rows in kLineCells means adjusting these indexes too, or the wrong column is
    // replaced.
    std::array<LineCellColumn, 13> cells = kLineCells;
    cells[10].column = u"QuotationMoney";
    cells[12].read = CellRead::Trimmed;
    return cells;
}();

struct OpenState {
    QString checker;
    QString closer;
    // Audited and not closed: a checker with no closer is usable, while no checker, or a checker
    // together with a closer, is not. Both names arrive trimmed, so a name of blanks counts as
    // empty.
    bool usable() const { return !checker.isEmpty() && closer.isEmpty(); }
};

// The state of a contract's header under its lock; nullopt when it is gone.
std::optional<OpenState> lockState(Connection &conn, long long id)
{
    // The dialect's suffix turns the read into a locking one. The lock lasts as long as the
    // surrounding transaction, so the state stays true until the caller commits.
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, Closer FROM XS_ContractMain WHERE ContractMainId = ?") +
                                  conn.dialect().forUpdate(),
                              {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return OpenState{rs.trimmed(u"Checker"), rs.trimmed(u"Closer")};
}

// The caption the layout gives a header field, so that a message names the field as the operator
// sees it. The first rule for the index with a non-blank name wins; rules with blank names are
// passed over, and `fallback` serves when none is left.
QString captionOf(const QVector<HeaderFieldRule> &rules, int index, const QString &fallback)
{
    for (const HeaderFieldRule &r : rules)
        if (r.index == index && !r.name.trimmed().isEmpty())
            return r.name.trimmed();
    return fallback;
}

} // namespace

// The connection is kept by reference and must outlive the store; the context is the store's own
// copy.
ContractStore::ContractStore(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

bool ContractStore::exists(long long id)
{
    return salesDocumentExists(conn_, kTables, id);
}

// ---------------------------------------------------------------- load

std::optional<ContractDraft> ContractStore::load(long long id)
{
    ContractDraft d;
    // Also fills d.rowVersion. An edit hands that value back to lockSalesDocumentForEdit(), which
    // is how a change made since this load is noticed.
    std::optional<RecordSet> rows = readStoredSalesDocument(conn_, kTables, kView, id, d.rowVersion);
    if (!rows)
        return std::nullopt;
    RecordSet &rs = *rows;
    d.id = id;
    ContractHeader &h = d.header;
    // The header columns are repeated on the line rows of the view, so the header is taken from
    // the row the record set stands on. This has to happen before the loop below, which leaves the
    // set past its end.
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.setField(CFieldCode, t(u"ContractCode"));
    h.setField(CFieldDate, storedDateText(rs, u"ContractDate"));
    const long long quotation = rs.toInt64(u"QuotationMainID");
    // The text holds the number and the tag the record id, the form quotationOf() reads back at
    // the save. A stored id of 0 means no quotation and becomes an empty tag.
    h.setField(CFieldQuotation, t(u"QuotationCode"), quotation == 0 ? QString() : QString::number(quotation));
    readSalesViewFields(rs, kViewFields, h);
    // The name is shown and the code is kept as the tag; headerValues() writes the tag back to the
    // table.
    h.setField(CFieldType, t(u"ContractTypeName"), t(u"ContractTypeCode"));
    h.setField(CFieldBuyerSigner, t(u"BuyerSigner"));
    h.setField(CFieldSellerSigner, t(u"SellerSigner"));
    h.setField(CFieldSignAddress, t(u"SignAddress"));
    h.setField(CFieldErnest, storedNumberText(rs, u"Ernest"));
    h.setField(CFieldFinishDate, storedDateText(rs, u"FinishDate"));
    h.setField(CFieldChecker, t(u"Checker"));
    h.setField(CFieldCloser, t(u"Closer"));

    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        d.lines.append(readLineCells<ContractLine>(rs, kLineCells));
    return d;
}

// ---------------------------------------------------------------- checks

BillOutcome ContractStore::checkHeader(const ContractDraft &draft, const QVector<HeaderFieldRule> &rules) const
{
    const ContractHeader &h = draft.header;
    // Checked first because the finish date below is compared with it.
    const QDate signedOn = parseDocumentDate(h.fieldText(CFieldDate).trimmed());
    if (!signedOn.isValid())
        return BillOutcome::refused(invalidDateMessage(ctx_.businessDate)).atField(CFieldDate);
    if (const QString finish = h.fieldText(CFieldFinishDate).trimmed(); !finish.isEmpty()) {
        const QDate due = parseDocumentDate(finish);
        if (!due.isValid())
            return BillOutcome::refused(invalidDateMessage(ctx_.businessDate)).atField(CFieldFinishDate);
        // The same day passes: a contract of 2024-03-10 may finish on 2024-03-10 but not on
        // 2024-03-09.
        if (due < signedOn)
            return BillOutcome::refused(kFinishBeforeContract).atField(CFieldFinishDate);
    }
    // An empty deposit is allowed and stored as NULL. Text that is no number is refused here with
    // the field's caption, ahead of the range test, which has a message of its own.
    if (const QString deposit = h.fieldText(CFieldErnest).trimmed(); !deposit.isEmpty() && !storedNumber(deposit))
        return BillOutcome::refused(notANumberMessage(captionOf(rules, CFieldErnest, QStringLiteral("定金"))))
            .atField(CFieldErnest);
    // Stored as typed: a deposit its field would not take is refused, never rounded.
    if (!typedFigureTaken(h.fieldText(CFieldErnest).trimmed(), {TypeUnsignedAmount}, ctx_.precisions()))
        return BillOutcome::refused(outOfRangeMessage()).atField(CFieldErnest);
    // The parsed rate is dropped here; what counts is the verdict. write() parses the same field
    // again without testing for failure, so it must not be reached before this check has passed.
    Decimal rate;
    return contractRate(h, rate);
}

// Stops at the first fault, going line by line and, within a line, in the order of the checks
// below. That order decides which message the operator gets when a line has several faults.
BillOutcome ContractStore::checkLines(const ContractDraft &draft, const QVector<LineColumnRule> &rules)
{
    // The materials of all lines in one read; codes compare as the database compares them.
    const QSet<QString> known = knownLineMaterials(conn_, draft.lines);

    const QDate signedOn = parseDocumentDate(draft.header.fieldText(CFieldDate).trimmed());
    QSet<QString> seen;
    int n = 0;
    for (const ContractLine &l : draft.lines) {
        ++n;
        if (BillOutcome o = checkPrepareDate(l.cell(u"012"), n, signedOn, ctx_.businessDate, kPrepareBeforeContract);
            !o)
            return o;
        if (BillOutcome o = checkLineColumnRules(rules, l, n); !o)
            return o;
        const QString ware = l.cell(u"001").trimmed().toLower();
        if (!known.contains(ware))
            return BillOutcome::refused(lineMessage(n, kMaterialMissing)).atCell(n, QStringLiteral("001"));
        if (seen.contains(ware))
            return BillOutcome::refused(lineMessage(n, kDuplicateWareMessage)).atCell(n, QStringLiteral("001"));
        seen.insert(ware);
        for (const NumberColumn &c : kNumberColumns) {
            const QString cell = l.cell(c.code).trimmed();
            // An empty cell passes, since whether a column must be filled is up to the column
            // rules applied above.
            if (!cell.isEmpty() && !storedNumber(cell))
                return BillOutcome::refused(lineMessage(n, notANumberMessage(QString::fromUtf16(c.caption))))
                    .atCell(n, QString::fromUtf16(c.code));
        }
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions()); !o)
            return o;
        if (BillOutcome o = checkSalesLineFigures(l.cell(u"005"), l.cell(u"006"), n); !o)
            return o;
        // Only a rate equal to -1 is refused at this step; other limits on the rate have to come
        // from the checks before it.
        if (leadingDecimal(l.cell(u"008").trimmed()) == Decimal(-1))
            return BillOutcome::refused(lineMessage(n, kContractTaxRateMessage)).atCell(n, QStringLiteral("008"));
    }
    // An empty grid falls through the loop with n still 0. The refusal points at the grid because
    // there is no line to point at.
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome ContractStore::save(ContractDraft &draft, SaveMode mode, const ContractSaveRules &rules,
                                const std::function<bool(ContractDraft &)> &headerFieldChecks)
{
    try {
        if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&](int i) { return draft.header.fieldText(i); });
            !o)
            return o;
        // The callback may change the draft, even replace its lines, so the header and line checks
        // come after it and judge what it left behind. When it returns false it has already told
        // the operator, hence the silent outcome.
        if (headerFieldChecks && !headerFieldChecks(draft))
            return BillOutcome::silent();
        if (BillOutcome o = checkHeader(draft, rules.header); !o)
            return o;
        if (BillOutcome o = checkLines(draft, rules.columns); !o)
            return o;
        // Parsed only now because the callback above may have changed the draft; checkHeader() has
        // already refused an invalid date.
        const QDate date = parseDocumentDate(draft.header.fieldText(CFieldDate).trimmed());
        // An early answer given before the writing starts. The period can still close in between,
        // so insertHeader() and rewriteHeader() judge it again on rows read inside the
        // transaction. The year and period found here are what the header stores.
        const PeriodResult period = CheckSalesPeriod(conn_, date); // tells the operator itself
        if (!period.isOpen())
            return BillOutcome::silent().atField(CFieldDate);
        return write(draft, mode, period.year, period.period);
    } catch (const std::exception &e) {
        // Exceptions from the checks and from the write end here, so the caller gets a refusal
        // with a message and has nothing to catch.
        return BillOutcome::refused(documentFailureMessage(e, kContractSaveFailed));
    }
}

// The quotation a contract is filled from, locked after the contract (its
// unaudit then waits for this save and finds the contract) and its state
// read under the lock; none read for a contract made from no quotation.
static QuotationForOrder lockQuotationSource(Connection &conn, long long quotationId)
{
    // For id 0 the default state is returned without touching the database; judgeQuotationSource()
    // tests for 0 first and does not look at it.
    return quotationId != 0 ? lockQuotationStateForOrder(conn, quotationId) : QuotationForOrder{};
}

// That quotation still audited and open, unless the stored contract already
// named it (closing a quotation "转合同" after its contract is made is the
// normal course).
static BillOutcome judgeQuotationSource(long long quotationId, const QuotationForOrder &quotation, bool alreadyNamed)
{
    if (quotationId == 0)
        return BillOutcome::done();
    if (BillOutcome o = judgeQuotationForOrder(quotation, alreadyNamed); !o)
        return o.atField(CFieldQuotation);
    return BillOutcome::done();
}

namespace {

// The quotation the contract is made from (0: none).
long long quotationOf(const ContractHeader &h)
{
    // The visible text decides whether there is a quotation, the tag which one. An emptied field
    // gives 0 even if a tag of "57" is left behind; with a number in the text and the tag "57" the
    // result is 57.
    if (h.fieldText(CFieldQuotation).trimmed().isEmpty())
        return 0;
    return leadingDecimal(h.fieldTag(CFieldQuotation).trimmed()).toInt64();
}

// The header columns a save writes, new or edited. Code columns that name
// another table take '' as "none" (NULL). The state columns are the actions'
// own: an edit never writes them.
QVariantMap headerValues(const ContractHeader &h, int year, int period, const Decimal &rate, const QString &flag)
{
    // `code` reads the tag of fields whose key is stored, `text` what is typed or shown. Mixing
    // them up would store a caption in a key column.
    const auto code = [&h](int field) { return h.fieldTag(field).trimmed(); };
    const auto text = [&h](int field) { return h.fieldText(field).trimmed(); };
    const long long quotation = quotationOf(h);
    // An invalid date is bound as a NULL of date type below. Non-empty text that is no date was
    // refused by checkHeader(), so here it means that no finish date was given.
    const QDate finish = parseDocumentDate(text(CFieldFinishDate));
    QVariantMap header{
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("ContractDate"), parseDocumentDate(text(CFieldDate))},
        {QStringLiteral("QuotationMainID"), quotation},
        {QStringLiteral("QuotationCode"), quotation == 0 ? QString() : text(CFieldQuotation)},
        {QStringLiteral("CusCode"), code(CFieldCustomer)},
        {QStringLiteral("SellTypeCode"), code(CFieldSellType)},
        {QStringLiteral("DeptCode"), code(CFieldDepartment)},
        {QStringLiteral("PersonCode"), code(CFieldSalesperson)},
        {QStringLiteral("ForeignCurrCode"), code(CFieldCurrency)},
        {QStringLiteral("exchrate"), rate.toVariant()},
        {QStringLiteral("ConVertFlag"), flag.toInt()},
        {QStringLiteral("ContractTypeCode"), code(CFieldType)},
        {QStringLiteral("BuyerSigner"), text(CFieldBuyerSigner)},
        {QStringLiteral("SellerSigner"), text(CFieldSellerSigner)},
        {QStringLiteral("SignAddress"), text(CFieldSignAddress)},
        {QStringLiteral("ConsignAddress"), text(CFieldConsignAddress)},
        {QStringLiteral("PayCode"), code(CFieldPayment)},
        {QStringLiteral("TransferWayCode"), code(CFieldTransferWay)},
        {QStringLiteral("FinishDate"), finish.isValid() ? QVariant(finish) : QVariant(QMetaType::fromType<QDate>())},
        {QStringLiteral("Remark"), text(CFieldRemark)},
    };
    // No deposit is NULL, also when the operator empties the one stored.
    const QString deposit = text(CFieldErnest);
    // The dereference relies on checkHeader(), which has refused a deposit that storedNumber()
    // cannot read.
    header.insert(QStringLiteral("Ernest"), deposit.isEmpty()
                                                ? QVariant(QMetaType::fromType<QString>())
                                                : storedNumber(deposit)->toVariant());
    return header;
}

// The lines to write, numbered from 1 in grid order.
QVector<QVariantMap> lineValues(const SalesOrderContext &ctx, const QVector<ContractLine> &draftLines, long long id,
                                const QString &number, const Decimal &rate, const QString &flag)
{
    QVector<QVariantMap> lines;
    lines.reserve(draftLines.size());
    for (const ContractLine &l : draftLines) {
        // checkLines() has refused text that is not a number, so the default Decimal stands in for
        // empty cells alone.
        const auto num = [&l](const char16_t *c) { return storedNumber(l.cell(c).trimmed()).value_or(Decimal()); };
        // Supplies the amount columns, with the amount without tax under this table's own column
        // name; the columns that identify and describe the line are added below.
        QVariantMap line = salesLineAmountValues(num, QStringLiteral("ContractMoney"), ctx, rate, flag);
        const QDate prepare = storedDate(l.cell(u"012")).value_or(QDate());
        line.insert(kIdColumn, id);
        // Taken before the line is appended, when the list holds the lines already built: three
        // lines get 1, 2 and 3.
        line.insert(QStringLiteral("ContractSubId"), int(lines.size()) + 1);
        line.insert(QStringLiteral("ContractCode"), number);
        line.insert(QStringLiteral("WareCode"), l.cell(u"001").trimmed());
        line.insert(QStringLiteral("PrepareDate"),
                    prepare.isValid() ? QVariant(prepare) : QVariant(QMetaType::fromType<QDate>()));
        // Stored as typed, untrimmed, in line with the plain text read that kLineCells uses for
        // this cell.
        line.insert(QStringLiteral("Remark"), l.cell(u"013"));
        lines.append(line);
    }
    return lines;
}

} // namespace

BillOutcome ContractStore::write(ContractDraft &draft, SaveMode mode, int year, int period)
{
    ContractHeader &h = draft.header;
    // Normalised once and given to the header and the lines alike, so both are stored under the
    // same conversion flag.
    const QString flag = normalizedConvertFlag(h.fieldTag(CFieldExchangeRate));
    const Decimal rate = *storedNumber(h.fieldText(CFieldExchangeRate).trimmed());
    QVariantMap header = headerValues(h, year, period, rate, flag);

    // An edit starts with its id and number already here. For a new contract insertHeader() fills
    // them in, and the line callback picks them up through the reference.
    SalesDocumentKey key{draft.id, h.fieldText(CFieldCode).trimmed()};
    if (BillOutcome o = writeSalesDocument(
            conn_, kTables, kContractSaveFailed, key,
            [&] {
                return mode == SaveMode::New ? insertHeader(draft, year, period, header, key)
                                             : rewriteHeader(draft, year, period, header);
            },
            [&](int &lineNo) {
                // Built inside the callback, not earlier, because the id and number of a new
                // contract are not known until its header is written.
                const QVector<QVariantMap> lines = lineValues(ctx_, draft.lines, key.id, key.number, rate, flag);
                insertRows(conn_, kTables.lines, lines, lineNo);
            });
        !o)
        return o;
    // The draft is updated only after success. After a refusal it still has its former id, number
    // and row version, so the operator can correct it and save again.
    draft.id = key.id;
    draft.rowVersion = key.rowVersion;
    h.setField(CFieldCode, key.number);
    // The flag lives in the tag of the exchange rate field. The text is passed back unchanged
    // because the call takes both together.
    h.setField(CFieldExchangeRate, h.fieldText(CFieldExchangeRate), flag);
    return BillOutcome::done(salesDocumentSavedMessage(key.number));
}

// One pass down for a new contract: the calendar row of its period and its
// quotation read, judged, then the header written. The source comes before
// the counters, which every new contract waits for.
BillOutcome ContractStore::insertHeader(const ContractDraft &draft, int year, int period, QVariantMap &header,
                                        SalesDocumentKey &key)
{
    const ContractHeader &h = draft.header;
    // The period row and the quotation are both read before either is judged, so the order of the
    // locks does not depend on the outcome of a check.
    const LockedPeriod newPeriod = salesNewPeriodRow(conn_, nullptr, year, period);
    const long long quotation = quotationOf(h);
    const QuotationForOrder source = lockQuotationSource(conn_, quotation);

    if (BillOutcome o = salesPeriodVerdict(newPeriod); !o)
        return o.atField(CFieldDate);
    // A new contract has no stored header that could have named the quotation, so the exception
    // for one already named does not apply.
    if (BillOutcome o = judgeQuotationSource(quotation, source, false); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;
    if (BillOutcome o = confirmNewEntryCustomer(conn_, header.value(QStringLiteral("CusCode")).toString(), ctx_.operatorCode);
        !o)
        return o.atField(CFieldCustomer);

    // Comes after the last check, so a refused contract takes no number. `key` returns with the id
    // and number that write() passes on to the lines and the draft.
    insertNewSalesHeader(conn_, kTables, kContractBillCode, ctx_.operatorName, header, key);
    return BillOutcome::done();
}

// One pass down for an edit: its own rows read in the lock order
// (lockSalesDocumentForEdit, with the quotation the stored header names),
// then the quotation it is filled from; every check then on what was read,
// in the order the operator has always been told them; then the writes.
BillOutcome ContractStore::rewriteHeader(const ContractDraft &draft, int year, int period, const QVariantMap &header)
{
    // The row version from the load and the new year and period go in together, so that one pass
    // gathers what the checks below need. Nothing is refused yet.
    const SalesEditRows rows = lockSalesDocumentForEdit(conn_, kTables, kView, draft.id, draft.rowVersion, year,
                                                        period, ctx_.operatorCode, QStringLiteral("QuotationMainID"));
    const long long quotation = quotationOf(draft.header);
    // When the contract is gone its quotation is not locked: the first verdict below refuses the
    // save anyway.
    const QuotationForOrder source = rows.stored.found ? lockQuotationSource(conn_, quotation) : QuotationForOrder{};

    if (BillOutcome o = judgeSalesEditRows(rows, BillOutcome::told, kContractVanishedMessage,
                                           kContractAuditedEditMessage, CFieldDate);
        !o)
        return o;
    // If the stored header names quotation 57 and the draft still does, closing 57 in the meantime
    // does not block the edit. Switching the draft to 60 makes 60 pass as for a new contract.
    if (BillOutcome o = judgeQuotationSource(quotation, source, rows.stored.sourceId == quotation); !o)
        return o;
    if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
        return o;

    rewriteSalesHeader(conn_, kTables, draft.id, header);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- delete

BillOutcome ContractStore::checkEditable(long long id)
{
    // An answer for the moment of asking, given without a transaction opened here. The state may
    // change before the delete, so remove() judges it again under the lock.
    return storedSalesDocumentEditable(conn_, kTables, id, ctx_.operatorCode, kContractAuditedEditMessage);
}

BillOutcome ContractStore::remove(long long id, const QString &right)
{
    if (!right.isEmpty() && !CheckRight(right, ctx_.operatorCode, RightCheckAndLog, true, true, conn_))
        return BillOutcome::silent();
    try {
        // The transaction is opened inside the lambda, so that a repeated run starts with a fresh
        // one and reads the state anew.
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // Locks and judges before anything is deleted; a return from here leaves the
            // transaction uncommitted with no rows changed.
            if (BillOutcome o = lockUnauditedSalesDocument(conn_, kTables, kView, id, BillOutcome::told,
                                                           kContractVanishedMessage, kContractAuditedEditMessage,
                                                           ctx_.operatorCode);
                !o)
                return o;
            // Under the header's lock: lines first, then the header.
            deleteSalesDocumentRows(conn_, kTables, id);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kContractDeleteFailed);
    }
}

// ---------------------------------------------------------------- fill

BillOutcome fillContractFromQuotation(Connection &conn, const QString &quotationCode, ContractDraft &draft,
                                      const QString &operatorCode)
{
    // A quotation of a customer outside his range is one he cannot pick.
    RecordSet rs = readWithinRange(conn,
                                   {QStringLiteral("SELECT * FROM Xs_V_Quotation WHERE QuotationCode = ? "
                                                   "ORDER BY QuotationMainID, QuotationSubId"),
                                    {quotationCode.trimmed()}},
                                   ReadRange::of(operatorCode));
    if (rs.recordCount() == 0)
        return BillOutcome::told(kQuotationMissingMessage).atField(CFieldQuotation);
    rs.moveFirst();
    // Tested before the first write to `draft`, which is what leaves it untouched on a refusal.
    // The first row is enough, as audit and closing belong to the whole quotation.
    if (rs.trimmed(u"Checker").isEmpty() || !rs.trimmed(u"Closer").isEmpty())
        return BillOutcome::told(kQuotationNotOpenMessage).atField(CFieldQuotation);

    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    ContractHeader &h = draft.header;
    // The record id goes into the tag, where quotationOf() looks for it at the save.
    h.setField(CFieldQuotation, t(u"QuotationCode"), QString::number(rs.toInt64(u"QuotationMainID")));
    readSalesViewFields(rs, kViewFields, h);
    // These belong to the contract itself and have no source in the quotation. They are emptied so
    // that values from an earlier fill or from typing do not end up beside another quotation's
    // data.
    for (int f : {CFieldType, CFieldBuyerSigner, CFieldSellerSigner, CFieldSignAddress, CFieldErnest,
                  CFieldFinishDate, CFieldChecker, CFieldCloser})
        h.setField(f, QString());

    // Nothing of an earlier fill or of typed lines stays behind.
    draft.lines.clear();
    // Follows the ORDER BY of the query, so the contract's lines keep the quotation's order and
    // are numbered in it at the save.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        draft.lines.append(readLineCells<ContractLine>(rs, kQuotationLineCells));
    return BillOutcome::done();
}

// ---------------------------------------------------------------- orders

BillOutcome lockContractForOrder(Connection &conn, long long contractId, long long orderId)
{
    // Without a transaction the row lock would end with its own statement and protect nothing.
    // That is a mistake of the calling code, so it throws instead of returning a refusal.
    if (!conn.inTransaction())
        throw std::logic_error("lockContractForOrder: runs inside the caller's transaction");
    // Compares with what the order has stored, not with what is on screen. If order 12 names
    // contract 57, saving it with 57 gives true and with 60 false; a new order, id 0, skips the
    // query.
    const bool alreadyNamed =
        orderId != 0 &&
        conn.scalar(QStringLiteral("SELECT ConTractMainID FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {orderId})
                .toLongLong() == contractId;
    return judgeContractForOrder(lockContractStateForOrder(conn, contractId), alreadyNamed);
}

ContractForOrder lockContractStateForOrder(Connection &conn, long long contractId)
{
    if (!conn.inTransaction())
        throw std::logic_error("lockContractStateForOrder: runs inside the caller's transaction");
    const std::optional<OpenState> state = lockState(conn, contractId);
    // The default result has both flags false, which judgeContractForOrder() reports as a contract
    // that does not exist.
    if (!state)
        return {};
    return ContractForOrder{true, state->usable()};
}

BillOutcome judgeContractForOrder(const ContractForOrder &contract, bool alreadyNamed)
{
    // Comes before the test on alreadyNamed: an order that named the contract earlier is still
    // refused once the contract is gone.
    if (!contract.found)
        return BillOutcome::told(QStringLiteral("此合同号不存在!"));
    // A closed contract refuses a new order, yet an order that already named it may be saved
    // again.
    if (!alreadyNamed && !contract.open)
        return BillOutcome::told(kContractNotOpen);
    return BillOutcome::done();
}

} // namespace ly
