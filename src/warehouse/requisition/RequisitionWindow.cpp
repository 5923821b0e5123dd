/*
 * Connects the shared document window to the requisition's store and line rules. Header fields and
 * grid rows are copied into a RequisitionDraft for saving, and a loaded draft is copied back into
 * them. Deleting, auditing and the editability check go straight to a RequisitionStore built for
 * that one call. All of these use ctx_, which applyOperatorRules fills, so that has to run before
 * any of them.
 */
#include "warehouse/requisition/RequisitionWindow.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "warehouse/posting/WarehouseWindowSteps.h"
#include "warehouse/requisition/RequisitionLineRules.h"
#include "widgets/GridLayout.h"
#include "widgets/LayoutSaveRules.h"

namespace ly {

namespace {

// Asked of the session at each use, so the window never holds on to a connection.
Connection &conn() { return Session::current().DataConnect(); }

// Tells the shared frame which tables, view and rights belong to the requisition, and which header
// fields hold its number, date, maker and checker.
DocumentDescription requisitionDescription()
{
    DocumentDescription d = simpleDocumentDescription(
        {.windowName = QStringLiteral("KF_FrmIssueApply"), .billCode = kRequisitionBillCode,
         .rightEdit = kRightRequisitionEdit, .rightCheck = kRightRequisitionCheck,
         .headerTable = QStringLiteral("Kf_IssueMain"), .lineTable = QStringLiteral("Kf_IssueSub"),
         .idColumn = QStringLiteral("IssueMainId"), .dateColumn = QStringLiteral("BillDate"),
         .view = QStringLiteral("KF_V_IssueApply")},
        {.number = ReqFieldNumber, .date = ReqFieldDate, .maker = ReqFieldMaker, .checker = ReqFieldChecker});
    d.viewNeverAudits = true;
    d.editorBecomesMaker = true;
    d.enterTabLimit = 7;
    d.newEntryFocusField = ReqFieldWarehouse;
    return d;
}

// Built from the layouts the window has at the moment of saving, so the store checks the fields
// and columns as this window defines them.
RequisitionSaveRules saveRules(const TextInputLayout &fields, const GridLayout &grid)
{
    return {headerFieldRules(fields), lineColumnRules(grid)};
}

} // namespace

KF_FrmIssueApply::KF_FrmIssueApply(QWidget *parent) : DocumentWindow(requisitionDescription(), parent)
{
    // The cost object and the project show names; their codes stand beside them.
    entry->keepCodeIn(QStringLiteral("008"), QStringLiteral("901"));
    entry->keepCodeIn(QStringLiteral("009"), QStringLiteral("902"));
    // The condition is the same one RequisitionLineRules uses when it looks a material up. If one
    // changes, the other has to follow, or a material could pass one check and fail the other.
    entry->confirmKeptIn(QStringLiteral("001"), [] { return lineMaterialRule(QStringLiteral("stopflag = 0")); });
    entry->confirmKeptIn(QStringLiteral("008"), costObjectRule);
    entry->confirmKeptIn(QStringLiteral("009"), projectRule);
}

// The context is read here and not in the constructor. Until this has run, ctx_ is a default one
// without the session's operator.
void KF_FrmIssueApply::applyOperatorRules()
{
    ctx_ = RequisitionContext::fromSession();
    // The layout's check knows every warehouse; a warehouse typed by hand is
    // taken only among the operator's, as the lookup offers them.
    if (EntryField *f = LrText(ReqFieldWarehouse))
        limitToOperatorWarehouses(*f);
    // Every lookup from a cell is asked within the header's warehouse.
    entry->lookupQuery = [this](int col) {
        // The warehouse code is read when the lookup opens, so a warehouse changed in the header
        // counts for the next lookup. The column's own layout names the help it uses.
        return GetHelpFilter(conn(), entry->layout.col(col).Texts.Help_Code.trimmed(), QStringLiteral("whcode"),
                             headerTag(ReqFieldWarehouse).trimmed());
    };
}

// New entry goes through the business date's requisitions of the operator's
// warehouses, as his list shows them.
QVector<qint64> KF_FrmIssueApply::navigationIds(OpenMode mode)
{
    // The other modes keep the frame's own list of documents.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    return navigationIdsOf(conn(),
                           QStringLiteral("SELECT IssueMainId FROM Kf_IssueMain WHERE BillDate = ? ORDER BY IssueMainId"),
                           {Session::current().ctx.Dat_BusinessDate});
}

// Gives an empty query for a field that is absent or has no code lookup. For the others the lookup
// is filtered by the operator's code.
StoredQuery KF_FrmIssueApply::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    if (!f || f->fieldLayout().lookupKind != LookupKind::CodeLookup)
        return {};
    return GetHelpFilter(conn(), f->fieldLayout().helpCode, QStringLiteral("czybm"),
                         Session::current().ctx.Str_OperatorCode);
}

// Reads the row through the same column codes that showLine writes, so a line can be read, changed
// and put back. A column missing from that list would not make the trip.
RequisitionLine KF_FrmIssueApply::lineOfRow(int row) const
{
    RequisitionLine line;
    readLineCells(row, line, requisitionColumnCodes());
    return line;
}

void KF_FrmIssueApply::showLine(int row, const RequisitionLine &line)
{
    showLineCells(row, line, requisitionColumnCodes());
}

// The id and the row version loaded with it travel along, so the store knows which requisition,
// and which state of it, the window's values belong to.
RequisitionDraft KF_FrmIssueApply::draft() const
{
    RequisitionDraft d;
    d.id = billId();
    d.rowVersion = loadedRowVersion();
    readHeaderFields(d.header, RequisitionFieldCount);
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

// Works in two steps: the requisition is read now, and the returned function puts it on the screen
// later. Nothing in the header or grid changes here, and a requisition that is gone gives an empty
// function.
DocumentWindow::DocumentShowing KF_FrmIssueApply::readDocument(qint64 id)
{
    RequisitionStore store(conn(), ctx_);
    std::optional<RequisitionDraft> loaded = store.load(id);
    if (!loaded) {
        // Told in the requisition's own words; the frame then blanks the window.
        ShowMsg(kRequisitionVanishedMessage, MsgOk, IconInformation);
        Bl_LoadRefusalTold = true;
        return {};
    }
    // The draft is moved into the function because it has to outlive this call. Each header field
    // gets its text and the code behind it, and each line gets a newly appended row.
    return [this, loaded = std::move(*loaded)] {
        setLoadedRowVersion(loaded.rowVersion);
        for (int i = 0; i < RequisitionFieldCount; ++i)
            setHeaderValue(i, loaded.header.fieldText(i), loaded.header.fieldTag(i));
        for (const RequisitionLine &line : loaded.lines)
            showLine(entry->appendLine(), line);
    };
}

bool KF_FrmIssueApply::saveDocument()
{
    // A loaded requisition's warehouse passed no typed check: the save asks
    // for the operator's right on it too.
    if (EntryField *f = LrText(ReqFieldWarehouse); f && !keepsOperatorWarehouse(*f, headerTag(ReqFieldWarehouse)))
        return false;
    // Status "2" means a new entry; every other status saves as an edit.
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    // Not const, because the save writes into the draft: the id, row version, number and maker are
    // read from it afterwards.
    RequisitionDraft d = draft();
    RequisitionStore store(conn(), ctx_);
    const BillOutcome outcome = store.save(d, mode, saveRules(headerFields()->layout(), entry->layout),
                                           fieldChecksRedrafting<RequisitionDraft>(this));
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // Reached only after an accepted save, so a refused one leaves the number and maker on the
    // screen as they were.
    setHeaderValue(ReqFieldNumber, d.header.fieldText(ReqFieldNumber));
    setHeaderValue(ReqFieldMaker, d.header.fieldText(ReqFieldMaker));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult KF_FrmIssueApply::deleteDocument(qint64 id)
{
    return deleteOutcome(RequisitionStore(conn(), ctx_).remove(id), kRequisitionVanishedMessage);
}

bool KF_FrmIssueApply::documentEditable(qint64 id)
{
    return tellOutcome(RequisitionStore(conn(), ctx_).checkEditable(id));
}

bool KF_FrmIssueApply::runStateAction(StateAction action)
{
    // Other actions are turned down before the right is checked, so they cause no rights message.
    // Audit and unaudit need the same right.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    if (!CheckRight(kRightRequisitionCheck, ctx_.operatorCode.trimmed(), RightCheckAndLog, true, true))
        return false;
    RequisitionStore store(conn(), ctx_);
    return tellOutcome(action == StateAction::Audit ? store.audit(billId()) : store.unaudit(billId()));
}

CellCheck KF_FrmIssueApply::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    // A copy of the row is checked, so a refusal leaves the grid untouched and only an accepted
    // line is shown again, with its dependent cells filled.
    RequisitionLine line = lineOfRow(row);
    // A cost object or project the cell keeps is checked by its code.
    if (const std::optional<QString> kept = entry->keptCode(row, col))
        line.setCell(code, *kept);
    // With a kept code put in place of the shown name, two projects of the same name stay apart,
    // since the lookup prefers the code match.
    const BillOutcome outcome = RequisitionLineRules(conn(), ctx_).checkCell(line, code);
    if (!outcome)
        return CellCheck::refused(outcome.message);
    showLine(row, line);
    return CellCheck::passed();
}

void registerRequisitionWindow(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmIssueApplyKind, [] { return new KF_FrmIssueApply; });
}

} // namespace ly
