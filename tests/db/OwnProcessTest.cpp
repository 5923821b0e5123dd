// A database test's case in a process of its own (DbTest::inOwnProcess).
#include "support/DbTest.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <thread>

using ly::Connection;

namespace {

class DbCaseInOwnProcess : public DbTest {
protected:
    void TearDown() override
    {
        EXPECT_FALSE(failTearDown_) << "TearDown failed";
        DbTest::TearDown();
    }
    void addWarehouse(Connection &c, const QString &code)
    {
        c.execute(QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) VALUES (?, ?)"), {code, code});
    }
    int warehouses(Connection &c, const QString &code)
    {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_warehouse WHERE WhCode = ?"), {code}).toInt();
    }
    int sets(Connection &c)
    {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM KWSystem_Databases")).toInt();
    }

    bool failTearDown_ = false;
};

} // namespace

// How a case ends is its result: a failure it reports, an exception, a
// crash and an exit each fail it with what it said and how it ended; one
// that reports nothing passes. The test's process goes on after each, its
// account set and connections as they were.
TEST_F(DbCaseInOwnProcess, ACaseFailsAsItEndsAndTheTestGoesOn)
{
    const struct {
        const char *name;
        std::function<void()> check;
        bool passes;
        const char *told;
    } cases[] = {
        {"reports nothing", [] { EXPECT_EQ(1, 1); }, true, ""},
        {"reports a failure", [] { EXPECT_EQ(1, 2) << "one is not two"; }, false, "one is not two"},
        {"throws", [] { throw std::runtime_error("thrown in the case"); }, false,
         "an exception left the case: thrown in the case"},
        {"crashes", [] { std::raise(SIGSEGV); }, false, "was killed by signal 11"},
        {"exits", [] { std::exit(7); }, false, "exited with status 7"},
        {"fails as its TearDown runs", [this] { failTearDown_ = true; }, false, "TearDown failed"},
    };
    addWarehouse(conn(), QStringLiteral("W1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult result = inOwnProcess(c.check);
        EXPECT_EQ(bool(result), c.passes) << result.message();
        EXPECT_NE(std::string(result.message()).find(c.told), std::string::npos) << result.message();
        EXPECT_EQ(warehouses(conn(), QStringLiteral("W1")), 1);
    }
}

// A case starts from the databases as the test left them and writes only
// its own copies: the test's account set and its scratch master are as
// before after it, and the next case starts without what the first wrote.
TEST_F(DbCaseInOwnProcess, WhatACaseWritesStaysInItsProcess)
{
    // The master's list, as its owner writes it.
    ly::ConnectionParams master = makeMaster({});
    master.user = settings().ownerUser;
    master.password = settings().ownerPassword;
    Connection m;
    m.open(master);
    addWarehouse(conn(), QStringLiteral("W1"));
    const auto writeEverywhere = [&] {
        EXPECT_EQ(warehouses(conn(), QStringLiteral("W1")), 1);
        EXPECT_EQ(warehouses(*openSecond(), QStringLiteral("W2")), 0) << "the first case's row";
        addWarehouse(conn(), QStringLiteral("W2"));
        owner().execute(QStringLiteral("UPDATE gy_warehouse SET WhName = 'x' WHERE WhCode = 'W1'"));
        EXPECT_EQ(sets(m), 0);
        m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                 "VALUES ('T09', 'x', 'lyt_x', 1)"));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(inOwnProcess(writeEverywhere));
        EXPECT_EQ(warehouses(conn(), QStringLiteral("W2")), 0);
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT WhName FROM gy_warehouse WHERE WhCode = 'W1'")).toString(),
                  QStringLiteral("W1"));
        EXPECT_EQ(sets(m), 0);
    }
}

// Nothing runs while the process cannot be forked soundly: a connection
// inside a transaction (its session would be shared), another thread
// running (the copy would hold whatever it holds for ever).
TEST_F(DbCaseInOwnProcess, NoCaseStartsFromATransactionOrBesideAThread)
{
    QTemporaryDir dir;
    const QString ran = dir.filePath(QStringLiteral("ran"));
    const auto check = [&] { QFile(ran).open(QIODevice::WriteOnly); };
    {
        ly::Transaction t(conn());
        addWarehouse(conn(), QStringLiteral("W1"));
        const ::testing::AssertionResult result = inOwnProcess(check);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find("inside a transaction"), std::string::npos) << result.message();
        t.commit();
    }
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread other([&] {
            std::unique_lock l(m);
            cv.wait(l, [&] { return done; });
        });
        const ::testing::AssertionResult result = inOwnProcess(check);
        {
            const std::lock_guard l(m);
            done = true;
        }
        cv.notify_one();
        other.join();
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find("this one runs 2"), std::string::npos) << result.message();
    }
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_EQ(warehouses(conn(), QStringLiteral("W1")), 1);
    EXPECT_TRUE(inOwnProcess(check));
    EXPECT_TRUE(QFileInfo::exists(ran));
}
