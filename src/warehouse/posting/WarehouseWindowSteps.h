#pragma once
#include "basedata/WarehouseAccessField.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "widgets/Grid.h"

#include <QStringView>
#include <QVector>

namespace ly {

// The save's header checks; a warehouse kept by a loaded or copied document
// passed no typed check, so the operator's right on it is asked too.
inline bool warehouseHeaderReadyForSave(WarehouseDocumentWindow &window)
{
    if (!window.CheckHeaderForSave())
        return false;
    EntryField *f = window.LrText(window.warehouseField());
    return !f || keepsOperatorWarehouse(*f, window.warehouseCode());
}

// The store's save of `draft` shown (a warning of a save that passed as
// well as a refusal); saved, the window takes its id and row version.
template <class Store, class Draft>
bool saveShownDraft(DocumentWindow &window, Store &&store, Draft &draft)
{
    draft.kept = window.keptRows();
    if constexpr (requires { draft.typedFigures; })
        draft.typedFigures = typedLineFigures(*window.entry);
    const BillOutcome outcome = store.save(draft);
    window.showOutcome(outcome);
    if (!outcome)
        return false;
    window.setBillId(draft.id);
    window.setLoadedRowVersion(draft.rowVer);
    return true;
}

// What a quantity's stock check of `material` reads from the grid: the line
// of row `row` and every other line whose material cell (001) holds
// `material`, trimmed and compared without case, in their order, each as
// `stockLineOf(line, row)` makes it (lines numbered from 1). Only the rows of
// the material judged are read into lines, as the judgement asks.
template <class StockLineOf>
QVector<StockLine> shownLinesOfMaterial(const EntryGrid &entry, int row, const QString &material,
                                        StockLineOf stockLineOf)
{
    const QStringView wanted = QStringView(material).trimmed();
    const int col = entry.colOf(u"001");
    QVector<StockLine> lines;
    for (int n = 1, count = entry.lineCount(); n <= count; ++n) {
        const int r = entry.rowOfLine(n);
        if (r == row || (col >= 0 && QStringView(entry.WglrGrid->TextMatrix(r, col)).trimmed().compare(
                                         wanted, Qt::CaseInsensitive) == 0))
            lines.append(stockLineOf(n, r));
    }
    return lines;
}

// The ids a new document's navigation runs through: the first column of
// `statement` (the window's own fixed query, in id order), read within the
// operator's range as every navigation is (DocumentWindow::pagedIds): a
// transfer's within it on both sides.
inline QVector<qint64> navigationIdsOf(Connection &conn, const QString &statement, const QVariantList &args = {})
{
    const RecordSet rs = conn.query(statement, args);
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

} // namespace ly
