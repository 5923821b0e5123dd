/*
 * Ties the receipt notice form to the store and the line rules, doing no checking or computing of
 * its own. The operator rules fill ctx_ from the session; stores and rules are then built for one
 * call at a time from the connection and ctx_, with kind_ for the stores. Grid rows travel out
 * through lineOfRow and back through showLine, and the two must stay mirror images. A successful
 * save hands the stored line numbers back to the rows, so that the next save starts from them.
 */
#include "purchasing/notices/ReceiptNoticeWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeLineRules.h"
#include "purchasing/notices/ReceiptNoticeList.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/reports/ReceiptReportWindows.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "widgets/Help.h"
#include "widgets/Twips.h"

#include <QCheckBox>

namespace ly {

namespace {

// Asks the session for its connection on each call, so no reference to it is kept in the window.
Connection &conn() { return Session::current().DataConnect(); }

// The hidden working column left of the layout's first column.
constexpr int kColOrderLine = 1;

// Column codes "001" to "016", three digits padded with zeros: 1 gives "001", 16 gives "016".
// Built on first use and shared by lineOfRow and showLine, so both cover the same cells.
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

// The window name follows the bill code: "1104" gives Cg_GoodsInput, another code Cg_GoodsOutput.
DocumentDescription noticeDescription(const NoticeKind &kind)
{
    DocumentDescription d = noticeDocumentDescription(kind, RnFieldMaker, RnFieldChecker, RnFieldPosted);
    d.windowName = kind.billCode == u"1104" ? QStringLiteral("Cg_GoodsInput") : QStringLiteral("Cg_GoodsOutput");
    d.enterTabLimit = 15;
    return d;
}

} // namespace

// The base class is built before kind_ is set, so the description is made from the parameter;
// reading the member there would read it uninitialised.
Cg_GoodsInput::Cg_GoodsInput(QWidget *parent, const NoticeKind &kind)
    : NoticeWindow(noticeDescription(kind), ReceiptNoticeFieldCount,
                   // A notice from an order moves the order's arrived totals: the supplier is the order's.
                   {{RnFieldPlan, RnFieldOrder}, {RnFieldOrder}, RnFieldSupplier}, parent),
      kind_(kind)
{
    NoCheck = new QCheckBox(QStringLiteral("免检"), this);
    NoCheck->setObjectName(QStringLiteral("NoCheck"));
    NoCheck->move(twipsToPixels(12100), twipsToPixels(2820));
    // Starts locked; enableDocumentControls opens it for editing.
    NoCheck->setEnabled(false);
    if (kind.helpContext != 0)
        setHelpContext(this, kind.helpContext);
}

// --------------------------------------------------------------- the notice on screen

ReceiptNoticeLine Cg_GoodsInput::lineOfRow(int row) const
{
    // Gathers a line from three places: the visible cells, the source link in the hidden column
    // and the stored line number in the row's data. Empty row data reads as 0.
    ReceiptNoticeLine line;
    for (const QString &code : columnCodes())
        line.setCell(code, entry->cell(row, code));
    readSourceLink(WglrGrid->TextMatrix(row, kColOrderLine), line);
    line.storedSubId = WglrGrid->RowData(row).toLongLong();
    return line;
}

// Writes back what lineOfRow reads. A value left out here would be missing from the line when the
// row is next read.
void Cg_GoodsInput::showLine(int row, const ReceiptNoticeLine &line)
{
    for (const QString &code : columnCodes())
        entry->setCell(row, code, line.cell(code));
    WglrGrid->setTextMatrix(row, kColOrderLine, sourceLinkText(line));
    WglrGrid->setRowData(row, line.storedSubId);
}

// The check box is not one of the base class's numbered fields, so its state is added to the
// header here; checkNoticeCell gets it the same way.
ReceiptNoticeHeader Cg_GoodsInput::noticeHeader() const
{
    ReceiptNoticeHeader h = NoticeWindow::noticeHeader();
    h.notCheck = NoCheck->isChecked();
    return h;
}

std::unique_ptr<NoticeStore> Cg_GoodsInput::noticeStore()
{
    return std::make_unique<ReceiptNoticeStore>(conn(), ctx_, kind_);
}

// --------------------------------------------------------------- loading

void Cg_GoodsInput::applyOperatorRules()
{
    // The order matters: the session's context replaces ctx_ whole, and the price decimals are
    // then worked out from it. The other way round they would be overwritten.
    ctx_ = ReceiptNoticeContext::fromSession();
    ctx_.priceDecimals = workedOutPriceDecimals(*entry, u"007", ctx_);
}

// Reading and showing are separate steps: the load happens now, while the screen changes only when
// the returned function runs. An id that is not found gives an empty result.
DocumentWindow::DocumentShowing Cg_GoodsInput::readDocument(qint64 id)
{
    std::optional<ReceiptNoticeDraft> loaded = ReceiptNoticeStore(conn(), ctx_, kind_).load(id);
    if (!loaded)
        return {};
    // The draft is moved into the function, which then owns it and can run after this method has
    // returned.
    return [this, loaded = std::move(*loaded)] {
        showLoaded(loaded);
        NoCheck->setChecked(loaded.header.notCheck);
    };
}

// Clears the tick, so that one set for an earlier notice does not carry over to a blank one.
void Cg_GoodsInput::blankDocument()
{
    NoCheck->setChecked(false);
}

void Cg_GoodsInput::enableDocumentControls(bool editing)
{
    NoticeWindow::enableDocumentControls(editing);
    NoCheck->setEnabled(editing);
    // A stored notice being edited takes any audited order and any issued
    // plan neither split nor merged, closed ones included, by their own
    // queries; a new notice goes by the layout's.
    const bool edit = editing && operStatus().trimmed() == u"3";
    // The query is set on every call, also back to empty, so a field does not keep its edit query
    // when the window goes on to a new notice.
    if (EntryField *f = LrText(RnFieldOrder))
        f->setCheckQuery(edit ? QStringLiteral("SELECT OrderFormMainID, OrderFormNum, OrderFormDate, PurPlanNum, "
                                               "OldOrderNum, SupplierName, DeptName FROM Cg_V_OrderForm "
                                               "WHERE Checker <> '' AND OrderFormNum = @")
                              : QString());
    if (EntryField *f = LrText(RnFieldPlan))
        f->setCheckQuery(edit ? QStringLiteral("SELECT PurPlanMainID, KjYear, Period, PurPlanNum, PurPlanDate, "
                                               "PurPlanType, DeptName, SupplierName FROM Cg_V_PlanBill "
                                               "WHERE SplitUniteFlag = 0 AND transmitter <> '' AND PurPlanNum = @")
                              : QString());
}

// --------------------------------------------------------------- header and lines

void Cg_GoodsInput::headerFieldChecked(int index)
{
    // The draft is read from the screen inside the callback, the store fills it, and it is shown
    // only when the fill succeeds. For another field, or a fill that finds nothing, the lines stay
    // and just the totals are refreshed.
    fillFromSourceField(index, [this, index] {
        ReceiptNoticeStore store(conn(), ctx_, kind_);
        ReceiptNoticeDraft d = draft();
        if ((index == RnFieldOrder && store.fillFromOrder(d)) || (index == RnFieldPlan && store.fillFromPlan(d)))
            showDraft(d);
        else
            entry->UpdateAllTotals();
    });
}

// The header is read from the screen at the moment of the check, so the rules judge the cell
// against what is entered now.
BillOutcome Cg_GoodsInput::checkNoticeCell(QVector<ReceiptNoticeLine> &lines, int index, const QString &code)
{
    return ReceiptNoticeLineRules(conn(), ctx_).checkCell(lines, index, code, noticeHeader());
}

// --------------------------------------------------------------- save and delete

// The window is not read again after a save: each line shown is the stored
// line the save wrote it as, its expiry one the next save leaves as it is
// unless it is changed again.
bool Cg_GoodsInput::saveDocument()
{
    if (!NoticeWindow::saveDocument())
        return false;
    // Lines count from 1 and rowOfLine finds their grid row. Without this step lineOfRow would go
    // on reporting the line numbers from before the save.
    for (int n = 1, count = entry->lineCount(); n <= count; ++n)
        WglrGrid->setRowData(entry->rowOfLine(n), noticeStoredLine(n));
    return true;
}

DocumentWindow::DeleteResult Cg_GoodsInput::deleteDocument(qint64 id)
{
    // The store decides; a refusal is shown with the store's own message and icon.
    const BillOutcome outcome = ReceiptNoticeStore(conn(), ctx_, kind_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    return DeleteResult::Refused;
}

// --------------------------------------------------------------- registration

void registerReceiptNoticeWindows(WindowRegistry &registry)
{
    // The window is made without arguments, so it has no parent and takes the default receipt
    // notice kind.
    registry.registerKind(Cg_GoodsInputKind, [] { return new Cg_GoodsInput; });
    registerReceiptNoticeListWindows(registry);
    registerReceiptReportWindows(registry);
}

} // namespace ly
