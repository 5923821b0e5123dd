#pragma once
#include "print/SpreadsheetPrint.h"
#include "sales/orders/SalesOrder.h"

#include <QString>
#include <functional>
#include <optional>

namespace ly {

class Connection;
class XlsxSheet;

// A contact of the order's customer as the prints read it (Gy_V_Customer_lin).
struct PrintContact {
    QString dizhi;       // the contact's address
    QString linkmanName;
    QString cusname;
    QString tel;
    QString model;       // a further column of the contact
    QString address;     // the customer's address
    QString cuscode;
};

// The contact of `cusCode` named `linkmanName` (the first row of
// Gy_V_Customer_lin for both); none when the name is empty or the customer has
// no such contact.
std::optional<PrintContact> findPrintContact(Connection &conn, const QString &cusCode, const QString &linkmanName);

// The two spreadsheet prints of a sales order, filled from what the window
// shows: the proforma invoice and the sales contract. Each fills a copy of
// its template from the program's folder and saves it as a new workbook named
// after the order number in the output folder; the template stays as it is.
// The templates hold four line rows; an order with more lines gets copies of
// the last line row, so every line prints and the rows below move down.
// Totals are decimal sums of the line amounts in the amount decimals.
class SalesOrderPrints {
public:
    // Templates from `templateFolder` (the program's folder when empty),
    // workbooks into `outputFolder` (the operator's private print folder when
    // empty).
    explicit SalesOrderPrints(QString templateFolder = {}, QString outputFolder = {});

    static QString proformaTemplate() { return QStringLiteral("PROFORMA INVOICE.xlsx"); }
    static QString contractTemplate() { return QStringLiteral("销售合同.xlsx"); }
    static QString beichenLetterhead() { return QStringLiteral("深圳市北辰微联电子科技有限公司"); }

    // The proforma invoice (toolbar "预览"). The currency's code replaces
    // "USD" in the currency cells of a template made for US dollars.
    PrintResult proformaInvoice(const SalesOrderDraft &order, const std::optional<PrintContact> &contact,
                                const std::optional<PrintContact> &secondContact, int amountDecimals) const;
    // The sales contract (toolbar "打印"), under the Beichen letterhead when
    // `beichen`, otherwise under the template's own.
    PrintResult salesContract(const SalesOrderDraft &order, const std::optional<PrintContact> &contact, bool beichen,
                              int amountDecimals) const;

    // The question that picks the contract's letterhead (Yes: Beichen).
    static bool askBeichenLetterhead();

    QString outputFolder() const { return files_.outputFolder(); }

private:
    // Fills a copy of the template and saves it as the order's workbook of `what`.
    PrintResult fillTemplate(const SalesOrderDraft &order, const QString &what, const QString &templateFile,
                             const std::function<void(XlsxSheet &)> &fill) const;

    SpreadsheetPrint files_;
};

} // namespace ly
