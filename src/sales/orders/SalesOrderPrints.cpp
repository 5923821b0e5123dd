/*
 * Fills the cells of two workbook templates, a proforma invoice and a sales contract, from a sales
 * order draft. Both prints hand fillTemplate a callback that makes room for the line rows, writes
 * the header and contact cells, then the lines and their total. Row numbers are those of the
 * template as designed, so whatever sits under the line rows has to be shifted by the count
 * copyLineRows returns. A contact is looked up beforehand with findPrintContact and passed in; the
 * prints themselves read nothing from the database.
 */
#include "sales/orders/SalesOrderPrints.h"


#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "print/XlsxWorkbook.h"
#include "sales/orders/SalesOrderLineRules.h"

#include <QDir>

namespace ly {

namespace {

// Ties the two row numbers of each print together: the first line row plus this minus 1 is the row
// given to copyLineRows, 18 + 4 - 1 = 21 on the invoice and 13 + 4 - 1 = 16 on the contract.
constexpr int kTemplateLines = 4;

// Columns by letter, as the cell maps give them.
constexpr int A = 1, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11, L = 12;

// One column of the line rows: a field of the line, written as text or as a
// value (a number where the text reads as one).
struct LineColumn {
    int col;
    QString SalesOrderLine::*field;
    // Left out of a column list it means text, which keeps a batch or model made of digits from
    // turning into a number.
    bool value = false;
};

// The lines from `firstRow` down, one row each; returns the sum of their amounts.
Decimal writeLines(XlsxSheet &sheet, int firstRow, const QVector<SalesOrderLine> &lines,
                   std::initializer_list<LineColumn> columns)
{
    Decimal total;
    int row = firstRow;
    for (const SalesOrderLine &l : lines) {
        for (const LineColumn &c : columns) {
            const QString text = (l.*c.field).trimmed();
            if (c.value)
                sheet.setValue(row, c.col, text);
            else
                sheet.setText(row, c.col, text);
        }
        // Summed from the line's own text at full precision, whichever columns are printed;
        // rounding waits for writeTotal, so two lines of 10.004 give 20.008 and print as 20.01 at
        // two decimals, not 20.00.
        total += leadingDecimal(l.WholeMoney);
        ++row;
    }
    return total;
}

// An empty total cell gets a real number; one that already holds template text keeps it and has
// the total added behind as text with fixed decimals.
void writeTotal(XlsxSheet &sheet, int row, int col, const Decimal &total, int decimals)
{
    if (sheet.text(row, col).isEmpty())
        sheet.setNumber(row, col, total.rounded(decimals));
    else
        sheet.appendText(row, col, fixedText(total, decimals));
}

} // namespace

std::optional<PrintContact> findPrintContact(Connection &conn, const QString &cusCode, const QString &linkmanName)
{
    if (linkmanName.trimmed().isEmpty())
        return std::nullopt;
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Gy_V_Customer_lin WHERE CusCode = ? AND linkmanName = ?"),
                              {cusCode.trimmed(), linkmanName.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    // A column the view does not have reads as empty text, so the print still goes ahead without
    // it.
    const auto t = [&rs](QStringView c) { return rs.hasField(c) ? rs.trimmed(c) : QString(); };
    // Filled by position: the order here must follow the fields of PrintContact.
    return PrintContact{t(u"dizhi"), t(u"linkmanName"), t(u"Cusname"), t(u"tel"),
                        t(u"Model"), t(u"Address"),     t(u"cuscode")};
}

SalesOrderPrints::SalesOrderPrints(QString templateFolder, QString outputFolder)
    : files_(std::move(templateFolder), std::move(outputFolder))
{
}

PrintResult SalesOrderPrints::fillTemplate(const SalesOrderDraft &order, const QString &what,
                                           const QString &templateFile,
                                           const std::function<void(XlsxSheet &)> &fill) const
{
    return files_.fill(order.header.OrderCode, what, templateFile, fill);
}

PrintResult SalesOrderPrints::proformaInvoice(const SalesOrderDraft &order, const std::optional<PrintContact> &contact,
                                              const std::optional<PrintContact> &secondContact,
                                              int amountDecimals) const
{
    // The callback holds the order and contacts by reference, so it must have run by the time this
    // call returns.
    return fillTemplate(order, QStringLiteral("PROFORMA INVOICE"), proformaTemplate(), [&](XlsxSheet &s) {
        const SalesOrderHeader &h = order.header;

        // Done before the line rows are copied, while H22 and H23 still stand at their template
        // rows; after a shift these fixed addresses would miss them.
        const QString currency = h.ForeignCurrCode.trimmed();
        if (currency != u"USD")
            for (const auto &[row, col] : {std::pair{16, J}, std::pair{16, L}, std::pair{22, H}, std::pair{23, H}})
                s.replaceInText(row, col, QStringLiteral("USD"), currency);

        // Row 21 is the last of the line rows 18 to 21. Six lines need two more, so they fill 18
        // to 23 and the total moves from row 23 to 25.
        const int extra = copyLineRows(s, 21, int(order.lines.size()), kTemplateLines);
        const auto below = [extra](int row) { return row + extra; }; // rows under the line rows

        s.appendText(6, D, h.OrderDate.trimmed());
        s.appendText(6, I, h.CusCode.trimmed());
        s.appendText(7, D, h.CusName.trimmed());
        s.appendText(13, D, h.OrderCode.trimmed());
        s.appendText(14, D, h.Kehudd.trimmed());
        s.appendText(13, I, h.TransferWayName.trimmed());
        s.appendText(14, I, h.PayName.trimmed());
        s.appendText(below(26), A, h.Remark.trimmed());
        // Without a contact these cells stay as the template has them.
        if (contact) {
            s.appendText(8, D, contact->dizhi);
            s.appendText(12, D, contact->linkmanName);
            s.appendText(7, I, contact->cusname);
            s.appendText(10, D, contact->tel);
            s.appendText(11, D, contact->model);
        }
        if (secondContact) {
            s.appendText(8, I, secondContact->dizhi);
            s.appendText(12, I, secondContact->linkmanName);
            s.appendText(10, I, secondContact->tel);
            s.appendText(11, I, secondContact->model);
        }

        const Decimal total = writeLines(s, 18, order.lines,
                                         {{A, &SalesOrderLine::Pinpai},
                                          {D, &SalesOrderLine::MName},
                                          {F, &SalesOrderLine::Miaoshu},
                                          {H, &SalesOrderLine::Batch},
                                          {I, &SalesOrderLine::Quantity, true},
                                          {J, &SalesOrderLine::TaxUnitPrice, true},
                                          {L, &SalesOrderLine::WholeMoney, true}});
        writeTotal(s, below(23), L, total, amountDecimals);
    });
}

PrintResult SalesOrderPrints::salesContract(const SalesOrderDraft &order, const std::optional<PrintContact> &contact,
                                            bool beichen, int amountDecimals) const
{
    return fillTemplate(order, QStringLiteral("销售合同"), contractTemplate(), [&](XlsxSheet &s) {
        const SalesOrderHeader &h = order.header;
        if (beichen)
            s.setText(2, A, beichenLetterhead());

        // Here the line rows are 13 to 16, with the total right under them: six lines end in row
        // 18 and the total goes to 19.
        const int extra = copyLineRows(s, 16, int(order.lines.size()), kTemplateLines);
        s.appendText(7, D, h.CusName.trimmed());
        s.appendText(6, D, h.OrderDate.trimmed());
        s.appendText(6, H, h.OrderCode.trimmed());
        if (contact) {
            s.appendText(7, H, contact->linkmanName);
            s.appendText(5, D, contact->cuscode);
            s.appendText(8, D, contact->tel);
            s.appendText(8, H, contact->model);
            s.appendText(9, D, contact->address);
        }

        const Decimal total = writeLines(s, 13, order.lines,
                                         {{A, &SalesOrderLine::MName},
                                          {D, &SalesOrderLine::Model},
                                          {E, &SalesOrderLine::Remark},
                                          {G, &SalesOrderLine::Quantity, true},
                                          {I, &SalesOrderLine::TaxUnitPrice, true},
                                          {K, &SalesOrderLine::WholeMoney, true}});
        writeTotal(s, 17 + extra, K, total, amountDecimals);
    });
}

bool SalesOrderPrints::askBeichenLetterhead()
{
    // Any answer other than Yes gives false, which leaves the template's own letterhead.
    return ShowMsgTitled(QStringLiteral("选择提示"),
                         QStringLiteral("请选择打印的抬头，\n是为'") + beichenLetterhead() +
                             QStringLiteral("'抬头，\n否为'泓睿電子有限公司'抬头"),
                         MsgYesNo, IconQuestion) == ResultYes;
}

} // namespace ly
