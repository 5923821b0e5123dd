#include "app/AdminSteps.h"

#include "app/AccountingCalendar.h"

#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "core/Password.h"
#include "db/Admin.h"
#include "db/Connection.h"
#include "db/Platform.h"
#include "sales/quotations/QuotationDemo.h"
#include "sales/contracts/ContractDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "purchasing/invoices/PurchaseInvoiceDemo.h"
#include "settlement/SettlementDemo.h"
#include "purchasing/rfq/AskPriceDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/plans/PlanSplitDemo.h"
#include "purchasing/plans/PurchasePlanDemo.h"
#include "purchasing/plans/PlanFeedbackDemo.h"
#include "sales/plans/SalesPlanDemo.h"
#include "warehouse/settings/WarehouseSettings.h"
#include "warehouse/sell-out/SellOutDemo.h"
#include "warehouse/stock/StockQueryDemo.h"
#include "warehouse/stock-in/StockInDemo.h"
#include "warehouse/no-source/NoSourceDemo.h"
#include "warehouse/opening/OpeningPurchaseReceiptDemo.h"
#include "warehouse/material-issue/MaterialIssueDemo.h"
#include "warehouse/requisition/RequisitionDemo.h"
#include "warehouse/stocktake/StocktakeDemo.h"
#include "warehouse/transfer/TransferDemo.h"
#include "app/MaterialReceiptDemo.h"
#include "warehouse/opening/OpeningStockDemo.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "purchasing/notices/ReturnNoticeDemo.h"
#include "sales/deliveries/RoadLadingDemo.h"
#include "purchasing/settings/PurchaseTypeWindows.h"
#include "sales/platform/CustomerEventDemo.h"
#include "sales/reports/PlanExecutionDemo.h"
#include "sales/platform/CustomerPlatformDemo.h"
#include "sales/platform/SalesPlatformDemo.h"

#include <QSet>
#include <QVector>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>


namespace ly {

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

bool exists(Connection &conn, const QString &sql, const QVariantList &args = {})
{
    return conn.scalar(sql + Dialect::limit(1), args).isValid();
}

QString checkedPassword(const QString &typed)
{
    const QString password = typed.trimmed();
    if (password.isEmpty())
        refuse(QStringLiteral("操作员密码不能为空!"));
    if (password.size() > kMaxPasswordLength)
        refuse(QStringLiteral("操作员密码最长 %1 个字符。").arg(kMaxPasswordLength));
    return password;
}

void insertOperator(Connection &conn, const QString &code, const QString &name, const QString &password,
                    const QString &rights, const QString &role)
{
    conn.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID, Explain) VALUES (?, ?, ?, ?, ?)"),
                 {code, name, HashPassword(password), rights, role});
}

// The salesperson's rights: the sales group and the sales right codes, but
// not the month-end close, its undo, the sales options or the audit and close
// of sales orders (the manager's).
QString salesRights(Connection &conn)
{
    static const QSet<QString> withheld{QStringLiteral("xs_z_monthaccount"), QStringLiteral("xs_z_unmonthaccount"),
                                        QStringLiteral("xs_syscontrol"), QStringLiteral("xs_o_orderbillcheck"),
                                        QStringLiteral("xs_o_orderbillclose")};
    QString rights;
    for (RecordSet rs = conn.query(QStringLiteral("SELECT gnbm, gnsy, ID FROM xt_xtgnb")); !rs.eof(); rs.moveNext()) {
        const QString code = rs.trimmed(u"gnsy");
        const int id = rs.toInt(u"ID");
        const bool sales = rs.trimmed(u"gnbm").startsWith(u"14") || code.startsWith(u"Xs_", Qt::CaseInsensitive);
        if (!sales || id < 1 || withheld.contains(code.toLower()))
            continue;
        if (rights.size() < id)
            rights = rights.leftJustified(id, u'0');
        rights[id - 1] = u'1';
    }
    return rights;
}

bool isDemoSet(const AccountSetInfo &set)
{
    return set.number == Admin::kDemoNumber && set.database.compare(Admin::kDemoDatabase, Qt::CaseInsensitive) == 0;
}

std::string readHidden()
{
    std::string line;
    {
        const platform::TerminalEchoOff quiet;
        std::getline(std::cin, line);
    }
    std::cerr << std::endl;
    return line;
}

} // namespace

QString readSecretFromConsole(const QString &prompt)
{
    if (platform::stdinIsTerminal()) {
        std::cerr << prompt.toStdString() << "：" << std::flush;
        const std::string first = readHidden();
        std::cerr << "再输入一次：" << std::flush;
        const std::string second = readHidden();
        if (first != second)
            refuse(QStringLiteral("两次输入的密码不一致。"));
        return QString::fromStdString(first);
    }
    std::string line;
    if (!std::getline(std::cin, line))
        refuse(QStringLiteral("标准输入中缺少%1。").arg(prompt));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

void addAdministrator(Connection &conn, const QString &code, const QString &name, const QString &password)
{
    const QString checked = checkedPassword(password);
    const int highest = conn.scalar(QStringLiteral("SELECT MAX(ID) FROM xt_xtgnb")).toInt();
    insertOperator(conn, code, name, checked, QString(std::max(kAllRightsLength, highest), u'1'),
                   QStringLiteral("管理层"));
}

void ensureAccountingCalendar(Connection &conn, int year)
{
    Transaction t(conn);
    const bool empty = !exists(conn, QStringLiteral("SELECT KjYear FROM gy_kjrlb"));
    for (int y = year; y <= year + 1; ++y) {
        if (exists(conn, QStringLiteral("SELECT KjYear FROM gy_kjrlb WHERE KjYear = ?"), {y}))
            continue;
        for (const AccountingPeriod &p : calendarMonths(y))
            conn.execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, BeginFlag) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {y, p.period, p.first, p.last, empty && y == year && p.period == 1 ? 1 : 0});
    }
    t.commit();
}

void ensureStandardCurrency(Connection &conn)
{
    if (exists(conn, QStringLiteral("SELECT ForeignCurrCode FROM Gy_ForeignCurrency WHERE StandardFlag = 1")))
        return;
    const QString code = QStringLiteral("RMB");
    if (conn.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET StandardFlag = 1 WHERE ForeignCurrCode = ?"),
                     {code}) == 0)
        // Row number 1: currencies added later count on from it.
        conn.execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, "
                                    "AdjustRate, IDec, StandardFlag, i_id) VALUES (?, ?, 1, 1, 2, 1, 1)"),
                     {code, QStringLiteral("人民币")});
}

void createFirstOperator(Connection &conn, const AccountSetInfo &set, const SecretSource &secrets)
{
    if (isDemoSet(set) || exists(conn, QStringLiteral("SELECT czybm FROM Gy_Czygl")))
        return;
    const QString password = secrets(QStringLiteral("帐套 %1-%2 的第一个操作员 %3（%4）的密码")
                                          .arg(set.number, set.name, kFirstOperatorCode, kFirstOperatorName));
    Transaction t(conn);
    addAdministrator(conn, kFirstOperatorCode, kFirstOperatorName, password);
    t.commit();
}

const QVector<DemoLogin> &demoLogins()
{
    static const QVector<DemoLogin> logins{
        {QStringLiteral("001"), QStringLiteral("系统管理员"), QStringLiteral("admin123")},
        {QStringLiteral("002"), QStringLiteral("张丽"), QStringLiteral("sales123")},
    };
    return logins;
}

namespace {

// The demo account set starts in the month it is made: every module has
// closed the periods before it, so the functions that want the login period
// to be the first open one open on that day. Only a calendar nobody has
// worked in yet is touched.
void startCalendarAt(Connection &conn, const QDate &day)
{
    if (exists(conn, QStringLiteral("SELECT KjYear FROM gy_kjrlb WHERE xsjzbz <> 0 OR kfjzbz <> 0 OR cgjzbz <> 0 "
                                    "OR ChhsJzbz <> 0 OR cwzzjzbz <> 0")))
        return;
    const RecordSet start = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                      "ORDER BY KjYear, Period") +
                                           Dialect::limit(1),
                                       {day, day});
    if (start.eof())
        return;
    const int year = start.toInt(u"KjYear");
    const int period = start.toInt(u"Period");
    conn.execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 0 WHERE BeginFlag <> 0"));
    conn.execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = ? AND Period = ?"), {year, period});
    conn.execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1, kfjzbz = 1, cgjzbz = 1, ChhsJzbz = 1, cwzzjzbz = 1 "
                                "WHERE KjYear < ? OR (KjYear = ? AND Period < ?)"),
                 {year, year, period});
}

// Components cost fractions of a cent: the demo's prices keep six decimals
// (unless someone already chose otherwise).
void demoPriceDecimals(Connection &conn)
{
    conn.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = ? AND ItemCode = ? "
                                "AND ItemValue = ?"),
                 {QStringLiteral("6"), QStringLiteral("Cwzz"), QStringLiteral("cwdjxsws"), QStringLiteral("4")});
}

} // namespace

void addDemoData(Connection &conn, const QDate &today)
{
    const DemoLogin &admin = demoLogins().at(0);
    const DemoLogin &sales = demoLogins().at(1);
    const QString group = QStringLiteral("XS");
    const auto operatorExists = [&](const QString &code) {
        return exists(conn, QStringLiteral("SELECT czybm FROM Gy_Czygl WHERE czybm = ?"), {code});
    };

    Transaction t(conn);
    ensureStandardCurrency(conn);
    ensureAccountingCalendar(conn, today.year());
    startCalendarAt(conn, today);
    demoPriceDecimals(conn);
    if (!operatorExists(admin.code))
        addAdministrator(conn, admin.code, admin.name, admin.password);
    if (!exists(conn, QStringLiteral("SELECT groupid FROM System_UserGroup WHERE groupid = ?"), {group}))
        conn.execute(QStringLiteral("INSERT INTO System_UserGroup (groupid, GroupName, AuthorityID) VALUES (?, ?, ?)"),
                     {group, QStringLiteral("销售组"), salesRights(conn)});
    if (!operatorExists(sales.code))
        insertOperator(conn, sales.code, sales.name, sales.password, QStringLiteral(""), QStringLiteral("销售员"));
    if (!exists(conn, QStringLiteral("SELECT userid FROM System_UserGroupInfo WHERE userid = ? AND groupid = ?"),
                {sales.code, group}))
        conn.execute(QStringLiteral("INSERT INTO System_UserGroupInfo (userid, groupid) VALUES (?, ?)"),
                     {sales.code, group});
    t.commit();
}

void registerAccountSetSteps(SecretSource secrets)
{
    if (!secrets)
        secrets = &readSecretFromConsole;
    Admin::addCreateStep(QStringLiteral("第一个操作员"), [secrets](Connection &conn, const AccountSetInfo &set) {
        createFirstOperator(conn, set, secrets);
    });
    Admin::addCreateStep(QStringLiteral("会计日历和本位币"), [](Connection &conn, const AccountSetInfo &) {
        Transaction t(conn);
        ensureAccountingCalendar(conn, QDate::currentDate().year());
        ensureStandardCurrency(conn);
        t.commit();
    });
    registerCalendarSteps();
    registerDemoReferenceSteps();
}

void registerDemoReferenceSteps()
{
    Admin::addDemoStep(QStringLiteral("演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addDemoData(conn); });
    Admin::addDemoStep(QStringLiteral("分类演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addClassificationDemoData(conn); });
    // The buyer, the manager and what orders name, before the steps that give
    // operators warehouse rights and customers contacts.
    Admin::addDemoStep(QStringLiteral("销售订单的客户、物料和操作员"),
                       [](Connection &conn, const AccountSetInfo &) { addSalesDemoReferenceData(conn); });
    // After every demo operator exists, so that each gets his warehouse rights.
    Admin::addDemoStep(QStringLiteral("部门、仓库和付款条件演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addOrgDemoData(conn); });
    // After the warehouses and units, which the components name.
    Admin::addDemoStep(QStringLiteral("物料演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addMaterialDemoData(conn); });
    // After the warehouses and their rights, which the storage areas follow.
    Admin::addDemoStep(QStringLiteral("货区、工程、成本对象和领料用途"),
                       [](Connection &conn, const AccountSetInfo &) { addWarehouseSettingsDemoData(conn); });
    // After the departments, which the staff belong to.
    Admin::addDemoStep(QStringLiteral("收发类别、币种、职员和基础代码"),
                       [](Connection &conn, const AccountSetInfo &) { addCodeTableDemoData(conn); });
    // After the staff and the areas, which the customers name.
    Admin::addDemoStep(QStringLiteral("客户、供应商和联系人"),
                       [](Connection &conn, const AccountSetInfo &) { addCustomerDemoData(conn); });
}

void registerCalendarSteps()
{
    // The calendar goes on: an upgrade finding it end within a year adds
    // the next year, dated by the server's own day.
    Admin::addUpkeepStep(kCalendarUpkeepStep, [](Connection &conn, const AccountSetInfo &set) {
        QStringList said;
        const QDate today = conn.serverDate();
        for (const AddedYear &y : keepCalendarAhead(conn, today))
            said << y.text(set.database);
        if (const QString shortOf = calendarShortNote(conn, set.database, today); !shortOf.isEmpty())
            said << shortOf;
        return said;
    });
    Admin::setAddYearStep([](Connection &conn, const AccountSetInfo &set) {
        return QStringList{addNextAccountingYear(conn, conn.serverDate()).text(set.database)};
    });
}

void registerSalesOrderDemoSteps()
{
    Admin::addDemoStep(QStringLiteral("销售订单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addSalesOrderDemoData(conn); });
    // After the sales orders' suppliers and components, which they buy.
    Admin::addDemoStep(QStringLiteral("采购订单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPurchaseOrderDemoData(conn); });
    // After the purchase orders, whose components they plan.
    Admin::addDemoStep(QStringLiteral("采购计划演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPurchasePlanDemoData(conn); });
    // After the plans, one of which it splits.
    Admin::addDemoStep(QStringLiteral("采购计划拆分演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPlanSplitDemoData(conn); });
    // After the plans and their split: a note on the issued plan.
    Admin::addDemoStep(QStringLiteral("采购情况反馈单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPlanFeedbackDemoData(conn); });
    // After the purchase orders, which make the components purchasable.
    Admin::addDemoStep(QStringLiteral("采购询价单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addAskPriceDemoData(conn); });
    Admin::addDemoStep(QStringLiteral("收料通知单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addReceiptNoticeDemoData(conn); });
    Admin::addDemoStep(QStringLiteral("退货通知单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addReturnNoticeDemoData(conn); });
    Admin::addDemoStep(QStringLiteral("报价单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addQuotationDemoData(conn); });
    // After the quotations and sales orders, whose customers and components it names.
    Admin::addDemoStep(QStringLiteral("销售合同演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addContractDemoData(conn); });
    // After the purchase orders, one of which an invoice is filled from.
    Admin::addDemoStep(QStringLiteral("采购发票演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPurchaseInvoiceDemoData(conn); });
    // After the purchase invoices, the audited one of which it settles.
    Admin::addDemoStep(QStringLiteral("结算单演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addSettlementDemoData(conn); });
    // After the deliveries, which the issues are made from.
    Admin::addDemoStep(QStringLiteral("销售出库单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addSellOutDemoData(conn, QDate::currentDate());
    });
    // After the receipt notices, and before the purchase receipts take
    // them in full: the opening receipt is filled from the open one.
    Admin::addDemoStep(QStringLiteral("期初采购入库单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addOpeningPurchaseReceiptDemoData(conn, QDate::currentDate());
    });
    // After the receipt notices, which the receipts are filled from.
    Admin::addDemoStep(QStringLiteral("采购入库单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addStockInDemoData(conn, QDate::currentDate());
    });
    // After the purchase receipts, whose stock the return notice sends back.
    Admin::addDemoStep(QStringLiteral("退货通知单红字入库演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addReturnNoticeStockDemoData(conn, QDate::currentDate());
    });
    // After the issues, whose stock rows get their limits.
    Admin::addDemoStep(QStringLiteral("库存查询与虚拟库存演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addStockQueryDemoData(conn, QDate::currentDate());
    });
    // After the suppliers, materials and carriers, which the ladings name.
    Admin::addDemoStep(QStringLiteral("汽运提货单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addRoadLadingDemoData(conn, demoLogins().at(1).name, demoLogins().at(0).name, QDate::currentDate());
    });
    // After the materials and warehouses; the finished goods are issued from.
    Admin::addDemoStep(QStringLiteral("产成品入库、其它入库与其它出库演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addNoSourceDemoData(conn, QDate::currentDate());
    });
    // After the materials, warehouses and warehouse settings; before the material issues made from them.
    Admin::addDemoStep(QStringLiteral("领料申请单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addRequisitionDemoData(conn, QDate::currentDate());
    });
    // After the demo requisitions and the stock, which the issues are filled from.
    Admin::addDemoStep(QStringLiteral("材料出库单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addMaterialIssueDemoData(conn, QDate::currentDate());
    });
    // After the finished-goods receipt, whose stock the transfer moves on.
    Admin::addDemoStep(QStringLiteral("调拨单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addTransferDemoData(conn, QDate::currentDate());
    });
    // After the warehouse documents whose stock it counts.
    Admin::addDemoStep(QStringLiteral("盘点单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addStocktakeDemoData(conn, QDate::currentDate());
    });
    // After the purchase invoices and their settlement, which leaves the others open.
    Admin::addDemoStep(QStringLiteral("材料入库单演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addMaterialReceiptDemoData(conn, QDate::currentDate());
    });
    // After the warehouses, areas and materials; left for the desktop to close and complete.
    Admin::addDemoStep(QStringLiteral("期初库存演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addOpeningStockDemoData(conn, QDate::currentDate());
    });
    // After the receive/issue categories, which the types name.
    Admin::addDemoStep(QStringLiteral("采购类型演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPurchaseTypeDemoData(conn); });
    // After the customers and their contacts, whom the events name.
    Admin::addDemoStep(QStringLiteral("客户事件演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addCustomerEventDemoData(conn, demoLogins().at(1).name, QDate::currentDate());
    });
    // After every demo invoice, whose sales the plans are set against.
    Admin::addDemoStep(QStringLiteral("销售计划执行情况演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addPlanExecutionDemoData(conn); });
    // After the departments, customers, staff and materials the plans name.
    Admin::addDemoStep(QStringLiteral("销售计划演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addSalesPlanDemoData(conn); });
    // After the customers: a public customer for the customer platform.
    Admin::addDemoStep(QStringLiteral("客户管理平台演示数据"),
                       [](Connection &conn, const AccountSetInfo &) { addCustomerPlatformDemoData(conn); });
    // After the requests for quotation, whose lines the quotes answer.
    Admin::addDemoStep(QStringLiteral("销售平台供应商报价演示数据"), [](Connection &conn, const AccountSetInfo &) {
        addSalesPlatformDemoData(conn, QDate::currentDate());
    });
}

} // namespace ly
