// The statements the actions of sales orders, quotations and sales invoices
// send do not grow with their lines: a document of 300 lines is saved,
// audited, unaudited, edited, voided and deleted in about as many statements
// as one of 10. Lines are written many to a statement and the running totals
// of the source lines (delivery, return and order lines) and the price list
// move many rows to a statement, so a long document may take a few
// statements more than a short one, never one more per line.
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractFixture.h"
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationFixture.h"
#include "sales/returns/ReturnFixture.h"
#include "sales/orders/SalesOrderActions.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

using Counts = std::map<std::string, unsigned long long>;

// Sellable materials P0001..P<n>.
QStringList makeMaterials(Connection &conn, int n)
{
    QStringList codes;
    Transaction t(conn);
    for (int i = 1; i <= n; ++i) {
        codes << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        conn.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), codes.last()},
                                                       {QStringLiteral("MName"), codes.last()},
                                                       {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                       {QStringLiteral("issale"), 1}});
    }
    t.commit();
    return codes;
}

// The statements `action` sends on `conn`; fails the test when it fails.
unsigned long long counted(Connection &conn, const std::string &what, const std::function<BillOutcome()> &action)
{
    const unsigned long long before = conn.statementCount();
    const BillOutcome o = action();
    const unsigned long long sent = conn.statementCount() - before;
    EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
    return sent;
}

// A row per document kind: its actions' counts at 10 lines and at 300.
struct Kind {
    const char *name;
    std::function<Counts(int)> run;
};

void expectFlat(const Kind &k)
{
    const Counts few = k.run(10);
    const Counts many = k.run(300);
    ASSERT_FALSE(few.empty()) << k.name;
    for (const auto &[action, sent] : few) {
        const unsigned long long sentMany = many.at(action);
        std::printf("statements %s %s: %llu (10 lines), %llu (300 lines)\n", k.name, action.c_str(), sent, sentMany);
        EXPECT_GT(sent, 0u) << k.name << " " << action;
        EXPECT_LE(sentMany, sent + kSlack) << k.name << " " << action << ": " << sent << " at 10 lines";
    }
}

} // namespace

class DbOrderStatementCount : public ContractDbTest {
protected:
    // An order of the first `lines` materials taken through its actions; the
    // customer's price list holds one row a material after the audit.
    Counts orderActions(const QStringList &materials, int lines)
    {
        Counts n;
        SalesOrderStore store(conn(), context());
        SalesOrderActions actions(conn(), context());
        SalesOrderDraft d = draft(materials.mid(0, lines));
        n["save new"] = counted(conn(), "save new", [&] { return store.save(d, SaveMode::New, {}); });
        n["audit"] = counted(conn(), "audit", [&] { return actions.audit(d.id); });
        EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C001' AND WareCode LIKE 'P%'")),
                  lines);
        // The audit counts its lines and writes the customer's prices from
        // them by one statement, whatever their number.
        EXPECT_EQ(n["audit"], isPostgres() ? 10u : 9u) << lines << " lines";
        n["unaudit"] = counted(conn(), "unaudit", [&] { return actions.unaudit(d.id); });
        SalesOrderDraft edited = store.load(d.id)->draft;
        EXPECT_EQ(edited.lines.size(), lines);
        n["save edit"] = counted(conn(), "save edit", [&] { return store.save(edited, SaveMode::Edit, {}); });
        n["delete"] = counted(conn(), "delete", [&] { return store.remove(d.id); });
        return n;
    }

    Counts quotationActions(const QStringList &materials, int lines)
    {
        Counts n;
        QuotationActions actions(conn(), context());
        QuotationDraft d = quotation(materials.mid(0, lines));
        n["save new"] = counted(conn(), "save new", [&] { return store().save(d, SaveMode::New, {}); });
        n["audit"] = counted(conn(), "audit", [&] { return actions.audit(d.id); });
        n["unaudit"] = counted(conn(), "unaudit", [&] { return actions.unaudit(d.id); });
        QuotationDraft edited = *store().load(d.id);
        EXPECT_EQ(edited.lines.size(), lines);
        n["save edit"] = counted(conn(), "save edit", [&] { return store().save(edited, SaveMode::Edit, {}); });
        return n;
    }

    Counts contractActions(const QStringList &materials, int lines)
    {
        Counts n;
        ContractActions actions(conn(), context());
        ContractDraft d = contract(materials.mid(0, lines));
        n["save new"] = counted(conn(), "save new", [&] { return contracts().save(d, SaveMode::New, {}); });
        n["audit"] = counted(conn(), "audit", [&] { return actions.audit(d.id); });
        n["unaudit"] = counted(conn(), "unaudit", [&] { return actions.unaudit(d.id); });
        ContractDraft edited = *contracts().load(d.id);
        EXPECT_EQ(edited.lines.size(), lines);
        n["save edit"] = counted(conn(), "save edit", [&] { return contracts().save(edited, SaveMode::Edit, {}); });
        n["delete"] = counted(conn(), "delete", [&] { return contracts().remove(d.id); });
        return n;
    }
};

TEST_F(DbOrderStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const QStringList materials = makeMaterials(conn(), 300);
    const Kind kinds[] = {
        {"sales order", [&](int lines) { return orderActions(materials, lines); }},
        {"quotation", [&](int lines) { return quotationActions(materials, lines); }},
        {"contract", [&](int lines) { return contractActions(materials, lines); }},
    };
    for (const Kind &k : kinds)
        expectFlat(k);
}

class DbInvoiceStatementCount : public ReturnDbTest {
protected:
    // An invoice of `kind` picking `quantity` of each of the first `lines`
    // lines of the delivery (or return) `source`.
    InvoiceDraft invoiceOf(long long source, int lines, const char *quantity, bool credit)
    {
        InvoiceDraft d;
        InvoiceHeader &h = d.header;
        h.date = QDate(2024, 4, 15);
        h.customerCode = QStringLiteral("C001");
        h.sellTypeCode = QStringLiteral("01");
        h.currencyCode = QStringLiteral("USD");
        h.rate = Decimal(7);
        h.maker = QStringLiteral("张经理");
        h.credit = credit;
        RecordSet rs = conn().query(QStringLiteral("SELECT s.ConsignBillSubID, s.wareCode, m.ConsignCode "
                                                   "FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m "
                                                   "ON m.ConsignBillMainID = s.ConsignBillMainID "
                                                   "WHERE s.ConsignBillMainID = ? ORDER BY s.ConsignBillSubID"),
                                    {source});
        const Decimal q = Decimal::fromString(QString::fromLatin1(quantity));
        for (rs.moveFirst(); !rs.eof() && d.lines.size() < lines; rs.moveNext()) {
            InvoiceLine l;
            l.wareCode = rs.trimmed(u"wareCode");
            l.quantity = q;
            l.taxUnitPrice = Decimal::fromString(u"11.70");
            l.taxRate = Decimal::fromString(u"0.17");
            InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
            recalcInvoiceLine(n, InvoiceColumn::TaxPrice, 2, 2);
            l.wholeMoney = n.wholeMoney;
            l.taxMoney = n.taxMoney;
            l.invoiceMoney = n.invoiceMoney;
            l.unitPrice = n.unitPrice;
            l.sources.append({source, rs.toInt(u"ConsignBillSubID"), rs.trimmed(u"ConsignCode"), l.wareCode, q});
            d.lines.append(l);
        }
        EXPECT_EQ(d.lines.size(), lines);
        return d;
    }

    // An invoice of `kind` taken through its actions, the source's and the
    // order's running totals back where they were after each reversal:
    // saved, audited, unaudited, edited and deleted; then saved and audited
    // again and voided.
    Counts invoiceActions(const InvoiceKind &kind, long long order, long long source, int lines, bool credit)
    {
        const char *quantity = kind.red() ? "3" : "10";
        const QString invoiced = kind.red() ? QStringLiteral("-3") : QStringLiteral("10");
        // A red kind credits the order lines the delivery's invoice raised to 10.
        const QString orderBefore = kind.red() ? QStringLiteral("10") : QStringLiteral("0");
        const QString orderInvoiced = kind.red() ? QStringLiteral("7") : QStringLiteral("10");
        InvoiceStore invoices(conn(), kind, deliveryContext());
        InvoicePosting posting(conn(), kind, deliveryContext());
        Counts n;
        // The fill from the delivery lines picked.
        {
            DeliveryPicker p(kind, false);
            p.load(conn(), QStringLiteral("C001"), QDate(), true); // the deliveries here are cash sales
            for (int i = 0; i < lines && i < p.rows().size(); ++i)
                p.toggle(i);
            PickResult picked;
            EXPECT_TRUE(p.accept(false, picked));
            EXPECT_EQ(picked.lines.size(), lines);
            InvoiceDraft filled;
            n["fill"] = counted(conn(), "fill", [&] { return fillInvoiceFromPick(conn(), picked, deliveryContext(), filled); });
        }
        InvoiceDraft d = invoiceOf(source, lines, quantity, credit);
        n["save new"] = counted(conn(), "save new", [&] { return invoices.save(d); });
        n["audit"] = counted(conn(), "audit", [&] { return posting.audit(d.id); });
        EXPECT_EQ(deliveryLine(source, lines, "InvQuantity"), invoiced);
        EXPECT_EQ(orderLine(order, lines, "InvoiceQuantity"), orderInvoiced);
        n["unaudit"] = counted(conn(), "unaudit", [&] { return posting.unaudit(d.id); });
        EXPECT_EQ(deliveryLine(source, lines, "InvQuantity"), QStringLiteral("0"));
        InvoiceDraft edited = *invoices.load(d.id);
        EXPECT_EQ(edited.lines.size(), lines);
        n["save edit"] = counted(conn(), "save edit", [&] { return invoices.save(edited); });
        n["delete"] = counted(conn(), "delete", [&] { return invoices.remove(d.id); });

        InvoiceDraft voided = invoiceOf(source, lines, quantity, credit);
        EXPECT_TRUE(invoices.save(voided));
        EXPECT_TRUE(posting.audit(voided.id));
        n["void"] = counted(conn(), "void", [&] { return posting.voidInvoice(voided.id); });
        EXPECT_EQ(deliveryLine(source, lines, "InvQuantity"), QStringLiteral("0"));
        EXPECT_EQ(orderLine(order, lines, "InvoiceQuantity"), orderBefore);
        return n;
    }

    QString deliveryLine(long long id, int n, const char *column)
    {
        return Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                         "AND ConsignBillSubID = ?")
                                              .arg(QString::fromLatin1(column)),
                                          {id, n}))
            .toString();
    }
};

TEST_F(DbInvoiceStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const long long order = auditedOrder(makeMaterials(conn(), 300));
    const long long delivery = auditedDelivery(order);
    long long ret = 0;
    // The red kinds invoice a return of 3 of each delivered line, the
    // delivery invoiced in full first.
    const auto returned = [&] {
        if (!ret) {
            InvoiceDraft blue = invoiceOf(delivery, 300, "10", true);
            const BillOutcome saved = InvoiceStore(conn(), ordinaryInvoice(), deliveryContext()).save(blue);
            EXPECT_TRUE(saved) << saved.message.toStdString();
            const BillOutcome audited = InvoicePosting(conn(), ordinaryInvoice(), deliveryContext()).audit(blue.id);
            EXPECT_TRUE(audited) << audited.message.toStdString();
            ret = auditedReturn(delivery, QStringList(300, QStringLiteral("3")));
        }
        return ret;
    };
    const Kind kinds[] = {
        {"ordinary invoice",
         [&](int lines) { return invoiceActions(ordinaryInvoice(), order, delivery, lines, true); }},
        {"ordinary invoice, cash sale",
         [&](int lines) { return invoiceActions(ordinaryInvoice(), order, delivery, lines, false); }},
        {"special invoice", [&](int lines) { return invoiceActions(specialInvoice(), order, delivery, lines, true); }},
        {"red ordinary invoice",
         [&](int lines) { return invoiceActions(redOrdinaryInvoice(), order, returned(), lines, true); }},
        {"red special invoice",
         [&](int lines) { return invoiceActions(redSpecialInvoice(), order, returned(), lines, true); }},
    };
    for (const Kind &k : kinds)
        expectFlat(k);
}
