/*
 * Ties the text a grid cell shows to the code of the row it stands for, so that a name shared by
 * several rows still leads to the right one. A lookup's result waits in picked_ until keepPick
 * moves it into the cell's own data; checks add or confirm such entries through keepChecked and
 * keepCode. An entry counts only while the cell still shows the text it was kept with, so readers
 * compare the two. keptRows gathers the confirmed entries, and clearConfirmed withdraws the
 * confirmation but leaves the codes.
 */
#include "templates/DocumentEntryGrid.h"

#include "core/CodeLookup.h"
#include "widgets/Grid.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

// The lookups of an entry grid's cells: what they open with, the row they
// hand back, and the row each cell keeps.

namespace ly {

void EntryGrid::LookupCell()
{
    if (Ydcommand->isHidden())
        return;
    const GridColumn &gc = layout.col(Lng_EditCol);
    Bl_EditorGuard = true;
    LookupResult result;
    {
        // The grid guard covers the lookup alone and is restored at the closing brace, even on an
        // exception; the editor guard stays up until the result is in the editor.
        const QScopedValueRollback<bool> g(Bl_GridGuard, true);
        result = OpenFieldLookup(lookupKindOf(gc.Specs.Help_Type), gc.Texts.Help_Code,
                                 lookupStartText(Lng_EditRow, Lng_EditCol),
                                 lookupQuery ? lookupQuery(Lng_EditCol) : StoredQuery{});
    }
    if (!result.code.isEmpty()) {
        Ydtext->setText(gc.Specs.HelpReturnValue != 0 ? result.name : result.code);
        // The text is read back from the editor, not taken from the result, because keepPick later
        // compares it with what was stored.
        picked_ = {Lng_EditRow, Lng_EditCol, result.code.trimmed(), Ydtext->text().trimmed()};
    }
    Bl_EditorGuard = false;
    if (!Ydtext->isHidden())
        Ydtext->setFocus(Qt::OtherFocusReason);
}

std::optional<EntryGrid::KeptCell> EntryGrid::keptCell(int row, int col) const
{
    // An entry is three strings: code, text and "1" or "0" for confirmed. Cell data of another
    // shape, or with an empty code, counts as no entry.
    const QStringList kept = WglrGrid->CellData(row, col).toStringList();
    if (kept.size() != 3 || kept.at(0).isEmpty())
        return std::nullopt;
    return KeptCell{kept.at(0), kept.at(1), kept.at(2) == u"1"};
}

void EntryGrid::setKeptCell(int row, int col, const std::optional<KeptCell> &kept)
{
    WglrGrid->setCellData(row, col,
                          kept && !kept->code.isEmpty()
                              ? QVariant(QStringList{kept->code, kept->text, kept->confirmed ? QStringLiteral("1")
                                                                                             : QStringLiteral("0")})
                              : QVariant());
}

void EntryGrid::keepPick(int row, int col, const QString &stored)
{
    if (picked_.row != row || picked_.col != col || picked_.code.isEmpty())
        return;
    // The pick is used up here even if the stored text turns out to differ, so it can't attach to
    // a later edit of the same cell. A pick for another cell is left waiting above.
    const Picked pick = std::exchange(picked_, {});
    if (stored != pick.text)
        return;
    // The same text may show another row of that name: the check confirms
    // the one picked, and what depends on it follows. A pick of the row the
    // cell shows already changes nothing.
    const std::optional<KeptCell> before = keptCell(row, col);
    const int at = keptCodeColumn(col);
    // The code shown so far comes from the entry if its text matches, else from the column's code
    // column, else from the text itself. With "A1"/"Bolt" kept and "A2"/"Bolt" picked, the text is
    // equal but the codes differ, so both checked flags drop.
    const QString shownCode = before && before->text == stored ? before->code
                              : at >= 0                        ? WglrGrid->TextMatrix(row, at).trimmed()
                                                               : stored;
    const bool sameRow = shownCode.compare(pick.code, Qt::CaseInsensitive) == 0;
    if (!sameRow) {
        Bl_CellChecked = false;
        Bl_RowChecked = false;
    }
    // An earlier confirmation survives only when the same row was picked again.
    setKeptCell(row, col, KeptCell{pick.code, pick.text, sameRow && before && before->confirmed});
}

std::optional<QString> EntryGrid::keptCode(int row, int col) const
{
    const std::optional<KeptCell> kept = keptCell(row, col);
    if (!kept || WglrGrid->TextMatrix(row, col).trimmed() != kept->text)
        return std::nullopt;
    return kept->code;
}

void EntryGrid::takeKeptCode(QMap<QString, QString> &cells, int row, int col) const
{
    if (const std::optional<QString> code = keptCode(row, col))
        cells.insert(layout.col(col).Texts.ColIndex.trimmed(), *code);
}

void EntryGrid::keepCode(int row, int col, const QString &code)
{
    // Confirmed only if kept while checkingCell_ is set.
    setKeptCell(row, col, KeptCell{code.trimmed(), WglrGrid->TextMatrix(row, col).trimmed(), checkingCell_});
}

void EntryGrid::confirmKeptIn(const QString &key, std::function<KeptCellRule()> rule)
{
    confirmedIn_.append({key.trimmed(), std::move(rule)});
}

QVector<KeptColumnRows> EntryGrid::keptRows() const
{
    QVector<KeptColumnRows> out;
    for (const auto &[key, rule] : confirmedIn_) {
        const int col = colOf(key);
        if (col < 0)
            continue;
        KeptColumnRows rows{key, {}, {}};
        for (int line = 1, count = lineCount(); line <= count; ++line) {
            const int row = rowOfLine(line);
            const std::optional<KeptCell> kept = keptCell(row, col);
            // An entry whose cell has since been given other text is left out, confirmed or not.
            if (kept && kept->confirmed && WglrGrid->TextMatrix(row, col).trimmed() == kept->text)
                rows.cells.append({line, kept->code});
        }
        if (rows.cells.isEmpty())
            continue;
        // The rule is asked for only once there are rows to confirm; an empty table name drops the
        // column.
        rows.rule = rule();
        if (!rows.rule.table.isEmpty())
            out << std::move(rows);
    }
    return out;
}

void EntryGrid::clearConfirmed()
{
    for (int row = WglrGrid->FixedRows(), rows = WglrGrid->Rows(); row < rows; ++row)
        for (int col = 1, cols = WglrGrid->Cols(); col < cols; ++col)
            if (std::optional<KeptCell> kept = keptCell(row, col); kept && kept->confirmed) {
                kept->confirmed = false;
                setKeptCell(row, col, kept);
            }
}

bool EntryGrid::confirmsShownText(int col) const
{
    // A column with a code column is confirmed by that code, never by its own text.
    if (keptCodeColumn(col) >= 0)
        return false;
    for (const auto &[key, rule] : confirmedIn_)
        if (colOf(key) == col)
            return true;
    return false;
}

void EntryGrid::keepChecked(int row, int col, QString code)
{
    const QString shown = WglrGrid->TextMatrix(row, col).trimmed();
    // The code column overrides the code passed in; the shown text stands in only when neither
    // gives one and the column is registered in confirmedIn_.
    if (const int at = keptCodeColumn(col); at >= 0)
        code = WglrGrid->TextMatrix(row, at).trimmed();
    else if (code.isEmpty() && confirmsShownText(col))
        code = shown;
    if (shown.isEmpty() || code.isEmpty()) {
        // Text without a code, in a column that has no code column, leaves the existing entry
        // alone.
        if (keptCell(row, col) && (shown.isEmpty() || keptCodeColumn(col) >= 0))
            setKeptCell(row, col, std::nullopt);
        return;
    }
    setKeptCell(row, col, KeptCell{code, shown, true});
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
    // A fixed column number wins over a column key registered for the same shown column; a
    // negative result means no code column.
    if (const auto at = codeKeptAt_.constFind(key); at != codeKeptAt_.constEnd())
        return *at;
    if (const auto in = codeKeptIn_.constFind(key); in != codeKeptIn_.constEnd())
        return colOf(*in);
    return -1;
}

QVector<int> EntryGrid::shownColumnsOfCode(int codeColumn) const
{
    QVector<int> shown;
    for (auto in = codeKeptIn_.constBegin(); in != codeKeptIn_.constEnd(); ++in)
        if (colOf(in.value()) == codeColumn)
            shown << colOf(in.key());
    for (auto at = codeKeptAt_.constBegin(); at != codeKeptAt_.constEnd(); ++at)
        if (at.value() == codeColumn)
            shown << colOf(at.key());
    // Shown keys the layout lacks resolve to a negative column and are dropped.
    shown.removeIf([](int col) { return col < 0; });
    return shown;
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
    const bool unchanged = !shown.isEmpty() && shown == WglrGrid->TextMatrix(row, col).trimmed();
    // The code column is trusted only for a checked cell whose text is unedited, since otherwise
    // it may still hold the previous text's code.
    if (const int kept = keptCodeColumn(col); kept >= 0 && Bl_CellChecked && unchanged) {
        if (const QString code = WglrGrid->TextMatrix(row, kept).trimmed(); !code.isEmpty())
            return code;
    }
    if (const std::optional<KeptCell> kept = keptCell(row, col); kept && shown == kept->text && shown != kept->code)
        return kept->code;
    return lookupText ? lookupText(row, col) : shown;
}

} // namespace ly
