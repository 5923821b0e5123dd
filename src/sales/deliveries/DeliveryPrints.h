#pragma once
#include "sales/deliveries/Delivery.h"
#include "sales/orders/SalesOrderPrints.h"

namespace ly {

// The three spreadsheet prints of a delivery, filled from what the window
// shows: the delivery note, the packing list and the INVOICE. Each fills a
// copy of its template from the program's folder and saves it as a new
// workbook named after the delivery number in the output folder; the
// template stays as it is. Each template holds four line rows; a delivery
// with more lines gets copies of the last one, so every line prints and the
// rows below move down. A failure names the file and the cause.
class DeliveryPrints {
public:
    // Templates from `templateFolder` (the program's folder when empty),
    // workbooks into `outputFolder` (the operator's private print folder when
    // empty).
    explicit DeliveryPrints(QString templateFolder = {}, QString outputFolder = {});

    static QString noteTemplate() { return QStringLiteral("发货.xlsx"); }
    static QString packingTemplate() { return QStringLiteral("packling list.xlsx"); }
    static QString invoiceTemplate() { return QStringLiteral("INVOICE.xlsx"); }

    // The delivery note (打印, 预览), with the collector's contact.
    PrintResult deliveryNote(const DeliveryDraft &d, const std::optional<PrintContact> &collector) const;
    // The packing list (装箱), with the consignee's and the collector's contacts.
    PrintResult packingList(const DeliveryDraft &d, const std::optional<PrintContact> &consignee,
                            const std::optional<PrintContact> &collector) const;
    // The INVOICE (发票): the delivery's currency code replaces "USD" in the
    // currency cells of a template made for US dollars, and the total of the
    // lines follows the total's caption.
    PrintResult invoice(const DeliveryDraft &d, const std::optional<PrintContact> &consignee,
                        const std::optional<PrintContact> &collector, int amountDecimals) const;

private:
    PrintResult fill(const DeliveryDraft &d, const QString &what, const QString &templateFile,
                     const std::function<void(XlsxSheet &)> &body) const;

    SpreadsheetPrint files_;
};

} // namespace ly
