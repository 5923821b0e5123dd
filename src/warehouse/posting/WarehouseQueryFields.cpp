/*
 * Prepares the query dialogs of warehouse lists and turns what is chosen in them into checks and
 * conditions. The fields can be spread over tabs, the area field is tied to the warehouse field,
 * from/to pairs are described as ranges, and a chosen warehouse becomes an equality in the list's
 * query. Fields are addressed by index throughout: their text is what the operator sees, and their
 * tag holds the code that the queries compare. The area's check reads the warehouse's tag from the
 * dialog when it runs, so the two fields need no copy of each other's value.
 */
#include "warehouse/posting/WarehouseQueryFields.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "templates/QueryRanges.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace ly {

QTabWidget *placeQueryFieldsOnPages(QWidget *frame, const QVector<QueryPage> &pages)
{
    // Without a grid layout there is no position to read, so nothing is moved and the caller gets
    // nullptr.
    auto *grid = frame ? qobject_cast<QGridLayout *>(frame->layout()) : nullptr;
    if (!grid)
        return nullptr;
    auto *tabs = new QTabWidget(frame);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    for (const QueryPage &range : pages) {
        auto *page = new QWidget(tabs);
        auto *pageGrid = new QGridLayout(page);
        int firstRow = -1;
        for (int i = range.from; i <= range.to; ++i) {
            for (const QString &name : {QStringLiteral("Label1_%1"), QStringLiteral("LrText_%1"),
                                        QStringLiteral("Ydcommand1_%1")}) {
                QWidget *w = frame->findChild<QWidget *>(name.arg(i), Qt::FindDirectChildrenOnly);
                const int at = w ? grid->indexOf(w) : -1;
                if (at < 0)
                    continue;
                int row = 0, col = 0, rows = 1, cols = 1;
                grid->getItemPosition(at, &row, &col, &rows, &cols);
                // The first widget found on a page sets the offset of its rows: if it stood in row
                // 4, a widget from row 6 lands in row 2. A page's first field should therefore
                // stand in its topmost row.
                if (firstRow < 0)
                    firstRow = row;
                grid->removeWidget(w);
                // Read before setParent, which hides a widget by itself. Putting the flag back
                // keeps hidden fields hidden and lets the others show with their page.
                const bool hidden = w->isHidden();
                w->setParent(page);
                w->setHidden(hidden);
                pageGrid->addWidget(w, row - firstRow, col, rows, cols);
            }
        }
        // The empty row after the last one takes the spare height, so a page with few fields keeps
        // them together at the top.
        pageGrid->setRowStretch(pageGrid->rowCount(), 1);
        tabs->addTab(page, range.caption);
    }
    // The grid still counts the columns its widgets have left, so the tabs span its former width,
    // and at least three columns.
    grid->addWidget(tabs, 0, 0, 1, std::max(3, grid->columnCount()));
    return tabs;
}

namespace {

bool checkArea(EntryField &f, const QString &warehouse)
{
    // An area picked by its lookup is checked by its code, a typed one by
    // its code or its name.
    const QString text = f.keptCode().value_or(f.text().trimmed());
    // A match by code sorts before a match by name: for "A1", the area coded A1 wins over another
    // area that is named A1.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT MArea, MAreaName FROM KF_MArea WHERE endflag = 1 AND WhCode = ? "
                       "AND (MArea = ? OR MAreaName = ?) ORDER BY CASE WHEN MArea = ? THEN 0 ELSE 1 END, MArea") +
            Dialect::limit(1),
        {warehouse, text, text, text});
    if (rs.eof()) {
        ShowMsg(f.fieldLayout().errorMessage, MsgOk, IconStop);
        f.setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The name becomes the text and the code is kept beside it, so a later check finds the code
    // first.
    f.setValue(rs.trimmed(u"MAreaName"), rs.trimmed(u"MArea"));
    return true;
}

} // namespace

void narrowWarehouseQueryFields(QueryDialog &dialog, int warehouseField, int areaField, bool narrowEveryLookup)
{
    QueryDialog *d = &dialog;
    if (EntryField *f = dialog.LrText.value(warehouseField))
        limitToOperatorWarehouses(*f);
    if (EntryField *f = dialog.LrText.value(areaField)) {
        FieldLayout row = f->fieldLayout();
        // A field whose layout asks for another check, or for none, keeps it. Where the existence
        // check is replaced, the new one adds the chosen warehouse to the condition.
        if (row.check == ContentCheck::Exists) {
            row.check = ContentCheck::WindowAction;
            f->applyFieldLayout(row);
            f->setOwnCheck([d, warehouseField](EntryField &e) { return checkArea(e, d->tag(warehouseField)); });
        }
    }
    narrowWarehouseLookups(dialog, warehouseField, areaField, narrowEveryLookup);
}

void clearAreaOnWarehouseChange(QueryDialog &dialog, int warehouseField, int areaField)
{
    EntryField *warehouse = dialog.LrText.value(warehouseField);
    EntryField *area = dialog.LrText.value(areaField);
    if (!warehouse || !area)
        return;
    // textEdited comes from the operator's typing and not from setText, so a warehouse filled in
    // by code does not empty the area through it; a choice from the lookup is connected
    // separately.
    const auto clearArea = [area] { area->clearValue(); };
    QObject::connect(warehouse, &QLineEdit::textEdited, area, clearArea);
    QObject::connect(warehouse, &EntryField::lookupChosen, area, clearArea);
}

QueryRange billDateRange(int from, int to, const QString &label, const QString &message)
{
    return {.from = from, .to = to, .label = label, .lookupButtons = true, .column = QStringLiteral("a.BillDate"),
            .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate, .message = message};
}

QueryRange billNumberRange(int from, int to, const QString &message)
{
    return {.from = from, .to = to, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.BillNum"),
            .message = message};
}

QueryRange amountRange(int from, int to, const QString &column, const QString &message)
{
    return {.from = from, .to = to, .label = QStringLiteral("金额:"), .column = column, .kind = QueryValueKind::Number,
            .message = message};
}

QueryRange quantityRange(int from, int to, const QString &column, const QString &message)
{
    return {.from = from, .to = to, .label = QStringLiteral("数量:"), .column = column, .kind = QueryValueKind::Number,
            .message = message};
}

bool checkRangesOpenAtZero(QueryDialog &dialog)
{
    // An end longer than any stored figure is refused as the reports refuse
    // it, before the order: read as another number it would pass or refuse
    // by chance. What passes compares exactly.
    if (!checkRangeNumbersFit(dialog))
        return false;
    // For numbers, 10 to 9 is reversed while 10 to 0 is open upwards. Every other kind compares as
    // text, character by character, so "10" to "9" passes there.
    for (const QueryRangeCheck &r : dialog.design().ranges) {
        const QString from = dialog.text(r.from), to = dialog.text(r.to);
        const bool reversed = r.kind == QueryValueKind::Number
                                  ? !leadingDecimal(to).isZero() && leadingDecimal(from) > leadingDecimal(to)
                                  : !to.isEmpty() && from > to;
        if (reversed) {
            ShowMsg(r.message, MsgOk, IconInformation);
            if (EntryField *f = dialog.field(r.from))
                f->setFocus();
            return false;
        }
    }
    return true;
}

void addWarehouseTerm(QueryDialog &dialog, QueryConditionBuilder &builder, int warehouseField, const QString &column)
{
    const auto design = std::find_if(dialog.design().fields.cbegin(), dialog.design().fields.cend(),
                                     [warehouseField](const QueryFieldDesign &f) { return f.index == warehouseField; });
    // A field whose design names a column and a comparison brings its own condition, and a second
    // equality here would only repeat it.
    const bool ownTerm = design != dialog.design().fields.cend() && design->compare != QueryCompare::None &&
                         !design->column.isEmpty();
    // Both text and code are needed: a code left behind an emptied field must not narrow the list.
    if (const QString wh = dialog.tag(warehouseField); !dialog.text(warehouseField).isEmpty() && !wh.isEmpty()) {
        // Chosen, it passed the field's check among his warehouses.
        if (!ownTerm)
            builder.addRaw({column + QStringLiteral(" = ?"), {wh}});
    }
}

} // namespace ly
