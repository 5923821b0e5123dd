/*
 * Reads purchase invoices and their source orders into the draft the invoice window edits, and
 * judges whether a stored invoice may be opened for change. Loading and filling turn database rows
 * into the text cells of the layout the invoice type has, VAT or ordinary, and the save later
 * parses those same cells back into numbers. Signs are dropped on the way in and put back by the
 * save, so a draft holds red figures as positive text. Nothing here takes a row lock; the save
 * reads and judges the stored rows again under its own locks.
 */
#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "db/Connection.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

namespace {

// A number cell: empty for 0 or NULL, else the plain text (negated for red lines).
QString numberCell(const RecordSet &rs, QStringView column, int sign = 1)
{
    // A blank cell loses nothing on the way back, since the save reads an empty number cell as 0.
    if (rs.isNull(column))
        return QString();
    const Decimal v = rs.dec(column);
    // With sign -1 a stored quantity of -5 becomes the text "5"; insertInvoiceLines multiplies it
    // by -1 again when the red invoice is saved.
    return v.isZero() ? QString() : plainNumberText(sign < 0 ? -v : v);
}

// An order line's figure as the grid shows it: with the decimals its cell
// keeps (the account set's for a quantity or an amount), empty for 0 or NULL.
QString figureCell(const RecordSet &rs, QStringView column, int decimals)
{
    const Decimal v = rs.dec(column);
    // Zero is tested on the stored value, before formatting, so a nonzero figure smaller than the
    // kept decimals still gets text and not an empty cell.
    return rs.isNull(column) || v.isZero() ? QString() : fixedText(v, decimals);
}

} // namespace

// ---------------------------------------------------------------- load

InvoiceLoad PurchaseInvoiceStore::load(long long id, PurchaseInvoiceDraft &out)
{
    // One row comes back per invoice line with the header's columns repeated on it, so the header
    // is taken from the first row and the lines from all of them.
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_InvoiceBill WHERE InvoiceMainID = ? "
                                              "ORDER BY InvoiceSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return InvoiceLoad::Missing;
    rs.moveFirst();
    // The type is not stored as such: it follows from the three flags that invoiceHeaderRow writes
    // from the kind. A combination that matches no type ends the load here.
    const std::optional<int> type = purchaseInvoiceTypeOfFlags(rs.toInt(u"PeriodStarFlag"), rs.toInt(u"InvoiceSort"),
                                                               rs.toInt(u"InvoiceKind"));
    if (!type)
        return InvoiceLoad::UnknownKind;
    // Built in a local draft and moved to `out` only at the end, so a load that returns Missing or
    // UnknownKind leaves the caller's draft as it was.
    PurchaseInvoiceDraft d;
    d.id = id;
    d.InvoiceType = *type;
    // Kept for an edit's save, which hands it to writePurchaseHeader.
    d.rowVer = rs.toInt64(u"RowVer");
    PurchaseInvoiceHeader &h = d.header;
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.set(IvFieldDate, storedPurchaseDate(rs, u"InvoiceDate"));
    // Entries with two columns fill a field's text and its code; the others fill the text alone.
    // The order's code is its OrderFormMainID, which purchaseInvoiceOrderId parses back into a
    // number.
    setStoredFields(h, rs,
                    {{IvFieldNumber, u"InvoiceNum"},
                     {IvFieldNumberZs, u"InvoiceNumZs"},
                     {IvFieldInvoiceType, u"InvoiceName", u"InvoiceCode"},
                     {IvFieldOrder, u"OrderFormNum", u"OrderFormMainID"},
                     {IvFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {IvFieldPurType, u"PurTypeName", u"PurTypeCode"},
                     {IvFieldDepartment, u"DeptName", u"DeptCode"},
                     {IvFieldPerson, u"PersonName", u"PersonCode"},
                     {IvFieldSettlement, u"SSName", u"SSCode"},
                     {IvFieldPayment, u"Payname", u"PayCode"},
                     {IvFieldTransferWay, u"TransferWayName", u"TransferWayCode"},
                     {IvFieldCurrency, u"ForeignCurrName", u"ForeignCurrCode"},
                     {IvFieldChargeDept, u"ChargeDeptName", u"ChargeDept"},
                     {IvFieldRemark, u"Remark"},
                     {IvFieldMaker, u"Maker"},
                     {IvFieldChecker, u"Checker"}});
    // The rate field carries two values: the rate as its text and the conversion flag as its code.
    // Totals and line amounts need both to convert to the standard currency, so they are set
    // together.
    h.set(IvFieldRate, rs.dec(u"AccRate").rounded(4).toString(4),
          rs.isNull(u"ConVertFlag") ? QStringLiteral("0") : QString::number(rs.toInt(u"ConVertFlag")));
    h.set(IvFieldBalanceDate, storedPurchaseDate(rs, u"BanlanceDate"));
    // NULL counts as paid in cash, as 0 does; the save writes 0 for paid and 1 otherwise.
    h.cashPaid = rs.isNull(u"InvoiceFlag") || rs.toInt(u"InvoiceFlag") == 0;
    d.posted = !t(u"ChalkitupMan").isEmpty();
    d.namedBySettlement = invoiceNamedBySettlement(conn_, id);

    // Applies to quantity and amounts only. Price and tax rate are stored unsigned on red invoices
    // too, so they are read without it.
    const int sign = isRedInvoice(d.InvoiceType) ? -1 : 1;
    const InvoiceLineKeys k = invoiceLineKeys(d.InvoiceType);
    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        PurchaseInvoiceLine l;
        setStoredMaterialCells(l, rs);
        l.setCell(k.quantity, numberCell(rs, u"Quantity", sign));
        l.setCell(k.price, numberCell(rs, u"PriceYb"));
        l.setCell(k.amount, numberCell(rs, u"MoneyYb", sign));
        // The ordinary layout has no tax cells, and its total is its amount, already set above.
        if (isVatInvoice(d.InvoiceType)) {
            l.setCell(k.rate, numberCell(rs, u"TaxRate"));
            l.setCell(k.tax, numberCell(rs, u"TaxMoneyYb", sign));
            l.setCell(k.total, numberCell(rs, u"TotalMoneyYb", sign));
        }
        l.IsCharge = rs.toInt(u"IsCharge") != 0;
        // NULL keys become 0, which linkedToOrder takes as a line typed by hand and not filled
        // from an order.
        l.orderMainId = rs.isNull(u"SourceOrderMainID") ? 0 : rs.toInt64(u"SourceOrderMainID");
        l.orderSubId = rs.isNull(u"OrderFormSubID") ? 0 : rs.toInt(u"OrderFormSubID");
        d.lines.append(std::move(l));
    }
    out = std::move(d);
    return InvoiceLoad::Loaded;
}

// ---------------------------------------------------------------- the window's guard

BillOutcome PurchaseInvoiceStore::checkEditable(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, BanlanceDate, PeriodStarFlag "
                                              "FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"),
                               {id});
    // An invoice that is gone is not refused here; the save of an edit tells that itself once it
    // looks for the row under its lock.
    if (rs.eof())
        return BillOutcome::done();
    rs.moveFirst();
    // The opening's refusal comes before those for audited, settled or posted invoices, the order
    // judgeForChange keeps as well. The opening mark is queried only for an opening invoice.
    if (isOpeningInvoiceRow(rs))
        if (BillOutcome o = openingInvoiceVerdict(true, IsPurchaseOpeningClosed(conn_)); !o)
            return o;
    // Either a balance date or a settlement naming the invoice makes it settled; the settlement
    // table is queried only when the date is NULL.
    return purchaseInvoiceEditable(rs.trimmed(u"Checker"),
                                   !rs.isNull(u"BanlanceDate") || invoiceNamedBySettlement(conn_, id),
                                   rs.trimmed(u"ChalkitupMan"));
}

// ---------------------------------------------------------------- fills

bool PurchaseInvoiceStore::fillFromOrder(PurchaseInvoiceDraft &draft)
{
    PurchaseInvoiceHeader &h = draft.header;
    const QString tag = h.code(IvFieldOrder);
    if (tag.isEmpty())
        return false;
    const long long orderId = purchaseInvoiceOrderId(h);
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_OrderForm WHERE OrderFormMainID = ? "
                                              "ORDER BY OrderFormSubID"),
                               {orderId});
    // Both false returns come before the first change to the draft, so an order that cannot be
    // found leaves header and lines as they were.
    if (rs.eof())
        return false;
    rs.moveFirst();
    // Header fields not listed here, such as the purchase type, the charge department and the
    // remark, keep what the draft holds.
    setStoredFields(h, rs,
                    {{IvFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {IvFieldDepartment, u"DeptName", u"DeptCode"},
                     {IvFieldPerson, u"PersonName", u"PersonCode"},
                     {IvFieldSettlement, u"SSName", u"SSCode"},
                     {IvFieldPayment, u"PayName", u"PayCode"},
                     {IvFieldTransferWay, u"TransferWayName", u"TransferWayCode"},
                     {IvFieldCurrency, u"ForeignCurrName", u"ForeignCurrCode"}});
    h.set(IvFieldRate, rs.dec(u"AccRate").rounded(4).toString(4),
          rs.toInt(u"ConVertFlag") != 0 ? QStringLiteral("1") : QStringLiteral("0"));

    const bool vat = isVatInvoice(draft.InvoiceType);
    // The order's lines replace whatever the draft had, lines typed by hand included.
    draft.lines.clear();
    for (; !rs.eof(); rs.moveNext()) {
        PurchaseInvoiceLine l;
        l.IsCharge = rs.toInt(u"IsCharge") != 0;
        // Both keys are needed for the link: the save compares this id with the order the header
        // names, and drops the link of a line when they differ.
        l.orderMainId = orderId;
        l.orderSubId = rs.toInt(u"OrderFormSubID");
        setStoredMaterialCells(l, rs);
        if (vat) {
            // The order's own split into price, amount and tax without tax,
            // as it was stored with the order, beside its tax rate.
            l.setCell(u"005", numberCell(rs, u"Cess"));
            // Order figures are copied without a sign, for a red invoice too, because the save
            // applies it.
            l.setCell(u"006", figureCell(rs, u"Quantity", ctx_.quantityDecimals));
            l.setCell(u"007", numberCell(rs, u"PriceYb"));
            l.setCell(u"008", figureCell(rs, u"MoneyYb", ctx_.amountDecimals));
            l.setCell(u"009", figureCell(rs, u"TaxMoneyYb", ctx_.amountDecimals));
            l.setCell(u"010", figureCell(rs, u"MoneyTotalYb", ctx_.amountDecimals));
        } else {
            // With no tax cells to show, this layout takes the order's price and total with tax,
            // where the VAT one takes price and amount without it.
            l.setCell(u"005", figureCell(rs, u"Quantity", ctx_.quantityDecimals));
            l.setCell(u"006", numberCell(rs, u"TaxPriceYb"));
            l.setCell(u"007", figureCell(rs, u"MoneyTotalYb", ctx_.amountDecimals));
        }
        draft.lines.append(std::move(l));
    }
    return true;
}

// Sets the header's rate and conversion flag from the currency file. Clearing the currency clears
// both, while a code the file does not hold leaves the present rate standing. The lines are not
// touched.
void PurchaseInvoiceStore::fillCurrency(PurchaseInvoiceHeader &header)
{
    const QString currency = header.code(IvFieldCurrency);
    if (currency.isEmpty()) {
        header.set(IvFieldRate, QString(), QString());
        return;
    }
    RecordSet rs = conn_.query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                              "WHERE ForeignCurrCode = ?"),
                               {currency});
    if (rs.eof())
        return;
    rs.moveFirst();
    header.set(IvFieldRate, rs.dec(u"AccRate").rounded(4).toString(4),
               rs.toInt(u"ConvertFlag") != 0 ? QStringLiteral("1") : QStringLiteral("0"));
}
} // namespace ly
