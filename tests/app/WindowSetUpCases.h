#pragma once
#include "app/InstalledDocumentWindows.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>
#include <string>

class QWidget;

// A window as its opener opens it, for the set-up tests: its name, how it
// is made (a kind's instance, a dialog as its window makes it) and shown
// with what its opener hands it, and what its opener does once it is closed
// (a dialog is deleted; a kind's instance stays with the registry).
struct WindowOpening {
    QString name;
    std::function<QWidget *()> make;
    std::function<void(QWidget *)> show;
    std::function<void(QWidget *)> closed = [](QWidget *) {};
    QWidget *open() const
    {
        QWidget *w = make();
        show(w);
        return w;
    }
};

// A row of a table windows are built from, as a window's opening read it:
// its layout's code and its own key, and the whole row as it is on file.
struct SetUpRowRead {
    QString table;
    QStringList codeColumns;
    QStringList code;
    QString keyColumn; // empty: one row a code
    QVariant key;
    QVariantMap row;
    std::string name() const;
    // The row's own condition, its values to bind.
    QString condition() const;
    QVariantList conditionValues() const;
};

// Every window kind and every dialog a window makes, as the set-up tests
// open them: each statement of an opening's set-up failed in turn and each
// set-up row the opening reads deleted in turn, each case in a process of
// its own forked from the test's (ForkedCase): the operator is told in the
// program's words, the window is blank with nothing on but 帮助 and 退出 (or
// its dialog's own close), no key, timer or keyboard key of it sends a
// statement, closing it writes nothing, and the next opening, the row back,
// reads it whole and tells what a whole opening tells.
class WindowSetUpTest : public InstalledDocumentWindowsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static ly::Connection &station();

    // The families of cases, after one whole opening traced: each
    // statement of the set-up failed in turn, then each set-up row it reads
    // deleted in turn (or only one family of them). A window whose opening
    // reads anything must take the set-up step.
    enum class SetUpCases { Statements, Rows, Both };
    void eachSetUpFailure(const WindowOpening &w, SetUpCases cases = SetUpCases::Both);

    // A whole opening, traced in a process of its own as a case opens it:
    // the statements sent until the window stood on a whole set-up (all it
    // sent, for a window that takes no set-up step; their values as text),
    // what it told, and whether it takes the step.
    struct TracedOpening {
        QVector<ly::TracedStatement> setUp;
        QStringList told;
        bool takesStep = false;
    };
    TracedOpening traceOpening(const WindowOpening &w);
    // The rows of the set-up tables the statements read.
    QVector<SetUpRowRead> setUpRowsRead(const QVector<ly::TracedStatement> &statements);

    // A session of its own on the account set, installed: a case's process
    // touches none of the sessions it inherits.
    void freshStation();
    ly::Connection &caseOwner();

    void eachOpeningStatementFailed(const WindowOpening &w, const TracedOpening &whole);
    void eachSetUpRowMissing(const WindowOpening &w, const TracedOpening &whole);

    // The window as an opening that could not read its set-up whole leaves
    // it, telling `told`; `beforeNextOpening` puts back what the case took.
    void checkLeftBlank(const WindowOpening &opening, QWidget *w, const QString &told,
                        const std::function<void()> &beforeNextOpening = {});

private:
    std::unique_ptr<ly::Session> fresh_;
    std::unique_ptr<ly::Connection> caseOwner_;
    QStringList wholeTold_;
    qsizetype told_ = 0;
    qint64 testProcess_ = 0;
};
