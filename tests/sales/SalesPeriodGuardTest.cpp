/*
 * Tries changes to sales documents against a closed, closing or reopened April and checks which
 * are refused, in which words, and that a refusal leaves the tables as they were. The fixture's
 * helpers build real documents through the stores while April is open, and everyAction() turns
 * them into a table of named cases, each giving back an action that can run on a chosen
 * connection. The tests differ in how April closes: a flag set by SQL, a calendar lock held by
 * another connection, or the sales month-end itself. books() is the snapshot compared before and
 * after.
 */
#include "sales/invoices/InvoiceFixture.h"

#include "core/MonthCloseRules.h"
#include "core/PeriodGuard.h"
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractStore.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/platform/CustomerPlatform.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "sales/settings/SalesMonthClose.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/receipts/WriteOff.h"

#include <functional>

using namespace ly;

namespace {

// Messages are compared as std::string because GoogleTest prints that type as text when an
// expectation fails.
std::string s(const QString &t) { return t.toStdString(); }

// The tables every sales action writes: documents, their running totals, the
// price list, receipts and write-offs.
const char *const kBooks[] = {"XS_QuotationMain", "XS_QuotationSub",  "XS_ContractMain",    "XS_ContractSub",
                              "XS_OrderBillMain", "XS_OrderBillSub",  "Xs_ConsignBillMain", "Xs_ConsignBillSub",
                              "Xs_InvoiceBillMain", "Xs_InvoiceBillSub", "Xs_Invoice_Consign", "Xs_ReturnMoney",
                              "Xs_MoneyWare",     "Xs_PriceList"};

// An action on a document, run on the connection given (the test's own, or
// another workstation's).
using Act = std::function<BillOutcome(Connection &)>;

} // namespace

// The invoices' account set (calendar of 2024), where every kind of sales
// document is made in April or May and then tried after April's sales close.
class DbSalesPeriodGuard : public InvoiceDbTest {
protected:
    // The base class sets up first because the insert goes through its connection. The person
    // added carries the name that the drafts below use as maker and that the write-off and
    // month-end logins use as operator.
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('001', '张经理')"));
    }

    // Sets only the calendar's flag. No month-end runs, so the documents get no AccountOpt mark
    // and a refusal that follows comes from the period alone.
    // TheMonthEndMarksItsDocumentsAndEveryDoorKeyedOnTheMarkRefuses covers the real close, which
    // does mark them.
    void setApril(bool closed)
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = ? WHERE KjYear = 2024 AND Period = 4"),
                       {closed ? 1 : 0});
    }

    // Every row of the books, as text, for comparing before and after.
    QString books()
    {
        // Each table becomes its name followed by its rows, with the cells joined by '|'. Two
        // snapshots are equal only if each listed table holds the same rows with the same text.
        // gy_kjrlb is not in kBooks, so opening or closing April between two snapshots makes no
        // difference to them.
        QStringList out;
        for (const char *table : kBooks) {
            const RecordSet rs = conn().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            QStringList rows;
            for (int r = 0; r < rs.recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs.fieldCount(); ++c)
                    cells << rs.text(r, c);
                rows << cells.join(u'|');
            }
            // The SELECT has no ORDER BY, so the database may return the same rows in another
            // order the second time. Sorting the row texts keeps that from looking like a change.
            rows.sort();
            out << QString::fromLatin1(table) + u':' + rows.join(u'\n');
        }
        return out.join(u'\n');
    }

    SalesOrderContext ctx() const { return context(); }
    // Operator and business date come from ctx(), so receipts are made under the same login as the
    // other documents.
    ReceiptContext receiptContext() const { return {ctx().operatorCode, ctx().operatorName, ctx().businessDate, 2}; }

    // ---- the documents, each saved (and audited when asked) while April is open

    QuotationDraft quotation(const char *date = "2024-04-15")
    {
        // The date is a parameter because the case that moves a quotation into April needs one
        // that starts in May. Callers read the id from the returned draft, so this relies on
        // save() writing the new id into d.
        QuotationDraft d;
        QuotationHeader &h = d.header;
        h.setField(QFieldDate, QString::fromLatin1(date));
        h.setField(QFieldCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
        h.setField(QFieldSellType, QStringLiteral("普通销售"), QStringLiteral("01"));
        h.setField(QFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
        h.setField(QFieldExchangeRate, QStringLiteral("7"), QStringLiteral("0"));
        h.setField(QFieldMaker, QStringLiteral("张经理"));
        QuotationLine l;
        // The amounts agree with each other: 10 × 11.70 = 117.00, 10 × 10.00 = 100.00, and the
        // difference of 17.00 is 100.00 × 0.17. Change one and the others have to follow. Only the
        // first entry spells out std::pair, since the element type of the list is deduced from it
        // and the other braces convert to that type.
        for (const auto &[cell, v] : {std::pair{u"001", "M001"}, {u"005", "10"}, {u"006", "11.70"}, {u"007", "17.00"},
                                      {u"008", "0.17"}, {u"009", "117.00"}, {u"010", "10.00"}, {u"011", "100.00"}})
            l.setCell(cell, QString::fromLatin1(v));
        d.lines.append(l);
        expectDone(QuotationStore(conn(), ctx()).save(d, SaveMode::New, {}));
        return d;
    }
    ContractDraft contract()
    {
        // Same customer, currency, rate and line figures as quotation(), with a finish date after
        // both April and May, so that moving between these two months never passes it.
        ContractDraft d;
        ContractHeader &h = d.header;
        h.setField(CFieldDate, QStringLiteral("2024-04-15"));
        h.setField(CFieldCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
        h.setField(CFieldSellType, QStringLiteral("普通销售"), QStringLiteral("01"));
        h.setField(CFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
        h.setField(CFieldExchangeRate, QStringLiteral("7"), QStringLiteral("0"));
        h.setField(CFieldFinishDate, QStringLiteral("2024-06-30"));
        ContractLine l;
        for (const auto &[cell, v] : {std::pair{u"001", "M001"}, {u"005", "10"}, {u"006", "11.70"}, {u"007", "17.00"},
                                      {u"008", "0.17"}, {u"009", "117.00"}, {u"010", "10.00"}, {u"011", "100.00"}})
            l.setCell(cell, QString::fromLatin1(v));
        d.lines.append(l);
        expectDone(ContractStore(conn(), ctx()).save(d, SaveMode::New, {}));
        return d;
    }
    SalesOrderDraft order(const char *date = "2024-04-15")
    {
        // The fixture's draft() supplies everything but the date, which is overwritten before the
        // save so that the order is booked in the month the case asks for.
        SalesOrderDraft d = draft();
        d.header.OrderDate = QString::fromLatin1(date);
        saveNew(d);
        return d;
    }
    DeliveryDraft delivery(bool audited)
    {
        // A delivery is filled from an audited order. No date is set here: the tests count on
        // filled() giving one in April, and those that want May set DlvDate themselves. With
        // audited false the delivery stays open to the edit, delete and audit cases.
        DeliveryDraft d = filled(auditedOrder());
        saveDelivery(d);
        if (audited)
            expectDone(store().audit(d.id));
        return d;
    }
    // A return of the whole of an audited delivery.
    ReturnDraft salesReturn(bool audited, bool ofAnInvoicedDelivery = false)
    {
        // The source has to be an audited delivery. With ofAnInvoicedDelivery it is also invoiced
        // in full before the return is made, which is the state the red invoices start from. The
        // order of these steps is the order in which the documents depend on each other.
        const long long source = delivery(true).id;
        if (ofAnInvoicedDelivery)
            invoiceInFull(source);
        ReturnDraft d;
        d.header.setField(RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(RetMaker, QStringLiteral("张经理"));
        // ReturnSourceReader looks a delivery up by its code while the helpers pass ids around, so
        // the code is fetched from the saved row first.
        const QString code =
            value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {source})
                .toString();
        const ReturnFill f = ReturnSourceReader(conn(), deliveryContext()).read(code);
        EXPECT_TRUE(f.outcome) << s(f.outcome.message);
        applyReturnFill(d, f);
        expectDone(ReturnStore(conn(), deliveryContext()).save(d, ReturnSaveMode::New, {}));
        if (audited)
            expectDone(ReturnActions(conn(), deliveryContext()).audit(d.id));
        return d;
    }
    // An invoice of the kind of all of an audited delivery (a red kind: of
    // an audited return of a delivery invoiced in full).
    InvoiceDraft invoice(const InvoiceKind &kind, bool audited, bool cash = false)
    {
        // A red kind needs the longest chain: order, delivery, invoice in full, audited return,
        // and then the red invoice on that return. The other kinds stop at the audited delivery.
        // Either way the source is made anew, so two invoices never compete for the same quantity.
        const long long source = kind.red() ? salesReturn(true, true).id : delivery(true).id;
        InvoiceDraft d = picked({{source, 1, "10"}});
        d.header.credit = !cash;
        // Kinds that import an issued invoice carry a number of their own. Building it from the
        // source id keeps it different from one invoice to the next: source 12 gives VAT-12.
        if (kind.importsIssued)
            d.header.specialNumber = QStringLiteral("VAT-") + QString::number(source);
        expectDone(InvoiceStore(conn(), kind, deliveryContext()).save(d));
        if (audited)
            expectDone(InvoicePosting(conn(), kind, deliveryContext()).audit(d.id));
        return d;
    }
    ReceiptDraft receipt(bool audited, const char *date = "2024-04-15")
    {
        // One ReceiptStore::save() serves for new receipts and for edits. The id it leaves in d is
        // what makes the later save in the edit cases act on this same receipt.
        ReceiptDraft d;
        d.date = QString::fromLatin1(date);
        d.customerCode = QStringLiteral("C001");
        d.amount = QStringLiteral("819");
        d.maker = QStringLiteral("张经理");
        expectDone(ReceiptStore(conn(), receiptContext()).save(d));
        if (audited)
            expectDone(ReceiptStore(conn(), receiptContext()).audit(d.id));
        return d;
    }
    // A write-off of an audited credit delivery against an audited receipt,
    // booked in April, ready to post.
    Act writeOff()
    {
        // Delivery and receipt are both audited before the lists of open items are read, and the
        // two flags are set by SQL in between to turn the delivery into a credit one. Reading the
        // lists any earlier would not show the pair in its final state.
        const long long credit = delivery(true).id;
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = 1, kdflag = 0 "
                                      "WHERE ConsignBillMainID = ?"),
                       {credit});
        const long long paid = receipt(true).id;
        WriteOffSide goods(true), money(false);
        goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
        money.rows = openReceipts(conn(), QStringLiteral("C001"));
        // Lines are picked by id, not by position. The cases of everyAction() share one database
        // within a test, so customer C001 may still have open goods and receipts left by earlier
        // cases.
        for (int i = 0; i < goods.rows.size(); ++i)
            if (goods.rows.at(i).id == credit)
                goods.toggle(i);
        // The goods must be ticked before this loop, because their total is what gets entered
        // against the receipt. Both sides then carry the same amount.
        for (int i = 0; i < money.rows.size(); ++i)
            if (money.rows.at(i).id == paid)
                money.enterAmount(i, goods.total().toString());
        // The two sides are copied into the action, so it posts the selection as it was loaded
        // while April was open. The posting's date, year and period are fixed to April whatever
        // the fixture's business date is.
        return [goods, money](Connection &c) {
            return WriteOffPosting(c, {QStringLiteral("张经理"), QDate(2024, 4, 15), 2024, 4, 2})
                .post(QStringLiteral("C001"), goods, money);
        };
    }

    // EXPECT and not ASSERT: a document that could not be made is reported with its message, and
    // the loop goes on to the next case.
    static void expectDone(const BillOutcome &o) { EXPECT_TRUE(o) << s(o.message); }

    // One state action of a document kind: `arrange` makes the document while
    // April is open and hands back the action to try.
    struct Case {
        // Names the case in the failure output through SCOPED_TRACE.
        const char *what;
        std::function<Act()> arrange;
    };
    std::vector<Case> everyAction();

    // What the action told: its outcome's message, or the one the window's
    // period check showed before the transaction.
    QString told(const BillOutcome &o, qsizetype shownBefore) const
    {
        // The outcome's own message wins. The last text shown in the window is used only if the
        // outcome has none and the count of texts grew past shownBefore, so a text from an earlier
        // case is never taken for this one's. If nothing was told either way the result is empty
        // and the comparison fails.
        if (!o.message.isEmpty() || ui->texts().size() == shownBefore)
            return o.message;
        return ui->texts().last();
    }
};

// Building the table writes nothing: a document comes into being only when its arrange() is
// called. The contexts are captured by value because these locals are gone by then, and `this` is
// captured for the helpers, so the cases must not outlive the fixture.
std::vector<DbSalesPeriodGuard::Case> DbSalesPeriodGuard::everyAction()
{
    const QDate may(2024, 5, 10);
    const QString mayText = QStringLiteral("2024-05-10");
    const SalesOrderContext c = ctx();
    const DeliveryContext dc = deliveryContext();
    const ReceiptContext rc = receiptContext();
    // The window's delete of a receipt tells a failure the way the other stores do.
    const auto removeReceipt = [rc](Connection &cn, long long id) {
        // An exception is turned into a refused outcome, so that this case can be checked like the
        // others and does not break off the loop. When the calendar is locked,
        // documentFailureMessage() has to yield kDocumentBusyMessage, which the racing test
        // expects of each case.
        try {
            return ReceiptStore(cn, rc).remove(id);
        } catch (const std::exception &e) {
            return BillOutcome::refused(documentFailureMessage(e, QStringLiteral("删除失败")));
        }
    };
    return {
        // Quotations: an edit, a re-date out of and into the closed month, the delete and the states.
        {"quotation edit",
         [=, this] {
             QuotationDraft d = quotation();
             d.header.setField(QFieldRemark, QStringLiteral("改"));
             // The action owns a copy of the draft, since d ends with arrange(). It is mutable
             // because save() works on the draft itself. The same pattern serves the other saves
             // below.
             return Act([=](Connection &cn) mutable { return QuotationStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"quotation re-dated out of the closed month",
         [=, this] {
             // The draft now says 10 May, which is open, while the stored row is still in April. A
             // guard that looked only at the new date would let this through, so the stored period
             // has to count too.
             QuotationDraft d = quotation();
             d.header.setField(QFieldDate, mayText);
             return Act([=](Connection &cn) mutable { return QuotationStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"quotation re-dated into the closed month",
         [=, this] {
             // The reverse: the stored quotation is in open May and only the draft's 20 April lies
             // in the closed month. Here the new date has to be checked, as the stored period
             // alone would allow the save.
             QuotationDraft d = quotation("2024-05-10");
             d.header.setField(QFieldDate, QStringLiteral("2024-04-20"));
             return Act([=](Connection &cn) mutable { return QuotationStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"quotation delete",
         [=, this] {
             const long long id = quotation().id;
             return Act([=](Connection &cn) { return QuotationStore(cn, c).remove(id); });
         }},
        {"quotation audit",
         [=, this] {
             const long long id = quotation().id;
             return Act([=](Connection &cn) { return QuotationActions(cn, c).audit(id); });
         }},
        {"quotation unaudit",
         [=, this] {
             const long long id = quotation().id;
             // Audited here, while April is open, so that the later unaudit has something to undo
             // and its refusal can only be about the period. The contract case does the same.
             expectDone(QuotationActions(conn(), c).audit(id));
             return Act([=](Connection &cn) { return QuotationActions(cn, c).unaudit(id); });
         }},
        // Contracts.
        {"contract edit",
         [=, this] {
             ContractDraft d = contract();
             d.header.setField(CFieldRemark, QStringLiteral("改"));
             return Act([=](Connection &cn) mutable { return ContractStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"contract delete",
         [=, this] {
             const long long id = contract().id;
             return Act([=](Connection &cn) { return ContractStore(cn, c).remove(id, QString()); });
         }},
        {"contract audit",
         [=, this] {
             const long long id = contract().id;
             return Act([=](Connection &cn) { return ContractActions(cn, c).audit(id); });
         }},
        {"contract unaudit",
         [=, this] {
             const long long id = contract().id;
             expectDone(ContractActions(conn(), c).audit(id));
             return Act([=](Connection &cn) { return ContractActions(cn, c).unaudit(id); });
         }},
        // Sales orders.
        {"order saved into the closed month",
         [=, this] {
             // Nothing is saved in advance, so the order is new when the action runs. The draft
             // keeps the date that draft() gives it, which must lie in April, and an unchanged
             // books() shows that no row was added.
             SalesOrderDraft d = draft();
             return Act([=](Connection &cn) mutable { return SalesOrderStore(cn, c).save(d, SaveMode::New, {}); });
         }},
        {"order edit",
         [=, this] {
             SalesOrderDraft d = order();
             d.header.Remark = QStringLiteral("改");
             return Act([=](Connection &cn) mutable { return SalesOrderStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"order re-dated out of the closed month",
         [=, this] {
             SalesOrderDraft d = order();
             d.header.OrderDate = mayText;
             return Act([=](Connection &cn) mutable { return SalesOrderStore(cn, c).save(d, SaveMode::Edit, {}); });
         }},
        {"order delete",
         [=, this] {
             const long long id = order().id;
             return Act([=](Connection &cn) { return SalesOrderStore(cn, c).remove(id); });
         }},
        {"order audit",
         [=, this] {
             const long long id = order().id;
             return Act([=](Connection &cn) { return SalesOrderActions(cn, c).audit(id); });
         }},
        {"order unaudit",
         [=, this] {
             const long long id = auditedOrder();
             return Act([=](Connection &cn) { return SalesOrderActions(cn, c).unaudit(id); });
         }},
        // Deliveries, opening deliveries and delivery receipts.
        {"opening delivery saved into the closed month",
         [=, this] {
             // Only the order exists beforehand. The opening delivery is first saved by the action
             // and is dated in April, so the period's message is expected. An opening delivery
             // dated May is tried in the month-end test, where another rule stops it.
             DeliveryDraft d = filled(auditedOrder());
             return Act([=](Connection &cn) mutable {
                 return DeliveryStore(cn, dc).save(d, DeliverySaveMode::Opening, {});
             });
         }},
        {"delivery edit",
         [=, this] {
             DeliveryDraft d = delivery(false);
             d.header.setField(DlvRemark, QStringLiteral("改"));
             return Act([=](Connection &cn) mutable { return DeliveryStore(cn, dc).save(d, DeliverySaveMode::Edit, {}); });
         }},
        {"delivery re-dated out of the closed month",
         [=, this] {
             DeliveryDraft d = delivery(false);
             d.header.setField(DlvDate, mayText);
             return Act([=](Connection &cn) mutable { return DeliveryStore(cn, dc).save(d, DeliverySaveMode::Edit, {}); });
         }},
        {"delivery receipt",
         [=, this] {
             // Starts from an audited delivery, unlike the two edits above, which need an
             // unaudited one.
             DeliveryDraft d = delivery(true);
             d.lines[0].setCell(u"007", QStringLiteral("9"));
             return Act([=](Connection &cn) mutable {
                 return DeliveryStore(cn, dc).save(d, DeliverySaveMode::Receipt, {});
             });
         }},
        {"delivery delete",
         [=, this] {
             const long long id = delivery(false).id;
             return Act([=](Connection &cn) { return DeliveryStore(cn, dc).remove(id); });
         }},
        {"delivery audit",
         [=, this] {
             const long long id = delivery(false).id;
             return Act([=](Connection &cn) { return DeliveryStore(cn, dc).audit(id); });
         }},
        {"delivery unaudit",
         [=, this] {
             const long long id = delivery(true).id;
             return Act([=](Connection &cn) { return DeliveryStore(cn, dc).unaudit(id); });
         }},
        // Sales returns.
        {"return edit",
         [=, this] {
             ReturnDraft d = salesReturn(false);
             d.header.setField(RetRemark, QStringLiteral("改"));
             return Act([=](Connection &cn) mutable { return ReturnStore(cn, dc).save(d, ReturnSaveMode::Edit, {}); });
         }},
        {"return delete",
         [=, this] {
             const long long id = salesReturn(false).id;
             return Act([=](Connection &cn) { return ReturnStore(cn, dc).remove(id); });
         }},
        {"return audit",
         [=, this] {
             const long long id = salesReturn(false).id;
             return Act([=](Connection &cn) { return ReturnActions(cn, dc).audit(id); });
         }},
        {"return unaudit",
         [=, this] {
             const long long id = salesReturn(true).id;
             return Act([=](Connection &cn) { return ReturnActions(cn, dc).unaudit(id); });
         }},
        // Invoices of every kind: ordinary, cash, special VAT and red.
        {"invoice edit",
         [=, this] {
             // InvoiceStore::save() takes no mode. The draft returned by invoice() has been saved
             // already, so saving it again is the edit.
             InvoiceDraft d = invoice(ordinaryInvoice(), false);
             d.header.remark = QStringLiteral("改");
             return Act([=](Connection &cn) mutable { return InvoiceStore(cn, ordinaryInvoice(), dc).save(d); });
         }},
        {"invoice re-dated out of the closed month",
         [=, this] {
             InvoiceDraft d = invoice(ordinaryInvoice(), false);
             d.header.date = may;
             return Act([=](Connection &cn) mutable { return InvoiceStore(cn, ordinaryInvoice(), dc).save(d); });
         }},
        {"invoice delete",
         [=, this] {
             const long long id = invoice(ordinaryInvoice(), false).id;
             return Act([=](Connection &cn) { return InvoiceStore(cn, ordinaryInvoice(), dc).remove(id); });
         }},
        {"invoice audit",
         [=, this] {
             const long long id = invoice(ordinaryInvoice(), false).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, ordinaryInvoice(), dc).audit(id); });
         }},
        {"cash sale's audit (its receipt)",
         [=, this] {
             // The last argument turns header.credit off and makes this a cash sale. The unaudit
             // case below uses a cash sale as well, so the period is tested against both
             // directions of that kind.
             const long long id = invoice(ordinaryInvoice(), false, true).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, ordinaryInvoice(), dc).audit(id); });
         }},
        {"invoice unaudit",
         [=, this] {
             const long long id = invoice(ordinaryInvoice(), true, true).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, ordinaryInvoice(), dc).unaudit(id); });
         }},
        {"invoice void",
         [=, this] {
             const long long id = invoice(ordinaryInvoice(), true).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, ordinaryInvoice(), dc).voidInvoice(id); });
         }},
        {"special invoice audit",
         [=, this] {
             const long long id = invoice(specialInvoice(), false).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, specialInvoice(), dc).audit(id); });
         }},
        {"red invoice audit",
         [=, this] {
             // Runs the whole red chain described at invoice(), so several audited April documents
             // stand behind this one when the month closes. Only the red invoice itself is left
             // unaudited.
             const long long id = invoice(redOrdinaryInvoice(), false).id;
             return Act([=](Connection &cn) { return InvoicePosting(cn, redOrdinaryInvoice(), dc).audit(id); });
         }},
        // Money receipts and their write-off.
        {"receipt edit",
         [=, this] {
             ReceiptDraft d = receipt(false);
             d.remark = QStringLiteral("改");
             return Act([=](Connection &cn) mutable { return ReceiptStore(cn, rc).save(d); });
         }},
        {"receipt re-dated into the closed month",
         [=, this] {
             ReceiptDraft d = receipt(false, "2024-05-10");
             d.date = QStringLiteral("2024-04-20");
             return Act([=](Connection &cn) mutable { return ReceiptStore(cn, rc).save(d); });
         }},
        {"receipt delete",
         [=, this] {
             const long long id = receipt(false).id;
             // Goes through removeReceipt() and not straight to the store, so a thrown failure
             // also arrives as an outcome.
             return Act([=](Connection &cn) { return removeReceipt(cn, id); });
         }},
        {"receipt audit",
         [=, this] {
             const long long id = receipt(false).id;
             return Act([=](Connection &cn) { return ReceiptStore(cn, rc).audit(id); });
         }},
        {"receipt unaudit",
         [=, this] {
             const long long id = receipt(true).id;
             return Act([=](Connection &cn) { return ReceiptStore(cn, rc).unaudit(id); });
         }},
        {"write-off", [this] { return writeOff(); }},
    };
}

TEST_F(DbSalesPeriodGuard, EveryActionOnADocumentOfAClosedPeriodIsRefusedAndMovesNothing)
{
    for (const Case &c : everyAction()) {
        SCOPED_TRACE(c.what);
        // The previous case left April closed. Without reopening it, arrange() could not save this
        // case's document.
        setApril(false);
        const Act act = c.arrange();
        // Taken after arrange() and before the action, so the difference would show the action's
        // own writes and not those of the setup.
        const QString before = books();
        setApril(true);
        // Some actions show the period's message in a window before they start a transaction. The
        // answer is put ready for that window, and the count of texts taken next lets told()
        // recognise a text shown by this action.
        ui->answer(ResultOk);
        const qsizetype shown = ui->texts().size();
        const BillOutcome o = act(conn());
        EXPECT_FALSE(o);
        EXPECT_EQ(s(told(o, shown)), s(kSalesPeriodClosedMessage));
        EXPECT_EQ(s(books()), s(before));
    }
}

// A document booked in no period of its own (an old row without a year) is
// guarded by the period of its date; one booked in a period the calendar
// does not hold is in no closed period.
TEST_F(DbSalesPeriodGuard, ADocumentWithoutAStoredPeriodIsGuardedByItsDate)
{
    const long long unbooked = delivery(false).id;
    const long long elsewhere = delivery(false).id;
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET kjyear = 0, period = 0 WHERE ConsignBillMainID = ?"),
                   {unbooked});
    // Only the year changes, so the row now points to period 4 of 2031, for which the calendar has
    // no row. The delete further down succeeds although April 2024 is closed: a stored period
    // takes precedence over the date even when the calendar does not know it.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET kjyear = 2031 WHERE ConsignBillMainID = ?"), {elsewhere});
    setApril(true);
    EXPECT_EQ(s(store().audit(unbooked).message), s(kSalesPeriodClosedMessage));
    EXPECT_TRUE(store().remove(elsewhere));
    // With April open again the same audit goes through, which shows that the refusal came from
    // the calendar and not from the zeroed year and period.
    setApril(false);
    EXPECT_TRUE(store().audit(unbooked));
}

// The customer platform words its own refusals of a delete but passes the
// period's on.
TEST_F(DbSalesPeriodGuard, ThePlatformsQuotationDeleteTellsThePeriodsRefusal)
{
    const long long id = quotation().id;
    setApril(true);
    // Takes an operator code in place of a full context and returns its own outcome type, so the
    // kind is checked along with the message. The count afterwards confirms that the quotation is
    // still there.
    const PlatformOutcome o = PlatformQuotations::remove(conn(), id, ctx().operatorCode);
    EXPECT_EQ(o.kind, PlatformOutcome::Refused);
    EXPECT_EQ(s(o.message), s(kSalesPeriodClosedMessage));
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain")), 1);
}

// On a shared server a close locks the calendar before it checks the
// period's documents. An action that runs meanwhile waits for it (and, on an
// impatient workstation, gives up Busy, having saved nothing), and an action
// under way makes the close wait: neither ever books into a closed period.
TEST_F(DbSalesPeriodGuard, AnActionRacingTheCloseWaitsAndSavesNothing)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    // Three connections take part: conn() makes the documents, closer holds the lock and impatient
    // tries the action. All run on this one thread, so a connection that waited without limit
    // would hang the test, because the lock is released only further down.
    const auto closer = openSecond();
    const auto impatient = openImpatient();
    for (const Case &c : everyAction()) {
        SCOPED_TRACE(c.what);
        const Act act = c.arrange();
        const QString before = books();
        {
            // The inner block ends the closer's transaction and with it the lock, before the next
            // case has to save its document. April is never flagged closed here, so the message
            // must be the busy one and not the period's.
            Transaction close(*closer);
            lockCalendar(*closer);
            const BillOutcome o = act(*impatient);
            EXPECT_FALSE(o);
            EXPECT_EQ(s(o.message), s(kDocumentBusyMessage));
        }
        EXPECT_EQ(s(books()), s(before));
    }
}

TEST_F(DbSalesPeriodGuard, AnActionUnderWayMakesTheCloseWait)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    // The roles are swapped: now the close is the side that must give up and not wait, since the
    // action's transaction is held by this same thread.
    const auto closer = openImpatient();
    for (const Case &c : everyAction()) {
        SCOPED_TRACE(c.what);
        const Act act = c.arrange();
        // The outer transaction stays open after the action returns, so the locks the action took
        // are still held when the close is tried. arrange() comes before it, so the document
        // itself is already saved. Neither transaction is committed here, and the next case starts
        // with April open.
        Transaction action(conn());
        ui->answer(ResultOk);
        expectDone(act(conn()));
        Transaction close(*closer);
        // The procedure is called directly, not through runMonthClose(), so that the database
        // error itself can be checked and not a message made from it.
        EXPECT_EQ(failureOf([&] { Xs_SP_Account(*closer, {2024, 4, QStringLiteral("张经理"), QStringLiteral("2024-04-30")}); }),
                  DbError::Busy);
    }
}

// An action on a delivery and April's close queue on April's calendar row,
// which another workstation holds for update (as the warehouse's close of
// April does), one after the other in the order given; then the holder
// commits. The one queued first goes first and the other ends after it,
// never in a deadlock: an action behind a close that went through is
// refused with the closed period's message, a close behind an action counts
// the delivery as the action left it.
TEST_F(DbSalesPeriodGuard, AnActionAndTheCloseQueuedOnTheCalendarBothEndOneAfterTheOther)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions begin IMMEDIATE: they never queue on a row";
    // Periods 1 to 3 are marked closed, which leaves April as the first open period and the one
    // the month-end has to close.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
    const SalesMonthCloseRules rules(true);
    LoginContext login;
    login.Str_OperatorName = QStringLiteral("张经理");
    login.Dat_BusinessDate = QDate(2024, 4, 30);
    const QString closed = rules.closeDoneMessage();
    const QString blocked = rules.closeFailedMessage() + u'\n' + kSalesUnauditedDelivery;
    const DeliveryContext dc = deliveryContext();
    // The two flags give four combinations. An unaudited delivery stops the close, so the close
    // succeeds only where the delivery is audited at its turn: after an audit that went first, or
    // before an unaudit that came second. Only the unaudit behind a successful close is refused;
    // the other three actions go through.
    const struct {
        const char *what;
        bool closeFirst;
        bool audit; // else an unaudit of an audited delivery
        QString actionTold; // "" when it went through
        QString closeTold;
    } cases[] = {
        {"an audit behind the close, which the unaudited delivery stops", true, true, QString(), blocked},
        {"an audit ahead of the close", false, true, QString(), closed},
        // The close marked the delivery: told in the delivery's own words.
        {"an unaudit behind the close", true, false, QStringLiteral("该发货单已结帐，不允许弃审!"), closed},
        {"an unaudit ahead of the close", false, false, QString(), blocked},
    };
    // The order of the cases matters because their deliveries stay in April. The first three end
    // with an audited delivery, and only the last leaves an unaudited one. A case put after it
    // that expects the close to succeed would be stopped by that leftover.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setApril(false);
        // An audit needs an unaudited delivery and an unaudit an audited one, hence the negation.
        // April is reopened first because an earlier case may have closed it.
        const long long id = delivery(!c.audit).id;
        const auto holder = openSecond();
        // The FOR UPDATE query locks April's calendar row for as long as this transaction lives.
        // queuedBehind() is handed the transaction because both sides must be waiting on the row
        // before it is let go.
        Transaction held(*holder);
        holder->query(QStringLiteral("SELECT KjYear FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4") +
                      holder->dialect().forUpdate());
        const auto act = [dc, id, audit = c.audit](Connection &cn) {
            return audit ? DeliveryStore(cn, dc).audit(id) : DeliveryStore(cn, dc).unaudit(id);
        };
        const auto close = [&rules, login](Connection &cn) { return runMonthClose(cn, rules, {2024, 4}, login); };
        const auto [a, cl] = queuedBehind(params(), conn(), held, c.closeFirst, act, close);
        EXPECT_EQ(s(cl.message), s(c.closeTold));
        EXPECT_EQ(a.ok, c.actionTold.isEmpty()) << s(a.message);
        if (!c.actionTold.isEmpty()) {
            EXPECT_EQ(s(a.message), s(c.actionTold));
        }
        // Checker is empty exactly when the delivery ends up unaudited. An audit that worked gives
        // true != true, so false: a checker is there. An unaudit that worked gives false != true,
        // so true: it is gone. A refused unaudit gives false != false, so the checker must still
        // be there.
        EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                      .toString()
                      .trimmed()
                      .isEmpty(),
                  c.audit != a.ok);
    }
}

// April closed by the sales month-end itself: its deliveries, returns and
// invoices of every kind carry the close's mark (May's do not), and every
// door keyed on it refuses in its own words, nothing written, the others in
// the period's; the opening deliveries' entry closes with the first mark.
// The undo takes the marks back and the doors open again.
TEST_F(DbSalesPeriodGuard, TheMonthEndMarksItsDocumentsAndEveryDoorKeyedOnTheMarkRefuses)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
    const DeliveryContext dc = deliveryContext();
    // What is to be closed in April is audited, since an unaudited delivery would stop the
    // month-end. The delivery behind `received` is separate from `delivered`, so each door has its
    // own document.
    const long long delivered = delivery(true).id;
    const long long returned = salesReturn(true).id;
    DeliveryDraft received = delivery(true);
    received.lines[0].setCell(u"007", QStringLiteral("9"));
    // This draft is only filled, not saved, and is dated May so that April's period cannot be the
    // reason for refusing it. What stops it is the rule on opening deliveries. The delivery `may`
    // is saved and stays unaudited, which must not hinder April's close.
    DeliveryDraft opening = filled(auditedOrder());
    opening.header.setField(DlvDate, QStringLiteral("2024-05-10"));
    DeliveryDraft may = filled(auditedOrder());
    may.header.setField(DlvDate, QStringLiteral("2024-05-10"));
    saveDelivery(may);
    // The name is a std::string because the invoice doors build theirs at run time from the bill
    // code. told is the exact refusal expected while April is closed.
    struct Door {
        std::string what;
        Act act;
        QString told;
    };
    std::vector<Door> doors = {
        {"delivery unaudit", [=](Connection &c) { return DeliveryStore(c, dc).unaudit(delivered); },
         QStringLiteral("该发货单已结帐，不允许弃审!")},
        {"return unaudit", [=](Connection &c) { return ReturnActions(c, dc).unaudit(returned); },
         QStringLiteral("该退货单已结帐,不允许弃审!")},
        {"opening delivery of May", [=](Connection &c) mutable {
             return DeliveryStore(c, dc).save(opening, DeliverySaveMode::Opening, {});
         },
         kOpeningDeliveriesClosed},
        {"receipt of an April delivery", [=](Connection &c) mutable {
             return DeliveryStore(c, dc).save(received, DeliverySaveMode::Receipt, {});
         },
         kSalesPeriodClosedMessage},
    };
    // The actions keep the pointer k and use it long after this loop, which works because the
    // kinds are returned by reference and outlive it. Unaudit and void share one invoice per kind:
    // while April is closed both are refused, so neither spoils it for the other.
    for (const InvoiceKind *k : {&ordinaryInvoice(), &specialInvoice(), &redOrdinaryInvoice(), &redSpecialInvoice()}) {
        const long long id = invoice(*k, true).id;
        doors.push_back({k->billCode.toStdString() + " unaudit",
                         [=](Connection &c) { return InvoicePosting(c, *k, dc).unaudit(id); },
                         QStringLiteral("该单据已经结帐,不允许弃审!")});
        doors.push_back({k->billCode.toStdString() + " void",
                         [=](Connection &c) { return InvoicePosting(c, *k, dc).voidInvoice(id); },
                         QStringLiteral("该单据已经结帐,不允许作废!")});
    }
    // Asked before and after the close: documents alone do not end the entry of opening
    // deliveries, the first mark does.
    EXPECT_FALSE(openingDeliveriesClosed(conn()));

    const SalesMonthCloseRules close(true), undo(false);
    LoginContext login;
    login.Str_OperatorName = QStringLiteral("张经理");
    login.Dat_BusinessDate = QDate(2024, 4, 30);
    // ASSERT, because everything below presumes a close that went through. The message is compared
    // so that a failure shows what stopped it.
    ASSERT_EQ(s(runMonthClose(conn(), close, {2024, 4}, login).message), s(close.closeDoneMessage()));
    for (const char *table : {"Xs_ConsignBillMain", "Xs_InvoiceBillMain"}) {
        const QString t = QString::fromLatin1(table);
        // Requires at least one April row first, since the comparison that follows would also hold
        // with zero on both sides.
        EXPECT_GT(count(t, QStringLiteral("period = 4")), 0) << table;
        EXPECT_EQ(count(t, QStringLiteral("period = 4 AND AccountOpt = '2024-04'")), count(t, QStringLiteral("period = 4")))
            << table;
    }
    // The single delivery of May, saved above, has to come out of April's close without a mark.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("period = 5 AND AccountOpt = ''")), 1);
    EXPECT_TRUE(openingDeliveriesClosed(conn()));

    for (const Door &d : doors) {
        SCOPED_TRACE(d.what);
        const QString before = books();
        ui->answer(ResultOk);
        const qsizetype shown = ui->texts().size();
        const BillOutcome o = d.act(conn());
        EXPECT_FALSE(o);
        EXPECT_EQ(s(told(o, shown)), s(d.told));
        EXPECT_EQ(s(books()), s(before));
    }

    // The undo uses rules of its own, built with false where the close was built with true. The
    // checks after it need the marks gone, hence ASSERT.
    ASSERT_EQ(s(runMonthUndo(conn(), undo, {2024, 4}).message), s(undo.undoDoneMessage()));
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("AccountOpt <> ''")) +
                  count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("AccountOpt <> ''")),
              0);
    EXPECT_FALSE(openingDeliveriesClosed(conn()));
    // The same unaudits that were refused in the loop now succeed, on the same documents.
    expectDone(DeliveryStore(conn(), dc).unaudit(delivered));
    expectDone(ReturnActions(conn(), dc).unaudit(returned));
    // The last door is the void of the red special invoice, as the loop over the kinds pushes it
    // last. A door added after that loop would change what is tried here.
    expectDone(doors.back().act(conn()));
}

// An action that waited for another workstation's save moving its April
// document to May acts on the document where the save left it, as it would
// coming second: deleted or audited in May; an edit loaded before the move
// finds the document changed.
TEST_F(DbSalesPeriodGuard, AnActionThatWaitedForAMoveToMayActsOnTheMovedDocument)
{
    const SalesOrderContext c = ctx();
    const DeliveryContext dc = deliveryContext();
    const ReceiptContext rc = receiptContext();
    const QString may = QStringLiteral("2024-05-10");
    // Each makes an April document and gives its id and another
    // workstation's save moving it to May.
    using Moved = std::function<Act(long long &id)>;
    // Hands out the id first and returns the move without running it, so the document is still in
    // April when the caller gets both. The outer lambda borrows the test's locals, while the
    // returned action copies what it needs. The four lambdas below follow the same pattern.
    const Moved quotationMoved = [&, this](long long &id) {
        QuotationDraft d = quotation();
        id = d.id;
        d.header.setField(QFieldDate, may);
        return Act([=](Connection &cn) mutable { return QuotationStore(cn, c).save(d, SaveMode::Edit, {}); });
    };
    const Moved orderMoved = [&, this](long long &id) {
        SalesOrderDraft d = order();
        id = d.id;
        d.header.OrderDate = may;
        return Act([=](Connection &cn) mutable { return SalesOrderStore(cn, c).save(d, SaveMode::Edit, {}); });
    };
    const Moved deliveryMoved = [&, this](long long &id) {
        DeliveryDraft d = delivery(false);
        id = d.id;
        d.header.setField(DlvDate, may);
        return Act([=](Connection &cn) mutable { return DeliveryStore(cn, dc).save(d, DeliverySaveMode::Edit, {}); });
    };
    const Moved invoiceMoved = [&, this](long long &id) {
        InvoiceDraft d = invoice(ordinaryInvoice(), false);
        id = d.id;
        d.header.date = QDate(2024, 5, 10);
        return Act([=](Connection &cn) mutable { return InvoiceStore(cn, ordinaryInvoice(), dc).save(d); });
    };
    const Moved receiptMoved = [&, this](long long &id) {
        ReceiptDraft d = receipt(false);
        id = d.id;
        d.date = may;
        return Act([=](Connection &cn) mutable { return ReceiptStore(cn, rc).save(d); });
    };
    // The move and the action that waits for it, on a document of its own.
    using Arrange = std::function<std::pair<Act, Act>()>;
    // Both parameters may refer to temporaries that end with the initialiser of the table, and
    // Arrange runs only in the loop below. Capturing by value keeps copies of them alive until
    // then.
    const auto waiting = [](const Moved &moved, const std::function<BillOutcome(Connection &, long long)> &action) {
        return Arrange([=] {
            long long id = 0;
            // Must run before the second action is built: that one copies id, which is 0 until the
            // document has been made.
            const Act move = moved(id);
            return std::pair{move, Act([=](Connection &cn) { return action(cn, id); })};
        });
    };
    // "done" stands for success in the expected text, so each row compares one string whether the
    // action passes or is refused. April stays open throughout, so the period plays no part in
    // these results.
    const struct {
        const char *what;
        Arrange arrange;
        QString told;
    } cases[] = {
        {"quotation delete",
         waiting(quotationMoved, [=](Connection &cn, long long id) { return QuotationStore(cn, c).remove(id); }),
         QStringLiteral("done")},
        {"quotation audit",
         waiting(quotationMoved, [=](Connection &cn, long long id) { return QuotationActions(cn, c).audit(id); }),
         QStringLiteral("done")},
        {"order delete",
         waiting(orderMoved, [=](Connection &cn, long long id) { return SalesOrderStore(cn, c).remove(id); }),
         QStringLiteral("done")},
        {"order audit",
         waiting(orderMoved, [=](Connection &cn, long long id) { return SalesOrderActions(cn, c).audit(id); }),
         QStringLiteral("done")},
        {"delivery delete",
         waiting(deliveryMoved, [=](Connection &cn, long long id) { return DeliveryStore(cn, dc).remove(id); }),
         QStringLiteral("done")},
        {"delivery audit",
         waiting(deliveryMoved, [=](Connection &cn, long long id) { return DeliveryStore(cn, dc).audit(id); }),
         QStringLiteral("done")},
        {"invoice delete",
         waiting(invoiceMoved,
                 [=](Connection &cn, long long id) { return InvoiceStore(cn, ordinaryInvoice(), dc).remove(id); }),
         QStringLiteral("done")},
        {"invoice audit",
         waiting(invoiceMoved,
                 [=](Connection &cn, long long id) { return InvoicePosting(cn, ordinaryInvoice(), dc).audit(id); }),
         QStringLiteral("done")},
        {"invoice edit loaded before the move",
         [&, this] {
             long long id = 0;
             const Act move = invoiceMoved(id);
             // Loaded on conn() after the invoice is made and before the move runs, so this draft
             // still shows the April state. Saving it after the move must be refused, or it would
             // write the old date back over the new one.
             InvoiceDraft d = *InvoiceStore(conn(), ordinaryInvoice(), dc).load(id);
             d.header.remark = QStringLiteral("改");
             return std::pair{move, Act([=](Connection &cn) mutable {
                                  return InvoiceStore(cn, ordinaryInvoice(), dc).save(d);
                              })};
         },
         QStringLiteral("该单据已被其他用户修改,请重新打开!")},
        {"receipt delete",
         waiting(receiptMoved, [=](Connection &cn, long long id) { return ReceiptStore(cn, rc).remove(id); }),
         QStringLiteral("done")},
        {"receipt audit",
         waiting(receiptMoved, [=](Connection &cn, long long id) { return ReceiptStore(cn, rc).audit(id); }),
         QStringLiteral("done")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case makes its own document here, so a delete in one case cannot affect the next.
        // Both actions are handed over unrun, because afterWaitingFor() has to decide when each
        // one starts.
        const auto [move, action] = k.arrange();
        const BillOutcome o = afterWaitingFor(params(), conn(), move, action);
        EXPECT_EQ(s(o ? QStringLiteral("done") : o.message), s(k.told));
    }
}
