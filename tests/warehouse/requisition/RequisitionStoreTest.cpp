#include "warehouse/requisition/RequisitionFixture.h"

#include "core/DocumentFailure.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"

#include <QMutex>
#include <QMutexLocker>

using ly::BillOutcome;
using ly::RequisitionDraft;
using ly::SaveMode;

namespace {

QString msg(const BillOutcome &o) { return o.message; }

} // namespace

// A new requisition takes its number and id; loading shows what was saved,
// zero amounts as empty cells; an edit-save replaces the lines, keeps the
// codes the window did not touch and makes the editor the maker.
TEST_F(RequisitionDbTest, SaveLoadAndEditSave)
{
    RequisitionDraft d = draft({{"M1", "4", "", "100"}, {"M2", "2"}});
    d.lines[0].CostObjectCode = QStringLiteral("CO1");
    d.lines[1].ProjectCode = QStringLiteral("PJ1");
    d.header.setField(ly::ReqFieldRemark, QStringLiteral("  急用 "));
    const BillOutcome o = store().save(d, SaveMode::New, {});
    ASSERT_TRUE(o) << msg(o).toStdString();
    ASSERT_GT(d.id, 0);
    EXPECT_FALSE(d.header.fieldText(ly::ReqFieldNumber).isEmpty());
    EXPECT_EQ(msg(o), QStringLiteral("单据存盘完毕! 单据号:") + d.header.fieldText(ly::ReqFieldNumber));

    std::optional<RequisitionDraft> l = store().load(d.id);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->header.fieldText(ly::ReqFieldWarehouse), QStringLiteral("成品库"));
    EXPECT_EQ(l->header.fieldTag(ly::ReqFieldDept), QStringLiteral("D1"));
    EXPECT_EQ(l->header.fieldText(ly::ReqFieldRemark), QStringLiteral("急用"));
    EXPECT_EQ(l->header.fieldText(ly::ReqFieldMaker), QStringLiteral("张仓管"));
    EXPECT_TRUE(l->header.fieldTag(ly::ReqFieldUse).isEmpty());
    ASSERT_EQ(l->lines.size(), 2);
    EXPECT_EQ(l->lines[0].IssueMoney, QStringLiteral("100"));
    EXPECT_EQ(l->lines[0].Price, QString()); // 0 shows as an empty cell
    EXPECT_EQ(l->lines[0].CostObjectName, QStringLiteral("主板"));
    EXPECT_EQ(l->lines[1].ProjectName, QStringLiteral("一号工程"));
    // No use chosen is NULL, not an empty code.
    const ly::RecordSet use =
        conn().query(QStringLiteral("SELECT IssueUse FROM Kf_IssueMain WHERE IssueMainId = ?"), {d.id});
    ASSERT_EQ(use.recordCount(), 1);
    EXPECT_TRUE(use.isNull(0, 0));

    ly::RequisitionContext other = context();
    other.operatorName = QStringLiteral("王主管");
    RequisitionDraft e = *l;
    e.lines.removeLast();
    e.lines[0].IssueQuan = QStringLiteral("5");
    const BillOutcome s = ly::RequisitionStore(conn(), other).save(e, SaveMode::Edit, {});
    ASSERT_TRUE(s) << msg(s).toStdString();
    l = store().load(d.id);
    ASSERT_EQ(l->lines.size(), 1);
    EXPECT_EQ(l->lines[0].IssueQuan, QStringLiteral("5"));
    EXPECT_EQ(l->lines[0].CostObjectCode, QStringLiteral("CO1"));
    EXPECT_EQ(l->header.fieldText(ly::ReqFieldMaker), QStringLiteral("王主管"));
    EXPECT_EQ(l->header.fieldText(ly::ReqFieldNumber), d.header.fieldText(ly::ReqFieldNumber));

    // The copy loaded before that save is refused.
    RequisitionDraft stale = *store().load(d.id);
    stale.rowVersion = e.rowVersion - 1;
    EXPECT_EQ(msg(store().save(stale, SaveMode::Edit, {})), ly::kDocumentChangedMessage);
}

// What the save refuses, and where it points.
TEST_F(RequisitionDbTest, SaveRefusals)
{
    struct Case {
        const char *name;
        std::function<void(RequisitionDraft &)> change;
        QString message;
        int line;
        const char *column;
    };
    const QVector<Case> cases{
        {"zero quantity", [](RequisitionDraft &d) { d.lines[1].IssueQuan = QStringLiteral("0"); },
         QStringLiteral("(第 2 条单据分录)-请领数量必须大于零!"), 2, "005"},
        {"negative quantity", [](RequisitionDraft &d) { d.lines[0].IssueQuan = QStringLiteral("-3"); },
         QStringLiteral("(第 1 条单据分录)-请领数量必须大于零!"), 1, "005"},
        {"empty quantity", [](RequisitionDraft &d) { d.lines[0].IssueQuan.clear(); },
         QStringLiteral("(第 1 条单据分录)-请领数量必须大于零!"), 1, "005"},
        {"quantity no number", [](RequisitionDraft &d) { d.lines[0].IssueQuan = QStringLiteral("1e15"); },
         QStringLiteral("(第 1 条单据分录)-数量必须为数字!"), 1, "005"},
        {"price no number", [](RequisitionDraft &d) { d.lines[1].Price = QStringLiteral("12abc"); },
         QStringLiteral("(第 2 条单据分录)-单价必须为数字!"), 2, "006"},
        {"negative money", [](RequisitionDraft &d) { d.lines[0].IssueMoney = QStringLiteral("-1"); },
         QStringLiteral("(第 1 条单据分录)-数量为正值,金额不允许为负值!"), 1, "007"},
        {"unknown material", [](RequisitionDraft &d) { d.lines[1].MNumber = QStringLiteral("X9"); },
         QStringLiteral("(第 2 条单据分录)-此物料编码不存在!"), 2, "001"},
        {"no lines", [](RequisitionDraft &d) { d.lines.clear(); }, QStringLiteral("单据分录行数不能为零!"), 0, ""},
        {"no date", [](RequisitionDraft &d) { d.header.setField(ly::ReqFieldDate, QString()); },
         QStringLiteral("单据日期不能为空!"), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RequisitionDraft d = draft({{"M1", "4"}, {"M2", "2"}});
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_FALSE(o);
        EXPECT_EQ(msg(o), c.message);
        EXPECT_EQ(o.line, c.line);
        if (c.line) {
            EXPECT_EQ(o.column, QString::fromLatin1(c.column));
        }
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueMain")).toInt(), 0);

    // A layout rule names its column's message.
    RequisitionDraft d = draft({{"M1", "4"}});
    const BillOutcome o =
        store().save(d, SaveMode::New, {{}, {{QStringLiteral("008"), 1, QStringLiteral("成本对象不能为空!")}}});
    EXPECT_EQ(msg(o), QStringLiteral("(第 1 条单据分录)-成本对象不能为空!"));

    // The warehouse closed for the open period.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
    EXPECT_EQ(msg(store().save(d, SaveMode::New, {})), ly::kWarehouseClosedMessage);
}

// The audit reserves every line's quantity on its material (two lines of one
// material add up), the unaudit takes exactly that off again; neither runs twice.
TEST_F(RequisitionDbTest, AuditAndUnauditMoveTheReservation)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET AllocateStorage = 1.5 WHERE MNumber = 'M1'"));
    const long long id = saved({{"M1", "4"}, {"M2", "2.25"}, {"M1", "3"}});
    EXPECT_EQ(reserved("M1"), QStringLiteral("1.5")); // the save reserves nothing

    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(reserved("M1"), QStringLiteral("8.5"));
    EXPECT_EQ(reserved("M2"), QStringLiteral("2.25"));
    EXPECT_EQ(store().load(id)->header.fieldText(ly::ReqFieldChecker), QStringLiteral("张仓管"));
    EXPECT_EQ(msg(store().audit(id)), QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("8.5"));

    // What an issue has taken of a line is no longer reserved by it.
    conn().execute(QStringLiteral("UPDATE Kf_IssueSub SET factIssueQuan = 5 WHERE IssueMainId = ? AND IssueSubId = 1"),
                   {id});
    conn().execute(QStringLiteral("UPDATE gy_material SET AllocateStorage = AllocateStorage - 4 WHERE MNumber = 'M1'"));
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(reserved("M1"), QStringLiteral("1.5"));
    EXPECT_EQ(reserved("M2"), QStringLiteral("0"));
    EXPECT_EQ(msg(store().unaudit(id)), QStringLiteral("该单据尚未审核,不能弃审!"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("1.5"));
}

// The edit lock, the delete and the state actions refuse in their order and
// tell a requisition that is gone.
TEST_F(RequisitionDbTest, GuardsAndTheirOrder)
{
    const long long audited = saved({{"M1", "4"}}, true);
    markUsed(audited);
    EXPECT_EQ(msg(store().checkEditable(audited)), ly::kRequisitionAuditedEditMessage);
    EXPECT_EQ(msg(store().remove(audited)), ly::kRequisitionAuditedEditMessage);
    EXPECT_EQ(msg(store().unaudit(audited)), ly::kRequisitionUsedUnauditMessage);
    EXPECT_EQ(reserved("M1"), QStringLiteral("4"));
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE IssueID = ?"), {audited});
    EXPECT_TRUE(store().unaudit(audited)); // allowed again once the issue is gone
    EXPECT_EQ(reserved("M1"), QStringLiteral("0"));

    const long long used = saved({{"M2", "1"}});
    markUsed(used, 7002);
    EXPECT_EQ(msg(store().checkEditable(used)), ly::kRequisitionUsedMessage);
    EXPECT_EQ(msg(store().remove(used)), ly::kRequisitionUsedMessage);
    RequisitionDraft d = *store().load(used);
    EXPECT_EQ(msg(store().save(d, SaveMode::Edit, {})), ly::kRequisitionUsedMessage);

    const long long posted = saved({{"M2", "1"}});
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET ChalkItupMan = '会计' WHERE IssueMainId = ?"), {posted});
    EXPECT_EQ(msg(store().checkEditable(posted)), ly::kRequisitionAuditedEditMessage);

    const long long passed = saved({{"M1", "2"}});
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET mrpflag = 1 WHERE IssueMainId = ?"), {passed});
    EXPECT_EQ(msg(store().audit(passed)), ly::kRequisitionPassedAuditMessage);
    EXPECT_EQ(msg(store().checkEditable(passed)), ly::kRequisitionPassedEditMessage);
    EXPECT_EQ(msg(store().remove(passed)), ly::kRequisitionPassedEditMessage);
    conn().execute(QStringLiteral("UPDATE Kf_IssueMain SET Checker = '外系统' WHERE IssueMainId = ?"), {passed});
    EXPECT_EQ(msg(store().unaudit(passed)), ly::kRequisitionPassedUnauditMessage);
    markUsed(passed, 7003);
    EXPECT_EQ(msg(store().unaudit(passed)), ly::kRequisitionUsedUnauditMessage);
    EXPECT_EQ(reserved("M1"), QStringLiteral("0"));

    const long long gone = saved({{"M1", "2"}});
    RequisitionDraft g = *store().load(gone);
    ASSERT_TRUE(store().remove(gone));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueSub WHERE IssueMainId = ?"), {gone}).toInt(), 0);
    for (const BillOutcome &o : {store().remove(gone), store().audit(gone), store().unaudit(gone),
                                 store().checkEditable(gone), store().save(g, SaveMode::Edit, {})})
        EXPECT_EQ(msg(o), QStringLiteral("此领料申请单已被其他用户删除!"));
    EXPECT_FALSE(store().load(gone));
}

// Two workstations audit one requisition at the same moment: one of them
// reserves, the other is told; the reservation is counted once.
TEST_F(RequisitionDbTest, TwoAuditsOfOneRequisition)
{
    const long long id = saved({{"M1", "4"}, {"M2", "1"}});
    QMutex m;
    QStringList told;
    const QStringList errors = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = storeOn(c).audit(id);
        QMutexLocker lock(&m);
        told << (o ? QStringLiteral("done") : o.message);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    told.sort();
    EXPECT_EQ(told, (QStringList{QStringLiteral("done"), QStringLiteral("该单据已审核确认,不能再审核!")}));
    EXPECT_EQ(reserved("M1"), QStringLiteral("4"));
    EXPECT_EQ(reserved("M2"), QStringLiteral("1"));
}

// An unaudit waits for an issue that holds the requisition's lock and then
// finds it used; the audit's lock is the requisition row.
TEST_F(RequisitionDbTest, UnauditWaitsForAnIssueHoldingTheRequisition)
{
    const long long id = saved({{"M1", "4"}}, true);
    auto issue = openSecond();
    {
        ly::Transaction t(*issue);
        ASSERT_TRUE(ly::lockRequisition(*issue, id).audited());
        issue->insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), 7010},
                                                          {QStringLiteral("BillCode"), QStringLiteral("1204")},
                                                          {QStringLiteral("IssueID"), id}});
        // The unaudit of another workstation waits too briefly here and is
        // told to try again; nothing moved.
        auto impatient = openImpatient();
        EXPECT_EQ(msg(storeOn(*impatient).unaudit(id)), ly::kDocumentBusyMessage);
        t.commit();
    }
    EXPECT_EQ(msg(store().unaudit(id)), ly::kRequisitionUsedUnauditMessage);
    EXPECT_EQ(reserved("M1"), QStringLiteral("4"));
}

// A document of another workstation naming the materials holds the key
// share its lines' references take (M2 before M1): the audit, which moves
// their reservation, never waits for it (the impatient workstation would be
// told to try again had it waited), so the two never close a cycle.
TEST_F(RequisitionDbTest, AnAuditNeverWaitsForADocumentThatOnlyNamesItsMaterials)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writer holds the whole file";
    const long long id = saved({{"M1", "4"}, {"M2", "2"}});
    const auto other = openSecond();
    ly::Transaction naming(*other);
    for (const char *m : {"M2", "M1"})
        other->query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ? FOR KEY SHARE"),
                     {QString::fromLatin1(m)});
    const auto impatient = openImpatient();
    const BillOutcome audited = storeOn(*impatient).audit(id);
    EXPECT_TRUE(audited) << audited.message.toStdString();
    EXPECT_EQ(reserved("M1"), QStringLiteral("4"));
    naming.commit();
}

// The save, the edit-save, the audit, the unaudit and the delete send as many
// statements for 300 lines as for 10, but for the few more of the chunked
// multi-row insert of the lines.
TEST_F(RequisitionDbTest, StatementsDoNotGrowWithTheLines)
{
    for (int n = 4; n <= 300; ++n)
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("X%1").arg(n)},
                                                        {QStringLiteral("MName"), QStringLiteral("件%1").arg(n)}});
    const auto counts = [&](int lines) {
        RequisitionDraft d;
        d = draft({});
        for (int n = 1; n <= lines; ++n) {
            ly::RequisitionLine l;
            l.MNumber = n < 4 ? QStringLiteral("M%1").arg(n % 2 + 1) : QStringLiteral("X%1").arg(n);
            l.IssueQuan = QStringLiteral("2");
            d.lines.append(l);
        }
        QList<unsigned long long> out;
        const auto count = [&](const std::function<BillOutcome()> &action) {
            const unsigned long long before = conn().statementCount();
            const BillOutcome o = action();
            EXPECT_TRUE(o) << o.message.toStdString();
            out << conn().statementCount() - before;
        };
        count([&] { return store().save(d, SaveMode::New, {}); });
        RequisitionDraft e = *store().load(d.id);
        count([&] { return store().save(e, SaveMode::Edit, {}); });
        count([&] { return store().audit(d.id); });
        count([&] { return store().unaudit(d.id); });
        count([&] { return store().remove(d.id); });
        return out;
    };
    const QList<unsigned long long> few = counts(10), many = counts(300);
    ASSERT_EQ(few.size(), many.size());
    for (qsizetype i = 0; i < few.size(); ++i)
        EXPECT_LE(many[i], few[i] + 4) << "action " << i;
}
