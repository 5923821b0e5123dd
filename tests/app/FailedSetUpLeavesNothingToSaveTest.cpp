#include "app/FailingStatement.h"
#include "app/SetUpFailures.h"
#include "app/StateActionWindows.h"

#include "core/DocumentOpen.h"
#include "print/DocumentPrintService.h"
#include "print/DocumentPrinting.h"
#include "templates/DocumentWindow.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

class DbFailedSetUpLeavesNothingToSave : public StateActionWindowTest {
protected:
    void SetUp() override
    {
        StateActionWindowTest::SetUp();
        // As the program runs: a document window reads its page setup too.
        installDocumentPrintService();
    }
    void TearDown() override
    {
        failing_.stop();
        DocumentPrinting::install(nullptr);
        StateActionWindowTest::TearDown();
    }

    static Connection &station() { return Session::current().DataConnect(); }

    DocumentWindow &freshWindow()
    {
        registry_.release(kind());
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind()));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // The statements of the window's set-up, as it opens.
    QStringList setUpStatements()
    {
        DocumentWindow &w = freshWindow();
        QStringList sent;
        station().setStatementTrace([&](const TracedStatement &t) {
            if (!w.setUpWhole())
                sent << t.sql;
        });
        showWithParams(w, DocumentOpen{});
        station().setStatementTrace({});
        EXPECT_TRUE(w.setUpWhole());
        registry_.release(kind());
        return sent;
    }

    // Statement `n` of the set-up fails as the window opens on document
    // `id` from its list; `stored` is what the document holds on file.
    void openWithSetUpStatementFailing(int n, qint64 id, const std::pair<QString, QString> &stored)
    {
        DocumentWindow &w = freshWindow();
        failing_.arm(station(), n);
        const qsizetype told = ui_->texts().size();
        showWithParams(w, fromList(id));
        ASSERT_TRUE(failing_.fired());
        EXPECT_EQ(ui_->texts().mid(told).join(u'|').toStdString(), setUpUnreadMessage(isPostgres()).toStdString());
        EXPECT_EQ(w.billId(), 0);
        EXPECT_EQ(w.loadedRowVersion(), -1);
        EXPECT_EQ(w.operStatus().toStdString(), "1");
        EXPECT_EQ(enabledKeys(*w.Tlb_Action).join(u' ').toStdString(), "bz fh");
        for (int i = 0; i < w.fieldCount(); ++i) {
            if (EntryField *f = w.LrText(i)) {
                EXPECT_FALSE(f->isEnabled()) << "field " << i;
            }
        }
        if (w.description().hasLines) {
            EXPECT_EQ(w.entry->lineCount(), 0);
        }

        // 修改 and 保存 as the operator may try them: the keys, F3 and F6,
        // and the frame's actions as other code runs them.
        const QStringList writes = writesOf(station(), [&] {
            for (const char *key : {"xg", "bc", "xz", "sc", "shsh"}) {
                if (QAction *a = w.button(QString::fromLatin1(key)))
                    a->trigger();
                w.runToolbarAction(QString::fromLatin1(key));
            }
            QTest::keyClick(&w, Qt::Key_F3);
            QTest::keyClick(&w, Qt::Key_F6);
        });
        EXPECT_EQ(writes.join(u'\n').toStdString(), "");
        EXPECT_EQ(w.operStatus().toStdString(), "1");
        EXPECT_FALSE(w.windowResult().changed);

        // The next opening reads the set-up whole and shows the document.
        w.close();
        ASSERT_FALSE(w.isVisible());
        const qsizetype reopened = ui_->texts().size();
        showWithParams(w, fromList(id));
        EXPECT_EQ(ui_->texts().mid(reopened).join(u'|').toStdString(), "");
        EXPECT_EQ(w.billId(), id);
        EXPECT_EQ(shownNumber(w).toStdString(), stored.second.toStdString());
        EXPECT_TRUE(w.button(QStringLiteral("xg"))->isEnabled());
        const std::pair<QString, QString> now = onFile(id);
        EXPECT_EQ((now.first + u' ' + now.second).toStdString(), (stored.first + u' ' + stored.second).toStdString())
            << "nothing was written";
    }

    FailingStatement failing_{isPostgres(), [this] { return openSecond(); }};
};

} // namespace

// Every document window, each statement of its set-up (design, page setup,
// header layout, grid layout, the operator's department and rules) failed
// in turn as it opens on a document from its list, each case in a process
// of its own so that a crash is a failure: the operator is told in the
// program's words, the window is blank with no key but 帮助 and 退出, 修改
// and 保存 write nothing and crash nothing, and the next opening reads the
// set-up whole and shows the document.
TEST_P(DbFailedSetUpLeavesNothingToSave, EachSetUpStatementFailedInTurn)
{
    const qint64 id = savedDocument();
    ASSERT_GT(id, 0);
    const std::pair<QString, QString> stored = onFile(id);
    const QStringList statements = setUpStatements();
    ASSERT_GE(statements.size(), 4) << statements.join(u'\n').toStdString();
    for (int n = 1; n <= statements.size(); ++n)
        EXPECT_TRUE(inOwnProcess([&] { openWithSetUpStatementFailing(n, id, stored); }))
            << "statement " << n << ": " << statements.at(n - 1).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DbFailedSetUpLeavesNothingToSave, ::testing::ValuesIn(documentWindowCases()),
                         stateActionCaseName);
