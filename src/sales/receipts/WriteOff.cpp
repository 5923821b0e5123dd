#include "sales/receipts/WriteOff.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "sales/receipts/ReceiptStore.h"

#include <QMap>
#include <QStringList>

namespace ly {

// ---------------------------------------------------------------- the rules

Decimal WriteOffSide::total() const
{
    Decimal sum;
    for (const WriteOffRow &r : rows)
        if (r.chosen || r.settleAll)
            sum += r.amount;
    return sum;
}

bool WriteOffSide::isChosen(int row) const
{
    const WriteOffRow &r = rows.at(row);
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
    const std::optional<Decimal> typed = t.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(t);
    if (!typed) {
        clear(r);
        return false;
    }
    Decimal amount = r.limit.sign() < 0 ? -typed->abs() : typed->abs();
    r.chosen = true;
    if (!r.limit.isZero() && r.limit.abs() <= amount.abs()) {
        amount = r.limit;
        r.settleAll = goods_;
    } else {
        r.settleAll = false;
    }
    if (amount.isZero() || r.limit.isZero()) {
        clear(r);
        return true;
    }
    r.amount = amount;
    return true;
}

// ---------------------------------------------------------------- the fills

namespace {

// One row per record of `rs`, as `fill` reads it from the record's index.
template <class Fill>
QVector<WriteOffRow> writeOffRows(const RecordSet &rs, Fill fill)
{
    QVector<WriteOffRow> out;
    out.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i) {
        WriteOffRow r;
        fill(r, i);
        out.append(r);
    }
    return out;
}

} // namespace

QVector<WriteOffRow> openGoodsLines(Connection &conn, const QString &customer)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, makedate, ConsignCode, Whname, wareCode, "
                       "capitalWhole, CapReturnMoney FROM Xs_V_ConsignBill "
                       "WHERE (BillType = 1 OR ConsignFlag = 1 AND (kdflag = 0 OR ReceiveFlag = 1)) "
                       "AND Checker <> '' AND settleallflag = 0 AND cusCode = ? "
                       "ORDER BY makedate, ConsignBillMainID, ConsignBillSubID"),
        {customer.trimmed()});
    return writeOffRows(rs, [&rs](WriteOffRow &r, int i) {
        r.id = rs.toInt64(i, 0);
        r.lineId = rs.toInt64(i, 1);
        r.date = rs.date(i, 2);
        r.number = rs.text(i, 3).trimmed();
        r.whName = rs.text(i, 4).trimmed();
        r.wareCode = rs.text(i, 5).trimmed();
        r.whole = rs.dec(i, 6);
        r.limit = r.whole - rs.dec(i, 7);
    });
}

QVector<WriteOffRow> openReceipts(Connection &conn, const QString &customer)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT ReturnMoneyID, makerdate, ReturnMoneyCode, CapitalReturnMoney, CapitalRemainMoney "
                       "FROM Xs_V_ReturnMoney WHERE Checker <> '' AND CapitalRemainMoney <> 0 AND cusCode = ? "
                       "ORDER BY makerdate, ReturnMoneyID"),
        {customer.trimmed()});
    return writeOffRows(rs, [&rs](WriteOffRow &r, int i) {
        r.id = rs.toInt64(i, 0);
        r.date = rs.date(i, 1);
        r.number = rs.text(i, 2).trimmed();
        r.whole = rs.dec(i, 3);
        r.limit = rs.dec(i, 4);
    });
}

// ---------------------------------------------------------------- the posting

QString writeOffChangedMessage(const QString &number)
{
    return QStringLiteral("单据%1已被其他用户核销或修改,请重新打开核销窗口!").arg(number);
}

namespace {

// Whether `amount` may still come off `open`: the same sign and not more.
bool fits(const Decimal &amount, const Decimal &open)
{
    if (amount.isZero())
        return true;
    return amount.sign() == open.sign() && amount.abs() <= open.abs();
}

struct ChosenRow {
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

// The chosen rows' total at the amount decimals.
Decimal chosenTotal(const QVector<ChosenRow> &rows, int decimals)
{
    Decimal sum;
    for (const ChosenRow &c : rows)
        sum += c.row->amount.rounded(decimals);
    return sum;
}

using LineKey = std::pair<long long, long long>;

// What the chosen rows take off each delivery line and each receipt, in key
// order, with the numbers a refusal names.
struct TakenAmounts {
    QMap<LineKey, Decimal> lines;
    QMap<LineKey, QString> lineNumbers;
    QMap<long long, QString> deliveryNumbers;
    QMap<long long, Decimal> receipts;
    QMap<long long, QString> receiptNumbers;
};

TakenAmounts takenAmounts(const QVector<ChosenRow> &goodsRows, const QVector<ChosenRow> &receiptRows, int decimals)
{
    TakenAmounts t;
    for (const ChosenRow &c : goodsRows) {
        t.lines[{c.row->id, c.row->lineId}] += c.row->amount.rounded(decimals);
        t.lineNumbers[{c.row->id, c.row->lineId}] = c.row->number;
        t.deliveryNumbers.insert(c.row->id, c.row->number);
    }
    for (const ChosenRow &c : receiptRows) {
        t.receipts[c.row->id] += c.row->amount.rounded(decimals);
        t.receiptNumbers.insert(c.row->id, c.row->number);
    }
    return t;
}

template <class Map>
QVariantList keysOf(const Map &map)
{
    QVariantList keys;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        keys << it.key();
    return keys;
}

// Reads and locks the rows of `head` with the keys of `keys` in `order`, a
// chunk of keys at a time, giving `row` each row; `lock` is the locking
// clause (FOR UPDATE when empty).
template <class Map>
void lockInKeyOrder(Connection &conn, const QString &head, const QVariantList &headArgs, const Map &keys,
                    const QString &order, const std::function<void(const RecordSet &, int)> &row,
                    const QString &lock = {})
{
    constexpr int kChunk = 500; // keys to a statement, far below every engine's parameter limit
    queryInChunks(conn, head, headArgs, keysOf(keys), order + (lock.isEmpty() ? conn.dialect().forUpdate() : lock), {},
                  [&row](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          row(rs, i);
                  },
                  kChunk);
}

// The refusal that names the first key, in key order, whose amount no longer
// fits what the lock found open (nothing open: gone, unaudited or settled).
template <class Key>
BillOutcome checkStillOpen(const QMap<Key, Decimal> &taken, const QMap<Key, Decimal> &open,
                           const QMap<Key, QString> &numbers)
{
    for (auto it = taken.constBegin(); it != taken.constEnd(); ++it) {
        const auto left = open.constFind(it.key());
        if (left == open.constEnd() || !fits(it.value(), *left))
            return BillOutcome::told(writeOffChangedMessage(numbers.value(it.key())));
    }
    return BillOutcome::done();
}

// An audited delivery's currency, which its lines' money is kept in.
using DeliveryCurrencies = QMap<long long, HeaderCurrency>;

// A chosen line as its lock found it: its amount and what was received of
// it, in the standard currency and in its delivery's.
struct LockedLine {
    Decimal capitalWhole, capitalReceived;
    Decimal whole, received;
};
using LockedLines = QMap<LineKey, LockedLine>;

// Locks the chosen deliveries' headers, then all their lines (their headers
// are locked already, so no writer that keeps to the order waits on them);
// each delivery must still be audited, each chosen line open for its amount.
// The lines are only updated, and so locked as that update locks them (FOR
// NO KEY UPDATE): a red invoice checking its return lines' key to them never
// waits for the write-off.
BillOutcome lockDeliveries(Connection &conn, const QString &operatorCode, const TakenAmounts &taken,
                           DeliveryCurrencies &currencies, LockedLines &lines)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("cusCode"), operatorCode);
    bool outOfRange = false;
    lockInKeyOrder(conn,
                   QStringLiteral("SELECT ConsignBillMainID, exchrate, ConVertFlag, Checker, foreigncurrcode, "
                                  "%1 AS InRange FROM Xs_ConsignBillMain WHERE ConsignBillMainID IN ")
                       .arg(range.sql),
                   range.args, taken.deliveryNumbers, QStringLiteral(" ORDER BY ConsignBillMainID"),
                   [&](const RecordSet &h, int i) {
                       outOfRange = outOfRange || h.toInt64(i, 5) == 0;
                       if (!RecordSet::variantText(h.at(i, u"Checker")).trimmed().isEmpty())
                           currencies.insert(h.toInt64(i, 0),
                                             {RecordSet::variantText(h.at(i, u"foreigncurrcode")).trimmed(), h.dec(i, 1),
                                              h.toInt64(i, 2) != 0 ? QStringLiteral("1") : QStringLiteral("0")});
                   });
    if (outOfRange)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    for (auto it = taken.deliveryNumbers.constBegin(); it != taken.deliveryNumbers.constEnd(); ++it)
        if (!currencies.contains(it.key()))
            return BillOutcome::told(writeOffChangedMessage(it.value()));
    QMap<LineKey, Decimal> open;
    lockInKeyOrder(conn,
                   QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, capitalWhole, CapReturnMoney, "
                                  "settleallflag, wholeMoney, ReturnMoney FROM Xs_ConsignBillSub "
                                  "WHERE ConsignBillMainID IN "),
                   {}, taken.deliveryNumbers, QStringLiteral(" ORDER BY ConsignBillMainID, ConsignBillSubID"),
                   [&](const RecordSet &l, int i) {
                       const LineKey key{l.toInt64(i, 0), l.toInt64(i, 1)};
                       if (taken.lines.contains(key) && l.toInt64(i, 4) == 0) {
                           open.insert(key, l.dec(i, 2) - l.dec(i, 3));
                           lines.insert(key, {l.dec(i, 2), l.dec(i, 3), l.dec(i, 5), l.dec(i, 6)});
                       }
                   },
                   conn.dialect().forNoKeyUpdate());
    return checkStillOpen(taken.lines, open, taken.lineNumbers);
}

// Locks the chosen receipts; each must still be audited with the amount left.
BillOutcome lockReceipts(Connection &conn, const QString &operatorCode, const TakenAmounts &taken)
{
    const QueryCondition range = receiptCustomerFlag(operatorCode);
    bool outOfRange = false;
    QMap<long long, Decimal> remaining;
    lockInKeyOrder(conn,
                   QStringLiteral("SELECT ReturnMoneyID, Checker, CapitalRemainMoney, %1 AS InRange "
                                  "FROM Xs_ReturnMoney WHERE ReturnMoneyID IN ")
                       .arg(range.sql),
                   range.args, taken.receiptNumbers, QStringLiteral(" ORDER BY ReturnMoneyID"),
                   [&](const RecordSet &r, int i) {
                       outOfRange = outOfRange || r.toInt64(i, 3) == 0;
                       if (!RecordSet::variantText(r.at(i, u"Checker")).trimmed().isEmpty())
                           remaining.insert(r.toInt64(i, 0), r.dec(i, 2));
                   });
    if (outOfRange)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    return checkStillOpen(taken.receipts, remaining, taken.receiptNumbers);
}

// What a delivery line moves: the money back in its delivery's currency, and
// settled or not.
using LineMoney = QMap<LineKey, std::pair<Decimal, bool>>;

// The write-off rows in grid order, goods first, as many to a statement as
// the bound values allow.
void writeWriteOffRows(Connection &conn, const WriteOffContext &ctx, const QString &number, const QString &customer,
                       const QVector<ChosenRow> &goodsRows, const QVector<ChosenRow> &receiptRows)
{
    const int dec = ctx.amountDecimals;
    long long nextId = NextBillIds(conn, kWriteOffBillCode, int(goodsRows.size() + receiptRows.size()));
    constexpr int kRowsAsValuesAllow = 2000;
    QVariantList rows;
    rows.reserve((goodsRows.size() + receiptRows.size()) * 14);
    const auto add = [&](int billtype, const ChosenRow &c) {
        rows << nextId++ << number << ctx.accYear << ctx.accPeriod << billtype << c.row->id
             << (billtype == 1 ? c.row->lineId : 0) << c.serial << c.row->number << customer.trimmed()
             << (billtype == 1 ? c.row->wareCode : QString()) << c.row->amount.rounded(dec).toVariant()
             << ctx.operatorName.trimmed() << ctx.businessDate;
    };
    for (const ChosenRow &c : goodsRows)
        add(1, c);
    for (const ChosenRow &c : receiptRows)
        add(0, c);
    executeRows(conn,
                QStringLiteral("INSERT INTO Xs_MoneyWare (MoneyWareID, MoneyWareCode, kjyear, period, billtype, "
                               "billid, ConsignBillSubID, MoneyWareSubId, billcode, cuscode, warecode, "
                               "CapitalUsedMoney, verifier, verifierdate) VALUES "),
                {}, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), 14, rows, {}, kRowsAsValuesAllow);
}

// What each line's money received moves by: the standard money written off
// it in its delivery's currency (amountForSource, at the delivery's rate;
// the write-off's own amounts are standard ones), rounded once; a line whose
// standard money received comes to its standard amount receives exactly its
// own amount, however its parts rounded (a rate of 0 stops the posting).
LineMoney lineMoney(const TakenAmounts &taken, const QVector<ChosenRow> &goodsRows, const DeliveryCurrencies &currencies,
                    const LockedLines &lines, int decimals)
{
    LineMoney out;
    for (auto it = taken.lines.constBegin(); it != taken.lines.constEnd(); ++it) {
        const LockedLine line = lines.value(it.key());
        const Decimal used = it.value();
        out[it.key()].first =
            line.capitalReceived + used == line.capitalWhole
                ? line.whole - line.received
                : amountForSource(used, used, QString(), currencies.value(it.key().first), decimals);
    }
    for (const ChosenRow &c : goodsRows)
        if (c.row->settleAll)
            out[{c.row->id, c.row->lineId}].second = true;
    return out;
}

// The running money, one relative update per table, each sum rounded to its
// column (SQLite adds such columns as binary fractions, and a total rounded
// at each step never keeps the residue); a settled line's flag goes from 0
// to 1 with it (the lock found every one unsettled).
void moveRunningMoney(Connection &conn, const TakenAmounts &taken, const LineMoney &lineMoney)
{
    QVector<RowDelta> lineDeltas;
    lineDeltas.reserve(taken.lines.size());
    for (auto it = taken.lines.constBegin(); it != taken.lines.constEnd(); ++it) {
        const auto &[money, settled] = lineMoney.value(it.key());
        lineDeltas.append(
            {QVariantList{it.key().first, it.key().second}, {it.value(), money, Decimal(settled ? 1 : 0)}});
    }
    addToRows(conn, QStringLiteral("Xs_ConsignBillSub"),
              QStringList{QStringLiteral("ConsignBillMainID"), QStringLiteral("ConsignBillSubID")},
              {QStringLiteral("CapReturnMoney"), QStringLiteral("ReturnMoney"), QStringLiteral("settleallflag")},
              lineDeltas);
    QVector<RowDelta> receiptDeltas;
    receiptDeltas.reserve(taken.receipts.size());
    for (auto it = taken.receipts.constBegin(); it != taken.receipts.constEnd(); ++it)
        receiptDeltas.append({QVariantList{it.key()}, {-it.value()}});
    addToRows(conn, QStringLiteral("Xs_ReturnMoney"), QStringList{QStringLiteral("ReturnMoneyID")},
              {QStringLiteral("CapitalRemainMoney")}, receiptDeltas);
}

} // namespace

WriteOffPosting::WriteOffPosting(Connection &conn, WriteOffContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome WriteOffPosting::post(const QString &customer, const WriteOffSide &goods, const WriteOffSide &receipts,
                                  QString *code)
{
    const QVector<ChosenRow> goodsRows = chosenRows(goods), receiptRows = chosenRows(receipts);
    if (goodsRows.isEmpty() && receiptRows.isEmpty())
        return BillOutcome::told(kWriteOffNothingChosen);
    // The balance from the rows themselves, at the amount decimals.
    if (chosenTotal(goodsRows, ctx_.amountDecimals) != chosenTotal(receiptRows, ctx_.amountDecimals))
        return BillOutcome::told(kWriteOffUnbalanced);

    QString number;
    try {
        Transaction t(conn_);
        // The write-off is booked in the login's period: never into one
        // whose sales close has committed, nor while one is under way.
        if (BillOutcome o = guardSalesPeriod(conn_, ctx_.accYear, ctx_.accPeriod); !o)
            return o;
        // Lock: delivery headers, their lines, then the receipts, each in key
        // order; the chosen ones are checked against what the locks found.
        const TakenAmounts taken = takenAmounts(goodsRows, receiptRows, ctx_.amountDecimals);
        DeliveryCurrencies currencies;
        LockedLines lines;
        if (BillOutcome o = lockDeliveries(conn_, ctx_.operatorCode, taken, currencies, lines); !o)
            return o;
        if (BillOutcome o = lockReceipts(conn_, ctx_.operatorCode, taken); !o)
            return o;

        const BillNumber billNumber = NextBillNumber(conn_, kWriteOffBillCode, NumberTake::Take);
        if (billNumber.isEmpty())
            throw NumberingError(noBillSettingsMessage(kWriteOffBillCode));
        number = billNumber.number;
        writeWriteOffRows(conn_, ctx_, number, customer, goodsRows, receiptRows);
        moveRunningMoney(conn_, taken, lineMoney(taken, goodsRows, currencies, lines, ctx_.amountDecimals));
        t.commit();
    } catch (const NumberingError &e) {
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kWriteOffFailed));
    }
    if (code)
        *code = number;
    return BillOutcome::done(kWriteOffDone);
}

} // namespace ly
