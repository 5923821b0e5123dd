#include "warehouse/books/StockLedgerWindows.h"
#include "warehouse/books/StockListSummaryWindows.h"
#include "warehouse/books/StockBooks.h"
#include "warehouse/books/StockSummaries.h"
#include "warehouse/books/StockSummaryWindows.h"
#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/closing/StockInitialisation.h"

#include "core/Session.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "widgets/WindowRegistry.h"

#include <gtest/gtest.h>

using namespace ly;

// The stock of 2025 starts in period 3: the initialisation takes in 100 of
// M1 in batch B1 at W1 and 5 of M2 at W2, then W1 receives 20 of M1/B1 in
// period 3 and issues 30 in period 4. Periods 1 and 2, before the start,
// are not closed.
class DbMidYearStart : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        MonthEndCloseDb::SetUp();
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2025 AND Period = 3 "
                                      "THEN 1 ELSE 0 END"));
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1")); // every opening closed
        opening(W1, M1, QStringLiteral("100"), {}, QStringLiteral("B1"));
        opening(W2, M2, QStringLiteral("5"));
        ASSERT_EQ(StockInitialisation(conn()).complete().message, kInitialisationSucceededMessage);
        line(document(QStringLiteral("1201"), W1, 2025, 3), M1, QStringLiteral("20"), {}, QStringLiteral("B1"));
        line(document(QStringLiteral("1204"), W1, 2025, 4), M1, QStringLiteral("30"), {}, QStringLiteral("B1"));

        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Int_AccYear = 2025;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_QuantityDecimals = 0;
        scope_ = std::make_unique<SessionScope>(session_);
        registerStockSummaryWindows(registry_);
        registerStockListSummaryWindows(registry_);
        registerStockLedgerWindows(registry_);
        regScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        regScope_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        MonthEndCloseDb::TearDown();
    }

    static SummaryConditions summaryRange(int from, int to) { return test::summaryRange(2025, from, to); }
    static LedgerConditions ledgerRange(int from, int to)
    {
        LedgerConditions c;
        c.from = {2025, from};
        c.to = {2025, to};
        return c;
    }

    // The periods closed one by one up to `last`: those before the start
    // move only the flags, the start period writes its movements and
    // period 4's start rows.
    void closeUpTo(int last)
    {
        for (int p = 1; p <= last; ++p)
            if (conn().scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2025 AND Period = ?"), {p})
                    .toInt() == 0)
                closeMonth({2025, p}, warehouses);
    }

    // A range's closing per warehouse and material in the 收发存 summary,
    // as "W1 M1 90".
    QStringList summaryClosings(const SummaryConditions &c) { return test::summaryClosings(conn(), c); }
    // Stock on hand per warehouse and material, recounted from the documents.
    QStringList stockOnHand()
    {
        conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        return test::stockOnHand(conn());
    }

    const QString W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2");
    const QString M1 = QStringLiteral("M1"), M2 = QStringLiteral("M2");
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> regScope_;
};

namespace {

// Ranges that begin before the start (one ends before it), at it, after it
// with open periods between, and after it once the start period is closed.
constexpr std::pair<int, int> kRanges[] = {{1, 5}, {1, 2}, {3, 4}, {4, 5}, {5, 5}};

// Every run of a window over the ranges, each headed by its range.
template <class Conditions, class Window>
QStringList runsOf(Window &w, Conditions (*range)(int, int))
{
    QStringList out;
    for (const auto &[from, to] : kRanges) {
        const test::ReportDrive drive = test::driveOf(w, range(from, to));
        drive.run();
        drive.drain();
        out << QStringLiteral("== 2025.%1-2025.%2").arg(from, 2, 10, QChar(u'0')).arg(to, 2, 10, QChar(u'0'))
            << drive.shown();
    }
    return out;
}

QString goldenFile(const char *window)
{
    return QStringLiteral("warehouse/books/golden/mid-year/%1.txt").arg(QString::fromLatin1(window));
}

} // namespace

// Whatever periods before it are still open, every summary and ledger opens
// with the opening stock from the start period on, and a close changes no
// figure: the same rows before any close, with the periods before the
// start closed, and with the start period closed too.
TEST_F(DbMidYearStart, EveryBookOpensWithTheOpeningStockFromTheStartOn)
{
    for (const int closed : {0, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "periods closed up to 2025." << closed);
        closeUpTo(closed);
        {
            KF_SumInout w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            test::expectGoldenRows(runsOf(w, &summaryRange), goldenFile("KF_SumInout"));
        }
        {
            KF_FrmMateBatch w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            test::expectGoldenRows(runsOf(w, &summaryRange), goldenFile("KF_FrmMateBatch"));
        }
        {
            KF_FrmBatchMate w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            test::expectGoldenRows(runsOf(w, &summaryRange), goldenFile("KF_FrmBatchMate"));
        }
        {
            KF_FrmDayReport w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            QStringList days;
            for (const QDate &day : {QDate(2025, 3, 10), QDate(2025, 4, 10)}) {
                SummaryConditions c;
                c.date = day;
                const test::ReportDrive drive = test::driveOf(w, c);
                drive.run();
                drive.drain();
                days << QStringLiteral("== ") + day.toString(Qt::ISODate) << drive.shown();
            }
            test::expectGoldenRows(days, goldenFile("KF_FrmDayReport"));
        }
        for (const char *kind : {"KF_FrmStockAcc", "KF_FrmBatchAcc", "KF_FrmMateAcc"}) {
            auto *w = registry_.instance<LedgerWindow>(QString::fromLatin1(kind));
            ASSERT_TRUE(w) << kind;
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->loadWindow();
            test::expectGoldenRows(runsOf(*w, &ledgerRange), goldenFile(kind));
            registry_.release(QString::fromLatin1(kind));
        }
    }
}

// The first open period's opening plus what moved since is what is in
// stock, whether that period lies before the start, at it or after it.
TEST_F(DbMidYearStart, TheFirstOpenPeriodOpensWithWhatIsInStock)
{
    const QStringList stock{"W1 M1 90", "W2 M2 5"};
    ASSERT_EQ(stockOnHand(), stock);
    for (const int closed : {0, 1, 2, 3}) {
        closeUpTo(closed);
        EXPECT_EQ(summaryClosings(summaryRange(closed + 1, 12)), stock) << "from 2025." << closed + 1;
    }
}

// A day before the start had no opening stock: its opening is what moved
// in its own period before it.
TEST_F(DbMidYearStart, ADayBeforeTheStartOpensWithoutTheOpeningStock)
{
    line(document(QStringLiteral("1201"), W1, 2025, 2), M1, QStringLiteral("7"), {}, QStringLiteral("B1"));
    const DailyStockReport daily;
    for (const int closed : {0, 1, 2}) {
        closeUpTo(closed);
        SummaryConditions c;
        c.date = QDate(2025, 2, 10);
        const SummaryTable t = daily.section(conn(), c, {});
        ASSERT_EQ(t.rowCount(), 1) << closed;
        EXPECT_EQ(t.value(0, u"opening").toString(), "0") << closed;
        EXPECT_EQ(t.value(0, u"closing").toString(), "7") << closed;
    }
}
