/*
 * Builds the small account set that the purchase order tests share and gives them helpers to
 * draft, save and read back orders. SetUp writes the master data and the operators, draft makes an
 * order in memory from those codes, and saveNew stores it through PurchaseOrderStore and returns
 * its id. The codes, names and rate in draft and context repeat what SetUp inserts, so they have
 * to change together.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "app/AdminSteps.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"

using ly::Connection;

void PurchaseOrderDbTest::SetUp()
{
    // The base goes first, as the rows below are written through its connections.
    DbTest::SetUp();
    ui = std::make_unique<ly::ScriptedResponder>();
    Connection &c = conn();
    ly::ensureAccountingCalendar(c, 2024);
    // An UPDATE that matches no row changes nothing and raises no error, so the calendar has to
    // exist before May is marked. The same holds for the standard currency and its rate below.
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period = 5"));
    ly::ensureStandardCurrency(c);
    c.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 1, ConvertFlag = 0, i_id = 1 "
                             "WHERE ForeignCurrCode = 'RMB'"));
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                                                       {QStringLiteral("ForeignCurrName"), QStringLiteral("美元")},
                                                       {QStringLiteral("AccRate"), QStringLiteral("7")},
                                                       {QStringLiteral("ConvertFlag"), 0},
                                                       {QStringLiteral("i_id"), 2}});
    // Goes in before the buyer, whose row names this department by its code.
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("采购部")},
                                                  {QStringLiteral("CodeLevel"), 1}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("王采购")},
                                              {QStringLiteral("DeptCode"), QStringLiteral("2")}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    c.insertRow(QStringLiteral("Cg_OrderType"), {{QStringLiteral("OrderTypeCode"), QStringLiteral("01")},
                                                 {QStringLiteral("OrderTypeName"), QStringLiteral("普通采购")}});
    // con1 over con2 is the number of stock units in a purchase unit: 1000 / 1 for P001, 1 / 4 for
    // P002. Both are passed as text, so no factor goes through a floating-point number on its way
    // to the database.
    struct M {
        const char *code, *name;
        const char *con1, *con2;
        int purchase;
    };
    for (const M &m : {M{"P001", "LM358DR", "1000", "1", 1}, M{"P002", "NE555DR", "1", "4", 1},
                       M{"P003", "样品", "1", "1", 0}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromUtf8(m.code)},
                                                    {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                    {QStringLiteral("model"), QStringLiteral("SOP8")},
                                                    {QStringLiteral("purunitname"), QStringLiteral("REEL")},
                                                    {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                    {QStringLiteral("PurInvCon1"), QString::fromUtf8(m.con1)},
                                                    {QStringLiteral("PurInvCon2"), QString::fromUtf8(m.con2)},
                                                    {QStringLiteral("cess"), 13},
                                                    {QStringLiteral("ispurchase"), m.purchase},
                                                    {QStringLiteral("issale"), 1}});
    const QString op = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)");
    // Operator 001 gets a string of 600 ones. Operator 002 starts without rights and is granted
    // two by name below, once the row exists; tests of refused actions depend on audit not being
    // among them.
    owner().execute(op, {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
    owner().execute(op, {QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("0")});
    grantRights(QStringLiteral("002"), {QStringLiteral("Cg_orderinput"), QStringLiteral("Cg_orderinput_edit")});
}

void PurchaseOrderDbTest::TearDown()
{
    // Undoes SetUp in reverse: the responder goes before the base cleans up.
    ui.reset();
    DbTest::TearDown();
}

ly::PurchaseOrderContext PurchaseOrderDbTest::context(const QString &operatorCode) const
{
    ly::PurchaseOrderContext ctx;
    ctx.operatorCode = operatorCode;
    // Any code but 001 gets the name of operator 002, so a third operator needs a case of its own
    // here.
    ctx.operatorName = operatorCode == u"001" ? QStringLiteral("张经理") : QStringLiteral("李丽");
    // Lies in April, outside the month that SetUp closes for the warehouse.
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.amountDecimals = 2;
    ctx.priceDecimals = 4;
    ctx.quantityDecimals = 4;
    return ctx;
}

// Works in memory and does not look the materials up, so P003, which may not be purchased, gets a
// line like the others. An empty list gives an order without lines.
ly::PurchaseOrderDraft PurchaseOrderDbTest::draft(const QStringList &materials) const
{
    ly::PurchaseOrderDraft d;
    ly::PurchaseOrderHeader &h = d.header;
    h.set(ly::PoFieldDate, QStringLiteral("2024-04-15"));
    // A coded field takes the shown name first and the code second; date, rate and maker have one
    // value.
    h.set(ly::PoFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    h.set(ly::PoFieldDepartment, QStringLiteral("采购部"), QStringLiteral("2"));
    h.set(ly::PoFieldBuyer, QStringLiteral("王采购"), QStringLiteral("B01"));
    h.set(ly::PoFieldOrderType, QStringLiteral("普通采购"), QStringLiteral("01"));
    h.set(ly::PoFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
    h.set(ly::PoFieldRate, QStringLiteral("7"));
    h.set(ly::PoFieldMaker, QStringLiteral("张经理"));
    for (const QString &m : materials) {
        ly::PurchaseOrderLine l;
        l.setCell(u"001", m);
        l.Cess = QStringLiteral("13");
        l.setCell(u"005", QStringLiteral("10"));
        l.setCell(u"006", QStringLiteral("11.3"));
        // Rate, quantity and price must be in the line before this call reads them. Code 006 says
        // that the price with tax changed, and the rest follows: 10 × 11.3 = 113.00 with tax, 11.3
        // / 1.13 = 10.0000 a unit and 100.00 without. The 4 and 2 are the price and amount
        // decimals of context().
        ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
        d.lines.append(l);
    }
    return d;
}

// The id is read from the draft after the save, so d has to be a changeable reference. EXPECT is
// used because ASSERT cannot leave a function that returns a value; after a failed save the test
// goes on with whatever id the draft holds.
long long PurchaseOrderDbTest::saveNew(ly::PurchaseOrderDraft &d)
{
    ly::PurchaseOrderStore store(conn(), context());
    const ly::BillOutcome o = store.save(d, ly::SaveMode::New, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// Calls with a braced list of codes land here, since a temporary cannot bind to the other
// overload's reference. The draft gets a name for the same reason.
long long PurchaseOrderDbTest::saveNew(const QStringList &materials)
{
    ly::PurchaseOrderDraft d = draft(materials);
    return saveNew(d);
}

void PurchaseOrderDbTest::addPlansOfEveryUse()
{
    struct Plan {
        int id;
        const char *number, *checker, *transmitter;
        int split, finish;
    };
    // SplitUniteFlag is 2 for the split plan and 1 for the merged one, and FinishFlag 1 marks the
    // closed one. JH04 to JH06 each differ from JH01 in one flag only, so a wrong answer points to
    // that flag.
    for (const Plan &p : {Plan{1, "JH01", "张经理", "王采购", 0, 0}, Plan{2, "JH02", "", "", 0, 0},
                          Plan{3, "JH03", "张经理", "", 0, 0}, Plan{4, "JH04", "张经理", "王采购", 2, 0},
                          Plan{5, "JH05", "张经理", "王采购", 0, 1}, Plan{6, "JH06", "张经理", "王采购", 1, 0}})
        conn().insertRow(QStringLiteral("Cg_PurPlanMain"),
                         {{QStringLiteral("PurPlanMainID"), p.id}, {QStringLiteral("PurPlanNum"), QString::fromUtf8(p.number)},
                          {QStringLiteral("PurPlanDate"), QStringLiteral("2024-04-01")},
                          {QStringLiteral("Checker"), QString::fromUtf8(p.checker)},
                          {QStringLiteral("transmitter"), QString::fromUtf8(p.transmitter)},
                          {QStringLiteral("SplitUniteFlag"), p.split}, {QStringLiteral("FinishFlag"), p.finish},
                          {QStringLiteral("KjYear"), 2024}, {QStringLiteral("Period"), 4}});
}

// Gives an invalid QVariant when no row is found, which tests use to show that a record is gone.
QVariant PurchaseOrderDbTest::value(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args);
}

// The figure is kept on the material, not on the order, so it is the total over its orders, in
// stock units: 10000 for one audited order of 10 P001.
ly::Decimal PurchaseOrderDbTest::onOrder(const QString &material)
{
    return ly::Decimal::fromVariant(value(QStringLiteral("SELECT speakquan FROM gy_material WHERE MNumber = ?"), {material}));
}
