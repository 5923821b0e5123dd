/*
 * Carries the life of one document in the window: blanking, starting, editing, deleting,
 * abandoning, loading, saving and printing it, steered by the settings in desc_. The actions share
 * the current id, the row version, the navigation list nav_ with its position navPos_, and an
 * operation status that is set together with a toolbar state. LoadBill fills the window or leaves
 * it blank, and AbandonBill returns to the list through it. Saving and deleting requery the
 * navigation afterwards, and a failure there is told apart from a failure of the save or delete
 * itself.
 */
#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "print/DocumentPrinting.h"
#include "templates/ListWindow.h"
#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "widgets/Twips.h"

#include <utility>

#include <QLabel>

namespace ly {

using namespace documentwindow;

// --------------------------------------------------------------- documents

void DocumentWindow::BlankWindow()
{
    // The id is not touched here, so callers that drop a document call setBillId(0) first. Without
    // that the empty fields would still belong to the old id.
    loadedRowVersion_ = -1;
    if (header_)
        for (EntryField *f : header_->fields())
            f->clearValue();
    if (desc_.hasLines)
        entry->BlankGrid();
    blankDocument();
}

void DocumentWindow::NewBill()
{
    if (!granted(desc_.rightEdit) || !mayStartNew())
        return;
    // The status and the toolbar state change in pairs throughout: 2 with 20 here, 3 with 30 in
    // EditBill, 1 with 10 on the way back to browsing.
    setOperStatus(QStringLiteral("2"));
    SetToolbarState(QStringLiteral("20"));
    setBillIdText(QString());
    loadedRowVersion_ = -1;
    if (header_)
        for (EntryField *f : header_->fields())
            f->clearValue();
    // Maker and checker are set before newDocumentDefaults, which can therefore replace them. The
    // number and date come after it and win over whatever it put in those fields.
    setHeaderValue(desc_.makerField, login().Str_OperatorName);
    setHeaderValue(desc_.checkerField, QString());
    newDocumentDefaults();
    // A preview: the save takes the number that is free then.
    if (desc_.numberField >= 0 && desc_.previewNumberAtNew)
        setHeaderValue(desc_.numberField,
                       NextBillNumber(conn(), desc_.numberingCode.isEmpty() ? desc_.billCode : desc_.numberingCode,
                                      NumberTake::Preview)
                           .number);
    if (desc_.dateField >= 0)
        setHeaderValue(desc_.dateField, login().Dat_BusinessDate.toString(u"yyyy-MM-dd"));
    if (desc_.hasLines)
        entry->BlankGrid();
    blankDocument();
    // A negative newEntryFocusField falls back to the date field. A field that is absent or
    // disabled leaves the focus where it was.
    if (EntryField *f = LrText(desc_.newEntryFocusField >= 0 ? desc_.newEntryFocusField : desc_.dateField);
        f && f->isEnabled())
        f->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::EditBill()
{
    if (!granted(desc_.rightEdit))
        return;
    // Without a current document the call ends silently; an audited one has already been reported
    // by documentEditable. The status changes only after both checks, so a refusal leaves the
    // window browsing.
    if (billId() == 0 || !CheckBillEditable())
        return;
    setOperStatus(QStringLiteral("3"));
    SetToolbarState(QStringLiteral("30"));
    if (desc_.editorBecomesMaker)
        setHeaderValue(desc_.makerField, login().Str_OperatorName);
}

bool DocumentWindow::CheckBillEditable() { return documentEditable(billId()); }

bool DocumentWindow::documentEditable(qint64 id)
{
    // Asks the database rather than the screen, because the audit may have been made elsewhere
    // since the document was loaded. The message is shown here, so callers just return on false.
    if (documentAudited(conn(), desc_.headerTable, desc_.idColumn, desc_.checkerColumn, id)) {
        ShowMsg(kAuditedNoChange, MsgOk, IconInformation);
        return false;
    }
    return true;
}

void DocumentWindow::DeleteBill()
{
    if (!granted(desc_.rightEdit))
        return;
    const qint64 id = billId();
    if (id == 0 || !mayAskToDelete(id))
        return;
    if (ShowMsg(QStringLiteral("请确认是否删除当前单据?"), MsgOkCancel, IconQuestion) != ResultOk)
        return;
    // Checked after the question, since the document can be audited while the box stands open. An
    // audit that comes later still is reported by deleteDocument as Refused.
    if (!CheckBillEditable())
        return;
    const DeleteResult result = deleteDocument(id);
    if (result == DeleteResult::Refused)
        return;
    // Gone skips this flag, as this window deleted nothing, but it goes on below like Deleted
    // because the document must leave the screen either way.
    if (result == DeleteResult::Deleted)
        Bl_BillChanged = true;
    // The document is gone: nothing of it stays, whatever the reads after
    // the delete meet. The neighbour shown next is one still there: another
    // workstation may have removed the next or the previous document meanwhile.
    const QVector<qint64> before = nav_;
    // The position may stand one past the end, so it is capped at the size. With 11, 12, 13 and 12
    // deleted at position 1, the search tries 13 first and then 11; if the requeried list is 11,
    // 13, then 13 is shown at index 1.
    const int at = int(std::min<qsizetype>(navPos_, before.size()));
    setBillId(0);
    try {
        requeryNavigation();
        qint64 neighbour = 0;
        for (int i = at + 1; i < before.size() && neighbour == 0; ++i)
            if (nav_.contains(before.at(i)))
                neighbour = before.at(i);
        for (int i = at - 1; i >= 0 && neighbour == 0; --i)
            if (nav_.contains(before.at(i)))
                neighbour = before.at(i);
        if (neighbour != 0)
            showAtPosition(int(nav_.indexOf(neighbour)));
    } catch (const std::exception &) {
        // Told as what it is: the delete is on file.
        nav_.removeAll(id);
        ShowMsg(committedButUnread(Committed::Deleted), MsgOk, IconInformation);
    }
    // The id was zeroed before the requery, so zero here means that no neighbour got loaded,
    // whether none was left or a read failed.
    if (billId() == 0) {
        navPos_ = int(nav_.size());
        BlankWindow();
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    }
}

DocumentWindow::DeleteResult DocumentWindow::deleteDocument(qint64 id)
{
    DocumentDelete outcome;
    try {
        outcome = deleteUnauditedDocument(conn(), desc_.headerTable, desc_.lineTable, desc_.idColumn,
                                          desc_.checkerColumn, id);
    } catch (const std::exception &e) {
        ShowMsg(documentFailureMessage(e, kDeleteFailed), MsgOk, IconStop);
        return DeleteResult::Refused;
    }
    switch (outcome) {
    case DocumentDelete::Gone:
        ShowMsg(kVanished, MsgOk, IconInformation);
        return DeleteResult::Gone;
    case DocumentDelete::Audited:
        ShowMsg(kAuditedNoChange, MsgOk, IconInformation);
        return DeleteResult::Refused;
    case DocumentDelete::Deleted:
        break;
    }
    return DeleteResult::Deleted;
}

void DocumentWindow::AbandonBill()
{
    {
        entry->Bl_GridGuard = true;
        entry->Bl_EditorGuard = true;
        entry->HideCellEditors();
        entry->Bl_GridGuard = false;
        entry->Bl_EditorGuard = false;
    }
    // The input is dropped whatever the read meets: a read that fails leaves
    // a blank window, never the dropped input shown as a stored document.
    const auto browse = [this] {
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    };
    // An empty list or a position past the end, such as 3 in a list of three, has no document to
    // return to. A position of -1, which LoadBill can leave after dropping the first entry, is
    // raised to 0 below.
    if (nav_.isEmpty() || navPos_ >= nav_.size()) {
        setBillId(0);
        BlankWindow();
    } else {
        try {
            LoadBill(nav_.at(std::max(navPos_, 0)));
        } catch (...) {
            // The window is put into browsing before the exception goes on, so the caller's
            // handling of it does not meet a window still in input state.
            setBillId(0);
            BlankWindow();
            browse();
            throw;
        }
    }
    browse();
}

void DocumentWindow::LoadBill(qint64 id)
{
    // Read first: a read that fails has changed nothing on screen.
    DocumentShowing show = id != 0 ? readDocument(id) : DocumentShowing{};
    // Id 0 comes here too and blanks the window without a message. The exchange uses up
    // Bl_LoadRefusalTold, so a refusal already told silences this one message and not the next.
    if (!show) {
        // A document removed meanwhile leaves nothing of another one on screen.
        if (id != 0 && !std::exchange(Bl_LoadRefusalTold, false))
            ShowMsg(desc_.vanishedMessage.isEmpty() ? kVanished : desc_.vanishedMessage, MsgOk, IconInformation);
        if (const qsizetype at = nav_.indexOf(id); id != 0 && desc_.dropVanishedFromNavigation && at >= 0) {
            // Paging goes on in the direction it came: the position stands
            // next to the gap, on the side already seen.
            nav_.remove(at);
            // With 11, 12, 13 and 12 gone from index 1, paging back leaves the position at 1, on
            // 13, and the next step back reaches 11. Paging forward leaves it at 0, on 11, and the
            // next step reaches 13.
            navPos_ = navBackward_ ? int(at) : int(at) - 1;
        }
        setBillId(0);
        BlankWindow();
        SetAuditButtons();
        SetOpenCloseButtons();
        return;
    }
    try {
        if (desc_.hasLines) {
            WglrGrid->setRedraw(false);
            entry->HideCellEditors();
            entry->clearRows();
        }
        // A field the copy's showing leaves as it stood confirms nothing more.
        clearConfirmed();
        // The old row version goes and the new id is in place before show runs, so nothing it does
        // can pair the new document with the previous one's version.
        loadedRowVersion_ = -1;
        setBillId(id);
        show();
        if (desc_.hasLines) {
            entry->PadGridRows();
            entry->UpdateAllTotals();
            entry->Bl_CellChecked = true;
            entry->Bl_RowChecked = true;
            // Redraw was switched off for the fill and must come back on both paths, here and in
            // the handler below; otherwise the grid would stay frozen.
            WglrGrid->setRedraw(true);
        }
    } catch (...) {
        // Half of a document is none: the window is left blank.
        if (desc_.hasLines)
            WglrGrid->setRedraw(true);
        setBillId(0);
        BlankWindow();
        SetAuditButtons();
        SetOpenCloseButtons();
        throw;
    }
    SetAuditButtons();
    SetOpenCloseButtons();
}

bool DocumentWindow::SaveBill()
{
    // On false nothing else changes: the status, the confirmations and the input stay as they are
    // for another attempt.
    if (!saveDocument())
        return false;
    // The window is not read again after a save: what it confirmed is
    // stored now, and the next save confirms only what is entered after.
    clearConfirmed();
    Bl_BillChanged = true;
    setOperStatus(QStringLiteral("1"));
    SetToolbarState(QStringLiteral("10"));
    // The document is committed: a failure to read the navigation set again
    // is told as what it is, never as a failed save.
    try {
        requeryNavigation();
    } catch (const std::exception &) {
        // The old list may no longer match the stored documents, so it is emptied; AbandonBill
        // then finds no position to load and blanks the window.
        nav_.clear();
        navPos_ = 0;
        ShowMsg(committedButUnread(Committed::Saved), MsgOk, IconInformation);
    }
    return true;
}

// --------------------------------------------------------------- hooks' defaults

CellCheck DocumentWindow::checkGridCell(int, int) { return CellCheck::passed(); }

void DocumentWindow::recalcRow(int, int) {}

void DocumentWindow::headerFieldAction(int) {}

void DocumentWindow::headerFieldChecked(int) {}

// True with the text left as the caller passed it: by default a lookup neither objects nor changes
// anything.
bool DocumentWindow::headerLookupText(int, QString &) { return true; }

StoredQuery DocumentWindow::headerLookupQuery(int) { return {}; }

void DocumentWindow::extraToolbarAction(const QString &) {}

bool DocumentWindow::takeSaveOutcome(const BillOutcome &outcome, qint64 id, long long rowVersion)
{
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // SaveBill does not read the document again, so the id and row version taken here are what the
    // window goes on with. A failed outcome leaves both untouched.
    setBillId(id);
    setLoadedRowVersion(rowVersion);
    return true;
}

void DocumentWindow::tellSaved(const BillOutcome &outcome)
{
    ShowMsg(outcome.message, MsgOk, IconInformation);
}

DocumentWindow::DeleteResult DocumentWindow::deleteOutcome(const BillOutcome &outcome, const QString &vanished)
{
    if (outcome)
        return DeleteResult::Deleted;
    tellOutcome(outcome);
    // Gone is recognised by comparing message texts, so the vanished text passed in must be
    // exactly the one the outcome carries; any other wording counts as Refused.
    return outcome.message == vanished ? DeleteResult::Gone : DeleteResult::Refused;
}

bool DocumentWindow::tellOutcome(const BillOutcome &outcome)
{
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    // Only a refusal that was really shown sets the flag. One without a message leaves it alone,
    // and so does a success that carries a message.
    if (!outcome.ok && !outcome.message.isEmpty())
        refusalTold_ = true;
    return outcome.ok;
}

void DocumentWindow::showOutcome(const BillOutcome &outcome)
{
    // The message comes before the focus change, so that the focus lands in the field or cell once
    // the box has been answered.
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

bool DocumentWindow::confirmPrint() const
{
    // No configured question means consent. Otherwise only ResultCancel stops the printing.
    return desc_.printQuestion.isEmpty() || ShowMsg(desc_.printQuestion, MsgOkCancel, IconQuestion) != ResultCancel;
}

void DocumentWindow::printDocument(const QString &key)
{
    DocumentPrinting *printing = DocumentPrinting::installed();
    // Without an installed printing service the request ends silently.
    if (!printing)
        return;
    DocumentPrintRequest r;
    r.entryGrid = desc_.hasLines ? WglrGrid : nullptr;
    if (header_)
        for (EntryField *f : header_->fields())
            r.fieldTexts.insert(f->fieldIndex(), f->text());
    r.title = design.billTitle;
    r.titleWidth = pixelsToTwips(Lab_Title->width());
    r.gridCode = design.gridCode;
    r.textGroupCode = design.textGroupCode;
    r.reportCode = design.printCode;
    // Only the key dy sets printNow; every other key passes the same request with it false.
    r.printNow = key == u"dy";
    printing->print(r, this);
}

// --------------------------------------------------------------- grid

bool DocumentWindow::FinishCellEdit() { return desc_.hasLines ? entry->FinishCellEdit() : true; }

void DocumentWindow::AddRow()
{
    if (desc_.hasLines)
        entry->AddRow();
}

void DocumentWindow::DeleteRow()
{
    if (!desc_.hasLines)
        return;
    entry->DeleteRow();
}

void DocumentWindow::UpdateColumnTotal(int col) { entry->UpdateColumnTotal(col); }

} // namespace ly
