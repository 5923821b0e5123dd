/*
 * Sets up the stock, closed periods and options the stocktake tests start from, and takes a count
 * as far as a test asks. The helpers form a chain: counted() makes a draft, savedStocktake() saves
 * it, activeStocktake() activates it and postedStocktake() posts it, handing the id up. A refused
 * step is reported by EXPECT_TRUE, which doesn't stop the chain, so the first failure told is the
 * one to look at.
 */
#include "warehouse/stocktake/StocktakeFixture.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"

using ly::Decimal;

void StocktakeDbTest::SetUp()
{
    NoSourceDbTest::SetUp();
    receipt({{"M1", "20", "A1"}, {"M2", "20", "A1", "B1"}});
    receipt({{"M1", "20", ""}}, QStringLiteral("02"));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
    setOption("KF_Forbid", 1);
}

ly::WarehouseContext StocktakeDbTest::stContext() const
{
    ly::WarehouseContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    ctx.stockOptions[ly::KF_Area] = 1;
    ctx.stockOptions[ly::KF_Batch] = 1;
    // Read when the context is built, so a test that changes forbid_ affects the stores st() makes
    // afterwards; the option row written by SetUp() stays 1.
    ctx.stockOptions[ly::KF_Forbid] = forbid_;
    return ctx;
}

ly::StocktakeStore StocktakeDbTest::stOn(ly::Connection &c) const
{
    ly::StocktakeStore s(c, stContext());
    s.setBusinessDate(QDate(2024, 4, 15));
    s.setAccountingYear(2024);
    return s;
}

ly::StocktakeDraft StocktakeDbTest::counted(const QVector<Count> &counts, const char *warehouse)
{
    ly::StocktakeDraft d;
    d.warehouse = QString::fromLatin1(warehouse);
    d.date = QDate(2024, 4, 15);
    for (const Count &c : counts) {
        ly::StocktakeLine l;
        l.material = QString::fromLatin1(c.material);
        l.area = QString::fromLatin1(c.area);
        l.batch = QString::fromLatin1(c.batch);
        l.countedQuantity = *Decimal::parse(QString::fromLatin1(c.counted));
        // Two different prices keep money and plan money apart: a gain of 5 comes to 10 and 15.
        l.price = Decimal(2);
        l.planPrice = Decimal(3);
        d.lines.append(l);
    }
    st().refreshBookQuantities(d.warehouse, d.lines);
    return d;
}

long long StocktakeDbTest::savedStocktake(const QVector<Count> &counts, const char *warehouse)
{
    ly::StocktakeDraft d = counted(counts, warehouse);
    const ly::BillOutcome o = st().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long StocktakeDbTest::activeStocktake(const QVector<Count> &counts, const char *warehouse)
{
    const long long id = savedStocktake(counts, warehouse);
    const ly::BillOutcome o = st().activate(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

long long StocktakeDbTest::postedStocktake(const QVector<Count> &counts, const char *warehouse)
{
    const long long id = activeStocktake(counts, warehouse);
    const ly::BillOutcome o = st().post(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

int StocktakeDbTest::frozen(const char *warehouse)
{
    return conn().scalar(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = ?"),
                         {QString::fromLatin1(warehouse)})
        .toInt();
}

QVariant StocktakeDbTest::header(long long id, const char *column)
{
    // The column goes in by arg(), as a placeholder binds values and not names; the id is bound.
    // Returning the QVariant keeps NULL, meaning no document, distinct from 0.
    return conn().scalar(QStringLiteral("SELECT %1 FROM Kf_InventoryMain WHERE InventoryMainId = ?")
                             .arg(QString::fromLatin1(column)),
                         {id});
}
