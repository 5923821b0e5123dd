#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// Money receipts (bill code "1408"): one payment of one customer, its amount
// in the receipt's currency and in the standard currency, and the part of the
// latter not yet written off (CapitalRemainMoney). Saved and audited from the
// receipt window; only write-offs lower the remaining money.

inline const QString kReceiptBillCode = QStringLiteral("1408");
inline const QString kWriteOffBillCode = QStringLiteral("1409");
inline const QString kReceiptEditRight = QStringLiteral("Xs_M_ReturnMoneyEdit");
inline const QString kReceiptCheckRight = QStringLiteral("Xs_M_ReturnMoneyCheck");

// The range of operator `operatorCode` on a stored receipt's customer
// (`column`), as a column of the receipt's read (operatorCustomerFlag, read
// as InRange), and its verdict on a row read with it: refused as
// kCustomerOutOfRangeMessage. Every action on a stored receipt asks it in
// its lock (its save, delete, audit, unaudit), the list's write-off of one
// and a write-off's post of the receipts it takes.
QueryCondition receiptCustomerFlag(const QString &operatorCode, const QString &column = QStringLiteral("cusCode"));
BillOutcome receiptCustomerVerdict(const RecordSet &row);

struct ReceiptContext {
    QString operatorCode;
    QString operatorName;
    QDate businessDate;
    int amountDecimals = 2;
    // The digits of a typed amount and rate (a price), as the login loaded
    // them; widths include the point, 0: none but the columns'.
    int amountWidth = 0;
    int priceWidth = 0;
    int priceDecimals = 4;
};

// A receipt as the window's header holds it: texts, codes from the hidden
// values. id 0 is a new receipt.
struct ReceiptDraft {
    long long id = 0;
    long long rowVersion = -1; // as loaded; -1 only locks
    QString number;
    QString date; // yyyy-mm-dd
    QString typeCode, customerCode, settlementCode, deptCode, personCode;
    QString bank, bankAccount, processor;
    QString currencyCode; // empty: the standard currency at rate 1
    QString rate;         // text of the rate field
    QString convertFlag;  // "1"/"0" or "True"/"False": 1 divides by the rate
    QString amount;       // in the receipt's currency
    QString billNo, signer;
    QString signDate; // yyyy-mm-dd or empty
    QString remark, maker;
    // The rows the fields keep as their checks confirmed them in the window,
    // confirmed again inside the save's transaction.
    KeptRows kept;
};

// The conversion flag as a truth value: "1" and what reads as true set it,
// "0" and what reads as false clear it; anything else is no flag.
std::optional<bool> receiptConvertFlag(const QString &text);
// The standard-currency amount: amount / rate when `divide`, else amount x
// rate, rounded to `decimals` (halves away from zero). Nothing for a rate of
// 0 or less.
std::optional<Decimal> receiptCapital(const Decimal &amount, const Decimal &rate, bool divide, int decimals);

class ReceiptStore {
public:
    ReceiptStore(Connection &conn, ReceiptContext ctx);

    // New (id 0) or edit: the sales period of the date, then one transaction
    // that guards that period again, takes number and id (new) or locks the
    // row and checks that it is booked in an open sales period, still
    // unaudited and untouched by any write-off (edit), and writes the row
    // with its remaining money equal to its standard amount. The draft gets
    // the number, id and version saved.
    BillOutcome save(ReceiptDraft &draft);
    // Each of the three locks the receipt's row first and refuses one that
    // is gone (kReceiptGone) or booked in a closed sales period (the sales
    // period guard's message).
    // The audit right, then one conditional update (not audited yet).
    BillOutcome audit(long long id);
    // The audit right, then one conditional update: audited, remaining equal
    // to received and no write-off row.
    BillOutcome unaudit(long long id);
    // Deletes an unaudited receipt (kReceiptAuditedNoEdit for an audited
    // one) by one conditional delete; failures throw.
    BillOutcome remove(long long id);

private:
    BillOutcome checkAndWrite(ReceiptDraft &d);

    Connection &conn_;
    ReceiptContext ctx_;
};

// Messages of the receipt actions.
inline const QString kReceiptSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kReceiptGone = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kReceiptAuditedNoEdit = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kReceiptWrittenOffNoEdit = QStringLiteral("该回款单已核销,不能修改!");
inline const QString kReceiptRateNotPositive = QStringLiteral("汇率必须大于零!");
inline const QString kReceiptNoStandardCurrency = QStringLiteral("没有设置本位币!");

} // namespace ly
