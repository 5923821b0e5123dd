/*
 * Answers a character's GBK code from a table with one entry for each of the 65,536 code units,
 * which the first call fills through Qt's codec and later calls only index.
 */
#include "db/Gbk.h"

#include <QString>
#include <QTextCodec>

#include <vector>

namespace ly {

namespace {

// No two-byte GBK code ends in 0xFF, so it can mark "no code".
constexpr quint16 kNone = 0xFFFF;

std::vector<quint16> buildTable()
{
    std::vector<quint16> table(0x10000, kNone);
    for (char32_t c = 0; c < 0x80; ++c)
        table[c] = quint16(c);
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    // Without the codec the table holds the ASCII codes alone, and other characters get no code.
    if (!codec)
        return table;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QChar ch{char16_t(c)};
        // A new state for each character, so that invalidChars tells of this one alone.
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
        const QByteArray bytes = codec->fromUnicode(&ch, 1, &state);
        if (state.invalidChars > 0)
            continue;
        // The casts keep bytes above 0x7F positive: B0 A1 gives 176 * 256 + 161 = 45217.
        if (bytes.size() == 1)
            table[c] = static_cast<unsigned char>(bytes.at(0));
        else if (bytes.size() == 2)
            table[c] = quint16(static_cast<unsigned char>(bytes.at(0)) * 256 + static_cast<unsigned char>(bytes.at(1)));
        // four-byte GB18030 sequences have no code page 936 code
    }
    return table;
}

} // namespace

std::optional<quint16> gbkCode(char32_t ch)
{
    static const std::vector<quint16> table = buildTable();
    if (ch >= 0x10000)
        return std::nullopt;
    const quint16 code = table[ch];
    if (code == kNone)
        return std::nullopt;
    return code;
}

} // namespace ly
