/*
 * Runs the random steps of a chain that starts from one audited sales order: small deliveries,
 * returns, and the blue and red invoices raised on them. A step enters through oneOrderStep, which
 * draws one action from a weighted list. The fill methods leave a draft in Pending and the save
 * methods take it out again, while the action methods work on bills already in the database,
 * chosen by state. What a step did comes back as text, and an empty text means there was nothing
 * to work on.
 */
#include "app/ChainRun.h"

#include "sales/deliveries/DeliveryPicker.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"

#include <functional>
#include <vector>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

// Saves and audits an order of M1 and M2, both with the given quantity, and returns its id. The
// quantity is read as Latin-1 text, so a caller passes a plain number such as "3".
long long ChainRun::auditedSalesOrder(Connection &c, const char *quantity)
{
    ly::SalesOrderDraft d;
    ly::SalesOrderHeader &h = d.header;
    h.OrderDate = QStringLiteral("2024-04-15");
    h.CusName = QStringLiteral("深圳华强电子");
    h.CusCode = QStringLiteral("C001");
    h.SellTypeName = QStringLiteral("普通销售");
    h.SellTypeCode = QStringLiteral("01");
    h.ForeignCurrName = QStringLiteral("美元");
    h.ForeignCurrCode = QStringLiteral("USD");
    h.ExchRate = QStringLiteral("7");
    h.ConVertFlag = QStringLiteral("0");
    h.Maker = QStringLiteral("张经理");
    const Decimal q = Decimal::fromString(QString::fromLatin1(quantity));
    for (const QString &m : {QStringLiteral("M1"), QStringLiteral("M2")}) {
        ly::SalesOrderLine l;
        l.WareCode = m;
        l.Quantity = q.toString();
        l.TaxUnitPrice = QStringLiteral("11.70");
        l.TaxRate = QStringLiteral("0.17");
        // The money columns follow from the quantity at fixed prices, each rounded to 2 places.
        // Quantity 3 gives 35.10 with tax, 30.00 without, 5.10 of tax and 24.00 in Cgje; 11.70 is
        // 10.00 plus 17 per cent, so the first is the sum of the next two.
        l.WholeMoney = (q * Decimal::fromString(u"11.70")).rounded(2).toString();
        l.UnitPrice = QStringLiteral("10.00");
        l.OrderMoney = (q * Decimal(10)).rounded(2).toString();
        l.TaxMoney = (q * Decimal::fromString(u"1.70")).rounded(2).toString();
        l.Cgdj = QStringLiteral("8.00");
        l.Cgje = (q * Decimal(8)).rounded(2).toString();
        d.lines.append(l);
    }
    // EXPECT_TRUE does not stop the run: when the save fails, the audit is still tried and an id
    // is still returned. The order of the two lines matters, as the audit takes the id from the
    // draft that was saved.
    EXPECT_TRUE(ly::SalesOrderStore(c, salesContext()).save(d, ly::SaveMode::New, {}));
    EXPECT_TRUE(ly::SalesOrderActions(c, salesContext()).audit(d.id));
    return d.id;
}

// Lets fillDelivery build the draft, then cuts it down in place, so that one order can feed
// several deliveries.
QString ChainRun::fillSmallDelivery(Connection &c, Pending &p)
{
    const QString told = fillDelivery(c, p);
    // No draft is pending when no order is audited or the fill was refused; the text tells which.
    if (!p.delivery)
        return told;
    // Mostly cash: a cash sale's invoices settle the lines they invoice.
    p.delivery->header.credit = chance(20);
    for (ly::DeliveryLine &l : p.delivery->lines) {
        const Decimal open = Decimal::fromString(l.cell(u"005"));
        // pick(4) counts from 0, so few runs from 1 to 4. An open quantity of 7 with a pick of 2
        // becomes 3, while an open quantity of 2 stays 2.
        const Decimal few(1 + pick(4));
        const Decimal q = open < few ? open : few;
        // Both cells get the same number, as fillDelivery leaves them; a difference between them
        // comes in later, through receiveDelivery.
        l.setCell(u"005", q.toString());
        l.setCell(u"007", q.toString());
    }
    return told;
}

QString ChainRun::fillBlueInvoice(Connection &c, Pending &p)
{
    const QString told = fillInvoice(c, p);
    // The invoice must be cash or credit as its delivery was sold, so the flag is read back from
    // the bill behind the first line. Taking first() twice is sound because fillInvoice stores no
    // draft without lines and gives each line one source.
    if (p.invoice)
        p.invoice->header.credit =
            c.scalar(QStringLiteral("SELECT ConsignFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                     {p.invoice->lines.first().sources.first().consignId})
                .toInt() != 0;
    return told;
}

namespace {

// An invoice of one colour picked for action `what` (0 audit, 1 unaudit,
// 2 void, 3 delete) by its state.
QString invoiceCondition(bool red, int what)
{
    const QString colour = QStringLiteral("WHERE ReturnFlag = %1").arg(red ? 1 : 0);
    if (what == 0)
        return colour + QStringLiteral(" AND Checker = '' AND InvalideMaker = ''");
    // A delete may meet an invoice in any state, audited and voided ones included, so that
    // refusals are tried as well.
    if (what == 3)
        return colour;
    // Unaudit and void share this condition: both start from an audited invoice that is not yet
    // void.
    return colour + QStringLiteral(" AND Checker <> '' AND InvalideMaker = ''");
}

const char *invoiceWord(int what)
{
    return what == 0 ? "audit" : what == 1 ? "unaudit" : what == 2 ? "void" : "delete";
}

QString invoiceAct(Connection &c, const ly::InvoiceKind &kind, const ly::DeliveryContext &ctx, long long id, int what)
{
    ly::InvoicePosting posting(c, kind, ctx);
    // The first three actions go through the posting object, but a delete goes to the store. Any
    // number other than 0, 1 or 2 deletes, which agrees with invoiceWord.
    const BillOutcome o = what == 0   ? posting.audit(id)
                          : what == 1 ? posting.unaudit(id)
                          : what == 2 ? posting.voidInvoice(id)
                                      : ly::InvoiceStore(c, kind, ctx).remove(id);
    // The outcome's own message wins; "done" or "refused" stands in only when the message is
    // empty.
    return QStringLiteral("%1 invoice %2 %3: ").arg(kind.red() ? "red" : "blue").arg(id).arg(invoiceWord(what)) +
           (o.message.isEmpty() ? (o ? QStringLiteral("done") : QStringLiteral("refused")) : o.message);
}

} // namespace

QString ChainRun::blueInvoiceAction(Connection &c, int what)
{
    const long long id =
        any(c, QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain %1 ORDER BY InvoiceBillMainID")
                   .arg(invoiceCondition(false, what)));
    if (id == 0)
        return {};
    // Set before the attempt and whatever its outcome, so a refused action leaves it true as well.
    stepWrote = true;
    return invoiceAct(c, ly::ordinaryInvoice(), deliveryContext(), id, what);
}

// All that an audited return has left, cash or credit as its delivery was
// sold, picked as the red invoice's picker lists it.
QString ChainRun::fillRedInvoice(Connection &c, Pending &p)
{
    const long long ret = any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 1 "
                                                "AND Checker <> '' ORDER BY ConsignBillMainID"));
    if (ret == 0)
        return {};
    // A ConsignFlag of 0 means cash. The picker is loaded with this choice, so it has to be known
    // first.
    const bool cash =
        c.scalar(QStringLiteral("SELECT ConsignFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {ret})
            .toInt() == 0;
    ly::DeliveryPicker picker(ly::redOrdinaryInvoice(), false);
    picker.load(c, QStringLiteral("C001"), QDate(), cash);
    // Mostly all that is left, else one of each line: the order's invoices
    // must have raised what a red invoice takes back.
    const bool all = chance(80);
    bool found = false;
    for (int i = 0; i < picker.rows().size(); ++i) {
        // The picker lists lines for the whole customer; only those of the chosen return are
        // picked.
        if (picker.rows().at(i).consignId != ret)
            continue;
        // A line with 1 or less left is toggled even when only part is wanted, because typing 1
        // could exceed what remains. With 0.5 left it is toggled, with 4 left the quantity 1 is
        // entered. The absolute value is compared, so the sign of a return line does not matter.
        if (all || picker.rows().at(i).remaining().abs() <= Decimal(1))
            picker.toggle(i);
        else if (BillOutcome o = picker.setQuantity(i, QStringLiteral("1")); !o)
            return QStringLiteral("red invoice pick from return %1: ").arg(ret) + said(o);
        found = true;
    }
    // The return has nothing left to pick, which is no error, so the step stays silent.
    if (!found)
        return {};
    ly::PickResult r;
    if (BillOutcome o = picker.accept(false, r); !o)
        return QStringLiteral("red invoice pick from return %1: ").arg(ret) + said(o);
    ly::InvoiceDraft d;
    d.header.date = QDate(2024, 4, 15);
    d.header.maker = QStringLiteral("张经理");
    if (BillOutcome o = ly::fillInvoiceFromPick(c, r, deliveryContext(), d); !o)
        return QStringLiteral("red invoice fill from return %1: ").arg(ret) + said(o);
    // Stored only after pick, accept and fill have all gone through, so a failure on the way
    // leaves Pending as it was.
    p.redInvoice = d;
    return QStringLiteral("red invoice picked from return %1").arg(ret);
}

QString ChainRun::saveRedInvoice(Connection &c, Pending &p)
{
    if (!p.redInvoice)
        return {};
    ly::InvoiceDraft d = *p.redInvoice;
    // The draft leaves Pending before the save is tried, so a refused draft is dropped and not
    // tried again by a later step.
    p.redInvoice.reset();
    const BillOutcome o = noted(ly::InvoiceStore(c, ly::redOrdinaryInvoice(), deliveryContext()).save(d));
    return o ? QStringLiteral("red invoice %1 saved").arg(d.id) : QStringLiteral("red invoice save: ") + said(o);
}

QString ChainRun::redInvoiceAction(Connection &c, int what)
{
    const long long id =
        any(c, QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain %1 ORDER BY InvoiceBillMainID")
                   .arg(invoiceCondition(true, what)));
    if (id == 0)
        return {};
    stepWrote = true;
    return invoiceAct(c, ly::redOrdinaryInvoice(), deliveryContext(), id, what);
}

QString ChainRun::oneOrderStep(Connection &c, Pending &p)
{
    using Action = std::function<QString()>;
    // The fill runs while the arguments are evaluated, before the body calls save, so the save
    // finds the draft just made. With nothing pending the save returns an empty text and the
    // fill's text stands alone, with no " / " after it.
    const auto fillThenSave = [&](QString filled, const Action &save) {
        const QString saved = save();
        return saved.isEmpty() ? filled : filled + QStringLiteral(" / ") + saved;
    };
    const Action delivery = [&] { return fillThenSave(fillSmallDelivery(c, p), [&] { return saveDelivery(c, p); }); };
    const Action salesReturn = [&] { return fillThenSave(fillReturn(c, p), [&] { return saveReturn(c, p); }); };
    const Action blue = [&] { return fillThenSave(fillBlueInvoice(c, p), [&] { return saveInvoice(c, p); }); };
    const Action red = [&] { return fillThenSave(fillRedInvoice(c, p), [&] { return saveRedInvoice(c, p); }); };
    // Weighted towards the invoices' actions, which meet on the lines.
    const std::vector<Action> actions = {
        delivery,
        delivery,
        [&] { return deliveryAction(c, 0); },
        [&] { return deliveryAction(c, 0); },
        [&] { return deliveryAction(c, 1); },
        [&] { return receiveDelivery(c); },
        [&] { return receiveDelivery(c); },
        salesReturn,
        salesReturn,
        [&] { return returnAction(c, 0); },
        [&] { return returnAction(c, 0); },
        [&] { return returnAction(c, 1); },
        blue,
        blue,
        [&] { return blueInvoiceAction(c, 0); },
        [&] { return blueInvoiceAction(c, 0); },
        [&] { return blueInvoiceAction(c, 0); },
        [&] { return blueInvoiceAction(c, 1); },
        [&] { return blueInvoiceAction(c, 1); },
        [&] { return blueInvoiceAction(c, 2); },
        [&] { return blueInvoiceAction(c, 3); },
        red,
        red,
        [&] { return redInvoiceAction(c, 0); },
        [&] { return redInvoiceAction(c, 0); },
        [&] { return redInvoiceAction(c, 0); },
        [&] { return redInvoiceAction(c, 1); },
        [&] { return redInvoiceAction(c, 1); },
        [&] { return redInvoiceAction(c, 2); },
        [&] { return redInvoiceAction(c, 3); },
    };
    // An entry's share of the list is its weight: 18 of the 30 entries are invoice steps, nine for
    // each colour. Deliveries and returns are audited and unaudited here but not deleted.
    return actions[std::size_t(pick(int(actions.size())))]();
}
