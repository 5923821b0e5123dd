/*
 * Shows one delivery in either of two layouts, its invoice lines or its write-off rows. The
 * opening parameters choose a design, and mode() then reads the mode back from that design's grid
 * code, so the condition, the query and the grid work follow the layout instead of a separate
 * flag. The query strips the sign from quantities and money in SQL; the two invoice amounts are
 * worked out afterwards from the text of the filled grid, so that step depends on the rows already
 * standing there.
 */
#include "sales/receipts/DeliveryOffSet.h"

#include "core/FieldChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "widgets/Grid.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace ly {

namespace {

// Each code serves as grid code and report code of its mode. The two must stay different, because
// mode() tells the modes apart by the grid code alone.
const QString kInvoiceCode = QStringLiteral("Xs_CI_OffSet");
const QString kWriteOffCode = QStringLiteral("Xs_CRM_OffSet");

// The invoice line's amounts: its absolute quantity (007) times the price
// with tax (008) and without (010).
struct Product {
    const char *result, *price;
};
// These are layout column codes. 009 and 011 are absent from the design's field list because no
// query field feeds them; gridFilled() writes them.
constexpr Product kProducts[] = {{"009", "008"}, {"011", "010"}};

} // namespace

// Static, because the constructor needs a design for its base class before the object itself
// exists.
ReportWindowDesign Xs_CI_OffSet::offSetDesign(DeliveryOffSetMode mode)
{
    ReportWindowDesign r;
    r.totalsRow = false;
    ListWindowDesign &d = r.list;
    d.name = QStringLiteral("Xs_CI_OffSet");
    d.caption = d.printTitle = QStringLiteral("发货单核销列表");
    d.canOpen = false;
    if (mode == DeliveryOffSetMode::Invoices) {
        d.gridCode = d.reportCode = kInvoiceCode;
        d.source = QStringLiteral("Xs_V_InvoiceConsign");
        d.columns = {{QStringLiteral("001"), QStringLiteral("WareCode")},
                     {QStringLiteral("002"), QStringLiteral("Warename")},
                     {QStringLiteral("003"), QStringLiteral("model")},
                     {QStringLiteral("004"), QStringLiteral("saleunitname")},
                     {QStringLiteral("005"), QStringLiteral("RecQuantity")},
                     {QStringLiteral("006"), QStringLiteral("InvoiceCode")},
                     {QStringLiteral("007"), QStringLiteral("Inv_Quantity")},
                     {QStringLiteral("008"), QStringLiteral("inv_TaxUnitPrice")},
                     {QStringLiteral("010"), QStringLiteral("inv_UnitPrice")}};
    } else {
        d.gridCode = d.reportCode = kWriteOffCode;
        d.source = QStringLiteral("Xs_V_MoneyWare");
        // Code 007 is used money here but the invoiced quantity in the other layout, so the
        // multiplication in gridFilled() must not run in this mode.
        d.columns = {{QStringLiteral("001"), QStringLiteral("WareCode")},
                     {QStringLiteral("002"), QStringLiteral("Mname")},
                     {QStringLiteral("003"), QStringLiteral("model")},
                     {QStringLiteral("004"), QStringLiteral("saleunitname")},
                     {QStringLiteral("005"), QStringLiteral("CapitalWhole")},
                     {QStringLiteral("006"), QStringLiteral("MoneyWareCode")},
                     {QStringLiteral("007"), QStringLiteral("CapitalUsedMoney")}};
    }
    // Both views are read under the alias a. queryRows() appends a tie-break of its own for each
    // mode.
    d.order = QStringLiteral("a.consignbillmainid, a.consignbillsubid");
    return r;
}

// The invoice layout is only the starting one, as no parameters are known yet; designFor()
// supplies the one for the delivery opened.
Xs_CI_OffSet::Xs_CI_OffSet(QWidget *parent)
    : ParameterizedReport(offSetDesign(DeliveryOffSetMode::Invoices), parent)
{
    auto *label = new QLabel(QStringLiteral("发货单号:"), Pic_Title);
    label->setObjectName(QStringLiteral("Label"));
    Text1 = new QLineEdit(Pic_Title);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setMaximumWidth(200);
    // Pic_Title is the Qt parent of both widgets and deletes them, so Text1 is a plain pointer
    // without ownership.
    Pic_Title->layout()->addWidget(label);
    Pic_Title->layout()->addWidget(Text1);
}

DeliveryOffSetMode Xs_CI_OffSet::mode() const
{
    return design().gridCode == kWriteOffCode ? DeliveryOffSetMode::WriteOffs : DeliveryOffSetMode::Invoices;
}

std::optional<ReportWindowDesign> Xs_CI_OffSet::designFor(const DeliveryOffSetParams &p) const
{
    return offSetDesign(p.mode);
}

// The branch goes by the layout in force, not by p.mode, so the design from designFor() must be in
// place before this runs.
QueryCondition Xs_CI_OffSet::paramsCondition(const DeliveryOffSetParams &p)
{
    // Only the goods side of a write-off names a delivery's lines.
    if (mode() == DeliveryOffSetMode::WriteOffs)
        return {QStringLiteral(" WHERE a.billid = ? AND a.billtype = 1"), {p.Lng_OpenBillID}};
    return {QStringLiteral(" WHERE a.ConsignBillMainID = ?"), {p.Lng_OpenBillID}};
}

RecordSet Xs_CI_OffSet::queryRows(Connection &conn, const QueryCondition &condition)
{
    // The delivery number is selected for Text1 only; the design has no grid column for it.
    QStringList items{QStringLiteral("a.consigncode")};
    // Each alias repeats the column's own name, since the design's columns look their values up by
    // it. A missing price is read as 0 and so gives an amount of 0.
    if (mode() == DeliveryOffSetMode::Invoices)
        items << QStringLiteral("a.WareCode") << QStringLiteral("a.Warename") << QStringLiteral("a.model")
              << QStringLiteral("a.saleunitname") << QStringLiteral("ABS(a.RecQuantity) AS RecQuantity")
              << QStringLiteral("a.InvoiceCode") << QStringLiteral("ABS(a.Inv_Quantity) AS Inv_Quantity")
              << QStringLiteral("COALESCE(a.inv_TaxUnitPrice, 0) AS inv_TaxUnitPrice")
              << QStringLiteral("COALESCE(a.inv_UnitPrice, 0) AS inv_UnitPrice");
    else
        items << QStringLiteral("a.WareCode") << QStringLiteral("a.Mname") << QStringLiteral("a.model")
              << QStringLiteral("a.saleunitname") << QStringLiteral("ABS(a.CapitalWhole) AS CapitalWhole")
              << QStringLiteral("a.MoneyWareCode") << QStringLiteral("ABS(a.CapitalUsedMoney) AS CapitalUsedMoney");
    const ListWindowDesign &d = design();
    RecordSet rs = conn.query(QStringLiteral("SELECT %1 FROM %2 a").arg(items.join(QStringLiteral(", ")), d.source) +
                                  condition.sql + QStringLiteral(" ORDER BY ") + d.order +
                                  (mode() == DeliveryOffSetMode::Invoices ? QStringLiteral(", a.InvoiceBillMainID, a.LinkNo")
                                                                          : QStringLiteral(", a.MoneyWareID")),
                              condition.args);
    // Nothing found keeps the number shown before.
    if (rs.recordCount() > 0) {
        // The condition limits the rows to one delivery, so the first row's number holds for the
        // whole result.
        rs.moveFirst();
        Text1->setText(rs.trimmed(u"consigncode"));
    }
    return rs;
}

void Xs_CI_OffSet::gridFilled()
{
    // The base fills the cells first; the products below are read from their text.
    ParameterizedReport::gridFilled();
    if (mode() != DeliveryOffSetMode::Invoices)
        return;
    Grid &g = *CxbbGrid;
    const int quantity = gridLayout().ColOf(QStringLiteral("007"));
    // A layout without the quantity column leaves nothing to multiply; a missing price or result
    // column skips just its own pair.
    if (quantity < 0)
        return;
    const int decimals = Session::current().params.Int_AmountDecimals;
    for (const Product &p : kProducts) {
        const int result = gridLayout().ColOf(QString::fromLatin1(p.result));
        const int price = gridLayout().ColOf(QString::fromLatin1(p.price));
        if (result < 0 || price < 0)
            continue;
        // Starts below the heading rows. With 2 decimals, quantity 3 at price 12.346 gives 37.038,
        // written as 37.04. The quantity has lost its sign but the price has not, so a negative
        // price gives a negative amount.
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            g.setTextMatrix(r, result,
                            (leadingDecimal(g.TextMatrix(r, quantity)) * leadingDecimal(g.TextMatrix(r, price)))
                                .rounded(decimals)
                                .toString());
    }
}

void registerDeliveryOffSetWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_CI_OffSetKind, [] { return new Xs_CI_OffSet; }, Placement::Workspace);
}

} // namespace ly
