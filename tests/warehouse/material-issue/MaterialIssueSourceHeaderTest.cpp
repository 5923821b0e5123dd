#include "warehouse/material-issue/MaterialIssueFixture.h"
#include "support/OperatorRights.h"

#include "db/Connection.h"
#include "warehouse/posting/SourceHeader.h"

#include <functional>

using ly::BillOutcome;
using ly::MaterialIssueDraft;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// The material issue's account set with departments D1 and D2 and a second
// warehouse 02 without areas; requisitions are of D1.
class DbMaterialIssueSourceHeader : public MaterialIssueDbTest {
protected:
    void SetUp() override
    {
        MaterialIssueDbTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *code : {"D1", "D2"})
            conn().insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QString::fromLatin1(code)},
                                                               {QStringLiteral("DeptName"), QString::fromLatin1(code)},
                                                               {QStringLiteral("CodeLevel"), 1}});
        conn().insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                          {QStringLiteral("WhName"), QStringLiteral("备品库")}});
        grantEveryWarehouse(conn());
    }
};

// An issue from a requisition names its warehouse and department, new and
// edited alike: another is refused before anything is written (no issue,
// the requisition line's issued quantity and the reservation as they were);
// the requisition's saves; an unaudited requisition keeps its refusal.
TEST_F(DbMaterialIssueSourceHeader, AnIssueCarriesItsRequisitionsWarehouseAndDepartment)
{
    receipt({{"M1", "100"}});
    struct Case {
        const char *name;
        std::function<void(MaterialIssueDraft &)> change;
        bool audited;
        QString refusal;
        int field;
    };
    const QVector<Case> cases{
        {"the requisition's", {}, true, {}, -1},
        {"another department", [](MaterialIssueDraft &d) { d.dept = QStringLiteral("D2"); }, true,
         ly::kSourceDeptDiffers, ly::MaterialIssueFields::dept},
        {"no department", [](MaterialIssueDraft &d) { d.dept.clear(); }, true, ly::kSourceDeptDiffers,
         ly::MaterialIssueFields::dept},
        {"another warehouse",
         [](MaterialIssueDraft &d) {
             d.warehouse = QStringLiteral("02");
             for (ly::MaterialIssueLine &l : d.lines)
                 l.area.clear();
         },
         true, ly::kSourceWarehouseDiffers, ly::MaterialIssueFields::warehouse},
        {"an unaudited requisition", {}, false, ly::kMaterialIssueRequisitionNotOpen,
         ly::MaterialIssueFields::requisition},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long req = requisition({{"M1", "10"}});
        conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET DeptCode = 'D1' WHERE IssueMainId = ?"), {req});
        MaterialIssueDraft d = filled(req);
        EXPECT_EQ(s(d.dept), "D1");
        d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("4"));
        if (c.change)
            c.change(d);
        if (!c.audited) {
            ASSERT_TRUE(unauditRequisition(req));
        }
        const QString reservedBefore = reserved("M1");
        const BillOutcome o = store().save(d);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(issued(req, 1), QStringLiteral("4"));
            // The saved issue edited over to another department: refused too.
            MaterialIssueDraft edited = d;
            edited.dept = QStringLiteral("D2");
            EXPECT_EQ(store().save(edited).message, ly::kSourceDeptDiffers);
            EXPECT_EQ(s(store().load(d.id)->dept), "D1");
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.refusal);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(d.id, 0);
        EXPECT_EQ(issued(req, 1), QStringLiteral("0"));
        EXPECT_EQ(reserved("M1"), reservedBefore);
    }
    expectConsistent("after the saves");
}
