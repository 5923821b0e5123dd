// The views a purchase receipt and a sales issue are filled from count a
// source's "nothing left" flag once over the source's lines. Their rows must
// be exactly the rows of the earlier form, which looked the flag up again for
// every line: both are read here under every condition their readers choose
// by, over sources open, partly and wholly received or issued, red ones and
// unaudited ones, and over the demo.
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/BulkRows.h"
#include "db/RecordSet.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/sell-out/SellOutDemo.h"
#include "warehouse/stock-in/StockInDemo.h"

#include <QDate>

namespace {

// The earlier forms, word for word but for the flag.
const QString kEarlierNoticeLines = QStringLiteral(
    "SELECT m.PurReciptMainID AS PurReciptMainId, m.PurReciptNum, m.PurReciptDate, m.BillCode, m.Checker, "
    "m.WhCode, COALESCE(w.WhName, '') AS WhName, m.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName, "
    "m.TransferWayCode, COALESCE(tw.TransferWayName, '') AS TransferWayName, "
    "m.TranCompanyCode, COALESCE(tc.TranCompanyName, '') AS TranCompanyName, "
    "COALESCE(w.ishqgl, 0) AS ishqgl, COALESCE(w.pricemode, '') AS PriceMode, "
    "s.PurReciptSubID, s.MNumber AS mnumber, s.Quantity AS quantity, s.factreceiptquan AS FactReceiptQuan, "
    "ROUND(CASE WHEN m.BillCode = '1105' THEN s.factreceiptquan - s.Quantity "
    "ELSE s.Quantity - s.factreceiptquan END, 6) AS OpenQuan, "
    "CASE WHEN EXISTS (SELECT 1 FROM Cg_PurReciptSub o WHERE o.PurReciptMainID = m.PurReciptMainID "
    "AND ROUND(CASE WHEN m.BillCode = '1105' THEN o.factreceiptquan - o.Quantity "
    "ELSE o.Quantity - o.factreceiptquan END, 6) > 0) THEN 0 ELSE 1 END AS ReceiptFlag, "
    "COALESCE(g.MName, '') AS mname, COALESCE(g.model, '') AS model, "
    "COALESCE(g.primaryunitname, '') AS PrimaryUnitName, g.PurInvCon1 AS purinvcon1, g.PurInvCon2 AS purinvcon2, "
    "COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl, COALESCE(g.planprice, 0) AS planprice, "
    "s.pinpai, s.fengzhuang, s.baozhuang, s.BatchNum AS batchnum "
    "FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
    "LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode "
    "LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode "
    "LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode "
    "LEFT JOIN gy_material g ON g.MNumber = s.MNumber");

// The flag compares absolute amounts, so one test serves blue and red deliveries: -10 ordered with
// -3 issued gives 10 > 3, still open. A single open line makes the EXISTS true and sets OutFlag to
// 0 on all lines of that delivery, closed ones included. The closing WHERE drops unaudited
// deliveries, whereas the notice query above has no such filter and returns unaudited notices too.
const QString kEarlierDeliveryLines = QStringLiteral(
    "SELECT m.ConsignBillMainID AS ConsignBillMainId, m.ConsignCode, m.ConsignDate, m.BillType AS billType, "
    "CASE WHEN EXISTS (SELECT 1 FROM Xs_ConsignBillSub o WHERE o.ConsignBillMainID = m.ConsignBillMainID "
    "AND ABS(o.quantity) > ABS(o.EmergeQuantity)) THEN 0 ELSE 1 END AS OutFlag, "
    "m.storagecode AS StorageCode, COALESCE(w.WhName, '') AS WhName, "
    "COALESCE(w.ishqgl, 0) AS ishqgl, COALESCE(w.pricemode, '') AS PriceMode, "
    "m.cusCode AS CusCode, COALESCE(c.CusName, '') AS CusName, m.Checker, "
    "s.ConsignBillSubID, s.wareCode AS mnumber, s.quantity AS Quantity, s.EmergeQuantity, "
    "g.MName AS mname, g.model, g.primaryunitname AS PrimaryUnitName, "
    "COALESCE(g.ispcgl, 0) AS Ispcgl, COALESCE(g.isbzqgl, 0) AS Isbzqgl, g.planprice, "
    "s.pinpai, s.fengzhuang, s.baozhuang, s.batch "
    "FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
    "LEFT JOIN gy_warehouse w ON w.WhCode = m.storagecode LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode "
    "LEFT JOIN gy_material g ON g.MNumber = s.wareCode WHERE m.Checker <> ''");

// One condition to read a view by. Each ? in `where` takes the next entry of `values`, so their
// number and order must agree; an empty `where` reads the whole view.
struct Reading {
    QString where;
    QVariantList values;
};

// Holds the comparison and the seeding helpers for both tests. The ASSERT macros return only from
// the function they stand in, so a mismatch in the notice view ends that comparison, yet the
// delivery view is still compared afterwards.
class DbSourceFlagViews : public DbTest {
protected:
    // Every row and column of `view` and of the earlier form under each
    // reading, in the same order, compared as text.
    void expectSameRows(const QString &view, const QString &earlier, const QString &order,
                        const std::vector<Reading> &readings)
    {
        for (const Reading &r : readings) {
            // Both queries get the same tail. Rows are paired by position, so the order has to be
            // total: line numbers start again at 1 in each seeded source, which is why callers
            // sort by source id and then line id.
            const QString tail = (r.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + r.where) +
                                 QStringLiteral(" ORDER BY ") + order;
            const ly::RecordSet now = conn().query(QStringLiteral("SELECT * FROM ") + view + tail, r.values);
            // Wrapping the query as a derived table lets the condition name its output columns,
            // such as ReceiptFlag, which a WHERE at the same level could not. It also keeps the
            // condition apart from the WHERE that the delivery query already ends with.
            const ly::RecordSet before =
                conn().query(QStringLiteral("SELECT * FROM (") + earlier + QStringLiteral(") v") + tail, r.values);
            // Checked before any cell, since the loops below index both results by the row count
            // of one. A reading that matches nothing passes here with zero on both sides.
            ASSERT_EQ(now.recordCount(), before.recordCount()) << view.toStdString() << " " << r.where.toStdString();
            ASSERT_EQ(now.fieldCount(), before.fieldCount());
            for (int i = 0; i < now.recordCount(); ++i)
                for (int f = 0; f < now.fieldCount(); ++f) {
                    // Cells are matched by column name, not by position, so a view that lists the
                    // same columns in another order still passes.
                    const QString name = before.fieldName(f);
                    ASSERT_EQ(ly::RecordSet::variantText(now.at(i, name)), ly::RecordSet::variantText(before.at(i, name)))
                        << view.toStdString() << " " << r.where.toStdString() << " row " << i << " "
                        << name.toStdString();
                }
        }
    }

    void expectBothViewsAsBefore()
    {
        // With 1 bound to the last ?, "ReceiptFlag = 0 OR ? = 0" leaves only open notices; SL703
        // passes with all 300 lines although just one is open. Among the seeded notices, the LIKE
        // reading finds 701 and 703, the 1105 reading finds 704, and ReceiptFlag = 1 finds 702,
        // 705 and 707, which is 340 lines.
        expectSameRows(QStringLiteral("kf_V_PurRecipt"), kEarlierNoticeLines, QStringLiteral("PurReciptMainId, PurReciptSubID"),
                       {{{}, {}},
                        {QStringLiteral("PurReciptMainId = ?"), {701}},
                        {QStringLiteral("PurReciptMainId = ?"), {702}},
                        {QStringLiteral("PurReciptMainId = ?"), {704}},
                        {QStringLiteral("PurReciptNum = ? AND BillCode = ? AND Checker <> '' AND (ReceiptFlag = 0 OR ? = 0)"),
                         {QStringLiteral("SL703"), QStringLiteral("1104"), 1}},
                        {QStringLiteral("BillCode = ? AND Checker <> '' AND ReceiptFlag = 0 AND PurReciptNum LIKE ?"),
                         {QStringLiteral("1104"), QStringLiteral("SL%")}},
                        {QStringLiteral("BillCode = ? AND Checker <> '' AND ReceiptFlag = 0"), {QStringLiteral("1105")}},
                        {QStringLiteral("ReceiptFlag = 1"), {}}});
        // Among the seeded deliveries, 805 is unaudited and so appears in no reading. The LIKE
        // reading finds only 801, FH803 comes back whole for its one open line, and OutFlag = 1
        // finds 802 and 804, 320 lines together.
        expectSameRows(QStringLiteral("Kf_V_ConsignBill"), kEarlierDeliveryLines,
                       QStringLiteral("ConsignBillMainId, ConsignBillSubID"),
                       {{{}, {}},
                        {QStringLiteral("ConsignBillMainId = ? AND billType = ?"), {801, 0}},
                        {QStringLiteral("ConsignBillMainId = ?"), {802}},
                        {QStringLiteral("ConsignCode = ? AND billType = ? AND (OutFlag = 0 OR ? = 0)"),
                         {QStringLiteral("FH803"), 1, 1}},
                        {QStringLiteral("billType = ? AND OutFlag = 0 AND ConsignCode LIKE ?"), {0, QStringLiteral("FH%")}},
                        {QStringLiteral("OutFlag = 1"), {}}});
    }

    // A notice (or delivery) of `lines` lines, each of quantity 10 (-10 when
    // red) and received (issued) as `done` gives for its line number.
    void notice(long long id, const char *code, bool audited, int lines, const std::function<double(int)> &done)
    {
        conn().insertRow(QStringLiteral("Cg_PurReciptMain"),
                         {{QStringLiteral("PurReciptMainID"), id}, {QStringLiteral("PurReciptNum"), QStringLiteral("SL%1").arg(id)},
                          {QStringLiteral("PurReciptDate"), QDate(2026, 12, 1)}, {QStringLiteral("BillCode"), QString::fromLatin1(code)},
                          {QStringLiteral("WhCode"), QStringLiteral("01")},
                          {QStringLiteral("Checker"), audited ? QStringLiteral("李采购") : QString()}});
        // The sign turns both amounts, so `done` is always written as a positive figure: 2.5 on an
        // 1105 notice is stored as -2.5 received against -10. The open amount there is received
        // minus ordered, -2.5 + 10 = 7.5, which is above zero as for a blue line.
        const int sign = QString::fromLatin1(code) == u"1105" ? -1 : 1;
        // A flat list, five values per line in the column order of the INSERT below. The 5 passed
        // to executeRows has to equal both that count and the number of placeholders in a row.
        QVariantList rows;
        for (int n = 1; n <= lines; ++n)
            rows << id << n << QStringLiteral("M%1").arg(n) << 10 * sign << done(n) * sign;
        ly::executeRows(conn(), QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, "
                                               "Quantity, factreceiptquan) VALUES "),
                        QStringLiteral("(?, ?, ?, ?, ?)"), 5, rows);
    }
    void delivery(long long id, int billType, bool audited, int lines, const std::function<double(int)> &done)
    {
        conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                         {{QStringLiteral("ConsignBillMainID"), id}, {QStringLiteral("ConsignCode"), QStringLiteral("FH%1").arg(id)},
                          {QStringLiteral("ConsignDate"), QDate(2026, 12, 1)}, {QStringLiteral("BillType"), billType},
                          {QStringLiteral("storagecode"), QStringLiteral("01")},
                          {QStringLiteral("Checker"), audited ? QStringLiteral("张经理") : QString()}});
        // Red is told by billType 1 here, where a notice is told by its bill code 1105.
        const int sign = billType == 1 ? -1 : 1;
        QVariantList rows;
        for (int n = 1; n <= lines; ++n)
            rows << id << n << QStringLiteral("M%1").arg(n) << 10 * sign << done(n) * sign;
        ly::executeRows(conn(), QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, wareCode, "
                                               "quantity, EmergeQuantity) VALUES "),
                        QStringLiteral("(?, ?, ?, ?, ?)"), 5, rows);
    }
};

TEST_F(DbSourceFlagViews, TheSourcesOfManyLinesReadAsTheyReadWithTheFlagLookedUpPerLine)
{
    // Also the number of materials, so that each line M1 to M300 finds its material and the joined
    // names are compared with real values.
    const int many = 300;
    conn().insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                      {QStringLiteral("WhName"), QStringLiteral("成品库")}});
    {
        // The inserts share one transaction, and the braces end its scope before the sources are
        // written.
        ly::Transaction t(conn());
        for (int n = 1; n <= many; ++n)
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(n)},
                                                             {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)}});
        t.commit();
    }
    notice(701, "1104", true, many, [](int) { return 0.0; });                   // open
    notice(702, "1104", true, many, [](int) { return 10.0; });                  // received in full
    // The open line comes last, so the flag is right only if it is counted over the whole notice:
    // 299 lines have nothing left, the last has 6, and all 300 must read 0.
    notice(703, "1104", true, many, [many](int n) { return n == many ? 4.0 : 10.0; }); // its last line open
    notice(704, "1105", true, many, [](int n) { return n % 2 ? 10.0 : 2.5; });  // red, half returned
    // Here -12 + 10 = -2, which is not above zero, so a notice returned beyond its quantity counts
    // as finished.
    notice(705, "1105", true, 20, [](int) { return 12.0; });                    // red, returned beyond
    notice(706, "1104", false, 20, [](int) { return 0.0; });                    // not audited
    notice(707, "1104", true, 20, [](int) { return 10.0000004; });              // over by less than it shows
    delivery(801, 0, true, many, [](int) { return 0.0; });
    delivery(802, 0, true, many, [](int) { return 10.0; });
    // The mirror of 703: the open line comes first, and the 299 closed lines after it must not
    // turn the flag to 1.
    delivery(803, 1, true, many, [many](int n) { return n == 1 ? 3.0 : 10.0; });
    delivery(804, 1, true, 20, [](int) { return 10.0; });
    delivery(805, 0, false, 20, [](int) { return 0.0; });
    expectBothViewsAsBefore();
}

TEST_F(DbSourceFlagViews, TheDemoSourcesReadAsTheyReadWithTheFlagLookedUpPerLine)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    // Read once, so that all the demo documents are dated from the same day even if midnight
    // passes during seeding.
    const QDate today = QDate::currentDate();
    ly::ensureAccountingCalendar(conn(), today.year());
    ly::addDemoData(owner(), today);
    ly::addClassificationDemoData(conn());
    ly::addSalesDemoReferenceData(owner());
    ly::addOrgDemoData(conn());
    ly::addMaterialDemoData(conn());
    ly::addCodeTableDemoData(conn());
    ly::addCustomerDemoData(conn());
    ly::addSalesOrderDemoData(owner(), today);
    ly::addPurchaseOrderDemoData(conn(), today);
    ly::addReceiptNoticeDemoData(conn(), today);
    ly::addStockInDemoData(conn(), today);
    ly::addSellOutDemoData(conn(), today);
    // Two empty results compare as equal, so without these two checks the test would pass over a
    // demo that put nothing in the views.
    ASSERT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM kf_V_PurRecipt")).toInt(), 0);
    ASSERT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_V_ConsignBill")).toInt(), 0);
    // The unfiltered reading covers each demo row. The readings by id or number were written for
    // the seeded sources of the other test, and compare two empty results wherever the demo has no
    // such key.
    expectBothViewsAsBefore();
}

} // namespace
