/*
 * Fills a database with sample stock classes, purchase classes, a counting unit and electronic
 * components, all in one transaction. Each row is inserted only when its code is not there yet, so
 * a second run adds no duplicates and leaves rows that were changed meanwhile as they are.
 * Classes, unit and default warehouse are settled before the components, because the component
 * rows carry their codes.
 */
#include "basedata/MaterialDemo.h"

#include "db/Catalog.h"
#include "db/Connection.h"

namespace ly {

namespace {

// The queries passed in select the constant 1, so a row that is found gives a valid value whatever
// its columns hold, and an invalid one means no row.
bool exists(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql, args).isValid();
}

// Cost and price are kept as text, so that an amount such as 0.002 is not first rounded to a
// binary fraction. The invsort and pursort codes must occur in the class lists inserted below.
// Code, name, the class codes, abc and the amounts are read as Latin-1 and should stay plain
// ASCII; model, brand and description are read as UTF-8 and may hold Chinese.
struct Component {
    const char *code, *name, *model, *brand, *description, *invsort, *pursort, *abc, *cost, *price;
};

// Part number, package, brand and description as traders list them.
const Component kComponents[] = {
    {"M0001", "OPA2134PA", "DIP8", "TI", "音频运算放大器", "0101", "0101", "B", "4.20", "5.60"},
    {"M0002", "LM324DR", "SOIC14", "TI", "四运算放大器", "0101", "0101", "A", "0.35", "0.52"},
    {"M0003", "TL072CDR", "SOIC8", "TI", "JFET运算放大器", "0101", "0101", "A", "0.40", "0.60"},
    {"M0004", "AD8605ARTZ", "SOT23-5", "ADI", "精密运算放大器", "0101", "0101", "C", "6.80", "8.90"},
    {"M0005", "STM32F030F4P6", "TSSOP20", "ST", "32位微控制器", "0102", "0101", "A", "2.80", "3.60"},
    {"M0006", "STM32G071RBT6", "LQFP64", "ST", "32位微控制器", "0102", "0101", "B", "11.20", "14.50"},
    {"M0007", "GD32F103C8T6", "LQFP48", "GigaDevice", "32位微控制器", "0102", "0102", "A", "5.10", "6.80"},
    {"M0008", "PIC16F877A-I/P", "DIP40", "Microchip", "8位微控制器", "0102", "0101", "C", "18.00", "23.00"},
    {"M0009", "TPS5430DDAR", "SOIC8", "TI", "降压转换器", "0103", "0101", "B", "3.90", "5.20"},
    {"M0010", "XL1509-5.0E1", "SOP8", "XLSEMI", "降压转换器", "0103", "0102", "A", "0.70", "0.98"},
    {"M0011", "LM7805CT", "TO220", "ON", "三端稳压器", "0103", "0101", "A", "0.55", "0.80"},
    {"M0012", "ME6211C33M5G", "SOT23-5", "MICRONE", "LDO稳压器", "0103", "0102", "A", "0.12", "0.18"},
    {"M0013", "1N4148WS", "SOD323", "Diodes", "开关二极管", "0201", "02", "A", "0.01", "0.02"},
    {"M0014", "SS34", "SMA", "MDD", "肖特基二极管", "0201", "02", "A", "0.05", "0.08"},
    {"M0015", "SMBJ15A", "SMB", "Littelfuse", "TVS二极管", "0201", "02", "B", "0.18", "0.26"},
    {"M0016", "MMBT3904", "SOT23", "Nexperia", "NPN三极管", "0202", "02", "A", "0.02", "0.04"},
    {"M0017", "S8550", "SOT23", "CJ", "PNP三极管", "0202", "02", "A", "0.02", "0.03"},
    {"M0018", "AO3400A", "SOT23", "AOS", "N沟道MOS管", "0203", "02", "A", "0.08", "0.12"},
    {"M0019", "IRLML6402", "SOT23", "Infineon", "P沟道MOS管", "0203", "02", "B", "0.25", "0.36"},
    {"M0020", "RC0603FR-0710KL", "0603", "YAGEO", "10K 1% 贴片电阻", "0301", "03", "A", "0.002", "0.004"},
    {"M0021", "RC0805JR-07100RL", "0805", "YAGEO", "100R 5% 贴片电阻", "0301", "03", "A", "0.003", "0.005"},
    {"M0022", "CR1206-FX-1001ELF", "1206", "Bourns", "1K 1% 贴片电阻", "0301", "03", "B", "0.010", "0.018"},
    {"M0023", "CL10A106KP8NNNC", "0603", "SAMSUNG", "10uF 10V X5R 贴片电容", "0302", "03", "A", "0.015", "0.025"},
    {"M0024", "GRM188R71H104KA93D", "0603", "muRata", "100nF 50V X7R 贴片电容", "0302", "03", "A", "0.006", "0.010"},
    {"M0025", "CC0805KRX7R9BB103", "0805", "YAGEO", "10nF 50V X7R 贴片电容", "0302", "03", "A", "0.005", "0.009"},
    {"M0026", "EEE-FK1V101P", "SMD 6.3x7.7", "Panasonic", "100uF 35V 铝电解电容", "0302", "03", "B", "0.35", "0.50"},
    {"M0027", "SWPA4030S100MT", "4030", "Sunlord", "10uH 功率电感", "0303", "03", "B", "0.10", "0.16"},
    {"M0028", "LQH3NPN4R7MMEL", "1212", "muRata", "4.7uH 功率电感", "0303", "03", "C", "0.30", "0.45"},
    {"M0029", "B2B-XH-A(LF)(SN)", "2P 2.5mm", "JST", "直插针座", "04", "04", "B", "0.06", "0.10"},
    {"M0030", "USB4105-GF-A", "USB-C", "GCT", "USB Type-C 母座", "04", "04", "B", "0.90", "1.30"},
    {"M0031", "PJ-320A", "3.5mm", "XKB", "耳机插座", "04", "04", "C", "0.12", "0.20"},
    {"M0032", "X322516MLB4SI", "3225", "YXC", "16MHz 无源晶振", "04", "04", "B", "0.20", "0.32"},
};

} // namespace

// The class, material and warehouse tables must exist, since they are queried without a check; the
// unit table alone may be absent.
void addMaterialDemoData(Connection &conn)
{
    // Opened before the first insert, so that a new class and the change to its parent's EndFlag
    // are committed together.
    Transaction t(conn);
    // Parents stand before their children in this list: adding 0101 updates the row of 01, and the
    // update would change nothing if 01 were not there yet.
    for (const auto &[code, name, parent] :
         {std::tuple{"01", "集成电路", ""}, std::tuple{"0101", "运算放大器", "01"}, std::tuple{"0102", "微控制器", "01"},
          std::tuple{"0103", "电源管理", "01"}, std::tuple{"02", "分立器件", ""}, std::tuple{"0201", "二极管", "02"},
          std::tuple{"0202", "三极管", "02"}, std::tuple{"0203", "MOS管", "02"}, std::tuple{"03", "被动元件", ""},
          std::tuple{"0301", "电阻", "03"}, std::tuple{"0302", "电容", "03"}, std::tuple{"0303", "电感", "03"},
          std::tuple{"04", "连接器与晶振", ""}})
        if (!exists(conn, QStringLiteral("SELECT 1 FROM Kf_InvSort WHERE InvSortCode = ?"), {QString::fromLatin1(code)})) {
            const QString parentCode = QString::fromLatin1(parent);
            // The level comes from whether there is a parent, not from the length of the code: 01
            // gets 1 and 0101 gets 2. That fits a list two levels deep; a class 010101 under 0101
            // would also get 2.
            conn.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QString::fromLatin1(code)},
                                                          {QStringLiteral("InvSortName"), QString::fromUtf8(name)},
                                                          {QStringLiteral("ParentCode"), parentCode},
                                                          {QStringLiteral("CodeLevel"), parentCode.isEmpty() ? 1 : 2}});
            // A class that gains a child is no longer an end class. This runs only when the child
            // was really inserted; 01 is updated once for each of its three children, with the
            // same result.
            if (!parentCode.isEmpty())
                conn.execute(QStringLiteral("UPDATE Kf_InvSort SET EndFlag = 0 WHERE InvSortCode = ?"), {parentCode});
        }
    // Purchase classes under the scheme of "Cg_CgwlflSet" (two characters a level).
    for (const auto &[code, name, parent] :
         {std::tuple{"01", "集成电路采购", ""}, std::tuple{"0101", "进口集成电路", "01"},
          std::tuple{"0102", "国产集成电路", "01"}, std::tuple{"02", "分立器件采购", ""},
          std::tuple{"03", "阻容感采购", ""}, std::tuple{"04", "连接器采购", ""}}) {
        // Skipping an existing class also skips the update of its parent, so an EndFlag is touched
        // only together with a new child.
        if (exists(conn, QStringLiteral("SELECT 1 FROM Cg_PurSort WHERE PurSortCode = ?"), {QString::fromLatin1(code)}))
            continue;
        const QString parentCode = QString::fromLatin1(parent);
        // EndFlag is not among the values given here; it is written only by the update that
        // follows, and only on the parent's row.
        conn.insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), QString::fromLatin1(code)},
                                                      {QStringLiteral("PurSortName"), QString::fromUtf8(name)},
                                                      {QStringLiteral("ParentCode"), parentCode},
                                                      {QStringLiteral("CodeLevel"), parentCode.isEmpty() ? 1 : 2}});
        // In this list just 01 has children, so 02, 03 and 04 keep the EndFlag they were inserted
        // with.
        if (!parentCode.isEmpty())
            conn.execute(QStringLiteral("UPDATE Cg_PurSort SET EndFlag = 0 WHERE PurSortCode = ?"), {parentCode});
    }
    // The unit the components are counted in, where the account set keeps units.
    const QString unit = QStringLiteral("PCS");
    // Unit and name are written into each component as its primary, purchase and sales unit alike,
    // whether or not the unit table exists.
    const QString unitName = QStringLiteral("个");
    // The catalog is asked first, and && then keeps the query from running against a table that
    // isn't there.
    if (conn.catalog().table(u"Gy_UnitSet") &&
        !exists(conn, QStringLiteral("SELECT 1 FROM Gy_UnitSet WHERE UnitCode = ?"), {unit}))
        conn.insertRow(QStringLiteral("Gy_UnitSet"), {{QStringLiteral("UnitCode"), unit}, {QStringLiteral("UnitName"), unitName}});
    // The first warehouse, when there is one, is every component's default.
    const QString warehouse =
        conn.scalar(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode") + Dialect::limit(1)).toString();

    // Without any warehouse the lookup above gives empty text, and the components are added with
    // no default warehouse.
    for (const Component &c : kComponents) {
        // Only the code is compared: a material M0001 already present keeps its own name, prices
        // and classes, even if it is something quite different.
        if (exists(conn, QStringLiteral("SELECT 1 FROM gy_material WHERE MNumber = ?"), {QString::fromLatin1(c.code)}))
            continue;
        // The cost serves as both consultcost and planprice, the price as consultprice: M0020 gets
        // 0.002, 0.002 and 0.004. The tax rate is given in percent and explicitly, 13 here,
        // whereas MaterialRecord starts from 17. Setting issale and ispurchase to 1 lets
        // MaterialFinder return the components under SaleableOnly and PurchasableOnly; stopflag is
        // not set here, so what NotStoppedOnly accepts depends on the value the table gives it.
        conn.insertRow(QStringLiteral("gy_material"),
                       {{QStringLiteral("MNumber"), QString::fromLatin1(c.code)},
                        {QStringLiteral("MName"), QString::fromLatin1(c.name)},
                        {QStringLiteral("model"), QString::fromUtf8(c.model)},
                        {QStringLiteral("baozhuang"), QString::fromUtf8(c.brand)},
                        {QStringLiteral("fengzhuang"), QString::fromUtf8(c.description)},
                        {QStringLiteral("primaryunit"), unit}, {QStringLiteral("primaryunitname"), unitName},
                        {QStringLiteral("purunit"), unit}, {QStringLiteral("purunitname"), unitName},
                        {QStringLiteral("saleunit"), unit}, {QStringLiteral("saleunitname"), unitName},
                        {QStringLiteral("invsortcode"), QString::fromLatin1(c.invsort)},
                        {QStringLiteral("pursortcode"), QString::fromLatin1(c.pursort)},
                        {QStringLiteral("whcode"), warehouse},
                        {QStringLiteral("cess"), 13},
                        {QStringLiteral("abcsort"), QString::fromLatin1(c.abc)},
                        {QStringLiteral("batchmeas"), QStringLiteral("直接批量")},
                        {QStringLiteral("propertyid"), QStringLiteral("P")},
                        {QStringLiteral("consultcost"), QString::fromLatin1(c.cost)},
                        {QStringLiteral("planprice"), QString::fromLatin1(c.cost)},
                        {QStringLiteral("consultprice"), QString::fromLatin1(c.price)},
                        {QStringLiteral("issale"), 1},
                        {QStringLiteral("ispurchase"), 1}});
    }
    // Must stay the last step: an exception thrown by an earlier statement leaves the function
    // before anything is committed.
    t.commit();
}

} // namespace ly
