/*
 * Loads the demo data twice into one test database and checks that the documents number the same
 * as after a single load. It then tries edit, audit and unaudit on the stocktaking receipt, and
 * compares the stock table with what the rebuild procedure makes of the documents.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/no-source/NoSourceDemo.h"
#include "warehouse/posting/StockProcedures.h"

#include <map>

class DbNoSourceDemo : public DbTest {};

// Made once: an audited finished-goods receipt, an other receipt, one as
// stocktaking writes it (which refuses hand actions), an other issue; the
// stock kept equals what the stock rebuild makes of the documents.
TEST_F(DbNoSourceDemo, TheDemoDocumentsAreMadeOnceAndAddUpToTheStock)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 6, 3);
    // The second pass is the real check: a loader that inserted again would leave, say, two
    // audited 1202 documents where the count below expects 1.
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addNoSourceDemoData(conn(), today);
    }
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1202' AND KFChecker <> ''"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1203'"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1206'"), 1);
    // Two 1203 documents exist, so the operation type picks out the stocktaking one.
    const long long gain =
        conn().scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE OperType = '盘盈入库'")).toLongLong();
    ly::NoSourceStore otherIn(conn(), ly::accountSetWarehouseContext(conn(), QStringLiteral("004"), QStringLiteral("刘总")),
                              ly::otherInKind());
    EXPECT_EQ(otherIn.editable(gain).message, ly::kSystemGeneratedMessage);
    EXPECT_TRUE(otherIn.audit(gain));
    EXPECT_TRUE(otherIn.unaudit(gain));

    const auto stock = [&] {
        std::map<QString, QString> s;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan"));
        // Zero quantities are skipped, so an emptied row and an absent row compare equal. A line
        // without batch gets a key ending in the separator, like 01|A1|M1|.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (!rs.dec(u"EndQuan").isZero())
                s[rs.trimmed(u"WhCode") + u'|' + rs.trimmed(u"MArea") + u'|' + rs.trimmed(u"MNumber") + u'|' +
                  rs.trimmed(u"BatchNum")] = rs.dec(u"EndQuan").toString();
        return s;
    };
    const std::map<QString, QString> kept = stock();
    // Two empty maps would also compare equal, so the comparison below proves something only if
    // stock exists.
    EXPECT_FALSE(kept.empty());
    // The rebuild is read back on this same connection before the rollback, which then discards
    // its writes.
    ly::Transaction t(conn());
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
    EXPECT_EQ(stock(), kept);
    t.rollback();
}
