#pragma once
#include "core/BillOutcome.h"
#include "core/FieldChecks.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrderLineRules.h"

#include <QString>
#include <QVector>
#include <functional>

namespace ly {

// What the delivery and the sales return (a delivery taken back) share of
// their line rules: the price and amount arithmetic, the number test of a
// cell and the duplicate material test. Each names its own columns.

inline const QString kConsignLineBadNumber = QStringLiteral("数据格式有误!");
inline const QString kConsignMaterialTwice = QStringLiteral("不能重复录入货物!");

// The codes of a line's priced columns.
struct LinePriceColumns {
    const char *quantity;       // what the amounts worked back to prices are divided by
    const char *pricedQuantity; // whose change prices the line at its prices
    const char *taxPrice;       // price with tax
    const char *tax;
    const char *whole;          // amount with tax
    const char *net;            // amount without tax
    const char *taxRate;        // a fraction, 0.13 for 13 per cent
    const char *netPrice;       // price without tax
    // Whether a price without tax is taken from a price with tax through a
    // factor (1 + tax rate) below zero, or only through a positive one.
    bool negativeFactorDivides;
};

// Recomputes the priced columns after the cell of `code` changed: the priced
// quantity gives the amounts at the line's prices; the price with tax and the
// price without tax give the amounts; the amount with tax and the amount
// without tax work back to the prices (nothing without a quantity). Each step
// reads the text the step before it wrote; amounts are written with
// `amountDecimals`, prices with `priceDecimals`. A factor of zero gives no
// price without tax (the cell keeps what it held).
template <class Line>
void recalcLinePrices(Line &l, const LinePriceColumns &c, QStringView code, int priceDecimals, int amountDecimals)
{
    const auto cell = [&l](const char *k) { return leadingDecimal(l.cell(QString::fromLatin1(k))); };
    const auto setAmount = [&l, amountDecimals](const char *k, const Decimal &v) {
        l.setCell(QString::fromLatin1(k), fixedText(v, amountDecimals));
    };
    const auto setPrice = [&l, priceDecimals](const char *k, const Decimal &v) {
        l.setCell(QString::fromLatin1(k), fixedText(v, priceDecimals));
    };
    const auto is = [code](const char *k) { return code == QLatin1String(k); };
    const Decimal q = cell(c.quantity);
    const Decimal onePlusRate = cell(c.taxRate) + Decimal(1);
    const auto taxFromTotals = [&] { setAmount(c.tax, cell(c.whole) - cell(c.net)); };
    const auto netPrice = [&] {
        if (c.negativeFactorDivides ? !onePlusRate.isZero() : onePlusRate.sign() > 0)
            setPrice(c.netPrice, cell(c.taxPrice) / onePlusRate);
    };
    // From the net amount: tax, price with tax, total.
    const auto fromNet = [&] {
        setAmount(c.tax, cell(c.net) * cell(c.taxRate));
        setPrice(c.taxPrice, onePlusRate * cell(c.netPrice));
        setAmount(c.whole, cell(c.tax) + cell(c.net));
    };

    if (is(c.pricedQuantity)) {
        const Decimal r = cell(c.pricedQuantity);
        setAmount(c.whole, cell(c.taxPrice) * r);
        setAmount(c.net, cell(c.netPrice) * r);
        taxFromTotals();
    } else if (is(c.taxPrice)) {
        setAmount(c.whole, cell(c.taxPrice) * q);
        netPrice();
        setAmount(c.net, cell(c.netPrice) * q);
        taxFromTotals();
    } else if (is(c.whole)) {
        if (q.isZero())
            return;
        setPrice(c.taxPrice, cell(c.whole) / q);
        netPrice();
        setAmount(c.net, cell(c.netPrice) * q);
        taxFromTotals();
    } else if (is(c.net)) {
        if (q.isZero())
            return;
        setPrice(c.netPrice, cell(c.net) / q);
        fromNet();
    } else if (is(c.netPrice)) {
        setAmount(c.net, cell(c.netPrice) * q);
        fromNet();
    }
}

// The refusal of a negative value in one of the priced cells, "" for a cell
// that is none of them.
QString negativePriceMessage(const LinePriceColumns &columns, QStringView code);

// The number test of a cell typed as `text`: refused with `negative` below
// zero, then by `bound` (given the value; none for no bound), then with
// "数据格式有误!" when it does not read as a number. An empty cell passes.
BillOutcome checkNumberCell(const QString &text, const QString &negative,
                            const std::function<BillOutcome(const Decimal &)> &bound = {});

// Whether a line other than `index` holds the material typed as `typed`,
// whose code is `number`: a material occurs once per document, whether typed
// by code or by name.
template <class Line>
bool materialTypedTwice(const QVector<Line> &lines, int index, const QString &typed, const QString &number)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString other = lines.at(i).cell(u"001").trimmed();
        if (i != index && !other.isEmpty() &&
            (other == typed || other.compare(number, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

} // namespace ly
