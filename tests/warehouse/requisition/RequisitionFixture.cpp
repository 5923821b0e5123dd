/*
 * Seeds the master rows that the requisition tests share and supplies the steps they build on. A
 * draft is made in memory from short line tuples, saved through the store under the context's
 * operator and, on request, audited. The remaining helpers look at or change the database
 * directly, so that a test can check the reservation or mark a requisition as used without going
 * through the store. The codes set in the draft and the context match the rows inserted at set-up,
 * and the two must be changed together.
 */
#include "warehouse/requisition/RequisitionFixture.h"
#include "support/OperatorRights.h"

#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "db/Decimal.h"

using ly::Connection;

void RequisitionDbTest::SetUp()
{
    // The base set-up comes first because everything below works through its connections.
    DbTest::SetUp();
    ui = std::make_unique<ly::ScriptedResponder>();
    Connection &c = conn();
    ly::ensureAccountingCalendar(c, 2024);
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("成品库")}});
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("D1")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("生产部")}});
    c.insertRow(QStringLiteral("KF_IssueUse"), {{QStringLiteral("IssueUse"), QStringLiteral("U1")},
                                                {QStringLiteral("IssueUseName"), QStringLiteral("生产领用")}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("P01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("李工")}});
    // qstrcmp gives 0 on equality, so M3 alone gets stopflag 1. The names differ from the codes
    // (料M1 for M1), which lets a test tell a lookup by name from one by code.
    for (const char *m : {"M1", "M2", "M3"})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                    {QStringLiteral("MName"), QStringLiteral("料") + QLatin1String(m)},
                                                    {QStringLiteral("stopflag"), qstrcmp(m, "M3") == 0 ? 1 : 0}});
    c.insertRow(QStringLiteral("KF_CostObject"), {{QStringLiteral("CostObjectCode"), QStringLiteral("CO1")},
                                                  {QStringLiteral("CostObjectName"), QStringLiteral("主板")}});
    c.insertRow(QStringLiteral("KF_Project"), {{QStringLiteral("ProjectCode"), QStringLiteral("PJ1")},
                                               {QStringLiteral("ProjectName"), QStringLiteral("一号工程")},
                                               {QStringLiteral("CodeLevel"), 1}});
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
    // Comes last, when both the warehouse and the operator are in place.
    grantEveryWarehouse(c);
}

void RequisitionDbTest::TearDown()
{
    // Released in the reverse order of SetUp: the responder was made after the base fixture and
    // goes before it.
    ui.reset();
    DbTest::TearDown();
}

ly::RequisitionContext RequisitionDbTest::context() const
{
    // Code and name repeat the Gy_Czygl row from SetUp; the name is what a saved requisition shows
    // as its maker and an audited one as its checker.
    ly::RequisitionContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    ctx.businessDate = QDate(2024, 4, 15);
    return ctx;
}

ly::RequisitionDraft RequisitionDbTest::draft(const QVector<Line> &lines)
{
    ly::RequisitionDraft d;
    // setField takes the shown text first and the code behind it second. The use is left unset on
    // purpose of no test line: a draft without it is stored with IssueUse NULL.
    d.header.setField(ly::ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
    d.header.setField(ly::ReqFieldDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::ReqFieldDept, QStringLiteral("生产部"), QStringLiteral("D1"));
    for (const Line &l : lines) {
        ly::RequisitionLine r;
        r.MNumber = QString::fromLatin1(l.material);
        r.IssueQuan = QString::fromLatin1(l.quantity);
        r.Price = QString::fromLatin1(l.price);
        r.IssueMoney = QString::fromLatin1(l.money);
        d.lines.append(r);
    }
    return d;
}

long long RequisitionDbTest::saved(const QVector<Line> &lines, bool audited)
{
    ly::RequisitionDraft d = draft(lines);
    const ly::BillOutcome o = store().save(d, ly::SaveMode::New, {});
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a failed save
    // the code still runs on. The save writes the new id into d, which the audit and the caller
    // then use.
    EXPECT_TRUE(o) << o.message.toStdString();
    if (audited) {
        const ly::BillOutcome a = store().audit(d.id);
        EXPECT_TRUE(a) << a.message.toStdString();
    }
    return d.id;
}

QString RequisitionDbTest::reserved(const char *material)
{
    return ly::Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT AllocateStorage FROM gy_material WHERE MNumber = ?"),
                                                  {QString::fromLatin1(material)}))
        .toString();
}

void RequisitionDbTest::markUsed(long long id, long long issueId)
{
    // IssueID is the link that makes the requisition count as used. issueId serves as the row's
    // own key and in its number (7001 gives CL7001), so a test marking several requisitions passes
    // different values. No lines are written and AllocateStorage stays as it was.
    conn().insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), issueId},
                                                      {QStringLiteral("BillCode"), QStringLiteral("1204")},
                                                      {QStringLiteral("BillNum"), QStringLiteral("CL%1").arg(issueId)},
                                                      {QStringLiteral("BillDate"), QDate(2024, 4, 16)},
                                                      {QStringLiteral("WhCode"), QStringLiteral("01")},
                                                      {QStringLiteral("IssueID"), id}});
}
