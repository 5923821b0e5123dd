/*
 * Gives the purchase list windows their common design, messages, column formats and delete
 * handling. The free functions fill a ListWindowDesign and translate a document's BillOutcome into
 * the list's own outcome. PurchaseListWindow then narrows the list by its own term, formats
 * columns after loading, and passes existence checks and deletes to the store's functions where
 * these are set.
 */
#include "purchasing/PurchaseListWindow.h"

#include "core/Session.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

namespace ly {

// The layout code serves both grid and report, and the caption is also the print title. Tables and
// messages are not set here.
ListWindowDesign purchaseListDesign(const QString &name, const QString &caption, const QString &layoutCode,
                                    const QString &rightCode, const QString &queryKind, const QString &documentKind)
{
    ListWindowDesign d;
    d.name = name;
    d.caption = caption;
    d.printTitle = caption;
    d.gridCode = layoutCode;
    d.reportCode = layoutCode;
    d.rightCode = rightCode;
    d.queryKind = queryKind;
    d.documentKind = documentKind;
    return d;
}

// The stem "Invoice" gives Cg_InvoiceMain, Cg_InvoiceSub and InvoiceMainID. The sort puts the
// newest date first and keeps a document's lines together; it needs the source to be aliased as
// `a`.
void setPurchaseBillTables(ListWindowDesign &d, const QString &source, const QString &stem)
{
    d.source = source;
    d.idField = stem + QStringLiteral("MainID");
    d.order = QStringLiteral("a.%1Date DESC, a.%1MainID, a.%1SubID").arg(stem);
    d.mainTable = QStringLiteral("Cg_%1Main").arg(stem);
    d.lineTable = QStringLiteral("Cg_%1Sub").arg(stem);
}


ListMessages purchaseListMessages(const QString &noun, const QString &audited)
{
    return documentListMessages(noun, QStringLiteral("此%1已被其他用户删除!").arg(noun), audited);
}

// Known refusals take the list's wording; a Rule refusal falls through to the outcome's own
// message.
ListDeleteOutcome purchaseDeleteOutcome(const BillOutcome &o, const ListMessages &words)
{
    if (o)
        return {};
    switch (o.refusal) {
    case BillOutcome::Refusal::Gone: return {ListDeleteOutcome::Gone, words.vanished, o.icon};
    case BillOutcome::Refusal::Audited: return {ListDeleteOutcome::Refused, words.audited, o.icon};
    case BillOutcome::Refusal::Posted:
        return {ListDeleteOutcome::Refused, QStringLiteral("该单据已记帐,不能删除!"), o.icon};
    case BillOutcome::Refusal::Failed: return {ListDeleteOutcome::Refused, words.deleteFailed, IconStop};
    case BillOutcome::Refusal::Rule: break;
    }
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void formatListColumns(ListWindow &list, const QStringList &codes, const QString &format)
{
    // The test above 0 passes over column 0 as well as codes the layout does not resolve.
    for (const QString &code : codes)
        if (const int col = list.gridLayout().ColOf(code); col > 0)
            list.CxbbGrid->setColFormat(col, format);
}

QString quantityListFormat()
{
    // Three decimals give "#,##0.000"; a negative setting is treated as none.
    return QStringLiteral("#,##0.") + QString(std::max(Session::current().params.Int_QuantityDecimals, 0), u'0');
}

PurchaseListWindow::PurchaseListWindow(ListWindowDesign design, Formats formats, PurchaseListStore store,
                                       QWidget *parent, QueryCondition ownTerm)
    : ListWindow(std::move(design), parent), formats_(std::move(formats)), store_(std::move(store)),
      ownTerm_(std::move(ownTerm))
{
}

QueryCondition PurchaseListWindow::dialogCondition()
{
    QueryCondition c = ListWindow::dialogCondition();
    if (!ownTerm_.sql.isEmpty()) {
        // The term goes after the base condition, so its arguments are appended in the same order
        // to keep the placeholders matched.
        c.sql += QStringLiteral(" AND ") + ownTerm_.sql;
        c.args += ownTerm_.args;
    }
    return c;
}

void PurchaseListWindow::listLoaded(Connection &)
{
    formatListColumns(*this, formats_.rate, QStringLiteral("###0.0000"));
    formatListColumns(*this, formats_.quantity, quantityListFormat());
}

bool PurchaseListWindow::recordExists(Connection &conn, qint64 id)
{
    return store_.exists ? store_.exists(conn, id) : ListWindow::recordExists(conn, id);
}

ListDeleteOutcome PurchaseListWindow::deleteRecord(Connection &conn, qint64 id)
{
    // Without a remove function the base window deletes, and its outcome is returned untranslated.
    if (!store_.remove)
        return ListWindow::deleteRecord(conn, id);
    return purchaseDeleteOutcome(store_.remove(conn, id), design().messages);
}

} // namespace ly
