/*
 * Tests that upgrading an older account set creates both ledgers and fills them from data entered
 * before they existed. A schema folder is built from the program's own schema with the ledger
 * parts left out, a scratch database is brought to that state and given documents, and then it is
 * upgraded to the current catalog. The expected rows are worked out by hand from those documents.
 * The old data must be written before the second upgrade, since that is the step under test.
 */
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// This program's account schema as it was before the ledgers: without the
// ledger tables and the stock views, and without the upgrade step.
class SchemaBeforeLedgers : public SchemaFolder {
public:
    SchemaBeforeLedgers() : SchemaFolder(36)
    {
        // Paths relative to the schema root, matched with their exact upper and lower case; a new
        // table or view that belongs to the ledgers has to be added here to keep the old schema
        // free of it.
        const QStringList added{"tables/KF_Ledger.tbl", "tables/KF_MateLedger.tbl", "tables/Chhs_Mate.tbl",
                                "views/kf_v_inout.sql", "views/KF_V_InOutClass.sql", "views/KF_V_MBatch.sql",
                                "views/KF_V_InOutList.sql", "views/KF_V_InvSort.sql", "views/KF_V_Ledger.sql",
                                "views/kf_v_mateinout.sql", "views/kf_v_mledger.sql", "views/KF_V_InOutJournal.sql"};
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Drops the root and the slash after it, so ":/schema/account/tables/KF_Ledger.tbl"
            // becomes "tables/KF_Ledger.tbl", the form used in the list.
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/") || added.contains(rel))
                continue;
            QFile f(path);
            // EXPECT rather than ASSERT, because an ASSERT returns from the function and cannot be
            // used in a constructor.
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            write(rel, beforeUnsetColumns(rel, f.readAll()));
        }
    }
};

} // namespace

class DbMonthEndCloseUpgrade : public DbTest {};

// An account set initialised and worked in before the ledgers existed: the
// upgrade starts both ledgers in its first open period from the opening
// stock and the documents of the periods before it, so that the start plus
// what moved since is the stock the documents give.
TEST_F(DbMonthEndCloseUpgrade, StartsTheLedgersOfAnAccountSetInitialisedBefore)
{
    // Declared before the catalog loaded from it, and both are static, so they outlive the
    // connection that is given a pointer to the catalog.
    static const SchemaBeforeLedgers folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    // Upgrading the empty database to the previous catalog is what builds the old schema in it.
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        // The inner block ends this connection before the database is upgraded.
        Connection ws;
        ws.open(p);
        ws.setCatalog(&previous);
        // Marks the stock system as initialised, the state in which there are periods and
        // documents to start the ledgers from.
        ws.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
        // Periods 1 and 2 are closed, so 2024.3 is the first open one. The end date is the first
        // day plus a month less a day, which gives 29 February for period 2.
        for (int period = 1; period <= 12; ++period)
            ws.insertRow(QStringLiteral("gy_kjrlb"), {{"KjYear", 2024}, {"Period", period}, {"qsrq", QDate(2024, period, 1)},
                                                      {"zzrq", QDate(2024, period, 1).addMonths(1).addDays(-1)},
                                                      {"BeginFlag", period == 1 ? 1 : 0}, {"kfjzbz", period < 3 ? 1 : 0}});
        ws.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W1"}, {"WhName", "一库"}});
        for (const char *m : {"M1", "M2"})
            ws.insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", m}});
        ws.insertRow(QStringLiteral("Kf_StartMain"), {{"StartMainId", 1}, {"BillCode", "1213"}, {"WhCode", "W1"}});
        ws.insertRow(QStringLiteral("Kf_StartSub"), {{"StartMainId", 1}, {"StartSubId", 1}, {"MNumber", "M1"},
                                                     {"MArea", "A1"}, {"Quan", "10"}});
        // (bill code, period, material, area, quantity)
        const std::vector<std::tuple<const char *, int, const char *, const char *, const char *>> lines{
            {"1201", 1, "M1", "a1", "5"},  {"1205", 2, "M1", "A1", "3.5"}, {"1212", 2, "M2", "", "4"},
            {"1211", 2, "M2", "", "9"},    {"1203", 3, "M2", "", "6"},     {"1204", 2, "M2", "", "1"},
        };
        // Raised before each use, so the first document gets 11 and its line the same number.
        long long id = 10;
        for (const auto &[code, period, m, area, q] : lines) {
            // Compared as text: "1201" to "1203" and "1211", "1212" are receipts, "1204" and
            // "1205" issues. The flag and the column the quantity goes into both follow from this.
            const bool in = QLatin1String(code) < QLatin1String("1204") || QLatin1String(code) > QLatin1String("1210");
            ws.insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", ++id}, {"BillCode", code}, {"kjYear", 2024},
                                                          {"Period", period}, {"WhCode", "W1"}, {"InOutFlag", in ? 1 : 0}});
            ws.insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", id}, {"InOutSubID", 1}, {"MNumber", m},
                                                         {"MArea", area}, {in ? "FactReceiptQuan" : "FactIssueQuan", q}});
        }
    }
    // The current catalog brings the ledger tables and the step that fills them.
    admin().upgradeDatabase(db, Catalog::accountSet());
    Connection c;
    c.open(p);
    // Receipts and issues are added into one figure, as a freshly started period should show 0 for
    // both. The area is put in upper case because the documents write it as "a1" and "A1", and the
    // test does not depend on which one is kept.
    auto rows = [&](const char *table) {
        const RecordSet rs = c.query(QStringLiteral("SELECT WhCode, KjYear, Period, MNumber, MArea, StartQuan, "
                                                    "ReceiptQuan + IssueQuan FROM %1 ORDER BY MNumber, MArea")
                                         .arg(QLatin1String(table)));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("%1 %2.%3 %4 %5 %6 %7")
                       .arg(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4).toUpper(),
                            rs.dec(r, 5).toString(), rs.dec(r, 6).toString());
        return out.join(u'|').toStdString();
    };
    // M2's receipt of period 3 is still open; its issue of period 2 leaves it below nothing.
    EXPECT_EQ(rows("KF_Ledger"), "W1 2024.3 M1 A1 11.5 0|W1 2024.3 M2  -1 0");
    // M1 has 10 - 3.5 = 6.5 here, without the 5 of the "1201" receipt that make it 11.5 in the
    // stock ledger. M2 has 4 - 1 = 3, as "1212" counts only here; the 9 of "1211" count in
    // neither.
    EXPECT_EQ(rows("KF_MateLedger"), "W1 2024.3 M1 A1 6.5 0|W1 2024.3 M2  3 0");
    // Upgrading again changes nothing.
    admin().upgradeDatabase(db, Catalog::accountSet());
    EXPECT_EQ(rows("KF_Ledger"), "W1 2024.3 M1 A1 11.5 0|W1 2024.3 M2  -1 0");
}
