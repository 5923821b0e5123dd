#include "app/ChainRun.h"

#include "app/AdminSteps.h"

#include <iostream>
#include <memory>
#include <set>
#include <string>

using ly::Connection;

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

// A refusal names what stopped the action; these are the texts a store falls
// back on when it does not know what went wrong.
bool genericFailure(const QString &message)
{
    return message.contains(QStringLiteral("未知错误")) || message.contains(QStringLiteral("出错")) ||
           message.contains(QStringLiteral("出现错误"));
}

} // namespace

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

// Two workstations at once on one order: deliveries, their receipts and
// returns, blue invoices of the deliveries and red ones of the returns,
// mostly cash, audited, unaudited, voided and deleted. Where both take the
// same rows they queue: the server never has a deadlock to break, and once
// both are done every total adds up.
class DbOneOrderRace : public ChainRun, public ::testing::WithParamInterface<unsigned> {};

TEST_P(DbOneOrderRace, TwoWorkstationsOnOneOrderNeverDeadlock)
{
    const unsigned seed = GetParam();
    auditedSalesOrder(conn(), "40");
    const long long deadlocksBefore = deadlocksDetected(conn());
    QStringList logs[2], failures[2];
    const QStringList threw = runOnWorkstations(params(), 2, [&](Connection &c, int ws) {
        std::mt19937 own(seed * 2 + unsigned(ws));
        rng = &own;
        Pending p;
        for (int n = 1; n <= 250; ++n) {
            QString told;
            try {
                told = oneOrderStep(c, p);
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
    EXPECT_EQ(deadlocksDetected(conn()), deadlocksBefore) << bothLogs();
    for (const QStringList &f : failures)
        EXPECT_EQ(f, QStringList()) << bothLogs();
    for (const QString &b : broken())
        ADD_FAILURE() << "seed " << seed << ": " << b.toStdString() << "\n" << bothLogs();
    if (qEnvironmentVariableIsSet("LANYUE_CHAIN_LOG"))
        std::cout << bothLogs() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DbOneOrderRace, ::testing::Range(1u, 17u),
                         [](const ::testing::TestParamInfo<unsigned> &i) { return "seed" + std::to_string(i.param); });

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
