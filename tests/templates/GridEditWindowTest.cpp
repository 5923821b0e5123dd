#include "templates/CodeTableTestSupport.h"
#include "templates/GridEditWindow.h"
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
            throw DbError(DbError::OutOfRange, QStringLiteral("value too long"));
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
            conn().insertRow("Xt_Grid", v);
        };
        gridRow("", 0, {{"BeginCol", 1}, {"FixRows", 1}, {"FixCols", 1}});
        gridRow("001", 1, {{"ColTitle1", "编码"}});
        gridRow("002", 2, {{"ColTitle1", "名称"}, {"Edit_Flag", 1}, {"NotAllowEmpty_Type", 1}, {"EmptyMessage", "名称不能为空!"}});
        gridRow("003", 3, {{"ColTitle1", "数量"}, {"Edit_Flag", 1}, {"Text_Data_Type", 4}, {"Zero_Empty_Flag", 1}});
        gridRow("004", 4, {{"ColTitle1", "类别"}, {"Edit_Flag", 1}, {"Combo_Flag", 1}, {"Combo_Code", "Zz_Kind"}});
        gridRow("005", 5, {{"ColTitle1", "隐藏"}, {"Edit_Flag", 1}, {"ColHidden", 1}});
        int i = 0;
        for (const char *item : {"甲", "乙", "丙"})
            conn().insertRow("Xt_ComboList", {{"combo_code", "Zz_Kind"}, {"item_index", ++i}, {"item_content", QString::fromUtf8(item)}});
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
    w.failNextWrite = true;
    ui().answer(ResultOk);
    w.close();
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::saveFailedMessage()});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.writes.size(), 1);
}
