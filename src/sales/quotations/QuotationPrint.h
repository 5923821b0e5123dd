#pragma once
#include "sales/quotations/Quotation.h"
#include "sales/orders/SalesOrderPrints.h"

#include <optional>

namespace ly {

// The quotation's spreadsheet print, filled from what the window shows: a
// copy of the template "QUOTATION.xlsx" of the program's folder, saved as a
// new workbook named after the quotation number in the output folder (the
// template stays as it is). The header values and the contact are appended
// after the template's labels; "RMB" in the currency cells becomes the
// quotation's currency code; every line prints (the template holds four line
// rows, more lines get copies of the last, moving the rows below down) and the
// total is the decimal sum of the amounts with tax. A failure names what
// failed (the missing template, the sheet, the file that could not be written).
class QuotationPrint {
public:
    explicit QuotationPrint(QString templateFolder = {}, QString outputFolder = {});

    static QString templateFile() { return QStringLiteral("QUOTATION.xlsx"); }

    // `contact`: the quotation's contact person of its customer
    // (Gy_V_Customer_lin), printed with the customer's `vendorCode`.
    PrintResult fill(const QuotationDraft &quotation, const std::optional<PrintContact> &contact,
                     const QString &vendorCode, int amountDecimals) const;

    // The customer's vendor code (Gy_Customer.VendorCode) printed with the contact.
    static QString vendorCode(Connection &conn, const QString &cusCode);

private:
    SpreadsheetPrint files_;
};

} // namespace ly
