#include "templates/CodeTableTestSupport.h"
#include "templates/GridEditWindow.h"
#include "core/FieldChecks.h"
#include "db/Decimal.h"
#include "db/DbError.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A small settings window on the template: rows "A", the locked "L" and "B";
// its writes are recorded ("A|name|qty|kind"), and the next one may be made
// to fail as a refused database write does.
class Zz_Settings : public GridEditWindow {
public:
    Zz_Settings()
        : GridEditWindow({.windowName = QStringLiteral("Zz_Settings"), .caption = QStringLiteral("测试设置"),
                          .printTitle = QStringLiteral("测 试 设 置"), .gridCode = QStringLiteral("Zz_Settings"),
                          .reportCode = QStringLiteral("Zz_Settings")})
    {
    }
    QStringList writes;
    bool failNextWrite = false;
    DbError::Kind failure = DbError::Other;

    int rowOf(const QString &code) const { return WglrGrid->FindRow(code, -1, colOf(u"001")); }

protected:
    void loadRows(Connection &) override
    {
        for (const char *code : {"A", "L", "B"}) {
            const int r = appendGridRow();
            setCell(r, u"001", QString::fromLatin1(code));
            setCell(r, u"002", QStringLiteral("名") + QString::fromLatin1(code));
            setCell(r, u"003", QStringLiteral("5"));
            setCell(r, u"004", QStringLiteral("甲"));
        }
    }
    bool canEditRow(int row) const override { return cell(row, u"001") != QLatin1String("L"); }
    void writeRow(Connection &, int row) override
    {
        if (std::exchange(failNextWrite, false))
            throw DbError(failure, QStringLiteral("value too long"));
        writes << QStringList{cell(row, u"001"), cell(row, u"002"), cell(row, u"003"), cell(row, u"004")}.join(u'|');
    }
};

} // namespace

class DbGridEdit : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        auto gridRow = [&](const QString &key, int colId, const QVariantMap &more) {
            QVariantMap v{{"Grid_Code", "Zz_Settings"}, {"ColIndex", key}, {"ColId", colId}};
            for (auto it = more.begin(); it != more.end(); ++it)
                v.insert(it.key(), it.value());
            owner().insertRow("Xt_Grid", v);
        };
        gridRow("", 0, {{"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1}});
        gridRow("001", 1, {{"ColTitle1", "编码"}});
        gridRow("002", 2, {{"ColTitle1", "名称"}, {"Edit_Flag", 1}, {"NotAllowEmpty_Type", 1}, {"EmptyMessage", "名称不能为空!"}});
        gridRow("003", 3, {{"ColTitle1", "数量"}, {"Edit_Flag", 1}, {"Text_Data_Type", 4}, {"Zero_Empty_Flag", 1}});
        gridRow("004", 4, {{"ColTitle1", "类别"}, {"Edit_Flag", 1}, {"Combo_Flag", 1}, {"Combo_Code", "Zz_Kind"}});
        gridRow("005", 5, {{"ColTitle1", "隐藏"}, {"Edit_Flag", 1}, {"ColHidden", 1}});
        int i = 0;
        for (const char *item : {"甲", "乙", "丙"})
            owner().insertRow("Xt_ComboList", {{"combo_code", "Zz_Kind"}, {"item_index", ++i}, {"item_content", QString::fromUtf8(item)}});
    }
    static void at(Zz_Settings &w, const QString &code, const char16_t *key)
    {
        w.WglrGrid->Select(w.rowOf(code), w.colOf(key));
    }
};

// Cells are edited in place; a row is written once, when it is left, and
// only when a cell changed; a required cell refuses the write and reopens.
TEST_F(DbGridEdit, RowsAreWrittenWhenLeftAndRequiredCellsRefuse)
{
    Zz_Settings w;
    w.show();
    at(w, "A", u"002");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("x")); // a typed character replaces the text
    ASSERT_TRUE(w.editorOpen());
    EXPECT_EQ(w.Ydtext->text(), QStringLiteral("x"));
    QTest::keyClicks(w.Ydtext, QStringLiteral("y"));
    QTest::keyClick(w.Ydtext, Qt::Key_Right); // caret at the end: stores and moves on
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"003"));
    EXPECT_TRUE(w.writes.isEmpty());
    // A key the column's data type refuses opens nothing; "0" is emptied once it passed.
    QTest::keyClicks(w.WglrGrid, QStringLiteral("a"));
    EXPECT_FALSE(w.editorOpen());
    QTest::keyClicks(w.WglrGrid, QStringLiteral("0"));
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_EQ(w.writes, QStringList{"A|xy||甲"});
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("L"));

    // Leaving a row without a change writes nothing.
    at(w, "B", u"003");
    QTest::keyClick(w.WglrGrid, Qt::Key_Space);
    ASSERT_TRUE(w.editorOpen());
    QTest::keyClick(w.Ydtext, Qt::Key_Escape);
    QTest::keyClick(w.WglrGrid, Qt::Key_Up);
    EXPECT_EQ(w.writes.size(), 1);

    at(w, "B", u"002");
    QTest::keyClick(w.WglrGrid, Qt::Key_Backspace); // opens the editor on the cell's text
    EXPECT_EQ(w.Ydtext->text(), QStringLiteral("名B"));
    EXPECT_EQ(w.Ydtext->selectedText(), QStringLiteral("名B")) << "typing replaces it";
    EXPECT_EQ(w.Ydtext->cursorPosition(), 2);
    w.Ydtext->clear();
    ui().answer(ResultOk);
    QTest::keyClick(w.Ydtext, Qt::Key_Up);
    EXPECT_EQ(newMessages(), QStringList{"名称不能为空!"});
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("B"));
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"002"));
    EXPECT_TRUE(w.editorOpen());
    EXPECT_EQ(w.writes.size(), 1);
    keys(w.Ydtext, QStringLiteral("乙名"));
    QTest::keyClick(w.Ydtext, Qt::Key_Up);
    EXPECT_EQ(w.writes.last(), QStringLiteral("B|乙名|5|甲"));

    // The locked row opens no editor.
    at(w, "L", u"002");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("z"));
    QTest::keyClick(w.WglrGrid, Qt::Key_F2);
    EXPECT_FALSE(w.editorOpen());
    EXPECT_TRUE(newMessages().isEmpty());
}

// Enter walks the usable cells (editable, not hidden) and wraps to the same
// row's first one on the last row; the drop-down stores its item unchecked.
TEST_F(DbGridEdit, EnterWalksUsableCellsAndTheDropDownStoresItsItem)
{
    Zz_Settings w;
    w.show();
    at(w, "B", u"004");
    QTest::keyClick(w.WglrGrid, Qt::Key_Return);
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("B"));
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"002"));
    at(w, "A", u"004");
    QTest::keyClick(w.WglrGrid, Qt::Key_Return);
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("L"));
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"002"));

    at(w, "B", u"004");
    QTest::keyClick(w.WglrGrid, Qt::Key_Space);
    ASSERT_FALSE(w.YdCombo->isHidden());
    EXPECT_EQ(w.YdCombo->count(), 3);
    EXPECT_EQ(w.YdCombo->currentText(), QStringLiteral("甲"));
    w.YdCombo->setCurrentIndex(2);
    QTest::keyClick(w.YdCombo, Qt::Key_Return);
    EXPECT_EQ(w.cell(w.rowOf("B"), u"004"), QStringLiteral("丙"));
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"002"));
    EXPECT_TRUE(w.writes.isEmpty());
    QTest::keyClick(w.WglrGrid, Qt::Key_Up);
    EXPECT_EQ(w.writes, QStringList{"B|名B|5|丙"});
}

// A figure beyond what its column holds (a whole number beyond a 32-bit
// integer) is refused at its cell, the editor open on it; left there (Esc),
// leaving the row refuses it again: nothing is written until it is mended.
TEST_F(DbGridEdit, AFigureBeyondItsColumnIsRefusedAtItsCellAndAgainAtTheRowsWrite)
{
    Zz_Settings w;
    w.show();
    at(w, "A", u"003");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("2"));
    ASSERT_TRUE(w.editorOpen());
    QTest::keyClicks(w.Ydtext, QStringLiteral("147483648"));
    ui().answer(ResultOk);
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    ASSERT_TRUE(w.editorOpen());
    EXPECT_EQ(w.Ydtext->text(), QStringLiteral("2147483648"));
    QTest::keyClick(w.Ydtext, Qt::Key_Escape);
    ui().answer(ResultOk);
    QTest::keyClick(w.WglrGrid, Qt::Key_Down);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("A"));
    EXPECT_TRUE(w.writes.isEmpty());
    ASSERT_TRUE(w.editorOpen());
    w.Ydtext->setText(QStringLiteral("2147483647"));
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(w.writes, QStringList{"A|名A|2147483647|甲"});
}

// A write the database refuses is rolled back and said; the change stays
// pending and is written by the next try. Closing then goes on.
TEST_F(DbGridEdit, RefusedWriteKeepsTheChangePendingAndClosingGoesOn)
{
    Zz_Settings w;
    w.show();
    at(w, "A", u"003");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("7"));
    w.failNextWrite = true;
    ui().answer(ResultOk);
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::saveFailedMessage()});
    EXPECT_FALSE(w.RowSaved());
    EXPECT_EQ(w.WglrGrid->Row(), w.rowOf("A"));
    EXPECT_EQ(w.cell(w.rowOf("A"), u"003"), QStringLiteral("7"));
    QTest::keyClick(w.WglrGrid, Qt::Key_Down);
    EXPECT_EQ(w.writes, QStringList{"A|名A|7|甲"});

    at(w, "B", u"003");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("8"));
    // A value its column cannot hold is said in the words for it.
    w.failNextWrite = true;
    w.failure = DbError::OutOfRange;
    ui().answer(ResultOk);
    w.close();
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.writes.size(), 1);
}

namespace {

// A window whose rows come and go: stored rows "A" and "B" (id, name,
// quantity); its writes and deletes are recorded, and the next delete may be
// made to fail as a refused database write does.
class Zz_Rows : public GridEditWindow {
public:
    Zz_Rows()
        : GridEditWindow({.windowName = QStringLiteral("Zz_Rows"), .caption = QStringLiteral("测试行"),
                          .printTitle = QStringLiteral("测试行"), .gridCode = QStringLiteral("Zz_Rows"),
                          .reportCode = QStringLiteral("Zz_Rows"), .editableRows = true})
    {
    }
    QStringList writes, deletes;
    bool failNextDelete = false;

    int rowOf(const QString &name) const { return WglrGrid->FindRow(name, -1, colOf(u"002")); }
    // Each row as "mark|name|quantity", the blank rows as "".
    QStringList rows() const
    {
        QStringList out;
        for (int r = WglrGrid->FixedRows(); r < WglrGrid->Rows(); ++r) {
            const QString row = WglrGrid->TextMatrix(r, 0) + u'|' + cell(r, u"002") + u'|' + cell(r, u"003");
            out << (row == u"||" ? QString() : row);
        }
        return out;
    }

protected:
    void loadRows(Connection &) override
    {
        for (const char *name : {"A", "B"}) {
            const int r = appendGridRow();
            WglrGrid->setTextMatrix(r, 0, QStringLiteral("*"));
            setCell(r, u"001", QStringLiteral("1") + QString::fromLatin1(name));
            setCell(r, u"002", QString::fromLatin1(name));
            setCell(r, u"003", QStringLiteral("5"));
        }
    }
    void writeRow(Connection &, int row) override { writes << cell(row, u"002") + u'|' + cell(row, u"003"); }
    void deleteRow(Connection &, int row) override
    {
        if (std::exchange(failNextDelete, false))
            throw DbError(DbError::InUse, QStringLiteral("in use"));
        deletes << cell(row, u"002");
    }
};

// A window with a totals row under its two rows.
class Zz_Totals : public GridEditWindow {
public:
    Zz_Totals()
        : GridEditWindow({.windowName = QStringLiteral("Zz_Totals"), .caption = QStringLiteral("测试合计"),
                          .printTitle = QStringLiteral("测试合计"), .gridCode = QStringLiteral("Zz_Totals"),
                          .reportCode = QStringLiteral("Zz_Totals"), .totalsRow = true})
    {
    }
    QStringList writes;

protected:
    void loadRows(Connection &) override
    {
        for (const char *amount : {"1.5", "2"}) {
            const int r = appendGridRow();
            setCell(r, u"001", QStringLiteral("部门"));
            setCell(r, u"002", QString::fromLatin1(amount));
        }
    }
    void totalsRowAdded(int row) override { setCell(row, u"001", QStringLiteral("合计")); }
    void writeRow(Connection &, int row) override { writes << cell(row, u"002"); }
};

} // namespace

class DbGridEditRows : public DbGridEdit {
protected:
    void SetUp() override
    {
        DbGridEdit::SetUp();
        auto gridRow = [&](const char *code, const QString &key, int colId, const QVariantMap &more) {
            QVariantMap v{{"Grid_Code", QString::fromLatin1(code)}, {"ColIndex", key}, {"ColId", colId}};
            for (auto it = more.begin(); it != more.end(); ++it)
                v.insert(it.key(), it.value());
            owner().insertRow("Xt_Grid", v);
        };
        // At least 1 + 2 + 1 + 1 rows; two blank rows under the data.
        gridRow("Zz_Rows", "", 0, {{"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1}, {"KeepDataRows", 2},
                                   {"AssistantRows", 1}, {"DeleteRowAsk_Flag", 1}});
        gridRow("Zz_Rows", "001", 1, {{"ColTitle1", "编号"}});
        gridRow("Zz_Rows", "002", 2, {{"ColTitle1", "名称"}, {"Edit_Flag", 1}, {"NotAllowEmpty_Type", 1},
                                      {"EmptyMessage", "名称不能为空!"}});
        gridRow("Zz_Rows", "003", 3, {{"ColTitle1", "数量"}, {"Edit_Flag", 1}, {"Text_Data_Type", 4}});
        gridRow("Zz_Totals", "", 0, {{"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1}});
        gridRow("Zz_Totals", "001", 1, {{"ColTitle1", "部门"}});
        gridRow("Zz_Totals", "002", 2, {{"ColTitle1", "金额"}, {"Edit_Flag", 1}, {"ColSum_Flag", 1}});
    }
    static void at(GridEditWindow &w, int row, const char16_t *key) { w.WglrGrid->Select(row, w.colOf(key)); }
};

// New rows are typed into the first blank row, marked as they are typed, and
// written when left; blank rows stay under the data; an emptied last row
// leaves the grid unwritten.
TEST_F(DbGridEditRows, BlankRowsTakeNewRowsAndAnEmptiedLastRowGoes)
{
    Zz_Rows w;
    w.show();
    EXPECT_EQ(w.rows(), (QStringList{"*|A|5", "*|B|5", "", ""}));
    EXPECT_EQ(w.action(QStringLiteral("sh"))->text(), QStringLiteral("删行"));
    // The second blank row puts the cursor on the first.
    at(w, 4, u"003");
    EXPECT_EQ(w.WglrGrid->Row(), 3);
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"003"));
    QTest::keyClicks(w.WglrGrid, QStringLiteral("7"));
    EXPECT_EQ(w.rows(), (QStringList{"*|A|5", "*|B|5", "*||", "", ""})) << "marked as typed, a blank row added";
    at(w, 3, u"002"); // stores; within the row nothing is written
    EXPECT_TRUE(w.writes.isEmpty());
    keys(w.WglrGrid, QStringLiteral("C"));
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_EQ(w.writes, QStringList{"C|7"});
    EXPECT_EQ(w.WglrGrid->Row(), 4);

    // The last data row emptied: it leaves the grid when the cursor leaves it.
    for (const char16_t *key : {u"002", u"003"}) {
        at(w, 3, key);
        QTest::keyClick(w.WglrGrid, Qt::Key_Space);
        w.Ydtext->clear();
        QTest::keyClick(w.Ydtext, Qt::Key_Return);
    }
    EXPECT_EQ(w.rows(), (QStringList{"*|A|5", "*|B|5", "", ""}));
    EXPECT_EQ(w.WglrGrid->Row(), 3) << "on the first blank row, where the emptied row was";
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"002"));
    EXPECT_EQ(w.writes.size(), 1);

    // Up on the first data row stores the value and the cursor stays.
    at(w, 1, u"003");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("8"));
    QTest::keyClick(w.Ydtext, Qt::Key_Up);
    EXPECT_FALSE(w.editorOpen());
    EXPECT_EQ(w.WglrGrid->Row(), 1);
    EXPECT_EQ(w.cell(1, u"003"), QStringLiteral("8"));
    EXPECT_EQ(w.PendingRow(), 1);
}

// Insert adds a row above the current one once the edit is finished: marked
// among the data (and then written, or refused for its required cells),
// blank among the blank rows; Delete asks and deletes marked rows only.
TEST_F(DbGridEditRows, InsertAndDeleteKeepTheDataTogether)
{
    Zz_Rows w;
    w.show();
    at(w, 2, u"003");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("9"));
    at(w, 2, u"002"); // stored; written when the row is left
    QTest::keyClick(w.WglrGrid, Qt::Key_Insert);
    EXPECT_EQ(w.writes, QStringList{"B|9"}) << "the edit is written before the row goes in";
    EXPECT_EQ(w.rows(), (QStringList{"*|A|5", "*||", "*|B|9", "", ""}));
    EXPECT_EQ(w.WglrGrid->Row(), 2);
    ui().answer(ResultOk);
    QTest::keyClick(w.WglrGrid, Qt::Key_Up);
    EXPECT_EQ(newMessages(), QStringList{"名称不能为空!"});
    EXPECT_EQ(w.WglrGrid->Row(), 2);
    keys(w.Ydtext, QStringLiteral("D"));
    QTest::keyClick(w.Ydtext, Qt::Key_Up);
    EXPECT_EQ(w.writes.last(), QStringLiteral("D|"));
    // Among the blank rows the count stays; on the last row nothing happens.
    at(w, 4, u"002");
    QTest::keyClick(w.WglrGrid, Qt::Key_Insert);
    EXPECT_EQ(w.rows(), (QStringList{"*|A|5", "*|D|", "*|B|9", "", ""}));
    at(w, w.WglrGrid->Rows() - 1, u"002");
    QTest::keyClick(w.WglrGrid, Qt::Key_Insert);
    EXPECT_EQ(w.rows().size(), 5);

    // A blank row is not deleted; Cancel keeps the row as it was.
    at(w, 4, u"002");
    QTest::keyClick(w.WglrGrid, Qt::Key_Delete);
    EXPECT_TRUE(newMessages().isEmpty());
    at(w, w.rowOf("A"), u"003");
    ui().answer(ResultCancel);
    QTest::keyClick(w.WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::deleteQuestion()});
    EXPECT_FALSE(w.WglrGrid->CellBackColor(w.rowOf("A"), w.colOf(u"002")).isValid());
    EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"003"));
    // A delete the database refuses keeps the row.
    w.failNextDelete = true;
    ui().answer(ResultOk, 2);
    w.runAction(QStringLiteral("sh"));
    EXPECT_EQ(newMessages(), (QStringList{GridEditWindow::deleteQuestion(), GridEditWindow::deleteFailedMessage()}));
    EXPECT_EQ(w.rows().size(), 5);
    // Deleted rows leave the grid, which keeps its least number of rows.
    for (const char *name : {"A", "D", "B"}) {
        at(w, w.rowOf(QString::fromLatin1(name)), u"002");
        ui().answer(ResultOk);
        QTest::keyClick(w.WglrGrid, Qt::Key_Delete);
    }
    EXPECT_EQ(w.deletes, (QStringList{"A", "D", "B"}));
    EXPECT_EQ(w.rows(), (QStringList{"", "", "", ""}));
}

// The totals row follows every cell that passed its check and is never edited.
TEST_F(DbGridEditRows, TheTotalsRowFollowsTheColumnsAndIsNotEdited)
{
    Zz_Totals w;
    w.show();
    const int totals = w.totalsRowIndex();
    ASSERT_EQ(totals, 3);
    EXPECT_EQ(w.cell(totals, u"001"), QStringLiteral("合计"));
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("3.5"));
    at(w, 1, u"002");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("1"));
    QTest::keyClicks(w.Ydtext, QStringLiteral("0"));
    QTest::keyClick(w.Ydtext, Qt::Key_Down);
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("12"));
    EXPECT_EQ(w.writes, QStringList{"10"});
    at(w, totals, u"002");
    QTest::keyClicks(w.WglrGrid, QStringLiteral("5"));
    QTest::keyClick(w.WglrGrid, Qt::Key_F2);
    QTest::keyClick(w.WglrGrid, Qt::Key_Return);
    EXPECT_FALSE(w.editorOpen());
    EXPECT_EQ(w.WglrGrid->Row(), totals);
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("12"));
}

// A passed cell moves the totals by its row's change, exact in decimals;
// another row written by the program since has them counted again, so the
// totals row always shows the sum of the rows above it.
TEST_F(DbGridEditRows, TheTotalsRowStaysTheSumOfTheRowsAboveIt)
{
    Zz_Totals w;
    w.show();
    const int totals = w.totalsRowIndex();
    const auto typed = [&](int row, const QString &text) {
        at(w, row, u"002");
        QTest::keyClicks(w.WglrGrid, text.left(1));
        QTest::keyClicks(w.Ydtext, text.mid(1));
        QTest::keyClick(w.Ydtext, Qt::Key_Down);
    };
    const auto sumAbove = [&] {
        Decimal sum;
        for (int r = w.WglrGrid->FixedRows(); r < totals; ++r)
            sum = sum + leadingDecimal(w.cell(r, u"002").trimmed());
        return sum.toString();
    };
    typed(1, QStringLiteral("0.1"));
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("2.1"));
    typed(2, QStringLiteral("0.2"));
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("0.3"));
    w.WglrGrid->setTextMatrix(2, w.colOf(u"002"), QStringLiteral("100"));
    typed(1, QStringLiteral("5"));
    EXPECT_EQ(w.cell(totals, u"002"), sumAbove());
    EXPECT_EQ(w.cell(totals, u"002"), QStringLiteral("105"));
}
