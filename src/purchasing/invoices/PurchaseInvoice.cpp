/*
 * Defines the six purchase invoice kinds and what follows from a kind: its stored flags, title,
 * title colour and grid cell codes. Callers go from type number to table row, or from the stored
 * flags back to the type. Line cells are addressed by three-digit codes, which a single helper
 * turns into array positions for both reading and writing.
 */
#include "purchasing/invoices/PurchaseInvoice.h"

#include "core/Session.h"
#include "purchasing/DocumentParts.h"

namespace ly {

namespace {

// Rows must stay in InvoiceType order without gaps, because purchaseInvoiceKind indexes them by
// type minus one.
constexpr PurchaseInvoiceKind kKinds[] = {
    {1, u"Cg_spinvoice_edit", u"Cg_spinvoice_check", 1102001, u"1106", u"1106", 1, 0, 0,
     u" and ( PeriodStarFlag = 1  and InvoiceSort=0 ) "},
    {2, u"Cg_szinvoice_edit", u"Cg_szinvoice_check", 1102003, u"1108", u"1108", 1, 1, 0,
     u" and ( PeriodStarFlag = 1  and InvoiceSort=1 ) "},
    {3, u"Cg_pfpinput_edit", u"Cg_pfpinput_check", 1107001, u"1106", u"1106", 0, 0, 0,
     u" and ( PeriodStarFlag = 0  and InvoiceSort=0 and InvoiceKind=0) "},
    {4, u"Cg_zfpinput_edit", u"Cg_zfpinput_check", 1107004, u"1108", u"1108", 0, 1, 0,
     u" and ( PeriodStarFlag = 0  and InvoiceSort=1 and InvoiceKind=0) "},
    {5, u"Cg_hfpinput_edit", u"Cg_hfpinput_check", 1107002, u"1106", u"1107", 0, 0, 1,
     u" and ( PeriodStarFlag = 0  and InvoiceSort=0 and InvoiceKind=1) "},
    {6, u"Cg_hzfpinput_edit", u"Cg_hzfpinput_check", 1107005, u"1108", u"1109", 0, 1, 1,
     u" and ( PeriodStarFlag = 0  and InvoiceSort=1 and InvoiceKind=1) "},
};

// "001" gives 0 and "010" gives 9. "10" has the wrong length and "011" is out of range, so both
// give -1, as does an empty code.
int lineIndex(QStringView code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() == 3 && n >= 1 && n <= 10 ? n - 1 : -1;
}

} // namespace

const PurchaseInvoiceKind *purchaseInvoiceKind(int invoiceType)
{
    return invoiceType >= 1 && invoiceType <= 6 ? &kKinds[invoiceType - 1] : nullptr;
}

std::optional<int> purchaseInvoiceTypeOfFlags(int periodStarFlag, int invoiceSort, int invoiceKind)
{
    // All three flags must match: 0, 1, 1 gives kind 6, while 1, 0, 1 matches no row, as the
    // opening kinds have no red form.
    for (const PurchaseInvoiceKind &k : kKinds)
        if (k.PeriodStarFlag == periodStarFlag && k.InvoiceSort == invoiceSort && k.InvoiceKind == invoiceKind)
            return k.InvoiceType;
    return std::nullopt;
}

PurchaseInvoiceContext PurchaseInvoiceContext::fromSession()
{
    PurchaseInvoiceContext c;
    // Only the base part is assigned through the cast; the accounting year and period are filled
    // from the session afterwards.
    static_cast<PurchaseOrderContext &>(c) = PurchaseOrderContext::fromSession();
    const Session &s = Session::current();
    c.accYear = s.ctx.Int_AccYear;
    c.accPeriod = s.ctx.Int_AccPeriod;
    return c;
}

QString purchaseInvoiceTitle(int invoiceType, const QString &billTitle)
{
    const QString title = billTitle.trimmed();
    if (isOpeningInvoice(invoiceType))
        return QStringLiteral("(期初)") + title;
    if (isRedInvoice(invoiceType))
        return title + QStringLiteral("(红字)");
    return title;
}

InvoiceTitleColour purchaseInvoiceTitleColour(int invoiceType)
{
    if (isOpeningInvoice(invoiceType))
        return InvoiceTitleColour::Design;
    return isRedInvoice(invoiceType) ? InvoiceTitleColour::Red : InvoiceTitleColour::Black;
}

QString PurchaseInvoiceLine::cell(QStringView code) const { return cellAt(cells, lineIndex(code)); }

bool PurchaseInvoiceLine::setCell(QStringView code, const QString &text) { return setCellAt(cells, lineIndex(code), text); }

InvoiceLineKeys invoiceLineKeys(int invoiceType)
{
    // The ordinary layout has no rate or tax cell, so those keys are empty. Its amount and total
    // both name "007", so writing one replaces the other.
    if (isVatInvoice(invoiceType))
        return {QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007"),
                QStringLiteral("008"), QStringLiteral("009"), QStringLiteral("010")};
    return {QString(), QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007"), QString(),
            QStringLiteral("007")};
}

} // namespace ly
