#pragma once
#include "purchasing/plans/PlanSplitMerge.h"
#include "purchasing/invoices/PurchaseInvoiceFixture.h"
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/notices/ReceiptNotice.h"

#include <QStringList>

// The purchase invoice account set (calendar of 2024, January its starting
// period, May closed for the warehouse) with operator 001 holding every right,
// and what the purchasing period tests share: the contexts of the plan, notice
// and split windows, what the writing actions leave behind, and a purchase
// close made by setting the calendar's flags.
class PurchasePeriodDbTest : public PurchaseInvoiceDbTest {
protected:
    void SetUp() override;

    ly::PurchasePlanContext planContext() const;
    ly::ReceiptNoticeContext noticeContext() const;
    ly::PlanSplitMergeContext splitContext() const;

    // Every row of each table a purchasing action writes or posts to (plans,
    // orders, notices, invoices, their running totals on the materials,
    // suppliers and source lines, the in-transit snapshots, the numbering),
    // as text, table by table in a fixed order of rows.
    QStringList footprint();
    // Periods 1 to `period` of 2024 closed for purchasing.
    void closePurchaseThrough(int period);
    // What an action told: its message, else what it showed, else "done".
    QString told(const ly::BillOutcome &o) const;
    // A fresh message seam that answers OK to what an action shows.
    void freshMessages();

    // A plan of 2024 written straight into the tables: one line of 10 P001
    // for S001, entered by hand, in the state given.
    long long addPlan(int period, const QString &checker, const QString &transmitter = {}, int finish = 0);

private:
    long long nextPlanId_ = 900000;
};
