/*
 * Calls the supplier store, the supplier lookups and the contact book directly on database
 * connections, with no window between, and reads the rows back. A save returns an outcome with a
 * kind and a message, so refusals are checked as values and not as exceptions. The tests write the
 * class, contact or referring rows they need before the call that depends on them.
 */
#include "BaseDataFixture.h"

#include "basedata/BaseRecords.h"
#include "db/Connection.h"

using namespace ly;

class DbSupplierStore : public BaseDataTest {};

// Insert and change: a code on file is refused, several suppliers may share a
// name, empty class/area/trade are NULL, a change of a supplier deleted
// meanwhile is reported; the view lists every supplier.
TEST_F(DbSupplierStore, SaveAndChange)
{
    // The blanks around code and name are not stored: the row is found below under S1, with the
    // bare name.
    SupplierRecord s = supplier(QStringLiteral(" S1 "), QStringLiteral(" 华强电子 "));
    s.payment = leadingDecimal(QStringLiteral("100.5"));
    s.isrz = true;
    // February has no 30th, so typedDate gives an invalid date, which is stored as NULL and not as
    // some nearby day.
    s.lastpaymentdate = typedDate(QStringLiteral("2005-02-30"));
    s.ApAccCode = QStringLiteral("2202");
    ASSERT_EQ(SupplierStore::insert(conn(), s).kind, SupplierStore::SaveOutcome::Saved);
    // The small s1 collides with S1, so codes that differ just in case count as the same code.
    EXPECT_EQ(SupplierStore::insert(conn(), supplier(QStringLiteral("s1"), QStringLiteral("另一家"))).message,
              QStringLiteral("供应商编码重复!"));
    EXPECT_TRUE(SupplierStore::insert(conn(), supplier(QStringLiteral("S2"), QStringLiteral("华强电子"))).saved());

    const RecordSet r = conn().query(QStringLiteral("SELECT * FROM Gy_Supplier WHERE SupplierCode = 'S1'"));
    EXPECT_EQ(r.text(u"SupplierName"), QStringLiteral("华强电子"));
    for (const char16_t *col : {u"suppliersort", u"areacode", u"tradecode", u"lastpaymentdate", u"relationdate"})
        EXPECT_TRUE(r.isNull(col)) << QString::fromUtf16(col).toStdString();
    EXPECT_EQ(r.dec(u"payment"), *Decimal::parse(u"100.5"));
    EXPECT_EQ(r.toInt(u"isrz"), 1);
    EXPECT_EQ(r.text(u"ApAccCode"), QStringLiteral("2202"));

    conn().insertRow(QStringLiteral("Gy_SupplierSort"), {{"SupplierSortCode", "01"}, {"SupplierSortName", "元件"},
                                                         {"CodeLevel", 1}});
    // The change starts from the row as stored, so the fields not set here keep their values.
    SupplierRecord c = *FindSupplierByCode(conn(), QStringLiteral("S1"));
    c.suppliersort = QStringLiteral("01");
    c.SupplierName = QStringLiteral("华强电子(深圳)");
    c.stopflag = true;
    EXPECT_TRUE(SupplierStore::update(conn(), c).saved());
    // The record carries the class name as well as the code, taken from the class now assigned.
    EXPECT_EQ(FindSupplier(conn(), QStringLiteral("华强电子(深圳)"))->suppliersortname, QStringLiteral("元件"));
    // The name has to match whole: S1 is now called 华强电子(深圳), which leaves S2 as the one supplier
    // of the shorter name.
    EXPECT_EQ(FindSupplierByName(conn(), QStringLiteral("华强电子"))->SupplierCode, QStringLiteral("S2"));

    conn().execute(QStringLiteral("DELETE FROM Gy_Supplier WHERE SupplierCode = 'S1'"));
    // The record is complete but its row is gone. The update reports that and does not insert it,
    // so the view counts just S2.
    const SupplierStore::SaveOutcome gone = SupplierStore::update(conn(), c);
    EXPECT_EQ(gone.kind, SupplierStore::SaveOutcome::Vanished);
    EXPECT_EQ(gone.message, QStringLiteral("该记录已经被其他人删除,请刷新当前数据!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_V_Supplier")), 1);
}

// Single characters make supplier names similar; the supplier itself is left out.
TEST_F(DbSupplierStore, SimilarNames)
{
    // Against ABCD, ABXY shares A and B, 2 of 4 characters or 50 percent, and ABCX shares A, B and
    // C, or 75. The option in force lies between, so ABCX alone is listed.
    addSupplierRow(QStringLiteral("S1"), QStringLiteral("ABXY"));
    addSupplierRow(QStringLiteral("S2"), QStringLiteral("ABCX"));
    EXPECT_EQ(SupplierStore::similarNames(conn(), QStringLiteral("ABCD")), QStringList{QStringLiteral("ABCX")});
    EXPECT_TRUE(SupplierStore::similarNames(conn(), QStringLiteral("ABCD"), QStringLiteral("S2")).isEmpty());
    // A value without a leading number counts as 0. Shares of 50 and 75 are both above that, so
    // the two names are listed, which also shows that the option is read again after it changes.
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = 'x' WHERE ItemCode = 'gy_supplier'"));
    EXPECT_EQ(SupplierStore::similarNames(conn(), QStringLiteral("ABCD")).size(), 2);
}

// A delete refused because the supplier is in use must leave its contacts untouched; one that
// succeeds takes them along.
TEST_F(DbSupplierStore, DeleteInUseAndContacts)
{
    addSupplierRow(QStringLiteral("S1"), QStringLiteral("甲供应"));
    ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("S1"), contact(QStringLiteral("王五")));
    makeReferringTable(QStringLiteral("t_sup_doc"), QStringLiteral("Gy_Supplier"), QStringLiteral("SupplierCode"));
    // This row is what puts S1 in use; once it is deleted below, the same call succeeds.
    conn().execute(QStringLiteral("INSERT INTO t_sup_doc (RefCode) VALUES ('S1')"));
    const SupplierStore::DeleteOutcome out = SupplierStore::remove(conn(), QStringLiteral("S1"));
    EXPECT_EQ(SupplierStore::deleteMessage(out), QStringLiteral("此供应商已经被使用,不能删除!"));
    EXPECT_TRUE(ContactBook::hasContacts(conn(), OwnerKind::Supplier, QStringLiteral("S1")));
    conn().execute(QStringLiteral("DELETE FROM t_sup_doc"));
    EXPECT_EQ(SupplierStore::remove(conn(), QStringLiteral("S1")), SupplierStore::DeleteOutcome::Deleted);
    EXPECT_FALSE(ContactBook::hasContacts(conn(), OwnerKind::Supplier, QStringLiteral("S1")));
}

// One connection writes S9 directly while the other saves the same code through the store. The
// loser must get the ordinary DuplicateCode outcome and not a database error.
TEST_F(DbSupplierStore, TwoWorkstationsSavingOneCode)
{
    const auto outcome = raceAgainst<SupplierStore::SaveOutcome>(
        [](Connection &a) { a.insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S9"}, {"SupplierName", "甲"}}); },
        [](Connection &b) { return SupplierStore::insert(b, supplier(QStringLiteral("S9"), QStringLiteral("乙"))); });
    EXPECT_EQ(outcome.kind, SupplierStore::SaveOutcome::DuplicateCode);
}
