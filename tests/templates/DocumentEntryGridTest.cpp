#include "templates/DocumentWindowFixture.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace ly;

namespace {

// Opens order 11 (lines M1 10 and M2 20) for editing.
void edit(TestBill &w)
{
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    w.WglrGrid->setFocus();
}

QString cellText(const TestBill &w, int row, int col) { return w.WglrGrid->TextMatrix(row, col); }

} // namespace

TEST_F(DbDocumentWindow, GridLayoutKeepsItsRowsAndTotalsStripUnderTheLines)
{
    addOrder(30, QDate(2024, 4, 15), {}, 12);
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EXPECT_EQ(w.entry->Int_VisibleRows, 7); // (3000 - 300) / 285 = 9, less 1 spare and 1
    EXPECT_EQ(g.Rows(), 10);
    EXPECT_EQ(g.RowHeight(5), 285);
    EXPECT_EQ(w.entry->lineCount(), 2);

    Grid &hj = *w.entry->HjGrid;
    EXPECT_FALSE(hj.isHidden());
    EXPECT_FALSE(hj.isEnabled());
    EXPECT_EQ(hj.Rows(), 1);
    EXPECT_EQ(hj.TextMatrix(0, 1), QStringLiteral("合  计"));
    EXPECT_EQ(hj.ColAlignment(1), AlignCenterTop);
    EXPECT_EQ(hj.RowHeight(0), 285 + 2700 % 285);
    EXPECT_EQ(hj.geometry().bottom(), g.viewport()->geometry().bottom());
    EXPECT_EQ(hj.ColWidth(3), g.ColWidth(3));
    EXPECT_EQ(hj.TextMatrix(0, 3), QStringLiteral("30"));
    EXPECT_EQ(hj.TextMatrix(0, 4), QString()); // blank when zero

    // More lines than fit: spare rows below them.
    w.runToolbarAction(QStringLiteral("last"));
    ASSERT_EQ(w.billId(), 30);
    EXPECT_EQ(w.entry->lineCount(), 12);
    EXPECT_EQ(g.Rows(), 15);
    EXPECT_EQ(hj.TextMatrix(0, 3), QStringLiteral("780")); // 10 + 20 + ... + 120

    // An open editor keeps the grid where it was opened.
    edit(w);
    w.entry->selectQuietly(1, 5);
    QTest::keyClick(&g, 'x');
    ASSERT_FALSE(w.entry->Ydtext->isHidden());
    const int top = g.TopRow();
    g.setTopRow(top + 3);
    EXPECT_EQ(g.TopRow(), top);
}

TEST_F(DbDocumentWindow, TypingOpensTheEditorAndKeysMoveThroughEditableColumns)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;

    // Browsing: nothing opens.
    g.setFocus();
    e.selectQuietly(1, 3);
    QTest::keyClick(&g, '7');
    QTest::keyClick(&g, Qt::Key_F2);
    QTest::keyClick(&g, Qt::Key_Delete);
    QTest::keyClick(&g, Qt::Key_Insert);
    EXPECT_TRUE(e.Ydtext->isHidden());
    EXPECT_EQ(e.lineCount(), 2);

    edit(w);
    e.selectQuietly(1, 3);
    QTest::keyClick(&g, 'a'); // a quantity takes digits only
    EXPECT_TRUE(e.Ydtext->isHidden());
    QTest::keyClick(&g, '5');
    ASSERT_FALSE(e.Ydtext->isHidden());
    EXPECT_EQ(e.Ydtext->text(), QStringLiteral("5"));
    EXPECT_TRUE(e.Ydtext->hasFocus());
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    EXPECT_EQ(cellText(w, 1, 3), QStringLiteral("5"));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(1, 4));
    EXPECT_EQ(e.HjGrid->TextMatrix(0, 3), QStringLiteral("25"));

    // Enter on the grid: on to the next editable column, then the next row's first.
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(1, 5));
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(2, 1));

    // Left from the caret at 0 skips the read-only name; Right only from the end.
    e.selectQuietly(2, 3);
    QTest::keyClick(&g, Qt::Key_Space); // opens keeping the text
    ASSERT_EQ(e.Ydtext->text(), QStringLiteral("20"));
    e.Ydtext->setCursorPosition(1);
    QTest::keyClick(e.Ydtext, Qt::Key_Right);
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(e.Ydtext->cursorPosition(), 2);
    e.Ydtext->setCursorPosition(0);
    QTest::keyClick(e.Ydtext, Qt::Key_Left);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(2, 1));

    // Escape discards the edit; the row keeps its mark.
    QTest::keyClick(&g, 'Q');
    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
    EXPECT_TRUE(e.Ydtext->isHidden());
    EXPECT_EQ(cellText(w, 2, 1), QStringLiteral("M2"));
    EXPECT_TRUE(g.hasFocus());

    // The scan itself: wrapping on the last row, staying when nothing follows.
    e.Bl_GridGuard = true;
    const int last = g.Rows() - 1;
    e.selectQuietly(last, 5);
    e.MoveForward();
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(last, 1));
    e.layout.col(5).Flags.Edit_Flag = false;
    e.selectQuietly(last, 4);
    e.MoveForward();
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(last, 4));
    e.Bl_GridGuard = false;
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(DbDocumentWindow, LeavingALineChecksItsRequiredColumnsAndDropsAnEmptiedLastLine)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;
    edit(w);

    // A new line without quantity: refused when left.
    e.selectQuietly(3, 1);
    QTest::keyClick(&g, 'M');
    QTest::keyClick(e.Ydtext, '2');
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    EXPECT_EQ(cellText(w, 3, 0), QStringLiteral("*"));
    EXPECT_EQ(cellText(w, 3, 2), QStringLiteral("名称M2"));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(3, 3));
    ui->answer(ResultOk);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("数量不能为零!")});
    EXPECT_EQ(ui->messages().last().icon, IconStop);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(3, 3));
    EXPECT_FALSE(e.Ydtext->isHidden());

    // The same line emptied and left: it goes, and the grid keeps its rows.
    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
    e.selectQuietly(3, 1);
    QTest::keyClick(&g, Qt::Key_Backspace);
    ASSERT_EQ(e.Ydtext->text(), QStringLiteral("M2"));
    e.Ydtext->clear();
    QTest::keyClick(e.Ydtext, Qt::Key_Down);
    EXPECT_EQ(e.lineCount(), 2);
    EXPECT_EQ(cellText(w, 3, 0), QString());
    EXPECT_EQ(g.Rows(), 10);
    EXPECT_EQ(g.Row(), 3); // the first empty row

    // An emptied line in the middle stays and fails its check.
    e.selectQuietly(1, 1);
    QTest::keyClick(&g, Qt::Key_Backspace);
    e.Ydtext->clear();
    QTest::keyClick(e.Ydtext, Qt::Key_Return); // on to the quantity of the same line
    e.selectQuietly(1, 3);
    QTest::keyClick(&g, Qt::Key_Backspace);
    e.Ydtext->clear();
    ui->answer(ResultOk);
    QTest::keyClick(e.Ydtext, Qt::Key_Down);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("编码不能为空!"));
    EXPECT_EQ(cellText(w, 1, 0), QStringLiteral("*"));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(1, 1));
    EXPECT_EQ(ui->messages().size(), 2);

    // A hidden column cannot be filled in, so its rule is left out.
    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
    g.setColHidden(1, true);
    ui->answer(ResultOk);
    EXPECT_FALSE(e.CheckCellRequired(1));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("数量不能为零!"));
}

// A code its cell refused, left there by Esc or by moving on to the header,
// is refused again by 保存 in the cell's own words, and nothing is saved;
// the line deleted, its refusal goes with it and the rest saves.
TEST_F(DbDocumentWindow, ACodeRefusedAtItsCellAndLeftThereIsRefusedAgainBySave)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;
    edit(w);
    e.layout.Settings.DeleteRowAsk_Flag = false;
    const QString refused = QStringLiteral("此存货编码不存在!");
    const QStringList once{refused};

    // Line 3: its quantity, then a code its cell refuses; Esc keeps it.
    e.selectQuietly(3, 3);
    QTest::keyClick(&g, '4');
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    e.selectQuietly(3, 1);
    ui->answer(ResultOk, 4);
    QTest::keyClick(&g, 'B');
    QTest::keyClicks(e.Ydtext, QStringLiteral("AD"));
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    EXPECT_EQ(ui->texts(), once);
    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
    ASSERT_TRUE(e.Ydtext->isHidden());
    EXPECT_EQ(cellText(w, 3, 1), QStringLiteral("BAD"));
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts(), (QStringList{refused, refused}));
    EXPECT_EQ(w.saves, 0);
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));

    // Moved on to the header instead: refused there, and by 保存 again.
    ASSERT_FALSE(e.Ydtext->isHidden());
    w.LrText(2)->setFocus(Qt::MouseFocusReason);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts(), (QStringList{refused, refused, refused, refused}));
    EXPECT_EQ(w.saves, 0);

    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_EQ(e.lineCount(), 2);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.saves, 1);
    EXPECT_EQ(ui->texts().size(), 4);
}

TEST_F(DbDocumentWindow, InsertedAndDeletedRowsKeepTheLinesTogetherAndTheTotalsRight)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;
    edit(w);

    // Among empty rows the count stays and nothing is marked.
    e.selectQuietly(5, 1);
    QTest::keyClick(&g, Qt::Key_Insert);
    EXPECT_EQ(g.Rows(), 10);
    EXPECT_EQ(e.lineCount(), 2);

    // At a line: one more row, and the new one is a line.
    e.selectQuietly(2, 1);
    w.runToolbarAction(QStringLiteral("zh"));
    EXPECT_EQ(g.Rows(), 11);
    EXPECT_EQ(e.lineCount(), 3);
    EXPECT_EQ(cellText(w, 2, 1), QString());
    EXPECT_EQ(cellText(w, 3, 1), QStringLiteral("M2"));
    EXPECT_FALSE(e.Bl_RowChecked);

    // Delete asks; Cancel puts the row back as it was.
    ui->answer(ResultCancel);
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("请确认是否删除当前记录?")});
    EXPECT_EQ(ui->messages().last().buttons, MsgOkCancel);
    EXPECT_EQ(g.CellBackColor(2, 3), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(e.lineCount(), 3);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(2, 1));

    ui->answer(ResultOk, 2);
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_EQ(e.lineCount(), 2);
    e.selectQuietly(2, 3);
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_EQ(e.lineCount(), 1);
    EXPECT_EQ(e.HjGrid->TextMatrix(0, 3), QStringLiteral("10"));

    // Text in a row without its mark counts nowhere; no lines: 0, or blank when zero.
    g.setTextMatrix(4, 3, QStringLiteral("99"));
    e.UpdateAllTotals();
    EXPECT_EQ(e.HjGrid->TextMatrix(0, 3), QStringLiteral("10"));
    e.layout.Settings.DeleteRowAsk_Flag = false;
    e.selectQuietly(1, 3);
    w.runToolbarAction(QStringLiteral("sh"));
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_EQ(g.Rows(), 10);
    EXPECT_EQ(e.HjGrid->TextMatrix(0, 3), QStringLiteral("0"));
    EXPECT_EQ(e.HjGrid->TextMatrix(0, 4), QString());
    EXPECT_EQ(ui->messages().size(), 3);
}

TEST_F(DbDocumentWindow, TheTextEditorLeavesRoomForItsLookupButtonWhenTheLayoutSaysSo)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    EntryGrid &e = *w.entry;
    edit(w);
    e.selectQuietly(1, 1);
    QTest::keyClick(w.WglrGrid, Qt::Key_Space);
    ASSERT_FALSE(e.Ydcommand->isHidden());
    EXPECT_EQ(e.Ydtext->geometry().right() + 1, e.Ydcommand->x());
    EXPECT_EQ(e.Ydcommand->geometry().bottom() - e.Ydtext->geometry().top() + 1,
              twipsToPixels(w.WglrGrid->CellHeight()));

    e.layout.Settings.SaveHelpWidth_Flag = false;
    e.PlaceCellEditors();
    EXPECT_EQ(e.Ydtext->width(), twipsToPixels(w.WglrGrid->CellWidth() - 15));
    EXPECT_GT(e.Ydtext->geometry().right(), e.Ydcommand->x());

    // A column without lookup has no button.
    e.selectQuietly(1, 5);
    QTest::keyClick(w.WglrGrid, Qt::Key_Space);
    EXPECT_TRUE(e.Ydcommand->isHidden());
}

TEST_F(DbDocumentWindow, LeavingTheGridForTheHeaderChecksTheLineLeftBehind)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;
    edit(w);

    // The cursor parks on the header cell; back in the grid it lands on the
    // first data row's first data column.
    e.selectQuietly(2, 3);
    w.LrText(2)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(0, 0));
    g.setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(1, 1));

    // A line without its quantity is caught on the way out.
    e.selectQuietly(3, 1);
    QTest::keyClick(&g, 'M');
    QTest::keyClick(e.Ydtext, '1');
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    ASSERT_TRUE(e.Ydtext->isHidden());
    ui->answer(ResultOk);
    w.LrText(2)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("数量不能为零!")});
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(3, 3));
    EXPECT_FALSE(e.Ydtext->isHidden());
}

TEST_F(DbDocumentWindow, AComboColumnOffersItsListAndStoresTheChoice)
{
    for (const auto &[index, item] : {std::pair(1, "空运"), std::pair(2, "海运")})
        owner().insertRow(QStringLiteral("Xt_ComboList"), {{QStringLiteral("combo_code"), QStringLiteral("T_Ship")},
                                                           {QStringLiteral("item_index"), index},
                                                           {QStringLiteral("item_content"), QString::fromUtf8(item)}});
    TestBill &w = open(OpenMode::FromList, 11, {});
    Grid &g = *w.WglrGrid;
    EntryGrid &e = *w.entry;
    edit(w);
    e.layout.col(5).Flags.Combo_Flag = true;
    e.layout.col(5).Texts.Combo_Code = QStringLiteral("T_Ship");
    g.setTextMatrix(1, 5, QStringLiteral("海运"));

    e.selectQuietly(1, 5);
    QTest::keyClick(&g, 'x'); // the character is dropped; the list opens on the cell's item
    ASSERT_FALSE(e.YdCombo->isHidden());
    EXPECT_TRUE(e.Ydtext->isHidden());
    EXPECT_EQ(e.YdCombo->count(), 2);
    EXPECT_EQ(e.YdCombo->currentText(), QStringLiteral("海运"));
    e.YdCombo->setCurrentIndex(0);
    QTest::keyClick(e.YdCombo, Qt::Key_Return);
    EXPECT_TRUE(e.YdCombo->isHidden());
    EXPECT_EQ(g.TextMatrix(1, 5), QStringLiteral("空运"));
    EXPECT_EQ(std::pair(g.Row(), g.Col()), std::pair(2, 1));
    EXPECT_TRUE(ui->messages().isEmpty());
}

// A cell that shows a row by name keeps it while its code column names that
// row: the same name or the same code written again keeps it, another code
// lets it go though the name stays (another row of that name).
TEST_F(DbDocumentWindow, ACellShownByNameLetsItsRowGoWhenItsCodeColumnNamesAnother)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    EntryGrid &e = *w.entry;
    e.keepCodeIn(QStringLiteral("013"), QStringLiteral("002"));
    const int row = e.rowOfLine(1), col = e.colOf(u"013");
    e.setCell(row, u"002", QStringLiteral("A1"));
    e.setCell(row, u"013", QStringLiteral("一号"));
    e.keepCode(row, col, QStringLiteral("A1"));
    e.setCell(row, u"013", QStringLiteral("一号"));
    e.setCell(row, u"002", QStringLiteral("A1"));
    EXPECT_EQ(e.keptCode(row, col), QStringLiteral("A1"));
    e.setCell(row, u"002", QStringLiteral("A2"));
    EXPECT_EQ(e.keptCode(row, col), std::nullopt);
    EXPECT_EQ(e.cell(row, u"013"), QStringLiteral("一号"));
}

// A total keeps at most 15 significant digits, however large its whole part:
// one beyond 64 bits is shown, not refused.
TEST(EntryGridTotals, ATotalBeyondSixtyFourBitsIsShownWhole)
{
    const struct {
        const char16_t *sum, *shown;
    } cases[] = {
        {u"12.50", u"12.5"},
        {u"1234567890.123456789", u"1234567890.12346"},
        {u"18600000000000000000", u"18600000000000000000"},
        {u"-18600000000000000000.75", u"-18600000000000000001"},
        {u"1000000000000000000000000000000", u"1000000000000000000000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainNumberText(*Decimal::parse(c.sum)), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.sum).toStdString();
}
