#include "templates/CodeTableTestSupport.h"

#include "purchasing/settings/PurchaseTypeWindows.h"
#include "core/Rights.h"

#include <QTabWidget>

using namespace ly;

namespace {

// What differs between the three windows, as a row of the table the cases run on.
struct TypeTable {
    const char *name;
    std::function<std::unique_ptr<CodeTableWindow>()> open;
    QString table, codeColumn, entity;
    QString editRight;
    // Makes the type of this code one a document names.
    QString useSql;
};

std::vector<TypeTable> typeTables()
{
    return {
        {"purchase types", [] { return std::make_unique<Cg_PurTypeSet>(); }, QStringLiteral("Cg_PurType"),
         QStringLiteral("PurTypeCode"), QStringLiteral("采购类型"), kRightPurTypeEdit,
         // The invoice's reference is the one this issue adds; the notices had theirs.
         QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, PurTypeCode) "
                        "VALUES (1, 'IV1', '2024-04-01', ?)")},
        {"order types", [] { return std::make_unique<Cg_OrderTypeSet>(); }, QStringLiteral("Cg_OrderType"),
         QStringLiteral("OrderTypeCode"), QStringLiteral("订单类型"), kRightOrderTypeEdit,
         QStringLiteral("INSERT INTO Cg_OrderFormMain (OrderFormMainID, OrderFormNum, OrderFormDate, OrderTypeCode) "
                        "VALUES (1, 'PO1', '2024-04-01', ?)")},
        {"invoice types", [] { return std::make_unique<Cg_InvoiceTypeSet>(); }, QStringLiteral("Cg_InvoiceType"),
         QStringLiteral("InvoiceCode"), QStringLiteral("发票类型"), kRightInvoiceTypeEdit,
         QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, InvoiceCode) "
                        "VALUES (1, 'IV1', '2024-04-01', ?)")},
    };
}

} // namespace

class DbPurchaseTypes : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        conn().execute(QStringLiteral("INSERT INTO Gy_InOutClass (InOutClassCode, InOutClassName, inoutflag) "
                                      "VALUES ('101', '采购入库', 1), ('201', '销售出库', 0)"));
    }
    std::unique_ptr<CodeTableWindow> openTable(const TypeTable &t)
    {
        auto w = t.open();
        w->show();
        EXPECT_TRUE(w->isLoaded()) << t.name;
        return w;
    }
    void grantAll()
    {
        QStringList rights;
        for (const TypeTable &t : typeTables())
            rights << t.editRight;
        grant(rights);
    }
};

// Code and name are unique in each table; a type a document names stays,
// one nobody names goes.
TEST_F(DbPurchaseTypes, DuplicatesAreToldAndATypeInUseStays)
{
    grantAll();
    for (const TypeTable &t : typeTables()) {
        SCOPED_TRACE(t.name);
        auto w = openTable(t);
        addThroughWindow(*w, QStringLiteral("02"), QStringLiteral("乙"));
        addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("甲"));
        EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("保存完毕!"), QStringLiteral("保存完毕!")}));
        EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));

        addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("丙"));
        EXPECT_EQ(newMessages(), QStringList{t.entity + QStringLiteral("编码重复!")});
        addThroughWindow(*w, QStringLiteral("03"), QStringLiteral(" 甲 "));
        EXPECT_EQ(newMessages(), QStringList{t.entity + QStringLiteral("名称重复!")});
        QTest::mousePress(w->QxCommand, Qt::LeftButton);

        // Renaming to the other type's name is refused; keeping its own passes.
        ASSERT_TRUE(select(*w, QStringLiteral("02")));
        press(*w, "xg");
        EXPECT_FALSE(w->LrText[0]->isEnabled());
        type(w->LrText[1], QStringLiteral("甲"));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{t.entity + QStringLiteral("名称重复!")});
        type(w->LrText[1], QStringLiteral("乙"));
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{});
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

        conn().execute(t.useSql, {QStringLiteral("01")});
        ASSERT_TRUE(select(*w, QStringLiteral("01")));
        ui().answer(ResultOk, 2);
        press(*w, "sc");
        EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"),
                                              QStringLiteral("该") + t.entity + QStringLiteral("已经被使用,不能删除!")}));
        ASSERT_TRUE(select(*w, QStringLiteral("02")));
        ui().answer(ResultOk);
        press(*w, "sc");
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("请确认是否删除当前记录?")});
        EXPECT_EQ(codes(*w), QStringList{QStringLiteral("01")});
        EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.table), {}), QStringLiteral("1"));
        w->close();
        conn().execute(QStringLiteral("DELETE FROM Cg_InvoiceMain"));
        conn().execute(QStringLiteral("DELETE FROM Cg_OrderFormMain"));
    }
}

// A type another workstation deleted: found when its change starts, and when
// it goes while the change is open the save writes nothing back.
TEST_F(DbPurchaseTypes, ARowDeletedMeanwhileIsToldAndNotWritten)
{
    grantAll();
    for (const TypeTable &t : typeTables()) {
        SCOPED_TRACE(t.name);
        auto w = openTable(t);
        addThroughWindow(*w, QStringLiteral("01"), QStringLiteral("甲"));
        addThroughWindow(*w, QStringLiteral("02"), QStringLiteral("乙"));
        QTest::mousePress(w->QxCommand, Qt::LeftButton);
        newMessages();

        ASSERT_TRUE(select(*w, QStringLiteral("01")));
        press(*w, "xg");
        conn().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = '01'").arg(t.table, t.codeColumn));
        type(w->LrText[1], QStringLiteral("甲改"));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
        EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.table), {}), QStringLiteral("1"));

        conn().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = '02'").arg(t.table, t.codeColumn));
        ASSERT_TRUE(select(*w, QStringLiteral("02")));
        ui().answer(ResultOk);
        press(*w, "xg");
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
        w->close();
    }
}

// The category is looked up among the receipt categories and saved by its
// code; the list and the shown row give its name.
TEST_F(DbPurchaseTypes, APurchaseTypeKeepsItsReceiptCategoryByCode)
{
    grant({kRightPurTypeEdit});
    Cg_PurTypeSet w;
    w.show();
    press(w, "zj");
    type(w.LrText[0], QStringLiteral("01"));
    type(w.LrText[1], QStringLiteral("普通采购"));
    type(w.LrText[Cg_PurTypeSet::Category], QStringLiteral("201")); // an issue category
    ui().answer(ResultOk);
    save(w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此入库类别不存在!")});
    type(w.LrText[Cg_PurTypeSet::Category], QStringLiteral("采购入库"));
    ui().answer(ResultOk);
    save(w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT InOutClassCode FROM Cg_PurType WHERE PurTypeCode = '01'"), {}),
              QStringLiteral("101"));
    EXPECT_EQ(cell(w, QStringLiteral("01"), "003"), QStringLiteral("采购入库"));

    // A type without a category is listed and read back too.
    addThroughWindow(w, QStringLiteral("02"), QStringLiteral("紧急采购"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    EXPECT_TRUE(valueOf(QStringLiteral("SELECT InOutClassCode FROM Cg_PurType WHERE PurTypeCode = '02'"), {}).isEmpty());
    QTest::mousePress(w.QxCommand, Qt::LeftButton);
    ASSERT_TRUE(select(w, QStringLiteral("01")));
    press(w, "xg");
    EXPECT_EQ(w.LrText[Cg_PurTypeSet::Category]->text(), QStringLiteral("采购入库"));
    EXPECT_EQ(w.LrText[Cg_PurTypeSet::Category]->tag(), QStringLiteral("101"));
    EXPECT_EQ(cell(w, QStringLiteral("02"), "003"), QString());

    // Emptied in a change, the category goes: none is kept as NULL.
    type(w.LrText[Cg_PurTypeSet::Category], QString());
    save(w);
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM Cg_PurType WHERE InOutClassCode IS NULL"), {}),
              QStringLiteral("2"));
    EXPECT_EQ(cell(w, QStringLiteral("01"), "003"), QString());
}

// Without the edit right a change says so and opens nothing; the invoice
// types' delete without a selected row says nothing at all, the order
// types' still tells the refusal.
TEST_F(DbPurchaseTypes, RefusedRightsAndEmptyTables)
{
    grant({});
    const QString refused = rightRefusedMessage();
    Cg_OrderTypeSet orders;
    orders.show();
    ui().answer(ResultOk);
    press(orders, "sc");
    EXPECT_EQ(newMessages(), QStringList{refused});
    Cg_InvoiceTypeSet invoices;
    invoices.show();
    press(invoices, "sc");
    EXPECT_EQ(newMessages(), QStringList{});

    conn().execute(QStringLiteral("INSERT INTO Cg_PurType (PurTypeCode, PurTypeName) VALUES ('01', '普通采购')"));
    Cg_PurTypeSet types;
    types.show();
    ASSERT_TRUE(select(types, QStringLiteral("01")));
    ui().answer(ResultOk);
    press(types, "xg");
    EXPECT_EQ(newMessages(), QStringList{refused});
    EXPECT_EQ(types.EditState, CodeTableWindow::Browse);
    EXPECT_EQ(types.StTab->currentIndex(), 0);
}

// Enter moves on through the fields; on 保存 it saves in the purchase and
// invoice type windows and moves on to 取消 in the order type window.
TEST_F(DbPurchaseTypes, EnterMovesThroughTheFieldsToSave)
{
    grantAll();
    for (const TypeTable &t : typeTables()) {
        SCOPED_TRACE(t.name);
        auto w = openTable(t);
        press(*w, "zj");
        type(w->LrText[0], QStringLiteral("01"));
        QTest::keyClick(w->LrText[0], Qt::Key_Return);
        EXPECT_EQ(focusedField(*w), 1);
        type(w->LrText[1], QStringLiteral("甲"));
        QTest::keyClick(w->LrText[1], Qt::Key_Return);
        if (w->LrText.size() > 2) {
            EXPECT_EQ(focusedField(*w), 2);
            QTest::keyClick(w->LrText[2], Qt::Key_Return);
        }
        EXPECT_EQ(w->focusWidget(), w->BcCommand);
        const bool saves = t.table != QStringLiteral("Cg_OrderType");
        if (saves)
            ui().answer(ResultOk);
        QTest::keyClick(w->BcCommand, Qt::Key_Return);
        EXPECT_EQ(newMessages(), saves ? QStringList{QStringLiteral("保存完毕!")} : QStringList{});
        if (!saves) {
            EXPECT_EQ(w->focusWidget(), w->QxCommand);
        }
        w->close();
    }
}
