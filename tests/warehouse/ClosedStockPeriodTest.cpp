// Every state action of the warehouse documents that run on the shared
// save engine, on a document of a closed stock period or of a warehouse
// closed in its period: refused with the warehouse's own message and nothing
// moved; on PostgreSQL, the same actions racing the month-end close; and an
// action that waited for a save moving its document to another period.
#include "warehouse/no-source/NoSourceFixture.h"

#include "core/MonthCloseRules.h"
#include "core/PeriodChecks.h"
#include "warehouse/books/StockBooks.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/stock-in/StockInStore.h"

#include <functional>
#include <vector>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

const QDate kApril(2024, 4, 15);
const QDate kMay(2024, 5, 10);

// One document kind as the table drives it, each action on the connection
// it is given.
struct DocumentKind {
    const char *name;
    std::function<BillOutcome(Connection &, const QDate &, long long &id)> saveNew;
    // The stored document loaded, its first line's quantity changed and
    // saved with `date` (its own: an edit; another: a re-date).
    std::function<BillOutcome(Connection &, long long id, const QDate &date)> resave;
    std::function<BillOutcome(Connection &, long long id)> audit, unaudit, remove;
};

template <class MakeStore, class MakeDraft>
DocumentKind documentKind(const char *name, MakeStore store, MakeDraft draft)
{
    DocumentKind k{name, {}, {}, {}, {}, {}};
    k.saveNew = [=](Connection &c, const QDate &date, long long &id) {
        auto d = draft(date);
        const BillOutcome o = store(c).save(d);
        id = d.id;
        return o;
    };
    k.resave = [=](Connection &c, long long id, const QDate &date) {
        auto d = *store(c).load(id);
        d.date = date;
        d.lines[0].quantity = Decimal(3);
        return store(c).save(d);
    };
    k.audit = [=](Connection &c, long long id) { return store(c).audit(id); };
    k.unaudit = [=](Connection &c, long long id) { return store(c).unaudit(id); };
    k.remove = [=](Connection &c, long long id) { return store(c).remove(id); };
    return k;
}

// A new document of warehouse 01 dated `date`: 2 of M1 in area A1 at 5.
template <class Draft>
Draft oneLineDraft(const QDate &date)
{
    Draft d;
    d.warehouse = QStringLiteral("01");
    d.date = date;
    d.lines.resize(1);
    auto &l = d.lines[0];
    l.material = QStringLiteral("M1");
    l.area = QStringLiteral("A1");
    l.quantity = Decimal(2);
    l.quantityDue = l.quantity;
    l.price = Decimal(5);
    l.money = Decimal(10);
    return d;
}

enum class Action { SaveNew, Edit, RedateOut, RedateIn, Audit, Unaudit, Delete };
const std::pair<Action, const char *> kActions[] = {
    {Action::SaveNew, "save new"},   {Action::Edit, "edit"},   {Action::RedateOut, "re-date out"},
    {Action::RedateIn, "re-date in"}, {Action::Audit, "audit"}, {Action::Unaudit, "unaudit"},
    {Action::Delete, "delete"},
};

// The documents of one kind the actions work on, saved while April was
// open: two of April (one audited) and one of May.
struct Documents {
    long long april = 0, audited = 0, may = 0;
};

} // namespace

// The sales issue's account set, every material bought too, 20 of M1 in
// warehouse 01 (area A1), and the stock periods of 2024 up to March closed.
class DbClosedStockPeriod : public NoSourceDbTest {
protected:
    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1"));
        receipt({{"M1", "20", "A1"}});
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 3"));
        const WarehouseContext ctx = context();
        kinds.push_back(documentKind("purchase receipt", [ctx](Connection &c) { return StockInStore(c, ctx); },
                                     &oneLineDraft<StockInDraft>));
        kinds.push_back(documentKind("sales issue", [ctx](Connection &c) { return SellOutStore(c, ctx); },
                                     [](const QDate &date) {
                                         SellOutDraft d = oneLineDraft<SellOutDraft>(date);
                                         d.customer = QStringLiteral("C1");
                                         return d;
                                     }));
        kinds.push_back(documentKind("material issue", [ctx](Connection &c) { return MaterialIssueStore(c, ctx); },
                                     &oneLineDraft<MaterialIssueDraft>));
        const std::pair<const char *, const NoSourceDocumentKind *> noSource[] = {
            {"finished-goods receipt", &productInKind()}, {"other receipt", &otherInKind()},
            {"other issue", &otherOutKind()}};
        for (const auto &[name, kind] : noSource)
            kinds.push_back(documentKind(name, [this, kind](Connection &c) { return nsStoreOn(c, *kind); },
                                         &oneLineDraft<NoSourceDraft>));
    }

    Documents documentsOf(const DocumentKind &k)
    {
        Documents d;
        for (auto [id, date] : {std::pair{&d.april, kApril}, {&d.audited, kApril}, {&d.may, kMay}}) {
            const BillOutcome o = k.saveNew(conn(), date, *id);
            EXPECT_TRUE(o) << k.name << ": " << s(o.message);
        }
        const BillOutcome o = k.audit(conn(), d.audited);
        EXPECT_TRUE(o) << k.name << ": " << s(o.message);
        return d;
    }

    BillOutcome act(const DocumentKind &k, const Documents &d, Action a, Connection &c)
    {
        long long id = 0;
        switch (a) {
        case Action::SaveNew: return k.saveNew(c, kApril.addDays(5), id);
        case Action::Edit: return k.resave(c, d.april, kApril);
        case Action::RedateOut: return k.resave(c, d.april, kMay);
        case Action::RedateIn: return k.resave(c, d.may, kApril);
        case Action::Audit: return k.audit(c, d.april);
        case Action::Unaudit: return k.unaudit(c, d.audited);
        case Action::Delete: return k.remove(c, d.april);
        }
        return BillOutcome::done();
    }

    // What the operator is told: the action's refusal, or the message the
    // period check before the transaction showed itself.
    QString told(const std::function<BillOutcome()> &action)
    {
        ui.reset();
        ui = std::make_unique<ScriptedResponder>();
        ui->answer(ResultOk);
        const BillOutcome o = action();
        if (o)
            return QStringLiteral("done");
        return o.message.isEmpty() && !ui->texts().isEmpty() ? ui->texts().last() : o.message;
    }

    // Every stored row the actions could move: the documents' headers and
    // lines, the stock on hand and the materials' totals.
    QStringList stored()
    {
        static const std::pair<const char *, const char *> tables[] = {
            {"Gy_InOutMain", "InOutMainID"},
            {"Gy_InoutSub", "InOutMainID, InOutSubID"},
            {"Kf_NowQuan", "WhCode, MArea, MNumber, BatchNum"},
            {"gy_material", "MNumber"},
        };
        QStringList out;
        for (const auto &[table, order] : tables) {
            const RecordSet rs = conn().query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                                  .arg(QLatin1String(table), QLatin1String(order)));
            for (int r = 0; r < rs.recordCount(); ++r) {
                QStringList row{QLatin1String(table)};
                for (int c = 0; c < rs.fieldCount(); ++c)
                    row << rs.text(r, c);
                out << row.join(u'|');
            }
        }
        return out;
    }

    // The rows of `now` that `before` does not hold ("+") and those gone
    // from it ("-"): what an action moved.
    static QStringList moved(const QStringList &before, const QStringList &now)
    {
        QStringList out;
        for (const QString &r : now)
            if (!before.contains(r))
                out << QStringLiteral("+ ") + r;
        for (const QString &r : before)
            if (!now.contains(r))
                out << QStringLiteral("- ") + r;
        return out;
    }

    // The stock's start period moved to `period` of 2024.
    void startStockIn(int period)
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = ? THEN 1 "
                                      "ELSE 0 END"),
                       {period});
    }

    std::vector<DocumentKind> kinds;
};

TEST_F(DbClosedStockPeriod, EveryActionOfAClosedPeriodOrWarehouseIsRefusedAndMovesNothing)
{
    std::vector<Documents> docs;
    for (const DocumentKind &k : kinds)
        docs.push_back(documentsOf(k));
    const QStringList before = stored();
    // The calendar's flag alone, or the warehouse's mark alone, closes the
    // documents' April: their own closing marks stay unset, so that the
    // period guard is all that refuses them.
    // A stock that starts in June has no April or May: its documents there
    // are refused as in a closed period.
    const struct {
        const char *state;
        const char *sql;
        QString told;
    } states[] = {
        {"April closed", "UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period = 4",
         kStockPeriodClosedMessage},
        {"warehouse 01 closed in April", "UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'",
         kWarehouseClosedMessage},
        {"the stock starting in June",
         "UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = 6 THEN 1 ELSE 0 END",
         kStockPeriodClosedMessage},
    };
    for (const auto &st : states) {
        conn().execute(QString::fromLatin1(st.sql));
        for (std::size_t i = 0; i < kinds.size(); ++i)
            for (const auto &[action, name] : kActions) {
                SCOPED_TRACE(std::string(st.state) + ", " + kinds[i].name + ", " + name);
                EXPECT_EQ(s(told([&] { return act(kinds[i], docs[i], action, conn()); })), s(st.told));
                EXPECT_EQ(moved(before, stored()), QStringList());
            }
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = 2024 AND Period = 4"));
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
        startStockIn(1);
    }
    // Open again, the stored documents move as before.
    EXPECT_EQ(s(told([&] { return act(kinds[0], docs[0], Action::RedateOut, conn()); })), "done");
}

// The stock starting in April while January to March are still open: a
// document of every kind dated in each of those months, new or re-dated
// there, is refused as in a closed period, and moves nothing. The books,
// which count from the start on, then say what is in stock whichever
// period their range begins with.
TEST_F(DbClosedStockPeriod, NoDocumentBeforeTheStockStartSoTheBooksAgreeWithTheStock)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = 2024"));
    startStockIn(4);
    // The receipt that brought the stock in, booked as a save books it.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET kjYear = 2024, Period = 4 WHERE BillCode = '1201'"));
    std::vector<Documents> docs;
    for (const DocumentKind &k : kinds)
        docs.push_back(documentsOf(k));
    const QStringList before = stored();
    for (const QDate &day : {QDate(2024, 1, 15), QDate(2024, 2, 29), QDate(2024, 3, 1)})
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString() + ", " + kinds[i].name);
            long long id = 0;
            EXPECT_EQ(s(told([&] { return kinds[i].saveNew(conn(), day, id); })), s(kStockPeriodClosedMessage));
            EXPECT_EQ(s(told([&] { return kinds[i].resave(conn(), docs[i].may, day); })), s(kStockPeriodClosedMessage));
            EXPECT_EQ(moved(before, stored()), QStringList());
        }
    const QStringList stock = test::stockOnHand(conn());
    EXPECT_EQ(stock, (QStringList{"01 M1 20"}));
    for (const int first : {1, 3, 4})
        EXPECT_EQ(test::summaryClosings(conn(), test::summaryRange(2024, first, 12)), stock) << "from 2024." << first;
}

// The close holds the calendar locked (its first step) while an action runs
// on an impatient workstation: the action gives up busy and saves nothing.
// And the other order: an action that has passed its guard and not yet
// committed makes the close of its period wait.
TEST_F(DbClosedStockPeriod, AnActionAndTheMonthEndCloseNeverPassEachOther)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    std::vector<Documents> docs;
    for (const DocumentKind &k : kinds)
        docs.push_back(documentsOf(k));
    const QStringList before = stored();
    {
        const auto closer = openSecond();
        Transaction close(*closer);
        lockCalendar(*closer);
        const auto actor = openImpatient();
        for (std::size_t i = 0; i < kinds.size(); ++i)
            for (const auto &[action, name] : kActions) {
                SCOPED_TRACE(std::string(kinds[i].name) + ", " + name);
                EXPECT_EQ(s(told([&] { return act(kinds[i], docs[i], action, *actor); })), s(kDocumentBusyMessage));
            }
    }
    EXPECT_EQ(moved(before, stored()), QStringList());

    // A close of April, even of another warehouse, locks April's calendar
    // row first, which an action holds share-locked until it commits.
    setOption("KFInit", 1);
    const auto closer = openImpatient();
    for (const std::size_t i : {std::size_t(1), kinds.size() - 1}) // the sales issue, the other issue
        for (const auto &[action, name] : kActions) {
            SCOPED_TRACE(std::string(kinds[i].name) + ", " + name);
            Transaction held(conn());
            EXPECT_EQ(s(told([&] { return act(kinds[i], docs[i], action, conn()); })), "done");
            EXPECT_EQ(failureOf([&] {
                          Transaction t(*closer);
                          closeWarehouseMonth(*closer, QStringLiteral("张仓管"), StockPeriod{2024, 4},
                                              QStringLiteral("02"));
                      }),
                      DbError::Busy);
        }
    EXPECT_EQ(moved(before, stored()), QStringList());
}

// A delete or an audit that waited for another workstation's save moving
// its April document to May acts on the document where the save left it, as
// it would coming second: the document is deleted, or audited in May.
TEST_F(DbClosedStockPeriod, AnActionThatWaitedForAMoveToMayActsOnTheMovedDocument)
{
    for (const DocumentKind &k : kinds)
        for (const Action action : {Action::Delete, Action::Audit}) {
            SCOPED_TRACE(std::string(k.name) + (action == Action::Delete ? ", delete" : ", audit"));
            const Documents d = documentsOf(k);
            const BillOutcome o = afterWaitingFor(
                params(), conn(), [&](Connection &c) { return k.resave(c, d.april, kMay); },
                [&](Connection &c) { return act(k, d, action, c); });
            EXPECT_EQ(s(o ? QStringLiteral("done") : o.message), "done");
            const RecordSet rs = conn().query(
                QStringLiteral("SELECT Period, KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {d.april});
            if (action == Action::Delete) {
                EXPECT_TRUE(rs.eof());
            } else {
                ASSERT_FALSE(rs.eof());
                EXPECT_EQ(rs.toInt(u"Period"), 5);
                EXPECT_FALSE(rs.trimmed(u"KFChecker").isEmpty());
            }
        }
}
