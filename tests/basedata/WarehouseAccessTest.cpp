/*
 * Checks which warehouses an operator may use, in the forms the program asks for them: as a list,
 * as one warehouse found by code or name, as an SQL condition and as a lookup query. The rights
 * are rows of gy_whlimit that pair an operator with a warehouse, and the fixture fills them so
 * that the three operators hold different sets. Warehouse attributes and the first sales
 * department are read from the same rows without regard to an operator.
 */
#include "app/Procedures.h"
#include "basedata/DepartmentAccess.h"
#include "basedata/WarehouseAccess.h"
#include "core/CodeLookup.h"
#include "core/OperatorRange.h"
#include "support/DbTest.h"

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class DbWarehouseAccess : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerAllProcedures();
        // The quote in o'3 would break a statement that had the operator code pasted into its
        // text. Operator 002 gets no warehouse below and stands for the case without rights.
        for (const char *op : {"001", "002", "o'3"})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), u8(op)}, {QStringLiteral("czymc"), u8(op)}});
        for (const auto &[code, xs] : {std::pair("01", 0), std::pair("0102", 1), std::pair("03", 1)}) {
            const QString c = u8(code);
            // Parent and level follow from the length of the code, two characters a level: 0102
            // gets parent 01 and level 2, while 01 gets no parent and level 1. Parents come first
            // in the list.
            conn().insertRow(QStringLiteral("Gy_Department"),
                             {{QStringLiteral("DeptCode"), c}, {QStringLiteral("DeptName"), u8("部门") + c},
                              {QStringLiteral("ParentCode"), c.size() > 2 ? c.left(2) : QString()},
                              {QStringLiteral("CodeLevel"), c.size() / 2}, {QStringLiteral("XsFlag"), xs}});
        }
        struct W { const char *code, *name, *mode; int area, closed, frozen; };
        // 002 is written before 001, so a result in code order cannot come from the order of
        // writing. Warehouse 003 bears the name "001", which is also another warehouse's code.
        for (const W &w : {W{"002", "二号库", "计划价法", 1, 1, 0}, W{"001", "一号库", "先进先出法", 0, 0, 1},
                           W{"003", "001", "计划价法", 0, 0, 0}})
            conn().insertRow(QStringLiteral("gy_warehouse"),
                             {{QStringLiteral("WhCode"), u8(w.code)}, {QStringLiteral("WhName"), u8(w.name)},
                              {QStringLiteral("pricemode"), u8(w.mode)}, {QStringLiteral("ishqgl"), w.area},
                              {QStringLiteral("EndDealFlagWh"), w.closed}, {QStringLiteral("freezeflag"), w.frozen},
                              {QStringLiteral("deptcode"), QStringLiteral("0102")}});
        for (const auto &[op, wh] : {std::pair("001", "002"), std::pair("001", "001"), std::pair("o'3", "003"),
                                     std::pair("o'3", "001")})
            conn().insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), u8(op)}, {QStringLiteral("whcode"), u8(wh)}});
    }
};

// Blanks around the operator or warehouse code do not matter, and an operator without rights gets
// an empty list.
TEST_F(DbWarehouseAccess, OperatorsWarehousesInCodeOrder)
{
    const WarehouseAccess access(conn());
    const QVector<WarehouseRef> mine = access.operatorWarehouses(QStringLiteral(" 001 "));
    // The size is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].code, u8("001"));
    EXPECT_EQ(mine[0].name, u8("一号库"));
    EXPECT_FALSE(mine[0].closed);
    EXPECT_EQ(mine[1].code, u8("002"));
    // A closed warehouse is still listed, with its flag set; leaving it out is up to the caller.
    EXPECT_TRUE(mine[1].closed);
    EXPECT_TRUE(access.operatorWarehouses(QStringLiteral("002")).isEmpty());

    EXPECT_TRUE(access.mayUse(QStringLiteral("001"), QStringLiteral("002 ")));
    EXPECT_FALSE(access.mayUse(QStringLiteral("001"), QStringLiteral("003")));
    EXPECT_FALSE(access.mayUse(QStringLiteral("002"), QStringLiteral("001")));
}

TEST_F(DbWarehouseAccess, OperatorsWarehouseByCodeOrName)
{
    const WarehouseAccess access(conn());
    EXPECT_EQ(access.operatorWarehouse(QStringLiteral("001"), u8(" 二号库 "))->code, u8("002"));
    EXPECT_EQ(access.operatorWarehouse(QStringLiteral("001"), QStringLiteral("001"))->name, u8("一号库"));
    // Warehouse 003 is named "001": the code still wins.
    EXPECT_EQ(access.operatorWarehouse(QStringLiteral("o'3"), QStringLiteral("001"))->code, u8("001"));
    // Warehouse 003 exists, but operator 001 has no right to it, so the answer is the same as for
    // an unknown code.
    EXPECT_FALSE(access.operatorWarehouse(QStringLiteral("001"), QStringLiteral("003")).has_value());
    EXPECT_FALSE(access.operatorWarehouse(QStringLiteral("002"), u8("一号库")).has_value());
    // A blank text finds nothing; it does not fall back to the operator's first warehouse.
    EXPECT_FALSE(access.operatorWarehouse(QStringLiteral("001"), QStringLiteral(" ")).has_value());
}

// The attributes are read by warehouse code alone, with no operator asked about.
TEST_F(DbWarehouseAccess, WarehouseAttributes)
{
    const WarehouseAccess access(conn());
    const auto w2 = access.warehouse(QStringLiteral("002"));
    ASSERT_TRUE(w2.has_value());
    // planPrice() follows from the price mode: true for 计划价法 in 002, false for 先进先出法 in 001.
    EXPECT_TRUE(w2->planPrice());
    EXPECT_TRUE(w2->areaManaged);
    EXPECT_TRUE(w2->closed);
    EXPECT_FALSE(w2->frozen);
    EXPECT_EQ(w2->deptCode, u8("0102"));
    const auto w1 = access.warehouse(QStringLiteral("001"));
    EXPECT_FALSE(w1->planPrice());
    EXPECT_FALSE(w1->areaManaged);
    EXPECT_TRUE(w1->frozen);
    EXPECT_FALSE(access.warehouse(QStringLiteral("009")).has_value());
}

TEST_F(DbWarehouseAccess, OperatorsWarehousesAsCondition)
{
    int id = 0;
    // Records 1 to 3 lie in warehouses 001 to 003, record 4 has NULL and record 5 an empty text,
    // the two ways of having no warehouse.
    for (const QVariant &wh : {QVariant(u8("001")), QVariant(u8("002")), QVariant(u8("003")), QVariant(), QVariant(QString(""))})
        conn().execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, WhCode) VALUES (?, ?)"), {++id, wh});
    // The condition is SQL text together with its arguments, and both have to go into the query.
    // The column is named with the alias m that this query uses.
    const auto ids = [&](const QueryCondition &c) {
        QList<int> out;
        for (RecordSet rs = conn().query(QStringLiteral("SELECT m.InOutMainID FROM Gy_InOutMain m WHERE ") + c.sql +
                                             QStringLiteral(" ORDER BY m.InOutMainID"),
                                         c.args);
             !rs.eof(); rs.moveNext())
            out << rs.toInt(u"InOutMainID");
        return out;
    };
    EXPECT_EQ(ids(operatorWarehouseCondition(QStringLiteral("m.WhCode"), QStringLiteral("o'3"))), (QList<int>{1, 3}));
    // The last argument also lets in records without a warehouse: 1 and 2 by the rights of
    // operator 001, then 4 and 5.
    EXPECT_EQ(ids(operatorWarehouseCondition(QStringLiteral("m.WhCode"), QStringLiteral("001"), true)),
              (QList<int>{1, 2, 4, 5}));
    // No rights must give a condition that no record meets, not one that drops the restriction.
    EXPECT_EQ(ids(operatorWarehouseCondition(QStringLiteral("WhCode"), QStringLiteral("002"))), QList<int>{});
    // A column name cannot be bound like a value and becomes part of the statement, so text that
    // is not a plain column name is refused by an exception.
    EXPECT_THROW(operatorWarehouseCondition(QStringLiteral("WhCode) OR (1=1"), QStringLiteral("001")),
                 std::invalid_argument);
}

TEST_F(DbWarehouseAccess, WarehouseLookupKeepsToTheOperatorsRights)
{
    const StoredQuery q = GetHelpFilter(conn(), QStringLiteral("Gy_Warehouse"), QStringLiteral("czybm"), QStringLiteral("o'3"));
    ASSERT_FALSE(q.isEmpty());
    EXPECT_FALSE(q.sql.contains(u8("o'3"))) << "the operator code is bound, not spliced";
    QStringList codes;
    // The empty search text narrows nothing, so the rows returned are the ones the operator's
    // rights leave.
    for (RecordSet rs = runLookupQuery(conn(), q, QString()); !rs.eof(); rs.moveNext()) {
        codes << rs.trimmed(u"WhCode");
        // The warehouse row holds just the department code 0102; the lookup adds the department's
        // name.
        EXPECT_EQ(rs.trimmed(u"Deptname"), u8("部门0102"));
    }
    EXPECT_EQ(codes, (QStringList{u8("001"), u8("003")}));
    // The operator filter exists for warehouses and not for departments, and the caller is told so
    // by an empty query.
    EXPECT_TRUE(GetHelpFilter(conn(), QStringLiteral("Gy_Department"), QStringLiteral("czybm"), QStringLiteral("001")).isEmpty());
}

TEST_F(DbWarehouseAccess, FirstSalesDepartmentIsTheLowestCode)
{
    // Department 01 has the lowest code but no sales flag. Of the flagged ones, 0102 comes before
    // 03, because codes are compared as text and not as numbers.
    const auto d = FirstSalesDepartment(conn());
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->code, u8("0102"));
    EXPECT_EQ(d->name, u8("部门0102"));
    conn().execute(QStringLiteral("UPDATE Gy_Department SET XsFlag = 0"));
    EXPECT_FALSE(FirstSalesDepartment(conn()).has_value());
    // Finding a department by its code does not depend on the sales flag, which was just cleared
    // everywhere.
    EXPECT_EQ(FindDepartment(conn(), QStringLiteral("03"))->name, u8("部门03"));
}
