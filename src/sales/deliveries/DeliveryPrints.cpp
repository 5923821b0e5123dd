/*
 * Fills the three print templates of a delivery by handing the shared fill a callback that writes
 * into the opened sheet. Each callback follows the same path: it makes room for the lines, fills
 * the header cells and contact blocks, then writes the lines. Room is made first because it tells
 * how far the rows below the lines have moved, and each address below them adds that shift. Row
 * and column numbers are tied to the template's layout, so a changed template needs its numbers
 * changed here too.
 */
#include "sales/deliveries/DeliveryPrints.h"

#include "core/FieldChecks.h"
#include "print/XlsxWorkbook.h"

#include <QDir>

namespace ly {

namespace {

constexpr int kTemplateLines = 4;
// Sheet columns by letter, counted from 1; B is left out because nothing is written to it.
constexpr int A = 1, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11, L = 12;

// Copies of the last line row below it, one for each line beyond the template's.
// Copies of the last of the template's line rows, one for each line beyond them.
int makeLineRows(XlsxSheet &sheet, int firstLineRow, int lines)
{
    // The row copied is the last template line: with lines from row 16 it is 16 + 4 - 1 = 19. Six
    // lines need two copies, so the callers move everything below the lines down by 2.
    return copyLineRows(sheet, firstLineRow + kTemplateLines - 1, lines, kTemplateLines);
}

// Pairs a sheet column with the delivery grid's cell code, so each print picks its own cells and
// places them in its own order.
struct LineColumn {
    int col;
    const char *code;
    bool value = false; // a number where the text reads as one
};

// The lines from `firstRow` down; returns the sum of their totals ("010").
Decimal writeLines(XlsxSheet &sheet, int firstRow, const QVector<DeliveryLine> &lines,
                   std::initializer_list<LineColumn> columns)
{
    Decimal total;
    int row = firstRow;
    for (const DeliveryLine &l : lines) {
        for (const LineColumn &c : columns) {
            const QString text = l.cell(QString::fromLatin1(c.code)).trimmed();
            if (c.value)
                sheet.setValue(row, c.col, text);
            else
                sheet.setText(row, c.col, text);
        }
        // Summed whether or not the caller prints the total column, and unrounded, so rounding is
        // left to the caller. The packing list and the delivery note ignore the result.
        total += leadingDecimal(l.cell(u"010"));
        ++row;
    }
    return total;
}

// A contact block: address, name, telephone and fax after their captions.
void writeContact(XlsxSheet &s, int col, const std::optional<PrintContact> &c)
{
    // Without a contact the captions stay as the template has them, with nothing after them.
    if (!c)
        return;
    s.appendText(8, col, c->dizhi);
    s.appendText(12, col, c->linkmanName);
    s.appendText(10, col, c->tel);
    s.appendText(11, col, c->model);
}

} // namespace

DeliveryPrints::DeliveryPrints(QString templateFolder, QString outputFolder)
    : files_(std::move(templateFolder), std::move(outputFolder))
{
}

PrintResult DeliveryPrints::fill(const DeliveryDraft &d, const QString &what, const QString &templateFile,
                                 const std::function<void(XlsxSheet &)> &body) const
{
    // The delivery number is read from the header as it stands in the draft.
    return files_.fill(d.header.fieldText(DlvCode), what, templateFile, body);
}

PrintResult DeliveryPrints::deliveryNote(const DeliveryDraft &d, const std::optional<PrintContact> &collector) const
{
    return fill(d, QStringLiteral("发货单"), noteTemplate(), [&](XlsxSheet &s) {
        const DeliveryHeader &h = d.header;
        // Line rows are 16 to 19 in the template. The remark's row 26 lies below them and takes
        // the shift, while rows 8 to 13 lie above and keep their numbers.
        const int extra = makeLineRows(s, 16, int(d.lines.size()));
        s.appendText(8, A, h.fieldText(DlvDate).trimmed());
        s.appendText(9, A, h.fieldText(DlvAddress).trimmed());
        s.appendText(10, A, h.fieldText(DlvCustomer).trimmed());
        s.appendText(26 + extra, A, h.fieldText(DlvRemark).trimmed());
        if (collector) {
            s.appendText(11, A, collector->linkmanName);
            s.appendText(12, A, collector->tel);
            s.appendText(13, A, collector->model);
        }
        // The quantity printed is the received one, "007", not the delivered one, "005". Name,
        // brand and batch cells go in as text, so a batch of digits keeps its leading zeros.
        writeLines(s, 16, d.lines,
                   {{C, "002"}, {A, "017"}, {E, "020"}, {H, "007", true}, {J, "008", true}, {K, "010", true}});
    });
}

PrintResult DeliveryPrints::packingList(const DeliveryDraft &d, const std::optional<PrintContact> &consignee,
                                        const std::optional<PrintContact> &collector) const
{
    return fill(d, QStringLiteral("装箱单"), packingTemplate(), [&](XlsxSheet &s) {
        const DeliveryHeader &h = d.header;
        // Lines start at row 18 here, two lower than on the delivery note; only the remark in row
        // 25 lies below them and is shifted.
        const int extra = makeLineRows(s, 18, int(d.lines.size()));
        s.appendText(7, D, h.fieldText(DlvCustomer).trimmed());
        s.appendText(7, J, h.fieldText(DlvCustomer).trimmed());
        s.appendText(13, D, h.fieldText(DlvCode).trimmed());
        s.appendText(14, D, h.fieldText(DlvCustomerOrder).trimmed());
        // The field's text is the customer's name and its tag the customer's code; this cell takes
        // the code.
        s.appendText(6, J, h.fieldTag(DlvCustomer).trimmed());
        s.appendText(6, D, h.fieldText(DlvDate).trimmed());
        s.appendText(13, J, h.fieldText(DlvTransferWay).trimmed());
        s.appendText(14, J, h.fieldText(DlvPay).trimmed());
        s.appendText(25 + extra, J, h.fieldText(DlvRemark).trimmed());
        writeContact(s, J, consignee);
        writeContact(s, D, collector);
        writeLines(s, 18, d.lines, {{F, "002"}, {D, "017"}, {G, "020"}, {I, "007", true}});
    });
}

PrintResult DeliveryPrints::invoice(const DeliveryDraft &d, const std::optional<PrintContact> &consignee,
                                    const std::optional<PrintContact> &collector, int amountDecimals) const
{
    return fill(d, QStringLiteral("INVOICE"), invoiceTemplate(), [&](XlsxSheet &s) {
        const DeliveryHeader &h = d.header;
        const int extra = makeLineRows(s, 18, int(d.lines.size()));
        // Turns a template row under the lines into its row in this copy: with six lines extra is
        // 2, and row 23 becomes 25.
        const auto below = [extra](int row) { return row + extra; };
        // The tag holds the currency code, which is what the template's "USD" can be compared
        // with; the text holds the currency's name.
        const QString currency = h.fieldTag(DlvCurrency).trimmed();
        // Row 16 is above the lines and stays put, while rows 22 and 23 have moved with them. A
        // delivery in USD needs no replacing.
        if (currency != u"USD")
            for (const auto &[row, col] : {std::pair{16, J}, std::pair{16, L}, std::pair{below(22), H},
                                           std::pair{below(23), H}})
                s.replaceInText(row, col, QStringLiteral("USD"), currency);
        s.appendText(7, D, h.fieldText(DlvCustomer).trimmed());
        s.appendText(7, I, h.fieldText(DlvCustomer).trimmed());
        s.appendText(13, D, h.fieldText(DlvCode).trimmed());
        s.appendText(14, D, h.fieldText(DlvCustomerOrder).trimmed());
        s.appendText(6, I, h.fieldTag(DlvCustomer).trimmed());
        s.appendText(below(36), I, h.fieldText(DlvPerson).trimmed());
        s.appendText(6, D, h.fieldText(DlvDate).trimmed());
        s.appendText(13, I, h.fieldText(DlvTransferWay).trimmed());
        s.appendText(14, I, h.fieldText(DlvPay).trimmed());
        s.appendText(below(26), A, h.fieldText(DlvRemark).trimmed());
        writeContact(s, I, consignee);
        writeContact(s, D, collector);
        // The exact sum is kept until it is written and rounded once there, so rounding
        // differences of single lines do not add up.
        const Decimal total = writeLines(s, 18, d.lines,
                                         {{D, "002"}, {A, "017"}, {H, "020"}, {I, "007", true}, {J, "008", true},
                                          {L, "010", true}, {F, "021"}});
        // The total follows the caption the template keeps in J29; without one it is a number.
        const QString caption = s.text(below(29), J);
        if (caption.isEmpty())
            s.setNumber(below(23), L, total.rounded(amountDecimals));
        else
            s.setText(below(23), L, caption + total.rounded(amountDecimals).toString());
    });
}

} // namespace ly
