/*
 * Runs the return notice window: it moves lines between the entry grid and ReceiptNoticeLine
 * values, and hands loading, saving and deleting to ReturnNoticeStore. Naming a source document
 * reads its header values and lines, merges them into the current draft and shows the result.
 * lineOfRow and showLine mirror each other, so what one writes the other must be able to read
 * back. Stores are built when needed from the session connection and ctx_, which
 * applyOperatorRules has to fill first.
 */
#include "purchasing/notices/ReturnNoticeWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeLineRules.h"
#include "purchasing/notices/ReturnNoticeList.h"
#include "purchasing/notices/ReturnNoticeStore.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// These columns are reached by grid position, not by code, and carry the keys and the batch flag
// that columnCodes leaves out.
constexpr int kColReceiptLine = 1; // "notice id:line" of the receipt notice line returned
constexpr int kColBatchFlag = 2;
constexpr int kColOrderLine = 3;

const QStringList &columnCodes()
{
    // Both directions of the row copy loop over this list, so a code missing here would be neither
    // shown nor read back.
    static const QStringList codes = {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                      QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                      QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("009")};
    return codes;
}

DocumentDescription returnNoticeDescription()
{
    DocumentDescription d = noticeDocumentDescription(returnNoticeKind(), RtFieldMaker, RtFieldChecker, RtFieldPosted);
    d.windowName = QStringLiteral("Cg_GoodsOutput");
    d.editorBecomesMaker = true;
    d.viewNeverAudits = true;
    d.enterTabLimit = 17;
    return d;
}

} // namespace

Cg_GoodsOutput::Cg_GoodsOutput(QWidget *parent)
    : NoticeWindow(returnNoticeDescription(), ReturnNoticeFieldCount,
                   // What returns against a receipt notice or an order goes back to its supplier.
                   {{RtFieldReceipt, RtFieldPlan, RtFieldOrder}, {RtFieldReceipt, RtFieldOrder}, RtFieldSupplier}, parent)
{
}

// --------------------------------------------------------------- the notice on screen

ReceiptNoticeLine Cg_GoodsOutput::lineOfRow(int row) const
{
    // Starts from an empty line, so whatever is not copied below keeps its default value.
    ReceiptNoticeLine line;
    for (const QString &code : columnCodes())
        line.setCell(code, entry->cell(row, code));
    // A cell of "812:3" gives receiptId 812 and receiptSubId 3. An empty cell gives 0 for both,
    // which showLine writes back as empty text.
    const QString receipt = WglrGrid->TextMatrix(row, kColReceiptLine);
    line.receiptId = receipt.section(u':', 0, 0).toLongLong();
    line.receiptSubId = receipt.section(u':', 1, 1).toInt();
    line.batchFlag = WglrGrid->TextMatrix(row, kColBatchFlag);
    readSourceLink(WglrGrid->TextMatrix(row, kColOrderLine), line);
    return line;
}

void Cg_GoodsOutput::showLine(int row, const ReceiptNoticeLine &line)
{
    for (const QString &code : columnCodes())
        entry->setCell(row, code, line.cell(code));
    WglrGrid->setTextMatrix(row, kColReceiptLine,
                            line.receiptId > 0 ? QStringLiteral("%1:%2").arg(line.receiptId).arg(line.receiptSubId)
                                               : QString());
    WglrGrid->setTextMatrix(row, kColBatchFlag, line.batchFlag);
    WglrGrid->setTextMatrix(row, kColOrderLine, sourceLinkText(line));
}

std::unique_ptr<NoticeStore> Cg_GoodsOutput::noticeStore()
{
    return std::make_unique<ReturnNoticeStore>(conn(), ctx_);
}

// --------------------------------------------------------------- loading

void Cg_GoodsOutput::applyOperatorRules()
{
    // This replaces the whole context, so it must come before priceDecimals is set, or that value
    // would be lost.
    ctx_ = ReceiptNoticeContext::fromSession();
    ctx_.priceDecimals = workedOutPriceDecimals(*entry, u"007", ctx_);
    // The source fields are checked with the program's own statements, in new
    // and edit state alike; the rows' texts stay as installed.
    for (int field : {int(RtFieldReceipt), int(RtFieldPlan), int(RtFieldOrder)}) {
        EntryField *f = LrText(field);
        if (!f)
            continue;
        // Works on a copy: settings not assigned below stay as they were, and nothing changes in
        // the field until applyFieldLayout.
        FieldLayout layout = f->fieldLayout();
        layout.check = ContentCheck::Exists;
        layout.judgeBase = returnSourceCheck(field).sql;
        layout.shows = FieldShows::Name;
        // The last branch of these three choices stands for the order, so a further field added to
        // the loop would silently get the order's table and columns.
        layout.judgeTable = field == RtFieldReceipt ? QStringLiteral("Cg_PurReciptMain")
                            : field == RtFieldPlan  ? QStringLiteral("Cg_PurPlanMain")
                                                    : QStringLiteral("Cg_OrderFormMain");
        layout.codeColumn = field == RtFieldReceipt ? QStringLiteral("PurReciptMainID")
                            : field == RtFieldPlan  ? QStringLiteral("PurPlanMainID")
                                                    : QStringLiteral("OrderFormMainID");
        layout.nameColumn = field == RtFieldReceipt ? QStringLiteral("PurReciptNum")
                            : field == RtFieldPlan  ? QStringLiteral("PurPlanNum")
                                                    : QStringLiteral("OrderFormNum");
        f->applyFieldLayout(layout);
    }
}

DocumentWindow::DocumentShowing Cg_GoodsOutput::readDocument(qint64 id)
{
    std::optional<ReceiptNoticeDraft> loaded = ReturnNoticeStore(conn(), ctx_).load(id);
    if (!loaded)
        return {};
    // The draft is moved into the returned function, which can then show it after this method has
    // ended, without another read.
    return [this, loaded = std::move(*loaded)] { showLoaded(loaded); };
}

// --------------------------------------------------------------- header and lines

void Cg_GoodsOutput::headerFieldChecked(int index)
{
    fillFromSourceField(index, [this, index] {
        // A blank or non-numeric tag converts to 0, so an emptied source field fills nothing and
        // only the totals are updated.
        const long long id = headerTag(index).trimmed().toLongLong();
        if ((index == RtFieldReceipt || index == RtFieldPlan || index == RtFieldOrder) && id > 0) {
            if (const std::optional<ReturnSourceFill> fill = readReturnSource(conn(), index, id)) {
                // The fill is laid over the draft now on screen, so header fields it does not name
                // keep what the operator entered, while the lines are replaced.
                ReceiptNoticeDraft d = draft();
                applyReturnSource(d, *fill);
                showDraft(d);
                return;
            }
        }
        entry->UpdateAllTotals();
    });
}

BillOutcome Cg_GoodsOutput::checkNoticeCell(QVector<ReceiptNoticeLine> &lines, int index, const QString &code)
{
    return checkReturnNoticeCell(conn(), ctx_, lines, index, code);
}

// --------------------------------------------------------------- delete

DocumentWindow::DeleteResult Cg_GoodsOutput::deleteDocument(qint64 id)
{
    const BillOutcome outcome = ReturnNoticeStore(conn(), ctx_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    // Gone is reported apart from other refusals so that the caller can tell a vanished notice
    // from one that still exists but may not be deleted.
    return outcome.refusal == BillOutcome::Refusal::Gone ? DeleteResult::Gone : DeleteResult::Refused;
}

// --------------------------------------------------------------- registration

void registerReturnNoticeWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_GoodsOutputKind, [] { return new Cg_GoodsOutput; });
    registerReturnNoticeListWindows(registry);
}

} // namespace ly
