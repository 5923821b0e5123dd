/*
 * Builds demo returns by driving the ordinary reader, line rules, store, audit and invoice classes
 * instead of inserting rows itself. A delivery's code is read into a draft, the draft is cut to
 * one line and saved, and the saved id then leads through the audit to the red invoice. That order
 * matters, since the invoice step looks for an audited return by its id. The outcomes of these
 * steps go through one shared check.
 */
#include "sales/returns/ReturnDemo.h"

#include "db/Connection.h"
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("return demo", o); }

long long enterReturn(Connection &conn, long long deliveryId, const DeliveryContext &ctx, int quantity)
{
    // The source reader takes the delivery's code, while the caller only has its id.
    const QString code =
        conn.scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                    {deliveryId})
            .toString();
    ReturnDraft d;
    d.header.setField(RetDate, ctx.businessDate.toString(u"yyyy-MM-dd"));
    d.header.setField(RetMaker, ctx.operatorName);
    d.header.setField(RetRemark, QStringLiteral("客户退回不良品"));
    const ReturnFill fill = ReturnSourceReader(conn, ctx).read(code);
    require(fill.outcome);
    applyReturnFill(d, fill);
    // Keeps the first filled line only; were the fill empty, this would add a blank line, so index
    // 0 exists either way.
    d.lines.resize(1);
    d.lines[0].setCell(u"006", QString::number(quantity));
    require(ReturnLineRules(conn, ctx).checkCell(d.lines, 0, u"006", d.header));
    // A salesperson who is no staff member is left off.
    if (!conn.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"),
                     {d.header.fieldTag(RetPerson).trimmed()})
             .isValid())
        d.header.setField(RetPerson, QString());
    require(ReturnStore(conn, ctx).save(d, ReturnSaveMode::New, {}));
    return d.id;
}

// A red ordinary invoice of all that is left of the audited return, audited
// by `manager`: the return is invoiced from then on and stays audited.
void invoiceReturn(Connection &conn, long long returnId, const DeliveryContext &sales, const DeliveryContext &manager)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT cusCode, ConsignFlag FROM Xs_ConsignBillMain "
                                             "WHERE ConsignBillMainID = ?"),
                              {returnId});
    // Flag 0 loads the picker for cash, matching the return's own settlement.
    const bool cash = rs.toInt(u"ConsignFlag") == 0;
    DeliveryPicker picker(redOrdinaryInvoice());
    picker.load(conn, rs.trimmed(u"cusCode"), {}, cash);
    // A return may span several rows, so the loop goes on after a match.
    for (int i = 0; i < picker.rows().size(); ++i)
        if (picker.rows().at(i).consignId == returnId)
            picker.toggle(i);
    PickResult pick;
    require(picker.accept(false, pick));
    InvoiceDraft red;
    red.header.date = sales.businessDate;
    red.header.maker = sales.operatorName;
    require(fillInvoiceFromPick(conn, pick, sales, red));
    red.header.remark = QStringLiteral("退货开红字发票");
    // Saved first, because the audit takes the id the save gives the draft.
    require(InvoiceStore(conn, redOrdinaryInvoice(), sales).save(red));
    require(InvoicePosting(conn, redOrdinaryInvoice(), manager).audit(red.id));
}

} // namespace

void addDemoReturns(Connection &conn, long long deliveryId, const DeliveryContext &sales,
                    const DeliveryContext &manager)
{
    const long long audited = enterReturn(conn, deliveryId, sales, 20);
    require(ReturnActions(conn, manager).audit(audited));
    invoiceReturn(conn, audited, sales, manager);
    // The two returns together take 20 + 10 = 30 of the delivery's first line.
    enterReturn(conn, deliveryId, sales, 10);
}

} // namespace ly
