#include "print/PreparePrintGrid.h"
#include "widgets/Grid.h"

namespace ly {

bool IsGridRowEmpty(const Grid &grid, int row)
{
    for (int c = 0; c < grid.Cols(); ++c)
        if (!grid.TextMatrix(row, c).trimmed().isEmpty())
            return false;
    return true;
}

PrintGrid PreparePrintGrid(const Grid &source)
{
    PrintGrid out;
    const QFont font = source.font();
    out.fontName = font.family();
    out.fontSize = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    out.defaultRowHeight = source.DefaultRowHeight();
    out.setFixedRows(source.FixedRows());

    QVector<int> cols;
    for (int c = 0; c < source.Cols(); ++c)
        if (!source.ColHidden(c))
            cols.append(c);
    QVector<int> rows;
    for (int r = 0; r < source.Rows(); ++r)
        if (!source.RowHidden(r) && !IsGridRowEmpty(source, r))
            rows.append(r);

    out.resize(int(rows.size()), int(cols.size()));
    for (int k = 0; k < cols.size(); ++k) {
        PrintGridColumn &col = out.column(k);
        col.alignment = source.ColAlignment(cols[k]);
        col.width = source.ColWidth(cols[k]);
        col.format = source.ColFormat(cols[k]);
    }
    const int fixedRows = source.FixedRows();
    for (int t = 0; t < rows.size(); ++t) {
        const int r = rows[t];
        for (int k = 0; k < cols.size(); ++k) {
            const int c = cols[k];
            const QString text = source.TextMatrix(r, c);
            if (r < fixedRows || source.ColDataType(c) != GridDataBoolean)
                out.setText(t, k, text);
            else
                out.setText(t, k, gridTextIsTrue(text) ? QStringLiteral("√") : QString());
        }
        out.setRowHeight(t, source.RowHeight(r));
    }
    return out;
}

} // namespace ly
