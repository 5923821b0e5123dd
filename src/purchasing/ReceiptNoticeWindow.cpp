/*
 * Shows and edits a goods notice of the kind given at construction, and passes its saving,
 * deleting and auditing to ReceiptNoticeStore. The screen is the working copy: draft() reads the
 * header and grid into a ReceiptNoticeDraft, the store or the line rules work on it, and showDraft
 * or showLine writes the result back. Beside the controls the window keeps rowVer_, the row
 * version a draft carries to the store, and ctx_, the operator's context. applyOperatorRules must
 * fill ctx_ before the store or the line rules are used.
 */
#include "purchasing/ReceiptNoticeWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/ReceiptNoticeLineRules.h"
#include "purchasing/ReceiptNoticeList.h"
#include "purchasing/ReceiptNoticeStore.h"
#include "purchasing/ReceiptReportWindows.h"
#include "purchasing/PurchaseOrderList.h"
#include "purchasing/PurchaseOrderStore.h"
#include "widgets/Help.h"
#include "widgets/Twips.h"

#include <QCheckBox>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// The hidden working column left of the layout's first column.
constexpr int kColOrderLine = 1;

const QStringList &columnCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        for (int i = 1; i <= 16; ++i)
            c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}

DocumentDescription noticeDescription(const NoticeKind &kind)
{
    DocumentDescription d;
    // Bill code 1104 selects the first window name and any other code the second. Tables, view and
    // fields below are the same for both kinds.
    d.windowName = kind.billCode == u"1104" ? QStringLiteral("Cg_GoodsInput") : QStringLiteral("Cg_GoodsOutput");
    d.billCode = kind.billCode;
    d.rightEdit = kind.editRight;
    d.rightCheck = kind.checkRight;
    d.headerTable = QStringLiteral("Cg_PurReciptMain");
    d.lineTable = QStringLiteral("Cg_PurReciptSub");
    d.idColumn = QStringLiteral("PurReciptMainID");
    d.dateColumn = QStringLiteral("PurReciptDate");
    d.view = QStringLiteral("Cg_V_PurRecipt");
    // No closer column here and no closer field below: these notices are audited and unaudited but
    // not closed, in keeping with runStateAction, which turns down other actions.
    d.closerColumn = QString();
    d.numberField = RnFieldNumber;
    d.dateField = RnFieldDate;
    d.makerField = RnFieldMaker;
    d.checkerField = RnFieldChecker;
    d.closerField = -1;
    d.toolbar = documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")});
    d.enterTabLimit = 13;
    return d;
}

} // namespace

Cg_GoodsInput::Cg_GoodsInput(QWidget *parent, const NoticeKind &kind)
    : DocumentWindow(noticeDescription(kind), parent), kind_(kind)
{
    // The check box is not one of the indexed header fields, so loops over ReceiptNoticeFieldCount
    // miss it. noticeHeader, loadDocument and blankDocument each handle it by name.
    NoCheck = new QCheckBox(QStringLiteral("免检"), this);
    NoCheck->setObjectName(QStringLiteral("NoCheck"));
    NoCheck->move(twipsToPixels(12100), twipsToPixels(2820));
    NoCheck->setEnabled(false);
    if (kind.helpContext != 0)
        setHelpContext(this, kind.helpContext);
}

// --------------------------------------------------------------- the notice on screen

ReceiptNoticeLine Cg_GoodsInput::lineOfRow(int row) const
{
    ReceiptNoticeLine line;
    for (const QString &code : columnCodes())
        line.setCell(code, entry->cell(row, code));
    // The order line's id sits in a hidden column outside the layout's codes, hence the direct
    // grid access. An empty cell reads as 0, and showLine writes ids of 0 or less as empty, so a
    // line without an order line survives the round trip.
    line.orderSubId = WglrGrid->TextMatrix(row, kColOrderLine).toInt();
    return line;
}

void Cg_GoodsInput::showLine(int row, const ReceiptNoticeLine &line)
{
    for (const QString &code : columnCodes())
        entry->setCell(row, code, line.cell(code));
    WglrGrid->setTextMatrix(row, kColOrderLine, line.orderSubId > 0 ? QString::number(line.orderSubId) : QString());
}

ReceiptNoticeHeader Cg_GoodsInput::noticeHeader() const
{
    ReceiptNoticeHeader h;
    for (int i = 0; i < ReceiptNoticeFieldCount; ++i)
        h.set(i, headerText(i), headerTag(i));
    h.notCheck = NoCheck->isChecked();
    return h;
}

ReceiptNoticeDraft Cg_GoodsInput::draft() const
{
    ReceiptNoticeDraft d;
    d.id = billId();
    // The row version travels with the draft as it was at loading or at the last successful save
    // or state action, not as it stands in the database now.
    d.rowVer = rowVer_;
    d.header = noticeHeader();
    // Lines count from 1 and are not grid rows; rowOfLine gives the row that holds line n.
    for (int n = 1; n <= entry->lineCount(); ++n)
        d.lines.append(lineOfRow(entry->rowOfLine(n)));
    return d;
}

void Cg_GoodsInput::showDraft(const ReceiptNoticeDraft &d)
{
    for (int i = 0; i < ReceiptNoticeFieldCount; ++i)
        setHeaderValue(i, d.header.text[std::size_t(i)], d.header.tag[std::size_t(i)]);
    // Clearing first makes the draft replace the lines; without it they would be appended below
    // the old ones.
    entry->clearRows();
    for (const ReceiptNoticeLine &line : d.lines)
        showLine(entry->appendLine(), line);
    entry->PadGridRows();
    entry->UpdateAllTotals();
}

void Cg_GoodsInput::showOutcome(const BillOutcome &outcome)
{
    // The message and the focus are independent: an outcome without a message still moves the
    // focus. The focus is set after the message so that it stays where the operator has to correct
    // something.
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    switch (outcome.focus) {
    case BillOutcome::HeaderField:
        focusHeaderField(outcome.field);
        break;
    case BillOutcome::LineCell:
        focusLineCell(outcome.line, outcome.column);
        break;
    case BillOutcome::Grid:
        WglrGrid->setFocus(Qt::OtherFocusReason);
        break;
    case BillOutcome::NoFocus:
        break;
    }
}

// --------------------------------------------------------------- loading

void Cg_GoodsInput::applyOperatorRules()
{
    ctx_ = ReceiptNoticeContext::fromSession();
}

bool Cg_GoodsInput::loadDocument(qint64 id)
{
    const std::optional<ReceiptNoticeDraft> loaded = ReceiptNoticeStore(conn(), ctx_, kind_).load(id);
    // Nothing on the screen has been changed yet when the notice cannot be loaded.
    if (!loaded)
        return false;
    rowVer_ = loaded->rowVer;
    for (int i = 0; i < ReceiptNoticeFieldCount; ++i)
        setHeaderValue(i, loaded->header.text[std::size_t(i)], loaded->header.tag[std::size_t(i)]);
    NoCheck->setChecked(loaded->header.notCheck);
    // Lines are appended without clearing the grid, so it must already be empty when this is
    // called.
    for (const ReceiptNoticeLine &line : loaded->lines)
        showLine(entry->appendLine(), line);
    return true;
}

void Cg_GoodsInput::blankDocument()
{
    rowVer_ = 0;
    NoCheck->setChecked(false);
}

void Cg_GoodsInput::enableDocumentControls(bool editing)
{
    NoCheck->setEnabled(editing);
}

// --------------------------------------------------------------- header and lines

void Cg_GoodsInput::headerFieldChecked(int index)
{
    ReceiptNoticeStore store(conn(), ctx_, kind_);
    ReceiptNoticeDraft d = draft();
    // The index is tested before each fill, so only the order field tries an order and only the
    // plan field a plan. When no fill takes place the draft is dropped and the screen keeps its
    // contents, with the totals brought up to date.
    if ((index == RnFieldOrder && store.fillFromOrder(d)) || (index == RnFieldPlan && store.fillFromPlan(d)))
        showDraft(d);
    else
        entry->UpdateAllTotals();
}

CellCheck Cg_GoodsInput::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex;
    int index = -1;
    // The rules need all lines, not just this one, because a material may stand only once in a
    // notice. The call also sets index to this row's place in the list.
    QVector<ReceiptNoticeLine> lines = noticeLinesWithRow(*entry, row, index, [this](int r) { return lineOfRow(r); });
    const BillOutcome outcome = ReceiptNoticeLineRules(conn(), ctx_).checkCell(lines, index, code, noticeHeader());
    // Written back before the outcome is looked at, so whatever checkCell left in the line is
    // shown on a refusal too. Only this row is redrawn; a change to another line would not appear.
    showLine(row, lines[index]);
    if (outcome)
        return CellCheck::passed();
    // The outcome names a column by its layout code, which colOf turns into a grid column; -1 is
    // passed when it names none.
    return CellCheck::refused(outcome.message, outcome.column.isEmpty() ? -1 : entry->colOf(outcome.column));
}

// --------------------------------------------------------------- save, delete, states

bool Cg_GoodsInput::saveDocument()
{
    // Status "2" saves as a new notice and any other status as a change to the one with billId().
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    ReceiptNoticeDraft d = draft();
    const PurchaseOrderSaveRules layoutRules =
        purchaseOrderSaveRules(headerFields()->layout(), entry->layout, *WglrGrid);
    const BillOutcome outcome =
        ReceiptNoticeStore(conn(), ctx_, kind_)
            .save(d, mode, {layoutRules.header, layoutRules.columns}, [this](ReceiptNoticeDraft &current) {
                // The field checks may fill the notice from an order or a plan.
                if (!CheckHeaderFieldsForSave())
                    return false;
                // Read again because the checks may have rewritten the header and the grid; the
                // store would otherwise go on with the draft taken before them.
                current = draft();
                return true;
            });
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // The id, row version and number are taken over from the draft the store worked on. Without
    // the first two, the next draft() would carry the old id and version.
    rowVer_ = d.rowVer;
    setBillId(d.id);
    setHeaderValue(RnFieldNumber, d.header.t(RnFieldNumber));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

bool Cg_GoodsInput::documentEditable(qint64 id)
{
    const BillOutcome o = ReceiptNoticeStore(conn(), ctx_, kind_).checkEditable(id);
    if (!o)
        ShowMsg(o.message, MsgOk, o.icon);
    return o.ok;
}

DocumentWindow::DeleteResult Cg_GoodsInput::deleteDocument(qint64 id)
{
    const BillOutcome outcome = ReceiptNoticeStore(conn(), ctx_, kind_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    return DeleteResult::Refused;
}

bool Cg_GoodsInput::runStateAction(StateAction action)
{
    ReceiptNoticeStore store(conn(), ctx_, kind_);
    BillOutcome outcome;
    switch (action) {
    case StateAction::Audit:
        outcome = store.audit(billId());
        break;
    case StateAction::Unaudit:
        outcome = store.unaudit(billId());
        break;
    // Other actions return false without a message and without reaching the store.
    default:
        return false;
    }
    // The message is shown whether the action succeeded or not, and a silent outcome shows none.
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    // The notice is not reloaded here, so its version is counted on, for example from 3 to 4. This
    // relies on audit and unaudit each raising the stored version by exactly one.
    if (outcome)
        ++rowVer_;
    return outcome.ok;
}

// --------------------------------------------------------------- registration

QVector<ReceiptNoticeLine> noticeLinesWithRow(const EntryGrid &entry, int row, int &index,
                                              const std::function<ReceiptNoticeLine(int row)> &lineOfRow)
{
    QVector<ReceiptNoticeLine> lines;
    // Set to -1 first so that the test after the loop can tell whether the row was among the
    // counted lines.
    index = -1;
    for (int n = 1; n <= entry.lineCount(); ++n) {
        const int r = entry.rowOfLine(n);
        if (r == row)
            index = int(lines.size());
        lines.append(lineOfRow(r));
    }
    // A row that does not count as a line yet is added at the end, so index is valid on return.
    // With lines in rows 2 and 3, checking row 3 gives index 1 of two lines, and checking row 4
    // gives index 2 of three.
    if (index < 0) {
        index = int(lines.size());
        lines.append(lineOfRow(row));
    }
    return lines;
}

// Also registers the notice lists and receipt reports, so one call covers them all. The document
// window is made with the constructor's default parent and kind.
void registerReceiptNoticeWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_GoodsInputKind, [] { return new Cg_GoodsInput; });
    registerReceiptNoticeListWindows(registry);
    registerReceiptReportWindows(registry);
}

} // namespace ly
