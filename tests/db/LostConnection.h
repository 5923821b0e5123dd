#pragma once
// What the tests of lost connections share: the two channels a workstation
// reaches a server by, and what an action ends with as the operator reads it.
#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <QString>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace lost {

inline std::string s(const QString &text)
{
    return text.toStdString();
}

// How a workstation reaches the server: over TLS, or plain.
enum class Channel { Plain, Tls };

inline std::string channelName(const ::testing::TestParamInfo<Channel> &info)
{
    return info.param == Channel::Tls ? "Tls" : "Plain";
}

// `p` over that channel: TLS checked against the test server's authority
// (LANYUE_TEST_PG_ROOTCERT), plain with TLS refused. Nothing when the
// server speaks no TLS.
inline std::optional<ly::ConnectionParams> overChannel(ly::ConnectionParams p, Channel channel, const QString &rootCert)
{
    if (channel == Channel::Plain) {
        p.sslMode = QStringLiteral("disable");
        return p;
    }
    if (rootCert.isEmpty())
        return std::nullopt;
    p.sslMode = QStringLiteral("verify-full");
    p.sslRootCert = rootCert;
    return p;
}

// A database test of `Base` run over each channel, on PostgreSQL only (a
// connection SQLite cannot lose): skipped elsewhere. A SetUp of its own
// goes on after this one's only when ready().
template <class Base>
class OverEachChannel : public Base, public ::testing::WithParamInterface<Channel> {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        if (!DbTest::isPostgres())
            GTEST_SKIP() << "only a server's connection can be lost";
    }
    static bool ready() { return !::testing::Test::HasFatalFailure() && !::testing::Test::IsSkipped(); }
};

inline bool speaksTls(ly::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
}

// What an action ends with: "ok", or what the operator is told of its
// failure (the documents' shared mapping, as every window's guard tells a
// lost connection).
inline QString outcome(const std::function<void()> &action)
{
    try {
        action();
        return QStringLiteral("ok");
    } catch (const std::exception &e) {
        return ly::documentFailureMessage(e, QStringLiteral("unmapped: ") + QString::fromUtf8(e.what()));
    }
}

inline const QString kLost = QStringLiteral("帐套数据库连接失败!");
inline const QString kOk = QStringLiteral("ok");

} // namespace lost
