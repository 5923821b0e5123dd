/*
 * Creates its receipts through the same store and posting classes that handle real ones, so their
 * checks apply here too. The sales context saves the receipts, while the manager's context audits
 * the first and posts its write-off. The order counts: the types are inserted before the receipts
 * that name them, and the audit comes before the open receipts are read for the write-off.
 */
#include "sales/receipts/ReceiptDemo.h"

#include "db/Connection.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/orders/SalesOrder.h"
#include "sales/receipts/WriteOff.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("receipt demo", o); }

// Filled by position, so the order must match the members of ReceiptContext.
ReceiptContext receiptContext(const SalesOrderContext &c)
{
    return {c.operatorCode, c.operatorName, c.businessDate, c.amountDecimals, c.amountWidth, c.priceWidth, c.priceDecimals};
}

} // namespace

void addDemoReceipts(Connection &conn, const SalesOrderContext &sales, const SalesOrderContext &manager)
{
    for (const auto &[code, name] : {std::pair{"01", "货款"}, std::pair{"02", "预收款"}, std::pair{"03", "订金"}})
        conn.insertRow(QStringLiteral("Xs_ReturnMoneyType"),
                       {{QStringLiteral("RMTCode"), QString::fromUtf8(code)}, {QStringLiteral("RMTname"), QString::fromUtf8(name)}});
    ReceiptStore store(conn, receiptContext(sales));
    // save() puts the new id into the draft only on success, so the id is read after the outcome
    // was checked.
    const auto receipt = [&](const char *type, const char *amount, const char *remark) {
        ReceiptDraft d;
        d.date = sales.businessDate.toString(Qt::ISODate);
        d.typeCode = QString::fromUtf8(type);
        d.customerCode = QStringLiteral("C001");
        d.amount = QString::fromLatin1(amount);
        d.remark = QString::fromUtf8(remark);
        d.maker = sales.operatorName;
        require(store.save(d));
        return d.id;
    };
    const long long paid = receipt("01", "5000", "电汇货款");
    require(ReceiptStore(conn, receiptContext(manager)).audit(paid));
    receipt("02", "2000", "预收下批货款");

    // The audited receipt written off against the first open lines it covers.
    WriteOffSide goods(true), money(false);
    goods.rows = openGoodsLines(conn, QStringLiteral("C001"));
    money.rows = openReceipts(conn, QStringLiteral("C001"));
    // Without an open receipt this is zero, the loop is skipped and row 0 of the empty money side
    // is not touched.
    Decimal left = money.rows.isEmpty() ? Decimal() : money.rows.first().limit;
    for (int i = 0; i < goods.rows.size() && left.sign() > 0; ++i) {
        const Decimal open = goods.rows.at(i).limit;
        if (open.sign() <= 0)
            continue;
        // Takes the smaller of the open amount and the money left: 5000 against lines of 3000 and
        // 4000 gives 3000, then 2000.
        goods.enterAmount(i, (open <= left ? open : left).toString());
        left -= goods.rows.at(i).amount;
    }
    if (!goods.total().isZero()) {
        money.enterAmount(0, goods.total().toString());
        require(WriteOffPosting(conn, {manager.operatorName, manager.businessDate, manager.businessDate.year(),
                                       manager.businessDate.month(), manager.amountDecimals})
                    .post(QStringLiteral("C001"), goods, money));
    }
}

} // namespace ly
