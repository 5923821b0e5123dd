#pragma once
#include "purchasing/plans/PlanSplitMerge.h"
#include "support/DbTest.h"

#include <QString>
#include <QVector>
#include <map>

// An account set for splits and merges: materials M1 (purchase class C1,
// stock class I1), M2 (C2, no stock class) and M3 (neither), suppliers S1,
// S2 and S3 (stopped), department "2" with planner P01, operator 001.
// Plans are written straight into the tables, each in the state it needs.
class PlanSplitMergeDbTest : public DbTest {
protected:
    struct Line {
        QString material;
        QString quantity;
        QString factory;    // empty: none
        QString arriveDate; // "yyyy-mm-dd" or empty for none
    };
    struct Plan {
        QString supplier; // empty: NULL
        QVector<Line> lines;
        QString checker = QStringLiteral("张经理");
        QString transmitter = {};
        int finish = 0;
        int flag = 0;
        int urgent = 0;
        int period = 4;
        QString date = QStringLiteral("2024-04-10");
    };

    void SetUp() override;

    ly::PlanSplitMergeContext context() const;
    long long addPlan(const Plan &p);

    QVariant value(const QString &sql, const QVariantList &args = {});
    long long count(const QString &sql, const QVariantList &args = {});
    // Per material, the quantity of the plans `ids`.
    std::map<QString, QString> quantities(const QVector<long long> &ids);
    // The lines of plan `id`: "material/manufacturer/quantity" in line order.
    QStringList lines(long long id);
    // The link rows of a batch: "new id.line<-source id.line", sorted.
    QStringList links(long long batch);
    // Plans, lines, links and the two counters: what a refused run must leave.
    QString footprint();

private:
    long long nextId_ = 1000;
};
