/*
 * Fills a database with sample sales data: currencies, sell types, customers, components,
 * suppliers and two logins first, then orders in several states. Reference rows are looked up
 * before they are inserted, so a second run adds only the missing ones, and the orders are written
 * only while the order table is empty. Orders go through SalesOrderStore and SalesOrderActions
 * instead of plain inserts, so the checks made there apply to them too, and a refusal ends the run
 * with an exception.
 */
#include "sales/orders/SalesOrderDemo.h"

#include "core/AccountOptions.h"
#include "core/Password.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/deliveries/DeliveryDemo.h"

#include <stdexcept>

namespace ly {

namespace {

// The limit is appended to the text as it stands, so `sql` must be a whole SELECT without a limit
// of its own.
bool exists(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql + Dialect::limit(1), args).isValid();
}

// The salesperson of the base demo data, who makes every demo order.
const QString kSalespersonCode = QStringLiteral("002");
const QString kSalespersonName = QStringLiteral("张丽");

// Code, price and stock class are read as Latin-1 and must stay plain ASCII. The other texts are
// read as UTF-8 and may hold Chinese.
struct DemoMaterial {
    const char *code;
    const char *name;  // the part number
    const char *model; // package
    const char *brand;
    const char *description;
    const char *price; // reference sales price, RMB
    const char *invsort; // stock class, one of the material demo's (or 0104 below)
};

// The demo orders name their materials by these codes. Removing a code that an order still uses
// makes material() throw while the orders are built.
const DemoMaterial kMaterials[] = {
    {"IC0001", "LM358DR", "SOP8", "TI", "双运算放大器", "0.45", "0101"},
    {"IC0002", "NE555DR", "SOP8", "TI", "定时器", "0.38", "0104"},
    {"IC0003", "AMS1117-3.3", "SOT223", "AMS", "LDO稳压器", "0.30", "0103"},
    {"IC0004", "STM32F103C8T6", "LQFP48", "ST", "32位微控制器", "12.50", "0102"},
    {"IC0005", "ATMEGA328P-AU", "TQFP32", "Microchip", "8位微控制器", "15.80", "0102"},
    {"IC0006", "74HC595D", "SOP16", "NXP", "移位寄存器", "0.65", "0104"},
    {"IC0007", "LM2596S-5.0", "TO263", "TI", "开关稳压器", "3.20", "0103"},
    {"IC0008", "IRF540N", "TO220", "Infineon", "MOS管", "2.10", "0203"},
    {"IC0009", "CH340G", "SOP16", "WCH", "USB转串口", "1.90", "0104"},
    {"IC0010", "ESP32-WROOM-32", "模块", "Espressif", "WiFi蓝牙模块", "18.00", "0104"},
};

// The components' stock classes, once the material demo has made the class
// tree (it runs after the components are written): the pickers and the
// summaries' class conditions find them by it.
void classifyMaterials(Connection &conn)
{
    // Class 0104 is added only below an existing 01 and only when it is not there yet. Before the
    // class tree exists this block does nothing.
    if (exists(conn, QStringLiteral("SELECT InvSortCode FROM Kf_InvSort WHERE InvSortCode = ?"), {QStringLiteral("01")}) &&
        !exists(conn, QStringLiteral("SELECT InvSortCode FROM Kf_InvSort WHERE InvSortCode = ?"), {QStringLiteral("0104")})) {
        conn.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QStringLiteral("0104")},
                                                      {QStringLiteral("InvSortName"), QStringLiteral("其他集成电路")},
                                                      {QStringLiteral("ParentCode"), QStringLiteral("01")},
                                                      {QStringLiteral("CodeLevel"), 2}});
        // Class 01 now has a class below it, so its EndFlag is cleared.
        conn.execute(QStringLiteral("UPDATE Kf_InvSort SET EndFlag = 0 WHERE InvSortCode = ?"), {QStringLiteral("01")});
    }
    // Only a NULL class is filled, so a component that has been given another class keeps it on a
    // later run. The EXISTS condition keeps a class code that is not in Kf_InvSort from being
    // written, which leaves the component open for the next run.
    for (const DemoMaterial &m : kMaterials)
        conn.execute(QStringLiteral("UPDATE gy_material SET invsortcode = ? WHERE MNumber = ? AND invsortcode IS NULL "
                                    "AND EXISTS (SELECT 1 FROM Kf_InvSort WHERE InvSortCode = ?)"),
                     {QString::fromLatin1(m.invsort), QString::fromLatin1(m.code), QString::fromLatin1(m.invsort)});
}

// The reference points into the static table and stays valid for the whole run. An unknown code is
// a mistake in the demo's own lists and not in the database, hence the logic_error.
const DemoMaterial &material(const char *code)
{
    for (const DemoMaterial &m : kMaterials)
        if (qstrcmp(m.code, code) == 0)
            return m;
    throw std::logic_error("unknown demo material");
}

// Writes the rows that the orders later refer to by code, so it has to run before them. Each
// insert is preceded by a lookup of its key, and a row already there is left as it is, even if its
// name or price now differs. The transaction is the caller's.
void addReferenceData(Connection &conn)
{
    // Works only while i_id is 0 and sets it to 1, so it takes effect once and a rate entered
    // afterwards is kept. A missing RMB row is not created here.
    conn.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 1, i_id = 1 "
                                "WHERE ForeignCurrCode = 'RMB' AND i_id = 0"));
    struct Currency {
        const char *code, *name, *rate;
        int number;
    };
    // The demo orders carry the same rates, 7.1 and 0.92, as texts of their own. A rate changed
    // here does not reach them and has to be changed in addOrders too.
    for (const Currency &c : {Currency{"USD", "美元", "7.1", 2}, Currency{"HKD", "港币", "0.92", 3}})
        if (!exists(conn, QStringLiteral("SELECT ForeignCurrCode FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
                    {QString::fromLatin1(c.code)}))
            conn.insertRow(QStringLiteral("Gy_ForeignCurrency"),
                           {{QStringLiteral("ForeignCurrCode"), QString::fromLatin1(c.code)},
                            {QStringLiteral("ForeignCurrName"), QString::fromUtf8(c.name)},
                            {QStringLiteral("AccRate"), QString::fromLatin1(c.rate)},
                            {QStringLiteral("ConvertFlag"), 0},
                            {QStringLiteral("i_id"), c.number}});
    for (const auto &[code, name] : {std::pair{"01", "普通销售"}, std::pair{"02", "出口销售"}})
        if (!exists(conn, QStringLiteral("SELECT SellTypeCode FROM Xs_SellType WHERE SellTypeCode = ?"),
                    {QString::fromLatin1(code)}))
            conn.insertRow(QStringLiteral("Xs_SellType"), {{QStringLiteral("SellTypeCode"), QString::fromLatin1(code)},
                                                           {QStringLiteral("SellTypeName"), QString::fromUtf8(name)}});
    // The codes are used again by the demo orders and by addSalesOrderDemoData. Salesperson and
    // department are not set in this insert, since that later step takes only customers for whom
    // both are still NULL.
    struct Customer {
        const char *code, *name, *address;
    };
    for (const Customer &c : {Customer{"C001", "深圳市华强电子有限公司", "深圳市福田区华强北路1002号"},
                              Customer{"C002", "香港明达电子贸易公司", "香港九龙观塘道388号"},
                              Customer{"C003", "东莞精工科技有限公司", "东莞市长安镇振安路18号"}})
        if (!exists(conn, QStringLiteral("SELECT CusCode FROM Gy_Customer WHERE CusCode = ?"), {QString::fromLatin1(c.code)}))
            conn.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QString::fromLatin1(c.code)},
                                                           {QStringLiteral("CusName"), QString::fromUtf8(c.name)},
                                                           {QStringLiteral("DesAddress"), QString::fromUtf8(c.address)}});
    // Units are codes of the unit table, their names copied as the material file does.
    const QString unit = QStringLiteral("PCS");
    const QString unitName = QStringLiteral("个");
    if (!exists(conn, QStringLiteral("SELECT UnitCode FROM Gy_UnitSet WHERE UnitCode = ?"), {unit}))
        conn.insertRow(QStringLiteral("Gy_UnitSet"), {{QStringLiteral("UnitCode"), unit}, {QStringLiteral("UnitName"), unitName}});
    // The stock class is left out of the insert because the class tree may not exist yet;
    // classifyMaterials sets it afterwards.
    for (const DemoMaterial &m : kMaterials)
        if (!exists(conn, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ?"), {QString::fromLatin1(m.code)}))
            conn.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m.code)},
                                                           {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                           {QStringLiteral("model"), QString::fromUtf8(m.model)},
                                                           {QStringLiteral("baozhuang"), QString::fromUtf8(m.brand)},
                                                           {QStringLiteral("fengzhuang"), QString::fromUtf8(m.description)},
                                                           {QStringLiteral("primaryunit"), unit},
                                                           {QStringLiteral("primaryunitname"), unitName},
                                                           {QStringLiteral("purunit"), unit},
                                                           {QStringLiteral("purunitname"), unitName},
                                                           {QStringLiteral("saleunit"), unit},
                                                           {QStringLiteral("saleunitname"), unitName},
                                                           {QStringLiteral("cess"), 13},
                                                           {QStringLiteral("consultprice"), QString::fromLatin1(m.price)},
                                                           {QStringLiteral("issale"), 1}});
    // The order lines name a supplier by name and not by code, so a name changed here must be
    // changed in the lines of addOrders as well.
    for (const auto &[code, name] : {std::pair{"S001", "艾睿电子"}, std::pair{"S002", "安富利"}})
        if (!exists(conn, QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode = ?"),
                    {QString::fromLatin1(code)}))
            conn.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(code)},
                                                           {QStringLiteral("SupplierName"), QString::fromUtf8(name)}});
}

// Adds the logins of salesDemoLogins. Whoever is not a manager joins group XS, but only where that
// group is already there; without it the login is created with no group.
void addOperators(Connection &conn)
{
    // An empty table gives no maximum, which toInt turns into 0; the minimum length used below
    // then applies.
    const int highest = conn.scalar(QStringLiteral("SELECT MAX(ID) FROM xt_xtgnb")).toInt();
    for (const SalesDemoLogin &login : salesDemoLogins()) {
        // An existing login keeps its password, role and authority. The group row further down is
        // skipped for it as well.
        if (exists(conn, QStringLiteral("SELECT czybm FROM Gy_Czygl WHERE czybm = ?"), {login.code}))
            continue;
        const bool manager = login.role == u"管理层";
        // A manager's AuthorityID is a run of the character 1, as long as the highest ID but at
        // least 2000: a highest ID of 350 gives 2000 characters, one of 2400 gives 2400. Other
        // logins get an empty one. The password is stored as the result of HashPassword.
        conn.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID, Explain) VALUES (?, ?, ?, ?, ?)"),
                     {login.code, login.name, HashPassword(login.password),
                      manager ? QString(std::max(2000, highest), u'1') : QString(), login.role});
        // The buyer works with the sales group's rights.
        if (!manager && exists(conn, QStringLiteral("SELECT groupid FROM System_UserGroup WHERE groupid = 'XS'"), {}))
            conn.execute(QStringLiteral("INSERT INTO System_UserGroupInfo (userid, groupid) VALUES (?, 'XS')"), {login.code});
    }
}

// `material` must be a code of kMaterials. With an empty `purchase` the supplier is not used
// either, as demoOrder sets the two together.
struct DemoLine {
    const char *material;
    int quantity;
    const char *price;    // with tax, in the order's currency
    const char *purchase; // the buyer's price; "" for none
    const char *supplier;
};

// What every demo order names besides its customer: the salesperson's
// department, payment terms, transport and collection way, where the demo set
// has them (a missing one stays empty).
struct DemoHeader {
    QString deptCode, deptName, personName, payCode, payName, transferCode, transferName, collectionCode,
        collectionName;
};

// Returns the first two columns of the first row as trimmed text, or two empty texts when there is
// no row. The query must select at least two columns, and needs an ORDER BY of its own where
// several rows can match.
std::pair<QString, QString> codeAndName(Connection &conn, const QString &sql, const QVariantList &args = {})
{
    RecordSet rs = conn.query(sql + Dialect::limit(1), args);
    if (rs.recordCount() == 0)
        return {};
    return {RecordSet::variantText(rs.at(0, 0)).trimmed(), RecordSet::variantText(rs.at(0, 1)).trimmed()};
}

// Read once and shared by all demo orders, so they agree in department, terms and transport.
DemoHeader demoHeader(Connection &conn, const SalesOrderContext &sales)
{
    DemoHeader h;
    // As a new order defaults: the first sales department.
    std::tie(h.deptCode, h.deptName) =
        codeAndName(conn, QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1 ORDER BY DeptCode"));
    h.personName = conn.scalar(QStringLiteral("SELECT PersonName FROM Gy_Person WHERE PersonCode = ?"), {sales.operatorCode})
                       .toString()
                       .trimmed();
    // A missing person and a blank name both end up empty after trimming; the operator's name then
    // takes the place of either.
    if (h.personName.isEmpty())
        h.personName = sales.operatorName;
    std::tie(h.payCode, h.payName) =
        codeAndName(conn, QStringLiteral("SELECT PayCode, PayName FROM Gy_Paycon WHERE PayCode = '02'"));
    std::tie(h.transferCode, h.transferName) = codeAndName(
        conn, QStringLiteral("SELECT TransferWayCode, TransferWayName FROM Gy_TransferWay WHERE TransferWayCode = '01'"));
    std::tie(h.collectionCode, h.collectionName) =
        codeAndName(conn, QStringLiteral("SELECT SSCode, SSName FROM Gy_Settlement WHERE SSCode = '02'"));
    return h;
}

// Builds an order in memory and saves nothing; the id stays 0, which marks it as new. Customer and
// currency come as pairs of code and name that are not checked against each other here, so the
// caller must pass names that belong to the codes.
SalesOrderDraft demoOrder(Connection &conn, const DemoHeader &head, const QDate &today, const char *customer,
                          const char *customerName, const char *currency, const char *currencyName, const char *rate,
                          const QVector<DemoLine> &lines, const SalesOrderContext &ctx)
{
    SalesOrderDraft d;
    SalesOrderHeader &h = d.header;
    h.OrderDate = today.toString(u"yyyy-MM-dd");
    h.CusCode = QString::fromLatin1(customer);
    h.CusName = QString::fromUtf8(customerName);
    h.SellTypeCode = QStringLiteral("01");
    h.ForeignCurrCode = QString::fromLatin1(currency);
    h.ForeignCurrName = QString::fromUtf8(currencyName);
    h.ExchRate = QString::fromLatin1(rate);
    // The same flag as the currencies in addReferenceData get. It is kept with the order's rate,
    // and the audit hands both on when it writes the customer's prices.
    h.ConVertFlag = QStringLiteral("0");
    h.DeptCode = head.deptCode;
    h.DeptName = head.deptName;
    h.PersonName = head.personName;
    // The name in `head` was looked up by the operator code of the context given to demoHeader.
    // `ctx` must be that same operator, or code and name would point to two people.
    h.PersonCode = ctx.operatorCode;
    h.Caigou = salesDemoLogins().at(0).name;
    h.PayCode = head.payCode;
    h.PayName = head.payName;
    h.TransferWayCode = head.transferCode;
    h.TransferWayName = head.transferName;
    h.ShouKuanCode = head.collectionCode;
    h.ShouKuanName = head.collectionName;
    // The customer's first contact, whom the prints then find.
    h.LinkmanName = conn.scalar(QStringLiteral("SELECT linkmanName FROM Gy_V_Customer_lin WHERE CusCode = ? "
                                               "AND linkmanName IS NOT NULL ORDER BY linkmanName") +
                                    Dialect::limit(1),
                                {h.CusCode})
                        .toString()
                        .trimmed();
    for (const DemoLine &dl : lines) {
        const DemoMaterial &m = material(dl.material);
        SalesOrderLine l;
        l.WareCode = QString::fromLatin1(m.code);
        l.MName = QString::fromUtf8(m.name);
        l.Model = QString::fromUtf8(m.model);
        l.SaleUnitName = QStringLiteral("PCS");
        l.Pinpai = QString::fromUtf8(m.brand);
        l.Miaoshu = QString::fromUtf8(m.description);
        l.Quantity = QString::number(dl.quantity);
        l.TaxUnitPrice = QString::fromLatin1(dl.price);
        l.TaxRate = QStringLiteral("0.13");
        l.PrepareDate = today.addDays(14).toString(u"yyyy-MM-dd");
        // The line's remaining figures are left to the order's line rules, called as for a change
        // in column 005. Quantity, price with tax and tax rate are set beforehand so that the call
        // finds them.
        recalcSalesOrderLine(l, u"005", ctx.priceDecimals, ctx.amountDecimals);
        // Without a purchase price the line stays as one the buyer has not answered, and the audit
        // refuses an order whose first line is like that. With one, the rules run again for column
        // 018, after the quantity is in place.
        if (*dl.purchase) {
            l.Cgdj = QString::fromLatin1(dl.purchase);
            l.Gongyingshang = QString::fromUtf8(dl.supplier);
            recalcSalesOrderLine(l, u"018", ctx.priceDecimals, ctx.amountDecimals);
        }
        d.lines.append(l);
    }
    return d;
}

void require(const BillOutcome &o) { requireDemoOutcome("sales order demo", o); }

void addOrders(Connection &conn, const QDate &today)
{
    // One stored order is enough to skip everything below, the deliveries included, even if it is
    // not a demo order.
    if (exists(conn, QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain"), {}))
        return;
    const SalesOrderContext sales = salesDemoContext(conn, today, kSalespersonCode, kSalespersonName, kSalesDept);
    const SalesDemoLogin &buyerLogin = salesDemoLogins().at(0);
    const SalesDemoLogin &managerLogin = salesDemoLogins().at(1);
    const SalesOrderContext buyer = salesDemoContext(conn, today, buyerLogin.code, buyerLogin.name, kBuyerDept);
    // Unlike the buyer, the manager is given the sales department, so answerRange returns his code
    // and each action reads the order's customer against it.
    const SalesOrderContext manager = salesDemoContext(conn, today, managerLogin.code, managerLogin.name, kSalesDept, true);
    SalesOrderStore store(conn, sales);
    const DemoHeader head = demoHeader(conn, sales);
    // The draft is taken by value and handed back after the save, because the steps below go on
    // with the record id and row version it then holds.
    const auto save = [&](SalesOrderDraft d) {
        require(store.save(d, SaveMode::New, {}));
        return d;
    };

    // Waiting for the buyer's reply.
    save(demoOrder(conn, head, today, "C001", "深圳市华强电子有限公司", "USD", "美元", "7.1",
                   {{"IC0001", 5000, "0.0700", "", ""}, {"IC0002", 2000, "0.0600", "", ""}}, sales));
    // Answered by the buyer.
    SalesOrderDraft answered = save(demoOrder(conn, head, today, "C002", "香港明达电子贸易公司", "HKD", "港币", "0.92",
                                              {{"IC0004", 300, "14.8000", "", ""}, {"IC0009", 1000, "2.3000", "", ""}},
                                              sales));
    // The lines were saved without a purchase price. The buyer's answer is written to them by
    // position, so it depends on the order in which the materials are listed above.
    answered.lines[0].Cgdj = QStringLiteral("12.5000");
    answered.lines[1].Cgdj = QStringLiteral("1.8000");
    for (SalesOrderLine &l : answered.lines) {
        l.Gongyingshang = QStringLiteral("艾睿电子");
        recalcSalesOrderLine(l, u"018", buyer.priceDecimals, buyer.amountDecimals);
    }
    // An edit of the draft the first save returned, this time under the buyer's context. The row
    // version in it must still be the stored one, or the save refuses and the run ends here.
    require(SalesOrderStore(conn, buyer).save(answered, SaveMode::Edit, {}));

    // The rights asked for by audit and close are those of the manager's login, not of the
    // salesperson who saved the orders, so addOperators must have run before.
    SalesOrderActions actions(conn, manager);
    // Audited.
    const SalesOrderDraft audited =
        save(demoOrder(conn, head, today, "C003", "东莞精工科技有限公司", "RMB", "人民币", "1",
                       {{"IC0003", 10000, "0.3500", "0.2600", "安富利"}, {"IC0006", 3000, "0.7500", "0.5200", "安富利"}},
                       sales));
    // The audit needs a purchase price on the first line and a rate other than zero; both are
    // given above. The order is dated `today`, so that day's sales period must be open, otherwise
    // the refusal ends the run.
    require(actions.audit(audited.id));
    // Audited and partly delivered: it can no longer be unaudited.
    const SalesOrderDraft delivered =
        save(demoOrder(conn, head, today, "C001", "深圳市华强电子有限公司", "USD", "美元", "7.1",
                       {{"IC0007", 800, "0.5200", "0.4200", "艾睿电子"}, {"IC0008", 1200, "0.3500", "0.2700", "艾睿电子"}},
                       sales));
    // Only audited at this point. Its deliveries are written at the end by addDemoDeliveries,
    // which is why the id is kept.
    require(actions.audit(delivered.id));
    // Audited and closed.
    const SalesOrderDraft closed =
        save(demoOrder(conn, head, today, "C002", "香港明达电子贸易公司", "USD", "美元", "7.1",
                       {{"IC0010", 50, "3.2000", "2.6000", "安富利"}, {"IC0005", 100, "2.6000", "2.0500", "艾睿电子"}},
                       sales));
    require(actions.audit(closed.id));
    // Close accepts only an audited order, so swapping this with the audit would make it refuse
    // and require throw.
    require(actions.close(closed.id));
    // The deliveries of the audited orders, in each of their states.
    addDemoDeliveries(conn, today, audited.id, delivered.id, sales, manager);
}

} // namespace

// The position counts: entry 0 is used as the buyer and entry 1 as the manager throughout this
// code, so a new login belongs at the end. The role text decides in addOperators who gets a
// manager's authority. The list is static, so references to its entries stay valid.
const QVector<SalesDemoLogin> &salesDemoLogins()
{
    static const QVector<SalesDemoLogin> logins{
        {QStringLiteral("003"), QStringLiteral("王强"), QStringLiteral("buyer123"), QStringLiteral("采购员")},
        {QStringLiteral("004"), QStringLiteral("刘总"), QStringLiteral("manager123"), QStringLiteral("管理层")},
    };
    return logins;
}

// Both parts share one transaction, so an exception in the operators also takes back the reference
// rows written before it.
void addSalesDemoReferenceData(Connection &conn)
{
    Transaction t(conn);
    addReferenceData(conn);
    addOperators(conn);
    t.commit();
}

// Builds a context without an installed session: the digits are read from the database on each
// call, while department and management are taken from the caller as given. The role is not looked
// up, so `standing` keeps its default NoRow even when `management` is true.
SalesOrderContext salesDemoContext(Connection &conn, const QDate &today, const QString &code, const QString &name,
                                   int dept, bool management)
{
    AccountSetParams digits;
    LoadSessionParams(conn, digits);
    SalesOrderContext c;
    c.operatorCode = code;
    c.operatorName = name;
    c.businessDate = today;
    c.operatorDept = dept;
    c.management = management;
    c.amountDecimals = digits.Int_AmountDecimals;
    c.priceDecimals = digits.Int_PriceDecimals;
    c.quantityDecimals = digits.Int_QuantityDecimals;
    return c;
}

// The three stages depend on each other: customers must exist before they are assigned, and
// customers, materials and logins must be committed before the orders are saved and audited.
// Staff, departments and the class tree are not created here; where they are absent the steps that
// need them change nothing.
void addSalesOrderDemoData(Connection &conn, const QDate &today)
{
    addSalesDemoReferenceData(conn);
    {
        // The demo's own customers go to the salesperson and her department
        // once the staff and departments are there.
        Transaction t(conn);
        // The same query as in demoHeader, so the customers go to the department that the demo
        // orders carry.
        const QString dept = codeAndName(conn, QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department "
                                                              "WHERE XsFlag = 1 ORDER BY DeptCode"))
                                 .first;
        // Customers are assigned only when both the department and the salesperson exist. One that
        // already has either a salesperson or a department is left alone, so an assignment made by
        // hand survives another run.
        if (!dept.isEmpty() &&
            exists(conn, QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {kSalespersonCode}))
            for (const char *code : {"C001", "C002", "C003"})
                conn.execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = ?, DeptCode = ? "
                                            "WHERE CusCode = ? AND PersonCode IS NULL AND DeptCode IS NULL"),
                             {kSalespersonCode, dept, QString::fromLatin1(code)});
        classifyMaterials(conn);
        t.commit();
    }
    // Each order is saved, audited and closed in its own transactions, as
    // the windows do.
    addOrders(conn, today);
}

// The values fill SalesDemoStaff by position: the salesperson's context, the manager's, then the
// lowest sell type code. That code is empty when the table has no rows, so the reference data
// should be written first.
SalesDemoStaff salesDemoStaff(Connection &conn, const QDate &today)
{
    const SalesDemoLogin &managerLogin = salesDemoLogins().at(1);
    return {salesDemoContext(conn, today, kSalespersonCode, kSalespersonName, kSalesDept),
            salesDemoContext(conn, today, managerLogin.code, managerLogin.name, kSalesDept),
            conn.scalar(QStringLiteral("SELECT SellTypeCode FROM Xs_SellType ORDER BY SellTypeCode") + Dialect::limit(1))
                .toString()};
}

} // namespace ly
