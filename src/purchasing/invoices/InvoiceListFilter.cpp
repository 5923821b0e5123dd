/*
 * Holds the fixed settings of the four purchase invoice lists and turns a query dialog snapshot
 * into a bound WHERE condition. The kind lookups return rows of one static table, and the chosen
 * row supplies the base flags that start each condition. The full build then adds terms for filled
 * fields and chosen options, taking some from a field's text, some from its tag and some from
 * both. Bad date text throws instead of being skipped.
 */
#include "purchasing/invoices/InvoiceListFilter.h"

#include "core/FieldChecks.h"
#include "db/Dialect.h"
#include "core/ReportDefinition.h"

#include <stdexcept>

namespace ly {

namespace {

// The kinds' orders as each list has always sorted: the opening ordinary list
// by date and number, the others by invoice.
const PurchaseInvoiceListKind kKinds[] = {
    {.InvoiceType = 1, .name = u"Cg_InvoiceQCPT_List", .caption = u"期初普通发票列表", .printTitle = u"发票列表",
     .gridCode = u"Cg_InvoiceList_Pt", .reportCode = u"Cg_InvoiceList_QCPt", .PeriodStarFlag = 1, .InvoiceSort = 0,
     .order = u"a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID", .editRight = u"Cg_spinvoice_edit",
     .redEditRight = u"Cg_spinvoice_edit", .blueInvoiceType = 1, .redInvoiceType = 1, .signedRed = false,
     .taxColumns = false, .runningNumber = true, .checksOpeningClose = false, .forgetsOnClose = false},
    {.InvoiceType = 2, .name = u"Cg_InvoiceQCZy_List", .caption = u"期初增值税发票列表", .printTitle = u"期初增值税发票列表",
     .gridCode = u"Cg_InvoiceList_Zy", .reportCode = u"Cg_InvoiceList_QCZy", .PeriodStarFlag = 1, .InvoiceSort = 1,
     .order = u"a.InvoiceMainID, a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID", .editRight = u"Cg_szinvoice_edit",
     .redEditRight = u"Cg_szinvoice_edit", .blueInvoiceType = 2, .redInvoiceType = 2, .signedRed = false,
     .taxColumns = true, .runningNumber = false, .checksOpeningClose = true, .forgetsOnClose = true},
    {.InvoiceType = 3, .name = u"Cg_InvoicePt_list", .caption = u"普通发票列表", .printTitle = u"普通发票列表",
     .gridCode = u"Cg_InvoiceList_Pt", .reportCode = u"Cg_InvoiceList_Pt", .PeriodStarFlag = 0, .InvoiceSort = 0,
     .order = u"a.InvoiceMainID, a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID", .editRight = u"Cg_pfpinput_edit",
     .redEditRight = u"Cg_hfpinput_edit", .blueInvoiceType = 3, .redInvoiceType = 5, .signedRed = true,
     .taxColumns = false, .runningNumber = false, .checksOpeningClose = false, .forgetsOnClose = true},
    {.InvoiceType = 4, .name = u"Cg_InvoiceZy_List", .caption = u"增值税发票列表", .printTitle = u"增值税发票列表",
     .gridCode = u"Cg_InvoiceList_Zy", .reportCode = u"Cg_InvoiceList_Zy", .PeriodStarFlag = 0, .InvoiceSort = 1,
     .order = u"a.InvoiceMainID, a.InvoiceSubID", .editRight = u"Cg_zfpinput_edit",
     .redEditRight = u"Cg_hzfpinput_edit", .blueInvoiceType = 4, .redInvoiceType = 6, .signedRed = true,
     .taxColumns = true, .runningNumber = false, .checksOpeningClose = false, .forgetsOnClose = true},
};

QString trimmed(const QString &s) { return s.trimmed(); }

// What the second and the third option of each group (colour, audit,
// settlement) ask; 全部 asks nothing.
const char *const kOptionTerms[InvoiceQuerySnapshot::GroupCount][2] = {
    {"a.InvoiceKind = 0", "a.InvoiceKind = 1"},
    {"TRIM(COALESCE(a.Checker, '')) <> ''", "TRIM(COALESCE(a.Checker, '')) = ''"},
    {"a.BanlanceDate IS NOT NULL", "a.BanlanceDate IS NULL"},
};

} // namespace

// The pointer leads into the static table, so it stays valid for the whole run and must not be
// deleted. A caller has to test for nullptr before using it.
const PurchaseInvoiceListKind *purchaseInvoiceListKind(int invoiceType)
{
    for (const PurchaseInvoiceListKind &k : kKinds)
        if (k.InvoiceType == invoiceType)
            return &k;
    return nullptr;
}

const PurchaseInvoiceListKind *purchaseInvoiceListKindNamed(const QString &name)
{
    // The comparison is exact and case-sensitive, so "cg_invoicept_list" does not find
    // "Cg_InvoicePt_list".
    for (const PurchaseInvoiceListKind &k : kKinds)
        if (QStringView(k.name) == name)
            return &k;
    return nullptr;
}

InvoiceQuerySnapshot InvoiceQuerySnapshot::defaults(const QString &businessDate)
{
    // Tags start empty and options at 0, so the two dates are the only restriction beyond the base
    // filter.
    InvoiceQuerySnapshot s;
    s.texts[DateFrom] = businessDate;
    s.texts[DateTo] = businessDate;
    return s;
}

QueryCondition InvoiceListFilter::base(const PurchaseInvoiceListKind &kind)
{
    // These are the same two flags build starts with, so a refresh without conditions stays inside
    // the same list. Blue and red invoices both pass, since InvoiceKind is not tested.
    return {QStringLiteral(" WHERE (a.PeriodStarFlag = ? AND a.InvoiceSort = ?)"), {kind.PeriodStarFlag, kind.InvoiceSort}};
}

QueryCondition InvoiceListFilter::build(const PurchaseInvoiceListKind &kind, const InvoiceQuerySnapshot &s,
                                        const Dialect &dialect)
{
    using S = InvoiceQuerySnapshot;
    ReportTerms w(dialect);
    w.add(QStringLiteral("(a.PeriodStarFlag = ? AND a.InvoiceSort = ?)"), {kind.PeriodStarFlag, kind.InvoiceSort});
    // Trimming makes a field of blanks count as empty, so it adds no term.
    const auto text = [&s](int f) { return trimmed(s.texts[size_t(f)]); };
    // The code a lookup left, else the typed text (a code typed by hand).
    const auto code = [&s](int f) {
        const QString tag = trimmed(s.tags[size_t(f)]);
        return tag.isEmpty() ? trimmed(s.texts[size_t(f)]) : tag;
    };
    // Call this only for a field with text. The text is normalized to ISO first, and the QDate is
    // parsed from that form.
    const auto date = [&](int f) {
        const std::optional<QString> iso = normalizedDateText(text(f));
        if (!iso)
            throw std::invalid_argument("invoice query: no date in field " + std::to_string(f));
        return QDate::fromString(*iso, Qt::ISODate);
    };

    // A year or month without a leading number compares with 0 and lists nothing.
    const auto number = [&](const QString &column, int f) {
        // The placeholder is cast to a decimal so that the column is compared with a number, not
        // with text. An empty field is skipped here, before the rule that unreadable text counts
        // as 0 could apply.
        if (!text(f).isEmpty())
            w.add(column + QStringLiteral(" = ") + dialect.castDecimal(QStringLiteral("?")),
                  {leadingDecimal(text(f)).toVariant()});
    };
    number(QStringLiteral("a.KjYear"), S::Year);
    number(QStringLiteral("a.Period"), S::Month);
    // Each end is tested on its own, so filling only one date gives a range that is open on the
    // other side.
    if (!text(S::DateFrom).isEmpty())
        w.from(QStringLiteral("a.InvoiceDate"), date(S::DateFrom));
    if (!text(S::DateTo).isEmpty())
        w.to(QStringLiteral("a.InvoiceDate"), date(S::DateTo));
    if (!text(S::InvoiceNum).isEmpty())
        w.add(dialect.likeClause(QStringLiteral("a.InvoiceNum")), {Dialect::likeContains(text(S::InvoiceNum))});
    // The class counts with every class below it.
    if (!text(S::PurSort).isEmpty())
        w.add(dialect.likeClause(QStringLiteral("a.PurSortCode")), {Dialect::likePrefix(code(S::PurSort))});
    // The visible text decides whether the term is added, and the tag only which code it compares.
    // A tag left behind after the text was cleared therefore filters nothing.
    if (!text(S::Material).isEmpty())
        w.add(QStringLiteral("a.MNumber = ?"), {code(S::Material)});
    // Only the tag counts here, so order text without a tag adds no term. A tag "12" binds 12,
    // while "12a" fails the conversion and yields an empty list instead of an unfiltered one.
    if (const QString order = trimmed(s.tags[S::Order]); !order.isEmpty()) {
        bool ok = false;
        const qint64 id = order.toLongLong(&ok);
        // A tag that is no order id names no order.
        if (ok)
            w.add(QStringLiteral("a.OrderFormMainID = ?"), {id});
        else
            w.add(QStringLiteral("1 = 0"));
    }
    // One pattern is bound twice, once for the code and once for the name. The parentheses keep
    // the OR within its own term, so it cannot loosen the other conditions.
    if (const QString supplier = text(S::Supplier); !supplier.isEmpty()) {
        const QString like = Dialect::likeContains(supplier);
        w.add(QStringLiteral("(%1 OR %2)")
                  .arg(dialect.likeClause(QStringLiteral("a.SupplierCode")), dialect.likeClause(QStringLiteral("a.SupplierName"))),
              {like, like});
    }
    // Department, person and settlement pass only their tags; text typed without a tag is not
    // consulted.
    w.equal(QStringLiteral("a.DeptCode"), trimmed(s.tags[S::Department]));
    w.equal(QStringLiteral("a.PersonCode"), trimmed(s.tags[S::Person]));
    w.equal(QStringLiteral("a.SSCode"), trimmed(s.tags[S::Settlement]));

    // Options 0 and -1 add nothing, and the test also keeps o - 1 within the two columns of the
    // table. Option 2 of group 1, for example, picks row 1, column 1: invoices without a checker.
    for (int g = 0; g < S::GroupCount; ++g)
        if (const int o = s.options[size_t(g)]; o == 1 || o == 2)
            w.add(QString::fromLatin1(kOptionTerms[g][o - 1]));
    return w.condition();
}

} // namespace ly
