/*
 * Runs the selling half of the random chain: sales orders, deliveries and their receipts, stock
 * issues, returns, invoices, customer payments and write-offs. An audited order feeds a delivery,
 * and an audited delivery feeds issues, returns and invoices, so the audits decide which later
 * steps find anything to do. Fill methods put a draft into Pending and save methods take it out
 * and try it once. In between, other steps may unaudit, edit or delete the source, which is the
 * case the chain is after. A step with nothing to work on returns an empty text.
 */
#include "app/ChainRun.h"

#include "sales/deliveries/DeliveryStore.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

#include <algorithm>
#include <map>
#include <optional>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

QString ChainRun::newSalesOrder(Connection &c)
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
    // Half of the orders carry both materials, the rest only M1 or only M2, at even odds.
    const QStringList materials = chance(50) ? QStringList{QStringLiteral("M1"), QStringLiteral("M2")}
                                             : QStringList{chance(50) ? QStringLiteral("M1") : QStringLiteral("M2")};
    for (const QString &m : materials) {
        ly::SalesOrderLine l;
        l.WareCode = m;
        // The amounts are written out for a quantity of 10: 117.00 with tax is 100.00 plus 17.00,
        // and Cgje is 10 times 8.00. A change to the quantity or a price has to be carried through
        // all of them.
        l.Quantity = QStringLiteral("10");
        l.TaxUnitPrice = QStringLiteral("11.70");
        l.TaxRate = QStringLiteral("0.17");
        l.WholeMoney = QStringLiteral("117.00");
        l.UnitPrice = QStringLiteral("10.00");
        l.OrderMoney = QStringLiteral("100.00");
        l.TaxMoney = QStringLiteral("17.00");
        l.Cgdj = QStringLiteral("8.00");
        l.Cgje = QStringLiteral("80.00");
        d.lines.append(l);
    }
    const BillOutcome o = noted(ly::SalesOrderStore(c, salesContext()).save(d, ly::SaveMode::New, {}));
    return o ? QStringLiteral("order %1 saved").arg(d.id) : QStringLiteral("order save: ") + said(o);
}

QString ChainRun::salesOrderState(Connection &c, bool audit)
{
    // No condition on Checker, so the action may not fit the order's state and the refusal is then
    // part of the report.
    const long long id = any(c, QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain ORDER BY OrderBillMainId"));
    if (id == 0)
        return {};
    ly::SalesOrderActions a(c, salesContext());
    return QStringLiteral("order %1: ").arg(id) + said(audit ? a.audit(id) : a.unaudit(id));
}

// An unaudited order opened, its lines put in the other order and saved:
// the lines are renumbered under the drafts filled from it before.
QString ChainRun::editSalesOrder(Connection &c)
{
    const long long id = any(c, QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE Checker = '' "
                                               "ORDER BY OrderBillMainId"));
    if (id == 0)
        return {};
    ly::SalesOrderStore s(c, salesContext());
    std::optional<ly::LoadedSalesOrder> loaded = s.load(id);
    // load may return nothing although the id was just selected; the draft is inside the optional
    // and must not be touched then.
    if (!loaded)
        return QStringLiteral("order %1 gone").arg(id);
    std::reverse(loaded->draft.lines.begin(), loaded->draft.lines.end());
    return QStringLiteral("order %1 edit: ").arg(id) + said(s.save(loaded->draft, ly::SaveMode::Edit, {}));
}

QString ChainRun::fillDelivery(Connection &c, Pending &p)
{
    // The lambda limits UnrecordedPart to this one query. It ends with the braces, before
    // fillFromOrder runs.
    const RecordSet rs = [&] {
        const UnrecordedPart own;
        return c.query(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE Checker <> '' "
                                      "ORDER BY OrderBillMainId"));
    }();
    // Must come before the pick, which needs at least one row to choose from.
    if (rs.recordCount() == 0)
        return {};
    // The delivery is filled by the order's code, not by its id, so the code is what is selected,
    // trimmed of padding.
    const QString code = rs.text(pick(rs.recordCount()), 0).trimmed();
    ly::DeliveryDraft d;
    d.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
    d.header.setField(ly::DlvWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    const BillOutcome o = ly::DeliveryStore(c, deliveryContext()).fillFromOrder(code, d);
    if (!o)
        return QStringLiteral("delivery fill from ") + code + u' ' + said(o);
    for (ly::DeliveryLine &l : d.lines) {
        // Only part of what the fill offers is delivered, which leaves the order open for further
        // deliveries. Cells 005 and 007 start out equal.
        const Decimal q = partOf(Decimal::fromString(l.cell(u"005")));
        l.setCell(u"005", q.toString());
        l.setCell(u"007", q.toString());
        // Comes after the quantity and changes cell 001 alone, so the line still belongs to the
        // order line it was filled from.
        if (retyped())
            l.setCell(u"001", otherMaterial(l.cell(u"001")));
    }
    // About 70 in 100 deliveries are sold on credit; fillSmallDelivery draws this flag anew for
    // its own mix.
    d.header.credit = chance(70);
    p.delivery = d;
    return QStringLiteral("delivery filled from order ") + code;
}

QString ChainRun::saveDelivery(Connection &c, Pending &p)
{
    if (!p.delivery)
        return {};
    ly::DeliveryDraft d = *p.delivery;
    // Emptied before the save, so a draft that is refused is gone and the next save step finds
    // nothing.
    p.delivery.reset();
    const BillOutcome o = noted(ly::DeliveryStore(c, deliveryContext()).save(d, ly::DeliverySaveMode::New, {}));
    return o ? QStringLiteral("delivery %1 saved").arg(d.id) : QStringLiteral("delivery save: ") + said(o);
}

// Picks among deliveries only, as BillType 0 keeps out the returns that share the table. The text
// in where is put into the SQL as it stands, after a condition, so it must be empty or begin with
// AND. The result is 0 when nothing matches.
long long ChainRun::anyDelivery(Connection &c, const char *where)
{
    return any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 0 %1 "
                                 "ORDER BY ConsignBillMainID")
                      .arg(QString::fromLatin1(where)));
}

QString ChainRun::deliveryAction(Connection &c, int what)
{
    // A delete takes a delivery in any state, audited ones included, so the store's refusal is
    // reached as well.
    const long long id = anyDelivery(c, what == 0 ? "AND Checker = ''" : what == 1 ? "AND Checker <> ''" : "");
    if (id == 0)
        return {};
    ly::DeliveryStore s(c, deliveryContext());
    const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
    return QStringLiteral("delivery %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

// A delivery receipt: fewer delivered and received than were sent.
QString ChainRun::receiveDelivery(Connection &c)
{
    const long long id = anyDelivery(c, "AND Checker <> ''");
    if (id == 0)
        return {};
    ly::DeliveryStore s(c, deliveryContext());
    std::optional<ly::DeliveryDraft> d = s.load(id);
    if (!d)
        return QStringLiteral("delivery %1 gone").arg(id);
    // Delivered and received are typed each on its own.
    for (ly::DeliveryLine &l : d->lines) {
        // Read before cell 005 is overwritten, so that both numbers are drawn from the quantity
        // sent. From 10 sent, the cells may become 6 and 8; the second draw does not depend on the
        // first.
        const Decimal sent = Decimal::fromString(l.cell(u"005"));
        l.setCell(u"005", partOf(sent).toString());
        l.setCell(u"007", partOf(sent).toString());
    }
    // The mode tells the store that this is a receipt on an existing delivery, not a new bill. The
    // loaded draft is saved, so it keeps the delivery's id.
    const BillOutcome o = noted(s.save(*d, ly::DeliverySaveMode::Receipt, {}));
    return QStringLiteral("delivery %1 receipt: ").arg(id) + said(o);
}

QString ChainRun::fillIssue(Connection &c, Pending &p)
{
    const long long id = anyDelivery(c, "AND Checker <> ''");
    if (id == 0)
        return {};
    ly::SellOutDraft d;
    d.warehouse = QStringLiteral("01");
    d.customer = QStringLiteral("C001");
    d.date = QDate(2024, 4, 15);
    // fillFromSource supplies the lines; warehouse, customer and date are set on the draft
    // beforehand.
    const BillOutcome o = ly::SellOutStore(c, warehouseContext()).fillFromSource(id, d);
    if (!o)
        return QStringLiteral("issue fill from delivery %1: ").arg(id) + said(o);
    for (ly::SellOutLine &l : d.lines) {
        l.quantity = partOf(l.quantity);
        l.price = Decimal::fromString(u"2.5");
        // Follows the reduced quantity at the fixed price: 3 at 2.5 gives 7.50.
        l.money = (l.quantity * l.price).rounded(2);
        if (retyped())
            l.material = otherMaterial(l.material);
    }
    p.issue = d;
    return QStringLiteral("issue filled from delivery %1").arg(id);
}

QString ChainRun::saveIssue(Connection &c, Pending &p)
{
    if (!p.issue)
        return {};
    ly::SellOutDraft d = *p.issue;
    p.issue.reset();
    const BillOutcome o = noted(ly::SellOutStore(c, warehouseContext()).save(d));
    return o ? QStringLiteral("issue %1 saved").arg(d.id) : QStringLiteral("issue save: ") + said(o);
}

QString ChainRun::issueAction(Connection &c, int what)
{
    // Issues share the table with the receipts and are told apart by BillCode 1205. Their audit is
    // marked in KFChecker.
    const long long id = any(c, QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1205' %1 "
                                               "ORDER BY InOutMainID")
                                    .arg(stateCondition("AND", "KFChecker", what)));
    if (id == 0)
        return {};
    ly::SellOutStore s(c, warehouseContext());
    // Handled apart because it needs the whole draft, while the other actions need only the id.
    // The new quantity is drawn from what the issue holds now, not from the delivery.
    if (what == 3) { // opened and saved again
        std::optional<ly::SellOutDraft> d = s.load(id);
        if (!d)
            return QStringLiteral("issue %1 gone").arg(id);
        for (ly::SellOutLine &l : d->lines)
            l.quantity = partOf(l.quantity);
        return QStringLiteral("issue %1 re-save: ").arg(id) + said(s.save(*d));
    }
    const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
    return QStringLiteral("issue %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

// Picks the open lines of an audited delivery and, now and then, of an
// audited return as well. The operator types every quantity positive;
// the picker signs it as the line's received quantity (a return line
// counts negative on this blue invoice) and hands over a material only
// while its picks add up to more than zero.
QString ChainRun::fillInvoice(Connection &c, Pending &p)
{
    const long long id = anyDelivery(c, "AND Checker <> ''");
    if (id == 0)
        return {};
    // The delivery goes in first, so its lines stand before those of a return. fillBlueInvoice
    // relies on this when it reads the flag from the first line.
    QVector<long long> bills{id};
    // A return is added in about 35 of 100 cases. An id of 0 means that none is audited, and the
    // delivery is then invoiced alone.
    if (chance(35))
        if (const long long r = any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain "
                                                      "WHERE BillType = 1 AND Checker <> '' ORDER BY ConsignBillMainID")))
            bills << r;
    ly::InvoiceDraft d;
    ly::InvoiceHeader &h = d.header;
    h.date = QDate(2024, 4, 15);
    h.customerCode = QStringLiteral("C001");
    h.sellTypeCode = QStringLiteral("01");
    h.currencyCode = QStringLiteral("USD");
    h.rate = Decimal(7);
    h.maker = QStringLiteral("张经理");
    for (long long bill : bills) {
    const RecordSet rs = c.query(QStringLiteral("SELECT ConsignBillSubID, ConsignCode, wareCode, Recquantity, InvQuantity "
                                                "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                "ORDER BY ConsignBillSubID"),
                                 {bill});
    for (int i = 0; i < rs.recordCount(); ++i) {
        const Decimal received = rs.dec(i, 3);
        // What is still to be invoiced, with the sign of the received quantity. A delivery line
        // with 5 received and 2 invoiced has 3 open; a return line with -4 and -1 has -3.
        const Decimal open = received - rs.dec(i, 4);
        // A line is passed over when nothing is open or when the sign has turned, which means more
        // was invoiced than received: 5 received and 7 invoiced leave -2.
        if (open.isZero() || open.sign() != received.sign())
            continue;
        // partOf is given the absolute value and the sign is put back afterwards. An open -3 is
        // typed as, say, 2 and becomes -2.
        const Decimal typed = partOf(open.abs());
        const Decimal q = received.sign() < 0 ? -typed : typed;
        ly::InvoiceLine l;
        l.wareCode = rs.text(i, 2).trimmed();
        l.taxUnitPrice = Decimal::fromString(u"11.70");
        l.taxRate = Decimal::fromString(u"0.17");
        // The source is recorded before a possible retyping, so it keeps the material of the
        // delivery line even when the invoice line names another.
        l.sources.append({bill, rs.dec(i, 0).toString().toInt(), rs.text(i, 1).trimmed(), l.wareCode, q});
        if (retyped())
            l.wareCode = otherMaterial(l.wareCode);
        l.quantity = q;
        ly::InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
        // Only quantity, price with tax and tax rate are given; the other numbers start empty and
        // are copied from n once the recalculation has filled them.
        ly::recalcInvoiceLine(n, ly::InvoiceColumn::TaxPrice, 2, 2);
        l.wholeMoney = n.wholeMoney;
        l.taxMoney = n.taxMoney;
        l.invoiceMoney = n.invoiceMoney;
        l.unitPrice = n.unitPrice;
        d.lines.append(l);
    }
    }
    if (d.lines.isEmpty())
        return {};
    std::map<QString, Decimal> picked;
    // Summed by the source's material, not by the retyped one, and in upper case so that two
    // spellings of a code count as one.
    for (const ly::InvoiceLine &l : d.lines)
        picked[l.sources.first().wareCode.toUpper()] += l.quantity;
    for (const auto &[material, total] : picked)
        if (total.sign() <= 0)
            return QStringLiteral("invoice pick from delivery %1: %2 adds up to no more than zero")
                .arg(id)
                .arg(material);
    // Reached only with at least one line, each with one source.
    p.invoice = d;
    return QStringLiteral("invoice picked from delivery %1").arg(id) +
           (bills.size() > 1 ? QStringLiteral(" and return %1").arg(bills.last()) : QString());
}

QString ChainRun::saveInvoice(Connection &c, Pending &p)
{
    if (!p.invoice)
        return {};
    // The save works on a copy, whose id is then reported.
    ly::InvoiceDraft d = *p.invoice;
    p.invoice.reset();
    const BillOutcome o = noted(ly::InvoiceStore(c, ly::ordinaryInvoice(), deliveryContext()).save(d));
    return o ? QStringLiteral("invoice %1 saved").arg(d.id) : QStringLiteral("invoice save: ") + said(o);
}

QString ChainRun::invoiceAction(Connection &c, int what)
{
    const long long id =
        any(c, QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain %1 ORDER BY InvoiceBillMainID")
                   .arg(stateCondition("WHERE", "Checker", what)));
    if (id == 0)
        return {};
    ly::InvoicePosting posting(c, ly::ordinaryInvoice(), deliveryContext());
    // Audit and unaudit are postings, while a delete is done by the store; any number other than 0
    // or 1 deletes.
    const BillOutcome o = noted(what == 0   ? posting.audit(id)
                          : what == 1 ? posting.unaudit(id)
                                      : ly::InvoiceStore(c, ly::ordinaryInvoice(), deliveryContext()).remove(id));
    return QStringLiteral("invoice %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

QString ChainRun::fillReturn(Connection &c, Pending &p)
{
    const long long id = anyDelivery(c, "AND Checker <> ''");
    if (id == 0)
        return {};
    // The reader below looks the delivery up by its code, so the picked id is turned into one
    // first.
    const QString code =
        c.scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString()
            .trimmed();
    ly::ReturnDraft d;
    d.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
    const ly::ReturnFill f = ly::ReturnSourceReader(c, deliveryContext()).read(code);
    // The outcome is tested before the fill is applied, so a refused read leaves no half-filled
    // draft.
    if (!f.outcome)
        return QStringLiteral("return fill from ") + code + u' ' + said(f.outcome);
    ly::applyReturnFill(d, f);
    for (int i = 0; i < d.lines.size(); ++i) {
        const Decimal q = partOf(Decimal::fromString(d.lines[i].cell(u"006")));
        d.lines[i].setCell(u"006", q.toString());
        // The quantity has to be in its cell first, because the check is given all lines and the
        // row number, not the value. It may also need the other lines, so the whole list is
        // passed.
        const BillOutcome o = ly::ReturnLineRules(c, deliveryContext()).checkCell(d.lines, i, u"006", d.header, d.id);
        // One refused line ends the step, and the draft is dropped without reaching Pending.
        if (!o)
            return QStringLiteral("return line of ") + code + u' ' + said(o);
        // Done after the check, which therefore still sees the material that the delivery had.
        if (retyped())
            d.lines[i].setCell(u"001", otherMaterial(d.lines[i].cell(u"001")));
    }
    p.salesReturn = d;
    return QStringLiteral("return filled from delivery ") + code;
}

QString ChainRun::saveReturn(Connection &c, Pending &p)
{
    if (!p.salesReturn)
        return {};
    ly::ReturnDraft d = *p.salesReturn;
    p.salesReturn.reset();
    // Saved as a new bill; the id in the text is the one the draft holds after the save.
    const BillOutcome o = noted(ly::ReturnStore(c, deliveryContext()).save(d, ly::ReturnSaveMode::New, {}));
    return o ? QStringLiteral("return %1 saved").arg(d.id) : QStringLiteral("return save: ") + said(o);
}

QString ChainRun::returnAction(Connection &c, int what)
{
    // Returns are the rows with BillType 1 in the table they share with deliveries.
    const long long id = any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 1 %1 "
                                               "ORDER BY ConsignBillMainID")
                                    .arg(stateCondition("AND", "Checker", what)));
    if (id == 0)
        return {};
    ly::ReturnActions a(c, deliveryContext());
    // ReturnActions audits and unaudits, and ReturnStore deletes.
    const BillOutcome o = noted(what == 0   ? a.audit(id)
                          : what == 1 ? a.unaudit(id)
                                      : ly::ReturnStore(c, deliveryContext()).remove(id));
    return QStringLiteral("return %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

QString ChainRun::newMoneyReceipt(Connection &c)
{
    ly::ReceiptDraft d;
    d.date = QStringLiteral("2024-04-15");
    d.customerCode = QStringLiteral("C001");
    // A round amount from 100 to 1000 in steps of 100: a pick of 3 gives 400.
    d.amount = QString::number(100 * (1 + pick(10)));
    d.maker = QStringLiteral("张经理");
    ly::ReceiptStore s(c, receiptContext());
    const BillOutcome o = noted(s.save(d));
    if (!o)
        return QStringLiteral("money receipt save: ") + said(o);
    // The audit is tried at once after each successful save, with no draw, so that writeOff finds
    // receipts to use.
    return QStringLiteral("money receipt %1 saved, audit: ").arg(d.id) + said(s.audit(d.id));
}

// Matches one open goods line with one open receipt of the customer and writes the same amount off
// on both sides.
QString ChainRun::writeOff(Connection &c)
{
    ly::WriteOffSide goods(true), money(false);
    goods.rows = ly::openGoodsLines(c, QStringLiteral("C001"));
    money.rows = ly::openReceipts(c, QStringLiteral("C001"));
    // Both lists need a row before the picks below, which index into them.
    if (goods.rows.isEmpty() || money.rows.isEmpty())
        return {};
    const int g = pick(goods.rows.size()), m = pick(money.rows.size());
    // The amount is the smaller of the two limits, so neither side is exceeded: 35.10 of goods
    // against a receipt of 400 gives 35.10.
    Decimal amount = goods.rows[g].limit.abs();
    if (money.rows[m].limit.abs() < amount)
        amount = money.rows[m].limit.abs();
    // In about 40 of 100 cases only half is written off, here 17.55, which leaves both rows open
    // for a later step.
    if (chance(40))
        amount = (amount / Decimal(2)).rounded(2);
    // Tested after the halving, since rounding a very small amount could leave zero. A goods row
    // with a negative limit is left alone, as the amount above was taken without its sign.
    if (amount.isZero() || goods.rows[g].limit.sign() < 0)
        return {};
    // Both sides are entered from the same text, so they cannot differ by rounding when they are
    // posted together.
    goods.enterAmount(g, amount.toString());
    money.enterAmount(m, amount.toString());
    return QStringLiteral("write-off of ") + amount.toString() + QStringLiteral(": ") +
           said(ly::WriteOffPosting(c, writeOffContext()).post(QStringLiteral("C001"), goods, money));
}
