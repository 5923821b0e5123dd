/*
 * Fills the tables that a price request refers to and gives the tests their steps: build a draft,
 * save it, load it again, read single values. The drafts use the names and codes inserted by
 * SetUp, so a change to one of those rows has to be made in draft() as well.
 */
#include "purchasing/rfq/AskPriceFixture.h"

#include "db/Connection.h"

using ly::Connection;

void AskPriceDbTest::SetUp()
{
    DbTest::SetUp();
    Connection &c = conn();
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("采购部")},
                                                  {QStringLiteral("CodeLevel"), 1}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("王采购")},
                                              {QStringLiteral("DeptCode"), QStringLiteral("2")}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    struct M {
        const char *code, *name, *model;
        int purchase;
    };
    // T001 and T002 differ in code and model only, so a search by name finds both. The texts go
    // through fromUtf8 because the name of P003 is not ASCII.
    for (const M &m : {M{"P001", "LM358DR", "SOP8", 1}, M{"P002", "NE555DR", "SOP8", 1}, M{"P003", "样品", "SOP8", 0},
                       M{"T001", "TWIN", "SOP8", 1}, M{"T002", "TWIN", "DIP8", 1}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromUtf8(m.code)},
                                                    {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                    {QStringLiteral("model"), QString::fromUtf8(m.model)},
                                                    {QStringLiteral("purunitname"), QStringLiteral("REEL")},
                                                    {QStringLiteral("ispurchase"), m.purchase}});
}

// The business date equals the date that draft() sets, which puts a default draft on the earliest
// day the store accepts. Moving this date forward alone would get the default drafts refused.
ly::AskPriceContext AskPriceDbTest::context() const
{
    ly::AskPriceContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.amountDecimals = 2;
    ctx.priceDecimals = 4;
    ctx.quantityDecimals = 4;
    return ctx;
}

// Only the material code is filled in; name, model and unit stay empty. An empty list gives a
// request without lines.
ly::AskPriceDraft AskPriceDbTest::draft(const QStringList &materials) const
{
    ly::AskPriceDraft d;
    ly::AskPriceHeader &h = d.header;
    h.setField(ly::AFieldDate, QStringLiteral("2024-04-15"));
    h.setField(ly::AFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    h.setField(ly::AFieldDepartment, QStringLiteral("采购部"), QStringLiteral("2"));
    h.setField(ly::AFieldPerson, QStringLiteral("王采购"), QStringLiteral("B01"));
    h.setField(ly::AFieldContact, QStringLiteral("张三"));
    for (const QString &m : materials) {
        ly::AskPriceLine l;
        l.setCell(u"001", m);
        l.setCell(u"005", QStringLiteral("10"));
        l.setCell(u"006", QStringLiteral("1.3"));
        l.setCell(u"007", QStringLiteral("11.3"));
        d.lines.append(l);
    }
    return d;
}

// The draft is changed by the save, which fills in its id and number. EXPECT is used because
// ASSERT cannot stand in a function that returns a value, so after a failed save the test goes on
// with whatever id the draft holds.
long long AskPriceDbTest::saveNew(ly::AskPriceDraft &d)
{
    const ly::BillOutcome o = store().save(d, ly::AskPriceSaveMode::New, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// Takes the connection as a parameter so that a test can read as a second workstation. A request
// that is not found fails the test and yields an empty draft.
ly::AskPriceDraft AskPriceDbTest::loaded(Connection &c, long long id)
{
    const std::optional<ly::AskPriceDraft> d = store(c).load(id);
    EXPECT_TRUE(d.has_value());
    return d.value_or(ly::AskPriceDraft{});
}

// Sorted by line id, since callers compare the list including its order.
QStringList AskPriceDbTest::lineCodes(long long id)
{
    QStringList codes;
    auto rs = conn().query(QStringLiteral("SELECT MNumber FROM Cg_AskPriceSub WHERE AskPriceMainID = ? "
                                          "ORDER BY AskPriceSubID"),
                           {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        codes << rs.trimmed(u"MNumber");
    return codes;
}

// Returns the raw QVariant so that callers can tell NULL from an empty text or 0 before
// converting.
QVariant AskPriceDbTest::value(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args);
}
