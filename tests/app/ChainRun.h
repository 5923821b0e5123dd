#pragma once
#include "app/ChainFixture.h"
#include "sales/invoices/Invoice.h"
#include "sales/returns/SalesReturn.h"
#include "support/PlanCheck.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/stock-in/StockInStore.h"

#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

// What a workstation's window holds between its fill and its save: the
// other workstation may act on the source in between.
struct Pending {
    std::optional<ly::DeliveryDraft> delivery;
    std::optional<ly::SellOutDraft> issue;
    std::optional<ly::InvoiceDraft> invoice;
    std::optional<ly::InvoiceDraft> redInvoice;
    std::optional<ly::ReturnDraft> salesReturn;
    std::optional<ly::ReceiptNoticeDraft> notice;
    std::optional<ly::StockInDraft> receipt;
    std::optional<ly::PurchaseInvoiceDraft> purchaseInvoice;
};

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

// Random actions of a workstation on both chains, drawn from a seeded
// generator (each thread of a workstation draws from its own), and the
// checks of what they leave behind.
class ChainRun : public ChainDbTest {
protected:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng ? *rng : rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    // A random id among the rows of `sql` (one id column), 0 when none.
    long long any(ly::Connection &c, const QString &sql)
    {
        const UnrecordedPart own;
        const ly::RecordSet rs = c.query(sql);
        if (rs.recordCount() == 0)
            return 0;
        return rs.dec(pick(rs.recordCount()), 0).toString().toLongLong();
    }
    // A quantity of `whole` the operator might type instead: mostly all of
    // it, else a part in steps of a quarter (exact in every unit here).
    ly::Decimal partOf(const ly::Decimal &whole)
    {
        if (whole.sign() <= 0 || chance(60))
            return whole;
        const ly::Decimal quarters = (whole * ly::Decimal(4)).rounded(0);
        const int n = quarters.toString().toInt();
        if (n <= 1)
            return whole;
        return (ly::Decimal(1 + pick(n - 1)) / ly::Decimal(4)).rounded(2);
    }

    // Now and then the operator types the other material over a copied line.
    bool retyped() { return chance(8); }
    static QString otherMaterial(const QString &m)
    {
        return m.trimmed().compare(u"M1", Qt::CaseInsensitive) == 0 ? QStringLiteral("M2") : QStringLiteral("M1");
    }

    // ---------------------------------------------------------------- sales chain

    QString newSalesOrder(ly::Connection &c);
    QString salesOrderState(ly::Connection &c, bool audit);
    QString editSalesOrder(ly::Connection &c);
    QString fillDelivery(ly::Connection &c, Pending &p);
    QString saveDelivery(ly::Connection &c, Pending &p);
    long long anyDelivery(ly::Connection &c, const char *where);
    QString deliveryAction(ly::Connection &c, int what);
    QString receiveDelivery(ly::Connection &c);
    QString fillIssue(ly::Connection &c, Pending &p);
    QString saveIssue(ly::Connection &c, Pending &p);
    QString issueAction(ly::Connection &c, int what);
    QString fillInvoice(ly::Connection &c, Pending &p);
    QString saveInvoice(ly::Connection &c, Pending &p);
    QString invoiceAction(ly::Connection &c, int what);
    QString fillReturn(ly::Connection &c, Pending &p);
    QString saveReturn(ly::Connection &c, Pending &p);
    QString returnAction(ly::Connection &c, int what);
    QString newMoneyReceipt(ly::Connection &c);
    QString writeOff(ly::Connection &c);

    // ---------------------------------------------------------------- one order, both colours of invoice

    // An audited order of M1 and M2, `quantity` of each, that the steps below work on.
    long long auditedSalesOrder(ly::Connection &c, const char *quantity);
    // A delivery of a few of what the order has open, cash or credit.
    QString fillSmallDelivery(ly::Connection &c, Pending &p);
    // A blue invoice of an audited delivery (and now and then of a return),
    // cash or credit as its delivery was sold.
    QString fillBlueInvoice(ly::Connection &c, Pending &p);
    // A blue invoice (ReturnFlag 0) or a red one of a return: 0 audit, 1
    // unaudit, 2 void, 3 delete.
    QString blueInvoiceAction(ly::Connection &c, int what);
    QString fillRedInvoice(ly::Connection &c, Pending &p);
    QString saveRedInvoice(ly::Connection &c, Pending &p);
    QString redInvoiceAction(ly::Connection &c, int what);
    // One step of a workstation on that order alone.
    QString oneOrderStep(ly::Connection &c, Pending &p);

    // ---------------------------------------------------------------- purchase chain

    QString newPurchaseOrder(ly::Connection &c);
    QString purchaseOrderState(ly::Connection &c, bool audit);
    QString editPurchaseOrder(ly::Connection &c);
    long long anyAuditedPurchaseOrder(ly::Connection &c);
    QString fillNotice(ly::Connection &c, Pending &p);
    QString saveNotice(ly::Connection &c, Pending &p);
    QString noticeAction(ly::Connection &c, int what);
    QString fillReceipt(ly::Connection &c, Pending &p);
    QString saveReceipt(ly::Connection &c, Pending &p);
    QString receiptAction(ly::Connection &c, int what);
    QString fillPurchaseInvoice(ly::Connection &c, Pending &p);
    QString savePurchaseInvoice(ly::Connection &c, Pending &p);
    QString purchaseInvoiceAction(ly::Connection &c, int what);
    std::map<QString, QString> costing(ly::Connection &c);
    QString settle(ly::Connection &c);
    QString deleteSettlement(ly::Connection &c, long long bill = 0);

    // ---------------------------------------------------------------- April's month-ends

    void openMonthEnds();
    static QString warehouseMonthEnd(ly::Connection &c, bool close);
    QString monthEnd(ly::Connection &c);

    QString step(ly::Connection &c, Pending &p);

    // ---------------------------------------------------------------- invariants

    QStringList broken();
    QStringList unsettleAll();

    // Whether an action of this thread's current step went through.
    static thread_local bool stepWrote;
    static const ly::BillOutcome &noted(const ly::BillOutcome &o);
    static QString said(const ly::BillOutcome &o);
    // The documents an action `what` (0 audit, 1 unaudit, 2 delete) picks
    // from by their auditor column, after `lead` ("AND", "WHERE"); and the
    // action's word.
    static QString stateCondition(const char *lead, const char *checker, int what);
    static const char *actionWord(int what);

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
