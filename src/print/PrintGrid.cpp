#include "print/PrintGrid.h"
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

} // namespace ly
