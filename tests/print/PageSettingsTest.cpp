/*
 * Checks how print settings travel between the `xt_dybbcs` table, the `PageSettings` object and
 * the page setup window. The database tests load rows, save through the window's button and read
 * the result back. The others build the window from a default object and need no database.
 * Scripted responders answer the dialogs, so each answer has to be registered before the click or
 * modal call that opens its dialog.
 */
#include "core/Session.h"
#include "print/PageSettings.h"
#include "print/PageSetupWindow.h"
#include "print/PaperSetupDialog.h"
#include "PrintTestSupport.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

class DbPageSettings : public DbSessionTest {};

} // namespace

TEST_F(DbPageSettings, InstalledRowsLoadAndStoredValuesMapToTheObject)
{
    for (const char *code : {"Gy_material", "Xs_O_OrderList", "KF_StockAcc", "kf_alertsafe", "Gy_TransferWay"})
        EXPECT_TRUE(readPageSettings(conn(), QString::fromLatin1(code))) << code;
    // The values are chosen for the mapping's edges: a custom paper code without a width, a flag
    // stored as 3, a font size with a fraction and a row count above the limit.
    owner().execute(QStringLiteral("UPDATE xt_dybbcs SET papersize = 256, PaperWidth = 0, PaperHeight = 9000, paperscfx = 1, "
                                   "zdxwz = 2, sfmydy = 3, bbsjqsize = '10.5', zdmybbhs = 40000 WHERE bbbm = ?"),
                    {QStringLiteral("Gy_material")});
    const PageSettings s = loadPageSettings(conn(), QStringLiteral("Gy_material"));
    EXPECT_TRUE(s.stored);
    EXPECT_EQ(s.bbmc, QStringLiteral("物料档案"));
    EXPECT_EQ(s.setup.paper.code, 256);
    EXPECT_TRUE(s.setup.paper.customSize.isEmpty()); // width 0: the control keeps its own size
    EXPECT_TRUE(s.setup.paper.landscape);
    EXPECT_EQ(s.zdxwz, 2);
    // The column holds 3, so a stored flag counts as set when it is not zero, not only when it is
    // 1.
    EXPECT_TRUE(s.sfmydy);
    // 40000 is brought down to the upper limit on loading. A number typed into the window is
    // treated differently: there, one out of range becomes 1.
    EXPECT_EQ(s.zdmybbhs, kRowsPerPageMax);
    // Halves round to the even number: 10.5 gives 10, while 11.5 gives 12. `fontSize` keeps the
    // fraction.
    EXPECT_EQ(PageSettings::roundedFontSize(s.bbsjqsize), 10);
    EXPECT_EQ(PageSettings::roundedFontSize(QStringLiteral("11.5")), 12);
    EXPECT_EQ(PageSettings::fontSize(s.bbsjqsize), 10.5);

    // A code without a row is no error. It yields the defaults, and `stored` tells the caller that
    // nothing was found.
    const PageSettings none = loadPageSettings(conn(), QStringLiteral("No_Such_Report"));
    EXPECT_FALSE(none.stored);
    EXPECT_EQ(none.bbbtfont, QStringLiteral("宋体"));
}

TEST_F(DbPageSettings, SavingWritesEverythingButNameAndFixedColumnAndAddsAMissingRow)
{
    ScriptedResponder ui;
    // Two answers, one for the message after each of the two saves below.
    ui.answer(ResultOk, 2);
    // These values differ from what the window is given, so the checks below can tell a column
    // left alone from one written over.
    owner().execute(QStringLiteral("UPDATE xt_dybbcs SET gdsczzl = 2, PaperWidth = 5000, PaperHeight = 7000 WHERE bbbm = ?"),
                    {QStringLiteral("Gy_Customer")});
    DY_Dyymsz window(QStringLiteral("Gy_Customer"));
    window.Btztlabel->setText(QStringLiteral("黑体"));
    window.Sjzhlabel->setText(QStringLiteral("10.5"));
    window.BbhsText->setText(QStringLiteral("25"));
    window.Zdoption[1]->setChecked(true);
    window.LxscCheck->setChecked(true);
    window.BjjgVScroll->setValue(3);
    window.BxjgVScroll->setValue(5);
    // Changed only to show that the label's text is not saved: the stored name is still 客户档案
    // afterwards.
    window.BbmcLabel->setText(QStringLiteral("改名"));
    // Any code other than 256 is not custom paper, so the width of 5000 must survive this save.
    window.YmszPrinter.paper.code = 8;
    window.YmszPrinter.marginLeft = 1234;
    window.BcCommand->click();

    const PageSettings saved = loadPageSettings(conn(), QStringLiteral("Gy_Customer"));
    EXPECT_EQ(saved.bbbtfont, QStringLiteral("黑体"));
    EXPECT_EQ(saved.bbsjqsize, QStringLiteral("10.5"));
    EXPECT_EQ(saved.zdmybbhs, 25);
    EXPECT_EQ(saved.zdxwz, 1);
    EXPECT_TRUE(saved.sflxdy);
    EXPECT_EQ(saved.bjjg, 3);
    EXPECT_EQ(saved.bbbxjg, 5);
    EXPECT_EQ(saved.setup.paper.code, 8);
    EXPECT_EQ(saved.setup.marginLeft, 1234);
    EXPECT_EQ(saved.bbmc, QStringLiteral("客户档案"));
    EXPECT_EQ(saved.gdsczzl, 2);
    // Not custom paper: the stored custom size stays.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PaperWidth FROM xt_dybbcs WHERE bbbm = ?"), {QStringLiteral("Gy_Customer")}).toDouble(), 5000);

    // This code has no row yet, so saving has to insert one. With custom paper the size is written
    // too, and the report's code serves as its name.
    DY_Dyymsz fresh(QStringLiteral("Xs_New_Report"));
    fresh.YmszPrinter.paper.code = 256;
    fresh.YmszPrinter.paper.customSize = QSizeF(8000, 9000);
    fresh.BcCommand->click();
    EXPECT_EQ(ui.texts(), QStringList(2, QStringLiteral("打印设置信息保存完毕!")));
    const auto added = readPageSettings(conn(), QStringLiteral("Xs_New_Report"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->setup.paper.customSize, QSizeF(8000, 9000));
    EXPECT_EQ(added->bbmc, QStringLiteral("Xs_New_Report"));
}

TEST_F(DbPageSettings, ConfirmedChangesStayWithTheirWindowOnly)
{
    // Both windows load the same row before either is changed, so shared state between them would
    // show in the second.
    DY_Dyymsz first(QStringLiteral("Gy_Customer"));
    DY_Dyymsz second(QStringLiteral("Gy_Customer"));
    first.MydyCheck->setChecked(true);
    // This button takes the values into the window's own settings without writing to the table,
    // which the last check confirms by loading the row again.
    first.QdCommand->click();
    EXPECT_TRUE(first.settings().sfmydy);
    EXPECT_FALSE(second.settings().sfmydy);
    EXPECT_FALSE(loadPageSettings(conn(), QStringLiteral("Gy_Customer")).sfmydy);
}

TEST(PageSetupWindow, RowsPerPageFieldKeepsItsRange)
{
    DY_Dyymsz w{PageSettings{}};
    const struct {
        QString typed, shown;
        int value;
    } cases[] = {{QStringLiteral("0"), QStringLiteral("1"), 1},
                 {QString(), QStringLiteral("1"), 1},
                 {QStringLiteral("32001"), QStringLiteral("1"), 1},
                 {QStringLiteral("120"), QStringLiteral("120"), 120}};
    for (const auto &c : cases) {
        // Setting the text is enough to trigger the correction, and the scroll bar follows. 0, an
        // empty field and 32001 all become 1, so too large a number is not cut to the upper limit;
        // 120 stays.
        w.BbhsText->setText(c.typed);
        EXPECT_EQ(w.BbhsText->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(w.BbhsVScroll->value(), c.value);
    }
    // The link works the other way too: moving the scroll bar rewrites the field.
    w.BbhsVScroll->setValue(77);
    EXPECT_EQ(w.BbhsText->text(), QStringLiteral("77"));
    w.BxjgVScroll->setValue(9);
    EXPECT_EQ(w.BxjgLabel->text(), QStringLiteral("9"));
}

TEST(PageSetupWindow, CancelPutsBackTheWindowsValuesButNotThePaper)
{
    RecordingPrinters printers;
    ScriptedResponder ui;
    DY_Dyymsz w{PageSettings{}};
    // The handler runs while `showModal` below is still waiting, the only time at which the window
    // can be changed and then cancelled.
    ui.onDialog([&](QDialog &d) {
        // While shown: change font, rows, a check box, and the paper in the setup dialog.
        w.Btztlabel->setText(QStringLiteral("楷体"));
        w.BbhsText->setText(QStringLiteral("12"));
        w.TdfsCheck->setChecked(true);
        // A second responder serves the paper dialog, which opens on top of the window already
        // being handled.
        ScriptedResponder inner;
        inner.onDialog([](QDialog &setup) {
            auto &p = dynamic_cast<PaperSetupDialog &>(setup);
            // The paper list reads in Chinese, with the sizes in millimetres.
            EXPECT_EQ(p.paperCombo->itemText(p.paperCombo->findData(9)), QStringLiteral("A4  210 x 297 毫米"));
            EXPECT_EQ(p.paperCombo->itemText(p.paperCombo->findData(1)), QStringLiteral("信纸  216 x 279 毫米"));
            EXPECT_EQ(p.paperCombo->itemText(p.paperCombo->findData(20)), QStringLiteral("10 号信封  105 x 241 毫米"));
            p.paperCombo->setCurrentIndex(p.paperCombo->findData(11));
            p.landscape->setChecked(true);
            return QDialog::Accepted;
        });
        // The paper dialog is opened, filled in and accepted within this click, so the paper has
        // already changed when the cancel button is pressed on the next line.
        w.JbszCommand->click();
        w.QxCommand->click();
        // The cancel button has already ended the dialog, so its own result is passed on instead
        // of a new one.
        return d.result();
    });
    w.showModal();
    const PageSettings s = w.settings();
    EXPECT_EQ(s.bbbtfont, QStringLiteral("宋体"));
    // The 12 typed above is gone and the default of 30 is back, while the paper code 11 below
    // stays.
    EXPECT_EQ(s.zdmybbhs, 30);
    EXPECT_FALSE(s.sftdfssc);
    EXPECT_EQ(s.setup.paper.code, 11);
    EXPECT_TRUE(s.setup.paper.landscape);
    EXPECT_EQ(s.setup.marginLeft, 1000); // unchanged in the setup dialog, kept exactly
}

TEST(PageSetupWindow, FontDialogSizesShowAsText)
{
    ScriptedResponder ui;
    DY_Dyymsz w{PageSettings{}};
    ui.onDialog([](QDialog &d) {
        auto &fd = dynamic_cast<FontChoiceDialog &>(d);
        EXPECT_EQ(fd.family->currentText(), QStringLiteral("宋体"));
        EXPECT_EQ(fd.size->currentText(), QStringLiteral("9"));
        fd.family->setCurrentText(QStringLiteral("WenQuanYi Micro Hei"));
        // A size is handled as text, so 10.5 reaches the label without being rounded.
        fd.size->setCurrentText(QStringLiteral("10.5"));
        return QDialog::Accepted;
    });
    w.Bbztcommand->click();
    EXPECT_EQ(w.SjztLabel->text(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(w.Sjzhlabel->text(), QStringLiteral("10.5"));
    // A rejected font dialog must leave the label as it was.
    ui.onDialog([](QDialog &) { return QDialog::Rejected; });
    w.Btztcommand->click();
    EXPECT_EQ(w.Btztlabel->text(), QStringLiteral("宋体"));
}
