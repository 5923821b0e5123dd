/*
 * Prepares the state that purchasing period tests start from and turns what an action did into
 * plain text they can compare. The contexts share one operator and one date, 15 April 2024, so
 * actions run through different stores agree on who acts and when. Plans and closed periods are
 * written straight to the tables, without the checks of the real actions. A footprint taken before
 * an action and one taken after it are equal when the action left the listed tables as they were.
 */
#include "purchasing/PurchasePeriodFixture.h"

#include "db/RecordSet.h"

#include <algorithm>

// The base set-up must come first: an UPDATE that finds no row for operator 001 would change
// nothing and raise no error.
void PurchasePeriodDbTest::SetUp()
{
    PurchaseInvoiceDbTest::SetUp();
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(1200, u'1')});
}

ly::PurchasePlanContext PurchasePeriodDbTest::planContext() const
{
    ly::PurchasePlanContext c;
    c.operatorCode = QStringLiteral("001");
    c.operatorName = QStringLiteral("张经理");
    c.businessDate = QDate(2024, 4, 15);
    return c;
}

ly::ReceiptNoticeContext PurchasePeriodDbTest::noticeContext() const
{
    ly::ReceiptNoticeContext c;
    c.operatorCode = QStringLiteral("001");
    c.operatorName = QStringLiteral("张经理");
    c.businessDate = QDate(2024, 4, 15);
    c.accYear = 2024;
    return c;
}

// The braces fill the context by position, name first and then date, so the order of its fields
// matters here.
ly::PlanSplitMergeContext PurchasePeriodDbTest::splitContext() const
{
    return {QStringLiteral("张经理"), QDate(2024, 4, 15)};
}

// Gives one string per table, in the order of the list below; a table without rows still gives its
// name and a colon, so positions stay comparable.
QStringList PurchasePeriodDbTest::footprint()
{
    static const char *const tables[] = {
        "Cg_PurPlanMain",   "Cg_PurPlanSub",   "Cg_SplitUnite",  "Cg_OrderFormMain", "Cg_OrderFormSub",
        "Cg_PurReciptMain", "Cg_PurReciptSub", "Cg_InvoiceMain", "Cg_InvoiceSub",    "Cg_Account",
        "gy_material",      "Gy_Supplier",     "Gy_BillNumber"};
    QStringList out;
    for (const char *table : tables) {
        // On PostgreSQL a record id is used up by the save that took it,
        // rolled back or not (it is taken beside the transaction): IDNow
        // is no part of what a rolled-back action leaves there.
        const QString columns = isPostgres() && qstrcmp(table, "Gy_BillNumber") == 0
                                    ? QStringLiteral("BillCode, BillType, BillCodeMode, Profix, CodeLen, Glida")
                                    : QStringLiteral("*");
        const ly::RecordSet rs =
            conn().query(QStringLiteral("SELECT %1 FROM %2").arg(columns, QString::fromLatin1(table)));
        QStringList rows;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << (rs.isNull(r, c) ? QStringLiteral("NULL") : rs.text(r, c));
            rows << cells.join(u'|');
        }
        // The SELECT has no ORDER BY, so the rows may come in any order; sorting keeps equal
        // contents equal as text.
        std::sort(rows.begin(), rows.end());
        out << QString::fromLatin1(table) + QStringLiteral(": ") + rows.join(QStringLiteral(" / "));
    }
    return out;
}

// With `period` 3 the flag is set for periods 1 to 3 and later ones are left alone, so a smaller
// number in a second call reopens nothing.
void PurchasePeriodDbTest::closePurchaseThrough(int period)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period <= ?"), {period});
}

// The outcome's own message wins, then the shown texts joined by a bar. Success or refusal is
// spelled out only when both are empty, so a returned text alone does not tell whether the action
// succeeded.
QString PurchasePeriodDbTest::told(const ly::BillOutcome &o) const
{
    if (!o.message.isEmpty())
        return o.message;
    if (!ui->texts().isEmpty())
        return ui->texts().join(u'|');
    return o ? QStringLiteral("done") : QStringLiteral("refused");
}

void PurchasePeriodDbTest::freshMessages()
{
    // Destroys the old responder before the new one is built; the assignment alone would build the
    // new one first and run the old one's destructor last.
    ui.reset();
    ui = std::make_unique<ly::ScriptedResponder>();
    ui->answer(ly::ResultOk, 3);
}

// The id comes from the fixture's own counter, so the first plan is 900001 with number JH900001.
// `period` also serves as the month of the plan's date, 4 giving 10 April, and so must lie between
// 1 and 12.
long long PurchasePeriodDbTest::addPlan(int period, const QString &checker, const QString &transmitter, int finish)
{
    const long long id = ++nextPlanId_;
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"),
                     {{QStringLiteral("PurPlanMainID"), id},
                      {QStringLiteral("PurPlanNum"), QStringLiteral("JH%1").arg(id)},
                      {QStringLiteral("PurPlanDate"), QDate(2024, period, 10)},
                      {QStringLiteral("KjYear"), 2024},
                      {QStringLiteral("Period"), period},
                      {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                      {QStringLiteral("DeptCode"), QStringLiteral("2")},
                      {QStringLiteral("PersonCode"), QStringLiteral("B01")},
                      {QStringLiteral("PurPlanType"), ly::kPlanTypeManual},
                      {QStringLiteral("Maker"), QStringLiteral("张经理")},
                      {QStringLiteral("Checker"), checker},
                      {QStringLiteral("transmitter"), transmitter},
                      {QStringLiteral("FinishFlag"), finish},
                      {QStringLiteral("PurPlanStyle"), 2},
                      {QStringLiteral("SplitUniteNum"), 0},
                      {QStringLiteral("SplitUniteFlag"), 0},
                      {QStringLiteral("ExigenceFlag"), 0}});
    // The line carries the header's id, which ties the two rows together.
    conn().insertRow(QStringLiteral("Cg_PurPlanSub"), {{QStringLiteral("PurPlanMainID"), id},
                                                       {QStringLiteral("PurPlanSubID"), 1},
                                                       {QStringLiteral("MNumber"), QStringLiteral("P001")},
                                                       {QStringLiteral("Quantity"), 10}});
    return id;
}
