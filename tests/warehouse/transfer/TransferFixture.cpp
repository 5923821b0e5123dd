#include "warehouse/transfer/TransferFixture.h"
#include "support/OperatorRights.h"

#include "db/Connection.h"

void TransferDbTest::SetUp()
{
    NoSourceDbTest::SetUp();
    ly::Connection &c = conn();
    c.execute(QStringLiteral("UPDATE gy_warehouse SET ishqgl = 1 WHERE WhCode = '02'"));
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("03")},
                                                 {QStringLiteral("WhName"), QStringLiteral("维修库")}});
    for (const char *a : {"B1", "B2"})
        c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                 {QStringLiteral("MArea"), QString::fromLatin1(a)},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区") + QLatin1String(a)},
                                                 {QStringLiteral("endflag"), 1}});
    grantEveryWarehouse(c);
    purchase = receipt({{"M1", "10", "A1"}, {"M2", "8", "A1", "P1"}});
}

ly::TransferDraft TransferDbTest::trDraft(const char *from, const char *to)
{
    ly::TransferDraft d;
    d.warehouse1 = QString::fromLatin1(from);
    d.warehouse2 = QString::fromLatin1(to);
    d.date = QDate(2024, 4, 15);
    return d;
}

ly::TransferLine TransferDbTest::trLine(const char *material, const char *quantity, const char *area1,
                                        const char *area2, const char *batch)
{
    ly::TransferLine l;
    l.material = QString::fromLatin1(material);
    l.quantity = *ly::Decimal::parse(QString::fromLatin1(quantity));
    l.area1 = QString::fromLatin1(area1);
    l.area2 = QString::fromLatin1(area2);
    l.batch = QString::fromLatin1(batch);
    l.price = *ly::Decimal::parse(QStringLiteral("2"));
    l.money = l.quantity * l.price;
    return l;
}

long long TransferDbTest::trSaved(ly::TransferDraft &d)
{
    const ly::BillOutcome o = trStore().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}
