// One trader's month and a half, as an electronic-component trader works:
// orders and deliveries in USD and HKD with the books in RMB, cash and credit
// sales, invoices in parts at another day's rate, write-offs in parts, returns
// red-invoiced, unaudits in another order than the audits, March closed in
// the middle and April at the end. Every sales report that shows these
// documents' figures is held row by row against sums over the documents
// themselves, before and after the close.
#include "app/ChainFixture.h"

#include "core/MonthCloseRules.h"
#include "core/Session.h"
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceKind.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/reports/DeliveryExecutionQuery.h"
#include "sales/reports/SalesAnalyses.h"
#include "sales/reports/SalesReportQuery.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "sales/settings/SalesMonthClose.h"

#include <map>
#include <vector>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

QString l1(const char *t) { return QString::fromLatin1(t); }
Decimal dec(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }

// A figure as a report cell shows it: blank ("-") when it is 0.
QString shown(const Decimal &d)
{
    const Decimal r = d.rounded(2);
    return r.isZero() ? QStringLiteral("-") : r.toString();
}

// Rows keyed by their texts, each with its figures in order.
using Rows = std::map<QString, std::vector<Decimal>>;

QStringList lines(const Rows &rows)
{
    QStringList out;
    for (const auto &[key, figures] : rows) {
        QStringList cells;
        for (const Decimal &f : figures)
            cells << shown(f);
        out << key + u'|' + cells.join(u' ');
    }
    return out;
}

// What a report's statement returns: its rows by the texts of `keys`, the
// figures of `figures` in order.
QStringList reportRows(Connection &c, const QString &sql, const QVariantList &args, const QStringList &keys,
                       const QStringList &figures)
{
    const RecordSet rs = c.query(sql, args);
    Rows rows;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList k;
        for (const QString &f : keys)
            k << rs.text(r, rs.fieldIndex(f)).trimmed();
        std::vector<Decimal> &v = rows[k.join(u' ')];
        EXPECT_TRUE(v.empty()) << "two rows of " << k.join(u' ').toStdString();
        for (const QString &f : figures) {
            const int i = rs.fieldIndex(f);
            if (i < 0)
                ADD_FAILURE() << "no field " << f.toStdString();
            v.push_back(i < 0 || rs.isNull(r, i) ? Decimal() : rs.dec(r, i));
        }
    }
    return lines(rows);
}

void add(std::vector<Decimal> &to, std::initializer_list<Decimal> values)
{
    if (to.empty())
        to.resize(values.size());
    std::size_t i = 0;
    for (const Decimal &v : values)
        to[i++] += v;
}

} // namespace

class DbMixedFlowReports : public ChainDbTest {
protected:
    void SetUp() override
    {
        ChainDbTest::SetUp();
        if (HasFatalFailure())
            return;
        conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("HKD")},
                                                                {QStringLiteral("ForeignCurrName"), QStringLiteral("港币")},
                                                                {QStringLiteral("AccRate"), QStringLiteral("0.9")},
                                                                {QStringLiteral("ConvertFlag"), 0},
                                                                {QStringLiteral("i_id"), 3}});
        // January and February closed in every module, so that March and
        // April may close.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1, xsjzbz = 1, cgjzbz = 1 "
                                      "WHERE KjYear = 2024 AND Period < 3"));
    }

    static QString currencyName(const char *code)
    {
        const QByteArray c(code);
        return c == "USD" ? QStringLiteral("美元") : c == "HKD" ? QStringLiteral("港币") : QStringLiteral("人民币");
    }

    // An audited order of one material on `date`, in `currency` at `rate`.
    QString order(const char *date, const char *currency, const char *rate, const char *material, const char *quantity,
                  const char *price)
    {
        ly::SalesOrderDraft d;
        ly::SalesOrderHeader &h = d.header;
        h.OrderDate = l1(date);
        h.CusName = QStringLiteral("深圳华强电子");
        h.CusCode = QStringLiteral("C001");
        h.SellTypeName = QStringLiteral("普通销售");
        h.SellTypeCode = QStringLiteral("01");
        h.ForeignCurrName = currencyName(currency);
        h.ForeignCurrCode = l1(currency);
        h.ExchRate = l1(rate);
        h.ConVertFlag = QStringLiteral("0");
        h.Maker = QStringLiteral("张经理");
        const Decimal q = dec(quantity), p = dec(price), whole = (q * p).rounded(2);
        const Decimal net = (whole / dec("1.17")).rounded(2);
        ly::SalesOrderLine l;
        l.WareCode = l1(material);
        l.Quantity = q.toString();
        l.TaxUnitPrice = p.toString();
        l.TaxRate = QStringLiteral("0.17");
        l.WholeMoney = whole.toString();
        l.OrderMoney = net.toString();
        l.TaxMoney = (whole - net).toString();
        l.UnitPrice = (net / q).rounded(2).toString();
        l.Cgdj = QStringLiteral("1");
        l.Cgje = q.toString();
        d.lines.append(l);
        const BillOutcome saved = ly::SalesOrderStore(conn(), salesContext()).save(d, ly::SaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        const BillOutcome audited = ly::SalesOrderActions(conn(), salesContext()).audit(d.id);
        EXPECT_TRUE(audited) << audited.message.toStdString();
        return conn().scalar(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id})
            .toString()
            .trimmed();
    }

    // An audited delivery of all the order holds, received in full, in the
    // order's currency: cash unless `credit`.
    long long delivery(const QString &orderCode, const char *date, bool credit)
    {
        ly::DeliveryDraft d;
        d.header.setField(ly::DlvDate, l1(date));
        d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
        d.header.setField(ly::DlvWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        ly::DeliveryStore s(conn(), deliveryContext());
        const BillOutcome filled = s.fillFromOrder(orderCode, d);
        EXPECT_TRUE(filled) << filled.message.toStdString();
        for (ly::DeliveryLine &l : d.lines)
            l.setCell(u"007", l.cell(u"005"));
        d.header.credit = credit;
        const BillOutcome saved = s.save(d, ly::DeliverySaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        const BillOutcome audited = s.audit(d.id);
        EXPECT_TRUE(audited) << audited.message.toStdString();
        return d.id;
    }
    QString numberOf(long long delivery)
    {
        return conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {delivery})
            .toString()
            .trimmed();
    }

    // Every line of `draft` priced at `price` with tax in `currency` at
    // `rate`, as the operator changes an invoice after its fill.
    static void price(ly::InvoiceDraft &draft, const char *currency, const char *rate, const char *price)
    {
        draft.header.currencyCode = l1(currency);
        draft.header.rate = dec(rate);
        for (ly::InvoiceLine &l : draft.lines) {
            l.taxUnitPrice = dec(price);
            ly::InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
            ly::recalcInvoiceLine(n, ly::InvoiceColumn::TaxPrice, 2, 2);
            l.wholeMoney = n.wholeMoney;
            l.taxMoney = n.taxMoney;
            l.invoiceMoney = n.invoiceMoney;
            l.unitPrice = n.unitPrice;
        }
    }

    // A blue invoice of `quantity` of the delivery's line on `date`.
    long long invoice(long long delivery, const char *date, const char *quantity, const char *currency,
                      const char *rate, const char *taxPrice, bool credit)
    {
        ly::InvoiceDraft d;
        d.header.date = QDate::fromString(l1(date), Qt::ISODate);
        d.header.customerCode = QStringLiteral("C001");
        d.header.sellTypeCode = QStringLiteral("01");
        d.header.maker = QStringLiteral("张经理");
        d.header.credit = credit;
        ly::InvoiceLine l;
        l.wareCode = conn().scalar(QStringLiteral("SELECT wareCode FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"),
                           {delivery})
                         .toString()
                         .trimmed();
        l.quantity = dec(quantity);
        l.taxRate = dec("0.17");
        l.sources.append({delivery, 1, numberOf(delivery), l.wareCode, l.quantity});
        d.lines.append(l);
        price(d, currency, rate, taxPrice);
        const BillOutcome saved = ly::InvoiceStore(conn(), ly::ordinaryInvoice(), deliveryContext()).save(d);
        EXPECT_TRUE(saved) << saved.message.toStdString();
        audit(ly::ordinaryInvoice(), d.id);
        return d.id;
    }
    void audit(const ly::InvoiceKind &kind, long long id)
    {
        const BillOutcome o = ly::InvoicePosting(conn(), kind, deliveryContext()).audit(id);
        EXPECT_TRUE(o) << "audit of invoice " << id << ": " << o.message.toStdString();
    }
    void unaudit(long long id)
    {
        const BillOutcome o = ly::InvoicePosting(conn(), ly::ordinaryInvoice(), deliveryContext()).unaudit(id);
        EXPECT_TRUE(o) << "unaudit of invoice " << id << ": " << o.message.toStdString();
    }

    // An audited return of `quantity` of the delivery's line.
    long long salesReturn(long long delivery, const char *quantity)
    {
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        const ly::ReturnFill fill = ly::ReturnSourceReader(conn(), deliveryContext()).read(numberOf(delivery));
        EXPECT_TRUE(fill.outcome) << fill.outcome.message.toStdString();
        ly::applyReturnFill(d, fill);
        d.lines[0].setCell(u"006", l1(quantity));
        const BillOutcome checked =
            ly::ReturnLineRules(conn(), deliveryContext()).checkCell(d.lines, 0, u"006", d.header, d.id);
        EXPECT_TRUE(checked) << checked.message.toStdString();
        const BillOutcome saved = ly::ReturnStore(conn(), deliveryContext()).save(d, ly::ReturnSaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        const BillOutcome audited = ly::ReturnActions(conn(), deliveryContext()).audit(d.id);
        EXPECT_TRUE(audited) << audited.message.toStdString();
        return d.id;
    }

    // A red invoice of all the return has left, cash or credit as it was
    // sold, in `currency` at `rate` priced at `taxPrice`.
    void redInvoice(long long ret, bool cash, const char *currency, const char *rate, const char *taxPrice)
    {
        ly::DeliveryPicker picker(ly::redOrdinaryInvoice(), false);
        picker.load(conn(), QStringLiteral("C001"), QDate(), cash);
        for (int i = 0; i < picker.rows().size(); ++i)
            if (picker.rows().at(i).consignId == ret)
                picker.toggle(i);
        ly::PickResult r;
        const BillOutcome accepted = picker.accept(false, r);
        ASSERT_TRUE(accepted) << accepted.message.toStdString();
        ly::InvoiceDraft d;
        d.header.date = QDate(2024, 4, 15);
        d.header.maker = QStringLiteral("张经理");
        const BillOutcome filled = ly::fillInvoiceFromPick(conn(), r, deliveryContext(), d);
        ASSERT_TRUE(filled) << filled.message.toStdString();
        price(d, currency, rate, taxPrice);
        const BillOutcome saved = ly::InvoiceStore(conn(), ly::redOrdinaryInvoice(), deliveryContext()).save(d);
        ASSERT_TRUE(saved) << saved.message.toStdString();
        audit(ly::redOrdinaryInvoice(), d.id);
    }

    // An audited receipt of `amount` RMB.
    long long receipt(const char *amount)
    {
        ly::ReceiptDraft d;
        d.date = QStringLiteral("2024-04-15");
        d.customerCode = QStringLiteral("C001");
        d.amount = l1(amount);
        d.maker = QStringLiteral("张经理");
        ly::ReceiptStore s(conn(), receiptContext());
        const BillOutcome saved = s.save(d);
        EXPECT_TRUE(saved) << saved.message.toStdString();
        const BillOutcome audited = s.audit(d.id);
        EXPECT_TRUE(audited) << audited.message.toStdString();
        return d.id;
    }

    // `amount` of the receipt written off the delivery's line; `settle`
    // marks the line settled however much that leaves.
    void writeOff(long long delivery, long long receiptId, const char *amount, bool settle = false)
    {
        ly::WriteOffSide goods(true), money(false);
        goods.rows = ly::openGoodsLines(conn(), QStringLiteral("C001"));
        money.rows = ly::openReceipts(conn(), QStringLiteral("C001"));
        int g = -1, m = -1;
        for (int i = 0; i < goods.rows.size(); ++i)
            if (goods.rows.at(i).id == delivery)
                g = i;
        for (int i = 0; i < money.rows.size(); ++i)
            if (money.rows.at(i).id == receiptId)
                m = i;
        ASSERT_GE(g, 0) << "delivery " << delivery << " has nothing open";
        ASSERT_GE(m, 0) << "receipt " << receiptId << " has nothing open";
        ASSERT_TRUE(goods.enterAmount(g, l1(amount)));
        ASSERT_TRUE(money.enterAmount(m, l1(amount)));
        if (settle && !goods.rows.at(g).settleAll)
            goods.flipSettleAll(g);
        const BillOutcome o = ly::WriteOffPosting(conn(), writeOffContext()).post(QStringLiteral("C001"), goods, money);
        EXPECT_TRUE(o) << o.message.toStdString();
    }

    BillOutcome closeSales(int period)
    {
        ly::LoginContext login;
        login.Str_OperatorName = QStringLiteral("张经理");
        login.Dat_BusinessDate = QDate(2024, 4, 30);
        return ly::runMonthClose(conn(), ly::SalesMonthCloseRules(true), ly::CalendarRow{2024, period}, login);
    }

    // ------------------------------------------------------------ the documents' own sums

    struct Line {
        QString number, ware;
        long long order = 0, orderLine = 0;
        int billType = 0, year = 0, period = 0;
        bool cash = false;
        Decimal quantity, received, whole, net;
        Decimal paid, invoiced, invoicedMoney; // written off; invoiced by audited invoices that stand
    };
    // Every delivery and return line with what the write-offs and the
    // standing invoices did to it, by delivery and line.
    std::map<std::pair<long long, long long>, Line> deliveryLines()
    {
        std::map<std::pair<long long, long long>, Line> out;
        RecordSet rs = conn().query(QStringLiteral(
            "SELECT s.ConsignBillMainID, s.ConsignBillSubID, m.ConsignCode, s.wareCode, m.OrderBillMainID, "
            "s.OrderBillSubId, m.BillType, m.kjyear, m.period, m.ConsignFlag, s.quantity, s.Recquantity, "
            "s.capitalWhole, s.capitalMoney FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m "
            "ON m.ConsignBillMainID = s.ConsignBillMainID WHERE m.Checker <> ''"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            Line &l = out[{rs.toInt64(r, 0), rs.toInt64(r, 1)}];
            l.number = rs.text(r, 2).trimmed();
            l.ware = rs.text(r, 3).trimmed();
            l.order = rs.toInt64(r, 4);
            l.orderLine = rs.toInt64(r, 5);
            l.billType = int(rs.toInt64(r, 6));
            l.year = int(rs.toInt64(r, 7));
            l.period = int(rs.toInt64(r, 8));
            l.cash = int(rs.toInt64(r, 9)) == 0;
            l.quantity = rs.dec(r, 10);
            l.received = rs.dec(r, 11);
            l.whole = rs.dec(r, 12);
            l.net = rs.dec(r, 13);
        }
        rs = conn().query(QStringLiteral("SELECT billid, ConsignBillSubID, CapitalUsedMoney FROM Xs_MoneyWare "
                                         "WHERE billtype = 1"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out[{rs.toInt64(r, 0), rs.toInt64(r, 1)}].paid += rs.dec(r, 2);
        rs = conn().query(QStringLiteral("SELECT l.ConsignBillMainID, l.ConsignBillSubID, l.Quantity, l.CapMoney "
                                         "FROM Xs_Invoice_Consign l JOIN Xs_InvoiceBillMain i "
                                         "ON i.InvoiceBillMainID = l.InvoiceBillMainID "
                                         "WHERE i.Checker <> '' AND COALESCE(i.InvalideMaker, '') = ''"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            Line &l = out[{rs.toInt64(r, 0), rs.toInt64(r, 1)}];
            l.invoiced += rs.dec(r, 2);
            l.invoicedMoney += rs.dec(r, 3);
        }
        return out;
    }

    // What is still owed on a line: nothing once a cash sale invoiced all
    // the customer received of it; else its amount less what was written off.
    static Decimal owed(const Line &l)
    {
        if (l.cash && !l.received.isZero() && l.invoiced.abs() >= l.received.abs())
            return {};
        return l.whole - l.paid;
    }

    // 发货单执行情况, line by line and summed by customer.
    QStringList expectedDeliveryExecution(bool summary)
    {
        Rows rows;
        for (const auto &[key, l] : deliveryLines())
            add(rows[summary ? QStringLiteral("深圳华强电子") : l.number + u' ' + l.ware],
                {l.quantity, l.received, l.whole, l.paid, owed(l), l.received - l.invoiced, l.invoiced, l.invoicedMoney});
        return lines(rows);
    }
    QStringList deliveryExecution(bool summary)
    {
        const ly::DeliveryExecutionQuery q(conn().dialect(), {2, 2});
        const ly::DeliveryReportStatement st =
            q.statement({}, summary ? ly::DeliveryReportMode::Summary : ly::DeliveryReportMode::Detail,
                        summary ? ly::DeliveryDimension::Customer : ly::DeliveryDimension::Delivery);
        return reportRows(conn(), st.sql, st.args,
                          summary ? QStringList{QStringLiteral("CusName")}
                                  : QStringList{QStringLiteral("ConsignCode"), QStringLiteral("MName")},
                          {QStringLiteral("Quantity"), QStringLiteral("RecQuantity"), QStringLiteral("CapitalWhole"),
                           QStringLiteral("CapReturnMoney"), QStringLiteral("Outstanding"), QStringLiteral("Uninvoiced"),
                           QStringLiteral("InvQuantity"), QStringLiteral("CapInvoiceMoney")});
    }

    // 合同/PI执行情况, order line by order line and summed by order: what
    // its deliveries and returns delivered, received and had invoiced.
    QStringList expectedOrderExecution(bool summary)
    {
        Rows rows;
        const auto keyOf = [summary](const QString &order, const QString &ware) {
            return summary ? order : order + u' ' + ware;
        };
        std::map<std::pair<long long, long long>, QString> keys;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT s.OrderBillMainId, s.OrderBillSubId, m.OrderCode, s.WareCode, s.Quantity, s.capitalWholeMoney "
            "FROM XS_OrderBillSub s JOIN XS_OrderBillMain m ON m.OrderBillMainId = s.OrderBillMainId"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QString k = keyOf(rs.text(r, 2).trimmed(), rs.text(r, 3).trimmed());
            keys[{rs.toInt64(r, 0), rs.toInt64(r, 1)}] = k;
            add(rows[k], {rs.dec(r, 4), rs.dec(r, 5), {}, {}, {}, {}, {}});
        }
        for (const auto &[key, l] : deliveryLines())
            if (l.order != 0)
                add(rows[keys.at({l.order, l.orderLine})],
                    {{}, {}, l.quantity, l.whole, l.paid, l.invoiced, l.invoicedMoney});
        return lines(rows);
    }
    QStringList orderExecution(bool summary)
    {
        const ly::SalesReportStatement st = ly::SalesReportQuery(conn().dialect(), {2, 2})
                                                .orderExecution({}, summary ? ly::SalesReportMode::Summary
                                                                            : ly::SalesReportMode::Detail,
                                                                ly::SalesDimension::OrderNumber);
        QStringList keys{QStringLiteral("OrderCode")};
        if (!summary)
            keys << QStringLiteral("MName");
        return reportRows(conn(), st.query.sql, st.query.args, keys,
                          {QStringLiteral("Quantity"), QStringLiteral("CapitalWholeMoney"),
                           QStringLiteral("ConsignQuantity"), QStringLiteral("CapConsignMoney"),
                           QStringLiteral("CapReturnMoney"), QStringLiteral("InvoiceQuantity"),
                           QStringLiteral("CapInvoiceMoney")});
    }

    // The audited invoice lines that stand: material, year, period,
    // quantity and amount with tax (red ones negative as stored).
    struct InvoiceLineSum {
        QString ware;
        int year, period;
        Decimal quantity, whole, net;
    };
    std::vector<InvoiceLineSum> invoiceLines()
    {
        std::vector<InvoiceLineSum> out;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT s.wareCode, m.kjyear, m.period, s.quantity, s.capitalWhole, s.capitalMoney FROM Xs_InvoiceBillSub s "
            "JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
            "WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out.push_back({rs.text(r, 0).trimmed(), int(rs.toInt64(r, 1)), int(rs.toInt64(r, 2)), rs.dec(r, 3), rs.dec(r, 4),
                           rs.dec(r, 5)});
        return out;
    }
    // The write-offs of delivery lines: the line's material, year, period, amount.
    std::vector<InvoiceLineSum> writeOffs()
    {
        std::vector<InvoiceLineSum> out;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT s.wareCode, w.kjyear, w.period, w.CapitalUsedMoney FROM Xs_MoneyWare w JOIN Xs_ConsignBillSub s "
            "ON s.ConsignBillMainID = w.billid AND s.ConsignBillSubID = w.ConsignBillSubID WHERE w.billtype = 1"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out.push_back({rs.text(r, 0).trimmed(), int(rs.toInt64(r, 1)), int(rs.toInt64(r, 2)), {}, rs.dec(r, 3), {}});
        return out;
    }
    static QString goodsKey(const QString &ware) { return ware + QStringLiteral(" SOP8 PCS"); }
    static const QStringList &goodsKeys()
    {
        static const QStringList keys{QStringLiteral("MName"), QStringLiteral("Model"), QStringLiteral("SaleUnitName")};
        return keys;
    }

    // 销售执行情况表 by goods: ordered, delivered, given back, received, invoiced.
    QStringList expectedSaleThing()
    {
        Rows rows;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT s.WareCode, s.Quantity, s.capitalWholeMoney FROM XS_OrderBillSub s JOIN XS_OrderBillMain m "
            "ON m.OrderBillMainId = s.OrderBillMainId WHERE m.Checker <> ''"));
        for (int r = 0; r < rs.recordCount(); ++r)
            add(rows[goodsKey(rs.text(r, 0).trimmed())], {rs.dec(r, 1), rs.dec(r, 2), {}, {}, {}, {}, {}, {}, {}});
        for (const auto &[key, l] : deliveryLines()) {
            const bool back = l.billType == 1;
            add(rows[goodsKey(l.ware)], {{}, {}, back ? Decimal() : l.quantity, back ? Decimal() : l.whole,
                                         back ? -l.quantity : Decimal(), back ? -l.whole : Decimal(), {}, {}, {}});
        }
        for (const InvoiceLineSum &w : writeOffs())
            add(rows[goodsKey(w.ware)], {{}, {}, {}, {}, {}, {}, w.whole, {}, {}});
        for (const InvoiceLineSum &i : invoiceLines())
            add(rows[goodsKey(i.ware)], {{}, {}, {}, {}, {}, {}, {}, i.quantity, i.whole});
        return lines(rows);
    }
    QStringList saleThing()
    {
        const ly::SalesReportStatement st = ly::SalesReportQuery(conn().dialect(), {2, 2})
                                                .saleThing({}, ly::SalesReportMode::Summary, ly::SalesDimension::Goods);
        return reportRows(conn(), st.query.sql, st.query.args, goodsKeys(),
                          {QStringLiteral("OrderQuantity"), QStringLiteral("OrderMoney"),
                           QStringLiteral("ConsignQuantity"), QStringLiteral("ConsignMoney"),
                           QStringLiteral("QuitQuantity"), QStringLiteral("QuitMoney"), QStringLiteral("RetMoney"),
                           QStringLiteral("InvQuantity"), QStringLiteral("InvMoney")});
    }

    // 销售总账 of April by goods: before April, in it and to its end, each
    // delivered, signed for, invoiced and received.
    QStringList expectedGeneralAccount()
    {
        Rows rows;
        const auto post = [&rows](const QString &ware, int year, int period, int at, const Decimal &v) {
            std::vector<Decimal> figures(12);
            if (year == 2024 && period <= 4) {
                figures[std::size_t(period < 4 ? at : 4 + at)] = v;
                figures[std::size_t(8 + at)] = v;
            }
            add(rows[goodsKey(ware)], {figures[0], figures[1], figures[2], figures[3], figures[4], figures[5],
                                       figures[6], figures[7], figures[8], figures[9], figures[10], figures[11]});
        };
        // Every line of these was signed for in full: what was received is
        // its amount.
        for (const auto &[key, l] : deliveryLines()) {
            post(l.ware, l.year, l.period, 0, l.whole);
            post(l.ware, l.year, l.period, 1, l.received.isZero() ? Decimal() : l.whole * l.received / l.quantity);
        }
        for (const InvoiceLineSum &i : invoiceLines())
            post(i.ware, i.year, i.period, 2, i.whole);
        for (const InvoiceLineSum &w : writeOffs())
            post(w.ware, w.year, w.period, 3, w.whole);
        return lines(rows);
    }
    QStringList generalAccount()
    {
        ly::SalesReportConditions c;
        c.year = 2024;
        c.monthFrom = 4;
        c.monthTo = 4;
        const ly::SalesReportStatement st = ly::SalesReportQuery(conn().dialect(), {2, 2})
                                                .generalAccount(c, ly::SalesReportMode::Summary, ly::SalesDimension::Goods);
        QStringList figures;
        for (const char *prefix : {"Pre", "", "B"})
            for (const char *f : {"ConWholeMoneyCap", "RecWholeMoneyCap", "InvWholeMoneyCap", "RetWholeMoneyCap"})
                figures << l1(prefix) + l1(f);
        return reportRows(conn(), st.query.sql, st.query.args, goodsKeys(), figures);
    }

    // 市场分析 by customer, and its totals row: delivered and invoiced, without
    // and with tax, and delivered less invoiced with tax.
    QStringList expectedMarketAnalysis()
    {
        Rows rows;
        for (const QString &k : {QStringLiteral("深圳华强电子"), QStringLiteral("合计")}) {
            for (const auto &[key, l] : deliveryLines())
                add(rows[k], {l.net, l.whole, {}, {}, l.whole});
            for (const InvoiceLineSum &i : invoiceLines())
                add(rows[k], {{}, {}, i.net, i.whole, -i.whole});
        }
        return lines(rows);
    }
    QStringList marketAnalysis()
    {
        Rows rows;
        for (const ly::SalesAnalysisRow &r : ly::marketAnalysis(conn(), {}).rows) {
            std::map<QString, QString> cells;
            for (const ly::SalesAnalysisCell &c : r)
                cells[c.key] = c.text;
            std::vector<Decimal> &v = rows[cells[QStringLiteral("001")]];
            for (const char *k : {"002", "004", "006", "008", "010"})
                v.push_back(cells[l1(k)].isEmpty() ? Decimal() : Decimal::fromString(cells[l1(k)]));
        }
        return lines(rows);
    }

    // Every report against the documents' own sums; what the reports showed.
    QStringList holdReports(const char *when)
    {
        QStringList all;
        const auto hold = [&](const char *report, const QStringList &got, const QStringList &want) {
            EXPECT_EQ(got, want) << report << " " << when;
            all << l1(report) << got;
        };
        hold("delivery execution, detail", deliveryExecution(false), expectedDeliveryExecution(false));
        hold("delivery execution, by customer", deliveryExecution(true), expectedDeliveryExecution(true));
        hold("order execution, detail", orderExecution(false), expectedOrderExecution(false));
        hold("order execution, by order", orderExecution(true), expectedOrderExecution(true));
        hold("sales execution", saleThing(), expectedSaleThing());
        hold("general ledger", generalAccount(), expectedGeneralAccount());
        hold("market analysis", marketAnalysis(), expectedMarketAnalysis());
        return all;
    }
};

TEST_F(DbMixedFlowReports, EveryReportRowIsTheSumOfItsDocumentsBeforeAndAfterTheClose)
{
    // March: a cash sale in USD at 7 invoiced in full at the day's 6.5
    // (819 RMB delivered, 760.5 received), and a credit sale invoiced in
    // part at 6.8; then March is closed.
    const long long cash = delivery(order("2024-03-05", "USD", "7", "M1", "10", "11.70"), "2024-03-05", false);
    invoice(cash, "2024-03-06", "10", "USD", "6.5", "11.70", false);
    const long long credit = delivery(order("2024-03-08", "USD", "7", "M2", "10", "11.70"), "2024-03-08", true);
    invoice(credit, "2024-03-20", "4", "USD", "6.8", "11.70", true);
    ASSERT_TRUE(closeSales(3));

    // April: the rest of the credit sale at 7.2, paid by write-offs in
    // three parts from two receipts.
    invoice(credit, "2024-04-02", "6", "USD", "7.2", "11.70", true);
    const long long first = receipt("500"), second = receipt("700");
    writeOff(credit, first, "300");
    writeOff(credit, first, "200");
    writeOff(credit, second, "319");

    // A credit sale in HKD at 0.9 (105.3 RMB) settled on a part of its
    // money: the rest stays owed. Part of it comes back and is red-invoiced
    // in HKD.
    const long long hkd = delivery(order("2024-04-03", "HKD", "0.9", "M1", "10", "11.70"), "2024-04-03", true);
    invoice(hkd, "2024-04-04", "10", "HKD", "0.9", "11.70", true);
    writeOff(hkd, second, "50", true);
    redInvoice(salesReturn(hkd, "3"), false, "HKD", "0.9", "11.70");

    // A cash sale in HKD invoiced at the day's 0.92: more received than
    // delivered, nothing owed.
    const long long hkdCash = delivery(order("2024-04-05", "HKD", "0.9", "M2", "10", "11.70"), "2024-04-05", false);
    invoice(hkdCash, "2024-04-06", "10", "HKD", "0.92", "11.70", false);

    // 3 pieces at 0.35 USD at 7.1234 (7.48 RMB) sold for cash, invoiced one
    // by one (2.49 each); taken back and audited again in another order.
    const long long pieces = delivery(order("2024-04-08", "USD", "7.1234", "M1", "3", "0.35"), "2024-04-08", false);
    QVector<long long> parts;
    for (int i = 0; i < 3; ++i)
        parts << invoice(pieces, "2024-04-09", "1", "USD", "7.1234", "0.35", false);
    unaudit(parts[0]);
    unaudit(parts[2]);
    audit(ly::ordinaryInvoice(), parts[2]);
    audit(ly::ordinaryInvoice(), parts[0]);

    // Two of the March cash sale come back and are red-invoiced in RMB.
    redInvoice(salesReturn(cash, "2"), true, "RMB", "1", "81.90");

    const QStringList before = holdReports("before April's close");
    ASSERT_TRUE(closeSales(4));
    EXPECT_EQ(holdReports("after April's close"), before);
}
