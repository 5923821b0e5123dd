// Every running total the sales documents keep on order lines and on
// delivery (return) lines is what the documents on file say, whatever order
// they were audited, unaudited, edited and deleted in: the cases the rule
// was mended for as fixed rows; random deliveries and returns of orders in
// USD, in USD, RMB and HKD, random invoices of parts of their lines in the
// line's currency and in others, blue and red, credit and cash, and random
// actions on all of them, each total compared after every step with its
// recomputation from the documents' own rows (SalesTotalsFixture); and the
// upgrade that brings a set the earlier rule left to that recomputation.
#include "sales/invoices/SalesTotalsFixture.h"

#include "db/Catalog.h"
#include "db/UpgradeSteps.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnStore.h"
#include "support/EarlierSet.h"

#include <QMap>

#include <functional>
#include <random>

using ly::Decimal;

namespace {

Decimal dec(const QString &t)
{
    return Decimal::fromString(t);
}

bool same(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString said(const ly::BillOutcome &o)
{
    return o ? QStringLiteral("done") : QStringLiteral("refused ") + o.message;
}

} // namespace

class DbSalesRunningTotals : public SalesTotalsDbTest {};

// ---------------------------------------------------------------- fixed rows

// The faults the rule was mended for, each as the steps that met it: after
// every step the line's (or order line's) money, and every total equal to
// its recomputation.
TEST_F(DbSalesRunningTotals, ALineInvoicedOrDeliveredInFullHoldsItsWholeInAnyOrderOfItsParts)
{
    // A USD delivery line of 400 at 11.70 at 7 (4,680.00, 32,760 RMB): A 100
    // in USD at 6.995, Z 10 in RMB at 81.95 (worth a little more), Y the other
    // 290 in RMB, W 10 in RMB at 81.90.
    {
        SCOPED_TRACE("invoiced in parts, one taken back");
        const long long o = order({{"M001", "400", "11.70"}}, "7");
        const long long d = delivery(o, QStringLiteral("USD"), QStringLiteral("7"),
                                     [](ly::DeliveryLine &l) { return shaped(l, {}, {}); });
        ASSERT_NE(d, 0);
        ASSERT_TRUE(store().audit(d));
        ASSERT_EQ(column("Xs_ConsignBillSub", "ConsignBillMainID", d, "wholeMoney"), QStringLiteral("4680"));
        const auto part = [&](const char *q, const char *price, const char *code, const char *rate) {
            return invoice(ly::ordinaryInvoice(), d, 1, QString::fromLatin1(q), QString::fromLatin1(price),
                           QString::fromLatin1(code), QString::fromLatin1(rate), true);
        };
        const long long a = part("100", "11.70", "USD", "6.995"), z = part("10", "81.95", "RMB", "1"),
                        y = part("290", "81.90", "RMB", "1"), w = part("10", "81.90", "RMB", "1");
        struct Step {
            long long invoice;
            bool audit;
            const char *held; // the delivery line's and the order line's invoiceMoney
        };
        const Step steps[] = {{a, true, "1170"}, {z, true, "1287.07"}, {y, true, "4680"}, {z, false, "4563"},
                              {w, true, "4680"}, {a, false, "3510"},   {a, true, "4680"}};
        for (const Step &s : steps) {
            const ly::BillOutcome done = s.audit ? posting().audit(s.invoice) : posting().unaudit(s.invoice);
            ASSERT_TRUE(done) << done.message.toStdString();
            EXPECT_EQ(column("Xs_ConsignBillSub", "ConsignBillMainID", d, "invoiceMoney") + u' ' +
                          column("XS_OrderBillSub", "OrderBillMainId", o, "InvoiceMoney"),
                      QString::fromLatin1(s.held) + u' ' + QString::fromLatin1(s.held));
            EXPECT_EQ(stored(), recomputed());
        }
        EXPECT_EQ(column("Xs_ConsignBillSub", "ConsignBillMainID", d, "InvQuantity"), QStringLiteral("400"));
    }
    // A USD order line of 3 at 0.35 at 7.1234 (1.05, 7.48 RMB), delivered in
    // two halves in RMB at 2.49 (3.74 RMB, 0.53 USD each), one returned.
    {
        SCOPED_TRACE("delivered in halves in another currency");
        const long long o = order({{"M001", "3", "0.35"}}, "7.1234");
        const auto half = [](ly::DeliveryLine &l) { return shaped(l, QStringLiteral("1.5"), QStringLiteral("2.49")); };
        const long long d1 = delivery(o, QStringLiteral("RMB"), QStringLiteral("1"), half);
        const long long d2 = delivery(o, QStringLiteral("RMB"), QStringLiteral("1"), half);
        ASSERT_NE(d1, 0);
        ASSERT_NE(d2, 0);
        long long r = 0;
        struct Step {
            std::function<ly::BillOutcome()> act;
            const char *held; // ConsignMoney, in the order line and as the order's view shows it
        };
        const Step steps[] = {
            {[&] { return store().audit(d1); }, "0.53"},
            {[&] { return store().audit(d2); }, "1.05"},
            {[&] { return store().unaudit(d1); }, "0.53"},
            {[&] { return store().audit(d1); }, "1.05"},
            {[&] {
                 r = salesReturn(d2, {QStringLiteral("1.5")});
                 return r ? ly::ReturnActions(conn(), deliveryContext()).audit(r) : ly::BillOutcome::refused({});
             },
             "0.53"},
            {[&] { return ly::ReturnActions(conn(), deliveryContext()).unaudit(r); }, "1.05"},
        };
        for (const Step &s : steps) {
            const ly::BillOutcome done = s.act();
            ASSERT_TRUE(done) << done.message.toStdString();
            EXPECT_EQ(column("XS_OrderBillSub", "OrderBillMainId", o, "ConsignMoney") + u' ' +
                          column("Xs_V_OrderBill", "OrderBillMainId", o, "ConsignMoney"),
                      QString::fromLatin1(s.held) + u' ' + QString::fromLatin1(s.held));
            EXPECT_EQ(stored(), recomputed());
        }
    }
}

// ---------------------------------------------------------------- random documents and actions

namespace {

// The currencies random documents are in: USD at the orders' rate and at
// another, RMB and HKD.
struct InCurrency {
    QString code;
    Decimal rate;
};

const InCurrency &someCurrency(int i)
{
    static const InCurrency all[] = {{QStringLiteral("USD"), Decimal::fromString(u"7.1234")},
                                     {QStringLiteral("RMB"), Decimal(1)},
                                     {QStringLiteral("HKD"), Decimal::fromString(u"0.9")},
                                     {QStringLiteral("USD"), Decimal(7)}};
    return all[i % 4];
}

} // namespace

// A seeded run of random documents and actions: orders of 6 at 0.57 and 4
// at 3.33 in USD at 7.1234 (whose parts in other currencies seldom add up to
// them exactly), a new one once the deliveries on file take all
// of the last; deliveries, returns and invoices of some of what is left,
// of all of it, or split in parts that add up to a line in standard money,
// each in a currency of its own; and audits, unaudits, voids, receipts,
// edits and deletes of all of them.
class DbSalesRandomRun : public SalesTotalsDbTest {
protected:
    explicit DbSalesRandomRun() = default;

    void start(unsigned seed)
    {
        rng_.seed(seed);
        orders_.clear();
        deliveries_.clear();
        returns_.clear();
        invoices_.clear();
    }
    // One action drawn and taken, told as a line of the run's log; empty
    // when the one drawn had nothing to act on.
    QString step();

private:
    struct Invoice {
        long long id;
        bool red;
    };
    // What is left of a line: its quantity and its standard money.
    struct Left {
        Decimal quantity, capital;
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    // Mostly nothing, now and then a cent up or down.
    Decimal cent() { return dec(chance(70) ? QStringLiteral("0") : chance(50) ? QStringLiteral("0.01") : QStringLiteral("-0.01")); }
    Decimal someQuantity() { return Decimal(1 + pick(6)) / Decimal(2); } // 0.5 .. 3
    // `quantity` (in halves) and `capital` cut into two or three parts of
    // at least a half, the standard money in proportion, the last taking
    // what the others leave.
    QVector<Left> parts(const Decimal &quantity, const Decimal &capital, int n);
    // `capital` as an amount in `c`.
    static QString amountOf(const Decimal &capital, const InCurrency &c) { return (capital / c.rate).rounded(2).toString(); }
    bool isAudited(const char *table, const char *key, long long id)
    {
        return !value(QStringLiteral("SELECT Checker FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)),
                      {id})
                    .toString()
                    .trimmed()
                    .isEmpty();
    }
    bool exists(const char *table, const char *key, long long id)
    {
        return count(QString::fromLatin1(table), QStringLiteral("%1 = ?").arg(QLatin1String(key)), {id}) > 0;
    }
    // The order deliveries are made of, a new one once those on file take
    // all of the last; what they leave of each of its lines.
    long long currentOrder(QMap<long long, Left> &left);

    QString newDelivery();
    QString deliveryAction();
    QString receipt();
    QString newReturn();
    QString returnAction();
    QString newInvoices();
    QString invoiceOrder();
    QString invoiceAction();
    QString invoiceEdit();

    std::mt19937 rng_;
    QVector<long long> orders_, deliveries_, returns_;
    QVector<Invoice> invoices_;
};

QVector<DbSalesRandomRun::Left> DbSalesRandomRun::parts(const Decimal &quantity, const Decimal &capital, int n)
{
    const int halves = (quantity * Decimal(2)).rounded(0).toString().toInt();
    n = std::max(1, std::min(n, halves));
    QVector<int> cuts{0, halves};
    while (cuts.size() < n + 1) {
        const int at = 1 + pick(std::max(1, halves - 1));
        if (!cuts.contains(at))
            cuts << at;
    }
    std::sort(cuts.begin(), cuts.end());
    QVector<Left> out;
    Decimal taken;
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const Decimal q = Decimal(cuts[i + 1] - cuts[i]) / Decimal(2);
        const Decimal c = i + 2 == cuts.size() ? capital - taken : (capital * q / quantity).rounded(2);
        taken += c;
        out.append({q, c});
    }
    return out;
}

long long DbSalesRandomRun::currentOrder(QMap<long long, Left> &left)
{
    const auto leftOf = [&](long long o) {
        left.clear();
        ly::RecordSet ol = conn().query(QStringLiteral("SELECT OrderBillSubId, Quantity, capitalWholeMoney FROM XS_OrderBillSub "
                                                       "WHERE OrderBillMainId = ?"),
                                        {o});
        for (ol.moveFirst(); !ol.eof(); ol.moveNext())
            left.insert(ol.toInt64(u"OrderBillSubId"), {ol.dec(u"Quantity"), ol.dec(u"capitalWholeMoney")});
        ly::RecordSet dl = conn().query(QStringLiteral("SELECT s.OrderBillSubId, s.quantity, s.capitalWhole FROM Xs_ConsignBillSub s "
                                                       "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
                                                       "WHERE m.OrderBillMainID = ? AND m.BillType = 0"),
                                        {o});
        for (dl.moveFirst(); !dl.eof(); dl.moveNext()) {
            Left &l = left[dl.toInt64(u"OrderBillSubId")];
            l.quantity -= dl.dec(u"quantity");
            l.capital -= dl.dec(u"capitalWhole");
        }
        return std::any_of(left.begin(), left.end(), [](const Left &l) { return l.quantity.sign() > 0; });
    };
    if (orders_.isEmpty() || !leftOf(orders_.last())) {
        orders_ << order({{"M001", "6", "0.57"}, {"M002", "4", "3.33"}}, "7.1234");
        leftOf(orders_.last());
    }
    return orders_.last();
}

QString DbSalesRandomRun::newDelivery()
{
    QMap<long long, Left> left;
    const long long o = currentOrder(left);
    const bool untouched = count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("OrderBillMainID = ?"), {o}) == 0;
    const int mode = pick(100);
    QStringList told;
    const auto made = [&](long long id, const InCurrency &c) {
        if (id)
            deliveries_ << id;
        told << QStringLiteral("delivery %1 in %2 %3").arg(id).arg(c.code, c.rate.toString());
    };
    if (untouched && mode < 45) {
        // Split: two or three deliveries that add up to the order.
        const int n = 2 + pick(2);
        QMap<long long, QVector<Left>> split;
        for (auto it = left.constBegin(); it != left.constEnd(); ++it)
            split.insert(it.key(), parts(it->quantity, it->capital, n));
        for (int i = 0; i < n; ++i) {
            const InCurrency &c = someCurrency(std::max(0, pick(4) - 1)); // USD twice as often
            QStringList shown;
            made(delivery(o, c.code, c.rate.toString(),
                          [&](ly::DeliveryLine &l) {
                              const QVector<Left> &p = split.value(l.orderSubId);
                              if (i >= p.size())
                                  return false;
                              shown << p[i].quantity.toString() + QStringLiteral(" for ") + amountOf(p[i].capital, c);
                              return shaped(l, p[i].quantity.toString(), {}, amountOf(p[i].capital, c));
                          }),
                 c);
            told.last() += QStringLiteral(": ") + shown.join(QStringLiteral(", "));
        }
        return QStringLiteral("split ") + told.join(QStringLiteral("; "));
    }
    // All that is left at what its standard money lacks (or a cent off),
    // or some of it at the order's price.
    const bool rest = mode >= 75;
    const InCurrency &c = rest ? someCurrency(1 + pick(2)) : someCurrency(pick(4));
    QStringList shown;
    made(delivery(o, c.code, c.rate.toString(),
                  [&](ly::DeliveryLine &l) {
                      const Left &lack = left[l.orderSubId];
                      if (lack.quantity.sign() <= 0)
                          return false;
                      if (rest) {
                          const QString whole = amountOf(lack.capital + cent(), c);
                          shown << lack.quantity.toString() + QStringLiteral(" for ") + whole;
                          return shaped(l, lack.quantity.toString(), {}, whole);
                      }
                      const Decimal q = std::min(someQuantity(), lack.quantity);
                      const QString price = amountOf(dec(l.cell(u"008")) * dec(QStringLiteral("7.1234")) + cent(), c);
                      shown << q.toString() + QStringLiteral(" at ") + price;
                      return shaped(l, q.toString(), price);
                  }),
         c);
    return told.join(QString()) + QStringLiteral(": ") + shown.join(QStringLiteral(", "));
}

QString DbSalesRandomRun::deliveryAction()
{
    if (deliveries_.isEmpty())
        return {};
    const long long id = deliveries_.at(pick(int(deliveries_.size())));
    if (chance(15)) {
        const ly::BillOutcome done = store().remove(id);
        if (!exists("Xs_ConsignBillMain", "ConsignBillMainID", id))
            deliveries_.removeAll(id);
        return QStringLiteral("delete delivery %1: %2").arg(id).arg(said(done));
    }
    const bool audit = isAudited("Xs_ConsignBillMain", "ConsignBillMainID", id) ? chance(10) : chance(90);
    const ly::BillOutcome done = audit ? store().audit(id) : store().unaudit(id);
    return QStringLiteral("%1 delivery %2: %3").arg(audit ? QStringLiteral("audit") : QStringLiteral("unaudit")).arg(id).arg(said(done));
}

QString DbSalesRandomRun::receipt()
{
    if (deliveries_.isEmpty())
        return {};
    const long long id = deliveries_.at(pick(int(deliveries_.size())));
    std::optional<ly::DeliveryDraft> r = store().load(id);
    if (!r || r->lines.isEmpty())
        return {};
    const int n = pick(int(r->lines.size()));
    const Decimal received = dec(r->lines[n].cell(u"005")) - Decimal(pick(3)) / Decimal(2);
    if (received.sign() < 0)
        return {};
    r->lines[n].setCell(u"007", received.toString());
    if (!ly::DeliveryLineRules(conn(), deliveryContext()).checkCell(r->lines, n, u"007", r->header, true))
        return {};
    const ly::BillOutcome done = store().save(*r, ly::DeliverySaveMode::Receipt, {});
    return QStringLiteral("receipt of delivery %1 line %2 at %3: %4").arg(id).arg(n + 1).arg(received.toString(), said(done));
}

QString DbSalesRandomRun::newReturn()
{
    QVector<long long> shipped;
    for (const long long d : deliveries_)
        if (isAudited("Xs_ConsignBillMain", "ConsignBillMainID", d))
            shipped << d;
    if (shipped.isEmpty())
        return {};
    const long long d = shipped.at(pick(int(shipped.size())));
    const QStringList q{chance(70) ? someQuantity().toString() : QStringLiteral("0"),
                        chance(70) ? someQuantity().toString() : QStringLiteral("0")};
    const InCurrency &c = someCurrency(pick(4));
    const bool own = chance(50);
    const long long id = own ? salesReturn(d, q) : salesReturn(d, q, c.code, c.rate.toString());
    if (id)
        returns_ << id;
    return QStringLiteral("return %1 of delivery %2 of %3 in %4")
        .arg(id)
        .arg(d)
        .arg(q.join(u'/'), own ? QStringLiteral("its currency") : c.code);
}

QString DbSalesRandomRun::returnAction()
{
    if (returns_.isEmpty())
        return {};
    const long long id = returns_.at(pick(int(returns_.size())));
    ly::ReturnStore st(conn(), deliveryContext());
    const bool audited = isAudited("Xs_ConsignBillMain", "ConsignBillMainID", id);
    if (!audited && chance(30)) {
        if (chance(40)) {
            const ly::BillOutcome done = st.remove(id);
            if (!exists("Xs_ConsignBillMain", "ConsignBillMainID", id))
                returns_.removeAll(id);
            return QStringLiteral("delete return %1: %2").arg(id).arg(said(done));
        }
        std::optional<ly::ReturnDraft> r = st.load(id);
        if (!r || r->lines.isEmpty())
            return {};
        const QString q = someQuantity().toString();
        r->lines[0].setCell(u"006", q);
        if (!ly::ReturnLineRules(conn(), deliveryContext()).checkCell(r->lines, 0, u"006", r->header, r->id))
            return {};
        const ly::BillOutcome done = st.save(*r, ly::ReturnSaveMode::Edit, {});
        return QStringLiteral("edit return %1 to %2: %3").arg(id).arg(q, said(done));
    }
    ly::ReturnActions act(conn(), deliveryContext());
    const bool audit = audited ? chance(10) : chance(90);
    const ly::BillOutcome done = audit ? act.audit(id) : act.unaudit(id);
    return QStringLiteral("%1 return %2: %3").arg(audit ? QStringLiteral("audit") : QStringLiteral("unaudit")).arg(id).arg(said(done));
}

QString DbSalesRandomRun::newInvoices()
{
    // The audited delivery or return lines with what their audited invoices
    // leave, and whether those have taken any of them.
    struct Open {
        long long doc;
        int line;
        bool red;
        Left left;
        Decimal usdPrice;
        QString currency;
        bool taken;
    };
    QVector<Open> open;
    ly::RecordSet rs = conn().query(
        QStringLiteral("SELECT s.ConsignBillMainID, s.ConsignBillSubID, m.BillType, s.Recquantity, s.InvQuantity, "
                       "s.capitalWhole, s.CapInvoiceMoney, m.foreigncurrcode FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
                       "WHERE m.Checker <> '' ORDER BY 1, 2"));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const Decimal received = rs.dec(u"Recquantity");
        const Left left{received.abs() - rs.dec(u"InvQuantity").abs(),
                        rs.dec(u"capitalWhole").abs() - rs.dec(u"CapInvoiceMoney").abs()};
        if (left.quantity.sign() > 0)
            open.append({rs.toInt64(u"ConsignBillMainID"), rs.toInt(u"ConsignBillSubID"), rs.toInt(u"BillType") == 1, left,
                         (rs.dec(u"capitalWhole") / received / dec(QStringLiteral("7.1234"))).abs().rounded(2),
                         rs.trimmed(u"foreigncurrcode"), !rs.dec(u"InvQuantity").isZero()});
    }
    if (open.isEmpty())
        return {};
    const Open &l = open.at(pick(int(open.size())));
    const ly::InvoiceKind &kind = l.red ? ly::redOrdinaryInvoice() : ly::ordinaryInvoice();
    QStringList told;
    const auto made = [&](const QString &q, const InCurrency &c, const QString &price, const QString &whole) {
        const bool credit = chance(65);
        const long long id = invoice(kind, l.doc, l.line, q, price, c.code, c.rate.toString(), credit, whole);
        if (id)
            invoices_.append({id, l.red});
        told << QStringLiteral("%1 %2 invoice %3 of %4 of %5/%6 in %7 %8 %9")
                    .arg(l.red ? QStringLiteral("red") : QStringLiteral("blue"),
                         credit ? QStringLiteral("credit") : QStringLiteral("cash"))
                    .arg(id)
                    .arg(q)
                    .arg(l.doc)
                    .arg(l.line)
                    .arg(c.code, c.rate.toString(), whole.isEmpty() ? QStringLiteral("at ") + price : QStringLiteral("for ") + whole);
    };
    const int mode = pick(100);
    if (!l.taken && mode < 50) {
        // Split: two or three invoices that add up to the line.
        for (const Left &p : parts(l.left.quantity, l.left.capital, 2 + pick(2))) {
            const InCurrency &c = someCurrency(1 + pick(2));
            made(p.quantity.toString(), c, {}, amountOf(p.capital, c));
        }
        return QStringLiteral("split ") + told.join(QStringLiteral("; "));
    }
    if (mode >= 70) {
        // All that is left, in RMB or HKD (another currency than the
        // line's), at what its standard money lacks (or a cent off).
        const InCurrency &c = someCurrency(same(l.currency, QStringLiteral("RMB")) ? 2 : 1);
        made(l.left.quantity.toString(), c, {}, amountOf(l.left.capital + cent(), c));
        return told.join(QString());
    }
    const InCurrency &c = someCurrency(pick(4));
    const Decimal q = someQuantity();
    made((q > l.left.quantity && chance(80) ? l.left.quantity : q).toString(), c,
         amountOf(l.usdPrice * dec(QStringLiteral("7.1234")) + cent(), c), {});
    return told.join(QString());
}

QString DbSalesRandomRun::invoiceOrder()
{
    // All that is left of every audited delivery line of an order, each
    // line by one invoice in RMB or HKD (another currency than the line's)
    // at what its standard money lacks, all credit or all cash.
    if (orders_.isEmpty())
        return {};
    const long long o = orders_.at(pick(int(orders_.size())));
    ly::RecordSet rs = conn().query(
        QStringLiteral("SELECT s.ConsignBillMainID, s.ConsignBillSubID, s.Recquantity, s.InvQuantity, s.capitalWhole, "
                       "s.CapInvoiceMoney, m.foreigncurrcode FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m "
                       "ON m.ConsignBillMainID = s.ConsignBillMainID WHERE m.OrderBillMainID = ? AND m.BillType = 0 "
                       "AND m.Checker <> '' ORDER BY 1, 2"),
        {o});
    const bool credit = chance(50);
    QStringList told;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const Decimal q = rs.dec(u"Recquantity") - rs.dec(u"InvQuantity");
        if (q.sign() <= 0)
            continue;
        const InCurrency &c = someCurrency(same(rs.trimmed(u"foreigncurrcode"), QStringLiteral("RMB")) ? 2 : 1);
        const QString whole = amountOf(rs.dec(u"capitalWhole") - rs.dec(u"CapInvoiceMoney"), c);
        const long long id = invoice(ly::ordinaryInvoice(), rs.toInt64(u"ConsignBillMainID"), rs.toInt(u"ConsignBillSubID"),
                                     q.toString(), {}, c.code, c.rate.toString(), credit, whole);
        if (id)
            invoices_.append({id, false});
        told << QStringLiteral("%1 of %2/%3 in %4 for %5").arg(id).arg(rs.toInt64(u"ConsignBillMainID")).arg(rs.toInt(u"ConsignBillSubID")).arg(c.code, whole);
    }
    if (told.isEmpty())
        return {};
    return QStringLiteral("%1 invoices of order %2: ").arg(credit ? QStringLiteral("credit") : QStringLiteral("cash")).arg(o) +
           told.join(QStringLiteral(", "));
}

QString DbSalesRandomRun::invoiceAction()
{
    if (invoices_.isEmpty())
        return {};
    const Invoice inv = invoices_.at(pick(int(invoices_.size())));
    const int what = isAudited("Xs_InvoiceBillMain", "InvoiceBillMainID", inv.id) ? 6 + pick(4) : pick(7);
    ly::InvoicePosting p(conn(), inv.red ? ly::redOrdinaryInvoice() : ly::ordinaryInvoice(), deliveryContext());
    const ly::BillOutcome done = what < 6 ? p.audit(inv.id) : what < 9 ? p.unaudit(inv.id) : p.voidInvoice(inv.id);
    if (done && what == 9) // a voided invoice is done with
        invoices_.removeIf([&](const Invoice &i) { return i.id == inv.id; });
    return QStringLiteral("%1 invoice %2: %3")
        .arg(what < 6 ? QStringLiteral("audit") : what < 9 ? QStringLiteral("unaudit") : QStringLiteral("void"))
        .arg(inv.id)
        .arg(said(done));
}

QString DbSalesRandomRun::invoiceEdit()
{
    QVector<Invoice> open;
    for (const Invoice &i : invoices_)
        if (!isAudited("Xs_InvoiceBillMain", "InvoiceBillMainID", i.id))
            open << i;
    if (open.isEmpty())
        return {};
    const Invoice inv = open.at(pick(int(open.size())));
    ly::InvoiceStore st(conn(), inv.red ? ly::redOrdinaryInvoice() : ly::ordinaryInvoice(), deliveryContext());
    if (chance(40)) {
        const ly::BillOutcome done = st.remove(inv.id);
        if (!exists("Xs_InvoiceBillMain", "InvoiceBillMainID", inv.id))
            invoices_.removeIf([&](const Invoice &i) { return i.id == inv.id; });
        return QStringLiteral("delete invoice %1: %2").arg(inv.id).arg(said(done));
    }
    std::optional<ly::InvoiceDraft> d = st.load(inv.id);
    if (!d || d->lines.size() != 1 || d->lines[0].sources.size() != 1)
        return {};
    ly::InvoiceLine &l = d->lines[0];
    const Decimal q = someQuantity();
    l.quantity = q;
    l.sources[0].quantity = l.sources[0].quantity.sign() < 0 ? -q : q;
    const Decimal price = l.taxUnitPrice + cent();
    SalesTotalsDbTest::price(l, price.toString());
    const ly::BillOutcome done = st.save(*d);
    return QStringLiteral("edit invoice %1 to %2 at %3: %4").arg(inv.id).arg(q.toString(), price.toString(), said(done));
}

QString DbSalesRandomRun::step()
{
    using Action = QString (DbSalesRandomRun::*)();
    static const std::pair<int, Action> actions[] = {
        {3, &DbSalesRandomRun::newDelivery}, {5, &DbSalesRandomRun::deliveryAction}, {1, &DbSalesRandomRun::receipt},
        {1, &DbSalesRandomRun::newReturn},   {3, &DbSalesRandomRun::returnAction},   {4, &DbSalesRandomRun::newInvoices},
        {1, &DbSalesRandomRun::invoiceOrder}, {9, &DbSalesRandomRun::invoiceAction},
        {2, &DbSalesRandomRun::invoiceEdit},
    };
    int total = 0;
    for (const auto &a : actions)
        total += a.first;
    int at = pick(total);
    for (const auto &[weight, action] : actions) {
        if (at < weight)
            return (this->*action)();
        at -= weight;
    }
    return {};
}

TEST_F(DbSalesRandomRun, EveryTotalIsItsRecomputationAfterEveryStepOfRandomDocumentsAndActions)
{
    QVector<unsigned> seeds{11u, 23u, 37u, 41u, 59u};
    if (const QByteArray s = qgetenv("LANYUE_TOTALS_SEED"); !s.isEmpty())
        seeds = {s.toUInt()};
    for (const unsigned seed : seeds) {
        start(seed);
        QStringList log;
        for (int n = 0; n < 200; ++n) {
            const QString did = step();
            if (did.isEmpty())
                continue;
            log << did;
            const QStringList want = recomputed(), have = stored();
            if (want == have)
                continue;
            QStringList differ;
            for (const QString &row : have)
                if (!want.contains(row))
                    differ << QStringLiteral("stored ") + row;
            for (const QString &row : want)
                if (!have.contains(row))
                    differ << QStringLiteral("wanted ") + row;
            FAIL() << "seed " << seed << " (LANYUE_TOTALS_SEED), step " << log.size() << ": " << did.toStdString()
                   << "\n"
                   << differ.join(u'\n').toStdString() << "\nsteps:\n"
                   << log.join(u'\n').toStdString();
        }
        // The upgrade's step judges the totals as the postings do: on the
        // set the run left it finds nothing to correct.
        long long corrected = 0;
        for (const ly::UpgradeStepDef &step : ly::upgradeSteps(ly::Catalog::accountSet()))
            if (step.version == 94)
                for (const QString &statement : step.statements)
                    corrected += conn().execute(statement);
        EXPECT_EQ(corrected, 0) << "seed " << seed << "\n" << log.join(u'\n').toStdString();
    }
}

// ---------------------------------------------------------------- the upgrade

// A set the earlier rule left: the invoice that completed a line kept what
// the line lacked then, so that taking another part back left a rest on the
// line and its order line (the 4,680.00 line at 4,679.93; a cash line of
// 1.05 in RMB halves at 0.52, received 0.52, its first half taken back),
// and deliveries booked their order line converted alone (two RMB halves of
// a 1.05 USD order line at 1.06). The upgrade brings each to what its
// documents say and keeps with each link what it stands for, so that later
// actions move the totals from there; once there, it corrects nothing.
TEST_F(DbSalesRunningTotals, TheUpgradeBringsTheTotalsTheEarlierRuleLeftToWhatTheDocumentsSay)
{
    const long long o1 = order({{"M001", "400", "11.70"}}, "7");
    const long long d1 = delivery(o1, QStringLiteral("USD"), QStringLiteral("7"),
                                  [](ly::DeliveryLine &l) { return shaped(l, {}, {}); });
    ASSERT_TRUE(store().audit(d1));
    const auto part = [&](long long d, const char *q, const char *price, const char *code, const char *rate, bool credit) {
        return invoice(ly::ordinaryInvoice(), d, 1, QString::fromLatin1(q), QString::fromLatin1(price),
                       QString::fromLatin1(code), QString::fromLatin1(rate), credit);
    };
    const long long a = part(d1, "100", "11.70", "USD", "6.995", true), z = part(d1, "10", "81.95", "RMB", "1", true),
                    y = part(d1, "290", "81.90", "RMB", "1", true), w = part(d1, "10", "81.90", "RMB", "1", true);
    for (const long long id : {a, z, y})
        ASSERT_TRUE(posting().audit(id));
    ASSERT_TRUE(posting().unaudit(z));
    ASSERT_TRUE(posting().audit(w));

    const long long o2 = order({{"M001", "3", "0.35"}}, "7.1234");
    const auto half = [](ly::DeliveryLine &l) { return shaped(l, QStringLiteral("1.5"), QStringLiteral("2.49")); };
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(store().audit(delivery(o2, QStringLiteral("RMB"), QStringLiteral("1"), half)));

    const long long o3 = order({{"M001", "3", "0.35"}}, "7.1234");
    const long long d3 = delivery(o3, QStringLiteral("USD"), QStringLiteral("7.1234"),
                                  [](ly::DeliveryLine &l) { return shaped(l, {}, {}); });
    ASSERT_TRUE(store().audit(d3));
    const long long first = part(d3, "1.5", "2.49", "RMB", "1", false), second = part(d3, "1.5", "2.49", "RMB", "1", false);
    ASSERT_TRUE(posting().audit(first));
    ASSERT_TRUE(posting().audit(second));
    ASSERT_TRUE(posting().unaudit(first));
    ASSERT_EQ(stored(), recomputed());

    // What the earlier rule left.
    conn().execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SourceMoney = 3392.93, OrderMoney = 3392.93 "
                                  "WHERE InvoiceBillMainID = ?"),
                   {y});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET invoiceMoney = 4679.93 WHERE ConsignBillMainID = ?"), {d1});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET InvoiceMoney = 4679.93 WHERE OrderBillMainId = ?"), {o1});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignMoney = 1.06 WHERE OrderBillMainId = ?"), {o2});
    conn().execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SourceMoney = 0.52, OrderMoney = 0.52 "
                                  "WHERE InvoiceBillMainID = ?"),
                   {second});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET invoiceMoney = 0.52, ReturnMoney = 0.52 "
                                  "WHERE ConsignBillMainID = ?"),
                   {d3});
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET InvoiceMoney = 0.52, ReturnMoney = 0.52 "
                                  "WHERE OrderBillMainId = ?"),
                   {o3});
    ASSERT_NE(stored(), recomputed());

    // The completing links Y and the second half; the 4,680 line and its
    // order line; the halves' order line; the cash line's money invoiced and
    // received, and its order line's.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 91), params().database, 91),
              QStringLiteral("更正数据 9 行。"));
    EXPECT_EQ(stored(), recomputed());
    EXPECT_EQ(column("Xs_ConsignBillSub", "ConsignBillMainID", d1, "invoiceMoney") + u' ' +
                  column("XS_OrderBillSub", "OrderBillMainId", o2, "ConsignMoney") + u' ' +
                  column("Xs_ConsignBillSub", "ConsignBillMainID", d3, "ReturnMoney"),
              QStringLiteral("4680 1.05 0.53"));
    // Taken back after it, a part leaves the others worth their own.
    ASSERT_TRUE(posting().unaudit(w));
    EXPECT_EQ(column("Xs_ConsignBillSub", "ConsignBillMainID", d1, "invoiceMoney"), QStringLiteral("4563"));
    ASSERT_TRUE(posting().unaudit(second));
    EXPECT_EQ(stored(), recomputed());
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 91), params().database, 91),
              QStringLiteral("更正数据 0 行。"));
}
