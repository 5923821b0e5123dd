#include "core/AccountCodes.h"
#include "core/Conversions.h"

#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
Decimal d(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

class DbConversions : public DbTest {
protected:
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
    material(QStringLiteral("M1"), "3", "1", "12", "1");
    material(QStringLiteral("M2"), "1", "3", "2.5", "4");
    struct Case {
        const char *material;
        bool purchase;
        UnitDirection dir;
        const char *quantity, *expected;
    };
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
        EXPECT_EQ(s(r.toString()), c.expected);
    }
}

// A zero conversion number stops the conversion with a message instead of
// dividing by zero, in both directions.
TEST_F(DbConversions, ZeroFactorIsAnError)
{
    material(QStringLiteral("M0"), "0", "1", "1", "0");
    for (UnitDirection dir : {UnitDirection::ToStockUnits, UnitDirection::FromStockUnits}) {
        try {
            ConvertPurchaseQty(conn(), Decimal(5), QStringLiteral("M0"), dir);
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
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C2"}, {"CusName", "C1"}, {"ArAccCode", "1131-02"}});
    conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S1"}, {"SupplierName", "供应商一"},
                                                     {"ApAccCode", "2121-01"}});
    material(QStringLiteral("M1"), "1", "1", "1", "1", QStringLiteral("电阻"));
    conn().execute(QStringLiteral("UPDATE gy_material SET SellTaxAccCode = '21710105-01'"));

    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Main)), "1131"); // blanks: default
    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("客户一"), AccountKind::Tax)), "2131-01");
    EXPECT_EQ(s(SupplierApAccount(conn(), QStringLiteral("供应商一"), AccountKind::Main)), "2121-01");
    EXPECT_EQ(s(SupplierApAccount(conn(), QStringLiteral("S1"), AccountKind::Tax)), "1151");
    EXPECT_EQ(s(MaterialSalesAccount(conn(), QStringLiteral("电阻"), AccountKind::Main)), "5101");
    EXPECT_EQ(s(MaterialSalesAccount(conn(), QStringLiteral("M1"), AccountKind::Tax)), "21710105-01");
    EXPECT_EQ(s(MaterialPurchaseAccount(conn(), QStringLiteral("M1"), AccountKind::Tax)), "21710101");
    EXPECT_TRUE(CustomerArAccount(conn(), QStringLiteral("C9"), AccountKind::Main).isEmpty());

    // A name that equals another customer's code: the customer with that code wins.
    EXPECT_EQ(s(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Tax)), "2131-01");

    conn().execute(QStringLiteral("DELETE FROM Rp_InputCode WHERE ItemCode = 'AR_ArAccCode'"));
    EXPECT_TRUE(CustomerArAccount(conn(), QStringLiteral("C1"), AccountKind::Main).isEmpty());
    EXPECT_TRUE(DefaultAccountCode(conn(), QStringLiteral("AR_ArAccCode")).isEmpty());
    EXPECT_EQ(s(DefaultAccountCode(conn(), QStringLiteral("AP_ApAccCode"))), "2121");
}
