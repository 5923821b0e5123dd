// An operator's range as a property of the read: the relation a statement
// reads its rows from decides it, wherever the statement comes from.
#include "core/OperatorReads.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const ReadRange kBoth = ReadRange::of(QStringLiteral("S01"));

// The term the range puts on `relation` under `qualifier`.
QueryCondition termOf(const char *relation, const char *qualifier, const ReadRange &range = kBoth)
{
    return *rangeTerm(*rangedRelation(QString::fromLatin1(relation)), QString::fromLatin1(qualifier), range);
}

} // namespace

// Where the range goes, statement by statement: the first relation of each
// SELECT's FROM (a branch of a union, a derived table there, a WITH part)
// takes it as the first term of that SELECT's WHERE, its values in place;
// a relation joined to it, a subquery of a condition, a literal and a write
// are left as they are.
TEST(OperatorReads, TheRangeStandsWhereEachSelectReadsItsRows)
{
    const QueryCondition consign = termOf("Xs_V_ConsignBill", "a");
    const QueryCondition customers = termOf("Gy_V_Customer", "Gy_V_Customer");
    const QueryCondition stock = termOf("Kf_NowQuan", "n");
    const QueryCondition ledger = termOf("KF_Ledger", "b");
    const QueryCondition bare = termOf("Gy_Customer", "Gy_Customer");
    struct Case {
        const char *what;
        QueryCondition in;
        QueryCondition out;
    };
    const Case cases[] = {
        {"a WHERE of its own",
         {QStringLiteral("SELECT a.x FROM Xs_V_ConsignBill a WHERE a.Checker <> ? OR a.y = ? ORDER BY a.x"), {1, 2}},
         {QStringLiteral("SELECT a.x FROM Xs_V_ConsignBill a WHERE %1 AND ( a.Checker <> ? OR a.y = ? ) ORDER BY a.x")
              .arg(consign.sql),
          consign.args + QVariantList{1, 2}}},
        {"no WHERE, no alias",
         {QStringLiteral("SELECT CusCode FROM Gy_V_Customer ORDER BY CusCode"), {}},
         {QStringLiteral("SELECT CusCode FROM Gy_V_Customer WHERE %1 ORDER BY CusCode").arg(customers.sql), customers.args}},
        {"values before and after",
         {QStringLiteral("SELECT ? AS k, n.x FROM Kf_NowQuan AS n GROUP BY n.x HAVING SUM(n.q) > ?"), {7, 8}},
         {QStringLiteral("SELECT ? AS k, n.x FROM Kf_NowQuan AS n WHERE %1 GROUP BY n.x HAVING SUM(n.q) > ?").arg(stock.sql),
          QVariantList{7} + stock.args + QVariantList{8}}},
        {"each branch of a union",
         {QStringLiteral("SELECT n.x FROM Kf_NowQuan n UNION ALL SELECT b.x FROM KF_Ledger b WHERE b.y = ?"), {3}},
         {QStringLiteral("SELECT n.x FROM Kf_NowQuan n WHERE %1 UNION ALL SELECT b.x FROM KF_Ledger b WHERE %2 AND ( b.y = ? ) ")
              .arg(stock.sql, ledger.sql),
          stock.args + ledger.args + QVariantList{3}}},
        {"a derived table",
         {QStringLiteral("SELECT t.x FROM (SELECT b.x FROM KF_Ledger b WHERE b.y = ?) t WHERE t.z = ?"), {4, 5}},
         {QStringLiteral("SELECT t.x FROM (SELECT b.x FROM KF_Ledger b WHERE %1 AND ( b.y = ?) ) t WHERE t.z = ?")
              .arg(ledger.sql),
          ledger.args + QVariantList{4, 5}}},
        {"a WITH part",
         {QStringLiteral("WITH s AS (SELECT a.x FROM Xs_V_ConsignBill a) SELECT s.x FROM s"), {}},
         {QStringLiteral("WITH s AS (SELECT a.x FROM Xs_V_ConsignBill a WHERE %1 ) SELECT s.x FROM s").arg(consign.sql),
          consign.args}},
        {"the lock of a save's check",
         {QStringLiteral("SELECT CusCode FROM Gy_Customer WHERE CusCode = ? FOR KEY SHARE"), {6}},
         {QStringLiteral("SELECT CusCode FROM Gy_Customer WHERE %1 AND ( CusCode = ? ) FOR KEY SHARE").arg(bare.sql),
          bare.args + QVariantList{6}}},
        {"a joined relation",
         {QStringLiteral("SELECT m.x FROM gy_material m JOIN Kf_NowQuan n ON n.MNumber = m.MNumber"), {}},
         {QStringLiteral("SELECT m.x FROM gy_material m JOIN Kf_NowQuan n ON n.MNumber = m.MNumber"), {}}},
        {"a condition's subquery",
         {QStringLiteral("SELECT x FROM gy_material WHERE EXISTS (SELECT 1 FROM Kf_NowQuan n WHERE n.q > ?)"), {1}},
         {QStringLiteral("SELECT x FROM gy_material WHERE EXISTS (SELECT 1 FROM Kf_NowQuan n WHERE n.q > ?)"), {1}}},
        {"a literal",
         {QStringLiteral("SELECT 'FROM Gy_Customer WHERE' AS t, \"from\" FROM gy_material"), {}},
         {QStringLiteral("SELECT 'FROM Gy_Customer WHERE' AS t, \"from\" FROM gy_material"), {}}},
        {"a write",
         {QStringLiteral("WITH v AS (SELECT CusCode FROM Gy_Customer) UPDATE Gy_Customer SET Tel = ?"), {1}},
         {QStringLiteral("WITH v AS (SELECT CusCode FROM Gy_Customer) UPDATE Gy_Customer SET Tel = ?"), {1}}},
    };
    for (const Case &c : cases) {
        const QueryCondition got = withinRange(c.in, kBoth);
        EXPECT_EQ(QString(got.sql).remove(u' '), QString(c.out.sql).remove(u' ')) << c.what;
        EXPECT_EQ(got.args, c.out.args) << c.what;
    }
    EXPECT_EQ(rowSources(QStringLiteral("SELECT n.x FROM Kf_NowQuan n UNION SELECT y FROM (SELECT y FROM gy_material) q")),
              (QStringList{QStringLiteral("KF_NOWQUAN"), QStringLiteral("GY_MATERIAL")}));
}

// A range holds for its own kind only: a buyer answering the orders of
// every customer still keeps to his warehouses; every row reads as written;
// the test seam leaves out the statements it names.
TEST(OperatorReads, EachRangeHoldsForItsKind)
{
    ReadRange buyer = kBoth;
    buyer.customersOf.reset();
    const QueryCondition order{QStringLiteral("SELECT a.x FROM Xs_V_OrderBill a"), {}};
    const QueryCondition stock{QStringLiteral("SELECT n.x FROM Kf_NowQuan n"), {}};
    EXPECT_EQ(withinRange(order, buyer).sql, order.sql);
    EXPECT_NE(withinRange(stock, buyer).sql, stock.sql);
    EXPECT_EQ(withinRange(stock, ReadRange::everyRow()).sql, stock.sql);
    setRangeLeftOut([](const QString &sql) { return sql.contains(u"Kf_NowQuan"); });
    EXPECT_EQ(withinRange(stock, kBoth).sql, stock.sql);
    EXPECT_NE(withinRange(order, kBoth).sql, order.sql);
    setRangeLeftOut({});
    EXPECT_NE(withinRange(stock, kBoth).sql, stock.sql);
}

namespace {

// Management (M01), two salespersons (S01: C01 and the stopped C03; S02:
// C02), C04 no one's; warehouses 01 and 02, S01 holding a right on 01 only.
class DbOperatorReads : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const auto &[code, explain] : {std::pair("M01", "管理层"), std::pair("S01", "业务员"), std::pair("S02", "业务员")})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), u8(code)},
                                                           {QStringLiteral("czymc"), u8(code)},
                                                           {QStringLiteral("Explain"), u8(explain)}});
        for (const char *person : {"S01", "S02"})
            conn().insertRow(QStringLiteral("Gy_Person"),
                             {{QStringLiteral("PersonCode"), u8(person)}, {QStringLiteral("PersonName"), u8(person)}});
        for (const auto &[code, person, stop] : {std::tuple("C01", "S01", 0), std::tuple("C02", "S02", 0),
                                                 std::tuple("C03", "S01", 1), std::tuple("C04", "", 0)}) {
            QVariantMap row{{QStringLiteral("CusCode"), u8(code)},
                            {QStringLiteral("CusName"), u8(code) + u8("电子")},
                            {QStringLiteral("stopflag"), stop}};
            if (*person)
                row.insert(QStringLiteral("PersonCode"), u8(person));
            conn().insertRow(QStringLiteral("Gy_Customer"), row);
        }
        for (const char *wh : {"01", "02"})
            conn().insertRow(QStringLiteral("gy_warehouse"),
                             {{QStringLiteral("WhCode"), u8(wh)}, {QStringLiteral("WhName"), u8(wh) + u8("仓")}});
        conn().insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), u8("S01")}, {QStringLiteral("whcode"), u8("01")}});
    }
    QStringList codes(const QString &sql, const ReadRange &range)
    {
        QStringList out;
        const RecordSet rs = readWithinRange(conn(), {sql, {}}, range);
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, 0).trimmed();
        return out;
    }
};

} // namespace

// Every relation the range names is there with the columns it names, on
// both engines.
TEST_F(DbOperatorReads, EveryRangedRelationNamesItsColumns)
{
    for (const RangedRelation &r : rangedRelations()) {
        EXPECT_TRUE(conn().catalog().table(r.name) || conn().catalog().view(r.name)) << r.name.toStdString();
        for (const QString &column : r.columns)
            EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(column, r.name)))
                << r.name.toStdString() << "." << column.toStdString();
    }
}

// Every table and view that names a customer or a warehouse is either
// ranged or read whole on purpose, said where the registry stands: a new
// one is kept out of no door by forgetting it.
TEST_F(DbOperatorReads, EveryRelationNamingACustomerOrAWarehouseIsRangedOrSaidWhole)
{
    static const QStringList naming{QStringLiteral("cuscode"), QStringLiteral("whcode"), QStringLiteral("storagecode"),
                                    QStringLiteral("whcode1"), QStringLiteral("whcode2")};
    QStringList relations;
    for (const TableDef &t : conn().catalog().tables())
        relations << t.name;
    for (const ViewDef &v : conn().catalog().views())
        relations << v.name;
    QStringList unsaid;
    for (const QString &name : std::as_const(relations)) {
        // Read as the owner: the login may not read every column of every table.
        const RecordSet rs = owner().query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(name));
        bool names = false;
        for (int i = 0; i < rs.fieldCount(); ++i)
            names = names || naming.contains(rs.fieldName(i).toLower());
        const bool whole = std::any_of(wholeRelations().cbegin(), wholeRelations().cend(), [&](const WholeRelation &w) {
            return w.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (names && !rangedRelation(name) && !whole)
            unsaid << name;
        // Kept to warehouses, naming a customer too: a salesperson is kept
        // to his customers there, or it says why not.
        bool namesCustomer = false;
        for (int i = 0; i < rs.fieldCount(); ++i)
            namesCustomer = namesCustomer || rs.fieldName(i).compare(u"cuscode", Qt::CaseInsensitive) == 0;
        const RangedRelation *r = rangedRelation(name);
        const bool wholeOver = std::any_of(wholeOverCustomers().cbegin(), wholeOverCustomers().cend(),
                                           [&](const WholeRelation &w) { return w.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (namesCustomer && r && r->kind == RangeKind::Warehouse && r->customerColumns.isEmpty() && !wholeOver)
            unsaid << name + QStringLiteral(" (customers)");
    }
    EXPECT_EQ(unsaid, QStringList());
}

// His customers, one rule: a salesperson sees his own, the stopped one
// too, and takes only those not stopped; management and a code without an
// operator row every one; warehouses by his rights alone, management's too.
// One statement each, the standing judged within it.
TEST_F(DbOperatorReads, HisCustomersAndWarehousesInOneStatement)
{
    const QString customers = QStringLiteral("SELECT CusCode FROM Gy_Customer ORDER BY CusCode");
    const QString warehouses = QStringLiteral("SELECT WhCode FROM Gy_V_Warehouse ORDER BY WhCode");
    const QStringList every{QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03"), QStringLiteral("C04")};
    struct Case {
        const char *op;
        ReadPurpose purpose;
        QStringList customers;
        QStringList warehouses;
    };
    const Case cases[] = {
        {"S01", ReadPurpose::See, {QStringLiteral("C01"), QStringLiteral("C03")}, {QStringLiteral("01")}},
        {"S01", ReadPurpose::Take, {QStringLiteral("C01")}, {QStringLiteral("01")}},
        {"S02", ReadPurpose::See, {QStringLiteral("C02")}, {}},
        {"M01", ReadPurpose::Take, every, {}},
        {"099", ReadPurpose::See, every, {}},
    };
    for (const Case &c : cases) {
        const ReadRange range = ReadRange::of(QString::fromLatin1(c.op), c.purpose);
        const unsigned long long before = conn().statementCount();
        EXPECT_EQ(codes(customers, range), c.customers) << c.op;
        EXPECT_EQ(conn().statementCount() - before, 1u);
        EXPECT_EQ(codes(warehouses, range), c.warehouses) << c.op;
    }
    // A document that names no customer is no one's.
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M1")},
                                                      {QStringLiteral("MName"), QStringLiteral("M1")}});
    conn().insertRow(QStringLiteral("Xs_PriceList"),
                     {{QStringLiteral("PriceListId"), 1}, {QStringLiteral("WareCode"), QStringLiteral("M1")}});
    EXPECT_EQ(codes(QStringLiteral("SELECT WareCode FROM Xs_PriceList"), ReadRange::of(QStringLiteral("S02"))),
              QStringList{QStringLiteral("M1")});
}

// What a door reads while its scope lives is ranged, by every way of
// reading; after it, the connection reads every row again.
TEST_F(DbOperatorReads, AScopeRangesEveryReadOfItsConnection)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Gy_V_Customer");
    {
        ReadsWithinRange scope(conn(), ReadRange::of(QStringLiteral("S02")));
        EXPECT_EQ(conn().scalar(sql).toInt(), 1);
        EXPECT_EQ(conn().query(sql).toInt64(0, 0), 1);
        std::unique_ptr<RowStream> s = conn().stream(sql);
        const RecordSet rs = s->next(10);
        EXPECT_EQ(rs.toInt64(0, 0), 1);
    }
    EXPECT_EQ(conn().scalar(sql).toInt(), 4);
}

// A statement marked as read whole on purpose reads every row, within a
// scope too, and still reads as a query on both engines.
TEST_F(DbOperatorReads, AStatementMarkedWholeReadsEveryRow)
{
    const QueryCondition whole = readWhole({QStringLiteral("SELECT COUNT(*) FROM Gy_V_Customer WHERE CusCode <> ?"),
                                            {QStringLiteral("C09")}});
    EXPECT_TRUE(readsWhole(whole.sql));
    EXPECT_EQ(readWhole(whole).sql, whole.sql);
    EXPECT_EQ(withinRange(whole, ReadRange::of(QStringLiteral("S02"))).sql, whole.sql);
    ReadsWithinRange scope(conn(), ReadRange::of(QStringLiteral("S02")));
    EXPECT_EQ(conn().scalar(whole.sql, whole.args).toInt(), 4);
}

// A list of warehouse documents that shows their customer keeps a
// salesperson to his customers' rows (a stopped one's too) and those naming
// none, within his warehouses; an operator who is no customer's salesperson
// (a keeper) and management see every customer's rows of their warehouses;
// the stock's movements under the same lines stay whole over customers, so
// that what the summaries add up is the warehouse's.
TEST_F(DbOperatorReads, AListOfWarehouseDocumentsKeepsASalespersonToHisCustomers)
{
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), u8("K01")},
                                                   {QStringLiteral("czymc"), u8("K01")},
                                                   {QStringLiteral("Explain"), u8("仓管员")}});
    for (const auto &[op, wh] : {std::pair("K01", "01"), std::pair("K01", "02"), std::pair("M01", "01")})
        conn().insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), u8(op)}, {QStringLiteral("whcode"), u8(wh)}});
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M1")},
                                                      {QStringLiteral("MName"), QStringLiteral("M1")}});
    int id = 0;
    for (const auto &[wh, cus] : {std::pair("01", "C01"), std::pair("01", "C02"), std::pair("01", "C03"),
                                  std::pair("01", "C04"), std::pair("01", ""), std::pair("02", "C01")}) {
        ++id;
        QVariantMap head{{QStringLiteral("InOutMainID"), id},
                         {QStringLiteral("BillCode"), QStringLiteral("1205")},
                         {QStringLiteral("BillNum"), QStringLiteral("X%1").arg(id)},
                         {QStringLiteral("BillDate"), QDate(2026, 5, id)},
                         {QStringLiteral("WhCode"), u8(wh)}};
        if (*cus)
            head.insert(QStringLiteral("CusCode"), u8(cus));
        conn().insertRow(QStringLiteral("Gy_InOutMain"), head);
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                         {QStringLiteral("InOutSubID"), 1},
                                                         {QStringLiteral("MNumber"), QStringLiteral("M1")}});
    }
    // Each line is told by its day (the summaries' view keeps no number).
    const auto numbers = [&](const char *relation, const ReadRange &range) {
        const RecordSet rs = readWithinRange(
            conn(), {QStringLiteral("SELECT BillDate FROM %1 ORDER BY BillDate").arg(QLatin1String(relation)), {}}, range);
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("X%1").arg(rs.date(r, 0).day());
        return out;
    };
    const QStringList ofOne{QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("X3"), QStringLiteral("X4"),
                            QStringLiteral("X5")};
    ReadRange buyer = ReadRange::of(QStringLiteral("K01"));
    buyer.customersOf.reset();
    struct Case {
        const char *who;
        ReadRange range;
        QStringList listed;
    };
    const Case cases[] = {
        {"salesperson", ReadRange::of(QStringLiteral("S01")), {QStringLiteral("X1"), QStringLiteral("X3"), QStringLiteral("X5")}},
        {"keeper", ReadRange::of(QStringLiteral("K01")), ofOne + QStringList{QStringLiteral("X6")}},
        {"management", ReadRange::of(QStringLiteral("M01")), ofOne},
        {"no customer range", buyer, ofOne + QStringList{QStringLiteral("X6")}},
    };
    for (const Case &c : cases) {
        for (const char *list : {"Kf_V_SellOut", "KF_V_InOutJournal", "KF_V_InOutList"})
            EXPECT_EQ(numbers(list, c.range), c.listed) << c.who << ' ' << list;
    }
    // The movements: his warehouses' lines whoever the customer.
    EXPECT_EQ(numbers("kf_v_inout", ReadRange::of(QStringLiteral("S01"))), ofOne);
}
