#include "widgets/Grid.h"
#include "widgets/GridModel.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ly {

// --- texts and formats -------------------------------------------------------

bool gridTextIsTrue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    const auto d = Decimal::parse(t);
    return d && !d->isZero();
}

QString formatGridText(const QString &text, const QString &format)
{
    if (format.isEmpty() || text.isEmpty())
        return text;
    for (QChar ch : format)
        if (ch != u'#' && ch != u'0' && ch != u',' && ch != u'.')
            return text; // not a number format of ours
    const auto value = Decimal::parse(text);
    if (!value)
        return text;
    const qsizetype point = format.indexOf(u'.');
    const QString intPart = point < 0 ? format : format.left(point);
    const QString decPart = point < 0 ? QString() : format.mid(point + 1).remove(u',');
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int maxDec = int(decPart.size());
    const int minDec = int(decPart.count(u'0'));

    const Decimal rounded = value->rounded(maxDec);
    QString digits = rounded.abs().toString(maxDec);
    QString whole = digits;
    QString frac;
    if (const qsizetype p = digits.indexOf(u'.'); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole == u"0" && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (thousands && whole.size() > 3) {
        QString grouped;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += u',';
            grouped += whole.at(i);
        }
        whole = grouped;
    }
    QString out = whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (rounded.sign() < 0)
        out.prepend(u'-');
    return out;
}

// --- field map -----------------------------------------------------------------

GridFieldMap GridFieldMap::inOrder(const RecordSet &rs, int firstCol)
{
    GridFieldMap m;
    for (int f = 0; f < rs.fieldCount(); ++f)
        m.bind(firstCol + f, f);
    return m;
}

GridFieldMap &GridFieldMap::bind(int col, int field)
{
    if (col < 0)
        return *this;
    if (fieldOfCol.size() <= col)
        fieldOfCol.resize(col + 1, -1);
    fieldOfCol[col] = field;
    return *this;
}

GridFieldMap &GridFieldMap::bind(int col, const RecordSet &rs, QStringView fieldName)
{
    const int f = rs.fieldIndex(fieldName);
    if (f < 0)
        throw std::out_of_range("no field " + fieldName.toString().toStdString() + " in the record set");
    return bind(col, f);
}

// --- private state -------------------------------------------------------------

namespace {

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
Qt::Alignment qtAlignment(int code, const QString &text)
{
    switch (code) {
    case AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case AlignCenterCenter: return Qt::AlignCenter;
    case AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default:
        return (Decimal::parse(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

} // namespace

struct GridPrivate {
    explicit GridPrivate(Grid *grid) : q(grid), dpi(logicalDpi(grid)) {}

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
    void expandTo(int n)
    {
        n = std::min(n, rowCount());
        int e = explicitCount();
        if (n <= e)
            return;
        if (const std::size_t need = std::size_t(n); rows.capacity() < need)
            rows.reserve(std::max(need, rows.capacity() * 2));
        std::size_t used = 0;
        while (e < n) {
            RowRun &run = runs[used];
            const int k = std::min(run.count, n - e);
            for (int i = 0; i < k; ++i) {
                RowInfo &ri = rows.emplace_back();
                ri.srcBlock = run.srcBlock;
                ri.srcRow = run.srcBlock >= 0 ? run.srcRow0 + i : 0;
                ri.height = run.height;
            }
            e += k;
            run.start += k;
            run.srcRow0 += k;
            run.count -= k;
            if (run.count == 0)
                ++used;
        }
        runs.erase(runs.begin(), runs.begin() + std::ptrdiff_t(used));
        lastRun = 0;
    }
    void expandAll() { expandTo(rowCount()); }
    RowInfo &rowMut(int r)
    {
        expandTo(r + 1);
        return rows[std::size_t(r)];
    }
    // After a row was inserted (+1) or removed (-1) among the explicit rows.
    void shiftRuns(int delta)
    {
        for (RowRun &run : runs)
            run.start += delta;
    }
    // Drops the tail rows from n on (rows before the tail stay).
    void trimRuns(int n)
    {
        while (!runs.empty() && runs.back().start >= n) {
            unref(runs.back().srcBlock, runs.back().count);
            runs.pop_back();
        }
        if (!runs.empty()) {
            RowRun &last = runs.back();
            if (const int keep = n - last.start; keep < last.count) {
                unref(last.srcBlock, last.count - keep);
                last.count = keep;
            }
        }
        lastRun = 0;
    }
    void appendRun(int count, int block, int height)
    {
        const int first = rowCount();
        if (block < 0 && !runs.empty() && runs.back().srcBlock < 0 && runs.back().height == height) {
            runs.back().count += count;
            return;
        }
        runs.push_back({first, count, block, 0, height});
    }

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
    void unref(int block, int n)
    {
        if (block < 0 || n <= 0)
            return;
        Source &s = sources[std::size_t(block)];
        s.refs -= n;
        if (s.refs == 0) {
            s.rs = RecordSet();
            s.provider.reset();
            s.fieldOfSlot.clear();
        }
    }
    void release(RowInfo &ri)
    {
        unref(ri.srcBlock, 1);
        ri.srcBlock = -1;
    }
    void materialize(RowInfo &ri)
    {
        if (ri.srcBlock < 0)
            return;
        QVector<QString> texts(nextSlot);
        for (int s = 0; s < nextSlot; ++s)
            texts[s] = sourceText(ri.srcBlock, ri.srcRow, s);
        release(ri);
        ri.ext().texts = std::move(texts);
    }
    void setText(int r, int c, const QString &t)
    {
        RowInfo &ri = rowMut(r);
        materialize(ri);
        const int slot = cols[std::size_t(c)].slot;
        QVector<QString> &texts = ri.ext().texts;
        if (texts.size() <= slot)
            texts.resize(nextSlot);
        texts[slot] = t;
    }
    void dropSourcesWhenUnused()
    {
        if (rowCount() <= fixedRows
            && std::all_of(sources.begin(), sources.end(), [](const Source &s) { return s.refs == 0; }))
            sources.clear();
    }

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
    int fixedHeight() const
    {
        int h = 0;
        for (int r = 0; r < std::min(fixedRows, rowCount()); ++r)
            h += rowPx(r);
        return h;
    }
    int fixedWidth() const
    {
        int w = 0;
        for (int c = 0; c < std::min(fixedCols, colCount()); ++c)
            w += colPx(c);
        return w;
    }
    int rowY(int r) const
    {
        if (r < fixedRows) {
            int y = 0;
            for (int i = 0; i < r; ++i)
                y += rowPx(i);
            return y;
        }
        int y = fixedHeight();
        if (r >= topRow)
            for (int i = topRow; i < r; ++i)
                y += rowPx(i);
        else
            for (int i = r; i < topRow; ++i)
                y -= rowPx(i);
        return y;
    }
    int colX(int c) const
    {
        if (c < fixedCols) {
            int x = 0;
            for (int i = 0; i < c; ++i)
                x += colPx(i);
            return x;
        }
        int x = fixedWidth();
        if (c >= leftCol)
            for (int i = leftCol; i < c; ++i)
                x += colPx(i);
        else
            for (int i = c; i < leftCol; ++i)
                x -= colPx(i);
        return x;
    }
    int viewHeight() const { return q->viewport()->height(); }
    int viewWidth() const { return q->viewport()->width(); }

    int maxTopRow() const
    {
        const int avail = viewHeight() - fixedHeight();
        int t = rowCount();
        int used = 0;
        while (t > fixedRows) {
            const int h = rowPx(t - 1);
            if (used + h > avail && used > 0)
                break;
            used += h;
            --t;
            if (used >= avail)
                break;
        }
        return std::max(t, fixedRows);
    }
    int maxLeftCol() const
    {
        const int avail = viewWidth() - fixedWidth();
        int l = colCount();
        int used = 0;
        while (l > fixedCols) {
            const int w = colPx(l - 1);
            if (used + w > avail && used > 0)
                break;
            used += w;
            --l;
            if (used >= avail)
                break;
        }
        return std::max(l, fixedCols);
    }

    QVector<Span> rowSpans(bool fixedPart) const
    {
        QVector<Span> out;
        if (fixedPart) {
            int y = 0;
            for (int r = 0; r < std::min(fixedRows, rowCount()); ++r) {
                const int h = rowPx(r);
                if (h > 0)
                    out.push_back({r, y, h});
                y += h;
            }
            return out;
        }
        int y = fixedHeight();
        const int bottom = viewHeight();
        for (int r = std::max(topRow, fixedRows); r < rowCount() && y < bottom; ++r) {
            const int h = rowPx(r);
            if (h > 0)
                out.push_back({r, y, h});
            y += h;
        }
        return out;
    }
    QVector<Span> colSpans(bool fixedPart) const
    {
        QVector<Span> out;
        if (fixedPart) {
            int x = 0;
            for (int c = 0; c < std::min(fixedCols, colCount()); ++c) {
                const int w = colPx(c);
                if (w > 0)
                    out.push_back({c, x, w});
                x += w;
            }
            return out;
        }
        int x = fixedWidth();
        const int right = viewWidth();
        for (int c = std::max(leftCol, fixedCols); c < colCount() && x < right; ++c) {
            const int w = colPx(c);
            if (w > 0)
                out.push_back({c, x, w});
            x += w;
        }
        return out;
    }

    int rowAtY(int y) const
    {
        for (const Span &s : rowSpans(true))
            if (y >= s.pos && y < s.pos + s.size)
                return s.index;
        for (const Span &s : rowSpans(false))
            if (y >= s.pos && y < s.pos + s.size)
                return s.index;
        return -1;
    }
    int colAtX(int x) const
    {
        for (const Span &s : colSpans(true))
            if (x >= s.pos && x < s.pos + s.size)
                return s.index;
        for (const Span &s : colSpans(false))
            if (x >= s.pos && x < s.pos + s.size)
                return s.index;
        return -1;
    }
    // The column whose right edge is within a few pixels of x.
    int colBorderAtX(int x) const
    {
        for (bool fixedPart : {true, false})
            for (const Span &s : colSpans(fixedPart))
                if (std::abs(x - (s.pos + s.size)) <= 3)
                    return s.index;
        return -1;
    }
    int rowBorderAtY(int y) const
    {
        for (bool fixedPart : {true, false})
            for (const Span &s : rowSpans(fixedPart))
                if (std::abs(y - (s.pos + s.size)) <= 2)
                    return s.index;
        return -1;
    }

    // merging
    bool mergeable(int r, int c) const
    {
        if (mergeCells == MergeNever)
            return false;
        if (mergeCells == MergeFixedOnly)
            return r < fixedRows; // the header; the row marks of fixed columns never join
        Q_UNUSED(c);
        return true;
    }
    std::pair<int, int> hspan(int r, int c) const
    {
        if (!rowAt(r).merge || !mergeable(r, c))
            return {c, c};
        const QString t = text(r, c);
        const bool fixedSide = c < fixedCols;
        int c1 = c;
        while (c1 - 1 >= 0 && ((c1 - 1 < fixedCols) == fixedSide) && mergeable(r, c1 - 1) && text(r, c1 - 1) == t)
            --c1;
        int c2 = c;
        while (c2 + 1 < colCount() && ((c2 + 1 < fixedCols) == fixedSide) && mergeable(r, c2 + 1)
               && text(r, c2 + 1) == t)
            ++c2;
        return {c1, c2};
    }
    bool rowJoins(int r, int c1, int c2, const QString &t, bool fixedSide) const
    {
        if (r < 0 || r >= rowCount() || (r < fixedRows) != fixedSide)
            return false;
        for (int c = c1; c <= c2; ++c)
            if (!mergeable(r, c))
                return false;
        if (text(r, c1) != t)
            return false;
        return hspan(r, c1) == std::pair{c1, c2};
    }
    GridRange merged(int r, int c, int limit = -1) const
    {
        GridRange g{r, c, r, c};
        if (!validRow(r) || !validCol(c) || !mergeable(r, c))
            return g;
        const auto [c1, c2] = hspan(r, c);
        g.col1 = c1;
        g.col2 = c2;
        bool colsMerge = true;
        for (int i = c1; i <= c2 && colsMerge; ++i)
            colsMerge = cols[std::size_t(i)].merge;
        if (colsMerge) {
            const QString t = text(r, c);
            const bool fixedSide = r < fixedRows;
            int steps = 0;
            while (rowJoins(g.row1 - 1, c1, c2, t, fixedSide) && (limit < 0 || ++steps <= limit))
                --g.row1;
            steps = 0;
            while (rowJoins(g.row2 + 1, c1, c2, t, fixedSide) && (limit < 0 || ++steps <= limit))
                ++g.row2;
        }
        return g;
    }

    // selection
    bool selected(int r, int c) const
    {
        if (r < fixedRows || c < fixedCols)
            return false;
        if (highLight == HighLightNever || (highLight == HighLightWithFocus && !q->hasFocus()))
            return false;
        const int r1 = std::min(row, rowSel), r2 = std::max(row, rowSel);
        const int c1 = std::min(col, colSel), c2 = std::max(col, colSel);
        if (selectionMode == SelectionByRow)
            return r >= r1 && r <= r2 && row >= fixedRows;
        if (selectionMode == SelectionByColumn)
            return c >= c1 && c <= c2 && col >= fixedCols;
        if (r == row && c == col)
            return false; // the current cell shows its focus frame instead
        return r >= r1 && r <= r2 && c >= c1 && c <= c2;
    }

    void update()
    {
        if (redraw)
            q->viewport()->update();
    }
    void shapeChanged()
    {
        clampView();
        if (model)
            model->reset();
        if (redraw) {
            syncScrollBars();
            q->viewport()->update();
        }
    }
    void clampView()
    {
        const int rc = rowCount(), cc = colCount();
        fixedRows = std::min(fixedRows, rc);
        fixedCols = std::min(fixedCols, cc);
        row = std::clamp(row, 0, std::max(rc - 1, 0));
        col = std::clamp(col, 0, std::max(cc - 1, 0));
        rowSel = std::clamp(rowSel, 0, std::max(rc - 1, 0));
        colSel = std::clamp(colSel, 0, std::max(cc - 1, 0));
        topRow = std::clamp(topRow, fixedRows, std::max(fixedRows, rc - 1));
        leftCol = std::clamp(leftCol, fixedCols, std::max(fixedCols, cc - 1));
    }
    void syncScrollBars()
    {
        if (syncingBars)
            return;
        syncingBars = true;
        QScrollBar *v = q->verticalScrollBar();
        QScrollBar *h = q->horizontalScrollBar();
        const int maxTop = maxTopRow();
        v->setRange(0, std::max(0, maxTop - fixedRows));
        v->setPageStep(std::max(1, (viewHeight() - fixedHeight()) / std::max(1, twipsToPixels(defaultRowHeight, dpi))));
        v->setValue(topRow - fixedRows);
        const int maxLeft = maxLeftCol();
        h->setRange(0, std::max(0, maxLeft - fixedCols));
        h->setPageStep(std::max(1, (maxLeft - fixedCols) / 4 + 1));
        h->setValue(leftCol - fixedCols);
        syncingBars = false;
    }

    void scrollTo(int newTop, int newLeft)
    {
        newTop = std::clamp(newTop, fixedRows, maxTopRow());
        newLeft = std::clamp(newLeft, fixedCols, maxLeftCol());
        if (newTop == topRow && newLeft == leftCol)
            return;
        const int oldTop = topRow, oldLeft = leftCol;
        topRow = newTop;
        leftCol = newLeft;
        syncScrollBars();
        update();
        emit q->AfterScroll(oldTop, oldLeft, newTop, newLeft);
    }

    bool moveCursor(int newRow, int newCol, int newRowSel, int newColSel)
    {
        if (!validRow(newRow) || !validCol(newCol))
            return false;
        if (newRowSel < 0 || !validRow(newRowSel))
            newRowSel = newRow;
        if (newColSel < 0 || !validCol(newColSel))
            newColSel = newCol;
        if (newRow == row && newCol == col) {
            if (newRowSel != rowSel || newColSel != colSel) {
                rowSel = newRowSel;
                colSel = newColSel;
                update();
                emit q->SelChange();
            }
            return true;
        }
        bool cancel = false;
        const int oldRow = row, oldCol = col;
        emit q->BeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel);
        if (cancel)
            return false;
        emit q->LeaveCell();
        if (!validRow(newRow) || !validCol(newCol))
            return false; // the handler changed the shape under us
        row = newRow;
        col = newCol;
        rowSel = newRowSel;
        colSel = newColSel;
        update();
        emit q->EnterCell();
        emit q->AfterRowColChange(oldRow, oldCol, newRow, newCol);
        emit q->SelChange();
        return true;
    }

    void showCell(int r, int c)
    {
        int newTop = topRow, newLeft = leftCol;
        if (validRow(r) && r >= fixedRows) {
            if (r < topRow)
                newTop = r;
            else {
                const int avail = viewHeight() - fixedHeight();
                int used = 0;
                for (int i = topRow; i <= r; ++i)
                    used += rowPx(i);
                while (used > avail && newTop < r) {
                    used -= rowPx(newTop);
                    ++newTop;
                }
            }
        }
        if (validCol(c) && c >= fixedCols) {
            if (c < leftCol)
                newLeft = c;
            else {
                const int avail = viewWidth() - fixedWidth();
                int used = 0;
                for (int i = leftCol; i <= c; ++i)
                    used += colPx(i);
                while (used > avail && newLeft < c) {
                    used -= colPx(newLeft);
                    ++newLeft;
                }
            }
        }
        scrollTo(newTop, newLeft);
    }

    void moveColumn(int from, int to)
    {
        if (!validCol(from) || !validCol(to) || from == to)
            return;
        ColInfo ci = std::move(cols[std::size_t(from)]);
        cols.erase(cols.begin() + from);
        cols.insert(cols.begin() + to, std::move(ci));
        if (model)
            model->reset();
        update();
    }

    void sortRows(int c, int order)
    {
        const int n = rowCount() - fixedRows;
        if (!validCol(c) || n < 2 || order <= SortNone || order > SortStringDescending)
            return;
        expandAll(); // rows leave their runs' order
        QVector<QString> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = text(fixedRows + i, c);
        std::vector<int> idx(static_cast<std::size_t>(n));
        std::iota(idx.begin(), idx.end(), 0);
        const bool descending = order % 2 == 0;
        auto textLess = [&](int a, int b, Qt::CaseSensitivity cs) {
            const int r = keys[a].compare(keys[b], cs);
            return descending ? r > 0 : r < 0;
        };
        if (order == SortGenericAscending || order == SortGenericDescending || order == SortNumericAscending
            || order == SortNumericDescending) {
            const bool numeric = order == SortNumericAscending || order == SortNumericDescending;
            QVector<std::optional<Decimal>> nums(n);
            for (int i = 0; i < n; ++i)
                nums[i] = Decimal::parse(keys[i]);
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
                const auto &x = nums[a], &y = nums[b];
                if (numeric || (x && y)) {
                    const Decimal dx = x.value_or(Decimal()), dy = y.value_or(Decimal());
                    return descending ? dy < dx : dx < dy;
                }
                if (x.has_value() != y.has_value()) // numbers before texts
                    return descending ? !x.has_value() : x.has_value();
                return textLess(a, b, Qt::CaseSensitive);
            });
        } else {
            const Qt::CaseSensitivity cs =
                (order == SortStringNoCaseAscending || order == SortStringNoCaseDescending) ? Qt::CaseInsensitive
                                                                                            : Qt::CaseSensitive;
            std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return textLess(a, b, cs); });
        }
        std::vector<RowInfo> sorted;
        sorted.reserve(std::size_t(n));
        for (int i : idx)
            sorted.push_back(std::move(rows[std::size_t(fixedRows + i)]));
        for (int i = 0; i < n; ++i)
            rows[std::size_t(fixedRows + i)] = std::move(sorted[std::size_t(i)]);
        if (model)
            model->reset();
        update();
    }

    QColor cellBack(int r, int c) const
    {
        if (const CellStyle *s = style(r, c); s && s->back.isValid())
            return s->back;
        if (const RowExtra *x = extraOf(r); x && x->back.isValid())
            return x->back;
        if (r < fixedRows || c < fixedCols)
            return backFixed;
        if (backAlt.isValid() && (r - fixedRows) % 2 == 1)
            return backAlt;
        return backColor;
    }
    QColor cellFore(int r, int c) const
    {
        if (const CellStyle *s = style(r, c); s && s->fore.isValid())
            return s->fore;
        if (const RowExtra *x = extraOf(r); x && x->fore.isValid())
            return x->fore;
        if (r < fixedRows || c < fixedCols)
            return foreFixed;
        return foreColor;
    }

    void paintCell(QPainter &p, int r, int c, const QRect &rect)
    {
        const bool fixedCell = r < fixedRows || c < fixedCols;
        const bool sel = selected(r, c);
        p.fillRect(rect, sel ? backSel : cellBack(r, c));
        const QRect inner = rect.adjusted(2, 1, -3, -1);
        if (isBooleanData(r, c)) {
            QStyleOptionButton opt;
            const int ind = q->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, q);
            const Qt::Alignment a = qtAlignment(alignmentOf(r, c), QString());
            int x = inner.left();
            if (a & Qt::AlignHCenter)
                x = inner.left() + (inner.width() - ind) / 2;
            else if (a & Qt::AlignRight)
                x = inner.right() - ind;
            opt.rect = QRect(x, rect.top() + (rect.height() - ind) / 2, ind, ind);
            opt.state = QStyle::State_Enabled | (gridTextIsTrue(text(r, c)) ? QStyle::State_On : QStyle::State_Off);
            q->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, q);
        } else {
            const QString raw = text(r, c);
            const QString t = shown(r, c, raw);
            if (!t.isEmpty()) {
                const CellStyle *s = style(r, c);
                if (s && s->bold) {
                    QFont f = p.font();
                    f.setBold(true);
                    p.save();
                    p.setFont(f);
                }
                p.setPen(sel ? foreSel : cellFore(r, c));
                int flags = int(qtAlignment(alignmentOf(r, c), raw));
                if (wordWrap)
                    flags |= Qt::TextWordWrap;
                p.drawText(inner, flags, t);
                if (s && s->bold)
                    p.restore();
            }
        }
        p.setPen(fixedCell ? q->palette().color(QPalette::Mid) : gridColor);
        p.drawLine(rect.topRight(), rect.bottomRight());
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
    }

    void paintArea(QPainter &p, const QVector<Span> &rs, const QVector<Span> &cs, const QRect &clip)
    {
        if (rs.isEmpty() || cs.isEmpty())
            return;
        p.setClipRect(clip);
        QSet<quint64> done;
        for (const Span &r : rs)
            for (const Span &c : cs) {
                if (mergeCells != MergeNever && mergeable(r.index, c.index)) {
                    const GridRange g = merged(r.index, c.index, 500);
                    if (g.row1 != g.row2 || g.col1 != g.col2) {
                        const quint64 key = (quint64(quint32(g.row1)) << 32) | quint32(g.col1);
                        if (done.contains(key))
                            continue;
                        done.insert(key);
                        int w = 0, h = 0;
                        for (int i = g.col1; i <= g.col2; ++i)
                            w += colPx(i);
                        for (int i = g.row1; i <= g.row2; ++i)
                            h += rowPx(i);
                        paintCell(p, g.row1, g.col1, QRect(colX(g.col1), rowY(g.row1), w, h));
                        continue;
                    }
                }
                paintCell(p, r.index, c.index, QRect(c.pos, r.pos, c.size, r.size));
            }
    }
};

// --- model -----------------------------------------------------------------------

GridModel::GridModel(Grid *grid) : QAbstractTableModel(grid), grid_(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->Rows();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->Cols();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    const GridPrivate &d = *grid_->d;
    if (!d.validRow(r) || !d.validCol(c))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return d.display(r, c);
    case Qt::EditRole:
        return d.text(r, c);
    case Qt::CheckStateRole:
        if (d.isBooleanData(r, c))
            return gridTextIsTrue(d.text(r, c)) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(qtAlignment(d.alignmentOf(r, c), d.text(r, c)));
    case Qt::BackgroundRole:
        return d.cellBack(r, c);
    case Qt::ForegroundRole:
        return d.cellFore(r, c);
    case Qt::FontRole:
        if (const auto *s = d.style(r, c); s && s->bold) {
            QFont f = grid_->font();
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    grid_->setTextMatrix(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::reset()
{
    beginResetModel();
    endResetModel();
}

void GridModel::cellChanged(int row, int col)
{
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

// --- Grid -------------------------------------------------------------------------

Grid::Grid(QWidget *parent) : QAbstractScrollArea(parent), d(std::make_unique<GridPrivate>(this))
{
    d->model = new GridModel(this);
    const QPalette pal = palette();
    d->backColor = pal.color(QPalette::Base);
    d->foreColor = pal.color(QPalette::Text);
    d->backFixed = pal.color(QPalette::Button);
    d->foreFixed = pal.color(QPalette::ButtonText);
    d->backSel = pal.color(QPalette::Highlight);
    d->foreSel = pal.color(QPalette::HighlightedText);
    d->gridColor = pal.color(QPalette::Midlight).darker(110);
    // A 2-pixel sunken border: the 30 twips windows add to a cell's position
    // when they lay an editor over it.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    setRows(2);
    setCols(2);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!d->syncingBars)
            d->scrollTo(v + d->fixedRows, d->leftCol);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!d->syncingBars)
            d->scrollTo(d->topRow, v + d->fixedCols);
    });
}

Grid::~Grid() = default;

GridModel *Grid::model() const { return d->model; }

// shape

int Grid::Rows() const { return d->rowCount(); }

void Grid::setRows(int rows)
{
    rows = std::max(rows, 0);
    const int old = d->rowCount();
    if (rows == old)
        return;
    if (rows < old) {
        d->trimRuns(rows);
        for (int r = rows; r < d->explicitCount(); ++r)
            d->release(d->rows[std::size_t(r)]);
        if (rows < d->explicitCount())
            d->rows.erase(d->rows.begin() + rows, d->rows.end());
        d->dropSourcesWhenUnused();
    } else if (d->runs.empty()) {
        d->rows.resize(std::size_t(rows));
    } else {
        d->appendRun(rows - old, -1, -1);
    }
    d->shapeChanged();
}

int Grid::Cols() const { return d->colCount(); }

void Grid::setCols(int cols)
{
    cols = std::max(cols, 0);
    const int old = d->colCount();
    if (cols == old)
        return;
    if (cols < old) {
        d->cols.erase(d->cols.begin() + cols, d->cols.end());
    } else {
        for (int c = old; c < cols; ++c) {
            ColInfo ci;
            ci.slot = d->nextSlot++;
            d->cols.push_back(std::move(ci));
        }
    }
    d->shapeChanged();
}

int Grid::FixedRows() const { return d->fixedRows; }

void Grid::setFixedRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows > Rows())
        setRows(rows);
    d->fixedRows = rows;
    d->shapeChanged();
}

int Grid::FixedCols() const { return d->fixedCols; }

void Grid::setFixedCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols > Cols())
        setCols(cols);
    d->fixedCols = cols;
    d->shapeChanged();
}

// current cell

int Grid::Row() const { return d->row; }
void Grid::setRow(int row) { d->moveCursor(row, d->col, -1, -1); }
int Grid::Col() const { return d->col; }
void Grid::setCol(int col) { d->moveCursor(d->row, col, -1, -1); }

bool Grid::Select(int row, int col, int rowSel, int colSel)
{
    return d->moveCursor(row, col, rowSel, colSel);
}

int Grid::RowSel() const { return d->rowSel; }

void Grid::setRowSel(int row)
{
    if (d->validRow(row))
        d->moveCursor(d->row, d->col, row, d->colSel);
}

int Grid::ColSel() const { return d->colSel; }

void Grid::setColSel(int col)
{
    if (d->validCol(col))
        d->moveCursor(d->row, d->col, d->rowSel, col);
}

QString Grid::Text() const { return d->text(d->row, d->col); }
void Grid::setText(const QString &text) { setTextMatrix(d->row, d->col, text); }

// scrolling

int Grid::TopRow() const { return d->topRow; }
void Grid::setTopRow(int row) { d->scrollTo(row, d->leftCol); }
int Grid::LeftCol() const { return d->leftCol; }
void Grid::setLeftCol(int col) { d->scrollTo(d->topRow, col); }

int Grid::BottomRow() const
{
    const auto spans = d->rowSpans(false);
    return spans.isEmpty() ? std::max(d->topRow, 0) : spans.last().index;
}

int Grid::RightCol() const
{
    const auto spans = d->colSpans(false);
    return spans.isEmpty() ? std::max(d->leftCol, 0) : spans.last().index;
}

void Grid::ShowCell(int row, int col) { d->showCell(row, col); }

// geometry

int Grid::CellLeftOf(int row, int col) const
{
    Q_UNUSED(row);
    return d->validCol(col) ? pixelsToTwips(d->colX(col), d->dpi) : 0;
}

int Grid::CellTopOf(int row, int col) const
{
    Q_UNUSED(col);
    return d->validRow(row) ? pixelsToTwips(d->rowY(row), d->dpi) : 0;
}

int Grid::CellLeft() const { return CellLeftOf(d->row, d->col); }
int Grid::CellTop() const { return CellTopOf(d->row, d->col); }
int Grid::CellWidth() const { return d->validCol(d->col) ? pixelsToTwips(d->colPx(d->col), d->dpi) : 0; }
int Grid::CellHeight() const { return d->validRow(d->row) ? pixelsToTwips(d->rowPx(d->row), d->dpi) : 0; }

int Grid::Left() const { return pixelsToTwips(x(), d->dpi); }
int Grid::Top() const { return pixelsToTwips(y(), d->dpi); }
int Grid::Width() const { return pixelsToTwips(width(), d->dpi); }
int Grid::Height() const { return pixelsToTwips(height(), d->dpi); }

void Grid::Move(int left, int top, int width, int height)
{
    setGeometry(twipsToPixels(left, d->dpi), twipsToPixels(top, d->dpi), twipsToPixels(width, d->dpi),
                twipsToPixels(height, d->dpi));
}

int Grid::MouseRow() const { return d->mouseRow; }
int Grid::MouseCol() const { return d->mouseCol; }

// cells

QString Grid::TextMatrix(int row, int col) const { return d->text(row, col); }

void Grid::setTextMatrix(int row, int col, const QString &text)
{
    if (!d->validRow(row) || !d->validCol(col))
        return;
    d->setText(row, col, text);
    d->model->cellChanged(row, col);
    d->update();
}

QString Grid::TextDisplay(int row, int col) const
{
    return d->validRow(row) && d->validCol(col) ? d->display(row, col) : QString();
}

bool Grid::CellChecked(int row, int col) const
{
    return d->validRow(row) && d->validCol(col) && d->isBooleanData(row, col) && gridTextIsTrue(d->text(row, col));
}

QColor Grid::CellBackColor(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return {};
    const CellStyle *s = d->style(row, col);
    return s ? s->back : QColor();
}

void Grid::setCellBackColor(int row, int col, const QColor &color)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).back = color;
        d->update();
    }
}

QColor Grid::CellForeColor(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return {};
    const CellStyle *s = d->style(row, col);
    return s ? s->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor &color)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).fore = color;
        d->update();
    }
}

bool Grid::CellFontBold(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return false;
    const CellStyle *s = d->style(row, col);
    return s && s->bold;
}

void Grid::setCellFontBold(int row, int col, bool bold)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).bold = bold;
        d->update();
    }
}

int Grid::CellAlignment(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return -1;
    const CellStyle *s = d->style(row, col);
    return s ? s->align : -1;
}

void Grid::setCellAlignment(int row, int col, int alignment)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).align = alignment;
        d->update();
    }
}

QColor Grid::RowBackColor(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->back : QColor();
}

void Grid::setRowBackColor(int row, const QColor &color)
{
    if (d->validRow(row)) {
        d->rowMut(row).ext().back = color;
        d->update();
    }
}

QColor Grid::RowForeColor(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->fore : QColor();
}

void Grid::setRowForeColor(int row, const QColor &color)
{
    if (d->validRow(row)) {
        d->rowMut(row).ext().fore = color;
        d->update();
    }
}

QColor Grid::BackColor() const { return d->backColor; }
void Grid::setBackColor(const QColor &color) { d->backColor = color; d->update(); }
QColor Grid::ForeColor() const { return d->foreColor; }
void Grid::setForeColor(const QColor &color) { d->foreColor = color; d->update(); }
QColor Grid::BackColorFixed() const { return d->backFixed; }
void Grid::setBackColorFixed(const QColor &color) { d->backFixed = color; d->update(); }
QColor Grid::ForeColorFixed() const { return d->foreFixed; }
void Grid::setForeColorFixed(const QColor &color) { d->foreFixed = color; d->update(); }
QColor Grid::BackColorSel() const { return d->backSel; }
void Grid::setBackColorSel(const QColor &color) { d->backSel = color; d->update(); }
QColor Grid::ForeColorSel() const { return d->foreSel; }
void Grid::setForeColorSel(const QColor &color) { d->foreSel = color; d->update(); }
QColor Grid::BackColorAlternate() const { return d->backAlt; }
void Grid::setBackColorAlternate(const QColor &color) { d->backAlt = color; d->update(); }
QColor Grid::GridColor() const { return d->gridColor; }
void Grid::setGridColor(const QColor &color) { d->gridColor = color; d->update(); }

QVariant Grid::RowData(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->data : QVariant();
}

void Grid::setRowData(int row, const QVariant &value)
{
    if (d->validRow(row))
        d->rowMut(row).ext().data = value;
}

QVariant Grid::ColData(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].data : QVariant(); }

void Grid::setColData(int col, const QVariant &value)
{
    if (d->validCol(col))
        d->cols[std::size_t(col)].data = value;
}

// columns

int Grid::ColWidth(int col) const { return d->validCol(col) ? d->colTwips(col) : 0; }

void Grid::setColWidth(int col, int twips)
{
    if (!d->validCol(col))
        return;
    d->cols[std::size_t(col)].width = twips < 0 ? -1 : twips;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

int Grid::DefaultColWidth() const { return d->defaultColWidth; }

void Grid::setDefaultColWidth(int twips)
{
    d->defaultColWidth = std::max(twips, 0);
    d->shapeChanged();
}

int Grid::ColAlignment(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].align : AlignGeneral; }

void Grid::setColAlignment(int col, int alignment)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].align = alignment;
        d->update();
    }
}

int Grid::FixedAlignment(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].fixedAlign : -1; }

void Grid::setFixedAlignment(int col, int alignment)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].fixedAlign = alignment;
        d->update();
    }
}

QString Grid::ColFormat(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].format : QString(); }

void Grid::setColFormat(int col, const QString &format)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].format = format;
        d->update();
    }
}

int Grid::ColDataType(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].dataType : 0; }

void Grid::setColDataType(int col, int dataType)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].dataType = dataType;
        d->update();
    }
}

bool Grid::ColHidden(int col) const { return d->validCol(col) && d->cols[std::size_t(col)].hidden; }

void Grid::setColHidden(int col, bool hidden)
{
    if (!d->validCol(col) || d->cols[std::size_t(col)].hidden == hidden)
        return;
    d->cols[std::size_t(col)].hidden = hidden;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

bool Grid::MergeCol(int col) const { return d->validCol(col) && d->cols[std::size_t(col)].merge; }

void Grid::setMergeCol(int col, bool merge)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].merge = merge;
        d->update();
    }
}

QString Grid::ColKey(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].key : QString(); }

void Grid::setColKey(int col, const QString &key)
{
    if (d->validCol(col))
        d->cols[std::size_t(col)].key = key;
}

int Grid::ColIndex(QStringView key) const
{
    for (int c = 0; c < d->colCount(); ++c)
        if (d->cols[std::size_t(c)].key == key)
            return c;
    return -1;
}

void Grid::setColPosition(int col, int position) { d->moveColumn(col, position); }

// rows

int Grid::RowHeight(int row) const { return d->validRow(row) ? d->rowTwips(row) : 0; }

void Grid::setRowHeight(int row, int twips)
{
    if (!d->validRow(row))
        return;
    d->rowMut(row).height = twips < 0 ? -1 : twips;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

int Grid::DefaultRowHeight() const { return d->defaultRowHeight; }

void Grid::setDefaultRowHeight(int twips)
{
    d->defaultRowHeight = std::max(twips, 0);
    d->shapeChanged();
}

bool Grid::RowHidden(int row) const { return d->validRow(row) && d->rowAt(row).hidden; }

void Grid::setRowHidden(int row, bool hidden)
{
    if (!d->validRow(row) || d->rowAt(row).hidden == hidden)
        return;
    d->rowMut(row).hidden = hidden;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

bool Grid::MergeRow(int row) const { return d->validRow(row) && d->rowAt(row).merge; }

void Grid::setMergeRow(int row, bool merge)
{
    if (d->validRow(row)) {
        d->rowMut(row).merge = merge;
        d->update();
    }
}

int Grid::AddItem(const QString &item, int row)
{
    if (row < 0 || row > Rows())
        row = Rows();
    RowInfo ri;
    if (!item.isEmpty()) {
        QVector<QString> &texts = ri.ext().texts;
        texts.resize(d->nextSlot);
        const QStringList parts = item.split(u'\t');
        for (int c = 0; c < parts.size() && c < Cols(); ++c)
            texts[d->cols[std::size_t(c)].slot] = parts.at(c);
    }
    d->expandTo(row); // the new row goes before the tail
    d->rows.insert(d->rows.begin() + row, std::move(ri));
    d->shiftRuns(+1);
    d->shapeChanged();
    return row;
}

void Grid::RemoveItem(int row)
{
    if (!d->validRow(row))
        return;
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
    s.fieldOfSlot.fill(-1, d->nextSlot);
    for (int c = 0; c < Cols(); ++c) {
        const int f = map.field(c);
        if (f >= 0 && f < rs.fieldCount())
            s.fieldOfSlot[d->cols[std::size_t(c)].slot] = f;
    }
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

void Grid::ClearSubtotals()
{
    // Tail rows are never subtotal rows.
    for (int r = std::min(Rows(), d->explicitCount()) - 1; r >= d->fixedRows; --r)
        if (d->rows[std::size_t(r)].subtotal)
            RemoveItem(r);
}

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
        if (r >= Rows() || !d->rowAt(r).subtotal) {
            AddItem(QString(), r);
            d->rowMut(r).subtotal = true;
        }
        setTextMatrix(r, groupCol, caption);
        setTextMatrix(r, totalCol, sum.toString());
        setRowBackColor(r, back);
        if (each)
            each(first, r);
        ++r;
    }
}

void Grid::Sort(int order) { d->sortRows(d->col, order); }
void Grid::SortByColumn(int col, int order) { d->sortRows(col, order); }

// grid-wide

int Grid::MergeCells() const { return d->mergeCells; }
void Grid::setMergeCells(int mode) { d->mergeCells = mode; d->update(); }

GridRange Grid::GetMergedRange(int row, int col) const { return d->merged(row, col); }

void Grid::GetMergedRange(int row, int col, int &row1, int &col1, int &row2, int &col2) const
{
    const GridRange g = d->merged(row, col);
    row1 = g.row1;
    col1 = g.col1;
    row2 = g.row2;
    col2 = g.col2;
}

int Grid::SelectionMode() const { return d->selectionMode; }
void Grid::setSelectionMode(int mode) { d->selectionMode = mode; d->update(); }
int Grid::FocusRect() const { return d->focusRect; }
void Grid::setFocusRect(int mode) { d->focusRect = mode; d->update(); }
int Grid::HighLight() const { return d->highLight; }
void Grid::setHighLight(int mode) { d->highLight = mode; d->update(); }
int Grid::ExplorerBar() const { return d->explorerBar; }
void Grid::setExplorerBar(int mode) { d->explorerBar = mode; }
int Grid::AllowUserResizing() const { return d->allowResize; }
void Grid::setAllowUserResizing(int mode) { d->allowResize = mode; }
bool Grid::WordWrap() const { return d->wordWrap; }
void Grid::setWordWrap(bool on) { d->wordWrap = on; d->update(); }
bool Grid::Redraw() const { return d->redraw; }

void Grid::setRedraw(bool on)
{
    if (d->redraw == on)
        return;
    d->redraw = on;
    if (on) {
        d->clampView();
        d->syncScrollBars();
        viewport()->update();
    }
}

bool Grid::SaveGrid(const QString &fileName) const
{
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
            t.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            line += t;
        }
        out += line.toUtf8();
        out += "\r\n";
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

// --- events ---------------------------------------------------------------------------

void Grid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int vw = d->viewWidth(), vh = d->viewHeight();
    p.fillRect(QRect(0, 0, vw, vh), palette().color(QPalette::Window));
    const int fh = d->fixedHeight(), fw = d->fixedWidth();
    const auto fixedRowSpans = d->rowSpans(true);
    const auto dataRowSpans = d->rowSpans(false);
    const auto fixedColSpans = d->colSpans(true);
    const auto dataColSpans = d->colSpans(false);
    d->paintArea(p, dataRowSpans, dataColSpans, QRect(fw, fh, vw - fw, vh - fh));
    d->paintArea(p, dataRowSpans, fixedColSpans, QRect(0, fh, fw, vh - fh));
    d->paintArea(p, fixedRowSpans, dataColSpans, QRect(fw, 0, vw - fw, fh));
    d->paintArea(p, fixedRowSpans, fixedColSpans, QRect(0, 0, fw, fh));
    p.setClipping(false);

    // The current cell's frame (never on a fixed cell).
    if (d->focusRect != FocusRectNone && d->validRow(d->row) && d->validCol(d->col) && d->row >= d->fixedRows
        && d->col >= d->fixedCols && d->row >= d->topRow && d->col >= d->leftCol) {
        const QRect cell(d->colX(d->col), d->rowY(d->row), d->colPx(d->col), d->rowPx(d->row));
        if (cell.width() > 0 && cell.height() > 0) {
            p.setClipRect(QRect(fw, fh, vw - fw, vh - fh));
            if (d->focusRect == FocusRectHeavy) {
                p.setPen(QPen(d->foreColor, 2));
                p.drawRect(cell.adjusted(1, 1, -1, -1));
            } else {
                p.setPen(QPen(d->foreColor, 1, Qt::DotLine));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
    if (d->drag == GridPrivate::Drag::HeaderDrag && d->dropPos >= 0) {
        p.setClipping(false);
        const int x = d->colX(d->dropPos) + (d->dropPos > d->dragIndex ? d->colPx(d->dropPos) : 0);
        p.fillRect(QRect(x - 1, 0, 3, fh), palette().color(QPalette::Highlight));
    }
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (d->redraw)
        d->syncScrollBars();
}

void Grid::scrollContentsBy(int, int)
{
    // The scroll bars move TopRow and LeftCol (connected in the constructor).
    d->update();
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int r = d->rowAtY(pos.y());
    const int c = d->colAtX(pos.x());
    d->mouseRow = r;
    d->mouseCol = c;
    d->pressPos = pos;
    if (event->button() == Qt::LeftButton) {
        const bool inFixedRows = pos.y() < d->fixedHeight();
        const bool inFixedCols = pos.x() < d->fixedWidth();
        if (inFixedRows && (d->allowResize & ResizeColumns) && d->colBorderAtX(pos.x()) >= 0) {
            d->drag = GridPrivate::Drag::ResizeCol;
            d->dragIndex = d->colBorderAtX(pos.x());
            d->dragStart = pos.x();
            d->dragOrigPx = d->colPx(d->dragIndex);
        } else if (inFixedCols && (d->allowResize & ResizeRows) && d->rowBorderAtY(pos.y()) >= 0) {
            d->drag = GridPrivate::Drag::ResizeRow;
            d->dragIndex = d->rowBorderAtY(pos.y());
            d->dragStart = pos.y();
            d->dragOrigPx = d->rowPx(d->dragIndex);
        } else if (inFixedRows) {
            if (c >= d->fixedCols && d->explorerBar != ExplorerNone) {
                d->drag = GridPrivate::Drag::HeaderPress;
                d->dragIndex = c;
            }
        } else if (r >= d->fixedRows && r >= 0 && c >= 0) {
            const int targetCol = c < d->fixedCols ? std::max(d->col, d->fixedCols) : c;
            if (d->validCol(targetCol)) {
                bool moved;
                if (event->modifiers() & Qt::ShiftModifier) {
                    moved = d->moveCursor(d->row, d->col, r, targetCol);
                } else {
                    moved = d->moveCursor(r, targetCol, -1, -1);
                    if (moved)
                        d->showCell(r, targetCol);
                }
                if (moved) // a refused move starts no selection either
                    d->drag = GridPrivate::Drag::Select;
            }
        }
    }
    emit MouseDown(int(event->button()), int(event->modifiers()), pixelsToTwips(pos.x(), d->dpi),
                   pixelsToTwips(pos.y(), d->dpi));
}

void Grid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    using Drag = GridPrivate::Drag;
    switch (d->drag) {
    case Drag::ResizeCol: {
        const int px = std::max(0, d->dragOrigPx + pos.x() - d->dragStart);
        d->cols[std::size_t(d->dragIndex)].width = pixelsToTwips(px, d->dpi);
        d->syncScrollBars();
        d->update();
        return;
    }
    case Drag::ResizeRow: {
        const int px = std::max(0, d->dragOrigPx + pos.y() - d->dragStart);
        d->rowMut(d->dragIndex).height = pixelsToTwips(px, d->dpi);
        d->syncScrollBars();
        d->update();
        return;
    }
    case Drag::HeaderPress:
        if ((d->explorerBar & ExplorerMove) && (pos - d->pressPos).manhattanLength() >= QApplication::startDragDistance())
            d->drag = Drag::HeaderDrag;
        else
            return;
        [[fallthrough]];
    case Drag::HeaderDrag: {
        int c = d->colAtX(pos.x());
        if (c < 0 && pos.x() >= d->fixedWidth())
            c = d->colCount() - 1;
        d->dropPos = c >= d->fixedCols ? c : d->fixedCols;
        d->update();
        return;
    }
    case Drag::Select: {
        const int r = d->rowAtY(pos.y());
        const int c = d->colAtX(pos.x());
        if (r >= d->fixedRows && c >= d->fixedCols && (r != d->rowSel || c != d->colSel))
            d->moveCursor(d->row, d->col, r, c);
        return;
    }
    case Drag::None:
        break;
    }
    // Resize cursor over a border the operator may drag.
    const bool colBorder = pos.y() < d->fixedHeight() && (d->allowResize & ResizeColumns) && d->colBorderAtX(pos.x()) >= 0;
    const bool rowBorder = pos.x() < d->fixedWidth() && (d->allowResize & ResizeRows) && d->rowBorderAtY(pos.y()) >= 0;
    viewport()->setCursor(colBorder ? Qt::SplitHCursor : rowBorder ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void Grid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    using Drag = GridPrivate::Drag;
    const Drag drag = d->drag;
    d->drag = Drag::None;
    if (drag == Drag::ResizeCol)
        emit AfterUserResize(-1, d->dragIndex);
    else if (drag == Drag::ResizeRow)
        emit AfterUserResize(d->dragIndex, -1);
    else if (drag == Drag::HeaderDrag) {
        const int from = d->dragIndex;
        int position = d->dropPos;
        d->dropPos = -1;
        d->update();
        if (position >= d->fixedCols && position != from) {
            emit BeforeMoveColumn(from, position);
            if (d->validCol(position) && position >= d->fixedCols && position != from) {
                d->moveColumn(from, position);
                emit AfterMoveColumn(from, position);
            }
        }
    } else if (drag == Drag::HeaderPress && (d->explorerBar & ExplorerSort)) {
        const int c = d->dragIndex;
        int order = (d->sortCol == c && d->sortOrder == SortGenericAscending) ? SortGenericDescending
                                                                                : SortGenericAscending;
        emit BeforeSort(c, order);
        if (order > SortNone) {
            d->sortRows(c, order);
            d->sortCol = c;
            d->sortOrder = order;
            emit AfterSort(c, order);
        }
    }
    emit MouseUp(int(event->button()), int(event->modifiers()), pixelsToTwips(pos.x(), d->dpi),
                 pixelsToTwips(pos.y(), d->dpi));
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(pos))
        emit Click();
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    d->mouseRow = d->rowAtY(pos.y());
    d->mouseCol = d->colAtX(pos.x());
    // The header's double clicks belong to sizing and sorting.
    if (event->button() == Qt::LeftButton && pos.y() >= d->fixedHeight())
        emit DblClick();
}

void Grid::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0)
        d->scrollTo(d->topRow - delta.y() / 40, d->leftCol);
    else if (delta.x() != 0)
        d->scrollTo(d->topRow, d->leftCol - delta.x() / 120);
    event->accept();
}

void Grid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    emit KeyDown(key, mods);
    if (key == 0) {
        event->accept();
        return;
    }
    KeyCode ch = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ch = 13;
        break;
    case Qt::Key_Escape:
        ch = 27;
        break;
    default:
        if (const auto t = typedKey(*event))
            ch = *t;
        break;
    }
    if (ch != 0) {
        emit KeyPress(ch);
        if (ch == 0) {
            event->accept();
            return;
        }
    }

    const bool shift = mods & Qt::ShiftModifier;
    int r = shift ? d->rowSel : d->row;
    int c = shift ? d->colSel : d->col;
    const int firstRow = d->fixedRows, lastRow = d->rowCount() - 1;
    const int firstCol = d->fixedCols, lastCol = d->colCount() - 1;
    // From a fixed cell (where windows park the cursor) the first step lands
    // on the first data row or column.
    auto nextVisibleCol = [&](int from, int step) {
        for (int i = step > 0 ? std::max(from + 1, firstCol) : from - 1; i >= firstCol && i <= lastCol; i += step)
            if (!d->cols[std::size_t(i)].hidden)
                return i;
        return from;
    };
    auto nextVisibleRow = [&](int from, int step) {
        for (int i = step > 0 ? std::max(from + 1, firstRow) : from - 1; i >= firstRow && i <= lastRow; i += step)
            if (!d->rowAt(i).hidden)
                return i;
        return from;
    };
    const int page = std::max(1, int(d->rowSpans(false).size()) - 1);
    switch (event->key()) {
    case Qt::Key_Up: r = nextVisibleRow(r, -1); break;
    case Qt::Key_Down: r = nextVisibleRow(r, +1); break;
    case Qt::Key_Left: c = nextVisibleCol(c, -1); break;
    case Qt::Key_Right: c = nextVisibleCol(c, +1); break;
    case Qt::Key_PageUp: r = std::max(firstRow, r - page); break;
    case Qt::Key_PageDown: r = std::min(lastRow, r + page); break;
    case Qt::Key_Home:
        if (mods & Qt::ControlModifier)
            r = firstRow;
        c = nextVisibleCol(firstCol - 1, +1);
        break;
    case Qt::Key_End:
        if (mods & Qt::ControlModifier)
            r = lastRow;
        c = nextVisibleCol(lastCol + 1, -1);
        break;
    default:
        event->ignore();
        return;
    }
    if (r < firstRow)
        r = nextVisibleRow(r, +1);
    if (c < firstCol)
        c = nextVisibleCol(c, +1);
    if (r < firstRow || c < firstCol || r > lastRow || c > lastCol) {
        event->accept();
        return;
    }
    if (shift)
        d->moveCursor(d->row, d->col, r, c);
    else if (d->moveCursor(r, c, -1, -1))
        d->showCell(r, c);
    event->accept();
}

void Grid::keyReleaseEvent(QKeyEvent *event)
{
    int key = event->key();
    emit KeyUp(key, event->modifiers());
    event->accept();
}

void Grid::inputMethodEvent(QInputMethodEvent *event)
{
    for (uint code : event->commitString().toUcs4()) {
        KeyCode ch = code;
        emit KeyPress(ch);
    }
    event->accept();
}

void Grid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->update();
    emit GotFocus();
}

void Grid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    d->update();
    emit LostFocus();
}

QSize Grid::sizeHint() const
{
    return QSize(400, 240);
}

void scrollCurrentRowIntoView(Grid &g, int height, int cellHeight, int below, int header)
{
    while (height < g.CellTop() + cellHeight + below) {
        const int old = g.TopRow();
        g.setTopRow(old + 1);
        if (g.TopRow() == old)
            break;
    }
    while (g.CellTop() < header && g.TopRow() >= 2) {
        const int old = g.TopRow();
        g.setTopRow(old - 1);
        if (g.TopRow() == old)
            break;
    }
}

void scrollCurrentColIntoView(Grid &g, int width, int beginCol)
{
    const int col = g.Col();
    if (col < g.FixedCols() || col < beginCol)
        return;
    if (col < g.LeftCol())
        g.setLeftCol(col);
    while (width < g.CellLeft() + g.CellWidth()) {
        const int old = g.LeftCol();
        g.setLeftCol(old + 1);
        if (g.LeftCol() == old)
            break;
    }
}

} // namespace ly
