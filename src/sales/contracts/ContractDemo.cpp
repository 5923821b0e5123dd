#include "sales/contracts/ContractDemo.h"

#include "core/AccountOptions.h"
#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractLineRules.h"
#include "sales/contracts/ContractStore.h"
#include "sales/orders/SalesOrderDemo.h"
#include "sales/orders/SalesOrderImport.h"

#include <stdexcept>

namespace ly {

namespace {

struct DemoLine {
    const char *material;
    int quantity;
    const char *price; // with tax, in the contract's currency
};

void require(const BillOutcome &o)
{
    if (!o)
        throw std::runtime_error(("contract demo: " + o.message).toStdString());
}

} // namespace

void addContractDemoData(Connection &conn, const QDate &today)
{
    addSalesDemoReferenceData(conn);
    for (const auto &[code, name] : {std::pair{"01", "框架合同"}, std::pair{"02", "单次采购合同"}})
        if (!conn.scalar(QStringLiteral("SELECT ContractTypeCode FROM Xs_ContractType WHERE ContractTypeCode = ?"),
                         {QString::fromLatin1(code)})
                 .isValid())
            conn.insertRow(QStringLiteral("Xs_ContractType"), {{QStringLiteral("ContractTypeCode"), QString::fromLatin1(code)},
                                                               {QStringLiteral("ContractTypeName"), QString::fromUtf8(name)}});
    if (conn.scalar(QStringLiteral("SELECT ContractMainId FROM XS_ContractMain") + Dialect::limit(1)).isValid())
        return;
    const SalesOrderContext sales = salesDemoContext(conn, today, QStringLiteral("002"), QStringLiteral("张丽"), kSalesDept);
    const SalesDemoLogin &managerLogin = salesDemoLogins().at(1);
    const SalesOrderContext manager = salesDemoContext(conn, today, managerLogin.code, managerLogin.name, kSalesDept);
    const QString sellType = conn.scalar(QStringLiteral("SELECT SellTypeCode FROM Xs_SellType ORDER BY SellTypeCode") +
                                         Dialect::limit(1))
                                 .toString();

    const auto contract = [&](const char *customer, const char *currency, const char *rate, const char *type,
                              std::initializer_list<DemoLine> lines) {
        ContractDraft d;
        ContractHeader &h = d.header;
        h.setField(CFieldDate, today.toString(u"yyyy-MM-dd"));
        h.setField(CFieldCustomer, QString(), QString::fromLatin1(customer));
        h.setField(CFieldSellType, QString(), sellType);
        h.setField(CFieldSalesperson, sales.operatorName, sales.operatorCode);
        h.setField(CFieldCurrency, QString::fromLatin1(currency), QString::fromLatin1(currency));
        h.setField(CFieldExchangeRate, QString::fromLatin1(rate), QStringLiteral("0"));
        h.setField(CFieldType, QString(), QString::fromLatin1(type));
        h.setField(CFieldSellerSigner, sales.operatorName);
        h.setField(CFieldSignAddress, QStringLiteral("深圳"));
        h.setField(CFieldFinishDate, today.addMonths(3).toString(u"yyyy-MM-dd"));
        for (const DemoLine &dl : lines) {
            if (!conn.scalar(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ?"),
                             {QString::fromLatin1(dl.material)})
                     .isValid())
                continue;
            ContractLine l;
            l.setCell(u"001", QString::fromLatin1(dl.material));
            l.setCell(u"005", QString::number(dl.quantity));
            l.setCell(u"006", QString::fromLatin1(dl.price));
            l.setCell(u"008", QStringLiteral("0.13"));
            l.setCell(u"012", today.addDays(15).toString(u"yyyy-MM-dd"));
            recalcContractLine(l, u"005", sales.priceDecimals, sales.amountDecimals);
            d.lines.append(l);
        }
        require(ContractStore(conn, sales).save(d, SaveMode::New, {}));
        return d;
    };

    // Entered, waiting for the manager.
    contract("C001", "USD", "7.1", "02", {{"IC0002", 3000, "0.1200"}, {"IC0005", 500, "0.9500"}});
    ContractActions actions(conn, manager);
    // Audited with an order made from it: it can no longer be unaudited.
    const ContractDraft ordered =
        contract("C002", "RMB", "1", "01", {{"IC0007", 2000, "1.2000"}, {"IC0008", 800, "3.6000"}});
    require(actions.audit(ordered.id));
    SalesOrderDraft order;
    require(SalesOrderImport(conn).importContract(ordered.header.fieldText(CFieldCode), order));
    order.header.OrderDate = today.toString(u"yyyy-MM-dd");
    require(SalesOrderStore(conn, sales).save(order, SaveMode::New, {}));
    // Audited and closed.
    const ContractDraft closed = contract("C003", "RMB", "1", "01", {{"IC0003", 10000, "0.3400"}});
    require(actions.audit(closed.id));
    require(actions.close(closed.id));
}

} // namespace ly
