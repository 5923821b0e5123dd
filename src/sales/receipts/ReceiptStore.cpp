#include "sales/receipts/ReceiptStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

namespace {

const QString kSaved = QStringLiteral("单据存盘完毕! 单据号:");
const QString kAuditDone = QStringLiteral("审核完毕!");
const QString kAuditAgain = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditDone = QStringLiteral("弃审完毕!");
const QString kUnauditNotAudited = QStringLiteral("该单据未审核确认,不能弃审!");
const QString kUnauditWrittenOff = QStringLiteral("该回款单已核销,不能弃审!");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");
const QString kTable = QStringLiteral("Xs_ReturnMoney");
const QString kIdColumn = QStringLiteral("ReturnMoneyID");

// Whether any write-off row uses the receipt.
const QString kWrittenOff = QStringLiteral(
    "EXISTS (SELECT 1 FROM Xs_MoneyWare w WHERE w.billtype = 0 AND w.billid = Xs_ReturnMoney.ReturnMoneyID)");

QVariant orNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// The currency, rate and flag the receipt is stored with.
struct Money {
    QString currency;
    Decimal rate;
    bool divide = false;
    Decimal amount, capital;
};

} // namespace

std::optional<bool> receiptConvertFlag(const QString &text)
{
    const QString t = text.trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"-1")
        return true;
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<Decimal> receiptCapital(const Decimal &amount, const Decimal &rate, bool divide, int decimals)
{
    if (rate.sign() <= 0)
        return std::nullopt;
    return (divide ? amount / rate : amount * rate).rounded(decimals);
}

QueryCondition receiptCustomerFlag(const QString &operatorCode, const QString &column)
{
    return operatorCustomerFlag(column, operatorCode);
}

BillOutcome receiptCustomerVerdict(const RecordSet &row)
{
    return row.toInt(u"InRange") != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

namespace {

const BookingColumns kReceiptBooking =
    salesBooking(QStringLiteral("Xs_ReturnMoney"), QStringLiteral("ReturnMoneyID"), QStringLiteral("ReturnDate"));

// Inside a state action's transaction: the receipt's period locked, then
// the receipt's row locked and read into `rs` with what its actions check
// (`columns` besides its period and date) and the range of operator
// `operatorCode` on its customer. Refused when it is gone, its customer
// outside that range, or booked in a closed sales period.
BillOutcome lockReceipt(Connection &conn, long long id, const QString &operatorCode, const QString &columns,
                        RecordSet &rs)
{
    const DocumentBooking first = lockDocumentBooking(conn, kReceiptBooking, id);
    const QueryCondition range = receiptCustomerFlag(operatorCode);
    rs = conn.query(QStringLiteral("SELECT ReturnDate, %1 AS InRange, ").arg(range.sql) + kStoredPeriodColumns +
                        columns + QStringLiteral(" FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?") +
                        conn.dialect().forUpdate(),
                    range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return BillOutcome::told(kReceiptGone).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = receiptCustomerVerdict(rs); !o)
        return o;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(rs, u"ReturnDate");
    requireSameBooking(first, booked.booking());
    return guardStoredSalesPeriod(conn, booked);
}

} // namespace

ReceiptStore::ReceiptStore(Connection &conn, ReceiptContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome ReceiptStore::save(ReceiptDraft &d)
{
    // The checks read the database too: a failure there is told as one in
    // the transaction would be.
    try {
        return checkAndWrite(d);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kReceiptSaveFailed));
    }
}

namespace {

// The currency: the one given, or the standard currency at rate 1. The
// amount and rate are read exactly: "1e15" or "12abc" is refused, never
// stored as 1 or 12.
BillOutcome readMoney(Connection &conn, const ReceiptDraft &d, const ReceiptContext &ctx, Money &m)
{
    const int amountDecimals = ctx.amountDecimals;
    NumberPrecisions digits;
    digits.amount = {ctx.amountWidth, ctx.amountDecimals};
    digits.price = {ctx.priceWidth, ctx.priceDecimals};
    const std::optional<Decimal> amount = storedNumber(d.amount);
    if (!amount)
        return BillOutcome::refused(notANumberMessage(QStringLiteral("金额"))).atField(13);
    // As the field judges it: a figure its field would not take is told,
    // neither rounded nor left to the database.
    if (!typedFigureTaken(d.amount, {TypeSignedAmount}, digits))
        return BillOutcome::refused(outOfRangeMessage()).atField(13);
    m.amount = *amount;
    if (d.currencyCode.trimmed().isEmpty()) {
        const RecordSet std = conn.query(
            QStringLiteral("SELECT ForeignCurrCode FROM Gy_ForeignCurrency WHERE StandardFlag = 1 ORDER BY ForeignCurrCode"));
        if (std.recordCount() == 0)
            return BillOutcome::told(kReceiptNoStandardCurrency).atField(10);
        m.currency = std.trimmed(u"ForeignCurrCode");
        m.rate = Decimal(1);
    } else {
        m.currency = d.currencyCode.trimmed();
        const std::optional<Decimal> rate = storedNumber(d.rate);
        if (!rate)
            return BillOutcome::refused(notANumberMessage(QStringLiteral("汇率"))).atField(11);
        m.rate = *rate;
        if (!typedFigureTaken(d.rate, {TypePrice}, digits))
            return BillOutcome::refused(outOfRangeMessage()).atField(11);
        const std::optional<bool> flag = receiptConvertFlag(d.convertFlag);
        if (!flag)
            return BillOutcome::refused(kReceiptSaveFailed);
        m.divide = *flag;
    }
    const std::optional<Decimal> capital = receiptCapital(m.amount, m.rate, m.divide, amountDecimals);
    if (!capital)
        return BillOutcome::told(kReceiptRateNotPositive).atField(11);
    // The standard currency's amount is the same column's too.
    if (workedOutFigureBeyondColumn(capital->toString(), TypeSignedAmount, 0))
        return BillOutcome::refused(outOfRangeMessage()).atField(13);
    m.capital = *capital;
    return BillOutcome::done();
}

// What the save judges inside its transaction, read before any of it is
// judged, in the lock order: the calendar rows, then an edit's stored row.
struct ReceiptSaveRows {
    bool edit = false;
    // The edit's claim held at the version loaded and its row is there.
    bool found = false;
    RecordSet stored; // Checker, the money columns, usedflag and InRange, under the lock
    LockedPeriod storedPeriod;
    LockedPeriod newPeriod; // the period the date books into now
};

// The read step of an edit: the stored period and the new one locked before
// the receipt, in one order (one statement on PostgreSQL, whose flags serve
// both guards below without a read more), the receipt claimed at the
// version loaded, its row locked and read with what the checks judge, then
// the calendar row its booking goes by. Judged by judgeReceiptSave.
void readStoredReceipt(Connection &conn, const ReceiptDraft &d, const PeriodResult &period,
                       const QString &operatorCode, ReceiptSaveRows &rows)
{
    rows.edit = true;
    const DocumentBooking first =
        lockDocumentBooking(conn, kReceiptBooking, d.id, {WantedPeriod{period.year, period.period, {}}});
    if (!claimRowVersion(conn, kTable, kIdColumn, d.id, d.rowVersion))
        return;
    const QueryCondition range = receiptCustomerFlag(operatorCode);
    rows.stored = conn.query(QStringLiteral("SELECT ReturnDate, ") + kStoredPeriodColumns +
                                 QStringLiteral(", Checker, CapitalReturnMoney, CapitalRemainMoney, "
                                                "CASE WHEN %1 THEN 1 ELSE 0 END AS usedflag, %2 AS InRange "
                                                "FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?")
                                     .arg(kWrittenOff, range.sql) +
                                 conn.dialect().forUpdate(),
                             range.args + QVariantList{d.id});
    if (rows.stored.recordCount() == 0)
        return;
    rows.found = true;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(rows.stored, u"ReturnDate");
    requireSameBooking(first, booked.booking());
    rows.storedPeriod = salesStoredPeriodRow(conn, first, booked);
    rows.newPeriod = salesNewPeriodRow(conn, &first, period.year, period.period);
}

// The read step of the save: an edit's stored receipt with both calendar
// rows, or a new receipt's period row alone, read under its lock.
ReceiptSaveRows readReceiptSave(Connection &conn, const ReceiptDraft &d, const PeriodResult &period,
                                const QString &operatorCode)
{
    ReceiptSaveRows rows;
    if (d.id != 0)
        readStoredReceipt(conn, d, period, operatorCode, rows);
    else
        rows.newPeriod = salesNewPeriodRow(conn, nullptr, period.year, period.period);
    return rows;
}

// The decide step, in the order the save has always told them: an edit's
// receipt gone, its customer outside the operator's range, booked in a
// closed period, audited or written off; then the period of the date, which
// may have been closed since it was checked.
BillOutcome judgeReceiptSave(const ReceiptSaveRows &rows)
{
    if (rows.edit) {
        if (!rows.found)
            return BillOutcome::told(kReceiptGone);
        if (BillOutcome o = receiptCustomerVerdict(rows.stored); !o)
            return o;
        if (rows.storedPeriod.closed)
            return BillOutcome::refused(kSalesPeriodClosedMessage);
        if (!rows.stored.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kReceiptAuditedNoEdit);
        if (rows.stored.toInt(u"usedflag") != 0 ||
            rows.stored.dec(u"CapitalReturnMoney") != rows.stored.dec(u"CapitalRemainMoney"))
            return BillOutcome::told(kReceiptWrittenOffNoEdit);
    }
    return salesPeriodVerdict(rows.newPeriod);
}

// The columns a save writes, new or edited.
QVariantMap receiptValues(const ReceiptDraft &d, const QString &number, const Money &m, const PeriodResult &period,
                          const QDate &date)
{
    QVariantMap row{
        {QStringLiteral("kjyear"), period.year},
        {QStringLiteral("period"), period.period},
        {QStringLiteral("ReturnDate"), date},
        {QStringLiteral("ReturnMoneyCode"), number.trimmed()},
        {QStringLiteral("RmtCode"), orNull(d.typeCode)},
        {QStringLiteral("cusCode"), orNull(d.customerCode)},
        {QStringLiteral("SsCode"), orNull(d.settlementCode)},
        {QStringLiteral("deptCode"), orNull(d.deptCode)},
        {QStringLiteral("personCode"), orNull(d.personCode)},
        {QStringLiteral("bank"), d.bank.trimmed()},
        {QStringLiteral("bankaccount"), d.bankAccount.trimmed()},
        {QStringLiteral("Processor"), d.processor.trimmed()},
        {QStringLiteral("foreigncurrcode"), m.currency},
        {QStringLiteral("exchrate"), m.rate.toVariant()},
        {QStringLiteral("ReturnMoney"), m.amount.rounded(4).toVariant()},
        {QStringLiteral("ConVertFlag"), m.divide ? 1 : 0},
        {QStringLiteral("CapitalReturnMoney"), m.capital.toVariant()},
        {QStringLiteral("CapitalRemainMoney"), m.capital.toVariant()},
        {QStringLiteral("billno"), d.billNo.trimmed()},
        {QStringLiteral("signer"), d.signer.trimmed()},
        {QStringLiteral("remark"), d.remark.trimmed()},
        {QStringLiteral("maker"), d.maker.trimmed()},
    };
    if (!d.signDate.trimmed().isEmpty())
        row.insert(QStringLiteral("signdate"), parseDocumentDate(d.signDate));
    return row;
}

} // namespace

BillOutcome ReceiptStore::checkAndWrite(ReceiptDraft &d)
{
    const QDate date = parseDocumentDate(d.date);
    const PeriodResult period = CheckSalesPeriod(conn_, date);
    if (!period.isOpen())
        return BillOutcome::silent();
    Money m;
    if (BillOutcome o = readMoney(conn_, d, ctx_, m); !o)
        return o;

    const bool isNew = d.id == 0;
    ReceiptDraft saved = d;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write.
        if (BillOutcome o = judgeReceiptSave(readReceiptSave(conn_, d, period, ctx_.operatorCode)); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, d.kept); !o)
            return o;
        // Whatever filled its customer in, a new receipt names one the
        // operator's new entry takes (the customer field is 3).
        if (isNew)
            if (BillOutcome o = confirmNewEntryCustomer(conn_, d.customerCode, ctx_.operatorCode); !o)
                return o.atField(3);
        // A new receipt's number is the one it takes below.
        QVariantMap row = receiptValues(d, isNew ? QString() : saved.number, m, period, date);
        if (isNew) {
            // A typed value the row cannot hold fails before the counters.
            requireRowFits(conn_, QStringLiteral("Xs_ReturnMoney"), row);
            const NewBill taken = takeNewBill(conn_, kReceiptBillCode);
            saved.number = taken.number;
            saved.id = taken.id;
            row.insert(QStringLiteral("ReturnMoneyCode"), saved.number.trimmed());
            row.insert(QStringLiteral("ReturnMoneyID"), saved.id);
            row.insert(QStringLiteral("makerdate"), ctx_.businessDate);
            conn_.insertRow(QStringLiteral("Xs_ReturnMoney"), row);
        } else {
            // Written under the lock and the guards just checked; the
            // remaining money is set only while nothing is written off.
            conn_.updateRow(QStringLiteral("Xs_ReturnMoney"), {{QStringLiteral("ReturnMoneyID"), d.id}}, row);
        }
        saved.rowVersion = readRowVersion(conn_, QStringLiteral("Xs_ReturnMoney"), QStringLiteral("ReturnMoneyID"), saved.id);
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kReceiptSaveFailed));
    }
    d = saved;
    return BillOutcome::done(kSaved + d.number.trimmed());
}

BillOutcome ReceiptStore::audit(long long id)
{
    if (BillOutcome r = rightBeforeAction(kReceiptCheckRight, ctx_.operatorCode, conn_); !r)
        return r;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            RecordSet rs;
            if (BillOutcome o = lockReceipt(conn_, id, ctx_.operatorCode, QString(), rs); !o)
                return o;
            if (conn_.execute(QStringLiteral("UPDATE Xs_ReturnMoney SET Checker = ?, checkerdate = ? "
                                             "WHERE ReturnMoneyID = ? AND Checker = ''"),
                              {ctx_.operatorName.trimmed(), ctx_.businessDate, id}) != 1)
                return BillOutcome::told(kAuditAgain);
            t.commit();
            return BillOutcome::done(kAuditDone);
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kAuditFailed));
    }
}

BillOutcome ReceiptStore::unaudit(long long id)
{
    if (BillOutcome r = rightBeforeAction(kReceiptCheckRight, ctx_.operatorCode, conn_); !r)
        return r;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            RecordSet rs;
            if (BillOutcome o = lockReceipt(conn_, id, ctx_.operatorCode, QStringLiteral(", Checker"), rs); !o)
                return o;
            // One statement decides: a write-off posted meanwhile makes it match
            // no row.
            if (conn_.execute(QStringLiteral("UPDATE Xs_ReturnMoney SET Checker = '' WHERE ReturnMoneyID = ? "
                                             "AND Checker <> '' AND CapitalRemainMoney = CapitalReturnMoney AND NOT %1")
                                  .arg(kWrittenOff),
                              {id}) != 1)
                return BillOutcome::told(rs.trimmed(u"Checker").isEmpty() ? kUnauditNotAudited : kUnauditWrittenOff);
            t.commit();
            return BillOutcome::done(kUnauditDone);
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kUnauditFailed));
    }
}

BillOutcome ReceiptStore::remove(long long id)
{
    return againWhenMovedMeanwhile(conn_, [&] {
        Transaction t(conn_);
        RecordSet rs;
        if (BillOutcome o = lockReceipt(conn_, id, ctx_.operatorCode, QString(), rs); !o)
            return o;
        if (conn_.execute(QStringLiteral("DELETE FROM Xs_ReturnMoney WHERE ReturnMoneyID = ? AND Checker = ''"), {id}) != 1)
            return BillOutcome::told(kReceiptAuditedNoEdit).as(BillOutcome::Refusal::Audited);
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace ly
