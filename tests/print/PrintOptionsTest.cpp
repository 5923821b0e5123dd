/*
 * Drives the print options dialog and the preview window through their own controls, without
 * showing either. Recording printers stand in for real ones, so what a choice of range, parity and
 * copies leads to can be read from the recorded jobs. The preview tests check that scroll bar,
 * buttons, page label and zoom list keep in step however the page or zoom is changed.
 */
#include "print/PreviewWindow.h"
#include "print/PageView.h"
#include "print/PrintOptionsDialog.h"
#include "PrintTestSupport.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;
using Job = RecordingPrinters::Job;

namespace {

// The pages are empty: these tests depend only on how many there are.
PageDocument pages(int n)
{
    PageDocument d;
    d.pages.resize(n);
    return d;
}

} // namespace

TEST(PrintOptions, OpensWithItsDefaults)
{
    RecordingPrinters printers;
    const PageDocument doc = pages(5);
    DY_DytsFrm dlg(doc, 2, QStringLiteral("Epson LQ"), nullptr);
    EXPECT_EQ(dlg.DyjCombo->currentText(), QStringLiteral("Epson LQ"));
    EXPECT_TRUE(dlg.OutputOption[0]->isChecked());
    EXPECT_TRUE(dlg.DyfwOption[0]->isChecked());
    // The first page field can be edited only while the from-to range is chosen, as the check
    // after choosing option 2 shows.
    EXPECT_FALSE(dlg.DyqsyText->isEnabled());
    EXPECT_EQ(dlg.DyzzyText->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.JoyCombo->currentText(), QStringLiteral("所选页面"));
    EXPECT_EQ(dlg.ZysLabel->text(), QStringLiteral("报表共5页"));
    EXPECT_EQ(dlg.KbfsLabel->text(), QStringLiteral("1"));
    dlg.DyfwOption[2]->setChecked(true);
    EXPECT_TRUE(dlg.DyqsyText->isEnabled());
    // An emptied field falls back to 1 at once, so it never stays without a number.
    dlg.DyqsyText->setText(QString());
    EXPECT_EQ(dlg.DyqsyText->text(), QStringLiteral("1"));
}

TEST(PrintOptions, RangesParityAndCopiesReachThePrinter)
{
    struct Case {
        int range;      // 0 all, 1 current page, 2 from-to
        QString from, to;
        int parity;     // 0 every page, 1 odd, 2 even
        int copies;
        QVector<Job> jobs;
    };
    const QString hp = QStringLiteral("HP LaserJet");
    // A job lists printer, first page, last page, copies and the document's page count, then the
    // parity if there is one. For the range 1 to 5 with even pages the job is narrowed to 2 to 4,
    // the first and last pages that will print. The current page is 3, so asking for even pages
    // leaves no job at all.
    const Case cases[] = {
        {0, {}, {}, 0, 1, {{hp, 1, 5, 1, 5}}},
        {1, {}, {}, 0, 2, {{hp, 3, 3, 2, 5}}},
        {1, {}, {}, 1, 1, {{hp, 3, 3, 1, 5, PageParity::Odd}}},
        {1, {}, {}, 2, 1, {}}, // the current page is odd
        // odd or even pages are one job (on the PDF printer, one file)
        {2, QStringLiteral("1"), QStringLiteral("5"), 1, 3, {{hp, 1, 5, 3, 5, PageParity::Odd}}},
        {2, QStringLiteral("1"), QStringLiteral("5"), 2, 1, {{hp, 2, 4, 1, 5, PageParity::Even}}},
    };
    for (const Case &c : cases) {
        // A new recorder for each case, so that the jobs compared are its own.
        RecordingPrinters printers;
        const PageDocument doc = pages(5);
        DY_DytsFrm dlg(doc, 3, hp, nullptr);
        dlg.DyfwOption[c.range]->setChecked(true);
        // The two fields are filled in only for this range; the other cases leave them at their
        // defaults.
        if (c.range == 2) {
            dlg.DyqsyText->setText(c.from);
            dlg.DyzzyText->setText(c.to);
        }
        dlg.JoyCombo->setCurrentIndex(c.parity);
        dlg.KbfsVScroll->setValue(c.copies);
        // True also for the case that prints nothing: having no page to print is not a refusal.
        EXPECT_TRUE(dlg.Output_Printer());
        EXPECT_EQ(printers.jobs, c.jobs) << c.range << " " << c.parity;
    }
    // Even pages of a one-page document: nothing printed, the dialog closes.
    RecordingPrinters printers;
    const PageDocument one = pages(1);
    DY_DytsFrm dlg(one, 1, hp, nullptr);
    dlg.JoyCombo->setCurrentIndex(2);
    EXPECT_TRUE(dlg.Output_Printer());
    EXPECT_TRUE(printers.jobs.isEmpty());
}

TEST(PrintOptions, PageRangeRefusals)
{
    struct Case {
        QString from, to, message;
    };
    // The order of the checks matters for 9 to 6 in a document of 5 pages. It is also back to
    // front, but the message is the one about the total. An end of "x" gets the same message as an
    // end before the start.
    const Case cases[] = {
        {QStringLiteral("9"), QStringLiteral("6"), QStringLiteral("指定页码必须小于等于总页数!")},
        {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("打印终止页必须大于等于起始页!")},
        {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("打印终止页必须大于等于起始页!")},
    };
    for (const Case &c : cases) {
        RecordingPrinters printers;
        ScriptedResponder ui;
        // One answer, for the single message a refusal may show.
        ui.answer(ResultOk);
        const PageDocument doc = pages(5);
        DY_DytsFrm dlg(doc, 1, QString(), nullptr);
        dlg.DyfwOption[2]->setChecked(true);
        dlg.DyqsyText->setText(c.from);
        dlg.DyzzyText->setText(c.to);
        // False tells the caller that the range was refused, and no job may have been sent by
        // then.
        EXPECT_FALSE(dlg.Output_Printer());
        EXPECT_EQ(ui.texts(), QStringList{c.message});
        EXPECT_EQ(ui.messages().first().icon, IconStop);
        EXPECT_TRUE(printers.jobs.isEmpty());
    }
}

// A report's sheets stamped with page and band ("第1-2页") are told by that
// number in the toolbar as they are paged; the count counts the sheets.
TEST(PreviewWindow, APageStampedWithItsNumberIsToldByIt)
{
    DY_Tybbyldy w;
    PageDocument doc = pages(3);
    doc.pages[0].number = QStringLiteral("1-1");
    doc.pages[1].number = QStringLiteral("1-2");
    doc.pages[2].number = QStringLiteral("2-1");
    w.setDocument(doc, QStringLiteral("HP"));
    EXPECT_EQ(w.Dqyh->text(), QStringLiteral("1-1"));
    EXPECT_EQ(w.Gjyh->text(), QStringLiteral("(共计:3页)"));
    w.actNext->trigger();
    EXPECT_EQ(w.Dqyh->text(), QStringLiteral("1-2"));
    // The scroll bar counts sheets from 1, whatever is stamped on them: position 3 is the third
    // sheet, stamped 2-1.
    w.PageHScroll->setValue(3);
    EXPECT_EQ(w.Dqyh->text(), QStringLiteral("2-1"));
}

TEST(PreviewWindow, PagingAndZoom)
{
    DY_Tybbyldy w;
    w.setDocument(pages(3), QStringLiteral("HP"));
    // Pages without a stamped number are told by their position.
    EXPECT_EQ(w.Dqyh->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Gjyh->text(), QStringLiteral("(共计:3页)"));
    EXPECT_FALSE(w.actPrevious->isEnabled());
    EXPECT_TRUE(w.actNext->isEnabled());
    w.actNext->trigger();
    w.actNext->trigger();
    EXPECT_EQ(w.currentPage(), 3);
    // The buttons move the scroll bar as well, and setting the scroll bar below moves the page, so
    // both ways lead to the same state.
    EXPECT_EQ(w.PageHScroll->value(), 3);
    EXPECT_EQ(w.Dqyh->text(), QStringLiteral("3"));
    EXPECT_FALSE(w.actNext->isEnabled());
    w.actNext->trigger(); // nothing beyond the last page
    EXPECT_EQ(w.currentPage(), 3);
    w.PageHScroll->setValue(1);
    EXPECT_FALSE(w.actPrevious->isEnabled());
    EXPECT_TRUE(w.actNext->isEnabled());
    EXPECT_EQ(w.currentPage(), 1);

    // The list starts on "整页"; a click on the page goes to 100% and back to
    // the last fitted mode, never to a percentage chosen in between.
    EXPECT_EQ(w.Xsbl->currentText(), QStringLiteral("整页"));
    EXPECT_EQ(w.Xsbl->count(), 11);
    // A fitted mode and then a percentage, so that the clicks below can show which of the two is
    // remembered.
    w.Xsbl->setCurrentText(QStringLiteral("页宽"));
    w.Xsbl->setCurrentText(QStringLiteral("75%"));
    EXPECT_EQ(w.Tydy->zoom(), 75);
    // The signal is sent directly, as a click on the page would send it. The first takes 75% to
    // 100%, the second goes back to page width and skips the 75%.
    emit w.Tydy->clicked();
    EXPECT_EQ(w.Tydy->zoom(), 100);
    EXPECT_EQ(w.Xsbl->currentText(), QStringLiteral("100%"));
    emit w.Tydy->clicked();
    EXPECT_EQ(w.Tydy->zoomMode(), PageView::ZoomPageWidth);
    EXPECT_EQ(w.Xsbl->currentText(), QStringLiteral("页宽"));

    // With one page, the first is also the last, so both buttons are off from the start.
    DY_Tybbyldy single;
    single.setDocument(pages(1), QStringLiteral("HP"));
    EXPECT_FALSE(single.actPrevious->isEnabled());
    EXPECT_FALSE(single.actNext->isEnabled());
    EXPECT_EQ(single.Gjyh->text(), QStringLiteral("(共计:1页)"));
}
