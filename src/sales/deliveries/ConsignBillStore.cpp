/*
 * Checks, writes and deletes consign bills, a header in Xs_ConsignBillMain with its lines in
 * Xs_ConsignBillSub, as steps that calling code puts together. A save runs through
 * saveInTransaction, which locks the booking periods, calls back to write the header and then the
 * lines, reads the new row version and commits. The period locks it takes stay in lockedFirst_,
 * which lockStoredForEdit compares with the stored row. Refusals travel as BillOutcome values that
 * name a field or a grid cell, while exceptions are turned into outcomes at the edge of the save
 * and of the delete.
 */
#include "sales/deliveries/ConsignBillStore.h"

#include "core/DocumentFailure.h"
#include "core/DocumentSaveRules.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/RowVersion.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

namespace {

const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kMaterialCodeMissing = QStringLiteral("此货物编码不存在!");
const QString kRateNotPositive = QStringLiteral("汇率必须大于零!");

const QString kHeaderTable = QStringLiteral("Xs_ConsignBillMain");
const QString kIdColumn = QStringLiteral("ConsignBillMainID");

// Gives a figure for whatever text it gets, so it cannot tell a bad text from a number. Where that
// matters, storedNumber is asked first.
Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

ConsignBillStore::ConsignBillStore(Connection &conn, DeliveryContext ctx, const ConsignFields &fields)
    : conn_(conn), ctx_(std::move(ctx)), fields_(fields)
{
}

// ---------------------------------------------------------------- checks

BillOutcome ConsignBillStore::checkNegativeCells(int n, const std::function<QString(QStringView)> &cell,
                                                 const QVector<NegativeCellRule> &rules)
{
    // The rules run in their given order and the first negative cell ends the check, so one
    // message is told per line. Zero passes.
    for (const auto &[code, message] : rules)
        if (num(cell(code)).sign() < 0)
            return BillOutcome::refused(lineMessage(n, message)).atCell(n, code);
    return BillOutcome::done();
}

// Checks line `n` in a fixed order: required cells, figures, negative cells, then the material.
// The first refusal ends it, and `kdflag` is changed only by a line that passes everything.
BillOutcome ConsignBillStore::checkLine(int n, const std::function<QString(QStringView)> &cell,
                                        const QVector<LineColumnRule> &rules, const QVector<NegativeCellRule> &before,
                                        const QHash<QString, bool> &isfew, bool &kdflag) const
{
    for (const LineColumnRule &r : rules) {
        const QString text = cell(r.code).trimmed();
        // A text that is no number is no zero: the number test tells it.
        const std::optional<Decimal> figure = storedNumber(text);
        // A rule value of 1 refuses an empty text, 2 refuses a figure of zero. With 2, both "0"
        // and "0.00" are refused with the rule's own message.
        if ((r.notAllowEmpty == 1 && text.isEmpty()) || (r.notAllowEmpty == 2 && figure && figure->isZero()))
            return BillOutcome::refused(lineMessage(n, r.emptyMessage)).atCell(n, r.code);
    }
    if (BillOutcome o = checkLineFigures(rules, [&cell](const QString &c) { return cell(c); }, n, ctx_.precisions()); !o)
        return o;
    if (BillOutcome o = checkNegativeCells(n, cell, before); !o)
        return o;
    // The code is looked up trimmed and in lower case, so the keys of `isfew` must be in lower
    // case too: "AB01 " finds only "ab01".
    const auto found = isfew.constFind(cell(u"001").trimmed().toLower());
    if (found == isfew.constEnd())
        return BillOutcome::refused(lineMessage(n, kMaterialCodeMissing)).atCell(n, QStringLiteral("001"));
    // Gathers over the lines: one line whose material is flagged sets it, and a later unflagged
    // line leaves it set. The caller must start it at false before the first line.
    kdflag = kdflag || found.value();
    return BillOutcome::done();
}

BillOutcome ConsignBillStore::checkLineCountAndRate(int lines, bool currency, const QString &rateText) const
{
    // The line count is judged first, so a bill without lines gets that message even when its rate
    // is wrong as well.
    if (lines == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    // Without `currency` neither rate test runs. With it, the text must be a number before its
    // sign is judged, because num would give a figure for other texts too.
    if (currency && !storedNumber(rateText))
        return BillOutcome::refused(notANumberMessage(QStringLiteral("汇率"))).atField(fields_.rate);
    if (currency && num(rateText).sign() <= 0)
        return BillOutcome::refused(kRateNotPositive).atField(fields_.rate);
    return BillOutcome::done();
}

// `period` is written only once the date is valid. After an invalid date it still holds what the
// caller put there.
BillOutcome ConsignBillStore::checkSalesDate(const QString &dateText, PeriodResult &period) const
{
    const QDate date = parseDocumentDate(dateText);
    if (!date.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(fields_.date);
    period = CheckSalesPeriod(conn_, date); // tells the operator itself
    if (!period.isOpen())
        return BillOutcome::silent().atField(fields_.date);
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

namespace {

} // namespace

// An `id` of zero means a new bill, and `writeHeader` must then have set `id` by the time it
// returns, since the version is read by it. `id` and `version` count only when the outcome is
// done, because both can be filled before a commit that fails.
BillOutcome ConsignBillStore::saveInTransaction(int year, int period, long long &id, long long &version,
                                                const std::function<BillOutcome(const LockedPeriod &)> &writeHeader,
                                                const std::function<void(int &)> &writeLines)
{
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn_);
        // An edit's stored period and the new one before the header, in one
        // order; the stored one is judged once the header is read.
        lockedFirst_ = id != 0 ? lockDocumentBooking(conn_, consignBooking(), id, {WantedPeriod{year, period, {}}})
                               : DocumentBooking{};
        const LockedPeriod newPeriod = salesNewPeriodRow(conn_, &lockedFirst_, year, period);
        // A refused header leaves before the commit and before the first line is written.
        if (BillOutcome o = writeHeader(newPeriod); !o)
            return o;
        // While this is set, a failure is reported with the line number that `writeLines` left in
        // `lineNo`. A failure in the header, the version read or the commit is reported with 0,
        // that is, without a line.
        writingLines = true;
        writeLines(lineNo);
        writingLines = false;
        // Read inside the transaction and after the last write, so the caller gets the version
        // this save produced and not one from a later save by somebody else.
        version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
    } catch (const std::exception &e) {
        return saveFailure(e, writingLines ? lineNo : 0, kSaveFailed);
    }
    return BillOutcome::done();
}

BillOutcome ConsignBillStore::confirmNewCustomer(const QVariantMap &header) const
{
    // A header map without cusCode gives an empty code here, not an error. A refusal is pointed at
    // the customer field.
    BillOutcome o = confirmNewEntryCustomer(conn_, header.value(QStringLiteral("cusCode")).toString(), ctx_.operatorCode);
    return o ? o : o.atField(fields_.customer);
}

BillOutcome ConsignBillStore::judgeNewPeriod(const LockedPeriod &p) const
{
    BillOutcome o = salesPeriodVerdict(p);
    return o ? o : o.atField(fields_.date);
}

// Where Xs_ConsignBillMain keeps a delivery's or a return's booking.
const BookingColumns &consignBooking()
{
    // Built at the first call and shared from then on. Save and delete both lock through it, so
    // they look for a bill's booking in the same columns.
    static const BookingColumns booking =
        salesBooking(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), QStringLiteral("ConsignDate"));
    return booking;
}

// The condition goes into a SELECT list under the alias InRange, the name consignCustomerVerdict
// reads. A query that uses another alias cannot be judged by it.
QueryCondition consignCustomerFlag(const QString &operatorCode)
{
    return operatorCustomerFlag(QStringLiteral("cusCode"), operatorCode);
}

BillOutcome consignCustomerVerdict(const RecordSet &header)
{
    return header.toInt(u"InRange") != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

BillOutcome ConsignBillStore::guardStoredPeriod(const RecordSet &header) const
{
    // The row must have been read with ConsignDate and kStoredPeriodColumns, as the queries of
    // lockStoredForEdit and removeUnaudited do.
    return guardStoredSalesPeriod(conn_, StoredSalesPeriod::of(header, u"ConsignDate"));
}

// Claims the row version, reads the stored header under lock and finds its period, but judges
// nothing; judgeStoredForEdit does that from `stored`. It relies on lockedFirst_, which
// saveInTransaction fills before it calls `writeHeader`, so it belongs inside that callback.
bool ConsignBillStore::lockStoredForEdit(long long id, long long rowVersion, int billType, const QString &columns,
                                         StoredForEdit &stored)
{
    stored.claimed = claimRowVersion(conn_, kHeaderTable, kIdColumn, id, rowVersion);
    if (!stored.claimed)
        return false;
    const QueryCondition range = customerRangeFlag();
    // The range condition stands in the SELECT list, ahead of the WHERE, so its arguments are
    // bound before `id`. `columns` is appended directly after kStoredPeriodColumns and has to
    // bring its own leading comma if that text does not end in one.
    stored.row = conn_.query(QStringLiteral("SELECT Checker, BillType, ConsignDate, %1 AS InRange, ").arg(range.sql) +
                                 kStoredPeriodColumns + columns +
                                 QStringLiteral(" FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                                 conn_.dialect().forUpdate(),
                             range.args + QVariantList{id});
    // A negative `billType` accepts a bill of either kind. Otherwise a bill of another type counts
    // as not found.
    stored.found = stored.row.recordCount() > 0 && (billType < 0 || stored.row.toInt(u"BillType") == billType);
    if (!stored.found)
        return false;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(stored.row, u"ConsignDate");
    // The booking was locked before the header was read, so the header now read must still name
    // the same one; otherwise the lock would cover the wrong period.
    requireSameBooking(lockedFirst_, booked.booking());
    stored.period = salesStoredPeriodRow(conn_, lockedFirst_, booked);
    return true;
}

BillOutcome ConsignBillStore::judgeStoredForEdit(const StoredForEdit &stored, const QString &vanished,
                                                 const QString &audited)
{
    // Has to come first: when the claim failed or no bill was found, `stored.row` and
    // `stored.period` hold nothing that could be judged.
    if (!stored.claimed || !stored.found)
        return BillOutcome::told(vanished);
    if (BillOutcome o = consignCustomerVerdict(stored.row); !o)
        return o;
    if (stored.period.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    if (!stored.row.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(audited);
    return BillOutcome::done();
}

// Leaves the bill without lines. The caller must write the full set again in the same transaction,
// which is what the `writeLines` step of saveInTransaction is for.
void ConsignBillStore::rewriteHeader(long long id, const QVariantMap &header)
{
    conn_.updateRow(kHeaderTable, {{kIdColumn, id}}, header);
    conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id});
}

void ConsignBillStore::takeNumberAndId(const QString &billCode, const QVariantMap &header, QString &number,
                                       long long &id)
{
    // The header is tested before a number is taken, so one that does not fit its columns does not
    // use up a number.
    requireRowFits(conn_, kHeaderTable, header);
    const NewBill taken = takeNewBill(conn_, billCode);
    number = taken.number;
    id = taken.id;
}

void ConsignBillStore::insertHeader(QVariantMap header, long long id, const QString &number)
{
    // `header` is a copy, and these inserts replace values the caller may have put under the same
    // names.
    header.insert(kIdColumn, id);
    header.insert(QStringLiteral("ConsignCode"), number);
    header.insert(QStringLiteral("makedate"), ctx_.businessDate);
    header.insert(QStringLiteral("Checker"), QString());
    conn_.insertRow(kHeaderTable, header);
}

// `given` holds the lines one after another, each with its values in the order of `columns`: 15
// values for 5 columns are 3 lines. `columns` is a copy, so the date column added below does not
// reach the caller.
void ConsignBillStore::insertLineRows(const QDate &date, QStringList columns, const QVariantList &given, int &lineNo)
{
    const QString table = QStringLiteral("Xs_ConsignBillSub");
    const TableDef *t = conn_.catalog().table(table);
    // The names come from the stores' own lists; checked against the catalog all the same.
    for (const QString &c : columns)
        if (!t || !t->column(c))
            throw DbError(DbError::NotFound, QStringLiteral("no column %1 in %2").arg(c, table));
    const int givenWidth = int(columns.size());
    const int rows = givenWidth == 0 ? 0 : int(given.size() / givenWidth);
    // Set before anything is written, so a failure that no single line explains is reported with
    // the last line.
    lineNo = rows;
    if (rows == 0)
        return;
    // Each line with its document's date: a report reaches a year's lines
    // by it, through their own index.
    columns << QStringLiteral("ConsignDate");
    // From here a value sits at line * width + column. Two lines of 3 given columns, 6 values,
    // become 8, with the date at positions 3 and 7.
    const int width = givenWidth + 1;
    QVariantList values;
    values.reserve(qsizetype(rows) * width);
    for (int i = 0; i < rows; ++i)
        values << given.mid(qsizetype(i) * givenWidth, givenWidth) << date;
    // A column with no value on any line (most lines leave most of their
    // text cells empty, a new delivery has issued nothing) is written by the
    // statement itself, as the data layer would have written the bound
    // value: each bound value costs its share of the statement, more so on
    // PostgreSQL.
    QStringList cells;
    QVector<int> kept;
    // All lines share one row pattern, so a column can be written as a constant only when every
    // line agrees. Each guess starts true and is struck out by the first line against it: decimals
    // 0, 0, 5 end as a bound column for all three lines.
    for (int k = 0; k < width; ++k) {
        const ColumnDef *c = t->column(columns[k]);
        const bool plainText = (c->kind == ColKind::Name || c->kind == ColKind::Text || c->kind == ColKind::Memo) &&
                               !t->initialsOf(c->name);
        // The first column, the line's key, is always bound.
        bool null = k > 0, empty = k > 0 && plainText, zero = k > 0 && c->isDecimal();
        for (int i = 0; i < rows && (null || empty || zero); ++i) {
            const QVariant &v = values[qsizetype(i) * width + k];
            const bool text = v.typeId() == QMetaType::QString;
            // A null text counts as NULL only in a nullable column; elsewhere it counts as empty.
            // A nullable column that holds null on one line and an empty text on another matches
            // neither guess and stays bound.
            null = null && (!v.isValid() || (c->nullable && text && v.toString().isNull()));
            empty = empty && text && v.toString().isEmpty() && !(c->nullable && v.toString().isNull());
            // Only a value of type Decimal counts as zero. The text "0" or an integer 0 stays
            // bound.
            zero = zero && v.typeId() == qMetaTypeId<Decimal>() && v.value<Decimal>().isZero();
        }
        cells << (null    ? QStringLiteral("NULL")
                  : empty ? QStringLiteral("''")
                  : zero  ? QStringLiteral("0")
                          : QStringLiteral("?"));
        if (!null && !empty && !zero)
            kept << k;
    }
    QVariantList bound;
    // Needed only when a column was dropped; otherwise `values` is passed as it is. `kept` is
    // never empty, since the first column is always in it.
    if (kept.size() < width) {
        bound.reserve(qsizetype(rows) * kept.size());
        for (int i = 0; i < rows; ++i)
            for (const int k : kept)
                bound << values[qsizetype(i) * width + k];
    }
    try {
        const QString head =
            QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
        const QString row = QStringLiteral("(") + cells.join(QStringLiteral(", ")) + QStringLiteral(")");
        executeRows(conn_, head, row, int(kept.size()), kept.size() < width ? bound : values);
    } catch (...) {
        // Refused: the first line with a value that does not fit its column
        // is the one the refusal names (else the line count stays).
        for (int i = 0; i < rows; ++i) {
            // Tested on the full `values`, not on `bound`, so columns left out of the binding are
            // looked at as well. The number stored is counted from 1, and the rethrow takes it to
            // saveInTransaction, which names that line.
            QVariantMap row;
            for (int k = 0; k < width; ++k)
                row.insert(columns[k], values[qsizetype(i) * width + k]);
            if (!rowFitsColumns(t, row)) {
                lineNo = i + 1;
                break;
            }
        }
        throw;
    }
}

// Changes existing lines in place, found by bill id and line id together, so a line id of another
// bill changes nothing. Each map needs the key and the same columns as the others, because the
// statement is built from the first one that fits.
void ConsignBillStore::rewriteLineRows(long long id, const QVector<QVariantMap> &rows)
{
    const QString table = QStringLiteral("Xs_ConsignBillSub");
    const QString key = QStringLiteral("ConsignBillSubID");
    const TableDef *t = conn_.catalog().table(table);
    QVector<QVariantMap> together;
    together.reserve(rows.size());
    for (const QVariantMap &r : rows) {
        if (rowFitsColumns(t, r)) {
            together.append(r);
            continue;
        }
        // Alone, where the column rules apply to each value as it is bound.
        QVariantMap values = r;
        // The key finds the row and must not be among the values to set.
        values.remove(key);
        conn_.updateRow(table, {{kIdColumn, id}, {key, r.value(key)}}, values);
    }
    if (together.isEmpty())
        return;
    const Dialect &d = conn_.dialect();
    // The four lists grow in step: the key is first in `names` and `cells`, and each further
    // column gets the alias c0, c1 and so on. The casts are there because a parameter in a VALUES
    // list takes no type from the column it is later assigned to.
    QStringList names{QStringLiteral("sub")}, cells{QStringLiteral("CAST(? AS INTEGER)")}, sets, columns;
    for (auto it = together.first().constBegin(); it != together.first().constEnd(); ++it) {
        if (it.key() == key)
            continue;
        const ColumnDef *c = t ? t->column(it.key()) : nullptr;
        if (!c)
            throw DbError(DbError::NotFound, QStringLiteral("no column %1 in %2").arg(it.key(), table));
        const QString v = QStringLiteral("c%1").arg(columns.size());
        names << v;
        cells << (c->isDecimal() ? d.castDecimal(QStringLiteral("?")) : QStringLiteral("?"));
        sets << c->name + QStringLiteral(" = v.") + v;
        columns << it.key();
    }
    QVariantList values;
    values.reserve(together.size() * (columns.size() + 1));
    // The same order as `names`: the key, then the columns. A column missing from a later map
    // would be bound as an invalid value and so overwrite what is stored.
    for (const QVariantMap &r : together) {
        values << r.value(key);
        for (const QString &c : columns)
            values << r.value(c);
    }
    // The bill id is bound once, in `h`, instead of with each line. Two lines with three columns
    // therefore bind 1 + 2 * 4 = 9 values when they go in one statement.
    executeRows(conn_,
                QStringLiteral("WITH h(id) AS (SELECT CAST(? AS INTEGER)), v(%1) AS (VALUES ")
                    .arg(names.join(QStringLiteral(", "))),
                {id}, QStringLiteral("(") + cells.join(QStringLiteral(", ")) + QStringLiteral(")"),
                int(columns.size()) + 1, values,
                QStringLiteral(") UPDATE %1 SET %2 FROM v, h WHERE %1.%3 = h.id AND %1.%4 = v.sub")
                    .arg(table, sets.join(QStringLiteral(", ")), kIdColumn, key));
}

ConsignLineMoney ConsignBillStore::lineMoneyOf(const Decimal &taxPrice, const Decimal &netPrice, const Decimal &whole,
                                               const Decimal &net, const Decimal &taxRate) const
{
    // Tax, whole and net come from one call with the amount decimals, so they belong together. The
    // two prices are rounded by the price decimals, and the tax rate passes unrounded.
    const LineMoney money = lineMoney(whole, net, ctx_.amountDecimals);
    return {taxPrice.rounded(ctx_.priceDecimals), netPrice.rounded(ctx_.priceDecimals), money.tax, money.whole,
            money.net, taxRate};
}

// The order is a contract with appendLineMoney, which appends eleven values in exactly this order.
// A change in one without the other puts amounts into the wrong columns.
const QStringList &ConsignBillStore::lineMoneyColumns()
{
    static const QStringList columns{QStringLiteral("taxUnitPrice"),        QStringLiteral("taxMoney"),
                                     QStringLiteral("wholeMoney"),          QStringLiteral("consignMoney"),
                                     QStringLiteral("taxrate"),             QStringLiteral("unitPrice"),
                                     QStringLiteral("CapitalTaxUnitPrice"), QStringLiteral("capitalUnitPrice"),
                                     QStringLiteral("capitalTax"),          QStringLiteral("capitalWhole"),
                                     QStringLiteral("capitalMoney")};
    return columns;
}

void ConsignBillStore::appendLineMoney(QVariantList &values, const ConsignLineMoney &m,
                                       const StandardConversion &toStd) const
{
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
    // As numbers, not texts: the data layer writes each by its column's rules without reading it back.
    const auto v = [](const Decimal &d) { return QVariant::fromValue(d); };
    // The three amounts are converted in one call, while the prices are converted one by one with
    // their own decimals. The braces take whole, net, tax, but the values appended below go tax,
    // whole, net.
    const LineMoney standard = standardLineMoney({m.whole, m.net, m.tax}, toStd.rate, toStd.flag, ad);
    values << v(m.taxPrice) << v(m.tax) << v(m.whole) << v(m.net) << v(m.taxRate) << v(m.netPrice)
           << v(toStd(m.taxPrice, pd)) << v(toStd(m.netPrice, pd)) << v(standard.tax) << v(standard.whole)
           << v(standard.net);
}

// ---------------------------------------------------------------- delete

BillOutcome ConsignBillStore::removeUnaudited(long long id, int billType, const QString &vanished,
                                              const QString &audited)
{
    try {
        // The whole body may run again, so each run opens its own transaction and reads the bill
        // afresh; nothing read in an earlier run may be kept outside it.
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // The period is locked before the header, the same order as in saveInTransaction, so
            // that a save and a delete of one bill do not wait for each other in a circle.
            const DocumentBooking first = lockDocumentBooking(conn_, consignBooking(), id);
            const QueryCondition range = customerRangeFlag();
            RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, BillType, ConsignDate, %1 AS InRange, ")
                                               .arg(range.sql) +
                                           kStoredPeriodColumns +
                                           QStringLiteral(" FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       range.args + QVariantList{id});
            if (rs.recordCount() == 0 || (billType >= 0 && rs.toInt(u"BillType") != billType))
                return BillOutcome::told(vanished).as(BillOutcome::Refusal::Gone);
            if (BillOutcome o = consignCustomerVerdict(rs); !o)
                return o;
            requireSameBooking(first, StoredSalesPeriod::of(rs, u"ConsignDate").booking());
            if (BillOutcome o = guardStoredPeriod(rs); !o)
                return o;
            if (!rs.trimmed(u"Checker").isEmpty())
                return BillOutcome::told(audited).as(BillOutcome::Refusal::Audited);
            // Lines go before their header. If the header delete then does not hit exactly one
            // row, the function returns before the commit, so the removal of the lines is not
            // committed either.
            conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id});
            if (conn_.execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? "
                                             "AND Checker = ''"),
                              {id}) != 1)
                return BillOutcome::told(vanished).as(BillOutcome::Refusal::Gone);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kDeleteFailed);
    }
}

} // namespace ly
