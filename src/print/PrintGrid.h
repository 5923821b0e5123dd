#pragma once
#include <QString>
#include <QVector>

namespace ly {

// Column alignment codes of the grids: 0-2 left, 3-5 centre, 6-8 right,
// 9 general (numbers right, texts left).
constexpr int kAlignRightTop = 6;
bool isRightAlignment(int alignmentCode);

struct PrintGridColumn {
    int width = 1000;    // twips
    int alignment = 0;   // alignment code
    QString format;      // number format such as "#,##0.00"; empty = text as it is
};

struct MergedRange {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
    bool operator==(const MergedRange &o) const = default;
};

// The print grid: what a window's grid hands to the printers and the export.
// Rows 0 to fixedRows - 1 are the header; neighbouring header cells with the
// same text form one merged cell (a group title over several columns, a title
// over several header rows). Data cells never merge.
class PrintGrid {
public:
    QString fontName = QStringLiteral("宋体");
    double fontSize = 9;
    int defaultRowHeight = 300; // twips, for a grid without rows

    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return int(cols_.size()); }
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n) { fixedRows_ = n < 0 ? 0 : n; }

    const QString &text(int row, int col) const { return cells_[qsizetype(row) * cols() + col]; }
    void setText(int row, int col, const QString &text) { cells_[qsizetype(row) * cols() + col] = text; }
    PrintGridColumn &column(int col) { return cols_[col]; }
    const PrintGridColumn &column(int col) const { return cols_[col]; }
    int rowHeight(int row) const { return heights_[row]; }
    void setRowHeight(int row, int height) { heights_[row] = height; }

    // The merged block holding a cell: for a header cell the rectangle of equal
    // texts around it (the run along its row, extended over the neighbouring
    // header rows whose run is the same); a data cell is its own block.
    MergedRange mergedRange(int row, int col) const;

private:
    // The run of equal texts around (row, col) within the row.
    void rowRun(int row, int col, int &first, int &last) const;

    int rows_ = 0;
    int fixedRows_ = 0;
    QVector<PrintGridColumn> cols_;
    QVector<int> heights_;
    QVector<QString> cells_;
};

// The cell text as a printed table may hold it: ";" becomes the full-width
// "；" and "|" is dropped. The text passed in is changed the same way.
QString CleanTableText(QString &text);

} // namespace ly
