/*
 * Builds the four invoice kinds and does the arithmetic on invoice lines. A bill code, or a stored
 * type and flag, leads to one of four shared constant objects. The line functions keep no state
 * between calls: one tests a cell's text, one derives the dependent numbers in place, one divides
 * an amount over delivery lines. Results are rounded step by step, so the order of the steps can
 * decide the last digit.
 */
#include "sales/InvoiceKind.h"

#include "core/FieldChecks.h"

namespace ly {

namespace {

InvoiceKind makeKind(const char *billCode, int type, int red, const char *form, int fields, int enterLimit)
{
    InvoiceKind k;
    k.billCode = QString::fromLatin1(billCode);
    k.invoiceType = type;
    k.returnFlag = red;
    k.formName = QString::fromLatin1(form);
    // The rights are built from the form name, so "Xs_I_InvoiceBill" gives "Xs_I_InvoiceBillEdit";
    // renaming a form renames its rights too.
    k.rightEdit = k.formName + QStringLiteral("Edit");
    k.rightCheck = k.formName + QStringLiteral("Check");
    k.rightVoid = k.formName + QStringLiteral("Zf");
    k.sign = red ? -1 : 1;
    k.headerFields = fields;
    k.enterLimit = enterLimit;
    k.pickReturns = red != 0;
    k.pickerTitle = red ? QStringLiteral("选择退货单") : QStringLiteral("选择发货单");
    k.savedText = QStringLiteral("单据存盘完毕! 发票单号:");
    return k;
}

} // namespace

const InvoiceKind &ordinaryInvoice()
{
    // Built on the first call and kept until the program ends, so a window may hold the reference
    // for its whole life.
    static const InvoiceKind k = makeKind("1404", 0, 0, "Xs_I_InvoiceBill", 16, 18);
    return k;
}

const InvoiceKind &redOrdinaryInvoice()
{
    static const InvoiceKind k = makeKind("1405", 0, 1, "Xs_I_RedInvoice", 16, 18);
    return k;
}

const InvoiceKind &specialInvoice()
{
    static const InvoiceKind k = makeKind("1406", 1, 0, "Xs_I_UseInvoice", 17, 17);
    return k;
}

const InvoiceKind &redSpecialInvoice()
{
    static const InvoiceKind k = makeKind("1407", 1, 1, "Xs_I_UseRedInvoice", 17, 17);
    return k;
}

const InvoiceKind *invoiceKindOf(QStringView billCode)
{
    // The comparison is case-sensitive, and an unknown code ends in nullptr, which the caller has
    // to test.
    for (const InvoiceKind *k : {&ordinaryInvoice(), &redOrdinaryInvoice(), &specialInvoice(), &redSpecialInvoice()})
        if (k->billCode == billCode)
            return k;
    return nullptr;
}

const InvoiceKind &invoiceKindOf(int invoiceType, int returnFlag)
{
    if (invoiceType != 0)
        return returnFlag != 0 ? redSpecialInvoice() : specialInvoice();
    return returnFlag != 0 ? redOrdinaryInvoice() : ordinaryInvoice();
}

void recalcInvoiceLine(InvoiceLineNumbers &l, QStringView code, int priceDecimals, int amountDecimals)
{
    const auto amount = [amountDecimals](const Decimal &v) { return v.rounded(amountDecimals); };
    const auto price = [priceDecimals](const Decimal &v) { return v.rounded(priceDecimals); };
    const Decimal onePlusRate = Decimal(1) + l.taxRate;
    const auto netPriceFromGross = [&] {
        if (!onePlusRate.isZero())
            l.unitPrice = price(l.taxUnitPrice / onePlusRate);
    };
    // With quantity 3, price 10 and rate 0.13 at two decimals: total 30.00, net price 8.85, net
    // amount 26.55, tax 3.45.
    if (code == u"006") {
        l.wholeMoney = amount(l.quantity * l.taxUnitPrice);
        netPriceFromGross();
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.wholeMoney - l.invoiceMoney);
    } else if (code == u"007") {
        if (l.quantity.isZero())
            return;
        l.taxUnitPrice = price(l.wholeMoney / l.quantity);
        // Must follow the line above, because it divides the new price with tax. The typed total
        // stays: 100 over 3 gives 33.33, and the cent lost in the price is not taken off the
        // total.
        netPriceFromGross();
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.wholeMoney - l.invoiceMoney);
    } else if (code == u"010") {
        if (l.quantity.isZero())
            return;
        l.unitPrice = price(l.invoiceMoney / l.quantity);
        // Here the tax comes from the net amount and the total is their sum, so total = net + tax
        // holds exactly in this direction too.
        l.taxMoney = amount(l.invoiceMoney * l.taxRate);
        l.taxUnitPrice = price(onePlusRate * l.unitPrice);
        l.wholeMoney = amount(l.taxMoney + l.invoiceMoney);
    } else if (code == u"012") {
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.invoiceMoney * l.taxRate);
        l.taxUnitPrice = price(onePlusRate * l.unitPrice);
        l.wholeMoney = amount(l.taxMoney + l.invoiceMoney);
    }
}

std::optional<QString> invoiceCellRefusal(QStringView code, const QString &text)
{
    QString negative;
    if (code == u"006")
        negative = QStringLiteral("含税单价必须大于等于0!");
    else if (code == u"007")
        negative = QStringLiteral("总金额必须大于等于0!");
    else if (code == u"010")
        negative = QStringLiteral("无税金额必须大于等于0!");
    else if (code == u"012")
        negative = QStringLiteral("不含税单价必须大于等于0!");
    else
        return std::nullopt;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The sign is tested before the format, so a text failing both tests gets the column's own
    // message.
    if (leadingDecimal(t).sign() < 0)
        return negative;
    if (!Decimal::parse(t))
        return QStringLiteral("数据格式有误!");
    return std::nullopt;
}

QVector<Decimal> splitByQuantity(const Decimal &total, const QVector<Decimal> &quantities, int decimals)
{
    QVector<Decimal> shares;
    shares.reserve(quantities.size());
    Decimal sum;
    for (const Decimal &q : quantities)
        sum += q;
    Decimal given;
    for (int i = 0; i < quantities.size(); ++i) {
        Decimal share;
        // The last share absorbs the rounding: 100 over quantities 1, 1, 1 at two decimals gives
        // 33.33, 33.33, 33.34. If the quantities sum to zero, the division is skipped and the last
        // line takes the whole total.
        if (i == quantities.size() - 1)
            share = total - given;
        else if (!sum.isZero())
            share = (total * quantities.at(i) / sum).rounded(decimals);
        shares.append(share);
        given += share;
    }
    return shares;
}

} // namespace ly
