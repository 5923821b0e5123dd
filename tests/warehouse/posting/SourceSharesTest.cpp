// A source line's shares judged in stock units: the edges the stores'
// sequences do not reach on their own.
#include "warehouse/posting/SourceShares.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

// Checks how a source line's quantity is split over stock quantities and how much of it stays
// open, using exact decimals parsed from text. Both tests are tables of cases: `per` turns a
// conversion ratio into the callable that the functions under test use to go between the two
// units. The ratios, 7/3 and 3000, leave remainders at six places, so rounding mistakes show up in
// the expected figures.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// `con1` / `con2` stock units make one unit of the source.
SourceUnitConversion per(const char *con1, const char *con2)
{
    UnitFactors f;
    f.found = true;
    f.con1 = dec(con1);
    f.con2 = dec(con2);
    // The lambda holds its own copy of `f`, because the local is gone by the time the conversion
    // is called.
    return [f](const Decimal &q, UnitDirection direction) { return ConvertPurchaseQty(q, QStringLiteral("M3"), f, direction); };
}

} // namespace

TEST(SourceShares, TheLastPartTakesTheRemainderAndNoPartShortOfTheWholeShowsItDone)
{
    struct Case {
        const char *what;
        const char *con1, *con2;
        const char *quantity, *kept, *byOthers, *before; // SourceLineTaken
        std::vector<const char *> stock;
        int decimals;
        bool beyond;
        std::vector<const char *> shares;
    };
    // In the first case 6 × 7/3 makes 14 in stock and 12 + 2 reaches it, so the share is 6 -
    // 5.142858 = 0.857142, where converting 2 alone would round to 0.857143. 2999.9999 of 3000
    // would round to 1.000000 but must stay at 0.999999. The last two cases compare with `before`:
    // 2000 + 1000.5 exceeds 3000 but not 3001, so it is not reported as beyond, while 2000 +
    // 1001.5 is.
    const Case cases[] = {
        {"the seventh 2 of six trays", "7", "3", "6", "5.142858", "12", "12", {"2"}, -1, false, {"0.857142"}},
        {"the last of a reel in two lines", "3000", "1", "1", "0.666666", "2000", "2000", {"400", "600"}, 4, false,
         {"0.133333", "0.200001"}},
        {"a return's last red part", "7", "3", "-6", "-5.142858", "-12", "-12", {"-2"}, -1, false, {"-0.857142"}},
        {"all but a ten-thousandth of a reel", "3000", "1", "1", "0", "0", "0", {"2999.9999"}, 4, false, {"0.999999"}},
        {"a ten-thousandth beyond a reel", "3000", "1", "1", "1", "3000", "3000", {"0.0001"}, 4, true, {"0.000000"}},
        {"a line beyond its whole lowered, still beyond", "3000", "1", "1", "0.333333", "2000", "3001", {"1000.5"}, 4,
         false, {"0.666667"}},
        {"raised further beyond", "3000", "1", "1", "0.333333", "2000", "3001", {"1001.5"}, 4, true, {"0.666667"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVector<Decimal> stock;
        for (const char *q : c.stock)
            stock.append(dec(q));
        const SourceShares s = sourceSharesOf({dec(c.quantity), dec(c.kept), dec(c.byOthers), dec(c.before)}, stock,
                                              per(c.con1, c.con2), c.decimals);
        EXPECT_EQ(s.beyond, c.beyond);
        // Stops here on a count mismatch, since the loop below indexes both lists.
        ASSERT_EQ(s.shares.size(), qsizetype(c.shares.size()));
        for (size_t i = 0; i < c.shares.size(); ++i)
            EXPECT_EQ(s.shares[qsizetype(i)], dec(c.shares[i])) << i << ": " << s.shares[qsizetype(i)].toString().toStdString();
    }
}

TEST(SourceShares, WhatIsOpenIsTheWholeAtTheDecimalsLessWhatWasTaken)
{
    struct Case {
        const char *con1, *con2, *quantity, *taken;
        int decimals;
        const char *open;
    };
    // One unit at 7/3 is 2.3333 at four decimals and 2.333333 when decimals is -1. Taking 3001 of
    // 3000 leaves 0, not -1, and the same floor holds for returns: -14 less -2 leaves -12, less
    // -14 leaves 0.
    const Case cases[] = {
        {"7", "3", "1", "0", 4, "2.3333"},   {"7", "3", "1", "0", -1, "2.333333"}, {"3000", "1", "1", "2000", 4, "1000"},
        {"3000", "1", "1", "3000", 4, "0"},  {"3000", "1", "1", "3001", 4, "0"},   {"7", "3", "-6", "-2", 6, "-12"},
        {"7", "3", "-6", "-14", 6, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sourceOpenInStock(dec(c.quantity), dec(c.taken), per(c.con1, c.con2), c.decimals), dec(c.open))
            << c.con1 << "/" << c.con2 << " " << c.quantity << " less " << c.taken;
}
