/*
 * Follows four menu codes from the dispatcher to a filled list. For each code the right is
 * granted, the dispatcher opens the window and its query dialog, the handler presses OK in the
 * dialog, and the one seeded row must arrive in the grid without any message box.
 */
#include "app/DispatchTestSupport.h"
#include "support/Waiting.h"
#include "app/Dispatcher.h"
#include "basedata/BaseQueryDialogs.h"
#include "basedata/CustomerFile.h"
#include "basedata/SupplierFile.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using namespace ly;

// From the desktop: each code opens its file and its query dialog; the
// dialog's OK fills the list.
class DbCustomerDispatch : public FrameDbTest {};

TEST_F(DbCustomerDispatch, FilesOpenWithTheirQueryDialogs)
{
    registerCustomerWindows(registry_);
    registerSupplierWindows(registry_);
    // C1 has no salesperson, and an operator outside management sees his own customers only, so
    // T01 is made management.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C1"}, {"CusName", "甲电子"}});
    conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S1"}, {"SupplierName", "乙供应"}});
    // Two codes may share a window or a query dialog; a help value of 0 skips the help check.
    const struct {
        const char *code, *window, *query;
        qint64 help;
    } rows[] = {
        {"Gy_Customer", "Gy_Customer", "Gy_CustomerQuery", 3312005},
        {"Xs_B_Custmer", "Gy_Customer_New", "Gy_CustomerQuery", 1402004},
        {"Gy_Supplier", "Gy_Supplier", "Gy_SupplierQuery", 3312007},
        {"Cg_Supplier", "Gy_Supplier", "Gy_SupplierQuery", 0},
    };
    Dispatcher dispatcher;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(r.code)});
        QString dialogName;
        // Set before the dispatcher call, because the dialog runs within it.
        ui_->onDialog([&](QDialog &d) {
            dialogName = d.objectName();
            if (auto *q = qobject_cast<QueryDialog *>(&d))
                QTest::mouseClick(q->QdCommand, Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(r.code)), DispatchOutcome::Done);
        EXPECT_EQ(dialogName, QString::fromLatin1(r.query));
        auto *w = registry_.existing<CodeTableWindow>(QString::fromLatin1(r.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        if (r.help) {
            EXPECT_EQ(helpContextOf(w), r.help);
        }
        // The list may fill after the dispatcher returns, so the test waits for a row beyond the
        // fixed ones.
        EXPECT_TRUE(waitUntil([w] { return w->CzxsGrid->Rows() > w->CzxsGrid->FixedRows(); }));
        EXPECT_EQ(w->CzxsGrid->Rows() - w->CzxsGrid->FixedRows(), 1);
        w->close();
        // Carries out pending deletions now, so that Cg_Supplier does not meet the Gy_Supplier
        // window left by the row before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    }
}
