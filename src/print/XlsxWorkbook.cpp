/*
 * Opens a workbook package, changes its sheets as XML trees and writes the result as a new
 * package. XlsxWorkbook::open reads the parts into entries_, and load parses the workbook, the
 * shared strings and the worksheets from them. A sheet edits its own tree and goes back to the
 * book for shared strings and defined names; an index of rows and cells, built when first needed,
 * spares it searching the tree. Edits stay in memory until saveAs, which copies entries_, puts the
 * changed trees in place and hands the packed bytes to one replacing write.
 */
#include "print/XlsxWorkbook.h"

#include "print/SafeFile.h"
#include "print/XlsxPackage.h"
#include "print/XlsxXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtDebug>

#include <cerrno>
#include <climits>

#include <zip.h>

#include <algorithm>

namespace ly {

using xlsx::XmlDocument;
using xlsx::XmlNode;

// The message is stored as UTF-8, so what() has to be read back as UTF-8.
XlsxError::XlsxError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

// These relationship types are matched by their ending, which is the same in the transitional and
// the strict namespaces.
const QString kRelOfficeDocument = QStringLiteral("/officeDocument");
const QString kRelSharedStrings = QStringLiteral("/sharedStrings");
const QString kRelCalcChain = QStringLiteral("/calcChain");
const QString kSharedStringsType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString kSharedStringsRelType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings");
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kDocRelsNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// The relationships' namespace as a workbook of the strict conformance
// class names it.
const QString kStrictDocRelsNs = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString kPackageRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelStyles = QStringLiteral("/styles");
// A spreadsheet's last row and column.
constexpr int kMaxRows = 1048576;
// Column 16384 is XFD. parseCellRef gives up as soon as a number passes one of these limits, which
// also keeps its int sums from overflowing.
constexpr int kMaxColumns = 16384;

// An xsd:boolean attribute.
bool isTrue(const QString &value)
{
    const QString v = value.trimmed();
    return v == u"1" || v == u"true";
}

// Marked as not returning, so callers can use a pointer right after the null check that leads
// here.
[[noreturn]] void notAWorkbook(const QString &path)
{
    throw XlsxError(QStringLiteral("文件不是有效的Excel工作簿: %1").arg(path));
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // Keeps the slash at the end, so a file name can be added directly: "xl/workbook.xml" gives
    // "xl/", and a part at the top gives "".
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target relative to the part that owns it, as a package path.
QString resolveTarget(const QString &ownerPart, const QString &target)
{
    // Package entries are named without a leading slash, so an absolute target just loses it.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = (folderOf(ownerPart) + target).split(u'/');
    QStringList out;
    for (const QString &p : parts) {
        if (p == u"..") {
            // A ".." beyond the top of the package is ignored. From "xl/worksheets/sheet1.xml" the
            // target "../media/a.png" becomes "xl/media/a.png".
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != u"." && !p.isEmpty()) {
            out.append(p);
        }
    }
    return out.join(u'/');
}

QString relsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash the index is -1, the
    // left part is empty and the whole name follows "_rels/".
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

int rowOf(const XmlNode *row)
{
    // Gives 0 for a missing or unreadable number; load has written a valid one on every row it
    // kept.
    return row->attribute(u"r").toInt();
}

int colOfCell(const XmlNode *cell)
{
    int r = 0, c = 0;
    // The result stays 0 when the reference cannot be read, since parseCellRef writes its outputs
    // on success only.
    parseCellRef(cell->attribute(u"r"), &r, &c);
    return c;
}

template <typename T>
bool byKey(const std::pair<int, T> &a, const std::pair<int, T> &b)
{
    // Compares the numbers alone, so that a stable sort leaves entries of one number in file
    // order.
    return a.first < b.first;
}

// Where a child numbered `key` (a row by its number, a cell by its column)
// goes among the parent's `name` children, which stand in that order.
int orderedIndex(const XmlNode *parent, QStringView name, int key, int (*keyOf)(const XmlNode *))
{
    // Stops at the first greater number, so a new child goes behind others of the same number. If
    // none is greater, the index is the end of all children.
    for (XmlNode *other : parent->childElements(name))
        if (keyOf(other) > key)
            return parent->indexOf(other);
    return int(parent->children.size());
}

// Text of a shared-string item: its own text or its runs, phonetic hints
// left out, each text's escapes decoded.
QString itemText(const XmlNode *si)
{
    QString out;
    for (const auto &c : si->children) {
        // Elements of another namespace are extensions and add no text.
        if (c->kind != XmlNode::Element || !c->sameNamespace(*si))
            continue;
        // Phonetic hints have a name of their own and match neither branch. Each piece is decoded
        // by itself, so an escape split over two runs is not put together.
        if (c->localName() == u"t")
            out += decodeXlsxEscapes(c->innerText());
        else if (c->localName() == u"r")
            if (const XmlNode *t = c->child(u"t"))
                out += decodeXlsxEscapes(t->innerText());
    }
    return out;
}

bool plainItem(const XmlNode *si)
{
    const auto elements = si->childElements();
    // True for an item that is one text element and nothing more. sharedString reuses only such
    // items, because one with runs would bring its formatting into the new cell.
    return elements.size() == 1 && elements.front()->sameNamespace(*si) && elements.front()->localName() == u"t";
}

// A text element under `parent`, the text written as a spreadsheet writes
// it: what XML cannot carry escaped.
std::unique_ptr<XmlNode> textElement(const XmlNode *parent, const QString &name, const QString &plain)
{
    auto t = parent->makeChild(name);
    const QString text = encodeXlsxEscapes(plain);
    if (!text.isEmpty())
        t->append(XmlNode::textNode(text));
    // Without this attribute a reader may drop the blanks at the ends or change the line breaks.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n')))
        t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    return t;
}

// Shifts a range list ("A1:C3 E5") for a row inserted at `atRow`: ranges
// below move down, ranges across the row grow.
QString shiftRanges(const QString &ranges, int atRow)
{
    QStringList out;
    for (const QString &one : ranges.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = one.split(u':');
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // What does not start with a cell, such as the whole columns "A:C", names no row and is
        // kept as it stands.
        if (!parseCellRef(ends.at(0), &r1, &c1)) {
            out.append(one);
            continue;
        }
        if (ends.size() < 2 || !parseCellRef(ends.at(1), &r2, &c2)) {
            r2 = r1;
            c2 = c1;
        }
        // Each end moves by itself, which covers both cases: at row 3, "A1:C3" becomes "A1:C4",
        // while "A3:B3" becomes "A4:B4" and keeps its height.
        if (r1 >= atRow)
            ++r1;
        if (r2 >= atRow)
            ++r2;
        // The list is rebuilt with cellRef, which writes no "$"; a single cell stays a single
        // cell. Formulas, where the marks matter, go through shiftDefinedNames.
        out.append(ends.size() < 2 ? cellRef(r1, c1) : cellRef(r1, c1) + u':' + cellRef(r2, c2));
    }
    return out.join(u' ');
}

void clearValue(XmlNode *cell)
{
    // Removes formula, cached value and inline text, repeated ones included. Attributes stay, so
    // the cell keeps its style and the caller has to settle its type.
    for (const char16_t *name : {u"f", u"v", u"is"})
        while (XmlNode *n = cell->child(QStringView(name)))
            cell->take(n);
}

XlsxRange rangeOf(const QString &ref)
{
    const QStringList ends = ref.split(u':');
    XlsxRange r;
    parseCellRef(ends.at(0), &r.top, &r.left);
    if (ends.size() < 2 || !parseCellRef(ends.at(1), &r.bottom, &r.right)) {
        // A single cell is a range whose two corners are the same.
        r.bottom = r.top;
        r.right = r.left;
    }
    return r;
}

const QRegularExpression &plainNumber()
{
    // Takes "0", "-12", "3.50" and "5.", but not "007", "+1", ".5" or "1e5". A code number with
    // leading zeros thus stays a text and keeps them.
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*)?$"));
    return re;
}

} // namespace

// ---------------------------------------------------------------- references

bool parseCellRef(QStringView ref, int *row, int *col)
{
    // Reads a reference with or without "$" marks: "$B$12" gives row 12, column 2. The whole text
    // has to be used up, and the outputs are written only on success, so callers can preset them.
    qsizetype i = 0;
    int c = 0, r = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const qsizetype lettersStart = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters count in base 26 with no zero: "AB" is 1 * 26 + 2 = 28.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == lettersStart)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const qsizetype digitsStart = i;
    while (i < ref.size() && ref[i].isDigit()) {
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > kMaxRows)
            return false;
        ++i;
    }
    // Refuses a reference without digits, with anything left behind them, or with row 0.
    if (i == digitsStart || i != ref.size() || r == 0)
        return false;
    *row = r;
    *col = c;
    return true;
}

QString columnLetters(int col)
{
    QString out;
    while (col > 0) {
        // The 1 is taken off because A stands for 1, not 0: 28 leaves remainder 1, "B", then 1
        // gives "A", together "AB"; 26 gives "Z" and stops. A column below 1 gives an empty text.
        const int rem = (col - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return out;
}

QString cellRef(int row, int col)
{
    return columnLetters(col) + QString::number(row);
}

// ---------------------------------------------------------------- sheet

XlsxSheet::XlsxSheet(XlsxWorkbook *book, QString name, QString part)
    : book_(book), name_(std::move(name)), part_(std::move(part)), doc_(std::make_unique<XmlDocument>())
{
}

XlsxSheet::~XlsxSheet() = default;

// A sorted view of the sheet's rows and cells for binary search. Its nodes belong to the document
// tree and are only pointed to, so any change that moves or renumbers rows or cells has to update
// the index or reset it.
struct XlsxSheet::Index {
    struct Row {
        int number = 0;
        XmlNode *node = nullptr;
        std::vector<std::pair<int, XmlNode *>> cells; // by column
    };
    std::vector<Row> rows; // by number; of two rows with one number, the first in the file first

    static bool rowBefore(const Row &r, int number) { return r.number < number; }
    static bool cellBefore(const std::pair<int, XmlNode *> &c, int col) { return c.first < col; }

    // The row of that number, or where it would go.
    std::vector<Row>::iterator rowAt(int number)
    {
        // Of several rows with one number this finds the first, which is why the sorts below have
        // to be stable.
        return std::lower_bound(rows.begin(), rows.end(), number, rowBefore);
    }
    static std::vector<std::pair<int, XmlNode *>>::iterator cellAt(Row &row, int col)
    {
        return std::lower_bound(row.cells.begin(), row.cells.end(), col, cellBefore);
    }
};

// Built on the first request after loading or after a reset, then handed out again. A sheet
// without sheetData gets an empty index.
XlsxSheet::Index &XlsxSheet::index() const
{
    if (index_)
        return *index_;
    auto idx = std::make_unique<Index>();
    if (XmlNode *data = sheetData()) {
        for (const auto &r : data->children) {
            if (r->kind != XmlNode::Element || !r->sameNamespace(*data) || r->localName() != u"row")
                continue;
            Index::Row row{rowOf(r.get()), r.get(), {}};
            for (const auto &c : r->children)
                if (c->kind == XmlNode::Element && c->sameNamespace(*r) && c->localName() == u"c")
                    row.cells.emplace_back(colOfCell(c.get()), c.get());
            // Rows are normally in order already, so the check is cheap and the sort an exception.
            // With two cells in one column, the earlier one in the file stays in front and is the
            // one found.
            if (!std::is_sorted(row.cells.begin(), row.cells.end(), byKey<XmlNode *>))
                std::stable_sort(row.cells.begin(), row.cells.end(), byKey<XmlNode *>);
            idx->rows.push_back(std::move(row));
        }
        const auto byNumber = [](const Index::Row &a, const Index::Row &b) { return a.number < b.number; };
        if (!std::is_sorted(idx->rows.begin(), idx->rows.end(), byNumber))
            std::stable_sort(idx->rows.begin(), idx->rows.end(), byNumber);
    }
    index_ = std::move(idx);
    return *index_;
}

XmlNode *XlsxSheet::sheetData() const
{
    return doc_->root->child(u"sheetData");
}

XmlNode *XlsxSheet::rowNode(int row) const
{
    Index &idx = index();
    const auto it = idx.rowAt(row);
    // The search may end on the next higher row, so the number has to be compared before the node
    // is used.
    return it != idx.rows.end() && it->number == row ? it->node : nullptr;
}

XmlNode *XlsxSheet::cellNode(int row, int col) const
{
    Index &idx = index();
    const auto r = idx.rowAt(row);
    if (r == idx.rows.end() || r->number != row)
        return nullptr;
    const auto c = Index::cellAt(*r, col);
    return c != r->cells.end() && c->first == col ? c->second : nullptr;
}

// Returns the cell, creating the row and the cell where needed, in the tree and in the index
// alike. Updating both together keeps the index valid, so filling many cells does not cause a
// rebuild each time.
XmlNode *XlsxSheet::ensureCell(int row, int col)
{
    if (XmlNode *c = cellNode(row, col))
        return c;
    XmlNode *data = sheetData();
    if (!data) {
        data = doc_->root->append(doc_->root->makeChild(QStringLiteral("sheetData")));
        // The lookup above has built an index without any sheetData; it is dropped so that the
        // next one starts from the new element.
        index_.reset();
    }
    Index &idx = index();
    auto r = idx.rowAt(row);
    if (r == idx.rows.end() || r->number != row) {
        auto fresh = data->makeChild(QStringLiteral("row"));
        fresh->setAttribute(QStringLiteral("r"), QString::number(row));
        // Before the first row numbered after it; a row below all others
        // (as a sheet is filled downwards) goes at the end at once.
        XmlNode *node = r == idx.rows.end() ? data->append(std::move(fresh))
                                            : data->insert(data->indexOf(r->node), std::move(fresh));
        // Inserting into the vector can move its memory, so the iterator is taken anew from the
        // result before it is used again.
        r = idx.rows.insert(r, Index::Row{row, node, {}});
    }
    XmlNode *rowElement = r->node;
    auto cell = rowElement->makeChild(QStringLiteral("c"));
    cell->setAttribute(QStringLiteral("r"), cellRef(row, col));
    // A new cell takes the style its row or column gives empty cells.
    QString style;
    // A row's style applies to empty cells only when customFormat is set. It goes before the
    // column's, which is asked just when the row gives none.
    if (rowElement->attribute(u"customFormat") == u"1" || rowElement->attribute(u"customFormat") == u"true")
        style = rowElement->attribute(u"s");
    if (style.isEmpty()) {
        if (XmlNode *cols = doc_->root->child(u"cols")) {
            for (XmlNode *c : cols->childElements(u"col")) {
                // One col element covers a span of columns, both ends included; the first that
                // holds the column decides.
                if (c->attribute(u"min").toInt() <= col && col <= c->attribute(u"max").toInt()) {
                    style = c->attribute(u"style");
                    break;
                }
            }
        }
    }
    // Style 0 is what a cell without the attribute has anyway, so it is not written.
    if (!style.isEmpty() && style != u"0")
        cell->setAttribute(QStringLiteral("s"), style);
    const auto at = Index::cellAt(*r, col);
    XmlNode *added = at == r->cells.end() ? rowElement->append(std::move(cell))
                                          : rowElement->insert(rowElement->indexOf(at->second), std::move(cell));
    // Comes after the tree insertion, which still needs `at` to find its place; this call makes
    // that iterator invalid.
    r->cells.insert(at, {col, added});
    return added;
}

QString XlsxSheet::text(int row, int col) const
{
    return textOf(cellNode(row, col));
}

// Which child holds the text depends on the cell's type. A missing cell gives an empty text, as
// does a shared-string cell whose index is no number or out of range.
QString XlsxSheet::textOf(const XmlNode *c) const
{
    if (!c)
        return {};
    const QString type = c->attribute(u"t");
    if (type == u"inlineStr") {
        const XmlNode *is = c->child(u"is");
        return is ? itemText(is) : QString();
    }
    const XmlNode *v = c->child(u"v");
    const QString value = v ? v->innerText() : QString();
    if (type == u"s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        return ok ? book_->sharedStringAt(index) : QString();
    }
    if (type == u"str")
        return decodeXlsxEscapes(value);
    // Numbers, booleans and error values come back as stored: a date as its day number, true as
    // "1".
    return value;
}

void XlsxSheet::setString(XmlNode *cell, const QString &text)
{
    // The old content goes first, or the cell would keep its formula or end up with two values.
    clearValue(cell);
    // An empty text becomes a cell without type and value and adds no shared string; the element
    // and its style remain.
    if (text.isEmpty()) {
        cell->removeAttribute(u"t");
        return;
    }
    cell->setAttribute(QStringLiteral("t"), QStringLiteral("s"));
    auto v = cell->makeChild(QStringLiteral("v"));
    v->append(XmlNode::textNode(QString::number(book_->sharedString(text))));
    cell->append(std::move(v));
}

void XlsxSheet::setText(int row, int col, const QString &text)
{
    setString(ensureCell(row, col), text);
}

void XlsxSheet::setNumber(int row, int col, const Decimal &value)
{
    XmlNode *cell = ensureCell(row, col);
    clearValue(cell);
    // A cell without a type is a number. With an old "s" left in place, the value would be read as
    // an index into the shared strings.
    cell->removeAttribute(u"t");
    auto v = cell->makeChild(QStringLiteral("v"));
    v->append(XmlNode::textNode(value.toString()));
    cell->append(std::move(v));
}

void XlsxSheet::setValue(int row, int col, const QString &value)
{
    if (plainNumber().match(value).hasMatch()) {
        // A final point is allowed by the pattern and removed before parsing, so "12." is stored
        // as 12. If no decimal comes out, the value is written as text below.
        if (const auto d = Decimal::parse(value.endsWith(u'.') ? value.chopped(1) : value)) {
            setNumber(row, col, *d);
            return;
        }
    }
    setText(row, col, value);
}

void XlsxSheet::appendText(int row, int col, const QString &value)
{
    // The result is always a string: a cell with 5 and the addition "kg" becomes the text "5kg",
    // and a formula is replaced by its last value with the text added.
    setText(row, col, text(row, col) + value);
}

void XlsxSheet::replaceInText(int row, int col, const QString &from, const QString &to)
{
    const QString current = text(row, col);
    // A cell without the searched text is left alone, so it keeps its formula or its formatted
    // runs, and a missing cell is not created.
    if (!from.isEmpty() && current.contains(from))
        setText(row, col, QString(current).replace(from, to, Qt::CaseSensitive));
}

int XlsxSheet::lastRow() const
{
    const Index &idx = index();
    // The rows are sorted, so the last one has the highest number. A row element without cells
    // counts too; an empty sheet gives 0.
    return idx.rows.empty() ? 0 : std::max(0, idx.rows.back().number);
}

QVector<XlsxRange> XlsxSheet::merges() const
{
    QVector<XlsxRange> out;
    if (XmlNode *m = doc_->root->child(u"mergeCells"))
        for (XmlNode *one : m->childElements(u"mergeCell"))
            out.append(rangeOf(one->attribute(u"ref")));
    return out;
}

// Makes room at `atRow` and puts a copy of `sourceRow` there; `sourceRow` is its number before the
// insertion. Rows move first, then the copy goes in, then merges, ranges, breaks and defined names
// follow. If the source row does not exist, the rows still move and the new row stays empty.
void XlsxSheet::insertRowCopy(int sourceRow, int atRow)
{
    // Checked before anything is changed, so a wrong call leaves the sheet as it was.
    if (sourceRow < 1 || atRow < 1)
        throw std::invalid_argument("insertRowCopy: rows are counted from 1");
    XmlNode *root = doc_->root.get();
    XmlNode *data = sheetData();
    if (!data)
        data = root->append(root->makeChild(QStringLiteral("sheetData")));

    // Rows at and below the new one move down; the source row is found on
    // the same walk (the first of its number, as the index finds it), so
    // that the index, which every moved row makes wrong, is built again only
    // when it is next asked for.
    index_.reset();
    XmlNode *src = nullptr;
    for (XmlNode *r : data->childElements(u"row")) {
        // The old number is read before it is overwritten, so the source is recognised even if it
        // is itself among the rows that move.
        const int n = rowOf(r);
        if (n == sourceRow && !src)
            src = r;
        if (n < atRow)
            continue;
        r->setAttribute(QStringLiteral("r"), QString::number(n + 1));
        for (XmlNode *c : r->childElements(u"c"))
            c->setAttribute(QStringLiteral("r"), cellRef(n + 1, colOfCell(c)));
    }
    // The source row's number after the move: with a row inserted at 3, source 5 is now 6 and
    // source 2 is still 2. The merges are compared with this number once they have been shifted.
    const int source = sourceRow >= atRow ? sourceRow + 1 : sourceRow;

    if (src) {
        auto copy = src->clone();
        // The clone is taken after the move and may carry a shifted number, so the row and each of
        // its cells get the new one.
        copy->setAttribute(QStringLiteral("r"), QString::number(atRow));
        for (XmlNode *c : copy->childElements(u"c"))
            c->setAttribute(QStringLiteral("r"), cellRef(atRow, colOfCell(c)));
        // The old row `atRow` is already `atRow + 1`, so the first greater number marks the right
        // place.
        data->insert(orderedIndex(data, u"row", atRow, rowOf), std::move(copy));
    }

    if (XmlNode *m = root->child(u"mergeCells")) {
        QVector<XlsxRange> inSource;
        for (XmlNode *one : m->childElements(u"mergeCell")) {
            // Shifting comes before the comparison, so that the range and `source` are both in the
            // new numbering. A merge that spans the insertion grows here.
            one->setAttribute(QStringLiteral("ref"), shiftRanges(one->attribute(u"ref"), atRow));
            const XlsxRange r = rangeOf(one->attribute(u"ref"));
            // Only merges within the source row are repeated. With source 5 and a new row 6,
            // "B5:D5" adds "B6:D6"; a merge over several rows would overlap its own copy.
            if (r.top == source && r.bottom == source)
                inSource.append(r);
        }
        for (const XlsxRange &r : inSource) {
            auto one = m->makeChild(QStringLiteral("mergeCell"));
            one->setAttribute(QStringLiteral("ref"), cellRef(atRow, r.left) + u':' + cellRef(atRow, r.right));
            m->append(std::move(one));
        }
        // The count is optional; it is corrected where it stands and not added where it does not.
        if (m->hasAttribute(u"count"))
            m->setAttribute(QStringLiteral("count"), QString::number(m->childElements(u"mergeCell").size()));
    }

    const auto shiftAttr = [atRow](XmlNode *n, const QString &attr) {
        // Most of these elements are optional, so a null node is passed over here and not at every
        // call.
        if (n && n->hasAttribute(attr))
            n->setAttribute(attr, shiftRanges(n->attribute(attr), atRow));
    };
    shiftAttr(root->child(u"dimension"), QStringLiteral("ref"));
    shiftAttr(root->child(u"autoFilter"), QStringLiteral("ref"));
    for (XmlNode *cf : root->childElements(u"conditionalFormatting"))
        shiftAttr(cf, QStringLiteral("sqref"));
    if (XmlNode *dv = root->child(u"dataValidations"))
        for (XmlNode *one : dv->childElements(u"dataValidation"))
            shiftAttr(one, QStringLiteral("sqref"));
    if (XmlNode *links = root->child(u"hyperlinks"))
        for (XmlNode *one : links->childElements(u"hyperlink"))
            shiftAttr(one, QStringLiteral("ref"));
    if (XmlNode *breaks = root->child(u"rowBreaks")) {
        for (XmlNode *brk : breaks->childElements(u"brk")) {
            // A break stands after the row it names.
            const int id = brk->attribute(u"id").toInt();
            // With a row inserted at 5, a break after row 5 moves to 6, since old row 5 is now row
            // 6; a break after row 4 stays.
            if (id >= atRow)
                brk->setAttribute(QStringLiteral("id"), QString::number(id + 1));
        }
    }
    shiftDefinedNames(atRow);
}

// Works out the used range anew from the cells, as cells may have been added since loading; saveAs
// calls it before a sheet is written. A sheet without a dimension element does not get one.
void XlsxSheet::updateDimension()
{
    XmlNode *dim = doc_->root->child(u"dimension");
    XmlNode *data = sheetData();
    if (!dim || !data)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    for (XmlNode *r : data->childElements(u"row")) {
        for (XmlNode *c : r->childElements(u"c")) {
            const int row = rowOf(r), col = colOfCell(c);
            // 0 stands for "none yet", which works because load numbers rows and columns from 1.
            top = top ? std::min(top, row) : row;
            left = left ? std::min(left, col) : col;
            bottom = std::max(bottom, row);
            right = std::max(right, col);
        }
    }
    // No cell was found, so the reference stays as it is.
    if (top == 0)
        return;
    dim->setAttribute(QStringLiteral("ref"), top == bottom && left == right
                                                 ? cellRef(top, left)
                                                 : cellRef(top, left) + u':' + cellRef(bottom, right));
}

// Defined names live in the workbook part and not in the sheet, so a moved row has to be followed
// there too. Only references that carry this sheet's name are changed; the rest of each formula is
// copied character by character.
void XlsxSheet::shiftDefinedNames(int atRow)
{
    XmlNode *names = book_->workbook_->root->child(u"definedNames");
    if (!names)
        return;
    // References to this sheet: Sheet1!$A$1:$L$30 or 'My sheet'!A1
    QString quoted = name_;
    // Inside a quoted sheet name an apostrophe is written twice.
    quoted.replace(u'\'', QStringLiteral("''"));
    // A sheet name may hold characters with a meaning in a pattern, such as brackets or points, so
    // both forms are escaped.
    const QString sheetPattern = QStringLiteral("(?:%1|'%2')!")
                                     .arg(QRegularExpression::escape(name_), QRegularExpression::escape(quoted));
    // Group 1 is the first cell, group 2 the end of a range if there is one.
    const QRegularExpression re(sheetPattern + QStringLiteral("(\\$?[A-Za-z]+\\$?[0-9]+)(?::(\\$?[A-Za-z]+\\$?[0-9]+))?"));
    const auto shiftOne = [atRow](const QString &ref) {
        int r = 0, c = 0;
        if (!parseCellRef(ref, &r, &c) || r < atRow)
            return ref;
        // Keep the absolute marks as written.
        const qsizetype digits = ref.lastIndexOf(QRegularExpression(QStringLiteral("[^0-9]"))) + 1;
        // In "$A$9" the last character that is no digit is at 2, so the first three characters
        // stay and the new number follows: "$A$10".
        return ref.left(digits) + QString::number(r + 1);
    };
    for (XmlNode *dn : names->childElements(u"definedName")) {
        const QString formula = dn->innerText();
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(formula);
        while (it.hasNext()) {
            const auto m = it.next();
            // Copies what stands between the last match and this cell, the sheet name included;
            // `last` then moves behind the match, and the rest is added after the loop.
            out += formula.mid(last, m.capturedStart(1) - last);
            out += shiftOne(m.captured(1));
            if (m.capturedLength(2) > 0) {
                out += formula.mid(m.capturedEnd(1), m.capturedStart(2) - m.capturedEnd(1));
                out += shiftOne(m.captured(2));
            }
            last = m.capturedEnd(0);
        }
        out += formula.mid(last);
        // A name that did not change keeps its nodes as they were read.
        if (out != formula) {
            dn->removeChildren();
            dn->append(XmlNode::textNode(out));
        }
    }
}

// ---------------------------------------------------------------- workbook

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open(const QString &path)
{
    std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook);
    book->path_ = path;
    // XlsxError is itself a std::exception, so its handler has to stand first; otherwise a message
    // such as that of a missing file would be replaced by the general one.
    try {
        switch (xlsx::readPackage(path, book->entries_)) {
        case xlsx::PackageRead::Whole: break;
        case xlsx::PackageRead::Missing: throw XlsxError(QStringLiteral("文件不存在: %1").arg(path));
        case xlsx::PackageRead::Unreadable: throw XlsxError(QStringLiteral("文件无法读取: %1").arg(path));
        case xlsx::PackageRead::Damaged: notAWorkbook(path);
        }
        book->load();
    } catch (const XlsxError &) {
        throw;
    } catch (const std::exception &) {
        notAWorkbook(path); // out of memory on the way, among others
    }
    return book;
}

XlsxWorkbook::~XlsxWorkbook() = default;

namespace {

std::unique_ptr<XmlDocument> parsePart(const QByteArray &bytes, const QString &path)
{
    auto doc = std::make_unique<XmlDocument>();
    QString error;
    // One unreadable part ends the whole opening, so callers get a parsed document or no return at
    // all.
    if (!doc->parse(bytes, &error))
        notAWorkbook(path);
    return doc;
}

// Relationships of a part: id -> (type, target as package path).
struct Rel {
    // The target is empty for an external relationship, which points outside the package.
    QString id, type, target;
};

} // namespace

// Finds the parts by following relationships, from the package to the workbook and from there to
// strings, styles and sheets. The order counts: the workbook gives the relationships' owner, and
// the sheet list is resolved with them. Most failures end in the error for an invalid workbook.
void XlsxWorkbook::load()
{
    // The pointer leads into entries_ and stays good as long as that list is not changed; null
    // means there is no such part.
    const auto bytesOf = [this](const QString &name) -> const QByteArray * {
        for (const Entry &e : entries_)
            if (e.name == name)
                return &e.data;
        return nullptr;
    };
    const auto relsOf = [&](const QString &owner) {
        QVector<Rel> out;
        const QByteArray *bytes = bytesOf(owner.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartOf(owner));
        // A part without relationships is normal and gives an empty list.
        if (!bytes)
            return out;
        auto doc = parsePart(*bytes, path_);
        if (!doc->root->is(kPackageRelsNs, u"Relationships"))
            return out;
        for (XmlNode *r : doc->root->childElements(u"Relationship"))
            out.append({r->attribute(u"Id"), r->attribute(u"Type"),
                        r->attribute(u"TargetMode") == u"External" ? QString()
                                                                   : resolveTarget(owner, r->attribute(u"Target"))});
        return out;
    };

    // The usual place, used when the package's own relationships name no workbook.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Rel &r : relsOf(QString()))
        if (r.type.endsWith(kRelOfficeDocument))
            workbookPart = r.target;
    const QByteArray *wb = bytesOf(workbookPart);
    if (!wb)
        notAWorkbook(path_);
    workbook_ = parsePart(*wb, path_);
    workbookPart_ = workbookPart;
    if (!xlsx::isSpreadsheetElement(workbook_->root.get(), u"workbook"))
        notAWorkbook(path_);
    if (const XmlNode *pr = workbook_->root->child(u"workbookPr"); pr && isTrue(pr->attribute(u"date1904")))
        dateSystem_ = XlsxDateSystem::From1904;

    const QVector<Rel> rels = relsOf(workbookPart);
    QString stylesPart;
    for (const Rel &r : rels) {
        if (r.type.endsWith(kRelSharedStrings))
            stringsPart_ = r.target;
        else if (r.type.endsWith(kRelStyles))
            stylesPart = r.target;
    }
    if (!stringsPart_.isEmpty()) {
        const QByteArray *bytes = bytesOf(stringsPart_);
        // A workbook may have no shared strings, but one that names such a part must contain it,
        // since its cells refer to the strings by index.
        if (!bytes)
            notAWorkbook(path_);
        strings_ = parsePart(*bytes, path_);
        if (!xlsx::isSpreadsheetElement(strings_->root.get(), u"sst"))
            notAWorkbook(path_);
        // The texts stand at the same positions as the si elements; sharedStringAt and
        // sharedString both depend on that.
        for (XmlNode *si : strings_->root->childElements(u"si"))
            stringTexts_.append(itemText(si));
    }
    // Without its styles a workbook shows every number as a number.
    if (const QByteArray *bytes = stylesPart.isEmpty() ? nullptr : bytesOf(stylesPart); bytes && !loadStyles(*bytes))
        notAWorkbook(path_);

    XmlNode *sheets = workbook_->root->child(u"sheets");
    if (!sheets)
        notAWorkbook(path_);
    for (XmlNode *s : sheets->childElements(u"sheet")) {
        // The id is looked up by namespace and not by prefix, first in the transitional one, then
        // in the strict one.
        QString rid = s->attributeNs(kDocRelsNs, u"id");
        if (rid.isEmpty())
            rid = s->attributeNs(kStrictDocRelsNs, u"id");
        QString target;
        for (const Rel &r : rels)
            if (r.id == rid)
                target = r.target;
        const QByteArray *bytes = bytesOf(target);
        if (target.isEmpty() || !bytes)
            continue; // a chart sheet or a dangling entry: not ours to fill
        std::unique_ptr<XlsxSheet> sheet(new XlsxSheet(this, s->attribute(u"name"), target));
        sheet->doc_ = parsePart(*bytes, path_);
        if (!xlsx::isSpreadsheetElement(sheet->doc_->root.get(), u"worksheet"))
            continue;
        // Rows and cells without a reference take the one after their predecessor.
        // A row or column beyond a spreadsheet's last is no sheet's.
        if (XmlNode *data = sheet->sheetData()) {
            int row = 0;
            for (XmlNode *r : data->childElements(u"row")) {
                // After a row 3, a row without a number becomes 4. A number that cannot be read
                // comes out as 0 and is refused below.
                row = r->hasAttribute(u"r") ? rowOf(r) : row + 1;
                if (row < 1 || row > kMaxRows)
                    notAWorkbook(path_);
                r->setAttribute(QStringLiteral("r"), QString::number(row));
                int col = 0;
                for (XmlNode *c : r->childElements(u"c")) {
                    int rr = 0, cc = 0;
                    // Only the column is taken from the cell's own reference; the row comes from
                    // the row element, so a "B7" inside row 3 is rewritten as "B3". From here on
                    // rowOf and colOfCell can rely on what they read.
                    col = parseCellRef(c->attribute(u"r"), &rr, &cc) ? cc : col + 1;
                    // parseCellRef accepts no column beyond the limit, so this catches a column
                    // reached by counting on.
                    if (col > kMaxColumns)
                        notAWorkbook(path_);
                    c->setAttribute(QStringLiteral("r"), cellRef(row, col));
                }
            }
        }
        sheets_.push_back(std::move(sheet));
    }
    // Without a single worksheet there would be nothing to fill.
    if (sheets_.empty())
        notAWorkbook(path_);
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList out;
    for (const auto &s : sheets_)
        out.append(s->name());
    return out;
}

XlsxSheet *XlsxWorkbook::sheet(const QString &name)
{
    // The name has to match exactly, case included. The book keeps ownership of the sheet it
    // returns.
    for (const auto &s : sheets_)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

XlsxSheet *XlsxWorkbook::sheet(int index)
{
    // Counts the worksheets that were loaded; entries skipped by load, such as chart sheets, take
    // no number.
    return index >= 0 && index < int(sheets_.size()) ? sheets_[size_t(index)].get() : nullptr;
}

QString XlsxWorkbook::sharedStringAt(int index) const
{
    return index >= 0 && index < stringTexts_.size() ? stringTexts_.at(index) : QString();
}

// Gives the index of a shared string with this text, adding one if there is none. The element
// list, stringTexts_ and plainStrings_ grow together here, because an index has to mean the same
// item in all three.
int XlsxWorkbook::sharedString(const QString &text)
{
    // The workbook came without shared strings, so an empty table is started in memory.
    if (!strings_) {
        strings_ = std::make_unique<XmlDocument>();
        strings_->hasDeclaration = true;
        strings_->standalone = true;
        strings_->root = XmlNode::element(QStringLiteral("sst"), kMainNs);
        strings_->root->setAttribute(QStringLiteral("xmlns"), kMainNs);
        stringsPart_.clear(); // added to the package when saving
        stringsAdded_ = true;
    }
    // The lookup is built at the first write, so a workbook that is only read does not pay for it.
    // Of equal texts the first index is kept.
    if (!plainStrings_) {
        plainStrings_ = std::make_unique<QHash<QString, int>>();
        const QVector<XmlNode *> items = strings_->root->childElements(u"si");
        for (int i = 0; i < items.size() && i < stringTexts_.size(); ++i)
            if (plainItem(items.at(i)) && !plainStrings_->contains(stringTexts_.at(i)))
                plainStrings_->insert(stringTexts_.at(i), i);
    }
    if (const auto it = plainStrings_->constFind(text); it != plainStrings_->constEnd())
        return *it;
    auto si = strings_->root->makeChild(QStringLiteral("si"));
    si->append(textElement(si.get(), QStringLiteral("t"), text));
    strings_->root->append(std::move(si));
    stringTexts_.append(text);
    const int added = int(stringTexts_.size()) - 1;
    plainStrings_->insert(text, added);
    return added;
}

// Writes the workbook to another path: checks the target, prepares the parts in a copy of the
// entries, packs them in memory and replaces the target in one go. Since the target is touched
// last, a failure while packing leaves it as it was.
void XlsxWorkbook::saveAs(const QString &path)
{
    const auto cannotWrite = [&path](int systemError = 0) {
        return XlsxError(writeFailureMessage(diagnoseWriteFailure(path, systemError), path));
    };
    // The template is never changed, not even through a link to it.
    const QFileInfo asked(path);
    // canonicalFilePath follows links but gives an empty text for a file that does not exist, so a
    // new target is compared by its absolute path.
    const QString written = asked.exists() ? asked.canonicalFilePath() : asked.absoluteFilePath();
    if (written == QFileInfo(path_).canonicalFilePath() || asked.absoluteFilePath() == QFileInfo(path_).absoluteFilePath())
        throw XlsxError(writeFailureMessage(WriteFailure::NotWritable, path));
    const QFileInfo target(path);
    // Refuses a missing folder, a target that is no regular file or one that cannot be written,
    // before any work is done.
    if (!target.absoluteDir().exists() || (target.exists() && (!target.isFile() || !target.isWritable())))
        throw cannotWrite();

    // The parts are changed in this copy, and entries_ keeps the bytes that were read.
    QVector<Entry> out = entries_;
    // Replaces a part where it stands, so the order in the package is kept; a new part goes to the
    // end.
    const auto setEntry = [&out](const QString &name, const QByteArray &data) {
        for (Entry &e : out) {
            if (e.name == name) {
                e.data = data;
                return;
            }
        }
        out.append({name, data});
    };
    const auto bytesOf = [&out](const QString &name) -> QByteArray {
        for (const Entry &e : out)
            if (e.name == name)
                return e.data;
        return {};
    };

    const QString workbookPart = workbookPart_;
    const QString wbRelsPart = relsPartOf(workbookPart);

    // The calculation chain lists formula cells by address; after rows moved it
    // would be wrong, and a spreadsheet rebuilds it when it is missing.
    {
        XmlDocument rels;
        if (rels.parse(bytesOf(wbRelsPart), nullptr)) {
            bool changed = false;
            for (XmlNode *r : rels.root->childElements(u"Relationship")) {
                if (!r->attribute(u"Type").endsWith(kRelCalcChain))
                    continue;
                // The part, its relationship and its content type go together, since either of the
                // latter would otherwise name a part that is gone.
                const QString chain = resolveTarget(workbookPart, r->attribute(u"Target"));
                out.erase(std::remove_if(out.begin(), out.end(), [&](const Entry &e) { return e.name == chain; }),
                          out.end());
                rels.root->take(r);
                changed = true;
                XmlDocument types;
                if (types.parse(bytesOf(QStringLiteral("[Content_Types].xml")), nullptr)) {
                    // Content types name a part with a leading slash, package entries without one.
                    for (XmlNode *o : types.root->childElements(u"Override"))
                        if (o->attribute(u"PartName") == u'/' + chain)
                            types.root->take(o);
                    setEntry(QStringLiteral("[Content_Types].xml"), types.serialize());
                }
            }
            if (changed)
                setEntry(wbRelsPart, rels.serialize());
        }
    }

    if (strings_) {
        if (stringsAdded_ && stringsPart_.isEmpty()) {
            stringsPart_ = folderOf(workbookPart) + QStringLiteral("sharedStrings.xml");
            XmlDocument rels;
            // A new part is found by a reader only through a relationship and is understood only
            // with a content type, so both are added, and saving fails if either list cannot be
            // parsed.
            if (!rels.parse(bytesOf(wbRelsPart), nullptr))
                throw cannotWrite();
            int n = 1;
            QStringList ids;
            for (XmlNode *r : rels.root->childElements(u"Relationship"))
                ids.append(r->attribute(u"Id"));
            // Takes the lowest free number: with rId1 and rId2 in use the new id is rId3.
            while (ids.contains(QStringLiteral("rId%1").arg(n)))
                ++n;
            auto rel = rels.root->makeChild(QStringLiteral("Relationship"));
            rel->setAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(n));
            rel->setAttribute(QStringLiteral("Type"), kSharedStringsRelType);
            // The target is relative to the workbook's folder, which is where stringsPart_ was
            // just placed.
            rel->setAttribute(QStringLiteral("Target"), QStringLiteral("sharedStrings.xml"));
            rels.root->append(std::move(rel));
            setEntry(wbRelsPart, rels.serialize());
            XmlDocument types;
            if (!types.parse(bytesOf(QStringLiteral("[Content_Types].xml")), nullptr))
                throw cannotWrite();
            auto o = types.root->makeChild(QStringLiteral("Override"));
            o->setAttribute(QStringLiteral("PartName"), u'/' + stringsPart_);
            o->setAttribute(QStringLiteral("ContentType"), kSharedStringsType);
            types.root->append(std::move(o));
            setEntry(QStringLiteral("[Content_Types].xml"), types.serialize());
        }
        // The reference count covers every shared-string cell of the workbook.
        int refs = 0;
        for (const auto &s : sheets_)
            if (XmlNode *data = s->sheetData())
                for (XmlNode *r : data->childElements(u"row"))
                    for (XmlNode *c : r->childElements(u"c"))
                        if (c->attribute(u"t") == u"s")
                            ++refs;
        strings_->root->setAttribute(QStringLiteral("count"), QString::number(refs));
        // Counts the items in the table, while the count above is the number of cells that use
        // them.
        strings_->root->setAttribute(QStringLiteral("uniqueCount"),
                                     QString::number(strings_->root->childElements(u"si").size()));
        setEntry(stringsPart_, strings_->serialize());
    }
    for (const auto &s : sheets_) {
        // Has to come before serialising, or the old range would be written.
        s->updateDimension();
        setEntry(s->part_, s->doc_->serialize());
    }
    setEntry(workbookPart, workbook_->serialize());

    // The package is built in memory and written through the one replacing
    // write, so that the target keeps its mode, its link and its name.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    // Truncating starts an empty archive on the buffer, into which the parts are then added.
    zip_t *za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
    zip_error_fini(&ze);
    if (!za) {
        // An archive that failed to open has not taken over the buffer, so it is released here.
        if (buffer)
            zip_source_free(buffer);
        throw cannotWrite();
    }
    zip_source_keep(buffer); // kept past the close, which writes into it
    // Releases the extra reference on every way out from here, the throws included.
    const auto dropBuffer = qScopeGuard([buffer] { zip_source_free(buffer); });
    for (const Entry &e : out) {
        // The library does not copy these bytes but reads them when the archive is closed, so
        // `out` must stay alive and unchanged until zip_close has run.
        zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t added =
            src ? zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // A source that was added belongs to the archive; one that was refused is still ours to
        // free. Discarding then drops the archive without writing it.
        if (added < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            throw cannotWrite();
        }
        // The library's default packs hardest, at several times the cost of
        // zlib's own default for a few per cent of size.
        zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 6);
    }
    // A failed close leaves the archive open, so its error text can still be read and it has to be
    // discarded.
    if (zip_close(za) != 0) {
        qWarning().noquote() << "writing" << path << "failed:" << QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        throw cannotWrite();
    }
    QByteArray package;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(buffer) != 0)
        throw cannotWrite();
    // The size must be known and below INT_MAX before the package is read back. In any other case
    // `package` stays empty, which is the sign of failure tested below.
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size < zip_uint64_t(INT_MAX)) {
        package.resize(qsizetype(st.size));
        // A short read clears the package, so that half an archive does not reach the target.
        if (zip_source_read(buffer, package.data(), st.size) != zip_int64_t(st.size))
            package.clear();
    }
    zip_source_close(buffer);
    if (package.isEmpty())
        throw cannotWrite();
    QString error;
    if (!writeOpenFileReplacing(
            path,
            [&](QFile &file, QString &why) {
                // Writing fewer bytes than the package holds counts as a failure; the file's own
                // message is passed on and ends up in the XlsxError.
                if (file.write(package) == package.size())
                    return true;
                why = file.errorString();
                return false;
            },
            &error))
        throw XlsxError(error);
}

} // namespace ly
