/*
 * Runs a report made of one section per key, shows one section at a time in a grid, and supplies
 * the dialog parts that collect its conditions. Timer1's timeout starts runFromDialog, which hands
 * the dialog's conditions to runReport; its first step reads the keys and the first section, and
 * later steps fill sections_ in key order. pager_ and sections_ share one index: showSection
 * copies the section at the pager's position into table_, showTable writes it to the grid, and
 * applyView then hides columns. The run, print and dialog methods go through loadWindow first,
 * since they need the layout it loads.
 */
#include "templates/SummaryReportWindow.h"

#include "core/OperatorReads.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/PageSetupWindow.h"
#include "templates/GridWindowParts.h"
#include "templates/GridWindowSteps.h"
#include "templates/QueryDialogOwner.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/WaitWindows.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>

namespace ly {

namespace {

// The frame's buttons in their order, in five groups.
const ToolKey kButtons[] = {
    {"ymsz", "设置"}, {"dy", "打印"},   {"yl", "预览"},   {"cx", "查询"},   {"sx", "刷新"},
    {"Sum", "汇总"},  {"List", "明细"}, {"first", "首张"}, {"prev", "上张"}, {"next", "下张"},
    {"last", "末张"}, {"bz", "帮助"},   {"fh", "退出"},
};

// Names the last key of each group but the final one, so four breaks make the five groups. A
// button added after one of these keys opens the next group unless the key here is changed with
// it.
bool groupEndsAfter(const QString &key)
{
    return key == u"yl" || key == u"sx" || key == u"List" || key == u"last";
}

} // namespace

// Built from kButtons, so a button added there is offered here too, in the same order.
QStringList allSummaryKeys()
{
    QStringList keys;
    for (const ToolKey &b : kButtons)
        keys << QString::fromLatin1(b.key);
    return keys;
}

// Leaves out refresh, the two views and the paging keys. A window designed with these keys has no
// Sum action, so summaryView() answers false and its DetailOnly columns stay shown.
QStringList blockReportKeys()
{
    return {QStringLiteral("ymsz"), QStringLiteral("dy"), QStringLiteral("yl"),
            QStringLiteral("cx"),   QStringLiteral("bz"), QStringLiteral("fh")};
}

// --- the window ---------------------------------------------------------------------

SummaryReportWindow::SummaryReportWindow(SummaryReportDesign design, std::unique_ptr<SummaryDefinition> definition,
                                         QWidget *parent)
    : QWidget(parent), design_(std::move(design)), definition_(std::move(definition)),
      reading_(new ResultReading(this))
{
    build();
}

SummaryReportWindow::~SummaryReportWindow() = default;

// Builds the widgets only and reads no set-up; layout_ is handed over here but filled by
// loadWindow. The order matters at the end, where the layout takes the toolbars, title and grid
// made above it.
void SummaryReportWindow::build()
{
    setUpGridWindow(this, design_.name, design_.caption, 960, 600);

    SzToolbar = makeActionToolbar(this);
    addKeyedButtons(
        SzToolbar, this, kButtons, [this](const QString &key) { return design_.keys.contains(key); }, &groupEndsAfter,
        [this](const QString &key) { runAction(key); });

    const GridWindowWidgets made =
        makeGridWindowWidgets(this, design_.reportCode, &layout_, GridFormatButtons::All, design_.title);
    CxbbGrid = made.grid;
    GsToolbar = made.format;
    Pic_Title = made.title.frame;
    Lab_Title = made.title.label;
    if (auto *row = qobject_cast<QBoxLayout *>(Pic_Title->layout()))
        for (const auto &[name, caption] : std::as_const(design_.labels)) {
            auto *l = new QLabel(caption, Pic_Title);
            // The object name is what label() searches by, so setConditionLabels reaches only
            // labels the design names as it does.
            l->setObjectName(name);
            row->addWidget(l);
            labels_ << l;
        }
    layOutGridWindow(this, SzToolbar, GsToolbar, Pic_Title, CxbbGrid);

    Timer1 = makeOneShotTimer(this, QStringLiteral("Timer1"), 1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &SummaryReportWindow::runFromDialog));
}

// Null when the design leaves the key out, so callers test the result before they use it.
QAction *SummaryReportWindow::action(const QString &key) const
{
    return SzToolbar->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

QLabel *SummaryReportWindow::label(const QString &name) const
{
    for (QLabel *l : labels_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

// The view has no flag of its own: the disabled button is the state. Disabling or enabling Sum for
// another reason would switch the view the next time the columns are laid out.
bool SummaryReportWindow::summaryView() const
{
    const QAction *sum = action(QStringLiteral("Sum"));
    return sum && !sum->isEnabled();
}

// The first function reads the page set-up, then the grid layout, then makes the dialog; a missing
// layout is reported under the report code before the dialog is made. The second leaves no query
// waiting on Timer1 and only the headings in the grid.
bool SummaryReportWindow::loadWindow()
{
    return setUp_.ensure(
        design_.name,
        [this] {
            pageSetupOf(pageSetup_, design_.reportCode, this);
            requireSetUpRows(LoadGridFormat(*CxbbGrid, design_.reportCode, layout_), QStringLiteral("Xt_Grid"),
                             design_.reportCode);
            queryDialog();
        },
        [this] {
            Timer1->stop();
            clearRows();
        });
}

SummaryQueryDialog *SummaryReportWindow::queryDialog()
{
    return openOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1, this);
}

void SummaryReportWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadWindow();
}

void SummaryReportWindow::closeEvent(QCloseEvent *event)
{
    // Stopped first, so that no later step fills a window that is closing and the snapshot does
    // not outlive it.
    reading_->stop();
    // The dialog only hides itself; the window's unload takes it along.
    unloadOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1);
    QWidget::closeEvent(event);
}

// --- runs and sections ---------------------------------------------------------------

SummaryConditions SummaryReportWindow::dialogConditions()
{
    SummaryQueryDialog *d = queryDialog();
    return d ? d->conditions() : SummaryConditions{};
}

void SummaryReportWindow::runFromDialog()
{
    // refreshReport calls this directly as well, so a shot still pending is dropped here;
    // otherwise the same query would run a second time from the timer.
    Timer1->stop();
    if (!loadWindow())
        return;
    const SummaryConditions c = dialogConditions();
    WaitScope wait(this);
    runReport(c);
}

// Starts a run in place of any under way. The conditions are captured by value because later steps
// run from the event loop, after the caller's object may be gone. The captured `first` travels
// with the step, so the first call reads the keys and the calls after it one section each.
void SummaryReportWindow::runReport(const SummaryConditions &c)
{
    if (!loadWindow())
        return;
    startSnapshotRun(
        *reading_,
        [this, c, first = true](SnapshotRead &read) mutable {
                // Every section of the run within the operator's range, the
                // warehouse left empty included.
                const ReadsWithinRange ranged(read.connection(), sessionRange());
                if (!first)
                    return readSection(read, c);
                first = false;
                // The key set and the first section; nothing changes on screen
                // before both are read.
                const QVector<SummaryKey> keys = definition_->keys(read.connection(), c);
                std::optional<SummaryTable> firstSection;
                // With no keys there is no section to read, and the empty branch below clears the
                // grid instead.
                if (!keys.isEmpty())
                    firstSection = definition_->section(read.connection(), c, keys.first());
                conditions_ = c;
                pager_.reset(keys);
                // One empty slot per key. An empty slot means not read yet, which is different
                // from a section that was read and has no rows.
                sections_ = QVector<std::optional<SummaryTable>>(keys.size());
                if (const std::optional<SummaryKey> key = pager_.first()) {
                    sections_[0] = std::move(firstSection);
                    showSection(*key);
                } else {
                    // A run without keys still replaces the former one: its table is emptied, and
                    // the labels show the conditions asked for instead of a section's warehouse.
                    table_ = SummaryTable{};
                    setConditionLabels(c, nullptr);
                    clearRows();
                }
                // With no key or one key everything is in and the reading ends here. With three
                // keys this answers false, and sections 1 and 2 are left to later steps.
                return keys.size() <= 1;
        },
        [this] { dropRun(); }, definition_->plansOnce() ? SnapshotPlans::Once : SnapshotPlans::ForValues);
}

// The index given is that of the empty slot, and it picks the key from the pager, so pager_ and
// sections_ have to be reset together. If one changed alone, a section would be stored under
// another key.
bool SummaryReportWindow::readSection(SnapshotRead &read, const SummaryConditions &c)
{
    // The sections in key order, one a step.
    return readNextMissing(sections_,
                           [&](int i) { return definition_->section(read.connection(), c, pager_.keys().at(i)); });
}

// Called when a later step fails. The pager is emptied as well as the sections, so the paging
// buttons cannot lead to a section that is gone. conditions_ stays, and the labels fall back from
// the section's warehouse to the one asked for.
void SummaryReportWindow::dropRun()
{
    // Nothing of a run that could not be read whole stays on screen.
    pager_.reset({});
    sections_.clear();
    table_ = SummaryTable{};
    if (conditions_)
        setConditionLabels(*conditions_, nullptr);
    clearRows();
}

bool SummaryReportWindow::readingResult() const { return reading_->reading(); }

void SummaryReportWindow::waitForResult() { reading_->drain(); }

void SummaryReportWindow::refreshReport()
{
    if (design_.refreshRunsDialog) {
        // Only the dialog's readiness is asked here, which is at least one ticked warehouse where
        // it has the list; the check shows its own message when it refuses.
        SummaryQueryDialog *d = queryDialog();
        if (d && !d->readyForRun())
            return;
        runFromDialog();
        return;
    }
    // Without the dialog, a refresh repeats the last run by the conditions it ran with, whatever
    // has been typed in the dialog since. A run that found no keys is not repeated.
    if (!conditions_ || pager_.isEmpty())
        return;
    const SummaryConditions c = *conditions_;
    runReport(c);
}

// Expects the pager to stand on `key` already, as its callers arrange by moving it first; a key
// that is not at the pager's position is ignored. Going to the last section early in a run reads
// all the remaining sections before it shows, not just that one.
void SummaryReportWindow::showSection(const SummaryKey &key)
{
    const int at = pager_.position();
    if (at < 0 || at >= pager_.size() || !(pager_.keys().at(at) == key))
        return;
    // A section the run has not read yet is read now, with the rest.
    if (!sections_.value(at))
        waitForResult();
    // Looked up again because waitForResult() may have changed sections_.
    if (at >= sections_.size() || !sections_.at(at))
        return;
    table_ = *sections_.at(at);
    setConditionLabels(*conditions_, &key);
    showTable();
}

void SummaryReportWindow::ShowFirstSection()
{
    if (const auto k = pager_.first())
        showSection(*k);
}

void SummaryReportWindow::ShowLastSection()
{
    if (const auto k = pager_.last())
        showSection(*k);
}

void SummaryReportWindow::ShowPreviousSection()
{
    if (const auto k = pager_.previous())
        showSection(*k);
}

void SummaryReportWindow::ShowNextSection()
{
    if (const auto k = pager_.next())
        showSection(*k);
}

// Shows the same rows with fewer columns, so only the column visibility is worked out again and
// nothing is read or rewritten.
void SummaryReportWindow::showSummaryView()
{
    if (QAction *a = action(QStringLiteral("Sum")))
        a->setEnabled(false);
    if (QAction *a = action(QStringLiteral("List")))
        a->setEnabled(true);
    applyView();
}

void SummaryReportWindow::showDetailView()
{
    if (QAction *a = action(QStringLiteral("List")))
        a->setEnabled(false);
    if (QAction *a = action(QStringLiteral("Sum")))
        a->setEnabled(true);
    // The buttons are set before this, since showSection ends in applyView, which reads the view
    // from them.
    if (const auto k = pager_.settle())
        showSection(*k);
}

// With a key, the labels name the warehouse of the section shown; without one, the warehouse of
// the conditions. The range comes from the conditions in both cases. A label the design does not
// have is skipped.
void SummaryReportWindow::setConditionLabels(const SummaryConditions &c, const SummaryKey *key)
{
    const auto set = [this](const QString &name, const QString &text) {
        if (QLabel *l = label(name))
            l->setText(text);
    };
    set(QStringLiteral("Label3"), QStringLiteral("仓库编码: ") + (key ? key->code : c.whCode));
    set(QStringLiteral("Label1"), QStringLiteral("仓库名称: ") + (key ? key->name : c.whName));
    set(QStringLiteral("Label2"), design_.rangeCaption + c.fromText + QStringLiteral("----") + c.toText);
}

void SummaryReportWindow::clearRows()
{
    Grid &g = *CxbbGrid;
    GridRedrawOff off(g);
    // The fixed rows stay, so the headings remain over an empty grid.
    g.setRows(g.FixedRows());
}

// Lays the section's columns out and writes its rows. Columns that name a
// stored layout column stand in it (the layout keeps their places, titles
// and widths); the others are laid out from BeginCol in the section's order,
// their headings written and their keys kept on the grid column, so that the
// summary view and any reader find them by key.
void SummaryReportWindow::showTable()
{
    Grid &g = *CxbbGrid;
    GridRedrawOff off(g);
    const SummaryColumns &cols = table_.columns();
    const int begin = std::max(layout_.Settings.BeginCol, 0);
    const int rowHeight = layout_.Settings.DataRowHeight > 0 ? layout_.Settings.DataRowHeight : 300;
    // A block column merges its equal data cells; without one only the
    // heading merges, so equal quantities never join.
    const int merged = definition_->mergedColumnKey().isEmpty() ? -1 : cols.indexOf(definition_->mergedColumnKey());
    g.setMergeCells(merged >= 0 ? MergeFree : MergeFixedOnly);
    // All or nothing: a single column without a place in the stored layout sends the whole section
    // to the layout from BeginCol. A section without columns does so too.
    bool keyed = cols.size() > 0;
    for (int i = 0; i < cols.size() && keyed; ++i)
        keyed = !cols.at(i).layoutKey.isEmpty() && layout_.ColOf(cols.at(i).layoutKey) >= 0;

    // Maps a section column to its grid column. The rows below write through it, so they need not
    // know which of the two ways was taken.
    QVector<int> at(cols.size());
    // Rows are appended further down, so the former section's rows have to go first.
    g.setRows(g.FixedRows());
    if (keyed) {
        for (int i = 0; i < cols.size(); ++i)
            at[i] = layout_.ColOf(cols.at(i).layoutKey);
    } else {
        // With BeginCol 2 and five section columns the grid gets seven columns, and the section
        // fills 2 to 6. Columns left over from a wider section are cut off.
        g.setCols(begin + cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            const int c = begin + i;
            at[i] = c;
            const SummaryColumn &sc = cols.at(i);
            // applyView finds a column without a layout place by this key, so a column without it
            // would never be hidden or shown.
            g.setColKey(c, sc.key);
            // The former section may have hidden the column at this place. applyView decides anew
            // at the end.
            g.setColHidden(c, false);
            for (int r = 0; r < g.FixedRows(); ++r)
                g.setTextMatrix(r, c, sc.heading);
            if (sc.wide)
                g.setColWidth(c, 6 * rowHeight);
            if (sc.quantity) {
                g.setColAlignment(c, 8);  // right, top
                g.setFixedAlignment(c, -1);
                // Column merging is left off for quantities when a block column exists, because
                // the grid then merges data cells too and two equal quantities in a row would read
                // as one.
                g.setMergeCol(c, merged < 0); // one title over every heading row
            }
        }
        for (int r = 0; r < g.FixedRows(); ++r) {
            g.setMergeRow(r, true);
            // With the default row height of 300 each heading row is 540 high; the 0.5 rounds the
            // product to the nearest whole number.
            g.setRowHeight(r, int(1.8 * rowHeight + 0.5));
        }
    }
    if (merged >= 0)
        g.setMergeCol(at[merged], true);

    // A negative design value means the session's setting. Zero is a choice of its own and gives
    // no decimals.
    const int decimals = design_.quantityDecimals >= 0 ? design_.quantityDecimals
                                                       : Session::current().params.Int_QuantityDecimals;
    const int moneyDecimals = design_.amountDecimals >= 0 ? design_.amountDecimals
                                                          : Session::current().params.Int_AmountDecimals;
    for (const SummaryRow &row : table_.rows()) {
        const int r = g.AddItem();
        g.setRowHeight(r, rowHeight);
        for (int i = 0; i < cols.size(); ++i) {
            const SummaryColumn &sc = cols.at(i);
            // A quantity column takes its number from row.values and any other its text from
            // row.texts, both at the section column's index. A money column is a quantity column
            // with the amount decimals, so `money` counts only where `quantity` is set.
            const QString text = sc.quantity ? formatSummaryQuantity(row.values.at(i), sc.money ? moneyDecimals : decimals)
                                             : row.texts.at(i).trimmed();
            g.setTextMatrix(r, at[i], text);
            if (row.kind != SummaryRowKind::Data)
                g.setCellFontBold(r, at[i], true);
        }
    }
    // Last, because the lookup by key needs the column keys written above, and shownWhenFilled
    // needs the new table.
    applyView();
}

// Works on table_ and the buttons alone, so it can run again at each change of view without
// touching the rows.
void SummaryReportWindow::applyView()
{
    Grid &g = *CxbbGrid;
    const SummaryColumns &cols = table_.columns();
    const bool summary = summaryView();
    for (int i = 0; i < cols.size(); ++i) {
        const SummaryColumn &sc = cols.at(i);
        // The same choice of place as in showTable, made column by column: the layout's column if
        // it has one, otherwise the grid column carrying the key.
        const int c = sc.layoutKey.isEmpty() || layout_.ColOf(sc.layoutKey) < 0 ? g.ColIndex(sc.key)
                                                                                 : layout_.ColOf(sc.layoutKey);
        if (c < 0)
            continue;
        bool hidden = sc.view == SummaryView::Never || (summary && sc.view == SummaryView::DetailOnly);
        // This hides an empty column in both views and never brings back one that the view has
        // hidden.
        if (sc.shownWhenFilled && !table_.anyValue(sc.key))
            hidden = true;
        g.setColHidden(c, hidden);
    }
}

// --- printing and the toolbar --------------------------------------------------------------

QVector<ReportLine> SummaryReportWindow::printedHeading() const { return {ReportLine{QString(), 0}}; }

// Prints the section on screen with the columns of the present view. The rest of the run need not
// be read first, as a section reaches the grid only when it has been read whole.
void SummaryReportWindow::PrintList(bool preview)
{
    if (!loadWindow())
        return;
    printGridWindow(*CxbbGrid, pageSetupOf(pageSetup_, design_.reportCode, this), design_.title, preview, this, printedHeading());
}

void SummaryReportWindow::ShowQueryDialog()
{
    if (!loadWindow())
        return;
    if (SummaryQueryDialog *d = queryDialog())
        showOwnedQueryDialog(*d, Timer1, this, design_.queryKind);
}

void SummaryReportWindow::runAction(const QString &key)
{
    // A window without its set-up has nothing to show or print.
    if (!loadWindow() && !setUp_.allows(key))
        return;
    // Keys that runFrameKey takes end here; page set-up, help and exit have no entry in the table
    // below.
    if (runFrameKey(key, this, [this] { loadWindow(); }, pageSetup_, [this] { showHelpFor(design_.helpContext); }))
        return;
    runKeyedAction(key, {{"dy", [this] { PrintList(false); }},
                         {"yl", [this] { PrintList(true); }},
                         {"cx", [this] { ShowQueryDialog(); }},
                         {"sx", [this] { refreshReport(); }},
                         {"Sum", [this] { showSummaryView(); }},
                         {"List", [this] { showDetailView(); }},
                         {"first", [this] { ShowFirstSection(); }},
                         {"prev", [this] { ShowPreviousSection(); }},
                         {"next", [this] { ShowNextSection(); }},
                         {"last", [this] { ShowLastSection(); }}});
}

// --- the dialog parts -------------------------------------------------------------------------

PeriodRangePart::PeriodRangePart(QWidget *parent, QLayout *into)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("会计期间:"), row));
    Combo_Kjqj1 = new QComboBox(row);
    Combo_Kjqj1->setObjectName(QStringLiteral("Combo_Kjqj1"));
    Combo_Kjqj2 = new QComboBox(row);
    Combo_Kjqj2->setObjectName(QStringLiteral("Combo_Kjqj2"));
    h->addWidget(Combo_Kjqj1);
    h->addWidget(new QLabel(QStringLiteral("—"), row));
    h->addWidget(Combo_Kjqj2);
    // In a box layout the row goes above everything already there; in another kind of layout it is
    // simply added.
    if (auto *box = qobject_cast<QBoxLayout *>(into))
        box->insertWidget(0, row);
    else if (into)
        into->addWidget(row);
}

void PeriodRangePart::fill(Connection &conn, int year, int loginPeriod)
{
    const PeriodChoices first = firstPeriodChoices(conn, year);
    // Emptied before the items are added, so filling again replaces the choices, and the selection
    // is set only once they exist.
    Combo_Kjqj1->clear();
    Combo_Kjqj1->addItems(first.items);
    Combo_Kjqj1->setCurrentIndex(first.selected);
    const PeriodChoices last = lastPeriodChoices(year, loginPeriod);
    Combo_Kjqj2->clear();
    Combo_Kjqj2->addItems(last.items);
    Combo_Kjqj2->setCurrentIndex(last.selected);
}

// On a refusal the message is shown and the focus goes to the first period, whichever of the two
// is at fault.
bool PeriodRangePart::check()
{
    if (const auto refusal = periodRangeRefusal(Combo_Kjqj1->currentText(), Combo_Kjqj2->currentText())) {
        ShowMsg(*refusal, MsgOk, IconInformation);
        Combo_Kjqj1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void PeriodRangePart::readInto(SummaryConditions &c) const
{
    c.fromText = Combo_Kjqj1->currentText().trimmed();
    c.toText = Combo_Kjqj2->currentText().trimmed();
    // The last period is parsed first because the first one borrows its year: only the period
    // number of `from` is used. Text that does not parse leaves the default value in place.
    const std::optional<YearPeriod> to = parsePeriodItem(c.toText);
    const std::optional<YearPeriod> from = parsePeriodItem(c.fromText);
    if (to)
        c.to = *to;
    // The range lies in the last period's year.
    if (from)
        c.from = YearPeriod{c.to.year, from->period};
}

WarehouseCheckList::WarehouseCheckList(QWidget *parent, QLayout *into)
{
    Lst_Check = new QListWidget(parent);
    Lst_Check->setObjectName(QStringLiteral("Lst_Check"));
    // Goes in just before the layout's last item: with three items it is inserted at index 2. In
    // an empty layout the index is held at 0.
    if (auto *box = qobject_cast<QBoxLayout *>(into))
        box->insertWidget(std::max(box->count() - 1, 0), Lst_Check);
    else if (into)
        into->addWidget(Lst_Check);
}

// Lists only the warehouses within the operator's range, in code order, and ticks them all, so an
// untouched list asks for each warehouse shown.
void WarehouseCheckList::fill(Connection &conn, const QString &operatorCode)
{
    const RecordSet rs = readWithinRange(
        conn, {QStringLiteral("SELECT WhCode AS whcode, WhName AS whname FROM Gy_V_Warehouse ORDER BY WhCode"), {}},
        ReadRange::of(operatorCode));
    Lst_Check->clear();
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString code = rs.text(r, rs.fieldIndex(u"whcode")).trimmed();
        const QString name = rs.text(r, rs.fieldIndex(u"whname")).trimmed();
        // Constructing the item with the list as parent adds it there, and the list owns it from
        // then on.
        auto *item = new QListWidgetItem(code + u'-' + name, Lst_Check);
        // The code is kept apart from the shown text, so tickedCodes need not split "code-name",
        // which would go wrong for a code with a hyphen in it.
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void WarehouseCheckList::tickAll(bool ticked)
{
    for (int i = 0; i < Lst_Check->count(); ++i)
        Lst_Check->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// The codes come in list order. An empty result means nothing is ticked, which check() refuses.
QStringList WarehouseCheckList::tickedCodes() const
{
    QStringList codes;
    for (int i = 0; i < Lst_Check->count(); ++i)
        if (Lst_Check->item(i)->checkState() == Qt::Checked)
            codes << Lst_Check->item(i)->data(Qt::UserRole).toString();
    return codes;
}

bool WarehouseCheckList::check()
{
    if (!tickedCodes().isEmpty())
        return true;
    ShowMsg(kChooseWarehouseMessage, MsgOk, IconInformation);
    return false;
}

// --- the summary dialog ---------------------------------------------------------------------------

SummaryQueryDialog::SummaryQueryDialog(SummaryQueryDesign design, QWidget *parent)
    : QueryDialog(design.query, parent), summary_(std::move(design))
{
    // The period row goes to the top and the warehouse list before the last item. Either pointer
    // stays null when the design does not ask for the part, so each use tests it.
    if (summary_.periodRange)
        periods = std::make_unique<PeriodRangePart>(this, layout());
    if (summary_.warehouseList)
        warehouses = std::make_unique<WarehouseCheckList>(this, layout());
}

SummaryQueryDialog::~SummaryQueryDialog() = default;

// The parts are filled after the base presets: the periods from the session's accounting year and
// period, the warehouses by its operator code.
void SummaryQueryDialog::applyPresets()
{
    QueryDialog::applyPresets();
    Session &s = Session::current();
    if (periods)
        periods->fill(s.DataConnect(), s.ctx.Int_AccYear, s.ctx.Int_AccPeriod);
    if (warehouses)
        warehouses->fill(s.DataConnect(), s.ctx.Str_OperatorCode.trimmed());
}

void SummaryQueryDialog::clearConditions()
{
    QueryDialog::clearConditions();
    // Clearing unticks every warehouse, so checkRanges refuses the dialog until at least one is
    // ticked again.
    if (warehouses)
        warehouses->tickAll(false);
}

// Stops at the first check that refuses, so the messages of the later ones do not pile up on it.
bool SummaryQueryDialog::checkRanges()
{
    if (!QueryDialog::checkRanges() || !checkCodedFields())
        return false;
    if (periods && !periods->check())
        return false;
    return !warehouses || warehouses->check();
}

bool SummaryQueryDialog::checkCodedFields()
{
    // A coded field typed without its code would filter on nothing, or on a
    // stale code: it is refused, with the field's own message where it has one.
    for (const int i : std::as_const(summary_.codedFields)) {
        EntryField *f = field(i);
        // An empty field passes, since it sets no condition; only text without a code in the tag
        // is refused.
        if (!f || text(i).isEmpty() || !tag(i).isEmpty())
            continue;
        QString message = fieldLayout().field(i) ? fieldLayout().field(i)->errorMessage.trimmed() : QString();
        if (message.isEmpty()) {
            QString caption = Label1.value(i) ? Label1.value(i)->text().trimmed() : QString();
            // Drops one closing colon, ASCII or full-width, so the caption "仓库:" gives
            // "仓库不存在,请重新选择!".
            if (caption.endsWith(u':') || caption.endsWith(u'：'))
                caption.chop(1);
            message = caption + QStringLiteral("不存在,请重新选择!");
        }
        ShowMsg(message, MsgOk, IconStop);
        f->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// A lighter check than checkRanges: the period range and the coded fields are not looked at, only
// the warehouse ticks.
bool SummaryQueryDialog::readyForRun()
{
    ensureLoaded();
    return !warehouses || warehouses->check();
}

SummaryConditions SummaryQueryDialog::conditions()
{
    ensureLoaded();
    SummaryConditions c;
    if (periods)
        periods->readInto(c);
    if (warehouses)
        c.whCodes = warehouses->tickedCodes();
    // A code counts only while its field has text, so a tag left behind by a field since emptied
    // does not filter. A negative index, for a field the design does not have, gives an empty
    // code.
    const auto codeOf = [this](int i) { return i >= 0 && field(i) && !text(i).isEmpty() ? tag(i) : QString(); };
    c.whCode = codeOf(summary_.warehouseField);
    // The name is taken only along with a code, so the labels do not show a warehouse name that
    // the run did not filter by.
    if (!c.whCode.isEmpty())
        c.whName = text(summary_.warehouseField);
    c.invSortCode = codeOf(summary_.classField);
    c.mnumber = codeOf(summary_.materialField);
    // Text and tag both go along here, as they stand in the field, without passing through codeOf.
    if (summary_.classOrTypeField >= 0 && field(summary_.classOrTypeField)) {
        c.classOrType = text(summary_.classOrTypeField);
        c.classOrTypeCode = tag(summary_.classOrTypeField);
    }
    return c;
}

} // namespace ly
