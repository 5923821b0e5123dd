#include "basedata/CustomerDemo.h"

#include "basedata/Contacts.h"
#include "db/Connection.h"

namespace ly {

namespace {

bool exists(Connection &conn, const QString &sql, const QVariantList &args = {})
{
    return conn.scalar(sql, args).isValid();
}

// The first code of a table (a leaf where the table keeps leaf flags), or ''.
QString firstCode(Connection &conn, const QString &sql)
{
    return conn.scalar(sql).toString().trimmed();
}

struct DemoContact {
    const char *owner, *name, *sex, *title, *tel, *mobile, *mail, *fax;
};

} // namespace

void addCustomerDemoData(Connection &conn)
{
    Transaction t(conn);
    for (const auto &[code, name] : {std::pair{"01", "电子制造"}, std::pair{"02", "电子贸易"},
                                     std::pair{"03", "通信设备"}, std::pair{"04", "汽车电子"}})
        if (!exists(conn, QStringLiteral("SELECT 1 FROM Xs_TradeSet WHERE TradeCode = ?"), {QString::fromLatin1(code)}))
            conn.insertRow(QStringLiteral("Xs_TradeSet"),
                           {{QStringLiteral("TradeCode"), QString::fromLatin1(code)},
                            {QStringLiteral("TradeName"), QString::fromUtf8(name)},
                            {QStringLiteral("CodeLevel"), 1}});

    const QString area = firstCode(conn, QStringLiteral("SELECT AreaCode FROM Xs_AreaSet WHERE EndFlag = 1 ORDER BY AreaCode"));
    const bool salesperson = exists(conn, QStringLiteral("SELECT 1 FROM Gy_Person WHERE PersonCode = '002'"));
    const QString department = firstCode(conn, QStringLiteral("SELECT DeptCode FROM Gy_Department WHERE XsFlag = 1 "
                                                              "ORDER BY DeptCode"));
    struct DemoCustomer {
        const char *code, *name, *alias, *english, *trade, *address, *bank, *account, *tax, *grade, *credit;
    };
    const DemoCustomer customers[] = {
        {"C004", "苏州微芯科技有限公司", "微芯", "Suzhou MicroChip Tech Co., Ltd.", "01", "苏州工业园区星湖街328号",
         "中国银行苏州分行", "5403 5821 0011", "91320594MA1XXXX01", "A", "500000"},
        {"C005", "上海联创通信设备有限公司", "联创", "Shanghai Lianchuang Telecom", "03", "上海市浦东新区张江路88号",
         "招商银行上海张江支行", "1219 0887 6610", "91310115MA1YYYY02", "B", "200000"},
    };
    for (const DemoCustomer &c : customers) {
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_Customer WHERE CusCode = ?"), {QString::fromLatin1(c.code)}))
            continue;
        conn.insertRow(QStringLiteral("Gy_Customer"),
                       {{QStringLiteral("CusCode"), QString::fromLatin1(c.code)},
                        {QStringLiteral("CusName"), QString::fromUtf8(c.name)},
                        {QStringLiteral("shiming"), QString::fromUtf8(c.alias)},
                        {QStringLiteral("VendorCode"), QString::fromUtf8(c.english)},
                        {QStringLiteral("TradeCode"), QString::fromLatin1(c.trade)},
                        {QStringLiteral("AreaCode"), area},
                        {QStringLiteral("PersonCode"), salesperson ? QStringLiteral("002") : QString()},
                        {QStringLiteral("DeptCode"), department},
                        {QStringLiteral("Address"), QString::fromUtf8(c.address)},
                        {QStringLiteral("DesAddress"), QString::fromUtf8(c.address)},
                        {QStringLiteral("Bank"), QString::fromUtf8(c.bank)},
                        {QStringLiteral("BankAccount"), QString::fromUtf8(c.account)},
                        {QStringLiteral("TaxCode"), QString::fromLatin1(c.tax)},
                        {QStringLiteral("creditgrade"), QString::fromLatin1(c.grade)},
                        {QStringLiteral("creditmoney"), QString::fromLatin1(c.credit)},
                        {QStringLiteral("relationdate"), QDate::currentDate().addMonths(-6)},
                        {QStringLiteral("JianDangRen"), QStringLiteral("系统管理员")},
                        {QStringLiteral("JianDangRiQi"), QDate::currentDate().addMonths(-6)}});
    }

    const QString sort = firstCode(conn, QStringLiteral("SELECT SupplierSortCode FROM Gy_SupplierSort WHERE EndFlag = 1 "
                                                        "ORDER BY SupplierSortCode"));
    if (!exists(conn, QStringLiteral("SELECT 1 FROM Gy_Supplier WHERE SupplierCode = 'S003'")))
        conn.insertRow(QStringLiteral("Gy_Supplier"),
                       {{QStringLiteral("SupplierCode"), QStringLiteral("S003")},
                        {QStringLiteral("SupplierName"), QStringLiteral("深圳市芯源电子有限公司")},
                        {QStringLiteral("supplierforshort"), QStringLiteral("芯源")},
                        {QStringLiteral("suppliersort"), sort},
                        {QStringLiteral("address"), QStringLiteral("深圳市福田区振华路56号")},
                        {QStringLiteral("taxpayer"), QStringLiteral("91440300MA5ZZZZ03")},
                        {QStringLiteral("isrz"), 1},
                        {QStringLiteral("VendorID"), QStringLiteral("XY-001")}});

    const DemoContact contacts[] = {
        {"C001", "陈志强", "男", "采购经理", "0755-83216601", "13802211001", "chenzq@hqdz.com.cn", "0755-83216600"},
        {"C001", "林晓敏", "女", "采购员", "0755-83216602", "13802211002", "linxm@hqdz.com.cn", "0755-83216600"},
        {"C002", "黄家明", "男", "Purchasing Manager", "+852-23456789", "+852-91234567", "kmwong@mingda.hk", ""},
        {"C004", "周雨", "女", "供应链主管", "0512-62881234", "13913311234", "zhouyu@mchip.cn", "0512-62881200"},
        {"C005", "吴海涛", "男", "采购部经理", "021-50801234", "13601611234", "wuht@lctel.com", "021-50801200"},
        {"S001", "Kevin Li", "男", "Sales", "0755-82001234", "13510001234", "kevin.li@arrow.example", ""},
        {"S002", "王芳", "女", "销售代表", "021-61001234", "13701701234", "wangfang@avnet.example", ""},
        {"S003", "郑凯", "男", "销售经理", "0755-83791234", "13923401234", "zhengkai@xinyuan.example", ""},
    };
    for (const DemoContact &d : contacts) {
        const QString owner = QString::fromLatin1(d.owner);
        const OwnerKind kind = owner.startsWith(u'C') ? OwnerKind::Customer : OwnerKind::Supplier;
        const bool ownerThere =
            kind == OwnerKind::Customer
                ? exists(conn, QStringLiteral("SELECT 1 FROM Gy_Customer WHERE CusCode = ?"), {owner})
                : exists(conn, QStringLiteral("SELECT 1 FROM Gy_Supplier WHERE SupplierCode = ?"), {owner});
        if (!ownerThere || ContactBook::findContact(conn, kind, owner, QString::fromUtf8(d.name)))
            continue;
        ContactFields f;
        f.linkmanName1 = QString::fromUtf8(d.name);
        f.xingbie = QString::fromUtf8(d.sex);
        f.zhiwu = QString::fromUtf8(d.title);
        f.tel = QString::fromUtf8(d.tel);
        f.AOL = QString::fromUtf8(d.mobile);
        f.E_mail = QString::fromUtf8(d.mail);
        f.Model = QString::fromUtf8(d.fax);
        ContactBook::add(conn, kind, owner, f);
    }
    t.commit();
}

} // namespace ly
