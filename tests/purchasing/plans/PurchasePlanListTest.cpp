/*
 * Opens the two plan lists by their menu codes and checks which plans they show, which of them can
 * be deleted, and which query conditions are refused. The fixture saves three plans through
 * PurchasePlanStore and then changes two of them by SQL. A test calls open(), which confirms the
 * query dialog and waits for the rows, before it uses list_; selectRowOf() then picks the plan
 * that a list command acts on.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "purchasing/plans/PurchasePlanList.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "widgets/Grid.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// Both plan lists from the desktop on the order fixture: three plans of
// April 2024 (P001 and P002; P002; P001), the second audited, the third one
// made by requirements planning and not released.
class DbPurchasePlanList : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.params.Int_QuantityDecimals = 2;
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPurchasePlanListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);

        // The plans are saved as the same operator and on the same business day as the session's.
        PurchasePlanContext ctx{QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 4};
        // Saves one plan with quantity 4 per material and returns the id that save wrote into the
        // draft.
        const auto plan = [&](const QStringList &materials) {
            PurchasePlanDraft d;
            d.header.set(PpFieldYear, QStringLiteral("2024"));
            d.header.set(PpFieldPeriod, QStringLiteral("4"));
            d.header.set(PpFieldDate, QStringLiteral("2024-04-10"));
            d.header.set(PpFieldType, kPlanTypeManual);
            for (const QString &m : materials) {
                PurchasePlanLine l;
                l.setCell(u"001", m);
                l.setCell(u"005", QStringLiteral("4"));
                d.lines.append(l);
            }
            EXPECT_TRUE(PurchasePlanStore(conn(), ctx).save(d, SaveMode::New));
            return d.id;
        };
        entered_ = plan({QStringLiteral("P001"), QStringLiteral("P002")});
        audited_ = plan({QStringLiteral("P002")});
        mrp_ = plan({QStringLiteral("P001")});
        // Written by SQL, so that just these columns differ from a plan entered by hand. Style 0
        // is what keeps the third plan unreleased.
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET Checker = 'x' WHERE PurPlanMainID = ?"), {audited_});
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET PurPlanType = ?, PurPlanStyle = 0 WHERE PurPlanMainID = ?"),
                       {kPlanTypeMrp, mrp_});
    }
    void TearDown() override
    {
        // The list is closed and the live windows are released before the session and its
        // connection go.
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }
    // One entry per row, so a plan with two materials appears twice.
    QStringList ids()
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, 0);
        return out;
    }
    // `code` is the menu entry to run and `kind` the name under which the window is registered;
    // the two differ for the requirements list. A failed ASSERT leaves only this helper, not the
    // calling test.
    void open(const char *code, const char *kind)
    {
        ui->onDialog([](QDialog &d) {
            auto &q = dynamic_cast<QueryDialog &>(d);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        list_ = registry_.existing<ListWindow>(QString::fromLatin1(kind));
        ASSERT_TRUE(list_);
        // The rows are complete only when the timer has stopped.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    }
    void selectRowOf(long long id)
    {
        // A missing plan gives a row below zero and fails here, before the grid is moved to it.
        const int row = list_->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }

    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<ListWindow> list_;
    long long entered_ = 0, audited_ = 0, mrp_ = 0;
};

TEST_F(DbPurchasePlanList, ThePlanListLeavesUnreleasedPlansOutAndKeepsAuditedOnes)
{
    open("Cg_planlist", "Cg_planlist");
    const QString e = QString::number(entered_), a = QString::number(audited_);
    // The entered plan has two rows for P001 and P002, the audited one has one, and the unreleased
    // requirements plan has none.
    EXPECT_EQ(ids(), (QStringList{e, e, a}));
    selectRowOf(audited_);
    // Two answers are queued, one more than for the delete that succeeds below, and the refusal is
    // the last text to appear.
    ui->answer(ResultOk).answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该采购计划已审核确认,不能删除!"));
    selectRowOf(entered_);
    ui->answer(ResultOk);
    // Deleting from one row removes the whole plan, so both of its rows are gone.
    list_->DeleteSelectedBill();
    EXPECT_EQ(ids(), QStringList{a});
}

TEST_F(DbPurchasePlanList, TheRequirementsListShowsOnlyItsPlansReleasedOrNot)
{
    open("Cg_scxqcx", "Cg_ScxqList");
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("采购计划（MRP生成）列表"));
    EXPECT_EQ(ids(), QStringList{QString::number(mrp_)});
}

TEST_F(DbPurchasePlanList, TheQueryRefusesAMonthOutOfRangeAndADateRangeTheWrongWayRound)
{
    struct Case {
        const char *name;
        int field;
        const char *text;
        QString message;
    };
    const Case cases[] = {
        {"month 13", Cg_PlanListQuery::Month, "13", QStringLiteral("会计月份应该在1到12之间!")},
        {"dates reversed", Cg_PlanListQuery::DateFrom, "2024-05-01", QStringLiteral("查询计划日期范围应由小到大!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cg_PlanListQuery q;
        // The end date is set first and is valid. The month case breaks only the month, while the
        // other one starts on 1 May and so lies after the end of 30 April.
        q.field(Cg_PlanListQuery::DateTo)->setValue(QStringLiteral("2024-04-30"));
        q.field(c.field)->setValue(QString::fromLatin1(c.text));
        ui->answer(ResultOk);
        // Shown without a nested event loop, so the click returns to the test and the dialog can
        // be checked: after a refusal it stays open for correction.
        q.show();
        q.QdCommand->click();
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), c.message);
        EXPECT_TRUE(q.isVisible());
        q.hide();
    }
}
