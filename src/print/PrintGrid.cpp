#include "print/PrintGrid.h"
#include "db/Decimal.h"

#include <algorithm>

namespace ly {

bool isRightAlignment(int alignmentCode)
{
    return alignmentCode >= 6 && alignmentCode <= 8;
}

void PrintGrid::resize(int rows, int cols)
{
    rows = std::max(0, rows);
    cols = std::max(0, cols);
    QVector<QString> cells(qsizetype(rows) * cols);
    const int keepRows = std::min(rows, rows_);
    const int keepCols = std::min(cols, this->cols());
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[qsizetype(r) * cols + c] = text(r, c);
    cells_ = std::move(cells);
    cols_.resize(cols);
    heights_.resize(rows);
    for (int r = rows_; r < rows; ++r)
        heights_[r] = defaultRowHeight;
    rows_ = rows;
}

void PrintGrid::rowRun(int row, int col, int &first, int &last) const
{
    const QString &t = text(row, col);
    first = col;
    while (first > 0 && text(row, first - 1) == t)
        --first;
    last = col;
    while (last + 1 < cols() && text(row, last + 1) == t)
        ++last;
}

MergedRange PrintGrid::mergedRange(int row, int col) const
{
    MergedRange m{row, col, row, col};
    if (row < 0 || row >= std::min(fixedRows_, rows_) || col < 0 || col >= cols())
        return m;
    rowRun(row, col, m.firstCol, m.lastCol);
    const QString &t = text(row, col);
    auto sameBlock = [&](int r) {
        if (text(r, col) != t)
            return false;
        int f = 0, l = 0;
        rowRun(r, col, f, l);
        return f == m.firstCol && l == m.lastCol;
    };
    while (m.firstRow > 0 && sameBlock(m.firstRow - 1))
        --m.firstRow;
    const int lastHeader = std::min(fixedRows_, rows_) - 1;
    while (m.lastRow < lastHeader && sameBlock(m.lastRow + 1))
        ++m.lastRow;
    return m;
}

QString CleanTableText(QString &text)
{
    text.replace(QLatin1Char(';'), QStringLiteral("；"));
    text.remove(QLatin1Char('|'));
    return text;
}

namespace {

struct NumberPattern {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool point = false;
    bool thousands = false;
    bool percent = false;
};

bool parsePattern(const QString &format, NumberPattern &p)
{
    const QString section = format.section(QLatin1Char(';'), 0, 0);
    int start = -1, end = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
            if (start < 0)
                start = i;
            end = i;
        }
    }
    if (start < 0)
        return false;
    // A point or separators right after the last digit placeholder belong to the number.
    while (end + 1 < section.size()
           && (section[end + 1] == QLatin1Char('.') || section[end + 1] == QLatin1Char(',')))
        ++end;
    while (start > 0 && (section[start - 1] == QLatin1Char(',') || section[start - 1] == QLatin1Char('.')))
        --start;
    p.prefix = section.left(start);
    p.suffix = section.mid(end + 1);
    p.percent = p.suffix.contains(QLatin1Char('%')) || p.prefix.contains(QLatin1Char('%'));
    const QString body = section.mid(start, end - start + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
    p.point = dot >= 0;
    p.thousands = intPart.contains(QLatin1Char(','));
    p.minInt = int(intPart.count(QLatin1Char('0')));
    p.minDec = int(decPart.count(QLatin1Char('0')));
    p.maxDec = p.minDec + int(decPart.count(QLatin1Char('#')));
    return true;
}

} // namespace

QString formatNumberText(const QString &text, const QString &format)
{
    if (format.trimmed().isEmpty())
        return text;
    NumberPattern p;
    if (!parsePattern(format, p))
        return text;
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    std::optional<Decimal> parsed = Decimal::parse(plain);
    if (!parsed)
        return text;
    Decimal v = *parsed;
    if (p.percent)
        v = v * Decimal(100);
    const bool negative = v < Decimal(0);
    if (negative)
        v = -v;
    QString digits = v.toString(p.maxDec); // rounded to the most decimals shown
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString decDigits = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1) : QString();
    while (decDigits.size() > p.minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    if (intDigits == QLatin1String("0") && p.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (p.thousands) {
        for (int i = int(intDigits.size()) - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString out = intDigits;
    if (p.point)
        out += QLatin1Char('.') + decDigits;
    const bool nonZero = std::any_of(out.cbegin(), out.cend(),
                                     [](QChar ch) { return ch >= QLatin1Char('1') && ch <= QLatin1Char('9'); });
    if (negative && nonZero)
        out.prepend(QLatin1Char('-'));
    return p.prefix + out + p.suffix;
}

} // namespace ly
