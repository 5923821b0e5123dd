/*
 * Checks unit conversion and account-code lookup against a real database connection taken from the
 * DbTest fixture. Each test first writes the material, customer or supplier rows it needs, then
 * calls the free functions with conn() and compares the answers as strings. Two later tests hold a
 * second route, factors already in hand or a whole document's codes read together, against the
 * one-at-a-time lookups, and use the connection's statement count to prove that the second route
 * saves queries. The rows must therefore be in place before any lookup, and the count must be
 * taken just before the calls being measured.
 */
#include "core/AccountCodes.h"
#include "core/Conversions.h"

#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
// The text must be a valid decimal, because the parse result is dereferenced without a check.
Decimal d(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

class DbConversions : public DbTest {
protected:
    // Inserts one material with its purchase pair and then its sales pair of conversion numbers.
    // Without a name the code doubles as the name, so tests that look up by name must pass one.
    void material(const QString &code, const char *pur1, const char *pur2, const char *sale1, const char *sale2,
                  const QString &name = {})
    {
        conn().insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", code}, {"MName", name.isEmpty() ? code : name}, {"PurInvCon1", d(pur1).toString()},
                          {"PurInvCon2", d(pur2).toString()}, {"SaleInvCon1", d(sale1).toString()},
                          {"SaleInvCon2", d(sale2).toString()}});
    }
};

TEST_F(DbConversions, QuantitiesBetweenUnits)
{
    // A quantity goes to stock units as quantity * first / second, and back as quantity * second /
    // first. M1 sells at 12/1, so 24 becomes 288; M2 sells at 2.5/4, so 10 stock units become 10 *
    // 4 / 2.5 = 16.
    material(QStringLiteral("M1"), "3", "1", "12", "1");
    material(QStringLiteral("M2"), "1", "3", "2.5", "4");
    struct Case {
        const char *material;
        bool purchase;
        UnitDirection dir;
        const char *quantity, *expected;
    };
    // An unknown material yields 0 and no exception, unlike a known material with a zero factor,
    // which throws.
    const Case cases[] = {
        {"M1", false, UnitDirection::ToStockUnits, "24", "288"},
        {"M1", false, UnitDirection::FromStockUnits, "288", "24"},
        {"M1", true, UnitDirection::ToStockUnits, "5", "15"},
        {"M2", true, UnitDirection::ToStockUnits, "1", "0.333333333333333333"}, // exact to 18 places
        {"M2", true, UnitDirection::FromStockUnits, "1", "3"},                  // not 1 / 0.333...
        {"M2", false, UnitDirection::FromStockUnits, "10", "16"},
        {"M9", true, UnitDirection::ToStockUnits, "7", "0"},                    // no such material
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.quantity);
        const Decimal q = d(c.quantity);
        const QString m = QString::fromLatin1(c.material);
        const Decimal r = c.purchase ? ConvertPurchaseQty(conn(), q, m, c.dir) : ConvertSalesQty(conn(), q, m, c.dir);
        // Comparing text rather than values also pins the printed form: 16 must not come out with
        // trailing zeros.
        EXPECT_EQ(s(r.toString()), c.expected);
    }
}

// A zero conversion number stops the conversion with a message instead of
// dividing by zero, in both directions.
TEST_F(DbConversions, ZeroFactorIsAnError)
{
    // The zero is the first purchase number but the second sales number, so each function meets it
    // as a divisor in one direction and as a multiplier in the other. Purchase to stock would be 5
    // * 0 / 1 = 0 with no division by zero, yet it must throw as well.
    material(QStringLiteral("M0"), "0", "1", "1", "0");
    for (UnitDirection dir : {UnitDirection::ToStockUnits, UnitDirection::FromStockUnits}) {
        try {
            ConvertPurchaseQty(conn(), Decimal(5), QStringLiteral("M0"), dir);
            // Reached only when the conversion returns normally. It records the failure without
            // leaving the loop, so the other direction is still tested.
            ADD_FAILURE() << "no error";
        } catch (const ConversionError &e) {
            EXPECT_EQ(s(e.message()), s(purchaseFactorMissingMessage(QStringLiteral("M0"))));
        }
        EXPECT_THROW(ConvertSalesQty(conn(), Decimal(5), QStringLiteral("M0"), dir), ConversionError);
    }
}

TEST_F(DbConversions, AccountCodesFallBackToTheDefaults)
{
    conn().insertRow(QStringLiteral("Gy_Customer"),
                     {{"CusCode", "C1"}, {"CusName", "客户一"}, {"ArAccCode", "   "}, {"PrAccCode", "2131-01"}});
    // This customer's name is the first customer's code. If the name match won, asking for C1
    // would give 1131-02 instead of the default 1131.
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C2"}, {"CusName", "C1"}, {"ArAccCode", "1131-02"}});
    conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S1"}, {"SupplierName", "供应商一"},
                                                     {"ApAccCode", "2121-01"}});
    material(QStringLiteral("M1"), "1", "1", "1", "1", QStringLiteral("电阻"));
    // There is no WHERE clause, so the code lands on every material row; this test has inserted
    // just one.
    conn().execute(QStringLiteral("UPDATE gy_material SET SellTaxAccCode = '21710105-01'"));

    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Main)), "1131"); // blanks: default
    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("客户一"), AccountKind::Tax)), "2131-01");
    EXPECT_EQ(s(SupplierApAccount(conn(), QStringLiteral("供应商一"), AccountKind::Main)), "2121-01");
    // The supplier row sets no tax account, so the default answers, just as it does for a blank
    // one.
    EXPECT_EQ(s(SupplierApAccount(conn(), QStringLiteral("S1"), AccountKind::Tax)), "1151");
    EXPECT_EQ(s(MaterialSalesAccount(conn(), QStringLiteral("电阻"), AccountKind::Main)), "5101");
    EXPECT_EQ(s(MaterialSalesAccount(conn(), QStringLiteral("M1"), AccountKind::Tax)), "21710105-01");
    EXPECT_EQ(s(MaterialPurchaseAccount(conn(), QStringLiteral("M1"), AccountKind::Tax)), "21710101");
    // Defaults stand in for a missing account on a known record. An unknown customer gives an
    // empty string.
    EXPECT_TRUE(CustomerArAccount(conn(), QStringLiteral("C9"), AccountKind::Main).isEmpty());

    // A name that equals another customer's code: the customer with that code wins.
    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Tax)), "2131-01");

    // With its default row gone, C1's blank account has nothing to fall back on and comes back
    // empty, without an error. The other defaults are separate rows and keep working.
    conn().execute(QStringLiteral("DELETE FROM Rp_InputCode WHERE ItemCode = 'AR_ArAccCode'"));
    EXPECT_TRUE(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Main).isEmpty());
    EXPECT_TRUE(DefaultAccountCode(conn(), QStringLiteral("AR_ArAccCode")).isEmpty());
    EXPECT_EQ(s(DefaultAccountCode(conn(), QStringLiteral("AP_ApAccCode"))), "2121");
}

// Factors a caller read with its own rows convert exactly as the material
// file does, errors included, and converting sends no statement.
TEST_F(DbConversions, FactorsInHandConvertAsTheMaterialFileDoes)
{
    material(QStringLiteral("M1"), "3", "1", "12", "1");
    material(QStringLiteral("M2"), "1", "3", "2.5", "4");
    material(QStringLiteral("M0"), "0", "1", "1", "0");
    // Folds a result or a ConversionError into one string, so a single comparison covers both; the
    // prefix keeps a message from passing for a number.
    const auto outcome = [](const std::function<Decimal()> &convert) {
        try {
            return convert().toString().toStdString();
        } catch (const ConversionError &e) {
            return "error: " + e.message().toStdString();
        }
    };
    // M9 has no row, and m2 differs from the stored code only in case. Whatever the database
    // decides about that match, both routes must agree.
    for (const char *code : {"M1", "M2", "M0", "M9", "m2"}) {
        const QString m = QString::fromLatin1(code);
        // The one-row subquery on the left of the join guarantees a row even for an unknown
        // material. Its FM is then NULL, which is what tells a missing material from one with zero
        // factors.
        const RecordSet rs = conn().query(QStringLiteral("SELECT g.MNumber AS FM, g.PurInvCon1 AS P1, g.PurInvCon2 AS P2, "
                                                         "g.SaleInvCon1 AS S1, g.SaleInvCon2 AS S2 "
                                                         "FROM (SELECT 1 AS one) x LEFT JOIN gy_material g "
                                                         "ON g.MNumber = ?"),
                                          {m});
        const UnitFactors purchase = unitFactorsOf(rs, u"FM", u"P1", u"P2");
        const UnitFactors sales = unitFactorsOf(rs, u"FM", u"S1", u"S2");
        for (UnitDirection dir : {UnitDirection::ToStockUnits, UnitDirection::FromStockUnits}) {
            SCOPED_TRACE(std::string(code) + (dir == UnitDirection::ToStockUnits ? " to stock" : " from stock"));
            const Decimal q = d("7");
            const std::string purchaseRead = outcome([&] { return ConvertPurchaseQty(conn(), q, m, dir); });
            const std::string salesRead = outcome([&] { return ConvertSalesQty(conn(), q, m, dir); });
            // Taken after the two reading conversions, so their queries don't count and any
            // increase comes from the overloads that receive the factors.
            const auto before = conn().statementCount();
            EXPECT_EQ(outcome([&] { return ConvertPurchaseQty(q, m, purchase, dir); }), purchaseRead);
            EXPECT_EQ(outcome([&] { return ConvertSalesQty(q, m, sales, dir); }), salesRead);
            EXPECT_EQ(conn().statementCount(), before);
        }
    }
}

// A document's account codes: the same answers as the lookups one at a time,
// in two statements whatever the number of lines (the records, then the
// defaults once a record lacks its own).
TEST_F(DbConversions, ADocumentsAccountCodesAreReadOnceForTheDocument)
{
    material(QStringLiteral("M1"), "1", "1", "1", "1", QStringLiteral("电阻"));
    material(QStringLiteral("M2"), "1", "1", "1", "1");
    // M1 gets its own purchase account and a blank sales tax account, so own codes and defaults
    // both occur within one document.
    conn().execute(QStringLiteral("UPDATE gy_material SET PurAccCode = '1211-01', SellTaxAccCode = ' ' "
                                  "WHERE MNumber = 'M1'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET PurTaxAccCode = '21710101-02' WHERE MNumber = 'M2'"));
    conn().insertRow(QStringLiteral("Gy_Customer"),
                     {{"CusCode", "C1"}, {"CusName", "客户一"}, {"ArAccCode", "   "}, {"PrAccCode", "2131-01"}});
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C2"}, {"CusName", "C1"}, {"ArAccCode", "1131-02"}});

    using Single = QString (*)(Connection &, const QString &, AccountKind);
    struct Family {
        AccountFamily family;
        Single single;
        QStringList asked;
    };
    // The lists mix codes, names and unknown entries. C1 is also the name of C2, so the batch read
    // must apply the same code-before-name rule as the single lookup.
    const Family families[] = {
        {AccountFamily::MaterialPurchase, &MaterialPurchaseAccount, {"M1", "M2", "m1", "电阻", "M9", ""}},
        {AccountFamily::MaterialSales, &MaterialSalesAccount, {"M1", "M2", "电阻"}},
        {AccountFamily::Customer, &CustomerArAccount, {"C1", "客户一", "C2", "C9"}},
    };
    for (const Family &f : families) {
        DocumentAccountCodes codes(conn(), f.family, f.asked);
        for (const QString &a : f.asked)
            for (AccountKind kind : {AccountKind::Main, AccountKind::Tax}) {
                SCOPED_TRACE(s(a) + (kind == AccountKind::Main ? " main" : " tax"));
                EXPECT_EQ(s(codes.account(a, kind)), s(f.single(conn(), a, kind)));
            }
    }

    // Thirty materials, M10 to M39, without account codes of their own, so every line below needs
    // the defaults.
    for (int i = 10; i < 40; ++i)
        material(QStringLiteral("M%1").arg(i), "1", "1", "1", "1");
    const auto statements = [&](int lines) {
        QStringList asked;
        for (int i = 0; i < lines; ++i)
            asked << QStringLiteral("M%1").arg(10 + i % 30);
        // Counting starts before the construction and ends after the last account() call, so a
        // query is caught whether it is sent up front or on demand.
        const auto before = conn().statementCount();
        DocumentAccountCodes codes(conn(), AccountFamily::MaterialPurchase, asked);
        for (const QString &a : asked) {
            EXPECT_EQ(s(codes.account(a, AccountKind::Main)), "1211");
            EXPECT_EQ(s(codes.account(a, AccountKind::Tax)), "21710101");
        }
        return conn().statementCount() - before;
    };
    // The main and tax defaults must share the second statement; one query for each would make
    // three.
    EXPECT_EQ(statements(3), 2u);
    EXPECT_EQ(statements(300), 2u);
}
