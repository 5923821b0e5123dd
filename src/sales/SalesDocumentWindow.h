#pragma once
#include "templates/DocumentWindow.h"

namespace ly {

// The names a sales document's window is described by: the window, its bill
// code and rights, and the tables, columns and view of its documents. The
// document's own fixed texts, never data.
struct SalesWindowNames {
    QString windowName, billCode, rightEdit, rightCheck, rightClose;
    QString headerTable, lineTable, idColumn, dateColumn, view;
};

// The header fields the frame addresses (-1 for one the document has not).
struct SalesWindowFields {
    int number, date, maker, checker, closer;
};

DocumentDescription salesDocumentDescription(const SalesWindowNames &names, const SalesWindowFields &fields);

// A grid cell of `window`'s line in `row` after an edit: `check(line,
// columnCode, otherMaterials)` checks the line as the document's line rules
// do and works out what follows from it; the line is shown again when it
// passes. The other materials are those of the other lines shown, which the
// rules compare with the material cell "001" alone (a material occurs once
// per document): they are read for that cell only, so that any other cell
// costs the same in a long document.
template <class Window, class Check>
CellCheck checkLineCell(Window &window, int row, int col, Check check)
{
    const QString code = window.entry->layout.col(col).Texts.ColIndex.trimmed();
    QStringList others;
    if (const int material = window.entry->colOf(u"001"); code == u"001" && material >= 0) {
        const int count = window.entry->lineCount();
        others.reserve(count);
        for (int n = 1; n <= count; ++n) {
            const int r = window.entry->rowOfLine(n);
            if (r != row)
                others << window.entry->WglrGrid->TextMatrix(r, material).trimmed();
        }
    }
    auto line = window.lineOfRow(row);
    const BillOutcome outcome = check(line, code, others);
    if (!outcome)
        return CellCheck::refused(outcome.message);
    window.showLine(row, line);
    return CellCheck::passed();
}

// The draft a window shows: its record id and the row version it loaded,
// `header`, and the lines shown as `lineOfRow` reads a grid row.
template <class Draft, class Header, class LineOfRow>
Draft shownDraft(const DocumentWindow &window, Header header, LineOfRow lineOfRow)
{
    Draft d;
    d.id = window.billId();
    d.rowVersion = window.loadedRowVersion();
    d.header = std::move(header);
    window.readShownLines(d.lines, lineOfRow);
    d.kept = window.keptRows();
    return d;
}

} // namespace ly
