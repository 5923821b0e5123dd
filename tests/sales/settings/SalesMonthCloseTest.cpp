/*
 * Exercises the sales month close and its undo against a database, both through the window's
 * buttons and by calling the stored procedures directly. A test first writes a year's flag string
 * with year(), where the character at index i belongs to period i + 1 and '1' means closed; it
 * then adds documents where needed, acts, and reads the flags back. Message boxes are met by a
 * scripted responder whose answers are queued before the action that raises them. Later tests
 * cover two concurrent closes, the marks left on documents, and an upgrade.
 */
#include "app/Dispatcher.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/settings/SalesMonthClose.h"
#include "sales/settings/SalesMonthCloseWindow.h"
#include "support/EarlierSet.h"
#include "templates/PeriodCloseFixture.h"

#include <QPushButton>
#include <functional>

using ly::ResultNo;
using ly::ResultOk;
using ly::ResultYes;
using ly::Xs_Z_MonthAccount;

namespace {

// Goes to both year() and flags(), so the tests write and read back the same set of flags.
const QString kXs = QStringLiteral("xsjzbz");

// The helpers are public because the case tables call them through a DbSalesMonthClose reference.
// Each TEST_F body belongs to a derived class, and C++ refuses protected access through a
// reference to the base.
class DbSalesMonthClose : public PeriodCloseDbTest {
public:
    // The id doubles as the document code, so ids must differ within the table. The period must be
    // 1 to 12, since it is also the month of the date. An empty checker stands for an unaudited
    // document.
    void delivery(long long id, int period, const QString &checker)
    {
        conn().execute(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, "
                                      "period, Checker) VALUES (?, ?, ?, 2024, ?, ?)"),
                       {id, QString::number(id), QDate(2024, period, 10), period, checker});
    }
    void salesInvoice(long long id, int period, const QString &checker)
    {
        conn().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, kjyear, "
                                      "period, Checker) VALUES (?, ?, ?, 2024, ?, ?)"),
                       {id, QString::number(id), QDate(2024, period, 10), period, checker});
    }
    // BlTemp picks the mode: true closes, false undoes. Call this after year() and the documents
    // are in place, because the tests expect the selected row to reflect the stored flags.
    std::unique_ptr<Xs_Z_MonthAccount> window(bool close)
    {
        auto w = std::make_unique<Xs_Z_MonthAccount>();
        w->setWindowParams({.BlTemp = close});
        return w;
    }
    void reset()
    {
        // Cases in one test share a database, so leftover documents or year rows would change the
        // next case's outcome.
        for (const char *t : {"Xs_ConsignBillMain", "Xs_InvoiceBillMain", "gy_kjrlb"})
            conn().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Destroys the old responder before the new one is built; a plain assignment would
        // construct the new one while the old was still alive.
        ui.reset();
        ui = std::make_unique<ly::ScriptedResponder>();
    }
};

} // namespace

TEST_F(DbSalesMonthClose, EachModeOpensOnItsRowFromTheStartingPeriodOn)
{
    struct Case {
        const char *name;
        QString flags;
        int begin;
        // Zero-based rows, so row 3 is period 4.
        int closeRow, undoRow;
    };
    // With periods 4 and 5 closed, the close opens on row 5 (period 6, the first open one) and the
    // undo on row 4 (period 5, the last closed). With nothing closed from period 4 on, the undo
    // falls on row 2, just before the start. A full year has no open period left, so both modes
    // stay on row 11.
    const QVector<Case> cases{
        {"starting in period 4, nothing closed", QStringLiteral("000000000000"), 4, 3, 2},
        {"periods 4 and 5 closed", QStringLiteral("000110000000"), 4, 5, 4},
        {"every period closed", QStringLiteral("111111111111"), 1, 11, 11},
        {"no starting period", QStringLiteral("110000000000"), 0, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        year(2024, c.flags, kXs, c.begin);
        EXPECT_EQ(window(true)->selectedRow(), c.closeRow);
        auto undo = window(false);
        EXPECT_EQ(undo->selectedRow(), c.undoRow);
        EXPECT_TRUE(undo->Cmd_OKAccount->isHidden());
        EXPECT_FALSE(undo->Cmd_CancelAccount->isHidden());
        EXPECT_EQ(undo->windowTitle(), QStringLiteral("恢复结帐"));
    }
}

TEST_F(DbSalesMonthClose, TheCloseChecksThePeriodsDocumentsThenAsks)
{
    struct Case {
        const char *name;
        std::function<void(DbSalesMonthClose &)> arrange;
        // One answer per message box, in the order the boxes appear. A refusal takes a single OK,
        // while a completed close takes Yes to the question and OK to the final notice.
        QList<int> answers;
        QStringList messages;
        QString after;
        // Stays at 4 (period 5) when the close is refused or declined, and moves to 5 (period 6)
        // once period 5 is closed.
        int selectedAfter;
    };
    const QString confirm = ly::kMonthCloseConfirm;
    const QVector<Case> cases{
        {"an unaudited delivery", [](auto &t) { t.delivery(1, 5, QString()); }, {ResultOk},
         {ly::kSalesUnauditedDelivery}, QStringLiteral("111100000000"), 4},
        {"an unaudited invoice", [](auto &t) { t.salesInvoice(1, 5, QString()); }, {ResultOk},
         {ly::kSalesUnauditedInvoice}, QStringLiteral("111100000000"), 4},
        {"audited documents, answered Yes",
         [](auto &t) {
             t.delivery(1, 5, QStringLiteral("李四"));
             t.salesInvoice(2, 5, QStringLiteral("李四"));
         },
         {ResultYes, ResultOk}, {confirm, QStringLiteral("月末结帐完成!")}, QStringLiteral("111110000000"), 5},
        {"answered No", [](auto &) {}, {ResultNo}, {confirm}, QStringLiteral("111100000000"), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        year(2024, QStringLiteral("111100000000"), kXs, 1);
        c.arrange(*this);
        auto w = window(true);
        // Queued before the click, because click() runs the whole close, message boxes included,
        // before it returns.
        for (int a : c.answers)
            ui->answer(a);
        w->Cmd_OKAccount->click();
        EXPECT_EQ(ui->texts(), c.messages);
        EXPECT_EQ(flags(2024, kXs), c.after);
        EXPECT_EQ(w->selectedRow(), c.selectedAfter);
    }
    // A second click closes the next period after its own checks.
    reset();
    year(2024, QStringLiteral("111100000000"), kXs, 1);
    auto w = window(true);
    ui->answer(ResultYes).answer(ResultOk).answer(ResultYes).answer(ResultOk);
    w->Cmd_OKAccount->click();
    w->Cmd_OKAccount->click();
    EXPECT_EQ(flags(2024, kXs), QStringLiteral("111111000000"));
    // Row 5 past the header rows is period 6, the one the second click closed, so the grid has to
    // be refreshed along with the stored flags.
    EXPECT_EQ(w->vsFlx_Grid->TextMatrix(w->vsFlx_Grid->FixedRows() + 5, 5), QStringLiteral("True"));
}

TEST_F(DbSalesMonthClose, TheUndoRefusesWhatWouldLeaveALaterCloseStanding)
{
    struct Case {
        const char *name;
        std::function<void(DbSalesMonthClose &)> arrange;
        QStringList messages;
        QString after;
    };
    // The undo acts on the row the window selects. In the third case periods 1 to 4 are closed but
    // the start is 5, so row 3 (period 4) is selected and refused as lying before the start. The
    // last two cases differ only in the later year, 2025 or 2026, and each gets its own message.
    const QVector<Case> cases{
        {"the last closed period",
         [](auto &t) { t.year(2024, QStringLiteral("111110000000"), kXs, 1); },
         {QStringLiteral("恢复结帐完成!")}, QStringLiteral("111100000000")},
        {"the starting period itself",
         [](auto &t) { t.year(2024, QStringLiteral("000010000000"), kXs, 5); },
         {QStringLiteral("恢复结帐完成!")}, QStringLiteral("000000000000")},
        {"the period before the starting one",
         [](auto &t) { t.year(2024, QStringLiteral("111100000000"), kXs, 5); },
         {QStringLiteral("系统期初月份为5不能恢复结帐!")}, QStringLiteral("111100000000")},
        {"a period of the next year closed",
         [](auto &t) {
             t.year(2024, QStringLiteral("111111111111"), kXs, 1);
             t.year(2025, QStringLiteral("1"), kXs);
         },
         {ly::kSalesNextYearClosed}, QStringLiteral("111111111111")},
        {"a later year beyond the next closed",
         [](auto &t) {
             t.year(2024, QStringLiteral("111111111111"), kXs, 1);
             t.year(2026, QStringLiteral("1"), kXs);
         },
         {ly::kLaterPeriodClosed}, QStringLiteral("111111111111")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.arrange(*this);
        auto w = window(false);
        ui->answer(ResultOk);
        w->Cmd_CancelAccount->click();
        EXPECT_EQ(ui->texts(), c.messages);
        EXPECT_EQ(flags(2024, kXs), c.after);
    }
}

TEST_F(DbSalesMonthClose, TheProcedureRefusesAPeriodAfterAnOpenOneAndAClosedOne)
{
    year(2024, QStringLiteral("100000000000"), kXs, 1);
    // Returns the refusal's reason, or an empty string if the call went through. The transaction
    // lives inside the try block, so on a refusal it is destroyed uncommitted before the handler
    // runs.
    const auto refusal = [&](const QString &proc, const QVariantList &args) {
        try {
            ly::Transaction tx(conn());
            conn().callProc(proc, args);
            tx.commit();
        } catch (const ly::MonthCloseRefused &e) {
            return e.reason();
        }
        return QString();
    };
    // Only period 1 is closed, so closing March would skip the open February.
    const QVariantList march{2024, 3, QStringLiteral("x"), QStringLiteral("2024-03-31")};
    EXPECT_EQ(refusal(QStringLiteral("Xs_SP_Account"), march), ly::kEarlierPeriodOpen);
    EXPECT_EQ(refusal(QStringLiteral("Xs_SP_Account"), {2024, 1, QStringLiteral("x"), QString()}),
              ly::kPeriodAlreadyClosed);
    EXPECT_EQ(refusal(QStringLiteral("XS_SP_CancelAccount"), {2024, 2}), ly::kPeriodNotClosed);
    EXPECT_EQ(flags(2024, kXs), QStringLiteral("100000000000"));
}

TEST_F(DbSalesMonthClose, TwoClosesOfOnePeriodCloseItOnce)
{
    year(2024, QStringLiteral("000000000000"), kXs, 1);
    // Each worker must use the connection it is handed, not conn(), for the two closes to compete.
    // Exactly one failure in the list means the other call committed.
    const QStringList failures = runOnWorkstations(params(), 2, [](ly::Connection &c, int) {
        ly::Transaction tx(c);
        c.callProc(QStringLiteral("Xs_SP_Account"), {2024, 1, QStringLiteral("x"), QStringLiteral("2024-01-31")});
        tx.commit();
    });
    EXPECT_EQ(failures, QStringList{ly::kPeriodAlreadyClosed});
    EXPECT_EQ(flags(2024, kXs), QStringLiteral("100000000000"));
}

// The close marks the deliveries, returns and invoices of its own period and
// of no other, in as many statements however many there are, and the undo
// takes the marks back the same way; from the first mark on the desktop
// keeps the opening deliveries' entry shut.
TEST_F(DbSalesMonthClose, TheCloseMarksItsPeriodsDocumentsAndTheUndoTakesTheMarksBack)
{
    const auto marked = [&](const char *table, const char *where) {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(table), QLatin1String(where)))
            .toInt();
    };
    // Counts the statements issued from before the transaction opens until after it commits, so
    // both rounds are measured over the same span.
    const auto statements = [&](const QString &procedure, const QVariantList &args) {
        const unsigned long long before = conn().statementCount();
        ly::Transaction tx(conn());
        conn().callProc(procedure, args);
        tx.commit();
        return conn().statementCount() - before;
    };
    // Inserted once, outside the loop, because reset() does not empty this table.
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('001', '张三', ?)"),
                    {QString(1200, u'1')});
    std::vector<unsigned long long> closes, undos;
    // The rounds hold 5 and 15 documents (2n + 3), of which 3 and 13 belong to May.
    for (const int n : {1, 6}) {
        SCOPED_TRACE(n);
        reset();
        year(2024, QStringLiteral("111100000000"), kXs, 1);
        long long id = 0;
        for (int i = 0; i < n; ++i) {
            delivery(++id, 5, QStringLiteral("李四"));
            salesInvoice(++id, 5, QStringLiteral("李四"));
        }
        // A return of May and June's documents.
        delivery(++id, 5, QStringLiteral("李四"));
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {id});
        delivery(++id, 6, QStringLiteral("李四"));
        salesInvoice(++id, 6, QStringLiteral("李四"));
        EXPECT_FALSE(ly::openingDeliveriesClosed(conn()));

        closes.push_back(statements(QStringLiteral("Xs_SP_Account"),
                                    {2024, 5, QStringLiteral("李四"), QStringLiteral("2024-05-31")}));
        // The extra one is the return, which sits in the delivery table with BillType 1: 2 rows
        // for n = 1, 7 for n = 6.
        EXPECT_EQ(marked("Xs_ConsignBillMain", "AccountOpt = '2024-05'"), n + 1);
        EXPECT_EQ(marked("Xs_InvoiceBillMain", "AccountOpt = '2024-05'"), n);
        // Comparing with '' also requires unmarked rows to hold an empty string, since a NULL
        // would match neither table's condition.
        EXPECT_EQ(marked("Xs_ConsignBillMain", "period = 6 AND AccountOpt = ''") +
                      marked("Xs_InvoiceBillMain", "period = 6 AND AccountOpt = ''"),
                  2);
        EXPECT_TRUE(ly::openingDeliveriesClosed(conn()));
        ui->answer(ResultOk);
        EXPECT_EQ(ly::Dispatcher().Zxxymk(QStringLiteral("Xs_PreDataInput")), ly::DispatchOutcome::PreconditionFailed);
        EXPECT_EQ(ui->texts().last(), QStringLiteral("期初已结帐，不能再录入期初数据！"));

        undos.push_back(statements(QStringLiteral("XS_SP_CancelAccount"), {2024, 5}));
        EXPECT_EQ(marked("Xs_ConsignBillMain", "AccountOpt <> ''") + marked("Xs_InvoiceBillMain", "AccountOpt <> ''"), 0);
        EXPECT_FALSE(ly::openingDeliveriesClosed(conn()));
        EXPECT_EQ(flags(2024, kXs), QStringLiteral("111100000000"));
    }
    // Index 0 is the round with one document pair and index 1 the round with six; a statement per
    // document would make the counts differ.
    EXPECT_EQ(closes[0], closes[1]);
    EXPECT_EQ(undos[0], undos[1]);
}

// An account set whose sales months an earlier release closed without
// marking anything: the upgrade marks the documents of every period closed
// for sales, and of no open one.
TEST_F(DbSalesMonthClose, AnUpgradeMarksTheDocumentsOfThePeriodsClosedBefore)
{
    // The flags are written directly, without the close procedure, so April is closed while its
    // documents carry no mark.
    year(2024, QStringLiteral("111100000000"), kXs, 1);
    delivery(1, 4, QStringLiteral("李四"));
    salesInvoice(2, 4, QStringLiteral("李四"));
    delivery(3, 5, QStringLiteral("李四"));
    salesInvoice(4, 5, QStringLiteral("李四"));
    upgradedFrom(owner(), admin(), params().database, 92);
    const auto marks = [&](const char *table) {
        QStringList out;
        const ly::RecordSet rs =
            conn().query(QStringLiteral("SELECT AccountOpt FROM %1 ORDER BY period").arg(QLatin1String(table)));
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, 0).trimmed();
        return out;
    };
    // Ordered by period, so the first entry is the closed April and the second the open May.
    EXPECT_EQ(marks("Xs_ConsignBillMain"), (QStringList{QStringLiteral("2024-04"), QString()}));
    EXPECT_EQ(marks("Xs_InvoiceBillMain"), (QStringList{QStringLiteral("2024-04"), QString()}));
    EXPECT_TRUE(ly::openingDeliveriesClosed(conn()));
}
