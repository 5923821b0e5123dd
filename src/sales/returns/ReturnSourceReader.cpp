/*
 * Reads a delivery from the database and turns its lines into return lines that offer what has not
 * come back yet. read judges the delivery, then fills header, source and lines for applyReturnFill
 * to put into a draft; findLine fetches one line for a typed material. Both share sourceLines,
 * lineOf and the operator's read range, so they compute the same remainder. clearReturnSource
 * undoes the tie to the delivery but keeps the lines' cells.
 */
#include "sales/returns/ReturnSourceReader.h"

#include "core/OperatorReads.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/returns/ReturnLinePrices.h"
#include "sales/orders/SalesOrder.h"

namespace ly {

namespace {

// The delivery's lines with what the other saved returns took back of each
// (a negative sum: returns store their quantities negative).
QString sourceLines(const Dialect &d)
{
    // The first parameter is the return left out of the sum, so that its own quantity does not
    // reduce what it may take; the second is the delivery number. Callers append conditions and
    // bind their values after these two. COALESCE gives 0 for a line nothing was returned of.
    return QStringLiteral("SELECT v.*, COALESCE((SELECT %1 FROM Xs_ConsignBillSub r "
                          "WHERE r.SourceConsignMainID = v.ConsignBillMainID AND r.SourceConsignSubID = v.ConsignBillSubID "
                          "AND r.ConsignBillMainID <> ?), 0) AS Returned "
                          "FROM Xs_V_ConsignBill v WHERE v.ConsignCode = ? AND v.BillType = 0 ")
        .arg(d.sum(QStringLiteral("r.quantity"), Dialect::kQuantityScale));
}

ReturnLine lineOf(const RecordSet &rs, const ReturnContext &ctx)
{
    ReturnLine l;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    const auto n = [&rs](QStringView c) { return rs.dec(c).toString(); };
    l.source = {rs.toInt64(u"ConsignBillMainID"), rs.toInt64(u"ConsignBillSubID")};
    const Decimal received = rs.dec(u"Recquantity");
    // Returned is normally zero or negative, so it is added: 10 received and -4 returned leave 6.
    // A result below zero is offered as 0.
    Decimal left = received + rs.dec(u"Returned");
    if (left.sign() < 0)
        left = Decimal();
    l.remaining = left;
    l.setCell(u"001", t(u"wareCode"));
    l.setCell(u"002", t(u"MName"));
    l.setCell(u"003", t(u"Model"));
    l.setCell(u"004", t(u"saleUnitName"));
    l.setCell(u"005", received.toString());
    l.setCell(u"006", left.toString());
    l.setCell(u"007", n(u"taxUnitPrice"));
    l.setCell(u"008", n(u"taxMoney"));
    l.setCell(u"009", n(u"wholeMoney"));
    l.setCell(u"010", n(u"consignMoney"));
    l.setCell(u"011", t(u"remark"));
    l.setCell(u"012", n(u"taxrate"));
    l.setCell(u"013", n(u"unitPrice"));
    // The amounts follow the offered quantity, not what was delivered.
    recalcReturnLine(l, u"007", ctx.priceDecimals, ctx.amountDecimals);
    return l;
}

} // namespace

ReturnSourceReader::ReturnSourceReader(Connection &conn, const ReturnContext &ctx) : conn_(conn), ctx_(ctx) {}

ReadRange ReturnSourceReader::sourceRange() const
{
    // A delivery on file is his to see whether or not its customer has been
    // stopped since: a return takes back what went out.
    return ReadRange::of(ctx_.operatorCode);
}

ReturnFill ReturnSourceReader::read(const QString &deliveryCode, long long returnId)
{
    ReturnFill f;
    // A delivery of a customer outside the operator's range is one he cannot
    // pick: told as no such delivery.
    RecordSet rs = readWithinRange(conn_,
                                   {sourceLines(conn_.dialect()) +
                                        QStringLiteral("ORDER BY v.ConsignBillMainID, v.ConsignBillSubID"),
                                    {returnId, deliveryCode.trimmed()}},
                                   sourceRange());
    if (rs.recordCount() == 0) {
        f.outcome = BillOutcome::told(kReturnNoDelivery).atField(RetSource);
        return f;
    }
    rs.moveFirst();
    if (rs.trimmed(u"Checker").isEmpty()) {
        f.outcome = BillOutcome::told(kReturnDeliveryUnaudited).atField(RetSource);
        return f;
    }
    // All three must hold: a credit delivery with kdflag 1 is refused while ReceiveFlag is 0, and
    // a cash delivery is not refused for this reason.
    if (rs.toInt(u"ConsignFlag") == 1 && rs.toInt(u"kdflag") == 1 && rs.toInt(u"ReceiveFlag") == 0) {
        f.outcome = BillOutcome::told(kReturnDeliveryShortOpen).atField(RetSource);
        return f;
    }
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    ReturnHeader &h = f.header;
    h.setField(RetSource, t(u"ConsignCode"), QString::number(rs.toInt64(u"ConsignBillMainID")));
    h.setField(RetSellType, t(u"SellTypename"), t(u"SellTypeCode"));
    h.setField(RetCustomer, t(u"cusname"), t(u"cusCode"));
    h.setField(RetDept, t(u"deptname"), t(u"deptCode"));
    h.setField(RetPerson, t(u"personname"), t(u"personCode"));
    h.setField(RetCurrency, t(u"foreigncurrname"), t(u"foreigncurrcode"));
    // Without a currency the rate field stays empty, and the save then takes rate 1.
    if (!t(u"foreigncurrcode").isEmpty())
        h.setField(RetRate, storedNumberText(rs, u"exchrate"), QString::number(rs.toInt(u"ConVertFlag")));
    h.setField(RetFetchPerson, t(u"fetchperson"));
    h.setField(RetWarehouse, t(u"Whname"), t(u"WhCode"));
    f.credit = rs.toInt(u"ConsignFlag") == 1;
    f.source.deliveryId = rs.toInt64(u"ConsignBillMainID");
    f.source.deliveryCode = t(u"ConsignCode");
    f.source.orderId = rs.toInt64(u"OrderBillMainID");
    f.source.orderCode = t(u"OrderCode");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        f.lines.append(lineOf(rs, ctx_));
    return f;
}

// A code match sorts before a name match: if A1 is one line's code and another line's name, the
// line with code A1 is returned. The text is bound three times, twice for the filter and once for
// the order.
std::optional<ReturnFillLine> ReturnSourceReader::findLine(const QString &deliveryCode, const QString &text,
                                                           long long returnId)
{
    RecordSet rs = readWithinRange(conn_,
                                   {sourceLines(conn_.dialect()) +
                                        QStringLiteral("AND (v.wareCode = ? OR v.MName = ?) "
                                                       "ORDER BY CASE WHEN v.wareCode = ? THEN 0 ELSE 1 END, "
                                                       "v.ConsignBillMainID, v.ConsignBillSubID"),
                                    {returnId, deliveryCode.trimmed(), text.trimmed(), text.trimmed(), text.trimmed()}},
                                   sourceRange());
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    return ReturnFillLine{lineOf(rs, ctx_)};
}

// DISTINCT works on all four columns, so a material on two lines appears once only if name, model
// and unit agree as well.
StoredQuery returnSourceMaterials(const QString &deliveryCode)
{
    return {QStringLiteral("SELECT DISTINCT v.wareCode AS MNumber, v.MName, v.Model AS model, "
                           "v.saleUnitName AS saleunitname FROM Xs_V_ConsignBill v "
                           "WHERE v.ConsignCode = ? AND v.BillType = 0 ORDER BY MNumber"),
            {deliveryCode.trimmed()}};
}

// Expects a fill that was not refused: a refused one has empty fields and no lines, which would
// wipe the draft's. The loop relies on the fields from RetSource to RetWarehouse being
// consecutive.
void applyReturnFill(ReturnDraft &draft, const ReturnFill &fill)
{
    for (int i = RetSource; i <= RetWarehouse; ++i) {
        // read passes a text but no tag for the fetch person, so the draft's tag is kept.
        if (i == RetFetchPerson)
            draft.header.setField(i, fill.header.fieldText(i), draft.header.fieldTag(i));
        else
            draft.header.setField(i, fill.header.fieldText(i), fill.header.fieldTag(i));
    }
    draft.header.credit = fill.credit;
    draft.source = fill.source;
    draft.lines = fill.lines;
}

void clearReturnSource(ReturnDraft &draft)
{
    draft.source = {};
    draft.header.setField(RetSource, QString(), QString());
    // Key and remainder go together; checkCell then falls back to the received quantity in 005 as
    // the bound.
    for (ReturnLine &l : draft.lines) {
        l.source = {};
        l.remaining.reset();
    }
}

} // namespace ly
