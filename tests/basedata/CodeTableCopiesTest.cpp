// The copies of the code table window: receive/issue categories, the generic
// code list editor, currencies and staff, each with what it adds.
#include "templates/CodeTableTestSupport.h"
#include "support/Waiting.h"

#include "app/DispatchTestSupport.h"
#include "app/AdminSteps.h"
#include "app/Dispatcher.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/Gy_BaseSet.h"
#include "basedata/Gy_ForeignCurrency.h"
#include "basedata/Gy_InOutClass.h"
#include "basedata/Gy_Person.h"
#include "widgets/CodeLookupWindow.h"
#include "core/InputFilters.h"
#include "core/Rights.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace ly;

// --- receive/issue categories ------------------------------------------------

class DbInOutClass : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        // Flag 1 is a receipt and 0 an issue. Only 02 is then named by a document, so 01 stays
        // free to change.
        for (const auto &[code, name, flag] : {std::tuple("01", "采购入库", 1), std::tuple("02", "销售出库", 0)})
            conn().execute(QStringLiteral("INSERT INTO Gy_InOutClass (InOutClassCode, InOutClassName, inoutflag) VALUES (?, ?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), flag});
        conn().execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, InOutClassCode) VALUES (1, '1202', '02')"));
        grant({QStringLiteral("Gy_InOutClass_Edit")});
    }
    // Reads the flag from the table, past the window, so a change made only on screen would not
    // pass.
    QString flagOf(const char *code)
    {
        return valueOf(QStringLiteral("SELECT inoutflag FROM Gy_InOutClass WHERE InOutClassCode = ?"), {QString::fromLatin1(code)});
    }
};

// A category in use keeps its flag: the trial delete (rolled back) locks the
// options and shows the note; its name may change.
TEST_F(DbInOutClass, ACategoryInUseKeepsItsFlag)
{
    auto w = open<Gy_InOutClass>();
    ASSERT_TRUE(select(*w, "02"));
    press(*w, "xg");
    // Flag 0 selects Option2 and flag 1 selects Option1.
    EXPECT_TRUE(w->Option2->isChecked());
    EXPECT_FALSE(w->Option1->isEnabled());
    EXPECT_FALSE(w->Option2->isEnabled());
    EXPECT_FALSE(w->lblMsg->isHidden());
    EXPECT_EQ(w->lblMsg->text(), "说明：此收发类别已被使用，不能修改收发标志!");
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutClass"), {}), "2"); // nothing deleted
    // The name is saved while the options are locked, which shows that the lock covers the flag
    // alone.
    type(w->LrText[1], QStringLiteral("销售发货"));
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(valueOf(QStringLiteral("SELECT InOutClassName FROM Gy_InOutClass WHERE InOutClassCode = '02'"), {}), "销售发货");
    EXPECT_EQ(flagOf("02"), "0");

    // A new row frees the options again and starts with the flag last shown.
    press(*w, "zj");
    EXPECT_TRUE(w->Option1->isEnabled());
    EXPECT_TRUE(w->Option2->isEnabled());
    EXPECT_TRUE(w->lblMsg->isHidden());
    EXPECT_TRUE(w->Option2->isChecked());
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    // A category nobody uses may change its flag.
    ASSERT_TRUE(select(*w, "01"));
    press(*w, "xg");
    EXPECT_TRUE(w->Option1->isChecked());
    EXPECT_TRUE(w->Option2->isEnabled());
    EXPECT_TRUE(w->lblMsg->isHidden());
    w->Option2->setChecked(true);
    save(*w);
    // Option2 turns the stored 1 into 0, and the grid shows the word 发 instead of the digit.
    EXPECT_EQ(flagOf("01"), "0");
    EXPECT_EQ(cell(*w, "01", "003"), "发");
}

// Shown while unused, the category comes into use before the save: its new
// flag is refused with the note, judged again in the save's transaction,
// and the options lock as for a category in use.
TEST_F(DbInOutClass, ACategoryComingIntoUseKeepsItsFlagAtTheSave)
{
    auto w = open<Gy_InOutClass>();
    ASSERT_TRUE(select(*w, "01"));
    press(*w, "xg");
    // The options are still free at this point, so the later refusal comes from the save and not
    // from opening the row.
    ASSERT_TRUE(w->Option2->isEnabled());
    w->Option2->setChecked(true);
    // A document of category 01 arrives over a second connection between opening the panel and
    // saving it.
    openSecond()->execute(
        QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, InOutClassCode) VALUES (2, '1201', '01')"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("说明：此收发类别已被使用，不能修改收发标志!")});
    // The flag stays at 1 although Option2 was chosen: the refused save wrote nothing.
    EXPECT_EQ(flagOf("01"), "1");
    EXPECT_FALSE(w->Option1->isEnabled());
    EXPECT_FALSE(w->lblMsg->isHidden());
}

// --- generic code list editor --------------------------------------------------

class DbGenericList : public FrameDbTest {
protected:
    void SetUp() override
    {
        FrameDbTest::SetUp();
        // The dispatcher opens windows by their registered names, so the code table windows must
        // be registered before a test calls it.
        registerCodeTableWindows(registry_);
        for (const auto &[code, name] : {std::pair("PCS", "个"), std::pair("REEL", "盘")})
            conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES (?, ?)"),
                           {QString::fromLatin1(code), QString::fromUtf8(name)});
        conn().execute(QStringLiteral("INSERT INTO Gy_Settlement (SSCode, SSName) VALUES ('01', '现金')"));
        // Something that refers to a unit, as the material file will.
        executeAsOwner(isPostgres() ? QStringLiteral("CREATE TABLE t_unituse (unitcode citext REFERENCES Gy_UnitSet (UnitCode))")
                                    : QStringLiteral("CREATE TABLE t_unituse (unitcode TEXT REFERENCES Gy_UnitSet (UnitCode))"));
        // REEL is in use and PCS is not, which gives the delete test one refused and one permitted
        // row.
        conn().execute(QStringLiteral("INSERT INTO t_unituse (unitcode) VALUES ('REEL')"));
        // The right to open a list and the right to edit it are separate names, and both are
        // granted for the two lists.
        grant(QStringLiteral("T01"), {QStringLiteral("Gy_UnitSet"), QStringLiteral("Gy_UnitSet_Edit"),
                                      QStringLiteral("Gy_Settlement"), QStringLiteral("Gy_Settlement_Edit")});
    }
    Dispatcher dispatcher;
};

// Opened by the dispatcher, the editor takes the list's table, captions,
// messages and layouts; a unit in use is refused with the list's own words.
TEST_F(DbGenericList, UnitsThroughTheDispatcher)
{
    // The window lives only while the dispatcher runs it, so its captions and codes are collected
    // here and compared after it has closed.
    QStringList seen;
    // The handler runs in place of the operator's work in the dialog: it presses, types and
    // closes, and its return value is the dialog's result.
    ui_->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<Gy_BaseSet &>(d);
        seen << w.windowTitle() << w.TsLabel[0]->text() << w.TsLabel[1]->text() << w.ReportTitle << w.Str_RightEdit;
        EXPECT_EQ(DbCodeTableTest::codes(w), (QStringList{"PCS", "REEL"}));
        EXPECT_EQ(w.CzxsGrid->TextMatrix(w.findCodeRow("PCS"), w.gridLayout().ColOf(u"002")), "个");
        w.toolButton("zj")->trigger();
        // The trailing space and the lower case must not hide the duplicate: "pcs " counts as the
        // existing PCS.
        DbCodeTableTest::type(w.LrText[0], QStringLiteral("pcs "));
        DbCodeTableTest::type(w.LrText[1], QStringLiteral("只"));
        ui_->answer(ResultOk);
        DbCodeTableTest::save(w);
        // Now the code is new but the name, once its leading space is gone, is that of PCS. The
        // panel is still open from the refused save, so only the fields are replaced.
        w.LrText[0]->setText(QStringLiteral("BOX"));
        w.LrText[1]->setText(QStringLiteral(" 个"));
        ui_->answer(ResultOk);
        DbCodeTableTest::save(w);
        QTest::mouseClick(w.QxCommand, Qt::LeftButton);
        w.CzxsGrid->setRow(w.findCodeRow("REEL"));
        // Two answers: one for the question whether to delete, one for the message that REEL is in
        // use.
        ui_->answer(ResultOk, 2);
        w.toolButton("sc")->trigger();
        w.CzxsGrid->setRow(w.findCodeRow("PCS"));
        // PCS is free, so the question is the only message and the row goes. That leaves REEL as
        // the one code added to the collected texts.
        ui_->answer(ResultOk);
        w.toolButton("sc")->trigger();
        seen << DbCodeTableTest::codes(w);
        w.close();
        return QDialog::Rejected;
    });
    // The outcome is Done although the dialog returned Rejected: it tells that the window was
    // opened and run, not how it was closed.
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Gy_UnitSet")), DispatchOutcome::Done);
    EXPECT_EQ(seen, (QStringList{"计量单位设置", "计量单位编码:", "计量单位名称:", "计量单位设置", "Gy_UnitSet_Edit", "REEL"}));
    EXPECT_EQ(ui_->texts(), (QStringList{"计量单位编码重复!", "计量单位名称重复!", "请确认是否删除当前记录?",
                                         "该计量单位已经被使用,不能删除!", "请确认是否删除当前记录?"}));
    // Two units less the deleted PCS; neither refused entry added a row.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_UnitSet")).toInt(), 1);

    // The next opening, another list: nothing of the units remains.
    ui_->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<Gy_BaseSet &>(d);
        seen = QStringList{w.windowTitle(), w.TsLabel[0]->text(), w.str_TableName()} + DbCodeTableTest::codes(w);
        w.close();
        return QDialog::Rejected;
    });
    // The same editor class now serves another table, so its title, label, table name and codes
    // must all come from the new parameters.
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Gy_Settlement")), DispatchOutcome::Done);
    EXPECT_EQ(seen, (QStringList{"结算方式设置", "结算方式编码:", "Gy_Settlement", "01"}));
}

// Table and column names come from the editor's own list only.
TEST_F(DbGenericList, RefusesTablesOutsideItsList)
{
    Gy_BaseSet w;
    GenericEditorParams p;
    p.str_TableName = QStringLiteral("Gy_Czygl");
    p.str_FieldCode = QStringLiteral("czybm");
    p.str_FieldName = QStringLiteral("czymc");
    // Names that become part of the SQL text cannot be bound as parameters, so a table that is not
    // on the list is refused when the parameters are set, before a statement is built from them.
    EXPECT_THROW(w.setWindowParams(p), WindowUnavailable);
    p.str_TableName = QStringLiteral("Gy_UnitSet");
    p.str_FieldCode = QStringLiteral("UnitCode");
    // Table and code column are on the list this time, but the name column must match as a whole,
    // and a listed name with more text behind it does not.
    p.str_FieldName = QStringLiteral("UnitName; DROP TABLE Gy_UnitSet");
    EXPECT_THROW(w.setWindowParams(p), WindowUnavailable);
    p.str_FieldName = QStringLiteral("unitname");
    EXPECT_NO_THROW(w.setWindowParams(p));
    // The comparison ignores case, and the window keeps the list's own spelling, UnitName, rather
    // than the caller's unitname.
    EXPECT_EQ(w.str_FieldName(), "UnitName");
}

// --- currencies --------------------------------------------------------------------

class DbCurrency : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        // Starts from the standard currency alone with row number 1, so the currencies the tests
        // add must receive 2, 3 and so on.
        conn().execute(QStringLiteral("DELETE FROM Gy_ForeignCurrency"));
        conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, StandardFlag, i_id) "
                                      "VALUES ('RMB', '人民币', 1, 1, 1)"));
        // Gives the delete test a table that refers to a currency. The referring column is citext
        // on PostgreSQL and plain text on SQLite.
        executeAsOwner(isPostgres() ? QStringLiteral("CREATE TABLE t_curuse (cur citext REFERENCES Gy_ForeignCurrency (ForeignCurrCode))")
                                    : QStringLiteral("CREATE TABLE t_curuse (cur TEXT REFERENCES Gy_ForeignCurrency (ForeignCurrCode))"));
        grant({QStringLiteral("Gy_ForeignCurrency_Edit")});
    }
    QString column(const char *code, const char *col)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?").arg(QLatin1String(col)),
                       {QString::fromLatin1(code)});
    }
    // Adds a currency through the panel; returns the messages it gave.
    QStringList add(Gy_ForeignCurrency &w, const QString &code, const QString &name, const QString &rate,
                    const QString &adjust, const QString &decimals, int answers)
    {
        press(w, "zj");
        type(w.LrText[0], code);
        type(w.LrText[1], name);
        type(w.LrText[2], rate);
        type(w.LrText[3], adjust);
        type(w.LrText[4], decimals);
        // The number of answers must match the messages the save will give, so the caller states
        // it.
        ui().answer(ResultOk, answers);
        save(w);
        return newMessages();
    }
};

TEST_F(DbCurrency, NewCurrenciesRatesDecimalsAndConversion)
{
    auto w = open<Gy_ForeignCurrency>();
    EXPECT_EQ(w->ComboZsfs->currentIndex(), -1);
    EXPECT_EQ(cell(*w, "RMB", "007"), "1");
    // More than six decimal places is refused; six is accepted.
    EXPECT_EQ(add(*w, "USD", "美元", "7.1", "", "7", 1), QStringList{"小数位数最大值为6"});
    // A refused save puts the focus on the field at fault, here the decimals, and keeps the rest
    // of the entry. Correcting that one field is enough for the next save.
    EXPECT_EQ(focusedField(*w), 4);
    EXPECT_EQ(column("USD", "ForeignCurrName"), "<none>");
    type(w->LrText[4], QStringLiteral("6"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    // Saved without a conversion choice: the first method, shown from then on.
    EXPECT_EQ(column("USD", "ConVertFlag"), "0");
    // The panel had no choice when it opened (index -1); the save stored 0 and the box now shows
    // it.
    EXPECT_EQ(w->ComboZsfs->currentIndex(), 0);
    // The row number follows the standard currency's.
    EXPECT_EQ(column("USD", "i_id"), "2");
    EXPECT_EQ(cell(*w, "USD", "003"), "0-原币*汇率=本位币");
    EXPECT_EQ(cell(*w, "USD", "004"), "7.1");
    EXPECT_EQ(cell(*w, "USD", "005"), ""); // no adjustment rate: blank
    EXPECT_EQ(cell(*w, "USD", "006"), "6");
    EXPECT_EQ(cell(*w, "USD", "007"), "0");

    // The method is chosen before the new row is opened, and the new row keeps it: HKD is stored
    // with ConVertFlag 1.
    w->ComboZsfs->setCurrentIndex(1);
    EXPECT_EQ(add(*w, "HKD", "港币", "0.91", "0.9", "2", 1), QStringList{"保存完毕!"});
    EXPECT_EQ(column("HKD", "ConVertFlag"), "1");
    EXPECT_EQ(column("HKD", "i_id"), "3");
    EXPECT_EQ(cell(*w, "HKD", "003"), "1-原币/汇率=本位币");
    // The code is compared without regard to case, so usd is a duplicate of USD.
    EXPECT_EQ(add(*w, "usd", "美金", "7", "", "2", 1), QStringList{"币种编码重复!"});
    EXPECT_EQ(add(*w, "EUR", "港币", "7", "", "2", 1), QStringList{"币种名称重复!"});
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    // Editing shows a zero rate as "0"; clearing the adjustment rate blanks its cell.
    ASSERT_TRUE(select(*w, "HKD"));
    press(*w, "xg");
    EXPECT_EQ(w->LrText[3]->text(), "0.9");
    EXPECT_EQ(w->ComboZsfs->currentIndex(), 1);
    // Zero and no adjustment rate look the same in the grid, a blank cell, but the panel shows "0"
    // when the row is opened again.
    type(w->LrText[3], QStringLiteral("0"));
    w->ComboZsfs->setCurrentIndex(0);
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(cell(*w, "HKD", "005"), "");
    EXPECT_EQ(cell(*w, "HKD", "003"), "0-原币*汇率=本位币");
    ASSERT_TRUE(select(*w, "HKD"));
    press(*w, "xg");
    EXPECT_EQ(w->LrText[3]->text(), "0");
}

// Rates typed as quantities keep the quantity's integer digits but four decimals.
TEST_F(DbCurrency, RateFieldsTakeFourDecimals)
{
    // The precisions are shared by the whole program, so they are saved here and put back at the
    // end; later tests would otherwise run with these.
    const NumberPrecisions saved = numberPrecisions();
    // Of a quantity's 12 places, 6 are decimals and one is the point, which leaves 5 before it.
    // The rate therefore stops at 12345 and, taking four decimals instead of six, ends as
    // 12345.1234.
    setNumberPrecisions({{16, 2}, {12, 6}, {14, 4}});
    auto w = open<Gy_ForeignCurrency>();
    press(*w, "zj");
    // The text goes in key by key: digits that no longer fit are dropped, while the point and the
    // digits after it are still taken.
    keys(w->LrText[2], QStringLiteral("123456789.123456"));
    EXPECT_EQ(w->LrText[2]->text(), "12345.1234");
    setNumberPrecisions(saved);
}

// A rate takes no more integer digits than its column holds (11), whatever
// the quantities' digits, keyed or put in whole.
TEST_F(DbCurrency, ARateTakesNoMoreDigitsThanItsColumn)
{
    const NumberPrecisions saved = numberPrecisions();
    setNumberPrecisions({{16, 2}, {20, 6}, {14, 4}}); // quantities of 13 integer digits
    auto w = open<Gy_ForeignCurrency>();
    press(*w, "zj");
    // Twelve integer digits are keyed; the quantities would allow 13, but the column holds 11, so
    // the 2 before the point is dropped.
    keys(w->LrText[2], QStringLiteral("123456789012.5"));
    EXPECT_EQ(w->LrText[2]->text(), "12345678901.5");
    // Text put in whole is cut to the same 11 digits: a 1 with eleven zeros loses one zero.
    type(w->LrText[3], QStringLiteral("100000000000"));
    EXPECT_EQ(w->LrText[3]->text(), "10000000000");
    setNumberPrecisions(saved);
}

TEST_F(DbCurrency, TheStandardCurrencyAndCurrenciesInUseStay)
{
    conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, i_id) VALUES ('USD', '美元', 7, 2)"));
    conn().execute(QStringLiteral("INSERT INTO t_curuse (cur) VALUES ('USD')"));
    // Without the edit right, a message about the standard currency shows that this check comes
    // before the one for rights.
    grant({});
    auto w = open<Gy_ForeignCurrency>();
    // The standard currency is refused before any right check.
    ASSERT_TRUE(select(*w, "RMB"));
    ui().answer(ResultOk);
    press(*w, "xg");
    EXPECT_EQ(newMessages(), QStringList{"此币种是本位币，不能修改!"});
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    // The refused edit must not leave the save lock held, or the next edit would be blocked.
    EXPECT_FALSE(w->saveLocked());

    grant({QStringLiteral("Gy_ForeignCurrency_Edit")});
    // The question comes first even for a currency that cannot be deleted, so two answers are
    // needed.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "此币种是本位币，不能删除!"}));
    ASSERT_TRUE(select(*w, "USD"));
    // USD is not the standard currency; the row in t_curuse that names it is what stops this
    // delete.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "此币种已经被使用,不能删除!"}));
    EXPECT_EQ(codes(*w), (QStringList{"RMB", "USD"}));
    EXPECT_EQ(column("RMB", "StandardFlag"), "1");
    // Compared as a number, so the way the database writes the rate, 7 or 7.0000, does not matter.
    EXPECT_EQ(column("USD", "AccRate").toDouble(), 7.0);
}

// --- staff ---------------------------------------------------------------------------

class DbStaff : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        for (const auto &[code, name] : {std::pair("01", "总经理室"), std::pair("02", "销售部"), std::pair("03", "采购部")})
            conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, CodeLevel) VALUES (?, ?, 1)"),
                           {QString::fromLatin1(code), QString::fromUtf8(name)});
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode, PersonProp) VALUES "
                                      "('001', '王建国', '01', '总经理')"));
        // 002 has no department, stored as NULL. The customer inserted next names this person, so
        // 002 also counts as in use.
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode, PersonProp) VALUES "
                                      "('002', '张丽', NULL, '')"));
        conn().execute(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName, PersonCode) VALUES ('C01', '北京电子', '002')"));
        grant({QStringLiteral("Gy_Person_Edit")});
    }
    QString deptOf(const char *code)
    {
        return valueOf(QStringLiteral("SELECT COALESCE(DeptCode, '<null>') FROM Gy_Person WHERE PersonCode = ?"),
                       {QString::fromLatin1(code)});
    }
};

TEST_F(DbStaff, StaffWithTheirDepartments)
{
    auto w = open<Gy_Person>();
    // Staff without a department are listed too.
    EXPECT_EQ(codes(*w), (QStringList{"001", "002"}));
    EXPECT_EQ(cell(*w, "001", "003"), "总经理室");
    EXPECT_EQ(cell(*w, "002", "003"), "");

    // A department chosen through its lookup is stored by its code.
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("003"));
    type(w->LrText[1], QStringLiteral("李明"));
    // Queued before F2 is pressed, because the lookup runs inside that key press.
    ui().onDialog([](QDialog &d) {
        auto &lookup = static_cast<XT_TybmczFrm &>(d);
        // The lookup must be idle, with its timer stopped, before a code is put in and confirmed.
        EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
        lookup.CodeText->setText(QStringLiteral("02"));
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
    QTest::keyClick(w->LrText[2], Qt::Key_F2);
    EXPECT_EQ(w->LrText[2]->text(), "销售部");
    // The field shows the name and keeps the code in its tag; the code is what the save stores.
    EXPECT_EQ(w->LrText[2]->tag(), "02");
    type(w->LrText[3], QStringLiteral(" 业务员 "));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(deptOf("003"), "02");
    EXPECT_EQ(valueOf(QStringLiteral("SELECT PersonProp FROM Gy_Person WHERE PersonCode = '003'"), {}), "业务员");
    EXPECT_EQ(cell(*w, "003", "003"), "销售部");

    // A typed department name is checked and its code kept; a wrong one is refused.
    type(w->LrText[0], QStringLiteral("004"));
    type(w->LrText[1], QStringLiteral("陈晓燕"));
    // This name is typed without the lookup and is none of the three departments, so the save
    // refuses it and puts the focus on the department field.
    type(w->LrText[2], QStringLiteral("财务部"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"无此部门!"});
    EXPECT_EQ(focusedField(*w), 2);
    // Only the department is corrected; the code and name typed before the refusal are still in
    // the panel.
    type(w->LrText[2], QStringLiteral("采购部"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(deptOf("004"), "03");
    // Staff messages: 编号 for the code.
    type(w->LrText[0], QStringLiteral("001"));
    type(w->LrText[1], QStringLiteral("新人"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"职员编号重复!"});
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    // Moving a staff member out of his department keeps him in the list.
    ASSERT_TRUE(select(*w, "001"));
    press(*w, "xg");
    EXPECT_EQ(w->LrText[2]->text(), "总经理室");
    EXPECT_EQ(w->LrText[2]->tag(), "01");
    // Clearing the text must also drop the code 01 kept in the tag. The department is then stored
    // as NULL, not as an empty text.
    type(w->LrText[2], QString());
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(deptOf("001"), "<null>");
    EXPECT_EQ(cell(*w, "001", "003"), "");
    EXPECT_EQ(codes(*w), (QStringList{"001", "002", "003", "004"}));
}

// A department the save's check confirmed stays confirmed while the save is
// refused for another reason; deleted by another workstation before the next
// 保存, it is refused in the field's own words, at the field, and nothing is
// written.
TEST_F(DbStaff, ADepartmentConfirmedThenDeletedIsRefusedInItsFieldsWords)
{
    auto w = open<Gy_Person>();
    press(*w, "zj");
    // The code 001 is taken on purpose: the save confirms the department and then fails on the
    // duplicate code.
    type(w->LrText[0], QStringLiteral("001"));
    type(w->LrText[1], QStringLiteral("李明"));
    type(w->LrText[2], QStringLiteral("采购部"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"职员编号重复!"});
    // No staff member refers to 03 yet, since the first save was refused, so the second connection
    // can delete it.
    openSecond()->execute(QStringLiteral("DELETE FROM Gy_Department WHERE DeptCode = '03'"));
    // Only the code changes; the department field is left alone, so its earlier confirmation is
    // what the second save starts from.
    type(w->LrText[0], QStringLiteral("009"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"无此部门!"});
    EXPECT_EQ(focusedField(*w), 2);
    EXPECT_EQ(valueOf(QStringLiteral("SELECT PersonName FROM Gy_Person WHERE PersonCode = '009'"), {}), "<none>");
}

TEST_F(DbStaff, AStaffMemberACustomerOrADocumentNamesIsNotDeleted)
{
    // The salesperson of a sales order, a quotation and a contract.
    for (const char *person : {"('003', '李强')", "('004', '陈晨')", "('005', '赵敏')"})
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ") + QString::fromUtf8(person));
    conn().execute(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderDate, PersonCode) VALUES (?, ?, ?)"),
                   {1, QDate(2024, 6, 3), QStringLiteral("003")});
    conn().execute(QStringLiteral("INSERT INTO XS_QuotationMain (QuotationMainId, PersonCode) VALUES (?, ?)"),
                   {1, QStringLiteral("004")});
    conn().execute(QStringLiteral("INSERT INTO XS_ContractMain (ConTractMainID, PersonCode) VALUES (?, ?)"),
                   {1, QStringLiteral("005")});
    auto w = open<Gy_Person>();
    // 002 is held by the customer from SetUp, the other three by one document each, so every kind
    // of reference is tried on its own.
    for (const char *used : {"002", "003", "004", "005"}) {
        ASSERT_TRUE(select(*w, used));
        ui().answer(ResultOk, 2);
        press(*w, "sc");
        EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "此职员已经被使用,不能删除!"})) << used;
    }
    // 001 is named nowhere, so the question is the only message and the row is deleted.
    ASSERT_TRUE(select(*w, "001"));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(codes(*w), (QStringList{"002", "003", "004", "005"}));
}

// --- demo rows -------------------------------------------------------------------

class DbCodeTableDemo : public DbTest {};

TEST_F(DbCodeTableDemo, TheUsDollarIsRowNumberTwoAndRowsAreAddedOnce)
{
    conn().execute(QStringLiteral("DELETE FROM Gy_ForeignCurrency"));
    // The standard currency has to be there first, so that it holds row number 1 and the dollar
    // follows as 2.
    ensureStandardCurrency(conn());
    // The only department in the set, so demo staff of any other department have nothing to refer
    // to.
    conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, CodeLevel) VALUES ('02', '采购部', 1)"));
    addCodeTableDemoData(conn());
    // The second run must add nothing; if it did, the counts below would be higher.
    addCodeTableDemoData(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ForeignCurrCode FROM Gy_ForeignCurrency WHERE i_id = 2")).toString(), "USD");
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT i_id FROM Gy_ForeignCurrency WHERE StandardFlag = 1")).toInt(), 1);
    // Four rows counting the standard currency that was there before the demo data.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_ForeignCurrency")).toInt(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutClass")).toInt(), 8);
    // Counted through the view, which also lists staff who have no department.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_V_Person")).toInt(), 7);
    // Staff take a department only where the set has it.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DeptName FROM Gy_V_Person WHERE PersonCode = '003'")).toString(), "采购部");
    // The department is left NULL because the set does not have it; the person is added all the
    // same.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT DeptCode FROM Gy_Person WHERE PersonCode = '002'")).isNull());
}
