#pragma once
// The grid's private state, shared by the grid's own files (Grid*.cpp) and
// by no one else: its rows, columns and record sets, the current cell and the
// drag under way. The reads every cell takes stay inline here; the steps live
// in GridPrivate.cpp, GridGeometry.cpp and GridPainting.cpp.
#include "widgets/GridTypes.h"
#include "widgets/Twips.h"

#include <QHash>
#include <QPoint>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace ly {

class Grid;
class GridModel;

namespace gridstate {

struct CellStyle {
    QColor back;
    QColor fore;
    int align = -1;
    bool bold = false;
};

// What only some rows have, kept apart so that a long list's rows (read from
// a source) each hold a few numbers and nothing else.
struct RowExtra {
    QVector<QString> texts; // by column slot, while the row has texts of its own
    QVariant data;
    QColor back;
    QColor fore;
    QHash<int, CellStyle> styles; // by column slot
    QHash<int, QVariant> cellData; // by column slot
};

struct RowInfo {
    int srcBlock = -1;      // record set the row reads its texts from, -1: none
    int srcRow = 0;
    int height = -1;        // twips, -1: the default
    bool hidden = false;
    bool merge = false;
    bool subtotal = false;
    std::unique_ptr<RowExtra> extra;

    RowExtra &ext()
    {
        if (!extra)
            extra = std::make_unique<RowExtra>();
        return *extra;
    }
};

// Rows appended from a source, kept as one entry until one of them is
// written: a list of hundreds of thousands of rows costs no more to list, or
// to clear for the next list, than a list of ten. Every row of a run is plain
// (shown, no flags, nothing of its own); row start + k reads source row
// srcRow0 + k. A run of empty rows has srcBlock -1.
struct RowRun {
    int start;
    int count;
    int srcBlock;
    int srcRow0;
    int height;
};

// A row as it reads, whether it has a RowInfo or lies in a run.
struct RowView {
    int srcBlock = -1;
    int srcRow = 0;
    int height = -1;
    bool hidden = false;
    bool merge = false;
    bool subtotal = false;
    const RowExtra *extra = nullptr;
};

struct ColInfo {
    int slot = 0; // where the column's texts live in every row: columns move, slots stay
    int width = -1;
    int align = AlignGeneral;
    int fixedAlign = -1;
    QString format;
    int dataType = 0;
    bool hidden = false;
    bool merge = false;
    QString key;
    QVariant data;
};

struct Source {
    RecordSet rs;
    std::shared_ptr<const GridRowSource> provider; // instead of rs, when set
    QVector<int> fieldOfSlot;
    bool trimmed = true;
    int refs = 0;
};

struct Span {
    int index;
    int pos;
    int size;
};

// `text` is the cell's own text, not the text it shows: a number shown with
// thousands separators is still a number to the general alignment.
Qt::Alignment qtAlignment(int code, const QString &text);

} // namespace gridstate

using gridstate::CellStyle;
using gridstate::RowExtra;
using gridstate::RowInfo;
using gridstate::RowRun;
using gridstate::RowView;
using gridstate::ColInfo;
using gridstate::Source;
using gridstate::Span;
using gridstate::qtAlignment;

struct GridPrivate {
    explicit GridPrivate(Grid *grid);
    void createModel(); // the item model over this grid, owned by the grid

    Grid *q;
    int dpi; // taken once: every row and column is converted with it
    GridModel *model = nullptr;
    // Rows [0, rows.size()) each have a RowInfo; the rows after them lie in
    // `runs`, back to back, the first starting at rows.size().
    std::vector<RowInfo> rows;
    std::vector<RowRun> runs;
    mutable std::size_t lastRun = 0; // painting and scanning read rows in order
    std::vector<ColInfo> cols;
    int nextSlot = 0;
    std::vector<Source> sources;

    int fixedRows = 1;
    int fixedCols = 1;
    int row = 1;
    int col = 1;
    int rowSel = 1;
    int colSel = 1;
    int topRow = 1;
    int leftCol = 1;
    int defaultRowHeight = 300;
    int defaultColWidth = 1000;
    int mergeCells = MergeNever;
    int selectionMode = SelectionFree;
    int focusRect = FocusRectLight;
    int highLight = HighLightAlways;
    int explorerBar = ExplorerNone;
    int allowResize = ResizeNone;
    bool wordWrap = false;
    bool redraw = true;
    QColor backColor;
    QColor foreColor;
    QColor backFixed;
    QColor foreFixed;
    QColor backSel;
    QColor foreSel;
    QColor backAlt;
    QColor gridColor;
    int mouseRow = -1;
    int mouseCol = -1;

    enum class Drag { None, ResizeCol, ResizeRow, HeaderPress, HeaderDrag, Select };
    Drag drag = Drag::None;
    int dragIndex = -1;
    int dragStart = 0;
    int dragOrigPx = 0;
    QPoint pressPos;
    int dropPos = -1;
    int sortCol = -1;
    int sortOrder = SortNone;
    bool syncingBars = false;

    bool validRow(int r) const { return r >= 0 && r < rowCount(); }
    bool validCol(int c) const { return c >= 0 && c < int(cols.size()); }
    int explicitCount() const { return int(rows.size()); }
    int rowCount() const { return runs.empty() ? explicitCount() : runs.back().start + runs.back().count; }
    int colCount() const { return int(cols.size()); }

    // rows
    // The run holding tail row r (explicitCount() <= r < rowCount()).
    const RowRun &runOf(int r) const
    {
        auto holds = [r](const RowRun &run) { return r >= run.start && r < run.start + run.count; };
        if (lastRun < runs.size()) {
            if (holds(runs[lastRun]))
                return runs[lastRun];
            if (lastRun + 1 < runs.size() && holds(runs[lastRun + 1]))
                return runs[++lastRun];
        }
        const auto it = std::upper_bound(runs.begin(), runs.end(), r,
                                         [](int v, const RowRun &run) { return v < run.start; });
        lastRun = std::size_t(it - runs.begin()) - 1;
        return runs[lastRun];
    }
    RowView rowAt(int r) const
    {
        if (r < explicitCount()) {
            const RowInfo &ri = rows[std::size_t(r)];
            return {ri.srcBlock, ri.srcRow, ri.height, ri.hidden, ri.merge, ri.subtotal, ri.extra.get()};
        }
        const RowRun &run = runOf(r);
        RowView v;
        v.srcBlock = run.srcBlock;
        v.srcRow = run.srcRow0 + (r - run.start);
        v.height = run.height;
        return v;
    }
    const RowExtra *extraOf(int r) const { return r < explicitCount() ? rows[std::size_t(r)].extra.get() : nullptr; }
    // Gives rows [0, n) a RowInfo each, taken from the front of the runs.
    // Writes go through here, so a list written row by row moves each row
    // out of its run once.
    void expandTo(int n);
    void expandAll() { expandTo(rowCount()); }
    RowInfo &rowMut(int r)
    {
        expandTo(r + 1);
        return rows[std::size_t(r)];
    }
    // After a row was inserted (+1) or removed (-1) among the explicit rows.
    void shiftRuns(int delta);
    // Drops the tail rows from n on (rows before the tail stay).
    void trimRuns(int n);
    void appendRun(int count, int block, int height);

    // texts
    QString sourceText(int block, int srcRow, int slot) const
    {
        const Source &s = sources[std::size_t(block)];
        const int f = slot < s.fieldOfSlot.size() ? s.fieldOfSlot.at(slot) : -1;
        if (f < 0)
            return QString();
        const QString t = s.provider ? s.provider->text(srcRow, f) : s.rs.text(srcRow, f);
        return s.trimmed ? t.trimmed() : t;
    }
    QString text(int r, int c) const
    {
        if (!validRow(r) || !validCol(c))
            return QString();
        const int slot = cols[std::size_t(c)].slot;
        if (r >= explicitCount()) {
            const RowRun &run = runOf(r);
            return run.srcBlock >= 0 ? sourceText(run.srcBlock, run.srcRow0 + (r - run.start), slot) : QString();
        }
        const RowInfo &ri = rows[std::size_t(r)];
        if (ri.srcBlock >= 0)
            return sourceText(ri.srcBlock, ri.srcRow, slot);
        return ri.extra && slot < ri.extra->texts.size() ? ri.extra->texts.at(slot) : QString();
    }
    // n rows stopped reading block; the last one frees what the block holds.
    void unref(int block, int n);
    void release(RowInfo &ri);
    void materialize(RowInfo &ri);
    void setText(int r, int c, const QString &t);
    // The rows whose texts changed since Grid::MarkTextsSeen (see
    // Grid::RowWrittenSinceMark): a change of shape counts as every row.
    static constexpr int kManyRowsWritten = -2; // Grid::kManyRowsWritten
    int writtenRow = kManyRowsWritten;
    void wrote(int r) { writtenRow = writtenRow == -1 || writtenRow == r ? r : kManyRowsWritten; }
    void reshaped() { writtenRow = kManyRowsWritten; }
    void dropSourcesWhenUnused();

    const CellStyle *style(int r, int c) const
    {
        const RowExtra *x = extraOf(r);
        if (!x)
            return nullptr;
        auto it = x->styles.constFind(cols[std::size_t(c)].slot);
        return it == x->styles.constEnd() ? nullptr : &*it;
    }
    CellStyle &styleRef(int r, int c) { return rowMut(r).ext().styles[cols[std::size_t(c)].slot]; }

    bool isBooleanData(int r, int c) const { return r >= fixedRows && c >= fixedCols && cols[std::size_t(c)].dataType == GridDataBoolean; }
    // How the cell whose text is `t` shows it.
    QString shown(int r, int c, const QString &t) const
    {
        if (r < fixedRows || c < fixedCols)
            return t;
        const ColInfo &ci = cols[std::size_t(c)];
        if (ci.dataType == GridDataBoolean)
            return QString();
        return formatGridText(t, ci.format);
    }
    QString display(int r, int c) const { return shown(r, c, text(r, c)); }
    int alignmentOf(int r, int c) const
    {
        if (const CellStyle *s = style(r, c); s && s->align >= 0)
            return s->align;
        const ColInfo &ci = cols[std::size_t(c)];
        if (r < fixedRows && ci.fixedAlign >= 0)
            return ci.fixedAlign;
        return ci.align;
    }

    // geometry (pixels, relative to the viewport)
    int rowTwips(int r) const
    {
        const int h = rowAt(r).height;
        return h < 0 ? defaultRowHeight : h;
    }
    int rowPx(int r) const
    {
        const RowView v = rowAt(r);
        return v.hidden ? 0 : twipsToPixels(v.height < 0 ? defaultRowHeight : v.height, dpi);
    }
    int colTwips(int c) const
    {
        const int w = cols[std::size_t(c)].width;
        return w < 0 ? defaultColWidth : w;
    }
    int colPx(int c) const { return cols[std::size_t(c)].hidden ? 0 : twipsToPixels(colTwips(c), dpi); }
    int fixedHeight() const;
    int fixedWidth() const;
    int rowY(int r) const;
    int colX(int c) const;
    int viewHeight() const;
    int viewWidth() const;

    int maxTopRow() const;
    int maxLeftCol() const;
    QVector<Span> rowSpans(bool fixedPart) const;
    QVector<Span> colSpans(bool fixedPart) const;
    int rowAtY(int y) const;
    int colAtX(int x) const;
    // The column whose right edge is within a few pixels of x.
    int colBorderAtX(int x) const;
    int rowBorderAtY(int y) const;

    // merging
    bool mergeable(int r, int c) const;
    std::pair<int, int> hspan(int r, int c) const;
    bool rowJoins(int r, int c1, int c2, const QString &t, bool fixedSide) const;
    GridRange merged(int r, int c, int limit = -1) const;

    // selection
    bool selected(int r, int c) const;

    void update();
    void shapeChanged();
    void clampView();
    void syncScrollBars();
    void scrollTo(int newTop, int newLeft);
    bool moveCursor(int newRow, int newCol, int newRowSel, int newColSel);
    void showCell(int r, int c);
    void moveColumn(int from, int to);
    void sortRows(int c, int order);

    QColor cellBack(int r, int c) const;
    QColor cellFore(int r, int c) const;
    void paintCell(QPainter &p, int r, int c, const QRect &rect);
    void paintArea(QPainter &p, const QVector<Span> &rs, const QVector<Span> &cs, const QRect &clip);
};

} // namespace ly
