/*
 * Writes a quotation draft into fixed cells of a spreadsheet template. Room for the lines is made
 * first, because that fixes how far the cells under them move; then come the currency, the
 * labelled header and contact values, the lines and the total. The values are taken from the
 * draft's cell texts, so what is printed is what the draft holds, whether or not it has been
 * saved.
 */
#include "sales/quotations/QuotationPrint.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "print/XlsxWorkbook.h"
#include "sales/orders/SalesOrderLineRules.h"


namespace ly {

namespace {

// The template's own line rows are 14 to 17; rows from 18 on are the ones that shift.
constexpr int kFirstLineRow = 14;
constexpr int kTemplateLines = 4;
// Columns count from 1 for A, and just those that are written to have a name.
constexpr int A = 1, B = 2, C = 3, E = 5, G = 7, H = 8, I = 9, J = 10, K = 11;

} // namespace

QuotationPrint::QuotationPrint(QString templateFolder, QString outputFolder)
    : files_(std::move(templateFolder), std::move(outputFolder))
{
}

QString QuotationPrint::vendorCode(Connection &conn, const QString &cusCode)
{
    // An unknown customer or an empty code in the table comes out as an empty text.
    return conn.scalar(QStringLiteral("SELECT VendorCode FROM Gy_Customer WHERE CusCode = ?"), {cusCode.trimmed()})
        .toString()
        .trimmed();
}

PrintResult QuotationPrint::fill(const QuotationDraft &q, const std::optional<PrintContact> &contact,
                                 const QString &vendorCode, int amountDecimals) const
{
    return files_.fill(q.header.fieldText(QFieldCode), QStringLiteral("QUOTATION"), templateFile(), [&](XlsxSheet &s) {
        const QuotationHeader &h = q.header;

        // Rows for the lines beyond the template's, copies of its last line row.
        const int extra = copyLineRows(s, kFirstLineRow + kTemplateLines - 1, int(q.lines.size()), kTemplateLines);
        const auto below = [extra](int row) { return row + extra; };

        const QString currency = h.fieldCode(QFieldCurrency).trimmed();
        if (currency != u"RMB")
            for (const auto &[row, col] : {std::pair{12, J}, std::pair{12, K}, std::pair{below(21), G},
                                           std::pair{below(22), G}, std::pair{below(23), G}})
                s.replaceInText(row, col, QStringLiteral("RMB"), currency);

        s.appendText(7, B, h.fieldText(QFieldDate).trimmed());
        s.appendText(7, I, h.fieldText(QFieldCode).trimmed());
        s.appendText(8, B, h.fieldText(QFieldCustomer).trimmed());
        s.appendText(10, H, h.fieldText(QFieldSalesperson).trimmed());
        s.appendText(below(21), A, h.fieldText(QFieldRemark).trimmed());
        if (contact) {
            s.appendText(9, B, contact->linkmanName);
            s.appendText(8, H, contact->tel);
            s.appendText(9, H, contact->model);
            s.appendText(below(25), A, vendorCode.trimmed());
        }

        Decimal total;
        int row = kFirstLineRow;
        for (const QuotationLine &l : q.lines) {
            s.setText(row, A, l.cell(u"015").trimmed());
            s.setText(row, C, l.cell(u"002").trimmed());
            s.setText(row, E, l.cell(u"020").trimmed());
            s.setText(row, G, l.cell(u"017").trimmed());
            s.setValue(row, H, l.cell(u"005").trimmed());
            s.setText(row, I, l.cell(u"012").trimmed());
            s.setValue(row, J, l.cell(u"006").trimmed());
            s.setValue(row, K, l.cell(u"009").trimmed());
            // Adding the amounts as printed, in decimal, makes the total agree with the column
            // above it.
            total += leadingDecimal(l.cell(u"009").trimmed());
            ++row;
        }
        // With no lines at all the total is still written, as 0.
        s.setNumber(below(23), J, total.rounded(amountDecimals));
    });
}

} // namespace ly
