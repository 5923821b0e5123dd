/*
 * Fills the test database with the master data an order refers to and builds order drafts whose
 * amounts already agree with each other, so a test can start from an order that saves. SetUp
 * stores the rows, draft() builds an order in memory, saveNew() stores it through SalesOrderStore
 * under the context of operator 001, and value() and count() read the result back. Names and codes
 * are typed as literals in SetUp, context() and draft() alike, so a change in one place has to be
 * repeated in the others.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "app/AdminSteps.h"
#include "db/Catalog.h"
#include "sales/orders/SalesOrderStore.h"

using ly::Connection;

namespace {

// Rights string granting every position but the given ones.
QString rightsWithout(Connection &conn, const QStringList &codes)
{
    // One position per function row, however far its ID goes.
    const int positions = std::max(600, conn.scalar(QStringLiteral("SELECT MAX(ID) FROM xt_xtgnb")).toInt());
    // Starts with each right granted; the loop then withdraws some. An empty table makes MAX(ID)
    // NULL, which reads as 0, so the floor of 600 applies; a highest ID of 750 gives 750
    // characters, so an ID found in the table always has a position.
    QString rights(positions, u'1');
    for (const QString &code : codes) {
        const int id = conn.scalar(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnsy = ?"), {code}).toInt();
        // IDs count from 1 and string positions from 0, so ID 45 clears index 44. A code without a
        // row reads as 0 and withdraws nothing.
        if (id > 0)
            rights[id - 1] = u'0';
    }
    return rights;
}

} // namespace

void SalesOrderDbTest::SetUp()
{
    DbTest::SetUp();
    ui = std::make_unique<ly::ScriptedResponder>();
    Connection &c = conn();
    ly::ensureAccountingCalendar(c, 2024);
    // Only an UPDATE, so the calendar rows must exist first: run any earlier, it would match no
    // row and leave March open.
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1 WHERE KjYear = 2024 AND Period = 3"));
    ly::ensureStandardCurrency(c);
    c.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 1, ConvertFlag = 0, i_id = 1 "
                             "WHERE ForeignCurrCode = 'RMB'"));
    // With flag 0 the rate multiplies an amount into the standard currency: 117.00 USD at 7 is
    // 819.00 RMB.
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                                                       {QStringLiteral("ForeignCurrName"), QStringLiteral("美元")},
                                                       {QStringLiteral("AccRate"), QStringLiteral("7")},
                                                       {QStringLiteral("ConvertFlag"), 0},
                                                       {QStringLiteral("i_id"), 2}});
    c.insertRow(QStringLiteral("Xs_SellType"), {{QStringLiteral("SellTypeCode"), QStringLiteral("01")},
                                                {QStringLiteral("SellTypeName"), QStringLiteral("普通销售")}});
    for (const auto &[code, name] : {std::pair{"C001", "深圳华强电子"}, std::pair{"C002", "中兴通讯"}})
        c.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QString::fromUtf8(code)},
                                                    {QStringLiteral("CusName"), QString::fromUtf8(name)}});
    struct M {
        const char *code, *name, *model, *brand;
        int sale;
    };
    // The tax rate is stored here as the whole number 17, while an order line holds it as the
    // fraction 0.17.
    for (const M &m : {M{"M001", "LM358DR", "SOP8", "TI", 1}, M{"M002", "NE555DR", "SOP8", "ST", 1},
                       M{"M003", "AMS1117-3.3", "SOT223", "AMS", 1}, M{"M004", "样品", "", "", 0}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromUtf8(m.code)},
                                                    {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                    {QStringLiteral("model"), QString::fromUtf8(m.model)},
                                                    {QStringLiteral("baozhuang"), QString::fromUtf8(m.brand)},
                                                    {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                    {QStringLiteral("cess"), 17},
                                                    {QStringLiteral("consultprice"), QStringLiteral("8")},
                                                    {QStringLiteral("issale"), m.sale}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    const QString op = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)");
    // Operators are written through owner(), whereas rightsWithout reads the function IDs through
    // conn(). An empty list keeps each position at 1.
    owner().execute(op, {QStringLiteral("001"), QStringLiteral("张经理"), rightsWithout(c, {}), QStringLiteral("管理层")});
    owner().execute(op, {QStringLiteral("002"), QStringLiteral("李丽"),
                         rightsWithout(c, {QStringLiteral("Xs_O_OrderBillCheck"), QStringLiteral("Xs_O_OrderBillClose")}),
                         QStringLiteral("销售员")});
    owner().execute(op, {QStringLiteral("003"), QStringLiteral("王采购"), rightsWithout(c, {}), QStringLiteral("采购员")});
}

void SalesOrderDbTest::TearDown()
{
    // Releases the responder before the base class tears down, the reverse of the order in SetUp.
    ui.reset();
    DbTest::TearDown();
}

// Built from literals without a query. Pass only the three codes SetUp stores: any other code
// would get the name of 003 together with department 1.
ly::SalesOrderContext SalesOrderDbTest::context(const QString &operatorCode) const
{
    ly::SalesOrderContext ctx;
    ctx.operatorCode = operatorCode;
    ctx.operatorName = operatorCode == u"001"   ? QStringLiteral("张经理")
                       : operatorCode == u"002" ? QStringLiteral("李丽")
                                                : QStringLiteral("王采购");
    ctx.operatorDept = operatorCode == u"003" ? 2 : 1;
    ctx.management = operatorCode == u"001";
    // Lies in April, outside the closed March.
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.amountDecimals = 2;
    ctx.priceDecimals = 2;
    ctx.quantityDecimals = 2;
    return ctx;
}

// Nothing is stored, and no name is looked up from its code, so a test that changes CusCode has to
// change CusName as well.
ly::SalesOrderDraft SalesOrderDbTest::draft(const QStringList &materials) const
{
    ly::SalesOrderDraft d;
    ly::SalesOrderHeader &h = d.header;
    h.OrderDate = QStringLiteral("2024-04-15");
    h.CusName = QStringLiteral("深圳华强电子");
    h.CusCode = QStringLiteral("C001");
    h.SellTypeName = QStringLiteral("普通销售");
    h.SellTypeCode = QStringLiteral("01");
    h.ForeignCurrName = QStringLiteral("美元");
    h.ForeignCurrCode = QStringLiteral("USD");
    h.ExchRate = QStringLiteral("7");
    h.ConVertFlag = QStringLiteral("0");
    h.Maker = QStringLiteral("张经理");
    // The cells agree at two decimals: 10 x 11.70 = 117.00 with tax, 11.70 / 1.17 = 10.00 net
    // price, 10 x 10.00 = 100.00 net, 117.00 - 100.00 = 17.00 tax, and 10 x 8.00 = 80.00 for the
    // purchase. Nothing recomputes them here, so changing one cell means changing those that
    // depend on it. A repeated code gives a line each time.
    for (const QString &m : materials) {
        ly::SalesOrderLine l;
        l.WareCode = m;
        l.Quantity = QStringLiteral("10");
        l.TaxUnitPrice = QStringLiteral("11.70");
        l.TaxRate = QStringLiteral("0.17");
        l.WholeMoney = QStringLiteral("117.00");
        l.UnitPrice = QStringLiteral("10.00");
        l.OrderMoney = QStringLiteral("100.00");
        l.TaxMoney = QStringLiteral("17.00");
        l.Cgdj = QStringLiteral("8.00");
        l.Cgje = QStringLiteral("80.00");
        d.lines.append(l);
    }
    return d;
}

// Saves with empty rules, not those derived from the layouts. The id comes from the draft, which
// the save fills in. EXPECT does not stop the test, so after a failed save the returned id is
// whatever the draft holds.
long long SalesOrderDbTest::saveNew(ly::SalesOrderDraft &d)
{
    ly::SalesOrderStore store(conn(), context());
    const ly::BillOutcome o = store.save(d, ly::SaveMode::New, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long SalesOrderDbTest::saveNew(const QStringList &materials)
{
    ly::SalesOrderDraft d = draft(materials);
    return saveNew(d);
}

void SalesOrderDbTest::giveCustomer(const QString &customer, const QString &salesperson)
{
    // The staff row is added only when missing, so one salesperson can be given several customers.
    // The customer itself must exist already, as it is only updated.
    if (!conn().scalar(QStringLiteral("SELECT 1 FROM Gy_Person WHERE PersonCode = ?"), {salesperson}).isValid())
        conn().insertRow(QStringLiteral("Gy_Person"),
                         {{QStringLiteral("PersonCode"), salesperson}, {QStringLiteral("PersonName"), salesperson}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = ? WHERE CusCode = ?"), {salesperson, customer});
}

QVariant SalesOrderDbTest::value(const QString &sql, const QVariantList &args)
{
    return conn().scalar(sql, args);
}

int SalesOrderDbTest::count(const QString &table, const QString &where, const QVariantList &args)
{
    // Table and condition are joined into the SQL as text, so values belong in args, each with its
    // ? in the condition. An empty condition counts the whole table.
    return conn()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                args)
        .toInt();
}
