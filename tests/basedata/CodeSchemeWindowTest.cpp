#include "app/DispatchTestSupport.h"
#include "basedata/Gy_CodeScheme.h"
#include "core/CodeScheme.h"
#include "widgets/Grid.h"
#include "print/PreviewWindow.h"
#include "print/PrintOptionsDialog.h"
#include "print/PrintTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

TEST(CodeScheme, LevelsParentsAndStars)
{
    const CodeScheme s2222(QStringLiteral("2222"));
    const struct {
        const char *code;
        int level;
        const char *parent;
    } cases[] = {{"01", 1, ""}, {"0102", 2, "01"}, {"010203", 3, "0102"}, {"010", 0, ""}, {"012345678", 0, ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(s2222.levelOf(QString::fromLatin1(c.code)), c.level) << c.code;
        EXPECT_EQ(s(s2222.parentOf(QString::fromLatin1(c.code))), c.parent) << c.code;
    }
    EXPECT_EQ(s(s2222.stars()), "** ** ** **");
    EXPECT_EQ(s(CodeScheme(QStringLiteral("234")).stars()), "** *** ****");
    // A character that is not a digit adds nothing to a code's length.
    EXPECT_EQ(CodeScheme(QStringLiteral("2x3")).levelOf(QStringLiteral("01")), 1);
    EXPECT_EQ(CodeScheme(QStringLiteral("2x3")).levelOf(QStringLiteral("01234")), 3);
    EXPECT_EQ(CodeScheme().levelOf(QStringLiteral("01")), 0);
}

class DbCodeSchemeWindow : public FrameDbTest {
protected:
    void setItem(const QString &item, int maxLevel, int maxLength, const QString &scheme)
    {
        conn().execute(
            QStringLiteral("UPDATE Gy_CodeScheme SET MaxLevel = ?, MaxLength = ?, CodeScheme = ? WHERE ItemCode = ?"),
            {maxLevel, maxLength, scheme, item});
    }
    QString stored(const QString &item)
    {
        return conn().scalar(QStringLiteral("SELECT CodeScheme FROM Gy_CodeScheme WHERE ItemCode = ?"), {item}).toString();
    }
    int rowOf(Gy_CodeScheme &w, const QString &item)
    {
        return w.WglrGrid->FindRow(item, -1, w.colOf(u"001"));
    }
    // Puts the cursor on an item's scheme cell and types a new scheme into it.
    void typeScheme(Gy_CodeScheme &w, const QString &item, const QString &scheme)
    {
        const int row = rowOf(w, item);
        ASSERT_GT(row, 0) << s(item);
        w.WglrGrid->Select(row, w.colOf(u"005"));
        QTest::keyClick(w.WglrGrid, Qt::Key_Space); // opens the editor on the cell's text
        ASSERT_TRUE(w.editorOpen());
        w.Ydtext->setText(scheme); // as pasted: the column's key filter is not what is tested here
    }
};

// Every scheme edited in the grid keeps to its item's levels and length before
// it is written; the first rule broken is told and the cell reopened with the
// rejected text.
TEST_F(DbCodeSchemeWindow, SchemeIsCheckedAndWrittenWhenTheRowIsLeft)
{
    const QString levels = QStringLiteral("编码方案的级数不能大于最大级数!");
    const QString length = QStringLiteral("编码方案各级长度之和不能大于最大长度!");
    const struct {
        int maxLevel;
        int maxLength;
        const char *scheme;
        QString message; // empty: written
    } cases[] = {
        {4, 9, "2223", {}},    {4, 9, "22223", levels}, {4, 12, "2228", length}, {4, 12, "22228", levels},
        {0, 12, "2", levels},  {4, 12, "2a2", {}},      {4, 12, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        setItem(QStringLiteral("Cg_AreaSet"), c.maxLevel, c.maxLength, QStringLiteral("22"));
        Gy_CodeScheme w;
        w.show();
        ASSERT_EQ(w.Lab_OperStatus->text(), QStringLiteral("2"));
        const int row = rowOf(w, QStringLiteral("Cg_AreaSet"));
        EXPECT_EQ(s(w.cell(row, u"003")), c.maxLevel == 0 ? "" : std::to_string(c.maxLevel));
        typeScheme(w, QStringLiteral("Cg_AreaSet"), QString::fromLatin1(c.scheme));
        if (!c.message.isEmpty())
            ui_->answer(ResultOk);
        QTest::keyClick(w.Ydtext, Qt::Key_Down);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui_->texts().isEmpty()) << s(ui_->texts().join(u'|'));
            EXPECT_EQ(stored(QStringLiteral("Cg_AreaSet")), QString::fromLatin1(c.scheme));
            EXPECT_EQ(w.WglrGrid->Row(), row + 1);
            EXPECT_TRUE(w.RowSaved());
        } else {
            EXPECT_EQ(ui_->texts(), QStringList{c.message});
            EXPECT_EQ(stored(QStringLiteral("Cg_AreaSet")), QStringLiteral("22"));
            EXPECT_EQ(w.WglrGrid->Row(), row);
            EXPECT_EQ(w.WglrGrid->Col(), w.colOf(u"005"));
            ASSERT_TRUE(w.editorOpen());
            EXPECT_EQ(w.Ydtext->text(), QString::fromLatin1(c.scheme));
            // The reopened text is selected: a corrected scheme replaces it.
            QTest::keyClicks(w.Ydtext, QStringLiteral("223"));
            EXPECT_EQ(w.Ydtext->text(), QStringLiteral("223"));
            w.Ydtext->setText(QString::fromLatin1(c.scheme));
            QTest::keyClick(w.Ydtext, Qt::Key_Escape);
            // The refused value stays in the cell and keeps refusing; closing
            // with it is refused too.
            ui_->answer(ResultOk);
            w.close();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(ui_->texts().size(), 2);
            QTest::keyClick(w.Ydtext, Qt::Key_Escape);
            w.setCell(row, u"005", QString());
        }
        w.close();
        EXPECT_FALSE(w.isVisible());
        ui_.reset();
        ui_ = std::make_unique<ScriptedResponder>();
    }
}

// Ctrl+P takes the print button's path: the open edit is stored, checked and
// written before the print options dialog opens, and a refused edit prints
// nothing. The preview carries the window's print title.
TEST_F(DbCodeSchemeWindow, PrintingFinishesTheOpenEditFirst)
{
    test::RecordingPrinters printers;
    setItem(QStringLiteral("Gy_Depar"), 4, 9, QStringLiteral("22"));
    Gy_CodeScheme w;
    w.show();

    typeScheme(w, QStringLiteral("Gy_Depar"), QStringLiteral("22222"));
    ui_->answer(ResultOk);
    QTest::keyClick(w.Ydtext, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("编码方案的级数不能大于最大级数!")});
    EXPECT_TRUE(ui_->dialogs().isEmpty());
    ASSERT_TRUE(w.editorOpen());

    w.Ydtext->setText(QStringLiteral("333"));
    QString writtenBeforeDialog;
    ui_->onDialog([&](QDialog &d) {
        EXPECT_NE(dynamic_cast<DY_DytsFrm *>(&d), nullptr);
        writtenBeforeDialog = stored(QStringLiteral("Gy_Depar"));
        return int(QDialog::Rejected);
    });
    QTest::keyClick(w.Ydtext, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(writtenBeforeDialog, QStringLiteral("333"));
    EXPECT_FALSE(w.editorOpen());
    EXPECT_TRUE(printers.jobs.isEmpty());

    QStringList texts;
    ui_->onDialog([&](QDialog &d) {
        texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    w.action(QStringLiteral("yl"))->trigger();
    EXPECT_TRUE(texts.contains(QStringLiteral("系统编码方案设置")));
    EXPECT_TRUE(texts.contains(QStringLiteral("333")));
}
