/*
 * Matches a customer's open delivery lines against his receipts and posts the result.
 * openGoodsLines and openReceipts fill the rows, whose limit is what is still open, and
 * WriteOffSide keeps choice, amount and settle flag of each row consistent while the user edits.
 * WriteOffPosting::post then takes the chosen rows of both sides, requires equal totals, and in
 * one transaction locks and rechecks the stored rows before it takes a number and writes. The
 * recheck is needed because the rows were loaded without a lock.
 */
#include "sales/WriteOff.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "sales/ReceiptStore.h"

#include <QMap>
#include <QStringList>
#include <climits>
#include <algorithm>

namespace ly {

// ---------------------------------------------------------------- the rules

Decimal WriteOffSide::total() const
{
    // A row marked only to be settled is counted too, though its amount is zero unless one was
    // entered.
    Decimal sum;
    for (const WriteOffRow &r : rows)
        if (r.chosen || r.settleAll)
            sum += r.amount;
    return sum;
}

bool WriteOffSide::isChosen(int row) const
{
    const WriteOffRow &r = rows.at(row);
    // A goods line may be chosen by its settle flag alone. It is then posted with amount zero,
    // which closes the line without taking money. On the receipt side the flag has no say.
    return r.chosen || (goods_ && r.settleAll);
}

void WriteOffSide::clear(WriteOffRow &r)
{
    r.chosen = false;
    r.settleAll = false;
    r.amount = Decimal();
}

void WriteOffSide::toggle(int row)
{
    WriteOffRow &r = rows[row];
    // A row with nothing open cannot be chosen; toggling it just clears it. A line that only has
    // its settle flag set counts as unchosen here and is taken in full.
    if (!r.limit.isZero() && !r.chosen) {
        r.chosen = true;
        r.settleAll = goods_;
        r.amount = r.limit;
    } else {
        clear(r);
    }
}

void WriteOffSide::flipSettleAll(int row)
{
    if (goods_)
        rows[row].settleAll = !rows[row].settleAll;
}

void WriteOffSide::selectAll()
{
    for (WriteOffRow &r : rows)
        if (!r.limit.isZero()) {
            r.chosen = true;
            r.settleAll = goods_;
            r.amount = r.limit;
        }
}

void WriteOffSide::clearAll()
{
    for (WriteOffRow &r : rows)
        clear(r);
}

bool WriteOffSide::enterAmount(int row, const QString &text)
{
    WriteOffRow &r = rows[row];
    const QString t = text.trimmed();
    // Empty text counts as zero and so clears the row with success, while unreadable text clears
    // it and returns false.
    const std::optional<Decimal> typed = t.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(t);
    if (!typed) {
        clear(r);
        return false;
    }
    // The sign comes from the limit and the typed one is dropped: with a limit of -50, both 30 and
    // -30 become -30.
    Decimal amount = r.limit.sign() < 0 ? -typed->abs() : typed->abs();
    r.chosen = true;
    // Reaching the limit caps the amount and settles a goods line: 80 typed against a limit of 50
    // becomes 50. Anything less takes the settle flag off again.
    if (!r.limit.isZero() && r.limit.abs() <= amount.abs()) {
        amount = r.limit;
        r.settleAll = goods_;
    } else {
        r.settleAll = false;
    }
    // Undoes the choice made above for a zero amount or a row with nothing open, so no chosen row
    // is left without an amount.
    if (amount.isZero() || r.limit.isZero()) {
        clear(r);
        return true;
    }
    r.amount = amount;
    return true;
}

// ---------------------------------------------------------------- the fills

QVector<WriteOffRow> openGoodsLines(Connection &conn, const QString &customer)
{
    // AND binds tighter than OR: BillType 1 qualifies by itself, any other type needs ConsignFlag
    // 1 plus either kdflag 0 or ReceiveFlag 1. Only the settle flag takes a line off the list, so
    // one fully paid but not settled still appears with a limit of zero. The loop reads by
    // position, so the column order matters.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, makedate, ConsignCode, Whname, wareCode, "
                       "capitalWhole, CapReturnMoney FROM Xs_V_ConsignBill "
                       "WHERE (BillType = 1 OR ConsignFlag = 1 AND (kdflag = 0 OR ReceiveFlag = 1)) "
                       "AND Checker <> '' AND settleallflag = 0 AND cusCode = ? "
                       "ORDER BY makedate, ConsignBillMainID, ConsignBillSubID"),
        {customer.trimmed()});
    QVector<WriteOffRow> out;
    out.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i) {
        WriteOffRow r;
        r.id = rs.toInt64(i, 0);
        r.lineId = rs.toInt64(i, 1);
        r.date = rs.date(i, 2);
        r.number = rs.text(i, 3).trimmed();
        r.whName = rs.text(i, 4).trimmed();
        r.wareCode = rs.text(i, 5).trimmed();
        r.whole = rs.dec(i, 6);
        // A line of 100 with 30 already returned has 70 open; a negative line has a negative
        // limit.
        r.limit = r.whole - rs.dec(i, 7);
        out.append(r);
    }
    return out;
}

QVector<WriteOffRow> openReceipts(Connection &conn, const QString &customer)
{
    // The open amount is stored on the receipt rather than worked out, and a receipt used up to
    // zero drops out of the list.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT ReturnMoneyID, makerdate, ReturnMoneyCode, CapitalReturnMoney, CapitalRemainMoney "
                       "FROM Xs_V_ReturnMoney WHERE Checker <> '' AND CapitalRemainMoney <> 0 AND cusCode = ? "
                       "ORDER BY makerdate, ReturnMoneyID"),
        {customer.trimmed()});
    QVector<WriteOffRow> out;
    out.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i) {
        WriteOffRow r;
        r.id = rs.toInt64(i, 0);
        r.date = rs.date(i, 1);
        r.number = rs.text(i, 2).trimmed();
        r.whole = rs.dec(i, 3);
        r.limit = rs.dec(i, 4);
        out.append(r);
    }
    return out;
}

// ---------------------------------------------------------------- the posting

QString writeOffChangedMessage(const QString &number)
{
    return QStringLiteral("单据%1已被其他用户核销或修改,请重新打开核销窗口!").arg(number);
}

namespace {

// Money columns are decimal(19,4): SQLite adds them as binary fractions, and a
// running total rounded at each step never keeps the residue.
constexpr int kMoneyScale = 4;

// Whether `amount` may still come off `open`: the same sign and not more.
bool fits(const Decimal &amount, const Decimal &open)
{
    if (amount.isZero())
        return true;
    // Against 50 open, 30 passes, while 60 and -30 fail; against -50 open, -30 passes.
    return amount.sign() == open.sign() && amount.abs() <= open.abs();
}

struct ChosenRow {
    // Points into the side's rows, so the side must not change while the list is in use.
    const WriteOffRow *row;
    int serial; // 1 = the first data row of its grid
};

QVector<ChosenRow> chosenRows(const WriteOffSide &side)
{
    QVector<ChosenRow> out;
    for (int i = 0; i < side.rows.size(); ++i)
        if (side.isChosen(i))
            out.append({&side.rows.at(i), i + 1});
    return out;
}

} // namespace

WriteOffPosting::WriteOffPosting(Connection &conn, WriteOffContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome WriteOffPosting::post(const QString &customer, const WriteOffSide &goods, const WriteOffSide &receipts,
                                  QString *code)
{
    // Wrong selections and rows changed meanwhile come back as told, failures during the posting
    // as refused. Nothing is written until all the chosen rows have passed their checks.
    const QVector<ChosenRow> goodsRows = chosenRows(goods), receiptRows = chosenRows(receipts);
    if (goodsRows.isEmpty() && receiptRows.isEmpty())
        return BillOutcome::told(kWriteOffNothingChosen);
    // The balance from the rows themselves, at the amount decimals.
    const int dec = ctx_.amountDecimals;
    // Each row is rounded before adding, as it is when written, so the totals equal the sum of the
    // posted amounts. At two decimals, two rows of 1.004 give 2.00, where rounding their sum would
    // give 2.01.
    Decimal goodsTotal, receiptTotal;
    for (const ChosenRow &c : goodsRows)
        goodsTotal += c.row->amount.rounded(dec);
    for (const ChosenRow &c : receiptRows)
        receiptTotal += c.row->amount.rounded(dec);
    if (goodsTotal != receiptTotal)
        return BillOutcome::told(kWriteOffUnbalanced);

    QString number;
    try {
        Transaction t(conn_);
        const QString lock = conn_.dialect().forUpdate();

        // Lock: delivery headers, their lines, then the receipts, each in key order.
        QMap<long long, std::pair<Decimal, bool>> headers; // id -> rate, multiply back
        // The map merges the lines of one delivery and walks the ids upwards, so each header is
        // locked once and two postings cannot wait on each other's headers in opposite order.
        for (const ChosenRow &c : goodsRows)
            headers.insert(c.row->id, {});
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            const RecordSet h = conn_.query(QStringLiteral("SELECT exchrate, ConVertFlag, Checker FROM Xs_ConsignBillMain "
                                                           "WHERE ConsignBillMainID = ?") +
                                                lock,
                                            {it.key()});
            // A delivery that is gone or no longer has a checker stops the posting, with the
            // number of its first chosen row in the message.
            if (h.recordCount() == 0 || h.trimmed(u"Checker").isEmpty())
                return BillOutcome::told(writeOffChangedMessage(
                    std::find_if(goodsRows.begin(), goodsRows.end(), [&](const ChosenRow &c) { return c.row->id == it.key(); })
                        ->row->number));
            it.value() = {h.dec(u"exchrate"), h.toInt(u"ConVertFlag") != 0};
        }
        // The lines of each header in one statement, in key order.
        QMap<std::pair<long long, long long>, Decimal> lineTaken;
        QMap<std::pair<long long, long long>, QString> lineNumber;
        for (const ChosenRow &c : goodsRows) {
            // Summed per line, so a line that occurs twice is checked with both amounts together.
            lineTaken[{c.row->id, c.row->lineId}] += c.row->amount.rounded(dec);
            lineNumber[{c.row->id, c.row->lineId}] = c.row->number;
        }
        for (auto h = headers.constBegin(); h != headers.constEnd(); ++h) {
            QVariantList args{h.key()};
            QStringList marks;
            for (auto it = lineTaken.lowerBound({h.key(), LLONG_MIN}); it != lineTaken.constEnd() && it.key().first == h.key();
                 ++it) {
                args << it.key().second;
                marks << QStringLiteral("?");
            }
            const RecordSet l = conn_.query(QStringLiteral("SELECT ConsignBillSubID, capitalWhole, CapReturnMoney, settleallflag "
                                                           "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? AND "
                                                           "ConsignBillSubID IN (%1) ORDER BY ConsignBillSubID")
                                                    .arg(marks.join(u',')) +
                                                lock,
                                            args);
            // Maps line id to result row, since a line deleted meanwhile leaves the result shorter
            // than the list asked for.
            QMap<long long, int> found;
            for (int i = 0; i < l.recordCount(); ++i)
                found.insert(l.toInt64(i, 0), i);
            // Starts at 1 because args holds the header id at 0 and the line ids after it.
            for (int k = 1; k < args.size(); ++k) {
                const std::pair<long long, long long> key{h.key(), args.at(k).toLongLong()};
                const auto at = found.constFind(key.second);
                // The missing line is tested first, as the later tests read through the iterator.
                // What is open is worked out from the locked row, not from the limit loaded
                // earlier.
                if (at == found.constEnd() || l.toInt64(*at, 3) != 0 ||
                    !fits(lineTaken.value(key), l.dec(*at, 1) - l.dec(*at, 2)))
                    return BillOutcome::told(writeOffChangedMessage(lineNumber.value(key)));
            }
        }
        // A sorted copy serves the locking; receiptRows keeps the grid's order for the inserts
        // below.
        QVector<ChosenRow> byReceipt = receiptRows;
        std::sort(byReceipt.begin(), byReceipt.end(),
                  [](const ChosenRow &a, const ChosenRow &b) { return a.row->id < b.row->id; });
        for (const ChosenRow &c : byReceipt) {
            const RecordSet r = conn_.query(QStringLiteral("SELECT Checker, CapitalRemainMoney FROM Xs_ReturnMoney "
                                                           "WHERE ReturnMoneyID = ?") +
                                                lock,
                                            {c.row->id});
            if (r.recordCount() == 0 || r.trimmed(u"Checker").isEmpty() ||
                !fits(c.row->amount.rounded(dec), r.dec(u"CapitalRemainMoney")))
                return BillOutcome::told(writeOffChangedMessage(c.row->number));
        }

        // Taken after the checks, so a posting they turn down never asks for a number.
        const BillNumber taken = NextBillNumber(conn_, kWriteOffBillCode, NumberTake::Take);
        if (taken.isEmpty())
            throw NumberingError(noBillSettingsMessage(kWriteOffBillCode));
        number = taken.number;
        // One id for each row of both sides, handed out in turn by insert: from 40, two goods
        // lines and one receipt get 40, 41 and 42.
        long long nextId = NextBillIds(conn_, kWriteOffBillCode, int(goodsRows.size() + receiptRows.size()));
        const auto insert = [&](int billtype, const ChosenRow &c, const Decimal &used) {
            conn_.insertRow(QStringLiteral("Xs_MoneyWare"),
                            {
                                {QStringLiteral("MoneyWareID"), nextId++},
                                {QStringLiteral("MoneyWareCode"), number},
                                {QStringLiteral("kjyear"), ctx_.accYear},
                                {QStringLiteral("period"), ctx_.accPeriod},
                                {QStringLiteral("billtype"), billtype},
                                {QStringLiteral("billid"), c.row->id},
                                {QStringLiteral("ConsignBillSubID"), billtype == 1 ? c.row->lineId : 0},
                                {QStringLiteral("MoneyWareSubId"), c.serial},
                                {QStringLiteral("billcode"), c.row->number},
                                {QStringLiteral("cuscode"), customer.trimmed()},
                                {QStringLiteral("warecode"), billtype == 1 ? c.row->wareCode : QString()},
                                {QStringLiteral("CapitalUsedMoney"), used.toVariant()},
                                {QStringLiteral("verifier"), ctx_.operatorName.trimmed()},
                                {QStringLiteral("verifierdate"), ctx_.businessDate},
                            });
        };
        for (const ChosenRow &c : goodsRows) {
            const Decimal used = c.row->amount.rounded(dec);
            insert(1, c, used);
            // With 100 used and a rate of 8, the multiply flag gives 800, otherwise 12.50.
            const auto &[rate, multiply] = headers.value(c.row->id);
            // Back into the delivery's currency; a rate of 0 stops the posting.
            const Decimal money = (multiply ? used * rate : used / rate).rounded(dec);
            // The two bound amounts must follow the order of the two relative updates, first the
            // converted capital, then the delivery's currency. The settle flag goes in the same
            // statement: with 70 open, 50 used and the flag set, the remaining 20 is no longer
            // offered by openGoodsLines.
            conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET %1, %2%3 WHERE ConsignBillMainID = ? "
                                         "AND ConsignBillSubID = ?")
                              .arg(conn_.dialect().relativeUpdate(QStringLiteral("CapReturnMoney"), kMoneyScale),
                                   conn_.dialect().relativeUpdate(QStringLiteral("ReturnMoney"), kMoneyScale),
                                   c.row->settleAll ? QStringLiteral(", settleallflag = 1") : QString()),
                          {used.toVariant(), money.toVariant(), c.row->id, c.row->lineId});
        }
        for (const ChosenRow &c : receiptRows) {
            const Decimal used = c.row->amount.rounded(dec);
            insert(0, c, used);
            // The amount is negated because the remainder shrinks: 100 less 30 leaves 70, and a
            // negative receipt of -50 with -30 used leaves -20.
            conn_.execute(QStringLiteral("UPDATE Xs_ReturnMoney SET %1 WHERE ReturnMoneyID = ?")
                              .arg(conn_.dialect().relativeUpdate(QStringLiteral("CapitalRemainMoney"), kMoneyScale)),
                          {(-used).toVariant(), c.row->id});
        }
        t.commit();
    } catch (const NumberingError &e) {
        // A numbering failure shows its own message; other exceptions go through
        // documentFailureMessage.
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kWriteOffFailed));
    }
    // Set only after the commit, so on any other outcome the caller's string stays as it was; a
    // null pointer skips it.
    if (code)
        *code = number;
    return BillOutcome::done(kWriteOffDone);
}

} // namespace ly
