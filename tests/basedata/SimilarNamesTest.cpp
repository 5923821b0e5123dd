#include "basedata/BaseRecords.h"
#include "basedata/SimilarNames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ly;

// The examples of the two files: pieces of three characters for customers,
// single characters for suppliers, listed when the share is strictly above
// the option.
TEST(SimilarNames, SharesAndThresholds)
{
    struct Case {
        const char *newName;
        const char *other;
        int piece;
        double threshold;
        double share;
        bool listed;
    };
    const Case cases[] = {
        {"ABCD", "XBCDY", 3, 60, 75, true},       // ABC no, BCD, CD, D yes
        {"ABCD", "XBCDY", 3, 80, 75, false},
        {"ABCD", "XABCY", 3, 20, 25, true},       // only ABC
        {"ABCD", "XABCY", 3, 25, 25, false},      // equal is not above
        {"电子", "深圳电子有限公司", 3, 99, 100, true}, // a whole name inside another
        {"华", "中华", 3, 99.9, 100, true},         // one character, one piece
        {"ABCD", "ABCD", 3, 100, 100, false},     // 100 or more lists nothing
        {"ABCD", "WXYZ", 3, -1, 0, true},         // below zero lists every name
        {"abcd", "ABCD", 3, 0, 0, false},         // case counts
        {"ABCD", "ABXY", 1, 60, 50, false},
        {"ABCD", "ABCX", 1, 60, 75, true},
        {"AAB", "XA", 1, 66, 200.0 / 3, true},    // a repeated character counts twice
        {"AB", "a long name with A and B", 1, 99, 100, true},
        {"abc", "ABC", 1, 0, 0, false},
        {"A B", "X Y", 1, 30, 100.0 / 3, true},   // an inner blank is a character
        {"  AB  ", "A", 1, 49, 50, true},         // outer blanks are not
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.newName) + " / " + c.other);
        const QString n = QString::fromUtf8(c.newName), o = QString::fromUtf8(c.other);
        EXPECT_NEAR(similarityPercent(n, o, c.piece), c.share, 1e-9);
        EXPECT_EQ(similarNames(n, {o}, c.piece, c.threshold), c.listed ? QStringList{o.trimmed()} : QStringList{});
    }
    // An empty name is similar to nothing, whatever the option.
    EXPECT_TRUE(similarNames(QStringLiteral("  "), {QStringLiteral("A")}, 3, -100).isEmpty());
    // Names are listed in the order given, trimmed.
    EXPECT_EQ(similarNames(QStringLiteral("AB"), {QStringLiteral(" ZAB "), QStringLiteral("Q"), QStringLiteral("AB")}, 3, 50),
              (QStringList{QStringLiteral("ZAB"), QStringLiteral("AB")}));
}

// The names holding one of the filter's pieces include every similar name,
// so comparing only them lists what comparing all lists.
TEST(SimilarNames, FilterKeepsEverySimilarName)
{
    const QStringList others{QStringLiteral("星河微电子科技有限公司"), QStringLiteral("星河微电子"), QStringLiteral("河微电子科技"),
                             QStringLiteral("华东贸易商行12"), QStringLiteral("科技有限公司"), QStringLiteral(" ABCD "),
                             QStringLiteral("XBCDY"), QStringLiteral("AB"), QStringLiteral("A\"B*C OR D"), QStringLiteral("")};
    const QStringList names{QStringLiteral("星河微电子科技有限公司"), QStringLiteral("  星河微电子 "), QStringLiteral("ABCD"),
                            QStringLiteral("AB"), QStringLiteral("A\"B*C OR D"), QStringLiteral("AAAAAA")};
    for (const QString &name : names)
        for (const int piece : {3, 1})
            for (const double threshold : {-1.0, 0.0, 33.3, 60.0, 75.0, 99.9, 100.0}) {
                const SimilarNameFilter f = similarNameFilter(name, piece, threshold);
                const QStringList all = similarNames(name, others, piece, threshold);
                SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(name).arg(piece).arg(threshold).toStdString());
                if (f.none) {
                    EXPECT_TRUE(all.isEmpty());
                    continue;
                }
                if (f.everyName)
                    continue;
                QStringList holding;
                for (const QString &o : others)
                    if (std::any_of(f.pieces.begin(), f.pieces.end(), [&](const QString &p) { return o.contains(p); }))
                        holding.append(o);
                for (const QString &p : f.pieces)
                    EXPECT_EQ(p.size(), piece);
                EXPECT_EQ(similarNames(name, holding, piece, threshold), all);
            }
    // Nothing to narrow by: a share of nothing found counts, or the name is
    // too short for a whole piece.
    EXPECT_TRUE(similarNameFilter(QStringLiteral("ABCD"), 3, -1).everyName);
    EXPECT_TRUE(similarNameFilter(QStringLiteral("AB"), 3, 60).everyName);
    EXPECT_TRUE(similarNameFilter(QStringLiteral("ABCD"), 3, 100).none);
    EXPECT_TRUE(similarNameFilter(QStringLiteral(" "), 3, -1).none);
    // Ten pieces at 60: seven needed, so one of any four (the whole ones first).
    EXPECT_EQ(similarNameFilter(QStringLiteral("0123456789"), 3, 60).pieces,
              (QStringList{QStringLiteral("012"), QStringLiteral("123"), QStringLiteral("234"), QStringLiteral("345")}));
}

TEST(SimilarNames, OptionValueAndQuestion)
{
    EXPECT_EQ(similarShareOf(QString(), false), kDefaultSimilarShare);
    EXPECT_EQ(similarShareOf(QStringLiteral("  "), true), kDefaultSimilarShare);
    EXPECT_EQ(similarShareOf(QStringLiteral("abc"), true), 0);
    EXPECT_EQ(similarShareOf(QStringLiteral(" 62.5%"), true), 62.5);
    EXPECT_EQ(similarShareOf(QStringLiteral("-10"), true), -10);

    EXPECT_EQ(similarNamesQuestion(QStringLiteral("客户"), {QStringLiteral("甲公司"), QStringLiteral("乙公司")}),
              QStringLiteral("存在相似的客户名称:\n        甲公司     \n        乙公司     \n要继续吗?"));
}

TEST(BaseRecords, LeadingNumbersAndTypedDates)
{
    EXPECT_EQ(leadingDecimal(QStringLiteral("12abc")), Decimal(12));
    EXPECT_EQ(leadingDecimal(QStringLiteral("abc")), Decimal(0));
    EXPECT_EQ(leadingDecimal(QString()), Decimal(0));
    EXPECT_EQ(leadingDecimal(QStringLiteral(" -3.25x")), *Decimal::parse(u"-3.25"));
    EXPECT_EQ(leadingDecimal(QStringLiteral(".5")), *Decimal::parse(u"0.5"));
    EXPECT_EQ(leadingDecimal(QStringLiteral("7.")), Decimal(7));

    EXPECT_EQ(typedDate(QStringLiteral("2024/5/1")), QDate(2024, 5, 1));
    EXPECT_EQ(typedDate(QStringLiteral(" 2024-02-29 ")), QDate(2024, 2, 29));
    EXPECT_FALSE(typedDate(QStringLiteral("2023-02-30")).isValid());
    EXPECT_FALSE(typedDate(QStringLiteral("next week")).isValid());
    EXPECT_FALSE(typedDate(QString()).isValid());
}
