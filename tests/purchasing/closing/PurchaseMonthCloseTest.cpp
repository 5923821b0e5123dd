/*
 * Runs purchasing's month close and its undo at three levels: through the window's buttons,
 * through the stored procedures called by name, and through two connections that work at once.
 * Tests on DbPurchaseMonthClose arrange calendar flags, invoices and notices in the database, act,
 * then compare the messages shown and the year's twelve flags. A flag string such as 110000000000
 * means that periods 1 and 2 are closed. The remaining tests check that an order save is refused
 * in a closed period and that the desktop dispatcher opens the purchase and sales month-end
 * windows.
 */
#include "app/Dispatcher.h"
#include "core/PeriodGuard.h"
#include "purchasing/closing/PurchaseMonthClose.h"
#include "purchasing/orders/PurchaseOrderFixture.h"
#include "purchasing/closing/PurchaseMonthCloseWindow.h"
#include "sales/settings/SalesMonthCloseWindow.h"
#include "templates/PeriodCloseFixture.h"

#include <QPushButton>
#include <functional>

using ly::Cg_account;
using ly::ResultNo;
using ly::ResultOk;
using ly::ResultYes;

namespace {

// Column of gy_kjrlb that holds purchasing's closed flag. year() and flags() take it as an
// argument; sales keeps its own flag in xsjzbz of the same rows.
const QString kCg = QStringLiteral("cgjzbz");

class DbPurchaseMonthClose : public PeriodCloseDbTest {
public:
    // Purchasing closes its months once its opening is closed.
    void SetUp() override
    {
        PeriodCloseDbTest::SetUp();
        openingClosed(true);
    }
    void openingClosed(bool closed)
    {
        // The flag is stored as the text 1 or 0. This is an UPDATE, so the option row must already
        // exist: without it the statement changes nothing and reports no error.
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = 'Cg' "
                                      "AND ItemCode = 'Cg_StartAccount'"),
                       {closed ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // Inserts a bare invoice header dated the 10th of its period, with no lines. An empty checker
    // makes it unaudited, and opening = 1 sets PeriodStarFlag, which takes it out of the unaudited
    // check of the close.
    void invoice(long long id, int year, int period, const QString &checker, int opening = 0)
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, KjYear, Period, "
                                      "Checker, PeriodStarFlag) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {id, QString::number(id), QDate(year, period, 10), year, period, checker, opening});
    }
    void notice(long long id, int year, int period, const QString &checker)
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_PurReciptMain (PurReciptMainID, PurReciptNum, PurReciptDate, KjYear, "
                                      "Period, Checker) VALUES (?, ?, ?, ?, ?, ?)"),
                       {id, QString::number(id), QDate(year, period, 10), year, period, checker});
    }
};

struct CloseCase {
    const char *name;
    // Runs on emptied tables and before the window is built, so a case has to create every
    // calendar year and bill it depends on.
    std::function<void(DbPurchaseMonthClose &)> arrange;
    int selected;            // the row the operator selected
    QList<int> answers;      // to the messages, in order
    // Compared as a whole with the texts shown, the confirming question included, so an extra,
    // missing or reordered message fails the case.
    QStringList messages;
    QString after2024;       // the flags of 2024 afterwards
    int selectedAfter;
};

} // namespace

// The selected row never decides which period is closed: with periods 1 to 4 closed and row 0
// selected, period 5 is taken. The question comes before the checks, so a refused close shows two
// messages and one answered No shows only the question. With all twelve periods closed the click
// shows nothing at all.
TEST_F(DbPurchaseMonthClose, TheCloseTakesTheFirstOpenPeriodAfterItsChecks)
{
    const QString confirm = ly::kMonthCloseConfirm;
    const QString done = QStringLiteral("月末结帐完成!");
    const QVector<CloseCase> cases{
        {"periods 1 to 4 closed: period 5 whatever row is selected",
         [](auto &t) { t.year(2024, QStringLiteral("111100000000"), kCg); }, 0, {ResultYes, ResultOk},
         {confirm, done}, QStringLiteral("111110000000"), 4},
        {"the previous year's last period still open",
         [](auto &t) {
             // Only December 2023 is open. January 2024 is the first open period of its own year,
             // yet it is refused, because the search for earlier open periods crosses the year
             // boundary.
             t.year(2023, QStringLiteral("111111111110"), kCg);
             t.year(2024, QStringLiteral("000000000000"), kCg);
         },
         0, {ResultYes, ResultOk}, {confirm, ly::kEarlierPeriodOpen}, QStringLiteral("000000000000"), 0},
        {"periods before the starting one are taken first",
         [](auto &t) { t.year(2024, QStringLiteral("000000000000"), kCg, 4); }, 5, {ResultYes, ResultOk},
         {confirm, done}, QStringLiteral("100000000000"), 1},
        {"an unaudited current invoice blocks, an opening one does not",
         [](auto &t) {
             // Both invoices are unaudited, so this case alone cannot tell which of them blocks.
             // The next case changes nothing but the checker of invoice 2 and passes, which shows
             // that the opening invoice was not the reason.
             t.year(2024, QStringLiteral("000000000000"), kCg);
             t.invoice(1, 2024, 1, QString(), 1);
             t.invoice(2, 2024, 1, QString());
         },
         0, {ResultYes, ResultOk}, {confirm, ly::kPurchaseUnauditedInvoice}, QStringLiteral("000000000000"), 0},
        {"an audited invoice and an opening unaudited one let the close pass",
         [](auto &t) {
             t.year(2024, QStringLiteral("000000000000"), kCg);
             t.invoice(1, 2024, 1, QString(), 1);
             t.invoice(2, 2024, 1, QStringLiteral("李四"));
         },
         0, {ResultYes, ResultOk}, {confirm, done}, QStringLiteral("100000000000"), 0},
        {"an unaudited notice blocks",
         [](auto &t) {
             t.year(2024, QStringLiteral("000000000000"), kCg);
             t.notice(1, 2024, 1, QString());
         },
         0, {ResultYes, ResultOk}, {confirm, ly::kPurchaseUnauditedNotice}, QStringLiteral("000000000000"), 0},
        {"the question answered No", [](auto &t) { t.year(2024, QStringLiteral("000000000000"), kCg); }, 0,
         {ResultNo}, {confirm}, QStringLiteral("000000000000"), 0},
        {"every period closed: nothing", [](auto &t) { t.year(2024, QStringLiteral("111111111111"), kCg); }, 3, {},
         {}, QStringLiteral("111111111111"), 3},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so bills and calendar rows left by the previous case would
        // change what the next one finds open or unaudited.
        conn().execute(QStringLiteral("DELETE FROM Cg_InvoiceMain"));
        conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain"));
        conn().execute(QStringLiteral("DELETE FROM Cg_Account"));
        conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
        c.arrange(*this);
        // Destroys the old responder before the next one is constructed; assigning directly would
        // have both alive for a moment. A new one per case also starts with no recorded texts.
        ui.reset();
        ui = std::make_unique<ly::ScriptedResponder>();
        Cg_account w;
        w.selectRow(c.selected);
        // Answers are queued ahead of the click, because the messages appear while click() is
        // still running.
        for (int a : c.answers)
            ui->answer(a);
        w.Cmd_OKAccount->click();
        EXPECT_EQ(ui->texts(), c.messages);
        EXPECT_EQ(flags(2024, kCg), c.after2024);
        EXPECT_EQ(w.selectedRow(), c.selectedAfter);
        // Grid row of the last closed period. For 111110000000 the first 0 is at index 5, giving
        // the fifth row below the fixed ones, period 5. With nothing closed the result is one row
        // above the first period, and with everything closed indexOf gives -1 and the result is
        // two rows above; the condition below skips both.
        const int marked = w.vsFlx_Grid->FixedRows() + c.after2024.indexOf(u'0') - 1;
        if (c.after2024.contains(u'1') && marked >= w.vsFlx_Grid->FixedRows()) {
            EXPECT_EQ(w.vsFlx_Grid->TextMatrix(marked, 4), QStringLiteral("√"));
        }
    }
}

// Undo asks no question: each case shows exactly one message, either the completion or the
// refusal. A success reopens only the last closed period, so 111110000000 becomes 111100000000,
// while a refusal leaves the flags as they were.
TEST_F(DbPurchaseMonthClose, TheUndoTakesTheLastClosedPeriodAfterItsChecks)
{
    struct UndoCase {
        const char *name;
        std::function<void(DbPurchaseMonthClose &)> arrange;
        QStringList messages;
        QString after2024;
        int selectedAfter;
    };
    const QVector<UndoCase> cases{
        {"the last closed period", [](auto &t) { t.year(2024, QStringLiteral("111110000000"), kCg); },
         {QStringLiteral("恢复结帐完成!")}, QStringLiteral("111100000000"), 3},
        {"a period of a later year closed",
         [](auto &t) {
             t.year(2024, QStringLiteral("111110000000"), kCg);
             t.year(2025, QStringLiteral("100000000000"), kCg);
         },
         {ly::kLaterPeriodClosed}, QStringLiteral("111110000000"), 4},
        {"before the starting period of its year",
         [](auto &t) { t.year(2024, QStringLiteral("111110000000"), kCg, 6); },
         {QStringLiteral("系统期初月份为6不能恢复结帐!")}, QStringLiteral("111110000000"), 4},
        {"nothing closed", [](auto &t) { t.year(2024, QStringLiteral("000000000000"), kCg); },
         {ly::kNothingToUndo}, QStringLiteral("000000000000"), 0},
    };
    for (const UndoCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the calendar is enough here, since these cases add years but no bills.
        conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
        c.arrange(*this);
        ui.reset();
        ui = std::make_unique<ly::ScriptedResponder>();
        Cg_account w;
        ui->answer(ResultOk);
        w.Cmd_CancelAccount->click();
        EXPECT_EQ(ui->texts(), c.messages);
        EXPECT_EQ(flags(2024, kCg), c.after2024);
        EXPECT_EQ(w.selectedRow(), c.selectedAfter);
    }
}

TEST_F(DbPurchaseMonthClose, TheProceduresRecheckUnderTheLockAndUndoOnlyThePeriodTheyAreGiven)
{
    year(2024, QStringLiteral("110000000000"), kCg);
    // Runs one procedure in a transaction of its own and returns the refusal's reason, or an empty
    // string once committed. A refusal leaves the block before commit(), and any other exception
    // type escapes and fails the test.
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
    // Periods 1 and 2 are closed. Closing 2 repeats a close, closing 4 would skip the open 3,
    // undoing 1 would leave 2 closed behind it, and undoing 3 has nothing to reopen.
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_Account"), {2024, 2, QStringLiteral("x")}), ly::kPeriodAlreadyClosed);
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_Account"), {2024, 4, QStringLiteral("x")}), ly::kEarlierPeriodOpen);
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_CancelAccount"), {2024, 1}), ly::kLaterPeriodClosed);
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_CancelAccount"), {2024, 3}), ly::kPeriodNotClosed);
    // Period 3 is next in order, so this unaudited invoice is the one thing that stands in the way
    // of closing it.
    invoice(1, 2024, 3, QString());
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_Account"), {2024, 3, QStringLiteral("x")}), ly::kPurchaseUnauditedInvoice);
    // Five refused calls have left no trace in the flags; the undo of period 2 that follows is the
    // first call to change them.
    EXPECT_EQ(flags(2024, kCg), QStringLiteral("110000000000"));
    EXPECT_EQ(refusal(QStringLiteral("CG_SP_CancelAccount"), {2024, 2}), QString());
    EXPECT_EQ(flags(2024, kCg), QStringLiteral("100000000000"));
}

TEST_F(DbPurchaseMonthClose, TwoClosesOfOnePeriodCloseItOnce)
{
    year(2024, QStringLiteral("000000000000"), kCg);
    // Either workstation may win, so the test names no winner. Exactly one failure is expected:
    // the loser must find the period already closed, rather than closing it again or failing with
    // a lock error.
    const QStringList failures = runOnWorkstations(params(), 2, [](ly::Connection &c, int) {
        ly::Transaction tx(c);
        c.callProc(QStringLiteral("CG_SP_Account"), {2024, 1, QStringLiteral("x")});
        tx.commit();
    });
    EXPECT_EQ(failures, QStringList{ly::kPeriodAlreadyClosed});
    EXPECT_EQ(flags(2024, kCg), QStringLiteral("100000000000"));
}

TEST_F(DbPurchaseMonthClose, AnAuditNotCommittedYetStillBlocksTheCloseAndLetsItPassOnceCommitted)
{
    year(2024, QStringLiteral("000000000000"), kCg);
    invoice(1, 2024, 1, QString());
    ly::PurchaseMonthCloseRules rules;
    const ly::CalendarRow january{2024, 1};
    auto auditor = openSecond();
    {
        ly::Transaction audit(*auditor);
        // Exactly one row must change, so the test relies on the empty checker from invoice()
        // being stored as an empty string: Checker = '' would not match NULL. The update stays
        // uncommitted until the close has been tried.
        ASSERT_EQ(auditor->execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '李四' WHERE InvoiceMainID = 1 "
                                                  "AND Checker = ''")),
                  1);
        // PostgreSQL reads the invoice as last committed; SQLite's writer
        // waits for the audit's write lock and gives up.
        auto closer = openImpatient();
        const ly::BillOutcome o = ly::runMonthClose(*closer, rules, january, session_.ctx);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, isPostgres() ? rules.closeFailedMessage() + u'\n' + ly::kPurchaseUnauditedInvoice
                                          : ly::kDocumentBusyMessage);
        audit.commit();
    }
    // Same rules and same period as the refused attempt; only the committed audit differs, so the
    // refusal has left nothing behind that blocks a retry.
    EXPECT_TRUE(ly::runMonthClose(conn(), rules, january, session_.ctx));
    EXPECT_EQ(flags(2024, kCg), QStringLiteral("100000000000"));
}

class DbPurchaseOrderInClosedPeriod : public PurchaseOrderDbTest {
protected:
    ly::PurchaseOrderStore store() { return ly::PurchaseOrderStore(conn(), context()); }
};

TEST_F(DbPurchaseOrderInClosedPeriod, AnOrderDatedInAPeriodPurchasingClosedIsRefusedInsideTheSave)
{
    // Sets the flag directly instead of calling the close procedure, so April can be closed
    // without closing January to March first.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period = 4"));
    ly::PurchaseOrderDraft d = draft();
    const ly::BillOutcome o = store().save(d, ly::SaveMode::New, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("所选会计期间已经结帐,不能再填制单据!"));
    // The refusal must also leave no order header behind, not just return a failed outcome.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain")).toInt(), 0);
}

TEST_F(DbPurchaseMonthClose, TheDesktopOpensBothMonthEndsModallyInTheirModes)
{
    year(2024, QStringLiteral("110000000000"), kCg);
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1 WHERE Period = 1"));
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('001', '张经理', ?)"),
                    {QString(1200, u'1')});
    ly::WindowRegistry registry;
    ly::registerPurchaseMonthCloseWindows(registry);
    ly::registerSalesMonthCloseWindows(registry);
    ly::WindowRegistryScope scope(registry);
    ly::Dispatcher dispatcher;

    // Not before the purchase opening close.
    openingClosed(false);
    ui->answer(ResultOk);
    // The precondition is checked before any window is built: one message is shown and no dialog
    // is recorded.
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_ymjz")), ly::DispatchOutcome::PreconditionFailed);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("期初尚未结帐，不能进行月末结帐!")});
    EXPECT_TRUE(ui->dialogs().isEmpty());

    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' "
                                  "AND ItemCode = 'Cg_StartAccount'"));
    // Starts at a value no row has, so the check below also fails if the dialog handler is never
    // run.
    int marked = -1;
    ui->onDialog([&](QDialog &d) {
        // Casting to a reference throws std::bad_cast when the dispatcher has opened another
        // window, so the cast itself checks the type. Returning Rejected ends the modal dialog
        // without a close being run.
        auto &w = dynamic_cast<Cg_account &>(d);
        marked = w.selectedRow();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_ymjz")), ly::DispatchOutcome::Done);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(ui->dialogs().size(), 1);

    bool undoMode = false;
    ui->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<ly::Xs_Z_MonthAccount &>(d);
        // isHidden() reports whether the button itself was hidden. isVisible() would be false for
        // both buttons as long as the dialog is not on screen, and could not tell the modes apart.
        undoMode = !w.BlTemp() && w.Cmd_OKAccount->isHidden() && !w.Cmd_CancelAccount->isHidden();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_Z_UnMonthAccount")), ly::DispatchOutcome::Done);
    EXPECT_TRUE(undoMode);
    // Windows still alive are released here, while the registry, its scope and the fixture's
    // connection still exist.
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

TEST_F(DbPurchaseMonthClose, ADocumentSaveQueuesBehindACloseAndThenSeesThePeriodClosed)
{
    year(2024, QStringLiteral("000000000000"), kCg);
    auto closer = openSecond();
    auto saver = openImpatient();
    {
        ly::Transaction close(*closer);
        // The procedure has run but is not committed, so its hold on the period's calendar row
        // lasts until commit() below.
        closer->callProc(QStringLiteral("CG_SP_Account"), {2024, 1, QStringLiteral("x")});
        // While the close is under way a save of the period cannot read the
        // calendar row past it.
        EXPECT_EQ(failureOf([&] {
                      ly::Transaction save(*saver);
                      ly::lockPeriod(*saver, ly::CloseModule::Purchase, 2024, 1);
                  }),
                  ly::DbError::Busy);
        close.commit();
    }
    // A new transaction is needed, as the one that met Busy has ended. It now gets the lock and
    // reads the committed flag, which is what lets a save refuse the period.
    ly::Transaction save(*saver);
    EXPECT_TRUE(ly::lockPeriod(*saver, ly::CloseModule::Purchase, 2024, 1).closed);
}
