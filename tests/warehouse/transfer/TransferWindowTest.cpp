#include "warehouse/transfer/TransferFixture.h"

#include "core/Session.h"
#include "support/LookupAnswers.h"
#include "warehouse/transfer/TransferWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace ly;

// The transfer window on the transfer fixture, the operator allowed every
// warehouse.
class DbTransferWindow : public WarehouseWindowTest<TransferDbTest, KF_FrmDBD> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    }
    void acceptField(KF_FrmDBD &w, int index, const QString &text)
    {
        EntryField *f = w.LrText(index);
        ASSERT_NE(f, nullptr);
        f->setFocus();
        f->clear();
        QTest::keyClicks(f, text);
        w.CheckHeaderField(index);
    }
    QString cell(KF_FrmDBD &w, int line, const char *key)
    {
        return w.entry->cell(w.entry->rowOfLine(line), QString::fromLatin1(key));
    }
    bool hidden(KF_FrmDBD &w, const char *key) { return w.WglrGrid->ColHidden(w.entry->colOf(QString::fromLatin1(key))); }
};

// Typed in the grid, saved, edited and deleted: the stock follows, and the
// same warehouse on both sides is refused at the field.
TEST_F(DbTransferWindow, ATransferTypedInTheGridIsSavedEditedAndDeleted)
{
    KF_FrmDBD &w = open({});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    acceptField(w, TransferWarehouse1Field, QStringLiteral("01"));
    ui->answer(ResultOk);
    acceptField(w, TransferWarehouse2Field, QStringLiteral("01"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("所选仓库与转出仓库相同!"));
    EXPECT_TRUE(w.headerText(TransferWarehouse2Field).isEmpty());
    acceptField(w, TransferWarehouse2Field, QStringLiteral("02"));
    EXPECT_EQ(w.warehouseCode(TwoWarehouseDocumentWindow::Receiving), QStringLiteral("02"));
    EXPECT_FALSE(hidden(w, "005"));
    EXPECT_FALSE(hidden(w, "006"));

    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    EXPECT_EQ(cell(w, 1, "002"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    EXPECT_EQ(cell(w, 1, "900"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    EXPECT_EQ(cell(w, 1, "903"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("4"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(TransferNumberField));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const long long id = w.billId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("4"));

    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("3"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("3"));
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("7"));

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(TransferCheckerField), QStringLiteral("张仓管"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    w.runToolbarAction(QStringLiteral("shqs"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否删除当前单据?"));
    EXPECT_FALSE(trStore().load(id).has_value());
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("10"));
    expectDocumentsAddUp("after the window's delete");
}

// A minus typed key by key in the quantity or the money meets the line's
// sign rules.
TEST_F(DbTransferWindow, AMinusTypedInTheQuantityOrTheMoneyMeetsTheSignRules)
{
    struct Case {
        const char *column;
        const char *quantityFirst; // typed in "008" before, or nothing
        const char *message;
    };
    const Case cases[] = {
        {"008", "", "调拨数量不能为负数!"},
        {"012", "4", "数量为正值,金额不允许为负值!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        KF_FrmDBD &w = open({});
        acceptField(w, TransferWarehouse1Field, QStringLiteral("01"));
        acceptField(w, TransferWarehouse2Field, QStringLiteral("02"));
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
        typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
        typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
        if (*c.quantityFirst)
            typeCell(w, 1, QStringLiteral("008"), QString::fromLatin1(c.quantityFirst));
        ui->answer(ResultOk);
        typeCell(w, 1, QString::fromLatin1(c.column), QStringLiteral("-5"));
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(cell(w, 1, c.column), QStringLiteral("-5"));
    }
}

// A stored transfer shows its header and lines, its area columns by what
// each warehouse keeps and its plan columns by the receiving warehouse.
TEST_F(DbTransferWindow, AStoredTransferShowsTheColumnsItsWarehousesCallFor)
{
    TransferDraft d = trDraft("01", "03");
    d.lines = {trLine("M2", "2.5", "A1", "", "P1")};
    const long long id = trSaved(d);
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = '03'"));
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
    KF_FrmDBD &w = open(how);
    EXPECT_EQ(w.billId(), id);
    EXPECT_EQ(w.headerText(TransferWarehouse1Field), QStringLiteral("成品库"));
    EXPECT_EQ(w.headerTag(TransferWarehouse2Field), QStringLiteral("03"));
    EXPECT_EQ(cell(w, 1, "008"), QStringLiteral("2.5"));
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("P1"));
    EXPECT_EQ(cell(w, 1, "005"), QStringLiteral("货区A1"));
    EXPECT_FALSE(hidden(w, "005"));
    EXPECT_TRUE(hidden(w, "006"));
    EXPECT_FALSE(hidden(w, "009"));
    EXPECT_EQ(w.printLayoutCode(), QStringLiteral("plan"));
    EXPECT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("shqs"))->isEnabled());
}

// Another warehouse on one side empties that side's areas, and its area
// column follows whether the new warehouse keeps areas.
TEST_F(DbTransferWindow, AnotherWarehouseEmptiesItsSidesAreas)
{
    KF_FrmDBD &w = open({});
    acceptField(w, TransferWarehouse1Field, QStringLiteral("01"));
    acceptField(w, TransferWarehouse2Field, QStringLiteral("02"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("1"));
    acceptField(w, TransferWarehouse2Field, QStringLiteral("03"));
    EXPECT_TRUE(cell(w, 1, "006").isEmpty());
    EXPECT_TRUE(cell(w, 1, "903").isEmpty());
    EXPECT_EQ(cell(w, 1, "900"), QStringLiteral("A1"));
    EXPECT_TRUE(hidden(w, "006"));
    EXPECT_FALSE(hidden(w, "005"));
}

// A quantity is checked against the sending place's stock as it is typed,
// the saved transfer's own issue counting back; a batch-managed line
// leaves only with its batch, which its lookup offers, and with its quantity.
TEST_F(DbTransferWindow, TheGridChecksTheSendingStockAndTheBatch)
{
    KF_FrmDBD &w = open({});
    acceptField(w, TransferWarehouse1Field, QStringLiteral("01"));
    acceptField(w, TransferWarehouse2Field, QStringLiteral("02"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    // The batch lookup opens on the batches of the row's material.
    ASSERT_TRUE(w.entry->lookupText);
    EXPECT_EQ(w.entry->lookupText(w.entry->rowOfLine(1), w.entry->colOf(u"007")), QStringLiteral("M1"));
    // A required column is told in the layout's own words.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("数量不能为0!"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"008"));
    EXPECT_EQ(w.billId(), 0);
    w.entry->HideCellEditors();
    ui->answer(ResultOk);
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("11"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("您要出库的数量大于现存量,现存量为:10"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"008"));
    w.entry->HideCellEditors();
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("10"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_NE(w.billId(), 0);
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("0"));

    w.runToolbarAction(QStringLiteral("xg"));
    const int before = int(ui->texts().size());
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("9"));
    EXPECT_EQ(ui->texts().size(), before);
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M2"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("B1"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此物料是批次管理，批号不能为空!"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"007"));
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("0"));
}

// A transfer stored with a receiving area deleted since (before deletes
// asked for its lines) shows the area's code; its line changed and saved,
// the area is told gone in the area cell's words, at that cell, rather than
// as an area missing.
TEST_F(DbTransferWindow, AStoredLineWhoseAreaIsGoneIsToldSoInTheAreasWords)
{
    TransferDraft d = trDraft("01", "02");
    d.lines = {trLine("M1", "4", "A1", "B2")};
    const long long id = trSaved(d);
    conn().execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = 'B2'"));
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmDBD &w = open(how);
    EXPECT_EQ(cell(w, 1, "006"), QStringLiteral("B2"));
    EXPECT_EQ(cell(w, 1, "903"), QStringLiteral("B2"));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("3"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told),
              QStringList{QStringLiteral("(第 1 条单据分录)-此货区不存在或不属于本仓库或不是末级货区!")});
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(1));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"006"));
    EXPECT_EQ(stock("M1", "B2", "", "02"), QStringLiteral("4"));
}

// An operator who may use 01 only: a new entry's paging passes a transfer
// into 02 by; each side's lookup lists 01 alone and each side takes 01 alone
// typed by hand, by code or name, the other told as one that does not
// exist; the transfer into 02, opened from a list, is refused alike by 修改,
// 删除 and 审核, and stays as it was.
TEST_F(DbTransferWindow, EachSideTakesOnlyTheOperatorsWarehousesAndItsDocumentsOthersAreRefused)
{
    TransferDraft stored = trDraft("01", "02");
    stored.lines = {trLine("M1", "4")};
    const long long id = trSaved(stored);
    grantWarehouses({QStringLiteral("01")});
    const QString refusal = QStringLiteral("此仓库不存在!");

    KF_FrmDBD &w = open({});
    // The new entry's navigation runs through his transfers only.
    EXPECT_FALSE(w.navigationSet().contains(id));
    for (const int field : {TransferWarehouse1Field, TransferWarehouse2Field}) {
        SCOPED_TRACE(field);
        QStringList listed;
        chooseInNextLookup(*ui, QString(), listed);
        QApplication::setActiveWindow(&w);
        w.LrText(field)->setFocus();
        QTest::keyClick(w.LrText(field), Qt::Key_F2);
        EXPECT_EQ(listed, QStringList{QStringLiteral("01")});
        w.LrText(field)->clearValue();
        struct Typed {
            const char *text;
            bool taken;
        };
        for (const Typed &t : {Typed{"02", false}, Typed{"备品库", false}, Typed{"03", false}, Typed{"成品库", true}}) {
            const qsizetype told = ui->texts().size();
            if (!t.taken)
                ui->answer(ResultOk);
            // Inserted as typed (keyClicks knows no Chinese), then left.
            EntryField *f = w.LrText(field);
            f->setFocus();
            f->selectAll();
            f->insert(QString::fromUtf8(t.text));
            w.CheckHeaderField(field);
            EXPECT_EQ(ui->texts().mid(told), t.taken ? QStringList{} : QStringList{refusal}) << t.text;
            EXPECT_EQ(w.headerTag(field).trimmed(), t.taken ? QStringLiteral("01") : QString()) << t.text;
            w.LrText(field)->clearValue();
        }
    }

    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
    KF_FrmDBD &loaded = open(how);
    ASSERT_EQ(loaded.billId(), id);
    const QString before = stock("M1", "A1", "", "01") + u'|' + stock("M1", "B1", "", "02");
    for (const char *action : {"xg", "sc", "shsh"}) {
        SCOPED_TRACE(action);
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk, 2);
        loaded.runToolbarAction(QString::fromLatin1(action));
        EXPECT_TRUE(ui->texts().mid(told).contains(refusal)) << ui->texts().mid(told).join(u'|').toStdString();
        EXPECT_EQ(loaded.operStatus(), QStringLiteral("1"));
    }
    EXPECT_TRUE(trStore().load(id).has_value());
    EXPECT_TRUE(trStore().load(id)->checker.isEmpty());
    EXPECT_EQ(stock("M1", "A1", "", "01") + u'|' + stock("M1", "B1", "", "02"), before);
}
