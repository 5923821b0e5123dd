#pragma once
#include "app/MainWindow.h"
#include "app/LoginWindow.h"
#include <QTemporaryDir>
#include "app/WindowRegistry.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QCloseEvent>
#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

// Stand-ins for windows of later subsystems: they record the parameters of
// each type P they take, in the order they were given, and their shows.
template <class P> class Receives : public ly::ParameterizedWindow<P> {
public:
    std::vector<P> received;
    void setWindowParams(const P &p) override { received.push_back(p); }
};

template <class... P> class FakeDialogOf : public QDialog, public Receives<P>... {
public:
    int shows = 0;
    template <class Q> const std::vector<Q> &got() const { return Receives<Q>::received; }

protected:
    void showEvent(QShowEvent *e) override
    {
        ++shows;
        QDialog::showEvent(e);
    }
};

template <class... P> class FakeWindowOf : public QWidget, public Receives<P>... {
public:
    int shows = 0;
    bool refuseClose = false;
    template <class Q> const std::vector<Q> &got() const { return Receives<Q>::received; }

protected:
    void showEvent(QShowEvent *e) override
    {
        ++shows;
        QWidget::showEvent(e);
    }
    void closeEvent(QCloseEvent *e) override
    {
        if (refuseClose)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};

using FakeDialog = FakeDialogOf<>;
using FakeWindow = FakeWindowOf<>;
// A document window: takes the open parameters of every document.
using FakeDocument = FakeDialogOf<ly::DocumentOpen>;

// A test account set with the program's function rows, a session whose
// account-set connection is open on it, a window registry of its own and a
// scripted responder. The operator "T01" has the rights the test grants.
class FrameDbTest : public DbSessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives an operator exactly the rights of these codes (looked up by gnsy).
    void grant(const QString &op, const QStringList &codes);
    // Gives an operator the right of every function in the table.
    void grantAll(const QString &op);
    void addOperator(const QString &code, const QString &name, const QStringList &codes = {});
    // States ("进入"/"完成") and descriptions of the usage log, oldest first.
    QStringList logStates();
    QStringList logWork();
    void setOption(const QString &system, const QString &item, const QString &value);
    // The accounting calendar: only `year`, one open period per month.
    void setCalendar(int year);
    // RMB as the only, standard currency.
    void setStandardCurrency();
    // A program folder inside `dir` whose client file names the test's server
    // and this account entry; returns the folder.
    QString writeClientFile(const QTemporaryDir &dir, const QString &account);

    // The program as it starts: a fresh master listing this test's account set
    // as "001-Alpha", the client file naming it, the login window with the
    // frame around it, its start-up run, nobody logged in yet.
    struct LoginScene {
        QTemporaryDir dir;
        std::unique_ptr<ly::XT_login> login;
        std::unique_ptr<ly::ProgramFrame> frame;
    };
    std::unique_ptr<LoginScene> startProgram();

    template <class T> void registerFake(const QString &kind, ly::Placement p = ly::Placement::TopLevel)
    {
        registry_.registerKind(kind, [] { return new T; }, p);
    }
    // The instance the registry made for a kind, as the fake type.
    template <class T> T *made(const QString &kind) { return dynamic_cast<T *>(registry_.existing(kind)); }

    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
    std::unique_ptr<ly::ScriptedResponder> ui_;

};
