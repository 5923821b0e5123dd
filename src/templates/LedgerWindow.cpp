/*
 * Shows a stock ledger one page per key, with paging, drill-down, a choice of summary fields and
 * printing. The condition dialog yields a LedgerConditions value, and runQuery() turns it into a
 * snapshot run that fills keys_, pages_ and pager_ together. showCurrent() then builds page_ from
 * the pager's entry, and showPage() writes it to the grid. Set-up has to succeed before a query or
 * a default print runs. printing_ keeps toolbar actions and closing out while continuous printing
 * walks the same pager.
 */
#include "templates/LedgerWindow.h"

#include "core/OperatorRange.h"
#include "core/OperatorReads.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "print/GridReportPrinter.h"
#include "print/PageSetupWindow.h"
#include "print/PreparePrintGrid.h"
#include "print/TextWidth.h"
#include "templates/GridWindowParts.h"
#include "templates/GridWindowSteps.h"
#include "templates/QueryDialogOwner.h"
#include "widgets/ActionGuard.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/WaitWindows.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace ly {

namespace {

// action() finds the buttons by these keys and runAction() dispatches on them, so a key renamed
// here must be renamed there too. ymsz, bz and fh have no entry in runAction()'s own table.
const ToolKey kButtons[] = {
    {"ymsz", "设置"}, {"dy", "打印"},   {"yl", "预览"},   {"ld", "连打"},   {"cx", "查询"},
    {"Bill", "单据"}, {"zy", "摘要"},   {"first", "首张"}, {"prev", "上张"}, {"next", "下张"},
    {"last", "末张"}, {"bz", "帮助"},   {"fh", "退出"},
};

// True for the last key of a toolbar group: ymsz to ld, then cx with Bill, then zy alone, then the
// four paging keys. bz and fh remain as the tail.
bool groupEndsAfter(const QString &key)
{
    return key == u"ld" || key == u"Bill" || key == u"zy" || key == u"last";
}

// Trimming first drops the blanks inside the captions' tails, so the padding alone sets the column
// width. A null label still yields a padded blank, which keeps the columns after it in place.
QString padded(const QLabel *l) { return PadToWidth(l ? l->text().trimmed() : QString(), 30); }

} // namespace

LedgerWindow::LedgerWindow(LedgerWindowDesign design, std::unique_ptr<LedgerDefinition> definition, QWidget *parent)
    : QWidget(parent), design_(std::move(design)), definition_(std::move(definition)),
      reading_(new ResultReading(this))
{
    // One empty slot per summary field, so nothing is chosen until setSummarySlots() is called.
    slots_ = QStringList(ledgerSummaryFields().size(), QString());
    build();
}

LedgerWindow::~LedgerWindow() = default;

void LedgerWindow::build()
{
    setUpGridWindow(this, design_.name, design_.caption, 960, 600);
    if (design_.helpContext)
        setHelpContext(this, design_.helpContext);

    SzToolbar = makeActionToolbar(this);
    addKeyedButtons(SzToolbar, this, kButtons, {}, &groupEndsAfter, [this](const QString &key) { runAction(key); });

    const GridWindowWidgets made =
        makeGridWindowWidgets(this, design_.gridCode, &layout_, GridFormatButtons::All, design_.title);
    CxbbGrid = made.grid;
    GsToolbar = made.format;
    Pic_Title = made.title.frame;
    Lab_Title = made.title.label;
    connect(CxbbGrid, &Grid::DblClick, this, guarded([this] { OpenLineDocument(); }));
    // If the title frame has no box layout, the labels are still made as its children but are not
    // placed in a row.
    auto *row = qobject_cast<QBoxLayout *>(Pic_Title->layout());
    const auto label = [&](const char *name, const char *caption) {
        auto *l = new QLabel(QString::fromUtf8(caption), Pic_Title);
        l->setObjectName(QString::fromLatin1(name));
        if (row)
            row->addWidget(l);
        return l;
    };
    Label1 = label("Label1", "物料分类:   ");
    Label2 = label("Label2", "物料编码:   ");
    // Label6 is made between Label2 and Label3 because the order of creation is the order in the
    // row. Without a batch heading it stays null, so each use of it has to test for that.
    if (design_.batchHeading)
        Label6 = label("Label6", "批号:");
    Label3 = label("Label3", "物料名称:   ");
    Label4 = label("Label4", "规格型号:   ");
    Label5 = label("Label5", "计量单位:   ");
    Cmd_CancelPrint = new QPushButton(QStringLiteral("取消打印(&C)"), Pic_Title);
    Cmd_CancelPrint->setObjectName(QStringLiteral("Cmd_CancelPrint"));
    Cmd_CancelPrint->hide();
    if (row)
        row->addWidget(Cmd_CancelPrint);
    connect(Cmd_CancelPrint, &QPushButton::clicked, this, [this] { CancelPrinting(); });
    layOutGridWindow(this, SzToolbar, GsToolbar, Pic_Title, CxbbGrid);

    Timer1 = makeOneShotTimer(this, QStringLiteral("Timer1"), 1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &LedgerWindow::runFromDialog));
    // The pager is still empty here, so the four paging buttons start disabled.
    setKeyStates();
}

// Gives null for a key without a button, which setKeyStates() tests for each time.
QAction *LedgerWindow::action(const QString &key) const
{
    return SzToolbar->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

// Slots go by position: the pick at index 2 lands in slot 2 even when 0 and 1 are empty. A name
// that is not a summary field leaves its slot empty, and picks beyond the last slot are ignored.
void LedgerWindow::setSummarySlots(const QStringList &picks)
{
    slots_ = QStringList(ledgerSummaryFields().size(), QString());
    for (int i = 0; i < picks.size() && i < slots_.size(); ++i)
        if (ledgerSummaryFields().contains(picks.at(i)))
            slots_[i] = picks.at(i);
}

bool LedgerWindow::loadWindow()
{
    return setUp_.ensure(
        design_.name,
        [this] {
            pageSetupOf(pageSetup_, design_.reportCode, this);
            requireSetUpRows(LoadGridFormat(*CxbbGrid, design_.gridCode, layout_), QStringLiteral("Xt_Grid"),
                             design_.gridCode);
            // Cutting the grid back to its fixed rows leaves no data row before the first run.
            CxbbGrid->setRows(CxbbGrid->FixedRows());
            queryDialog();
        },
        [this] {
            // A timer still pending would start a query on a window whose set-up has been given
            // up.
            Timer1->stop();
            clearPage();
        });
}

// The layout's own column wins, then the grid's. A negative result means the column does not
// exist, and both showPage() and cell() skip it.
int LedgerWindow::keyCol(const QString &key) const
{
    const int c = layout_.ColOf(key);
    return c >= 0 ? c : CxbbGrid->ColIndex(key);
}

LedgerQueryDialog *LedgerWindow::queryDialog()
{
    return openOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1, this);
}

void LedgerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadWindow();
}

void LedgerWindow::closeEvent(QCloseEvent *event)
{
    // Continuous printing walks the key set: the window stays until it ends.
    if (printing_) {
        event->ignore();
        return;
    }
    // The steps of a run write to this window's members, so reading stops before anything else is
    // taken down.
    reading_->stop();
    unloadOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1);
    // The choice's ticks end with the ledger that closes; the other ledgers
    // keep their slots.
    if (WindowRegistry::hasCurrent())
        WindowRegistry::current().release(design_.digestKind);
    QWidget::closeEvent(event);
}

// --- runs and pages ---------------------------------------------------------------------

void LedgerWindow::runFromDialog()
{
    Timer1->stop();
    if (!loadWindow())
        return;
    LedgerQueryDialog *d = queryDialog();
    if (!d)
        return;
    // The conditions are taken as a value, so the run no longer depends on the dialog once it has
    // started.
    const LedgerConditions c = d->ledgerConditions();
    WaitScope wait(this);
    runQuery(c);
}

void LedgerWindow::runQuery(const LedgerConditions &c)
{
    if (!loadWindow())
        return;
    // The step is called again and again until it returns true. With three keys the first call
    // reads page 0 and returns false, and readPage() takes pages 1 and 2. With no key or one key
    // the first call already ends the run. c and fields are captured by value, so later ticks do
    // not change what a run under way reads.
    startSnapshotRun(
        *reading_,
        [this, c, fields = chosenFields(), first = true](SnapshotRead &read) mutable {
                // Every page of the run within the operator's range, the
                // warehouse left empty included.
                const ReadsWithinRange ranged(read.connection(), sessionRange());
                if (!first)
                    return readPage(read, c, fields);
                first = false;
                // The keys and the first page; nothing changes on screen
                // before both are read.
                QVector<LedgerKey> keys = definition_->keys(read.connection(), c);
                std::optional<LedgerPageData> firstPage;
                if (!keys.isEmpty())
                    firstPage = definition_->pageData(read.connection(), c, keys.first(), fields);
                // From here the old run is replaced as a whole. keys_ and pages_ must keep the
                // same length, since one index serves both, and an empty entry in pages_ means
                // that page is not read yet.
                conditions_ = c;
                readFields_ = fields;
                keys_ = std::move(keys);
                pages_ = QVector<std::optional<LedgerPageData>>(keys_.size());
                if (!keys_.isEmpty())
                    pages_[0] = std::move(firstPage);
                QVector<SummaryKey> positions;
                positions.reserve(keys_.size());
                // The pager's code is the key's index as text, so the third key is "2".
                // showCurrent() turns it back into a number.
                for (int i = 0; i < keys_.size(); ++i)
                    positions << SummaryKey{QString::number(i), {}};
                pager_.reset(positions);
                if (pager_.first()) {
                    showCurrent();
                } else {
                    // With no keys the headings still show the material code and name that were
                    // asked for, because conditions_ is already set.
                    clearPage();
                }
                setKeyStates();
                return keys_.size() <= 1;
        },
        [this] { dropRun(); }, definition_->plansOnce() ? SnapshotPlans::Once : SnapshotPlans::ForValues);
}

// Drops the empty slots and keeps the order: slots "", A, "", B give A, B. Both the reading and
// the building of a page use this list.
QStringList LedgerWindow::chosenFields() const
{
    QStringList chosen;
    for (const QString &f : std::as_const(slots_))
        if (!f.isEmpty())
            chosen << f;
    return chosen;
}

bool LedgerWindow::readPage(SnapshotRead &read, const LedgerConditions &c, const QStringList &fields)
{
    // The pages in key order, one a step.
    return readNextMissing(pages_, [&](int i) { return definition_->pageData(read.connection(), c, keys_.at(i), fields); });
}

// conditions_ is left alone, so the blank page keeps the material code and name of the last run
// whose keys were read. keys_, pages_ and pager_ must be emptied together, as the pager's entries
// are indexes into the other two.
void LedgerWindow::dropRun()
{
    // Nothing of a run that could not be read whole stays on screen.
    keys_.clear();
    pages_.clear();
    pager_.reset({});
    clearPage();
    setKeyStates();
}

void LedgerWindow::clearPage()
{
    page_ = LedgerPage{};
    clearHeadings();
    GridRedrawOff off(*CxbbGrid);
    CxbbGrid->setRows(CxbbGrid->FixedRows());
    // The row map goes together with the rows, otherwise a grid row could point into a page_ that
    // is now empty.
    pageRowOfGrid_.clear();
}

bool LedgerWindow::readingResult() const { return reading_->reading(); }

void LedgerWindow::waitForResult() { reading_->drain(); }

void LedgerWindow::clearHeadings()
{
    // Before the first run there are no conditions, and an empty value leaves the code and name
    // blank.
    const LedgerConditions c = conditions_.value_or(LedgerConditions{});
    Label1->setText(QStringLiteral("物料分类:   "));
    Label2->setText(QStringLiteral("物料编码:   ") + c.mnumber);
    Label3->setText(QStringLiteral("物料名称:   ") + c.mname);
    Label4->setText(QStringLiteral("规格型号:   "));
    Label5->setText(QStringLiteral("计量单位:   "));
    if (Label6)
        Label6->setText(QStringLiteral("批号:"));
}

void LedgerWindow::showCurrent()
{
    const std::optional<SummaryKey> at = pager_.current();
    if (!at || !conditions_)
        return;
    const int index = at->code.toInt();
    // A page the run has not read yet is read now, with the rest.
    if (!pages_.value(index))
        waitForResult();
    // Waiting can end in dropRun(), which empties keys_ and pages_. The bounds are therefore
    // tested after the wait, and a page that is still missing leaves the screen as it is.
    if (index >= keys_.size() || index >= pages_.size() || !pages_.at(index))
        return;
    const LedgerKey &key = keys_.at(index);
    Label1->setText(QStringLiteral("物料分类:   ") + key.invSortName.trimmed());
    Label2->setText(QStringLiteral("物料编码:   ") + key.mnumber.trimmed());
    Label3->setText(QStringLiteral("物料名称:   ") + key.mname.trimmed());
    Label4->setText(QStringLiteral("规格型号:   ") + key.model.trimmed());
    Label5->setText(QStringLiteral("计量单位:   ") + key.unit.trimmed());
    if (Label6)
        Label6->setText(QStringLiteral("批号:       ") + key.batch.trimmed());
    // The page is built from the fields chosen now, not those chosen when the run began. Unticking
    // a field therefore needs only this call and no new read.
    page_ = buildLedgerPage(*pages_.at(index), chosenFields());
    showPage();
}

// Rebuilds the grid from page_ and records for each grid row which page row it shows.
// OpenLineDocument() relies on that map, so rows must not be added to the grid elsewhere.
void LedgerWindow::showPage()
{
    Grid &g = *CxbbGrid;
    GridRedrawOff off(g);
    g.setRows(g.FixedRows());
    pageRowOfGrid_.clear();
    // A layout without a positive row height falls back to 300.
    const int rowHeight = layout_.Settings.DataRowHeight > 0 ? layout_.Settings.DataRowHeight : 300;
    const int decimals = Session::current().params.Int_QuantityDecimals;
    const int cDate = keyCol(QStringLiteral("001")), cNum = keyCol(QStringLiteral("002")),
              cSum = keyCol(QStringLiteral("003")), cWh = keyCol(QStringLiteral("004")),
              cIn = keyCol(QStringLiteral("005")), cOut = keyCol(QStringLiteral("006")),
              cBal = keyCol(QStringLiteral("007")), cArea = keyCol(QStringLiteral("008"));
    // A column missing from the layout has a negative index and is skipped without failing the
    // page.
    const auto put = [&g](int r, int c, const QString &t) {
        if (c >= 0)
            g.setTextMatrix(r, c, t);
    };
    const auto qty = [decimals](const Decimal &v) { return formatSummaryQuantity(v, decimals); };
    for (int i = 0; i < page_.rows.size(); ++i) {
        const LedgerRow &lr = page_.rows.at(i);
        const int r = g.AddItem();
        g.setRowHeight(r, rowHeight);
        // New entries start at -1, so the fixed rows never lead to a page row. With one fixed row,
        // the first data row is grid row 1 and the map becomes -1, 0.
        pageRowOfGrid_.resize(r + 1, -1);
        pageRowOfGrid_[r] = i;
        // A blank row keeps its height and its place in the map but gets no text, not even zero
        // quantities.
        if (lr.kind == LedgerRowKind::Blank)
            continue;
        const bool line = lr.kind == LedgerRowKind::Move;
        // The working columns depend on the kind of row. A move holds its period and document id,
        // a month total "0" and "0", the opening row two empty texts, and other rows an empty
        // period with "0" as id.
        put(r, 0, line ? QString::number(lr.period) : lr.kind == LedgerRowKind::MonthTotal ? QStringLiteral("0")
                                                                                              : QString());
        put(r, 1, line ? QString::number(lr.billId) : lr.kind == LedgerRowKind::Opening ? QString()
                                                                                          : QStringLiteral("0"));
        put(r, cDate, lr.date);
        put(r, cNum, lr.billNum);
        put(r, cSum, lr.summary);
        put(r, cWh, lr.whName);
        put(r, cIn, qty(lr.receipt));
        put(r, cOut, qty(lr.issue));
        put(r, cBal, qty(lr.balance));
        put(r, cArea, lr.areaName);
    }
}

// Searches the map backwards from page row to grid row and gives -1 when the row is not on the
// grid.
int LedgerWindow::gridRowOf(int pageRow) const
{
    for (int r = 0; r < pageRowOfGrid_.size(); ++r)
        if (pageRowOfGrid_.at(r) == pageRow)
            return r;
    return -1;
}

QString LedgerWindow::cell(int gridRow, const QString &key) const
{
    // "period" and "id" name working columns 0 and 1, which have no key in the layout. An unknown
    // key reads as empty text.
    const int c = key == u"period" ? 0 : key == u"id" ? 1 : keyCol(key);
    return c >= 0 ? CxbbGrid->TextMatrix(gridRow, c) : QString();
}

// Positions count from 0. With five pages, position 0 disables first and prev, and position 4
// disables next and last; a single page disables all four. Call it after each change of the pager,
// since nothing else updates the buttons.
void LedgerWindow::setKeyStates()
{
    const int pos = pager_.position(), n = pager_.size();
    const bool any = n > 0;
    if (QAction *a = action(QStringLiteral("first")))
        a->setEnabled(any && pos > 0);
    if (QAction *a = action(QStringLiteral("prev")))
        a->setEnabled(any && pos > 0);
    if (QAction *a = action(QStringLiteral("next")))
        a->setEnabled(any && pos < n - 1);
    if (QAction *a = action(QStringLiteral("last")))
        a->setEnabled(any && pos < n - 1);
}

// The pager moves first and the page follows from it. A move that gives no entry leaves the page
// shown untouched, and the button states are set again either way. The other three paging methods
// work alike.
void LedgerWindow::ShowFirstMaterial()
{
    if (pager_.first())
        showCurrent();
    setKeyStates();
}

void LedgerWindow::ShowLastMaterial()
{
    if (pager_.last())
        showCurrent();
    setKeyStates();
}

void LedgerWindow::ShowPrevMaterial()
{
    if (pager_.previous())
        showCurrent();
    setKeyStates();
}

void LedgerWindow::ShowNextMaterial()
{
    if (pager_.next())
        showCurrent();
    setKeyStates();
}

// --- drill-down and the summary ------------------------------------------------------------

void LedgerWindow::OpenLineDocument()
{
    Grid &g = *CxbbGrid;
    const int r = g.Row();
    // Turns away the heading rows, rows past the end and rows without a page row, so the lookup in
    // page_.rows below has a valid index.
    if (r < g.FixedRows() || r >= g.Rows() || r >= pageRowOfGrid_.size() || pageRowOfGrid_.at(r) < 0)
        return;
    const LedgerRow &lr = page_.rows.at(pageRowOfGrid_.at(r));
    // The id comes from the page as read, never from the cell's text.
    const qint64 id = lr.kind == LedgerRowKind::Move ? lr.billId : 0;
    if (id == 0) {
        ShowMsg(QStringLiteral("此项目不能显示!"), MsgOk, IconInformation);
        return;
    }
    // A document outside his range (a right taken away since the run) is
    // none for him, as the lists' opens tell it.
    const QString code = [&] {
        Connection &conn = Session::current().DataConnect();
        // The guard lives only as long as this lambda, so it has ended before a message box
        // appears or the document opens.
        const ReadsWithinRange ranged(conn, sessionRange());
        return definition_->billCodeOf(conn, id);
    }();
    if (code.isEmpty()) {
        ShowMsg(QStringLiteral("此单据已被其它用户删除!"), MsgOk, IconInformation);
        return;
    }
    // A kind of document this ledger does not open is passed over without a message.
    if (!definition_->openedBillCodes().contains(code) || !openDocument)
        return;
    if (!openDocument(code, id))
        return;
    if (ShowMsg(QStringLiteral("单据发生变化,是否刷新单据列表?"), MsgOkCancel, IconQuestion) == ResultOk &&
        conditions_) {
        // A copy is needed because runQuery() takes a reference and its run assigns conditions_
        // anew. The refresh starts again at the first page.
        const LedgerConditions c = *conditions_;
        WaitScope wait(this);
        runQuery(c);
    }
}

void LedgerWindow::ChooseSummaryFields()
{
    if (pager_.isEmpty() || !WindowRegistry::hasCurrent())
        return;
    WindowRegistry &reg = WindowRegistry::current();
    auto *digest = reg.instance<KF_FrmDigest>(design_.digestKind);
    if (!digest)
        return;
    // Cancel, or the close box, leaves the page as it is.
    if (reg.showModal(design_.digestKind, reg.prepare(design_.digestKind)) != QDialog::Accepted)
        return;
    setSummarySlots(digest->choice());
    // A field the run did not read comes with a new run: the pages shown
    // are always one read of the database.
    for (const QString &f : chosenFields())
        if (!readFields_.contains(f) && conditions_) {
            const LedgerConditions c = *conditions_;
            // The position must be saved before runQuery(), which resets the pager to the first
            // page.
            const int at = pager_.position();
            WaitScope wait(this);
            runQuery(c);
            // Back on the page that was shown.
            if (at > 0 && at < pager_.size()) {
                waitForResult();
                pager_.first();
                // The pager is moved by single steps: for position 3 it goes to the first page and
                // then three pages on.
                for (int i = 0; i < at; ++i)
                    pager_.next();
                showCurrent();
                setKeyStates();
            }
            return;
        }
    if (!pager_.current())
        pager_.settle();
    showCurrent();
    setKeyStates();
}

// --- printing -------------------------------------------------------------------------------------

QVector<ReportLine> LedgerWindow::headingLines(bool continuous) const
{
    const QString five(5, u' ');
    QString first = five + padded(Label1) + padded(Label2);
    if (Label6)
        first += padded(Label6);
    return {ReportLine{first, continuous ? 1 : 0},
            ReportLine{five + padded(Label3) + padded(Label4) + padded(Label5), 0}};
}

void LedgerWindow::defaultPrint(const LedgerPrintJob &job)
{
    if (!loadWindow())
        return;
    PrintGrid printed = PreparePrintGrid(*CxbbGrid);
    // Preview wins over atOnce. With both false the print dialog comes first, and with atOnce
    // alone the page goes straight to the printer.
    PrintGridReport(printed, pageSetupOf(pageSetup_, design_.reportCode, this), GridReportTexts{job.title, job.heading, {}},
                    job.preview ? ReportOutput::Preview
                                : job.atOnce ? ReportOutput::PrintNow : ReportOutput::PrintDialog,
                    this);
}

void LedgerWindow::PrintLedgerPage(bool preview)
{
    const LedgerPrintJob job{design_.title, headingLines(false), preview, false};
    if (printPage)
        printPage(*this, job);
    else
        defaultPrint(job);
}

void LedgerWindow::PrintAllLedgerPages()
{
    // Needs a run to print and refuses to start a second time while one printing is under way.
    if (!conditions_ || printing_)
        return;
    if (ShowMsg(QStringLiteral("请确认是否开始连续打印帐页？"), MsgOkCancel, IconQuestion) != ResultOk)
        return;
    // Set before any event is processed, so runAction() and closeEvent() already turn requests
    // away when the first page is printed. The cancel button is connected directly and does not
    // pass through runAction().
    printing_ = true;
    printCancel_ = false;
    pagesPrinted_ = 0;
    Cmd_CancelPrint->show();
    Cmd_CancelPrint->setFocus(Qt::OtherFocusReason);
    // Runs on the normal way out and before an exception is passed on. If printing_ stayed set,
    // the window could neither be used from its toolbar nor closed.
    const auto end = [this] {
        printing_ = false;
        Cmd_CancelPrint->hide();
        setKeyStates();
    };
    try {
        // Starts at the first page whichever one is shown, and ends when next() gives nothing.
        // showCurrent() waits for pages not read yet, and the last page printed stays on screen.
        for (auto at = pager_.first(); at; at = pager_.next()) {
            showCurrent();
            const LedgerPrintJob job{design_.title, headingLines(true), false, true};
            if (printPage)
                printPage(*this, job);
            else
                defaultPrint(job);
            // Counted after the page is printed, so a page whose printing throws is not included.
            ++pagesPrinted_;
            if (betweenPages)
                betweenPages();
            else
                QApplication::processEvents();
            if (printCancel_)
                break;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
}

// Only sets the flag, which the loop tests after each page. A cancel during page 2 of 5 still
// prints page 2 and leaves pagesPrinted_ at 2.
void LedgerWindow::CancelPrinting()
{
    printCancel_ = true;
    Cmd_CancelPrint->hide();
}

void LedgerWindow::ShowQueryDialog()
{
    if (!loadWindow())
        return;
    if (LedgerQueryDialog *d = queryDialog())
        showOwnedQueryDialog(*d, Timer1, this, design_.queryKind);
}

void LedgerWindow::runAction(const QString &key)
{
    // Continuous printing owns the page and the key set until it ends.
    if (printing_)
        return;
    // A window without its set-up has nothing to show or print.
    if (!loadWindow() && !setUp_.allows(key))
        return;
    // The keys common to such windows are tried first; only a key not handled there reaches the
    // ledger's own table.
    if (runFrameKey(key, this, [this] { loadWindow(); }, pageSetup_, [this] { showHelpFor(design_.helpContext); }))
        return;
    runKeyedAction(key, {{"dy", [this] { PrintLedgerPage(false); }},
                         {"yl", [this] { PrintLedgerPage(true); }},
                         {"ld", [this] { PrintAllLedgerPages(); }},
                         {"cx", [this] { ShowQueryDialog(); }},
                         {"Bill", [this] { OpenLineDocument(); }},
                         {"zy", [this] { ChooseSummaryFields(); }},
                         {"first", [this] { ShowFirstMaterial(); }},
                         {"prev", [this] { ShowPrevMaterial(); }},
                         {"next", [this] { ShowNextMaterial(); }},
                         {"last", [this] { ShowLastMaterial(); }}});
}

// --- the condition dialog ------------------------------------------------------------------

namespace {

// For these fields the condition is the code held in the field's tag, not the text typed.
// checkRanges() and ledgerConditions() read tag() for the warehouse and area accordingly.
QueryFieldDesign codedField(int index, const QString &label)
{
    return QueryFieldDesign{.index = index, .label = label, .lookupButtonInDesign = true,
                            .source = QueryValueSource::Tag};
}

SummaryQueryDesign ledgerQueryDesign(const LedgerQueryDesign &l)
{
    SummaryQueryDesign d;
    QueryDialogDesign &q = d.query;
    q.name = l.name;
    q.fieldGroup = l.fieldGroup;
    q.caption = l.caption;
    q.enterLimit = 30;
    q.fields = {codedField(LedgerQueryDialog::Warehouse, QStringLiteral("仓库:")),
                codedField(LedgerQueryDialog::Area, QStringLiteral("货区:")),
                codedField(LedgerQueryDialog::MaterialClass, QStringLiteral("物料分类:")),
                {.index = LedgerQueryDialog::Material, .label = QStringLiteral("物料编码:"),
                 .lookupButtonInDesign = true, .source = QueryValueSource::Code}};
    // Without batch the field is not part of the design, which is why ledgerConditions() tests for
    // it before reading.
    if (l.batch)
        q.fields << QueryFieldDesign{.index = LedgerQueryDialog::Batch, .label = QStringLiteral("批号:")};
    d.warehouseField = LedgerQueryDialog::Warehouse;
    d.classField = LedgerQueryDialog::MaterialClass;
    // No field is named as the material to the base dialog; ledgerConditions() reads the Material
    // field itself. It is also left out of codedFields, since its text is already the code.
    d.materialField = -1;
    d.codedFields = {LedgerQueryDialog::Warehouse, LedgerQueryDialog::Area, LedgerQueryDialog::MaterialClass};
    return d;
}

} // namespace

LedgerQueryDialog::LedgerQueryDialog(LedgerQueryDesign design, QWidget *parent)
    : SummaryQueryDialog(ledgerQueryDesign(design), parent), ledger_(std::move(design))
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("物料名称:"), row);
    caption->setObjectName(QStringLiteral("Label3"));
    Label2 = new QLabel(row);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFrameShape(QFrame::StyledPanel);
    h->addWidget(caption);
    h->addWidget(Label2, 1);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(1, row);
    // Every change of the warehouse empties the storage area: an area
    // belongs to one warehouse.
    EntryField *warehouse = LrText.value(Warehouse);
    EntryField *area = LrText.value(Area);
    if (warehouse && area)
        connect(warehouse, &QLineEdit::textChanged, area, [area] {
            // Setting an area that is already empty is skipped. The tag is tested as well, so a
            // code left without text is also cleared.
            if (!area->text().isEmpty() || !area->tag().isEmpty())
                area->setValue(QString());
        });
    // Only the operator's warehouses count (checkRanges): the lookups list
    // those, and the chosen warehouse's areas.
    narrowWarehouseLookups(*this, Warehouse, Area);
    EntryField *material = LrText.value(Material);
    if (material) {
        // Here the tag holds the material's name and the text its code, unlike the coded fields.
        // The name is refreshed when a lookup is chosen or the content accepted, not on each
        // keystroke.
        const auto showName = [this, material] { Label2->setText(material->tag().trimmed()); };
        connect(material, &EntryField::lookupChosen, Label2, showName);
        connect(material, &EntryField::contentAccepted, Label2, showName);
    }
}

void LedgerQueryDialog::applyPresets()
{
    SummaryQueryDialog::applyPresets();
    // Comes after the base's presets so that the focus set here is the one that stays.
    if (ledger_.focusOnOk && QdCommand)
        QdCommand->setFocus(Qt::OtherFocusReason);
}

bool LedgerQueryDialog::checkRanges()
{
    // The base check comes first; the checks below work on the tags of the fields it has passed.
    if (!SummaryQueryDialog::checkRanges())
        return false;
    // Prefers the error text set for the field in its layout and uses the fallback when that is
    // blank. It returns false so that a check can end with it directly.
    const auto refuse = [this](int f, const QString &fallback) {
        const FieldLayout *row = fieldLayout().field(f);
        ShowMsg(row && !row->errorMessage.trimmed().isEmpty() ? row->errorMessage.trimmed() : fallback, MsgOk,
                IconStop);
        field(f)->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // The field's own check may find any warehouse; only the operator's count.
    const QString wh = text(Warehouse).isEmpty() ? QString() : tag(Warehouse);
    Connection &conn = Session::current().DataConnect();
    if (!wh.isEmpty() && !operatorMayUseWarehouses(conn, Session::current().ctx.Str_OperatorCode, {wh}))
        return refuse(Warehouse, QStringLiteral("此仓库不存在!"));
    // A storage area counts only in the chosen warehouse.
    const QString area = field(Area) && !text(Area).isEmpty() ? tag(Area) : QString();
    if (!wh.isEmpty() && !area.isEmpty() &&
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MArea WHERE WhCode = ? AND MArea = ?"), {wh, area})
                .toLongLong() == 0)
        return refuse(Area, QStringLiteral("此货区不存在!"));
    return true;
}

void LedgerQueryDialog::clearConditions()
{
    SummaryQueryDialog::clearConditions();
    // The name label is no entry field, but ledgerConditions() takes the material name from it. An
    // old name left here would go into the next run's headings.
    Label2->clear();
}

LedgerConditions LedgerQueryDialog::ledgerConditions()
{
    const SummaryConditions s = conditions();
    LedgerConditions c;
    c.from = s.from;
    c.to = s.to;
    c.whCode = s.whCode;
    c.invSortCode = s.invSortCode;
    // The text decides whether an area was given and the tag supplies its code, so a tag without
    // text is not used.
    c.area = field(Area) && !text(Area).isEmpty() ? tag(Area) : QString();
    c.mnumber = field(Material) ? text(Material) : QString();
    c.mname = Label2->text().trimmed();
    if (ledger_.batch && field(Batch))
        c.batch = text(Batch);
    return c;
}

// --- the summary-field choice ------------------------------------------------------------------

KF_FrmDigest::KF_FrmDigest(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KF_FrmDigest"));
    setWindowTitle(QStringLiteral("摘要"));
    auto *v = new QVBoxLayout(this);
    vsDigest = new Grid(this);
    vsDigest->setObjectName(QStringLiteral("vsDigest"));
    vsDigest->setFixedRows(1);
    vsDigest->setCols(3);
    // One heading row and one row per field: seven fields make eight rows, and field i stands in
    // row i + 1.
    vsDigest->setRows(1 + int(ledgerSummaryFields().size()));
    vsDigest->setColHidden(0, true);
    vsDigest->setTextMatrix(0, 1, QStringLiteral("摘要项目"));
    vsDigest->setTextMatrix(0, 2, QStringLiteral("选择"));
    for (int i = 0; i < ledgerSummaryFields().size(); ++i) {
        // The hidden column holds the field's name and the visible one its caption. The two lists
        // are matched by index, so they must have the same length and order.
        vsDigest->setTextMatrix(i + 1, 0, ledgerSummaryFields().at(i));
        vsDigest->setTextMatrix(i + 1, 1, ledgerSummaryCaptions().at(i));
    }
    v->addWidget(vsDigest);
    auto *h = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    h->addStretch();
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(vsDigest, &Grid::DblClick, this, [this] {
        const int r = vsDigest->Row();
        // A double click on the heading row or with no valid row changes nothing.
        if (r >= 1 && r <= ledgerSummaryFields().size())
            setTicked(r, !ticked(r));
    });
}

// The tick is kept only as the text "-1" in column 2, so this method and ticked() must agree on
// it. Empty text means not ticked.
void KF_FrmDigest::setTicked(int row, bool on) { vsDigest->setTextMatrix(row, 2, on ? QStringLiteral("-1") : QString()); }

bool KF_FrmDigest::ticked(int row) const { return vsDigest->TextMatrix(row, 2).trimmed() == u"-1"; }

// Unticked rows give empty entries and are not left out, because setSummarySlots() goes by
// position. Ticks in rows 2 and 5 fill entries 1 and 4.
QStringList KF_FrmDigest::choice() const
{
    QStringList picks;
    for (int i = 0; i < ledgerSummaryFields().size(); ++i)
        picks << (ticked(i + 1) ? ledgerSummaryFields().at(i) : QString());
    return picks;
}

} // namespace ly
