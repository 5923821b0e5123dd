/*
 * Carries what the notice windows have in common: screen content becomes a ReceiptNoticeDraft,
 * goes to the store that noticeStore supplies, and the result is shown or refused. Line content
 * passes through lineOfRow, showLine and checkNoticeCell, so this code needs no knowledge of
 * single columns. The functions at the end build the document description and turn a line's order
 * link into text and back.
 */
#include "purchasing/notices/NoticeWindow.h"

#include "core/MessageSeam.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/orders/PurchaseOrderStore.h"

namespace ly {

// The field count bounds both reading and showing the header, so it has to cover every field of
// the notice's header.
NoticeWindow::NoticeWindow(const DocumentDescription &desc, int fieldCount, SourceFieldsShown sources,
                           QWidget *parent)
    : DocumentWindow(desc, parent), fieldCount_(fieldCount), sources_(std::move(sources))
{
    confirmPurchasableMaterials(*entry);
}

ReceiptNoticeHeader NoticeWindow::noticeHeader() const
{
    return shownHeader<ReceiptNoticeHeader>(*this, fieldCount_);
}

ReceiptNoticeDraft NoticeWindow::draft() const
{
    ReceiptNoticeDraft d;
    d.id = billId();
    d.rowVer = loadedRowVersion();
    d.header = noticeHeader();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

void NoticeWindow::showHeader(const ReceiptNoticeHeader &h)
{
    showHeaderFields(*this, h, fieldCount_);
}

// For a notice read from the database: unlike showDraft it also records the row version, which
// draft() later sends with a save.
void NoticeWindow::showLoaded(const ReceiptNoticeDraft &d)
{
    setLoadedRowVersion(d.rowVer);
    showHeader(d.header);
    appendShownLines(*this, d.lines, [this](int row, const ReceiptNoticeLine &line) { showLine(row, line); });
}

void NoticeWindow::showDraft(const ReceiptNoticeDraft &d)
{
    showHeader(d.header);
    replaceShownLines(*this, d.lines, [this](int row, const ReceiptNoticeLine &line) { showLine(row, line); });
}

void NoticeWindow::enableDocumentControls(bool editing) { sources_.stateChanged(*this, editing); }

CellCheck NoticeWindow::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex;
    const BillOutcome outcome = checkRowLine<ReceiptNoticeLine>(
        *entry, row, code, [this](int r) { return lineOfRow(r); },
        [this](int r, const ReceiptNoticeLine &line) { showLine(r, line); },
        [&](QVector<ReceiptNoticeLine> &lines, int index) { return checkNoticeCell(lines, index, code); });
    if (outcome)
        return CellCheck::passed();
    // A refusal may name another column than the one checked; its layout code is turned into a
    // grid column here, and -1 stands for no column named.
    return CellCheck::refused(outcome.message, outcome.column.isEmpty() ? -1 : entry->colOf(outcome.column));
}

bool NoticeWindow::saveDocument()
{
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    ReceiptNoticeDraft d = draft();
    const PurchaseOrderSaveRules layoutRules =
        purchaseOrderSaveRules(headerFields()->layout(), entry->layout, *WglrGrid);
    // The store lives only until this statement ends; the outcome is kept by value and the draft
    // belongs to this method, so both can be used below.
    const BillOutcome outcome =
        noticeStore()->save(d, mode, {layoutRules.header, layoutRules.columns}, fieldChecksRedrafting<ReceiptNoticeDraft>(this));
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // Taken from the description, so the number goes back to the right field without naming either
    // kind's field list.
    const int numberField = description().numberField;
    setLoadedRowVersion(d.rowVer);
    setBillId(d.id);
    setHeaderValue(numberField, d.header.t(numberField));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

bool NoticeWindow::documentEditable(qint64 id)
{
    const BillOutcome o = noticeStore()->checkEditable(id);
    if (!o)
        ShowMsg(o.message, MsgOk, o.icon);
    return o.ok;
}

// Both kinds of notice are kept in Cg_PurReciptMain, so the bill code is needed beside the
// business date to page through one kind only. The values stand in the order of the two
// placeholders.
QVector<qint64> NoticeWindow::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // Read within his range, as every navigation is (pagedIds).
    return newEntryNavigationIds(QStringLiteral("PurReciptDate = ? AND BillCode = ?"),
                                 {Session::current().ctx.Dat_BusinessDate, description().billCode});
}

bool NoticeWindow::runStateAction(StateAction action)
{
    const std::unique_ptr<NoticeStore> store = noticeStore();
    BillOutcome outcome;
    switch (action) {
    case StateAction::Audit:
        outcome = store->audit(billId());
        break;
    case StateAction::Unaudit:
        outcome = store->unaudit(billId());
        break;
    // Other actions are reported as not done, without a message or a call to the store.
    default:
        return false;
    }
    return tellOutcome(outcome);
}

// Both kinds keep the date and the number in their first two fields.
static_assert(int(RnFieldDate) == int(RtFieldDate) && int(RnFieldNumber) == int(RtFieldNumber));

DocumentDescription noticeDocumentDescription(const NoticeKind &kind, int makerField, int checkerField,
                                              int postedField)
{
    // The Rn number and date fields serve both kinds; the assertion above stops the build if the
    // two lists ever part. Maker, checker and posted fields come from the caller instead.
    DocumentDescription d = purchaseDocumentDescription(
        {QString(), kind.billCode, QStringLiteral("Cg_PurReciptMain"), QStringLiteral("Cg_PurReciptSub"),
         QStringLiteral("PurReciptMainID"), QStringLiteral("PurReciptDate"), QStringLiteral("Cg_V_PurRecipt"),
         RnFieldNumber, RnFieldDate, makerField, checkerField, kind.editRight, kind.checkRight});
    d.postedField = postedField;
    d.toolbar = documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")});
    return d;
}

QString sourceLinkText(const ReceiptNoticeLine &line)
{
    if (line.sourceMaterial.isEmpty())
        return {};
    return QStringLiteral("%1:%2").arg(std::max(line.orderSubId, 0)).arg(line.sourceMaterial);
}

void readSourceLink(const QString &text, ReceiptNoticeLine &line)
{
    // Splits at the first colon only, so a material containing one stays whole: "12:A:1" gives 12
    // and "A:1". Empty text gives 0 and no material, matching what sourceLinkText writes for a
    // line without a link.
    line.orderSubId = text.section(u':', 0, 0).toInt();
    line.sourceMaterial = text.section(u':', 1);
}

} // namespace ly
