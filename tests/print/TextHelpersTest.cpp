/*
 * Checks text cut and padded by display width, where a Chinese character takes two columns and an
 * ASCII one takes one, and table text cleaned of its separators.
 */
#include "print/PrintGrid.h"
#include "print/TextWidth.h"

#include <gtest/gtest.h>

using namespace ly;

TEST(TextWidth, FitAndPadCountChineseCharactersTwice)
{
    struct Case {
        QString text;
        int width;
        QString fitted;
        int kept;
    };
    // At width 4 the 中 would need columns 4 and 5, so the cut leaves 3.
    const Case fit[] = {
        {QStringLiteral("abc中文"), 5, QStringLiteral("abc中"), 5},
        {QStringLiteral("abc中文"), 4, QStringLiteral("abc"), 3},
        {QStringLiteral("abc中文"), 7, QStringLiteral("abc中文"), 7},
        {QStringLiteral("（全角）"), 5, QStringLiteral("（全"), 4},
    };
    for (const Case &c : fit) {
        QString t = c.text;
        EXPECT_EQ(FitToWidth(t, c.width), c.kept) << c.text.toStdString();
        EXPECT_EQ(t, c.fitted);
    }
    EXPECT_EQ(PadToWidth(QStringLiteral("ab中"), 6), QStringLiteral("ab中  "));
    // The leading blank goes before the padding is added.
    EXPECT_EQ(PadToWidth(QStringLiteral(" ab "), 4), QStringLiteral("ab  "));
    EXPECT_EQ(PadToWidth(QStringLiteral("abc中文"), 4), QStringLiteral("abc "));
    EXPECT_EQ(PadToWidth(QString(), 3), QStringLiteral("   "));
    EXPECT_EQ(DisplayWidth(PadToWidth(QStringLiteral("客户名称:深圳市某某电子"), 20)), 20);
}

TEST(PrintGrid, CleanTableText)
{
    QString t = QStringLiteral("a;b|c;");
    EXPECT_EQ(CleanTableText(t), QStringLiteral("a；bc；"));
    // The argument is changed too, not just the result.
    EXPECT_EQ(t, QStringLiteral("a；bc；"));
}
