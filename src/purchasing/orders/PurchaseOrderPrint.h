#pragma once
#include "purchasing/orders/PurchaseOrder.h"
#include "print/SpreadsheetPrint.h"

namespace ly {

class Connection;

// The print of a purchase order for its supplier: a copy of the template
// "PO TO VENDOR1.xlsx" (sheet "Sheet1") filled with the order's header, the
// supplier's contact (Gy_V_Supplier_lin by supplier code and contact name)
// and every line, saved as a new workbook named after the order number. The
// template holds four line rows; more lines get copies of the last one and
// the rows below move down. The total is the decimal sum of the lines'
// amounts with tax. The template is never written.
class PurchaseOrderPrint {
public:
    // Template from `templateFolder` (the program's folder when empty),
    // workbook into `outputFolder` (the operator's private print folder when
    // empty).
    explicit PurchaseOrderPrint(QString templateFolder = {}, QString outputFolder = {});

    static QString templateName() { return QStringLiteral("PO TO VENDOR1.xlsx"); }
    // Rows of the template: the first line row, the line rows it holds, and
    // the rows below them that the print fills.
    static constexpr int kFirstLineRow = 21;
    static constexpr int kTemplateLines = 4;
    static constexpr int kTotalRow = 25;
    static constexpr int kRemarkRow = 26;
    static constexpr int kTermsRow = 28;

    // A missing template or sheet is named in the result's message.
    PrintResult print(Connection &conn, const PurchaseOrderDraft &order, int amountDecimals) const;

private:
    SpreadsheetPrint files_;
};

} // namespace ly
