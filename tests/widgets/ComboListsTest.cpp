/*
 * Checks how combo boxes are filled and how a stored document design is applied to a window. The
 * period list is computed from its arguments alone, while the other tests write rows through
 * owner() and let FillComboList and LoadBillDesign read them through conn(). One combo box is
 * refilled several times within a test, so its item counts also show that earlier items are gone.
 */
#include "widgets/BillDesign.h"
#include "widgets/ComboLists.h"
#include "support/DbTest.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ly;

TEST(PeriodCombo, TwelvePeriodsOfTheYearWithTheGivenOneShown)
{
    QComboBox list;
    // A leftover item: were the list not cleared first, the count below would be 13.
    list.addItem(QStringLiteral("old"));
    FillPeriodCombo(list, 2024, 3);
    ASSERT_EQ(list.count(), 12);
    EXPECT_EQ(list.itemText(0), QStringLiteral("2024.01"));
    EXPECT_EQ(list.itemText(11), QStringLiteral("2024.12"));
    EXPECT_EQ(list.currentText(), QStringLiteral("2024.03"));
    // The year is padded to four digits, so 999 reads 0999, and period 12 is the last item.
    FillPeriodCombo(list, 999, 12);
    EXPECT_EQ(list.currentText(), QStringLiteral("0999.12"));
}

class DbComboLists : public DbTest {
protected:
    // Adds one row of a list. The index, not the order of insertion, decides the item's place.
    void item(const QString &code, int index, const QString &content)
    {
        owner().insertRow(QStringLiteral("Xt_ComboList"), {{QStringLiteral("combo_code"), code},
                                                           {QStringLiteral("item_index"), index},
                                                           {QStringLiteral("item_content"), content}});
    }
    // Collects the texts from top to bottom, so that one comparison covers number, order and
    // duplicates.
    static QStringList items(const QComboBox &list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.itemText(i);
        return out;
    }
};

TEST_F(DbComboLists, ItemsInOrderAndTheLastEqualItemShown)
{
    // Inserted as 2, 1, 3 to tell sorting by index from insertion order. The blanks around this B
    // are stored, yet the item reads "B".
    item(QStringLiteral("L"), 2, QStringLiteral(" B "));
    item(QStringLiteral("L"), 1, QStringLiteral("A"));
    item(QStringLiteral("L"), 3, QStringLiteral("B"));
    // Belongs to another list and must not turn up among the items of L.
    item(QStringLiteral("M"), 1, QStringLiteral("X"));
    QComboBox list;

    // The list code is trimmed before the search, so " L " finds the rows of L.
    FillComboList(conn(), list, QStringLiteral(" L "), QStringLiteral("B"), false);
    EXPECT_EQ(items(list), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")}));
    // B stands at positions 1 and 2, and the later one is shown.
    EXPECT_EQ(list.currentIndex(), 2);

    struct Case {
        const char *select;
        bool blankFirst;
        int shown;
    };
    // With the blank item first the list is " ", A, B, B, which puts A at position 1. Without it,
    // A is at 0.
    const Case cases[] = {
        {"", true, 0},     // the blank item's trimmed text is empty
        {"Z", true, 0},    // not among them: the first item
        {"Z", false, 0},
        {"A ", false, 0},  // the text to select is not trimmed
        {"A", true, 1},
    };
    for (const Case &c : cases) {
        FillComboList(conn(), list, QStringLiteral("L"), QString::fromUtf8(c.select), c.blankFirst);
        // Three rows belong to L, and the blank item makes a fourth.
        EXPECT_EQ(list.count(), c.blankFirst ? 4 : 3);
        EXPECT_EQ(list.currentIndex(), c.shown) << c.select;
    }

    FillComboList(conn(), list, QStringLiteral("none"), QString(), true);
    // The blank item is a single space, not an empty string, and is added even when the list has
    // no rows.
    EXPECT_EQ(items(list), QStringList{QStringLiteral(" ")});
    EXPECT_EQ(list.currentIndex(), 0);
    FillComboList(conn(), list, QStringLiteral("none"), QString(), false);
    // With neither rows nor a blank item nothing can be selected, and the current text is empty.
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentText(), QString());
}

TEST_F(DbComboLists, DocumentDesignSizesTheWindowAndHandsBackItsCodes)
{
    // The installation's own design of the sales order gives way to the test's.
    owner().execute(QStringLiteral("DELETE FROM xt_BillDesign WHERE BillCode = '1401'"));
    // Sizes are stored in twips, and some texts carry outer blanks that the loader has to take
    // off.
    owner().insertRow(QStringLiteral("xt_BillDesign"), {{QStringLiteral("BillCode"), QStringLiteral("1401")},
                                                        {QStringLiteral("FormHeight"), 6000},
                                                        {QStringLiteral("FormWidth"), 9000},
                                                        {QStringLiteral("BillName"), QStringLiteral("销售订单  ")},
                                                        {QStringLiteral("BillTitle"), QStringLiteral(" 销 售 订 单")},
                                                        {QStringLiteral("Text_Group_Code"), QStringLiteral("Xs_O_Order")},
                                                        {QStringLiteral("Grid_Code"), QStringLiteral("Xs_O_OrderGrid")},
                                                        {QStringLiteral("Print_Code"), QStringLiteral("Xs_O_OrderPrint")}});
    QWidget window;
    // The title and size start out different from the design's, so the checks below prove that
    // both were set.
    window.setWindowTitle(QStringLiteral("design"));
    window.resize(100, 80);
    const BillDesignInfo d = LoadBillDesign(conn(), QStringLiteral(" 1401 "), window);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.billName, QStringLiteral("销售订单"));
    // Only the outer blank goes; those between the characters are part of the title.
    EXPECT_EQ(d.billTitle, QStringLiteral("销 售 订 单"));
    EXPECT_EQ(d.textGroupCode, QStringLiteral("Xs_O_Order"));
    EXPECT_EQ(d.gridCode, QStringLiteral("Xs_O_OrderGrid"));
    EXPECT_EQ(d.printCode, QStringLiteral("Xs_O_OrderPrint"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("销售订单"));
    // At 15 twips to the pixel, 9000 gives a width of 600 and 6000 a height of 400.
    EXPECT_EQ(window.size(), QSize(600, 400));

    // An unknown code is reported by found and empty texts, not by an exception, and the window
    // keeps the title of the earlier load.
    const BillDesignInfo none = LoadBillDesign(conn(), QStringLiteral("9999"), window);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.billName.isEmpty() && none.textGroupCode.isEmpty() && none.gridCode.isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("销售订单"));
}
