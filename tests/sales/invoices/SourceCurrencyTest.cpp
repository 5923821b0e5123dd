// A document in another currency than its source books the source line's
// money in the source's currency and its standard money as its own; a cash
// sale is paid once all of it is invoiced, by quantity. Against orders in USD
// at 7 (10 at 11.70: 117 USD, 819 RMB): deliveries, invoices, cash invoices
// and returns in USD at another rate, in RMB at 1 and in HKD at 0.9 (117 HKD
// are 105.30 RMB, 15.04 USD), each taken back exactly by its reversal.
#include "sales/invoices/InvoiceFixture.h"
#include "sales/invoices/InvoiceShares.h"

#include "db/Catalog.h"
#include "db/UpgradeSteps.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/reports/DeliveryExecutionQuery.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "support/EarlierSet.h"

using ly::Decimal;
using ly::InvoiceDraft;

namespace {

QString currencyName(const QString &code)
{
    return code == u"USD" ? QStringLiteral("美元") : code == u"HKD" ? QStringLiteral("港币") : QStringLiteral("人民币");
}

// The header's currency and rate ("0": standard = amount x rate), as the
// operator changes them after the fill.
template <class Header>
void setCurrency(Header &h, int currencyField, int rateField, const char *code, const char *rate)
{
    const QString c = QString::fromLatin1(code);
    h.setField(currencyField, currencyName(c), c);
    h.setField(rateField, QString::fromLatin1(rate), QStringLiteral("0"));
}

} // namespace

class DbSourceCurrency : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("HKD")},
                                                                {QStringLiteral("ForeignCurrName"), QStringLiteral("港币")},
                                                                {QStringLiteral("AccRate"), QStringLiteral("0.9")},
                                                                {QStringLiteral("ConvertFlag"), 0},
                                                                {QStringLiteral("i_id"), 3}});
    }

    // An audited delivery of an audited order of M001 (in USD at 7, 10 at
    // 11.70 unless shaped otherwise), its header changed to `code` at `rate`
    // and, with `taxPrice`, its first line priced anew in that currency.
    long long delivery(long long order, const char *code = "USD", const char *rate = "7",
                       const char *taxPrice = nullptr)
    {
        ly::DeliveryDraft d = filled(order);
        setCurrency(d.header, ly::DlvCurrency, ly::DlvRate, code, rate);
        if (taxPrice) {
            d.lines[0].setCell(u"008", QString::fromLatin1(taxPrice));
            ly::recalcDeliveryLine(d.lines[0], u"008", 4, 2);
        }
        const long long id = saveDelivery(d);
        const ly::BillOutcome o = store().audit(id);
        EXPECT_TRUE(o) << o.message.toStdString();
        return id;
    }

    // An audited order of `quantity` M001 at `price` with tax in USD at `rate`.
    long long order(const char *quantity, const char *price, const char *whole, const char *rate)
    {
        ly::SalesOrderDraft d = draft({QStringLiteral("M001")});
        d.header.ExchRate = QString::fromLatin1(rate);
        ly::SalesOrderLine &l = d.lines[0];
        l.Quantity = QString::fromLatin1(quantity);
        l.TaxUnitPrice = QString::fromLatin1(price);
        l.WholeMoney = QString::fromLatin1(whole);
        const Decimal net = (Decimal::fromString(l.WholeMoney) / Decimal::fromString(u"1.17")).rounded(2);
        l.OrderMoney = net.toString();
        l.TaxMoney = (Decimal::fromString(l.WholeMoney) - net).toString();
        l.UnitPrice = (net / Decimal::fromString(l.Quantity)).rounded(2).toString();
        l.Cgje = (Decimal::fromString(l.Quantity) * Decimal::fromString(l.Cgdj)).toString();
        const long long id = saveNew(d);
        const ly::BillOutcome o = ly::SalesOrderActions(conn(), context()).audit(id);
        EXPECT_TRUE(o) << o.message.toStdString();
        return id;
    }

    // An invoice of `quantity` of the delivery's first line at `price` with
    // tax, in `code` at `rate`; a cash sale unless `credit`.
    InvoiceDraft invoice(long long delivery, const char *quantity, const char *price, const char *code, const char *rate,
                         bool credit)
    {
        InvoiceDraft d = picked({{delivery, 1, quantity}});
        d.header.currencyCode = QString::fromLatin1(code);
        d.header.rate = Decimal::fromString(QString::fromLatin1(rate));
        d.header.credit = credit;
        ly::InvoiceLine &l = d.lines[0];
        ly::InvoiceLineNumbers n{l.quantity, Decimal::fromString(QString::fromLatin1(price)), {}, {}, {}, l.taxRate, {}};
        ly::recalcInvoiceLine(n, ly::InvoiceColumn::TaxPrice, 2, 2);
        l.taxUnitPrice = n.taxUnitPrice;
        l.wholeMoney = n.wholeMoney;
        l.taxMoney = n.taxMoney;
        l.invoiceMoney = n.invoiceMoney;
        l.unitPrice = n.unitPrice;
        return d;
    }
    long long audited(InvoiceDraft d)
    {
        const long long id = saveInvoice(d);
        const ly::BillOutcome o = posting().audit(id);
        EXPECT_TRUE(o) << o.message.toStdString();
        return id;
    }

    // Columns of delivery line 1 (or order line 1), space-separated.
    QString line(long long delivery, std::initializer_list<const char *> columns)
    {
        QStringList out;
        for (const char *c : columns)
            out << deliveryLine(delivery, 1, c);
        return out.join(u' ');
    }
    QString ordered(long long order, std::initializer_list<const char *> columns)
    {
        QStringList out;
        for (const char *c : columns)
            out << orderLine(order, 1, c);
        return out.join(u' ');
    }
    // How the delivery execution report files the delivery's line: whether
    // it lists it among the paid and among the lines invoiced in full.
    QString filed(long long delivery)
    {
        QStringList out;
        const ly::DeliveryExecutionQuery q(conn().dialect(), {2, 2});
        for (const auto &[payment, invoicing] : {std::pair{ly::PaymentState::Paid, ly::InvoicingState::All},
                                                 std::pair{ly::PaymentState::All, ly::InvoicingState::Complete}}) {
            ly::DeliveryExecutionConditions c;
            c.deliveryPrefix = value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                                     {delivery})
                                   .toString();
            c.payment = payment;
            c.invoicing = invoicing;
            out << QString::number(q.run(conn(), c, ly::DeliveryReportMode::Detail, ly::DeliveryDimension::Department)
                                       .recordCount());
        }
        return out.join(u' ');
    }
    int paid(long long delivery)
    {
        return value(QStringLiteral("SELECT returnmoneyflag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                     {delivery})
            .toInt();
    }
};

TEST(SourceCurrency, AnAmountForItsSourceIsItsOwnInOneCurrencyElseItsStandardOneAtTheSourcesRate)
{
    struct Case {
        const char *own, *standard, *ownCurrency, *sourceCurrency, *rate, *flag;
        int decimals;
        const char *want;
    };
    const Case cases[] = {
        {"117", "760.5", "USD", "USD", "7", "0", 2, "117"},      // one currency at another rate
        {"117", "760.5", "usd ", "USD", "7", "0", 2, "117"},     // codes as the engines compare them
        {"117", "117", "RMB", "USD", "7", "0", 2, "16.71"},      // through the standard currency
        {"117", "105.3", "HKD", "USD", "7", "0", 2, "15.04"},
        {"117", "105.3", "HKD", "USD", "7", "0", 4, "15.0429"},
        {"117", "117", "RMB", "USD", "0.142857", "1", 2, "16.71"}, // standard = amount / rate
        {"-117", "-117", "RMB", "USD", "7", "0", 2, "-16.71"},   // a reversal books back the same
        {"117", "819", "USD", "", "0", "0", 2, "819"},           // a source in the standard currency
        {"819", "819", "", "USD", "7", "0", 2, "117"},           // a document in it
    };
    for (const Case &c : cases) {
        const ly::HeaderCurrency source{QString::fromLatin1(c.sourceCurrency), Decimal::fromString(QString::fromLatin1(c.rate)),
                                        QString::fromLatin1(c.flag)};
        EXPECT_EQ(ly::amountForSource(Decimal::fromString(QString::fromLatin1(c.own)),
                                      Decimal::fromString(QString::fromLatin1(c.standard)),
                                      QString::fromLatin1(c.ownCurrency), source, c.decimals)
                      .toString()
                      .toStdString(),
                  c.want)
            << c.ownCurrency << " on " << c.sourceCurrency;
    }
    // A source in a currency without its rate stops the posting.
    EXPECT_THROW(ly::amountForSource(Decimal(117), Decimal(117), QStringLiteral("RMB"),
                                     {QStringLiteral("USD"), Decimal(), QStringLiteral("0")}, 2),
                 std::domain_error);
}

TEST_F(DbSourceCurrency, ADeliveryBooksItsOrderLineInTheOrdersCurrency)
{
    struct Case {
        const char *code, *rate;
        const char *booked; // the order line's ConsignQuantity ConsignMoney CapConsignMoney
    };
    const Case cases[] = {
        {"USD", "7", "10 117 819"},
        {"USD", "6.5", "10 117 760.5"},
        {"RMB", "1", "10 16.71 117"},
        {"HKD", "0.9", "10 15.04 105.3"},
    };
    const auto columns = {"ConsignQuantity", "ConsignMoney", "CapConsignMoney"};
    for (const Case &c : cases) {
        const long long o = auditedOrder();
        const long long d = delivery(o, c.code, c.rate);
        EXPECT_EQ(ordered(o, columns), QString::fromLatin1(c.booked)) << c.code << " " << c.rate;
        ASSERT_TRUE(store().unaudit(d)) << c.code;
        EXPECT_EQ(ordered(o, columns), QStringLiteral("0 0 0")) << c.code << " " << c.rate;
    }

    // A receipt of half of an RMB delivery books what half stands for in
    // USD (58.50 RMB: 8.36), not the whole's 16.71 less the half's 8.36.
    const long long o = auditedOrder();
    const long long d = delivery(o, "RMB", "1");
    ly::DeliveryDraft r = *store().load(d);
    r.lines[0].setCell(u"007", QStringLiteral("5"));
    ASSERT_TRUE(ly::DeliveryLineRules(conn(), deliveryContext()).checkCell(r.lines, 0, u"007", r.header, true));
    const ly::BillOutcome saved = store().save(r, ly::DeliverySaveMode::Receipt, {});
    ASSERT_TRUE(saved) << saved.message.toStdString();
    EXPECT_EQ(line(d, {"Recquantity", "wholeMoney", "capitalWhole"}), QStringLiteral("5 58.5 58.5"));
    EXPECT_EQ(ordered(o, columns), QStringLiteral("10 8.36 58.5"));
}

TEST_F(DbSourceCurrency, AnInvoiceBooksTheDeliveryAndTheOrderEachInItsOwnCurrency)
{
    struct Case {
        const char *delivery; // its currency (at 1 for RMB, else at 7)
        const char *code, *rate;
        bool credit;
        const char *deliveryLine; // invoiceMoney CapInvoiceMoney ReturnMoney CapReturnMoney settleallflag
        const char *orderLine;    // InvoiceMoney CapInvoiceMoney ReturnMoney CapReturnMoney
    };
    const Case cases[] = {
        {"USD", "USD", "7", true, "117 819 0 0 0", "117 819 0 0"},
        {"USD", "USD", "6.5", true, "117 760.5 0 0 0", "117 760.5 0 0"},
        {"USD", "RMB", "1", true, "16.71 117 0 0 0", "16.71 117 0 0"},
        {"USD", "HKD", "0.9", true, "15.04 105.3 0 0 0", "15.04 105.3 0 0"},
        {"USD", "USD", "6.5", false, "117 760.5 117 760.5 1", "117 760.5 117 760.5"},
        {"USD", "RMB", "1", false, "16.71 117 16.71 117 1", "16.71 117 16.71 117"},
        {"USD", "HKD", "0.9", false, "15.04 105.3 15.04 105.3 1", "15.04 105.3 15.04 105.3"},
        // A delivery changed to RMB: its line in RMB, the order's in USD.
        {"RMB", "USD", "7", false, "819 819 819 819 1", "117 819 117 819"},
        {"RMB", "HKD", "0.9", true, "105.3 105.3 0 0 0", "15.04 105.3 0 0"},
    };
    for (const Case &c : cases) {
        const QString what = QStringLiteral("%1 of a %2 delivery at %3%4")
                                 .arg(QLatin1String(c.code), QLatin1String(c.delivery), QLatin1String(c.rate),
                                      c.credit ? QString() : QStringLiteral(", cash"));
        const long long o = auditedOrder();
        const long long d = delivery(o, c.delivery, QByteArray(c.delivery) == "RMB" ? "1" : "7");
        const QStringList before = totals();
        const long long id = audited(invoice(d, "10", "11.70", c.code, c.rate, c.credit));
        EXPECT_EQ(line(d, {"invoiceMoney", "CapInvoiceMoney", "ReturnMoney", "CapReturnMoney", "settleallflag"}),
                  QString::fromLatin1(c.deliveryLine))
            << what.toStdString();
        EXPECT_EQ(ordered(o, {"InvoiceMoney", "CapInvoiceMoney", "ReturnMoney", "CapReturnMoney"}),
                  QString::fromLatin1(c.orderLine))
            << what.toStdString();
        EXPECT_EQ(paid(d), c.credit ? 0 : 1) << what.toStdString();
        ASSERT_TRUE(posting().unaudit(id)) << what.toStdString();
        EXPECT_EQ(totals(), before) << what.toStdString();
    }
}

TEST_F(DbSourceCurrency, AReturnTakesBackTheOrdersDeliveredMoneyInTheOrdersCurrency)
{
    struct Case {
        const char *code, *rate;
        const char *booked; // the order line's ConsignQuantity ConsignMoney CapConsignMoney after the full return
    };
    const Case cases[] = {
        {"USD", "7", "0 0 0"},
        {"USD", "6.5", "0 0 58.5"},
        {"RMB", "1", "0 100.29 702"},
        {"HKD", "0.9", "0 101.96 713.7"},
    };
    const auto columns = {"ConsignQuantity", "ConsignMoney", "CapConsignMoney"};
    for (const Case &c : cases) {
        const long long o = auditedOrder();
        const long long d = delivery(o);
        const ly::ReturnFill fill = ly::ReturnSourceReader(conn(), deliveryContext())
                                        .read(value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain "
                                                                   "WHERE ConsignBillMainID = ?"),
                                                    {d})
                                                  .toString());
        ASSERT_TRUE(fill.outcome) << fill.outcome.message.toStdString();
        ly::ReturnDraft r;
        r.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
        r.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        ly::applyReturnFill(r, fill);
        setCurrency(r.header, ly::RetCurrency, ly::RetRate, c.code, c.rate);
        const ly::BillOutcome saved = ly::ReturnStore(conn(), deliveryContext()).save(r, ly::ReturnSaveMode::New, {});
        ASSERT_TRUE(saved) << saved.message.toStdString();
        ly::ReturnActions actions(conn(), deliveryContext());
        ASSERT_TRUE(actions.audit(r.id)) << c.code;
        EXPECT_EQ(ordered(o, columns), QString::fromLatin1(c.booked)) << c.code << " " << c.rate;
        ASSERT_TRUE(actions.unaudit(r.id)) << c.code;
        EXPECT_EQ(ordered(o, columns), QStringLiteral("10 117 819")) << c.code << " " << c.rate;
    }
}

// 3 pieces at 0.35 USD at 7.1234 (1.05 USD, 7.48 RMB), sold for cash: what
// the invoices of all 3 received never adds up to 7.48, yet the line is
// settled and the delivery paid once all 3 are invoiced, and not before.
TEST_F(DbSourceCurrency, ACashSaleInvoicedInFullIsSettledByQuantity)
{
    struct Case {
        const char *code, *rate, *price;
        QStringList parts;    // the quantities of the cash invoices, in turn
        const char *received; // ReturnMoney CapReturnMoney InvQuantity after the last
        bool settled;
    };
    const Case cases[] = {
        {"USD", "7.1234", "0.35", {"1", "1", "1"}, "1.05 7.47 3", true},
        {"USD", "6.5", "0.35", {"3"}, "1.05 6.83 3", true},            // at the day's lower rate
        {"RMB", "1", "2.49", {"1", "1", "1"}, "1.05 7.47 3", true},     // 2.49 RMB is 0.35 USD
        {"USD", "7.1234", "0.35", {"1", "2"}, "1.05 7.48 3", true},
        {"USD", "7.1234", "0.35", {"1", "1"}, "0.7 4.98 2", false},
    };
    for (const Case &c : cases) {
        const QString what = QStringLiteral("%1 at %2 in %3").arg(QLatin1String(c.code), QLatin1String(c.rate),
                                                                 c.parts.join(u'+'));
        const long long d = delivery(order("3", "0.35", "1.05", "7.1234"), "USD", "7.1234");
        ASSERT_EQ(line(d, {"wholeMoney", "capitalWhole"}), QStringLiteral("1.05 7.48"));
        QVector<long long> ids;
        for (const QString &q : c.parts) {
            EXPECT_EQ(line(d, {"settleallflag"}), QStringLiteral("0")) << what.toStdString();
            const QByteArray quantity = q.toLatin1();
            ids << audited(invoice(d, quantity.constData(), c.price, c.code, c.rate, false));
        }
        EXPECT_EQ(line(d, {"ReturnMoney", "CapReturnMoney", "InvQuantity"}), QString::fromLatin1(c.received))
            << what.toStdString();
        EXPECT_EQ(line(d, {"settleallflag"}), c.settled ? QStringLiteral("1") : QStringLiteral("0")) << what.toStdString();
        EXPECT_EQ(paid(d), c.settled ? 1 : 0) << what.toStdString();
        EXPECT_EQ(filed(d), c.settled ? QStringLiteral("1 1") : QStringLiteral("0 0")) << what.toStdString();
        // Any of the invoices taken back leaves the line open again, the
        // first (which did not complete it) as the last, and no mark stays.
        const QVector<long long> back = ids.size() > 1 ? QVector<long long>{ids.first(), ids.last()} : ids;
        for (const long long id : back) {
            ASSERT_TRUE(posting().unaudit(id)) << what.toStdString();
            EXPECT_EQ(line(d, {"settleallflag"}), QStringLiteral("0")) << what.toStdString() << " " << id;
            EXPECT_EQ(paid(d), 0) << what.toStdString() << " " << id;
            EXPECT_EQ(filed(d), QStringLiteral("0 0")) << what.toStdString() << " " << id;
        }
        EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"),
                        QStringLiteral("ConsignBillMainID = %1 AND (SettleSet = 1 OR PaidSet = 1)").arg(d)),
                  0)
            << what.toStdString();
    }
}

// An account set whose cash sales were audited under the rule before (a line
// settled only once its money came to its amount) is put right once by the
// upgrade: a line all invoiced in cash is settled and its delivery paid,
// marked on its latest cash invoice, whose unaudit opens them again; a line
// in part invoiced, and one invoiced on credit, stay open.
TEST_F(DbSourceCurrency, TheUpgradeSettlesCashSalesInvoicedInFullBefore)
{
    const long long whole = delivery(order("3", "0.35", "1.05", "7.1234"), "USD", "7.1234");
    const long long part = delivery(order("3", "0.35", "1.05", "7.1234"), "USD", "7.1234");
    const long long credit = delivery(order("3", "0.35", "1.05", "7.1234"), "USD", "7.1234");
    QVector<long long> ids;
    for (int i = 0; i < 3; ++i)
        ids << audited(invoice(whole, "1", "0.35", "USD", "7.1234", false));
    audited(invoice(part, "2", "0.35", "USD", "7.1234", false));
    audited(invoice(credit, "3", "0.35", "USD", "7.1234", true));
    // What the rule before left.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 0"));
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 0"));
    conn().execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SettleSet = 0, PaidSet = 0"));
    int statements = 0;
    for (int run = 0; run < 2; ++run) // twice does no harm
        for (const ly::UpgradeStepDef &step : ly::upgradeSteps(ly::Catalog::accountSet()))
            if (step.version == 86)
                for (const QString &statement : step.statements) {
                    conn().execute(statement);
                    ++statements;
                }
    ASSERT_GT(statements, 0);
    EXPECT_EQ(line(whole, {"settleallflag"}) + u' ' + QString::number(paid(whole)), QStringLiteral("1 1"));
    EXPECT_EQ(line(part, {"settleallflag"}) + u' ' + QString::number(paid(part)), QStringLiteral("0 0"));
    EXPECT_EQ(line(credit, {"settleallflag"}) + u' ' + QString::number(paid(credit)), QStringLiteral("0 0"));
    // The marks are the latest invoice's alone.
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("SettleSet = 1 OR PaidSet = 1")), 1);
    ASSERT_TRUE(posting().unaudit(ids.last()));
    EXPECT_EQ(line(whole, {"settleallflag"}) + u' ' + QString::number(paid(whole)), QStringLiteral("0 0"));
}

// What an invoice moves on its delivery line and its order line, the other
// invoices on file taking what they take: the change of what each holds of
// the invoices on file, in the line's currency and in the order's, when the
// invoice joins them (its audit) or leaves them (its unaudit). A line of 3
// at 0.35 USD at 7.1234 (1.05 USD, 7.48 RMB), its order in USD unless the
// case says otherwise; 3.74 RMB are 0.525 USD. A part is "q money capital
// currency", a cash one ending in "cash"; a delivery changed to RMB keeps
// its line in RMB (7.48) and its USD order line (3 ordered, 1.05).
TEST(SourceCurrency, WhatALineHoldsOfItsInvoicesIsJudgedFromAllOnFile)
{
    const auto dec = [](const QString &t) { return Decimal::fromString(t); };
    const ly::HeaderCurrency usd{QStringLiteral("USD"), dec(QStringLiteral("7.1234")), QStringLiteral("0")};
    const ly::HeaderCurrency rmb{QStringLiteral("RMB"), Decimal(1), QStringLiteral("0")};
    struct Case {
        const char *what;
        QStringList others; // on file, on line 1
        QStringList own;    // the invoice's links, on line 1 unless "@2"
        bool joining;
        const char *moved; // line invoiced/received, then order line invoiced/received
        bool red = false;
        bool orderInRmb = false;
        bool deliveryInRmb = false;
    };
    const Case cases[] = {
        {"the first half", {}, {"1.5 3.74 3.74 RMB"}, true, "0.53/0 0.53/0"},
        {"the second half completes the line", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB"}, true, "0.52/0 0.52/0"},
        {"the first half taken back leaves the second its own", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB"}, false,
         "-0.52/0 -0.52/0"},
        {"short of the whole", {"1 0.35 2.49 USD"}, {"1.5 3.74 3.74 RMB"}, true, "0.53/0 0.53/0"},
        {"worth more books what it is worth", {"1.5 3.74 3.74 RMB"}, {"1.5 3.85 3.85 RMB"}, true, "0.54/0 0.54/0"},
        {"worth less books what it is worth", {"1.5 3.74 3.74 RMB"}, {"1.5 3.60 3.60 RMB"}, true, "0.51/0 0.51/0"},
        {"worth less, never beyond the whole", {"1.5 0.53 3.73 USD"}, {"1.5 3.74 3.74 RMB"}, true, "0.52/0 0.52/0"},
        {"both halves in one invoice", {}, {"1.5 3.74 3.74 RMB", "1.5 3.74 3.74 RMB"}, true, "1.05/0 1.05/0"},
        {"halves of two lines", {}, {"1.5 3.74 3.74 RMB", "1.5 3.74 3.74 RMB @2"}, true, "0.53/0 0.53/0"},
        {"in the line's currency, worth the whole", {"1.5 3.74 3.74 RMB"}, {"1.5 0.60 3.74 USD"}, true,
         "0.52/0 0.52/0"},
        {"in the line's currency, worth more: its own money", {"1.5 3.74 3.74 RMB"}, {"1.5 0.60 4.27 USD"}, true,
         "0.6/0 0.6/0"},
        {"cash completing a line credit began", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB cash"}, true,
         "0.52/0.53 0.52/0.53"},
        {"cash completing a line cash began", {"1.5 3.74 3.74 RMB cash"}, {"1.5 3.74 3.74 RMB cash"}, true,
         "0.52/0.52 0.52/0.52"},
        {"cash taken back from a line credit completed", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB cash"}, false,
         "-0.52/-0.53 -0.52/-0.53"},
        {"a red half completing its return", {"-1.5 -3.74 -3.74 RMB"}, {"-1.5 -3.74 -3.74 RMB"}, true,
         "-0.52/0 -0.52/0", true},
        {"an order in another currency is completed on its own", {"1.5 3.74 3.74 RMB"}, {"1.5 4.16 3.74 HKD"}, true,
         "0.52/0 3.74/0", false, true},
        {"an RMB delivery's USD order line: the first half", {}, {"1.5 3.74 3.74 RMB"}, true, "3.74/0 0.53/0", false,
         false, true},
        {"an RMB delivery's USD order line: the second half", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB"}, true,
         "3.74/0 0.52/0", false, false, true},
        {"an RMB delivery's USD order line: the first half taken back", {"1.5 3.74 3.74 RMB"}, {"1.5 3.74 3.74 RMB"},
         false, "-3.74/0 -0.52/0", false, false, true},
        {"an RMB delivery's USD order line: worth more", {"1.5 3.74 3.74 RMB"}, {"1.5 3.85 3.85 RMB"}, true,
         "3.85/0 0.54/0", false, false, true},
        {"an RMB delivery's USD order line: cash halves", {"1.5 3.74 3.74 RMB cash"}, {"1.5 3.74 3.74 RMB cash"}, true,
         "3.74/3.74 0.52/0.52", false, false, true},
        {"an RMB delivery's USD order line: a cash half after a credit one", {"1.5 3.74 3.74 RMB"},
         {"1.5 3.74 3.74 RMB cash"}, true, "3.74/3.74 0.52/0.53", false, false, true},
        {"a line gone books nothing", {}, {"1.5 3.74 3.74 RMB @9"}, true, "0/0 0/0"},
    };
    for (const Case &c : cases) {
        const Decimal sign(c.red ? -1 : 1);
        QMap<ly::InvoicedLineKey, ly::InvoicedLine> lines;
        QMap<ly::InvoicedOrderLineKey, ly::InvoicedOrderLine> orderLines;
        for (long long n : {1, 2}) {
            ly::InvoicedLine l{sign * Decimal(3), sign * dec(QStringLiteral("1.05")), sign * dec(QStringLiteral("7.48")),
                               usd, c.orderInRmb ? rmb : usd, ly::InvoicedOrderLineKey{5, n}};
            if (c.deliveryInRmb) {
                l.whole = dec(QStringLiteral("7.48"));
                l.currency = rmb;
            }
            lines.insert({7, n}, l);
            orderLines.insert({5, n}, {Decimal(3), c.orderInRmb ? dec(QStringLiteral("7.48")) : dec(QStringLiteral("1.05")),
                                       dec(QStringLiteral("7.48"))});
        }
        const auto parts = [&](const QStringList &texts) {
            ly::InvoicedPartsByLine out;
            for (const QString &t : texts) {
                const QStringList f = t.split(u' ');
                const ly::InvoicedLineKey key{7, t.contains(u'@') ? t.section(u'@', 1).toLongLong() : 1};
                const auto line = lines.constFind(key);
                if (line == lines.constEnd())
                    continue;
                const ly::InvoiceLinkShare share =
                    ly::invoiceLinkShare({dec(f[0]), dec(f[1]), dec(f[2])}, *line, f[3], 2);
                out[key].add(dec(f[0]), dec(f[2]), share, f[3], *line, f.contains(QStringLiteral("cash")));
            }
            return out;
        };
        const ly::InvoicedChange moved = ly::invoicedChange(parts(c.others), parts(c.own), c.joining, lines, orderLines, 2);
        const auto held = [](const ly::InvoicedHeld &h) { return h.invoiced.toString() + u'/' + h.received.toString(); };
        EXPECT_EQ(held(moved.onLines.value({7, 1})) + u' ' + held(moved.onOrderLines.value({5, 1})),
                  QString::fromLatin1(c.moved))
            << c.what;
    }
}

// Two invoices in RMB, each of half of a line of 3 at 0.35 USD at 7.1234
// (1.05 USD, 7.48 RMB; half is 3.74 RMB, 0.525 USD), credit, cash and red
// ones of its return: the delivery (return) line and the order line hold
// the whole once both are on file, and the half left on file its own
// conversion, whichever of them was taken back, in any order of audits,
// unaudits and voids. Shown after each step: the line's invoiceMoney and the order
// line's InvoiceMoney (a cash sale receives the same).
TEST_F(DbSourceCurrency, HalvesInAnotherCurrencyAddUpToTheLineInAnyOrderOfTheirAuditsAndUnaudits)
{
    struct Case {
        const char *kind; // "credit", "cash", "red"; "rmb": credit, of a delivery changed to RMB
        const char *steps; // a1 audits the first, u2 unaudits the second, v voids
        const char *after; // per step: line/order
    };
    const Case cases[] = {
        {"credit", "a1 a2 u2 u1", "0.53/0.53 1.05/1.05 0.53/0.53 0/0"},
        {"credit", "a1 a2 u1 a1 u2 u1", "0.53/0.53 1.05/1.05 0.53/0.53 1.05/1.05 0.53/0.53 0/0"},
        {"cash", "a2 a1 u2 v1", "0.53/0.53 1.05/1.05 0.53/0.53 0/0"},
        {"red", "a1 a2 u1 u2", "-0.53/0.52 -1.05/0 -0.53/0.52 0/1.05"},
        // The RMB delivery's line books the invoices' own money; its USD
        // order line is completed as the delivery's line is above.
        {"rmb", "a1 a2 u2 u1", "3.74/0.53 7.48/1.05 3.74/0.53 0/0"},
        {"rmb", "a1 a2 u1 a1 u2 u1", "3.74/0.53 7.48/1.05 3.74/0.53 7.48/1.05 3.74/0.53 0/0"},
    };
    for (const Case &c : cases) {
        const QByteArray kind(c.kind);
        const bool red = kind == "red", cash = kind == "cash";
        SCOPED_TRACE(std::string(c.kind) + ": " + c.steps);
        const long long o = order("3", "0.35", "1.05", "7.1234");
        const long long d = kind == "rmb" ? delivery(o, "RMB", "1", "2.4932") : delivery(o, "USD", "7.1234");
        long long source = d;
        if (kind == "rmb") {
            ASSERT_EQ(line(d, {"Recquantity", "wholeMoney", "capitalWhole"}), QStringLiteral("3 7.48 7.48"));
        }
        if (red) {
            // The delivery invoiced in full in USD, then all of it returned.
            audited(invoice(d, "3", "0.35", "USD", "7.1234", true));
            const ly::ReturnFill fill =
                ly::ReturnSourceReader(conn(), deliveryContext())
                    .read(value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                                {d})
                              .toString());
            ASSERT_TRUE(fill.outcome) << fill.outcome.message.toStdString();
            ly::ReturnDraft r;
            r.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
            r.header.setField(ly::RetMaker, QStringLiteral("张经理"));
            ly::applyReturnFill(r, fill);
            ASSERT_TRUE(ly::ReturnStore(conn(), deliveryContext()).save(r, ly::ReturnSaveMode::New, {}));
            ASSERT_TRUE(ly::ReturnActions(conn(), deliveryContext()).audit(r.id));
            source = r.id;
            ASSERT_EQ(line(source, {"Recquantity", "wholeMoney", "capitalWhole"}), QStringLiteral("-3 -1.05 -7.48"));
        }
        const ly::InvoiceKind &k = red ? ly::redOrdinaryInvoice() : ly::ordinaryInvoice();
        ly::InvoiceStore st(conn(), k, deliveryContext());
        ly::InvoicePosting post(conn(), k, deliveryContext());
        long long ids[2] = {0, 0};
        for (long long &id : ids) {
            InvoiceDraft draft = invoice(source, "1.5", "2.49", "RMB", "1", !cash);
            ASSERT_EQ(draft.lines.at(0).wholeMoney.toString(), QStringLiteral("3.74"));
            ASSERT_TRUE(st.save(draft));
            id = draft.id;
        }
        QStringList after;
        for (const QString &step : QString::fromLatin1(c.steps).split(u' ')) {
            const long long id = ids[step.at(1).digitValue() - 1];
            const ly::BillOutcome done = step.at(0) == u'a'   ? post.audit(id)
                                         : step.at(0) == u'u' ? post.unaudit(id)
                                                              : post.voidInvoice(id);
            ASSERT_TRUE(done) << step.toStdString() << ": " << done.message.toStdString();
            after << line(source, {"invoiceMoney"}) + u'/' + ordered(o, {"InvoiceMoney"});
            if (cash) {
                EXPECT_EQ(line(source, {"ReturnMoney"}) + u'/' + ordered(o, {"ReturnMoney"}), after.last())
                    << step.toStdString();
            }
        }
        EXPECT_EQ(after.join(u' '), QString::fromLatin1(c.after));
        // Taken back, an invoice keeps no share.
        EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"),
                        QStringLiteral("(SourceMoney IS NOT NULL OR OrderMoney IS NOT NULL) AND InvoiceBillMainID IN (%1, %2)")
                            .arg(ids[0])
                            .arg(ids[1])),
                  0);
    }
}

// A set of the earlier release, which booked a document's own money on its
// source line whatever its currency: a delivery of a USD order changed to
// RMB (117 RMB booked as 117 USD on the order line), and two invoices in
// RMB, each of half of a 1.05 USD line (3.74 RMB booked as 3.74 USD each),
// on credit and for cash. The upgrade books them in their sources'
// currencies as this release would, the half completing a line taking what
// it lacks, says how many rows it corrected, and every later unaudit, in
// any order, leaves nothing behind.
TEST_F(DbSourceCurrency, TheUpgradeBooksEarlierDocumentsInTheirSourcesCurrency)
{
    const long long o1 = auditedOrder();
    const long long d1 = delivery(o1, "RMB", "1");
    struct Halves {
        long long order, delivery;
        long long ids[2];
    };
    Halves credit{}, cash{};
    for (Halves *h : {&credit, &cash}) {
        h->order = order("3", "0.35", "1.05", "7.1234");
        h->delivery = delivery(h->order, "USD", "7.1234");
        for (long long &id : h->ids)
            id = audited(invoice(h->delivery, "1.5", "2.49", "RMB", "1", h == &credit));
        ASSERT_EQ(line(h->delivery, {"invoiceMoney"}), QStringLiteral("1.05"));
    }
    // The same halves, credit, of a delivery changed to RMB (7.48): its USD
    // order line, booked 3.74 USD twice, is completed as the line above is.
    Halves rmb{};
    rmb.order = order("3", "0.35", "1.05", "7.1234");
    rmb.delivery = delivery(rmb.order, "RMB", "1", "2.4932");
    for (long long &id : rmb.ids)
        id = audited(invoice(rmb.delivery, "1.5", "2.49", "RMB", "1", true));
    ASSERT_EQ(ordered(rmb.order, {"InvoiceMoney"}), QStringLiteral("1.05"));
    // What the earlier release left.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignMoney = 117 WHERE OrderBillMainId = ?"), {o1});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET invoiceMoney = 7.48 WHERE ConsignBillMainID IN (?, ?)"),
                   {credit.delivery, cash.delivery});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET ReturnMoney = 7.48 WHERE ConsignBillMainID = ?"),
                   {cash.delivery});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET InvoiceMoney = 7.48 WHERE OrderBillMainId IN (?, ?, ?)"),
                   {credit.order, cash.order, rmb.order});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET ReturnMoney = 7.48 WHERE OrderBillMainId = ?"), {cash.order});
    conn().execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SourceMoney = NULL, OrderMoney = NULL"));

    // The order line of d1; the two lines, the two order lines, the two cash
    // figures and the completing link of each; the RMB delivery's order
    // line (at 1.06 first, then at its whole) and its completing link; then
    // each of the six links keeping what it stands for, its conversion.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 79), params().database, 79),
              QStringLiteral("更正数据 18 行。"));
    EXPECT_EQ(line(rmb.delivery, {"invoiceMoney"}) + u' ' + ordered(rmb.order, {"InvoiceMoney"}),
              QStringLiteral("7.48 1.05"));
    EXPECT_EQ(ordered(o1, {"ConsignQuantity", "ConsignMoney", "CapConsignMoney"}), QStringLiteral("10 16.71 117"));
    for (const Halves *h : {&credit, &cash}) {
        const bool isCash = h == &cash;
        EXPECT_EQ(line(h->delivery, {"invoiceMoney", "ReturnMoney"}), isCash ? QStringLiteral("1.05 1.05") : QStringLiteral("1.05 0"));
        EXPECT_EQ(ordered(h->order, {"InvoiceMoney", "ReturnMoney"}), isCash ? QStringLiteral("1.05 1.05") : QStringLiteral("1.05 0"));
    }
    // Unaudited, the first half before the second on credit, after it for cash.
    ASSERT_TRUE(store().unaudit(d1));
    EXPECT_EQ(ordered(o1, {"ConsignQuantity", "ConsignMoney", "CapConsignMoney"}), QStringLiteral("0 0 0"));
    for (const auto &[h, first] : {std::pair{&credit, 0}, std::pair{&cash, 1}}) {
        ASSERT_TRUE(posting().unaudit(h->ids[first]));
        EXPECT_EQ(line(h->delivery, {"invoiceMoney"}), QStringLiteral("0.53"));
        ASSERT_TRUE(posting().unaudit(h->ids[1 - first]));
        EXPECT_EQ(line(h->delivery, {"invoiceMoney", "ReturnMoney"}), QStringLiteral("0 0"));
        EXPECT_EQ(ordered(h->order, {"InvoiceMoney", "ReturnMoney"}), QStringLiteral("0 0"));
    }
    ASSERT_TRUE(posting().unaudit(rmb.ids[0]));
    EXPECT_EQ(ordered(rmb.order, {"InvoiceMoney"}), QStringLiteral("0.53"));
    ASSERT_TRUE(posting().unaudit(rmb.ids[1]));
    EXPECT_EQ(line(rmb.delivery, {"invoiceMoney"}) + u' ' + ordered(rmb.order, {"InvoiceMoney"}), QStringLiteral("0 0"));
    // An upgrade of a set whose totals are its documents' corrects nothing.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 79), params().database, 79),
              QStringLiteral("更正数据 0 行。"));
}
