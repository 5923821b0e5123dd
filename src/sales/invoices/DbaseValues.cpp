#include "sales/invoices/DbaseValues.h"

#include <QDate>
#include <QTime>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ly::dbase {

namespace {

bool blank(char c) { return c == ' ' || c == '\0'; }

QByteArrayView trimmed(QByteArrayView b)
{
    qsizetype from = 0, to = b.size();
    while (from < to && blank(b[from]))
        ++from;
    while (to > from && blank(b[to - 1]))
        --to;
    return b.sliced(from, to - from);
}

template <typename T>
T littleEndian(QByteArrayView b)
{
    return qFromLittleEndian<T>(b.data());
}

// Whether a byte ends a memo's text: no GBK text holds a control character
// other than a tab or a line break, nor 0x7F or 0xFF, and every writer
// ends or pads a text with one of them (0x1A, 0x1F, NUL).
bool endsText(uchar c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f || c == 0xff;
}

QByteArray textUpToEnd(QByteArrayView b)
{
    qsizetype n = 0;
    while (n < b.size() && !endsText(uchar(b[n])))
        ++n;
    return b.first(n).toByteArray();
}

} // namespace

std::optional<Decimal> numberValue(char type, QByteArrayView field)
{
    switch (type) {
    case 'N':
    case 'F':
    case 'C': {
        const QByteArrayView t = trimmed(field);
        if (t.isEmpty())
            return Decimal(0);
        return Decimal::parse(QString::fromLatin1(t));
    }
    case 'Y':
        if (field.size() != 8)
            return std::nullopt;
        return Decimal(static_cast<long long>(littleEndian<qint64>(field))) / Decimal(10000);
    case 'B': {
        if (field.size() != 8)
            return std::nullopt;
        double v = 0;
        const quint64 bits = littleEndian<quint64>(field);
        std::memcpy(&v, &bits, sizeof v);
        // No amount of an invoice comes near 10^15; beyond it, or not a
        // number at all, the bytes are no amount.
        if (!std::isfinite(v) || std::fabs(v) >= 1e15)
            return std::nullopt;
        return Decimal::fromDouble(v);
    }
    case 'I':
        if (field.size() != 4)
            return std::nullopt;
        return Decimal(int(littleEndian<qint32>(field)));
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> textValue(char type, QByteArrayView field)
{
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
        return trimmed(field).toByteArray();
    case 'I':
    case 'Y':
    case 'B':
        if (const std::optional<Decimal> n = numberValue(type, field))
            return n->toString().toLatin1();
        return std::nullopt;
    case 'T': {
        if (field.size() != 8)
            return std::nullopt;
        const qint32 day = littleEndian<qint32>(field);
        const qint32 ms = littleEndian<qint32>(field.sliced(4));
        if (day == 0 && ms == 0)
            return QByteArray(); // an empty date and time
        const QDate date = QDate::fromJulianDay(day);
        if (!date.isValid() || ms < 0 || ms >= 86400000)
            return std::nullopt;
        const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
        return (time.second() == 0 && time.minute() == 0 && time.hour() == 0
                    ? date.toString(QStringLiteral("yyyy-MM-dd"))
                    : date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss")))
            .toLatin1();
    }
    default:
        return std::nullopt;
    }
}

std::optional<quint32> memoBlock(QByteArrayView field)
{
    if (field.size() == 4)
        return littleEndian<quint32>(field);
    const QByteArrayView t = trimmed(field);
    if (t.isEmpty())
        return 0u;
    quint32 n = 0;
    for (char c : t) {
        if (c < '0' || c > '9' || n > (0xffffffffu - 9) / 10)
            return std::nullopt;
        n = n * 10 + quint32(c - '0');
    }
    return n;
}

std::optional<QByteArray> memoText(MemoFile kind, QByteArrayView file, quint32 block)
{
    constexpr qint64 kHeader = 512; // every memo file's first bytes are its header
    const qint64 size = file.size();
    if (size < kHeader)
        return std::nullopt;
    qint64 blockSize = 512;
    if (kind == MemoFile::FoxPro)
        blockSize = qFromBigEndian<quint16>(file.data() + 6);
    else if (kind == MemoFile::DBase4 && littleEndian<quint16>(file.sliced(20)) != 0)
        blockSize = littleEndian<quint16>(file.sliced(20));
    if (blockSize < 1)
        return std::nullopt;
    const qint64 at = qint64(block) * blockSize;
    if (at < kHeader || at >= size)
        return std::nullopt; // inside the header or beyond the file
    const QByteArrayView rest = file.sliced(at);

    switch (kind) {
    case MemoFile::FoxPro: {
        if (rest.size() < 8)
            return std::nullopt;
        const quint32 type = qFromBigEndian<quint32>(rest.data());
        const quint32 length = qFromBigEndian<quint32>(rest.data() + 4);
        if (type != 1 || qint64(length) > rest.size() - 8)
            return std::nullopt; // a picture or an object is no remark
        return rest.sliced(8, length).toByteArray();
    }
    case MemoFile::DBase4: {
        if (rest.size() < 8 || quint8(rest[0]) != 0xff || quint8(rest[1]) != 0xff)
            return std::nullopt;
        const qint64 start = littleEndian<quint16>(rest.sliced(2));
        const qint64 length = littleEndian<quint32>(rest.sliced(4));
        if (start < 8 || start > rest.size())
            return std::nullopt;
        // Writers differ on whether the length counts the block's own
        // header: the text is taken up to the length past the header where
        // the file holds that much, else up to the length from the block's
        // start, and in both cases no further than the first byte that ends
        // a text.
        qint64 end = start + length;
        if (end > rest.size())
            end = length >= start ? length : end;
        if (end > rest.size())
            return std::nullopt;
        return textUpToEnd(rest.sliced(start, end - start));
    }
    case MemoFile::DBase3: {
        // The text runs to its end mark; a file that ends before it is cut.
        qint64 n = 0;
        while (n < rest.size() && !endsText(uchar(rest[n])))
            ++n;
        if (n == rest.size())
            return std::nullopt;
        return rest.first(n).toByteArray();
    }
    }
    return std::nullopt;
}

} // namespace ly::dbase
