#include "templates/CodeTableTestSupport.h"

#include "core/Session.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "sales/plans/SalesPlanStore.h"
#include "sales/plans/SalesPlanWindows.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include "support/LookupAnswers.h"
#include "support/Waiting.h"

using namespace ly;

// Two sales departments and a warehouse one, three customers, the login
// year 2026, and three customer plans: D1/C1 and D2/C1 of 2026, D1/C2 of 2025.
class DbSalesPlanWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Int_AccYear = 2026;
        // Management: every customer is the login's to type.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
        registerSalesPlanWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        for (const auto &[code, name, xs] : {std::tuple{"D1", "销售一部", 1}, std::tuple{"D2", "销售二部", 1},
                                             std::tuple{"D3", "仓储部", 0}})
            conn().insertRow(QStringLiteral("Gy_Department"),
                             {{"DeptCode", code}, {"DeptName", QString::fromUtf8(name)}, {"XsFlag", xs}});
        for (const auto &[code, name] : {std::pair{"C1", "华强电子"}, std::pair{"C2", "明达贸易"}, std::pair{"C3", "远东科技"}})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", QString::fromUtf8(name)}});
        plan({"D1", {}, "C1", {}}, 100, 2026);
        plan({"D2", {}, "C1", {}}, 10, 2026);
        plan({"D1", {}, "C2", {}}, 1, 2025);
    }
    void TearDown() override
    {
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    void plan(const PlanCodes &codes, int month, int year)
    {
        PlanToSave p{.kind = PlanKind::Customer, .codes = codes, .year = year};
        for (int m = 1; m <= 12; ++m)
            p.figures.a[m] = month;
        p.figures.a[0] = 12 * month;
        ASSERT_EQ(SalesPlanStore::save(conn(), p).status, PlanSaved::Saved);
    }
    // The marked rows as "dept|name|customer|name|year|January|id set".
    static QStringList rows(const SalesPlanEditor &w)
    {
        QStringList out;
        for (int r = w.WglrGrid->FixedRows(); r < w.WglrGrid->Rows() && w.isMarkedRow(r); ++r)
            out << QStringList{w.cell(r, u"001"), w.cell(r, u"002"), w.cell(r, u"003"), w.cell(r, u"004"),
                               w.cell(r, u"005"), w.cell(r, u"007"), w.cell(r, u"031").isEmpty() ? "-" : "id"}
                       .join(u'|');
        return out;
    }
    static void typeCell(GridEditWindow &w, int row, QStringView key, const QString &text)
    {
        w.WglrGrid->Select(row, w.colOf(key));
        QTest::keyClicks(w.WglrGrid, text.left(1)); // with its key code: a minus is Key_Minus
        ASSERT_TRUE(w.editorOpen());
        keys(w.Ydtext, text.mid(1));
    }
    static void leaveUp(GridEditWindow &w) { QTest::keyClick(w.Ydtext, Qt::Key_Up); }
    static void leaveDown(GridEditWindow &w) { QTest::keyClick(w.Ydtext, Qt::Key_Down); }
    QStringList storedPlans()
    {
        QStringList out;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT PlanKey, KjYear, COUNT(*), SUM(PlanMoney) FROM Xs_Plan GROUP BY PlanKey, KjYear ORDER BY PlanKey, KjYear"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("%1/%2:%3:%4")
                       .arg(rs.text(r, 0).replace(QChar(0x1F), u'-'), rs.text(r, 1), rs.text(r, 2),
                            rs.dec(r, 3).toString());
        return out;
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

TEST_F(DbSalesPlanWindow, CustomerPlansAreLoadedSavedMovedAndDeleted)
{
    Xs_P_CusPlan w;
    w.setWindowParams({.Lng_PlanYear = 2026});
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 客户销售编制计划"));
    EXPECT_EQ(rows(w), (QStringList{"D1|销售一部|C1|华强电子|1200|100|id", "D2|销售二部|C1|华强电子|120|10|id"}));
    const Grid &g = *w.WglrGrid;
    const int first = g.FixedRows(), totals = g.Rows() - 1;
    EXPECT_EQ(w.cell(totals, u"001"), QStringLiteral("合计"));
    EXPECT_EQ(w.cell(totals, u"005"), QStringLiteral("1320"));
    EXPECT_FALSE(w.isMarkedRow(totals - 1)) << "blank rows before the totals row";

    // A new row: the department by its name, a customer the department plans already, then another.
    const int fresh = first + 2;
    typeCell(w, fresh, u"001", QStringLiteral("X"));
    w.Ydtext->setText(QStringLiteral("销售二部"));
    QTest::keyClick(w.Ydtext, Qt::Key_Return);
    EXPECT_EQ(w.cell(fresh, u"001"), QStringLiteral("D2"));
    typeCell(w, fresh, u"003", QStringLiteral("C1"));
    ui().answer(ResultOk);
    QTest::keyClick(w.Ydtext, Qt::Key_Return);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此部门已经有该客户的销售计划!")});
    w.Ydtext->setText(QStringLiteral("C2"));
    QTest::keyClick(w.Ydtext, Qt::Key_Return);
    EXPECT_EQ(w.cell(fresh, u"004"), QStringLiteral("明达贸易"));
    for (int m = 1; m <= 12; ++m)
        w.WglrGrid->setTextMatrix(fresh, w.colOf(PlanKind::of(PlanKind::Customer).valueCol(m, 0)), QStringLiteral("10"));
    typeCell(w, fresh, u"005", QStringLiteral("100"));
    ui().answer(ResultOk);
    leaveUp(w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("年计划金额不等于各月计划金额总和!")});
    EXPECT_EQ(g.Col(), w.colOf(u"005"));
    ASSERT_TRUE(w.editorOpen());
    w.Ydtext->setText(QStringLiteral("120"));
    leaveUp(w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(storedPlans(), (QStringList{"D1-C1/2026:13:2400", "D1-C2/2025:13:24", "D2-C1/2026:13:240",
                                          "D2-C2/2026:13:240"}));
    EXPECT_FALSE(w.cell(fresh, u"031").isEmpty());
    EXPECT_EQ(w.cell(g.Rows() - 1, u"005"), QStringLiteral("1440"));
    EXPECT_EQ(w.cell(g.Rows() - 1, u"001"), QStringLiteral("合计"));

    // The first row's customer changed: its plan moves with it.
    typeCell(w, first, u"003", QStringLiteral("C3"));
    leaveUp(w);
    QTest::keyClick(w.WglrGrid, Qt::Key_Down);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(storedPlans(), (QStringList{"D1-C2/2025:13:24", "D1-C3/2026:13:2400", "D2-C1/2026:13:240",
                                          "D2-C2/2026:13:240"}));

    // Deleting the second row removes exactly its plan; the totals follow.
    w.WglrGrid->Select(first + 1, w.colOf(u"005"));
    ui().answer(ResultOk);
    w.runAction(QStringLiteral("sh"));
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::deleteQuestion()});
    EXPECT_EQ(storedPlans(), (QStringList{"D1-C2/2025:13:24", "D1-C3/2026:13:2400", "D2-C2/2026:13:240"}));
    EXPECT_EQ(rows(w).size(), 2);
    EXPECT_EQ(w.cell(g.Rows() - 1, u"005"), QStringLiteral("1320"));

    // Deleted meanwhile by another workstation: told, the row goes.
    openSecond()->execute(QStringLiteral("DELETE FROM Xs_Plan WHERE CusCode = 'C2' AND KjYear = 2026"));
    w.WglrGrid->Select(first + 1, w.colOf(u"005"));
    ui().answer(ResultOk, 2);
    w.runAction(QStringLiteral("sh"));
    EXPECT_EQ(newMessages(), (QStringList{GridEditWindow::deleteQuestion(), SalesPlanStore::vanishedMessage()}));
    EXPECT_EQ(rows(w).size(), 1);
}

// A salesperson outside management has in his grid the customer plans of his
// own customers only, as their save and delete take them.
TEST_F(DbSalesPlanWindow, ASalespersonsGridHoldsOnlyThePlansOfHisOwnCustomers)
{
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '业务员' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "T01"}, {"PersonName", "T01"}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'T01' WHERE CusCode = 'C3'"));
    plan({"D1", {}, "C3", {}}, 5, 2026);
    Xs_P_CusPlan w;
    w.setWindowParams({.Lng_PlanYear = 2026});
    w.show();
    EXPECT_EQ(rows(w), QStringList{"D1|销售一部|C3|远东科技|60|5|id"});
}

// A department and a customer picked by F2 are the rows the plan keeps when
// their cells are left and the row saves, where another row's name is the
// code picked; the lookups list only what the cells take (sales
// departments only).
TEST_F(DbSalesPlanWindow, TheRowsPickedByTheirLookupsAreTheRowsSaved)
{
    conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "D4"}, {"DeptName", "D1"}, {"XsFlag", 1}});
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C4"}, {"CusName", "C2"}});
    // Management: the customer lookup lists every customer in use.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
    Xs_P_CusPlan w;
    w.setWindowParams({.Lng_PlanYear = 2026});
    w.show();
    const int fresh = w.WglrGrid->FixedRows() + 2;
    QStringList listed;
    const auto pickIn = [&](const char16_t *key, const QString &code) {
        listed.clear();
        chooseInNextLookup(ui(), code, listed);
        typeCell(w, fresh, key, code.left(1));
        QTest::keyClick(w.Ydtext, Qt::Key_F2);
        QApplication::setActiveWindow(&w);
        QTest::keyClick(w.Ydtext, Qt::Key_Return);
    };
    pickIn(u"001", QStringLiteral("D1"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D4")}));
    EXPECT_EQ(w.cell(fresh, u"001"), QStringLiteral("D1"));
    EXPECT_EQ(w.cell(fresh, u"002"), QStringLiteral("销售一部"));
    pickIn(u"003", QStringLiteral("C2"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")}));
    EXPECT_EQ(w.cell(fresh, u"003"), QStringLiteral("C2"));
    EXPECT_EQ(w.cell(fresh, u"004"), QStringLiteral("明达贸易"));
    for (int m = 1; m <= 12; ++m)
        w.WglrGrid->setTextMatrix(fresh, w.colOf(PlanKind::of(PlanKind::Customer).valueCol(m, 0)), QStringLiteral("10"));
    typeCell(w, fresh, u"005", QStringLiteral("120"));
    leaveUp(w);
    EXPECT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
    EXPECT_TRUE(storedPlans().contains(QStringLiteral("D1-C2/2026:13:240"))) << storedPlans().join(u' ').toStdString();
}

// Another year than the login's is shown, never edited; the department plan
// lists the sales departments of the range under a totals row.
TEST_F(DbSalesPlanWindow, DepartmentPlanAndOtherYears)
{
    {
        Xs_P_CusPlan w;
        w.setWindowParams({.Lng_PlanYear = 2025, .Str_PlanDeptCode = "D1", .Str_PlanDeptName = "销售一部"});
        w.show();
        EXPECT_EQ(rows(w), QStringList{"D1|销售一部|C2|明达贸易|12|1|id"});
        EXPECT_EQ(w.Label1.at(1)->text(), QStringLiteral("销售一部"));
        w.WglrGrid->Select(w.WglrGrid->FixedRows(), w.colOf(u"005"));
        keys(w.WglrGrid, QStringLiteral("5"));
        EXPECT_FALSE(w.editorOpen());
        w.runAction(QStringLiteral("sh"));
        EXPECT_EQ(rows(w).size(), 1);
    }
    Xs_P_DeptPlan w;
    w.setWindowParams(DeptPlanRange{.yearText = "2026", .year = 2026});
    w.show();
    const Grid &g = *w.WglrGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 3);
    EXPECT_EQ(w.cell(g.FixedRows(), u"001"), QStringLiteral("D1"));
    EXPECT_EQ(w.cell(g.FixedRows() + 1, u"002"), QStringLiteral("销售二部"));
    EXPECT_EQ(w.cell(g.Rows() - 1, u"001"), QStringLiteral("合计"));
    // December's amount dragged in front of the year's: cells are found by their keys.
    int position = w.colOf(u"003");
    const int december = w.colOf(u"027");
    emit w.WglrGrid->BeforeMoveColumn(december, position);
    w.WglrGrid->setColPosition(december, position);
    ASSERT_EQ(w.colOf(u"027"), position);
    const int d2 = g.FixedRows() + 1;
    typeCell(w, d2, u"003", QStringLiteral("780"));
    ui().answer(ResultOk);
    leaveUp(w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("年计划额不等于各月计划额总和!")});
    for (int m = 1; m <= 12; ++m)
        w.WglrGrid->setTextMatrix(d2, w.colOf(PlanKind::of(PlanKind::Department).valueCol(m, 0)),
                                  QString::number(10 * m));
    leaveUp(w);
    EXPECT_TRUE(newMessages().isEmpty());
    const RecordSet stored = conn().query(QStringLiteral(
        "SELECT Period, PlanMoney, PlanMoneyMin FROM Xs_Plan WHERE PlanKind = 1 AND DeptCode = 'D2' AND KjYear = 2026 "
        "ORDER BY Period"));
    ASSERT_EQ(stored.recordCount(), 13);
    for (int p = 0; p <= 12; ++p) {
        EXPECT_EQ(stored.dec(p, 1), Decimal(p == 0 ? 780 : 10 * p)) << p;
        EXPECT_TRUE(stored.dec(p, 2).isZero());
    }
    EXPECT_FALSE(w.cell(d2, u"029").isEmpty());
    EXPECT_EQ(w.cell(g.Rows() - 1, u"003"), QStringLiteral("780"));
}

TEST_F(DbSalesPlanWindow, SelectorsCheckTheirFieldsAndHandOverValues)
{
    Xs_P_DeptPlanQuery q;
    q.show();
    EXPECT_EQ(q.text(Xs_P_DeptPlanQuery::Year), QStringLiteral("2026"));
    const struct {
        const char *start, *startCode, *end, *endCode, *year, *message;
    } cases[] = {
        {"", "", "销售一部", "D1", "2026", "起始部门不能为空!"},
        {"销售二部", "D2", "销售一部", "D1", "2026", "截止部门的编码不能小于起始部门!"},
        {"销售一部", "D1", "", "", "", "年度不能为空!"},
        {"销售一部", "D1", "", "", "1899", "非法年度!(年度不能小于1900年,不能大于9999年)"},
        {"", "", "", "", "10000", "非法年度!(年度不能小于1900年,不能大于9999年)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        q.LrText[0]->setValue(QString::fromUtf8(c.start), QString::fromUtf8(c.startCode));
        q.LrText[1]->setValue(QString::fromUtf8(c.end), QString::fromUtf8(c.endCode));
        q.LrText[2]->setValue(QString::fromUtf8(c.year));
        ui().answer(ResultOk);
        q.QdCommand->click();
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(q.isVisible());
    }
    q.LrText[0]->setValue(QStringLiteral("销售一部"), QStringLiteral("D1"));
    q.LrText[1]->setValue(QStringLiteral("销售一部"), QStringLiteral("D1"));
    q.LrText[2]->setValue(QStringLiteral("2025"));
    EXPECT_TRUE(q.CheckQueryRanges());
    const DeptPlanRange r = q.range();
    EXPECT_EQ(QStringList({r.startCode, r.endCode, r.endText, QString::number(r.year)}),
              (QStringList{"D1", "D1", "销售一部", "2025"}));

    Xs_P_PersonPlanQuery p;
    p.setWindowParams({.Str_PlanKind = "Xs_P_WarePlan"});
    p.show();
    p.LrText[1]->setValue(QString());
    ui().answer(ResultOk);
    p.QdCommand->click();
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("年度不能为空")});
    p.LrText[0]->setValue(QStringLiteral("销售二部"), QStringLiteral("D2"));
    p.LrText[1]->setValue(QStringLiteral("2027"));
    const PlanEditorParams h = p.handOver();
    EXPECT_EQ(QStringList({h.Str_PlanDeptCode, h.Str_PlanDeptName, QString::number(h.Lng_PlanYear)}),
              (QStringList{"D2", "销售二部", "2027"}));
}

// OK opens the editor the dispatcher named, modally, with the typed values;
// the department selector's editor gets the range and the selector starts
// afresh once the editor has closed.
TEST_F(DbSalesPlanWindow, SelectorOkOpensTheEditorWithItsValues)
{
    QStringList seen;
    ui().onDialog([&](QDialog &d) {
        d.show();
        if (auto *e = qobject_cast<Xs_P_CusPlan *>(&d))
            seen << QStringLiteral("%1 %2 %3").arg(d.objectName()).arg(e->planYear()).arg(rows(*e).join(u','));
        d.reject();
        return int(QDialog::Rejected);
    });
    Xs_P_PersonPlanQuery p;
    p.setWindowParams({.Str_PlanKind = "Xs_P_CusPlan"});
    p.show();
    p.LrText[0]->setValue(QStringLiteral("销售二部"), QStringLiteral("D2"));
    p.QdCommand->click();
    EXPECT_EQ(seen, QStringList{"Xs_P_CusPlan 2026 D2|销售二部|C1|华强电子|120|10|id"});
    EXPECT_TRUE(p.text(Xs_P_PersonPlanQuery::Dept).isEmpty());

    ui().onDialog([&](QDialog &d) {
        d.show();
        if (auto *e = qobject_cast<Xs_P_DeptPlan *>(&d))
            seen << QStringLiteral("%1 %2 %3 %4").arg(d.objectName(), e->range().startCode, e->range().endCode,
                                                     e->cell(e->WglrGrid->FixedRows(), u"002"));
        d.reject();
        return int(QDialog::Rejected);
    });
    Xs_P_DeptPlanQuery q;
    q.show();
    q.LrText[0]->setValue(QStringLiteral("销售二部"), QStringLiteral("D2"));
    q.QdCommand->click();
    EXPECT_EQ(seen.value(1), QStringLiteral("Xs_P_DeptPlan D2  销售二部"));
    EXPECT_TRUE(q.text(Xs_P_DeptPlanQuery::StartDept).isEmpty());
    EXPECT_EQ(q.text(Xs_P_DeptPlanQuery::Year), QStringLiteral("2026"));
}

// A minus typed into an amount or quota cell of the department plan reaches
// its check: "金额不能为负!" with the cursor back on the cell and the text as
// typed. The other plans take a typed negative amount; their quantity cells
// drop the minus, so no editor opens on it.
TEST_F(DbSalesPlanWindow, ATypedMinusMeetsTheDepartmentPlansCheck)
{
    {
        Xs_P_DeptPlan w;
        w.setWindowParams(DeptPlanRange{.yearText = "2026", .year = 2026});
        w.show();
        const int d2 = w.WglrGrid->FixedRows() + 1; // Up leaves it for the row above
        for (const char16_t *key : {u"003", u"004", u"005", u"016", u"027", u"028"}) {
            SCOPED_TRACE(QStringView(key).toString().toStdString());
            typeCell(w, d2, key, QStringLiteral("-5"));
            ui().answer(ResultOk);
            leaveUp(w);
            EXPECT_EQ(newMessages(), QStringList{QStringLiteral("金额不能为负!")});
            EXPECT_EQ(w.WglrGrid->Row(), d2);
            EXPECT_EQ(w.WglrGrid->Col(), w.colOf(key));
            ASSERT_TRUE(w.editorOpen());
            EXPECT_EQ(w.Ydtext->text(), QStringLiteral("-5"));
            w.Ydtext->clear();
            leaveUp(w);
            EXPECT_TRUE(newMessages().isEmpty());
        }
    }
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "W1"}, {"MName", "LM358"}});
    Xs_P_WarePlan w;
    w.setWindowParams({.Lng_PlanYear = 2026});
    w.show();
    const int blank = w.WglrGrid->FixedRows();
    ASSERT_FALSE(w.isMarkedRow(blank));
    w.WglrGrid->Select(blank, w.colOf(u"007"));
    QTest::keyClicks(w.WglrGrid, QStringLiteral("-"));
    EXPECT_FALSE(w.editorOpen()) << "a quantity takes no sign";
    EXPECT_FALSE(w.isMarkedRow(blank));
    typeCell(w, blank, u"008", QStringLiteral("-5"));
    EXPECT_EQ(w.Ydtext->text(), QStringLiteral("-5"));
}

// Closing an editor on a row its rules refuse keeps it open on the row with
// the change pending: a year that is not the sum of its months, and (where a
// row can be given another key) the same plan saved by another workstation
// meanwhile, and a figure beyond its column. A write the database refuses
// closes it after its message.
TEST_F(DbSalesPlanWindow, ClosingKeepsARefusedRowAndGoesOnAfterADatabaseFailure)
{
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "W1"}, {"MName", "LM358"}});
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "P1"}, {"PersonName", "王五"}, {"DeptCode", "D1"}});
    const struct {
        PlanKind::Id kind;
        PlanCodes codes;
    } cases[] = {{PlanKind::Department, {"D1", {}, {}, {}}},
                 {PlanKind::Customer, {"D1", {}, "C3", {}}},
                 {PlanKind::Goods, {"D1", {}, {}, "W1"}},
                 {PlanKind::Salesperson, {"D1", "P1", {}, "W1"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        const PlanKind &k = PlanKind::of(c.kind);
        const bool department = c.kind == PlanKind::Department;
        std::unique_ptr<SalesPlanEditor> w;
        switch (c.kind) {
        case PlanKind::Department: {
            auto d = std::make_unique<Xs_P_DeptPlan>();
            d->setWindowParams(DeptPlanRange{.yearText = "2026", .year = 2026});
            w = std::move(d);
            break;
        }
        case PlanKind::Customer:
            w = std::make_unique<Xs_P_CusPlan>();
            break;
        case PlanKind::Goods:
            w = std::make_unique<Xs_P_WarePlan>();
            break;
        case PlanKind::Salesperson:
            w = std::make_unique<Xs_P_PersonPlan>();
            break;
        }
        if (!department)
            w->setWindowParams(PlanEditorParams{.Lng_PlanYear = 2026});
        w->show();
        // D1's row in the department plan, the first blank row elsewhere,
        // its keys put in place as the lookups leave them.
        int row = w->WglrGrid->FixedRows();
        while (!department && !w->storedKey(row).isEmpty())
            ++row;
        const auto put = [&](const QString &key, const QString &text) {
            if (!key.isEmpty() && !text.isEmpty())
                w->WglrGrid->setTextMatrix(row, w->colOf(key), text);
        };
        const auto closeRefused = [&](const QString &message) {
            ui().answer(ResultOk);
            w->close();
            EXPECT_EQ(newMessages(), QStringList{message});
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->WglrGrid->Row(), row);
            EXPECT_EQ(w->PendingRow(), row);
            w->HideCellEditors();
        };
        put(k.deptCol, c.codes.dept);
        put(k.firstKeyCol, c.kind == PlanKind::Salesperson ? c.codes.person : c.codes.dept);
        put(k.secondKeyCol, c.kind == PlanKind::Customer ? c.codes.cus : c.codes.ware);
        put(k.valueCol(1, 0), QStringLiteral("12"));
        typeCell(*w, row, k.valueCol(0, 0), QStringLiteral("13"));
        closeRefused(k.yearMessageA);
        put(k.valueCol(0, 0), QStringLiteral("12"));

        if (!department) {
            PlanToSave other{.kind = c.kind, .codes = c.codes, .year = 2026};
            other.figures.a[0] = other.figures.a[1] = 7;
            const PlanSaved saved = SalesPlanStore::save(*openSecond(), other);
            ASSERT_EQ(saved.status, PlanSaved::Saved);
            closeRefused(k.duplicateMessage);
            openSecond()->execute(QStringLiteral("DELETE FROM Xs_Plan WHERE PlanKey = ? AND KjYear = 2026"),
                                  {saved.key});
        }

        // A figure its column cannot hold is its cell's to mend.
        const QString tooLarge = QStringLiteral("10000000000000000");
        put(k.valueCol(0, 0), tooLarge);
        put(k.valueCol(1, 0), tooLarge);
        closeRefused(QStringLiteral("录入数据超出允许范围!"));
        put(k.valueCol(0, 0), QStringLiteral("2000000"));
        put(k.valueCol(1, 0), QStringLiteral("2000000"));

        // The database refusing the write: told, and closing goes on.
        Connection &station = Session::current().DataConnect();
        station.setStatementTrace([](const TracedStatement &t) {
            if (t.sql.contains(QStringLiteral("Xs_Plan"), Qt::CaseInsensitive) && !t.sql.startsWith(u"SELECT"))
                throw DbError(DbError::Other, QStringLiteral("disk full"));
        });
        ui().answer(ResultOk);
        w->close();
        station.setStatementTrace({});
        EXPECT_EQ(newMessages(), QStringList{GridEditWindow::saveFailedMessage()});
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan WHERE PlanKind = ? AND KjYear = 2026 "
                                               "AND PlanMoney > 1000000"),
                                {int(c.kind)})
                      .toInt(),
                  0);
    }
}

// A key cell's row that another workstation deletes or stops between the
// cell's check and the row's save is refused in the check's own words, at
// that cell, and nothing is stored; once mended the row saves. A plan loaded
// as stored was checked by no cell: its keys are not asked again, nor are
// those of a row saved since they were checked.
TEST_F(DbSalesPlanWindow, AKeptRowGoneOrStoppedBeforeTheSaveIsRefusedInTheCellsWords)
{
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "W1"}, {"MName", "LM358"}, {"issale", 1}});
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "W2"}, {"MName", "LM393"}, {"issale", 1}});
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "P1"}, {"PersonName", "王五"}, {"DeptCode", "D1"}});
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "P2"}, {"PersonName", "赵六"}, {"DeptCode", "D1"}});
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C9"}, {"CusName", "新客户"}});
    const struct {
        PlanKind::Id kind;
        const char *first, *second; // typed into the key cells
        const char *meanwhile;      // another workstation, between the check and the save
        const char16_t *refusedKey;
        const char *message;
        const char *mended; // typed into the refused cell then
    } cases[] = {
        {PlanKind::Customer, "D2", "C3", "UPDATE Gy_Department SET XsFlag = 0 WHERE DeptCode = 'D2'", u"001",
         "此部门编码不存在!", "D1"},
        {PlanKind::Customer, "D1", "C9", "DELETE FROM Gy_Customer WHERE CusCode = 'C9'", u"003", "此客户编码不存在!", "C2"},
        {PlanKind::Goods, "D1", "W2", "UPDATE gy_material SET issale = 0 WHERE MNumber = 'W2'", u"003",
         "此货物编码不存在!", "W1"},
        {PlanKind::Salesperson, "P2", "W1", "DELETE FROM Gy_Person WHERE PersonCode = 'P2'", u"001", "此人员编码不存在!",
         "P1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<SalesPlanEditor> w;
        if (c.kind == PlanKind::Customer)
            w = std::make_unique<Xs_P_CusPlan>();
        else if (c.kind == PlanKind::Goods)
            w = std::make_unique<Xs_P_WarePlan>();
        else
            w = std::make_unique<Xs_P_PersonPlan>();
        w->setWindowParams(PlanEditorParams{.Lng_PlanYear = 2026});
        w->show();
        const PlanKind &k = w->kind();
        int row = w->WglrGrid->FixedRows();
        while (!w->storedKey(row).isEmpty())
            ++row;
        const auto enter = [&](const QString &key, const QString &text) {
            typeCell(*w, row, key, text);
            QTest::keyClick(w->Ydtext, Qt::Key_Return);
        };
        enter(k.firstKeyCol, QString::fromUtf8(c.first));
        enter(k.secondKeyCol, QString::fromUtf8(c.second));
        ASSERT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
        for (int m = 1; m <= 12; ++m)
            w->WglrGrid->setTextMatrix(row, w->colOf(k.valueCol(m, 0)), QStringLiteral("10"));
        const int before = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan")).toInt();
        openSecond()->execute(QString::fromUtf8(c.meanwhile));
        typeCell(*w, row, k.valueCol(0, 0), QStringLiteral("120"));
        ui().answer(ResultOk);
        leaveDown(*w); // the row may be the first
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan")).toInt(), before);
        EXPECT_EQ(w->WglrGrid->Row(), row);
        EXPECT_EQ(w->WglrGrid->Col(), w->colOf(c.refusedKey));
        ASSERT_TRUE(w->editorOpen());
        // Leaving the cell as it stands asks its check again; a row it takes saves.
        ui().answer(ResultOk);
        QTest::keyClick(w->Ydtext, Qt::Key_Return);
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
        w->Ydtext->setText(QString::fromUtf8(c.mended));
        QTest::keyClick(w->Ydtext, Qt::Key_Return);
        leaveDown(*w);
        EXPECT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan")).toInt(), before + 13);
    }

    // D2 stopped selling in the first case: its plan, loaded as stored,
    // takes another figure. So does a row saved since its cells' checks.
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C5"}, {"CusName", "五号客户"}});
    Xs_P_CusPlan w;
    w.setWindowParams({.Lng_PlanYear = 2026});
    w.show();
    const auto refigure = [&](int row) {
        w.WglrGrid->setTextMatrix(row, w.colOf(u"007"), QStringLiteral("20"));
        typeCell(w, row, u"005", QStringLiteral("130"));
        leaveUp(w);
    };
    const QString d2c1 = planKeyOf(PlanKind::Customer, {"D2", {}, "C1", {}});
    int stored = w.WglrGrid->FixedRows();
    while (w.storedKey(stored) != d2c1 && w.isMarkedRow(stored))
        ++stored;
    ASSERT_EQ(w.storedKey(stored), d2c1);
    refigure(stored);
    int fresh = stored + 1;
    typeCell(w, fresh, u"001", QStringLiteral("D1"));
    QTest::keyClick(w.Ydtext, Qt::Key_Return);
    typeCell(w, fresh, u"003", QStringLiteral("C5"));
    QTest::keyClick(w.Ydtext, Qt::Key_Return);
    for (int m = 1; m <= 12; ++m)
        w.WglrGrid->setTextMatrix(fresh, w.colOf(PlanKind::of(PlanKind::Customer).valueCol(m, 0)), QStringLiteral("10"));
    typeCell(w, fresh, u"005", QStringLiteral("120"));
    leaveUp(w);
    openSecond()->execute(QStringLiteral("UPDATE Gy_Department SET XsFlag = 0 WHERE DeptCode = 'D1'"));
    refigure(fresh);
    EXPECT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan WHERE PlanKind = 2 AND KjYear = 2026 "
                                           "AND Period = 0 AND PlanMoney = 130 AND DeptCode IN ('D1', 'D2')"))
                  .toInt(),
              2);
}

// The department plan's rows are its departments, loaded: one deleted before
// its first plan is saved is refused in the department check's words.
TEST_F(DbSalesPlanWindow, ADepartmentGoneBeforeItsFirstPlanIsNamed)
{
    conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "D5"}, {"DeptName", "销售五部"}, {"XsFlag", 1}});
    Xs_P_DeptPlan w;
    w.setWindowParams(DeptPlanRange{.yearText = "2026", .year = 2026});
    w.show();
    const int d2 = w.WglrGrid->FixedRows() + 2;
    ASSERT_EQ(w.cell(d2, u"001"), QStringLiteral("D5"));
    openSecond()->execute(QStringLiteral("DELETE FROM Gy_Department WHERE DeptCode = 'D5'"));
    w.WglrGrid->setTextMatrix(d2, w.colOf(PlanKind::of(PlanKind::Department).valueCol(1, 0)), QStringLiteral("5"));
    typeCell(w, d2, u"003", QStringLiteral("5"));
    ui().answer(ResultOk);
    leaveUp(w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此部门编码不存在!")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan WHERE PlanKind = 1")).toInt(), 0);
}
