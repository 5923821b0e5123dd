/*
 * Runs a window that lists documents in a grid: it builds the controls from a ListWindowDesign,
 * composes the SQL from that design, and opens, deletes or prints what the grid holds. A query
 * starts from one of two one-shot timers or from the refresh question, and passes through
 * runQuery, Sub_Query, showQuery, queryRows and fillGrid. These steps share condition_: run type 0
 * overwrites it from the query dialog, other types reuse it, and the document window receives it
 * too. Work on data has to wait for loadWindow(), which reads the layout and may leave the window
 * blank. Grid column 0 carries the record id that leads from a row back to its document.
 */
#include "templates/ListWindow.h"

#include <optional>

#include "templates/QueryDialogOwner.h"
#include "widgets/ActionGuard.h"
#include "templates/GridWindowParts.h"
#include "templates/GridWindowSteps.h"
#include "widgets/Help.h"
#include "templates/QueryDialog.h"
#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "widgets/WaitWindows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "print/PageSetupWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QToolBar>

namespace ly {

namespace {

// A new GsToolbar for the list's grid code in place of the one shown.
void replaceFormatToolbar(ListWindow &w, const GridLayout *layout)
{
    QToolBar *bar = makeFormatToolbar(&w, w.CxbbGrid, w.design().gridCode, layout, w.design().formatButtons);
    // replaceWidget hands back the old layout item, which the caller then owns. Deleting that item
    // leaves the toolbar widget itself alive, so the toolbar is deleted separately before
    // GsToolbar takes the new pointer.
    delete w.layout()->replaceWidget(w.GsToolbar, bar);
    delete w.GsToolbar;
    w.GsToolbar = bar;
}

} // namespace

// The parameter is moved from here, so build() has to read design_. Overrides of hooks such as
// listLoaded cannot be reached from a base class constructor, which is why work that depends on
// them belongs in loadWindow() and not in build().
ListWindow::ListWindow(ListWindowDesign design, QWidget *parent) : QWidget(parent), design_(std::move(design))
{
    build();
}

ListWindow::~ListWindow() = default;

void ListWindow::build()
{
    setUpGridWindow(this, design_.name, design_.caption, 900, 560);

    SzToolbar = makeActionToolbar(this);
    // The order here is the order on the toolbar. For example, a design with an empty queryKind
    // and canAdd false gets ymsz, dy, yl, Bill, sc, bz and fh, if its other settings keep their
    // defaults.
    const struct {
        const char *key;
        const char *caption;
        bool shown;
    } buttons[] = {
        {"ymsz", "设置", true},
        {"dy", "打印", true},
        {"yl", "预览", true},
        {"cx", "查询", !design_.queryKind.isEmpty()},
        {"Bill", "单据", design_.canOpen && design_.billButton},
        {"xz", "新增", design_.canAdd},
        {"sc", "删除", design_.canDelete},
        {"bz", "帮助", true},
        {"fh", "退出", true},
    };
    const auto addButton = [this](const QString &key, const QString &caption) {
        addKeyedAction(SzToolbar, this, key, caption, [this](const QString &k) { runAction(k); });
    };
    for (const auto &b : buttons) {
        if (!b.shown)
            continue;
        const QString key = QString::fromLatin1(b.key);
        if (key == u"bz")
            for (const ListToolKey &own : design_.ownKeys)
                addButton(own.key, own.caption);
        addButton(key, QString::fromUtf8(b.caption));
    }

    // layout_ is passed by address while it is still unfilled; loadWindow() later reads the layout
    // into this same object.
    const GridWindowWidgets made =
        makeGridWindowWidgets(this, design_.gridCode, &layout_, design_.formatButtons, design_.caption);
    CxbbGrid = made.grid;
    GsToolbar = made.format;
    Pic_Title = made.title.frame;
    Lab_Title = made.title.label;

    // The layout toolbar stands at the right end, above the title strip; the
    // grid takes what is left of the window as it is resized.
    layOutGridWindow(this, SzToolbar, GsToolbar, Pic_Title, CxbbGrid);

    Timer1 = makeOneShotTimer(this, QStringLiteral("Timer1"), 1);
    Timer2 = makeOneShotTimer(this, QStringLiteral("Timer2"), 1000);
    connect(Timer1, &QTimer::timeout, this, guarded([this] { runQuery(0); }));
    connect(Timer2, &QTimer::timeout, this, guarded(this, &ListWindow::readyQuery));

    // The connection is made once, from the first design. OpenSelectedBill tests canOpen again,
    // which covers a design that redesign() puts in afterwards.
    if (design_.canOpen)
        connect(CxbbGrid, &Grid::DblClick, this, guarded(this, &ListWindow::OpenSelectedBill));
}

bool ListWindow::redesign(ListWindowDesign design)
{
    if (setUp_.tried())
        return false;
    design_ = std::move(design);
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    Lab_Title->setText(design_.caption);
    // The format buttons save and restore the layout of the new grid code.
    replaceFormatToolbar(*this, &layout_);
    // A page setup made so far belongs to the previous design's report code. The QPointer becomes
    // null when its object is deleted, so no stale pointer is left behind.
    if (pageSetup_)
        delete pageSetup_.data();
    return true;
}

void ListWindow::relayoutGrid(const QString &gridCode)
{
    // A code without rows throws here, before design_.gridCode changes, so the recorded code and
    // the format toolbar still stand for the previous layout.
    requireSetUpRows(LoadGridFormat(*CxbbGrid, gridCode, layout_), QStringLiteral("Xt_Grid"), gridCode);
    if (gridCode == design_.gridCode)
        return;
    design_.gridCode = gridCode;
    replaceFormatToolbar(*this, &layout_);
}

QAction *ListWindow::action(const QString &key) const
{
    // Searches by object name among the toolbar's own children only, so an equally named action
    // elsewhere in the window is not picked up.
    return SzToolbar->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

// --- loading -------------------------------------------------------------------

bool ListWindow::loadWindow()
{
    return setUp_.ensure(
        design_.name,
        [this] {
            Connection &conn = Session::current().DataConnect();
            pageSetupOf(pageSetup_, design_.reportCode, this);
            requireSetUpRows(LoadGridFormat(*CxbbGrid, design_.gridCode, layout_), QStringLiteral("Xt_Grid"),
                             design_.gridCode);
            // The hook runs after the page setup and the grid layout are in place, so an override
            // can rely on both.
            listLoaded(conn);
            queryDialog();
        },
        [this] {
            // No query runs on a window without its set-up.
            Timer1->stop();
            Timer2->stop();
            // Cutting the row count to the fixed rows drops the data rows and keeps the headings.
            CxbbGrid->setRows(CxbbGrid->FixedRows());
        });
}

void ListWindow::listLoaded(Connection &) {}

QueryDialog *ListWindow::queryDialog()
{
    return openOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1, this);
}

void ListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadWindow();
}

void ListWindow::closeEvent(QCloseEvent *event)
{
    // The list's unload takes its query dialog with it (the dialog only
    // hides itself otherwise) and its page setup (a child of the list).
    if (unloadsQueryDialogOnClose())
        unloadOwnedQueryDialog(dialog_, dialogUnloaded_, design_.queryKind, Timer1);
    // Stopped after the dialog's unload, which is itself handed Timer1, so that no query still
    // pending runs on a closed list.
    Timer1->stop();
    Timer2->stop();
    QWidget::closeEvent(event);
}

void ListWindow::setWindowParams(const ListWindowParams &params)
{
    // No condition at all leaves the list as it is. A condition that is present but empty still
    // starts Timer2, and Sub_Query then turns it into one that matches nothing.
    if (!params.readyCondition)
        return;
    condition_ = *params.readyCondition;
    // Starting a running QTimer restarts it, so two calls within the second lead to one query,
    // with the later condition.
    Timer2->start();
}

// --- the query -----------------------------------------------------------------

QueryCondition ListWindow::dialogCondition()
{
    QueryDialog *d = queryDialog();
    const QueryCondition terms = d ? d->condition() : QueryCondition{};
    // The leading blank matters, because queryRows appends this text directly to the SELECT. Terms
    // of "a.X = ?" become " WHERE a.X = ?"; a list without a dialog gets " WHERE 1=1" and no
    // values.
    return {QStringLiteral(" WHERE ") + (terms.isEmpty() ? QStringLiteral("1=1") : terms.sql), terms.args};
}

// The computed forms keep the field's own name through AS, because fillGrid finds each column in
// the record set by that name. WholeMoney as NonZero gives "NULLIF(a.WholeMoney, 0) AS
// WholeMoney"; as Negated, a stored -12.5 comes out as 12.5 and 0 as NULL.
QString ListWindow::columnExpression(const ListColumn &column)
{
    const QString f = QStringLiteral("a.") + column.field;
    switch (column.cell) {
    case ListCell::Text:
        return f;
    case ListCell::NonZero:
        return QStringLiteral("NULLIF(%1, 0) AS %2").arg(f, column.field);
    case ListCell::Negated:
        return QStringLiteral("NULLIF(-%1, 0) AS %2").arg(f, column.field);
    case ListCell::Date:
        // Comparable with a date column and with ISO text alike.
        return QStringLiteral("CASE WHEN %1 < '1900-01-01' OR %1 >= '1901-01-01' THEN %1 END AS %2")
            .arg(f, column.field);
    }
    return f;
}

QString ListWindow::listSelect() const
{
    // Only what the list shows: the record id and the columns, each as its
    // cells show it.
    QStringList fields, items;
    // The first use of a field name wins, whatever its case, so that no name occurs twice in the
    // result. Two amount columns that share one currencyField select it once.
    const auto add = [&](const QString &field, const QString &item) {
        if (!field.isEmpty() && !fields.contains(field, Qt::CaseInsensitive)) {
            fields << field;
            items << item;
        }
    };
    // The id goes first and therefore stays in its plain form, even if a column on the same field
    // asks for another kind of cell.
    add(design_.idField, QStringLiteral("a.") + design_.idField);
    for (const ListColumn &c : design_.columns)
        add(c.field, columnExpression(c));
    for (const ListColumn &c : design_.columns)
        add(c.currencyField, QStringLiteral("a.") + c.currencyField);
    return QStringLiteral("SELECT %1 FROM %2 a").arg(items.join(QStringLiteral(", ")), design_.source);
}

RecordSet ListWindow::queryRows(Connection &conn, const QueryCondition &condition)
{
    // listSelect() contains no '?', so condition.args line up with the placeholders of the
    // condition alone. An addition to the SELECT that brings its own placeholder would shift them.
    return conn.query(listSelect() + condition.sql +
                          (design_.order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + design_.order),
                      condition.args);
}

void ListWindow::Sub_Query(int Int_QueryType)
{
    if (!loadWindow())
        return;
    Connection &conn = Session::current().DataConnect();
    if (Int_QueryType == 0)
        condition_ = dialogCondition();
    else if (condition_.isEmpty())
        condition_ = {QStringLiteral(" WHERE 1=2"), {}};
    // The range holds until the end of the method and so covers the reads in showQuery.
    // readRange() looks at dialog_, which dialogCondition() may only just have made, hence the
    // range is taken after the condition.
    const ReadsWithinRange ranged(conn, readRange());
    showQuery(conn, condition_);
}

void ListWindow::showQuery(Connection &conn, const QueryCondition &condition)
{
    // The records are read before the grid is cleared, so a query that throws leaves the previous
    // rows standing. condition_ already holds the new condition by then.
    const RecordSet rs = queryRows(conn, condition);

    Grid &g = *CxbbGrid;
    g.setRows(g.FixedRows());
    fillGrid(rs);
    gridFilled();
}

void ListWindow::gridFilled() {}

void ListWindow::fillGrid(const RecordSet &rs)
{
    Grid &g = *CxbbGrid;
    const int n = rs.recordCount();
    if (n <= 0)
        return;

    // The grid keeps the record set as one block and makes each cell's text
    // when it is read: any number of records fits, and no cell is written
    // one by one.
    GridFieldMap map;
    // Without an id field, or when the records lack it, column 0 stays unbound. currentId() then
    // finds no number and returns 0, so opening and deleting do nothing.
    if (const int id = design_.idField.isEmpty() ? -1 : rs.fieldIndex(design_.idField); id >= 0)
        map.bind(0, id);
    for (const ListColumn &c : gridColumns()) {
        // A positive position decides the column by itself; otherwise the layout is asked where
        // the code stands. Position 2 means grid column 2 whatever the code says.
        const int gridCol = c.position > 0 ? c.position : layout_.ColOf(c.code);
        const int field = rs.fieldIndex(c.field);
        // Column 0 is reserved for the record id, so a result of 0 or less is passed over, as is a
        // field that the records do not contain.
        if (gridCol > 0 && field >= 0)
            map.bind(gridCol, field);
    }
    const int height = layout_.Settings.DataRowHeight;
    // Taken before the append, so record i lands in row first + i. With one heading row and a
    // cleared grid, first is 1 and record 0 is in row 1.
    const int first = g.Rows();
    g.AppendRecordSet(rs, map, height > 0 ? height : -1);
    for (int i = 0; i < n; ++i) {
        const QColor colour = rowColour(rs, i);
        if (!colour.isValid())
            continue;
        // Starts at column 1 at the earliest, which keeps the id column out even when BeginCol is
        // 0.
        for (int c = std::max(layout_.Settings.BeginCol, 1); c < g.Cols(); ++c)
            g.setCellForeColor(first + i, c, colour);
    }
}

QColor ListWindow::rowColour(const RecordSet &, int) const { return {}; }

void ListWindow::runQuery(int Int_QueryType)
{
    // A run started by the refresh question may come while Timer1 is still pending; stopping it
    // prevents a second query straight afterwards.
    Timer1->stop();
    if (!loadWindow())
        return;
    // The optional lets the wait window last to the end of the method while remaining conditional.
    // Locals are destroyed in reverse order, so painting resumes before the wait window goes.
    std::optional<WaitScope> wait;
    if (design_.waitWindow)
        wait.emplace(this);
    GridRedrawOff off(*CxbbGrid);
    Sub_Query(Int_QueryType);
}

void ListWindow::readyQuery()
{
    Timer2->stop();
    // runQuery makes the same test but returns nothing, so without this one afterReadyQuery would
    // run even after a failed set-up.
    if (!loadWindow())
        return;
    runQuery(1);
    afterReadyQuery(Session::current().DataConnect(), condition_);
}

void ListWindow::afterReadyQuery(Connection &, const QueryCondition &) {}

// --- opening documents -------------------------------------------------------------

qint64 ListWindow::currentId() const
{
    // Text that is not a number counts as no id, so 0 is the one value callers have to test for.
    const Grid &g = *CxbbGrid;
    const int row = g.Row();
    if (row < g.FixedRows() || row >= g.Rows())
        return 0;
    bool ok = false;
    const qint64 id = g.TextMatrix(row, 0).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

bool ListWindow::recordExists(Connection &conn, qint64 id)
{
    // The value itself does not matter: an invalid result means that no row was found.
    return conn
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(design_.idField, design_.mainTable), {id})
        .isValid();
}

ReadRange ListWindow::readRange()
{
    ReadRange r = sessionRange(ReadPurpose::See);
    // Uses dialog_ and not queryDialog(), so asking for the range does not create a dialog. Until
    // there is one, the session's range applies unchanged.
    if (dialog_)
        r.customersOf = dialog_->customersKeptTo();
    return r;
}

DocumentResult ListWindow::openDocument(const DocumentOpen &open)
{
    // kind owns the bytes that the WindowKind points to and must live until execWindow returns.
    // The conversion loses characters outside Latin-1, so document kinds have to keep to that set.
    const QByteArray kind = design_.documentKind.toLatin1();
    return execWindow(WindowKind<DocumentOpen, DocumentResult>{kind.constData()}, open);
}

void ListWindow::OpenSelectedBill()
{
    if (!design_.canOpen)
        return;
    if (!loadWindow())
        return;
    const qint64 id = currentId();
    if (id == 0)
        return;
    bool exists = false;
    {
        Connection &conn = Session::current().DataConnect();
        // The enclosing braces end this range before a message or the modal document window
        // appears, so neither runs under the list's range.
        const ReadsWithinRange ranged(conn, readRange());
        exists = recordExists(conn, id);
    }
    if (!exists) {
        ShowMsg(design_.messages.vanished, MsgOk, IconInformation);
        return;
    }
    if (design_.openMode == OpenMode::View) {
        // A read-only view changes nothing the list shows.
        openDocument({OpenMode::View, id, condition_});
        return;
    }
    afterDocument(openDocument({design_.openMode, id, condition_}));
}

void ListWindow::OpenNewBill()
{
    if (!design_.canAdd || !loadWindow())
        return;
    if (!CheckRight(design_.rightCode, Session::current().ctx.Str_OperatorCode, RightCheckAndLog, true, true))
        return;
    // A new document has no id and no navigation set, hence 0 and an empty condition.
    afterDocument(openDocument({OpenMode::New, 0, {}}));
}

void ListWindow::afterDocument(const DocumentResult &result)
{
    if (!result.changed)
        return;
    // The refresh repeats condition_ and does not consult the dialog. A list that has not queried
    // yet therefore stays empty even after a document was added.
    if (ShowMsg(design_.messages.refresh, MsgOkCancel, IconQuestion) == ResultOk)
        runQuery(1);
}

// --- deleting ----------------------------------------------------------------------

bool documentAudited(Connection &conn, const QString &headerTable, const QString &idColumn,
                     const QString &auditColumn, qint64 id)
{
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(auditColumn, headerTable, idColumn), {id});
    // The count is tested first, since without a record there is no audit field to read. A name
    // made only of blanks counts as not audited. This read takes no lock, so the answer can be
    // outdated by the time a delete starts.
    return rs.recordCount() > 0 && !rs.trimmed(auditColumn).isEmpty();
}

DocumentDelete deleteUnauditedDocument(Connection &conn, const QString &headerTable, const QString &lineTable,
                                       const QString &idColumn, const QString &auditColumn, qint64 id)
{
    // The early returns below leave the transaction uncommitted; nothing has been deleted at those
    // points.
    Transaction t(conn);
    // The audit state read again under a lock, so an audit since the
    // caller's check cannot slip through.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(auditColumn, headerTable, idColumn) + conn.dialect().forUpdate(),
        {id});
    if (rs.recordCount() == 0)
        return DocumentDelete::Gone;
    if (!rs.trimmed(auditColumn).isEmpty())
        return DocumentDelete::Audited;
    // The lines go before the header they belong to, so a foreign key from lines to header would
    // not block the delete. Both tables must name the key column alike, as idColumn serves for
    // both.
    if (!lineTable.isEmpty())
        conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(lineTable, idColumn), {id});
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(headerTable, idColumn), {id});
    t.commit();
    return DocumentDelete::Deleted;
}

std::optional<QString> ListWindow::deleteRefusal(Connection &conn, qint64 id)
{
    // A document that is already gone is not refused here, because documentAudited answers false
    // for it; deleteRecord then reports it as Gone.
    if (documentAudited(conn, design_.mainTable, design_.idField, design_.auditColumn, id))
        return design_.messages.audited;
    return std::nullopt;
}

ListDeleteOutcome ListWindow::deleteRecord(Connection &conn, qint64 id)
{
    try {
        switch (deleteUnauditedDocument(conn, design_.mainTable, design_.lineTable, design_.idField,
                                        design_.auditColumn, id)) {
        case DocumentDelete::Gone:
            return {ListDeleteOutcome::Gone, design_.messages.vanished, IconInformation};
        case DocumentDelete::Audited:
            return {ListDeleteOutcome::Refused, design_.messages.audited, IconInformation};
        case DocumentDelete::Deleted:
            // Leads to the empty result at the end, whose defaults mean Deleted with no message.
            break;
        }
    } catch (const std::exception &e) {
        // A failure derived from std::exception becomes a refusal with a text, so the caller keeps
        // the rows and needs no handler of its own for it.
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, design_.messages.deleteFailed), IconStop};
    }
    return {};
}

bool ListWindow::CheckBillDeletable(qint64 id)
{
    if (const auto refusal = deleteRefusal(Session::current().DataConnect(), id)) {
        ShowMsg(*refusal, MsgOk, IconInformation);
        return false;
    }
    return true;
}

void ListWindow::DeleteSelectedBill()
{
    if (!design_.canDelete || !loadWindow())
        return;
    const qint64 id = currentId();
    // The right is asked before the check for a selected row, so deleteRightCode may receive 0 and
    // an override has to cope with that.
    if (!CheckRight(deleteRightCode(Session::current().DataConnect(), id), Session::current().ctx.Str_OperatorCode,
                    RightCheckAndLog, true, true))
        return;
    if (id == 0)
        return;
    if (ShowMsg(design_.messages.confirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    // Runs after the operator's OK, so an audit made while the question stood open is noticed.
    // deleteRecord tests once more inside its transaction.
    if (!CheckBillDeletable(id))
        return;
    const ListDeleteOutcome outcome = deleteRecord(Session::current().DataConnect(), id);
    // The rows leave the grid before the message is shown, so the operator does not see a vanished
    // document still listed behind it.
    if (outcome.kind != ListDeleteOutcome::Refused)
        removeRowsOf(id);
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
}

QString ListWindow::deleteRightCode(Connection &, qint64) { return design_.rightCode; }

void ListWindow::removeRowsOf(qint64 id)
{
    Grid &g = *CxbbGrid;
    int firstRemoved = -1;
    {
        GridRedrawOff off(g);
        // Every line of the document, adjacent or not; a row that moves up
        // into the place of a removed one is looked at too.
        for (int row = g.FixedRows(); row < g.Rows();) {
            bool ok = false;
            // ok is set by the conversion on the left and read on the right, so this order is
            // needed. A failed conversion yields 0, which without ok would match an id of 0.
            if (g.TextMatrix(row, 0).trimmed().toLongLong(&ok) == id && ok) {
                if (firstRemoved < 0)
                    firstRemoved = row;
                // row stays put because the next line moves up into it. With ids 7, 5, 5, 9 in
                // rows 1 to 4, removing 5 takes row 2 twice and firstRemoved is 2, where 9 now
                // stands. Without the 9 only row 1 remains, and the cursor goes to min(2, 1) = 1.
                g.RemoveItem(row);
            } else {
                ++row;
            }
        }
    }
    // The cursor goes to the row that followed the first removed one, or to
    // the last row when nothing followed.
    if (firstRemoved >= 0 && g.Rows() > g.FixedRows())
        g.setRow(std::min(firstRemoved, g.Rows() - 1));
}

// --- printing and the toolbar ----------------------------------------------------------

void ListWindow::PrintList(bool preview)
{
    if (!loadWindow())
        return;
    // Prints the grid as it stands, without a new query, so the output matches what the last run
    // left there.
    printGridWindow(*CxbbGrid, pageSetupOf(pageSetup_, design_.reportCode, this), design_.printTitle, preview, this, printedHeading());
}

QVector<ReportLine> ListWindow::printedHeading() const { return {ReportLine{QString(), 0}}; }

void ListWindow::ownAction(const QString &) {}

void ListWindow::ShowQueryDialog()
{
    if (!loadWindow())
        return;
    // For a design without a query dialog this is null, and the call has no effect.
    if (QueryDialog *d = queryDialog())
        showOwnedQueryDialog(
            *d, Timer1, this, design_.queryKind, [this, d] { queryDialogShowing(*d); },
            [this] { return queryDialogArgs(); });
}

void ListWindow::runAction(const QString &key)
{
    // A window without its set-up has nothing to show, print or open.
    if (!loadWindow() && !setUp_.allows(key))
        return;
    // The frame's own keys are tried first; a key taken here does not reach the list's actions
    // below.
    if (runFrameKey(key, this, [this] { loadWindow(); }, pageSetup_, [this] { ShowHelp(); }))
        return;
    const bool listKey = runKeyedAction(key, {{"dy", [this] { PrintList(false); }},
                                              {"yl", [this] { PrintList(true); }},
                                              {"cx", [this] { ShowQueryDialog(); }},
                                              {"Bill", [this] { OpenSelectedBill(); }},
                                              {"xz", [this] { OpenNewBill(); }},
                                              {"sc", [this] { DeleteSelectedBill(); }}});
    // An own key that equals one of the six above is handled there and never reaches ownAction.
    if (!listKey)
        for (const ListToolKey &own : design_.ownKeys)
            if (own.key == key)
                ownAction(key);
}

QVector<ListColumn> numberedListColumns(const QVector<ListField> &fields, int first)
{
    QVector<ListColumn> columns;
    int n = first;
    // The number is padded with zeros to three digits: with first 9, two fields get "009" and
    // "010". These codes have to match the column keys of the grid layout, or fillGrid leaves the
    // column unbound. position and currencyField keep their defaults.
    for (const ListField &f : fields)
        columns.append({QStringLiteral("%1").arg(n++, 3, 10, QLatin1Char('0')), QString::fromLatin1(f.field), f.cell});
    return columns;
}

QVector<ListColumn> numberedListColumns(const QStringList &fields, const std::function<ListCell(int)> &cellOf,
                                        int first)
{
    QVector<ListColumn> columns;
    // cellOf counts from 0 whatever first is: with first 5, fields[0] gets code "005" and
    // cellOf(0). The test for an empty cellOf is needed because calling an empty std::function
    // throws.
    for (int i = 0; i < fields.size(); ++i)
        columns.append({QStringLiteral("%1").arg(first + i, 3, 10, QLatin1Char('0')), fields[i],
                        cellOf ? cellOf(i) : ListCell::Text});
    return columns;
}

ListMessages documentListMessages(const QString &document, const QString &vanished, const QString &audited)
{
    // For "盘点单" the refresh text reads "盘点单发生变化,是否刷新盘点单列表?".
    return {.vanished = vanished,
            .refresh = document + QStringLiteral("发生变化,是否刷新") + document + QStringLiteral("列表?"),
            .confirmDelete = QStringLiteral("请确认是否删除当前") + document + QStringLiteral("?"),
            .audited = audited,
            .deleteFailed = QStringLiteral("删除") + document + QStringLiteral("过程中出现未知错误,程序自动恢复删除前状态!")};
}

} // namespace ly
