/*
 * Builds a small account set for material issue tests and supplies bills, drafts and readings of
 * the resulting quantities. Receipts give stock, and audited requisitions reserve it; an issue
 * draft is then made by hand or filled from a requisition and saved through the store. The stock,
 * reserved and issued quantities are read straight from the tables. After a scenario,
 * expectConsistent compares the stored running figures with what the bills add up to, so a test
 * need not know each figure.
 */
#include "warehouse/material-issue/MaterialIssueFixture.h"
#include "support/OperatorRights.h"

#include "app/AdminSteps.h"
#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "db/BulkRows.h"
#include "warehouse/requisition/Requisition.h"
#include "warehouse/posting/StockProcedures.h"

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// The parse result is used unchecked, so the text must be a valid number.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// Reads Latin-1, which suits the plain codes and numbers passed here; Chinese text is given as
// QStringLiteral instead.
QString text(const char *s) { return QString::fromLatin1(s); }

} // namespace

// The procedures are registered before a test can call them by name. The calendar covers 2024, the
// year of every date used in this fixture, so results do not depend on the day of the run.
void MaterialIssueDbTest::SetUp()
{
    DbTest::SetUp();
    ui = std::make_unique<ly::ScriptedResponder>();
    ly::registerLookupProcedures();
    ly::registerWarehouseProcedures();
    Connection &c = conn();
    ly::ensureAccountingCalendar(c, 2024);
    // The only warehouse, and it is managed by area: receipts, requisitions, drafts and stock
    // readings all name 01.
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("材料库")},
                                                 {QStringLiteral("ishqgl"), 1}});
    c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                             {QStringLiteral("MArea"), QStringLiteral("A1")},
                                             {QStringLiteral("MAreaName"), QStringLiteral("货区A1")},
                                             {QStringLiteral("endflag"), 1}});
    // Only M2 carries the batch flag, so its lines need a batch while M1 and M3 go without.
    for (const auto &[code, batch] : {std::pair{"M1", 0}, std::pair{"M2", 1}, std::pair{"M3", 0}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), text(code)},
                                                    {QStringLiteral("MName"), QStringLiteral("物料") + text(code)},
                                                    {QStringLiteral("ispcgl"), batch},
                                                    {QStringLiteral("isPurchase"), 1}});
    // Every requisition line written below refers to this cost object.
    c.insertRow(QStringLiteral("KF_CostObject"), {{QStringLiteral("CostObjectCode"), QStringLiteral("CO1")},
                                                  {QStringLiteral("CostObjectName"), QStringLiteral("一车间")}});
    c.insertRow(QStringLiteral("KF_Project"), {{QStringLiteral("ProjectCode"), QStringLiteral("P1")},
                                               {QStringLiteral("ProjectName"), QStringLiteral("扩建工程")}});
    // Written through the owner's connection rather than conn(). The code is the one context() and
    // the requisition context log in with.
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
    // Comes after the warehouse and operator rows, which the grant concerns.
    grantEveryWarehouse(c);
}

// The responder goes before the base takes down what SetUp built first.
void MaterialIssueDbTest::TearDown()
{
    ui.reset();
    DbTest::TearDown();
}

// Area and batch options are on in every context. The exceed option is taken from exceed_ at the
// time of the call, so a test must set it before the context is made.
ly::MaterialIssueContext MaterialIssueDbTest::context() const
{
    ly::MaterialIssueContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    ctx.stockOptions[ly::KF_Area] = 1;
    ctx.stockOptions[ly::KF_Batch] = 1;
    ctx.stockOptions[ly::KF_Exceed] = exceed_ ? 1 : 0;
    return ctx;
}

// Writes the bill and posts it in one transaction, so stock never appears without its receipt. Ids
// count up within a test, giving each receipt its own number. For example, M2 with 10, A1 and B1
// puts 10 into that area and batch.
long long MaterialIssueDbTest::receipt(const QVector<ReceiptLine> &lines)
{
    Connection &c = conn();
    const long long id = nextReceiptId_++;
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("R%1").arg(id)},
                                                 {QStringLiteral("BillDate"), QDate(2024, 4, 1)},
                                                 {QStringLiteral("InOutFlag"), 1},
                                                 {QStringLiteral("WhCode"), QStringLiteral("01")}});
    QVector<ly::StockLine> posted;
    QVector<QVariantMap> rows;
    int n = 0;
    for (const ReceiptLine &l : lines) {
        // The row and the posting line are built side by side with the same number, counted from
        // 1, so the posting refers to the line actually stored.
        ++n;
        rows.append({{QStringLiteral("InOutMainID"), id},
                     {QStringLiteral("InOutSubID"), n},
                     {QStringLiteral("MNumber"), text(l.material)},
                     {QStringLiteral("MArea"), text(l.area)},
                     {QStringLiteral("BatchNum"), text(l.batch)},
                     {QStringLiteral("FactReceiptQuan"), text(l.quantity)}});
        posted.append(ly::StockLine{n, text(l.material), text(l.area), text(l.batch), dec(l.quantity), 0});
    }
    int lineNo = 0;
    ly::insertRows(c, QStringLiteral("Gy_InoutSub"), rows, lineNo);
    // Runs after the rows are in and before the commit: a failed posting takes the bill with it.
    ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(id, QStringLiteral("01"), 0, posted);
    t.commit();
    return id;
}

// Writes the requisition as entered and audits it only if asked. Without the audit its checker
// stays unset, so it does not count towards the reserved quantity in expectConsistent.
long long MaterialIssueDbTest::requisition(const QVector<AskedLine> &lines, bool audited)
{
    Connection &c = conn();
    const long long id = nextRequisitionId_++;
    {
        // The enclosing block ends this transaction before the audit starts on the same
        // connection, so the audit works on a committed bill.
        ly::Transaction t(c);
        c.insertRow(QStringLiteral("Kf_IssueMain"), {{QStringLiteral("IssueMainId"), id},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1209")},
                                                     {QStringLiteral("BillNum"), QStringLiteral("LL%1").arg(id)},
                                                     {QStringLiteral("Whcode"), QStringLiteral("01")},
                                                     {QStringLiteral("BillDate"), QDate(2024, 4, 10)},
                                                     {QStringLiteral("Kjyear"), 2024},
                                                     {QStringLiteral("Period"), 4},
                                                     {QStringLiteral("Maker"), QStringLiteral("李领料")}});
        QVector<QVariantMap> rows;
        // Lines are numbered from 1 in the order given; that number is what issued() and a draft
        // line's issueSubId refer to.
        int n = 0;
        for (const AskedLine &l : lines)
            rows.append({{QStringLiteral("IssueMainId"), id},
                         {QStringLiteral("IssueSubId"), ++n},
                         {QStringLiteral("MNumber"), text(l.material)},
                         {QStringLiteral("IssueQuan"), text(l.quantity)},
                         {QStringLiteral("CostobjectCode"), QStringLiteral("CO1")}});
        int lineNo = 0;
        ly::insertRows(c, QStringLiteral("Kf_IssueSub"), rows, lineNo);
        t.commit();
    }
    if (audited) {
        // Going through the real store makes the reservation as the program does. A refusal fails
        // the test but the id is still returned.
        const ly::BillOutcome o = auditRequisition(id);
        EXPECT_TRUE(o) << o.message.toStdString();
    }
    return id;
}

namespace {

// Shares the operator code of the issue context under another name. The business date lies after
// the requisitions' bill date of 10 April and in the same period.
ly::RequisitionContext requisitionContext()
{
    ly::RequisitionContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("王主管");
    ctx.businessDate = QDate(2024, 4, 15);
    return ctx;
}

} // namespace

// Without a connection the fixture's is used; a test thread must pass its own. The outcome is
// returned unchecked, so a test can look at a refusal.
ly::BillOutcome MaterialIssueDbTest::auditRequisition(long long id, Connection *on)
{
    return ly::RequisitionStore(on ? *on : conn(), requisitionContext()).audit(id);
}

// As with the audit, the caller judges the outcome; the race with an issue relies on a refusal
// coming back as a result.
ly::BillOutcome MaterialIssueDbTest::unauditRequisition(long long id, Connection *on)
{
    return ly::RequisitionStore(on ? *on : conn(), requisitionContext()).unaudit(id);
}

// Starts without lines or a requisition. The fixed date falls in the period of the receipts and
// requisitions.
ly::MaterialIssueDraft MaterialIssueDbTest::draft(bool red) const
{
    ly::MaterialIssueDraft d;
    d.red = red;
    d.warehouse = QStringLiteral("01");
    d.date = QDate(2024, 4, 15);
    return d;
}

// Money follows from the fixed price of 2.5, so a quantity of 10 gives 25. An issueSubId of 0
// means the line belongs to no requisition line.
ly::MaterialIssueLine MaterialIssueDbTest::line(const char *material, const char *quantity, long long issueSubId,
                                                const char *area, const char *batch)
{
    ly::MaterialIssueLine l;
    l.material = text(material);
    l.quantity = dec(quantity);
    l.area = text(area);
    l.batch = text(batch);
    l.price = dec("2.5");
    l.money = l.quantity * l.price;
    l.issueSubId = issueSubId;
    return l;
}

// The store fills the draft as it would for the operator; a refusal fails the test and still
// returns the draft.
ly::MaterialIssueDraft MaterialIssueDbTest::filled(long long id, bool red)
{
    ly::MaterialIssueDraft d = draft(red);
    const ly::BillOutcome o = store().fillFromRequisition(id, d);
    EXPECT_TRUE(o) << o.message.toStdString();
    // Set again after the fill, so the draft has the fixture's date whatever the fill left there.
    d.date = QDate(2024, 4, 15);
    // The area option is on and A1 is the only area in the warehouse. Requisition lines here carry
    // no area, so each issue line is given it.
    for (ly::MaterialIssueLine &l : d.lines)
        l.area = QStringLiteral("A1");
    return d;
}

// The draft is the caller's own and is changed by the save, which leaves the new id in it. The id
// means nothing if the expectation failed.
long long MaterialIssueDbTest::saved(ly::MaterialIssueDraft &d)
{
    const ly::BillOutcome o = store().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// Area and batch must match exactly: stock in A1 is not found under an empty area, nor a batch
// under another batch.
QString MaterialIssueDbTest::stock(const char *material, const char *area, const char *batch)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan WHERE WhCode = '01' "
                                                                  "AND MArea = ? AND MNumber = ? AND BatchNum = ?"),
                                                   {text(area), text(material), text(batch)}))
        .toString();
}

// Reads the stored figure, not a sum over requisitions; expectConsistent checks that the two
// agree. With 10 asked and 4 issued it is 6.
QString MaterialIssueDbTest::reserved(const char *material)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT AllocateStorage FROM gy_material WHERE MNumber = ?"),
                                                   {text(material)}))
        .toString();
}

// The quantity stored on the requisition line itself, which each issue against it has to keep up
// to date.
QString MaterialIssueDbTest::issued(long long requisitionId, int line)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT factIssueQuan FROM Kf_IssueSub "
                                                                  "WHERE IssueMainId = ? AND IssueSubId = ?"),
                                                   {requisitionId, line}))
        .toString();
}

// Checks stock, issued, reserved and batch figures against the bills, using expectations so one
// failure does not hide the next. The reservation is capped line by line: 10 asked and 4 issued
// waits for 6, while 10 asked and 12 issued counts 0, not -2, and so takes nothing from another
// line of the same material.
void MaterialIssueDbTest::expectConsistent(const char *when)
{
    SCOPED_TRACE(when);
    Connection &c = conn();
    // Zero values are left out, so a row standing at 0 equals a row that is absent, as after an
    // issue of the last stock. Keys are trimmed and upper-cased before comparing. A repeated key
    // would keep only its last non-zero value, which is why the queries that add up lines group by
    // the key.
    const auto read = [&](const QString &sql) {
        std::map<QString, QString> out;
        RecordSet rs = c.query(sql);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (const Decimal v = rs.dec(u"V"); !v.isZero())
                out[rs.trimmed(u"K").toUpper()] = v.toString();
        return out;
    };
    const QString stockSql = QStringLiteral("SELECT WhCode || '|' || MArea || '|' || MNumber || '|' || BatchNum AS K, "
                                            "EndQuan AS V FROM Kf_NowQuan");
    const QString nowSql = QStringLiteral("SELECT MNumber AS K, NowStorage AS V FROM gy_material");
    // Both are read before the procedure runs, as it may rewrite the tables.
    const std::map<QString, QString> stockNow = read(stockSql), nowNow = read(nowSql);
    {
        // The procedure must leave both figures as they were: a difference means the running
        // totals had drifted from its result.
        ly::Transaction t(c);
        c.callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        EXPECT_EQ(stockNow, read(stockSql));
        EXPECT_EQ(nowNow, read(nowSql));
        // The check leaves no trace, so a test can go on with the figures its own steps produced,
        // even after a mismatch.
        t.rollback();
    }
    // Each requisition line has issued what the issue lines posted to it.
    EXPECT_EQ(read(QStringLiteral("SELECT " ) +
                   c.dialect().castText(QStringLiteral("IssueMainId")) + QStringLiteral(" || '|' || ") +
                   c.dialect().castText(QStringLiteral("IssueSubId")) +
                   QStringLiteral(" AS K, factIssueQuan AS V FROM Kf_IssueSub")),
              read(QStringLiteral("SELECT ") + c.dialect().castText(QStringLiteral("m.IssueID")) +
                   QStringLiteral(" || '|' || ") + c.dialect().castText(QStringLiteral("s.IssueSubID")) +
                   QStringLiteral(" AS K, SUM(s.FactIssueQuan) AS V FROM Gy_InoutSub s "
                                  "JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                  "WHERE m.BillCode = '1204' AND m.IssueID <> 0 AND s.IssueSubID <> 0 "
                                  "GROUP BY m.IssueID, s.IssueSubID")));
    // Reserved: what the audited requisitions still wait for, never below 0.
    EXPECT_EQ(read(QStringLiteral("SELECT MNumber AS K, AllocateStorage AS V FROM gy_material")),
              read(QStringLiteral("SELECT s.MNumber AS K, SUM(CASE WHEN s.IssueQuan > s.factIssueQuan "
                                  "THEN s.IssueQuan - s.factIssueQuan ELSE 0 END) AS V FROM Kf_IssueSub s "
                                  "JOIN Kf_IssueMain m ON m.IssueMainId = s.IssueMainId WHERE m.Checker <> '' "
                                  "GROUP BY s.MNumber")));
    // A batch's source lines have given out what the issues of the batch took.
    RecordSet batches = c.query(QStringLiteral(
        "SELECT s.MNumber, s.BatchNum, SUM(CASE WHEN m.BillCode = '1204' THEN s.FactIssueQuan ELSE 0 END) AS Issued, "
        "SUM(s.AddupIssueQuan) AS Taken FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
        "WHERE s.BatchNum <> '' GROUP BY s.MNumber, s.BatchNum"));
    // Issued counts only issue bills, while Taken adds up what is recorded on every line of the
    // batch. A receipt of 10 with one issue of 6 must show 6 in both. Lines without a batch are
    // not covered.
    for (batches.moveFirst(); !batches.eof(); batches.moveNext())
        EXPECT_EQ(batches.dec(u"Taken").toString(), batches.dec(u"Issued").toString())
            << batches.trimmed(u"BatchNum").toStdString();
}
