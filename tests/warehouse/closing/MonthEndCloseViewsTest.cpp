/*
 * Tests the stock views the reports read: which bill codes they include, in which direction their
 * quantities count, and that the columns asked for exist. Setup enters one line of 2 for each bill
 * code, so a list of codes from a view shows a missing line as well as a doubled one. The first
 * test holds the views against the program's code lists and the rebuilt stock. The second closes a
 * period first, so that the ledger views have rows to show.
 */
#include "db/Connection.h"
#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/posting/StockBillCodes.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QStringList &l) { return l.join(u' ').toStdString(); }

// Trims each value, so padding in a code column does not upset the comparison with the program's
// lists.
QStringList column(const RecordSet &rs, int c = 0)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.text(r, c).trimmed();
    return out;
}

// Reads through dec rather than text, so the numbers are compared in the notation Decimal prints,
// such as 2 or -2.
QStringList decimals(const RecordSet &rs, int c = 0)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.dec(r, c).toString();
    return out;
}

} // namespace

class DbStockViews : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        // Has to run first, as the documents below use the warehouse and the material the base
        // fixture provides.
        MonthEndCloseDb::SetUp();
        // A line of every bill code; the receipt has a customer, a
        // department and a class, the others name nothing.
        conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "D1"}, {"DeptName", "一部"}});
        // The only class entered; "1201" is tied to it below, and the other documents stay without
        // one.
        conn().insertRow(QStringLiteral("Gy_InOutClass"), {{"InOutClassCode", "R1"}, {"InOutClassName", "采购入库"}});
        for (const char *code : {"1201", "1202", "1203", "1204", "1205", "1206", "1211", "1212"}) {
            const long long id = document(QString::fromLatin1(code), QStringLiteral("W1"), 2025, 1);
            // Only the "1201" line has a batch, which later picks out a single row in the batch
            // and ledger views. The code is compared as a std::string because comparing two char
            // pointers would compare addresses.
            line(id, QStringLiteral("M1"), QStringLiteral("2"), {},
                 code == std::string("1201") ? QStringLiteral("B1") : QString());
        }
        // Done by an update once the documents exist. CusCode is not set here, and the receipt and
        // issue list is later expected to read null for it.
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET DeptCode = 'D1', InOutClassCode = 'R1' "
                                      "WHERE BillCode = '1201'"));
    }
};

// The views name the bill codes once: the stock-moving ones are exactly the
// program's list, and the stock the rebuild counts from the documents is
// what the views' lines move.
TEST_F(DbStockViews, TheViewsCountTheBillCodesTheStockCounts)
{
    // The lists are compared in order, so the program's list has to be ascending like the query.
    // With one line for each code, a join that doubled a line would show up as a repeated code.
    QStringList moving = stockMovingBillCodes();
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT BillCode FROM kf_v_inout WHERE MovesStock = 1 "
                                                   "ORDER BY BillCode")))),
              s(moving));
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT BillCode FROM KF_V_InOutClass ORDER BY BillCode")))),
              s(moving));
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT BillCode FROM KF_V_InOutList ORDER BY BillCode")))),
              s(moving));
    // The issue codes come first because "1212" sorts after them; the result has to be ascending
    // like the query's.
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT BillCode FROM kf_v_mateinout ORDER BY BillCode")))),
              s(stockIssueBillCodes() + materialReceiptBillCodes()));
    // Each line's quantity in its own direction only.
    EXPECT_EQ(s(decimals(conn().query(QStringLiteral("SELECT BillCode, FactReceiptQuan - FactIssueQuan FROM kf_v_inout "
                                                     "ORDER BY BillCode")),
                         1)),
              "2 2 2 -2 -2 -2 2");

    // The stock table is rebuilt from the documents before its sum is taken.
    Transaction t(conn());
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
    t.commit();
    // Three receipts and three issues of 2 cancel out: 6 - 6 = 0. Counting "1212" as stock would
    // give 2.
    EXPECT_EQ(s(decimals(conn().query(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan")))), "0");
    // The same sum taken from the view's lines, so the view and the rebuild have to agree on codes
    // and directions.
    EXPECT_EQ(s(decimals(conn().query(QStringLiteral("SELECT SUM(factreceiptquan) - SUM(factissuequan) "
                                                     "FROM KF_V_InOutClass")))),
              "0");
    // The seven lines without a batch must not appear, so the single "B1" is the whole content of
    // the view.
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT batchnum FROM KF_V_MBatch")))), "B1");
}

// Every column the reports read is there, on every line (left joins: a line
// whose header names no class, customer or department is kept; its codes
// and names read null in the receipt and issue list, '' in the class view).
TEST_F(DbStockViews, EveryColumnTheReportsReadIsThere)
{
    // Opening and close come first so that the ledgers hold the period's movements; the last check
    // of this test reads one of those rows.
    writeOpeningLedger(conn(), {2025, 1});
    closeMonth({2025, 1}, warehouses);
    // Each view or table with the columns asked of it. A column renamed or dropped in the schema
    // makes its query throw, so a change there has to be matched here and in the reports.
    const std::vector<std::pair<const char *, const char *>> views{
        {"kf_v_inout", "inoutmainid, billcode, billdate, billnum, kjyear, Period, mnumber, whcode, whname, marea, "
                       "mareaname, batchnum, invsortcode, factreceiptquan, factissuequan, inoutclassname, opertype, "
                       "deptname, personname, maker, kfchecker, operbillnum, InOutClassCode, CusCode, CusName, "
                       "SupplierCode, suppliername, deptCode, PersonCode, costobjectcode, CostObjectName, "
                       "Projectcode, ProjectName, MName, Model, price, emoney, issuemoney, ChalkItupMan, InOutFlag"},
        {"kf_v_mateinout", "inoutmainid, billcode, billdate, billnum, kjyear, Period, mnumber, whcode, whname, marea, "
                           "mareaname, invsortcode, factreceiptquan, factissuequan, inoutclassname, opertype, deptname, "
                           "personname, maker, kfchecker, operbillnum"},
        {"KF_V_InOutClass", "whcode, whname, kjyear, period, mnumber, invsortcode, inoutclasscode, inoutclassname, "
                            "inoutflag, OperType, OperFlag, factreceiptquan, factissuequan"},
        {"KF_V_MBatch", "WhCode, batchnum, mnumber, kjyear, Period, invsortcode, factreceiptquan, factissuequan"},
        {"KF_V_InOutList", "InOutFlag, factreceiptquan, factIssuequan, EMoney, IssueMoney, MNumber, MName, Model, "
                           "PrimaryUnitName, CusCode, CusName, SupplierCode, SupplierName, DeptCode, DeptName, kjyear, "
                           "Period, WhCode, invsortcode, billdate"},
        {"KF_V_InvSort", "mnumber, invsortname"},
        {"kf_V_ledger", "whcode, whname, kjyear, period, mnumber, mname, model, primaryunitname, batchnum, marea, "
                        "invsortcode, startquan, receiptquan, issuequan"},
        {"kf_v_mledger", "mnumber, kjyear, Period, whcode, whname, marea, invsortcode, startquan, receiptquan, issuequan"},
        {"KF_MateLedger", "mnumber, whcode, kjyear, period, startquan, receiptquan, issuequan"},
        {"Chhs_Mate", "mnumber, whcode, kjyear, period, startquan, inquan, outquan"},
    };
    // Only the running of the query is tested here, not its values; the trace names the view that
    // failed.
    for (const auto &[view, columns] : views) {
        SCOPED_TRACE(view);
        EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(columns), QLatin1String(view))));
    }
    // Eight documents less the "1211" one. A join that dropped headers without a class or
    // department would leave fewer.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM kf_v_inout")).toInt(), 7);
    // One row for each material, so none is lost or doubled by the join.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_V_InvSort")).toInt(), materials.size());
    // Only "1201" has a department. If the view gave '' instead of null for a missing one, the
    // other codes would be listed too, and an empty customer code would drop "1201" itself.
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT BillCode FROM KF_V_InOutList WHERE DeptCode IS NOT NULL "
                                                   "AND DeptName IS NOT NULL AND CusCode IS NULL AND CusName IS NULL")))),
              "1201");
    // Joining text with null gives null in SQL, so the empty class parts show only because the
    // view turns them into ''. The last figure is the direction, 1 for the three receipts and 0
    // for the three issues.
    EXPECT_EQ(s(column(conn().query(QStringLiteral("SELECT inoutclassname || '/' || inoutclasscode || '/' || inoutflag "
                                                   "FROM KF_V_InOutClass ORDER BY BillCode")))),
              "采购入库/R1/1 //1 //1 //0 //0 //0");
    // The ledger's rows reach the reports with their names.
    const RecordSet rs = conn().query(QStringLiteral("SELECT whname, mname, receiptquan FROM kf_V_ledger "
                                                     "WHERE batchnum = 'B1' AND period = 1"));
    // Batch B1 in period 1 is one ledger row; the row it starts in period 2 is kept out by the
    // filter. Asserted because the next check reads row 0.
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(s({rs.text(0, 0), rs.text(0, 1), rs.dec(0, 2).toString()}), "仓库W1 M1 2");
}
