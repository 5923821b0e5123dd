#include "basedata/WarehousePowerWindows.h"
#include "basedata/WarehouseRights.h"

#include "OrgFixture.h"
#include "templates/FailingRead.h"
#include "app/SetUpFailures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <mutex>
#include <thread>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

QStringList texts(const QListWidget &l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out << l.item(i)->text();
    return out;
}

QStringList itemCodes(const QListWidget &l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out << Gy_WarehousePower::operatorCodeOf(l.item(i));
    return out;
}

void choose(QListWidget &l, const QString &code)
{
    for (int i = 0; i < l.count(); ++i)
        if (Gy_WarehousePower::operatorCodeOf(l.item(i)) == code) {
            l.setCurrentRow(i);
            return;
        }
    ADD_FAILURE() << "no item of " << code.toStdString();
}

} // namespace

// Operators 001 管理员, 002 张丽, 003 张丽 (the same name), 004 王五, and three warehouses.
class DbWarehouseRights : public OrgWindowTest {
protected:
    void SetUp() override
    {
        OrgWindowTest::SetUp();
        addOperator(QStringLiteral("003"), u8("张丽"));
        addOperator(QStringLiteral("004"), u8("王五"));
        for (const char *code : {"W1", "W2", "W3"})
            conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", code}, {"WhName", u8("仓库") + code}});
    }
    void right(const QString &op, const QString &wh)
    {
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", op}, {"whcode", wh}});
    }
    QStringList rightsOf(const QString &wh)
    {
        QStringList out;
        for (RecordSet rs = conn().query(QStringLiteral("SELECT czybm FROM gy_whlimit WHERE whcode = ? ORDER BY czybm"), {wh});
             !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"czybm");
        return out;
    }
    QStringList warehousesOf(const QString &op)
    {
        QStringList out;
        for (RecordSet rs = conn().query(QStringLiteral("SELECT whcode FROM gy_whlimit WHERE czybm = ? ORDER BY whcode"), {op});
             !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"whcode");
        return out;
    }
    ScriptedResponder ui_;
};

TEST_F(DbWarehouseRights, MoveButtonsActOnTheOperatorChosen)
{
    right(QStringLiteral("003"), QStringLiteral("W1"));
    Gy_WarehousePower w;
    w.setWindowParams({QStringLiteral("W1"), u8("仓库W1")});
    w.show(); // the lists are read as the window shows
    EXPECT_EQ(w.Label1->text(), u8("仓库：仓库W1"));
    EXPECT_EQ(texts(*w.List1), QStringList{u8("  张丽")});
    EXPECT_EQ(itemCodes(*w.List2), (QStringList{"001", "002", "003", "004"})) << "every operator, rights or not";

    // Nothing chosen: nothing happens.
    w.CmdAdd[0]->click();
    w.CmdDel[0]->click();
    EXPECT_EQ(rightsOf(QStringLiteral("W1")), QStringList{"003"});

    // The other 张丽 gets the right, not the first of that name.
    choose(*w.List2, QStringLiteral("002"));
    w.CmdAdd[0]->click();
    EXPECT_EQ(rightsOf(QStringLiteral("W1")), (QStringList{"002", "003"}));
    EXPECT_EQ(itemCodes(*w.List1), (QStringList{"003", "002"}));

    // A pair that exists, also one written meanwhile at another workstation.
    choose(*w.List2, QStringLiteral("003"));
    ui_.answer(ResultOk);
    w.CmdAdd[0]->click();
    openSecond()->insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "004"}, {"whcode", "W1"}});
    choose(*w.List2, QStringLiteral("004"));
    ui_.answer(ResultOk);
    w.CmdAdd[0]->click();
    EXPECT_EQ(ui_.texts(), (QStringList{u8("此人已存在!"), u8("此人已存在!")}));
    EXPECT_EQ(ui_.messages().first().icon, IconStop);
    EXPECT_EQ(itemCodes(*w.List1), (QStringList{"003", "002"}));

    // ">>" adds the others and passes over the pairs there are, silently.
    w.CmdAdd[1]->click();
    EXPECT_EQ(rightsOf(QStringLiteral("W1")), (QStringList{"001", "002", "003", "004"}));
    EXPECT_EQ(itemCodes(*w.List1), (QStringList{"003", "002", "001"}));
    EXPECT_EQ(ui_.messages().size(), 2);

    // "<" takes the right of the 张丽 chosen.
    choose(*w.List1, QStringLiteral("002"));
    w.CmdDel[0]->click();
    EXPECT_EQ(rightsOf(QStringLiteral("W1")), (QStringList{"001", "003", "004"}));
    EXPECT_EQ(itemCodes(*w.List1), (QStringList{"003", "001"}));

    w.CmdDel[1]->click();
    EXPECT_EQ(rightsOf(QStringLiteral("W1")), QStringList{"004"}) << "only the rights the list showed go";
    EXPECT_EQ(w.List1->count(), 0);
    w.CmdDel[1]->click();
    EXPECT_EQ(ui_.messages().size(), 2);
}

TEST_F(DbWarehouseRights, PerOperatorSaveReplacesExactlyTheCheckedRows)
{
    right(QStringLiteral("001"), QStringLiteral("W1"));
    right(QStringLiteral("001"), QStringLiteral("W2"));
    right(QStringLiteral("002"), QStringLiteral("W1"));
    Gy_WarehousePersonPower w;
    w.loadWindow();
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("001-管理员"));
    QTreeWidgetItem *root = w.rootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), u8("仓库"));
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), u8("(W1)仓库W1"));
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W2"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W3"))->checkState(0), Qt::Unchecked);

    w.warehouseNode(QStringLiteral("W1"))->setCheckState(0, Qt::Unchecked);
    w.warehouseNode(QStringLiteral("W3"))->setCheckState(0, Qt::Checked);
    ui_.answer(ResultOk);
    w.toolButton(QStringLiteral("bc"))->trigger();
    EXPECT_EQ(ui_.texts(), QStringList{u8("保存完毕!")});
    EXPECT_EQ(warehousesOf(QStringLiteral("001")), (QStringList{"W2", "W3"}));
    EXPECT_EQ(warehousesOf(QStringLiteral("002")), QStringList{"W1"}) << "other operators keep theirs";

    // Nothing checked removes them all.
    w.rootNode()->setCheckState(0, Qt::Unchecked);
    ui_.answer(ResultOk);
    w.toolButton(QStringLiteral("bc"))->trigger();
    EXPECT_TRUE(warehousesOf(QStringLiteral("001")).isEmpty());
}

TEST_F(DbWarehouseRights, OperatorTypedByCodeNameOrItem)
{
    right(QStringLiteral("002"), QStringLiteral("W3"));
    Gy_WarehousePersonPower w;
    w.loadWindow();
    const auto enter = [&](const QString &typed) {
        w.Cmb_Person->setEditText(typed);
        QTest::keyClick(w.Cmb_Person->lineEdit(), Qt::Key_Return);
    };
    enter(u8(" 张丽 "));
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("002-张丽")) << "a name finds its lowest code";
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W3"))->checkState(0), Qt::Checked);
    enter(QStringLiteral("003"));
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("003-张丽"));
    EXPECT_EQ(w.rootNode()->checkState(0), Qt::Unchecked);
    enter(u8("004-王五"));
    EXPECT_EQ(w.operatorCode(), QStringLiteral("004"));

    // Unsaved checks go when another operator is loaded.
    w.warehouseNode(QStringLiteral("W1"))->setCheckState(0, Qt::Checked);
    ui_.answer(ResultOk);
    enter(QStringLiteral("nobody"));
    EXPECT_EQ(ui_.texts(), QStringList{u8("无此操作员!")});
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W1"))->checkState(0), Qt::Checked) << "the tree stays as it was";
    ui_.answer(ResultOk);
    w.toolButton(QStringLiteral("bc"))->trigger();
    EXPECT_TRUE(warehousesOf(QStringLiteral("004")).isEmpty()) << "nothing saved for an unknown operator";
    enter(QStringLiteral("004"));
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W1"))->checkState(0), Qt::Unchecked);
}

// An operator deleted at another workstation after the window opened: ">>"
// passes him over, ">" says the save failed; neither writes a row for him.
TEST_F(DbWarehouseRights, OperatorDeletedMeanwhileGetsNoRight)
{
    Gy_WarehousePower w;
    w.setWindowParams({QStringLiteral("W2"), u8("仓库W2")});
    w.show(); // the lists are read as the window shows
    owner().execute(QStringLiteral("DELETE FROM Gy_Czygl WHERE czybm = '004'"));
    choose(*w.List2, QStringLiteral("004"));
    ui_.answer(ResultOk);
    w.CmdAdd[0]->click();
    EXPECT_EQ(ui_.texts(), QStringList{u8("存盘过程中出现错误,请退出后重新进入!")});
    w.CmdAdd[1]->click();
    EXPECT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(rightsOf(QStringLiteral("W2")), (QStringList{"001", "002", "003"}));
    EXPECT_EQ(itemCodes(*w.List1), (QStringList{"001", "002", "003"}));
}

// The operator box as the operator uses it: the keys reach the focused box,
// also for a text the list does not complete (a name); 保存 (which takes no focus) after typing
// another operator shows that operator's rights instead of writing the ticks
// on screen to him.
TEST_F(DbWarehouseRights, TypedOperatorIsActedOnFirst)
{
    right(QStringLiteral("002"), QStringLiteral("W3"));
    right(QStringLiteral("004"), QStringLiteral("W1"));
    Gy_WarehousePersonPower w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("001-管理员"));
    const auto typeIntoBox = [&](const QString &text) {
        w.Cmb_Person->setFocus();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        w.Cmb_Person->lineEdit()->selectAll();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(focused, &press);
        }
        ASSERT_EQ(w.Cmb_Person->currentText(), text);
    };

    typeIntoBox(u8("张丽"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("002-张丽"));
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W3"))->checkState(0), Qt::Checked);

    typeIntoBox(QStringLiteral("nobody"));
    ui_.answer(ResultOk);
    w.TreeView->setFocus();
    EXPECT_EQ(ui_.texts(), QStringList{u8("无此操作员!")});

    // Typed and not left: 保存 loads him and writes nothing.
    typeIntoBox(u8("王五"));
    w.toolButton(QStringLiteral("bc"))->trigger();
    EXPECT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(w.Cmb_Person->currentText(), u8("004-王五"));
    EXPECT_EQ(warehousesOf(QStringLiteral("004")), QStringList{"W1"});
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W1"))->checkState(0), Qt::Checked);
    EXPECT_EQ(w.warehouseNode(QStringLiteral("W3"))->checkState(0), Qt::Unchecked);
    ui_.answer(ResultOk);
    w.toolButton(QStringLiteral("bc"))->trigger();
    EXPECT_EQ(ui_.texts().last(), u8("保存完毕!"));
    EXPECT_EQ(warehousesOf(QStringLiteral("004")), QStringList{"W1"});
    EXPECT_EQ(warehousesOf(QStringLiteral("002")), QStringList{"W3"});
}

// A read that fails leaves nothing 保存 could write under an operator's
// name: not the ticks of the operator shown before, under the name of one
// whose rights could not be read, nor an empty tree whose warehouses could
// not be read when the window opened again.
TEST_F(DbWarehouseRights, AFailedReadLeavesNothingToSaveUnderAnOperatorsName)
{
    right(QStringLiteral("001"), QStringLiteral("W1"));
    right(QStringLiteral("001"), QStringLiteral("W2"));
    right(QStringLiteral("002"), QStringLiteral("W3"));
    FailingRead fail(Session::current().DataConnect(), isPostgres() ? openSecond() : nullptr);
    Gy_WarehousePersonPower w;
    w.loadWindow();
    ASSERT_EQ(w.warehouseNode(QStringLiteral("W1"))->checkState(0), Qt::Checked);
    const auto ticked = [&w] {
        QStringList out;
        for (const char *wh : {"W1", "W2", "W3"})
            if (w.warehouseNode(QString::fromLatin1(wh))->checkState(0) == Qt::Checked)
                out << QString::fromLatin1(wh);
        return out;
    };
    {
        SCOPED_TRACE("another operator's rights");
        w.Cmb_Person->setEditText(QStringLiteral("002"));
        fail.arm(QStringLiteral("FROM Gy_V_WarehousePower"), QStringLiteral("002"));
        ui_.answer(ResultOk);
        w.LoadOperatorRights();
        EXPECT_TRUE(fail.fired());
        EXPECT_EQ(ui_.texts(), QStringList{fail.told()});
        EXPECT_EQ(ticked(), (QStringList{"W1", "W2"})) << "the tree as it was";
        // 保存 reads his rights first and writes nothing; the next one writes them.
        w.toolButton(QStringLiteral("bc"))->trigger();
        EXPECT_EQ(ui_.messages().size(), 1);
        EXPECT_EQ(ticked(), QStringList{"W3"});
        EXPECT_EQ(warehousesOf(QStringLiteral("002")), QStringList{"W3"});
        ui_.answer(ResultOk);
        w.toolButton(QStringLiteral("bc"))->trigger();
        EXPECT_EQ(ui_.texts().last(), u8("保存完毕!"));
        EXPECT_EQ(warehousesOf(QStringLiteral("002")), QStringList{"W3"});
        EXPECT_EQ(warehousesOf(QStringLiteral("001")), (QStringList{"W1", "W2"}));
    }
    {
        SCOPED_TRACE("the warehouses, as the window opens again");
        const qsizetype told = ui_.messages().size();
        fail.arm(QStringLiteral("FROM gy_warehouse"));
        ui_.answer(ResultOk);
        w.loadWindow();
        EXPECT_TRUE(fail.fired());
        // The window's set-up, told in its words: blank, nobody named.
        EXPECT_EQ(ui_.texts().mid(told), QStringList{setUpUnreadMessage(isPostgres())});
        EXPECT_EQ(w.rootNode(), nullptr);
        EXPECT_EQ(w.Cmb_Person->currentText(), QString());
        EXPECT_FALSE(w.toolButton(QStringLiteral("bc"))->isEnabled());
        w.toolButton(QStringLiteral("bc"))->trigger();
        EXPECT_EQ(ui_.messages().size(), told + 1);
        EXPECT_EQ(warehousesOf(QStringLiteral("001")), (QStringList{"W1", "W2"}));
        // The next opening reads it whole.
        w.loadWindow();
        EXPECT_EQ(ticked(), (QStringList{"W1", "W2"}));
    }
}

TEST_F(DbWarehouseRights, TreeCheckRules)
{
    Gy_WarehousePersonPower w;
    w.loadWindow();
    QTreeWidgetItem *root = w.rootNode();
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    root->setCheckState(0, Qt::Checked);
    for (const char *wh : {"W1", "W2", "W3"})
        EXPECT_EQ(w.warehouseNode(QString::fromLatin1(wh))->checkState(0), Qt::Checked) << wh;
    root->setCheckState(0, Qt::Unchecked);
    w.warehouseNode(QStringLiteral("W2"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    w.warehouseNode(QStringLiteral("W3"))->setCheckState(0, Qt::Checked);
    w.warehouseNode(QStringLiteral("W2"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Checked) << "W3 is still checked";
    w.warehouseNode(QStringLiteral("W3"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
}

// A pair another workstation is writing at this moment: the key turns the
// second insert into "already there", not a failure.
TEST_F(DbWarehouseRights, PairWrittenMeanwhileElsewhereCountsAsThere)
{
    const ConnectionParams p = params();
    std::atomic<bool> written{false};
    QString error;
    std::thread other([&] {
        try {
            Connection c, watcher;
            c.open(p);
            watcher.open(p);
            Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES ('004', 'W2')"));
            written = true;
            // Committed once this window's grant waits for the pair at the
            // key (PostgreSQL); on SQLite it waits at the start of its
            // transaction or begins after the commit.
            if (!waitForQueuedSessions(watcher, 1))
                error = QStringLiteral("the grant never waited for the pair");
            t.commit();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            written = true;
        }
    });
    while (!written)
        std::this_thread::yield();
    auto added = WarehouseRights::Grant::Added;
    EXPECT_NO_THROW(added = WarehouseRights(conn()).grant(QStringLiteral("004"), QStringLiteral("W2")));
    other.join();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(added, WarehouseRights::Grant::AlreadyHeld);
    EXPECT_EQ(rightsOf(QStringLiteral("W2")), QStringList{"004"});
}

// Two workstations saving one operator's rights at the same moment: both
// saves go through, one after the other, and the rows are exactly one of them.
TEST_F(DbWarehouseRights, TwoWorkstationsSavingOneOperator)
{
    const QStringList sets[2] = {{"W1", "W2"}, {"W2", "W3"}};
    const QStringList errors = runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        for (int i = 0; i < 30; ++i)
            WarehouseRights(c).replaceOperatorRights(QStringLiteral("002"), sets[w]);
    });
    EXPECT_EQ(errors, QStringList{});
    const QStringList now = warehousesOf(QStringLiteral("002"));
    EXPECT_TRUE(now == sets[0] || now == sets[1]) << now.join(u',').toStdString();
}
