#pragma once
#include "core/Session.h"
#include "support/OperatorRights.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QTest>

#include <memory>

// A warehouse document window `Window` on the account set of `Fixture` (a
// SellOutDbTest), with a logged-in session of operator 001 on 2024-04-15
// whose stock options are the fixture's.
template <class Fixture, class Window>
class WarehouseWindowTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        session_.env.DataConnect().open(this->params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
        session_.params.StockOptions = this->context().stockOptions;
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        scope_ = std::make_unique<ly::SessionScope>(session_);
    }
    void TearDown() override
    {
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        Fixture::TearDown();
    }

    Window &open(const ly::DocumentOpen &how)
    {
        window_ = std::make_unique<Window>();
        window_->setWindowParams(how);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    // Rights of operator 001 on these warehouses only, which his windows
    // take typed by hand and act on.
    void grantWarehouses(const QStringList &codes) { setOperatorWarehouses(this->conn(), QStringLiteral("001"), codes); }

    void typeCell(Window &w, int line, const QString &code, const QString &text)
    {
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
        QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
        QTest::keyClicks(w.entry->Ydtext, text.mid(1));
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
    std::unique_ptr<Window> window_;
};

// The list `List` and its query dialog on the session of `WindowFixture`,
// through a registry that `Register` fills.
template <class WindowFixture, class List, void (*Register)(ly::WindowRegistry &)>
class WarehouseListTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Register(registry_);
        registryScope_ = std::make_unique<ly::WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        list_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        WindowFixture::TearDown();
    }
    // The texts of column `key` ("id": the record id), top to bottom.
    QStringList column(const QString &key) const
    {
        QStringList out;
        const ly::Grid &g = *list_->CxbbGrid;
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }

    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
    std::unique_ptr<List> list_;
};
