#pragma once
#include "db/Decimal.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "core/BillOutcome.h"

namespace ly {

class Connection;

inline const QString kIvNotANumber = QStringLiteral("请输入数字!");
inline const QString kIvNegativeQuantity = QStringLiteral("数量不能小于零!");
inline const QString kIvNegativePrice = QStringLiteral("单价不能小于零!");
inline const QString kIvNegativeAmount = QStringLiteral("金额不能小于零!");
inline const QString kIvNegativeTotal = QStringLiteral("税价合计不能小于零!");
inline const QString kIvBadTaxRate = QStringLiteral("税率必须是0到100之间(不含100)的数字!");
inline const QString kIvMaterialNotPurchasable = QStringLiteral("此物料编码不存在或不具备采购属性!");
inline const QString kIvMaterialTwice = QStringLiteral("在这张单据中，此物料编码已存在!");

// Recomputes one invoice line after the cell `driver` changed, as the grid
// does: every value is read afresh from its cell text, so a later step uses
// what an earlier one wrote; amounts come out with `amountDecimals`, prices
// with `priceDecimals`, and a value that becomes zero leaves its cell empty.
// Ordinary kinds: quantity "005", price "006", amount "007". VAT kinds: tax
// rate "005", quantity "006", price "007", amount "008", tax "009", amount
// with tax "010"; after the driver's own step the tax follows the rate and the
// amount with tax follows amount and tax, except when the amount with tax was
// typed: then it stays and the tax absorbs the rounding. A line without
// quantity ends with empty amount, tax and amount with tax whichever number
// drove it.
void recalcPurchaseInvoiceLine(PurchaseInvoiceLine &line, int invoiceType, QStringView driver, int priceDecimals,
                               int amountDecimals);

// The check of an edited number cell, then its recalculation: the quantity
// must be a number (rewritten as plain number text) and not negative; price,
// amount and amount with tax a number (empty is 0) and not negative, kept
// as typed; a VAT rate a number from 0 to below 100. A refusal leaves the
// line as it was, except the quantity's rewritten text.
BillOutcome checkPurchaseInvoiceNumberCell(PurchaseInvoiceLine &line, int invoiceType, QStringView key,
                                           int priceDecimals, int amountDecimals);

// What an invoice line takes of a purchasable material.
struct InvoiceMaterial {
    QString MNumber, MName, Model, PurUnitName, Cess;
    bool IsCharge = false;
};

class PurchaseInvoiceLineRules {
public:
    PurchaseInvoiceLineRules(Connection &conn, PurchaseInvoiceContext ctx);

    // The material cell "001" of lines[index]: empty clears the line's
    // material cells (and a VAT line's rate, recomputing it); otherwise the
    // purchasable material whose code or name is the text, on no other line,
    // fills code, name, model, unit, charge flag and a VAT line's rate. A line
    // filled from an order keeps its order line only while it holds that
    // line's material: another material (or none) makes it a line typed by hand.
    BillOutcome checkMaterial(QVector<PurchaseInvoiceLine> &lines, int index, int invoiceType);
    std::optional<InvoiceMaterial> findMaterial(const QString &text);

private:
    void keepOrderLinkOnlyForItsMaterial(PurchaseInvoiceLine &line, const QString &material);

    Connection &conn_;
    PurchaseInvoiceContext ctx_;
};

} // namespace ly
