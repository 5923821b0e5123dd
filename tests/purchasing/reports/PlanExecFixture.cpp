/*
 * Writes a fixed set of material classes, persons, materials, plans, orders and notices straight
 * into the tables before a test, so that the report tests can state their expected figures as
 * literals. SetUp puts in the master rows first and then builds the documents through four row
 * writers, which a derived test may also call to add documents of its own. The writers share the
 * connection from conn() and the accounting year 2024. A document is tied to its lines, and an
 * order or notice to its plan, by the numeric id the caller passes, so ids must be unique within
 * each kind.
 */
#include "purchasing/reports/PlanExecFixture.h"

#include <QDate>

using namespace ly;

namespace {
// A null pointer becomes an invalid QVariant, which stands for a database NULL, while an empty
// string stays an empty string. A plan line without a buyer is thus distinct from one whose buyer
// is blank.
QVariant orNull(const char *text) { return text ? QVariant(QString::fromUtf8(text)) : QVariant(); }
} // namespace

// The expected rows of the report tests are sums over exactly these rows, so a changed quantity,
// period or state here shifts literals in several tests at once.
void DbPlanExec::SetUp()
{
    // The base class goes first, as the next line already asks it for the connection.
    DbTest::SetUp();
    Connection &c = conn();
    // The codes nest by prefix: 0101 lies under 01, so a filter on 01 takes M1 and M2, while 02
    // stands apart.
    for (const char *s : {"01", "0101", "02"})
        c.insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), QString::fromLatin1(s)},
                                                   {QStringLiteral("PurSortName"), QStringLiteral("类") + QString::fromLatin1(s)}});
    // P1 is written as the planner of every plan, B1 and B2 only as buyers on lines, so a planner
    // filter on B1 finds nothing.
    for (const char *p : {"P1", "B1", "B2"})
        c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QString::fromLatin1(p)},
                                                  {QStringLiteral("PersonName"), QStringLiteral("职员") + QString::fromLatin1(p)}});
    struct M {
        const char *code, *sort, *plan, *consult, *latest;
    };
    // M1 has a latest cost of 0 and M2 a reference cost of 0, and the fund budget shows a zero
    // cost as no price. Each of these two bases therefore prices one material and leaves the other
    // without.
    for (const M &m : {M{"M1", "01", "2.5", "3", "0"}, M{"M2", "0101", "4", "0", "5"}, M{"M3", "02", "1", "1", "1"}})
        c.insertRow(QStringLiteral("gy_material"),
                    {{QStringLiteral("MNumber"), QString::fromLatin1(m.code)},
                     {QStringLiteral("MName"), QStringLiteral("物料") + QString::fromLatin1(m.code)},
                     {QStringLiteral("model"), QStringLiteral("型") + QString::fromLatin1(m.code)},
                     {QStringLiteral("purunitname"), QStringLiteral("个")},
                     {QStringLiteral("pursortcode"), QString::fromLatin1(m.sort)},
                     {QStringLiteral("ispurchase"), 1},
                     {QStringLiteral("planprice"), QString::fromLatin1(m.plan)},
                     {QStringLiteral("consultcost"), QString::fromLatin1(m.consult)},
                     {QStringLiteral("newincost"), QString::fromLatin1(m.latest)}});
    // PL1 spreads M1 over two lines with different buyers and dates: a report by material adds
    // them to 15, while a filter on buyer B2 leaves 5.
    plan(1, "PL1", 4, "张三", 2, 0, 0, 0);
    planLine(1, 1, "M1", "10", "B1", "2024-04-20");
    planLine(1, 2, "M1", "5", "B2", "2024-04-25");
    planLine(1, 3, "M2", "8", "B1");
    plan(2, "PL2", 5, "张三", 2, 0, 1, 1);
    planLine(2, 1, "M1", "4", "B1");
    // A plan counted by mistake shows in the totals: PL3 would lift the issued April quantity of
    // M1 from 15 to 115, and PL4 or PL5 that of M2 from 8 to 58.
    plan(3, "PL3", 4, "", 2, 0, 0, 0);
    planLine(3, 1, "M1", "100");
    plan(4, "PL4", 4, "", 2, 2, 0, 0);
    planLine(4, 1, "M2", "50");
    plan(5, "PL5", 4, "", 2, 0, 0, 0);
    planLine(5, 1, "M2", "50");
    plan(6, "PL6", 4, "张三", 0, 0, 0, 0);
    planLine(6, 1, "M3", "7");
    // Audited April orders of M1 come to 12 + 6 = 18, but only 12 of them when the plan must be
    // known, since the order of 6 names none.
    order(1, 1, 4, true, {{"M1", "12"}, {"M2", "3"}});
    order(2, 2, 5, true, {{"M1", "4"}});
    order(3, 1, 4, false, {{"M1", "100"}});
    order(4, 0, 4, true, {{"M1", "6"}});
    // The return is stored with a negative quantity, so a plain sum nets it: M1 in April is 9 - 2
    // = 7.
    notice(1, "1104", 1, 4, true, {{"M1", "9"}, {"M2", "3"}});
    notice(2, "1105", 1, 4, true, {{"M1", "-2"}});
    notice(3, "1104", 1, 4, false, {{"M1", "50"}});
    notice(4, "1104", 2, 5, true, {{"M1", "4"}});
}

// The period is also the calendar month of the plan date, so it must lie between 1 and 12. Checker
// is filled for every plan; what tells plans apart is the transmitter, the style and the flags.
void DbPlanExec::plan(qint64 id, const char *number, int period, const char *transmitter, int style, int splitFlag,
                          int urgent, int finished)
{
    // SplitUniteNum depends on the id itself: only plan 5 gets 1. A plan added under another id
    // counts as not made by a split.
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"),
                     {{QStringLiteral("PurPlanMainID"), id},
                      {QStringLiteral("PurPlanNum"), QString::fromLatin1(number)},
                      {QStringLiteral("PurPlanDate"), QDate(2024, period, 2)},
                      {QStringLiteral("KjYear"), 2024},
                      {QStringLiteral("Period"), period},
                      {QStringLiteral("PersonCode"), QStringLiteral("P1")},
                      {QStringLiteral("Checker"), QStringLiteral("张经理")},
                      {QStringLiteral("transmitter"), QString::fromUtf8(transmitter)},
                      {QStringLiteral("PurPlanStyle"), style},
                      {QStringLiteral("SplitUniteFlag"), splitFlag},
                      {QStringLiteral("SplitUniteNum"), id == 5 ? 1 : 0},
                      {QStringLiteral("ExigenceFlag"), urgent},
                      {QStringLiteral("FinishFlag"), finished}});
}

void DbPlanExec::planLine(qint64 plan, int sub, const char *material, const char *quantity, const char *buyer,
                              const char *arrive)
{
    QVariantMap v{{QStringLiteral("PurPlanMainID"), plan},
                  {QStringLiteral("PurPlanSubID"), sub},
                  {QStringLiteral("MNumber"), QString::fromLatin1(material)},
                  {QStringLiteral("Quantity"), QString::fromLatin1(quantity)},
                  {QStringLiteral("Buyer"), orNull(buyer)}};
    // Without an arrival date the column is left out of the insert altogether, unlike the buyer,
    // which is written as NULL.
    if (arrive)
        v.insert(QStringLiteral("PlanArriveDate"), QDate::fromString(QString::fromLatin1(arrive), Qt::ISODate));
    conn().insertRow(QStringLiteral("Cg_PurPlanSub"), v);
}

// A plan of 0 is stored as NULL, an order made without a plan. An order that is not audited keeps
// its row and lines and merely lacks the Checker's name.
void DbPlanExec::order(qint64 id, qint64 plan, int period, bool audited,
                           const QVector<QPair<const char *, const char *>> &lines)
{
    conn().insertRow(QStringLiteral("Cg_OrderFormMain"),
                     {{QStringLiteral("OrderFormMainID"), id},
                      {QStringLiteral("OrderFormNum"), QStringLiteral("O%1").arg(id)},
                      {QStringLiteral("OrderFormDate"), QDate(2024, period, 10)},
                      {QStringLiteral("PurPlanMainID"), plan ? QVariant(plan) : QVariant()},
                      {QStringLiteral("KjYear"), 2024},
                      {QStringLiteral("Period"), period},
                      {QStringLiteral("Checker"), audited ? QStringLiteral("张经理") : QString()}});
    // Lines are numbered from 1 in the order given, afresh for each order.
    int sub = 0;
    for (const auto &[m, q] : lines)
        conn().insertRow(QStringLiteral("Cg_OrderFormSub"), {{QStringLiteral("OrderFormMainID"), id},
                                                             {QStringLiteral("OrderFormSubID"), ++sub},
                                                             {QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                             {QStringLiteral("Quantity"), QString::fromLatin1(q)}});
}

// Works as order() does, with the bill code added to tell a receipt notice from a return. Within
// one period the dates run plan on the 2nd, order on the 10th, notice on the 12th.
void DbPlanExec::notice(qint64 id, const char *billCode, qint64 plan, int period, bool audited,
                            const QVector<QPair<const char *, const char *>> &lines)
{
    conn().insertRow(QStringLiteral("Cg_PurReciptMain"),
                     {{QStringLiteral("PurReciptMainID"), id},
                      {QStringLiteral("PurReciptNum"), QStringLiteral("N%1").arg(id)},
                      {QStringLiteral("BillCode"), QString::fromLatin1(billCode)},
                      {QStringLiteral("PurReciptDate"), QDate(2024, period, 12)},
                      {QStringLiteral("PurPlanMainID"), plan ? QVariant(plan) : QVariant()},
                      {QStringLiteral("KjYear"), 2024},
                      {QStringLiteral("Period"), period},
                      {QStringLiteral("Checker"), audited ? QStringLiteral("张经理") : QString()}});
    int sub = 0;
    // Quantities go in with the sign the caller wrote; nothing here turns a return negative.
    for (const auto &[m, q] : lines)
        conn().insertRow(QStringLiteral("Cg_PurReciptSub"), {{QStringLiteral("PurReciptMainID"), id},
                                                             {QStringLiteral("PurReciptSubID"), ++sub},
                                                             {QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                             {QStringLiteral("Quantity"), QString::fromLatin1(q)}});
}
