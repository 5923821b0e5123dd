/*
 * Builds the standard contract draft, saves it through the real store and makes sales orders from
 * it for the tests derived from this fixture. A test may change the draft between building and
 * saving; the save then fills in its id.
 */
#include "sales/contracts/ContractFixture.h"
#include "sales/orders/SalesOrderStore.h"

ly::ContractDraft ContractDbTest::contract(const QStringList &materials) const
{
    ly::ContractDraft d;
    ly::ContractHeader &h = d.header;
    h.setField(ly::CFieldDate, QStringLiteral("2024-04-15"));
    h.setField(ly::CFieldCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    h.setField(ly::CFieldSellType, QStringLiteral("普通销售"), QStringLiteral("01"));
    h.setField(ly::CFieldSalesperson, QStringLiteral("张经理"), QStringLiteral("001"));
    h.setField(ly::CFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
    // The second argument is the direction of conversion, not a code as in the fields above.
    h.setField(ly::CFieldExchangeRate, QStringLiteral("7"), QStringLiteral("0"));
    h.setField(ly::CFieldFinishDate, QStringLiteral("2024-06-30"));
    for (const QString &m : materials) {
        ly::ContractLine l;
        // The cells are set by hand and have to agree with each other: 10 x 11.70 = 117.00 with
        // tax, 117.00 / 1.17 = 100.00 without, tax 17.00. Changing one here does not work out the
        // others.
        l.setCell(u"001", m);
        l.setCell(u"005", QStringLiteral("10"));
        l.setCell(u"006", QStringLiteral("11.70"));
        l.setCell(u"007", QStringLiteral("17.00"));
        l.setCell(u"008", QStringLiteral("0.17"));
        l.setCell(u"009", QStringLiteral("117.00"));
        l.setCell(u"010", QStringLiteral("10.00"));
        l.setCell(u"011", QStringLiteral("100.00"));
        d.lines.append(l);
    }
    return d;
}

long long ContractDbTest::saveContract(ly::ContractDraft &d, ly::SaveMode mode)
{
    const ly::BillOutcome o = contracts().save(d, mode, {});
    // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long ContractDbTest::saveContract(const QStringList &materials)
{
    ly::ContractDraft d = contract(materials);
    return saveContract(d);
}

QVariant ContractDbTest::contractColumn(long long id, const QString &column)
{
    // The column is the test's own fixed text.
    return value(QStringLiteral("SELECT %1 FROM XS_ContractMain WHERE ContractMainId = ?").arg(column), {id});
}

ly::BillOutcome ContractDbTest::saveOrderFromContract(ly::Connection &c, long long contractId)
{
    ly::SalesOrderDraft d = draft();
    d.header.ContractMainId = QString::number(contractId);
    // Read on the connection passed in, so a worker thread does not use the test's own connection
    // for it.
    d.header.ContractCode =
        c.scalar(QStringLiteral("SELECT ContractCode FROM XS_ContractMain WHERE ContractMainId = ?"), {contractId})
            .toString();
    // The outcome is returned unchecked because several callers expect a refusal.
    return ly::SalesOrderStore(c, context()).save(d, ly::SaveMode::New, {});
}
