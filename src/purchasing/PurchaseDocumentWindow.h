#pragma once
// What the purchase document windows do alike with their header fields and
// lines: the draft's header read from the fields by index and shown back,
// its lines shown row by row, and the description of tables and fields each
// window fills in the same way.
#include "core/DocumentContext.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "templates/DocumentWindow.h"

#include "widgets/EntryField.h"

#include <QHash>

#include <algorithm>

#include <cstddef>
#include <functional>
#include <utility>

namespace ly {

// The names a purchase document window is described by, and the rights of
// its entry, audit and close ("" where a window sets none); it has no closer
// unless it sets one after.
struct PurchaseDocumentNames {
    QString windowName;
    QString billCode;
    QString headerTable;
    QString lineTable;
    QString idColumn;
    QString dateColumn;
    QString view;
    int numberField;
    int dateField;
    int makerField = 18;
    int checkerField = 19;
    QString rightEdit = {};
    QString rightCheck = {};
    QString rightClose = {};
};

inline DocumentDescription purchaseDocumentDescription(const PurchaseDocumentNames &n)
{
    DocumentDescription d;
    d.windowName = n.windowName;
    d.billCode = n.billCode;
    d.headerTable = n.headerTable;
    d.lineTable = n.lineTable;
    d.idColumn = n.idColumn;
    d.dateColumn = n.dateColumn;
    d.view = n.view;
    d.closerColumn = QString();
    d.numberField = n.numberField;
    d.dateField = n.dateField;
    d.makerField = n.makerField;
    d.checkerField = n.checkerField;
    d.closerField = -1;
    d.rightEdit = n.rightEdit;
    d.rightCheck = n.rightCheck;
    d.rightClose = n.rightClose;
    return d;
}

// The material cell "001" of a purchase document's lines, for the save to
// confirm the row it keeps: a purchasable material, refused as the cell's
// check refuses it.
inline void confirmPurchasableMaterials(EntryGrid &entry)
{
    entry.confirmKeptIn(QStringLiteral("001"), purchasableMaterialRule);
}

// A draft header (set(index, text, tag), text[], tag[]) from the window's
// first `fieldCount` fields.
template <class Header>
Header shownHeader(const DocumentWindow &w, int fieldCount)
{
    Header h;
    for (int i = 0; i < fieldCount; ++i)
        h.set(i, w.headerText(i), w.headerTag(i));
    return h;
}

// The header into the window's fields; a field `keepsCode` refuses takes
// the text alone.
template <class Header, class KeepsCode>
void showHeaderFields(DocumentWindow &w, const Header &h, int fieldCount, KeepsCode keepsCode)
{
    for (int i = 0; i < fieldCount; ++i) {
        if (keepsCode(i))
            w.setHeaderValue(i, h.text[std::size_t(i)], h.tag[std::size_t(i)]);
        else
            w.setHeaderValue(i, h.text[std::size_t(i)]);
    }
}

template <class Header>
void showHeaderFields(DocumentWindow &w, const Header &h, int fieldCount)
{
    showHeaderFields(w, h, fieldCount, [](int) { return true; });
}

// Each line into a new row after the rows there are.
template <class Lines, class ShowLine>
void appendShownLines(DocumentWindow &w, const Lines &lines, ShowLine showLine)
{
    for (const auto &line : lines)
        showLine(w.entry->appendLine(), line);
}

// The lines in place of those shown, the grid padded and its totals new.
template <class Lines, class ShowLine>
void replaceShownLines(DocumentWindow &w, const Lines &lines, ShowLine showLine)
{
    w.entry->clearRows();
    appendShownLines(w, lines, showLine);
    w.entry->PadGridRows();
    w.entry->UpdateAllTotals();
}

// The lines of the grid with the row being checked among them (added after
// them when it lies below the lines); `index` gets the row's place. The
// row's line is read whole; a line's check compares the others by their
// material alone, and only for its material cell "001" (a material occurs
// once per document), so only then are they read, and by that cell: a cell
// costs the same in a long document.
template <class Line, class LineOfRow>
QVector<Line> linesWithRow(const EntryGrid &entry, int row, QStringView code, int &index, LineOfRow lineOfRow)
{
    const int first = entry.rowOfLine(1);
    const int material = code.trimmed() == u"001" ? entry.colOf(u"001") : -1;
    // The lines are the marked rows down from the first: the row is one when
    // every row from the first to it is marked, and the rows below it are
    // counted only where the others are read.
    int count = 0;
    while (first + count <= row && entry.isMarked(first + count))
        ++count;
    if (row < first || count <= row - first || material >= 0)
        count = entry.lineCount();
    index = row >= first && row < first + count ? row - first : count;
    QVector<Line> lines(material >= 0 ? std::max(count, index + 1) : index + 1);
    for (int n = 0; material >= 0 && n < count; ++n)
        if (n != index)
            lines[n].setCell(u"001", entry.WglrGrid->TextMatrix(first + n, material));
    lines[index] = lineOfRow(row);
    return lines;
}

// A cell's check: `check(lines, index)` on the lines with the row, then
// the row shown as the check left its line. `code` is the cell's column.
template <class Line, class LineOfRow, class ShowLine, class Check>
BillOutcome checkRowLine(const EntryGrid &entry, int row, QStringView code, LineOfRow lineOfRow, ShowLine showLine,
                         Check check)
{
    int index = -1;
    QVector<Line> lines = linesWithRow<Line>(entry, row, code, index, lineOfRow);
    const BillOutcome outcome = check(lines, index);
    showLine(row, lines[index]);
    return outcome;
}

// The source fields of a purchase document window (the orders, plans and
// notices it is filled from) as the window showed them before their last
// check, and its supplier, closed while a source whose supplier the document
// keeps is named (first save and edit alike).
class SourceFieldsShown {
public:
    // `keepingSupplier`: the fields among `fields` whose source's supplier
    // the document takes and keeps.
    SourceFieldsShown(QVector<int> fields, QVector<int> keepingSupplier, int supplierField)
        : fields_(std::move(fields)), keepingSupplier_(std::move(keepingSupplier)), supplierField_(supplierField)
    {
    }

    // At each change of the window's state (its enableDocumentControls): a
    // new document is blanked after it and names no source yet.
    void stateChanged(DocumentWindow &w, bool editing)
    {
        const bool fresh = w.operStatus().trimmed() == u"2";
        for (int f : std::as_const(fields_))
            shown_.insert(f, fresh ? std::pair<QString, QString>{} : std::pair{w.headerText(f), w.headerTag(f)});
        if (editing && !fresh)
            keepSupplier(w);
    }

    // What follows the check of header field `index`: for a source field,
    // `fill` reads the source whole and then shows it; a read that fails
    // leaves the window as it was before the field's check, the field naming
    // again what it named then. The supplier is then open or closed by the
    // sources named.
    void fill(DocumentWindow &w, int index, const std::function<void()> &fill)
    {
        if (!fields_.contains(index)) {
            fill();
            return;
        }
        try {
            fill();
        } catch (...) {
            const std::pair<QString, QString> shown = shown_.value(index);
            w.setHeaderValue(index, shown.first, shown.second);
            throw;
        }
        for (int f : std::as_const(fields_))
            shown_.insert(f, {w.headerText(f), w.headerTag(f)});
        keepSupplier(w);
    }

private:
    void keepSupplier(DocumentWindow &w) const
    {
        EntryField *supplier = w.LrText(supplierField_);
        if (!supplier)
            return;
        bool named = false;
        for (int f : keepingSupplier_)
            named = named || (!w.headerText(f).trimmed().isEmpty() && !w.headerTag(f).trimmed().isEmpty());
        supplier->setEnabled(w.fieldEnabledFlag(supplierField_) && !named);
    }

    QVector<int> fields_, keepingSupplier_;
    int supplierField_;
    QHash<int, std::pair<QString, QString>> shown_;
};

// The decimals a line's arithmetic keeps a price it works out at: those the
// price cell `priceColumn` keeps (figureLimit of its column by the account
// set's digits in `ctx`), so that a worked-out price is one its cell and its
// save take as it stands; the account set's price decimals where the cell
// keeps no count. The purchase layouts give their price cells decimals of
// their own, which the account set's price decimals may pass.
inline int workedOutPriceDecimals(const EntryGrid &entry, QStringView priceColumn, const DocumentContext &ctx)
{
    const int col = entry.colOf(priceColumn);
    if (col < 0)
        return ctx.priceDecimals;
    const ColSpecs &s = entry.layout.col(col).Specs;
    const std::optional<NumberLimit> limit =
        figureLimit({s.Text_Data_Type, s.Text_Int_Length, s.Text_Deci_Length}, ctx.precisions());
    return limit && limit->decimals >= 0 ? limit->decimals : ctx.priceDecimals;
}

} // namespace ly
