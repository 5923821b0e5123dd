#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

namespace ly {

// A document as its window holds it: header fields by index, each with a
// shown text and a hidden value, and grid lines whose cells are found by
// their three-digit column code ("001" ..). Both keep text only; the
// business classes read numbers from it where they need them.

// The cell position of `code` among `count` columns, -1 for a code outside them.
int billColumnIndex(QStringView code, int count);

// The codes "001" .. of `Count` grid columns, made once.
template <int Count>
const QStringList &billColumnCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= Count; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

template <int Count>
struct BillHeaderTexts {
    std::array<QString, Count> text{};
    std::array<QString, Count> tag{};

    QString fieldText(int index) const { return inRange(index) ? text[std::size_t(index)] : QString(); }
    QString fieldTag(int index) const { return inRange(index) ? tag[std::size_t(index)] : QString(); }
    void setField(int index, const QString &shown, const QString &hidden = {})
    {
        if (!inRange(index))
            return;
        text[std::size_t(index)] = shown;
        tag[std::size_t(index)] = hidden;
    }

private:
    static bool inRange(int index) { return index >= 0 && index < Count; }
};

template <int Count>
struct BillLineCells {
    std::array<QString, Count> cells{};

    // "" for a code the line has not.
    QString cell(QStringView code) const
    {
        const int i = billColumnIndex(code, Count);
        return i < 0 ? QString() : cells[std::size_t(i)];
    }
    bool setCell(QStringView code, const QString &text)
    {
        const int i = billColumnIndex(code, Count);
        if (i < 0)
            return false;
        cells[std::size_t(i)] = text;
        return true;
    }
};

} // namespace ly
