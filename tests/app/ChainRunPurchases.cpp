/*
 * Runs the buying half of the random chain: purchase orders, receipt notices, warehouse receipts,
 * purchase invoices and the settlements that pair them. Notices and invoices are filled from an
 * audited order, and receipts from an audited notice, so a bill must be audited before the next
 * can be drawn from it. A fill method leaves its draft in Pending and a later save takes it out,
 * which lets other steps change the source in between. Settling compares the costing columns
 * before and after, and keeps the old values of the lines that changed. Methods report in text,
 * empty when no bill was there to act on.
 */
#include "app/ChainRun.h"

#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "settlement/AutoSettlement.h"
#include "settlement/SettlementBillActions.h"

#include <algorithm>
#include <map>
#include <optional>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// Passed wherever a purchase invoice rule or right depends on the kind, so that the draft, its
// line keys and its audit right all agree.
constexpr int kPurchaseInvoiceKind = 3; // ordinary

} // namespace

QString ChainRun::newPurchaseOrder(Connection &c)
{
    ly::PurchaseOrderDraft d;
    ly::PurchaseOrderHeader &h = d.header;
    h.set(ly::PoFieldDate, QStringLiteral("2024-04-15"));
    h.set(ly::PoFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    h.set(ly::PoFieldDepartment, QStringLiteral("采购部"), QStringLiteral("2"));
    h.set(ly::PoFieldBuyer, QStringLiteral("王采购"), QStringLiteral("B01"));
    h.set(ly::PoFieldOrderType, QStringLiteral("普通采购"), QStringLiteral("01"));
    h.set(ly::PoFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
    h.set(ly::PoFieldRate, QStringLiteral("7"));
    h.set(ly::PoFieldMaker, QStringLiteral("张经理"));
    // Half of the orders hold both materials; the other half hold one, M1 or M2 at even odds. That
    // leaves some later bills with a single line.
    const QStringList materials = chance(50) ? QStringList{QStringLiteral("M1"), QStringLiteral("M2")}
                                             : QStringList{chance(50) ? QStringLiteral("M1") : QStringLiteral("M2")};
    for (const QString &m : materials) {
        ly::PurchaseOrderLine l;
        l.setCell(u"001", m);
        l.Cess = QStringLiteral("13");
        l.setCell(u"005", QStringLiteral("10"));
        l.setCell(u"006", QStringLiteral("11.3"));
        // Comes after Cess and cells 005 and 006 are set, as it works on the line as it stands;
        // the key names the cell that counts as just typed.
        ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
        d.lines.append(l);
    }
    // The draft's id is read only after the save, and only when the save went through.
    const BillOutcome o = noted(ly::PurchaseOrderStore(c, purchaseContext()).save(d, ly::SaveMode::New, {}));
    return o ? QStringLiteral("purchase order %1 saved").arg(d.id) : QStringLiteral("purchase order save: ") + said(o);
}

QString ChainRun::purchaseOrderState(Connection &c, bool audit)
{
    // The order is picked without regard to its state, so auditing an audited order or unauditing
    // an open one is tried too, and the outcome is reported as it comes.
    const long long id = any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain ORDER BY OrderFormMainID"));
    if (id == 0)
        return {};
    ly::PurchaseOrderActions a(c, purchaseContext());
    return QStringLiteral("purchase order %1 %2: ").arg(id).arg(audit ? "audit" : "unaudit") +
           said(audit ? a.audit(id) : a.unaudit(id));
}

QString ChainRun::editPurchaseOrder(Connection &c)
{
    const long long id = any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE Checker = '' "
                                               "ORDER BY OrderFormMainID"));
    if (id == 0)
        return {};
    ly::PurchaseOrderStore s(c, purchaseContext());
    std::optional<ly::PurchaseOrderDraft> d = s.load(id);
    // The id was selected a moment ago, yet load may still return nothing, and the draft must not
    // be used then.
    if (!d)
        return QStringLiteral("purchase order %1 gone").arg(id);
    // Turning the lines round gives them new places while their content stays the same: M1, M2
    // becomes M2, M1. An order with a single line is saved as it was.
    std::reverse(d->lines.begin(), d->lines.end());
    return QStringLiteral("purchase order %1 edit: ").arg(id) + said(s.save(*d, ly::SaveMode::Edit, {}));
}

// Gives 0 when no order is audited, which callers must check before they fill anything.
long long ChainRun::anyAuditedPurchaseOrder(Connection &c)
{
    return any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE Checker <> '' "
                                 "ORDER BY OrderFormMainID"));
}

QString ChainRun::fillNotice(Connection &c, Pending &p)
{
    const long long order = anyAuditedPurchaseOrder(c);
    if (order == 0)
        return {};
    ly::ReceiptNoticeDraft d;
    d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-15"));
    // The order's id travels in the header as the code of this field. It has to be set before
    // fillFromOrder, which is handed nothing but the draft.
    d.header.set(ly::RnFieldOrder, QStringLiteral("PO"), QString::number(order));
    d.header.set(ly::RnFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
    if (!ly::ReceiptNoticeStore(c, noticeContext()).fillFromOrder(d))
        return QStringLiteral("notice fill from order %1 refused").arg(order);
    for (ly::ReceiptNoticeLine &l : d.lines) {
        const Decimal q = partOf(Decimal::fromString(l.cell(u"006")));
        l.setCell(u"006", q.toString());
        // The money is worked out again from the reduced quantity, or it would still belong to the
        // full one. With 4 in cell 006 and 2.5 in cell 007, cell 008 becomes 10.
        l.setCell(u"008", (q * Decimal::fromString(l.cell(u"007"))).rounded(2).toString());
        // Only cell 001 changes; the rest of the line stays as the order filled it, so the notice
        // names another material than its source.
        if (retyped())
            l.setCell(u"001", otherMaterial(l.material()));
    }
    p.notice = d;
    return QStringLiteral("notice filled from purchase order %1").arg(order);
}

QString ChainRun::saveNotice(Connection &c, Pending &p)
{
    if (!p.notice)
        return {};
    // A copy is saved, and Pending is emptied first. One fill therefore leads to at most one save
    // attempt, even when the save is refused.
    ly::ReceiptNoticeDraft d = *p.notice;
    p.notice.reset();
    const BillOutcome o = noted(ly::ReceiptNoticeStore(c, noticeContext()).save(d, ly::SaveMode::New, {}));
    return o ? QStringLiteral("notice %1 saved").arg(d.id) : QStringLiteral("notice save: ") + said(o);
}

QString ChainRun::noticeAction(Connection &c, int what)
{
    // Notices are the rows with BillCode 1104 in this table. The condition for the action is
    // appended with AND, since a WHERE is already there.
    const long long id = any(c, QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain WHERE BillCode = '1104' %1 "
                                               "ORDER BY PurReciptMainID")
                                    .arg(stateCondition("AND", "Checker", what)));
    if (id == 0)
        return {};
    ly::ReceiptNoticeStore s(c, noticeContext());
    // Any number other than 0 or 1 deletes.
    const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
    return QStringLiteral("notice %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

QString ChainRun::fillReceipt(Connection &c, Pending &p)
{
    // Only an audited notice can feed a receipt; the supplier and warehouse set below are the same
    // ones that fillNotice and newPurchaseOrder use.
    const long long notice = any(c, QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain "
                                                   "WHERE BillCode = '1104' AND Checker <> '' ORDER BY PurReciptMainID"));
    if (notice == 0)
        return {};
    ly::StockInDraft d;
    d.warehouse = QStringLiteral("01");
    d.supplier = QStringLiteral("S001");
    d.date = QDate(2024, 4, 15);
    const BillOutcome o = ly::StockInStore(c, warehouseContext()).fillFromNotice(notice, d);
    if (!o)
        return QStringLiteral("receipt fill from notice %1: ").arg(notice) + said(o);
    for (ly::StockInLine &l : d.lines) {
        l.quantity = partOf(l.quantity);
        // A fixed price of 3 keeps the money easy to check: a quantity of 4 gives 12. The price is
        // not taken from the order, so a settlement has a difference to work on.
        l.price = Decimal(3);
        l.money = (l.quantity * l.price).rounded(2);
        if (retyped())
            l.material = otherMaterial(l.material);
    }
    p.receipt = d;
    return QStringLiteral("receipt filled from notice %1").arg(notice);
}

QString ChainRun::saveReceipt(Connection &c, Pending &p)
{
    if (!p.receipt)
        return {};
    ly::StockInDraft d = *p.receipt;
    p.receipt.reset();
    ly::StockInStore s(c, warehouseContext());
    const BillOutcome o = noted(s.save(d));
    // Without a saved receipt there is no id to audit, so the method ends here.
    if (!o)
        return QStringLiteral("receipt save: ") + said(o);
    // Mostly audited at once, so that settlements find receipts.
    return QStringLiteral("receipt %1 saved").arg(d.id) +
           (chance(60) ? QStringLiteral(", audit: ") + said(s.audit(d.id)) : QString());
}

QString ChainRun::receiptAction(Connection &c, int what)
{
    // Receipts are the rows with BillCode 1201, and their audit is marked in KFChecker, not in
    // Checker as on the purchase bills.
    const long long id = any(c, QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1201' %1 "
                                               "ORDER BY InOutMainID")
                                    .arg(stateCondition("AND", "KFChecker", what)));
    if (id == 0)
        return {};
    ly::StockInStore s(c, warehouseContext());
    const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
    return QStringLiteral("receipt %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

QString ChainRun::fillPurchaseInvoice(Connection &c, Pending &p)
{
    const long long order = anyAuditedPurchaseOrder(c);
    if (order == 0)
        return {};
    ly::PurchaseInvoiceDraft d;
    d.InvoiceType = kPurchaseInvoiceKind;
    ly::PurchaseInvoiceHeader &h = d.header;
    h.set(ly::IvFieldDate, QStringLiteral("2024-04-15"));
    h.set(ly::IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    // The invoice is in RMB at a rate of 1, while the orders made here are in USD at 7, so the two
    // bills differ in currency on purpose of the data and amounts cannot be compared one to one.
    h.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    h.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
    h.set(ly::IvFieldMaker, QStringLiteral("张经理"));
    // The order is given by id with an empty display text, and must be in the header before
    // fillFromOrder reads the draft.
    h.set(ly::IvFieldOrder, QString(), QString::number(order));
    if (!ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).fillFromOrder(d))
        return QStringLiteral("purchase invoice fill from order %1 refused").arg(order);
    // The cell that holds the quantity depends on the invoice kind, so its key is looked up and
    // not written out as in the notice.
    const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kPurchaseInvoiceKind);
    for (ly::PurchaseInvoiceLine &l : d.lines) {
        const Decimal q = partOf(Decimal::fromString(l.cell(k.quantity)));
        l.setCell(k.quantity, q.toString());
        // Runs after the new quantity is in its cell, because it is handed the line and the key,
        // not the value.
        ly::checkPurchaseInvoiceNumberCell(l, kPurchaseInvoiceKind, k.quantity, 4, 2);
        if (retyped())
            l.setCell(u"001", otherMaterial(l.material()));
    }
    p.purchaseInvoice = d;
    return QStringLiteral("purchase invoice filled from order %1").arg(order);
}

QString ChainRun::savePurchaseInvoice(Connection &c, Pending &p)
{
    if (!p.purchaseInvoice)
        return {};
    ly::PurchaseInvoiceDraft d = *p.purchaseInvoice;
    p.purchaseInvoice.reset();
    const BillOutcome o =
        noted(ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).save(d, ly::SaveMode::New, {}));
    if (!o)
        return QStringLiteral("purchase invoice save: ") + said(o);
    // The audit needs the right that belongs to this invoice kind. The result of
    // purchaseInvoiceKind is dereferenced at once, so the constant must be a kind it knows.
    const QString right = QString::fromUtf16(ly::purchaseInvoiceKind(kPurchaseInvoiceKind)->auditRight);
    // The save and the audit are reported in one text; a refused audit leaves the saved invoice in
    // place for a later purchaseInvoiceAction.
    return QStringLiteral("purchase invoice %1 saved").arg(d.id) +
           (chance(60) ? QStringLiteral(", audit: ") +
                             said(ly::PurchaseInvoiceActions(c, purchaseInvoiceContext()).audit(d.id, right))
                       : QString());
}

QString ChainRun::purchaseInvoiceAction(Connection &c, int what)
{
    const long long id = any(c, QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain %1 ORDER BY InvoiceMainID")
                                    .arg(stateCondition("WHERE", "Checker", what)));
    if (id == 0)
        return {};
    const QString right = QString::fromUtf16(ly::purchaseInvoiceKind(kPurchaseInvoiceKind)->auditRight);
    ly::PurchaseInvoiceActions a(c, purchaseInvoiceContext());
    // Audit and unaudit take the right as well as the id; the delete goes through the store and
    // takes the id alone.
    const BillOutcome o = noted(what == 0   ? a.audit(id, right)
                          : what == 1 ? a.unaudit(id, right)
                                      : ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).remove(id));
    return QStringLiteral("purchase invoice %1 %2: ").arg(id).arg(actionWord(what)) +
           said(o);
}

// The costing columns of every receipt line and the settlement columns
// of every invoice line, keyed by line.
std::map<QString, QString> ChainRun::costing(Connection &c)
{
    // Lives until the method returns, so both queries below run while it exists.
    const UnrecordedPart own;
    std::map<QString, QString> out;
    const auto add = [&](const QString &prefix, const QString &sql) {
        const RecordSet rs = c.query(sql);
        for (int i = 0; i < rs.recordCount(); ++i) {
            QStringList v;
            // Columns 0 and 1 make the key, and the values start at column 2. Both queries must
            // therefore select the main id and the line id first.
            for (int col = 2; col < rs.fieldCount(); ++col)
                v << rs.text(i, col);
            // The prefix keeps receipt and invoice lines with equal ids apart: ids 7 and 2 give
            // "in|7|2" for a receipt and "iv|7|2" for an invoice. The joined values are only
            // compared as text, so any change in a column shows.
            out[prefix + rs.text(i, 0) + u'|' + rs.text(i, 1)] = v.join(u' ');
        }
    };
    add(QStringLiteral("in|"), QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, s.Price, s.EMoney, s.BalanceDate "
                                              "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                              "WHERE m.BillCode = '1201'"));
    add(QStringLiteral("iv|"), QStringLiteral("SELECT InvoiceMainID, InvoiceSubID, InreasonWasteQuan, NotinreasonWasteQuan, "
                                              "NotinreasonWasteMoney, DistributeCharge FROM Cg_InvoiceSub"));
    return out;
}

// Settles what pairs; every line it changes is remembered as it stood.
QString ChainRun::settle(Connection &c)
{
    const std::map<QString, QString> before = costing(c);
    const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, settlementContext()).run({});
    const std::map<QString, QString> after = costing(c);
    for (const auto &[k, v] : before) {
        const auto it = after.find(k);
        // The first values kept for a line stay. If it reads A before one settlement and B before
        // the next, A remains. Lines that are gone afterwards or did not change are passed over,
        // and nothing is kept while rng is set.
        if (it != after.end() && it->second != v && !beforeSettled_.count(k) && !rng)
            beforeSettled_[k] = v;
    }
    return QStringLiteral("settlement: %1 (%2 settled)").arg(said(r.outcome)).arg(r.settledInvoices);
}

QString ChainRun::deleteSettlement(Connection &c, long long bill)
{
    // A bill of 0 asks for any settlement there is; another number is used as given. The second
    // test catches the case where none exists.
    if (bill == 0)
        bill = any(c, QStringLiteral("SELECT BalanceMainID FROM Kf_BalanceMain ORDER BY BalanceMainID"));
    if (bill == 0)
        return {};
    const BillOutcome o = noted(ly::SettlementBillActions(c, settlementContext()).remove(bill));
    return QStringLiteral("settlement %1 delete: ").arg(bill) + said(o);
}
