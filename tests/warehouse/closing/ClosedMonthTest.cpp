#include "warehouse/closing/ClosedMonthFixture.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/DbError.h"

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
std::string s(const QStringList &rows) { return rows.join(u'\n').toStdString(); }

} // namespace

class DbClosedMonth : public ClosedMonthDb {
protected:
    // What a refused action told: its own message, or the one its window's
    // check showed before the transaction; "done" when it went through.
    QString told(const Action &a, Connection &c)
    {
        const qsizetype shown = ui->messages().size();
        if (a.shownBeforeTransaction)
            ui->answer(ResultOk);
        const BillOutcome o = a.run(c);
        if (o)
            return QStringLiteral("done");
        return o.message.isEmpty() && ui->messages().size() > shown ? ui->texts().last() : o.message;
    }
};

// Once April is closed every action on a document of April, and every save
// into April or out of it, is refused with the warehouse's message and moves
// nothing: no document, line, stock, batch, reservation, mark or ledger row.
TEST_F(DbClosedMonth, EveryActionOnADocumentOfAClosedMonthIsRefusedAndMovesNothing)
{
    closeApril(conn());
    const QStringList closed = storedRows();
    for (const Action &a : actionsOnApril(QDate(2024, 5, 10))) {
        EXPECT_EQ(s(told(a, conn())), s(a.refusal)) << a.what;
        EXPECT_EQ(s(storedRows()), s(closed)) << a.what;
    }
}

// The stock starting in May, March (open again) and April are no periods of
// the books: every action on a document of April, and a new document of
// every kind in March, is refused as in a closed month, in the same words
// (the window's own check telling it before the transaction where it tells
// a closed month), and moves nothing.
TEST_F(DbClosedMonth, EveryActionBeforeTheStockStartIsRefusedAsInAClosedMonth)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = 2024 AND Period = 3"));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = 5 THEN 1 "
                                  "ELSE 0 END"));
    const QStringList before = storedRows();
    // A stocktake posts into the first open period, March.
    const std::pair<const char *, std::vector<Action>> groups[] = {
        {"April's documents", actionsOnApril(QDate(2024, 3, 15))},
        {"new in March", newDocumentsOn(QDate(2024, 3, 15))},
    };
    for (const auto &[group, actions] : groups)
        for (const Action &a : actions) {
            SCOPED_TRACE(std::string(group) + ", " + a.what);
            EXPECT_EQ(s(told(a, conn())), s(a.refusal));
            EXPECT_EQ(s(storedRows()), s(before));
        }
    // From its start on, the stock takes them as before.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = 3 THEN 1 "
                                  "ELSE 0 END"));
    for (const Action &a : newDocumentsOn(QDate(2024, 3, 15)))
        EXPECT_EQ(s(told(a, conn())), "done") << a.what;
}

// One warehouse closed in April, April itself still open: what its documents
// of April would change is refused (a transfer names the side that closed),
// and the documents of the other warehouses go on.
TEST_F(DbClosedMonth, AWarehouseClosedInTheMonthRefusesItsDocuments)
{
    inTransaction(conn(), [&] {
        closeWarehouseMonth(conn(), QStringLiteral("张仓管"), april, QStringLiteral("02"));
        return 0;
    });
    const QStringList before = storedRows();
    struct Case {
        const char *what;
        std::function<BillOutcome()> run;
        QString told;
    };
    const Case cases[] = {
        {"transfer into 02 re-dated out of April",
         [&] {
             TransferDraft d = *trStore().load(t1);
             d.date = QDate(2024, 5, 10);
             return trStore().save(d);
         },
         kTransferInClosedMessage},
        {"transfer into 02 deleted", [&] { return trStore().remove(t1); }, kTransferInClosedMessage},
        {"transfer out of 02 saved",
         [&] {
             TransferDraft d = trDraft("02", "01");
             d.lines = {trLine("M1", "1", "B1", "A1")};
             return trStore().save(d);
         },
         kTransferOutClosedMessage},
        {"stocktake of 02 deleted", [&] { return stOn(conn()).remove(s2); }, kWarehouseClosedMessage},
        {"material receipt into 02 unaudited", [&] { return mrOn(conn()).unaudit(mr2); }, kWarehouseClosedMessage},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(c.run().message), s(c.told)) << c.what;
    EXPECT_EQ(s(storedRows()), s(before));
    EXPECT_TRUE(trStore().unaudit(t2)); // 01 -> 03
    EXPECT_TRUE(mrOn(conn()).remove(mr1));
}

// An action racing the close of its month on PostgreSQL: while the close
// holds its transaction, the calendar row locked, the action waits for it;
// an impatient one gives up, told that the document is busy, and has saved
// nothing: it never slips into the month being closed.
TEST_F(DbClosedMonth, AnActionRacingTheCloseWaitsForItAndSavesNothing)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    const auto closer = openSecond();
    const auto actor = openImpatient();
    for (const Action &a : actionsOnApril(QDate(2024, 4, 15))) {
        Transaction close(*closer);
        closeApril(*closer);
        const QStringList before = storedRows();
        EXPECT_EQ(s(a.run(*actor).message), s(kDocumentBusyMessage)) << a.what;
        EXPECT_EQ(s(storedRows()), s(before)) << a.what;
    }
}

// The other order: an action holding its transaction, its period's calendar
// row share-locked, makes the close wait.
TEST_F(DbClosedMonth, TheCloseWaitsForAnActionUnderWay)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    const auto closer = openImpatient();
    for (const Action &a : actionsOnApril(QDate(2024, 4, 15))) {
        Transaction action(conn());
        const BillOutcome o = a.run(conn());
        ASSERT_TRUE(o) << a.what << ": " << s(o.message);
        Transaction close(*closer);
        EXPECT_EQ(failureOf([&] { closeWarehouseMonth(*closer, QStringLiteral("张仓管"), april, QStringLiteral("01")); }),
                  DbError::Busy)
            << a.what;
    }
}
