#include "support/DbSessionTest.h"

#include "core/BusinessClock.h"
#include "crm/CustomerGridEditors.h"
#include "support/ScriptedResponder.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ly;

// A customer grid of one header row and three data rows, laid out as a
// layout with editors would lay it: 001 code (closed), 002 name (text), 003
// grade (drop-down over the list "Gy_abcsort"), 022 stamper and 024 stamp
// date (closed), 023 the stamped text, 005 a blank-when-zero number, and a
// last column that is closed.
class DbCustomerGridEditors : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        session_.ctx.Str_OperatorName = QStringLiteral("测试员");
        session_.ctx.Dat_BusinessDate = QDate(2026, 3, 9);
        session_.params.Int_QuantityWidth = 18;
        session_.params.Int_QuantityDecimals = 4;
        const struct {
            const char *key;
            bool edit, combo;
            bool zeroEmpty;
        } cols[] = {{"001", false, false, false}, {"002", true, false, false}, {"003", true, true, false},
                    {"022", false, false, false}, {"023", true, false, false}, {"024", false, false, false},
                    {"005", true, false, true},   {"006", false, false, false}};
        grid = new Grid(&container);
        grid->setCols(int(std::size(cols)));
        grid->setRows(4);
        grid->setFixedRows(1);
        grid->setFixedCols(0);
        grid->Move(0, 0, 12000, 3000);
        for (int c = 0; c < int(std::size(cols)); ++c) {
            GridColumn col;
            col.Texts.ColIndex = QString::fromLatin1(cols[c].key);
            col.Flags.Edit_Flag = cols[c].edit;
            col.Flags.Combo_Flag = cols[c].combo;
            col.Flags.Zero_Empty_Flag = cols[c].zeroEmpty;
            if (cols[c].combo)
                col.Texts.Combo_Code = QStringLiteral("Gy_abcsort");
            if (cols[c].zeroEmpty)
                col.Specs.Text_Data_Type = 9;
            if (c == 1) { // the name looks up an event type's name
                col.Flags.Help_Flag = true;
                col.Texts.Help_Code = QStringLiteral("Gy_CZ_ShiJianLeiXing");
                col.Specs.HelpReturnValue = 1;
            }
            layout.Columns << col;
            grid->setColWidth(c, 1200);
            grid->setColKey(c, col.Texts.ColIndex);
        }
        for (int r = 1; r < 4; ++r) {
            grid->setTextMatrix(r, 0, QStringLiteral("K%1").arg(r));
            grid->setTextMatrix(r, 1, QStringLiteral("客户%1 ").arg(r));
            grid->setTextMatrix(r, 2, QStringLiteral("B"));
        }
        container.resize(900, 300);
        container.show();
        editors = std::make_unique<CustomerGridEditors>(grid, &layout, &container);
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        editors.reset();
        ui_.reset();
        DbSessionTest::TearDown();
    }
    // A double click on the cell (the grid's signal).
    void open(int row, int col)
    {
        grid->Select(row, col);
        emit grid->DblClick();
    }
    void typeInto(const QString &text)
    {
        editors->Ydtext->selectAll();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.unicode() < 0x80 ? ch.toUpper().unicode() : 0, Qt::NoModifier,
                            QString(ch));
            QApplication::sendEvent(editors->Ydtext, &press);
        }
    }
    QString cell(int row, int col) const { return grid->TextMatrix(row, col); }

    QWidget container;
    Grid *grid = nullptr;
    GridLayout layout;
    std::unique_ptr<CustomerGridEditors> editors;
    std::unique_ptr<ScriptedResponder> ui_;
};

TEST_F(DbCustomerGridEditors, TheDropDownWritesItsChoiceIntoTheCell)
{
    open(2, 2);
    ASSERT_FALSE(editors->YdCombo->isHidden());
    EXPECT_TRUE(editors->Ydtext->isHidden());
    EXPECT_EQ(editors->YdCombo->currentText(), QStringLiteral("B")); // the cell's value chosen
    ASSERT_GE(editors->YdCombo->count(), 3);
    EXPECT_EQ(editors->YdCombo->itemText(0), QStringLiteral("A"));   // no blank first item
    editors->YdCombo->setCurrentIndex(2);
    emit editors->YdCombo->activated(2);
    EXPECT_EQ(cell(2, 2), editors->YdCombo->itemText(2));
    EXPECT_FALSE(editors->editorOpen());
    // Esc drops a choice.
    open(3, 2);
    editors->YdCombo->setCurrentIndex(0);
    QTest::keyClick(editors->YdCombo, Qt::Key_Escape);
    EXPECT_EQ(cell(3, 2), QStringLiteral("B"));
    EXPECT_FALSE(editors->editorOpen());
}

TEST_F(DbCustomerGridEditors, TextIsStoredTrimmedOrDroppedAndMovesGoToOpenCells)
{
    // A closed column and the header row only select.
    for (const auto &[row, col] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 3}}) {
        open(row, col);
        EXPECT_FALSE(editors->editorOpen()) << row << "," << col;
    }
    open(1, 1);
    ASSERT_FALSE(editors->Ydtext->isHidden());
    EXPECT_EQ(editors->Ydtext->text(), QStringLiteral("客户1"));
    EXPECT_EQ(editors->Ydtext->cursorPosition(), 3);
    typeInto(QStringLiteral("新名"));
    QTest::keyClick(editors->Ydtext, Qt::Key_Escape);
    EXPECT_EQ(cell(1, 1), QStringLiteral("客户1 "));
    open(1, 1);
    typeInto(QStringLiteral(" 新名 "));
    QTest::keyClick(editors->Ydtext, Qt::Key_Return);
    EXPECT_EQ(cell(1, 1), QStringLiteral("新名"));
    EXPECT_EQ(grid->Col(), 2); // the next open cell
    EXPECT_FALSE(editors->editorOpen());

    // Enter on the last open cell of a row goes on at the next row's first
    // open one; on the last row it stays.
    const struct {
        int row, col, toRow, toCol;
    } moves[] = {{1, 6, 2, 1}, {3, 6, 3, 6}};
    for (const auto &m : moves) {
        open(m.row, m.col);
        QTest::keyClick(editors->Ydtext, Qt::Key_Return);
        EXPECT_EQ(std::pair(grid->Row(), grid->Col()), std::pair(m.toRow, m.toCol)) << m.row;
    }
    // Left at the start of the text goes to the previous open cell, past closed ones.
    open(2, 4);
    editors->Ydtext->setCursorPosition(0);
    QTest::keyClick(editors->Ydtext, Qt::Key_Left);
    EXPECT_EQ(grid->Col(), 2);
    // Up and Down store and move a row, within the data rows.
    open(1, 1);
    QTest::keyClick(editors->Ydtext, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 1);
    open(1, 1);
    QTest::keyClick(editors->Ydtext, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
}

// The stamp takes the workstation's date and time, not the login's business
// date (2026-03-09 here).
TEST_F(DbCustomerGridEditors, TheStampAndZeroRulesFollowAStore)
{
    const BusinessClock::Override now(QDateTime(QDate(2026, 12, 28), QTime(14, 5, 9)));
    open(2, 4);
    typeInto(QStringLiteral("已联系"));
    QTest::keyClick(editors->Ydtext, Qt::Key_Return);
    EXPECT_EQ(cell(2, 3), QStringLiteral("测试员"));
    EXPECT_EQ(cell(2, 5), QStringLiteral("2026-12-28 14:05:09"));
    open(2, 4);
    typeInto(QStringLiteral("  "));
    QTest::keyClick(editors->Ydtext, Qt::Key_Return);
    EXPECT_EQ(cell(2, 3), QString());
    EXPECT_EQ(cell(2, 5), QString());

    // The focus leaving the text box stores it as well.
    QApplication::setActiveWindow(&container);
    open(3, 1);
    ASSERT_TRUE(editors->Ydtext->hasFocus());
    typeInto(QStringLiteral("丁公司"));
    grid->setFocus();
    EXPECT_EQ(cell(3, 1), QStringLiteral("丁公司"));
    EXPECT_FALSE(editors->editorOpen());

    const struct {
        const char *typed, *kept;
    } numbers[] = {{"0", ""}, {"0.00", ""}, {"12.5", "12.5"}};
    for (const auto &n : numbers) {
        open(1, 6);
        typeInto(QString::fromLatin1(n.typed));
        QTest::keyClick(editors->Ydtext, Qt::Key_Return);
        EXPECT_EQ(cell(1, 6), QString::fromLatin1(n.kept)) << n.typed;
    }
}

TEST_F(DbCustomerGridEditors, ALookupPutsTheChosenNameAndNothingChosenKeepsTheText)
{
    for (const auto &[code, name] : {std::pair{"01", "客户拜访"}, std::pair{"02", "电话沟通"}})
        conn().insertRow(QStringLiteral("Gy_ShiJianLeiXing"), {{"ShiJianCode", code}, {"ShiJianName", name}});
    open(1, 1);
    ASSERT_FALSE(editors->Ydcommand->isHidden());
    ui_->onDialog([](QDialog &) { return int(QDialog::Rejected); });
    QTest::keyClick(editors->Ydtext, Qt::Key_F2);
    EXPECT_EQ(editors->Ydtext->text(), QStringLiteral("客户1"));
    ui_->onDialog([](QDialog &d) {
        auto &lookup = static_cast<LookupDialogBase &>(d);
        lookup.CzxsGrid->setRow(lookup.CzxsGrid->Rows() - 1);
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
    QTest::keyClick(editors->Ydtext, Qt::Key_F2);
    EXPECT_EQ(editors->Ydtext->text(), QStringLiteral("电话沟通"));
    EXPECT_TRUE(editors->editorOpen()); // the lookup stored nothing yet
    EXPECT_EQ(cell(1, 1), QStringLiteral("客户1 "));
    QTest::keyClick(editors->Ydtext, Qt::Key_Return);
    EXPECT_EQ(cell(1, 1), QStringLiteral("电话沟通"));
    EXPECT_EQ(ui_->dialogs().size(), 2);
}
