#include "templates/CodeTableTestSupport.h"

#include "sales/settings/SellTypeWindow.h"

using namespace ly;

// The sell types: codes and names kept unique by the table's keys, a change
// of a type deleted meanwhile refused, a type a document header names kept by
// the reference.
class DbSellTypes : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Xs_B_SellType"), kRightSellTypeEdit});
    }
    QString sellTypes() { return valueOf(QStringLiteral("SELECT COUNT(*) FROM Xs_SellType"), {}); }
};

TEST_F(DbSellTypes, AddsAreRefusedByTheKeysInTheirOrder)
{
    auto w = open<Xs_B_SellType>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("销售类型设置"));
    addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("普通销售"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    const struct {
        const char *code, *name, *message;
    } cases[] = {
        {" 01 ", "出口销售", "销售类型编码重复!"}, // blanks trimmed; the code is looked at before the name
        {"01", "普通销售", "销售类型编码重复!"},
        {"02", " 普通销售", "销售类型名称重复!"},
        {"02", "出口销售", "保存完毕!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        addThroughWindow(*w, QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_EQ(focusedField(*w), 0);

    // A type renamed to its own name with a new remark saves without a word.
    w->CancelEdit();
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    press(*w, "xg");
    type(w->LrText[2], QStringLiteral("外销"));
    save(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(cell(*w, QStringLiteral("02"), "003"), QStringLiteral("外销"));
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    // Renamed to the other type's name: refused.
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    press(*w, "xg");
    type(w->LrText[1], QStringLiteral("普通销售"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("销售类型名称重复!")});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT SellTypeName FROM Xs_SellType WHERE SellTypeCode = '02'"), {}),
              QStringLiteral("出口销售"));
}

TEST_F(DbSellTypes, AVanishedTypeAndATypeInUseAreTold)
{
    for (const char *code : {"01", "02", "03"})
        conn().insertRow(QStringLiteral("Xs_SellType"), {{QStringLiteral("SellTypeCode"), QString::fromLatin1(code)},
                                                         {QStringLiteral("SellTypeName"), QStringLiteral("类型") + QString::fromLatin1(code)}});
    auto w = open<Xs_B_SellType>();
    // Changed while another workstation deletes it: nothing is written.
    ASSERT_TRUE(select(*w, QStringLiteral("03")));
    press(*w, "xg");
    type(w->LrText[1], QStringLiteral("新名"));
    conn().execute(QStringLiteral("DELETE FROM Xs_SellType WHERE SellTypeCode = '03'"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
    EXPECT_EQ(sellTypes(), QStringLiteral("2"));
    w->CancelEdit();

    // Named by a delivery and by an invoice header: the references keep them.
    conn().execute(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainId, ConsignCode, ConsignDate, "
                                  "SellTypeCode) VALUES (1, 'FH1', '2026-01-05', '01')"));
    conn().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainId, InvoiceCode, InvoiceDate, "
                                  "SellTypeCode) VALUES (1, 'FP1', '2026-01-05', '02')"));
    for (const char *code : {"01", "02"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(select(*w, QString::fromLatin1(code)));
        ui().answer(ResultOk, 2);
        press(*w, "sc");
        EXPECT_EQ(newMessages(),
                  (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该编码已经被使用,不能删除!")}));
    }
    EXPECT_EQ(sellTypes(), QStringLiteral("2"));
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}));
    conn().execute(QStringLiteral("DELETE FROM Xs_InvoiceBillMain"));
    ASSERT_TRUE(select(*w, QStringLiteral("02")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(sellTypes(), QStringLiteral("1"));
}
