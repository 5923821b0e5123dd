/*
 * Drives the two stock query windows as an operator would and checks the grid, the messages and
 * the tables. A test opens a window through window(), takes its condition dialog from the same
 * registry and clicks QdCommand to fill the grid; typeCell() then edits it. Answers to message
 * boxes and dialogs are queued with ui().answer() and ui().onDialog() before the action that
 * raises them. newMessages() hands over what was told since its last call, so each check covers
 * only the latest step.
 */
#include "warehouse/stock/StockQueryWindows.h"

#include "templates/CodeTableTestSupport.h"
#include "widgets/WindowRegistry.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include "print/XlsxWorkbook.h"
#include "warehouse/stock/StockQueryDemo.h"
#include <QToolBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

// The stock query and the virtual stock window opened as the dispatcher
// opens them, their dialogs answered through the buttons.
class DbStockQueryWindows : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        // The window kinds have to be registered before a test asks the registry for an instance
        // by name.
        registerStockQueryWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "一号库"}});
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", "01"}});
        for (const char *m : {"M1", "M2"})
            conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", m}});
        for (const char *m : {"M1", "M2"})
            conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "01"}, {"MNumber", m}, {"MArea", ""},
                                                            {"BatchNum", ""}, {"EndQuan", "5"}, {"HighQuan", "100"},
                                                            {"LowQuan", "10"}, {"SafeQuan", "20"}});
    }
    void TearDown() override
    {
        // Windows go while the registry scope and the database are still there, since closing down
        // may need both. Each kind is looked up right before its delete, and one that was not
        // opened is passed over.
        for (const char *kind : {"KF_FrmNowQuan", "KF_FrmNowQuan_Out", "KF_FrmNowQuanCxtj", "KF_FrmNowQuanCxtj_Out"})
            if (QWidget *w = registry_.existing(QString::fromLatin1(kind)))
                delete w;
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    // The kind name has to belong to the type W. The pointer is only borrowed: TearDown() deletes
    // the window.
    template <class W> W *window(const char *kind)
    {
        W *w = registry_.instance<W>(QString::fromLatin1(kind));
        w->show();
        return w;
    }
    // Types into the current cell and leaves it with the given key.
    static void typeCell(GridEditWindow &w, int row, const char16_t *key, const QString &text, Qt::Key leave)
    {
        // The first character goes to the grid, which opens the editor, and the rest goes to the
        // editor itself. For "150" the grid gets "1", Ydtext gets "50" and then the leaving key.
        // The text must not be empty, or no key would open the editor. A failed assertion here
        // ends only this helper, not the calling test.
        w.WglrGrid->Select(row, w.colOf(key));
        QTest::keyClicks(w.WglrGrid, text.left(1));
        ASSERT_TRUE(w.editorOpen());
        if (text.size() > 1)
            QTest::keyClicks(w.Ydtext, text.mid(1));
        QTest::keyClick(w.Ydtext, leave);
    }
    QString stored(const char *sql) { return conn().scalar(QString::fromLatin1(sql)).toString(); }

    WindowRegistry registry_;
    // Declared after registry_ so that it is destroyed first and does not outlive the registry it
    // was made from.
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

TEST_F(DbStockQueryWindows, LimitsShowWithTheRowsAndAnotherUsersEditStaysPending)
{
    auto *w = window<KF_FrmNowQuan>("KF_FrmNowQuan");
    auto *d = registry_.instance<KF_FrmNowQuanCxtj>(QStringLiteral("KF_FrmNowQuanCxtj"));
    bool flag = false;
    // The callback tells whoever opened the dialog whether it ended with OK; the click below has
    // to set the flag.
    d->setOpenerFlag([&](bool ok) { flag = ok; });
    d->QdCommand->click();
    EXPECT_TRUE(flag);
    const int first = w->WglrGrid->FixedRows();
    // One row each for M1 and M2 below the headings. This grid has no blank entry row, unlike the
    // virtual stock window.
    ASSERT_EQ(w->WglrGrid->Rows(), first + 2);
    // Column 009 shows HighQuan and 011 shows SafeQuan. The first edit changes 009 and the second
    // 011, so a write to the wrong field would show in the table.
    EXPECT_EQ(w->cell(first, u"009"), "100");
    EXPECT_EQ(w->cell(first, u"011"), "20");

    // Moving down leaves the row, and that is what saves the typed limit.
    typeCell(*w, first, u"009", QStringLiteral("150"), Qt::Key_Down);
    EXPECT_EQ(stored("SELECT HighQuan FROM Kf_NowQuan WHERE MNumber = 'M1'").toDouble(), 150);
    EXPECT_EQ(stored("SELECT SafeQuan FROM Kf_NowQuan WHERE MNumber = 'M1'").toDouble(), 20);

    // Another workstation sets a limit of M2; this window's change of M2 is told and kept.
    openSecond()->execute(QStringLiteral("UPDATE Kf_NowQuan SET LowQuan = 11 WHERE MNumber = 'M2'"));
    // Two answers are queued because the same message comes twice: once when the cursor leaves the
    // row and once when Sub_Query() tries the pending change again.
    ui().answer(ResultOk, 2);
    // M2 was read with LowQuan 10 and now has 11. The typed SafeQuan of 30 is therefore refused,
    // although nobody else touched SafeQuan.
    typeCell(*w, first + 1, u"011", QStringLiteral("30"), Qt::Key_Up);
    EXPECT_EQ(newMessages(), QStringList{"该库存记录已被其他用户修改,请重新查询!"});
    EXPECT_EQ(w->PendingRow(), first + 1);
    EXPECT_FALSE(w->Sub_Query()); // the pending change is tried first and the rows stay
    EXPECT_EQ(newMessages(), QStringList{"该库存记录已被其他用户修改,请重新查询!"});
    EXPECT_EQ(w->cell(first + 1, u"011"), "30");
    // The grid still shows the typed 30 while the table keeps 20, so the operator's input is not
    // lost and the other user's row is not overwritten.
    EXPECT_EQ(stored("SELECT SafeQuan FROM Kf_NowQuan WHERE MNumber = 'M2'").toDouble(), 20);
}

TEST_F(DbStockQueryWindows, TheDialogKeepsTheMaterialOfAWarehouseTypedByNameAndEmptiesItOnARewrite)
{
    auto *w = window<KF_FrmNowQuan>("KF_FrmNowQuan");
    auto *d = registry_.instance<KF_FrmNowQuanCxtj>(QStringLiteral("KF_FrmNowQuanCxtj"));
    d->show();
    type(d->LrText[0], QStringLiteral("一号库"));
    // The box shows the name while its tag carries the warehouse code. As the text is already the
    // name, OK has nothing to rewrite and the material typed next survives.
    EXPECT_EQ(d->tag(0), "01");
    type(d->LrText[1], QStringLiteral("M2"));
    d->QdCommand->click();
    // Warehouse 01 holds M1 and M2, so a single row proves that the material took part in the
    // query.
    ASSERT_EQ(w->WglrGrid->Rows(), w->WglrGrid->FixedRows() + 1);
    EXPECT_EQ(w->cell(w->WglrGrid->FixedRows(), u"003"), "M2");

    // A typed code is rewritten to the name on OK: the material goes with it.
    d->show();
    type(d->LrText[0], QStringLiteral("01"));
    type(d->LrText[1], QStringLiteral("M2"));
    d->QdCommand->click();
    EXPECT_EQ(d->text(0), "一号库");
    EXPECT_EQ(d->text(1), "");
    // With the material emptied, only the warehouse limits the query, and both M1 and M2 come
    // back.
    EXPECT_EQ(w->WglrGrid->Rows(), w->WglrGrid->FixedRows() + 2);
}

TEST_F(DbStockQueryWindows, VirtualLinesAreUpdatedInsertedAndDeleted)
{
    conn().execute(QStringLiteral("INSERT INTO Kf_Xnikucun (ID, Mname, whname, endquan) VALUES (7, 'LM358', '一号库', 5)"));
    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    auto *d = registry_.instance<KF_FrmNowQuanCxtj_Out>(QStringLiteral("KF_FrmNowQuanCxtj_Out"));
    d->QdCommand->click();
    const int first = w->WglrGrid->FixedRows();
    ASSERT_EQ(w->WglrGrid->Rows(), first + 2); // the line and the entry row
    EXPECT_EQ(w->cell(first, u"001"), "7");
    EXPECT_EQ(w->WglrGrid->TextMatrix(first, 0), "*");

    // A changed cell is written as soon as the cursor leaves it, by the line's id.
    typeCell(*w, first, u"003", QStringLiteral("TI"), Qt::Key_Right);
    // Key_Right stays in the same row, so here leaving the cell is enough to write it; no change
    // of row is needed.
    EXPECT_EQ(stored("SELECT pinpai FROM Kf_Xnikucun WHERE ID = 7"), "TI");

    // A line typed into the entry row is inserted once, takes its id and a
    // new entry row; its next change updates it.
    typeCell(*w, first + 1, u"002", QStringLiteral("NE555"), Qt::Key_Right);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun WHERE Mname = 'NE555'"), "1");
    EXPECT_EQ(w->WglrGrid->Rows(), first + 3);
    EXPECT_EQ(w->cell(first + 1, u"001"), stored("SELECT ID FROM Kf_Xnikucun WHERE Mname = 'NE555'"));
    typeCell(*w, first + 1, u"004", QStringLiteral("B9"), Qt::Key_Right);
    // Still two lines after the second edit. Had the row not taken its new id, typing the batch
    // would have inserted a third one.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun"), "2");
    EXPECT_EQ(stored("SELECT batch FROM Kf_Xnikucun WHERE Mname = 'NE555'"), "B9");

    // The Delete key asks (the layout says so): Cancel keeps the line and its
    // colours, OK deletes it.
    w->WglrGrid->Select(first, w->colOf(u"002"));
    const QColor before = w->WglrGrid->CellBackColor(first, w->colOf(u"002"));
    // Cancel is queued before the key is pressed, because the question is raised while the key is
    // being handled.
    ui().answer(ResultCancel);
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(newMessages(), QStringList{"请确认是否删除当前记录?"});
    EXPECT_EQ(w->WglrGrid->CellBackColor(first, w->colOf(u"002")), before);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun WHERE ID = 7"), "1");
    ui().answer(ResultOk);
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun WHERE ID = 7"), "0");
    // NE555 and the entry row remain.
    EXPECT_EQ(w->WglrGrid->Rows(), first + 2);
    // Drops the question raised by the confirmed delete, so that the check for no messages at the
    // end covers only the deletes made without a question.
    newMessages();

    // Without the question the Delete key deletes at once; the entry row has nothing to delete.
    owner().execute(QStringLiteral("UPDATE Xt_Grid SET DeleteRowAsk_Flag = 0 WHERE Grid_Code = 'KF_MatList_Out_KC'"));
    // The flag was changed while the window was open. Closing and showing it again lets the
    // changed layout take effect.
    w->close(); // unloads the dialog too
    w->show();
    // The earlier pointer went with the unloaded dialog, so it has to be fetched again before the
    // click.
    d = registry_.instance<KF_FrmNowQuanCxtj_Out>(QStringLiteral("KF_FrmNowQuanCxtj_Out"));
    d->QdCommand->click();
    ASSERT_EQ(w->WglrGrid->Rows(), first + 2);
    // The entry row comes first: its count of rows must not change. Only then is the NE555 line
    // above it deleted, with no answer queued for either key.
    w->WglrGrid->Select(first + 1, w->colOf(u"002"));
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(w->WglrGrid->Rows(), first + 2);
    w->WglrGrid->Select(first, w->colOf(u"002"));
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun"), "0");
    EXPECT_TRUE(newMessages().isEmpty());
}

TEST_F(DbStockQueryWindows, ALineDeletedElsewhereIsToldAndItsPendingChangeLeavesWithTheRow)
{
    conn().execute(QStringLiteral("INSERT INTO Kf_Xnikucun (ID, Mname) VALUES (7, 'A7'), (8, 'B8')"));
    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    registry_.instance<KF_FrmNowQuanCxtj_Out>(QStringLiteral("KF_FrmNowQuanCxtj_Out"))->QdCommand->click();
    const int first = w->WglrGrid->FixedRows();
    openSecond()->execute(QStringLiteral("DELETE FROM Kf_Xnikucun WHERE ID = 7"));
    ui().answer(ResultOk);
    typeCell(*w, first, u"003", QStringLiteral("X"), Qt::Key_Right);
    EXPECT_EQ(newMessages(), QStringList{"该记录已被其他用户删除!"});
    // The refused change stays pending on its row; it is dropped only when the row itself is
    // deleted.
    EXPECT_EQ(w->PendingRow(), first);

    ui().answer(ResultOk);
    w->WglrGrid->setFocus();
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(w->PendingRow(), -1);
    EXPECT_EQ(w->cell(first, u"001"), "8");
    // Moving on writes nothing to the line that took the row's place.
    w->WglrGrid->Select(first + 1, w->colOf(u"002"));
    EXPECT_EQ(stored("SELECT pinpai FROM Kf_Xnikucun WHERE ID = 8"), "");
}

TEST_F(DbStockQueryWindows, AnUnknownDictionaryNameIsToldOnceAndLeftOut)
{
    // The name is put into both the dictionary and the layout as column 13, so that it is missing
    // only from the stock table itself.
    owner().execute(QStringLiteral("INSERT INTO Xt_Grid_Kf (FieldsName, ColID, FieldsType) VALUES ('Bogus', 13, 1)"));
    owner().execute(QStringLiteral("INSERT INTO Xt_Grid (Grid_Code, ColIndex, ColId, ColTitle1, FieldsName) "
                                   "VALUES ('KF_MatList_Out_KC', '013', 13, '假列', 'Bogus')"));
    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    auto *d = registry_.instance<KF_FrmNowQuanCxtj_Out>(QStringLiteral("KF_FrmNowQuanCxtj_Out"));
    ui().answer(ResultOk);
    // Two queries but a single queued answer: the second one must not tell the same names again.
    d->QdCommand->click();
    d->QdCommand->click();
    EXPECT_EQ(newMessages(), QStringList{"虚拟库存表中没有以下列,已略过:Bogus"});
    // The id and the eleven visible columns; Bogus is not among them.
    EXPECT_EQ(w->dictionary().columns.size(), 12);

    // 保存格式 writes the layout and re-links the dictionary in one
    // transaction, and says so after it.
    ui().answer(ResultOk);
    w->GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    EXPECT_EQ(newMessages(), QStringList{"表格格式保存完毕!"});
    EXPECT_FALSE(conn().inTransaction());
    // Counts the layout columns whose number and name both agree with the dictionary. It is 13 and
    // not 12 because Bogus, though left out of the window, is kept in the layout and linked like
    // the others.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Xt_Grid_Kf k JOIN Xt_Grid g ON g.ColId = k.ColID AND g.FieldsName = "
                     "k.FieldsName WHERE g.Grid_Code = 'KF_MatList_Out_KC'"),
              "13");
}

TEST_F(DbStockQueryWindows, TheWindowImportsAWorkbookOrTellsWhyNot)
{
    QTemporaryDir dir;
    std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(QStringLiteral(LANYUE_PROGRAM_DIR "/上传库存模板.xlsx"));
    // Rows and columns count from 1 and row 1 holds the titles. The first line is therefore row 2,
    // with 型号 in column 1 and 库存数量 in column 7.
    book->sheet(QStringLiteral("虚拟库存"))->setValue(2, 1, QStringLiteral("LM358"));
    book->sheet(QStringLiteral("虚拟库存"))->setValue(2, 7, QStringLiteral("12.5"));
    const QString path = dir.filePath(QStringLiteral("in.xlsx"));
    book->saveAs(path);
    // The copy has the content of a valid workbook, so only its extension can be the cause of the
    // refusal.
    QFile(path).copy(dir.filePath(QStringLiteral("old.xls")));

    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    // Makes a dialog handler that chooses the given file and accepts. The name is captured by
    // value because the handler runs later, from inside the window's own call.
    const auto pick = [](const QString &file) {
        return [file](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(file);
            return int(QDialog::Accepted);
        };
    };
    ui().onDialog(pick(dir.filePath(QStringLiteral("old.xls"))));
    ui().answer(ResultOk);
    w->importWorkbook();
    EXPECT_EQ(newMessages(), QStringList{"请选择.xlsx格式的Excel文件!"});

    ui().onDialog([](QDialog &) { return int(QDialog::Rejected); });
    w->importWorkbook(); // a cancelled choice ends without a word
    EXPECT_TRUE(newMessages().isEmpty());

    // The import opens two dialogs, first the file choice and then the import options. The
    // handlers are queued in that order, as each casts the dialog to the type it expects.
    ui().onDialog(pick(path));
    ui().onDialog([](QDialog &d) {
        static_cast<KF_FrmNowQuan_Out_Op &>(d).Option1_1->setChecked(true);
        return int(QDialog::Accepted);
    });
    ui().answer(ResultOk);
    w->importWorkbook();
    EXPECT_EQ(newMessages(), QStringList{"数据成功导入"});
    EXPECT_EQ(stored("SELECT endquan FROM Kf_Xnikucun WHERE Mname = 'LM358'").toDouble(), 12.5);
    // The test wrote no updater into the sheet; the import fills the column in by itself.
    EXPECT_EQ(stored("SELECT gengxin FROM Kf_Xnikucun WHERE Mname = 'LM358'"), "测试员");
    EXPECT_EQ(w->WglrGrid->Rows(), w->WglrGrid->FixedRows() + 2); // queried again: the line and the entry row
}

TEST_F(DbStockQueryWindows, TheDemoAddsVirtualLinesOnce)
{
    // The same call twice: five lines in total means that the second run added none.
    addStockQueryDemoData(conn(), QDate(2024, 6, 10));
    addStockQueryDemoData(conn(), QDate(2024, 6, 10));
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun"), "5");
    EXPECT_EQ(stored("SELECT SafeQuan FROM Kf_NowQuan WHERE MNumber = 'M1'").toDouble(), 20); // not a demo material
}

TEST_F(DbStockQueryWindows, TheTemplateDownloadWritesTheDictionarysTitlesAndEndsSilentlyOnCancel)
{
    QTemporaryDir dir;
    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    // The template is looked up below this folder, so it has to be set before the download.
    w->programFolder = QStringLiteral(LANYUE_PROGRAM_DIR);
    ui().onDialog([](QDialog &) { return int(QDialog::Rejected); });
    w->downloadTemplate();
    EXPECT_TRUE(newMessages().isEmpty());

    const QString target = dir.filePath(QStringLiteral("down.xlsx"));
    ui().onDialog([target](QDialog &d) {
        // The cast is sound because the only dialog this download opens is the file dialog.
        static_cast<QFileDialog &>(d).selectFile(target);
        return int(QDialog::Accepted);
    });
    ui().answer(ResultOk);
    w->downloadTemplate();
    EXPECT_EQ(newMessages(), QStringList{"下载文件完毕"});
    EXPECT_EQ(XlsxWorkbook::open(target)->sheet(QStringLiteral("虚拟库存"))->text(1, 1), "型号");
}

// The grid's popup menu as the operator meets it: its items in order, the
// download and the import run from their items, and the export writes the
// lines shown into the workbook chosen (Cancel ends it without a word).
TEST_F(DbStockQueryWindows, ThePopupMenuDownloadsImportsAndExportsThroughItsItems)
{
    QTemporaryDir dir;
    auto *w = window<KF_FrmNowQuan_Out>("KF_FrmNowQuan_Out");
    w->programFolder = QStringLiteral(LANYUE_PROGRAM_DIR);
    // The menu belongs to the test and is destroyed when the body ends, before TearDown() deletes
    // the window it was made for.
    std::unique_ptr<QMenu> menu(w->makeGridMenu(w));
    QStringList items;
    for (QAction *a : menu->actions()) {
        // Name and text are joined so that one comparison covers the items, their order and their
        // captions. The second entry has no text, hence the bare "Excel_OP/".
        items << a->objectName() + u'/' + a->text();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    EXPECT_EQ(items, (QStringList{"Excel_Create_Template/生成Excel模板", "Excel_OP/", "Excel_To_Data/从Excel中导入数据",
                                  "Data_To_Excel/将数据导出到Excel中"}));
    const auto item = [&](const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); };
    const auto pick = [](const QString &file) {
        return [file](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(file);
            return int(QDialog::Accepted);
        };
    };

    const QString down = dir.filePath(QStringLiteral("down.xlsx"));
    ui().onDialog(pick(down));
    ui().answer(ResultOk);
    item("Excel_Create_Template")->trigger();
    EXPECT_EQ(newMessages(), QStringList{"下载文件完毕"});

    // The file just downloaded becomes the one to import, which also proves that the import
    // accepts the titles the download writes.
    std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(down);
    book->sheet(QStringLiteral("虚拟库存"))->setValue(2, 1, QStringLiteral("LM358"));
    book->sheet(QStringLiteral("虚拟库存"))->setValue(2, 7, QStringLiteral("12.5"));
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    book->saveAs(in);
    ui().onDialog(pick(in));
    // Answers the options dialog that follows the file choice, so it has to be queued second.
    ui().onDialog([](QDialog &d) {
        static_cast<KF_FrmNowQuan_Out_Op &>(d).Option1_1->setChecked(true);
        return int(QDialog::Accepted);
    });
    ui().answer(ResultOk);
    item("Excel_To_Data")->trigger();
    EXPECT_EQ(newMessages(), QStringList{"数据成功导入"});
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Kf_Xnikucun WHERE Mname = 'LM358'"), "1");

    ui().onDialog([](QDialog &) { return int(QDialog::Rejected); });
    item("Data_To_Excel")->trigger();
    EXPECT_TRUE(newMessages().isEmpty());

    // A name without extension is written as .xlsx; an existing file is
    // overwritten only when the operator says so.
    const QString out = dir.filePath(QStringLiteral("out"));
    // The chosen name ends in "out"; the workbook is opened below as "out.xlsx".
    ui().onDialog(pick(out));
    ui().answer(ResultOk);
    item("Data_To_Excel")->trigger();
    EXPECT_EQ(newMessages(), QStringList{"数据导出完毕"});
    std::unique_ptr<XlsxWorkbook> written = XlsxWorkbook::open(out + QStringLiteral(".xlsx"));
    ASSERT_TRUE(written);
    XlsxSheet *sheet = written->sheet(0);
    ASSERT_NE(sheet, nullptr);
    QStringList header, line;
    // The values are found by their title and not by a fixed column, so the check does not depend
    // on the order in which the columns are exported.
    for (int c = 1; c <= 12; ++c) {
        header << sheet->text(1, c);
        line << sheet->text(2, c);
    }
    EXPECT_TRUE(header.contains(QStringLiteral("型号"))) << header.join(u',').toStdString();
    EXPECT_EQ(line.at(header.indexOf(QStringLiteral("型号"))), QStringLiteral("LM358"));
    EXPECT_EQ(line.at(header.indexOf(QStringLiteral("库存数量"))), QStringLiteral("12.5"));
    EXPECT_EQ(sheet->text(3, 1), QString()); // the blank entry row is left out

    // The file from the export above now exists. After No the export asks for a file again, which
    // is why a second handler is queued; cancelling that one ends the export without another
    // message.
    ui().onDialog(pick(out + QStringLiteral(".xlsx")));
    ui().answer(ResultNo);
    ui().onDialog([](QDialog &) { return int(QDialog::Rejected); });
    item("Data_To_Excel")->trigger();
    EXPECT_EQ(newMessages(), QStringList{"此文件已存在，是否覆盖原文件"});
}
