#include "support/DbTest.h"

#include "core/OperatorDept.h"
#include "db/RecordSet.h"
#include "sales/platform/CustomerPlatform.h"
#include "sales/platform/SalesPlatformQueries.h"
#include "sales/reports/SalesReportQuery.h"
#include "sales/platform/SupplierMasking.h"

using namespace ly;

// The operator's department code as the windows that compare it as text
// see it: the order execution report's salesperson limit, the supplier
// masking of the customer platform and of the sales platform, the seen mark
// of a quotation line and the sales platform's mode. The operator is no
// manager; only his staff row's department code changes.
class DbOperatorDeptCode : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char *dept : {"1", "01", "2", "02"})
            conn().insertRow(QStringLiteral("Gy_Department"),
                             {{"DeptCode", QString::fromLatin1(dept)}, {"DeptName", QString::fromLatin1(dept)}});
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES ('OP', 'OP', '', '')"));
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C1"}, {"CusName", "C1"}});
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "M1"}});
        conn().insertRow(QStringLiteral("XS_QuotationMain"),
                         {{"QuotationMainId", 100}, {"QuotationCode", "Q100"}, {"CusCode", "C1"}});
        conn().insertRow(QStringLiteral("XS_QuotationSub"),
                         {{"QuotationMainId", 100}, {"QuotationSubId", 1}, {"WareCode", "M1"}});
    }
};

TEST_F(DbOperatorDeptCode, EachWindowComparesTheCodeAsText)
{
    const struct {
        const char *dept; // nullptr: no staff row
        bool limited;
        SupplierVisibility customerPlatform;
        bool salesPlatformSees;
        const char *seenMark;
        PlatformMode mode;
    } cases[] = {
        {"1", true, SupplierVisibility::Masked, false, "xs_ck", PlatformMode::Sales},
        {" 1 ", true, SupplierVisibility::Masked, false, "xs_ck", PlatformMode::Sales},
        {"01", true, SupplierVisibility::Masked, false, "cg_ck", PlatformMode::Buyer},
        {"2", false, SupplierVisibility::Shown, true, "cg_ck", PlatformMode::Buyer},
        {"02", true, SupplierVisibility::Masked, false, "cg_ck", PlatformMode::Buyer},
        {"", true, SupplierVisibility::Masked, false, "cg_ck", PlatformMode::Buyer},
        {nullptr, true, SupplierVisibility::Masked, false, "cg_ck", PlatformMode::Buyer},
    };
    const QString op = QStringLiteral("OP");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dept ? "\"" + std::string(c.dept) + "\"" : std::string("no staff row"));
        conn().execute(QStringLiteral("DELETE FROM Gy_Person"));
        // The data layer writes a code trimmed (" 1 " as "1") and an empty
        // one as NULL.
        if (c.dept)
            conn().insertRow(QStringLiteral("Gy_Person"),
                             {{"PersonCode", op}, {"PersonName", op}, {"DeptCode", QString::fromLatin1(c.dept)}});
        conn().execute(QStringLiteral("UPDATE XS_QuotationSub SET xs_ck = 0, cg_ck = 0"));

        EXPECT_EQ(ordersLimitedToOperator(conn(), op), c.limited);

        const CustomerPlatformOperator customerSide = CustomerPlatformOperator::read(conn(), op, op);
        EXPECT_EQ(supplierVisibility(conn(), op, customerSide.deptCode), c.customerPlatform);
        PaneRow line;
        line.id = 100;
        line.materialCode = QStringLiteral("M1");
        EXPECT_EQ(chooseQuotationLine(conn(), line, customerSide.deptCode).marked, 1);
        const RecordSet marks = conn().query(QStringLiteral("SELECT xs_ck, cg_ck FROM XS_QuotationSub"));
        EXPECT_EQ(marks.toInt64(QString::fromLatin1(c.seenMark)), 1);

        const QString salesSide = SalesPlatformQueries::readDeptCode(conn(), op);
        EXPECT_EQ(SalesPlatformQueries::seesSuppliers(conn(), op, salesSide), c.salesPlatformSees);
        EXPECT_EQ(PlatformOperator({op, op, salesSide}).mode(), c.mode);
    }
}
