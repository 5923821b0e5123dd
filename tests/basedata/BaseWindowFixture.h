#pragma once
#include "templates/CodeTableTestSupport.h"
#include "support/Waiting.h"

#include "basedata/CustomerFile.h"
#include "basedata/Gy_linkman.h"
#include "basedata/SupplierFile.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// The customer and supplier windows on a test account set: the session's
// operator T01 (not management unless a test says so), the windows of both
// files registered, every message and modal window scripted.
class DbBaseWindowTest : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        ly::registerCustomerWindows(registry_);
        ly::registerSupplierWindows(registry_);
        registryScope_ = std::make_unique<ly::WindowRegistryScope>(registry_);
        for (const auto &[code, name] : {std::pair{"T01", "测试员"}, std::pair{"P2", "李明"}})
            conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", code}, {"PersonName", name}});
    }
    void TearDown() override
    {
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    void makeManagement(bool on)
    {
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = ? WHERE czybm = 'T01'"),
                        {on ? QStringLiteral("管理层") : QStringLiteral("业务员")});
    }
    void addCustomer(const QString &code, const QString &name, const QString &person = {})
    {
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", name}, {"PersonCode", person}});
    }
    // Runs the event loop until `done` holds (see waitUntil).
    static void waitFor(const std::function<bool()> &done) { waitUntil(done); }
    // The contact editor as a modal show left it: its handler records the
    // window and closes it.
    void expectContactEditor(std::function<void(ly::Gy_linkman &)> check)
    {
        ui().onDialog([check](QDialog &d) {
            auto *editor = qobject_cast<ly::Gy_linkman *>(&d);
            EXPECT_NE(editor, nullptr);
            if (editor)
                check(*editor);
            return int(QDialog::Rejected);
        });
    }

    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
};
