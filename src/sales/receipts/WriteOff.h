#pragma once
#include "core/BillOutcome.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace ly {

class Connection;

// Writing off a customer's receipts against its delivery and return lines:
// the two sides the write-off window shows, the rules by which rows are
// chosen and amounts entered, and the posting that stores one balanced
// write-off (bill code "1409") in one transaction.

// One row of either side. Goods: a delivery or return line (id its header,
// lineId the line), limit its open amount (capitalwhole - capreturnmoney).
// Receipts: an audited receipt (id), limit its remaining money.
struct WriteOffRow {
    long long id = 0;
    long long lineId = 0;
    QString number;   // delivery / receipt number
    QString wareCode; // goods only
    QDate date;
    QString whName;
    Decimal whole; // line amount / receipt amount, standard currency
    Decimal limit;
    Decimal amount; // written off now; 0 shows empty
    bool chosen = false;
    bool settleAll = false; // goods only
};

// One grid's rows and its rules. Every amount has the sign of its row's
// limit and is never larger in absolute value; a row is chosen exactly when
// its amount is not 0 (or, on the goods side, when it is to be settled).
class WriteOffSide {
public:
    explicit WriteOffSide(bool goods = true) : goods_(goods) {}
    bool isGoods() const { return goods_; }
    QVector<WriteOffRow> rows;

    // The sum of the chosen rows' amounts.
    Decimal total() const;
    bool isChosen(int row) const;
    // The double-click on a row outside the amount and settle-all columns:
    // choose it with its whole limit, or clear it.
    void toggle(int row);
    // The double-click on the settle-all cell (goods): flips the mark only.
    void flipSettleAll(int row);
    void selectAll();
    void clearAll();
    // The end of an amount edit with the typed text: signed like the limit
    // and capped by it (the whole limit settles the line); 0 or empty clears
    // the row. False for a text that is no number: the row is cleared, its
    // marks too (the caller says "数据格式有误!").
    bool enterAmount(int row, const QString &text);

private:
    void clear(WriteOffRow &r);
    bool goods_ = true;
};

inline const QString kWriteOffBadNumber = QStringLiteral("数据格式有误!");

// The customer's open lines: audited, not settled, return lines and
// credit-sale lines that need no delivery receipt or whose receipt is back;
// by date, header and line.
QVector<WriteOffRow> openGoodsLines(Connection &conn, const QString &customer);
// The customer's audited receipts with remaining money, by entry date and id.
QVector<WriteOffRow> openReceipts(Connection &conn, const QString &customer);

struct WriteOffContext {
    QString operatorName;
    QDate businessDate;
    int accYear = 0;
    int accPeriod = 0;
    int amountDecimals = 2;
    // Whose customer range the documents written off keep to
    // (operatorCustomerFlag); empty: a code without an operator row, whom
    // the range does not hold.
    QString operatorCode = {};
};

class WriteOffPosting {
public:
    WriteOffPosting(Connection &conn, WriteOffContext ctx);
    // Posts the chosen rows of both sides for `customer`. Refuses, writing
    // nothing, when nothing is chosen or the chosen amounts (summed here, at
    // the amount decimals) differ. Inside one transaction: the sales period
    // of accYear/accPeriod, which the write-off is booked in, share-locked
    // and still open (else the sales period guard's refusal); delivery headers,
    // lines and receipts locked in key order, a delivery or receipt whose
    // customer is outside the operator's range refused as
    // kCustomerOutOfRangeMessage, each chosen amount checked
    // against what is still open, then the rows written and the running
    // money moved by relative updates. `code` gets the write-off number.
    BillOutcome post(const QString &customer, const WriteOffSide &goods, const WriteOffSide &receipts,
                     QString *code = nullptr);

private:
    Connection &conn_;
    WriteOffContext ctx_;
};

inline const QString kWriteOffNothingChosen = QStringLiteral("请选定核销数据!");
inline const QString kWriteOffUnbalanced = QStringLiteral("货单金额与回款金额不符!");
inline const QString kWriteOffDone = QStringLiteral("单据核销完毕! ");
inline const QString kWriteOffFailed = QStringLiteral("核销过程中出现未知错误,程序自动恢复保存前状态!");
// Another workstation wrote off or changed a chosen row since the window was filled.
QString writeOffChangedMessage(const QString &number);

} // namespace ly
