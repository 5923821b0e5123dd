#include "core/OperatorReads.h"
#include "warehouse/stock/StockAlerts.h"

#include "db/Connection.h"
#include "support/DbTest.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace ly;

namespace {

QHash<QString, QString> asMap(const AlertCells &cells)
{
    QHash<QString, QString> m;
    for (const auto &[key, text] : cells)
        m.insert(key, text);
    return m;
}

const QDate kBusiness(2024, 6, 10);

} // namespace

// Two classes (01 and its child 0101, 02), materials with company-wide
// figures, stock rows with a warehouse's limits, receipts and opening stock
// with batches and expiry dates, and issues in June.
class DbStockAlerts : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char *c : {"01", "0101", "02"})
            conn().insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", c}, {"InvSortName", c}});
        for (const char *wh : {"01", "02"})
            conn().insertRow(QStringLiteral("gy_warehouse"),
                             {{"WhCode", wh}, {"WhName", QStringLiteral("库") + QString::fromLatin1(wh)}});
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "op"}, {"czymc", "op"}});
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "op"}, {"whcode", "01"}});
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S1"}, {"SupplierName", "供应商一"}});
        // material, class, safety, high, low, stock
        material("A", "0101", "10", "0", "0", "3");
        material("B", "01", "0", "100", "0", "130");
        material("C", "02", "0", "0", "50", "30");
        material("D", "02", "0", "0", "0", "0");
        stockRow("01", "A", "", "3", "0", "0", "10");
        stockRow("01", "B", "", "130", "100", "0", "0");
        stockRow("02", "C", "", "30", "0", "50", "0");
        stockRow("01", "C", "L1", "40", "0", "0", "0");
    }
    void material(const char *m, const char *cls, const char *safe, const char *high, const char *low, const char *now)
    {
        conn().insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", m}, {"MName", QStringLiteral("料") + QString::fromLatin1(m)}, {"invsortcode", cls},
                          {"safequan", safe}, {"HighStorage", high}, {"LowStorage", low}, {"NowStorage", now}});
    }
    void stockRow(const char *wh, const char *m, const char *batch, const char *end, const char *high, const char *low,
                  const char *safe)
    {
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", wh}, {"MNumber", m}, {"MArea", ""},
                                                        {"BatchNum", batch}, {"EndQuan", end}, {"HighQuan", high},
                                                        {"LowQuan", low}, {"SafeQuan", safe}});
    }
    void document(long long id, const char *code, const char *wh, const QDate &date, const char *num)
    {
        conn().insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", id}, {"BillCode", code}, {"WhCode", wh},
                                                          {"BillDate", date}, {"BillNum", num},
                                                          {"SupplierCode", QStringLiteral("S1")}});
    }
    void receipt(long long id, int sub, const char *m, const char *quantity, const char *batch, const QDate &expiry,
                 const char *wh = "01")
    {
        conn().insertRow(QStringLiteral("Gy_InoutSub"),
                         {{"InOutMainID", id}, {"InOutSubID", sub}, {"MNumber", m}, {"BatchNum", batch},
                          {"FactReceiptQuan", quantity}, {"InvalidDate", expiry.isValid() ? QVariant(expiry) : QVariant()}});
        if (*batch)
            conn().insertRow(QStringLiteral("KF_Batch"), {{"FatherTableNum", id}, {"SubTableNum", sub},
                                                          {"WhCode", wh}, {"MNumber", m}, {"BatchNum", batch}});
    }
    RecordSet run(const AlertStatement &s) { return conn().query(s.sql, s.args); }
    // As the alert windows read it: within the operator's range.
    RecordSet runAsOperator(const AlertStatement &s)
    {
        return readWithinRange(conn(), {s.sql, s.args}, ReadRange::of(QStringLiteral("op")));
    }
};

TEST_F(DbStockAlerts, LimitAlertsShowTheExamplesCompanyWideAndPerWarehouse)
{
    const Dialect &d = conn().dialect();
    struct Case {
        const char *what;
        std::function<RecordSet()> query;
        std::function<AlertCells(const RecordSet &, int)> cells;
        QStringList expected; // 001, 005, 006, 007
    };
    const QVector<Case> cases{
        {"safety, company-wide, below",
         [&] { return run(safeAlertStatement(d, {.comparison = safeComparisonOf("结存数量<安全库存量")})); },
         safeAlertCells, {"A", "10", "3", "-7"}},
        {"safety, warehouse 01, class 01 and below",
         [&] { return run(safeAlertStatement(d, {.whCode = "01", .classCode = "01", .comparison = SafeComparison::Below})); },
         safeAlertCells, {"A", "10", "3", "-7"}},
        {"over-stock, company-wide",
         [&] { return run(limitAlertStatement(d, LimitAlertKind::Over, {.material = "B"})); },
         [](const RecordSet &rs, int r) { return limitAlertCells(LimitAlertKind::Over, rs, r, false); },
         {"B", "100", "130", "30"}},
        {"over-stock, warehouse 01",
         [&] { return run(limitAlertStatement(d, LimitAlertKind::Over, {.whCode = "01", .material = "B"})); },
         [](const RecordSet &rs, int r) { return limitAlertCells(LimitAlertKind::Over, rs, r, true); },
         {"B", "100", "130", "30"}},
        {"minimum, company-wide",
         [&] { return run(limitAlertStatement(d, LimitAlertKind::Under, {.classCode = "02"})); },
         [](const RecordSet &rs, int r) { return limitAlertCells(LimitAlertKind::Under, rs, r, false); },
         {"C", "50", "30", "20"}},
        {"minimum, warehouse 02",
         [&] { return run(limitAlertStatement(d, LimitAlertKind::Under, {.whCode = "02", .material = "C"})); },
         [](const RecordSet &rs, int r) { return limitAlertCells(LimitAlertKind::Under, rs, r, true); },
         {"C", "50", "30", "20"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RecordSet rs = c.query();
        ASSERT_EQ(rs.recordCount(), 1);
        const QHash<QString, QString> m = asMap(c.cells(rs, 0));
        EXPECT_EQ((QStringList{m["001"], m["005"], m["006"], m["007"]}), c.expected);
    }
    // A limit of 0 with stock above it counts as over-stock.
    EXPECT_EQ(run(limitAlertStatement(d, LimitAlertKind::Over, {})).recordCount(), 3);
    // Every material without a comparison; D has neither stock nor safety.
    const RecordSet all = run(safeAlertStatement(d, {}));
    ASSERT_EQ(all.recordCount(), 4);
    const QHash<QString, QString> dRow = asMap(safeAlertCells(all, 3));
    EXPECT_EQ((QStringList{dRow["005"], dRow["006"], dRow["007"]}), (QStringList{"", "", ""}));
}

TEST_F(DbStockAlerts, ShelfLifeCountsDaysFromTheBusinessDateWithinTheOperatorsWarehouses)
{
    document(1, "1201", "01", QDate(2024, 5, 1), "R1");
    receipt(1, 1, "A", "5", "DUE", kBusiness);
    receipt(1, 2, "A", "6", "NEAR", kBusiness.addDays(10));
    receipt(1, 3, "A", "7", "PAST", kBusiness.addDays(-3));
    document(2, "1201", "02", QDate(2024, 5, 1), "R2");
    receipt(2, 1, "C", "8", "OTHER", kBusiness, "02");

    ShelfLifeConditions c;
    const RecordSet rs = runAsOperator(shelfLifeStatement(conn().dialect(), c));
    ASSERT_EQ(rs.recordCount(), 3); // warehouse 02 is not the operator's
    QHash<QString, QStringList> byBatch;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QHash<QString, QString> m = asMap(shelfLifeCells(rs, r, kBusiness));
        byBatch.insert(m["006"], {m["008"], m["009"], m["010"], m["011"]});
    }
    EXPECT_EQ(byBatch["DUE"], (QStringList{"到期", "0", "供应商一", "5"}));
    EXPECT_EQ(byBatch["NEAR"], (QStringList{"接近", "10", "供应商一", "6"}));
    EXPECT_EQ(byBatch["PAST"], (QStringList{"过期", "3", "供应商一", "7"}));

    c.expiryFrom = kBusiness;
    c.expiryTo = kBusiness;
    EXPECT_EQ(runAsOperator(shelfLifeStatement(conn().dialect(), c)).recordCount(), 1);
    EXPECT_EQ(run(shelfLifeStatement(conn().dialect(), {.whCode = "02", .batch = "OTHER"})).recordCount(), 1);
}

TEST_F(DbStockAlerts, StockAgeCountsBothEndsAndSharesUnbatchedStockNewestFirst)
{
    const QDate analysis(2024, 6, 10);
    // Warehouse 01 holds 40 of C in batch L1 and, unbatched, whatever the
    // stock rows say: 8 of D.
    stockRow("01", "D", "", "8", "0", "0", "0");
    document(1, "1201", "01", analysis, "R1");
    receipt(1, 1, "C", "40", "L1", {});
    document(2, "1201", "01", analysis.addDays(-365), "R2");
    receipt(2, 1, "D", "5", "", {});
    document(3, "1201", "01", analysis.addDays(1), "R3");
    receipt(3, 1, "D", "6", "", {});
    document(4, "1212", "01", analysis, "R4"); // costing receipts never count
    receipt(4, 1, "D", "9", "", {});

    const RecordSet rs = run(stockAgeStatement(conn().dialect(), {}));
    ASSERT_EQ(rs.recordCount(), 3);
    QHash<QString, QStringList> byBill;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QHash<QString, QString> m = asMap(stockAgeCells(rs, r, analysis));
        byBill.insert(m["002"], {m["009"], m["010"]});
    }
    EXPECT_EQ(byBill["R1"], (QStringList{"40", "1"}));
    EXPECT_EQ(byBill["R3"], (QStringList{"6", "0"}));   // newest line first: all of its 6
    EXPECT_EQ(byBill["R2"], (QStringList{"2", "366"})); // what the 8 leave
}

TEST_F(DbStockAlerts, SlowMovingJudgesIdleAndOverstockedMaterialsPerConnection)
{
    // C is issued in June (not idle) and stands above its high limit of 20 in
    // the material file; B was not issued (idle).
    conn().execute(QStringLiteral("UPDATE gy_material SET HighStorage = 20 WHERE MNumber = 'C'"));
    document(10, "1204", "02", QDate(2024, 6, 5), "X1");
    conn().insertRow(QStringLiteral("Gy_InoutSub"),
                     {{"InOutMainID", 10}, {"InOutSubID", 1}, {"MNumber", "C"}, {"FactIssueQuan", "15"}});

    const auto judge = [](Connection &c, const char *cls) {
        return c.callProc(QStringLiteral("KF_SP_DZJY_Judge"),
                          {QString(), QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"), QString::fromLatin1(cls),
                           0, QStringLiteral("最高储备量")});
    };
    const RecordSet all = judge(conn(), "");
    ASSERT_EQ(all.recordCount(), 3); // A and B idle, C overstocked; D has no stock
    const QHash<QString, QString> c = asMap(slowMovingCells(all, 2));
    EXPECT_EQ((QStringList{c["001"], c["007"], c["008"], c["009"], c["010"], c["011"], c["012"]}),
              (QStringList{"C", "30", "10", "30", "0.5", "60", "积压"}));
    EXPECT_EQ(asMap(slowMovingCells(all, 1))["012"], "呆滞");

    EXPECT_EQ(slowMovingRows(all, {.state = "积压"}), QVector<int>{2});
    EXPECT_EQ(slowMovingRows(all, {.turnoverFrom = *Decimal::parse(u"0.4")}), QVector<int>{2});
    EXPECT_EQ(slowMovingRows(all, {.turnoverTo = *Decimal::parse(u"0.1")}), (QVector<int>{0, 1}));

    // On the safety basis C (safety 0) is still overstocked by all its stock.
    const RecordSet safeBasis = conn().callProc(QStringLiteral("KF_SP_DZJY_Judge"),
                                                {QStringLiteral("C"), QDate(2024, 6, 1), QDate(2024, 6, 30), QString(),
                                                 2, QStringLiteral("安全库存量")});
    ASSERT_EQ(safeBasis.recordCount(), 1);
    EXPECT_EQ(asMap(slowMovingCells(safeBasis, 0))["008"], "30");

    // Two workstations with different classes each get their own rows.
    std::unique_ptr<Connection> other = openSecond();
    const RecordSet mine = judge(conn(), "01");
    const RecordSet theirs = judge(*other, "02");
    EXPECT_EQ(mine.recordCount(), 2);
    EXPECT_EQ(theirs.recordCount(), 1);
}
