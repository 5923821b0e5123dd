#include "core/DocumentOpen.h"
#include "support/ScriptedResponder.h"
#include "warehouse/opening/OpeningStockFixture.h"
#include "warehouse/opening/OpeningStockWindow.h"
#include "warehouse/WarehouseWindowFixture.h"

#include "print/PrintTestSupport.h"
#include "print/PrinterAccess.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>

using namespace ly;

namespace {

// The opening stock account set, warehouses 01 and 02 granted to the
// operator, prices and amounts with two decimals.
class DbOpeningStockWindow : public WarehouseWindowTest<OpeningStockDbTest, KF_StartInput> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
    }
    void TearDown() override
    {
        WarehouseWindowTest::TearDown();
        ui.reset();
    }
    KF_StartInput &openBill(long long id)
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = id;
        how.Str_PassQueryCondi = {QStringLiteral(" WHERE a.StartMainId = ?"), {id}};
        return open(how);
    }
    long long storedBill()
    {
        OpeningStockDraft d = bill();
        d.lines = {line("M2", "5", "A1", "B1")};
        return saved(d);
    }
    QString cell(KF_StartInput &w, int line, const char *key)
    {
        return w.entry->cell(w.entry->rowOfLine(line), QString::fromLatin1(key));
    }
    bool shown(KF_StartInput &w, const char *key) { return !w.WglrGrid->ColHidden(w.entry->colOf(QString::fromLatin1(key))); }
    bool typedWarehouse(KF_StartInput &w, const QString &text)
    {
        EntryField *f = w.LrText(OpeningWarehouseField);
        f->setFocus();
        f->selectAll();
        f->insert(text);
        return w.CheckHeaderField(OpeningWarehouseField);
    }
    QString keys(KF_StartInput &w)
    {
        QStringList on;
        for (const char *k : {"dy", "xz", "xg", "sc", "first", "next"})
            if (w.button(QString::fromLatin1(k))->isEnabled())
                on << QString::fromLatin1(k);
        return on.join(u' ');
    }

    std::unique_ptr<ScriptedResponder> ui;
};

} // namespace

// A material typed by its name takes its code, flags and the batch column;
// an amount typed after the quantity gives the price; the save stores the
// line with its area and batch and the window browses the bill.
TEST_F(DbOpeningStockWindow, ABillIsTypedAndSaved)
{
    KF_StartInput &w = open({});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    // Nothing is numbered before the warehouse, nor in stock to query.
    EXPECT_TRUE(w.headerText(OpeningNumberField).isEmpty());
    EXPECT_EQ(w.WglrGrid->contextMenuPolicy(), Qt::NoContextMenu);
    w.setHeaderValue(OpeningWarehouseField, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M2"));
    EXPECT_EQ(cell(w, 1, "002"), QStringLiteral("物料M2"));
    EXPECT_TRUE(shown(w, "006"));
    EXPECT_FALSE(shown(w, "010")); // no line keeps an expiry date
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("10"));
    EXPECT_EQ(cell(w, 1, "008"), QStringLiteral("3.33"));
    EXPECT_EQ(cell(w, 1, "009"), QStringLiteral("10"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕! 单据号:")));
    ASSERT_NE(w.billId(), 0);
    EXPECT_EQ(storedLines(w.billId()), QStringList{"1|M2|A1|B1|3|3.33|10|"});
    EXPECT_TRUE(w.windowResult().changed);
}

// The supplier field is a supplier field like every other: its lookup lists
// suppliers, a code typed (or pasted with blanks around it) shows the
// supplier's name and is what the bill stores, and a code of no supplier
// is refused in the words of every supplier field, never as a date.
TEST_F(DbOpeningStockWindow, TheSupplierFieldTakesASupplier)
{
    conn().insertRow(QStringLiteral("Gy_Supplier"),
                     {{QStringLiteral("SupplierCode"), QStringLiteral("S001")}, {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    KF_StartInput &w = open({});
    EntryField *f = w.LrText(OpeningSupplierField);
    EXPECT_EQ(f->fieldLayout().lookupKind, LookupKind::CodeLookup);
    EXPECT_EQ(f->fieldLayout().helpCode.toStdString(), "Xs_CZ_Supplier");
    const auto typeSupplier = [&](const QString &text) {
        f->setFocus();
        f->selectAll();
        f->insert(text);
        return w.CheckHeaderField(OpeningSupplierField);
    };
    ui->answer(ResultOk);
    EXPECT_FALSE(typeSupplier(QStringLiteral("S999")));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此供应商不存在!")});
    EXPECT_TRUE(typeSupplier(QStringLiteral(" S001\t")));
    EXPECT_EQ(f->text(), QStringLiteral("艾睿电子"));
    EXPECT_EQ(w.headerTag(OpeningSupplierField), QStringLiteral("S001"));

    w.setHeaderValue(OpeningWarehouseField, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M2"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("10"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_NE(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SupplierCode FROM Kf_StartMain WHERE StartMainId = ?"), {w.billId()})
                  .toString()
                  .trimmed(),
              QStringLiteral("S001"));
}

// A warehouse whose opening is closed takes no entries: told, and the field
// emptied for another one, with no number previewed for it, neither at
// first nor after a warehouse that was taken.
TEST_F(DbOpeningStockWindow, AClosedWarehouseIsRefusedWhenItIsChosen)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '02'"));
    KF_StartInput &w = open({});
    ui->answer(ResultOk);
    typedWarehouse(w, QStringLiteral("02"));
    EXPECT_EQ(ui->texts().value(0), kOpeningStockWarehouseClosedMessage);
    EXPECT_TRUE(w.warehouseCode().isEmpty());
    EXPECT_EQ(w.headerText(OpeningNumberField), QString());
    EXPECT_TRUE(typedWarehouse(w, QStringLiteral("01")));
    EXPECT_EQ(w.warehouseCode(), QStringLiteral("01"));
    EXPECT_TRUE(w.headerText(OpeningNumberField).startsWith(QStringLiteral("QCK")))
        << w.headerText(OpeningNumberField).toStdString();
    ui->answer(ResultOk);
    typedWarehouse(w, QStringLiteral("02"));
    EXPECT_EQ(ui->texts().last(), kOpeningStockWarehouseClosedMessage);
    EXPECT_EQ(w.headerText(OpeningNumberField), QString());
}

// The batch column shows while a line's material keeps batches: the last
// such line deleted, by 删行 or by the grid's Delete key, takes it away, as
// another material typed over it would.
TEST_F(DbOpeningStockWindow, TheBatchColumnGoesWithTheLastBatchLine)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "删行");
        KF_StartInput &w = open({});
        w.setHeaderValue(OpeningWarehouseField, QStringLiteral("成品库"), QStringLiteral("01"));
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
        EXPECT_FALSE(shown(w, "006"));
        typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M2"));
        ASSERT_TRUE(shown(w, "006"));
        typeCell(w, 3, QStringLiteral("001"), QStringLiteral("M2"));
        w.entry->HideCellEditors();
        for (const int line : {3, 2}) {
            w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(u"002"));
            ui->answer(ResultOk);
            if (byKey) {
                w.WglrGrid->setFocus();
                QTest::keyClick(w.WglrGrid, Qt::Key_Delete);
            } else {
                w.runToolbarAction(QStringLiteral("sh"));
            }
            EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否删除当前记录?"));
            EXPECT_EQ(w.entry->lineCount(), line - 1);
            // One batch line left keeps the column.
            EXPECT_EQ(shown(w, "006"), line == 3);
        }
    }
}

// Posted bills are shown but not edited; after the initialisation the
// window only shows, prints and moves.
TEST_F(DbOpeningStockWindow, PostedBillsAndACompletedInitialisationKeepTheWindowToBrowsing)
{
    const long long id = storedBill();
    conn().execute(QStringLiteral("UPDATE Kf_StartMain SET ChalkitupMan = '王会计' WHERE StartMainId = ?"), {id});
    KF_StartInput &w = openBill(id);
    EXPECT_EQ(w.headerText(OpeningPostedField), QStringLiteral("王会计"));
    EXPECT_EQ(cell(w, 1, "006"), QStringLiteral("B1"));
    EXPECT_EQ(keys(w), QStringLiteral("dy xz xg sc first next"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().value(0), kOpeningStockPostedMessage);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    setOption("KFInit", 1);
    KF_StartInput &after = openBill(id);
    EXPECT_EQ(keys(after), QStringLiteral("dy first next"));
}

// The bill prints with the installed layout, its header and lines, also in
// a warehouse priced by plan (opening stock has no plan layout).
TEST_F(DbOpeningStockWindow, TheBillPrintsWithTheDefaultLayout)
{
    const long long id = storedBill();
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("计划价法")});
    openBill(id);
    test::RecordingPrinters printers;
    ui->answer(ResultYes);
    window_->runToolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(printers.documents.size(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("单据.pdf"));
    ASSERT_TRUE(writePdf(printers.documents[0], pdf, 1, printers.documents[0].pageCount()));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *t : {"期初数据录入", "成品库", "物料M2", "货区A1", "B1", "数量", "10"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

// Areas belong to the warehouse they were typed for: choosing another one
// takes them off the lines.
TEST_F(DbOpeningStockWindow, AnotherWarehouseTakesTheLinesAreasAway)
{
    KF_StartInput &w = open({});
    ASSERT_TRUE(typedWarehouse(w, QStringLiteral("01")));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("3"));
    EXPECT_EQ(cell(w, 1, "005"), QStringLiteral("货区A1"));
    ASSERT_TRUE(typedWarehouse(w, QStringLiteral("02")));
    EXPECT_EQ(cell(w, 1, "005"), QString());
    EXPECT_EQ(cell(w, 1, "900"), QString());
    EXPECT_EQ(cell(w, 1, "001"), QStringLiteral("M1"));
}

// A bill saved with M1 in A1, then M1 stopped and A1 given areas below it
// on another workstation: reopened, 修改 and the other line's quantity
// changed, 保存 saves it with M1 in A1 as stored. A material entered since
// and stopped between its cell's check and 保存 is refused in the cell's
// words at its cell, and nothing is stored.
TEST_F(DbOpeningStockWindow, AStoredLineOfAMaterialStoppedOrAnAreaNoLongerALeafIsSavedAsItWas)
{
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M5")},
                                                     {QStringLiteral("MName"), QStringLiteral("物料M5")}});
    OpeningStockDraft d = bill();
    d.lines = {line("M1", "4"), line("M2", "5", "A2", "B1")};
    const long long id = saved(d);
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M1'"));
    conn().execute(QStringLiteral("UPDATE KF_MArea SET endflag = 0 WHERE MArea = 'A1'"));
    KF_StartInput &w = openBill(id);
    ASSERT_EQ(w.billId(), id);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 2, QStringLiteral("007"), QStringLiteral("6"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    const QStringList stored = storedLines(id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(0).startsWith(QStringLiteral("1|M1|A1||4|"))) << stored.at(0).toStdString();
    EXPECT_TRUE(stored.at(1).startsWith(QStringLiteral("2|M2|A2|B1|6|"))) << stored.at(1).toStdString();

    w.runToolbarAction(QStringLiteral("xg"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M5"));
    ASSERT_EQ(cell(w, 2, "002"), QStringLiteral("物料M5"));
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M5'"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料编码不存在!")});
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(2));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"001"));
    EXPECT_EQ(storedLines(id), stored);
}
