#include "DispatchTestSupport.h"

#include "app/Dispatcher.h"
#include "core/MessageSeam.h"

#include <gtest/gtest.h>

using namespace ly;

class DbDispatchConnection : public FrameDbTest {};

// A connection lost while dispatching is told as such, not as a function
// still to come; the next dispatch finds the connection again.
TEST_F(DbDispatchConnection, LostConnectionShowsTheConnectionFailure)
{
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_O_OrderBillEdit")});
    Connection &data = session_.DataConnect();
    if (isPostgres()) {
        const long long pid = data.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        conn().query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid});
    } else {
        data.close(); // SQLite has no server to lose; a closed connection fails alike
    }
    Dispatcher dispatcher;
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Failed);
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("帐套数据库连接失败!")});
    EXPECT_EQ(ui_->messages().last().icon, IconStop);

    if (isPostgres()) {
        ui_->answer(ResultOk);
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Failed);
        EXPECT_EQ(ui_->texts().last(), Dispatcher::unfinishedMessage()); // the window is not built yet
    }
}
