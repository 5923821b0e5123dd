/*
 * Fills an account set with contract types and three sample contracts, one for each stage:
 * entered, audited with an order, and closed. Reference data and types come first, then each
 * contract is built as a draft, recalculated line by line and saved through ContractStore under
 * the salesperson's context. ContractActions, under the manager's, then moves two of them on. Each
 * stage needs the one before it to have succeeded, so the outcome of every save, import and action
 * goes through require.
 */
#include "sales/contracts/ContractDemo.h"

#include "core/AccountOptions.h"
#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractLineRules.h"
#include "sales/contracts/ContractStore.h"
#include "sales/orders/SalesOrderDemo.h"
#include "sales/orders/SalesOrderImport.h"
#include "sales/orders/SalesOrderStore.h"

namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("contract demo", o); }

} // namespace

void addContractDemoData(Connection &conn, const QDate &today)
{
    addSalesDemoReferenceData(conn);
    // Each type is looked up by its code, so a repeated run adds just the missing ones and leaves
    // a renamed type alone.
    for (const auto &[code, name] : {std::pair{"01", "框架合同"}, std::pair{"02", "单次采购合同"}})
        if (!conn.scalar(QStringLiteral("SELECT ContractTypeCode FROM Xs_ContractType WHERE ContractTypeCode = ?"),
                         {QString::fromLatin1(code)})
                 .isValid())
            conn.insertRow(QStringLiteral("Xs_ContractType"), {{QStringLiteral("ContractTypeCode"), QString::fromLatin1(code)},
                                                               {QStringLiteral("ContractTypeName"), QString::fromUtf8(name)}});
    // One contract of any origin ends the step here; the reference data and types above have been
    // completed by then.
    if (conn.scalar(QStringLiteral("SELECT ContractMainId FROM XS_ContractMain") + Dialect::limit(1)).isValid())
        return;
    const SalesDemoStaff staff = salesDemoStaff(conn, today);
    const SalesOrderContext &sales = staff.sales;

    const auto contract = [&](const char *customer, const char *currency, const char *rate, const char *type,
                              std::initializer_list<SalesDemoLine> lines) {
        ContractDraft d;
        ContractHeader &h = d.header;
        setDemoParty(h, {CFieldDate, CFieldCustomer, CFieldSellType, CFieldSalesperson, CFieldCurrency, CFieldExchangeRate},
                     staff, today, customer, currency, rate);
        h.setField(CFieldType, QString(), QString::fromLatin1(type));
        h.setField(CFieldSellerSigner, sales.operatorName);
        h.setField(CFieldSignAddress, QStringLiteral("深圳"));
        h.setField(CFieldFinishDate, today.addMonths(3).toString(u"yyyy-MM-dd"));
        for (const SalesDemoLine &dl : lines) {
            // A material the set does not hold drops its line, so a contract may be saved with
            // fewer lines than listed.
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
            // Comes after quantity, price and tax rate are set, because the recalculation reads
            // them: 3000 at 0.1200 makes 360 with tax, and 0.1200 / 1.13 gives about 0.1062
            // without tax.
            recalcContractLine(l, u"005", sales.priceDecimals, sales.amountDecimals);
            d.lines.append(l);
        }
        // The draft gets no id or contract code above; callers read both from the returned copy,
        // so it is returned after the save.
        require(ContractStore(conn, sales).save(d, SaveMode::New, {}));
        return d;
    };

    // Entered, waiting for the manager.
    contract("C001", "USD", "7.1", "02", {{"IC0002", 3000, "0.1200"}, {"IC0005", 500, "0.9500"}});
    ContractActions actions(conn, staff.manager);
    // Audited with an order made from it: it can no longer be unaudited.
    const ContractDraft ordered =
        contract("C002", "RMB", "1", "01", {{"IC0007", 2000, "1.2000"}, {"IC0008", 800, "3.6000"}});
    // The audit precedes the order, since an order is saved only from an audited contract.
    require(actions.audit(ordered.id));
    SalesOrderDraft order;
    require(SalesOrderImport(conn).importContract(ordered.header.fieldText(CFieldCode), order));
    order.header.OrderDate = today.toString(u"yyyy-MM-dd");
    require(SalesOrderStore(conn, sales).save(order, SaveMode::New, {}));
    // Audited and closed.
    const ContractDraft closed = contract("C003", "RMB", "1", "01", {{"IC0003", 10000, "0.3400"}});
    // close takes only an audited contract, so these two calls cannot change places.
    require(actions.audit(closed.id));
    require(actions.close(closed.id));
}

} // namespace ly
