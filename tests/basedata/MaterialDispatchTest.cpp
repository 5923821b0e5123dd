/*
 * Sends material codes through the dispatcher and checks which window or dialog each one opens. A
 * handler plays the user in the modal dialogs and notes their object names and titles, while a
 * window that stays open is fetched from the registry. The right for a code is granted before the
 * code is dispatched.
 */
#include "app/DispatchTestSupport.h"
#include "support/Waiting.h"
#include "app/Dispatcher.h"
#include "basedata/Gy_Material.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "templates/QueryDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// The four dispatch codes of the material windows: the material file with
// its query dialog (whose OK fills the list), the material file alone and
// modal, and the purchase class tree.
class DbMaterialDispatch : public FrameDbTest {};

TEST_F(DbMaterialDispatch, EachCodeOpensItsWindows)
{
    registerMaterialWindows(registry_);
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "R1"}, {"issale", 1}});
    Dispatcher dispatcher;
    for (const auto &[code, help] : {std::pair{"Cg_Material", 0}, std::pair{"Gy_Material", 3312004}}) {
        SCOPED_TRACE(code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(code)});
        QStringList seen;
        ui_->onDialog([&](QDialog &d) {
            seen << d.objectName() << d.windowTitle();
            // The button itself is clicked so that the dialog's own OK path runs and sets the
            // result handed back here.
            QTest::mouseClick(static_cast<QueryDialog &>(d).QdCommand, Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{QStringLiteral("Gy_MaterialQuery"), QStringLiteral("物料档案查询条件")}));
        auto *w = registry_.existing<Gy_Material>(QStringLiteral("Gy_Material"));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        if (help) {
            EXPECT_EQ(helpContextOf(w), help);
        }
        // The query runs once the dialog has closed.
        EXPECT_TRUE(waitUntil([&] { return w->CzxsGrid->Rows() > w->CzxsGrid->FixedRows(); }));
        EXPECT_EQ(w->CzxsGrid->Rows() - w->CzxsGrid->FixedRows(), 1);
        w->close();
        // Both codes open a window under the same registry name. Running the pending deletion now
        // keeps the next round from finding the closed window of this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window goes as it closes
        EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    }
    // These windows run as modal dialogs, so the handler just accepts them, and name and title are
    // enough to tell which one came up.
    for (const auto &[code, window, title] : {std::tuple{"KF_Material", "Gy_Material", "物料档案设置"},
                                              std::tuple{"Cg_wlsort", "Cg_CgwlflSet", "采购物料分类设置"}}) {
        SCOPED_TRACE(code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(code)});
        QStringList seen;
        ui_->onDialog([&](QDialog &d) {
            seen << d.objectName() << d.windowTitle();
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{QString::fromLatin1(window), QString::fromUtf8(title)}));
    }
}
