#include "core/Numbering.h"

#include "core/DocumentFailure.h"

#include "support/DbTest.h"

#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace ly;

namespace {

const QDate kMarch2024(2024, 3, 15);

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

class DbNumbering : public DbTest {
protected:
    void settings(const QString &code, int mode, const QString &prefix, int codeLen, int serialKind)
    {
        conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET BillCodeMode = ?, Profix = ?, CodeLen = ?, Glida = ? "
                                      "WHERE BillCode = ?"),
                       {mode, prefix, codeLen, serialKind, code});
    }
    void counter(const QString &code, int year, int period, const QString &wh, int next, const QString &letter = "A")
    {
        conn().insertRow(QStringLiteral("Gy_Maxnum"), {{"BillCode", code}, {"KjYear", year}, {"Period", period},
                                                       {"WhCode", wh.isNull() ? QStringLiteral("") : wh},
                                                       {"NowNumber", next}, {"XuLie", letter}});
    }
    int nowNumber(const QString &code, int year, int period, const QString &wh = {})
    {
        return conn().scalar(QStringLiteral("SELECT NowNumber FROM Gy_Maxnum WHERE BillCode = ? AND KjYear = ? "
                                            "AND Period = ? AND WhCode = ?"),
                             {code, year, period, wh})
            .toInt();
    }
    int counterRows() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Maxnum")).toInt(); }
    QString take(const QString &code, const QDate &clock = kMarch2024, const QString &wh = {})
    {
        return NextBillNumber(conn(), code, NumberTake::Take, wh, clock).number;
    }
    QString preview(const QString &code, const QDate &clock = kMarch2024, const QString &wh = {})
    {
        return NextBillNumber(conn(), code, NumberTake::Preview, wh, clock).number;
    }
};

// Every numbering mode and serial kind, prefix XS, code length 10, March
// 2024, warehouse 01, serial 7: the number taken, the counter row it used
// (advanced to 8) and the preview of the next one.
TEST_F(DbNumbering, EveryModeAndSerialKind)
{
    struct Case {
        const char *code;
        int mode, kind;
        int year, period;
        const char *wh;
        const char *number, *next;
    };
    const Case cases[] = {
        {"1201", 0, 0, 0, 0, "", "XS0000000007", "XS0000000008"},
        {"1201", 0, 1, 2024, 0, "", "XS2024000007", "XS2024000008"},
        {"1201", 0, 2, 2024, 3, "", "XS2403000007", "XS2403000008"},
        {"1401", 0, 2, 2024, 3, "", "XS2403A00007", "XS2403A00008"},
        {"1201", 1, 0, 0, 0, "01", "XS0100000007", "XS0100000008"},
        {"1201", 1, 1, 2024, 0, "01", "XS0120240007", "XS0120240008"},
        {"1201", 1, 2, 2024, 3, "01", "XS0120240307", "XS0120240308"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind));
        conn().execute(QStringLiteral("DELETE FROM Gy_Maxnum"));
        settings(QString::fromLatin1(c.code), c.mode, QStringLiteral("XS"), 10, c.kind);
        counter(QString::fromLatin1(c.code), c.year, c.period, QString::fromLatin1(c.wh), 7);

        const BillNumber n = NextBillNumber(conn(), QString::fromLatin1(c.code), NumberTake::Take,
                                            QStringLiteral(" 01 "), kMarch2024);
        EXPECT_EQ(s(n.number), c.number);
        EXPECT_EQ(n.year, 2024);
        EXPECT_EQ(n.month, 3);
        EXPECT_EQ(nowNumber(QString::fromLatin1(c.code), c.year, c.period, QString::fromLatin1(c.wh)), 8);
        EXPECT_EQ(counterRows(), 1);
        EXPECT_EQ(s(preview(QString::fromLatin1(c.code), kMarch2024, QStringLiteral("01"))), c.next);
    }
}

// A mode or serial kind outside the table makes no number and touches no
// counter; a bill code without settings makes none and leaves the clock
// values unset.
TEST_F(DbNumbering, NoNumberWithoutUsableSettings)
{
    settings(QStringLiteral("1201"), 2, QStringLiteral("XS"), 10, 0);
    BillNumber n = NextBillNumber(conn(), QStringLiteral("1201"), NumberTake::Take, {}, kMarch2024);
    EXPECT_TRUE(n.isEmpty());
    EXPECT_EQ(n.year, 2024);
    settings(QStringLiteral("1201"), 0, QStringLiteral("XS"), 10, 3);
    EXPECT_TRUE(take(QStringLiteral("1201")).isEmpty());
    n = NextBillNumber(conn(), QStringLiteral("9999"), NumberTake::Take, {}, kMarch2024);
    EXPECT_TRUE(n.isEmpty());
    EXPECT_EQ(n.year, 0);
    EXPECT_EQ(counterRows(), 0);
}

TEST_F(DbNumbering, LongSerialTakeAdvancesPreviewWritesNothing)
{
    settings(QStringLiteral("1102"), 0, QStringLiteral("XS"), 6, 0);
    EXPECT_EQ(s(preview(QStringLiteral("1102"))), "XS000001");
    EXPECT_EQ(counterRows(), 0); // a preview creates no counter

    EXPECT_EQ(s(take(QStringLiteral("1102"))), "XS000001");
    EXPECT_EQ(nowNumber(QStringLiteral("1102"), 0, 0), 2);
    EXPECT_EQ(s(preview(QStringLiteral("1102"))), "XS000002");
    EXPECT_EQ(nowNumber(QStringLiteral("1102"), 0, 0), 2);
    // The year does not restart a long serial.
    EXPECT_EQ(s(take(QStringLiteral("1102"), QDate(2025, 1, 1))), "XS000002");
}

TEST_F(DbNumbering, MonthlySerialRestartsWithTheCalendarMonth)
{
    settings(QStringLiteral("1104"), 0, QStringLiteral("SL"), 8, 2);
    counter(QStringLiteral("1104"), 2024, 3, {}, 41);
    EXPECT_EQ(s(take(QStringLiteral("1104"), QDate(2024, 3, 31))), "SL24030041");
    EXPECT_EQ(s(preview(QStringLiteral("1104"), QDate(2024, 4, 1))), "SL24040001");
    EXPECT_EQ(s(take(QStringLiteral("1104"), QDate(2024, 4, 1))), "SL24040001");
    EXPECT_EQ(nowNumber(QStringLiteral("1104"), 2024, 4), 2);
    EXPECT_EQ(nowNumber(QStringLiteral("1104"), 2024, 3), 42);
}

// Lettered bill codes: serials 1 to 99 within a letter; taking 99 moves the
// counter to the next letter and serial 1.
TEST_F(DbNumbering, SeriesLetters)
{
    settings(QStringLiteral("1401"), 0, QString(), 8, 2);
    counter(QStringLiteral("1401"), 2024, 3, {}, 98);
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "2403A098");
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "2403A099");
    EXPECT_EQ(s(conn().scalar(QStringLiteral("SELECT XuLie FROM Gy_Maxnum")).toString()), "B");
    EXPECT_EQ(nowNumber(QStringLiteral("1401"), 2024, 3), 1);
    EXPECT_EQ(s(preview(QStringLiteral("1401"))), "2403B001");
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "2403B001");

    // A new month starts again at A.
    EXPECT_EQ(s(take(QStringLiteral("1401"), QDate(2024, 4, 2))), "2404A001");

    // The letter belongs to monthly serials only; other bill codes never get one.
    settings(QStringLiteral("1402"), 0, QStringLiteral("FH"), 8, 1);
    EXPECT_EQ(s(take(QStringLiteral("1402"))), "FH20240001");
    settings(QStringLiteral("1403"), 0, QStringLiteral("TH"), 8, 2);
    EXPECT_EQ(s(take(QStringLiteral("1403"))), "TH24030001");
}

// The letters end at Z: the serial goes on under Z while the code length
// holds it, then the save is refused naming the bill code and the settings,
// and nothing is taken. Never a character past Z, which the code filter
// refuses or which equals a capital under the codes' case-blind comparison.
TEST_F(DbNumbering, TheLastSeriesLetterIsZ)
{
    const QString used = QStringLiteral("单据类型1401本月的单据号已用完(序列字母已到Z),请在单据设置中加大代码长度!");
    settings(QStringLiteral("1401"), 0, QStringLiteral("XSD"), 7, 2); // YYMM, the letter, two digits
    counter(QStringLiteral("1401"), 2024, 3, {}, 98, QStringLiteral("Y"));
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "XSD2403Y98");
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "XSD2403Y99");
    EXPECT_EQ(s(preview(QStringLiteral("1401"))), "XSD2403Z01");
    conn().execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = 99"));
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "XSD2403Z99");
    for (const NumberTake how : {NumberTake::Preview, NumberTake::Take}) {
        try {
            NextBillNumber(conn(), QStringLiteral("1401"), how, {}, kMarch2024);
            ADD_FAILURE() << "a number past Z99 was made";
        } catch (const NumberingError &e) {
            EXPECT_EQ(e.message(), used);
        }
    }
    // A longer code length gives the month more numbers, still under Z.
    settings(QStringLiteral("1401"), 0, QStringLiteral("XSD"), 8, 2);
    EXPECT_EQ(s(take(QStringLiteral("1401"))), "XSD2403Z100");
    EXPECT_EQ(s(conn().scalar(QStringLiteral("SELECT XuLie FROM Gy_Maxnum")).toString()), "Z");
    // A counter an older program moved past Z makes no number either.
    conn().execute(QStringLiteral("UPDATE Gy_Maxnum SET XuLie = '[', NowNumber = 1"));
    EXPECT_THROW(take(QStringLiteral("1401")), NumberingError);
    EXPECT_EQ(s(conn().scalar(QStringLiteral("SELECT XuLie FROM Gy_Maxnum")).toString()), "[");
}

// A prefix the code filter refuses makes no number (the generated code could
// not be typed, looked up or checked as codes are).
TEST_F(DbNumbering, ANumberNeverHoldsACharacterTheCodeFilterRefuses)
{
    for (const char *prefix : {"XS-", "X S", "XS%"}) {
        SCOPED_TRACE(prefix);
        conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET BillCodeMode = 0, Profix = ?, CodeLen = 8, Glida = 2 "
                                      "WHERE BillCode = ?"),
                       {QString::fromLatin1(prefix), QStringLiteral("3301")});
        try {
            take(QStringLiteral("3301"));
            ADD_FAILURE() << "a number was made";
        } catch (const NumberingError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("单据类型3301的单据号含有编码不允许的字符,请在单据设置中修改前缀!"));
        }
    }
    EXPECT_EQ(counterRows(), 0);
}

TEST_F(DbNumbering, EachWarehouseHasItsOwnCounter)
{
    settings(QStringLiteral("1205"), 1, QStringLiteral("CK"), 10, 2);
    EXPECT_EQ(s(take(QStringLiteral("1205"), kMarch2024, QStringLiteral("01"))), "CK0120240301");
    EXPECT_EQ(s(take(QStringLiteral("1205"), kMarch2024, QStringLiteral("02"))), "CK0220240301");
    EXPECT_EQ(s(take(QStringLiteral("1205"), kMarch2024, QStringLiteral("01"))), "CK0120240302");
}

// A rolled-back save gives its number back and leaves no id to be handed
// out twice: on SQLite its id comes back with the number; on PostgreSQL the
// id was taken beside the transaction and stays used. IDNow is the family's
// next id either way.
TEST_F(DbNumbering, RolledBackSaveGivesTheNumberBackAndNeverAnIdTwice)
{
    settings(QStringLiteral("1102"), 0, QStringLiteral("CD"), 6, 0);
    {
        Transaction t(conn());
        EXPECT_EQ(s(take(QStringLiteral("1102"))), "CD000001");
        EXPECT_EQ(NextBillId(conn(), QStringLiteral("1102")), 1);
    } // rolled back
    EXPECT_EQ(counterRows(), 0);
    Transaction t(conn());
    EXPECT_EQ(s(take(QStringLiteral("1102"))), "CD000001");
    const long long again = isPostgres() ? 2 : 1;
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1102")), again);
    t.commit();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1102'")).toLongLong(),
              again + 1);
}

// On the shared server a save holds no row of its id family: the id it takes
// is committed at once, every row of the family moved together, and another
// workstation (one that would give up at once on a held row) takes the next
// id of another bill code of the family while the save is still open.
TEST_F(DbNumbering, ASaveHoldsNoRowOfItsIdFamily)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transaction holds the whole file";
    Transaction t(conn());
    const long long mine = NextBillId(conn(), QStringLiteral("1201"));
    const std::unique_ptr<Connection> other = openImpatient();
    const RecordSet family = other->query(
        QStringLiteral("SELECT DISTINCT IDNow FROM Gy_BillNumber WHERE BillType = 'Gy_InOutMain'"));
    ASSERT_EQ(family.recordCount(), 1);
    EXPECT_EQ(family.toInt64(u"IDNow"), mine + 1);
    {
        Transaction theirs(*other);
        EXPECT_EQ(NextBillId(*other, QStringLiteral("1206")), mine + 1);
        theirs.commit();
    }
    EXPECT_EQ(NextBillIds(conn(), QStringLiteral("1203"), 3), mine + 2);
    t.rollback();
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1205")), mine + 5);
}

// The ids of a save's documents of several families in one statement: each
// family's takes get consecutive blocks in the order asked, and its counter
// moves past them all.
TEST_F(DbNumbering, IdsOfSeveralFamiliesComeFromOneStatement)
{
    int takes = 0;
    conn().setStatementTrace([&](const TracedStatement &st) { takes += st.sql.contains(QStringLiteral("IDNow")); });
    Transaction t(conn());
    const QVector<long long> first = NextBillIds(conn(), QVector<IdTake>{{QStringLiteral("1207"), 1},
                                                                         {QStringLiteral(" 1203 "), 2},
                                                                         {QStringLiteral("1401"), 1},
                                                                         {QStringLiteral("1206"), 1}});
    t.commit();
    conn().setStatementTrace({});
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(first, (QVector<long long>{1, 1, 1, 3}));
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1205")), 4);
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1207")), 2);
    try {
        NextBillIds(conn(), QVector<IdTake>{{QStringLiteral("1201"), 1}, {QStringLiteral("9999"), 1}});
        ADD_FAILURE() << "no error";
    } catch (const NumberingError &e) {
        EXPECT_EQ(s(e.message()), s(noBillSettingsMessage(QStringLiteral("9999"))));
    }
}

// On the shared server the session the ids are taken on may be lost (its
// server process ended, the connection cut) between saves or during one: the
// take opens a fresh session and takes again, and the save goes on. When the
// fresh one is lost too, or the server refuses it for its connection limit,
// the take fails and says so.
TEST_F(DbNumbering, ALostIdSessionIsOpenedAgainOnce)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite takes ids inside the save's transaction";
    const auto pidOf = [](Connection &c) { return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); };
    long long a = 0;
    {
        Transaction t(conn());
        a = NextBillId(conn(), QStringLiteral("1201"));
        t.commit();
    }
    const long long before = pidOf(conn().autonomous());
    loseConnection(conn().autonomous()); // between saves
    {
        Transaction t(conn());
        EXPECT_EQ(NextBillId(conn(), QStringLiteral("1203")), a + 1);
        loseConnection(conn().autonomous()); // between two takes of one save
        EXPECT_EQ(NextBillIds(conn(), QStringLiteral("1206"), 2), a + 2);
        t.commit();
    }
    EXPECT_NE(pidOf(conn().autonomous()), before);

    // Every session the take is sent on ends just before it arrives.
    const std::unique_ptr<Connection> killer = openSecond();
    const long long mine = pidOf(conn());
    int sent = 0;
    conn().setStatementTrace([&](const TracedStatement &st) {
        if (!st.sql.contains(QStringLiteral("IDNow")))
            return;
        ++sent;
        killer->query(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND usename = current_user "
                                     "AND pid <> pg_backend_pid() AND pid <> CAST(? AS integer)"),
                      {mine});
    });
    {
        Transaction t(conn());
        EXPECT_EQ(failureOf([&] { NextBillId(conn(), QStringLiteral("1201")); }), DbError::ConnectionLost);
        EXPECT_EQ(sent, 2) << "taken again once";
        EXPECT_FALSE(conn().isBroken()) << "the save's own transaction goes on";
    }
    conn().setStatementTrace({});

    // The fresh session refused for the server's connection limit.
    const QString db = params().database.toLower();
    loseConnection(conn().autonomous());
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT 0").arg(db));
    {
        Transaction t(conn());
        try {
            NextBillId(conn(), QStringLiteral("1201"));
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLimit());
            EXPECT_EQ(s(documentFailureMessage(e, QStringLiteral("other"))),
                      s(QStringLiteral("数据服务器连接数已满,请稍后再试或请系统管理员加大连接数!\n"
                                       "too many connections for database \"%1\"")
                            .arg(db)));
        }
    }
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db));
    Transaction t(conn());
    EXPECT_GT(NextBillId(conn(), QStringLiteral("1201")), a + 3);
    t.commit();
}

// The numbers of a transaction's documents come back in the order asked,
// each as its own take would give it, the counters taken by bill code.
TEST_F(DbNumbering, NumbersOfSeveralDocumentsTakenTogether)
{
    settings(QStringLiteral("1203"), 1, QStringLiteral("RK"), 8, 0);
    settings(QStringLiteral("1206"), 0, QStringLiteral("CK"), 6, 0);
    QStringList order;
    conn().setStatementTrace([&](const TracedStatement &st) {
        if (st.sql.contains(QStringLiteral("Gy_Maxnum")))
            order << st.values.value(0).toString();
    });
    const QVector<NewBill> bills = takeNewBills(conn(), {{QStringLiteral("1206"), QStringLiteral("01")},
                                                         {QStringLiteral("1203"), QStringLiteral("02")},
                                                         {QStringLiteral("1203"), QStringLiteral("01")},
                                                         {QStringLiteral("1206"), QStringLiteral("02")}});
    conn().setStatementTrace({});
    ASSERT_EQ(bills.size(), 4);
    EXPECT_EQ(s(bills[0].number), "CK000001");
    EXPECT_EQ(s(bills[1].number), "RK02000001");
    EXPECT_EQ(s(bills[2].number), "RK01000001");
    EXPECT_EQ(s(bills[3].number), "CK000002");
    EXPECT_EQ(QSet<long long>({bills[0].id, bills[1].id, bills[2].id, bills[3].id}).size(), 4);
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(s(order.front()), "1203");
    EXPECT_EQ(s(order.back()), "1206");
    EXPECT_THROW(takeBillNumbers(conn(), {{QStringLiteral("1206"), {}}, {QStringLiteral("9999"), {}}}), NumberingError);
    EXPECT_EQ(s(take(QStringLiteral("1206"), QDate::currentDate())), "CK000003");
}

// A serial that no longer fits the code length is refused by name; the
// counter stays where it was.
TEST_F(DbNumbering, NumberLongerThanTheCodeLengthIsRefused)
{
    settings(QStringLiteral("1201"), 0, QStringLiteral("RK"), 4, 0);
    counter(QStringLiteral("1201"), 0, 0, {}, 9999);
    EXPECT_EQ(s(take(QStringLiteral("1201"))), "RK9999");
    try {
        take(QStringLiteral("1201"));
        ADD_FAILURE() << "no error";
    } catch (const NumberingError &e) {
        EXPECT_EQ(s(e.message()), s(numberTooLongMessage(QStringLiteral("1201"))));
        EXPECT_TRUE(e.message().contains(QStringLiteral("1201")));
    }
    EXPECT_EQ(nowNumber(QStringLiteral("1201"), 0, 0), 10000);
    EXPECT_THROW(preview(QStringLiteral("1201")), NumberingError);
}

// Bill codes of one family share one id sequence; ids are 64-bit; a bill
// code without settings is an error, never id 0.
TEST_F(DbNumbering, RecordIds)
{
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1201")), 1);
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1205")), 2);
    EXPECT_EQ(NextBillId(conn(), QStringLiteral(" 1212 ")), 3);
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1401")), 1); // another family
    const RecordSet family = conn().query(
        QStringLiteral("SELECT DISTINCT IDNow FROM Gy_BillNumber WHERE BillType = 'Gy_InOutMain'"));
    ASSERT_EQ(family.recordCount(), 1);
    EXPECT_EQ(family.toInt64(u"IDNow"), 4);

    // Past 16 and 32 bits.
    conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillType = 'Gy_InOutMain'"),
                   {Q_INT64_C(5000000000)});
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1203")), Q_INT64_C(5000000000));
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1204")), Q_INT64_C(5000000001));

    // Rows of a family that drifted apart still never repeat an id.
    conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 3 WHERE BillCode = '1203'"));
    EXPECT_EQ(NextBillId(conn(), QStringLiteral("1203")), Q_INT64_C(5000000002));

    try {
        NextBillId(conn(), QStringLiteral("9999"));
        ADD_FAILURE() << "no error";
    } catch (const NumberingError &e) {
        EXPECT_EQ(s(e.message()), s(noBillSettingsMessage(QStringLiteral("9999"))));
    }
}

// Eight workstations take 500 numbers and ids each at the same time: no
// number and no id is handed out twice. The lettered monthly serial runs
// through every letter on the way, and on under Z.
TEST_F(DbNumbering, EightWorkstationsNeverShareANumberOrAnId)
{
    settings(QStringLiteral("1401"), 0, QStringLiteral("SO"), 9, 2);
    constexpr int kWorkers = 8;
    constexpr int kEach = 500;
    ConnectionParams p = params();
    // Uniqueness is the point, not speed: on a loaded machine one SQLite
    // writer may wait for the seven others longer than the program's default.
    p.lockTimeoutMs = 300000;
    std::mutex m;
    QStringList numbers;
    QList<long long> ids;
    const QStringList errors = runOnWorkstations(p, kWorkers, [&](Connection &c, int w) {
        QStringList myNumbers;
        QList<long long> myIds;
        const QString idCode = w % 2 ? QStringLiteral("1201") : QStringLiteral("1205");
        for (int i = 0; i < kEach; ++i) {
            Transaction t(c);
            myNumbers << NextBillNumber(c, QStringLiteral("1401"), NumberTake::Take, {}, kMarch2024).number;
            myIds << NextBillId(c, idCode);
            t.commit();
        }
        std::lock_guard l(m);
        numbers += myNumbers;
        ids += myIds;
    });

    ASSERT_TRUE(errors.isEmpty()) << s(errors.join(u'\n'));
    ASSERT_EQ(numbers.size(), kWorkers * kEach);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), kWorkers * kEach);
    EXPECT_EQ(QSet<long long>(ids.begin(), ids.end()).size(), kWorkers * kEach);
    // 4000 numbers, 99 per letter from A to Y (2475), then Z from 1 to 1525
    EXPECT_TRUE(numbers.contains(QStringLiteral("SO2403A0001")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("SO2403A0099")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("SO2403B0001")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("SO2403Z0099")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("SO2403Z1525")));
    const QRegularExpression shape(QStringLiteral("^SO2403[A-Z][0-9]{4}$"));
    for (const QString &n : std::as_const(numbers))
        ASSERT_TRUE(shape.match(n).hasMatch()) << s(n);
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), kWorkers * kEach);
}

// A block of numbers is what as many takes one after another give, across
// the turn of a series letter and under Z; the counter ends where theirs
// does. A block that reaches past the code length fails as the take that
// reaches it does, and its rollback takes nothing.
TEST_F(DbNumbering, ABlockOfNumbersEqualsTakesOneAfterAnother)
{
    struct Case {
        const char *name;
        const char *code;
        int mode;
        const char *prefix;
        int codeLen;
        int serialKind;
        const char *wh;
        int next;
        const char *letter;
        int count;
        const char *failure; // the message of the take that fails, if one does
    };
    const Case cases[] = {
        {"by warehouse and month", "1212", 1, "CL", 12, 2, "01", 7, "A", 4, nullptr},
        {"no serial kind", "1210", 0, "JS", 6, 0, "", 1, "A", 3, nullptr},
        {"letter turns", "1401", 0, "", 8, 2, "", 97, "A", 5, nullptr},
        {"letter turns to Z", "1401", 0, "XSD", 7, 2, "", 98, "Y", 3, nullptr},
        {"past the code length", "1201", 0, "RK", 4, 0, "", 9998, "A", 3,
         "单据类型1201的单据号超出代码长度,请在单据设置中加大代码长度!"},
        {"past Z", "1401", 0, "XSD", 7, 2, "", 98, "Z", 3,
         "单据类型1401本月的单据号已用完(序列字母已到Z),请在单据设置中加大代码长度!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QString::fromLatin1(c.code);
        const QString wh = QString::fromLatin1(c.wh);
        settings(code, c.mode, QString::fromLatin1(c.prefix), c.codeLen, c.serialKind);
        conn().execute(QStringLiteral("DELETE FROM Gy_Maxnum"));
        const int year = c.serialKind ? 2024 : 0;
        const int period = c.serialKind == 2 ? 3 : 0;
        counter(code, year, period, c.mode ? wh : QString(), c.next, QString::fromLatin1(c.letter));
        auto counterNow = [&] {
            const RecordSet rs = conn().query(QStringLiteral("SELECT NowNumber, XuLie FROM Gy_Maxnum"));
            return rs.toInt64(u"NowNumber") * 100 + (rs.trimmed(u"XuLie").isEmpty() ? 0 : rs.trimmed(u"XuLie").at(0).unicode());
        };
        const long long before = counterNow();

        QStringList singles;
        QString singleFailure;
        long long afterSingles = 0;
        {
            Transaction t(conn());
            try {
                for (int i = 0; i < c.count; ++i)
                    singles << take(code, kMarch2024, wh);
            } catch (const NumberingError &e) {
                singleFailure = e.message();
            }
            afterSingles = counterNow();
        } // rolled back
        ASSERT_EQ(counterNow(), before);

        Transaction t(conn());
        if (c.failure) {
            EXPECT_EQ(s(singleFailure), c.failure);
            try {
                NextBillNumbers(conn(), code, c.count, wh, kMarch2024);
                ADD_FAILURE() << "a block past the last number was made";
            } catch (const NumberingError &e) {
                EXPECT_EQ(s(e.message()), c.failure);
            }
            t.rollback();
            EXPECT_EQ(counterNow(), before);
            continue;
        }
        ASSERT_TRUE(singleFailure.isEmpty()) << s(singleFailure);
        const QVector<BillNumber> block = NextBillNumbers(conn(), code, c.count, wh, kMarch2024);
        QStringList numbers;
        for (const BillNumber &b : block)
            numbers << b.number;
        EXPECT_EQ(s(numbers.join(u' ')), s(singles.join(u' ')));
        EXPECT_EQ(counterNow(), afterSingles);
        t.commit();
    }
    EXPECT_TRUE(NextBillNumbers(conn(), QStringLiteral("1210"), 0).isEmpty());
}

// Documents of several warehouses numbered in one go get what takes in their
// order give, whether each warehouse has its own counter or all share one.
TEST_F(DbNumbering, NumbersForDocumentsOfSeveralWarehouses)
{
    const QStringList warehouses{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("01"), QStringLiteral("03"),
                                 QStringLiteral("02")};
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        settings(QStringLiteral("1212"), mode, QStringLiteral("CL"), 12, 2);
        conn().execute(QStringLiteral("DELETE FROM Gy_Maxnum"));
        counter(QStringLiteral("1212"), 2024, 3, mode ? QStringLiteral("02") : QString(), 40);
        QStringList singles;
        {
            Transaction t(conn());
            for (const QString &wh : warehouses)
                singles << take(QStringLiteral("1212"), kMarch2024, wh);
        }
        QStringList block;
        for (const BillNumber &b : NextBillNumbers(conn(), QStringLiteral("1212"), warehouses, kMarch2024))
            block << b.number;
        EXPECT_EQ(s(block.join(u' ')), s(singles.join(u' ')));
        EXPECT_EQ(counterRows(), mode ? 3 : 1);
    }
}
