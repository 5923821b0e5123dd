/*
 * Runs the list and card behaviour that partner files share on top of the code table window. A
 * query travels from the dialog's OK through Timer1 to runDialogQuery and loadList, which adds the
 * file's own listCondition and fills the grid. Saving helpers show the outcome and mostly return
 * false, so that a derived SaveRecord can return their result directly. A derived constructor must
 * call addPartnerControls first, because loading, listing and editing use the navigator it
 * creates.
 */
#include "basedata/PartnerFileWindow.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/BaseRecords.h"
#include "basedata/SimilarNames.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/WaitWindows.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

// The query kind is kept as a reference, so the object passed here must outlive the window.
PartnerFileWindow::PartnerFileWindow(CodeTableDescription description, OwnerKind owner,
                                     const WindowKind<NoParams, QueryDialogResult> &queryKind, QWidget *parent)
    : CodeTableWindow(std::move(description), parent), owner_(owner), queryKind_(queryKind)
{
}

PartnerFileWindow::~PartnerFileWindow() = default;

void PartnerFileWindow::addPartnerControls(std::span<const int> left, std::span<const int> right)
{
    // The navigator moves through the rows of the list and opens the chosen one through
    // openRowForEdit, as an ordinary edit would.
    navigator = new RecordNavigator(CzxsGrid, Frame1, [this](int row) { openRowForEdit(row); });

    if (QGridLayout *grid = cardGrid()) {
        const auto placeField = [&](int index, int row, int base) {
            placeOnCard(TsLabel.value(index), row, base);
            placeOnCard(LrText.value(index), row, base + 1);
            placeOnCard(Ydcommand1.value(index), row, base + 2, 1, Qt::AlignLeft);
        };
        // A field takes three neighbouring cells from its base column: the left half fills columns
        // 0 to 2, the right half 4 to 6. Column 3 stays empty as the gap.
        int row = 0;
        for (int index : left)
            placeField(index, row++, 0);
        // The right half starts again at the top row, beside the first field of the left half.
        row = 0;
        for (int index : right)
            placeField(index, row++, 4);
        // Earlier stretches are cleared first, so that only the two entry columns, 1 and 5, take
        // up extra width.
        for (int c = 0; c < 8; ++c)
            grid->setColumnStretch(c, 0);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(5, 1);
        grid->setColumnMinimumWidth(3, 12);
        // The cast needs no check here: cardGrid found a grid, which it can only do inside a
        // QVBoxLayout.
        qobject_cast<QVBoxLayout *>(Frame1->layout())->insertWidget(0, navigator->buttonRow);
    }

    QAction *query = addToolButton(QStringLiteral("cx"), QStringLiteral("查询"), QStringLiteral("sx"));
    connect(query, &QAction::triggered, this, guarded(this, &PartnerFileWindow::ShowQueryDialog));

    contacts = new ContactsPanel(owner_, CzxsGrid, &gridLayout_, this);

    // A single-shot timer runs the query once from the event loop, after the handler that started
    // it has returned. Starting it again before it fires still gives one query.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &PartnerFileWindow::runDialogQuery));
    // Selecting another row can change which moves are possible, so the buttons are worked out
    // again.
    connect(CzxsGrid, &Grid::AfterRowColChange, this, [this] { navigator->EnableNavButtons(); });
}

QGridLayout *PartnerFileWindow::cardGrid() const
{
    // The panel's grid of fields; the navigation buttons stand above it.
    auto *outer = qobject_cast<QVBoxLayout *>(Frame1->layout());
    // With no vertical layout the loop ends at once and the result is null, which callers must
    // handle.
    for (int i = 0; outer && i < outer->count(); ++i)
        if (auto *grid = qobject_cast<QGridLayout *>(outer->itemAt(i)->layout()))
            return grid;
    return nullptr;
}

// A null control is skipped, so a field without a lookup button needs no special case in
// addPartnerControls.
void PartnerFileWindow::placeOnCard(QWidget *w, int row, int col, int span, Qt::Alignment align)
{
    QGridLayout *grid = cardGrid();
    if (!w || !grid)
        return;
    // Taken out of its old cell first, so that the layout does not hold the control twice. The
    // widget itself and its parent are untouched.
    grid->removeWidget(w);
    grid->addWidget(w, row, col, 1, span, align);
}

void PartnerFileWindow::OnLoad()
{
    // The list waits for the query dialog.
    fillList_ = false;
    // While the flag is down, a LoadRecords call made by the base class empties the grid instead
    // of reading the table. It is raised again afterwards so that a later refresh lists rows.
    CodeTableWindow::OnLoad();
    fillList_ = true;
    connectQueryDialog();
    navigator->EnableNavButtons();
}

void PartnerFileWindow::LoadRecords()
{
    if (!fillList_) {
        // Keeping just the fixed rows leaves the headings and no data.
        CzxsGrid->setRows(CzxsGrid->FixedRows());
        return;
    }
    loadList({});
}

void PartnerFileWindow::loadList(const QueryCondition &condition)
{
    // The file's own condition is applied here, so both the refresh and the dialog's query pass
    // through it. The view is preferred to the table when the description names one, and the
    // arguments must stay in the order of the placeholders.
    const QueryCondition c = listCondition(condition);
    const CodeTableDescription &d = description();
    fillList(QStringLiteral("SELECT * FROM ") + (d.view.isEmpty() ? d.table : d.view) + whereClause(c) +
                 QStringLiteral(" ORDER BY ") + d.codeColumn,
             c.args);
    navigator->EnableNavButtons();
}

void PartnerFileWindow::EditRecord()
{
    CodeTableWindow::EditRecord();
    navigator->EnableNavButtons();
}

void PartnerFileWindow::ShowQueryDialog()
{
    // Connected again before each showing, since the dialog may not be the one that was connected
    // in OnLoad.
    connectQueryDialog();
    execWindow(queryKind_);
}

void PartnerFileWindow::runDialogQuery()
{
    // The timer can fire when the window is not fully set up; the query is then dropped.
    if (!setUpWhole())
        return;
    auto *q = WindowRegistry::current().existing<QueryDialog>(queryKind_.id());
    // The wait display lasts until the function returns and so covers the whole load. Without a
    // dialog the empty condition lists every row that listCondition allows.
    const WaitScope wait(this);
    loadList(q ? q->condition() : QueryCondition{});
}

void PartnerFileWindow::closeEvent(QCloseEvent *event)
{
    CodeTableWindow::closeEvent(event);
    // The query dialog goes with its list; its conditions are not kept.
    unloadQueryDialog(queryKind_.id());
}

void PartnerFileWindow::deleteRelatedRows(Connection &conn, const QString &code)
{
    // Its contacts go with it, so that a later owner of the code does not inherit them.
    ContactBook::removeAllOf(conn, owner_, code);
}

// An empty list short-circuits before the message, so the operator is asked only when there is
// something to show.
bool PartnerFileWindow::confirmSimilarNames(const QStringList &similar)
{
    if (similar.isEmpty() ||
        ShowMsg(similarNamesQuestion(description().entityWord, similar), MsgYesNo, IconQuestion) == ResultYes)
        return true;
    focusField(1);
    return false;
}

bool PartnerFileWindow::saveRefused(const QString &message, int focusIndex)
{
    ShowMsg(message, MsgOk, IconStop);
    if (focusIndex >= 0)
        focusField(focusIndex);
    return false;
}

bool PartnerFileWindow::savedRowGone(const QString &message)
{
    ShowMsg(message, MsgOk, IconInformation);
    // Leaves the edit after the message, since there is no longer a row to save to.
    CancelEdit();
    return false;
}

bool PartnerFileWindow::listMayShow(const QString &code)
{
    // Asking with an empty condition yields just the file's own restriction. If there is none, any
    // row may be listed and the database is not asked.
    const QueryCondition own = listCondition({});
    if (own.isEmpty())
        return true;
    const CodeTableDescription &d = description();
    // The code comes first because its placeholder precedes those of the own condition. The
    // brackets around that condition keep an OR inside it from bypassing the code test.
    QVariantList args{code.trimmed()};
    args += own.args;
    return Session::current()
        .DataConnect()
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND (%3)")
                    .arg(d.view.isEmpty() ? d.table : d.view, d.codeColumn, own.sql),
                args)
        .isValid();
}

void PartnerFileWindow::listNewRow(const QString &code)
{
    // A row the list would not show (a salesperson's customer given to
    // another salesperson) is saved but not listed.
    if (listMayShow(code))
        addSavedRow(code, false);
    ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
    // Sorting comes last, once the row is in the grid, to bring it into code order and select it.
    sortListByCode(*CzxsGrid, gridLayout_, SortStringAscending, code);
}

CodeTableField PartnerFileWindow::cardField(int index, const char *caption, const char *column)
{
    return {index, QString::fromUtf8(caption), QString::fromLatin1(column)};
}

// The code column is passed twice, on both sides of the name column, because the field shows the
// name but keeps and writes the code.
CodeTableField PartnerFileWindow::cardCodedField(int index, const char *caption, const char *codeColumn,
                                                 const char *nameColumn)
{
    return {index, QString::fromUtf8(caption), QString::fromLatin1(codeColumn), QString::fromLatin1(nameColumn),
            QString::fromLatin1(codeColumn)};
}

QVector<CodeTableColumn> PartnerFileWindow::cardColumns(std::span<const std::pair<const char *, const char *>> columns)
{
    QVector<CodeTableColumn> out;
    for (const auto &[key, column] : columns)
        out.append({QString::fromLatin1(key), QString::fromLatin1(column)});
    return out;
}

} // namespace ly
