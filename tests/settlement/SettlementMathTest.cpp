/*
 * Tests the settlement arithmetic and the checks on a hand settlement with plain values, needing
 * no database or window. Numbers are written as text and read into decimals, so results are
 * compared digit for digit and not through floating point. The first tests convert quantities to
 * stock units and build match keys from them, spread money over lines and derive a unit price. The
 * last test starts from one valid hand settlement, changes it case by case and compares the
 * refusal each change brings.
 */
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementMath.h"

#include <gtest/gtest.h>

using ly::Decimal;

namespace {

Decimal d(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

QStringList texts(const QVector<Decimal> &v)
{
    QStringList out;
    for (const Decimal &x : v)
        out << x.toString();
    return out;
}

} // namespace

TEST(SettlementMath, MatchKeysCarrySixDecimalsAndFoldCase)
{
    struct Case {
        const char *qty, *con1, *con2, *key;
    };
    // The quantity is multiplied by con1 and divided by con2: 0.0125 x 1000 / 1 gives 12.5, the
    // same key as 12.5 at 1 to 1, and 3 x 1 / 4 gives 0.75. The endless 1 / 3 is cut to 0.333333.
    for (const Case &c : {Case{"12.5", "1", "1", "s1#m1$12.500000"}, Case{"0.0125", "1000", "1", "s1#m1$12.500000"},
                          Case{"12.4", "1", "1", "s1#m1$12.400000"}, Case{"3", "1", "4", "s1#m1$0.750000"},
                          Case{"1", "1", "3", "s1#m1$0.333333"}}) {
        const auto stock = ly::toStockUnits(d(c.qty), d(c.con1), d(c.con2));
        ASSERT_TRUE(stock.has_value());
        // The codes go in with stray spaces and mixed case, so the expected key shows both trimmed
        // and in lower case.
        EXPECT_EQ(ly::settlementMatchKey(QStringLiteral(" S1 "), QStringLiteral("m1 "), stock->rounded(6)),
                  QString::fromLatin1(c.key))
            << c.qty << " x " << c.con1 << "/" << c.con2;
    }
    EXPECT_NE(ly::settlementMatchKey(QStringLiteral("S1"), QStringLiteral("M1"), d("12.5")),
              ly::settlementMatchKey(QStringLiteral("S1"), QStringLiteral("M1"), d("12.4")));
    // Each direction has its own divisor, con2 towards stock units and con1 towards purchase
    // units. A divisor of 0 gives no value, so callers must test the result before using it.
    EXPECT_FALSE(ly::toStockUnits(d("1"), d("1"), d("0")).has_value());
    EXPECT_FALSE(ly::toPurchaseUnits(d("1"), d("0"), d("1")).has_value());
    // A reasonable waste of 500 stock units of a material of 1000 a purchase unit is kept as 0.5.
    EXPECT_EQ(ly::toPurchaseUnits(d("500"), d("1000"), d("1"))->toString(), QStringLiteral("0.5"));
}

TEST(SettlementMath, SpreadingRoundsAndPutsTheRemainderWhereAsked)
{
    struct Case {
        const char *total;
        QVector<Decimal> weights;
        ly::RemainderOn on;
        QStringList shares;
    };
    // Three equal shares of 100 round to 33.33 and add up to 99.99; the missing 0.01 goes to the
    // first or last line as asked, so the shares add up to the total again.
    const QVector<Case> cases{
        {"100", {d("1"), d("1"), d("1")}, ly::RemainderOn::First, {"33.34", "33.33", "33.33"}},
        {"100", {d("1"), d("1"), d("1")}, ly::RemainderOn::Last, {"33.33", "33.33", "33.34"}},
        {"10", {d("3"), d("1")}, ly::RemainderOn::First, {"7.5", "2.5"}},
        {"0", {d("3"), d("1")}, ly::RemainderOn::First, {"0", "0"}},            // no charges: every share 0
        {"5", {d("0"), d("0")}, ly::RemainderOn::First, {"5", "0"}},            // weights of 0: all on the remainder line
        {"-9.99", {d("-1"), d("-2")}, ly::RemainderOn::Last, {"-3.33", "-6.66"}}, // red lines
    };
    for (const Case &c : cases)
        EXPECT_EQ(texts(ly::spreadByWeights(d(c.total), c.weights, 2, c.on)), c.shares) << c.total;
    EXPECT_TRUE(ly::spreadByWeights(d("1"), {}, 2, ly::RemainderOn::First).isEmpty());
}

TEST(SettlementMath, SettledPriceIsMoneyOverQuantityOrTheMoneyAlone)
{
    // 100 / 3 is rounded to the four decimals asked for. With quantity 0 there is nothing to
    // divide by, and the money itself comes back.
    EXPECT_EQ(ly::settledPrice(d("100"), d("3"), 4).toString(), QStringLiteral("33.3333"));
    EXPECT_EQ(ly::settledPrice(d("12.5"), d("0"), 4).toString(), QStringLiteral("12.5"));
}

TEST(SettlementMath, HandChecksFollowTheSettlementType)
{
    ly::HandSettlement goods;
    goods.type = QStringLiteral("1-货物及费用结算");
    // The net quantity is 10 - 0.5 - 0.5 = 9, which equals the receipt below. The space before the
    // second waste and the p1 against P1 must not matter.
    goods.goods = {{1, 1, QStringLiteral("P1"), d("10"), QStringLiteral("0.5"), QStringLiteral(" 0.5"), QString()}};
    goods.receipts = {{{7, 1}, QStringLiteral("p1"), d("9")}};
    EXPECT_TRUE(ly::checkHandSettlement(goods, 4));

    struct Case {
        const char *what;
        std::function<void(ly::HandSettlement &)> change;
        QString message; // empty: silent
    };
    const QVector<Case> cases{
        {"no type", [](auto &s) { s.type.clear(); }, ly::kHandNoType},
        {"type 4", [](auto &s) { s.type = QStringLiteral("4"); }, QString()},
        {"empty grid", [](auto &s) { s.goods.clear(); s.receipts.clear(); }, ly::kHandNeedBoth},
        {"quantities differ at the decimals", [](auto &s) { s.receipts[0].quantity = d("9.0001"); }, ly::kHandNeedBoth},
        {"net quantity 0", [](auto &s) { s.goods[0].reasonableWaste = QStringLiteral("9.5"); s.receipts[0].quantity = d("0"); },
         ly::kHandNeedBoth},
        // A typed waste is read exactly or refused, never taken as 1 or 0.
        {"waste 1e15", [](auto &s) { s.goods[0].reasonableWaste = QStringLiteral("1e15"); },
         QStringLiteral("合理损耗数量必须为数字!")},
        {"waste abc", [](auto &s) { s.goods[0].unreasonableWaste = QStringLiteral("abc"); },
         QStringLiteral("非合理损耗数量必须为数字!")},
        {"waste money of 40 digits",
         [](auto &s) { s.goods[0].unreasonableWasteMoney = QString(40, u'9'); },
         QStringLiteral("非合理损耗金额必须为数字!")},
        {"receipt of another material", [](auto &s) { s.receipts.append({{7, 2}, QStringLiteral("P2"), d("1")}); },
         ly::kHandNeedBoth},
        {"type 2 with charges",
         [](auto &s) { s.type = QStringLiteral("2"); s.charges = {{1, 2, QStringLiteral("W1"), QStringLiteral("P1")}}; },
         ly::kHandChargesPresent},
        {"type 3 with goods", [](auto &s) { s.type = QStringLiteral("3"); }, ly::kHandChargesOnly},
        {"type 3 without charges",
         [](auto &s) { s.type = QStringLiteral("3"); s.goods.clear(); s.receipts.clear(); }, ly::kHandNoCharges},
        {"type 3 charge without material",
         [](auto &s) {
             s.type = QStringLiteral("3");
             s.goods.clear();
             s.receipts.clear();
             s.charges = {{1, 2, QStringLiteral("W1"), QStringLiteral(" ")}};
         },
         ly::kHandChargeNeedsTarget},
    };
    for (const Case &c : cases) {
        // Each case changes a fresh copy, so no change carries over into the next case.
        ly::HandSettlement s = goods;
        c.change(s);
        const ly::BillOutcome o = ly::checkHandSettlement(s, 4);
        // A refusal can come without a message, as for type 4, so the outcome and its text are
        // checked separately.
        EXPECT_FALSE(o) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
    }
    // Within the quantity decimals the window lets it pass; the store compares again under its locks.
    ly::HandSettlement close = goods;
    // At four decimals 9.00004 rounds to 9.0000 and equals the net 9, while the 9.0001 used above
    // still differs.
    close.receipts[0].quantity = d("9.00004");
    EXPECT_TRUE(ly::checkHandSettlement(close, 4));
}
