#include "app/StateActionWindows.h"

#include "core/DocumentOpen.h"
#include "templates/DocumentWindow.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Document windows with state actions that no operator edits: settlement
// alone writes a settlement bill.
const QStringList kNeverEdited{QStringLiteral("Balance_KF_Bill")};

class DbInstalledStateActionWindows : public InstalledDocumentWindowsTest {};

class DbStateActionsShowWhatIsOnFile : public StateActionWindowTest {};

} // namespace

// A document saved in its window, then run through the window's own state
// actions (audit and unaudit; close and reopen in between where it closes;
// the stocktake's activation, posting and undo), then edited there: it saves,
// as the document reopened from its list does, however the actions moved its
// version. Then another workstation saves a change (7) and this window runs
// its actions again, edits (4) and saves: either it showed the 7 after the
// actions and its save keeps what it showed, or its save is refused as a
// change by another user and the 7 stays on file. The same after an action
// the document's state refuses (the last of its keys run once more, which
// finds it undone already). A save never replaces what its window did not
// show.
TEST_P(DbStateActionsShowWhatIsOnFile, AfterItsOwnActionsAWindowSavesWhatItShowsAndNothingElse)
{
    auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind()));
    ASSERT_NE(w, nullptr);
    const qint64 id = savedDocument(*w);
    ASSERT_GT(id, 0);

    runKeys(*w);
    const QString own = edit(*w, QStringLiteral("3"));
    EXPECT_TRUE(own.startsWith(QStringLiteral("1 单据存盘完毕"))) << own.toStdString();

    saveOnAnotherWorkstation(*w, QStringLiteral("7"));
    runKeys(*w);
    QString shown = shownNumber(*w);
    const QString four = edit(*w, QStringLiteral("4"));
    expectNothingUnshownReplaced(id, QStringLiteral("7"), shown, QStringLiteral("4"), four);

    w = &open(kind(), fromList(id));
    saveOnAnotherWorkstation(*w, QStringLiteral("8"));
    const qsizetype told = ui_->texts().size();
    click(*w, k().keys.last());
    EXPECT_NE(ui_->texts().size(), told) << "the action refused says why";
    shown = shownNumber(*w);
    const QString five = edit(*w, QStringLiteral("5"));
    expectNothingUnshownReplaced(id, QStringLiteral("8"), shown, QStringLiteral("5"), five);
}

INSTANTIATE_TEST_SUITE_P(Windows, DbStateActionsShowWhatIsOnFile, ::testing::ValuesIn(stateActionCases()),
                         stateActionCaseName);

// Every installed document window whose toolbar offers a state action is in
// the table above, or is one no operator edits.
TEST_F(DbInstalledStateActionWindows, EveryDocumentWindowWithStateActionsIsInTheTableOfTheirSaves)
{
    QStringList tabled;
    for (const StateActionCase &k : stateActionCases())
        tabled << QString::fromLatin1(k.kind);
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (w) {
            showWithParams(*w, DocumentOpen{});
            bool acts = false;
            for (const char *key : {"shsh", "shqs", "gb", "dk", "jh", "jz", "re", "zf", "exec", "close"})
                if (QAction *a = w->button(QString::fromLatin1(key)); a && a->isVisible())
                    acts = true;
            EXPECT_EQ(acts, tabled.contains(kind) || kNeverEdited.contains(kind)) << kind.toStdString();
            w->hide();
        }
        registry_.release(kind);
    }
}
