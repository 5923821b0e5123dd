/*
 * Drives the header of a new document by focus and keystrokes and checks what its fields show,
 * keep and refuse. The windows are built from the layout rows the fixture stores, and the date and
 * sell type tests type into a field and then leave it, since leaving is what runs the check. A
 * message goes to the scripted `ui`, whose answer is queued before the step that raises it. The
 * last test also runs the pass made before a save.
 */
#include "templates/DocumentWindowFixture.h"
#include "core/InputFilters.h"
#include "widgets/Twips.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace ly;

namespace {

// Leaves a field for the next one, as the operator's click would.
void leave(EntryField *from, QWidget *to)
{
    // Without the focus to lose, `from` would get no focus-out and its check would not run. A
    // failed assert ends only this helper, not the test that called it.
    ASSERT_TRUE(from->hasFocus());
    to->setFocus(Qt::MouseFocusReason);
}

} // namespace

TEST_F(DbDocumentWindow, HeaderFieldsAreLaidOutCaptionedAndOrderedFromTheLayout)
{
    TestBill &w = open(OpenMode::New);
    // The count is the highest index plus one (20 + 1), while only eight fields are stored, 0 to 4
    // and 18 to 20; an index in the gap gives null.
    ASSERT_EQ(w.fieldCount(), 21);
    EXPECT_EQ(w.headerFields()->fields().size(), 8);
    EXPECT_EQ(w.LrText(5), nullptr);

    // The caption ends 20 twips before its field and sits on the field's
    // middle, 30 twips higher.
    for (int i : {1, 3, 4}) {
        const EntryField *f = w.LrText(i);
        const QLabel *l = w.TsLabel(i);
        const FieldLayout &row = f->fieldLayout();
        EXPECT_EQ(f->geometry(), QRect(twipsToPixels(row.left), twipsToPixels(row.top),
                                       twipsToPixels(row.width), twipsToPixels(row.height)));
        EXPECT_EQ(l->text(), row.caption + u':');
        const int lw = pixelsToTwips(l->width()), lh = pixelsToTwips(l->height());
        EXPECT_EQ(l->x(), twipsToPixels(row.left - lw - 20));
        EXPECT_EQ(l->y(), twipsToPixels(row.top + (row.height - lh) / 2 - 30));
    }
    // Tab order by TabIndex: 4 (tab index 25) after the closer (20).
    QStringList order;
    QWidget *from = w.LrText(0);
    // The focus chain is a ring and starts at a field, so the loop ends even with too few fields:
    // names would repeat and the comparison below would fail.
    for (QWidget *x = from; order.size() < 8; x = x->nextInFocusChain())
        if (qobject_cast<EntryField *>(x))
            order << x->objectName();
    EXPECT_EQ(order.join(u' '), QStringLiteral("LrText_0 LrText_1 LrText_2 LrText_3 LrText_18 LrText_19 LrText_20 LrText_4"));
}

TEST_F(DbDocumentWindow, NumberFieldsKeepTheAccountSetsDigits)
{
    // The precisions are shared beyond this window, so they are put back at the end; the checks
    // between are EXPECTs, which let a failing case still reach that line.
    const NumberPrecisions saved = numberPrecisions();
    struct Case {
        int priceWidth;
        const char *typed;
        const char *kept;
    };
    // The width counts the point: at width 6 with 2 decimals "987.43" is full, so the 6 and 5 are
    // dropped before the point and the 2 and 1 after it. Sign, letter and quote are dropped as
    // typed.
    for (const Case &c : {Case{10, "98765.4321", "98765.43"}, Case{6, "98765.4321", "987.43"}, Case{10, "-5a'1", "51"}}) {
        setNumberPrecisions({{15, 2}, {12, 3}, {c.priceWidth, 2}});
        TestBill &w = open(OpenMode::New);
        EntryField *price = w.LrText(2);
        price->setFocus();
        QTest::keyClicks(price, QString::fromLatin1(c.typed));
        EXPECT_EQ(price->text(), QString::fromLatin1(c.kept)) << c.typed << " width " << c.priceWidth;
    }
    setNumberPrecisions(saved);
}

TEST_F(DbDocumentWindow, DatesAreRewrittenOrRefusedWhenTheFieldIsLeft)
{
    TestBill &w = open(OpenMode::New);
    EntryField *date = w.LrText(1);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd");
    struct Case {
        const char *typed;
        const char *shown; // nullptr: refused
    };
    for (const Case &c : {Case{"2024-2-5", "2024-02-05"}, Case{"1899-12-31", nullptr}, Case{"2024-02-30", nullptr}}) {
        // `ui` gathers the texts of all the cases, so each case looks only at those added after
        // this count.
        const qsizetype told = ui->texts().size();
        date->setFocus();
        // A refused date keeps the focus and its text, so the next case has to replace what is
        // there.
        date->selectAll();
        QTest::keyClicks(date, QString::fromLatin1(c.typed));
        if (!c.shown)
            ui->answer(ResultOk);
        leave(date, w.LrText(2));
        if (c.shown) {
            EXPECT_EQ(date->text(), QString::fromLatin1(c.shown));
            EXPECT_TRUE(date->isChecked());
        } else {
            EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("非法公历日期!(格式:") + today + u')'});
            EXPECT_TRUE(date->hasFocus());
            EXPECT_FALSE(date->isChecked());
        }
    }
}

TEST_F(DbDocumentWindow, TheLookupButtonFollowsTheFocusAndChecksRunWhenTheyAreDue)
{
    TestBill &w = open(OpenMode::New);
    EntryField *sell = w.LrText(3);
    // At a field with a lookup the one button stands at its right edge.
    sell->setFocus();
    ASSERT_FALSE(w.Ydcommand1->isHidden());
    EXPECT_EQ(w.Ydcommand1->pos(), QPoint(sell->x() + sell->width(), sell->y()));
    EXPECT_EQ(w.Ydcommand1->property("tag").toString(), QStringLiteral("3"));
    w.LrText(2)->setFocus();
    EXPECT_TRUE(w.Ydcommand1->isHidden());
    QTest::keyClick(w.LrText(2), Qt::Key_F2); // no lookup there: nothing opens
    EXPECT_TRUE(ui->dialogs().isEmpty());

    // A name or code found by the check: the name shown, the code kept.
    sell->setFocus();
    QTest::keyClicks(sell, QStringLiteral("01"));
    leave(sell, w.LrText(2));
    EXPECT_EQ(sell->text(), QStringLiteral("普通销售"));
    EXPECT_EQ(sell->tag(), QStringLiteral("01"));
    EXPECT_TRUE(w.Ydcommand1->isHidden());

    sell->setFocus();
    sell->selectAll();
    QTest::keyClicks(sell, QStringLiteral("99"));
    ui->answer(ResultOk);
    leave(sell, w.LrText(2));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此销售类型不存在!")});
    EXPECT_TRUE(sell->hasFocus());
    EXPECT_FALSE(w.Ydcommand1->isHidden());

    // The save's pass: required fields, then the fields checked on saving
    // (the sell type is checked on leaving only).
    w.setHeaderValue(3, QStringLiteral("普通销售"), QStringLiteral("01"));
    w.setHeaderValue(1, QString());
    ui->answer(ResultOk);
    EXPECT_FALSE(w.CheckHeaderForSave());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("日期不能为空!"));
    w.setHeaderValue(1, QStringLiteral("2024-04-15"));
    EXPECT_TRUE(w.CheckHeaderForSave());
    // The two are the refused "99" and the empty date; the pass that succeeded raised none.
    EXPECT_EQ(ui->messages().size(), 2);
}
