/*
 * Drives a randomised test of the sales and purchase chains against one database and then checks
 * what it left behind. step draws one action for a workstation: a month-end, the save of a draft
 * held in Pending, or an entry of a weighted table; it returns the text the operator would see.
 * Actions that write raise the thread's stepWrote flag through noted, said or warehouseMonthEnd.
 * broken compares the stored running totals with sums over the documents behind them and returns
 * the differences as text. unsettleAll runs at the end, since it deletes the settlements and
 * compares costs with those remembered in beforeSettled_. Month-ends take part only after
 * openMonthEnds has prepared the calendar and turned them on.
 */
#include "app/ChainRun.h"

#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/MonthCloseRules.h"
#include "purchasing/closing/PurchaseMonthClose.h"
#include "purchasing/notices/NoticeOnOrder.h"
#include "sales/settings/SalesMonthClose.h"
#include "warehouse/closing/MonthEndClose.h"

#include <functional>
#include <set>
#include <vector>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

// Thread-local, so one workstation's write is not taken for the other's. The helpers below only
// ever raise it; whoever reads it for one step must clear it before that step.
thread_local bool ChainRun::stepWrote = false;
// While null, pick falls back on the fixture's rng_. A std::mt19937 may not be drawn from by two
// threads at once, so threads running side by side each need their own set here.
thread_local std::mt19937 *ChainRun::rng = nullptr;

// An outcome of a writing action, noted for the step.
const BillOutcome &ChainRun::noted(const BillOutcome &o)
{
    // The old value is kept in the OR because one step can hold several outcomes: a refused second
    // action must not wipe out the write of the first.
    stepWrote = stepWrote || o.ok;
    return o;
}

// What the operator is told: a silent refusal was told by a check itself.
QString ChainRun::said(const BillOutcome &o)
{
    // Raises the flag just as noted does, so an outcome that is only put into words still counts
    // as a write.
    stepWrote = stepWrote || o.ok;
    // The outcome's own message wins over both fallback words, even when it succeeded. unsettleAll
    // relies on this form: it looks for a text ending in ": done" or for the wording of a success
    // message.
    return o.message.isEmpty() ? (o ? QStringLiteral("done") : QStringLiteral("refused")) : o.message;
}

// Builds the SQL condition that gives an action fitting documents. With lead "AND" and checker
// "m.Checker", what 0 gives "AND m.Checker = ''" (unaudited, ready to audit) and 1 gives "AND
// m.Checker <> ''" (audited, ready to unaudit).
QString ChainRun::stateCondition(const char *lead, const char *checker, int what)
{
    // From 2 upwards there is no condition at all, so a delete may also draw an audited document,
    // not just one that is free to go. The caller's statement has to stay valid with nothing
    // added.
    if (what > 1)
        return {};
    // The doubled quote is SQL's empty text. A NULL auditor matches neither comparison, so such a
    // row is picked for neither audit nor unaudit.
    return QStringLiteral("%1 %2 %3 ''").arg(QLatin1String(lead), QLatin1String(checker),
                                             what == 0 ? QStringLiteral("=") : QStringLiteral("<>"));
}

// Every value other than 0 and 1 reads as "delete", so an action with further codes must not take
// its word from here.
const char *ChainRun::actionWord(int what)
{
    return what == 0 ? "audit" : what == 1 ? "unaudit" : "delete";
}

// The months before April closed in every module and the warehouse
// initialisation done, so that April's closes may go through.
void ChainRun::openMonthEnds()
{
    // From here on step may draw a month-end; until it is set, the calendar is left alone by the
    // steps.
    monthEnds_ = true;
    // A second call must not build a second responder. The new one would install itself while the
    // old one was still there, and the old one's destructor would then put back its own
    // predecessor, leaving the new one out of place.
    if (!periodMessages_)
        periodMessages_ = std::make_unique<PeriodMessages>();
    // Sets all three closing flags for January to March 2024. April's row is left as it stands,
    // because its flags are what the month-ends close and undo during the run.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1, xsjzbz = 1, cgjzbz = 1 "
                                  "WHERE KjYear = 2024 AND Period < 4"));
    // Marks the warehouse module (KF) as initialised; this is a setting of its own, apart from the
    // calendar's flags.
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                  "AND ItemCode = 'KFInit'"));
}

// The warehouse's close of April (warehouse 01, all there is) or its
// undo, in a transaction of its own as the close window runs it.
QString ChainRun::warehouseMonthEnd(Connection &c, bool close)
{
    // The transaction is opened inside the try, so a failure to begin, to close or to commit ends
    // up as a text for the log instead of an exception that stops the workstation's thread.
    try {
        // Declared within the try block, so it has already been destroyed when the handler below
        // runs.
        ly::Transaction t(c);
        const ly::StockPeriod april{2024, 4};
        if (close)
            ly::closeWarehouseMonth(c, QStringLiteral("张经理"), april, QStringLiteral("01"));
        else
            ly::undoWarehouseMonth(c, QStringLiteral("张经理"), april, QStringLiteral("01"));
        // The flag is raised only after the commit has returned. If the commit throws, the step is
        // not counted as having written anything.
        t.commit();
        stepWrote = true;
    } catch (const std::exception &e) {
        // The operator's message is followed by the raw exception text, so the log also shows the
        // cause behind the general wording.
        return ly::documentFailureMessage(e, close ? ly::kMonthCloseFailed : ly::kMonthUndoFailed) + u' ' +
               QString::fromUtf8(e.what());
    }
    return close ? ly::kMonthCloseDone : ly::kMonthUndoDone;
}

// A close, or mostly an undo (so that April is open most of the run),
// of one of the modules, drawn at random.
QString ChainRun::monthEnd(Connection &c)
{
    // Nine equal cases: 0 to 2 are the warehouse, 3 to 5 sales, 6 to 8 purchase. Within each three
    // the first is a close and the other two are undos. A draw of 3 closes sales; a draw of 7
    // undoes purchase, as 7 % 3 is 1.
    const int what = pick(9);
    const bool close = what % 3 == 0;
    ly::LoginContext login;
    login.Str_OperatorName = QStringLiteral("张经理");
    login.Dat_BusinessDate = QDate(2024, 4, 30);
    const ly::CalendarRow april{2024, 4};
    // The warehouse leaves here because it opens its own transaction and reports through
    // exceptions, while the other two modules share one pair of functions that give back a
    // BillOutcome.
    if (what < 3)
        return QStringLiteral("warehouse month-end %1: ").arg(close ? "close" : "undo") + warehouseMonthEnd(c, close);
    // The sales rules are told the direction when they are built; the purchase rules take none.
    // Both are built whichever module was drawn, so that the reference below has something to bind
    // to.
    const ly::SalesMonthCloseRules sales(close);
    const ly::PurchaseMonthCloseRules purchase;
    // The cast gives both branches the common base type, without which two sibling classes could
    // not stand in one conditional. Both sides are lvalues, so the reference binds to the object
    // itself and its overrides stay in force; no base copy is made.
    const ly::MonthCloseRules &rules = what < 6 ? static_cast<const ly::MonthCloseRules &>(sales) : purchase;
    const BillOutcome o = close ? ly::runMonthClose(c, rules, april, login) : ly::runMonthUndo(c, rules, april);
    return QStringLiteral("%1 month-end %2: ").arg(what < 6 ? "sales" : "purchase", close ? "close" : "undo") +
           said(o);
}

// One step of workstation `ws`: an action drawn from the whole table.
QString ChainRun::step(Connection &c, Pending &p)
{
    // monthEnds_ is tested first, so a run without month-ends draws no number here, and its seeds
    // give the same steps as if this branch did not exist. With them on, about 6 steps in 100 go
    // to a month-end.
    if (monthEnds_ && chance(6))
        return monthEnd(c);
    using Action = std::function<QString()>;
    // A window's draft is mostly saved at once, else on a later turn of
    // its workstation, after the other one has acted on the source.
    const std::vector<Action> saves = {
        [&] { return saveDelivery(c, p); },       [&] { return saveIssue(c, p); },
        [&] { return saveInvoice(c, p); },        [&] { return saveReturn(c, p); },
        [&] { return saveNotice(c, p); },         [&] { return saveReceipt(c, p); },
        [&] { return savePurchaseInvoice(c, p); },
    };
    // About 40 steps in 100 first look for a draft to save. The search starts at a random kind and
    // wraps round, so no kind is favoured: from 5 it tries 5, 6, 0, 1, 2, 3, 4. An empty text
    // passes the turn to the next kind; if all are empty, the step goes on to the table below.
    if (chance(40))
        for (int i = 0, from = pick(int(saves.size())); i < int(saves.size()); ++i)
            if (QString told = saves[std::size_t((from + i) % saves.size())](); !told.isEmpty())
                return told;
    // Runs a fill and, in about 60 cases of 100, the matching save within the same step. An empty
    // fill returns before chance is asked, so it uses up no random number.
    const auto fillThenMaybeSave = [&](QString filled, const Action &save) {
        if (filled.isEmpty() || !chance(60))
            return filled;
        // An empty answer from the save adds nothing to the log line; otherwise both texts stand
        // in one line, as "filled / saved".
        const QString saved = save();
        return saved.isEmpty() ? filled : filled + QStringLiteral(" / ") + saved;
    };
    // Repeated entries are the weights: each of the 55 entries is equally likely, so auditing a
    // delivery (two entries) comes up twice as often as unauditing one. Adding, removing or moving
    // an entry changes the actions a given seed leads to, and so the run it used to reproduce.
    const std::vector<Action> actions = {
        [&] { return newSalesOrder(c); },
        [&] { return newSalesOrder(c); },
        [&] { return salesOrderState(c, true); },
        [&] { return salesOrderState(c, true); },
        [&] { return salesOrderState(c, false); },
        [&] { return editSalesOrder(c); },
        [&] { return fillThenMaybeSave(fillDelivery(c, p), [&] { return saveDelivery(c, p); }); },
        [&] { return fillThenMaybeSave(fillDelivery(c, p), [&] { return saveDelivery(c, p); }); },
        [&] { return deliveryAction(c, 0); },
        [&] { return deliveryAction(c, 0); },
        [&] { return deliveryAction(c, 1); },
        [&] { return deliveryAction(c, 2); },
        [&] { return receiveDelivery(c); },
        [&] { return fillThenMaybeSave(fillIssue(c, p), [&] { return saveIssue(c, p); }); },
        [&] { return fillThenMaybeSave(fillIssue(c, p), [&] { return saveIssue(c, p); }); },
        [&] { return issueAction(c, 0); },
        [&] { return issueAction(c, 1); },
        [&] { return issueAction(c, 2); },
        [&] { return issueAction(c, 3); },
        [&] { return fillThenMaybeSave(fillInvoice(c, p), [&] { return saveInvoice(c, p); }); },
        [&] { return invoiceAction(c, 0); },
        [&] { return invoiceAction(c, 1); },
        [&] { return invoiceAction(c, 2); },
        [&] { return fillThenMaybeSave(fillReturn(c, p), [&] { return saveReturn(c, p); }); },
        [&] { return returnAction(c, 0); },
        [&] { return returnAction(c, 1); },
        [&] { return returnAction(c, 2); },
        [&] { return newMoneyReceipt(c); },
        [&] { return writeOff(c); },
        [&] { return writeOff(c); },
        [&] { return newPurchaseOrder(c); },
        [&] { return newPurchaseOrder(c); },
        [&] { return purchaseOrderState(c, true); },
        [&] { return purchaseOrderState(c, true); },
        [&] { return purchaseOrderState(c, false); },
        [&] { return editPurchaseOrder(c); },
        [&] { return fillThenMaybeSave(fillNotice(c, p), [&] { return saveNotice(c, p); }); },
        [&] { return fillThenMaybeSave(fillNotice(c, p), [&] { return saveNotice(c, p); }); },
        [&] { return noticeAction(c, 0); },
        [&] { return noticeAction(c, 0); },
        [&] { return noticeAction(c, 1); },
        [&] { return noticeAction(c, 2); },
        [&] { return fillThenMaybeSave(fillReceipt(c, p), [&] { return saveReceipt(c, p); }); },
        [&] { return fillThenMaybeSave(fillReceipt(c, p), [&] { return saveReceipt(c, p); }); },
        [&] { return receiptAction(c, 0); },
        [&] { return receiptAction(c, 1); },
        [&] { return receiptAction(c, 2); },
        [&] { return fillThenMaybeSave(fillPurchaseInvoice(c, p), [&] { return savePurchaseInvoice(c, p); }); },
        [&] { return purchaseInvoiceAction(c, 0); },
        [&] { return purchaseInvoiceAction(c, 0); },
        [&] { return purchaseInvoiceAction(c, 1); },
        [&] { return purchaseInvoiceAction(c, 2); },
        [&] { return settle(c); },
        [&] { return settle(c); },
        [&] { return deleteSettlement(c); },
    };
    // Only the drawn entry is called. The lambdas hold references to c and p, which is fine
    // because the table does not outlive this call.
    return actions[std::size_t(pick(int(actions.size())))]();
}

// Each running total against the sum of the documents naming its line;
// the names of those that differ, with both sides.
QStringList ChainRun::broken()
{
    // The checks below are separate queries run one after another. A document written between two
    // of them could show up as a difference, so the workstations should be at rest when this is
    // called.
    Connection &c = conn();
    QStringList out;
    // Adds one line to the result when the two sides differ and nothing when they agree. Values
    // are compared as text, so both sides must write a number in the same way. Checks that pass {}
    // as the kept side expect no rows: whatever their query finds is reported.
    const auto expect = [&](const char *name, const Totals &kept, const Totals &documents) {
        if (kept == documents)
            return;
        QStringList diff;
        // The keys of both sides are gathered, so a total with no document behind it is found as
        // well as a document that no total has counted. The set also puts the report in a fixed
        // order.
        std::set<QString> keys;
        for (const auto &[k, v] : kept)
            keys.insert(k);
        for (const auto &[k, v] : documents)
            keys.insert(k);
        for (const QString &k : keys) {
            // A key missing on one side reads as 0, so the message still shows both figures, for
            // example "12|1: kept 5, documents 0".
            const QString a = kept.count(k) ? kept.at(k) : QStringLiteral("0");
            const QString b = documents.count(k) ? documents.at(k) : QStringLiteral("0");
            if (a != b)
                diff << k + QStringLiteral(": kept ") + a + QStringLiteral(", documents ") + b;
        }
        out << QString::fromLatin1(name) + QStringLiteral(" (") + diff.join(QStringLiteral("; ")) + u')';
    };
    // Adds two sets of totals key by key, as decimals and not as text. It only adds, so whatever
    // is to be taken off must come in with a minus sign: 10 and -4 under one key give 6.
    const auto merge = [](Totals a, const Totals &b) {
        std::map<QString, Decimal> m;
        for (const auto &[k, v] : a)
            m[k] += Decimal::fromString(v);
        for (const auto &[k, v] : b)
            m[k] += Decimal::fromString(v);
        // Keys that cancel out are dropped: 10 and -10 leave no entry, instead of a "0" that would
        // make the maps unequal to a side without that key.
        Totals out;
        for (const auto &[k, v] : m)
            if (!v.isZero())
                out[k] = v.toString();
        return out;
    };

    // Sales order lines: delivered = audited deliveries less audited
    // returns of their lines; invoiced = audited invoices' links (a voided
    // invoice keeps its auditor and has taken its links back).
    expect("order line ConsignQuantity",
           sums(c, QStringLiteral("SELECT OrderBillMainId, OrderBillSubId, ConsignQuantity FROM XS_OrderBillSub")),
           merge(sums(c, QStringLiteral("SELECT m.OrderBillMainID, s.OrderBillSubId, s.quantity FROM Xs_ConsignBillSub s "
                                        "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
                                        "WHERE m.BillType = 0 AND m.Checker <> '' AND COALESCE(m.OrderBillMainID, 0) <> 0")),
                 sums(c, QStringLiteral("SELECT dm.OrderBillMainID, d.OrderBillSubId, r.quantity FROM Xs_ConsignBillSub r "
                                        "JOIN Xs_ConsignBillMain rm ON rm.ConsignBillMainID = r.ConsignBillMainID "
                                        "JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = r.SourceConsignMainID "
                                        "AND d.ConsignBillSubID = r.SourceConsignSubID "
                                        "JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = d.ConsignBillMainID "
                                        "WHERE rm.BillType = 1 AND rm.Checker <> '' "
                                        "AND COALESCE(dm.OrderBillMainID, 0) <> 0"))));
    // An invoice link names a delivery line, not an order line, so the order line is reached
    // through the delivery. Deliveries that name no order (NULL or 0) are left out, since there is
    // no order line to hold their quantity.
    expect("order line InvoiceQuantity",
           sums(c, QStringLiteral("SELECT OrderBillMainId, OrderBillSubId, InvoiceQuantity FROM XS_OrderBillSub")),
           sums(c, QStringLiteral("SELECT dm.OrderBillMainID, d.OrderBillSubId, k.Quantity FROM Xs_Invoice_Consign k "
                                  "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = k.InvoiceBillMainID "
                                  "JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = k.ConsignBillMainID "
                                  "AND d.ConsignBillSubID = k.ConsignBillSubID "
                                  "JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = d.ConsignBillMainID "
                                  "WHERE i.Checker <> '' AND i.InvalideMaker = '' AND COALESCE(dm.OrderBillMainID, 0) <> 0")));

    // Delivery lines: issued = the issues' lines (posted at save) in
    // sales units; invoiced = audited invoices' links; written off = the
    // write-offs' goods rows.
    expect("delivery line EmergeQuantity",
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub")),
           // Each line's share as its save kept it (the part that completes
           // a line takes what its total lacked), else converted.
           merge(sums(c, QStringLiteral("SELECT m.ConsignBillID, s.ConsignBillSubID, s.ConsignQuan "
                                        "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                        "WHERE m.BillCode = '1205' AND m.ConsignBillID <> 0 AND s.ConsignQuan IS NOT NULL")),
                 convertedSums(c,
                               QStringLiteral("SELECT m.ConsignBillID, s.ConsignBillSubID, s.MNumber, s.FactIssueQuan "
                                              "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                              "WHERE m.BillCode = '1205' AND m.ConsignBillID <> 0 "
                                              "AND s.ConsignQuan IS NULL"),
                               [&](const Decimal &q, const QString &m) {
                                   // Issue lines hold stock units while the delivery line counts
                                   // sales units, so lines without a share of their own are
                                   // converted by their material. Rounding to six places gives a
                                   // quotient that does not come out even a fixed form that can be
                                   // compared.
                                   return ly::ConvertSalesQty(c, q, m, ly::UnitDirection::FromStockUnits).rounded(6);
                               })));
    // Counts the same links as the order line's check above, but per delivery line and with no
    // condition on an order, so deliveries made without an order are checked here too.
    expect("delivery line InvQuantity",
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, InvQuantity FROM Xs_ConsignBillSub")),
           sums(c, QStringLiteral("SELECT k.ConsignBillMainID, k.ConsignBillSubID, k.Quantity FROM Xs_Invoice_Consign k "
                                  "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = k.InvoiceBillMainID "
                                  "WHERE i.Checker <> '' AND i.InvalideMaker = ''")));
    // In Xs_MoneyWare the rows with billtype 1 are the goods side, where billid is the delivery;
    // those with billtype 0 are the money side, where billid is the receipt. Mixing them up would
    // join unrelated ids.
    expect("delivery line CapReturnMoney",
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, CapReturnMoney FROM Xs_ConsignBillSub")),
           sums(c, QStringLiteral("SELECT billid, ConsignBillSubID, CapitalUsedMoney FROM Xs_MoneyWare WHERE billtype = 1")));
    // What is left of a receipt is its amount less what the write-offs used, which the second
    // query returns negated for merge to add. A receipt of 100 with uses of 30 and 20 must keep
    // 50; one used up drops out of the expected side.
    expect("receipt CapitalRemainMoney",
           sums(c, QStringLiteral("SELECT ReturnMoneyID, CapitalRemainMoney FROM Xs_ReturnMoney")),
           merge(sums(c, QStringLiteral("SELECT ReturnMoneyID, CapitalReturnMoney FROM Xs_ReturnMoney")),
                 sums(c, QStringLiteral("SELECT billid, -CapitalUsedMoney FROM Xs_MoneyWare WHERE billtype = 0"))));
    // Nothing issued or invoiced beyond what a line delivered.
    expect("delivery line issued beyond delivered", {},
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub "
                                  "WHERE ABS(EmergeQuantity) > ABS(quantity)")));
    // The bound is the quantity the customer received, not the one delivered. ABS lets the same
    // test serve lines with negative quantities. A row found here can't have a value of zero, as
    // its size exceeds another size.
    expect("delivery line invoiced beyond received", {},
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, InvQuantity FROM Xs_ConsignBillSub "
                                  "WHERE ABS(InvQuantity) > ABS(Recquantity)")));

    // A line's issued and invoiced quantities have the sign of the line.
    expect("delivery line totals against its sign", {},
           sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, 1 FROM Xs_ConsignBillSub "
                                  "WHERE InvQuantity * quantity < 0 OR EmergeQuantity * quantity < 0")));

    // Every stored line that names a source line holds its material:
    // one statement over every kind of link, each row named by its kind.
    static const std::vector<std::pair<const char *, const char *>> links = {
        {"delivery line of another material than its order line",
         "SELECT 'delivery line of another material than its order line', s.ConsignBillMainID, s.ConsignBillSubID, 1"
         " FROM Xs_ConsignBillSub s"
         " JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID"
         " JOIN XS_OrderBillSub o ON o.OrderBillMainId = m.OrderBillMainID"
         " AND o.OrderBillSubId = s.OrderBillSubId"
         " WHERE m.BillType = 0 AND UPPER(o.WareCode) <> UPPER(s.wareCode)"},
        {"return line of another material than its delivery line",
         "SELECT 'return line of another material than its delivery line', r.ConsignBillMainID, r.ConsignBillSubID, 1"
         " FROM Xs_ConsignBillSub r"
         " JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = r.SourceConsignMainID"
         " AND d.ConsignBillSubID = r.SourceConsignSubID WHERE UPPER(r.wareCode) <> UPPER(d.wareCode)"},
        {"issue line of another material than its delivery line",
         "SELECT 'issue line of another material than its delivery line', s.InOutMainID, s.InOutSubID, 1"
         " FROM Gy_InoutSub s"
         " JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID"
         " JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = m.ConsignBillID"
         " AND d.ConsignBillSubID = s.ConsignBillSubID"
         " WHERE m.BillCode = '1205' AND UPPER(s.MNumber) <> UPPER(d.wareCode)"},
        {"invoice line of another material than its delivery line",
         "SELECT 'invoice line of another material than its delivery line', k.InvoiceBillMainID, k.LinkNo, 1"
         " FROM Xs_Invoice_Consign k"
         " JOIN Xs_InvoiceBillSub i ON i.InvoiceBillMainID = k.InvoiceBillMainID"
         " AND i.InvoiceBillSubID = k.InvoiceBillSubid"
         " JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = k.ConsignBillMainID"
         " AND d.ConsignBillSubID = k.ConsignBillSubID WHERE UPPER(i.wareCode) <> UPPER(d.wareCode)"},
        {"notice line of another material than its order line",
         "SELECT 'notice line of another material than its order line', s.PurReciptMainID, s.PurReciptSubID, 1"
         " FROM Cg_PurReciptSub s"
         " JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID"
         " JOIN Cg_OrderFormSub o ON o.OrderFormMainID = m.OrderFormMainID"
         " AND o.OrderFormSubID = s.OrderFormSubID WHERE UPPER(s.MNumber) <> UPPER(o.MNumber)"},
        {"receipt line of another material than its notice line",
         "SELECT 'receipt line of another material than its notice line', s.InOutMainID, s.InOutSubID, 1"
         " FROM Gy_InoutSub s"
         " JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID"
         " JOIN Cg_PurReciptSub n ON n.PurReciptMainID = m.ReceiptID AND n.PurReciptSubID = s.ReceiptSubID"
         " WHERE m.BillCode = '1201' AND UPPER(s.MNumber) <> UPPER(n.MNumber)"},
        {"purchase invoice line of another material than its order line",
         "SELECT 'purchase invoice line of another material than its order line', s.InvoiceMainID, s.InvoiceSubID, 1"
         " FROM Cg_InvoiceSub s"
         " JOIN Cg_OrderFormSub o ON o.OrderFormMainID = s.OrderFormMainID"
         " AND o.OrderFormSubID = s.OrderFormSubID WHERE UPPER(s.Mnumber) <> UPPER(o.MNumber)"},
    };
    // The statements are joined with UNION ALL, so a single query covers all the links. They must
    // therefore keep the same column layout: kind, two ids, and a 1 as the value.
    QStringList selects;
    for (const auto &[name, sql] : links)
        selects << QString::fromLatin1(sql);
    const Totals mismatched = sums(c, selects.join(QStringLiteral(" UNION ALL ")));
    // The kind is written twice for each link, as the name and as the first column of its SELECT.
    // The two spellings must agree, or the rows found would match no prefix and go unreported.
    for (const auto &[name, sql] : links) {
        // The name is put in upper case to match the keys that come back from sums. The bar at the
        // end makes it match the whole first column, not merely the beginning of a longer kind.
        const QString prefix = QString::fromLatin1(name).toUpper() + u'|';
        Totals of;
        // Picks this kind's rows out of the common result and cuts the kind off the key, so that
        // the report shows just the ids, as in "12|1".
        for (const auto &[k, v] : mismatched)
            if (k.startsWith(prefix))
                of[k.mid(prefix.size())] = v;
        expect(name, {}, of);
    }

    // Purchase order lines: arrived = audited notices; invoiced =
    // audited invoices; the material's quantity on order = audited
    // orders less audited notices naming an order, in stock units.
    expect("purchase order line AddupArriveQuan",
           sums(c, QStringLiteral("SELECT OrderFormMainID, OrderFormSubID, AddupArriveQuan FROM Cg_OrderFormSub")),
           sums(c, QStringLiteral("SELECT m.OrderFormMainID, s.OrderFormSubID, s.Quantity FROM Cg_PurReciptSub s "
                                  "JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
                                  "WHERE m.Checker <> '' AND m.OrderFormMainID IS NOT NULL")));
    // A purchase invoice line names its order line itself, so there is no detour through the
    // notice as there is through the delivery on the sales side. Lines without an order are left
    // out.
    expect("purchase order line AddupInvoiceQuan",
           sums(c, QStringLiteral("SELECT OrderFormMainID, OrderFormSubID, AddupInvoiceQuan FROM Cg_OrderFormSub")),
           sums(c, QStringLiteral("SELECT s.OrderFormMainID, s.OrderFormSubID, s.Quantity FROM Cg_InvoiceSub s "
                                  "JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
                                  "WHERE m.Checker <> '' AND s.OrderFormMainID IS NOT NULL")));
    // What later documents took stays taken: no order line is left with
    // less than nothing delivered, arrived or invoiced.
    expect("order line total below zero", {},
           sums(c, QStringLiteral("SELECT 'sales', OrderBillMainId, OrderBillSubId, ConsignQuantity FROM XS_OrderBillSub "
                                  "WHERE ConsignQuantity < 0 UNION ALL SELECT 'sales invoiced', OrderBillMainId, "
                                  "OrderBillSubId, InvoiceQuantity FROM XS_OrderBillSub WHERE InvoiceQuantity < 0 "
                                  "UNION ALL SELECT 'arrived', OrderFormMainID, OrderFormSubID, "
                                  "AddupArriveQuan FROM Cg_OrderFormSub WHERE AddupArriveQuan < 0 UNION ALL "
                                  "SELECT 'invoiced', OrderFormMainID, OrderFormSubID, AddupInvoiceQuan FROM Cg_OrderFormSub "
                                  "WHERE AddupInvoiceQuan < 0")));
    // The material's quantity on order = what the audited orders still
    // await: each order line what its audit put on order, for the part of
    // its quantity the audited notices copied from it have not brought.
    std::map<std::pair<long long, long long>, Decimal> brought;
    // Reads the arrivals per order line. Rows without a line number are excluded, because the pair
    // of numbers used as the key below could not tell which line they belong to.
    const RecordSet noticed = c.query(QStringLiteral(
        "SELECT m.OrderFormMainID, s.OrderFormSubID, s.Quantity FROM Cg_PurReciptSub s "
        "JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
        "WHERE m.Checker <> '' AND m.OrderFormMainID IS NOT NULL AND s.OrderFormSubID IS NOT NULL"));
    // Several notices can bring parts of one order line, so their quantities add up under the pair
    // of order and line.
    for (int i = 0; i < noticed.recordCount(); ++i)
        brought[{noticed.dec(i, 0).toInt64(), noticed.dec(i, 1).toInt64()}] += noticed.dec(i, 2);
    std::map<QString, Decimal> awaited;
    // Only audited orders are read, so an order whose audit was taken back must no longer count in
    // the material's quantity.
    const RecordSet ordered = c.query(QStringLiteral(
        "SELECT s.OrderFormMainID, s.OrderFormSubID, s.MNumber, s.Quantity, s.OnOrderQuan FROM Cg_OrderFormSub s "
        "JOIN Cg_OrderFormMain m ON m.OrderFormMainID = s.OrderFormMainID WHERE m.Checker <> ''"));
    // Works line by line before adding up per material, because the quantity put on order and the
    // quantity ordered belong to the single line. An order line without notices gets a zero from
    // the map's operator[]. Codes are trimmed and put in upper case, so that different spellings
    // of one material share a total.
    for (int i = 0; i < ordered.recordCount(); ++i)
        awaited[ordered.text(i, 2).trimmed().toUpper()] += ly::orderLineAwaits(
            ordered.dec(i, 4), ordered.dec(i, 3), brought[{ordered.dec(i, 0).toInt64(), ordered.dec(i, 1).toInt64()}], 6);
    Totals awaiting;
    for (const auto &[m, q] : awaited)
        if (!q.isZero())
            awaiting[m] = q.toString();
    // Materials that await nothing were left out of the expected side above, just as merge leaves
    // out its zeros.
    expect("material speakquan", sums(c, QStringLiteral("SELECT MNumber, speakquan FROM gy_material")), awaiting);
    // Notice lines: received = the receipts' lines (posted at save), in
    // purchase units.
    expect("notice line factreceiptquan",
           sums(c, QStringLiteral("SELECT PurReciptMainID, PurReciptSubID, factreceiptquan FROM Cg_PurReciptSub")),
           merge(sums(c, QStringLiteral("SELECT m.ReceiptID, s.ReceiptSubID, s.NoticeQuan "
                                        "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                        "WHERE m.BillCode = '1201' AND m.ReceiptID <> 0 AND s.NoticeQuan IS NOT NULL")),
                 convertedSums(c,
                               QStringLiteral("SELECT m.ReceiptID, s.ReceiptSubID, s.MNumber, s.FactReceiptQuan "
                                              "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                              "WHERE m.BillCode = '1201' AND m.ReceiptID <> 0 AND s.NoticeQuan IS NULL"),
                               [&](const Decimal &q, const QString &m) {
                                   // The purchase counterpart of the conversion for issues:
                                   // receipt lines without a NoticeQuan go from stock units to
                                   // purchase units, rounded to the same six places.
                                   return ly::ConvertPurchaseQty(c, q, m, ly::UnitDirection::FromStockUnits).rounded(6);
                               })));

    // A settlement names only audited invoices and receipts.
    expect("settlement of an unaudited document", {},
           sums(c, QStringLiteral("SELECT r.BalanceMainId, r.InvoiceMainID, r.InOutMainId, 1 FROM Kf_BalanceRelation r "
                                  "LEFT JOIN Cg_InvoiceMain i ON i.InvoiceMainID = r.InvoiceMainID "
                                  "LEFT JOIN Gy_InOutMain m ON m.InOutMainID = r.InOutMainId "
                                  "WHERE (r.InvoiceMainID <> 0 AND COALESCE(i.Checker, '') = '') "
                                  "OR (r.InOutMainId <> 0 AND COALESCE(m.KFChecker, '') = '')")));

    // Stock: receipts in, issues out, per place and per material.
    const QString moved = QStringLiteral("FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                         "WHERE m.BillCode IN ('1201', '1205')");
    // The ELSE stands for issues alone, because the condition in moved lets through just the two
    // codes 1201 and 1205. Neither part asks for an auditor: a receipt or issue moves stock as
    // soon as it is saved.
    const QString signedQuantity =
        QStringLiteral("CASE WHEN m.BillCode = '1201' THEN s.FactReceiptQuan ELSE -s.FactIssueQuan END");
    // Compared per warehouse, place, material and batch. A line may have NULL for its place or
    // batch; COALESCE turns that into empty text, so that its movements and the stock row fall
    // under one key.
    expect("stock on hand",
           sums(c, QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan")),
           sums(c, QStringLiteral("SELECT m.WhCode, COALESCE(s.MArea, ''), s.MNumber, COALESCE(s.BatchNum, ''), ") +
                       signedQuantity + u' ' + moved));
    // The same movements again, summed over all warehouses, places and batches. A slip between two
    // places would show in the check above but not here.
    expect("material NowStorage", sums(c, QStringLiteral("SELECT MNumber, NowStorage FROM gy_material")),
           sums(c, QStringLiteral("SELECT s.MNumber, ") + signedQuantity + u' ' + moved));

    // April's warehouse close: while April is closed its ledger holds
    // what April's documents moved, May starts from that, and every
    // document of April carries the close's mark; once undone, none of
    // it is left. A close that missed a document committed before it
    // (or counted one that waited for it) shows here.
    const bool aprilClosed =
        c.scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4")).toInt() != 0;
    // Begins with AND because it is appended to moved, which already ends in a WHERE clause.
    const QString april = QStringLiteral(" AND m.kjYear = 2024 AND m.Period = 4");
    // Receipts and issues are kept apart by a third key part, and both are positive, as the ledger
    // has a column for each. A receipt of 10 and an issue of 4 give "in" 10 and "out" 4, while
    // May's start row below needs the difference, 6.
    const Totals aprilMoved = sums(
        c, QStringLiteral("SELECT m.WhCode, s.MNumber, CASE WHEN m.BillCode = '1201' THEN 'in' ELSE 'out' END, "
                          "CASE WHEN m.BillCode = '1201' THEN s.FactReceiptQuan ELSE s.FactIssueQuan END ") +
               moved + april);
    // With April open the expected side is empty, so ledger quantities left behind by an undo are
    // reported just like wrong ones after a close.
    expect("April's stock ledger",
           sums(c, QStringLiteral("SELECT WhCode, MNumber, 'in', ReceiptQuan FROM KF_Ledger WHERE KjYear = 2024 "
                                  "AND Period = 4 UNION ALL SELECT WhCode, MNumber, 'out', IssueQuan FROM KF_Ledger "
                                  "WHERE KjYear = 2024 AND Period = 4")),
           aprilClosed ? aprilMoved : Totals{});
    // The expected start comes from April's movements alone, so this check takes it that no stock
    // was carried over from earlier months.
    expect("May's start rows",
           sums(c, QStringLiteral("SELECT WhCode, MNumber, StartQuan FROM KF_Ledger WHERE KjYear = 2024 AND Period = 5")),
           aprilClosed ? sums(c, QStringLiteral("SELECT m.WhCode, s.MNumber, ") + signedQuantity + u' ' + moved + april)
                       : Totals{});
    // The flag looked for turns with the state of April: when closed, documents not marked 1 are
    // listed; when open, those not back at 0. In the second case a reported row therefore means a
    // mark that was left on.
    expect("April's documents without the close's mark", {},
           sums(c, QStringLiteral("SELECT InOutMainID, 1 FROM Gy_InOutMain WHERE kjYear = 2024 AND Period = 4 "
                                  "AND CheckFlag <> ?"),
                {aprilClosed ? 1 : 0}));
    return out;
}

// Deletes every settlement bill; each line a settlement changed must
// then stand as it did before it was settled (as remembered by the runs
// of one thread), and no receipt line is left dated as settled.
QStringList ChainRun::unsettleAll()
{
    // Returns one text per problem, and an empty list when every deletion went through and the
    // costs are back where they were.
    Connection &c = conn();
    QStringList out;
    // The list of bills is read in full before the first deletion, so the loop does not walk over
    // a table it is changing. The order by id makes the log the same from run to run.
    const RecordSet bills = c.query(QStringLiteral("SELECT BalanceMainID FROM Kf_BalanceMain ORDER BY BalanceMainID"));
    for (int i = 0; i < bills.recordCount(); ++i) {
        // The bill is named here, where the random steps leave the argument at its default of 0.
        const QString told = deleteSettlement(c, bills.dec(i, 0).toString().toLongLong());
        log_ << QStringLiteral("end: ") + told;
        // A deletion counts as successful by its text alone: either the plain "done" from said or
        // a message containing the word for "finished". Other wording is handed back as a problem,
        // so a change of the success message has to be followed here.
        if (!told.endsWith(QStringLiteral(": done")) && !told.contains(QStringLiteral("完毕")))
            out << told;
    }
    // Taken after the last deletion, because one line may have been touched by several settlements
    // and is back to its old state only when they are all gone.
    const std::map<QString, QString> now = costing(c);
    for (const auto &[k, v] : beforeSettled_) {
        // A line remembered from before its settlement may have been deleted later in the run; it
        // then has nothing to be compared with and is passed over.
        const auto it = now.find(k);
        if (it != now.end() && it->second != v)
            out << QStringLiteral("%1 after every settlement deleted: %2, before settling: %3").arg(k, it->second, v);
    }
    // This also covers lines that beforeSettled_ does not hold, as it looks at all the rows and
    // not at the remembered ones.
    const RecordSet dated = c.query(QStringLiteral("SELECT InOutMainID, InOutSubID FROM Gy_InoutSub "
                                                   "WHERE BalanceDate IS NOT NULL"));
    for (int i = 0; i < dated.recordCount(); ++i)
        out << QStringLiteral("receipt line %1|%2 still dated as settled after every settlement deleted")
                   .arg(dated.text(i, 0), dated.text(i, 1));
    return out;
}
