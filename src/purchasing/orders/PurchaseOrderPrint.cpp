/*
 * Fills the supplier's copy of a purchase order into a workbook made from the template. The work
 * runs in a callback given to the file helper: room is made for the lines first, then header,
 * contact and line cells are written, and the total comes last. Rows below the lines are reached
 * through one shared shift, so it has to be known before any of them is written.
 */
#include "purchasing/orders/PurchaseOrderPrint.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "print/XlsxWorkbook.h"


namespace ly {

namespace {

// Sheet columns by letter, counted from 1; B is left out because nothing is written there.
constexpr int A = 1, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10;

} // namespace

PurchaseOrderPrint::PurchaseOrderPrint(QString templateFolder, QString outputFolder)
    : files_(std::move(templateFolder), std::move(outputFolder))
{
}

PrintResult PurchaseOrderPrint::print(Connection &conn, const PurchaseOrderDraft &order, int amountDecimals) const
{
    const PurchaseOrderHeader &h = order.header;
    return files_.fill(h.t(PoFieldNumber), QStringLiteral("PO TO VENDOR"), templateName(), [&](XlsxSheet &sheet) {
        XlsxSheet *s = &sheet;
        const int lines = int(order.lines.size());
        // The last template line row, 21 + 4 - 1 = 24, is the one copied. Six lines need two more
        // rows, so the total moves from row 25 to 27.
        const int extra = copyLineRows(sheet, kFirstLineRow + kTemplateLines - 1, lines, kTemplateLines);
        const auto below = [extra](int row) { return row + extra; };
        s->appendText(8, A, h.t(PoFieldDate));
        s->appendText(8, D, h.t(PoFieldNumber));
        // The order has one delivery date cell, and it takes the planned arrival date of the first
        // line.
        s->appendText(8, G, order.lines.isEmpty() ? QString() : order.lines.first().cell(u"008").trimmed());
        s->appendText(below(kRemarkRow), A, h.t(PoFieldRemark));
        s->appendText(below(kTermsRow), F, h.t(PoFieldPayment));

        RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Gy_V_Supplier_lin WHERE SupplierCode = ? AND linkmanName = ?"),
                                  {h.code(PoFieldSupplier), h.t(PoFieldContact)});
        // Without a matching contact these cells keep what the template holds, and the print goes
        // on.
        if (!rs.eof()) {
            const auto t = [&rs](QStringView c) { return rs.hasField(c) ? rs.trimmed(c) : QString(); };
            s->appendText(9, A, t(u"SupplierName"));
            s->appendText(10, A, t(u"Address"));
            s->appendText(12, A, t(u"linkmanName"));
            s->appendText(12, D, t(u"tel"));
            s->appendText(12, G, t(u"Model"));
            s->appendText(below(kTermsRow), A, t(u"VendorID"));
        }

        // Summed unrounded and rounded once at the end: at two decimals, 0.004 twice gives 0.01,
        // where rounding each line would give 0.00.
        Decimal total;
        int row = kFirstLineRow;
        for (const PurchaseOrderLine &l : order.lines) {
            s->setText(row, A, l.cell(u"010").trimmed());
            s->setText(row, C, l.cell(u"002").trimmed());
            s->setText(row, E, l.cell(u"011").trimmed() + u',' + l.cell(u"012").trimmed());
            s->setText(row, G, l.cell(u"013").trimmed());
            s->setValue(row, H, l.cell(u"005").trimmed());
            s->setValue(row, I, l.cell(u"006").trimmed());
            s->setValue(row, J, l.cell(u"007").trimmed());
            total += leadingDecimal(l.cell(u"007"));
            ++row;
        }
        s->setNumber(below(kTotalRow), J, total.rounded(amountDecimals));
    });
}

} // namespace ly
