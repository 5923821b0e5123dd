// Rows added, removed, appended from record sets and sources, found,
// subtotalled and sorted; the cells saved to a file.
#include "widgets/GridState.h"
#include "widgets/Grid.h"

#include <QSaveFile>
#include <QStringList>

#include <functional>

namespace ly {

// Returns the index the new row got; a row outside 0..Rows() appends. Tab-separated parts fill the
// columns from the left, parts beyond the last column are dropped, and an empty item leaves the
// row without texts of its own.
int Grid::AddItem(const QString &item, int row)
{
    if (row < 0 || row > Rows())
        row = Rows();
    RowInfo ri;
    if (!item.isEmpty()) {
        QVector<QString> &texts = ri.ext().texts;
        // Sized by slots, not by columns: after a column move, the first column may keep its texts
        // in slot 3.
        texts.resize(d->nextSlot);
        const QStringList parts = item.split(u'\t');
        for (int c = 0; c < parts.size() && c < Cols(); ++c)
            texts[d->cols[std::size_t(c)].slot] = parts.at(c);
    }
    d->expandTo(row); // the new row goes before the tail
    d->rows.insert(d->rows.begin() + row, std::move(ri));
    // The first run must start at rows.size(). With 5 explicit rows and a run of 100 from row 5,
    // an insert at 7 first takes two rows out of the run and then makes 8 explicit rows, so the
    // remaining 98 must start at 8.
    d->shiftRuns(+1);
    d->shapeChanged();
    return row;
}

void Grid::RemoveItem(int row)
{
    if (!d->validRow(row))
        return;
    // rowMut also takes a tail row out of its run, so the erase finds a RowInfo at this index.
    d->release(d->rowMut(row));
    d->rows.erase(d->rows.begin() + row);
    d->shiftRuns(-1);
    d->dropSourcesWhenUnused();
    d->shapeChanged();
}

int Grid::AppendRecordSet(const RecordSet &rs, const GridFieldMap &map, int rowHeight)
{
    const int first = Rows();
    const int n = rs.recordCount();
    if (n <= 0)
        return first;
    Source s;
    s.rs = rs;
    s.trimmed = map.trimmed;
    // Keyed by slot, so a column moved later still reads its own field; a slot left at -1 reads as
    // empty text.
    s.fieldOfSlot.fill(-1, d->nextSlot);
    for (int c = 0; c < Cols(); ++c) {
        const int f = map.field(c);
        if (f >= 0 && f < rs.fieldCount())
            s.fieldOfSlot[d->cols[std::size_t(c)].slot] = f;
    }
    // One reference per row, matching unref, which counts rows that stop reading the block.
    s.refs = n;
    const int block = int(d->sources.size());
    d->sources.push_back(std::move(s));
    d->appendRun(n, block, rowHeight);
    d->shapeChanged();
    return first;
}

int Grid::AppendRowSource(std::shared_ptr<const GridRowSource> source, int rows, const GridFieldMap &map,
                          int rowHeight)
{
    const int first = Rows();
    if (rows <= 0 || !source)
        return first;
    Source s;
    s.provider = std::move(source);
    s.trimmed = map.trimmed;
    s.fieldOfSlot.fill(-1, d->nextSlot);
    for (int c = 0; c < Cols(); ++c) {
        const int f = map.field(c);
        // A row source tells no field count, so only negative fields are left out here.
        if (f >= 0)
            s.fieldOfSlot[d->cols[std::size_t(c)].slot] = f;
    }
    s.refs = rows;
    const int block = int(d->sources.size());
    d->sources.push_back(std::move(s));
    d->appendRun(rows, block, rowHeight);
    d->shapeChanged();
    return first;
}

// Compares the stored text, not the formatted one, starting at `row` itself but never in the fixed
// rows. Without fullMatch an empty item matches the first row searched.
int Grid::FindRow(const QString &item, int row, int col, bool caseSensitive, bool fullMatch) const
{
    if (!d->validCol(col))
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = std::max(row < 0 ? d->fixedRows : row, d->fixedRows); r < Rows(); ++r) {
        const QString t = d->text(r, col);
        if (fullMatch ? t.compare(item, cs) == 0 : t.startsWith(item, cs))
            return r;
    }
    return -1;
}

bool Grid::IsSubtotal(int row) const { return d->validRow(row) && d->rowAt(row).subtotal; }

// Works from the bottom up, because each removal moves the rows below it up by one.
void Grid::ClearSubtotals()
{
    // Tail rows are never subtotal rows.
    for (int r = std::min(Rows(), d->explicitCount()) - 1; r >= d->fixedRows; --r)
        if (d->rows[std::size_t(r)].subtotal)
            RemoveItem(r);
}

// Groups are neighbouring rows with equal trimmed text, so an unsorted list can give one key
// several subtotals. With one fixed row and keys A, A, B holding 10, 5, 7 in rows 1 to 3, row 3
// becomes a subtotal of 15, B moves to row 4 and row 5 gets 7; `each` receives (1, 3) and (4, 5).
void Grid::Subtotal(int groupCol, int totalCol, const QString &caption, const QColor &back,
                    const std::function<void(int firstRow, int subtotalRow)> &each)
{
    if (!d->validCol(groupCol) || !d->validCol(totalCol))
        return;
    GridRedrawOff off(*this);
    int r = d->fixedRows;
    while (r < Rows()) {
        if (d->rowAt(r).subtotal) { // no run above it
            RemoveItem(r);
            continue;
        }
        const QString key = d->text(r, groupCol).trimmed();
        const int first = r;
        Decimal sum;
        while (r < Rows() && !d->rowAt(r).subtotal && d->text(r, groupCol).trimmed() == key) {
            sum += Decimal::fromString(d->text(r, totalCol).trimmed());
            ++r;
        }
        // A subtotal row already ending the run is written again instead of doubled, so a repeated
        // call does not pile up rows.
        if (r >= Rows() || !d->rowAt(r).subtotal) {
            AddItem(QString(), r);
            d->rowMut(r).subtotal = true;
        }
        setTextMatrix(r, groupCol, caption);
        setTextMatrix(r, totalCol, sum.toString());
        setRowBackColor(r, back);
        // The walk goes on from r, so `each` must not insert or remove rows up to the subtotal.
        if (each)
            each(first, r);
        ++r;
    }
}

void Grid::Sort(int order) { d->sortRows(d->col, order); }
void Grid::SortByColumn(int col, int order) { d->sortRows(col, order); }

bool Grid::SaveGrid(const QString &fileName) const
{
    // QSaveFile replaces the target only in commit(); an early return leaves an existing file as
    // it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out("\xEF\xBB\xBF");
    for (int r = 0; r < Rows(); ++r) {
        QString line;
        for (int c = 0; c < Cols(); ++c) {
            if (c > 0)
                line += u'\t';
            QString t = d->text(r, c);
            // A tab or line break inside a cell would read back as an extra column or row.
            t.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            line += t;
        }
        out += line.toUtf8();
        out += "\r\n";
        // Written out in pieces of about 1 MiB, so a long list is not held in memory as a whole.
        if (out.size() > (1 << 20)) {
            if (f.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

} // namespace ly
