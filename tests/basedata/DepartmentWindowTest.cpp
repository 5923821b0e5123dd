/*
 * Drives the department window and the allotment dialog against the test database, with a scripted
 * responder answering the message boxes. A test opens a window, presses toolbar keys and types
 * into fields, then compares the messages, the tree and the stored rows. Answers are queued before
 * the action that raises the message, and newMessages gives what has come since it was last asked.
 * The second fixture inherits the departments of the first, adds a third level and works on one
 * dialog kept as a member, which it loads after the rows are in place.
 */
#include "basedata/DepartmentWindow.h"
#include "basedata/DeptAllotWindow.h"
#include "basedata/OrgWindows.h"

#include "templates/CodeTableTestSupport.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Departments under the scheme "22": 01 销售部 with 0101 销售一部, 02 采购部.
class DbDepartmentWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the grant and the statements below need its session
        // and connection. The scheme is changed before a test opens a window, and 01 goes in
        // before 0101, whose ParentCode refers to it.
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_Department_Edit"), QStringLiteral("Gy_Department_Allot")});
        conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '22' WHERE ItemCode = 'Gy_Depar'"));
        department(QStringLiteral("01"), u8("销售部"));
        department(QStringLiteral("0101"), u8("销售一部"), QStringLiteral("01"), 2);
        department(QStringLiteral("02"), u8("采购部"));
    }
    // The level is not worked out from the code, so the caller must keep code, parent and level in
    // agreement: 0101 goes with parent 01 and level 2, while a code without a parent keeps level
    // 1.
    void department(const QString &code, const QString &name, const QString &parent = {}, int level = 1)
    {
        conn().insertRow(QStringLiteral("Gy_Department"),
                         {{"DeptCode", code}, {"DeptName", name}, {"ParentCode", parent}, {"CodeLevel", level}});
    }
    QString stored(const char *column, const QString &code)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM Gy_Department WHERE DeptCode = ?").arg(QString::fromLatin1(column)),
                       {code});
    }
    static QString image(Gy_Department &w, const QString &code)
    {
        QTreeWidgetItem *n = w.node(QStringLiteral("T") + code);
        return n ? CodeTreeWindow::nodeImage(n) : QStringLiteral("<none>");
    }
};

TEST_F(DbDepartmentWindow, CodesUnderTheScheme)
{
    struct Case {
        const char *code, *name;
        const char *message; // "" when saved
        const char *parent;
        int level;
    };
    // The order matters, since the cases share one window and one table. 0301 is refused while 03
    // is missing, then accepted as level 2 once the fourth case has saved 03. 010 and 01010 end in
    // the middle of a two-digit group, so neither fits the scheme.
    const Case cases[] = {
        {"010", "三字部", "非法编码方式!  ", "", 0},
        {"01010", "五字部", "非法编码方式!  ", "", 0},
        {"0301", "无上级部", "没有上级编码!  ", "", 0},
        {"03", "财务部", "", "", 1},
        {"0102", "销售二部", "", "01", 2},
        {"0301", "财务一部", "", "03", 2}, // its parent is listed now
        {"02", "新采购部", "部门编码重复!", "", 0},
        {"04", "销售部", "部门名称重复!", "", 0},
    };
    auto w = open<Gy_Department>();
    EXPECT_EQ(w->Lbl_codescheme->text(), QStringLiteral("** **"));
    // Pressed once for the whole table: a successful save leaves the window in the New state with
    // an empty code field, and after a refusal the next case types over what is there.
    press(*w, "zj");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        type(w->LrText[0], QString::fromLatin1(c.code));
        type(w->LrText[1], u8(c.name));
        ui().answer(ResultOk);
        save(*w);
        const QString message = *c.message ? u8(c.message) : u8("保存完毕!");
        EXPECT_EQ(newMessages(), QStringList{message});
        if (*c.message) {
            // A refusal puts the focus on the field at fault. A message that speaks of the name
            // (名称) leads to field 1, the others to field 0, so 部门名称重复! expects 1 and 部门编码重复!
            // expects 0.
            EXPECT_EQ(focusedField(*w), QString::fromUtf8(c.message).contains(u8("名称")) ? 1 : 0);
            continue;
        }
        EXPECT_EQ(stored("DeptName", QString::fromLatin1(c.code)), u8(c.name));
        EXPECT_EQ(stored("CodeLevel", QString::fromLatin1(c.code)), QString::number(c.level));
        // Null turns into empty text here and padding is trimmed, so a top-level department
        // matches "" whichever way its missing parent is stored.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ParentCode FROM Gy_Department WHERE DeptCode = ?"),
                                {QString::fromLatin1(c.code)}).toString().trimmed(),
                  QString::fromLatin1(c.parent));
        EXPECT_EQ(stored("XsFlag", QString::fromLatin1(c.code)), QStringLiteral("0")) << "flags take the defaults";
        EXPECT_EQ(w->EditState, CodeTableWindow::New);
        EXPECT_TRUE(w->LrText[0]->text().isEmpty());
    }
    // Asserted because the next line dereferences the node. The new department must hang under 03,
    // which was itself added during this session.
    ASSERT_NE(w->node(QStringLiteral("T0301")), nullptr);
    EXPECT_EQ(w->node(QStringLiteral("T0301"))->parent(), w->node(QStringLiteral("T03")));
}

TEST_F(DbDepartmentWindow, DeleteRefusedWithSubDepartmentsOrWhenInUse)
{
    // This warehouse row is what puts 02 in use; 02 has no sub-departments, so its refusal below
    // can come only from the reference.
    conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W1"}, {"WhName", u8("一号库")}, {"deptcode", "02"}});
    auto w = open<Gy_Department>();
    EXPECT_EQ(image(*w, QStringLiteral("01")), QStringLiteral("Cl"));

    ASSERT_TRUE(select(*w, QStringLiteral("01")));
    // Two answers, one for the confirmation and one for the refusal that follows it. A delete that
    // succeeds asks just the confirmation, which is why the later ones queue a single answer.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{u8("请确认是否删除当前记录?"), u8("该项有下级,不能删除!")}));

    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{u8("请确认是否删除当前记录?"), u8("此部门已经被使用,不能删除!")}));
    EXPECT_EQ(stored("DeptName", QStringLiteral("02")), u8("采购部"));

    // Its last sub-department gone, 01 can go too; the tree shows it without sub-items first.
    ASSERT_TRUE(select(*w, QStringLiteral("0101")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(image(*w, QStringLiteral("01")), QStringLiteral("C"));
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    ASSERT_TRUE(select(*w, QStringLiteral("01")));
    ui().answer(ResultOk);
    press(*w, "sc");
    // The messages were not fetched after deleting 0101, so this list holds the confirmations of
    // both deletes and shows that neither was refused.
    EXPECT_EQ(newMessages(), (QStringList{u8("请确认是否删除当前记录?"), u8("请确认是否删除当前记录?")}));
    EXPECT_EQ(stored("DeptName", QStringLiteral("01")), QStringLiteral("<none>"));
}

// A sub-department written at another workstation after the list was read
// keeps its parent.
TEST_F(DbDepartmentWindow, SubDepartmentWrittenMeanwhileKeepsItsParent)
{
    auto w = open<Gy_Department>();
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    // Inserted through a second connection after the window has read its list, so the tree still
    // shows 02 without sub-items. The refusal below therefore has to come from the table.
    openSecond()->insertRow(QStringLiteral("Gy_Department"),
                            {{"DeptCode", "0201"}, {"DeptName", u8("采购一部")}, {"ParentCode", "02"}, {"CodeLevel", 2}});
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{u8("请确认是否删除当前记录?"), u8("该项有下级,不能删除!")}));
    EXPECT_EQ(stored("DeptName", QStringLiteral("02")), u8("采购部"));
    // The reference holds even where no window counts: the database refuses.
    EXPECT_EQ(failureOf([&] { conn().execute(QStringLiteral("DELETE FROM Gy_Department WHERE DeptCode = '02'")); }),
              DbError::InUse);
}

TEST_F(DbDepartmentWindow, EditKeepsTheCodeAndChecksTheName)
{
    conn().execute(QStringLiteral("UPDATE Gy_Department SET DeptProp = ? WHERE DeptCode = '02'"), {u8("已停用的属性")});
    auto w = open<Gy_Department>();
    ASSERT_TRUE(select(*w, QStringLiteral("0101")));
    press(*w, "xg");
    EXPECT_FALSE(w->LrText[0]->isEnabled());
    type(w->LrText[1], u8("采购部"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("部门名称重复!")});
    // Its own name again: the duplicate check must leave out the row being edited, or an unchanged
    // name could not be saved.
    type(w->LrText[1], u8("销售一部"));
    type(w->LrText[2], u8("王经理"));
    w->Combo1->setCurrentIndex(w->Combo1->findText(u8("销售部门")));
    save(*w);
    // Saving an edit raises no message, unlike saving a new department, so no answer is queued for
    // it.
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(stored("Principal", QStringLiteral("0101")), u8("王经理"));
    EXPECT_EQ(stored("DeptProp", QStringLiteral("0101")), u8("销售部门"));
    EXPECT_EQ(cell(*w, QStringLiteral("0101"), "005"), u8("王经理"));

    // A stored property that is no item shows the list's last item, not the
    // one the department before left there; saving writes it.
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    press(*w, "xg");
    EXPECT_EQ(w->Combo1->currentIndex(), w->Combo1->count() - 1);
    EXPECT_EQ(w->Combo1->currentText(), u8("其它部门"));
    save(*w);
    EXPECT_EQ(stored("DeptProp", QStringLiteral("02")), u8("其它部门"));
}

TEST_F(DbDepartmentWindow, AllotmentFromTheToolbar)
{
    // The registry is a local object, so it is uninstalled at the end of the test. The window is
    // reset before that, while the registry is still installed.
    WindowRegistry registry;
    WindowRegistry::install(&registry);
    registerOrgWindows(registry);
    auto w = open<Gy_Department>();
    // Plays the user inside the modal dialog. The cast to a reference throws if some other dialog
    // opens. Only 0101 is checked, yet 01 is stored with flag 1 too, because checking a department
    // also checks those above it.
    ui().onDialog([](QDialog &d) {
        auto &a = dynamic_cast<Gy_DeptAllot &>(d);
        a.Combo1->setCurrentIndex(3); // sales
        a.Add_Tree();
        a.departmentNode(QStringLiteral("0101"))->setCheckState(0, Qt::Checked);
        a.Save();
        return int(QDialog::Accepted);
    });
    ui().answer(ResultOk);
    press(*w, "fp");
    EXPECT_EQ(newMessages(), QStringList{u8("保存完毕!")});
    EXPECT_EQ(cell(*w, QStringLiteral("0101"), "010"), QStringLiteral("1")) << "the list is read again";
    EXPECT_EQ(cell(*w, QStringLiteral("01"), "010"), QStringLiteral("1"));
    EXPECT_EQ(cell(*w, QStringLiteral("02"), "010"), QStringLiteral("0"));
    w.reset();
    WindowRegistry::install(nullptr);
}

class DbDeptAllot : public DbDepartmentWindow {
protected:
    void SetUp() override
    {
        DbDepartmentWindow::SetUp();
        department(QStringLiteral("010101"), u8("销售一组"), QStringLiteral("0101"), 3);
        conn().execute(QStringLiteral("UPDATE Gy_Department SET CgFlag = 1 WHERE DeptCode = '02'"));
        // Loaded last, because the member is constructed before SetUp runs and the tree has to be
        // read from rows that already exist.
        w_.loadWindow();
    }
    Qt::CheckState state(const char *code) { return w_.departmentNode(QString::fromLatin1(code))->checkState(0); }
    void click(const char *code, Qt::CheckState s)
    {
        // An empty code stands for the root. Qt reports an item change only when the state differs
        // from the one set, so a test that wants the root's reaction must first bring it to the
        // opposite state.
        QTreeWidgetItem *n = *code ? w_.departmentNode(QString::fromLatin1(code)) : w_.rootNode();
        n->setCheckState(0, s);
    }
    Gy_DeptAllot w_;
};

TEST_F(DbDeptAllot, ModulesAndTheTree)
{
    ASSERT_EQ(w_.Combo1->count(), 5);
    EXPECT_EQ(w_.Combo1->currentIndex(), 0);
    EXPECT_EQ(w_.rootNode()->text(0), u8("部门"));
    EXPECT_EQ(w_.rootNode()->checkState(0), Qt::Checked) << "the root is checked whatever the flags";
    EXPECT_EQ(w_.departmentNode(QStringLiteral("010101"))->parent(), w_.departmentNode(QStringLiteral("0101")));
    EXPECT_EQ(state("02"), Qt::Unchecked);
    w_.Combo1->setCurrentIndex(2); // purchasing
    w_.Add_Tree();
    // The same department was unchecked under the first module. It is checked now because index 2
    // shows CgFlag, which the fixture set to 1 for 02 alone.
    EXPECT_EQ(state("02"), Qt::Checked);
}

TEST_F(DbDeptAllot, CheckRules)
{
    // The root starts checked, so it is cleared first; otherwise the check rising from 010101
    // through 0101 and 01 could not be seen to reach it.
    click("", Qt::Unchecked);
    EXPECT_EQ(state("02"), Qt::Unchecked);
    click("010101", Qt::Checked);
    EXPECT_EQ(state("0101"), Qt::Checked);
    EXPECT_EQ(state("01"), Qt::Checked);
    EXPECT_EQ(w_.rootNode()->checkState(0), Qt::Checked);
    EXPECT_EQ(state("02"), Qt::Unchecked);

    // Clearing works downwards only: 010101 goes with 0101, while 01 above keeps its check.
    click("0101", Qt::Unchecked);
    EXPECT_EQ(state("010101"), Qt::Unchecked) << "the whole subtree";
    EXPECT_EQ(state("01"), Qt::Checked);
    click("0101", Qt::Checked); // the parent is checked: only itself
    EXPECT_EQ(state("010101"), Qt::Unchecked);

    click("", Qt::Unchecked);
    for (const char *code : {"01", "0101", "010101", "02"})
        EXPECT_EQ(state(code), Qt::Unchecked) << code;
    click("", Qt::Checked);
    EXPECT_EQ(state("01"), Qt::Unchecked) << "checking the root changes no department";
}

TEST_F(DbDeptAllot, SaveWritesTheModulesColumnInOneTransaction)
{
    w_.Combo1->setCurrentIndex(3); // sales
    w_.Add_Tree();
    click("0101", Qt::Checked);
    click("02", Qt::Checked);
    ScriptedResponder ui;
    ui.answer(ResultOk);
    w_.Save();
    EXPECT_EQ(ui.texts(), QStringList{u8("保存完毕!")});
    // Three rows from two clicks: 02, 0101 and its parent 01. The sub-department 010101 is not
    // drawn in.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Department WHERE XsFlag = 1")).toInt(), 3);
    EXPECT_EQ(stored("XsFlag", QStringLiteral("010101")), QStringLiteral("0"));
    EXPECT_EQ(stored("CgFlag", QStringLiteral("02")), QStringLiteral("1")) << "other modules untouched";

    // One refused update leaves every department as it was.
    if (isPostgres()) {
        // PostgreSQL needs a function behind a trigger, while SQLite takes the body inside it.
        // Both refuse the update of 02 alone and let the other departments through, so a partial
        // save could show.
        executeAsOwner(QStringLiteral("CREATE FUNCTION refuse_dept() RETURNS trigger AS $$ BEGIN "
                                      "IF NEW.DeptCode = '02' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; "
                                      "END $$ LANGUAGE plpgsql"));
        executeAsOwner(QStringLiteral("CREATE TRIGGER refuse_dept BEFORE UPDATE ON Gy_Department FOR EACH ROW "
                                      "EXECUTE FUNCTION refuse_dept()"));
    } else {
        executeAsOwner(QStringLiteral("CREATE TRIGGER refuse_dept BEFORE UPDATE ON Gy_Department WHEN NEW.DeptCode = '02' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    click("", Qt::Unchecked);
    ui.answer(ResultOk);
    w_.Save();
    // The responder keeps the text of the first save as well, hence the last entry.
    EXPECT_EQ(ui.texts().last(), u8("存盘过程中出现错误,程序自动恢复保存前状态!"));
    // Still 01, 0101 and 02. Had the cleared flags of 01 and 0101 been kept when 02 was refused,
    // the count would be 1.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Department WHERE XsFlag = 1")).toInt(), 3);
}
