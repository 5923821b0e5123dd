/*
 * Drives one code table window through adding, refusing duplicates and deleting, and checks the
 * messages and the codes left. The single test is one running sequence: types 01 and 02, saved
 * first, are what the later refusals and deletions work on.
 */
#include "templates/CodeTableTestSupport.h"

#include "sales/reports/ReceiptReport.h"

#include <QAction>

using namespace ly;

// The receipt types: added, refused twice, and kept while a receipt names one.
class DbReceiptTypes : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Xs_B_ReturnMoneyType"), QStringLiteral("Xs_B_ReturnMoneyTypeEdit")});
    }
};

TEST_F(DbReceiptTypes, TypesAreAddedOnceAndATypeInUseStays)
{
    auto w = open<Xs_B_ReturnMoneyType>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("回款类型设置"));
    addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("货款"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    addThroughWindow(*w, QStringLiteral("02"), QStringLiteral("预收款"));
    // Takes out the message of saving 02, so that the next comparison sees the refusal of the
    // second 01 alone.
    newMessages();
    addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("订金"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("回款类型编码重复!")});
    // Code 03 is free, so the refusal can only come from the name, which 01 already has.
    type(w->LrText[0], QStringLiteral("03"));
    type(w->LrText[1], QStringLiteral("货款"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("回款类型名称重复!")});
    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));

    // A receipt of type 01: the type stays.
    conn().execute(QStringLiteral("INSERT INTO Xs_ReturnMoney (ReturnMoneyID, ReturnMoneyCode, RmtCode) VALUES (1, 'HK1', '01')"));
    ASSERT_TRUE(select(*w, QStringLiteral("01")));
    // Two answers: one for the question whether to delete, one for the refusal after it. Type 02,
    // named by no receipt, needs just the first.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该编码已经被使用,不能删除!")}));
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(codes(*w), QStringList{QStringLiteral("01")});
}
