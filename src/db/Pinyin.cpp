#include "db/Pinyin.h"

#include "db/Gbk.h"

#include <array>

namespace ly {

namespace {

struct InitialRange {
    quint16 first; // GBK code of the first character of the range
    char16_t letter;
};

// Level-1 GB2312 characters are ordered by pinyin: each letter runs from the
// first character of its range up to that of the next. No range for I, U, V.
constexpr std::array<InitialRange, 23> kRanges{{
    {0xB0A1, u'A'}, // 啊
    {0xB0C5, u'B'}, // 芭
    {0xB2C1, u'C'}, // 擦
    {0xB4EE, u'D'}, // 搭
    {0xB6EA, u'E'}, // 蛾
    {0xB7A2, u'F'}, // 发
    {0xB8C1, u'G'}, // 噶
    {0xB9FE, u'H'}, // 哈
    {0xBBF7, u'J'}, // 击
    {0xBFA6, u'K'}, // 喀
    {0xC0AC, u'L'}, // 垃
    {0xC2E8, u'M'}, // 妈
    {0xC4C3, u'N'}, // 拿
    {0xC5B6, u'O'}, // 哦
    {0xC5BE, u'P'}, // 啪
    {0xC6DA, u'Q'}, // 期
    {0xC8BB, u'R'}, // 然
    {0xC8F6, u'S'}, // 撒
    {0xCBFA, u'T'}, // 塌
    {0xCDDA, u'W'}, // 挖
    {0xCEF4, u'X'}, // 昔
    {0xD1B9, u'Y'}, // 压
    {0xD4D1, u'Z'}, // 匝, with no upper end
}};

QChar initialOf(QChar ch)
{
    const auto code = gbkCode(ch.unicode());
    if (!code || isSingleByteGbk(*code)) {
        if (ch >= u'a' && ch <= u'z')
            return QChar(ch.unicode() - u'a' + u'A');
        return ch;
    }
    if (*code < kRanges.front().first)
        return ch;
    char16_t letter = kRanges.front().letter;
    for (const InitialRange &r : kRanges) {
        if (*code < r.first)
            break;
        letter = r.letter;
    }
    return QChar(letter);
}

} // namespace

QString PinyinInitial(const QString &text)
{
    // Only the plain blank counts: the lookup hands over trimmed cell texts.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    qsizetype lead = 0;
    while (lead < n && text.at(lead) == u' ')
        ++lead;
    n -= lead; // as many characters as the text has without its surrounding blanks
    QString out;
    out.resize(n);
    QChar *dst = out.data();
    const QChar *src = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = initialOf(src[i]);
    return out;
}

} // namespace ly
