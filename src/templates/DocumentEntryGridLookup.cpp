#include "templates/DocumentEntryGrid.h"

#include "core/CodeLookup.h"
#include "widgets/Grid.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

// The lookups of an entry grid's cells: what they open with and the row
// they hand back.

namespace ly {

void EntryGrid::LookupCell()
{
    if (Ydcommand->isHidden())
        return;
    const GridColumn &gc = layout.col(Lng_EditCol);
    Bl_EditorGuard = true;
    LookupResult result;
    {
        const QScopedValueRollback<bool> g(Bl_GridGuard, true);
        result = OpenFieldLookup(lookupKindOf(gc.Specs.Help_Type), gc.Texts.Help_Code,
                                 lookupStartText(Lng_EditRow, Lng_EditCol),
                                 lookupQuery ? lookupQuery(Lng_EditCol) : StoredQuery{});
    }
    if (!result.code.isEmpty()) {
        Ydtext->setText(gc.Specs.HelpReturnValue != 0 ? result.name : result.code);
        picked_ = {Lng_EditRow, Lng_EditCol, result.code.trimmed(), Ydtext->text().trimmed()};
    }
    Bl_EditorGuard = false;
    if (!Ydtext->isHidden())
        Ydtext->setFocus(Qt::OtherFocusReason);
}

void EntryGrid::keepCodeIn(const QString &shownKey, const QString &codeKey)
{
    codeKeptIn_.insert(shownKey.trimmed(), codeKey.trimmed());
}

void EntryGrid::keepCodeIn(const QString &shownKey, int codeColumn)
{
    codeKeptAt_.insert(shownKey.trimmed(), codeColumn);
}

int EntryGrid::keptCodeColumn(int col) const
{
    const QString key = layout.col(col).Texts.ColIndex.trimmed();
    if (const auto at = codeKeptAt_.constFind(key); at != codeKeptAt_.constEnd())
        return *at;
    if (const auto in = codeKeptIn_.constFind(key); in != codeKeptIn_.constEnd())
        return colOf(*in);
    return -1;
}

QString EntryGrid::lookupStartText(int row, int col) const
{
    const QString shown = Ydtext->text().trimmed();
    // A name started from would find nothing in a list asked by its codes,
    // or another row of that name first: a cell that still shows the row it
    // keeps opens on that row's code. A cell that shows the code itself
    // starts as any other (a batch from its line's material).
    if (picked_.row == row && picked_.col == col && !picked_.code.isEmpty() && shown == picked_.text &&
        shown != picked_.code)
        return picked_.code;
    if (const int kept = keptCodeColumn(col);
        kept >= 0 && Bl_CellChecked && !shown.isEmpty() && shown == WglrGrid->TextMatrix(row, col).trimmed()) {
        if (const QString code = WglrGrid->TextMatrix(row, kept).trimmed(); !code.isEmpty())
            return code;
    }
    return lookupText ? lookupText(row, col) : shown;
}

std::optional<QString> EntryGrid::pickedCode(int row, int col) const
{
    if (picked_.row != row || picked_.col != col || picked_.code.isEmpty() || row < 0 || row >= WglrGrid->Rows() ||
        WglrGrid->TextMatrix(row, col).trimmed() != picked_.text)
        return std::nullopt;
    return picked_.code;
}

void EntryGrid::takePickedCode(QMap<QString, QString> &cells, int row, int col) const
{
    if (const std::optional<QString> code = pickedCode(row, col))
        cells.insert(layout.col(col).Texts.ColIndex.trimmed(), *code);
}

} // namespace ly
