#pragma once
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"

#include <QDate>

// The demo rows every document's demo stands on, in the installer's order:
// the account set's own, the classifications, the sales references, the
// organisation and the materials.
inline void addDemoReferenceData(ly::Connection &conn, const QDate &today)
{
    ly::addDemoData(conn, today);
    ly::addClassificationDemoData(conn);
    ly::addSalesDemoReferenceData(conn);
    ly::addOrgDemoData(conn);
    ly::addMaterialDemoData(conn);
}

// Those rows as the set a suite's tests start from (DbTest::startFrom): made
// once, copied for each test, their operators' password hashes with them.
inline DbTest::PreparedSet demoReferenceSet(const QDate &today)
{
    return {QStringLiteral("demo_") + today.toString(u"yyyyMMdd"),
            [today](ly::Connection &owner) { addDemoReferenceData(owner, today); }};
}
