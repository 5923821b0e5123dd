/*
 * Drives the contract type window through its own controls against a test database: three types go
 * in, a repeated code and a repeated name are refused, and a delete is tried on a type in use and
 * on an unused one.
 */
#include "templates/CodeTableTestSupport.h"

#include "sales/contracts/ContractTypeWindow.h"

using namespace ly;

// The contract types: code and name kept unique, listed by code as text, and
// a type a contract names kept by the reference.
class DbContractTypes : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Xs_B_ContractType"), QStringLiteral("Xs_B_ContractTypeedit")});
    }
};

TEST_F(DbContractTypes, TypesAreAddedOnceAndATypeInUseStays)
{
    auto w = open<Xs_B_ContractType>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("合同类型设置"));
    addThroughWindow(*w, QStringLiteral("1"), QStringLiteral("框架合同"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    addThroughWindow(*w, QStringLiteral("10"), QStringLiteral("年度合同"));
    addThroughWindow(*w, QStringLiteral("2"), QStringLiteral("单次合同"));
    // Takes the messages of the two adds out of the way, so that the next comparison sees the
    // refusal alone.
    newMessages();
    // Text order puts 10 between 1 and 2; by number it would come last.
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("2")}));
    addThroughWindow(*w, QStringLiteral("1"), QStringLiteral("其他"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("合同类型编码重复!")});
    type(w->LrText[0], QStringLiteral("3"));
    // The blanks around the name do not make it a new one: 年度合同 is already stored under code 10.
    type(w->LrText[1], QStringLiteral(" 年度合同 "));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("合同类型名称重复!")});
    QTest::mousePress(w->QxCommand, Qt::LeftButton);
    // The refused entries, the second code 1 and code 3, have left no row.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM Xs_ContractType"), {}), QStringLiteral("3"));

    // A contract of type 1: the type stays; type 2 goes.
    conn().execute(QStringLiteral("INSERT INTO XS_ContractMain (ContractMainId, ContractCode, ContractTypeCode) "
                                  "VALUES (1, 'HT1', '1')"));
    ASSERT_TRUE(select(*w, QStringLiteral("1")));
    // Two answers, because a type in use brings two messages: the confirmation, then the refusal.
    // Type 2 below needs one.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该编码已经被使用,不能删除!")}));
    ASSERT_TRUE(select(*w, QStringLiteral("2")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("1"), QStringLiteral("10")}));
}
