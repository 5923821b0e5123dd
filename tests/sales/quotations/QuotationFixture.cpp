/*
 * Builds and stores the sample quotation that the quotation tests start from, and reads single
 * header columns back.
 */
#include "sales/quotations/QuotationFixture.h"

void QuotationDbTest::SetUp()
{
    // The base class goes first, as conn is used right after it.
    SalesOrderDbTest::SetUp();
    // This name is what an audit or close by operator 001 leaves in the header.
    conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('001', '张经理')"));
}

ly::QuotationDraft QuotationDbTest::quotation(const QStringList &materials) const
{
    ly::QuotationDraft d;
    ly::QuotationHeader &h = d.header;
    h.setField(ly::QFieldDate, QStringLiteral("2024-04-15"));
    h.setField(ly::QFieldCustomer, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    h.setField(ly::QFieldSellType, QStringLiteral("普通销售"), QStringLiteral("01"));
    h.setField(ly::QFieldSalesperson, QStringLiteral("张经理"), QStringLiteral("001"));
    h.setField(ly::QFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
    h.setField(ly::QFieldExchangeRate, QStringLiteral("7"), QStringLiteral("0"));
    h.setField(ly::QFieldMaker, QStringLiteral("张经理"));
    for (const QString &m : materials) {
        ly::QuotationLine l;
        l.setCell(u"001", m);
        // The cells agree with each other: 10 x 11.70 = 117.00, of which 100.00 is net at 10.00
        // each and 17.00 is tax. They are set one by one, so a test changing one leaves the others
        // as they are.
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

long long QuotationDbTest::saveQuotation(ly::QuotationDraft &d, ly::SaveMode mode)
{
    // Saving through the reference gives the caller's draft its id as well.
    const ly::BillOutcome o = store().save(d, mode, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long QuotationDbTest::saveQuotation(const QStringList &materials)
{
    ly::QuotationDraft d = quotation(materials);
    return saveQuotation(d);
}

// A column name cannot be a bound parameter, so it is put into the text; the id is bound.
QString QuotationDbTest::header(long long id, const QString &column)
{
    // The column is the test's own fixed text.
    return value(QStringLiteral("SELECT %1 FROM XS_QuotationMain WHERE QuotationMainId = ?").arg(column), {id})
        .toString()
        .trimmed();
}
