/*
 * Sets up master data for the plan split and merge tests and gives them ways to add plans and to
 * read results in a form that is easy to compare. Tests call addPlan() and keep the ids it
 * returns, run the operation with context(), and then pass ids or batch numbers to the readers.
 * The readers turn rows into plain strings, so an expected result can be written out as text. All
 * of it goes through the connection of the database fixture.
 */
#include "purchasing/plans/PlanSplitMergeFixture.h"

#include "db/RecordSet.h"

using ly::Connection;

void PlanSplitMergeDbTest::SetUp()
{
    DbTest::SetUp();
    Connection &c = conn();
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("采购部")},
                                                  {QStringLiteral("CodeLevel"), 1}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("P01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("王计划")},
                                              {QStringLiteral("DeptCode"), QStringLiteral("2")}});
    // S3 is the stopped supplier: its second character is '3', so StopFlag becomes 1, while S1 and
    // S2 get 0.
    for (const char *s : {"S1", "S2", "S3"})
        c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromUtf8(s)},
                                                    {QStringLiteral("SupplierName"), QString::fromUtf8(s) + QStringLiteral("电子")},
                                                    {QStringLiteral("StopFlag"), s[1] == '3' ? 1 : 0}});
    for (const char *s : {"C1", "C2"})
        c.insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), QString::fromUtf8(s)},
                                                   {QStringLiteral("PurSortName"), QString::fromUtf8(s) + QStringLiteral("类")},
                                                   {QStringLiteral("CodeLevel"), 1}});
    c.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QStringLiteral("I1")},
                                               {QStringLiteral("InvSortName"), QStringLiteral("芯片")},
                                               {QStringLiteral("ParentCode"), QString()},
                                               {QStringLiteral("CodeLevel"), 1}});
    struct M {
        const char *code, *pur, *inv;
    };
    // The materials cover three cases: M1 has both a purchase sort and an inventory sort, M2 has
    // just the purchase sort, and M3 has neither. A nullptr is stored as NULL, not as an empty
    // code.
    for (const M &m : {M{"M1", "C1", "I1"}, M{"M2", "C2", nullptr}, M{"M3", nullptr, nullptr}})
        c.insertRow(QStringLiteral("gy_material"),
                    {{QStringLiteral("MNumber"), QString::fromUtf8(m.code)},
                     {QStringLiteral("MName"), QString::fromUtf8(m.code) + QStringLiteral("芯片")},
                     {QStringLiteral("purunitname"), QStringLiteral("PCS")},
                     {QStringLiteral("pursortcode"), m.pur ? QVariant(QString::fromUtf8(m.pur)) : QVariant()},
                     {QStringLiteral("invsortcode"), m.inv ? QVariant(QString::fromUtf8(m.inv)) : QVariant()},
                     {QStringLiteral("ispurchase"), 1}});
}

ly::PlanSplitMergeContext PlanSplitMergeDbTest::context() const
{
    // A fixed operator and business date keep results the same from day to day. The name is also
    // the Maker that addPlan() writes.
    return {QStringLiteral("张经理"), QDate(2024, 4, 15)};
}

// Writes a plan with its lines straight into the tables, past the checks of the application, so a
// test can start from whatever state it needs. Ids count upwards and the plan's number follows
// from the id: id 5 becomes T5. An empty supplier or arrival date is stored as NULL, and
// SplitUniteNum starts at 0, the mark of a plan that belongs to no batch.
long long PlanSplitMergeDbTest::addPlan(const Plan &p)
{
    const long long id = ++nextId_;
    Connection &c = conn();
    c.insertRow(QStringLiteral("Cg_PurPlanMain"),
                {{QStringLiteral("PurPlanMainID"), id},
                 {QStringLiteral("PurPlanNum"), QStringLiteral("T%1").arg(id)},
                 {QStringLiteral("PurPlanDate"), QDate::fromString(p.date, Qt::ISODate)},
                 {QStringLiteral("SupplierCode"), p.supplier.isEmpty() ? QVariant() : QVariant(p.supplier)},
                 {QStringLiteral("DeptCode"), QStringLiteral("2")},
                 {QStringLiteral("PersonCode"), QStringLiteral("P01")},
                 {QStringLiteral("Maker"), QStringLiteral("张经理")},
                 {QStringLiteral("Checker"), p.checker},
                 {QStringLiteral("Remark"), QStringLiteral("备注")},
                 {QStringLiteral("KjYear"), 2024},
                 {QStringLiteral("Period"), p.period},
                 {QStringLiteral("PurPlanType"), QStringLiteral("手工录入")},
                 {QStringLiteral("SplitUniteFlag"), p.flag},
                 {QStringLiteral("transmitter"), p.transmitter},
                 {QStringLiteral("FinishFlag"), p.finish},
                 {QStringLiteral("PurPlanStyle"), 2},
                 {QStringLiteral("SplitUniteNum"), 0},
                 {QStringLiteral("ExigenceFlag"), p.urgent}});
    // Lines are numbered from 1 within their plan, in the order in which the test lists them.
    int n = 0;
    for (const Line &l : p.lines)
        c.insertRow(QStringLiteral("Cg_PurPlanSub"),
                    {{QStringLiteral("PurPlanMainID"), id},
                     {QStringLiteral("PurPlanSubID"), ++n},
                     {QStringLiteral("MNumber"), l.material},
                     {QStringLiteral("Quantity"), l.quantity},
                     {QStringLiteral("ProcFactory"), l.factory},
                     {QStringLiteral("PlanArriveDate"),
                      l.arriveDate.isEmpty() ? QVariant() : QVariant(QDate::fromString(l.arriveDate, Qt::ISODate))},
                     {QStringLiteral("Remark"), QString()}});
    return id;
}

QVariant PlanSplitMergeDbTest::value(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args);
}

// A NULL result reads as 0, which matters for a SUM over a table without rows.
long long PlanSplitMergeDbTest::count(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args).toLongLong();
}

// Adds up each material over all the given plans, so totals before and after a split or merge can
// be compared however the lines were divided. With M1 at 3 in one plan and 5 in another, the
// result holds M1 with "8". The sums are kept as Decimal and turned into text at the end, which
// avoids floating-point rounding.
std::map<QString, QString> PlanSplitMergeDbTest::quantities(const QVector<long long> &ids)
{
    std::map<QString, ly::Decimal> sums;
    for (long long id : ids) {
        ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT MNumber, Quantity FROM Cg_PurPlanSub WHERE PurPlanMainID = ?"), {id});
        for (; !rs.eof(); rs.moveNext())
            sums[rs.trimmed(u"MNumber")] += rs.dec(u"Quantity");
    }
    std::map<QString, QString> out;
    for (const auto &[m, q] : sums)
        out[m] = q.toString();
    return out;
}

// Gives each line as material/factory/quantity, for example M1/F1/5; a blank factory leaves two
// slashes together, as in M1//5. The order by PurPlanSubID makes the list fit for a direct
// comparison.
QStringList PlanSplitMergeDbTest::lines(long long id)
{
    QStringList out;
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, ProcFactory, Quantity FROM Cg_PurPlanSub "
                                                   "WHERE PurPlanMainID = ? ORDER BY PurPlanSubID"),
                                    {id});
    for (; !rs.eof(); rs.moveNext())
        out << rs.trimmed(u"MNumber") + u'/' + rs.trimmed(u"ProcFactory") + u'/' + rs.dec(u"Quantity").toString();
    return out;
}

QStringList PlanSplitMergeDbTest::links(long long batch)
{
    QStringList out;
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT NewPurPlanMainID, NewPurPlanSubID, PurPlanMainID, "
                                                   "PurPlanSubID FROM Cg_SplitUnite WHERE SplitUniteNum = ?"),
                                    {batch});
    for (; !rs.eof(); rs.moveNext())
        out << QStringLiteral("%1.%2<-%3.%4")
                   .arg(rs.toInt64(u"NewPurPlanMainID"))
                   .arg(rs.toInt(u"NewPurPlanSubID"))
                   .arg(rs.toInt64(u"PurPlanMainID"))
                   .arg(rs.toInt(u"PurPlanSubID"));
    // The query sets no order, so the list is sorted here. It sorts as text, which puts plan 10
    // before plan 9; expected lists have to follow that.
    out.sort();
    return out;
}

// Packs the state a split or merge can touch into one string, so a test can take it before and
// after a refused operation and expect the two to be equal. The sum of the flags reveals a changed
// mark where the row counts stay the same, and the two counters reveal a number that was used up.
// A changed quantity does not show here; quantities() and lines() cover that.
QString PlanSplitMergeDbTest::footprint()
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain")))
        .arg(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanSub")))
        .arg(count(QStringLiteral("SELECT COUNT(*) FROM Cg_SplitUnite")))
        .arg(count(QStringLiteral("SELECT SUM(SplitUniteFlag) FROM Cg_PurPlanMain")))
        .arg(count(QStringLiteral("SELECT NowNumber FROM Cg_SplitUniteCounter")))
        .arg(count(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1101'")));
}
