#pragma once
#include "core/Session.h"
#include "support/DbTest.h"

#include <memory>

// A database test with a session of its own installed, its account-set
// connection open on the test's account set as a workstation opens it. A
// suite sets the login and the parameters it needs in its own SetUp, after
// this one's.
class DbSessionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        session_.env.DataConnect().open(params());
        scope_ = std::make_unique<ly::SessionScope>(session_);
    }
    void TearDown() override
    {
        scope_.reset();
        session_.env.DataConnect().close();
        DbTest::TearDown();
    }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
};
