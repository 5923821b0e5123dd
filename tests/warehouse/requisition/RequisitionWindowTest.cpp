#include "core/OperatorReads.h"
#include "warehouse/requisition/RequisitionFixture.h"
#include "support/OperatorRights.h"
#include "support/DocumentLayoutCheck.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/requisition/RequisitionList.h"
#include "warehouse/requisition/RequisitionWindow.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace ly;

// The requisition window and list on the requisition fixture, with a
// logged-in session of operator 001 on 2024-04-15 who may use warehouse 01.
class DbRequisitionWindow : public RequisitionDbTest {
protected:
    void SetUp() override
    {
        RequisitionDbTest::SetUp();
        setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("01")});
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        RequisitionDbTest::TearDown();
    }

    KF_FrmIssueApply &open(const DocumentOpen &how)
    {
        window_ = std::make_unique<KF_FrmIssueApply>();
        window_->setWindowParams(how);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    void typeCell(KF_FrmIssueApply &w, int line, const QString &code, const QString &text)
    {
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
        QTest::keyClick(w.WglrGrid, text.at(0).unicode() < 128 ? char(text.at(0).unicode()) : 'x');
        QTest::keyClicks(w.entry->Ydtext, text.mid(1));
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<KF_FrmIssueApply> window_;
};

// From the desktop: a new requisition with the number previewed and the
// business date; a line typed by hand is checked and computed, saved,
// audited (reserving its quantity) and unaudited again.
TEST_F(DbRequisitionWindow, EntersSavesAndAuditsARequisition)
{
    KF_FrmIssueApply &w = open({});
    expectLinesBelowHeader(w);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_FALSE(w.headerText(ReqFieldNumber).isEmpty());
    EXPECT_EQ(w.headerText(ReqFieldDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(ReqFieldMaker), QStringLiteral("张仓管"));

    w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"002"), QStringLiteral("料M1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("100"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("3"));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"006"), QStringLiteral("33.33"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'\n').toStdString();
    const long long id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(ReqFieldNumber));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IssueQuan FROM Kf_IssueSub WHERE IssueMainId = ?"), {id}).toString().toDouble(), 3);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(ReqFieldChecker), QStringLiteral("张仓管"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("3"));
    // An audited requisition is not edited.
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(ui->texts().last(), kRequisitionAuditedEditMessage);
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_TRUE(w.headerText(ReqFieldChecker).isEmpty());
    EXPECT_EQ(reserved("M1"), QStringLiteral("0"));
    EXPECT_TRUE(w.windowResult().changed);
}

// A minus typed key by key in the quantity or the money meets the sign
// rules of the line; the price takes no minus at all.
TEST_F(DbRequisitionWindow, AMinusTypedInTheQuantityOrTheMoneyMeetsTheSignRules)
{
    struct Case {
        const char *column;
        const char *before, *beforeText; // typed first
        const char *message;
    };
    const Case cases[] = {
        {"005", "007", "100", "金额为正值,数量不允许为负值!"},
        {"007", "005", "3", "数量为正值,金额不允许为负值!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        KF_FrmIssueApply &w = open({});
        w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
        typeCell(w, 1, QString::fromLatin1(c.before), QString::fromLatin1(c.beforeText));
        ui->answer(ResultOk);
        typeCell(w, 1, QString::fromLatin1(c.column), QStringLiteral("-5"));
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), QString::fromLatin1(c.column)), QStringLiteral("-5"));
    }

    KF_FrmIssueApply &w = open({});
    w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"006"));
    QTest::keyClick(w.WglrGrid, '-');
    EXPECT_FALSE(w.entry->editorVisible());
}

// The list finds requisitions by its conditions, within the operator's
// warehouses, and deletes through the store's guard.
TEST_F(DbRequisitionWindow, ListConditionsAndDelete)
{
    const long long a = saved({{"M1", "4"}, {"M2", "1"}}, true);
    const long long b = saved({{"M2", "2"}});
    // A requisition of a warehouse the operator may not use stays out of his list.
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("09")}, {QStringLiteral("WhName"), QStringLiteral("外库")}});
    RequisitionDraft other = draft({{"M1", "1"}});
    other.header.setField(ReqFieldWarehouse, QStringLiteral("外库"), QStringLiteral("09"));
    // Saved by one who may use it; the operator may not.
    EXPECT_EQ(store().save(other, SaveMode::New, {}).message, QStringLiteral("此仓库不存在!"));
    setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("01"), QStringLiteral("09")});
    ASSERT_TRUE(store().save(other, SaveMode::New, {}));
    setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("01")});

    KF_FrmIssueApplyCxtj dialog;
    KF_FrmIssueApplyCxjg list;
    const auto ids = [&](const std::function<void()> &set) {
        QTest::mouseClick(dialog.Cmd_Clear, Qt::LeftButton);
        dialog.Opt_Check[0]->setChecked(true);
        set();
        const QueryCondition c = dialog.condition();
        QList<long long> out;
        // Read as the list reads it, within the operator's range.
        const RecordSet rs = readWithinRange(conn(),
                                             {QStringLiteral("SELECT a.IssueMainId FROM KF_V_IssueApply a") + whereClause(c) +
                                                  QStringLiteral(" ORDER BY a.IssueMainId, a.IssueSubId"),
                                              c.args},
                                             sessionRange());
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.toInt64(r, 0);
        return out;
    };
    struct Case {
        const char *name;
        std::function<void()> set;
        QList<long long> expected;
    };
    const QVector<Case> cases{
        {"everything the operator may see", [] {}, {a, a, b}},
        {"audited", [&] { dialog.Opt_Check[2]->setChecked(true); }, {a, a}},
        {"not audited", [&] { dialog.Opt_Check[1]->setChecked(true); }, {b}},
        {"material", [&] { dialog.field(KF_FrmIssueApplyCxtj::Material)->setValue(QStringLiteral("M2")); }, {a, b}},
        {"quantity from", [&] { dialog.field(KF_FrmIssueApplyCxtj::QuantityFrom)->setValue(QStringLiteral("2")); }, {a, b}},
        {"warehouse chosen",
         [&] { dialog.field(KF_FrmIssueApplyCxtj::Warehouse)->setValue(QStringLiteral("成品库"), QStringLiteral("01")); },
         {a, a, b}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.set), c.expected);
    }

    // The list's delete: refused for the audited one in the list's words,
    // done for the other.
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET mrpflag = 1 WHERE IssueMainId = ?"), {b});
    EXPECT_FALSE(store().remove(b));
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET mrpflag = 0 WHERE IssueMainId = ?"), {b});
    EXPECT_TRUE(store().remove(b));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueSub WHERE IssueMainId = ?"), {b}).toInt(), 0);
}

// Opened from the list: edited (the editor becomes the maker) and saved over
// the stored lines, a warehouse of another operator refused, then deleted.
TEST_F(DbRequisitionWindow, EditAndDeleteFromTheList)
{
    const long long id = saved({{"M1", "4"}, {"M2", "1"}});
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET Maker = '王五' WHERE IssueMainId = ?"), {id});
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" WHERE 1=1"), {}};
    KF_FrmIssueApply &w = open(how);
    ASSERT_EQ(w.billId(), id);
    ASSERT_EQ(w.entry->lineCount(), 2);

    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.headerText(ReqFieldMaker), QStringLiteral("张仓管"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("6"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'\n').toStdString();
    std::optional<RequisitionDraft> stored = store().load(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lines.at(1).IssueQuan, QStringLiteral("6"));
    EXPECT_EQ(stored->header.fieldText(ReqFieldMaker), QStringLiteral("张仓管"));

    // A warehouse the operator may not use is refused at the save.
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("09")}, {QStringLiteral("WhName"), QStringLiteral("外库")}});
    w.runToolbarAction(QStringLiteral("xg"));
    w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("外库"), QStringLiteral("09"));
    ui->answer(ResultOk, 3);
    const qsizetype told = ui->texts().size();
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_GT(ui->texts().size(), told);
    EXPECT_EQ(store().load(id)->header.fieldTag(ReqFieldWarehouse), QStringLiteral("01"));
    w.runToolbarAction(QStringLiteral("fq"));

    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_FALSE(store().load(id));
    EXPECT_EQ(w.billId(), 0);
}

// A requisition another user deleted meanwhile is told in its own words
// when the window steps onto it.
TEST_F(DbRequisitionWindow, AVanishedRequisitionIsTold)
{
    const long long first = saved({{"M1", "4"}});
    const long long second = saved({{"M2", "1"}});
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = first;
    how.Str_PassQueryCondi = {QStringLiteral(" WHERE 1=1"), {}};
    KF_FrmIssueApply &w = open(how);
    ASSERT_EQ(w.billId(), first);
    ASSERT_TRUE(store().remove(second));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(ui->texts().value(0), kRequisitionVanishedMessage);
    EXPECT_EQ(w.entry->lineCount(), 0);
}

// A stopped material typed into a cell is refused once for one leave of
// the cell, however it is left: Enter, a click on another cell, the focus
// moving to a header field, or 保存 with the editor open.
TEST_F(DbRequisitionWindow, AStoppedMaterialIsRefusedOnceWhateverLeavesTheCell)
{
    KF_FrmIssueApply &w = open({});
    w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    const int row = w.entry->rowOfLine(1), col = w.entry->colOf(u"001");
    const auto clickCell = [&w](int r, int c) {
        Grid &g = *w.WglrGrid;
        const QPoint at = g.viewport()->mapFrom(&g, QPoint(twipsToPixels(g.CellLeftOf(r, c)) + 5,
                                                           twipsToPixels(g.CellTopOf(r, c)) + 5));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
    };
    const std::pair<const char *, std::function<void()>> leaves[] = {
        {"Enter", [&w] { QTest::keyClick(w.entry->Ydtext, Qt::Key_Return); }},
        {"click", [&] { clickCell(row, w.entry->colOf(u"005")); }},
        {"header", [&w] { w.LrText(ReqFieldRemark)->setFocus(Qt::MouseFocusReason); }},
        {"save", [&w] { w.runToolbarAction(QStringLiteral("bc")); }},
    };
    for (const auto &[how, leave] : leaves) {
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(row, col);
        QTest::keyClick(w.WglrGrid, 'M');
        QTest::keyClicks(w.entry->Ydtext, QStringLiteral("3"));
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk, 3);
        leave();
        EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料编码不存在!")}) << how;
        EXPECT_EQ(w.entry->Ydtext->text(), QStringLiteral("M3")) << how;
        w.entry->HideCellEditors();
        w.entry->setCell(row, u"001", QString());
        w.entry->Bl_CellChecked = true;
    }
}


// A cost object typed by its name and checked, then deleted on another
// workstation before 保存: the save confirms the row the cell keeps inside
// its transaction and refuses it in the cell's own words at the cell,
// storing nothing; a project taken in its place goes through.
TEST_F(DbRequisitionWindow, ACostObjectGoneSinceItsCellWasCheckedIsRefusedByTheSave)
{
    conn().insertRow(QStringLiteral("KF_CostObject"), {{QStringLiteral("CostObjectCode"), QStringLiteral("CO9")},
                                                      {QStringLiteral("CostObjectName"), QStringLiteral("临时")}});
    KF_FrmIssueApply &w = open({});
    w.setHeaderValue(ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("3"));
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"008"));
    w.entry->ShowCellEditor();
    w.entry->Ydtext->setText(QStringLiteral("临时"));
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    ASSERT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"901"), QStringLiteral("CO9"));
    conn().execute(QStringLiteral("DELETE FROM KF_CostObject WHERE CostObjectCode = 'CO9'"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此成本对象不存在!")});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(1));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"008"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueMain")).toInt(), 0);

    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("CO1"));
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("PJ1"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'\n').toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CostObjectCode FROM Kf_IssueSub WHERE IssueMainId = ?"), {w.billId()})
                  .toString()
                  .trimmed(),
              QStringLiteral("CO1"));
}

// A requisition saved with M1, then M1 stopped on another workstation:
// reopened from the list, 修改 and another line's quantity changed, 保存
// saves it, M1's line as stored. A material entered since (M4) and stopped
// between its cell's check and 保存 is still refused in the cell's words
// at its cell.
TEST_F(DbRequisitionWindow, AStoredLineOfAMaterialStoppedSinceIsSavedWhenAnotherIsEdited)
{
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M4")},
                                                     {QStringLiteral("MName"), QStringLiteral("料M4")},
                                                     {QStringLiteral("stopflag"), 0}});
    const long long id = saved({{"M1", "4"}, {"M2", "1"}});
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M1'"));
    const auto stored = [&] {
        QStringList out;
        const std::optional<RequisitionDraft> d = store().load(id);
        for (const RequisitionLine &l : d->lines)
            out << l.MNumber + u'=' + l.IssueQuan;
        return out;
    };
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" WHERE 1=1"), {}};
    KF_FrmIssueApply &w = open(how);
    ASSERT_EQ(w.billId(), id);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("6"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'\n').toStdString();
    EXPECT_EQ(stored(), (QStringList{"M1=4", "M2=6"}));

    open(how).runToolbarAction(QStringLiteral("xg"));
    KF_FrmIssueApply &again = *window_;
    typeCell(again, 2, QStringLiteral("001"), QStringLiteral("M4"));
    ASSERT_EQ(again.entry->cell(again.entry->rowOfLine(2), u"002"), QStringLiteral("料M4"));
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M4'"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    again.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料编码不存在!")});
    EXPECT_EQ(again.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(again.WglrGrid->Row(), again.entry->rowOfLine(2));
    EXPECT_EQ(again.WglrGrid->Col(), again.entry->colOf(u"001"));
    EXPECT_EQ(stored(), (QStringList{"M1=4", "M2=6"}));
}
