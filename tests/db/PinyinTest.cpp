#include "db/Gbk.h"
#include "db/Pinyin.h"

#include <QTextCodec>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The character whose GBK code is `code`, through the codec itself.
QString gbkChar(quint16 code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    return QTextCodec::codecForName("GBK")->toUnicode(bytes, 2);
}

} // namespace

TEST(Gbk, CodesOfOneAndTwoByteCharactersAndNoneOutsideTheCodePage)
{
    EXPECT_EQ(gbkCode(U'a'), quint16(0x61));
    EXPECT_EQ(gbkCode(U'中'), quint16(0xD6D0));
    EXPECT_EQ(gbkCode(U'啊'), quint16(0xB0A1));
    EXPECT_EQ(gbkCode(U'€'), quint16(0x80)); // the one high single byte of code page 936
    EXPECT_EQ(gbkCode(U'Ａ'), quint16(0xA3C1));
    EXPECT_EQ(gbkCode(U'\u00A5'), std::nullopt); // GB18030 writes ¥ in four bytes
    EXPECT_EQ(gbkCode(U'😀'), std::nullopt);
    EXPECT_EQ(gbkCode(0xD83D), std::nullopt); // a surrogate half
    EXPECT_TRUE(isSingleByteGbk(0x80));
    EXPECT_FALSE(isSingleByteGbk(0xA3C1));
}

TEST(Pinyin, InitialsOfNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"北京", "BJ"},
        {"中国", "ZG"},
        {"abc", "ABC"},
        {"深圳市电子有限公司", "SZSDZYXGS"},
        {"3M公司", "3MGS"},
        {"TI德州仪器", "TIDZYQ"},
        {"A1B", "A1B"},
        {"ab cd", "AB CD"},
        {"Ａ公司", "ＡGS"},  // full-width letters stay
        {"亍", "Z"},         // the first level-2 character
        {"齄", "Z"},         // the last GB2312 character
        {"丂", "丂"},        // GBK extension characters coded below 啊 stay
        {"①（）", "①（）"}, // symbols below 啊 stay
        {"😀名", "😀M"},     // no GBK code: the character stays
        {"北京  ", "BJ"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto &[text, initials] : cases)
        EXPECT_EQ(PinyinInitial(QString::fromUtf8(text)), QString::fromUtf8(initials)) << text;
}

TEST(Pinyin, EachRangeRunsFromItsFirstCharacterUpToTheNext)
{
    const std::pair<quint16, char> firsts[] = {
        {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
        {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
        {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
        {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
    };
    char previous = 0;
    for (const auto &[code, letter] : firsts) {
        SCOPED_TRACE(code);
        EXPECT_EQ(PinyinInitial(gbkChar(code)), QString(QChar(letter)));
        // The character before it (trail bytes run from 0xA1 to 0xFE).
        const quint16 before = (code & 0xFF) == 0xA1 ? quint16((code & 0xFF00) - 0x100 + 0xFE) : quint16(code - 1);
        const QString ch = gbkChar(before);
        EXPECT_EQ(PinyinInitial(ch), previous ? QString(QChar(previous)) : ch);
        previous = letter;
    }
}
