#include "app/ChainFixture.h"

#include "app/AdminSteps.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/MonthCloseRules.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "purchasing/closing/PurchaseMonthClose.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/settings/SalesMonthClose.h"
#include "settlement/AutoSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "support/PlanCheck.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/stock-in/StockInStore.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <iostream>
#include <set>
#include <optional>
#include <random>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// One run: the generator's seed and how many steps it takes. A run's first
// n steps are the same whatever its length, so a failure after step n
// replays with `steps` cut to n.
struct Sequence {
    unsigned seed;
    int steps;
    // April's month-end closes and their undos interleaved with the documents.
    bool monthEnds = false;
};

void PrintTo(const Sequence &r, std::ostream *os)
{
    *os << "seed " << r.seed << ", " << r.steps << " steps" << (r.monthEnds ? ", with month-end closes" : "");
}

// What a workstation's window holds between its fill and its save: the
// other workstation may act on the source in between.
struct Pending {
    std::optional<ly::DeliveryDraft> delivery;
    std::optional<ly::SellOutDraft> issue;
    std::optional<ly::InvoiceDraft> invoice;
    std::optional<ly::ReturnDraft> salesReturn;
    std::optional<ly::ReceiptNoticeDraft> notice;
    std::optional<ly::StockInDraft> receipt;
    std::optional<ly::PurchaseInvoiceDraft> purchaseInvoice;
};

constexpr int kPurchaseInvoiceKind = 3; // ordinary

// Whether an action of this thread's current step went through.
thread_local bool stepWrote = false;

// An outcome of a writing action, noted for the step.
const BillOutcome &noted(const BillOutcome &o)
{
    stepWrote = stepWrote || o.ok;
    return o;
}

// What the operator is told: a silent refusal was told by a check itself.
QString said(const BillOutcome &o)
{
    stepWrote = stepWrote || o.ok;
    return o.message.isEmpty() ? (o ? QStringLiteral("done") : QStringLiteral("refused")) : o.message;
}

// A refusal names what stopped the action; these are the texts a store falls
// back on when it does not know what went wrong.
bool genericFailure(const QString &message)
{
    return message.contains(QStringLiteral("未知错误")) || message.contains(QStringLiteral("出错")) ||
           message.contains(QStringLiteral("出现错误"));
}

// While April's month-ends run, the period checks a window makes before a
// document's transaction tell a closed period themselves, on whichever
// workstation's thread: each message is answered OK and kept; a closed
// period is all they may tell.
class PeriodMessages final : public ly::MessageSeam {
public:
    PeriodMessages() : previous_(installed()) { install(this); }
    ~PeriodMessages() override { install(previous_); }
    PeriodMessages(const PeriodMessages &) = delete;
    PeriodMessages &operator=(const PeriodMessages &) = delete;

    int showMessage(const ly::MessageRequest &request) override
    {
        std::lock_guard lock(m_);
        texts_ << request.text;
        return ly::ResultOk;
    }
    int execDialog(QDialog &) override
    {
        std::lock_guard lock(m_);
        texts_ << QStringLiteral("(a dialog)");
        return 0;
    }
    // What was told besides a closed period.
    QStringList unexpected() const
    {
        std::lock_guard lock(m_);
        QStringList out;
        for (const QString &t : texts_)
            if (!t.contains(QStringLiteral("已经结帐")))
                out << t;
        return out;
    }

private:
    MessageSeam *previous_;
    mutable std::mutex m_;
    QStringList texts_;
};

} // namespace

// Random actions of a workstation on both chains, drawn from a seeded
// generator (each thread of a workstation draws from its own), and the
// checks of what they leave behind.
class ChainRun : public ChainDbTest {
protected:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng ? *rng : rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    // A random id among the rows of `sql` (one id column), 0 when none.
    long long any(Connection &c, const QString &sql)
    {
        const UnrecordedPart own;
        const RecordSet rs = c.query(sql);
        if (rs.recordCount() == 0)
            return 0;
        return rs.dec(pick(rs.recordCount()), 0).toString().toLongLong();
    }
    // A quantity of `whole` the operator might type instead: mostly all of
    // it, else a part in steps of a quarter (exact in every unit here).
    Decimal partOf(const Decimal &whole)
    {
        if (whole.sign() <= 0 || chance(60))
            return whole;
        const Decimal quarters = (whole * Decimal(4)).rounded(0);
        const int n = quarters.toString().toInt();
        if (n <= 1)
            return whole;
        return (Decimal(1 + pick(n - 1)) / Decimal(4)).rounded(2);
    }

    // Now and then the operator types the other material over a copied line.
    bool retyped() { return chance(8); }
    static QString otherMaterial(const QString &m)
    {
        return m.trimmed().compare(u"M1", Qt::CaseInsensitive) == 0 ? QStringLiteral("M2") : QStringLiteral("M1");
    }

    // ---------------------------------------------------------------- sales chain

    QString newSalesOrder(Connection &c)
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
        const QStringList materials = chance(50) ? QStringList{QStringLiteral("M1"), QStringLiteral("M2")}
                                                 : QStringList{chance(50) ? QStringLiteral("M1") : QStringLiteral("M2")};
        for (const QString &m : materials) {
            ly::SalesOrderLine l;
            l.WareCode = m;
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
    QString salesOrderState(Connection &c, bool audit)
    {
        const long long id = any(c, QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain ORDER BY OrderBillMainId"));
        if (id == 0)
            return {};
        ly::SalesOrderActions a(c, salesContext());
        return QStringLiteral("order %1: ").arg(id) + said(audit ? a.audit(id) : a.unaudit(id));
    }

    // An unaudited order opened, its lines put in the other order and saved:
    // the lines are renumbered under the drafts filled from it before.
    QString editSalesOrder(Connection &c)
    {
        const long long id = any(c, QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE Checker = '' "
                                                   "ORDER BY OrderBillMainId"));
        if (id == 0)
            return {};
        ly::SalesOrderStore s(c, salesContext());
        std::optional<ly::LoadedSalesOrder> loaded = s.load(id);
        if (!loaded)
            return QStringLiteral("order %1 gone").arg(id);
        std::reverse(loaded->draft.lines.begin(), loaded->draft.lines.end());
        return QStringLiteral("order %1 edit: ").arg(id) + said(s.save(loaded->draft, ly::SaveMode::Edit, {}));
    }

    QString fillDelivery(Connection &c, Pending &p)
    {
        const RecordSet rs = [&] {
            const UnrecordedPart own;
            return c.query(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE Checker <> '' "
                                          "ORDER BY OrderBillMainId"));
        }();
        if (rs.recordCount() == 0)
            return {};
        const QString code = rs.text(pick(rs.recordCount()), 0).trimmed();
        ly::DeliveryDraft d;
        d.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
        d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
        d.header.setField(ly::DlvWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        const BillOutcome o = ly::DeliveryStore(c, deliveryContext()).fillFromOrder(code, d);
        if (!o)
            return QStringLiteral("delivery fill from ") + code + u' ' + said(o);
        for (ly::DeliveryLine &l : d.lines) {
            const Decimal q = partOf(Decimal::fromString(l.cell(u"005")));
            l.setCell(u"005", q.toString());
            l.setCell(u"007", q.toString());
            if (retyped())
                l.setCell(u"001", otherMaterial(l.cell(u"001")));
        }
        d.header.credit = chance(70);
        p.delivery = d;
        return QStringLiteral("delivery filled from order ") + code;
    }
    QString saveDelivery(Connection &c, Pending &p)
    {
        if (!p.delivery)
            return {};
        ly::DeliveryDraft d = *p.delivery;
        p.delivery.reset();
        const BillOutcome o = noted(ly::DeliveryStore(c, deliveryContext()).save(d, ly::DeliverySaveMode::New, {}));
        return o ? QStringLiteral("delivery %1 saved").arg(d.id) : QStringLiteral("delivery save: ") + said(o);
    }
    long long anyDelivery(Connection &c, const char *where)
    {
        return any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 0 %1 "
                                     "ORDER BY ConsignBillMainID")
                          .arg(QString::fromLatin1(where)));
    }
    QString deliveryAction(Connection &c, int what)
    {
        const long long id = anyDelivery(c, what == 0 ? "AND Checker = ''" : what == 1 ? "AND Checker <> ''" : "");
        if (id == 0)
            return {};
        ly::DeliveryStore s(c, deliveryContext());
        const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
        return QStringLiteral("delivery %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }
    // A delivery receipt: fewer delivered and received than were sent.
    QString receiveDelivery(Connection &c)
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
            const Decimal sent = Decimal::fromString(l.cell(u"005"));
            l.setCell(u"005", partOf(sent).toString());
            l.setCell(u"007", partOf(sent).toString());
        }
        const BillOutcome o = noted(s.save(*d, ly::DeliverySaveMode::Receipt, {}));
        return QStringLiteral("delivery %1 receipt: ").arg(id) + said(o);
    }

    QString fillIssue(Connection &c, Pending &p)
    {
        const long long id = anyDelivery(c, "AND Checker <> ''");
        if (id == 0)
            return {};
        ly::SellOutDraft d;
        d.warehouse = QStringLiteral("01");
        d.customer = QStringLiteral("C001");
        d.date = QDate(2024, 4, 15);
        const BillOutcome o = ly::SellOutStore(c, warehouseContext()).fillFromSource(id, d);
        if (!o)
            return QStringLiteral("issue fill from delivery %1: ").arg(id) + said(o);
        for (ly::SellOutLine &l : d.lines) {
            l.quantity = partOf(l.quantity);
            l.price = Decimal::fromString(u"2.5");
            l.money = (l.quantity * l.price).rounded(2);
            if (retyped())
                l.material = otherMaterial(l.material);
        }
        p.issue = d;
        return QStringLiteral("issue filled from delivery %1").arg(id);
    }
    QString saveIssue(Connection &c, Pending &p)
    {
        if (!p.issue)
            return {};
        ly::SellOutDraft d = *p.issue;
        p.issue.reset();
        const BillOutcome o = noted(ly::SellOutStore(c, warehouseContext()).save(d));
        return o ? QStringLiteral("issue %1 saved").arg(d.id) : QStringLiteral("issue save: ") + said(o);
    }
    QString issueAction(Connection &c, int what)
    {
        const long long id = any(c, QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1205' %1 "
                                                   "ORDER BY InOutMainID")
                                        .arg(what == 0   ? QStringLiteral("AND KFChecker = ''")
                                             : what == 1 ? QStringLiteral("AND KFChecker <> ''")
                                                         : QString()));
        if (id == 0)
            return {};
        ly::SellOutStore s(c, warehouseContext());
        if (what == 3) { // opened and saved again
            std::optional<ly::SellOutDraft> d = s.load(id);
            if (!d)
                return QStringLiteral("issue %1 gone").arg(id);
            for (ly::SellOutLine &l : d->lines)
                l.quantity = partOf(l.quantity);
            return QStringLiteral("issue %1 re-save: ").arg(id) + said(s.save(*d));
        }
        const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
        return QStringLiteral("issue %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    // Picks the open lines of an audited delivery and, now and then, of an
    // audited return as well. The operator types every quantity positive;
    // the picker signs it as the line's received quantity (a return line
    // counts negative on this blue invoice) and hands over a material only
    // while its picks add up to more than zero.
    QString fillInvoice(Connection &c, Pending &p)
    {
        const long long id = anyDelivery(c, "AND Checker <> ''");
        if (id == 0)
            return {};
        QVector<long long> bills{id};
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
            const Decimal open = received - rs.dec(i, 4);
            if (open.isZero() || open.sign() != received.sign())
                continue;
            const Decimal typed = partOf(open.abs());
            const Decimal q = received.sign() < 0 ? -typed : typed;
            ly::InvoiceLine l;
            l.wareCode = rs.text(i, 2).trimmed();
            l.taxUnitPrice = Decimal::fromString(u"11.70");
            l.taxRate = Decimal::fromString(u"0.17");
            l.sources.append({bill, rs.dec(i, 0).toString().toInt(), rs.text(i, 1).trimmed(), l.wareCode, q});
            if (retyped())
                l.wareCode = otherMaterial(l.wareCode);
            l.quantity = q;
            ly::InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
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
        for (const ly::InvoiceLine &l : d.lines)
            picked[l.sources.first().wareCode.toUpper()] += l.quantity;
        for (const auto &[material, total] : picked)
            if (total.sign() <= 0)
                return QStringLiteral("invoice pick from delivery %1: %2 adds up to no more than zero")
                    .arg(id)
                    .arg(material);
        p.invoice = d;
        return QStringLiteral("invoice picked from delivery %1").arg(id) +
               (bills.size() > 1 ? QStringLiteral(" and return %1").arg(bills.last()) : QString());
    }
    QString saveInvoice(Connection &c, Pending &p)
    {
        if (!p.invoice)
            return {};
        ly::InvoiceDraft d = *p.invoice;
        p.invoice.reset();
        const BillOutcome o = noted(ly::InvoiceStore(c, ly::ordinaryInvoice(), deliveryContext()).save(d));
        return o ? QStringLiteral("invoice %1 saved").arg(d.id) : QStringLiteral("invoice save: ") + said(o);
    }
    QString invoiceAction(Connection &c, int what)
    {
        const long long id =
            any(c, QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain %1 ORDER BY InvoiceBillMainID")
                       .arg(what == 0   ? QStringLiteral("WHERE Checker = ''")
                            : what == 1 ? QStringLiteral("WHERE Checker <> ''")
                                        : QString()));
        if (id == 0)
            return {};
        ly::InvoicePosting posting(c, ly::ordinaryInvoice(), deliveryContext());
        const BillOutcome o = noted(what == 0   ? posting.audit(id)
                              : what == 1 ? posting.unaudit(id)
                                          : ly::InvoiceStore(c, ly::ordinaryInvoice(), deliveryContext()).remove(id));
        return QStringLiteral("invoice %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    QString fillReturn(Connection &c, Pending &p)
    {
        const long long id = anyDelivery(c, "AND Checker <> ''");
        if (id == 0)
            return {};
        const QString code =
            c.scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                .toString()
                .trimmed();
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        const ly::ReturnFill f = ly::ReturnSourceReader(c, deliveryContext()).read(code);
        if (!f.outcome)
            return QStringLiteral("return fill from ") + code + u' ' + said(f.outcome);
        ly::applyReturnFill(d, f);
        for (int i = 0; i < d.lines.size(); ++i) {
            const Decimal q = partOf(Decimal::fromString(d.lines[i].cell(u"006")));
            d.lines[i].setCell(u"006", q.toString());
            const BillOutcome o = ly::ReturnLineRules(c, deliveryContext()).checkCell(d.lines, i, u"006", d.header, d.id);
            if (!o)
                return QStringLiteral("return line of ") + code + u' ' + said(o);
            if (retyped())
                d.lines[i].setCell(u"001", otherMaterial(d.lines[i].cell(u"001")));
        }
        p.salesReturn = d;
        return QStringLiteral("return filled from delivery ") + code;
    }
    QString saveReturn(Connection &c, Pending &p)
    {
        if (!p.salesReturn)
            return {};
        ly::ReturnDraft d = *p.salesReturn;
        p.salesReturn.reset();
        const BillOutcome o = noted(ly::ReturnStore(c, deliveryContext()).save(d, ly::ReturnSaveMode::New, {}));
        return o ? QStringLiteral("return %1 saved").arg(d.id) : QStringLiteral("return save: ") + said(o);
    }
    QString returnAction(Connection &c, int what)
    {
        const long long id = any(c, QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 1 %1 "
                                                   "ORDER BY ConsignBillMainID")
                                        .arg(what == 0   ? QStringLiteral("AND Checker = ''")
                                             : what == 1 ? QStringLiteral("AND Checker <> ''")
                                                         : QString()));
        if (id == 0)
            return {};
        ly::ReturnActions a(c, deliveryContext());
        const BillOutcome o = noted(what == 0   ? a.audit(id)
                              : what == 1 ? a.unaudit(id)
                                          : ly::ReturnStore(c, deliveryContext()).remove(id));
        return QStringLiteral("return %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    QString newMoneyReceipt(Connection &c)
    {
        ly::ReceiptDraft d;
        d.date = QStringLiteral("2024-04-15");
        d.customerCode = QStringLiteral("C001");
        d.amount = QString::number(100 * (1 + pick(10)));
        d.maker = QStringLiteral("张经理");
        ly::ReceiptStore s(c, receiptContext());
        const BillOutcome o = noted(s.save(d));
        if (!o)
            return QStringLiteral("money receipt save: ") + said(o);
        return QStringLiteral("money receipt %1 saved, audit: ").arg(d.id) + said(s.audit(d.id));
    }
    QString writeOff(Connection &c)
    {
        ly::WriteOffSide goods(true), money(false);
        goods.rows = ly::openGoodsLines(c, QStringLiteral("C001"));
        money.rows = ly::openReceipts(c, QStringLiteral("C001"));
        if (goods.rows.isEmpty() || money.rows.isEmpty())
            return {};
        const int g = pick(goods.rows.size()), m = pick(money.rows.size());
        Decimal amount = goods.rows[g].limit.abs();
        if (money.rows[m].limit.abs() < amount)
            amount = money.rows[m].limit.abs();
        if (chance(40))
            amount = (amount / Decimal(2)).rounded(2);
        if (amount.isZero() || goods.rows[g].limit.sign() < 0)
            return {};
        goods.enterAmount(g, amount.toString());
        money.enterAmount(m, amount.toString());
        return QStringLiteral("write-off of ") + amount.toString() + QStringLiteral(": ") +
               said(ly::WriteOffPosting(c, writeOffContext()).post(QStringLiteral("C001"), goods, money));
    }

    // ---------------------------------------------------------------- purchase chain

    QString newPurchaseOrder(Connection &c)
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
        const QStringList materials = chance(50) ? QStringList{QStringLiteral("M1"), QStringLiteral("M2")}
                                                 : QStringList{chance(50) ? QStringLiteral("M1") : QStringLiteral("M2")};
        for (const QString &m : materials) {
            ly::PurchaseOrderLine l;
            l.setCell(u"001", m);
            l.Cess = QStringLiteral("13");
            l.setCell(u"005", QStringLiteral("10"));
            l.setCell(u"006", QStringLiteral("11.3"));
            ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
            d.lines.append(l);
        }
        const BillOutcome o = noted(ly::PurchaseOrderStore(c, purchaseContext()).save(d, ly::SaveMode::New, {}));
        return o ? QStringLiteral("purchase order %1 saved").arg(d.id) : QStringLiteral("purchase order save: ") + said(o);
    }
    QString purchaseOrderState(Connection &c, bool audit)
    {
        const long long id = any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain ORDER BY OrderFormMainID"));
        if (id == 0)
            return {};
        ly::PurchaseOrderActions a(c, purchaseContext());
        return QStringLiteral("purchase order %1 %2: ").arg(id).arg(audit ? "audit" : "unaudit") +
               said(audit ? a.audit(id) : a.unaudit(id));
    }
    QString editPurchaseOrder(Connection &c)
    {
        const long long id = any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE Checker = '' "
                                                   "ORDER BY OrderFormMainID"));
        if (id == 0)
            return {};
        ly::PurchaseOrderStore s(c, purchaseContext());
        std::optional<ly::PurchaseOrderDraft> d = s.load(id);
        if (!d)
            return QStringLiteral("purchase order %1 gone").arg(id);
        std::reverse(d->lines.begin(), d->lines.end());
        return QStringLiteral("purchase order %1 edit: ").arg(id) + said(s.save(*d, ly::SaveMode::Edit, {}));
    }
    long long anyAuditedPurchaseOrder(Connection &c)
    {
        return any(c, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE Checker <> '' "
                                     "ORDER BY OrderFormMainID"));
    }

    QString fillNotice(Connection &c, Pending &p)
    {
        const long long order = anyAuditedPurchaseOrder(c);
        if (order == 0)
            return {};
        ly::ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-15"));
        d.header.set(ly::RnFieldOrder, QStringLiteral("PO"), QString::number(order));
        d.header.set(ly::RnFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        if (!ly::ReceiptNoticeStore(c, noticeContext()).fillFromOrder(d))
            return QStringLiteral("notice fill from order %1 refused").arg(order);
        for (ly::ReceiptNoticeLine &l : d.lines) {
            const Decimal q = partOf(Decimal::fromString(l.cell(u"006")));
            l.setCell(u"006", q.toString());
            l.setCell(u"008", (q * Decimal::fromString(l.cell(u"007"))).rounded(2).toString());
            if (retyped())
                l.setCell(u"001", otherMaterial(l.material()));
        }
        p.notice = d;
        return QStringLiteral("notice filled from purchase order %1").arg(order);
    }
    QString saveNotice(Connection &c, Pending &p)
    {
        if (!p.notice)
            return {};
        ly::ReceiptNoticeDraft d = *p.notice;
        p.notice.reset();
        const BillOutcome o = noted(ly::ReceiptNoticeStore(c, noticeContext()).save(d, ly::SaveMode::New, {}));
        return o ? QStringLiteral("notice %1 saved").arg(d.id) : QStringLiteral("notice save: ") + said(o);
    }
    QString noticeAction(Connection &c, int what)
    {
        const long long id = any(c, QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain WHERE BillCode = '1104' %1 "
                                                   "ORDER BY PurReciptMainID")
                                        .arg(what == 0   ? QStringLiteral("AND Checker = ''")
                                             : what == 1 ? QStringLiteral("AND Checker <> ''")
                                                         : QString()));
        if (id == 0)
            return {};
        ly::ReceiptNoticeStore s(c, noticeContext());
        const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
        return QStringLiteral("notice %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    QString fillReceipt(Connection &c, Pending &p)
    {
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
            l.price = Decimal(3);
            l.money = (l.quantity * l.price).rounded(2);
            if (retyped())
                l.material = otherMaterial(l.material);
        }
        p.receipt = d;
        return QStringLiteral("receipt filled from notice %1").arg(notice);
    }
    QString saveReceipt(Connection &c, Pending &p)
    {
        if (!p.receipt)
            return {};
        ly::StockInDraft d = *p.receipt;
        p.receipt.reset();
        ly::StockInStore s(c, warehouseContext());
        const BillOutcome o = noted(s.save(d));
        if (!o)
            return QStringLiteral("receipt save: ") + said(o);
        // Mostly audited at once, so that settlements find receipts.
        return QStringLiteral("receipt %1 saved").arg(d.id) +
               (chance(60) ? QStringLiteral(", audit: ") + said(s.audit(d.id)) : QString());
    }
    QString receiptAction(Connection &c, int what)
    {
        const long long id = any(c, QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1201' %1 "
                                                   "ORDER BY InOutMainID")
                                        .arg(what == 0   ? QStringLiteral("AND KFChecker = ''")
                                             : what == 1 ? QStringLiteral("AND KFChecker <> ''")
                                                         : QString()));
        if (id == 0)
            return {};
        ly::StockInStore s(c, warehouseContext());
        const BillOutcome o = noted(what == 0 ? s.audit(id) : what == 1 ? s.unaudit(id) : s.remove(id));
        return QStringLiteral("receipt %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    QString fillPurchaseInvoice(Connection &c, Pending &p)
    {
        const long long order = anyAuditedPurchaseOrder(c);
        if (order == 0)
            return {};
        ly::PurchaseInvoiceDraft d;
        d.InvoiceType = kPurchaseInvoiceKind;
        ly::PurchaseInvoiceHeader &h = d.header;
        h.set(ly::IvFieldDate, QStringLiteral("2024-04-15"));
        h.set(ly::IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        h.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
        h.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
        h.set(ly::IvFieldMaker, QStringLiteral("张经理"));
        h.set(ly::IvFieldOrder, QString(), QString::number(order));
        if (!ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).fillFromOrder(d))
            return QStringLiteral("purchase invoice fill from order %1 refused").arg(order);
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kPurchaseInvoiceKind);
        for (ly::PurchaseInvoiceLine &l : d.lines) {
            const Decimal q = partOf(Decimal::fromString(l.cell(k.quantity)));
            l.setCell(k.quantity, q.toString());
            ly::checkPurchaseInvoiceNumberCell(l, kPurchaseInvoiceKind, k.quantity, 4, 2);
            if (retyped())
                l.setCell(u"001", otherMaterial(l.material()));
        }
        p.purchaseInvoice = d;
        return QStringLiteral("purchase invoice filled from order %1").arg(order);
    }
    QString savePurchaseInvoice(Connection &c, Pending &p)
    {
        if (!p.purchaseInvoice)
            return {};
        ly::PurchaseInvoiceDraft d = *p.purchaseInvoice;
        p.purchaseInvoice.reset();
        const BillOutcome o =
            noted(ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).save(d, ly::SaveMode::New, {}));
        if (!o)
            return QStringLiteral("purchase invoice save: ") + said(o);
        const QString right = QString::fromUtf16(ly::purchaseInvoiceKind(kPurchaseInvoiceKind)->auditRight);
        return QStringLiteral("purchase invoice %1 saved").arg(d.id) +
               (chance(60) ? QStringLiteral(", audit: ") +
                                 said(ly::PurchaseInvoiceActions(c, purchaseInvoiceContext()).audit(d.id, right))
                           : QString());
    }
    QString purchaseInvoiceAction(Connection &c, int what)
    {
        const long long id = any(c, QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain %1 ORDER BY InvoiceMainID")
                                        .arg(what == 0   ? QStringLiteral("WHERE Checker = ''")
                                             : what == 1 ? QStringLiteral("WHERE Checker <> ''")
                                                         : QString()));
        if (id == 0)
            return {};
        const QString right = QString::fromUtf16(ly::purchaseInvoiceKind(kPurchaseInvoiceKind)->auditRight);
        ly::PurchaseInvoiceActions a(c, purchaseInvoiceContext());
        const BillOutcome o = noted(what == 0   ? a.audit(id, right)
                              : what == 1 ? a.unaudit(id, right)
                                          : ly::PurchaseInvoiceStore(c, purchaseInvoiceContext()).remove(id));
        return QStringLiteral("purchase invoice %1 %2: ").arg(id).arg(what == 0 ? "audit" : what == 1 ? "unaudit" : "delete") +
               said(o);
    }

    // The costing columns of every receipt line and the settlement columns
    // of every invoice line, keyed by line.
    std::map<QString, QString> costing(Connection &c)
    {
        const UnrecordedPart own;
        std::map<QString, QString> out;
        const auto add = [&](const QString &prefix, const QString &sql) {
            const RecordSet rs = c.query(sql);
            for (int i = 0; i < rs.recordCount(); ++i) {
                QStringList v;
                for (int col = 2; col < rs.fieldCount(); ++col)
                    v << rs.text(i, col);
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
    QString settle(Connection &c)
    {
        const std::map<QString, QString> before = costing(c);
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, settlementContext()).run({});
        const std::map<QString, QString> after = costing(c);
        for (const auto &[k, v] : before) {
            const auto it = after.find(k);
            if (it != after.end() && it->second != v && !beforeSettled_.count(k) && !rng)
                beforeSettled_[k] = v;
        }
        return QStringLiteral("settlement: %1 (%2 settled)").arg(said(r.outcome)).arg(r.settledInvoices);
    }
    QString deleteSettlement(Connection &c, long long bill = 0)
    {
        if (bill == 0)
            bill = any(c, QStringLiteral("SELECT BalanceMainID FROM Kf_BalanceMain ORDER BY BalanceMainID"));
        if (bill == 0)
            return {};
        const BillOutcome o = noted(ly::SettlementBillActions(c, settlementContext()).remove(bill));
        return QStringLiteral("settlement %1 delete: ").arg(bill) + said(o);
    }

    // ---------------------------------------------------------------- April's month-ends

    // The months before April closed in every module and the warehouse
    // initialisation done, so that April's closes may go through.
    void openMonthEnds()
    {
        monthEnds_ = true;
        if (!periodMessages_)
            periodMessages_ = std::make_unique<PeriodMessages>();
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1, xsjzbz = 1, cgjzbz = 1 "
                                      "WHERE KjYear = 2024 AND Period < 4"));
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
    }
    // The warehouse's close of April (warehouse 01, all there is) or its
    // undo, in a transaction of its own as the close window runs it.
    static QString warehouseMonthEnd(Connection &c, bool close)
    {
        try {
            ly::Transaction t(c);
            const ly::StockPeriod april{2024, 4};
            if (close)
                ly::closeWarehouseMonth(c, QStringLiteral("张经理"), april, QStringLiteral("01"));
            else
                ly::undoWarehouseMonth(c, QStringLiteral("张经理"), april, QStringLiteral("01"));
            t.commit();
            stepWrote = true;
        } catch (const std::exception &e) {
            return ly::documentFailureMessage(e, close ? ly::kMonthCloseFailed : ly::kMonthUndoFailed) + u' ' +
                   QString::fromUtf8(e.what());
        }
        return close ? ly::kMonthCloseDone : ly::kMonthUndoDone;
    }
    // A close, or mostly an undo (so that April is open most of the run),
    // of one of the modules, drawn at random.
    QString monthEnd(Connection &c)
    {
        const int what = pick(9);
        const bool close = what % 3 == 0;
        ly::LoginContext login;
        login.Str_OperatorName = QStringLiteral("张经理");
        login.Dat_BusinessDate = QDate(2024, 4, 30);
        const ly::CalendarRow april{2024, 4};
        if (what < 3)
            return QStringLiteral("warehouse month-end %1: ").arg(close ? "close" : "undo") + warehouseMonthEnd(c, close);
        const ly::SalesMonthCloseRules sales(close);
        const ly::PurchaseMonthCloseRules purchase;
        const ly::MonthCloseRules &rules = what < 6 ? static_cast<const ly::MonthCloseRules &>(sales) : purchase;
        const BillOutcome o = close ? ly::runMonthClose(c, rules, april, login) : ly::runMonthUndo(c, rules, april);
        return QStringLiteral("%1 month-end %2: ").arg(what < 6 ? "sales" : "purchase", close ? "close" : "undo") +
               said(o);
    }

    // One step of workstation `ws`: an action drawn from the whole table.
    QString step(Connection &c, Pending &p)
    {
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
        if (chance(40))
            for (int i = 0, from = pick(int(saves.size())); i < int(saves.size()); ++i)
                if (QString told = saves[std::size_t((from + i) % saves.size())](); !told.isEmpty())
                    return told;
        const auto fillThenMaybeSave = [&](QString filled, const Action &save) {
            if (filled.isEmpty() || !chance(60))
                return filled;
            const QString saved = save();
            return saved.isEmpty() ? filled : filled + QStringLiteral(" / ") + saved;
        };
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
        return actions[std::size_t(pick(int(actions.size())))]();
    }

    // ---------------------------------------------------------------- invariants

    // Each running total against the sum of the documents naming its line;
    // the names of those that differ, with both sides.
    QStringList broken()
    {
        Connection &c = conn();
        QStringList out;
        const auto expect = [&](const char *name, const Totals &kept, const Totals &documents) {
            if (kept == documents)
                return;
            QStringList diff;
            std::set<QString> keys;
            for (const auto &[k, v] : kept)
                keys.insert(k);
            for (const auto &[k, v] : documents)
                keys.insert(k);
            for (const QString &k : keys) {
                const QString a = kept.count(k) ? kept.at(k) : QStringLiteral("0");
                const QString b = documents.count(k) ? documents.at(k) : QStringLiteral("0");
                if (a != b)
                    diff << k + QStringLiteral(": kept ") + a + QStringLiteral(", documents ") + b;
            }
            out << QString::fromLatin1(name) + QStringLiteral(" (") + diff.join(QStringLiteral("; ")) + u')';
        };
        const auto merge = [](Totals a, const Totals &b) {
            std::map<QString, Decimal> m;
            for (const auto &[k, v] : a)
                m[k] += Decimal::fromString(v);
            for (const auto &[k, v] : b)
                m[k] += Decimal::fromString(v);
            Totals out;
            for (const auto &[k, v] : m)
                if (!v.isZero())
                    out[k] = v.toString();
            return out;
        };

        // Sales order lines: delivered = audited deliveries less audited
        // returns of their lines; invoiced = audited invoices' links.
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
        expect("order line InvoiceQuantity",
               sums(c, QStringLiteral("SELECT OrderBillMainId, OrderBillSubId, InvoiceQuantity FROM XS_OrderBillSub")),
               sums(c, QStringLiteral("SELECT dm.OrderBillMainID, d.OrderBillSubId, k.Quantity FROM Xs_Invoice_Consign k "
                                      "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = k.InvoiceBillMainID "
                                      "JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = k.ConsignBillMainID "
                                      "AND d.ConsignBillSubID = k.ConsignBillSubID "
                                      "JOIN Xs_ConsignBillMain dm ON dm.ConsignBillMainID = d.ConsignBillMainID "
                                      "WHERE i.Checker <> '' AND COALESCE(dm.OrderBillMainID, 0) <> 0")));

        // Delivery lines: issued = the issues' lines (posted at save) in
        // sales units; invoiced = audited invoices' links; written off = the
        // write-offs' goods rows.
        expect("delivery line EmergeQuantity",
               sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub")),
               convertedSums(c,
                             QStringLiteral("SELECT m.ConsignBillID, s.ConsignBillSubID, s.MNumber, s.FactIssueQuan "
                                            "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                            "WHERE m.BillCode = '1205' AND m.ConsignBillID <> 0"),
                             [&](const Decimal &q, const QString &m) {
                                 return ly::ConvertSalesQty(c, q, m, ly::UnitDirection::FromStockUnits).rounded(6);
                             }));
        expect("delivery line InvQuantity",
               sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, InvQuantity FROM Xs_ConsignBillSub")),
               sums(c, QStringLiteral("SELECT k.ConsignBillMainID, k.ConsignBillSubID, k.Quantity FROM Xs_Invoice_Consign k "
                                      "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = k.InvoiceBillMainID "
                                      "WHERE i.Checker <> ''")));
        expect("delivery line CapReturnMoney",
               sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, CapReturnMoney FROM Xs_ConsignBillSub")),
               sums(c, QStringLiteral("SELECT billid, ConsignBillSubID, CapitalUsedMoney FROM Xs_MoneyWare WHERE billtype = 1")));
        expect("receipt CapitalRemainMoney",
               sums(c, QStringLiteral("SELECT ReturnMoneyID, CapitalRemainMoney FROM Xs_ReturnMoney")),
               merge(sums(c, QStringLiteral("SELECT ReturnMoneyID, CapitalReturnMoney FROM Xs_ReturnMoney")),
                     sums(c, QStringLiteral("SELECT billid, -CapitalUsedMoney FROM Xs_MoneyWare WHERE billtype = 0"))));
        // Nothing issued or invoiced beyond what a line delivered.
        expect("delivery line issued beyond delivered", {},
               sums(c, QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub "
                                      "WHERE ABS(EmergeQuantity) > ABS(quantity)")));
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
        QStringList selects;
        for (const auto &[name, sql] : links)
            selects << QString::fromLatin1(sql);
        const Totals mismatched = sums(c, selects.join(QStringLiteral(" UNION ALL ")));
        for (const auto &[name, sql] : links) {
            const QString prefix = QString::fromLatin1(name).toUpper() + u'|';
            Totals of;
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
        expect("purchase order line AddupInvoiceQuan",
               sums(c, QStringLiteral("SELECT OrderFormMainID, OrderFormSubID, AddupInvoiceQuan FROM Cg_OrderFormSub")),
               sums(c, QStringLiteral("SELECT s.OrderFormMainID, s.OrderFormSubID, s.Quantity FROM Cg_InvoiceSub s "
                                      "JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
                                      "WHERE m.Checker <> '' AND s.OrderFormMainID IS NOT NULL")));
        const auto toStock = [&](const Decimal &q, const QString &m) {
            return ly::ConvertPurchaseQty(c, q, m, ly::UnitDirection::ToStockUnits);
        };
        expect("material speakquan", sums(c, QStringLiteral("SELECT MNumber, speakquan FROM gy_material")),
               merge(convertedSums(c,
                                   QStringLiteral("SELECT s.MNumber, s.MNumber, s.Quantity FROM Cg_OrderFormSub s "
                                                  "JOIN Cg_OrderFormMain m ON m.OrderFormMainID = s.OrderFormMainID "
                                                  "WHERE m.Checker <> ''"),
                                   toStock),
                     convertedSums(c,
                                   QStringLiteral("SELECT s.MNumber, s.MNumber, -s.Quantity FROM Cg_PurReciptSub s "
                                                  "JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
                                                  "WHERE m.Checker <> '' AND m.OrderFormMainID IS NOT NULL"),
                                   toStock)));
        // Notice lines: received = the receipts' lines (posted at save), in
        // purchase units.
        expect("notice line factreceiptquan",
               sums(c, QStringLiteral("SELECT PurReciptMainID, PurReciptSubID, factreceiptquan FROM Cg_PurReciptSub")),
               convertedSums(c,
                             QStringLiteral("SELECT m.ReceiptID, s.ReceiptSubID, s.MNumber, s.FactReceiptQuan "
                                            "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                            "WHERE m.BillCode = '1201' AND m.ReceiptID <> 0"),
                             [&](const Decimal &q, const QString &m) {
                                 return ly::ConvertPurchaseQty(c, q, m, ly::UnitDirection::FromStockUnits).rounded(6);
                             }));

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
        const QString signedQuantity =
            QStringLiteral("CASE WHEN m.BillCode = '1201' THEN s.FactReceiptQuan ELSE -s.FactIssueQuan END");
        expect("stock on hand",
               sums(c, QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan")),
               sums(c, QStringLiteral("SELECT m.WhCode, COALESCE(s.MArea, ''), s.MNumber, COALESCE(s.BatchNum, ''), ") +
                           signedQuantity + u' ' + moved));
        expect("material NowStorage", sums(c, QStringLiteral("SELECT MNumber, NowStorage FROM gy_material")),
               sums(c, QStringLiteral("SELECT s.MNumber, ") + signedQuantity + u' ' + moved));

        // April's warehouse close: while April is closed its ledger holds
        // what April's documents moved, May starts from that, and every
        // document of April carries the close's mark; once undone, none of
        // it is left. A close that missed a document committed before it
        // (or counted one that waited for it) shows here.
        const bool aprilClosed =
            c.scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4")).toInt() != 0;
        const QString april = QStringLiteral(" AND m.kjYear = 2024 AND m.Period = 4");
        const Totals aprilMoved = sums(
            c, QStringLiteral("SELECT m.WhCode, s.MNumber, CASE WHEN m.BillCode = '1201' THEN 'in' ELSE 'out' END, "
                              "CASE WHEN m.BillCode = '1201' THEN s.FactReceiptQuan ELSE s.FactIssueQuan END ") +
                   moved + april);
        expect("April's stock ledger",
               sums(c, QStringLiteral("SELECT WhCode, MNumber, 'in', ReceiptQuan FROM KF_Ledger WHERE KjYear = 2024 "
                                      "AND Period = 4 UNION ALL SELECT WhCode, MNumber, 'out', IssueQuan FROM KF_Ledger "
                                      "WHERE KjYear = 2024 AND Period = 4")),
               aprilClosed ? aprilMoved : Totals{});
        expect("May's start rows",
               sums(c, QStringLiteral("SELECT WhCode, MNumber, StartQuan FROM KF_Ledger WHERE KjYear = 2024 AND Period = 5")),
               aprilClosed ? sums(c, QStringLiteral("SELECT m.WhCode, s.MNumber, ") + signedQuantity + u' ' + moved + april)
                           : Totals{});
        expect("April's documents without the close's mark", {},
               sums(c, QStringLiteral("SELECT InOutMainID, 1 FROM Gy_InOutMain WHERE kjYear = 2024 AND Period = 4 "
                                      "AND CheckFlag <> ?"),
                    {aprilClosed ? 1 : 0}));
        return out;
    }

    // Deletes every settlement bill; each line a settlement changed must
    // then stand as it did before it was settled (as remembered by the runs
    // of one thread), and no receipt line is left dated as settled.
    QStringList unsettleAll()
    {
        Connection &c = conn();
        QStringList out;
        const RecordSet bills = c.query(QStringLiteral("SELECT BalanceMainID FROM Kf_BalanceMain ORDER BY BalanceMainID"));
        for (int i = 0; i < bills.recordCount(); ++i) {
            const QString told = deleteSettlement(c, bills.dec(i, 0).toString().toLongLong());
            log_ << QStringLiteral("end: ") + told;
            if (!told.endsWith(QStringLiteral(": done")) && !told.contains(QStringLiteral("完毕")))
                out << told;
        }
        const std::map<QString, QString> now = costing(c);
        for (const auto &[k, v] : beforeSettled_) {
            const auto it = now.find(k);
            if (it != now.end() && it->second != v)
                out << QStringLiteral("%1 after every settlement deleted: %2, before settling: %3").arg(k, it->second, v);
        }
        const RecordSet dated = c.query(QStringLiteral("SELECT InOutMainID, InOutSubID FROM Gy_InoutSub "
                                                       "WHERE BalanceDate IS NOT NULL"));
        for (int i = 0; i < dated.recordCount(); ++i)
            out << QStringLiteral("receipt line %1|%2 still dated as settled after every settlement deleted")
                       .arg(dated.text(i, 0), dated.text(i, 1));
        return out;
    }

    // A thread's own generator; the fixture's one when none.
    static thread_local std::mt19937 *rng;
    std::mt19937 rng_;
    bool monthEnds_ = false;
    std::unique_ptr<PeriodMessages> periodMessages_;

    void TearDown() override
    {
        if (periodMessages_)
            for (const QString &t : periodMessages_->unexpected())
                ADD_FAILURE() << "told during the month-ends: " << t.toStdString();
        // Before the fixture's responder goes, whose place it took.
        periodMessages_.reset();
        ChainDbTest::TearDown();
    }
    QStringList log_;
    std::map<QString, QString> beforeSettled_;
};

thread_local std::mt19937 *ChainRun::rng = nullptr;

// Two workstations, each with a connection of its own, take turns at whole
// store calls: fills kept open across the other's actions, saves, audits,
// unaudits, receipts and deletes of every document of both chains. After
// every step each running total equals what the stored documents naming its
// line add up to, and stock equals its rebuild from the warehouse lines; at
// the end deleting every settlement puts each receipt line's costing back as
// it was before it was settled.
class DbChainInvariants : public ChainRun, public ::testing::WithParamInterface<Sequence> {
protected:
    void SetUp() override
    {
        ChainRun::SetUp();
        if (HasFatalFailure())
            return;
        second_ = openSecond();
        rng_.seed(GetParam().seed);
        if (GetParam().monthEnds)
            openMonthEnds();
    }
    void TearDown() override
    {
        second_.reset();
        ChainRun::TearDown();
    }
    Connection &on(int ws) { return ws == 0 ? conn() : *second_; }

    std::unique_ptr<Connection> second_;
    Pending pending_[2];
};

TEST_P(DbChainInvariants, EveryRunningTotalStockAndSettlementAddUpAfterEveryStep)
{
    std::set<QString> reported;
    for (int n = 1; n <= GetParam().steps; ++n) {
        const int ws = pick(2);
        QString told;
        stepWrote = false;
        try {
            told = step(on(ws), pending_[ws]);
        } catch (const std::exception &e) {
            told = QStringLiteral("exception: ") + QString::fromUtf8(e.what());
            ADD_FAILURE() << "step " << n << " threw: " << e.what();
        }
        if (told.isEmpty())
            continue;
        log_ << QStringLiteral("%1 ws%2 %3").arg(n).arg(ws + 1).arg(told);
        EXPECT_FALSE(genericFailure(told)) << "step " << n << ": " << told.toStdString();
        // A refusal writes nothing: the totals are checked again after the
        // next step that went through (and at the end) all the same.
        if (!stepWrote)
            continue;
        for (const QString &b : broken()) {
            const QString name = b.left(b.indexOf(u'('));
            if (reported.insert(name).second)
                ADD_FAILURE() << "seed " << GetParam().seed << ", after step " << n << ": " << b.toStdString()
                              << "\nsteps:\n"
                              << log_.join(u'\n').toStdString();
        }
    }
    for (const QString &b : unsettleAll())
        ADD_FAILURE() << "seed " << GetParam().seed << ": " << b.toStdString() << "\nsteps:\n"
                      << log_.join(u'\n').toStdString();
    for (const QString &b : broken()) {
        const QString name = b.left(b.indexOf(u'('));
        if (reported.insert(name).second)
            ADD_FAILURE() << "seed " << GetParam().seed << ", after deleting the settlements: " << b.toStdString();
    }
    if (::testing::Test::HasFailure() || qEnvironmentVariableIsSet("LANYUE_CHAIN_LOG"))
        std::cout << log_.join(u'\n').toStdString() << "\nshown: " << ui->texts().join(u'\n').toStdString() << std::endl;
}

// Seed 43 audits a blue invoice that took in a return line.
INSTANTIATE_TEST_SUITE_P(Seeds, DbChainInvariants,
                         ::testing::Values(Sequence{18, 150}, Sequence{25, 280}, Sequence{46, 160}, Sequence{67, 185}, Sequence{108, 150},
                                           Sequence{75, 435}, Sequence{43, 165}, Sequence{31, 300, true}, Sequence{52, 300, true}),
                         [](const ::testing::TestParamInfo<Sequence> &i) {
                             return "seed" + std::to_string(i.param.seed) + (i.param.monthEnds ? "WithMonthEnds" : "");
                         });

// The same actions from two workstations at the same moment, each a thread
// with a connection of its own: whatever the interleaving within the
// statements, every action ends in a message (busy is one), and once both
// are done every total, stock and settlement adds up as above.
class DbChainRace : public ChainRun {};

TEST_F(DbChainRace, TwoWorkstationsAtOnceLeaveEveryTotalAddingUp)
{
    for (const Sequence run : {Sequence{8, 120}, Sequence{13, 120, true}}) {
        SCOPED_TRACE(run.seed);
        if (run.monthEnds)
            openMonthEnds();
        const long long deadlocksBefore = deadlocksDetected(conn());
        QStringList logs[2], failures[2];
        const QStringList threw = runOnWorkstations(params(), 2, [&](Connection &c, int ws) {
            std::mt19937 own(run.seed * 2 + unsigned(ws));
            rng = &own;
            Pending p;
            for (int n = 1; n <= run.steps; ++n) {
                QString told;
                try {
                    told = step(c, p);
                } catch (const std::exception &e) {
                    failures[ws] << QStringLiteral("step %1 threw: ").arg(n) + QString::fromUtf8(e.what());
                }
                if (told.isEmpty())
                    continue;
                logs[ws] << QStringLiteral("%1 ws%2 %3").arg(n).arg(ws + 1).arg(told);
                if (genericFailure(told))
                    failures[ws] << QStringLiteral("step %1: ").arg(n) + told;
            }
            rng = nullptr;
        });
        EXPECT_EQ(threw, QStringList());
        const auto bothLogs = [&] {
            return (QStringList{QStringLiteral("ws1:")} + logs[0] + QStringList{QStringLiteral("ws2:")} + logs[1])
                .join(u'\n')
                .toStdString();
        };
        // Waiting for each other is fine; a deadlock the server had to break
        // is a lock order broken somewhere.
        EXPECT_EQ(deadlocksDetected(conn()), deadlocksBefore) << bothLogs();
        for (const QStringList &f : failures)
            EXPECT_EQ(f, QStringList()) << bothLogs();
        std::set<QString> reported;
        for (const QString &b : broken()) {
            reported.insert(b.left(b.indexOf(u'(')));
            ADD_FAILURE() << "seed " << run.seed << ", both done: " << b.toStdString() << "\n" << bothLogs();
        }
        for (const QString &b : unsettleAll())
            ADD_FAILURE() << "seed " << run.seed << ": " << b.toStdString() << "\n" << bothLogs();
        for (const QString &b : broken())
            if (reported.insert(b.left(b.indexOf(u'('))).second)
                ADD_FAILURE() << "seed " << run.seed << ", after deleting the settlements: " << b.toStdString();
    }
}

// Every statement of the documents of both chains, from the sales order to
// the settlement and back (fills, saves, audits, a cash sale's audit and
// unaudit, receipts, write-offs, unaudits and deletes), on an account set
// with five years of calendar before this one, reads the documents, lines,
// links and ledgers through an index: none grows with the years behind it.
class DbChainPlans : public ChainRun {};

TEST_F(DbChainPlans, NoDocumentActionReadsAGrowingTableWhole)
{
    rng_.seed(7);
    for (int year = 2019; year <= 2023; ++year)
        ly::ensureAccountingCalendar(conn(), year);
    Connection &c = conn();
    Pending p;
    QStringList log;
    const auto run = [&](const QString &told) {
        if (!told.isEmpty())
            log << told;
    };
    const auto cashInvoice = [&] {
        run(fillInvoice(c, p));
        if (p.invoice)
            p.invoice->header.credit = false;
        run(saveInvoice(c, p));
    };
    {
        StatementRecorder recorder(c);
        run(newSalesOrder(c));
        run(salesOrderState(c, true));
        run(editSalesOrder(c));
        run(newSalesOrder(c));
        run(salesOrderState(c, true));
        run(fillDelivery(c, p));
        run(saveDelivery(c, p));
        run(deliveryAction(c, 0));
        run(receiveDelivery(c));
        run(fillIssue(c, p));
        run(saveIssue(c, p));
        run(issueAction(c, 3));
        run(issueAction(c, 0));
        cashInvoice();
        run(invoiceAction(c, 0));
        run(invoiceAction(c, 1));
        run(invoiceAction(c, 0));
        run(fillReturn(c, p));
        run(saveReturn(c, p));
        run(returnAction(c, 0));
        run(newMoneyReceipt(c));
        run(writeOff(c));
        run(newPurchaseOrder(c));
        run(purchaseOrderState(c, true));
        run(editPurchaseOrder(c));
        run(newPurchaseOrder(c));
        run(purchaseOrderState(c, true));
        run(fillNotice(c, p));
        run(saveNotice(c, p));
        run(noticeAction(c, 0));
        run(fillReceipt(c, p));
        run(saveReceipt(c, p));
        run(receiptAction(c, 0));
        run(fillPurchaseInvoice(c, p));
        run(savePurchaseInvoice(c, p));
        run(purchaseInvoiceAction(c, 0));
        run(settle(c));
        run(deleteSettlement(c));
        for (int what : {1, 2}) {
            run(purchaseInvoiceAction(c, what));
            run(receiptAction(c, what));
            run(noticeAction(c, what));
            run(returnAction(c, what));
            run(invoiceAction(c, what));
            run(issueAction(c, what));
            run(deliveryAction(c, what));
        }
        run(purchaseOrderState(c, false));
        run(salesOrderState(c, false));
        const std::unique_ptr<Connection> explainer = openSecond();
        for (const QString &scan : planScans(*explainer, recorder.statements()))
            ADD_FAILURE() << scan.toStdString();
        EXPECT_GT(recorder.statements().size(), 200) << log.join(u'\n').toStdString();
    }
    if (::testing::Test::HasFailure())
        std::cout << log.join(u'\n').toStdString() << std::endl;
}
