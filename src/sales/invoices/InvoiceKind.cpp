/*
 * Builds the four invoice kinds as shared constants and holds the arithmetic and cell checks for
 * invoice lines. A kind starts from common values derived from its form name and red flag, and is
 * then adjusted where its window differs. Other code finds a kind by bill code or by the stored
 * type and flag, and reads its sign, rights, field positions and column codes instead of branching
 * on the window. The line functions keep no state: they work on the numbers passed in.
 */
#include "sales/invoices/InvoiceKind.h"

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
    // The right codes are built from the form name, so "Xs_I_RedInvoice" gives
    // "Xs_I_RedInvoiceEdit". Renaming a form here also renames its three rights.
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
    // Built on the first call and kept until the program ends, so callers may hold its address, as
    // the invoice lists do.
    static const InvoiceKind k = makeKind("1404", 0, 0, "Xs_I_InvoiceBill", 16, 18);
    return k;
}

const InvoiceKind &redOrdinaryInvoice()
{
    static const InvoiceKind k = [] {
        InvoiceKind r = makeKind("1405", 0, 1, "Xs_I_RedInvoice", 15, 18);
        // This window has 15 header fields, 0 to 14, so the default position 15 does not exist
        // here.
        r.fields.collection = -1;
        r.minusIsNegative = true;
        return r;
    }();
    return k;
}

// The special VAT windows: the printed VAT number after the invoice number,
// the customer's tax number after the rate, no collection field; their grid
// puts the material code last.
static InvoiceKind special(const char *billCode, int red, const char *form)
{
    // The printed number at 2 moves the customer to the rate up by one place. The tax number at 13
    // moves the remark, maker and checker up by two, which gives 17 fields, 0 to 16.
    InvoiceKind k = makeKind(billCode, 1, red, form, 17, 16);
    k.savedText = QStringLiteral("单据存盘完毕 发票单号:");
    k.plainTexts = true;
    k.importsIssued = true;
    InvoiceFieldMap &f = k.fields;
    f.specialNumber = 2;
    f.customer = 3;
    f.address = 4;
    f.sellType = 5;
    f.dept = 6;
    f.person = 7;
    f.bank = 8;
    f.bankAccount = 9;
    f.pay = 10;
    f.currency = 11;
    f.rate = 12;
    f.taxCode = 13;
    f.remark = 14;
    f.maker = 15;
    f.checker = 16;
    f.collection = -1;
    // The codes stand in the order of InvoiceColumn, not of the grid: Material is "013", Name
    // "001", Quantity "004" and TaxPrice "011". A new column must take the same place in both.
    k.columns.codes = {"013", "001", "002", "003", "004", "011", "009", "007", "008", "006", "010", "005", "012"};
    return k;
}

const InvoiceKind &specialInvoice()
{
    static const InvoiceKind k = special("1406", 0, "Xs_I_UseInvoice");
    return k;
}

const InvoiceKind &redSpecialInvoice()
{
    static const InvoiceKind k = special("1407", 1, "Xs_I_UseRedInvoice");
    return k;
}

const InvoiceKind *invoiceKindOf(QStringView billCode)
{
    for (const InvoiceKind *k : {&ordinaryInvoice(), &redOrdinaryInvoice(), &specialInvoice(), &redSpecialInvoice()})
        if (k->billCode == billCode)
            return k;
    // An unknown code gives null, so callers must test the result; the lookup by type and flag
    // always finds a kind.
    return nullptr;
}

const InvoiceKind &invoiceKindOf(int invoiceType, int returnFlag)
{
    if (invoiceType != 0)
        return returnFlag != 0 ? redSpecialInvoice() : specialInvoice();
    return returnFlag != 0 ? redOrdinaryInvoice() : ordinaryInvoice();
}

void recalcInvoiceLine(InvoiceLineNumbers &l, InvoiceColumn edited, int priceDecimals, int amountDecimals)
{
    const auto amount = [amountDecimals](const Decimal &v) { return v.rounded(amountDecimals); };
    const auto price = [priceDecimals](const Decimal &v) { return v.rounded(priceDecimals); };
    const Decimal onePlusRate = Decimal(1) + l.taxRate;
    const auto netPriceFromGross = [&] {
        if (!onePlusRate.isZero())
            l.unitPrice = price(l.taxUnitPrice / onePlusRate);
    };
    // A quantity edit only chooses which branch below does the work, which is why the next test is
    // a new if and not an else.
    if (edited == InvoiceColumn::Quantity) {
        if (l.taxUnitPrice.isZero() && l.unitPrice.isZero()) {
            if (l.quantity.isZero())
                return;
            edited = InvoiceColumn::Net;
        } else {
            edited = InvoiceColumn::TaxPrice;
        }
    }
    // With quantity 3, price 10, rate 0.13 and two decimals: total 30, net price 8.85, net amount
    // 26.55, tax 3.45. The tax is a difference, so net and tax add up to the total.
    if (edited == InvoiceColumn::TaxPrice) {
        l.wholeMoney = amount(l.quantity * l.taxUnitPrice);
        netPriceFromGross();
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.wholeMoney - l.invoiceMoney);
    } else if (edited == InvoiceColumn::Whole) {
        if (l.quantity.isZero())
            return;
        // The typed total stays as it is even when the rounded price does not multiply back to it:
        // 100 over 3 gives a price of 33.33.
        l.taxUnitPrice = price(l.wholeMoney / l.quantity);
        netPriceFromGross();
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.wholeMoney - l.invoiceMoney);
    } else if (edited == InvoiceColumn::Net) {
        if (l.quantity.isZero())
            return;
        l.unitPrice = price(l.invoiceMoney / l.quantity);
        // Here the tax comes from the net amount and the total is their sum. A net amount of 100
        // for 3 pieces at 0.13 gives a tax of 13 and a total of 113.
        l.taxMoney = amount(l.invoiceMoney * l.taxRate);
        l.taxUnitPrice = price(onePlusRate * l.unitPrice);
        l.wholeMoney = amount(l.taxMoney + l.invoiceMoney);
    } else if (edited == InvoiceColumn::Price) {
        // Nothing is divided by the quantity, so a line without quantity still gets its price with
        // tax, and amounts of zero.
        l.invoiceMoney = amount(l.quantity * l.unitPrice);
        l.taxMoney = amount(l.invoiceMoney * l.taxRate);
        l.taxUnitPrice = price(onePlusRate * l.unitPrice);
        l.wholeMoney = amount(l.taxMoney + l.invoiceMoney);
    }
}

std::optional<QString> invoiceCellRefusal(InvoiceColumn column, const QString &text, bool plainTexts,
                                          bool minusIsNegative)
{
    QString negative;
    if (column == InvoiceColumn::TaxPrice)
        negative = QStringLiteral("含税单价必须大于等于0");
    else if (column == InvoiceColumn::Whole)
        negative = QStringLiteral("总金额必须大于等于0");
    else if (column == InvoiceColumn::Net)
        negative = QStringLiteral("无税金额必须大于等于0");
    else if (column == InvoiceColumn::Price)
        negative = QStringLiteral("不含税单价必须大于等于0");
    else
        return std::nullopt;
    negative += plainTexts ? QStringLiteral("  ") : QStringLiteral("!");
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<Decimal> value = Decimal::parse(t);
    // The sign is tested before the format, so with minusIsNegative "-x" is refused as negative
    // and not as a malformed number. A text that parses to zero is exempt from that rule.
    if (leadingDecimal(t).sign() < 0 || (minusIsNegative && t.startsWith(u'-') && !(value && value->isZero())))
        return negative;
    if (!value)
        return QStringLiteral("数据格式有误!");
    return std::nullopt;
}

QString invoiceDateRefusal(const InvoiceKind &kind, const QDate &today)
{
    QString message = invalidDateMessage(today);
    if (kind.plainTexts)
        message.replace(QStringLiteral("日期!("), QStringLiteral("日期("));
    return message;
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
        // The last share is tested first, so it takes the remainder even when the quantities sum
        // to zero and the other shares stay zero. Splitting 100 over three equal quantities with
        // two decimals gives 33.33, 33.33 and 33.34.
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
